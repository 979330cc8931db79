#pragma once

// The parameters of a data-quality rule: texts in a property set under lower-case keys.

#include "morvath/model/values/property_set.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/guid.h"
#include "morvath/platform/com/variant.h"

namespace morvath {

struct IGPAttributeRule;

namespace VettorUtilities {

/// The rule's parameters as it hands them out; null when it has none, or for a null rule.
IPropertySetPtr GetRuleParameters(IGPAttributeRule* rule);

/// The value of the named parameter; empty when the rule has no such parameter.
Variant GetRuleParameter(IGPAttributeRule* rule, TextView name);

/// The named parameter as text, converted from another type when it is not one.
/// kErrorPropertyNotFound for a parameter that is missing, null or empty; the failure of the
/// rule, the property set or the conversion otherwise. `text` is null unless the answer is S_OK.
HRESULT GetRuleParameterText(IGPAttributeRule* rule, TextView name, BSTR* text);

/// The GUID of a text in braces; the null GUID for any other text.
GUID StringToGuid(TextView text);

}  // namespace VettorUtilities
}  // namespace morvath
