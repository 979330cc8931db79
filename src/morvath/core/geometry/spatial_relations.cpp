/*
 * Answers a spatial relation by choosing a member function of the relational operator and calling
 * it through a pointer. The pattern relation goes its own way, as its call takes one argument
 * more.
 */
#include "morvath/core/geometry/spatial_relations.h"

namespace morvath {

SpatialRelationTest SpatialRelationTestOf(qeltSpatialRelEnum relation) {
  switch (relation) {
    case qeltSpatialRelIntersects:
      return &IRelationalOperator::Disjoint;
    case qeltSpatialRelTouches:
      return &IRelationalOperator::Touches;
    case qeltSpatialRelOverlaps:
      return &IRelationalOperator::Overlaps;
    case qeltSpatialRelCrosses:
      return &IRelationalOperator::Crosses;
    case qeltSpatialRelWithin:
      return &IRelationalOperator::Within;
    case qeltSpatialRelContains:
      return &IRelationalOperator::Contains;
    default:
      return nullptr;
  }
}

HRESULT TestSpatialRelation(IRelationalOperator& test, qeltSpatialRelEnum relation,
                            IGeometry* shape, TextView pattern, bool& holds) {
  // Set before any call, so that a failure and S_FALSE both leave false behind.
  holds = false;
  VARIANT_BOOL answer = VARIANT_FALSE;
  if (relation == qeltSpatialRelRelation) {
    RETURN_IF_FAILED(test.Relation(shape, pattern, &answer));
    holds = answer != VARIANT_FALSE;
    return S_OK;
  }
  const SpatialRelationTest operation = SpatialRelationTestOf(relation);
  if (!operation) return S_FALSE;
  RETURN_IF_FAILED((test.*operation)(shape, &answer));
  // Intersecting was asked as Disjoint, so its answer is turned round: a true Disjoint gives true
  // != true, false, while a true Within gives true != false, true.
  holds = (answer != VARIANT_FALSE) != (relation == qeltSpatialRelIntersects);
  return S_OK;
}

}  // namespace morvath
