#pragma once

// Whether an attribute rule's definition fits the class that is to hold it, and the data-model
// release that it needs there.

#include <cstdint>

#include "morvath/model/enums/release_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IClass;
struct IDataElement;
struct IGPAttributeRule;
struct IPropertySet;
struct IStringArray;
struct ITable;

namespace AttributeRuleUtil {

/// S_OK when the class can hold the rule, otherwise the code of the first check that fails.
/// `checkName` (when adding) also asks for a name that no rule of the class has. The class names in
/// the script come back qualified.
HRESULT ValidateAttributeRuleDefinition(IClass* table, IGPAttributeRule* rule, bool checkName);

/// The release that a data-quality rule needs, by its type and its number of check parameters.
/// S_FALSE for a rule that names no type or is of another category; E_FAIL for a type or count
/// that no release knows.
HRESULT GetRequiredKivVersionForDataVettorRule(IGPAttributeRule* rule, qeltVornastVersion* release);

/// The fields that the enabled rules of the table write or read of `$feature`, once each in
/// alphabetical order without regard to case.
HRESULT GetRequiredFieldsForAttributeRules(ITable* table, IStringArray** fields);

/// Whether the script compiles and runs on a placeholder row of the table. `ruleType` is the word
/// "CALCULATION", "CONSTRAINT" or "VALIDATION"; `refuseOriginal` refuses `$originalFeature` as a
/// validation rule does. A failure of the engine leaves its message and line in the out arguments.
HRESULT CheckScriptExpressionSyntax(ITable* table, TextView ruleType, int16_t refuseOriginal,
                                    int16_t unusedFlag, TextView unusedText, TextView script,
                                    IPropertySet* ruleParameters, BSTR* errorMessage,
                                    int32_t* errorLine);

/// Raises the rule's required release to the one that first had its field's type.
HRESULT UpgradeRequiredKivVersionForFieldTypes(IGPAttributeRule* rule, IDataElement* definition);

/// Makes a definition copied from elsewhere acceptable: a severity only on validation rules, and a
/// rule that draws from sequences kept from clients.
HRESULT FixInvalidAttributeRuleDefinition(IGPAttributeRule* rule);

}  // namespace AttributeRuleUtil
}  // namespace morvath
