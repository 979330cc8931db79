#pragma once

// Places on a multipath by its measures. Measures change evenly along each segment, as Z does; a
// segment with a missing measure at either end has none. These functions throw for an empty
// multipath.

#include <vector>

#include "morvath/platform/frondel/multi_path.h"

namespace morvath::QELT::Frondel {

/// The positions (planar distances from the start, as in positions.h) of the places that have the
/// measure, in order: the places that `points_at_measure` gives.
std::vector<double> positions_at_measure(const Multi_path& paths, double measure);

/// The stretches whose measures lie between the two, in either order, each kept where it is along
/// the paths; one path for each run that the measures do not leave. Empty when none is.
Polyline cut_between_measures(const Multi_path& paths, double from_measure, double to_measure);

}  // namespace morvath::QELT::Frondel
