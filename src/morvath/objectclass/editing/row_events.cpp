#include "morvath/objectclass/editing/row_events.h"

#include <algorithm>
#include <vector>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/names/name_comparison.h"
#include "morvath/core/names/text_editing.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/editing/class_events.h"
#include "morvath/model/names/validation_names.h"
#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/opening/field_cache.h"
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

/// Whether rules run on the update of a row, which may read and set any of its fields.
bool RunsRulesOnUpdates(FdbClass& table) {
  if (!table.AttributeRules().enabled) return false;
  for (const qeltAttributeRuleType type : {qeltARTCalculation, qeltARTConstraint}) {
    VARIANT_BOOL has = VARIANT_FALSE;
    if (FAILED(table.get_HasEnabledAttributeRulesByType(type, VARIANT_FALSE, &has)) || has) {
      return true;
    }
  }
  return false;
}

/// Whether an update marks the row as needing the rules that run later, in its status field.
bool MarksRulesRequired(FdbClass& table) {
  if (!table.AttributeRules().enabled) return false;
  for (const qeltAttributeRuleType type : {qeltARTCalculation, qeltARTValidation}) {
    VARIANT_BOOL has = VARIANT_FALSE;
    if (FAILED(table.get_HasEnabledAttributeRulesByType(type, VARIANT_TRUE, &has)) || has) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool AddWrittenFields(FdbClass& table, String& subFields) {
  if (!table.Tracking().enabled && !table.AttributeRules().enabled) return false;
  if (RunsRulesOnUpdates(table)) {
    subFields = u"*";
    return true;
  }
  const ClassEditorTracking& tracking = table.Tracking();
  std::vector<int32_t> written;
  if (tracking.enabled) written = {tracking.editorIndex, tracking.editedAtIndex};
  if (int32_t status = -1; MarksRulesRequired(table) &&
                           SUCCEEDED(table.FindField(c_fnValidationStatus, &status)) &&
                           status >= 0) {
    written.push_back(status);
  }
  if (written.empty()) return false;
  const std::vector<String> tokens = KivCoreUtil::Tokenize(subFields, u',', u'"', true, true);
  bool extended = false;
  for (const int32_t index : written) {
    if (index < 0) continue;
    const String name(NameOf(FieldAt(table.Fields().all, index)));
    if (name.empty()) continue;
    const String spelt = table.Fields().QueryName(name);
    const bool named = std::ranges::any_of(tokens, [&](const String& token) {
      return KivCoreUtil::CompareFoldCase2(token, name) == 0 ||
             KivCoreUtil::CompareFoldCase2(token, spelt) == 0;
    });
    if (named) continue;
    subFields += u", " + spelt;
    extended = true;
  }
  return extended;
}

HRESULT CarryWrittenFields(FdbClass& table, IQueryFilter* callers, IQueryFilterPtr& inUse) {
  if (!inUse || (!table.Tracking().enabled && !table.AttributeRules().enabled)) return S_OK;
  String subFields(Trim(TextOf(inUse, &IQueryFilter::get_SubFields)));
  if (subFields.empty() || KivCoreUtil::CompareFoldCase2(subFields, u"*") == 0) return S_OK;
  if (!AddWrittenFields(table, subFields)) return S_OK;
  if (inUse.Get() == callers) {
    IQueryFilterPtr clone;
    RETURN_IF_FAILED(CloneObject(callers, &clone));
    inUse = std::move(clone);
  }
  return inUse->put_SubFields(subFields);
}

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
    // In update mode the deletion waits for a flush, which deletes the row's errors with the row,
    // whole or not at all: deleted now, they would be gone for good when storage refuses the
    // deletion and the stop drops it. In an edit session they go with the session's transaction.
    const ClassEditState& state = table.EditState();
    const bool waits = !state.beingEdited && state.beingUpdated && table.IsVornAst();
    if (!waits) RETURN_IF_FAILED(table.ValidationErrors().DeleteErrorFeaturesBySourceFeature(row));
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
