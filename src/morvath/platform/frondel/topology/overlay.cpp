/*
 * Runs the overlay operators on GEOS and gives the results back their Z, M and ids. Each operand
 * of a pair is indexed by its edges; the two are snapped together, made valid and handed to one
 * GEOS operation, and result_of() reads one dimension of the outcome and fills its vertices from
 * the operands' edges. Unions of many, overlaps, gaps and footprints are built from those pairwise
 * steps. Cutting instead splits the subject into pieces and sorts them by the side of the cutter
 * they lie on. Buffers skip the snapping and the lending.
 */
#include "morvath/platform/frondel/topology/overlay.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "morvath/platform/frondel/algorithms/polygon_utils.h"
#include "morvath/platform/frondel/topology/geos_bridge.h"
#include "morvath/platform/frondel/topology/snapping.h"

namespace morvath::QELT::Frondel {
namespace {

using Geometries = std::vector<Smart_ptr<Geometry>>;

constexpr int kSegmentsPerQuarterCircle = 32;

/// An operand, ready to lend its Z, M and ids to the vertices of a result.
struct Operand {
  Operand(const Geometry& geometry, double tolerance)
      : linework(geometry, tolerance), index(linework) {}

  /// Fills what the vertex lacks, if it lies on an edge.
  void lend_to(Vertex& vertex, double tolerance) const {
    // Widens the reach by the rounding of the coordinates themselves: at (3e6, 4e6) it adds 7e-6,
    // so a vertex can still be found when the tolerance is 0.
    const double rounding = 1e-12 * (std::abs(vertex.xy.x) + std::abs(vertex.xy.y));
    const auto edge = index.nearest_edge(vertex.xy, tolerance + rounding);
    if (!edge) return;
    const double t = nearest_on_line(edge->from, edge->to, vertex.xy);
    // At t = 0 the edge's first vertex is taken as it stands. Points depend on this, since their
    // linework has no paths to take a segment from.
    const Vertex there = t > 0 ? linework.paths()->get_segment(edge->index).get_vertex(t)
                               : linework.vertex(edge->index);
    // NaN and an id of 0 mark what is missing, so a value that an earlier operand lent is not
    // overwritten.
    if (std::isnan(vertex.z)) vertex.z = there.z;
    if (std::isnan(vertex.m)) vertex.m = there.m;
    if (vertex.id == 0) vertex.id = there.id;
  }

  // Must be declared before the index, which is built from it in the constructor.
  Linework linework;
  Edge_index index;
};

Smart_ptr<Geometry> result_of(const GEOSGeometry& shape, int dimension,
                              Vertex_description description,
                              std::initializer_list<const Operand*> operands, double tolerance) {
  auto result = Geos::from_shape(shape, dimension);
  if (dimension == 1) {
    // An overlay cuts lines wherever they met the other operand.
    const Geos::Shape pieces = Geos::to_shape(Linework(*result, 0));
    // Joins the cut pieces again, but only where they run the same way, so lines keep their
    // direction.
    result =
        Geos::from_shape(*Geos::own(GEOSLineMergeDirected_r(Geos::context(), pieces.get())), 1);
  }
  result->set_description(description);
  for (int32_t i = 0; description != Vertex_description() && i < result->get_point_count(); ++i) {
    Vertex vertex = result->get_vertex(i);
    for (const Operand* operand : operands) operand->lend_to(vertex, tolerance);
    result->set_vertex(i, vertex);
  }
  return result;
}

/// One operation of GEOS on two geometries that were snapped together.
class Overlay {
 public:
  // The result takes its description from `a` alone, and where both operands have a value, that of
  // `a` wins.
  Overlay(decltype(&GEOSUnion_r) operation, const Geometry& a, const Geometry& b,
          const Spatial_reference* reference)
      : tolerance_(xy_tolerance_of(reference)),
        description_(a.get_description()),
        a_(a, tolerance_),
        b_(b, tolerance_) {
    const Snapped snapped = snap_together(a_.linework, a_.index, b_.linework, tolerance_);
    // Snapping hands back a linework only for an operand it replaced; otherwise the operand's own
    // is used. Repair comes after, since moved vertices can make an area cross itself.
    const Geos::Shape first = Geos::to_valid_shape(snapped.first.value_or(a_.linework));
    const Geos::Shape second = Geos::to_valid_shape(snapped.second.value_or(b_.linework));
    shape_ = Geos::own(operation(Geos::context(), first.get(), second.get()));
  }

  Smart_ptr<Geometry> result(int dimension) const {
    return result_of(*shape_, dimension, description_, {&a_, &b_}, tolerance_);
  }

 private:
  double tolerance_;
  Vertex_description description_;
  Operand a_;
  Operand b_;
  Geos::Shape shape_;
};

Smart_ptr<Geometry> unite_areas(const Geometries& areas, const Spatial_reference* reference) {
  // The union refuses an empty list, while no areas here simply mean an empty polygon.
  if (areas.empty()) return std::make_shared<Polygon>();
  std::vector<const Geometry*> all(areas.size());
  std::ranges::transform(areas, all.begin(), [](const auto& area) { return area.get(); });
  return Operator_union::local()->execute(all, reference);
}

Smart_ptr<Geometry> overlaps_among(const Geometries& areas, const Spatial_reference* reference) {
  std::vector<std::pair<Envelope_2D, const Geometry*>> sorted;
  for (const auto& area : areas) sorted.emplace_back(area->get_extent(), area.get());
  // Sorted by left edge, so the inner loop can stop at the first area that starts beyond the right
  // edge of `a`. With x ranges 0 to 4, 3 to 8 and 5 to 9, the first is tried against the second
  // only, and the second against the third.
  std::ranges::sort(sorted, {}, [](const auto& entry) { return entry.first.xmin; });

  Geometries shared;
  for (auto a = sorted.begin(); a != sorted.end(); ++a) {
    for (auto b = a + 1; b != sorted.end() && b->first.xmin <= a->first.xmax; ++b) {
      if (!a->first.intersects(b->first)) continue;
      auto both = Overlay(GEOSIntersection_r, *a->second, *b->second, reference).result(2);
      if (!both->is_empty()) shared.push_back(std::move(both));
    }
  }
  return unite_areas(shared, reference);
}

Smart_ptr<Geometry> gaps_among(const Geometries& areas, const Spatial_reference* reference) {
  // Once the areas are united, a gap shows as a ring that is not exterior. Each such ring becomes
  // a polygon of its own.
  const auto covered = std::static_pointer_cast<Polygon>(unite_areas(areas, reference));
  Geometries holes;
  for (int32_t ring = 0; ring < covered->get_path_count(); ++ring) {
    if (covered->is_exterior_ring(ring)) continue;
    auto hole = std::make_shared<Polygon>();
    hole->add_path(*covered, ring, true);
    holes.push_back(std::move(hole));
  }
  // A hole may hold islands.
  return Operator_difference::local()->execute(*unite_areas(holes, reference), *covered, nullptr);
}

/// Adds the areas of one patch. Rings join the polygon that the last outer ring began.
void add_areas(const Multi_patch& patches, int32_t patch, Geometries& areas, bool& follows_ring) {
  const auto points = patches.path_xy(patch);
  // Answers whether the ring was added. Rings without area are skipped before a polygon is begun,
  // so no empty polygon is left in the list.
  const auto add_ring = [&](std::span<const Point_2D> ring, bool begins_area) {
    if (ring_area(ring) == 0) return false;
    if (begins_area) areas.push_back(std::make_shared<Polygon>());
    auto& area = static_cast<Polygon&>(*areas.back());
    area.start_path({ring[0]});
    for (const Point_2D point : ring.subspan(1)) area.line_to({point});
    return true;
  };

  const Patch_type type = patches.get_patch_type(patch);
  if (type >= Patch_type::outer_ring && type <= Patch_type::ring) {
    // An inner or plain ring joins only when a ring came just before it; otherwise it begins an
    // area.
    const bool joins = follows_ring && (type == Patch_type::inner_ring || type == Patch_type::ring);
    // A joining ring without area does not break the chain, but a beginning one does, as there is
    // then no polygon to join.
    follows_ring = add_ring(points, !joins) || joins;
    return;
  }
  follows_ring = false;
  // `i` is the last corner of a triangle. Six points of separate triangles give corners 0 1 2 and
  // 3 4 5; a fan of five points gives 0 1 2, 0 2 3 and 0 3 4.
  for (size_t i = 2; i < points.size(); i += type == Patch_type::triangles ? 3 : 1) {
    const Point_2D first = points[type == Patch_type::triangle_fan ? 0 : i - 2];
    add_ring(std::array{first, points[i - 1], points[i], first}, true);
  }
}

}  // namespace

Geometries Operator_intersection::execute(const Geometry& a, const Geometry& b,
                                          const Spatial_reference* reference,
                                          int32_t dimension_mask) const {
  // GEOS runs once, and the mask then picks which dimensions to read. Bit 0 stands for points, bit
  // 1 for lines and bit 2 for areas, so a mask of 5 gives points followed by areas.
  const Overlay overlay(GEOSIntersection_r, a, b, reference);
  Geometries results;
  for (const int dimension : {0, 1, 2}) {
    if (dimension_mask & 1 << dimension) results.push_back(overlay.result(dimension));
  }
  return results;
}

Smart_ptr<Geometry_cursor> Operator_intersection::execute(Geometry_cursor& inputs,
                                                          Geometry_cursor& intersector,
                                                          const Spatial_reference* reference,
                                                          int32_t dimension_mask) const {
  // Only the first intersector is used, for each of the inputs. Two inputs with a mask of 3 give
  // four results, points before lines for each input.
  const auto other = intersector.next();
  if (!other) throw Geometry_exception(Failure::invalid_argument, "There is no intersector.");
  Geometries results;
  while (const auto input = inputs.next()) {
    std::ranges::move(execute(*input, *other, reference, dimension_mask),
                      std::back_inserter(results));
  }
  return std::make_shared<Simple_geometry_cursor>(std::move(results));
}

Smart_ptr<Geometry> Operator_union::execute(const Geometry& a, const Geometry& b,
                                            const Spatial_reference* reference) const {
  // One dimension is read from the result, so a mixed union would lose the other part.
  if (a.get_dimension() != b.get_dimension()) {
    throw Geometry_exception(Failure::invalid_argument, "The geometries differ in dimension.");
  }
  return Overlay(GEOSUnion_r, a, b, reference).result(a.get_dimension());
}

Smart_ptr<Geometry> Operator_union::execute(std::span<const Geometry* const> geometries,
                                            const Spatial_reference* reference) const {
  if (geometries.empty()) {
    throw Geometry_exception(Failure::invalid_argument, "There is nothing to unite.");
  }
  // A lone geometry is both front and back and is united with itself, which still snaps and
  // repairs it. Five are split into 2 and 3, and the 3 into 1 and 2.
  if (geometries.size() <= 2) return execute(*geometries.front(), *geometries.back(), reference);
  const size_t half = geometries.size() / 2;
  return execute(*execute(geometries.first(half), reference),
                 *execute(geometries.subspan(half), reference), reference);
}

Smart_ptr<Geometry> Operator_difference::execute(const Geometry& a, const Geometry& b,
                                                 const Spatial_reference* reference) const {
  return Overlay(GEOSDifference_r, a, b, reference).result(a.get_dimension());
}

Smart_ptr<Geometry> Operator_buffer::execute(const Geometry& geometry, double distance) const {
  // Refuses NaN and the infinities; a negative distance is let through and shrinks areas.
  if (!std::isfinite(distance)) {
    throw Geometry_exception(Failure::invalid_argument, "The distance is not a number.");
  }
  const Geos::Shape shape = Geos::to_valid_shape(Linework(geometry, 0));
  return Geos::from_shape(
      *Geos::own(GEOSBuffer_r(Geos::context(), shape.get(), distance, kSegmentsPerQuarterCircle)),
      2);
}

namespace {

/// The vertices of a GEOS line.
std::vector<Point_2D> vertices_of(const GEOSGeometry& line) {
  const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(Geos::context(), &line);
  unsigned int size = 0;
  if (!sequence || !GEOSCoordSeq_getSize_r(Geos::context(), sequence, &size)) Geos::fail();
  std::vector<Point_2D> points(size);
  for (unsigned int i = 0; i < size; ++i) {
    if (!GEOSCoordSeq_getXY_r(Geos::context(), sequence, i, &points[i].x, &points[i].y)) {
      Geos::fail();
    }
  }
  return points;
}

double turn(const Point_2D& a, const Point_2D& b, const Point_2D& c) {
  // Twice the signed area of the triangle, positive when `c` is left of the line from `a` to `b`:
  // (0, 0), (2, 0), (1, 1) gives 2.
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

/// Whether `point` lies to the left of the cutter, judged at the cutter's nearest place: on a
/// segment by that segment, at a vertex by both segments that meet there.
bool is_left_of(const GEOSGeometry& cutter, const Point_2D& point) {
  double nearest = std::numeric_limits<double>::infinity();
  bool left = false;
  const int lines = GEOSGetNumGeometries_r(Geos::context(), &cutter);
  for (int l = 0; l < lines; ++l) {
    const std::vector<Point_2D> path =
        vertices_of(*GEOSGetGeometryN_r(Geos::context(), &cutter, l));
    for (size_t i = 1; i < path.size(); ++i) {
      const Point_2D& a = path[i - 1];
      const Point_2D& b = path[i];
      const double t = nearest_on_line(a, b, point);
      const Point_2D there{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
      const double distance = std::hypot(point.x - there.x, point.y - there.y);
      // A tie keeps the earlier segment. At a shared vertex that is the segment ending there,
      // which looks ahead to the next one, so the segment starting there need not look back.
      if (distance >= nearest) continue;
      nearest = distance;
      left = turn(a, b, point) > 0;
      const bool at_next_vertex = t >= 1 && i + 1 < path.size();
      if (at_next_vertex) {
        // Left of a left turn is the wedge inside it, left of both segments; left of a right
        // turn is all but the wedge on its right, left of either.
        const Point_2D& c = path[i + 1];
        const bool left_of_next = turn(b, c, point) > 0;
        // On (0, 0), (2, 0), (0, 1), a sharp left turn, the point (3, 0.5) is left of the first
        // segment but right of the second, so it counts as right.
        left = turn(a, b, c) > 0 ? (left && left_of_next) : (left || left_of_next);
      }
    }
  }
  return left;
}

/// A point inside a piece: on the surface of an area, halfway along a line.
Point_2D inside_of(const GEOSGeometry& piece, int dimension) {
  // The point must lie within the piece, because an area's edges can run along the cutter, where
  // no side can be told. A centroid would not do, as it can fall outside a bent area.
  const Geos::Shape point =
      Geos::own(dimension == 2 ? GEOSPointOnSurface_r(Geos::context(), &piece)
                               : GEOSInterpolateNormalized_r(Geos::context(), &piece, 0.5));
  Point_2D xy;
  if (!GEOSGeomGetX_r(Geos::context(), point.get(), &xy.x) ||
      !GEOSGeomGetY_r(Geos::context(), point.get(), &xy.y)) {
    Geos::fail();
  }
  return xy;
}

/// The faces or line pieces of the subject, cut wherever the cutter crosses it.
std::vector<Geos::Shape> pieces_of(const GEOSGeometry& subject, const GEOSGeometry& cutter,
                                   int dimension, double tolerance) {
  GEOSContextHandle_t context = Geos::context();
  std::vector<Geos::Shape> pieces;
  if (dimension == 2) {
    const Geos::Shape boundary = Geos::own(GEOSBoundary_r(context, &subject));
    // Uniting the lines splits them wherever they cross, which polygonizing needs to find closed
    // faces. A cutter that ends inside an area without closing a face does not cut it.
    const Geos::Shape lines = Geos::own(GEOSUnion_r(context, boundary.get(), &cutter));
    const GEOSGeometry* all[] = {lines.get()};
    const Geos::Shape faces = Geos::own(GEOSPolygonize_r(context, all, 1));
    for (int i = 0; i < GEOSGetNumGeometries_r(context, faces.get()); ++i) {
      const GEOSGeometry* face = GEOSGetGeometryN_r(context, faces.get(), i);
      const Geos::Shape inside = Geos::own(GEOSPointOnSurface_r(context, face));
      // Polygonizing also gives faces over the subject's holes and over loops of the cutter
      // outside it. Testing a point inside each face leaves them out.
      const char holds = GEOSContains_r(context, &subject, inside.get());
      // Checked before the truth test, as kFailed is not 0 and would pass for yes.
      if (holds == Geos::kFailed) Geos::fail();
      if (holds) pieces.push_back(Geos::own(GEOSGeom_clone_r(context, face)));
    }
    return pieces;
  }
  const Geos::Shape noded = Geos::own(GEOSUnion_r(context, &subject, &cutter));
  for (int i = 0; i < GEOSGetNumGeometries_r(context, noded.get()); ++i) {
    const GEOSGeometry* line = GEOSGetGeometryN_r(context, noded.get(), i);
    // The union holds pieces of both lines. A piece is kept when its middle lies on the subject
    // and not on the cutter, so a stretch shared by both is left out.
    const Geos::Shape middle = Geos::own(GEOSInterpolateNormalized_r(context, line, 0.5));
    double from_subject = 0;
    double from_cutter = 0;
    if (!GEOSDistance_r(context, middle.get(), &subject, &from_subject) ||
        !GEOSDistance_r(context, middle.get(), &cutter, &from_cutter)) {
      Geos::fail();
    }
    if (from_subject <= tolerance && from_cutter > tolerance) {
      pieces.push_back(Geos::own(GEOSGeom_clone_r(context, line)));
    }
  }
  return pieces;
}

}  // namespace

Operator_cut::Sides Operator_cut::execute(const Geometry& subject, const Geometry& cutter,
                                          const Spatial_reference* reference) const {
  const int dimension = subject.get_dimension();
  if (cutter.get_dimension() != 1 || subject.is_empty() || cutter.is_empty() ||
      (dimension != 1 && dimension != 2)) {
    throw Geometry_exception(Failure::invalid_argument,
                             "Only a line cuts, and only lines and areas are cut.");
  }
  const double tolerance = xy_tolerance_of(reference);
  const Operand a(subject, tolerance);
  const Operand b(cutter, tolerance);
  const Snapped snapped = snap_together(a.linework, a.index, b.linework, tolerance);
  const Geos::Shape shape = Geos::to_valid_shape(snapped.first.value_or(a.linework));
  const Geos::Shape blade = Geos::to_shape(snapped.second.value_or(b.linework));

  std::vector<Geos::Shape> pieces = pieces_of(*shape, *blade, dimension, tolerance);
  // Fewer than two pieces means that the cutter divided nothing.
  if (pieces.size() < 2) return {};
  std::vector<bool> is_left;
  for (const Geos::Shape& piece : pieces) {
    is_left.push_back(is_left_of(*blade, inside_of(*piece, dimension)));
  }
  Smart_ptr<Geometry> made[2];
  for (int side = 0; side < 2; ++side) {
    std::vector<GEOSGeometry*> members;  // the collection takes them over
    for (size_t i = 0; i < pieces.size(); ++i) {
      // Side 0 takes the left pieces and side 1 the rest, so each is released exactly once. With
      // left, right, left, side 0 gets the first and third.
      if (is_left[i] == (side == 0)) members.push_back(pieces[i].release());
    }
    const Geos::Shape collection = Geos::own(GEOSGeom_createCollection_r(
        Geos::context(), dimension == 2 ? GEOS_MULTIPOLYGON : GEOS_MULTILINESTRING, members.data(),
        static_cast<unsigned int>(members.size())));
    // Touching pieces on the same side are merged, so no border is left between them.
    const Geos::Shape joined = Geos::own(GEOSUnaryUnion_r(Geos::context(), collection.get()));
    made[side] = result_of(*joined, dimension, subject.get_description(), {&a, &b}, tolerance);
  }
  return {made[0], made[1]};
}

Smart_ptr<Geometry_cursor> Operator_polygon_overlay::execute(Geometry_cursor& polygons,
                                                             const Spatial_reference* reference,
                                                             Option_flags option) const {
  Geometries areas;
  while (auto area = polygons.next()) {
    if (area->get_dimension() == 2 && !area->is_empty()) areas.push_back(std::move(area));
  }
  const auto found =
      option == overlaps ? overlaps_among(areas, reference) : gaps_among(areas, reference);
  Geometries faces = Operator_multi_part_to_single_part::local()->execute(*found);
  // Shrinking by half the tolerance drops slivers narrower than the tolerance: at 0.001, a strip
  // 0.0008 wide loses 0.0005 on both sides and vanishes.
  std::erase_if(faces, [&](const auto& face) {
    return Operator_buffer::local()->execute(*face, -xy_tolerance_of(reference) / 2)->is_empty();
  });
  return std::make_shared<Simple_geometry_cursor>(std::move(faces));
}

Polygon footprint(const Multi_patch& patches) {
  Geometries areas;
  // Carried from patch to patch, so that an inner ring can join the polygon begun by an earlier
  // patch.
  bool follows_ring = false;
  for (int32_t patch = 0; patch < patches.get_path_count(); ++patch) {
    add_areas(patches, patch, areas, follows_ring);
  }
  // The areas are plain polygons, so uniting them does not come back here through Linework.
  return static_cast<Polygon&&>(*unite_areas(areas, nullptr));
}

Polygon made_valid(const Polygon& polygon, double tolerance) {
  // The polygon is its own operand, so vertices that the repair adds where edges cross take their
  // Z, M and ids from those edges.
  const Operand operand(polygon, tolerance);
  const Geos::Shape shape = Geos::to_valid_shape(operand.linework);
  return static_cast<Polygon&&>(
      *result_of(*shape, 2, polygon.get_description(), {&operand}, tolerance));
}

}  // namespace morvath::QELT::Frondel
