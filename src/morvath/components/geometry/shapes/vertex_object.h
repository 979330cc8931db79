#pragma once

#include "morvath/components/geometry/shapes/geometry_object.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/platform/frondel/multi_vertex.h"

namespace morvath {

/// A geometry whose kernel is one of many vertices.
class VertexObject : public Implements<GeometryObject, IPointCollection, IZValues> {
 public:
  HRESULT get_PointCount(int32_t* count) override;
  HRESULT get_Point(int32_t index, IPoint** point) override;
  HRESULT UpdatePoint(int32_t index, IPoint* point) override;
  HRESULT AddPoint(IPoint* point) override;
  HRESULT QueryWKSPoints(int32_t index, std::span<WKSPoint> points) override;
  HRESULT AddWKSPoints(std::span<const WKSPoint> points) override;
  HRESULT SetWKSPointZs(std::span<const WKSPointZ> points) override;

  HRESULT CalculateNonSimpleZs() override;
  HRESULT SetNonSimpleZs(double z) override;
  HRESULT SetConstantZ(double z) override;

 protected:
  using Implements::Implements;

  /// Removes `count` parts from `index` on. The kernel is one of parts.
  HRESULT RemoveParts(int32_t index, int32_t count);

 private:
  const Frondel::Multi_vertex_geometry& Vertices() const {
    return static_cast<const Frondel::Multi_vertex_geometry&>(Kernel());
  }
  Frondel::Multi_vertex_geometry& EditVertices() {
    return static_cast<Frondel::Multi_vertex_geometry&>(EditKernel());
  }
};

/// Whether `count` items from `index` on lie among `size`.
inline bool IsWithin(int64_t index, int64_t count, int32_t size) {
  return index >= 0 && count >= 0 && index + count <= size;
}

}  // namespace morvath
