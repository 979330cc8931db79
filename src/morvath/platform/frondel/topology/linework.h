#pragma once

#include <cstdint>
#include <span>

#include "morvath/platform/frondel/multi_path.h"

namespace morvath::QELT::Frondel {

/// A geometry as the planar operators see it: finite points, straight paths or closed straight
/// rings. An envelope is its rectangle, a multipatch its footprint, and whatever has shrunk to a
/// line or a point is that. Throws for a path with a coordinate that is not finite.
class Linework {
 public:
  /// The geometry must outlive this and stay as it is. Curves are followed to half the tolerance.
  Linework(const Geometry& geometry, double tolerance);
  /// Keeps the geometry, which needs none of the changes above.
  explicit Linework(Smart_ptr<const Geometry> plain);

  const Geometry& geometry() const { return *geometry_; }
  int dimension() const { return dimension_; }
  bool is_empty() const { return xy_.empty(); }
  const Envelope_2D& extent() const { return extent_; }
  std::span<const Point_2D> xy() const { return xy_; }
  Vertex vertex(int32_t index) const;
  /// Null for points.
  const Multi_path* paths() const {
    return dimension_ > 0 ? static_cast<const Multi_path*>(geometry_) : nullptr;
  }

  /// Calls `visit(index, from, to)` for each vertex with the edge that starts there, until it
  /// answers true, and answers whether it did. The edge of a point, and of the last vertex of a
  /// path, has no length.
  template <class Visit>
  bool any_edge(Visit visit) const {
    const Multi_path* lines = paths();
    for (int32_t i = 0, path = 0, count = static_cast<int32_t>(xy_.size()); i < count; ++i) {
      const bool ends = !lines || i + 1 == lines->get_path_end(path);
      path += ends;
      if (visit(i, xy_[i], xy_[ends ? i : i + 1])) return true;
    }
    return false;
  }

 private:
  void look_at(const Geometry& geometry);
  void keep(Smart_ptr<const Geometry> geometry);

  Smart_ptr<const Geometry> kept_;
  const Geometry* geometry_ = nullptr;
  std::span<const Point_2D> xy_;
  Envelope_2D extent_;
  int dimension_ = 0;
};

}  // namespace morvath::QELT::Frondel
