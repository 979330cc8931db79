#pragma once

// Which data-quality checks a class's rules make, as the validation service and the error tables
// ask it.

#include <cstdint>
#include <set>

#include "morvath/model/enums/rule_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IArray;
struct IDataset;
struct IGPAttributeRule;
struct IPropertySet;
struct ITable;
struct IWorkspace;

namespace AttributeRuleUtil {

/// "VettorRuleType" of the check parameters, read from text; qeltVettorInvalid when it is missing
/// or not text. E_INVALIDARG for a rule without check parameters.
HRESULT GetVettorRuleType(IGPAttributeRule* rule, qeltVettorRuleType* type);

/// "VettorRuleType" of check parameters; qeltVettorInvalid for none, or when it is not text.
qeltVettorRuleType VettorRuleTypeOf(IPropertySet* parameters);

/// The embedded script of the check that the parameters name, for a rule of `ruleType`.
/// E_INVALIDARG for null parameters and for parameters that name no check.
HRESULT GetVettorScriptExpression(IPropertySet* parameters, qeltAttributeRuleType ruleType,
                                  BSTR* expression);

/// Whether an enabled rule of the dataset is a data-quality rule.
HRESULT HasDataVettorRule(IDataset* dataset, bool* hasRule);

/// Adds to `ruleIds` the enabled object-check and visual-review rules of the class with the id,
/// and tells whether it has one.
HRESULT CollectDataVettorRules(IWorkspace* workspace, int32_t classId, std::set<int32_t>& ruleIds,
                               bool* hasRules);

/// Whether every rule of the array is a visual review rule; true for an empty array. An element
/// that is not an attribute rule is not one.
HRESULT ContainsVisualVettorRulesOnly(IArray* rules, bool* visualOnly);

/// Adds the kinds of error that the table's validation rules, and its batch calculation rules,
/// can record.
HRESULT GetPossibleErrorTypes(ITable* table, std::set<qeltValidationErrorType>& types);

/// Adds the kinds of error that one rule of the table can record: those of its check, or else
/// the kind of the table's own shape.
HRESULT GetPossibleErrorTypesByRule(ITable* table, IGPAttributeRule* rule,
                                    std::set<qeltValidationErrorType>& types);

/// The kind of error of a row of the table: that of its shape, or an object error for a table,
/// or a shape that no error table takes.
qeltValidationErrorType ErrorTypeOfClassGeometry(ITable* table);

}  // namespace AttributeRuleUtil
}  // namespace morvath
