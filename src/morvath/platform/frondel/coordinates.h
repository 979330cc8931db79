#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "morvath/platform/frondel/frondel.h"

namespace morvath::QELT::Frondel {

/// A value that is not there.
inline constexpr double kNaN = __builtin_nan("1");

/// Equality under which one missing value equals another.
inline bool same_value(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

/// A place in the plane, or the way from one place to another.
struct Point_2D {
  double x = kNaN;
  double y = kNaN;

  bool operator==(const Point_2D&) const = default;
  Point_2D operator+(Point_2D other) const { return {x + other.x, y + other.y}; }
  Point_2D operator-(Point_2D other) const { return {x - other.x, y - other.y}; }
  Point_2D operator*(double factor) const { return {x * factor, y * factor}; }

  double dot(Point_2D other) const { return x * other.x + y * other.y; }
  /// Positive when `other` points to the left of this.
  double cross(Point_2D other) const { return x * other.y - y * other.x; }
  double length() const { return std::sqrt(dot(*this)); }
  double angle() const { return std::atan2(y, x); }
  /// Turned a quarter counter-clockwise.
  Point_2D left() const { return {-y, x}; }
  bool is_finite() const { return std::isfinite(x) && std::isfinite(y); }

  static Point_2D at_angle(double angle) { return {std::cos(angle), std::sin(angle)}; }
  static double sqr_distance(Point_2D a, Point_2D b) { return (a - b).dot(a - b); }
  static double distance(Point_2D a, Point_2D b) { return (a - b).length(); }
};

/// How far along the line from `a` to `b`, from 0 to 1, it comes nearest to `point`.
inline double nearest_on_line(Point_2D a, Point_2D b, Point_2D point) {
  const Point_2D way = b - a;
  const double squared = way.dot(way);
  return squared > 0 ? std::clamp((point - a).dot(way) / squared, 0.0, 1.0) : 0;
}

inline double sqr_distance_to_line(Point_2D a, Point_2D b, Point_2D point) {
  return Point_2D::sqr_distance((b - a) * nearest_on_line(a, b, point), point - a);
}

struct Point_3D {
  double x = kNaN;
  double y = kNaN;
  double z = kNaN;

  /// Two points that both lack a Z are compared in the plane.
  static bool is_equal(const Point_3D& a, const Point_3D& b, double xy_tolerance,
                       double z_tolerance) {
    return Point_2D::distance({a.x, a.y}, {b.x, b.y}) <= xy_tolerance &&
           (same_value(a.z, b.z) || std::abs(a.z - b.z) <= z_tolerance);
  }
};

/// A place with all that a geometry can hold about it.
struct Vertex {
  Point_2D xy;
  double z = kNaN;
  double m = kNaN;
  int32_t id = 0;

  Point_3D xyz() const { return {xy.x, xy.y, z}; }
};

/// A range of values. It starts empty, and NaN never enters it.
struct Interval {
  double min = kNaN;
  double max = kNaN;

  bool is_empty() const { return std::isnan(min); }
  void merge(double value) {
    if (std::isnan(value)) return;
    if (!(value >= min)) min = value;
    if (!(value <= max)) max = value;
  }

  static Interval of(std::span<const double> values) {
    Interval range;
    for (const double value : values) range.merge(value);
    return range;
  }
};

/// A rectangle. It starts empty; an empty one meets and holds nothing.
struct Envelope_2D {
  double xmin = kNaN;
  double ymin = kNaN;
  double xmax = kNaN;
  double ymax = kNaN;

  bool is_empty() const { return std::isnan(xmin); }
  double width() const { return xmax - xmin; }
  double height() const { return ymax - ymin; }
  Point_2D center() const { return {(xmin + xmax) / 2, (ymin + ymax) / 2}; }

  void merge(Point_2D point) { merge({point.x, point.y, point.x, point.y}); }
  void merge(const Envelope_2D& other) {
    if (std::isnan(other.xmin) || std::isnan(other.ymin)) return;
    if (!(other.xmin >= xmin)) xmin = other.xmin;
    if (!(other.ymin >= ymin)) ymin = other.ymin;
    if (!(other.xmax <= xmax)) xmax = other.xmax;
    if (!(other.ymax <= ymax)) ymax = other.ymax;
  }

  Envelope_2D inflated(double margin) const {
    return {xmin - margin, ymin - margin, xmax + margin, ymax + margin};
  }
  bool intersects(const Envelope_2D& other) const {
    return xmin <= other.xmax && other.xmin <= xmax && ymin <= other.ymax && other.ymin <= ymax;
  }
  bool contains(const Envelope_2D& other) const {
    return xmin <= other.xmin && other.xmax <= xmax && ymin <= other.ymin && other.ymax <= ymax;
  }

  static Envelope_2D of(Point_2D a, Point_2D b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  }
  static Envelope_2D of(std::span<const Point_2D> points) {
    Envelope_2D box;
    for (const Point_2D point : points) box.merge(point);
    return box;
  }
};

/// An affine mapping, given by where it takes the two unit vectors and the origin.
struct Transformation_2D {
  Point_2D x_axis{1, 0};
  Point_2D y_axis{0, 1};
  Point_2D offset{0, 0};

  static Transformation_2D shift(Point_2D way) { return {{1, 0}, {0, 1}, way}; }
  static Transformation_2D scale(double sx, double sy) { return {{sx, 0}, {0, sy}}; }
  static Transformation_2D rotation(double angle) {
    return {Point_2D::at_angle(angle), Point_2D::at_angle(angle).left()};
  }

  Point_2D apply(Point_2D point) const { return apply_to_vector(point) + offset; }
  Point_2D apply_to_vector(Point_2D way) const { return x_axis * way.x + y_axis * way.y; }

  /// Negative when the mapping mirrors.
  double determinant() const { return x_axis.cross(y_axis); }
  /// Whether circles stay circles.
  bool is_conformal() const {
    const Point_2D upright = determinant() < 0 ? x_axis.left() * -1 : x_axis.left();
    return Point_2D::distance(upright, y_axis) <= 1e-12 * x_axis.length();
  }

  /// This mapping followed by `next`.
  Transformation_2D then(const Transformation_2D& next) const {
    return {next.apply_to_vector(x_axis), next.apply_to_vector(y_axis), next.apply(offset)};
  }
  /// The same turning and stretching, with `pivot` in place of the origin.
  Transformation_2D about(Point_2D pivot) const {
    return shift(pivot * -1).then(*this).then(shift(pivot));
  }
  Transformation_2D inverse() const {
    const double factor = 1 / determinant();
    if (!std::isfinite(factor)) {
      throw Geometry_exception(Failure::invalid_argument, "The transformation has no inverse.");
    }
    Transformation_2D back{Point_2D{y_axis.y, -x_axis.y} * factor,
                           Point_2D{-y_axis.x, x_axis.x} * factor};
    back.offset = back.apply_to_vector(offset) * -1;
    return back;
  }
};

}  // namespace morvath::QELT::Frondel
