/*
 * Answers questions about a class's data-quality rules: which check a rule makes, whether a
 * dataset has such rules, and which error tables they may write into. The type of a check is read
 * from the rule's check parameters by VettorRuleTypeOf, on which the script lookup and the
 * error-type lookup both rest. The error kinds come from a table by check type, with the shape of
 * the class as the fallback. The collecting functions add to the caller's sets and do not clear
 * them first.
 */
#include "morvath/rules/quality/quality_rules.h"

#include <map>
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"

#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/variant.h"
#include "morvath/quality/utilities/composite_rules.h"
#include "morvath/rules/quality/check_scripts.h"
#include "morvath/rules/quality/composite_rules.h"
#include "morvath/rules/validation_error_tables.h"

namespace morvath::AttributeRuleUtil {
namespace {

constexpr TextView kVettorRuleType = u"VettorRuleType";

/// The error tables that a data-quality check of each type may write into; a type missing here
/// writes into the table of the class's own shape.
const std::multimap<int32_t, qeltValidationErrorType>& ErrorTypesOfCheck() {
  // A multimap, because one check may write into several tables: type 3 has three entries and type
  // 6 has four. It is built once, on the first call.
  static const std::multimap<int32_t, qeltValidationErrorType> types = {
      {0, qeltVETLine},   {3, qeltVETPoint}, {3, qeltVETLine},  {3, qeltVETPolygon},
      {18, qeltVETLine},  {17, qeltVETLine}, {23, qeltVETLine}, {39, qeltVETPoint},
      {6, qeltVETObject}, {6, qeltVETPoint}, {6, qeltVETLine},  {6, qeltVETPolygon},
  };
  return types;
}

/// Adds the error types of the rule's own check; false when that check has none of its own: the
/// rule is no data-quality rule, is composite, or its type writes by the class's shape.
bool AddErrorTypesOfCheck(IGPAttributeRule* rule, std::set<qeltValidationErrorType>& types) {
  // A rule whose category cannot be read counts as -1.
  if (!IsDataVettorRule(ValueOf(rule, &IGPAttributeRule::get_Category, -1))) return false;
  const IPropertySetPtr parameters = ObjectOf(rule, &IGPAttributeRule::get_CheckParameters);
  if (!parameters || VettorUtilities::IsCompositeRule(parameters)) return false;
  // Type 39 yields a point error and true, whatever the shape of the class. Type 5 has no entry,
  // so the range is empty, the result is false and the caller falls back to the class's shape.
  const auto [first, last] = ErrorTypesOfCheck().equal_range(VettorRuleTypeOf(parameters));
  for (auto it = first; it != last; ++it) types.insert(it->second);
  return first != last;
}

/// Calculation rules of either kind, on each edit or in a batch.
bool HasCalculationRules(IAttributeRules& rules) {
  for (const VARIANT_BOOL batch : {VARIANT_FALSE, VARIANT_TRUE}) {
    VARIANT_BOOL has = VARIANT_FALSE;
    // A query that fails counts as finding no rules, and the other kind is still asked for.
    if (SUCCEEDED(rules.get_HasAttributeRulesByType(qeltARTCalculation, batch, &has)) && has) {
      return true;
    }
  }
  return false;
}

}  // namespace

qeltVettorRuleType VettorRuleTypeOf(IPropertySet* parameters) {
  const Variant value = PropertyOf(parameters, kVettorRuleType);
  // Only text is accepted; a type stored as a number is taken for invalid. Text from which ToInt32
  // gets no number ends the same way.
  if (value.vt != VT_BSTR) return qeltVettorInvalid;
  const auto number = ToInt32(value);
  return number ? static_cast<qeltVettorRuleType>(*number) : qeltVettorInvalid;
}

HRESULT GetVettorRuleType(IGPAttributeRule* rule, qeltVettorRuleType* type) {
  // The output is set to qeltVettorInvalid before the first call that can fail, so a caller that
  // ignores the result still reads a defined type.
  if (!rule || !type) return E_INVALIDARG;
  *type = qeltVettorInvalid;
  IPropertySetPtr parameters;
  RETURN_IF_FAILED(rule->get_CheckParameters(&parameters));
  if (!parameters) return E_INVALIDARG;
  *type = VettorRuleTypeOf(parameters);
  return S_OK;
}

HRESULT GetVettorScriptExpression(IPropertySet* parameters, qeltAttributeRuleType ruleType,
                                  BSTR* expression) {
  if (!parameters) return E_INVALIDARG;
  if (!expression) return E_POINTER;
  // A missing type is passed on as qeltVettorInvalid, which leaves it to the script lookup to
  // refuse it.
  return GetVettorTamzoScriptExpression(VettorRuleTypeOf(parameters), ruleType, expression);
}

HRESULT HasDataVettorRule(IDataset* dataset, bool* hasRule) {
  if (!dataset) return E_INVALIDARG;
  if (!hasRule) return E_POINTER;
  *hasRule = false;
  const IAttributeRulesPtr rules(dataset);
  // A dataset that does not offer attribute rules is no error: the answer stays false.
  if (!rules) return S_OK;
  IEnumRulePtr all;
  RETURN_IF_FAILED(rules->get_AttributeRulesByEvaluationOrder(&all));
  return ForEach(all, [&](IRule* rule) -> HRESULT {
    const IGPAttributeRulePtr attributeRule(rule);
    // Disabled rules, and rules that are not attribute rules, are passed over without ending the
    // walk.
    if (!attributeRule || !FlagOf(attributeRule, &IGPAttributeRule::get_IsEnabled)) return S_OK;
    if (!IsDataVettorRule(ValueOf(attributeRule, &IGPAttributeRule::get_Category, -1))) return S_OK;
    *hasRule = true;
    // One match settles the question, so the remaining rules are not read.
    return kStopLoop;
  });
}

HRESULT CollectDataVettorRules(IWorkspace* workspace, int32_t classId, std::set<int32_t>& ruleIds,
                               bool* hasRules) {
  if (!hasRules) return E_POINTER;
  *hasRules = false;
  const IFeatureWorkspaceManage3Ptr names(workspace);
  const IFeatureWorkspacePtr tables(workspace);
  // A workspace without these interfaces has no rules to report, which is a success with
  // `hasRules` false. A class id that has no name, in contrast, fails the call.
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
    // The category decides alone; the type of the check is not looked at. Only enabled validation
    // rules get here, as the query above asks for no others.
    if (category != 9 && category != 11 && category != 12) return;
    ruleIds.insert(ValueOf(attributeRule, &IGPAttributeRule::get_ID, -1));
    *hasRules = true;
  });
}

HRESULT ContainsVisualVettorRulesOnly(IArray* rules, bool* visualOnly) {
  if (!rules) return E_INVALIDARG;
  // The answer starts as true and the first element that does not fit turns it to false, which is
  // why an empty array gives true.
  if (!visualOnly) return E_POINTER;
  *visualOnly = true;
  const int32_t count = ValueOf(rules, &IArray::get_Count, 0);
  for (int32_t i = 0; i < count; ++i) {
    IUnknownPtr element;
    RETURN_IF_FAILED(rules->get_Element(i, &element));
    const IGPAttributeRulePtr rule(element);
    // The cast comes first: an element that is no attribute rule has no category to ask for.
    if (!rule ||
        !IsDataVettorVisualReviewRule(ValueOf(rule, &IGPAttributeRule::get_Category, -1))) {
      *visualOnly = false;
      return S_OK;
    }
  }
  return S_OK;
}

qeltValidationErrorType ErrorTypeOfClassGeometry(ITable* table) {
  const IFeatureClassPtr features(table);
  // A table without shapes records its errors as object errors.
  if (!features) return qeltVETObject;
  return ValidationErrorTypeOfShape(ValueOf(features, &IFeatureClass::get_ShapeType))
      .value_or(qeltVETObject);
}

HRESULT GetPossibleErrorTypes(ITable* table, std::set<qeltValidationErrorType>& types) {
  if (!table) return E_INVALIDARG;
  const IAttributeRulesPtr rules(table);
  if (!rules) return S_OK;
  IEnumRulePtr validation;
  RETURN_IF_FAILED(rules->get_AttributeRulesByType(qeltARTValidation, VARIANT_FALSE, &validation));
  // The class's own kind is noted here and added once after the walk, however many rules need it.
  // With one rule of type 23 and one of a type without an entry, the set gains the line kind and
  // the kind of the class's shape.
  bool needsClassGeometry = false;
  RETURN_IF_FAILED(ForEach(validation, [&](IRule* rule) {
    if (!AddErrorTypesOfCheck(IGPAttributeRulePtr(rule), types)) needsClassGeometry = true;
  }));
  // Calculation rules have no entry in the table of checks, so their errors go by the class's
  // shape. A class with neither kind of rule adds nothing to the set.
  if (needsClassGeometry || HasCalculationRules(*rules)) {
    types.insert(ErrorTypeOfClassGeometry(table));
  }
  return S_OK;
}

HRESULT GetPossibleErrorTypesByRule(ITable* table, IGPAttributeRule* rule,
                                    std::set<qeltValidationErrorType>& types) {
  if (!table || !rule) return E_INVALIDARG;
  // The class is asked for its shape only when the check has no error kinds of its own.
  if (!AddErrorTypesOfCheck(rule, types)) types.insert(ErrorTypeOfClassGeometry(table));
  return S_OK;
}

}  // namespace morvath::AttributeRuleUtil
