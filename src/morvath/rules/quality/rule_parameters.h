#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IGPAttributeRule;

namespace AttributeRuleUtil {

/// Resolves the rule parameters of a rule's script from its check parameters, each naming a table,
/// and stores the resolved script on the rule. A data-quality rule gets the embedded script of its
/// type this way. A parameter without a text value fails with the parameter's name.
HRESULT ReplaceMonikerRuleParametersInScript(IGPAttributeRule* rule);

}  // namespace AttributeRuleUtil
}  // namespace morvath
