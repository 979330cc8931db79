// The geometry functions of scripts: making geometries, their relations, measures and overlays.

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "duktape.h"
#include "morvath/components/expression_engine/feature_sets.h"
#include "morvath/components/expression_engine/host_functions.h"
#include "morvath/components/expression_engine/measure_units.h"
#include "morvath/components/expression_engine/script_limits.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/model/geometry/curve.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/geometry/geometry_operators.h"
#include "morvath/model/geometry/point.h"
#include "morvath/platform/frondel/interruption.h"

namespace morvath {
namespace {

IGeometryPtr Required(duk_context* context, int32_t index, const char* function) {
  IGeometryPtr geometry = RunOf(context).values.GeometryAt(index);
  if (!geometry) (void)duk_error(context, DUK_ERR_TYPE_ERROR, "%s needs a geometry", function);
  return geometry;
}

template <class Interface>
ComPtr<Interface> Operator(duk_context* context, IGeometry* geometry, const char* function) {
  ComPtr<Interface> found(geometry);
  if (!found)
    (void)duk_error(context, DUK_ERR_TYPE_ERROR, "%s does not apply to the geometry", function);
  return found;
}

duk_ret_t PushGeometryResult(duk_context* context, const char* function, HRESULT result,
                             IGeometry* geometry) {
  if (FAILED(result)) RaiseFailure(context, function, result);
  RunOf(context).values.PushGeometry(geometry);
  return 1;
}

duk_ret_t PushNumberResult(duk_context* context, const char* function, HRESULT result,
                           double value) {
  if (FAILED(result)) RaiseFailure(context, function, result);
  duk_push_number(context, value);
  return 1;
}

// ---- Making -------------------------------------------------------------------------------------

/// Geometry(feature or object): the shape of a feature, or a geometry made from its members.
duk_ret_t GeometryOf(duk_context* context) {
  RunOf(context).values.PushGeometry(RunOf(context).values.GeometryAt(0));
  return 1;
}

duk_ret_t MakeOfType(duk_context* context, qeltGeometryType wanted, const char* function) {
  const IGeometryPtr geometry = Required(context, 0, function);
  qeltGeometryType type = qeltGeometryNull;
  geometry->get_GeometryType(&type);
  if (type != wanted)
    (void)duk_error(context, DUK_ERR_TYPE_ERROR, "%s needs its own kind", function);
  RunOf(context).values.PushGeometry(geometry);
  return 1;
}

duk_ret_t Polyline(duk_context* context) {
  return MakeOfType(context, qeltGeometryPolyline, "Polyline");
}

duk_ret_t Multipoint(duk_context* context) {
  return MakeOfType(context, qeltGeometryMultipoint, "Multipoint");
}

/// SetGeometry(feature, geometry or null): the feature has that shape for the rest of the run, in
/// the script alone; a script changes rows only through what it returns.
duk_ret_t SetGeometry(duk_context* context) {
  ScriptValues& values = RunOf(context).values;
  values.SetShapeOf(0, values.GeometryAt(1));
  return 0;
}

// ---- Relations ----------------------------------------------------------------------------------

using Relation = HRESULT (IRelationalOperator::*)(IGeometry*, VARIANT_BOOL*);

/// A relation of two geometries, such as "intersects" (which is "not disjoint"); a feature set as
/// either argument gives those of its features that stand in it with the other argument.
struct RelationOfTwo {
  const char* name;
  Relation test;
  qeltSpatialRelEnum filter;  ///< qeltSpatialRelUndefined when feature sets are not filtered by it
  bool isNegated;
};

constexpr RelationOfTwo kRelations[] = {
    {"Intersects", &IRelationalOperator::Disjoint, qeltSpatialRelIntersects, true},
    {"Contains", &IRelationalOperator::Contains, qeltSpatialRelContains, false},
    {"Crosses", &IRelationalOperator::Crosses, qeltSpatialRelCrosses, false},
    {"Overlaps", &IRelationalOperator::Overlaps, qeltSpatialRelOverlaps, false},
    {"Touches", &IRelationalOperator::Touches, qeltSpatialRelTouches, false},
    {"Within", &IRelationalOperator::Within, qeltSpatialRelWithin, false},
    {"Disjoint", &IRelationalOperator::Disjoint, qeltSpatialRelUndefined, false},
    {"Equals", &IRelationalOperator::Equals, qeltSpatialRelUndefined, false},
};

/// The relation of kRelations that the function's magic number gives.
duk_ret_t RelateTwo(duk_context* context) {
  const RelationOfTwo& relation = kRelations[duk_get_current_magic(context)];
  if (relation.filter != qeltSpatialRelUndefined &&
      (IsFeatureSetAt(context, 0) || IsFeatureSetAt(context, 1))) {
    return FilterFeatureSet(context, relation.filter, {});
  }
  const IGeometryPtr a = RunOf(context).values.GeometryAt(0);
  const IGeometryPtr b = RunOf(context).values.GeometryAt(1);
  if (!a || !b) {
    duk_push_false(context);
    return 1;
  }
  VARIANT_BOOL holds = VARIANT_FALSE;
  const auto relational = Operator<IRelationalOperator>(context, a, relation.name);
  const HRESULT result = (relational.Get()->*relation.test)(b, &holds);
  if (FAILED(result)) RaiseFailure(context, relation.name, result);
  duk_push_boolean(context, (holds != VARIANT_FALSE) != relation.isNegated);
  return 1;
}

/// Relate(a, b, pattern): whether the two stand in the relation of a DE-9IM pattern; with a
/// feature set first, those of its features that do.
duk_ret_t Relate(duk_context* context) {
  const String pattern = TextAt(context, 2);
  if (IsFeatureSetAt(context, 0) || IsFeatureSetAt(context, 1)) {
    return FilterFeatureSet(context, qeltSpatialRelRelation, pattern);
  }
  const IGeometryPtr a = RunOf(context).values.GeometryAt(0);
  const IGeometryPtr b = RunOf(context).values.GeometryAt(1);
  if (!a || !b) {
    duk_push_false(context);
    return 1;
  }
  VARIANT_BOOL holds = VARIANT_FALSE;
  const HRESULT result =
      Operator<IRelationalOperator>(context, a, "Relate")->Relation(b, pattern, &holds);
  if (FAILED(result)) RaiseFailure(context, "Relate", result);
  duk_push_boolean(context, holds != VARIANT_FALSE);
  return 1;
}

/// A straight piece of a part, for finding where parts cross.
struct Stretch {
  WKSPoint from;
  WKSPoint to;
  int32_t part;
  int32_t index;  ///< within the part
  double Left() const { return std::min(from.X, to.X); }
  double Right() const { return std::max(from.X, to.X); }
  double Bottom() const { return std::min(from.Y, to.Y); }
  double Top() const { return std::max(from.Y, to.Y); }
};

double Turn(const WKSPoint& a, const WKSPoint& b, const WKSPoint& c) {
  return (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
}

/// Whether c, which is on the line through a and b, lies between them.
bool IsBetween(const WKSPoint& a, const WKSPoint& b, const WKSPoint& c) {
  return std::min(a.X, b.X) <= c.X && c.X <= std::max(a.X, b.X) && std::min(a.Y, b.Y) <= c.Y &&
         c.Y <= std::max(a.Y, b.Y);
}

bool Meet(const Stretch& s, const Stretch& t) {
  const double d1 = Turn(t.from, t.to, s.from);
  const double d2 = Turn(t.from, t.to, s.to);
  const double d3 = Turn(s.from, s.to, t.from);
  const double d4 = Turn(s.from, s.to, t.to);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
    return true;
  return (d1 == 0 && IsBetween(t.from, t.to, s.from)) ||
         (d2 == 0 && IsBetween(t.from, t.to, s.to)) ||
         (d3 == 0 && IsBetween(s.from, s.to, t.from)) || (d4 == 0 && IsBetween(s.from, s.to, t.to));
}

/// Whether two stretches that follow each other in a part, meeting at `s.to`, fold back onto each
/// other.
bool FoldBack(const Stretch& s, const Stretch& t) {
  return Turn(s.from, s.to, t.to) == 0 &&
         (s.from.X - s.to.X) * (t.to.X - s.to.X) + (s.from.Y - s.to.Y) * (t.to.Y - s.to.Y) > 0;
}

/// The straight pieces of each part of a line or polygon, leaving out those of no length. Curves
/// are taken by their chords.
/// The parts are numbered on from those already in `partSizes`, so that the stretches of several
/// geometries can be told apart.
void AddStretchesOf(duk_context* context, const char* function, IGeometry* geometry,
                    std::vector<int32_t>& partSizes, std::vector<Stretch>& stretches) {
  const IGeometryCollectionPtr parts(geometry);
  int32_t count = 0;
  if (parts) parts->get_GeometryCount(&count);
  const auto firstPart = static_cast<int32_t>(partSizes.size());
  for (int32_t p = 0; p < count; ++p) {
    IGeometryPtr part;
    int32_t vertices = 0;
    HRESULT result = parts->get_Geometry(p, &part);
    const IPointCollectionPtr points(part);
    if (SUCCEEDED(result)) result = points ? points->get_PointCount(&vertices) : E_NOINTERFACE;
    std::vector<WKSPoint> path(static_cast<size_t>(std::max(vertices, 0)));
    if (SUCCEEDED(result) && vertices > 0) result = points->QueryWKSPoints(0, path);
    if (FAILED(result)) RaiseFailure(context, function, result);
    int32_t index = 0;
    for (size_t i = 1; i < path.size(); ++i) {
      if (path[i - 1].X == path[i].X && path[i - 1].Y == path[i].Y) continue;
      stretches.push_back({path[i - 1], path[i], firstPart + p, index++});
    }
    partSizes.push_back(index);
  }
}

/// Stretches that all overlap in x are each compared with all others, so a sweep over them stops
/// when the run's time is up.
void StopWhenOverTime(duk_context* context, size_t step, const char* function) {
  if (step % 256 == 0 && Frondel::Stop_check_scope::should_stop()) {
    (void)duk_error(context, DUK_ERR_RANGE_ERROR, "%s was stopped", function);
  }
}

/// An overlay or a buffer nodes its operands wherever they meet, and the kernel's memory, which the
/// script's limit does not count, grows with the number of those places: a few thousand vertices
/// can meet in millions. The operation is refused when its operands (`b` may be null) meet,
/// themselves or each other, in more places than a share of the script's memory limit allows.
void RefuseDenseMeetings(duk_context* context, const char* function, IGeometry* a,
                         IGeometry* b = nullptr) {
  constexpr size_t kBytesPerMeeting = 512;
  const size_t most = GetScriptLimits().bytes / kBytesPerMeeting;
  std::vector<int32_t> partSizes;
  std::vector<Stretch> stretches;
  for (IGeometry* geometry : {a, b}) {
    qeltGeometryType type = qeltGeometryNull;
    if (geometry) geometry->get_GeometryType(&type);
    if (type == qeltGeometryPolyline || type == qeltGeometryPolygon) {
      AddStretchesOf(context, function, geometry, partSizes, stretches);
    }
  }
  std::ranges::sort(stretches, {}, &Stretch::Left);
  size_t meetings = 0;
  for (size_t i = 0; i < stretches.size(); ++i) {
    StopWhenOverTime(context, i, function);
    const Stretch& s = stretches[i];
    for (size_t j = i + 1; j < stretches.size() && stretches[j].Left() <= s.Right(); ++j) {
      const Stretch& t = stretches[j];
      if (t.Bottom() > s.Top() || t.Top() < s.Bottom()) continue;
      // Pieces of a part that follow each other meet at their shared vertex, which is no node.
      const int32_t pieces = partSizes[s.part];
      const int32_t apart = std::abs(s.index - t.index);
      if (s.part == t.part && (apart == 1 || apart == pieces - 1)) continue;
      if (Meet(s, t) && ++meetings > most) {
        (void)duk_error(context, DUK_ERR_RANGE_ERROR,
                        "%s was refused: its geometries meet in more than %d places", function,
                        static_cast<int>(most));
      }
    }
  }
}

/// IsSelfIntersecting(geometry): whether a line or polygon crosses, touches or runs along itself:
/// a part itself or two of its parts, apart from the vertex that two pieces of a part share.
duk_ret_t IsSelfIntersecting(duk_context* context) {
  const IGeometryPtr geometry = Required(context, 0, "IsSelfIntersecting");
  qeltGeometryType type = qeltGeometryNull;
  geometry->get_GeometryType(&type);
  if (type != qeltGeometryPolyline && type != qeltGeometryPolygon) {
    duk_push_false(context);
    return 1;
  }
  std::vector<int32_t> partSizes;
  std::vector<Stretch> stretches;
  AddStretchesOf(context, "IsSelfIntersecting", geometry, partSizes, stretches);
  std::ranges::sort(stretches, {}, &Stretch::Left);
  const auto isClosed = [&](const Stretch& s) {
    if (type == qeltGeometryPolygon) return true;
    const auto first = std::ranges::find_if(
        stretches, [&](const Stretch& t) { return t.part == s.part && t.index == 0; });
    const auto last = std::ranges::find_if(stretches, [&](const Stretch& t) {
      return t.part == s.part && t.index == partSizes[s.part] - 1;
    });
    return first->from.X == last->to.X && first->from.Y == last->to.Y;
  };
  for (size_t i = 0; i < stretches.size(); ++i) {
    StopWhenOverTime(context, i, "IsSelfIntersecting");
    const Stretch& s = stretches[i];
    for (size_t j = i + 1; j < stretches.size() && stretches[j].Left() <= s.Right(); ++j) {
      const Stretch& t = stretches[j];
      if (t.Bottom() > s.Top() || t.Top() < s.Bottom()) continue;
      const int32_t pieces = partSizes[s.part];
      const bool isNext = s.part == t.part && std::abs(s.index - t.index) == 1;
      const bool isAround = s.part == t.part && pieces > 2 &&
                            std::abs(s.index - t.index) == pieces - 1 && isClosed(s);
      bool meets = false;
      if (isNext || isAround) {
        const bool sFirst = isNext ? s.index < t.index : s.index > t.index;
        meets = sFirst ? FoldBack(s, t) : FoldBack(t, s);
      } else {
        meets = Meet(s, t);
      }
      if (meets) {
        duk_push_true(context);
        return 1;
      }
    }
  }
  duk_push_false(context);
  return 1;
}

// ---- Measures -----------------------------------------------------------------------------------

bool IsOfDimension(IGeometry* geometry, int32_t atLeast) {
  int32_t dimension = 0;
  return SUCCEEDED(geometry->get_Dimension(&dimension)) && dimension >= atLeast;
}

// A measure may name its unit: a planar measure is then converted from the unit of the
// coordinates, a geodetic one from metres. Without a unit it stays in those.

/// Whether the measure names a unit at `index`: an empty text, as parameters leave it, names none.
bool IsUnitNamed(duk_context* context, int32_t index) {
  return !duk_is_null_or_undefined(context, index) && !TextAt(context, index).IsEmpty();
}

/// The unit named at `index`, as metres (or square metres) in one of it; 1 when none is named.
double UnitAt(duk_context* context, int32_t index, const char* function, bool isArea) {
  if (!IsUnitNamed(context, index)) return 1;
  const String name = TextAt(context, index);
  const std::optional<double> size = isArea ? SquareMetresPerUnit(name) : MetresPerUnit(name);
  if (!size) {
    (void)duk_error(context, DUK_ERR_RANGE_ERROR, "%s does not know the unit '%s'", function,
                    ToUtf8(name).c_str());
  }
  return *size;
}

/// Metres in one coordinate unit, when the measure at `unitIndex` names a unit.
double CoordinateScale(duk_context* context, int32_t unitIndex, IGeometry& geometry) {
  if (!IsUnitNamed(context, unitIndex)) return 1;
  return MetresPerCoordinateUnit(geometry);
}

/// Area(geometry[, unit]): in square units of its coordinates or in the unit; 0 for what has none.
duk_ret_t Area(duk_context* context) {
  const IGeometryPtr geometry = Required(context, 0, "Area");
  const double unit = UnitAt(context, 1, "Area", true);
  const double scale = CoordinateScale(context, 1, *geometry);
  double area = 0;
  const IAreaPtr measure(geometry);
  const HRESULT result = measure && IsOfDimension(geometry, 2) ? measure->get_Area(&area) : S_OK;
  return PushNumberResult(context, "Area", result, area * scale * scale / unit);
}

/// AreaGeodetic(geometry[, unit]): in square metres on the ellipsoid, or in the unit.
duk_ret_t AreaGeodetic(duk_context* context) {
  const IGeometryPtr geometry = Required(context, 0, "AreaGeodetic");
  const double unit = UnitAt(context, 1, "AreaGeodetic", true);
  double area = 0;
  const HRESULT result =
      IsOfDimension(geometry, 2)
          ? Operator<IGeodesicOperator>(context, geometry, "AreaGeodetic")->get_GeodesicArea(&area)
          : S_OK;
  return PushNumberResult(context, "AreaGeodetic", result, area / unit);
}

/// Length(geometry[, unit]): of a line, or the perimeter of a polygon, in units of its coordinates
/// or in the unit.
duk_ret_t Length(duk_context* context) {
  const IGeometryPtr geometry = Required(context, 0, "Length");
  const double unit = UnitAt(context, 1, "Length", false);
  const double scale = CoordinateScale(context, 1, *geometry);
  double length = 0;
  const ICurvePtr curve(geometry);
  const HRESULT result = curve && IsOfDimension(geometry, 1) ? curve->get_Length(&length) : S_OK;
  return PushNumberResult(context, "Length", result, length * scale / unit);
}

/// LengthGeodetic(geometry[, unit]): in metres on the ellipsoid, or in the unit.
duk_ret_t LengthGeodetic(duk_context* context) {
  const IGeometryPtr geometry = Required(context, 0, "LengthGeodetic");
  const double unit = UnitAt(context, 1, "LengthGeodetic", false);
  double length = 0;
  const HRESULT result = IsOfDimension(geometry, 1)
                             ? Operator<IGeodesicOperator>(context, geometry, "LengthGeodetic")
                                   ->get_GeodesicLength(&length)
                             : S_OK;
  return PushNumberResult(context, "LengthGeodetic", result, length / unit);
}

/// A measure between two geometries, such as a distance, with an optional unit third.
template <class Interface, HRESULT (Interface::*kMeasure)(IGeometry*, double*), bool kIsPlanar>
duk_ret_t MeasureBetween(duk_context* context, const char* function) {
  const IGeometryPtr a = Required(context, 0, function);
  const IGeometryPtr b = Required(context, 1, function);
  const double unit = UnitAt(context, 2, function, false);
  const double scale = kIsPlanar ? CoordinateScale(context, 2, *a) : 1;
  double value = 0;
  const HRESULT result = (Operator<Interface>(context, a, function).Get()->*kMeasure)(b, &value);
  return PushNumberResult(context, function, result, value * scale / unit);
}

duk_ret_t Distance(duk_context* c) {
  return MeasureBetween<IProximityOperator, &IProximityOperator::ReturnDistance, true>(c,
                                                                                       "Distance");
}
duk_ret_t DistanceGeodetic(duk_context* c) {
  return MeasureBetween<IGeodesicOperator, &IGeodesicOperator::GeodesicDistance, false>(
      c, "DistanceGeodetic");
}

// ---- Derived geometries -------------------------------------------------------------------------

/// A geometry made from one geometry and a distance, such as a buffer, with an optional unit of
/// the distance third.
template <class Interface, HRESULT (Interface::*kMake)(double, IGeometry**), bool kIsPlanar>
duk_ret_t MakeWithDistance(duk_context* context, const char* function) {
  const IGeometryPtr geometry = Required(context, 0, function);
  const double distance = duk_require_number(context, 1);
  const double unit = UnitAt(context, 2, function, false);
  const double scale = kIsPlanar ? CoordinateScale(context, 2, *geometry) : 1;
  RefuseDenseMeetings(context, function, geometry);
  IGeometryPtr made;
  const HRESULT result = (Operator<Interface>(context, geometry, function).Get()->*kMake)(
      distance * unit / scale, &made);
  return PushGeometryResult(context, function, result, made);
}

duk_ret_t Buffer(duk_context* c) {
  return MakeWithDistance<ITopologicalOperator, &ITopologicalOperator::Buffer, true>(c, "Buffer");
}
duk_ret_t BufferGeodetic(duk_context* c) {
  return MakeWithDistance<IGeodesicOperator, &IGeodesicOperator::GeodesicBuffer, false>(
      c, "BufferGeodetic");
}

duk_ret_t Centroid(duk_context* context) {
  const IGeometryPtr geometry = Required(context, 0, "Centroid");
  if (IPointPtr(geometry)) return PushGeometryResult(context, "Centroid", S_OK, geometry);
  IPointPtr centroid;
  const HRESULT result = Operator<IArea>(context, geometry, "Centroid")->get_Centroid(&centroid);
  return PushGeometryResult(context, "Centroid", result, centroid);
}

duk_ret_t Extent(duk_context* context) {
  const IGeometryPtr geometry = Required(context, 0, "Extent");
  IEnvelopePtr extent;
  const HRESULT result = geometry->get_Envelope(&extent);
  return PushGeometryResult(context, "Extent", result, extent);
}

using Overlay = HRESULT (ITopologicalOperator::*)(IGeometry*, IGeometry**);

template <Overlay kOverlay>
duk_ret_t Overlay2(duk_context* context, const char* function) {
  const IGeometryPtr a = Required(context, 0, function);
  const IGeometryPtr b = Required(context, 1, function);
  RefuseDenseMeetings(context, function, a, b);
  IGeometryPtr made;
  const HRESULT result =
      (Operator<ITopologicalOperator>(context, a, function).Get()->*kOverlay)(b, &made);
  return PushGeometryResult(context, function, result, made);
}

duk_ret_t Union(duk_context* c) { return Overlay2<&ITopologicalOperator::Union>(c, "Union"); }
duk_ret_t Difference(duk_context* c) {
  return Overlay2<&ITopologicalOperator::Difference>(c, "Difference");
}

HRESULT IntersectionOf(duk_context* context, IGeometry* a, IGeometry* b, IGeometryPtr& made) {
  int32_t da = 0;
  int32_t db = 0;
  a->get_Dimension(&da);
  b->get_Dimension(&db);
  constexpr qeltGeometryDimension kByDimension[] = {qeltGeometry0Dimension, qeltGeometry1Dimension,
                                                    qeltGeometry2Dimension};
  const qeltGeometryDimension dimension = kByDimension[std::clamp(std::min(da, db), 0, 2)];
  return Operator<ITopologicalOperator>(context, a, "Intersection")->Intersect(b, dimension, &made);
}

duk_ret_t IntersectionNamed(duk_context* context, const char* function) {
  const IGeometryPtr a = Required(context, 0, function);
  const IGeometryPtr b = Required(context, 1, function);
  RefuseDenseMeetings(context, function, a, b);
  IGeometryPtr made;
  const HRESULT result = IntersectionOf(context, a, b, made);
  return PushGeometryResult(context, function, result, made);
}

duk_ret_t Intersection(duk_context* c) { return IntersectionNamed(c, "Intersection"); }

/// Clip(geometry, extent): the part of the geometry inside the extent.
duk_ret_t Clip(duk_context* c) { return IntersectionNamed(c, "Clip"); }

/// SymmetricDifference(a, b): what lies in one of the two and not in both.
duk_ret_t SymmetricDifference(duk_context* context) {
  const IGeometryPtr a = Required(context, 0, "SymmetricDifference");
  const IGeometryPtr b = Required(context, 1, "SymmetricDifference");
  RefuseDenseMeetings(context, "SymmetricDifference", a, b);
  const auto topology = Operator<ITopologicalOperator>(context, a, "SymmetricDifference");
  IGeometryPtr both;
  IGeometryPtr shared;
  IGeometryPtr made;
  HRESULT result = topology->Union(b, &both);
  if (SUCCEEDED(result)) result = IntersectionOf(context, a, b, shared);
  if (SUCCEEDED(result)) {
    result = Operator<ITopologicalOperator>(context, both, "SymmetricDifference")
                 ->Difference(shared, &made);
  }
  return PushGeometryResult(context, "SymmetricDifference", result, made);
}

/// Cut(geometry, cutter): [left, right], the pieces of a line or polygon to the left and to the
/// right of a line that cuts it, each side one geometry; an empty array when the line does not
/// cut it.
duk_ret_t Cut(duk_context* context) {
  const IGeometryPtr geometry = Required(context, 0, "Cut");
  const IPolylinePtr cutter(Required(context, 1, "Cut"));
  if (!cutter) return duk_error(context, DUK_ERR_TYPE_ERROR, "Cut needs a line to cut with");
  qeltGeometryType type = qeltGeometryNull;
  geometry->get_GeometryType(&type);
  if (type != qeltGeometryPolyline && type != qeltGeometryPolygon) {
    return duk_error(context, DUK_ERR_TYPE_ERROR, "Cut cuts only lines and polygons");
  }
  RefuseDenseMeetings(context, "Cut", geometry, IGeometryPtr(cutter));
  IGeometryPtr left;
  IGeometryPtr right;
  const HRESULT result =
      Operator<ITopologicalOperator>(context, geometry, "Cut")->Cut(cutter, &left, &right);
  duk_push_array(context);
  if (result == E_INVALIDARG) return 1;
  if (FAILED(result)) RaiseFailure(context, "Cut", result);
  RunOf(context).values.PushGeometry(left);
  duk_put_prop_index(context, -2, 0);
  RunOf(context).values.PushGeometry(right);
  duk_put_prop_index(context, -2, 1);
  return 1;
}

/// A new geometry of `type` with the reference and awareness of `source`.
IGeometryPtr EmptyLike(duk_context* context, IGeometry* source, qeltGeometryType type) {
  ISpatialReferencePtr reference;
  source->get_SpatialReference(&reference);
  IGeometryPtr made;
  HRESULT result = CreateGeometry(type, reference, &made);
  VARIANT_BOOL aware = VARIANT_FALSE;
  if (SUCCEEDED(result) && SUCCEEDED(IZAwarePtr(source)->get_ZAware(&aware))) {
    result = IZAwarePtr(made)->put_ZAware(aware);
  }
  if (SUCCEEDED(result) && SUCCEEDED(IMAwarePtr(source)->get_MAware(&aware))) {
    result = IMAwarePtr(made)->put_MAware(aware);
  }
  if (FAILED(result)) RaiseFailure(context, "MultiPartToSinglePart", result);
  return made;
}

/// MultiPartToSinglePart(g): an array with a geometry for each part: each point of a multipoint,
/// each path of a line, and each outer ring of a polygon with the holes that follow it.
duk_ret_t MultiPartToSinglePart(duk_context* context) {
  const IGeometryPtr geometry = Required(context, 0, "MultiPartToSinglePart");
  qeltGeometryType type = qeltGeometryNull;
  geometry->get_GeometryType(&type);
  std::vector<IGeometryPtr> singles;
  if (type == qeltGeometryMultipoint) {
    const IPointCollectionPtr points(geometry);
    int32_t count = 0;
    points->get_PointCount(&count);
    for (int32_t i = 0; i < count; ++i) {
      IPointPtr point;
      if (SUCCEEDED(points->get_Point(i, &point))) singles.emplace_back(point);
    }
  } else if (type == qeltGeometryPolyline || type == qeltGeometryPolygon) {
    const IGeometryCollectionPtr parts(geometry);
    int32_t count = 0;
    parts->get_GeometryCount(&count);
    for (int32_t i = 0; i < count; ++i) {
      IGeometryPtr part;
      if (FAILED(parts->get_Geometry(i, &part))) continue;
      VARIANT_BOOL exterior = VARIANT_TRUE;
      if (const IRingPtr ring(part); ring) ring->get_IsExterior(&exterior);
      if (singles.empty() || type == qeltGeometryPolyline || exterior != VARIANT_FALSE) {
        singles.push_back(EmptyLike(context, geometry, type));
      }
      const HRESULT result = IGeometryCollectionPtr(singles.back())->AddGeometry(part);
      if (FAILED(result)) RaiseFailure(context, "MultiPartToSinglePart", result);
    }
  } else {
    singles.push_back(geometry);
  }
  duk_push_array(context);
  for (size_t i = 0; i < singles.size(); ++i) {
    RunOf(context).values.PushGeometry(singles[i]);
    duk_put_prop_index(context, -2, static_cast<duk_uarridx_t>(i));
  }
  return 1;
}

constexpr std::array kGeometryFunctions = {
    HostFunction{u"Geometry", &GeometryOf, 1},
    HostFunction{u"Polyline", &Polyline, 1},
    HostFunction{u"Multipoint", &Multipoint, 1},
    HostFunction{u"SetGeometry", &SetGeometry, 2},
    HostFunction{u"IsSelfIntersecting", &IsSelfIntersecting, 1},
    // The magic number of a relation is its place in kRelations.
    HostFunction{u"Intersects", &RelateTwo, 2, 0},
    HostFunction{u"Contains", &RelateTwo, 2, 1},
    HostFunction{u"Crosses", &RelateTwo, 2, 2},
    HostFunction{u"Overlaps", &RelateTwo, 2, 3},
    HostFunction{u"Touches", &RelateTwo, 2, 4},
    HostFunction{u"Within", &RelateTwo, 2, 5},
    HostFunction{u"Disjoint", &RelateTwo, 2, 6},
    HostFunction{u"Equals", &RelateTwo, 2, 7},
    HostFunction{u"Relate", &Relate, 3},
    HostFunction{u"Area", &Area, 2},
    HostFunction{u"AreaGeodetic", &AreaGeodetic, 2},
    HostFunction{u"Length", &Length, 2},
    HostFunction{u"LengthGeodetic", &LengthGeodetic, 2},
    HostFunction{u"Distance", &Distance, 3},
    HostFunction{u"DistanceGeodetic", &DistanceGeodetic, 3},
    HostFunction{u"Buffer", &Buffer, 3},
    HostFunction{u"BufferGeodetic", &BufferGeodetic, 3},
    HostFunction{u"Centroid", &Centroid, 1},
    HostFunction{u"Extent", &Extent, 1},
    HostFunction{u"Union", &Union, 2},
    HostFunction{u"Intersection", &Intersection, 2},
    HostFunction{u"Difference", &Difference, 2},
    HostFunction{u"SymmetricDifference", &SymmetricDifference, 2},
    HostFunction{u"Clip", &Clip, 2},
    HostFunction{u"Cut", &Cut, 2},
    HostFunction{u"MultiPartToSinglePart", &MultiPartToSinglePart, 1},
};

}  // namespace

std::span<const HostFunction> GeometryFunctions() { return kGeometryFunctions; }

}  // namespace morvath
