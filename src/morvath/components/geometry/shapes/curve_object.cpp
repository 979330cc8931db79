/*
 * Does the work on kernel paths that `CurveOf` needs for its ends, positions and closedness, and
 * fills the caller's point objects with the results. The functions keep no state.
 */
#include "morvath/components/geometry/shapes/curve_object.h"

namespace morvath::curves {

using Frondel::Multi_path;

Frondel::Point EndOf(const Multi_path& paths, End end) {
  if (paths.is_empty()) return {{}, paths.get_description()};
  return paths.get_point_by_val(end == End::kFrom ? 0 : paths.get_point_count() - 1);
}

void MoveEnd(Multi_path& paths, End end, IPoint* point) {
  const Frondel::Vertex& vertex = VertexOf(point);
  // Empty paths have no end to move, so both ends start at the point, as a segment without length.
  if (paths.is_empty()) return paths.add_segment({vertex, vertex}, true);

  const int32_t path = end == End::kFrom ? 0 : paths.get_path_count() - 1;
  const bool movesBoth = paths.get_dimension() == 2 && paths.is_closed_path(path);
  if (movesBoth || end == End::kFrom) paths.set_vertex(paths.get_path_start(path), vertex);
  // The path's end index is one past its last vertex: with paths of 3 and 4 vertices, the last
  // vertex is 7 - 1 = 6.
  if (movesBoth || end == End::kTo) paths.set_vertex(paths.get_path_end(path) - 1, vertex);
}

bool AreClosed(const Multi_path& paths) {
  for (int32_t path = 0; path < paths.get_path_count(); ++path) {
    if (!paths.is_closed_path(path)) return false;
  }
  // Empty paths pass the loop untested, and count as not closed.
  return !paths.is_empty();
}

double DistanceOf(const Multi_path& paths, double position, bool asRatio) {
  if (!std::isfinite(position)) throw ResultException(E_INVALIDARG);
  // A ratio of 0.25 on a length of 80 gives 20.
  return asRatio ? position * paths.calculate_length_2D() : position;
}

void WriteVertex(const Multi_path& paths, const Frondel::Vertex& vertex,
                 ISpatialReference* reference, IPoint* point) {
  const IKernelGeometryPtr target(point);
  if (!target) throw ResultException(point ? E_INVALIDARG : E_POINTER);
  ThrowIfFailed(target->AssignKernel(Frondel::Point(vertex, paths.get_description())));
  ThrowIfFailed(point->putref_SpatialReference(reference));
}

}  // namespace morvath::curves
