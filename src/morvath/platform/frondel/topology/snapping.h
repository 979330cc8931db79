#pragma once

#include <optional>

#include "morvath/platform/frondel/topology/edge_index.h"

// GEOS computes exactly, so a tolerance is honoured before it is asked: what lies within the
// tolerance is made to coincide. In each function `index` is that of `first`.

namespace morvath::QELT::Frondel {

/// Whether a vertex of either is within the tolerance of the other.
bool comes_near(const Edge_index& index, const Linework& second, double tolerance);

/// Each is set only when it differs from what was given.
struct Snapped {
  std::optional<Linework> first;
  std::optional<Linework> second;
};

/// Moves vertices of `second` onto near vertices of `first`, and puts each vertex that is
/// near an edge of the other geometry into that edge.
Snapped snap_together(const Linework& first, const Edge_index& index, const Linework& second,
                      double tolerance);

}  // namespace morvath::QELT::Frondel
