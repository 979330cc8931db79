#pragma once

// Turning rules as a user writes them into the concrete rules that a rule cache holds: wildcards
// expanded over a utility network's definition, identifiers filled from names, and symmetric
// duplicates removed.

#include <vector>

#include "morvath/networks/definitions/utility_network_definition.h"
#include "morvath/networks/rules/rule_info.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IWorkspace;

namespace UtilityNetworkRuleUtil {

/// Appends the concrete rules of `rule`: each wildcard asset type becomes every asset type of its
/// asset group and each wildcard terminal every terminal of its asset type. Each column of a rule
/// is expanded once, so a type or terminal that is itself named "*" stays as it is. A containment
/// or attachment rule takes only container or structure asset types first; one left out makes the
/// result kErrorRuleAssetTypeNotUsed, as does an output that is empty at the end.
HRESULT ExpandRule(const UtilityNetworkDefinition& definition, IWorkspace* workspace,
                   const RuleInfo& rule, std::vector<RuleInfo>& output);

/// Sets the identifier columns from the name columns; unknown names give -1, and a terminal that
/// names nothing gives 1. The third element counts only for the edge-junction-edge rule.
HRESULT FillRuleElementIDs(const UtilityNetworkDefinition& definition, IWorkspace* workspace,
                           RuleInfo& rule);

/// Orients the junction-junction and edge-junction-edge rules with the smaller identifiers first
/// and drops the rules equal to one before them, keeping the order.
HRESULT FilterSystemGeneratedDuplicateRules(const UtilityNetworkDefinition& definition,
                                            std::vector<RuleInfo>& rules);

}  // namespace UtilityNetworkRuleUtil
}  // namespace morvath
