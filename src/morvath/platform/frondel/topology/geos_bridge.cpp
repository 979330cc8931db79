/*
 * Carries planar shapes into GEOS and back. Points, paths and ring groups from a Linework become
 * GEOS geometries, are repaired on request, and the pieces of one dimension are read back into the
 * program's own types. The work runs in a context of the calling thread, whose error handler notes
 * the message that fail() later throws. Raw geometries pass through own() and are released again
 * only where a GEOS collection or polygon takes them over.
 */
#include "morvath/platform/frondel/topology/geos_bridge.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "morvath/platform/frondel/algorithms/polygon_utils.h"

namespace morvath::QELT::Frondel::Geos {
namespace {

// Holds the context together with its last message. GEOS keeps the address of this object for its
// handler, so a session must not be copied or moved.
struct Session {
  Session() {
    const auto remember = [](const char* message, void* session) {
      static_cast<Session*>(session)->complaint = message;
    };
    GEOSContext_setErrorMessageHandler_r(handle, remember, this);
  }
  Session(const Session&) = delete;
  ~Session() { GEOS_finish_r(handle); }

  GEOSContextHandle_t handle = GEOS_init_r();
  std::string complaint;
};

Session& session() {
  thread_local Session own;
  return own;
}

/// Freeing only reads its context, and may happen after the thread's own is gone.
GEOSContextHandle_t lasting_context() {
  static const GEOSContextHandle_t handle = GEOS_init_r();
  return handle;
}

// Reads the points as one flat run of x, y pairs, which the assertion on the size of Point_2D
// guards. The caller must hand the sequence to a GEOS constructor, which takes it over.
GEOSCoordSequence* sequence_of(std::span<const Point_2D> points) {
  static_assert(sizeof(Point_2D) == 2 * sizeof(double));
  auto* sequence =
      GEOSCoordSeq_copyFromBuffer_r(context(), &points.data()->x, points.size(), false, false);
  if (!sequence) fail();
  return sequence;
}

std::vector<GEOSGeometry*> release_all(std::vector<Shape>& shapes) {
  std::vector<GEOSGeometry*> released(shapes.size());
  std::ranges::transform(shapes, released.begin(), &Shape::release);
  return released;
}

Shape collect(int type, std::vector<Shape> members) {
  // A lone member is returned as itself, so three points give a multipoint but one gives a plain
  // point. No members give an empty collection.
  if (members.size() == 1) return std::move(members.front());
  auto released = release_all(members);
  return own(GEOSGeom_createCollection_r(context(), type, released.data(), released.size()));
}

Shape points_of(std::span<const Point_2D> points) {
  std::vector<Shape> members;
  for (const auto [x, y] : points) {
    members.push_back(own(GEOSGeom_createPointFromXY_r(context(), x, y)));
  }
  return collect(GEOS_MULTIPOINT, std::move(members));
}

Shape lines_of(const Multi_path& paths) {
  std::vector<Shape> members;
  for (int32_t path = 0; path < paths.get_path_count(); ++path) {
    const auto points = paths.path_xy(path);
    // GEOS refuses a line of a single point, so a path holding only (3, 4) is sent as (3, 4), (3,
    // 4).
    const std::array twice{points[0], points[0]};
    const auto line = points.size() > 1 ? points : std::span<const Point_2D>(twice);
    members.push_back(own(GEOSGeom_createLineString_r(context(), sequence_of(line))));
  }
  return collect(GEOS_MULTILINESTRING, std::move(members));
}

Shape areas_of(const Polygon& polygon) {
  std::vector<Shape> members;
  for (const auto& group : Polygon_utils::group_rings(polygon)) {
    // The holes of an outer ring that encloses nothing go with it.
    if (group.empty() || encloses_nothing(polygon, group.front())) continue;
    std::vector<Shape> rings;
    for (const int32_t ring : group) {
      if (encloses_nothing(polygon, ring)) continue;
      rings.push_back(
          own(GEOSGeom_createLinearRing_r(context(), sequence_of(polygon.path_xy(ring)))));
    }
    if (rings.empty()) continue;
    // The outer ring comes first in its group, so the first pointer is the shell and the rest are
    // holes.
    auto released = release_all(rings);
    members.push_back(own(GEOSGeom_createPolygon_r(context(), released.front(), released.data() + 1,
                                                   released.size() - 1)));
  }
  return collect(GEOS_MULTIPOLYGON, std::move(members));
}

std::vector<Point_2D> points_in(const GEOSGeometry* simple) {
  const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(context(), simple);
  unsigned size = 0;
  if (!sequence || !GEOSCoordSeq_getSize_r(context(), sequence, &size)) fail();
  std::vector<Point_2D> points(size);
  if (size > 0 && !GEOSCoordSeq_copyToBuffer_r(context(), sequence, &points[0].x, false, false)) {
    fail();
  }
  return points;
}

void add_path(std::span<const Point_2D> points, Multi_vertex_geometry& target) {
  if (points.empty()) return;
  static_cast<Multi_path&>(target).start_path({points[0]});
  for (const Point_2D point : points.subspan(1)) target.add_vertex({point});
}

void add_ring(const GEOSGeometry* ring, bool is_outer, Multi_vertex_geometry& target) {
  std::vector<Point_2D> points = points_in(ring);
  // The sign of the area decides the direction, whatever GEOS returned: an outer ring of area -6
  // is reversed, a hole of -6 stays.
  if ((ring_area(points) > 0) != is_outer) std::ranges::reverse(points);
  add_path(points, target);
}

void add_pieces(const GEOSGeometry* shape, Multi_vertex_geometry& target) {
  const int type = GEOSGeomTypeId_r(context(), shape);
  const int dimension = target.get_dimension();
  // The simple types are numbered below GEOS_MULTIPOINT, so whatever comes from there up is walked
  // member by member. Simple pieces of another dimension are dropped, such as the points where two
  // areas touch when a polygon is wanted.
  if (type >= GEOS_MULTIPOINT) {
    for (int i = 0, count = GEOSGetNumGeometries_r(context(), shape); i < count; ++i) {
      add_pieces(GEOSGetGeometryN_r(context(), shape, i), target);
    }
  } else if (GEOSGeom_getDimensions_r(context(), shape) != dimension) {
    return;
  } else if (dimension == 0) {
    for (const Point_2D point : points_in(shape)) target.add_vertex({point});
  } else if (dimension == 1) {
    add_path(points_in(shape), target);
  } else {
    add_ring(GEOSGetExteriorRing_r(context(), shape), true, target);
    for (int i = 0, count = GEOSGetNumInteriorRings_r(context(), shape); i < count; ++i) {
      add_ring(GEOSGetInteriorRingN_r(context(), shape, i), false, target);
    }
  }
}

}  // namespace

GEOSContextHandle_t context() { return session().handle; }

/// A ring whose vertices all lie on one line encloses nothing and adds nothing to an area. Given to
/// GEOS as it is, it makes an invalid polygon, of which GEOS may say that it contains anything.
bool encloses_nothing(const Polygon& polygon, int32_t ring) {
  const std::span<const Point_2D> points = polygon.path_xy(ring);
  // A closed ring repeats its first point, so a triangle already takes four.
  if (points.size() < 4) return true;
  const Point_2D start = points.front();
  const auto farthest = std::ranges::max_element(points, {}, [&](Point_2D point) {
    return std::abs(point.x - start.x) + std::abs(point.y - start.y);
  });
  // The farthest vertex gives the line its direction. If all the vertices coincide, dx and dy are
  // 0, each product is 0 and the ring counts as enclosing nothing.
  const double dx = farthest->x - start.x, dy = farthest->y - start.y;
  // Off the line by less than a millionth of a millionth of its length, as rounding leaves them.
  const double slack = 1e-12 * (dx * dx + dy * dy);
  // The product is the distance from the line times its length. With dx = 10 and dy = 0 the slack
  // is 1e-10, and a vertex 1 above the line gives 10, which proves an area.
  return std::ranges::all_of(points, [&](Point_2D point) {
    return std::abs(dx * (point.y - start.y) - dy * (point.x - start.x)) <= slack;
  });
}

int orientation(Point_2D a, Point_2D b, Point_2D c) {
  // The determinant's sign is certain when it is larger than its rounding can be, as GEOS's own
  // filter has it; otherwise GEOS decides in double-double arithmetic.
  const double left = (a.x - c.x) * (b.y - c.y);
  const double right = (a.y - c.y) * (b.x - c.x);
  // For a = (0, 0), b = (4, 0), c = (2, 1) this is 2 - (-2) = 4, so c lies to the left. When both
  // products are 0 the strict test below fails and GEOS is asked.
  const double determinant = left - right;
  if (std::abs(determinant) > 1e-15 * (std::abs(left) + std::abs(right))) {
    return determinant > 0 ? 1 : -1;
  }
  const int side = GEOSOrientationIndex_r(context(), a.x, a.y, b.x, b.y, c.x, c.y);
  if (side == 2) fail();
  return side;
}

void Deleter::operator()(GEOSGeometry* geometry) const {
  GEOSGeom_destroy_r(lasting_context(), geometry);
}

void Deleter::operator()(const GEOSPreparedGeometry* prepared) const {
  GEOSPreparedGeom_destroy_r(lasting_context(), prepared);
}

// Must follow the failing call on the same thread, since a later complaint replaces the message.
void fail() { throw Geometry_exception(Failure::engine, session().complaint); }

Shape own(GEOSGeometry* geometry) {
  if (!geometry) fail();
  return Shape(geometry);
}

Shape to_shape(const Linework& linework) {
  if (linework.dimension() == 0) return points_of(linework.xy());
  if (linework.dimension() == 1) return lines_of(*linework.paths());
  return areas_of(static_cast<const Polygon&>(*linework.paths()));
}

Shape to_valid_shape(const Linework& linework) {
  Shape shape = to_shape(linework);
  // Both an invalid shape (0) and a failed check (2) go on to the repair.
  if (linework.dimension() == 0 || GEOSisValid_r(context(), shape.get()) == 1) return shape;

  GEOSMakeValidParams* rules = GEOSMakeValidParams_create_r(context());
  GEOSMakeValidParams_setMethod_r(context(), rules, GEOS_MAKE_VALID_STRUCTURE);
  // Parts that collapse to a lower dimension are dropped instead of coming back as lines or
  // points.
  GEOSMakeValidParams_setKeepCollapsed_r(context(), rules, false);
  GEOSGeometry* valid = GEOSMakeValidWithParams_r(context(), shape.get(), rules);
  // The rules are freed before own() can throw.
  GEOSMakeValidParams_destroy_r(context(), rules);
  return own(valid);
}

Smart_ptr<Multi_vertex_geometry> from_shape(const GEOSGeometry& shape, int dimension) {
  constexpr std::array kTypes{Geometry_type::multi_point, Geometry_type::polyline,
                              Geometry_type::polygon};
  auto made = std::static_pointer_cast<Multi_vertex_geometry>(Geometry::create(kTypes[dimension]));
  add_pieces(&shape, *made);
  return made;
}

}  // namespace morvath::QELT::Frondel::Geos
