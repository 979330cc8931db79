#pragma once

// The survey dimensions of a line of a COGO-enabled class are attributes: "Distance" for a
// straight line, "ArcLength", "Radius" and "Direction" for a circular arc, and a "COGOType" code.
// When the line is split, each piece inherits the values of the whole; these operations give the
// pieces their share instead. Only classes whose catalog definition answers `IDECOGOEnabled` with
// true are touched.

#include <cstdint>
#include <limits>
#include <unordered_map>
#include <utility>

#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/values/collections.h"
#include "morvath/platform/com/variant.h"

namespace morvath {

/// The new COGO values of one piece. NaN means that the value was not worked out, and is not
/// written; an empty COGOType is not written either.
struct COGOProportionAttributes {
  Variant cogoType;
  double direction = std::numeric_limits<double>::quiet_NaN();
  double distance = std::numeric_limits<double>::quiet_NaN();
  double arcLength = std::numeric_limits<double>::quiet_NaN();
};

/// By the object id of a piece: the object id of the feature it was split from, and its values.
using COGOProportionMap = std::unordered_map<int64_t, std::pair<int64_t, COGOProportionAttributes>>;

namespace COGOUtil {

/// Apportions the dimensions of a split line between the first two features of the set, in
/// proportion to their lengths, and stores both. Whichever piece ends nearer the other's start is
/// taken for the first; at equal distances the set's first member is. An arc's directions are
/// worked out again on the arc as it was before the split, and a class controlled by a parcel
/// dataset marks both pieces with COGOType 3. S_OK, with nothing written or stored, for a class
/// that is not a COGO-enabled line class, for a first segment that is neither a line nor an arc,
/// and for dimensions that are null.
HRESULT SplitCOGOAttributes(ISet* features);

/// The geometry type of the first segment of the feature's shape. E_UNEXPECTED for a null or
/// empty shape and for one without segments.
HRESULT GetGeometryType(IFeature* feature, qeltGeometryType* type);

/// The first step for callers that split features themselves: works out, from the feature as it
/// was before the split and one of its pieces, the piece's new values, and records them under the
/// piece's id. The piece's COGOType is copied from the source at once. Reports nothing: on any
/// failure nothing is recorded for the piece.
void ProportionCOGOAttributes(IFeature* source, IFeature* part, COGOProportionMap& proportions);

/// The second step: writes what was recorded for the piece into it, without storing it. S_OK, with
/// nothing written, for a piece that nothing was recorded for.
HRESULT UpdateProportionCOGOAttributes(IFeature* part, const COGOProportionMap& proportions);

/// Rounds a value to the decimals of a precision below 1, or to the power of ten at or below a
/// precision of 1 or more. Negative values, and precisions below the machine epsilon, leave the
/// value as it is.
double RoundToPrecision(double value, double precision);

}  // namespace COGOUtil

}  // namespace morvath
