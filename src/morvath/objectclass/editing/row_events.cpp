#include "morvath/objectclass/editing/row_events.h"

#include "morvath/core/values/for_each.h"
#include "morvath/model/editing/class_events.h"
#include "morvath/objectclass/rules/attribute_rule_set.h"
#include "morvath/objectclass/rules/validation_errors.h"
#include "morvath/objectclass/schema/editor_tracking.h"
#include "morvath/rules/validation_status.h"

namespace morvath {
namespace {

HRESULT RunRules(FdbClass& table, IRow* row, qeltAttributeRuleTriggeringEvent event,
                 qeltAttributeRuleType type) {
  return table.EvaluateAttributeRulesByTypeEx(row, event, type, VARIANT_FALSE);
}

HRESULT PrepareOrCheckWrite(FdbClass& table, qeltDataChangePhaseEnum phase, IRow* row,
                            qeltAttributeRuleTriggeringEvent event) {
  const bool runsRules = table.AttributeRules().enabled && !HasNoRulesForItsRow(table, row);
  if (phase == qeltDataChangeBefore) {
    if (table.Tracking().RecordEditorTrackingData()) {
      RETURN_IF_FAILED(
          table.SetCachedEditorTrackingValues(row, ToVariantBool(event == qeltARTEInsert)));
    }
    return runsRules ? RunRules(table, row, event, qeltARTCalculation) : S_OK;
  }
  if (phase != qeltDataChangeAfter || !runsRules) return S_OK;
  RETURN_IF_FAILED(RunRules(table, row, event, qeltARTConstraint));
  return AttributeRuleUtil::UpdateValidationStatusOfRow(row);
}

template <class Fire>
HRESULT FireForEach(Fire fire, FdbClass& table, qeltDataChangePhaseEnum phase, ISet* rows) {
  if (!rows) return E_POINTER;
  RETURN_IF_FAILED(ForEachMember<IRow>(rows, [&](IRow* row) { return fire(table, phase, row); }));
  return rows->Reset();
}

}  // namespace

bool HasNoRulesForItsRow(FdbClass& table, IRow* row) {
  AttributeRuleSet& rules = table.AttributeRules();
  if (!row || FAILED(rules.EnsureLoaded()) || !rules.All().empty()) return false;
  ITablePtr owner;
  return SUCCEEDED(row->get_Table(&owner)) && owner.Get() == static_cast<ITable*>(&table);
}

HRESULT FireOnCreateEvent(FdbClass& table, qeltDataChangePhaseEnum phase, IRow* row) {
  RETURN_IF_FAILED(PrepareOrCheckWrite(table, phase, row, qeltARTEInsert));
  return RelayToSinks<IInternalRowEvents>(
      table, [&](IInternalRowEvents& sink) { return sink.OnRowCreate(phase, row); });
}

HRESULT FireOnUpdateEvent(FdbClass& table, qeltDataChangePhaseEnum phase, IRow* row) {
  RETURN_IF_FAILED(PrepareOrCheckWrite(table, phase, row, qeltARTEUpdate));
  return RelayToSinks<IInternalRowEvents>(
      table, [&](IInternalRowEvents& sink) { return sink.OnRowUpdate(phase, row); });
}

HRESULT FireOnDeleteEvent(FdbClass& table, qeltDataChangePhaseEnum phase, IRow* row) {
  if (table.AttributeRules().enabled) {
    RETURN_IF_FAILED(RunRules(table, row, qeltARTEDelete, qeltARTCalculation));
    RETURN_IF_FAILED(RunRules(table, row, qeltARTEDelete, qeltARTConstraint));
    RETURN_IF_FAILED(table.ValidationErrors().DeleteErrorFeaturesBySourceFeature(row));
  }
  return RelayToSinks<IInternalRowEvents>(
      table, [&](IInternalRowEvents& sink) { return sink.OnRowDelete(phase, row); });
}

HRESULT FireOnUpdateEvents(FdbClass& table, qeltDataChangePhaseEnum phase, ISet* rows) {
  return FireForEach(FireOnUpdateEvent, table, phase, rows);
}

HRESULT FireOnDeleteEvents(FdbClass& table, qeltDataChangePhaseEnum phase, ISet* rows) {
  return FireForEach(FireOnDeleteEvent, table, phase, rows);
}

}  // namespace morvath
