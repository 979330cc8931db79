/*
 * Numbers the conditions of topology rules in one sparse enumeration over int32_t, so a loop or
 * table over the range meets values that have no name, such as 2 or 6.
 */
#pragma once

#include <cstdint>

namespace morvath {

/// The condition that a topology rule lays on its classes.
enum qeltTopologyRuleType : int32_t {
  // The only negative value, so it must not index an array directly; zero names no rule type
  // either.
  qeltTRTAny = -1,
  qeltTRTAreaNoGaps = 1,
  qeltTRTAreaNoOverlap = 3,
  qeltTRTAreaCoveredByAreaClass = 4,
  qeltTRTAreaAreaCoverEachOther = 5,
  qeltTRTAreaCoveredByArea = 7,
  qeltTRTAreaNoOverlapArea = 8,
  qeltTRTLineCoveredByAreaBoundary = 10,
  qeltTRTLineInsideArea = 11,
  qeltTRTPointCoveredByAreaBoundary = 13,
  qeltTRTPointProperlyInsideArea = 15,
  qeltTRTAreaContainOnePoint = 16,
  qeltTRTLineNoOverlap = 19,
  qeltTRTLineNoIntersection = 20,
  qeltTRTLineNoDangles = 21,
  qeltTRTLineNoPseudos = 22,
  qeltTRTLineCoveredByLineClass = 26,
  qeltTRTLineNoOverlapLine = 28,
  qeltTRTPointCoveredByLine = 29,
  qeltTRTPointCoveredByLineEndpoint = 31,
  qeltTRTPointDisjoint = 34,
  qeltTRTPointCoincidePoint = 35,
  qeltTRTAreaBoundaryCoveredByLine = 37,
  qeltTRTAreaBoundaryCoveredByAreaBoundary = 38,
  qeltTRTLineNoSelfOverlap = 39,
  qeltTRTLineNoSelfIntersect = 40,
  qeltTRTLineNoIntersectOrInteriorTouch = 41,
  qeltTRTLineEndpointCoveredByPoint = 42,
  qeltTRTAreaContainPoint = 43,
  qeltTRTLineNoMultipart = 44,
  qeltTRTLineNoIntersectLine = 45,
  qeltTRTLineNoIntersectOrInteriorTouchLine = 46,
  // Stands apart from the run that ends at 46, so a range check up to that value leaves it out.
  qeltInternalTRTParcel = 63,
};

}  // namespace morvath
