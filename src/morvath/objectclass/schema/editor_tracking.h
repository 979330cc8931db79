#pragma once

#include <cstdint>

#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/enums/field_types.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

class FdbClass;
class SchemaEdit;
struct IRowBufferImpl;

/// Records who created and last edited each row, and when.
class ClassEditorTracking {
 public:
  explicit ClassEditorTracking(FdbClass& owner) : owner_(owner) {}

  /// Whether rows are to be stamped now: tracking is on and the workspace has not suspended it.
  bool RecordEditorTrackingData() const;

  /// The values for an edit now, the user's name in the case in which it is recorded.
  HRESULT GetEditorTrackingTimeAndEditor(Variant& time, Variant& editor) const;
  /// Stamps a row with values from GetEditorTrackingTimeAndEditor, or with the cached ones.
  HRESULT UpdateEditorTrackingData(IRowBufferImpl* row, bool isNew, const VARIANT& editor,
                                   const VARIANT& time) const;
  /// The editor and the time that a cursor's write stamps: the cached ones, the user's name in
  /// upper case outside a server when a field that the write stamps names the user. A cursor made
  /// before the class tracked its editors found nothing to cache, and they are read afresh then.
  HRESULT CursorStamp(bool isNew, Variant& editor, Variant& time) const;
  /// Calls `stamp(index, value)` for each field of the class that a write stamps, in the order in
  /// which it stamps them: the editor and the edit time, and for a new row the creator and the
  /// creation time.
  template <class Stamp>
  void ForEachStamp(bool isNew, const VARIANT& editor, const VARIANT& time, Stamp stamp) const {
    if (editorIndex >= 0) stamp(editorIndex, editor);
    if (editedAtIndex >= 0) stamp(editedAtIndex, time);
    if (!isNew) return;
    if (creatorIndex >= 0) stamp(creatorIndex, editor);
    if (createdAtIndex >= 0) stamp(createdAtIndex, time);
  }

  /// Has the edit put the settings back when it fails.
  void RememberSettings(SchemaEdit& edit);
  /// Stops tracking in the fields that the class no longer has, here and in the definition.
  HRESULT ForgetDeletedFields();
  bool TracksField(int32_t index) const;
  bool TracksAnyField() const;

  bool enabled = false;
  bool timeInUtc = false;
  int32_t creatorIndex = -1;  ///< -1, here and below, for a value that is not tracked
  int32_t createdAtIndex = -1;
  int32_t editorIndex = -1;
  int32_t editedAtIndex = -1;

  String cachedUser;  ///< with the time, read once for a run of writes
  Variant cachedTime;

 private:
  FdbClass& owner_;
};

/// Where the class and its definition keep one of the four tracked fields.
struct TrackedField {
  qeltFieldType type;
  int32_t ClassEditorTracking::*index;
  HRESULT (IDEEditorTracking::*getName)(BSTR*);
  HRESULT (IDEEditorTracking::*putName)(TextView);
};

/// In the order of qeltEditorTrackingProperty.
inline constexpr TrackedField kTrackedFields[] = {
    {qeltFieldTypeString, &ClassEditorTracking::creatorIndex,
     &IDEEditorTracking::get_CreatorFieldName, &IDEEditorTracking::put_CreatorFieldName},
    {qeltFieldTypeDate, &ClassEditorTracking::createdAtIndex,
     &IDEEditorTracking::get_CreatedAtFieldName, &IDEEditorTracking::put_CreatedAtFieldName},
    {qeltFieldTypeString, &ClassEditorTracking::editorIndex,
     &IDEEditorTracking::get_EditorFieldName, &IDEEditorTracking::put_EditorFieldName},
    {qeltFieldTypeDate, &ClassEditorTracking::editedAtIndex,
     &IDEEditorTracking::get_EditedAtFieldName, &IDEEditorTracking::put_EditedAtFieldName},
};

}  // namespace morvath
