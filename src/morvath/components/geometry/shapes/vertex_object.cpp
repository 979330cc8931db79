/*
 * Gives geometries made of vertices their shared access by index, bulk copying, filling in of
 * heights and removal of parts, and builds the multipoint on top of it. Indexes are checked with
 * IsWithin before vertices are read or replaced, and kernel work that may throw goes through
 * CallKernel. A multipoint treats its points as its parts, so most of its collection methods lead
 * back to the shared ones.
 */
#include "morvath/components/geometry/shapes/vertex_object.h"

#include <algorithm>

#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/geometry/point.h"
#include "morvath/platform/frondel/algorithms/reshaping.h"

namespace morvath {

HRESULT VertexObject::get_PointCount(int32_t* count) {
  return Answer(count, Vertices().get_point_count());
}

HRESULT VertexObject::get_Point(int32_t index, IPoint** point) {
  RETURN_IF_FAILED(ClearOut(point));
  if (!IsWithin(index, 1, Vertices().get_point_count())) return E_INVALIDARG;
  return HandOut(Vertices().get_point_by_val(index), point);
}

HRESULT VertexObject::UpdatePoint(int32_t index, IPoint* point) {
  if (!IsWithin(index, 1, Vertices().get_point_count())) return E_INVALIDARG;
  // The whole vertex is replaced, not only its XY.
  return CallKernel([&] { EditVertices().set_vertex(index, VertexOf(point)); });
}

HRESULT VertexObject::AddPoint(IPoint* point) {
  return CallKernel([&] { EditVertices().add_vertex(VertexOf(point)); });
}

HRESULT VertexObject::QueryWKSPoints(int32_t index, std::span<WKSPoint> points) {
  // The span's length is the number of points wanted, and the whole stretch must exist; nothing is
  // copied in part.
  if (!IsWithin(index, std::ssize(points), Vertices().get_point_count())) return E_INVALIDARG;
  std::ranges::transform(Vertices().xy().subspan(index, points.size()), points.begin(),
                         [](Frondel::Point_2D point) {
                           return WKSPoint{point.x, point.y};
                         });
  return S_OK;
}

HRESULT VertexObject::AddWKSPoints(std::span<const WKSPoint> points) {
  return CallKernel([&, &vertices = EditVertices()] {
    // Only XY is given, so the new vertices bring no Z of their own.
    for (const auto [x, y] : points) vertices.add_vertex({{x, y}});
  });
}

HRESULT VertexObject::SetWKSPointZs(std::span<const WKSPointZ> points) {
  // Z is switched on before the vertices go in, so that there is a place for their heights. The
  // old vertices are then dropped: this sets and does not append.
  RETURN_IF_FAILED(put_ZAware(VARIANT_TRUE));
  return CallKernel([&, &vertices = EditVertices()] {
    vertices.set_empty();
    for (const auto [x, y, z] : points) vertices.add_vertex({{x, y}, z});
  });
}

HRESULT VertexObject::CalculateNonSimpleZs() {
  return CallKernel([&] {
    auto* paths = dynamic_cast<Frondel::Multi_path*>(&EditKernel());
    // A geometry without paths, such as a multipoint, has no neighbours to interpolate between;
    // the null pointer ends the loop at once.
    for (int32_t path = 0; paths && path < paths->get_path_count(); ++path) {
      interpolate_missing(*paths, path, paths->edit_z());
    }
  });
}

HRESULT VertexObject::SetNonSimpleZs(double z) {
  // NaN marks a missing height and is unequal even to itself, so a plain comparison would not find
  // it.
  const auto isMissing = [](double value) { return std::isnan(value); };
  return CallKernel([&] { std::ranges::replace_if(EditVertices().edit_z(), isMissing, z); });
}

HRESULT VertexObject::SetConstantZ(double z) {
  // Overwrites every height, whereas SetNonSimpleZs fills in only the missing ones.
  return CallKernel([&] { std::ranges::fill(EditVertices().edit_z(), z); });
}

HRESULT VertexObject::RemoveParts(int32_t index, int32_t count) {
  auto& parts = static_cast<Frondel::Multi_part_geometry&>(EditKernel());
  // Parts go from the last to the first, as each removal moves the later ones down. Index 1 and
  // count 2 remove part 2 and then part 1.
  if (!IsWithin(index, count, parts.get_path_count())) return E_INVALIDARG;
  while (count > 0) parts.remove_path(index + --count);
  return S_OK;
}

namespace {

class MultipointObject final
    : public Implements<GeometryOf<VertexObject, IMultipoint, Frondel::Multi_point>,
                        IGeometryCollection> {
 public:
  MultipointObject() : Implements(qeltGeometryMultipoint) {}

  HRESULT get_GeometryCount(int32_t* count) override { return get_PointCount(count); }

  HRESULT get_Geometry(int32_t index, IGeometry** part) override {
    RETURN_IF_FAILED(ClearOut(part));
    IPointPtr point;
    RETURN_IF_FAILED(get_Point(index, &point));
    return Answer(part, point);
  }

  HRESULT AddGeometry(IGeometry* part) override {
    const IPointPtr point(part);
    // Something that is not a point is refused here, while null is passed on for AddPoint to
    // answer.
    return part && !point ? E_INVALIDARG : AddPoint(point);
  }

  HRESULT RemoveGeometries(int32_t index, int32_t count) override {
    if (!IsWithin(index, count, Read().get_point_count())) return E_INVALIDARG;
    // The second bound is exclusive: index 2 and count 3 remove points 2, 3 and 4.
    Edit().remove_vertices(index, index + count);
    return S_OK;
  }
};

const auto kRegistered = RegisterClass<MultipointObject>(kMultipointClass);

}  // namespace
}  // namespace morvath
