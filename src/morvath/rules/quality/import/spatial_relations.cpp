/*
 * Turns the words of a rule's parameters into spatial relations, and tells which relations can
 * hold between two kinds of shape. Both answers come from constant tables: a list of words, and a
 * grid with one set of relation bits for a pair of shape types. The functions keep no state, so
 * they can be called in either order.
 */
#include "morvath/rules/quality/import/spatial_relations.h"

#include <cstdint>
#include <utility>

#include "morvath/platform/framework/text/case_folding.h"

namespace morvath::AttributeRuleUtil {
namespace {

constexpr std::pair<TextView, qeltSpatialRelEnum> kRelationWords[] = {
    {u"intersects", qeltSpatialRelIntersects}, {u"touches", qeltSpatialRelTouches},
    {u"overlaps", qeltSpatialRelOverlaps},     {u"crosses", qeltSpatialRelCrosses},
    {u"within", qeltSpatialRelWithin},         {u"contains", qeltSpatialRelContains},
    {u"relation", qeltSpatialRelRelation},
};

// Gives a relation its own bit, so that a cell of the grid can hold a set of relations. The value
// must not be negative, which IsSpatialRelationshipCompatible makes sure of before it calls this.
constexpr uint32_t Bit(qeltSpatialRelEnum relation) { return 1u << relation; }

constexpr uint32_t kI = Bit(qeltSpatialRelIntersects);
constexpr uint32_t kT = Bit(qeltSpatialRelTouches);
constexpr uint32_t kO = Bit(qeltSpatialRelOverlaps);
constexpr uint32_t kC = Bit(qeltSpatialRelCrosses);
constexpr uint32_t kW = Bit(qeltSpatialRelWithin);
constexpr uint32_t kN = Bit(qeltSpatialRelContains);

/// The relations that can hold, by the class's shape and then the other's: point, multipoint,
/// polyline, polygon.
constexpr uint32_t kCompatible[4][4] = {
    {kI | kW | kN, kI | kT, kI | kT | kW, kI | kT | kW},
    {kI | kW | kN, kI | kO | kW | kN, kI | kT | kC | kW, kI | kT | kC | kW},
    {kI | kT | kN, kI | kT | kC | kN, kI | kT | kO | kC | kW | kN, kI | kT | kC | kW},
    {kI | kT | kN, kI | kT | kC | kN, kI | kT | kC | kN, kI | kT | kO | kW | kN},
};

// The grid has four rows and columns, so this range test must pass before a geometry type is used
// as an index.
bool IsShapeKind(qeltGeometryType type) {
  return type >= qeltGeometryPoint && type <= qeltGeometryPolygon;
}

}  // namespace

HRESULT GetSpatialRelEnumValueFromString(TextView word, qeltSpatialRelEnum* relation) {
  if (!word.data()) return E_INVALIDARG;
  if (!relation) return E_POINTER;
  *relation = qeltSpatialRelUndefined;
  // The loop runs to the end without a break; the words differ from one another, so at most one of
  // them matches.
  for (const auto& [name, value] : kRelationWords) {
    if (EqualsNoCase(word, name)) *relation = value;
  }
  return S_OK;
}

bool IsSpatialRelationshipCompatible(qeltSpatialRelEnum relation, qeltGeometryType classGeometry,
                                     qeltGeometryType otherGeometry) {
  if (relation == qeltSpatialRelUndefined || classGeometry == qeltGeometryNull ||
      otherGeometry == qeltGeometryNull) {
    return false;
  }
  // A pattern is accepted before the shape test, so it holds for geometry types outside the grid
  // too, but not for a null geometry.
  if (relation == qeltSpatialRelRelation) return true;
  if (!IsShapeKind(classGeometry) || !IsShapeKind(otherGeometry) || relation < 0 ||
      relation > qeltSpatialRelContains) {
    return false;
  }
  // A point class against polygons reads row 0, column 3, which holds intersects, touches and
  // within; "contains" therefore gives false there. The envelope and index relations have no bit
  // in the grid.
  return (kCompatible[classGeometry - 1][otherGeometry - 1] & Bit(relation)) != 0;
}

}  // namespace morvath::AttributeRuleUtil
