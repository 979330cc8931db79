#pragma once

#include <array>
#include <vector>

namespace morvath {

/// Collects the sizes of features and estimates the cell sizes of up to three levels of a spatial
/// grid for them. A level holds the features that are too large for the one below it, so that
/// each feature falls into a few cells of its own level.
class LayerGrid {
 public:
  /// `units` are the coordinate units per map unit; a cell is at least one unit.
  explicit LayerGrid(double units) : resolution_(units > 0 ? 1 / units : 0) {}

  /// A feature's extent.
  void ApplyEnvelope(double xMin, double yMin, double xMax, double yMax);
  /// Forgets the largest feature when it is more than ten times as large as the median one, so
  /// that one huge feature does not bring in a level of its own.
  void RemoveRightHandOutlier();
  /// The cell sizes from the finest level up; 0 for a level that is not needed. All are 0 before
  /// any feature was applied.
  std::array<double, 3> GridSizes() const;

 private:
  double resolution_;
  /// The larger side of each feature, sorted when needed.
  mutable std::vector<double> sizes_;
  mutable bool sorted_ = true;
};

}  // namespace morvath
