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
      : tolerance(reach), own_(geometry, tolerance), index_(own_), own_is_plain_(is_plain(own_)) {}

  bool test(Relation relation, const Linework& other) {
    const Envelope_2D around = other.extent().inflated(tolerance);
    if (!own_.extent().intersects(around)) return false;

    // Most geometries are clear of every edge, and so lie wholly inside or wholly outside.
    if (!index_.any_edge_in(around, [](const auto&) { return true; })) {
      return (relation == Relation::intersects || relation == Relation::contains) &&
             surrounds(other.xy().front());
    }
    if (relation == Relation::intersects) {
      return surrounds(other.xy().front()) || intersects_exactly(other) ||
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

  /// Whether the two share a point, as GEOS would answer it, without handing the other to GEOS
  /// when it is a line or an area.
  bool intersects_exactly(const Linework& other) {
    if (own_.dimension() == 0 || other.dimension() == 0 || !own_is_plain_) {
      return test_exactly(Relation::intersects, other);
    }
    // A ring on one line only adds edges to what is tested here, so a miss stands; a meeting is
    // left to GEOS, which is given the area without it.
    const bool meets = meets_on_edges_or_inside(other);
    return meets && !is_plain(other) ? test_exactly(Relation::intersects, other) : meets;
  }

  /// Two lineworks meet where their edges do, or else where one lies wholly inside the other's
  /// area, which one vertex of each of its paths then shows.
  bool meets_on_edges_or_inside(const Linework& other) const {
    const Envelope_2D& extent = own_.extent();
    const bool edges_meet = other.any_edge([&](int32_t, Point_2D a, Point_2D b) {
      const Envelope_2D box = Envelope_2D::of(a, b);
      return box.intersects(extent) && index_.any_edge_in(box, [&](const Edge_index::Edge& edge) {
        return segments_meet(edge.from, edge.to, a, b);
      });
    });
    if (edges_meet) return true;
    const auto any_path_start = [](const Linework& linework, auto inside) {
      const Multi_path& paths = *linework.paths();
      for (int32_t path = 0; path < paths.get_path_count(); ++path) {
        if (paths.get_path_size(path) > 0 && inside(paths.path_xy(path).front())) return true;
      }
      return false;
    };
    return any_path_start(other, [&](Point_2D point) { return surrounds(point); }) ||
           (other.dimension() == 2 &&
            any_path_start(own_, [&](Point_2D point) { return area_surrounds(other, point); }));
  }

  /// Whether an area has no ring that GEOS would be given without (see `Geos::to_shape`).
  static bool is_plain(const Linework& linework) {
    if (linework.dimension() < 2) return true;
    const auto& polygon = static_cast<const Polygon&>(*linework.paths());
    for (int32_t ring = 0; ring < polygon.get_path_count(); ++ring) {
      if (Geos::encloses_nothing(polygon, ring)) return false;
    }
    return true;
  }

  /// Whether two closed segments share a point, by the exact side of each end.
  static bool segments_meet(Point_2D p, Point_2D q, Point_2D a, Point_2D b) {
    const int a_side = Geos::orientation(p, q, a);
    const int b_side = Geos::orientation(p, q, b);
    if (a_side != 0 && a_side == b_side) return false;
    const int p_side = Geos::orientation(a, b, p);
    const int q_side = Geos::orientation(a, b, q);
    if (p_side != 0 && p_side == q_side) return false;
    // On one line, they meet where their extents do.
    if (a_side == 0 && b_side == 0) return Envelope_2D::of(p, q).intersects(Envelope_2D::of(a, b));
    return true;
  }

  /// Whether the rings of an area go round a point that lies on none of them an odd number of
  /// times.
  static bool area_surrounds(const Linework& area, Point_2D point) {
    bool inside = false;
    area.any_edge([&](int32_t, Point_2D a, Point_2D b) {
      if ((a.y > point.y) != (b.y > point.y)) {
        inside ^= (Geos::orientation(a, b, point) > 0) == (b.y > a.y);
      }
      return false;
    });
    return inside;
  }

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
  bool own_is_plain_;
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
