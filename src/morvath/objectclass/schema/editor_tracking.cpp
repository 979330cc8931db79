#include "morvath/objectclass/schema/editor_tracking.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/server/server_environment.h"
#include "morvath/core/server/user_identity.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/editor_tracking.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/opening/class_metadata.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/objectclass/schema/schema_edit.h"

namespace morvath {
namespace {

HRESULT CheckCanTrackIn(FdbClass& table, IDEEditorTracking& settings, const TrackedField& tracked,
                        TextView name) {
  const IFieldPtr field = FieldNamed(table.Fields().all, name);
  if (!field) return RefuseField(kErrorFieldNotFound, IClassSchemaEdit::kId, name);
  if (TypeOf(field) != tracked.type) {
    return RefuseField(kErrorFieldInvalidType, IClassSchemaEdit::kId, name);
  }
  const bool isTaken = std::ranges::any_of(kTrackedFields, [&](const TrackedField& other) {
    return EqualsNoCase(TextOf(&settings, other.getName), name);
  });
  return isTaken ? RefuseField(kErrorFieldInvalid, IClassSchemaEdit::kId, name) : S_OK;
}

HRESULT SetEditable(FdbClass& table, SchemaEdit& edit, TextView name, VARIANT_BOOL editable) {
  if (const IFieldEditPtr field{FieldNamed(table.Fields().all, name)}) {
    edit.OnFailure(
        [field, before = ValueOf(field, &IField::get_Editable)] { field->put_Editable(before); });
  }
  return table.AlterFieldEditable(name, editable);
}

/// S_FALSE when that is the field already.
HRESULT SetTrackedField(FdbClass& table, SchemaEdit& edit, IDEEditorTracking& settings,
                        const TrackedField& tracked, const VARIANT& value) {
  const std::optional<String> name = IsNullOrEmpty(value) ? String() : ToText(value);
  if (!name) return E_INVALIDARG;
  const String oldName = TextOf(&settings, tracked.getName);
  if (EqualsNoCase(oldName, *name)) return S_FALSE;
  if (!name->empty()) RETURN_IF_FAILED(CheckCanTrackIn(table, settings, tracked, *name));

  RETURN_IF_FAILED(edit.StartTransaction());
  if (!name->empty()) RETURN_IF_FAILED(SetEditable(table, edit, *name, VARIANT_FALSE));
  if (!oldName.empty()) RETURN_IF_FAILED(SetEditable(table, edit, oldName, VARIANT_TRUE));

  ClassEditorTracking& tracking = table.Tracking();
  tracking.*tracked.index = name->empty() ? -1 : IndexOfField(table.Fields().all, *name);
  tracking.enabled = tracking.TracksAnyField();
  RETURN_IF_FAILED((settings.*tracked.putName)(*name));
  return settings.put_EditorTrackingEnabled(ToVariantBool(tracking.enabled));
}

/// S_FALSE when that is the zone stored already. The stored zone decides, not the class's own flag,
/// which stays true while tracking is off, so that no choice is taken for one that needs no store.
HRESULT SetTimeZone(ClassEditorTracking& tracking, IDEEditorTracking& settings,
                    const VARIANT& value) {
  const std::optional<bool> inUtc = ToBool(value);
  if (!inUtc) return E_INVALIDARG;
  const bool changes = *inUtc != FlagOf(&settings, &IDEEditorTracking::get_IsTimeInUTC);
  tracking.timeInUtc = *inUtc;
  RETURN_IF_FAILED(settings.put_IsTimeInUTC(ToVariantBool(*inUtc)));
  return changes ? S_OK : S_FALSE;
}

/// What a rollback of the caller's transaction puts back of the settings, with the fields'
/// editability, which they change.
void KeepSettingsUntilRollback(FdbClass& table) {
  const ClassEditorTracking& tracking = table.Tracking();
  std::array<int32_t, std::size(kTrackedFields)> indexes{};
  for (size_t i = 0; i < indexes.size(); ++i) indexes[i] = tracking.*kTrackedFields[i].index;
  std::vector<std::pair<IFieldEditPtr, VARIANT_BOOL>> editable;
  ForEachField(table.Fields().all, [&](int32_t, IField* field) {
    editable.emplace_back(IFieldEditPtr(field), ValueOf(field, &IField::get_Editable));
  });
  PutBackOnRollback(
      table, [&table, enabled = tracking.enabled, timeInUtc = tracking.timeInUtc, indexes,
              editable = std::move(editable), trackedFields = table.Metadata().editorTrackingFields,
              filteredFields = table.Metadata().filteredFields] {
        ClassEditorTracking& now = table.Tracking();
        now.enabled = enabled;
        now.timeInUtc = timeInUtc;
        for (size_t i = 0; i < indexes.size(); ++i) now.*kTrackedFields[i].index = indexes[i];
        for (const auto& [field, flag] : editable) {
          if (field) field->put_Editable(flag);
        }
        table.Metadata().editorTrackingFields = trackedFields;
        table.Metadata().filteredFields = filteredFields;
      });
}

HRESULT PutSetting(FdbClass& table, qeltEditorTrackingProperty property, const Variant& value) {
  if (property != qeltETPIsTimeInUTC) RETURN_IF_FAILED(CheckNotOffline(table));
  RETURN_IF_FAILED(CheckUserIsOwner(table, IClassSchemaEdit::kId));
  SchemaEdit edit(table);
  RETURN_IF_FAILED(edit.LockExclusively());
  RETURN_IF_FAILED(table.SetEditorTrackingProperty(property, value, VARIANT_TRUE, VARIANT_FALSE));
  return edit.Commit();
}

}  // namespace

// ---- The settings

bool ClassEditorTracking::TracksField(int32_t index) const {
  return std::ranges::any_of(kTrackedFields, [&](const TrackedField& tracked) {
    return index >= 0 && this->*tracked.index == index;
  });
}

bool ClassEditorTracking::TracksAnyField() const {
  return std::ranges::any_of(
      kTrackedFields, [&](const TrackedField& tracked) { return this->*tracked.index >= 0; });
}

void ClassEditorTracking::RememberSettings(SchemaEdit& edit) {
  edit.Remember(enabled);
  edit.Remember(timeInUtc);
  for (const TrackedField& tracked : kTrackedFields) edit.Remember(this->*tracked.index);
  edit.Remember(owner_.Metadata().editorTrackingFields);
  edit.Remember(owner_.Metadata().filteredFields);
}

HRESULT ClassEditorTracking::ForgetDeletedFields() {
  const IDEEditorTrackingPtr settings(owner_.Identity().catalogDefinition);
  if (!FlagOf(settings, &IDEEditorTracking::get_EditorTrackingEnabled)) return S_OK;
  for (const TrackedField& tracked : kTrackedFields) {
    const String name = TextOf(settings, tracked.getName);
    if (name.empty()) continue;
    this->*tracked.index = IndexOfField(owner_.Fields().all, name);
    if (this->*tracked.index < 0) RETURN_IF_FAILED((*settings.*tracked.putName)(u""));
  }
  if (TracksAnyField()) return S_OK;

  enabled = false;
  timeInUtc = true;
  RETURN_IF_FAILED(settings->put_EditorTrackingEnabled(VARIANT_FALSE));
  return settings->put_IsTimeInUTC(VARIANT_TRUE);
}

HRESULT FdbClass::SetEditorTrackingProperty(qeltEditorTrackingProperty property,
                                            const VARIANT& value, VARIANT_BOOL persistWhenChanged,
                                            VARIANT_BOOL alwaysPersist) {
  IDEEditorTrackingPtr settings;
  RETURN_IF_FAILED(GetDefinitionPart(*this, &settings));
  if (property < qeltETPCreatorFieldName || property > qeltETPIsTimeInUTC) return E_INVALIDARG;

  KeepSettingsUntilRollback(*this);
  SchemaEdit edit(*this);
  tracking_->RememberSettings(edit);
  const HRESULT changed =
      property == qeltETPIsTimeInUTC
          ? SetTimeZone(*tracking_, *settings, value)
          : SetTrackedField(*this, edit, *settings, kTrackedFields[property], value);
  RETURN_IF_FAILED(changed);
  if (!alwaysPersist && (changed == S_FALSE || !persistWhenChanged)) return edit.Commit();

  RETURN_IF_FAILED(metadata_->CacheTrackingAndFilteringMetadata());
  RETURN_IF_FAILED(edit.PersistAndCommit());
  return BroadcastModified();
}

HRESULT FdbClass::put_CreatorFieldName(TextView fieldName) {
  return PutSetting(*this, qeltETPCreatorFieldName, fieldName);
}

HRESULT FdbClass::put_CreatedAtFieldName(TextView fieldName) {
  return PutSetting(*this, qeltETPCreatedAtFieldName, fieldName);
}

HRESULT FdbClass::put_EditorFieldName(TextView fieldName) {
  return PutSetting(*this, qeltETPEditorFieldName, fieldName);
}

HRESULT FdbClass::put_EditedAtFieldName(TextView fieldName) {
  return PutSetting(*this, qeltETPEditedAtFieldName, fieldName);
}

HRESULT FdbClass::put_IsTimeInUTC(VARIANT_BOOL inUtc) {
  return PutSetting(*this, qeltETPIsTimeInUTC, inUtc != VARIANT_FALSE);
}

HRESULT FdbClass::get_IsEditorTrackingEnabled(VARIANT_BOOL* enabled) {
  return Answer(enabled, tracking_->enabled);
}

// ---- Stamping rows

bool ClassEditorTracking::RecordEditorTrackingData() const {
  if (!enabled) return false;
  IWorkspaceEditControlImplPtr control;
  owner_.GetWorkspaceAs(&control);
  return !FlagOf(control, &IWorkspaceEditControlImpl::get_IsEditorTrackingSuspended);
}

HRESULT ClassEditorTracking::GetEditorTrackingTimeAndEditor(Variant& time, Variant& editor) const {
  RETURN_IF_FAILED(KivCoreUtil::GetEditorTrackingDateTime(&owner_, &time));
  BString user;
  RETURN_IF_FAILED(KivCoreUtil::GetLoggedInUsername(&owner_, &user));
  editor = KivCoreUtil::RunsInServer() ? String(user) : ToUpper(user);
  return S_OK;
}

HRESULT ClassEditorTracking::UpdateEditorTrackingData(IRowBufferImpl* row, bool isNew,
                                                      const VARIANT& editor,
                                                      const VARIANT& time) const {
  if (!row) return E_POINTER;
  // A row made for the class's fields as they were before one was added or deleted holds each
  // field at its own place, which is found by the field's name.
  const IFieldsPtr rowFields = ObjectOf(IRowBufferStatePtr(row), &IRowBufferState::get_RowFields);
  IFields* own = owner_.Fields().all;
  ForEachStamp(isNew, editor, time, [&](int32_t index, const VARIANT& value) {
    if (rowFields && rowFields.Get() != own) {
      index = IndexOfField(rowFields, NameOf(FieldAt(own, index)));
    }
    if (index >= 0) row->put_InternalValue(index, value);
  });
  return S_OK;
}

HRESULT ClassEditorTracking::CursorStamp(bool isNew, Variant& editor, Variant& time) const {
  if (cachedUser.empty() || IsNullOrEmpty(cachedTime)) {
    return GetEditorTrackingTimeAndEditor(time, editor);
  }
  const bool namesUser = editorIndex >= 0 || (isNew && creatorIndex >= 0);
  editor = Variant(namesUser && !KivCoreUtil::RunsInServer() ? ToUpper(cachedUser) : cachedUser);
  time = cachedTime;
  return S_OK;
}

HRESULT FdbClass::CacheEditorTrackingInfo() {
  if (!tracking_->enabled || editState_->beingEdited) return S_OK;
  Variant editor;
  RETURN_IF_FAILED(tracking_->GetEditorTrackingTimeAndEditor(tracking_->cachedTime, editor));
  tracking_->cachedUser = TextOf(editor);
  return S_OK;
}

HRESULT FdbClass::SetEditorTrackingValues(IRow* row, VARIANT_BOOL isNew) {
  if (!row) return E_POINTER;
  if (!tracking_->TracksAnyField()) return S_OK;
  Variant time, editor;
  RETURN_IF_FAILED(tracking_->GetEditorTrackingTimeAndEditor(time, editor));
  return tracking_->UpdateEditorTrackingData(IRowBufferImplPtr(row), isNew, editor, time);
}

HRESULT FdbClass::SetCachedEditorTrackingValues(IRow* row, VARIANT_BOOL isNew) {
  // Nothing is cached during an edit session, so what is there then dates from before it.
  if (editState_->beingEdited || tracking_->cachedUser.empty() ||
      IsNullOrEmpty(tracking_->cachedTime)) {
    return SetEditorTrackingValues(row, isNew);
  }
  return tracking_->UpdateEditorTrackingData(IRowBufferImplPtr(row), isNew,
                                             Variant(tracking_->cachedUser), tracking_->cachedTime);
}

}  // namespace morvath
