#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "morvath/quality/features/feature_collection.h"

namespace morvath {

/// An undirected graph over staged features, walked to group the features that are connected to
/// each other. It keeps copies of the features given to it, told apart by their identity.
class VettorFeatureGraph {
 public:
  VettorFeatureGraph() = default;
  /// Makes each feature of a pair the neighbour of the other, in the order of the pairs. A feature
  /// paired with itself is its own neighbour, which changes nothing in the walk. A pair with a null
  /// feature is passed over.
  explicit VettorFeatureGraph(const std::vector<std::pair<VettorFeature*, VettorFeature*>>* pairs);

  /// One entry for each group of connected features that holds a feature of the class (any class
  /// for -1): a copy of the first such feature of the group, and the group. Each feature is in one
  /// group, where its neighbours come before it. The walk keeps its own stack, so a long chain of
  /// features takes no more of the thread's stack than a short one.
  std::vector<std::pair<VettorFeature, VettorFeatureCollection>> TraverseGraph(int64_t classId);

 private:
  using Neighbours = std::unordered_set<VettorFeature, VettorFeatureHash>;

  std::unordered_map<VettorFeature, Neighbours, VettorFeatureHash> neighbours_;
};

}  // namespace morvath
