#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "morvath/platform/frondel/coordinates.h"

namespace morvath::QELT::Frondel {

/// The numbers are those of the shape buffer.
enum class Segment_type : int32_t { circular_arc = 1, line = 2, bezier = 4, elliptic_arc = 5 };

/// What bends a segment between its two ends.
struct Curve {
  static constexpr uint32_t kCounterClockwise = 1;

  Segment_type type = Segment_type::line;
  /// A circular arc: a point on it. A cubic Bezier curve: its two control points. An elliptic arc:
  /// the centre, the angle of the major axis, half its length, and the ratio of the minor to it.
  std::array<double, 5> values{};
  /// Which way round an elliptic arc runs, or a circular one whose ends meet.
  uint32_t flags = 0;

  bool operator==(const Curve&) const = default;

  static Curve circular_arc(Point_2D through, bool counter_clockwise = false);
  static Curve bezier(Point_2D first, Point_2D second);
  static Curve elliptic_arc(Point_2D center, double rotation, double semi_major, double ratio,
                            bool counter_clockwise);

  Point_2D point(int index) const { return {values[2 * index], values[2 * index + 1]}; }
};

/// A piece of a circle or an ellipse: `center + u cos(a) + v sin(a)`, for `a` from `start` over
/// `sweep`. `v` is to the left of `u`, so a positive sweep is counter-clockwise.
struct Arc {
  Point_2D center;
  Point_2D u;
  Point_2D v;
  double start = 0;
  double sweep = 0;

  Point_2D at_angle(double a) const { return center + u * std::cos(a) + v * std::sin(a); }
};

/// A line or a curve between two vertices. The parameter `t` runs from 0 at the start to 1 at the
/// end; Z and M change evenly with it. An arc too flat to have a centre behaves as a line.
class Segment {
 public:
  Segment() = default;
  Segment(const Vertex& start, const Vertex& end, const Curve& curve = {});

  const Vertex& get_start() const { return start_; }
  const Vertex& get_end() const { return end_; }
  Point_2D get_start_xy() const { return start_.xy; }
  Point_2D get_end_xy() const { return end_.xy; }
  Point_3D get_start_xyz() const { return start_.xyz(); }
  Point_3D get_end_xyz() const { return end_.xyz(); }
  const Curve& get_curve() const { return curve_; }
  bool is_curve() const { return curve_.type != Segment_type::line; }
  /// Of a circular or elliptic arc.
  const std::optional<Arc>& get_arc() const { return arc_; }

  Point_2D get_xy(double t) const;
  Vertex get_vertex(double t) const;
  /// The derivative of `get_xy`.
  Point_2D get_tangent(double t) const;

  double calculate_length_2D() const { return t_to_length(1); }
  double t_to_length(double t) const;
  /// Beyond the ends a line or a circular arc goes on; other curves stop.
  double length_to_t(double length) const;
  /// The parameter of the place nearest to a point.
  double get_closest_t(Point_2D point) const;

  Envelope_2D get_extent() const;
  /// The area between the curve and its chord, positive where the curve is on the chord's left.
  double calculate_bulge_area() const;
  /// Into how many even steps of `t` to cut the curve for the chords to stray no further from it.
  double steps_for_deviation(double deviation) const;

  /// The piece between two parameters, `from` not above `to`.
  Segment cut(double from, double to) const;
  Segment reversed() const;
  /// A circular arc becomes an elliptic one where it must.
  Segment transformed(const Transformation_2D& transformation) const;

 private:
  bool is_bezier() const { return curve_.type == Segment_type::bezier; }
  /// Whether equal steps of `t` are equally long.
  bool is_uniform() const;

  Vertex start_;
  Vertex end_;
  Curve curve_;
  std::optional<Arc> arc_;
};

class Line : public Segment {
 public:
  Line() = default;
  Line(const Vertex& start, const Vertex& end) : Segment(start, end) {}
  /// The chord of any segment.
  explicit Line(const Segment& segment) : Line(segment.get_start(), segment.get_end()) {}
};

}  // namespace morvath::QELT::Frondel
