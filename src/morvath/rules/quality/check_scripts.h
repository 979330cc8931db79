#pragma once

#include <span>

#include "morvath/model/enums/rule_types.h"
#include "morvath/platform/com/automation.h"
#include "morvath/platform/com/hresult.h"
#include "morvath/platform/com/text_view.h"

namespace morvath {

/// A check script that the library carries, by the name of its source file.
struct EmbeddedCheckScript {
  TextView name;
  TextView text;
};

/// Every check script, as the build compiled it in.
std::span<const EmbeddedCheckScript> EmbeddedCheckScripts();

namespace AttributeRuleUtil {

/// The script that checks a data-quality rule of `type` stored as an attribute rule of `ruleType`:
/// "return true;" for a validation rule, whose check is not done by its script, and the empty text
/// for a type that has no script. E_INVALIDARG for type 99.
HRESULT GetVettorTamzoScriptExpression(qeltVettorRuleType type, qeltAttributeRuleType ruleType,
                                       BSTR* expression);

}  // namespace AttributeRuleUtil
}  // namespace morvath
