/*
 * Rebuilds multipaths with more or fewer vertices, and fills gaps in per-vertex values. Densifying
 * and generalizing both build a fresh polyline path by path and swap it in at the end, so the
 * input stays readable meanwhile. Generalizing may densify first to get rid of curves, then marks
 * the vertices to keep and joins them.
 */
#include "morvath/platform/frondel/algorithms/reshaping.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace morvath::QELT::Frondel {
namespace {

// A double, so that huge step counts can be compared without overflowing an integer.
constexpr double kMostVertices = 20e6;

double steps_for(const Segment& segment, double max_length, double max_deviation) {
  double steps = 1;
  if (segment.is_curve()) {
    const Envelope_2D extent = segment.get_extent();
    const double size = std::hypot(extent.width(), extent.height());
    const double deviation = max_deviation > 0 ? std::max(max_deviation, size * 1e-7) : size * 1e-4;
    steps = std::min(segment.steps_for_deviation(deviation), 1e4);
  }
  // A straight segment needs just one sample, so its step of 2 ends the loop at once. A tangent
  // length of 25 with a limit of 10 asks for 3 steps.
  if (max_length > 0) {
    // The fastest stretch of a curve sets the pace.
    for (double t = 0; t <= 1; t += segment.is_curve() ? 1.0 / 32 : 2) {
      steps = std::max(steps, std::ceil(segment.get_tangent(t).length() / max_length));
    }
  }
  return steps;
}

struct Farthest {
  size_t index = 0;
  // Below any squared distance, so a point on the line itself can still be chosen. With no point
  // between, it stays -1 and exceeds no offset.
  double sqr_distance = -1;
};

/// The point between `first` and `last` that is farthest from the line between `a` and `b`.
Farthest farthest_from(std::span<const Point_2D> points, size_t first, size_t last, Point_2D a,
                       Point_2D b) {
  Farthest farthest;
  for (size_t i = first + 1; i < last; ++i) {
    const double distance = sqr_distance_to_line(a, b, points[i]);
    if (distance > farthest.sqr_distance) farthest = {i, distance};
  }
  return farthest;
}

/// Douglas and Peucker's method, between each two neighbours of the points kept already.
void keep_what_strays(std::span<const Point_2D> points, double offset, std::vector<bool>& kept) {
  // The last point must be kept already, or the search for `last` would run off the end. Each pass
  // either keeps one more point and tries the shorter range again, or moves on to the next kept
  // one, so the loop ends without recursion.
  for (size_t first = 0; first + 1 < points.size();) {
    size_t last = first + 1;
    while (!kept[last]) ++last;
    const Farthest farthest = farthest_from(points, first, last, points[first], points[last]);
    if (farthest.sqr_distance > offset * offset) {
      kept[farthest.index] = true;
    } else {
      first = last;
    }
  }
}

std::vector<bool> vertices_to_keep(const Multi_path& paths, int32_t path, double offset) {
  const auto points = paths.path_xy(path);
  const int32_t start = paths.get_path_start(path);
  const size_t last = points.size() - 1;
  std::vector<bool> kept(points.size());
  kept.front() = kept.back() = true;
  for (size_t i = 0; paths.has_non_linear_segments() && i < last; ++i) {
    // Both ends of a curve are kept, so that `generalize` copies it whole and never draws a line
    // in its place.
    if (paths.get_segment(start + i).is_curve()) kept[i] = kept[i + 1] = true;
  }
  if (paths.is_closed_path(path)) {
    // The ends of a closed path coincide, so the line between them is a single point. In a square
    // from (0, 0) with side 10, the apex is the opposite corner, and one of the two others is then
    // kept as the farthest from that diagonal.
    const size_t apex = farthest_from(points, 0, last, points[0], points[0]).index;
    kept[apex] = kept[farthest_from(points, 0, last, points[0], points[apex]).index] = true;
  }
  keep_what_strays(points, offset, kept);
  return kept;
}

void replace(Multi_path& paths, Multi_path&& made) {
  // The assignment brings the description along, so `made` needs the right one first. A polygon
  // stays a polygon, although it takes its paths from a polyline.
  made.set_description(paths.get_description());
  paths = std::move(made);
}

}  // namespace

void densify(Multi_path& paths, double max_length, double max_deviation) {
  if (!(max_length > 0) && !paths.has_non_linear_segments()) return;

  Polyline dense;
  for (int32_t path = 0; path < paths.get_path_count(); ++path) {
    dense.start_path(paths.get_vertex(paths.get_path_start(path)));
    for (int32_t i = paths.get_path_start(path); i + 1 < paths.get_path_end(path); ++i) {
      const Segment segment = paths.get_segment(i);
      const double steps = steps_for(segment, max_length, max_deviation);
      // Negated so that a NaN count is refused too. It throws before `replace`, while `paths` is
      // still untouched.
      if (!(dense.get_point_count() + steps <= kMostVertices)) {
        throw Geometry_exception(Failure::invalid_argument, "Densifying makes too many vertices.");
      }
      // Starts at 1 because the segment's start is there already. The last quotient is exactly 1:
      // four steps give 0.25, 0.5, 0.75 and 1.
      for (double step = 1; step <= steps; ++step) dense.line_to(segment.get_vertex(step / steps));
    }
  }
  replace(paths, std::move(dense));
}

void generalize(Multi_path& paths, double max_offset, bool keep_curves) {
  if (!(max_offset > 0)) return;
  if (!keep_curves && paths.has_non_linear_segments()) {
    // Straightening takes a tenth of the offset and dropping vertices gets the rest: 5 is split
    // into 0.5 and 4.5.
    densify(paths, 0, max_offset / 10);
    max_offset -= max_offset / 10;
  }

  Polyline plain;
  for (int32_t path = 0; path < paths.get_path_count(); ++path) {
    const int32_t start = paths.get_path_start(path);
    const std::vector<bool> kept = vertices_to_keep(paths, path, max_offset);
    plain.start_path(paths.get_vertex(start));
    for (size_t i = 1; i < kept.size(); ++i) {
      if (kept[i] && kept[i - 1]) {
        plain.add_segment(paths.get_segment(start + i - 1), false);
      } else if (kept[i]) {
        plain.line_to(paths.get_vertex(start + i));
      }
    }
  }
  replace(paths, std::move(plain));
}

void interpolate_missing(const Multi_path& paths, int32_t path, std::span<double> values) {
  const int32_t start = paths.get_path_start(path);
  values = values.subspan(start, paths.get_path_size(path));
  std::vector<double> along(values.size());
  for (size_t i = 1; i < along.size(); ++i) {
    along[i] = along[i - 1] + paths.get_segment(start + i - 1).calculate_length_2D();
  }

  size_t missing = 0;  // the first value after the last known one
  for (size_t known = 0; known < values.size(); ++known) {
    if (std::isnan(values[known])) continue;
    // Before the first known value there is nothing to interpolate from, so the value serves as
    // its own neighbour and the slope is 0. At unit distances, NaN, 10, NaN, NaN, 40 becomes 10,
    // 10, 20, 30, 40.
    const size_t before = missing > 0 ? missing - 1 : known;
    const double span = along[known] - along[before];
    const double slope = span > 0 ? (values[known] - values[before]) / span : 0;
    for (; missing < known; ++missing) {
      values[missing] = values[before] + slope * (along[missing] - along[before]);
    }
    ++missing;
  }
  // If no value is known, `missing` is still 0 and the NaN stay.
  if (missing > 0) std::ranges::fill(values.subspan(missing), double{values[missing - 1]});
}

}  // namespace morvath::QELT::Frondel
