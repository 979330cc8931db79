/*
 * Replaces the rule parameters in a rule's script by the table names that its check parameters
 * give for them. The script is the rule's own, or the embedded one of its data-quality type, as
 * RuleTypeOf decides. The scanner finds the parameters and asks back for each value; its result
 * code decides whether the script is stored, left alone or reported as an error.
 */
#include "morvath/rules/quality/rule_parameters.h"

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/scripts/table_name_scanner.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/values/property_set.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/variant.h"
#include "morvath/rules/quality/check_scripts.h"

namespace morvath::AttributeRuleUtil {
namespace {

constexpr TextView kRuleTypeParameter = u"VettorRuleType";
/// The data-quality type of an attribute rule that has its own script.
constexpr qeltVettorRuleType kOwnScript = static_cast<qeltVettorRuleType>(99);

qeltVettorRuleType RuleTypeOf(IPropertySet* parameters) {
  const Variant type = PropertyOf(parameters, kRuleTypeParameter);
  // Here a missing type does not mean an invalid check: it marks an ordinary rule, whose own
  // script is used.
  if (type.vt != VT_BSTR) return kOwnScript;
  return static_cast<qeltVettorRuleType>(String(BstrView(type.bstrVal)).AsLong());
}

HRESULT ScriptOf(IGPAttributeRule& rule, qeltVettorRuleType type, BString& script) {
  if (type == kOwnScript) return rule.get_ScriptExpression(&script);
  qeltAttributeRuleType ruleType{};
  // The embedded script depends on the kind of attribute rule as well as on the check, so both are
  // passed on.
  RETURN_IF_FAILED(rule.get_Type(&ruleType));
  return GetVettorTamzoScriptExpression(type, ruleType, &script);
}

}  // namespace

HRESULT ReplaceMonikerRuleParametersInScript(IGPAttributeRule* rule) {
  if (!rule) return E_INVALIDARG;
  IPropertySetPtr parameters;
  RETURN_IF_FAILED(rule->get_CheckParameters(&parameters));
  if (!parameters) return E_INVALIDARG;

  BString script;
  RETURN_IF_FAILED(ScriptOf(*rule, RuleTypeOf(parameters), script));
  if (script.empty()) return E_INVALIDARG;

  using namespace TamzoKivUtils;
  const auto [resolved, result] =
      ReplaceRuleParametersWithTableNames(script, [&](const String& name) {
        // A text value is put in single quotes to stand as a string literal in the script: Roads
        // becomes 'Roads'. Any other value gives an empty string, which tells the scanner that the
        // name has no table.
        const Variant value = PropertyOf(parameters, name);
        return value.vt == VT_BSTR ? u"'" + BstrView(value.bstrVal) + u"'" : String();
      });
  switch (result) {
    case Replaced:
      rule->put_ScriptExpression(resolved);
      return S_OK;
    case NothingReplaced:
      return S_OK;
    case NameNotConverted:
    case NotRuleParameter:
      // On these results `resolved` holds the name of the parameter that failed and not a script,
      // so it goes into the error.
      return FdaCoreUtil::ChainError(kErrorTableNotFound, IAttributeRules::kId, resolved);
    default:
      return E_INVALIDARG;
  }
}

}  // namespace morvath::AttributeRuleUtil
