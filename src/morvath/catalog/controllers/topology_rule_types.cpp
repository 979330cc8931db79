/*
 * Answers from fixed lists what a topology rule type allows or needs; only the types in
 * kNewerTypes make it ask the workspace for its release as well. A type that is in none of the
 * lists counts as supported in every release, as closed to several subtypes and as needing a
 * destination class. A new type has to be entered wherever one of these defaults does not fit it.
 */
#include "morvath/catalog/controllers/topology_rule_types.h"

#include <algorithm>

#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/releases.h"
#include "morvath/model/topology/topology.h"
#include "morvath/platform/com/error_info.h"

namespace morvath::KivCoreUtil {

namespace {

/// These came with release 2.4.
constexpr qeltTopologyRuleType kNewerTypes[] = {
    qeltTRTLineInsideArea,      qeltTRTAreaContainOnePoint,
    qeltTRTPointDisjoint,       qeltTRTPointCoincidePoint,
    qeltTRTLineNoIntersectLine, qeltTRTLineNoIntersectOrInteriorTouchLine};

constexpr qeltTopologyRuleType kTypesForSeveralSubtypes[] = {
    qeltTRTAreaNoOverlapArea, qeltTRTLineNoOverlapLine, qeltTRTPointCoincidePoint,
    qeltTRTLineNoIntersectLine, qeltTRTLineNoIntersectOrInteriorTouchLine};

// The exceptions to the need for a destination class. The unnamed type 0 is one of them.
constexpr qeltTopologyRuleType kTypesOfOneClass[] = {qeltTopologyRuleType{0},
                                                     qeltTRTAreaNoGaps,
                                                     qeltTRTAreaNoOverlap,
                                                     qeltTRTLineNoOverlap,
                                                     qeltTRTLineNoIntersection,
                                                     qeltTRTLineNoDangles,
                                                     qeltTRTLineNoPseudos,
                                                     qeltTRTPointDisjoint,
                                                     qeltTRTLineNoSelfOverlap,
                                                     qeltTRTLineNoSelfIntersect,
                                                     qeltTRTLineNoIntersectOrInteriorTouch,
                                                     qeltTRTLineNoMultipart};

}  // namespace

bool RuleIsSupportedInRelease(IWorkspace* workspace, ITopologyRule* rule) {
  if (!rule) return false;
  // A type outside the list is accepted without asking the workspace, so its release need not be
  // readable.
  if (std::ranges::count(kNewerTypes, ValueOf(rule, &ITopologyRule::get_TopologyRuleType)) == 0)
    return true;

  // A release that can't be read counts as too old, and leaves no error information behind.
  VARIANT_BOOL isNewEnough = VARIANT_FALSE;
  if (FAILED(IsAtOrAboveRelease(workspace, 2, 4, -1, &isNewEnough))) {
    SetErrorInfo(0, nullptr);
    return false;
  }
  return isNewEnough;
}

bool MultipleOriginSubtypeRulesAllowed(qeltTopologyRuleType type) {
  return std::ranges::count(kTypesForSeveralSubtypes, type) > 0;
}

// Tests for absence from the list, so qeltTRTAny and values without an enumerator answer true.
bool DestinationClassRequired(qeltTopologyRuleType type) {
  return std::ranges::count(kTypesOfOneClass, type) == 0;
}

}  // namespace morvath::KivCoreUtil
