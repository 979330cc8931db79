#include "morvath/quality/features/feature_graph.h"

#include <algorithm>

namespace morvath {
namespace {

using Visited = std::unordered_set<VettorFeature, VettorFeatureHash>;

}  // namespace

VettorFeatureGraph::VettorFeatureGraph(
    const std::vector<std::pair<VettorFeature*, VettorFeature*>>* pairs) {
  if (!pairs) return;
  for (const auto& [a, b] : *pairs) {
    if (!a || !b) continue;  // half a pair connects nothing
    neighbours_[*a].insert(*b);
    neighbours_[*b].insert(*a);
  }
}

std::vector<std::pair<VettorFeature, VettorFeatureCollection>> VettorFeatureGraph::TraverseGraph(
    int64_t classId) {
  struct Frame {
    const VettorFeature* feature;
    Neighbours::const_iterator next;
    Neighbours::const_iterator end;
  };
  std::vector<std::pair<VettorFeature, VettorFeatureCollection>> groups;
  Visited visited;
  std::vector<Frame> stack;
  VettorFeatureCollection group;
  // Each feature enters the group after all the neighbours that it reaches first: the same order
  // as a recursive walk that adds a feature once it has visited its neighbours.
  const auto enter = [&](const VettorFeature& feature) {
    const auto found = neighbours_.find(feature);
    if (found == neighbours_.end()) {
      group.AddFeature(&feature);
      return;
    }
    if (!visited.insert(feature).second) return;
    stack.push_back({&found->first, found->second.begin(), found->second.end()});
  };

  for (const auto& [start, unused] : neighbours_) {
    enter(start);
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (top.next == top.end) {
        group.AddFeature(top.feature);
        stack.pop_back();
        continue;
      }
      enter(*top.next++);
    }
    if (group.features.empty()) continue;
    const auto representative = std::ranges::find_if(group.features, [&](const auto& feature) {
      return classId == -1 || static_cast<int64_t>(feature->classId) == classId;
    });
    if (representative != group.features.end()) groups.emplace_back(**representative, group);
    group = VettorFeatureCollection();
  }
  return groups;
}

}  // namespace morvath
