/*
 * Reads a rule's parameters with two degrees of strictness: GetRuleParameter answers any failure
 * with an empty variant, while GetRuleParameterText passes on the code that tells why there is no
 * text. StringToGuid likewise folds a failed parse into a plain value.
 */
#include "morvath/quality/utilities/rule_parameters.h"

#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/errors/general.h"
#include "morvath/platform/com/guid_text.h"

namespace morvath::VettorUtilities {

IPropertySetPtr GetRuleParameters(IGPAttributeRule* rule) {
  IPropertySetPtr parameters;
  if (rule) rule->get_CheckParameters(&parameters);
  return parameters;
}

Variant GetRuleParameter(IGPAttributeRule* rule, TextView name) {
  Variant value;
  if (const IPropertySetPtr parameters = GetRuleParameters(rule)) {
    parameters->GetProperty(name, &value);
  }
  return value;
}

HRESULT GetRuleParameterText(IGPAttributeRule* rule, TextView name, BSTR* text) {
  if (!text) return E_POINTER;
  *text = nullptr;
  if (!rule) return E_INVALIDARG;
  IPropertySetPtr parameters;
  // Asks the rule directly, because GetRuleParameters would lose the failure code.
  RETURN_IF_FAILED(rule->get_CheckParameters(&parameters));
  if (!parameters) return kErrorPropertyNotFound;
  Variant value;
  RETURN_IF_FAILED(parameters->GetProperty(name, &value));
  if (value.vt == VT_EMPTY || value.vt == VT_NULL) return kErrorPropertyNotFound;
  if (value.vt != VT_BSTR) RETURN_IF_FAILED(value.TryChangeType(VT_BSTR));
  if (TextOf(value).empty()) return kErrorPropertyNotFound;
  *text = SysAllocString(TextOf(value));
  return S_OK;
}

GUID StringToGuid(TextView text) {
  GUID guid{};
  // After a failed parse a fresh zero GUID is returned, whatever the parser left in guid.
  return SUCCEEDED(QELT_CLSIDFromString(text, &guid)) ? guid : GUID{};
}

}  // namespace morvath::VettorUtilities
