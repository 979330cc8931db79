#include "morvath/platform/frondel/topology/relations.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "morvath/platform/frondel/topology/geos_bridge.h"
#include "morvath/platform/frondel/topology/snapping.h"

namespace morvath::QELT::Frondel {
namespace {

/// The two forms that GEOS has of a predicate.
struct Predicate {
  decltype(&GEOSTouches_r) plain;
  decltype(&GEOSPreparedTouches_r) prepared;  ///< may be null
};

Predicate predicate_for(Relation relation) {
  switch (relation) {
    case Relation::touches:
      return {GEOSTouches_r, GEOSPreparedTouches_r};
    case Relation::contains:
      return {GEOSContains_r, GEOSPreparedContains_r};
    case Relation::within:
      return {GEOSWithin_r, GEOSPreparedWithin_r};
    case Relation::crosses:
      return {GEOSCrosses_r, GEOSPreparedCrosses_r};
    case Relation::overlaps:
      return {GEOSOverlaps_r, GEOSPreparedOverlaps_r};
    case Relation::equals:
      return {GEOSEquals_r, nullptr};
    default:
      return {GEOSIntersects_r, GEOSPreparedIntersects_r};
  }
}

/// Asks about the two as they are and, if GEOS can't make sense of them, made valid.
template <class Ask>
bool ask_geos(const Linework& a, const Linework& b, Ask ask) {
  for (const auto convert : {Geos::to_shape, Geos::to_valid_shape}) {
    const char answer = ask(Geos::context(), convert(a).get(), convert(b).get());
    if (answer != Geos::kFailed) return answer;
  }
  Geos::fail();
}

}  // namespace

class Prepared_geometry::State {
 public:
  State(const Geometry& geometry, double reach)
      : tolerance(reach), own_(geometry, tolerance), index_(own_) {}

  bool test(Relation relation, const Linework& other) {
    const Envelope_2D around = other.extent().inflated(tolerance);
    if (!own_.extent().intersects(around)) return false;

    // Most geometries are clear of every edge, and so lie wholly inside or wholly outside.
    if (!index_.any_edge_in(around, [](const auto&) { return true; })) {
      return (relation == Relation::intersects || relation == Relation::contains) &&
             surrounds(other.xy().front());
    }
    if (relation == Relation::intersects) {
      return surrounds(other.xy().front()) || test_exactly(relation, other) ||
             comes_near(index_, other, tolerance);
    }
    const Snapped snapped = snap_together(own_, index_, other, tolerance);
    const Linework& second = snapped.second ? *snapped.second : other;
    if (!snapped.first) return test_exactly(relation, second);
    return ask_geos(*snapped.first, second, predicate_for(relation).plain);
  }

  bool relate(const Linework& other, const std::string& pattern) {
    const Snapped snapped = snap_together(own_, index_, other, tolerance);
    return ask_geos(snapped.first ? *snapped.first : own_, snapped.second ? *snapped.second : other,
                    [&](auto context, const GEOSGeometry* a, const GEOSGeometry* b) {
                      return GEOSRelatePattern_r(context, a, b, pattern.c_str());
                    });
  }

  const double tolerance;

 private:
  bool surrounds(Point_2D point) const { return own_.dimension() == 2 && index_.surrounds(point); }

  bool test_exactly(Relation relation, const Linework& other) {
    const Predicate predicate = predicate_for(relation);
    if (predicate.prepared) {
      const char answer =
          predicate.prepared(Geos::context(), prepared(), Geos::to_shape(other).get());
      if (answer != Geos::kFailed) return answer;
    }
    return ask_geos(own_, other, predicate.plain);
  }

  const GEOSPreparedGeometry* prepared() {
    if (!prepared_) {
      shape_ = Geos::to_shape(own_);
      prepared_.reset(GEOSPrepare_r(Geos::context(), shape_.get()));
      if (!prepared_) Geos::fail();
    }
    return prepared_.get();
  }

  Linework own_;
  Edge_index index_;
  Geos::Shape shape_;
  Geos::Prepared_shape prepared_;  ///< refers to `shape_`
};

Prepared_geometry::Prepared_geometry(const Geometry& geometry, double tolerance)
    : state_(std::make_unique<State>(geometry, tolerance)) {}

Prepared_geometry::~Prepared_geometry() = default;

double Prepared_geometry::tolerance() const { return state_->tolerance; }

bool Prepared_geometry::test(Relation relation, const Geometry& other) {
  if (relation == Relation::disjoint) return !test(Relation::intersects, other);
  return state_->test(relation, Linework(other, tolerance()));
}

bool Prepared_geometry::relate(const Geometry& other, std::string_view pattern) {
  if (pattern.size() != 9 || pattern.find_first_not_of("TFtf*012") != pattern.npos) {
    throw Geometry_exception(Failure::invalid_argument, "The relation pattern is not valid.");
  }
  std::string upper(pattern);
  std::ranges::replace(upper, 't', 'T');
  std::ranges::replace(upper, 'f', 'F');
  return state_->relate(Linework(other, tolerance()), upper);
}

double Operator_distance::execute(const Geometry& a, const Geometry& b, double limit) const {
  const Linework first(a, 0);
  const Linework second(b, 0);
  if (!first.extent().inflated(limit).intersects(second.extent())) return kNaN;

  double distance = 0;
  if (first.xy().size() == 1 && second.xy().size() == 1) {
    distance = Point_2D::distance(first.xy()[0], second.xy()[0]);
  } else if (Operator_disjoint::local()->execute(first.geometry(), second.geometry(), nullptr)) {
    // Between edges: an area counts by its rings, whatever state they are in.
    const auto edges_of = [](const Linework& linework) {
      if (linework.dimension() < 2) return Geos::to_shape(linework);
      Polyline rings;
      rings.add(*linework.paths());
      return Geos::to_shape(Linework(rings, 0));
    };
    if (!GEOSDistanceIndexed_r(Geos::context(), edges_of(first).get(), edges_of(second).get(),
                               &distance)) {
      Geos::fail();
    }
  }
  return distance <= limit ? distance : kNaN;
}

std::pair<Point_2D, Point_2D> nearest_points(const Geometry& a, const Geometry& b) {
  GEOSCoordSequence* ends = GEOSNearestPoints_r(
      Geos::context(), Geos::to_shape(Linework(a, 0)).get(), Geos::to_shape(Linework(b, 0)).get());
  if (!ends) throw Geometry_exception(Failure::invalid_argument, "A geometry is empty.");
  Point_2D from, to;
  GEOSCoordSeq_getXY_r(Geos::context(), ends, 0, &from.x, &from.y);
  GEOSCoordSeq_getXY_r(Geos::context(), ends, 1, &to.x, &to.y);
  GEOSCoordSeq_destroy_r(Geos::context(), ends);
  return {from, to};
}

}  // namespace morvath::QELT::Frondel
