#pragma once

#include "morvath/model/enums/rule_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IPropertySet;

namespace AttributeRuleUtil {

/// What a script reads as `$editContext`: "editType" is "INSERT", "UPDATE", "DELETE", or "NA" for
/// event -1, when no edit triggered the script. E_INVALIDARG, making nothing, for another event.
HRESULT GenerateEditContextPropertySet(qeltAttributeRuleTriggeringEvent event,
                                       IPropertySet** editContext);

}  // namespace AttributeRuleUtil
}  // namespace morvath
