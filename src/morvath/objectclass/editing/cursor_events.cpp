// The events that storage's cursors raise through the class: six that are passed on to the
// listeners, and three before each write that stamp the row and run its rules.

#include <optional>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/rows/row_write_scope.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/editing/class_events.h"
#include "morvath/model/names/validation_names.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/editing/row_events.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/objectclass/rules/attribute_rule_set.h"
#include "morvath/objectclass/rules/validation_errors.h"
#include "morvath/objectclass/schema/editor_tracking.h"
#include "morvath/objectclass/schema/spatial_properties.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/rules/validation_error_tables.h"

namespace morvath {
namespace {

template <class Notify>
HRESULT RelayCursorEvent(FdbClass& table, Notify notify) {
  return RelayToSinksOf<IInternalCursorEvents>(table.CursorEventsPoint(), notify);
}

/// Writes the cached editor and time into the buffer: all four fields for a new row, the editor
/// and edit time otherwise.
HRESULT StampBuffer(FdbClass& table, IRowBuffer* buffer, bool isNew) {
  const ClassEditorTracking& tracking = table.Tracking();
  // Most classes track no editor, and then no write asks the workspace whether tracking waits.
  if (!tracking.enabled || !tracking.RecordEditorTrackingData()) return S_OK;
  const IRowBufferImplPtr values(buffer);
  if (!values) return E_POINTER;
  Variant editor, time;
  RETURN_IF_FAILED(tracking.CursorStamp(isNew, editor, time));
  return tracking.UpdateEditorTrackingData(values, isNew, editor, time);
}

HRESULT HasEnabledRules(FdbClass& table, qeltAttributeRuleType type, VARIANT_BOOL batch,
                        VARIANT_BOOL& has) {
  has = VARIANT_FALSE;
  return table.get_HasEnabledAttributeRulesByType(type, batch, &has);
}

/// Marks the row as needing the rules that run later: batch calculations and validations. A row
/// that `settled()` says has its status already is left as it is.
template <class Settled>
HRESULT MarkRulesRequired(IRow* row, Settled settled) {
  const IRowInternalPtr status(row);
  const IAttributeRulesImplPtr rules(ObjectOf(row, &IRow::get_Table));
  if (!rules) return S_OK;
  VARIANT_BOOL calculation = VARIANT_FALSE;
  VARIANT_BOOL validation = VARIANT_FALSE;
  HRESULT result =
      rules->get_HasEnabledAttributeRulesByType(qeltARTCalculation, VARIANT_TRUE, &calculation);
  if (SUCCEEDED(result)) {
    result =
        rules->get_HasEnabledAttributeRulesByType(qeltARTValidation, VARIANT_TRUE, &validation);
  }
  if (FAILED(result)) return settled() ? S_OK : result;
  if ((!calculation && !validation) || !status || settled()) return S_OK;
  RETURN_IF_FAILED(status->put_CalculationRequired(calculation));
  return status->put_ValidationRequired(validation);
}

bool CarriesStatus(FdbClass& table, IRow* row) {
  int32_t index = -1;
  const IRowChangeStatePtr changes(row);
  if (!changes) return false;
  // A row of the class made for its fields as they were before one was added or deleted holds the
  // status at its own place.
  const IFieldsPtr own = ObjectOf(IRowBufferStatePtr(row), &IRowBufferState::get_RowFields);
  if (own && own.Get() != table.Fields().all.Get() &&
      IsSameObject(ObjectOf(row, &IRow::get_Table), table.AsUnknown())) {
    index = IndexOfField(own, c_fnValidationStatus);
  } else if (FAILED(table.FindField(c_fnValidationStatus, &index))) {
    return false;
  }
  if (index < 0) return false;
  int32_t state = kFieldUnchanged;
  return SUCCEEDED(changes->get_FieldChangeState(index, &state)) && state == kFieldChanged;
}

/// Runs the rules of one type that run on the edit itself, when the class has any. A write that
/// carries a status of its own had it settled before: by the after event of the row's store, or by
/// the batch that evaluated the row. That is read once, before the first rule can change it.
HRESULT RunImmediateRules(FdbClass& table, IRow* row, qeltAttributeRuleTriggeringEvent event,
                          qeltAttributeRuleType type, std::optional<bool>& settled) {
  VARIANT_BOOL has = VARIANT_FALSE;
  RETURN_IF_FAILED(HasEnabledRules(table, type, VARIANT_FALSE, has));
  if (!has) return S_OK;
  if (!settled) settled = CarriesStatus(table, row);
  return table.RunAttributeRulesOfType(row, event, type, false);
}

HRESULT PrepareCursorWrite(FdbClass& table, IRowBuffer* buffer,
                           qeltAttributeRuleTriggeringEvent event) {
  const bool runsRules = table.AttributeRules().enabled && !table.EditState().insertingBlankRow;
  // Most classes neither track editors nor have rules, and then nothing here touches the row.
  if (!table.Tracking().enabled && !runsRules) return S_OK;
  // What runs here is part of the write. A row that a flush writes was stored before, and its rules
  // ran then: the stamp is not a change after that store, which would have them run once more.
  const RowWriteScope write(buffer);
  const HRESULT stamped = StampBuffer(table, buffer, event == qeltARTEInsert);
  if (!runsRules) return stamped;
  const IRowPtr row(buffer);
  if (!row) return E_POINTER;
  if (HasNoRulesForItsRow(table, row)) return S_OK;
  // Most classes have no rules, and then a write costs no look-up of the status field.
  std::optional<bool> settled;
  RETURN_IF_FAILED(RunImmediateRules(table, row, event, qeltARTCalculation, settled));
  RETURN_IF_FAILED(RunImmediateRules(table, row, event, qeltARTConstraint, settled));
  return MarkRulesRequired(row, [&] {
    if (!settled) settled = CarriesStatus(table, row);
    return *settled;
  });
}

}  // namespace

HRESULT FdbClass::FireOnCursorStart() {
  return RelayCursorEvent(*this, [](IInternalCursorEvents& sink) { return sink.OnCursorStart(); });
}

HRESULT FdbClass::FireOnCursorEnd() {
  return RelayCursorEvent(*this, [](IInternalCursorEvents& sink) { return sink.OnCursorEnd(); });
}

HRESULT FdbClass::FireOnCursorFlush() {
  return RelayCursorEvent(*this, [](IInternalCursorEvents& sink) { return sink.OnCursorFlush(); });
}

HRESULT FdbClass::FireOnCursorInsert(IRowBuffer* buffer, int64_t oid) {
  return RelayCursorEvent(
      *this, [&](IInternalCursorEvents& sink) { return sink.OnCursorInsert(buffer, this, oid); });
}

HRESULT FdbClass::FireOnCursorDelete(IEnvelope* envelope, int64_t oid) {
  return RelayCursorEvent(
      *this, [&](IInternalCursorEvents& sink) { return sink.OnCursorDelete(envelope, this, oid); });
}

HRESULT FdbClass::FireOnCursorUpdate(IRowBuffer* buffer, int64_t oid) {
  return RelayCursorEvent(
      *this, [&](IInternalCursorEvents& sink) { return sink.OnCursorUpdate(buffer, this, oid); });
}

HRESULT FdbClass::FireOnPreCursorInsert(IRowBuffer* buffer, int64_t) {
  return PrepareCursorWrite(*this, buffer, qeltARTEInsert);
}

HRESULT FdbClass::FireOnPreCursorUpdate(IRowBuffer* buffer, int64_t) {
  return PrepareCursorWrite(*this, buffer, qeltARTEUpdate);
}

HRESULT FdbClass::FireOnPreCursorDelete(IEnvelope*, int64_t oid) {
  if (!attributeRules_->enabled) return S_OK;
  VARIANT_BOOL calculation = VARIANT_FALSE;
  VARIANT_BOOL constraint = VARIANT_FALSE;
  RETURN_IF_FAILED(HasEnabledRules(*this, qeltARTCalculation, VARIANT_FALSE, calculation));
  RETURN_IF_FAILED(HasEnabledRules(*this, qeltARTConstraint, VARIANT_FALSE, constraint));
  if (calculation || constraint) {
    // The object that the class's own removal deletes carries the marks of the rules that its
    // delete event already ran; another fetched for the id would run them again.
    IRowPtr row = RowBeingRemoved(oid);
    if (!row && (FAILED(GetRow(oid, &row)) || !row)) return S_OK;
    RETURN_IF_FAILED(EvaluateAttributeRulesEx(row, qeltARTEDelete, VARIANT_FALSE));
  }

  // The errors that the batch rules recorded go with the row, whichever rules run on edits:
  // left behind, they would name a row that no longer exists.
  const HRESULT deleted = validationErrors_->DeleteErrorFeaturesBySourceObjectId(oid);
  return FAILED(deleted) ? deleted : S_OK;
}

}  // namespace morvath
