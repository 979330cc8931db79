#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "morvath/platform/frondel/geometry.h"

namespace morvath::QELT::Frondel {

/// A sequence of geometries that is read once.
class Geometry_cursor {
 public:
  virtual ~Geometry_cursor() = default;

  /// Empty at the end.
  virtual Smart_ptr<Geometry> next() = 0;
  /// The id of the geometry handed out last; -1 before the first.
  virtual int64_t get_geometry_ID() const = 0;
};

/// A cursor over geometries in memory, none of them null. Their ids are their positions.
class Simple_geometry_cursor final : public Geometry_cursor {
 public:
  explicit Simple_geometry_cursor(Smart_ptr<Geometry> geometry)
      : geometries_{std::move(geometry)} {}
  explicit Simple_geometry_cursor(std::vector<Smart_ptr<Geometry>> geometries)
      : geometries_(std::move(geometries)) {}

  Smart_ptr<Geometry> next() override {
    return taken_ < geometries_.size() ? geometries_[taken_++] : nullptr;
  }
  int64_t get_geometry_ID() const override { return static_cast<int64_t>(taken_) - 1; }

 private:
  std::vector<Smart_ptr<Geometry>> geometries_;
  size_t taken_ = 0;
};

}  // namespace morvath::QELT::Frondel
