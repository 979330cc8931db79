#pragma once

// Which kinds of network feature a rule or an association may join: one table of 11 by 11 for each
// rule type, indexed by the usage types of the two features' sources.

#include <cstdint>

#include "morvath/model/enums/network_types.h"
#include "morvath/model/enums/utility_network_types.h"

namespace morvath::UtilityNetworkUtil {

inline constexpr int32_t kRuleMatrixSize = 11;

/// The row or column of the usage type in the tables; -1 for a subnet line or an unknown type,
/// which take part in nothing that the tables decide.
int32_t UsageTypeToRuleMatrixIndex(qeltUtilityNetworkFeatureClassUsageType usageType);

/// Whether the table of `ruleType` allows `first` (the container, the structure, the junction side)
/// with `second`, both table indexes. False for an index of -1 or a rule type without a table.
bool RuleMatrixAllows(qeltUtilityNetworkRuleType ruleType, int32_t first, int32_t second);

}  // namespace morvath::UtilityNetworkUtil
