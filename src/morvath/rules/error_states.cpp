/*
 * Carries a change in the state of a validation error to the rows it concerns. The
 * UpdateValidationStatus functions compare the requested state with the error row and, if it
 * differs, go through CarryOverToSourceRow to set or clear the has-error bit of the row in error;
 * HasOtherOpenErrors is asked first when the bit might be cleared. The UpdateDataVettorError
 * functions fill the life-cycle fields of the error row itself through one shared routine. The
 * first group judges by what the error row holds at that moment, so it has to run before the new
 * state is put into that row.
 */
#include "morvath/rules/error_states.h"

#include <optional>

#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/queries/sql_literals.h"
#include "morvath/core/server/user_identity.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/editor_tracking.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/names/validation_names.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/message.h"
#include "morvath/rules/validation_error_tables.h"
#include "morvath/rules/validation_status.h"

namespace morvath::AttributeRuleUtil {
namespace {

constexpr Message kExceptionNote{3590, u"This is an exception"};
constexpr Message kExceptionVerifiedNote{3591, u"Exception is verified"};
constexpr Message kVerifiedNote{3593, u"Verified"};
constexpr Message kResolvedNote{3594, u"Resolved"};
// NoteText searches this list, so a note that is passed on by its id has to be listed here too;
// otherwise an empty text is written and no error is raised.
constexpr Message kNotes[] = {kExceptionNote, kExceptionVerifiedNote, kVerifiedNote, kResolvedNote};

String NoteText(int32_t id) {
  for (const Message& note : kNotes) {
    if (note.id == id) return String(note.text);
  }
  return {};
}

// Codes of the error status and phase domains.
constexpr int32_t kStatusAcceptable = 4;
// This status, together with the review phase, is what an error gets when either an exception or a
// resolution is taken back.
constexpr int32_t kStatusUnacceptable = 6;
constexpr int32_t kStatusException = 9;
constexpr int32_t kPhaseReview = 2;
constexpr int32_t kPhaseVerification = 6;

// The has-error mark is a single bit of the status code, so it has to be changed with bit
// operations that keep the other bits.
constexpr int16_t kHasErrorBit = 1;

// Gives an empty value when the row has no such field, so callers choose their own fallback in the
// conversion, such as -1 for an id. A failure to read the value is not reported either.
Variant ValueNamed(IRow* row, TextView name) {
  Variant value;
  int32_t index = -1;
  const IFieldsPtr fields = ObjectOf(row, &IRow::get_Fields);
  if (fields && SUCCEEDED(fields->FindField(name, &index)) && index >= 0) {
    row->get_Value(index, &value);
  }
  return value;
}

/// Sets or clears the has-error mark of the row that an error points at, as the error's new state
/// asks. The status code is written in place, so that no rule runs and no other mark changes.
HRESULT CarryOverToSourceRow(IWorkspace* workspace, IRow* errorRow, bool countsNoMore,
                             bool allErrorTables) {
  const int32_t classId = ValueNamed(errorRow, c_fnValidationErrorsFeatureClassID).AsInt32(-1);
  const int64_t objectId = ValueNamed(errorRow, c_fnValidationErrorsFeatureObjectID).AsInt64(-1);
  // Only clearing the mark needs the search. An error that counts again is reason enough for the
  // mark by itself, whatever other errors the row has.
  if (countsNoMore) {
    ITablePtr errorTable;
    RETURN_IF_FAILED(errorRow->get_Table(&errorTable));
    int64_t errorId = -1;
    RETURN_IF_FAILED(errorRow->get_OID(&errorId));
    const String globalId = ValueNamed(errorRow, c_fnValidationErrorsFeatureGlobalID).AsString();
    bool hasOthers = false;
    RETURN_IF_FAILED(HasOtherOpenErrors(errorTable, errorId, classId, objectId, globalId,
                                        allErrorTables, hasOthers));
    if (hasOthers) return S_OK;
  }

  // Both workspace interfaces are used without a test here because CheckReviewArguments has
  // already made sure of them; a new caller has to run that check first.
  const IFeatureWorkspaceManage3Ptr names(workspace);
  BString className;
  RETURN_IF_FAILED(names->GetObjectClassNameByID(classId, &className));
  ITablePtr source;
  RETURN_IF_FAILED(IFeatureWorkspacePtr(workspace)->OpenTable(className, &source));
  IRowPtr row;
  const HRESULT fetched = source->GetRow(objectId, &row);
  // The row in error may have been deleted since the error was written. There is then no mark to
  // change, which is reported as nothing to do and not as a failure.
  if (fetched == kErrorRowNotFound) return S_FALSE;
  RETURN_IF_FAILED(fetched);

  const int16_t code = static_cast<int16_t>(ValueNamed(row, c_fnValidationStatus).AsInt32());
  const bool marked = (code & kHasErrorBit) != 0;
  // The mark is already right when it is set and the error counts, or clear and the error does
  // not. Otherwise just the lowest bit changes: code 5 becomes 4 when the last open error goes,
  // and code 4 becomes 5 when an error counts again.
  if (marked != countsNoMore) return S_OK;
  const int16_t changed = countsNoMore ? static_cast<int16_t>(code & ~kHasErrorBit)
                                       : static_cast<int16_t>(code | kHasErrorBit);
  const int64_t ids[] = {objectId};
  return UpdateValidationStatusOfRowsInPlace(source, ids, code, changed);
}

// Tests up front what the two Impl functions and CarryOverToSourceRow later dereference: the error
// row, its fields and both workspace interfaces.
HRESULT CheckReviewArguments(IWorkspace* workspace, IRow* errorRow) {
  if (!errorRow || !IFeatureWorkspaceManage3Ptr(workspace) || !IFeatureWorkspacePtr(workspace)) {
    return E_INVALIDARG;
  }
  return ObjectOf(errorRow, &IRow::get_Fields) ? S_OK : E_INVALIDARG;
}

}  // namespace

HRESULT UpdateValidationStatusIsException(IWorkspace* workspace, IRow* errorRow,
                                          int16_t isException, bool allErrorTables) {
  return UpdateValidationStatusIsExceptionImpl(workspace, errorRow, isException, allErrorTables);
}

HRESULT UpdateValidationStatusIsExceptionImpl(IWorkspace* workspace, IRow* errorRow,
                                              int16_t isException, bool allErrorTables) {
  RETURN_IF_FAILED(CheckReviewArguments(workspace, errorRow));
  int32_t index = -1;
  RETURN_IF_FAILED(
      ObjectOf(errorRow, &IRow::get_Fields)->FindField(c_fnValidationErrorsIsException, &index));
  Variant current;
  RETURN_IF_FAILED(errorRow->get_Value(index, &current));
  // Both sides are reduced to true or false before they are compared, so a stored 1 and a
  // requested -1 are the same state. If the new flag were already in the row, this would return
  // S_FALSE and the row in error would keep its old mark.
  if ((current.AsInt32() != 0) == (isException != 0)) return S_FALSE;
  return CarryOverToSourceRow(workspace, errorRow, isException != 0, allErrorTables);
}

HRESULT UpdateValidationStatusIsResolved(IWorkspace* workspace, IRow* errorRow, int16_t isResolved,
                                         bool allErrorTables) {
  return UpdateValidationStatusIsResolvedImpl(workspace, errorRow, isResolved, allErrorTables);
}

HRESULT UpdateValidationStatusIsResolvedImpl(IWorkspace* workspace, IRow* errorRow,
                                             int16_t isResolved, bool allErrorTables) {
  RETURN_IF_FAILED(CheckReviewArguments(workspace, errorRow));
  // There is no single resolved flag; the state is read from status and phase together. Status 4
  // in phase 6 is already resolved, and status 6 in phase 2 is already open again. Any other pair,
  // including missing fields, goes on to the row in error.
  const int32_t status = ValueNamed(errorRow, c_fnValidationErrorsErrorStatus).AsInt32(-1);
  const int32_t phase = ValueNamed(errorRow, c_fnValidationErrorsErrorPhase).AsInt32(-1);
  if (isResolved && status == kStatusAcceptable && phase == kPhaseVerification) return S_FALSE;
  if (!isResolved && status == kStatusUnacceptable && phase == kPhaseReview) return S_FALSE;
  return CarryOverToSourceRow(workspace, errorRow, isResolved != 0, allErrorTables);
}

HRESULT HasOtherOpenErrors(ITable* errorTable, int64_t errorObjectId, int32_t classId,
                           int64_t objectId, TextView featureGlobalId, bool allErrorTables,
                           bool& hasOthers) {
  hasOthers = false;
  if (!errorTable) return E_INVALIDARG;
  // The error tables are indexed by the global id of the row in error, so that term finds the
  // row's errors without a search of them all. The field may not be null: an error written before
  // the row's class had global ids names the null GUID, and is found too.
  const std::optional<GUID> named = ParseGuid(featureGlobalId);
  const String ofTheRow =
      named && *named != GUID_NULL
          ? Format(u"(%s IN (%s, %s)) AND ", c_fnValidationErrorsFeatureGlobalID,
                   StringLiteral(featureGlobalId), StringLiteral(GuidToText(GUID_NULL)))
          : String();
  // Holds no term for the error's own object id, so that the same text serves the other tables,
  // where that id may belong to an unrelated error. The NULL test is needed because in SQL a
  // comparison of NULL with 4 is not true, and errors without a status would drop out. Exceptions
  // are left out by their flag, not by status 9.
  const String openErrors =
      ofTheRow + Format(u"(%s = %d) AND (%s = %lld) AND (%s = 0) AND (%s <> %d OR %s IS NULL)",
                        c_fnValidationErrorsFeatureClassID, classId,
                        c_fnValidationErrorsFeatureObjectID, objectId,
                        c_fnValidationErrorsIsException, c_fnValidationErrorsErrorStatus,
                        kStatusAcceptable, c_fnValidationErrorsErrorStatus);
  int64_t count = 0;
  // The error being changed is excluded by its id, since its stored row may still look open. This
  // applies to its own table only.
  RETURN_IF_FAILED(errorTable->RowCount(
      MakeQueryFilter(Format(u"(%s <> %lld) AND ", c_fnValidationErrorsObjectID, errorObjectId) +
                      openErrors),
      &count));
  if (count > 0 || !allErrorTables) {
    hasOthers = count > 0;
    return S_OK;
  }
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(IDatasetPtr(errorTable)->get_Workspace(&workspace));
  for (const auto kind : {qeltVETObject, qeltVETPoint, qeltVETLine, qeltVETPolygon}) {
    ITablePtr other;
    RETURN_IF_FAILED(OpenValidationErrorTable(workspace, kind, &other));
    // Interface pointers to one COM object may differ, but its IUnknown pointer is the same, so
    // the comparison is made on that. Without the skip, the error being changed would be counted
    // as another open one.
    if (IUnknownPtr(other).Get() == IUnknownPtr(errorTable).Get()) continue;
    RETURN_IF_FAILED(other->RowCount(MakeQueryFilter(openErrors), &count));
    if (count > 0) {
      hasOthers = true;
      return S_OK;
    }
  }
  return S_OK;
}

HRESULT UpdateDataVettorErrorIsException(IRow* errorRow, const ErrorFieldValues& values,
                                         const ErrorFieldIndexes& fieldIndexes, bool isException) {
  return UpdateDataVettorErrorField(errorRow, values, fieldIndexes, isException, kStatusException,
                                    kExceptionNote.id, kExceptionVerifiedNote.id);
}

HRESULT UpdateDataVettorErrorIsResolved(IRow* errorRow, const ErrorFieldValues& values,
                                        const ErrorFieldIndexes& fieldIndexes, bool isResolved) {
  return UpdateDataVettorErrorField(errorRow, values, fieldIndexes, isResolved, kStatusAcceptable,
                                    kResolvedNote.id, kVerifiedNote.id);
}

HRESULT UpdateDataVettorErrorField(IRow* errorRow, const ErrorFieldValues& values,
                                   const ErrorFieldIndexes& fieldIndexes, bool flag, int32_t status,
                                   int32_t correctionNoteId, int32_t verificationNoteId) {
  if (!errorRow) return E_INVALIDARG;
  // Names are compared without regard to case, as in the index map, so a client's spelling of a
  // field still keeps its value from being overwritten.
  const auto givenByCaller = [&](TextView name) {
    for (const auto& [field, value] : values) {
      if (CompareNoCase(field, name) == 0) return true;
    }
    return false;
  };
  // A field that the table lacks, such as the dates of a table made without the visual-review
  // fields, is passed over.
  const auto write = [&](TextView name, const Variant& value) -> HRESULT {
    if (givenByCaller(name)) return S_OK;
    const auto index = fieldIndexes.find(String(name));
    return index == fieldIndexes.end() ? S_OK : errorRow->put_Value(index->second, value);
  };
  // Taking a state back resets just status and phase; notes, technicians and dates keep what they
  // held. Neither the user nor the time is looked up for this.
  if (!flag) {
    RETURN_IF_FAILED(write(c_fnValidationErrorsErrorStatus, Variant(kStatusUnacceptable)));
    return write(c_fnValidationErrorsErrorPhase, Variant(kPhaseReview));
  }
  ITablePtr table;
  RETURN_IF_FAILED(errorRow->get_Table(&table));
  BString user;
  RETURN_IF_FAILED(KivCoreUtil::GetLoggedInUsername(table, &user));
  Variant moment;
  RETURN_IF_FAILED(KivCoreUtil::GetEditorTrackingDateTime(table, &moment));
  // An exception gets status 9 with notes 3590 and 3591, a resolved error status 4 with notes 3594
  // and 3593; both end in phase 6. One user and one moment serve for correction and verification
  // alike, so the two steps carry the same name and date.
  const std::pair<TextView, Variant> fields[] = {
      {c_fnValidationErrorsErrorStatus, Variant(status)},
      {c_fnValidationErrorsErrorPhase, Variant(kPhaseVerification)},
      {c_fnValidationErrorsCorrectionNotes, Variant(NoteText(correctionNoteId))},
      {c_fnValidationErrorsVerificationNotes, Variant(NoteText(verificationNoteId))},
      {c_fnValidationErrorsCorrectionTechnician, Variant(user.View())},
      {c_fnValidationErrorsVerificationTechnician, Variant(user.View())},
      {c_dnValidationErrorCorrectionDate, moment},
      {c_dnValidationErrorVerificationDate, moment},
  };
  // The values are only put into the row; storing it is left to the caller. A failure partway
  // leaves the earlier fields already changed in the row object.
  for (const auto& [name, value] : fields) RETURN_IF_FAILED(write(name, value));
  return S_OK;
}

}  // namespace morvath::AttributeRuleUtil
