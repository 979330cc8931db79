/*
 * Takes geometries apart into lists of steps and builds them again from such lists. PartsOf picks
 * the cheapest way to read: vertices in bulk where there is no Z or M, straight from the kernel
 * for several straight paths, and segment by segment where there are curves. MakeGeometry goes the
 * other way and likewise fills the kernel directly when nothing but straight XY paths is involved.
 * Awareness is set on objects before Z and M are written to them.
 */
#include "morvath/core/geometry/geometry_parts.h"

#include <algorithm>
#include <iterator>

#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/geometry/curve.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/geometry/kernel_access.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/geometry/segment.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/frondel/multi_path.h"

namespace morvath {
namespace {

// Turns an indexed COM getter into a call that returns the item, with null for a failure. Callers
// therefore test the pointer, or pass it to a function that does.
template <class Interface, class Result>
ComPtr<Result> ItemOf(Interface& items, HRESULT (Interface::*getter)(int32_t, Result**),
                      int32_t index) {
  ComPtr<Result> item;
  return SUCCEEDED((items.*getter)(index, &item)) ? item : nullptr;
}

/// The steps by which a curve other than a line, or an arc that is not kept, is followed.
constexpr int kStepsAlongACurve = 16;

HRESULT VertexOf(IPoint& point, Vertex& vertex) {
  RETURN_IF_FAILED(point.QueryCoords(&vertex.x, &vertex.y));
  RETURN_IF_FAILED(point.get_Z(&vertex.z));
  return point.get_M(&vertex.m);
}

// Takes null so that the result of a getter can be passed in unchecked. The step is appended after
// all its coordinates were read, so a failure adds nothing to the part.
HRESULT AppendPoint(IPoint* point, Part& part) {
  if (!point) return E_POINTER;
  PathStep step;
  RETURN_IF_FAILED(VertexOf(*point, step.end));
  part.push_back(step);
  return S_OK;
}

// QueryPoint fills a point that the caller supplies, so one is made first. The ratio runs from 0
// at the start of the curve to 1 at its end.
HRESULT PointAt(ICurve& curve, double ratio, Vertex& vertex) {
  const IPointPtr point = MakePoint(0, 0);
  if (!point) return E_FAIL;
  RETURN_IF_FAILED(curve.QueryPoint(qeltNoExtension, ratio, VARIANT_TRUE, point));
  return VertexOf(*point, vertex);
}

HRESULT AppendSegment(ISegment& segment, bool keepArcs, Part& part) {
  // Just the first segment adds its start. Each later one begins where the step before it ended,
  // and adding its start too would double that vertex.
  if (part.empty()) RETURN_IF_FAILED(AppendPoint(ObjectOf(&segment, &ICurve::get_FromPoint), part));
  const qeltGeometryType type = ValueOf(&segment, &IGeometry::get_GeometryType);
  if (type == qeltGeometryCircularArc && keepArcs) {
    PathStep step{.through = Vertex()};
    // A point halfway along the arc, together with the two ends, is enough to build the arc again
    // in AddSegments.
    RETURN_IF_FAILED(PointAt(segment, 0.5, *step.through));
    RETURN_IF_FAILED(PointAt(segment, 1, step.end));
    part.push_back(step);
    return S_OK;
  }
  const int steps = type == qeltGeometryLine ? 1 : kStepsAlongACurve;
  // Starts at 1 because the start of the segment is already in the part. A line takes one step to
  // ratio 1; a Bézier curve takes 16, at 1/16, 2/16 and so on up to 16/16, so its exact end is
  // always included.
  for (int i = 1; i <= steps; ++i) {
    PathStep step;
    RETURN_IF_FAILED(PointAt(segment, static_cast<double>(i) / steps, step.end));
    part.push_back(step);
  }
  return S_OK;
}

HRESULT AppendVertices(IPointCollection& points, Part& part) {
  const int32_t count = ValueOf(&points, &IPointCollection::get_PointCount);
  // Without Z and M the vertices come in one piece, and a point object for each is not needed.
  if (!FlagOf(IZAwarePtr(&points), &IZAware::get_ZAware) &&
      !FlagOf(IMAwarePtr(&points), &IMAware::get_MAware)) {
    // The vector gets its full size beforehand because the query writes into it. Z and M of the
    // steps keep their default, kEmptyCoordinate.
    std::vector<WKSPoint> vertices(count);
    RETURN_IF_FAILED(points.QueryWKSPoints(0, vertices));
    for (const WKSPoint& vertex : vertices) part.push_back({.end = {vertex.X, vertex.Y}});
    return S_OK;
  }
  for (int32_t i = 0; i < count; ++i) {
    RETURN_IF_FAILED(AppendPoint(ItemOf(points, &IPointCollection::get_Point, i), part));
  }
  return S_OK;
}

// Reads one path, or a geometry whose vertices form a single part. Segments are visited one by one
// when some are not straight; otherwise the vertices say everything. A null path supports neither
// interface and gives E_NOINTERFACE.
HRESULT PartOf(IGeometry* path, bool keepArcs, Part& part) {
  const ISegmentCollectionPtr segments(path);
  if (segments && FlagOf(segments, &ISegmentCollection::HasNonLinearSegments)) {
    const int32_t count = ValueOf(segments, &ISegmentCollection::get_SegmentCount);
    for (int32_t i = 0; i < count; ++i) {
      const ISegmentPtr segment = ItemOf(*segments, &ISegmentCollection::get_Segment, i);
      if (!segment) return E_FAIL;
      RETURN_IF_FAILED(AppendSegment(*segment, keepArcs, part));
    }
    return S_OK;
  }
  const IPointCollectionPtr points(path);
  return points ? AppendVertices(*points, part) : E_NOINTERFACE;
}

/// The paths of a polyline or polygon of straight lines without Z and M, each with its vertices
/// as its steps; false, with nothing read, for any other geometry. They are read from the kernel,
/// so that no path object is made for each.
bool ReadStraightParts(IGeometry& geometry, std::vector<Part>& parts) {
  // A null kernel, such as that of a bag, passes through the cast as null and ends in false.
  const auto* paths = dynamic_cast<const Frondel::Multi_path*>(KernelOf(&geometry));
  if (!paths || paths->has_non_linear_segments()) return false;
  const Frondel::Vertex_description description = paths->get_description();
  if (description.has_z || description.has_m) return false;
  // The tests that can answer false all come before this, so the caller may still fill `parts` in
  // another way. Resizing makes one part for each path, in the kernel's order.
  parts.resize(paths->get_path_count());
  for (int32_t i = 0; i < paths->get_path_count(); ++i) {
    const auto xy = paths->path_xy(i);
    Part& part = parts[i];
    part.reserve(xy.size());
    for (const Frondel::Point_2D& point : xy) part.push_back({.end = {point.x, point.y}});
  }
  return true;
}

/// Puts straight parts without Z and M into the kernel of a polyline or polygon at once, with no
/// path object made and copied for each.
template <class Paths>
HRESULT AssignStraightParts(const std::vector<Part>& parts, IGeometry& geometry) {
  const IKernelGeometryPtr holder(&geometry);
  if (!holder) return E_NOINTERFACE;
  int32_t pathCount = 0;
  size_t vertexCount = 0;
  // The first pass counts, so that the kernel's arrays can be sized once. Both passes must skip
  // the same empty parts, or the starts would no longer fit the counts. Parts of 4, 0 and 3
  // vertices give two paths, seven vertices, and the starts 0 and 4.
  for (const Part& part : parts) {
    if (part.empty()) continue;
    ++pathCount;
    vertexCount += part.size();
  }
  // The kernel counts in 32 bits, so the sum is kept in size_t and checked before it is narrowed.
  // Each counted path has at least one vertex, so the path count is no larger.
  if (vertexCount > static_cast<size_t>(INT32_MAX)) return E_INVALIDARG;
  Paths paths;
  const std::span<int32_t> starts = paths.reset_paths(pathCount, static_cast<int32_t>(vertexCount));
  const std::span<Frondel::Point_2D> xy = paths.edit_xy();
  int32_t path = 0, next = 0;
  for (const Part& part : parts) {
    if (part.empty()) continue;
    starts[path++] = next;
    for (const PathStep& step : part) xy[next++] = {step.end.x, step.end.y};
  }
  return holder->TakeKernel(paths);
}

// Sets both flags, also to false, so that the object does not depend on its defaults. An object
// that lacks either interface is refused before anything is changed.
HRESULT MakeAware(IUnknown* geometry, Awareness awareness) {
  const IZAwarePtr z(geometry);
  const IMAwarePtr m(geometry);
  if (!z || !m) return E_NOINTERFACE;
  RETURN_IF_FAILED(z->put_ZAware(awareness.z));
  return m->put_MAware(awareness.m);
}

// Null means that the segment could not be created or could not be given its awareness; the
// callers do not tell the two apart.
template <class Interface>
ComPtr<Interface> MakeSegment(const GUID& classId, Awareness awareness) {
  auto segment = CreateObject<Interface>(classId);
  if (segment && FAILED(MakeAware(segment, awareness))) return nullptr;
  return segment;
}

HRESULT AddSegments(const Part& part, Awareness awareness, ISegmentCollection& path) {
  // Step 0 is just the start, so three steps make two segments. Each runs from the end of the step
  // before, and a part of one step adds none.
  for (size_t i = 1; i < part.size(); ++i) {
    const IPointPtr from = PointOf(part[i - 1].end, awareness);
    const IPointPtr to = PointOf(part[i].end, awareness);
    ISegmentPtr segment;
    // The step that ends the segment decides its form: with a `through` it is an arc by three
    // points, without one a line.
    if (part[i].through) {
      const auto arc = MakeSegment<IConstructCircularArc>(kCircularArcClass, awareness);
      if (!arc) return E_FAIL;
      RETURN_IF_FAILED(arc->ConstructThreePoints(from, PointOf(*part[i].through, awareness), to));
      segment = ISegmentPtr(arc);
    } else {
      const auto line = MakeSegment<ILine>(kLineClass, awareness);
      if (!line) return E_FAIL;
      RETURN_IF_FAILED(line->PutCoords(from, to));
      segment = ISegmentPtr(line);
    }
    if (!segment) return E_NOINTERFACE;
    RETURN_IF_FAILED(path.AddSegment(segment));
  }
  return S_OK;
}

bool HasArcs(const Part& part) {
  return std::ranges::any_of(part, [](const PathStep& step) { return step.through.has_value(); });
}

HRESULT AddPoints(const Part& part, Awareness awareness, IPointCollection& points) {
  // The bulk call carries X and Y alone, so it serves when neither Z nor M is wanted. Otherwise
  // each vertex needs a point object that is aware of them.
  if (!awareness.z && !awareness.m) {
    std::vector<WKSPoint> vertices;
    vertices.reserve(part.size());
    for (const PathStep& step : part) vertices.push_back({step.end.x, step.end.y});
    return points.AddWKSPoints(vertices);
  }
  for (const PathStep& step : part) RETURN_IF_FAILED(points.AddPoint(PointOf(step.end, awareness)));
  return S_OK;
}

HRESULT AddPart(const Part& part, Awareness awareness, IGeometryCollection& parts) {
  IGeometryPtr path;
  RETURN_IF_FAILED(CreateGeometry(qeltGeometryPath, nullptr, &path));
  RETURN_IF_FAILED(MakeAware(path, awareness));
  // Vertices alone can't describe an arc, so a single arc makes the whole part go in as segments.
  // A straight part takes the shorter way by its points.
  if (HasArcs(part)) {
    const ISegmentCollectionPtr segments(path);
    if (!segments) return E_NOINTERFACE;
    RETURN_IF_FAILED(AddSegments(part, awareness, *segments));
  } else {
    const IPointCollectionPtr points(path);
    if (!points) return E_NOINTERFACE;
    RETURN_IF_FAILED(AddPoints(part, awareness, *points));
  }
  return parts.AddGeometry(path);
}

HRESULT Fill(qeltGeometryType type, Awareness awareness, const std::vector<Part>& parts,
             IGeometry& geometry) {
  // A multipoint has no paths: the vertices of all parts are added to one collection, and the
  // borders between the parts are lost.
  if (type == qeltGeometryMultipoint) {
    const IPointCollectionPtr points(&geometry);
    if (!points) return E_NOINTERFACE;
    for (const Part& part : parts) RETURN_IF_FAILED(AddPoints(part, awareness, *points));
    return S_OK;
  }
  const IGeometryCollectionPtr collection(&geometry);
  if (!collection) return E_NOINTERFACE;
  // Straight parts without Z and M go into the paths at once, with no path made for each.
  const bool straight = !awareness.z && !awareness.m &&
                        std::ranges::none_of(parts, [](const Part& part) { return HasArcs(part); });
  // The kernel class must fit the type of the object it goes into, hence a branch for each. Other
  // types, and parts with arcs, Z or M, are built path by path below.
  if (straight && type == qeltGeometryPolygon) {
    RETURN_IF_FAILED(AssignStraightParts<Frondel::Polygon>(parts, geometry));
  } else if (straight && type == qeltGeometryPolyline) {
    RETURN_IF_FAILED(AssignStraightParts<Frondel::Polyline>(parts, geometry));
  } else {
    for (const Part& part : parts) {
      if (!part.empty()) RETURN_IF_FAILED(AddPart(part, awareness, *collection));
    }
  }
  // Polygons alone have this interface. Closing comes after all parts are in, so a ring may be
  // given without its first vertex repeated at the end.
  const IPolygonPtr polygon(&geometry);
  return polygon ? polygon->Close() : S_OK;
}

}  // namespace

IPointPtr PointOf(const Vertex& vertex, Awareness awareness, ISpatialReference* reference) {
  IPointPtr point = MakePoint(vertex.x, vertex.y, reference);
  if (!point) return nullptr;
  // Awareness is switched on before the value is put, and a coordinate that is not wanted is not
  // written at all.
  if (awareness.z) {
    IZAwarePtr(point)->put_ZAware(VARIANT_TRUE);
    point->put_Z(vertex.z);
  }
  if (awareness.m) {
    IMAwarePtr(point)->put_MAware(VARIANT_TRUE);
    point->put_M(vertex.m);
  }
  return point;
}

Awareness AwarenessOf(IGeometry& geometry) {
  return {.z = FlagOf(IZAwarePtr(&geometry), &IZAware::get_ZAware),
          .m = FlagOf(IMAwarePtr(&geometry), &IMAware::get_MAware)};
}

// The order of the tests matters. An empty geometry succeeds with no parts, and points and
// multipoints are dealt with before paths are looked for. On failure, `parts` may hold what had
// been read up to then.
HRESULT PartsOf(IGeometry& geometry, bool keepArcs, std::vector<Part>& parts) {
  parts.clear();
  if (FlagOf(&geometry, &IGeometry::get_IsEmpty)) return S_OK;
  if (const IPointPtr point{&geometry}) return AppendPoint(point, parts.emplace_back());
  if (Supports<IMultipoint>(&geometry)) return PartOf(&geometry, keepArcs, parts.emplace_back());
  const IGeometryCollectionPtr collection(&geometry);
  if (!collection) return E_NOINTERFACE;
  const int32_t count = ValueOf(collection, &IGeometryCollection::get_GeometryCount);
  // When the kernel can't be read this way, `parts` is still empty and the slower ways below start
  // afresh.
  if (count > 1 && ReadStraightParts(geometry, parts)) return S_OK;
  // The vertices of a single part are those of the whole, which need not be copied out first.
  if (count == 1 && Supports<IPointCollection>(&geometry)) {
    return PartOf(&geometry, keepArcs, parts.emplace_back());
  }
  for (int32_t i = 0; i < count; ++i) {
    const IGeometryPtr part = ItemOf(*collection, &IGeometryCollection::get_Geometry, i);
    RETURN_IF_FAILED(PartOf(part, keepArcs, parts.emplace_back()));
  }
  return S_OK;
}

// The result has no spatial reference, so a caller that needs one sets it afterwards. It is handed
// over as the last step; on an earlier failure the out pointer stays null.
HRESULT MakeGeometry(qeltGeometryType type, Awareness awareness, const std::vector<Part>& parts,
                     IGeometry** geometry) {
  IGeometryPtr made;
  RETURN_IF_FAILED(ClearOut(geometry));
  RETURN_IF_FAILED(CreateGeometry(type, nullptr, &made));
  RETURN_IF_FAILED(MakeAware(made, awareness));
  if (type == qeltGeometryPoint) {
    // Without a first step the point is left as created, with no coordinates written.
    if (!parts.empty() && !parts[0].empty()) {
      const Vertex& vertex = parts[0][0].end;
      const IPointPtr point(made);
      RETURN_IF_FAILED(point->PutCoords(vertex.x, vertex.y));
      if (awareness.z) RETURN_IF_FAILED(point->put_Z(vertex.z));
      if (awareness.m) RETURN_IF_FAILED(point->put_M(vertex.m));
    }
  } else {
    RETURN_IF_FAILED(Fill(type, awareness, parts, *made));
  }
  return Answer(geometry, made);
}

// Sums, for each edge, its width times the sum of its two heights. The clockwise square (0,1),
// (0,2), (1,2), (1,1), (0,1) gives 0 + 4 + 0 - 2 = 2, twice its area of 1. The ring must repeat
// its first vertex, since no closing edge is added: without the last vertex here the sum would be
// 4. Arcs count as their chords.
double ClockwiseArea(const Part& ring) {
  double area = 0;
  // Adding to `i` instead of subtracting from the unsigned size keeps an empty ring from wrapping
  // around; it gives 0, as does a single vertex.
  for (size_t i = 0; i + 1 < ring.size(); ++i) {
    const Vertex& a = ring[i].end;
    const Vertex& b = ring[i + 1].end;
    area += (b.x - a.x) * (b.y + a.y);
  }
  return area;
}

}  // namespace morvath
