/*
 * Keeps one table row for each topology rule type, with its name and the traits of its errors, and
 * answers lookups in both directions from it. Lookups by type go through KindOf, on which HasTrait
 * builds; the lookup by name scans the same rows. The table is constant, so nothing has to be set
 * up first and the calls share no changing state.
 */
#include "morvath/catalog/controllers/topology_rule_vocabulary.h"

#include <algorithm>

#include "morvath/platform/com/bstring.h"

namespace morvath::TopologyUtil {
namespace {

/// What the errors of a rule can be besides points, and whose features they name.
enum ErrorTrait : uint32_t {
  // Stands for the absence of traits. HasTrait cannot test for it, since a mask of 0 never
  // matches.
  kPointsOnly = 0,
  kLines = 1,
  kAreas = 2,
  // This and kEitherClass tell whose features an error names and not its shape, so ErrorShapeTypes
  // does not ask for them.
  kBothClasses = 4,
  kEitherClass = 8,
};

struct RuleKind {
  qeltTopologyRuleType type;
  TextView name;
  uint32_t errors;
};

// Rows are found by type or name and not by position, so their order is free. The row for type 0
// has no name and can be reached by its type only.
constexpr RuleKind kRuleKinds[] = {
    {qeltTRTAny, u"qeltTRTAny", kLines | kAreas},
    {qeltTopologyRuleType{0}, {}, kLines | kAreas | kBothClasses},
    {qeltTRTAreaNoGaps, u"qeltTRTAreaNoGaps", kLines},
    {qeltTRTAreaNoOverlap, u"qeltTRTAreaNoOverlap", kLines | kAreas | kBothClasses},
    {qeltTRTAreaCoveredByAreaClass, u"qeltTRTAreaCoveredByAreaClass", kLines | kAreas},
    {qeltTRTAreaAreaCoverEachOther, u"qeltTRTAreaAreaCoverEachOther",
     kLines | kAreas | kEitherClass},
    {qeltTRTAreaCoveredByArea, u"qeltTRTAreaCoveredByArea", kLines | kAreas},
    {qeltTRTAreaNoOverlapArea, u"qeltTRTAreaNoOverlapArea", kLines | kAreas | kBothClasses},
    {qeltTRTLineCoveredByAreaBoundary, u"qeltTRTLineCoveredByAreaBoundary", kLines},
    {qeltTRTLineInsideArea, u"qeltTRTLineInsideArea", kLines | kAreas},
    {qeltTRTPointCoveredByAreaBoundary, u"qeltTRTPointCoveredByAreaBoundary", kPointsOnly},
    {qeltTRTPointProperlyInsideArea, u"qeltTRTPointProperlyInsideArea", kPointsOnly},
    {qeltTRTAreaContainOnePoint, u"qeltTRTAreaContainOnePoint", kAreas},
    {qeltTRTLineNoOverlap, u"qeltTRTLineNoOverlap", kLines | kBothClasses},
    {qeltTRTLineNoIntersection, u"qeltTRTLineNoIntersection", kLines | kBothClasses},
    {qeltTRTLineNoDangles, u"qeltTRTLineNoDangles", kPointsOnly},
    {qeltTRTLineNoPseudos, u"qeltTRTLineNoPseudos", kBothClasses},
    {qeltTRTLineCoveredByLineClass, u"qeltTRTLineCoveredByLineClass", kLines},
    {qeltTRTLineNoOverlapLine, u"qeltTRTLineNoOverlapLine", kLines | kBothClasses},
    {qeltTRTPointCoveredByLine, u"qeltTRTPointCoveredByLine", kPointsOnly},
    {qeltTRTPointCoveredByLineEndpoint, u"qeltTRTPointCoveredByLineEndpoint", kPointsOnly},
    {qeltTRTPointDisjoint, u"qeltTRTPointDisjoint", kBothClasses},
    {qeltTRTPointCoincidePoint, u"qeltTRTPointCoincidePoint", kPointsOnly},
    {qeltTRTAreaBoundaryCoveredByLine, u"qeltTRTAreaBoundaryCoveredByLine", kLines},
    {qeltTRTAreaBoundaryCoveredByAreaBoundary, u"qeltTRTAreaBoundaryCoveredByAreaBoundary", kLines},
    {qeltTRTLineNoSelfOverlap, u"qeltTRTLineNoSelfOverlap", kLines},
    {qeltTRTLineNoSelfIntersect, u"qeltTRTLineNoSelfIntersect", kLines},
    {qeltTRTLineNoIntersectOrInteriorTouch, u"qeltTRTLineNoIntersectOrInteriorTouch",
     kLines | kBothClasses},
    {qeltTRTLineEndpointCoveredByPoint, u"qeltTRTLineEndpointCoveredByPoint", kPointsOnly},
    {qeltTRTAreaContainPoint, u"qeltTRTAreaContainPoint", kAreas},
    {qeltTRTLineNoMultipart, u"qeltTRTLineNoMultipart", kLines},
    {qeltTRTLineNoIntersectLine, u"qeltTRTLineNoIntersectLine", kLines | kBothClasses},
    {qeltTRTLineNoIntersectOrInteriorTouchLine, u"qeltTRTLineNoIntersectOrInteriorTouchLine",
     kLines | kBothClasses},
    {qeltInternalTRTParcel, u"qeltInternalTRTParcel", kLines | kAreas},
};

// Null for a type without a row. Otherwise the pointer leads into the constant table and stays
// valid.
const RuleKind* KindOf(qeltTopologyRuleType type) {
  const RuleKind* kind = std::ranges::find(kRuleKinds, type, &RuleKind::type);
  return kind == std::end(kRuleKinds) ? nullptr : kind;
}

bool HasTrait(qeltTopologyRuleType type, ErrorTrait trait) {
  const RuleKind* kind = KindOf(type);
  return kind && (kind->errors & trait) != 0;
}

}  // namespace

bool GetTopologyRuleTypeFromString(TextView name, qeltTopologyRuleType* type) {
  // The row for type 0 has an empty name, which an empty argument would match without this test.
  if (name.empty()) return false;
  for (const RuleKind& kind : kRuleKinds) {
    if (kind.name == name) return SUCCEEDED(Answer(type, kind.type));
  }
  return false;
}

// Type 0 has a row but no name, so it gives false just as an unknown type does.
bool GetTopologyRuleTypeDescription(qeltTopologyRuleType type, BSTR* name) {
  const RuleKind* kind = KindOf(type);
  return kind && !kind->name.empty() && SUCCEEDED(Answer(name, kind->name));
}

bool BothClassesSpecifiedInError(qeltTopologyRuleType type) { return HasTrait(type, kBothClasses); }

bool EitherClassSpecifiedInError(qeltTopologyRuleType type) { return HasTrait(type, kEitherClass); }

// Multipoints are possible for each type; lines and areas come from the traits. So
// qeltTRTAreaNoGaps gives multipoint and polyline but no polygon, and qeltTRTPointDisjoint gives
// multipoint alone, since kBothClasses adds no shape.
bool ErrorShapeTypes(qeltTopologyRuleType type, VARIANT_BOOL* multipoint, VARIANT_BOOL* polyline,
                     VARIANT_BOOL* polygon) {
  // All three pointers are written below, so a failed clearing has to return first.
  if (FAILED(ClearOut(multipoint, polyline, polygon))) return false;
  *multipoint = VARIANT_TRUE;
  *polyline = ToVariantBool(HasTrait(type, kLines));
  *polygon = ToVariantBool(HasTrait(type, kAreas));
  // The shapes alone would not tell an unknown type from one with kPointsOnly; the return value
  // does.
  return KindOf(type) != nullptr;
}

}  // namespace morvath::TopologyUtil
