#pragma once

#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/geometry/geometry_operators.h"

namespace morvath {

/// The operation of IRelationalOperator that answers `relation` between two shapes; for
/// intersecting, that of its opposite, disjoint. Null for qeltSpatialRelRelation, which needs a
/// pattern too, and for the relations that no operation answers (undefined, the envelope's and the
/// index's).
using SpatialRelationTest = HRESULT (IRelationalOperator::*)(IGeometry*, VARIANT_BOOL*);
SpatialRelationTest SpatialRelationTestOf(qeltSpatialRelEnum relation);

/// Whether the geometry of `test` stands in `relation` with `shape`, as a spatial filter asks it;
/// `pattern` is the DE-9IM pattern of qeltSpatialRelRelation. S_FALSE, and false, for a relation
/// that no operation answers, which each caller reads in its own way.
HRESULT TestSpatialRelation(IRelationalOperator& test, qeltSpatialRelEnum relation,
                            IGeometry* shape, TextView pattern, bool& holds);

}  // namespace morvath
