#pragma once

// Which rules the usage types of network sources may carry, and the orientation and display text of
// a rule.

#include <array>
#include <cstdint>

#include "morvath/model/enums/network_types.h"
#include "morvath/model/enums/utility_network_types.h"
#include "morvath/networks/rules/rule_info.h"
#include "morvath/platform/com/bstring.h"

namespace morvath {

struct IUtilityNetworkCoreImpl;

namespace UtilityNetworkUtil {

/// Whether a rule of the type may join features of the usage types; `third` counts only for the
/// edge-junction-edge rule, whose junction it is. A subnet line anywhere takes part in nothing.
bool SupportRuleRestrictionValue(qeltUtilityNetworkRuleType ruleType,
                                 qeltUtilityNetworkFeatureClassUsageType first,
                                 qeltUtilityNetworkFeatureClassUsageType second,
                                 qeltUtilityNetworkFeatureClassUsageType third);

/// A copy whose first two elements are in ascending order of their identifiers, whatever the rule
/// type, so that a rule and its mirror image carry equal identifiers.
RuleInfo ReorderRuleInfo(const RuleInfo& rule);

/// "Structural Attachment" and the like; empty for a value that is no rule type.
BString ConvertRuleTypeEnumToString(qeltUtilityNetworkRuleType ruleType);

/// What the network says of the association; false for a null network, one that can't tell, or a
/// failing check.
bool IsValidAssociation(qeltUtilityNetworkRuleType ruleType, IUtilityNetworkCoreImpl* network,
                        const std::array<int32_t, RuleInfo::m_size>& ids);

}  // namespace UtilityNetworkUtil
}  // namespace morvath
