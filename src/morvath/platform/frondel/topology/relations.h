#pragma once

#include <limits>
#include <memory>
#include <string_view>

#include "morvath/platform/frondel/geometry.h"
#include "morvath/platform/frondel/projection/spatial_reference.h"

namespace morvath::QELT::Frondel {

/// The relations of the OGC simple-feature model. An empty geometry is disjoint from all.
enum class Relation { disjoint, intersects, equals, touches, contains, within, crosses, overlaps };

/// A geometry made ready to be tested against many others. What lies within the tolerance counts
/// as coinciding. For one thread at a time.
class Prepared_geometry {
 public:
  /// The geometry must outlive this and stay as it is.
  Prepared_geometry(const Geometry& geometry, double tolerance);
  ~Prepared_geometry();

  double tolerance() const;

  /// Whether this geometry has the relation to the other.
  bool test(Relation relation, const Geometry& other);
  /// The pattern is a DE-9IM matrix: nine of T, F, *, 0, 1 and 2. Throws for any other.
  bool relate(const Geometry& other, std::string_view pattern);

 private:
  class State;
  std::unique_ptr<State> state_;
};

/// The spatial reference gives the tolerance; without one there is none.
template <Relation kRelation>
struct Relational_operator : Shared_operator<Relational_operator<kRelation>> {
  bool execute(const Geometry& a, const Geometry& b, const Spatial_reference* reference) const {
    return Prepared_geometry(a, xy_tolerance_of(reference)).test(kRelation, b);
  }
};

using Operator_disjoint = Relational_operator<Relation::disjoint>;
using Operator_equals = Relational_operator<Relation::equals>;
using Operator_touches = Relational_operator<Relation::touches>;
using Operator_contains = Relational_operator<Relation::contains>;
using Operator_within = Relational_operator<Relation::within>;
using Operator_crosses = Relational_operator<Relation::crosses>;
using Operator_overlaps = Relational_operator<Relation::overlaps>;

struct Operator_relate : Shared_operator<Operator_relate> {
  bool execute(const Geometry& a, const Geometry& b, const Spatial_reference* reference,
               std::string_view pattern) const {
    return Prepared_geometry(a, xy_tolerance_of(reference)).relate(b, pattern);
  }
};

struct Operator_distance : Shared_operator<Operator_distance> {
  /// The shortest distance; NaN when it is beyond the limit, or when either geometry is empty.
  double execute(const Geometry& a, const Geometry& b,
                 double limit = std::numeric_limits<double>::infinity()) const;
};

/// The shortest line from `a` to `b`. Throws when either is empty.
std::pair<Point_2D, Point_2D> nearest_points(const Geometry& a, const Geometry& b);

}  // namespace morvath::QELT::Frondel
