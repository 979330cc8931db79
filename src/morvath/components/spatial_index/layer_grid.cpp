#include "morvath/components/spatial_index/layer_grid.h"

#include <algorithm>
#include <cmath>

namespace morvath {

namespace {

// A cell this many times the typical feature of its level holds most of them in one to four
// cells; a feature larger than a cell of its level by this factor goes one level up.
constexpr double kCellFactor = 3;
constexpr double kOutlierFactor = 10;

double Median(const std::vector<double>& sorted, size_t begin) {
  const size_t count = sorted.size() - begin;
  const size_t middle = begin + count / 2;
  return count % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

}  // namespace

void LayerGrid::ApplyEnvelope(double xMin, double yMin, double xMax, double yMax) {
  const double size = std::max(xMax - xMin, yMax - yMin);
  if (!std::isfinite(size) || size < 0) return;
  sizes_.push_back(size);
  sorted_ = false;
}

void LayerGrid::RemoveRightHandOutlier() {
  if (sizes_.size() < 2) return;
  if (!sorted_) std::sort(sizes_.begin(), sizes_.end());
  sorted_ = true;
  if (sizes_.back() > kOutlierFactor * Median(sizes_, 0)) sizes_.pop_back();
}

std::array<double, 3> LayerGrid::GridSizes() const {
  std::array<double, 3> grids = {0, 0, 0};
  if (sizes_.empty()) return grids;
  if (!sorted_) std::sort(sizes_.begin(), sizes_.end());
  sorted_ = true;
  size_t begin = 0;
  for (double& grid : grids) {
    const double typical = Median(sizes_, begin);
    grid = std::max(kCellFactor * typical, resolution_);
    if (resolution_ > 0) grid = std::ceil(grid / resolution_) * resolution_;
    if (grid <= 0) grid = resolution_ > 0 ? resolution_ : 1;
    // The features that would each cover many cells of this level make up the next one.
    begin = std::upper_bound(sizes_.begin(), sizes_.end(), kCellFactor * grid) - sizes_.begin();
    if (begin == sizes_.size()) break;
  }
  return grids;
}

}  // namespace morvath
