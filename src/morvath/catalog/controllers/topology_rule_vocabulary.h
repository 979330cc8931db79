#pragma once

// What is fixed about each type of topology rule.

#include "morvath/model/enums/topology_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath::TopologyUtil {

// Between a type and its enumerator's name, which is matched exactly. Both answer false, and leave
// their out argument alone, for one that is not known.
bool GetTopologyRuleTypeFromString(TextView name, qeltTopologyRuleType* type);
bool GetTopologyRuleTypeDescription(qeltTopologyRuleType type, BSTR* name);

/// Whether an error names a feature of the origin class and one of the destination class.
bool BothClassesSpecifiedInError(qeltTopologyRuleType type);
/// Whether an error names a feature of one of the two classes, whichever is at fault.
bool EitherClassSpecifiedInError(qeltTopologyRuleType type);

/// The shapes that the rule's errors can have. An unknown type gives false, and multipoints alone.
bool ErrorShapeTypes(qeltTopologyRuleType type, VARIANT_BOOL* multipoint, VARIANT_BOOL* polyline,
                     VARIANT_BOOL* polygon);

}  // namespace morvath::TopologyUtil
