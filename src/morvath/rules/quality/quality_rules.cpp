#include "morvath/rules/quality/quality_rules.h"

#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/variant.h"
#include "morvath/rules/quality/composite_rules.h"

namespace morvath::AttributeRuleUtil {
namespace {

constexpr TextView kVettorRuleType = u"VettorRuleType";

}  // namespace

HRESULT GetVettorRuleType(IGPAttributeRule* rule, qeltVettorRuleType* type) {
  if (!rule || !type) return E_INVALIDARG;
  *type = qeltVettorInvalid;
  IPropertySetPtr parameters;
  RETURN_IF_FAILED(rule->get_CheckParameters(&parameters));
  if (!parameters) return E_INVALIDARG;
  const Variant value = PropertyOf(parameters, kVettorRuleType);
  if (value.vt != VT_BSTR) return S_OK;
  if (const auto number = ToInt32(value)) *type = static_cast<qeltVettorRuleType>(*number);
  return S_OK;
}

HRESULT HasDataVettorRule(IDataset* dataset, bool* hasRule) {
  if (!dataset) return E_INVALIDARG;
  if (!hasRule) return E_POINTER;
  *hasRule = false;
  const IAttributeRulesPtr rules(dataset);
  if (!rules) return S_OK;
  IEnumRulePtr all;
  RETURN_IF_FAILED(rules->get_AttributeRulesByEvaluationOrder(&all));
  return ForEach(all, [&](IRule* rule) -> HRESULT {
    const IGPAttributeRulePtr attributeRule(rule);
    if (!attributeRule || !FlagOf(attributeRule, &IGPAttributeRule::get_IsEnabled)) return S_OK;
    if (!IsDataVettorRule(ValueOf(attributeRule, &IGPAttributeRule::get_Category, -1))) return S_OK;
    *hasRule = true;
    return kStopLoop;
  });
}

HRESULT CollectDataVettorRules(IWorkspace* workspace, int32_t classId, std::set<int32_t>& ruleIds,
                               bool* hasRules) {
  if (!hasRules) return E_POINTER;
  *hasRules = false;
  const IFeatureWorkspaceManage3Ptr names(workspace);
  const IFeatureWorkspacePtr tables(workspace);
  if (!names || !tables) return S_OK;
  BString name;
  RETURN_IF_FAILED(names->GetObjectClassNameByID(classId, &name));
  ITablePtr table;
  RETURN_IF_FAILED(tables->OpenTable(name, &table));
  const IAttributeRulesPtr rules(table);
  if (!rules) return S_OK;
  IEnumRulePtr validation;
  RETURN_IF_FAILED(
      rules->get_EnabledAttributeRulesByType(qeltARTValidation, VARIANT_FALSE, &validation));
  return ForEach(validation, [&](IRule* rule) {
    const IGPAttributeRulePtr attributeRule(rule);
    const int32_t category = ValueOf(attributeRule, &IGPAttributeRule::get_Category, -1);
    if (category != 9 && category != 11 && category != 12) return;
    ruleIds.insert(ValueOf(attributeRule, &IGPAttributeRule::get_ID, -1));
    *hasRules = true;
  });
}

}  // namespace morvath::AttributeRuleUtil
