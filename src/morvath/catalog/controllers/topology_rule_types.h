#pragma once

#include "morvath/model/enums/topology_types.h"

namespace morvath {

struct ITopologyRule;
struct IWorkspace;

namespace KivCoreUtil {

/// Whether the workspace's release knows the rule's type.
bool RuleIsSupportedInRelease(IWorkspace* workspace, ITopologyRule* rule);

/// Whether several subtypes of one origin class may each carry a rule of the type.
bool MultipleOriginSubtypeRulesAllowed(qeltTopologyRuleType type);

bool DestinationClassRequired(qeltTopologyRuleType type);

}  // namespace KivCoreUtil

}  // namespace morvath
