/*
 * Evaluates, measures, cuts and transforms one segment of a path, be it a line, an arc or a cubic
 * Bezier curve, by a parameter t that runs from 0 to 1. The constructor resolves either type of
 * arc into a centre, two half axes, a start angle and a signed sweep, and the other methods work
 * from that form. An arc that cannot be resolved has no such form and is treated as the straight
 * line between its ends. Methods that change a segment return a new one, so the arc is always
 * resolved again from the new ends.
 */
#include "morvath/platform/frondel/segment.h"

#include <algorithm>
#include <numbers>

namespace morvath::QELT::Frondel {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTurn = 2 * kPi;

/// The angle brought into [0, 2 pi).
double within_turn(double angle) { return angle - kTurn * std::floor(angle / kTurn); }

/// The arc on the ellipse from one place to the other; all the way round when they are one.
Arc arc_between(Point_2D center, Point_2D u, Point_2D v, Point_2D from, Point_2D to,
                bool counter_clockwise) {
  // Dividing by the squared half axes gives the parameter angle, not the angle seen from the
  // centre. With half axes 2 and 1, the point (1.414, 0.707) is at 45 degrees, though seen at
  // 26.6. This needs u and v to be perpendicular.
  const auto angle_of = [&](Point_2D point) {
    return std::atan2((point - center).dot(v) / v.dot(v), (point - center).dot(u) / u.dot(u));
  };
  const double start = angle_of(from);
  const double sign = counter_clockwise ? 1 : -1;
  // The sweep is measured in the direction of travel, then signed: from 0 to 90 degrees clockwise
  // it is -270. Equal ends would give 0, hence the separate case for a full turn.
  const double sweep = from == to ? kTurn : within_turn(sign * (angle_of(to) - start));
  return {center, u, v, start, sign * sweep};
}

std::optional<Arc> circular_arc_of(Point_2D from, const Curve& curve, Point_2D to) {
  const Point_2D a = curve.point(0) - from;
  const Point_2D b = to - from;
  // When the ends coincide, the through point lies opposite them, the centre is halfway, and only
  // the flag can tell the direction. Otherwise the three points decide it and the flag is ignored.
  Point_2D to_center = a * 0.5;
  bool counter_clockwise = curve.flags & Curve::kCounterClockwise;
  if (from != to) {
    const double turn = a.cross(b);
    // The bound is relative, so it does not depend on scale. Points nearly in line, a through
    // point equal to an end, and NaN all fail it.
    if (!(std::abs(turn) > 1e-9 * a.length() * b.length())) return std::nullopt;
    // The centre of the circle through three points, relative to the first. For (0, 0), (1, 1) and
    // (2, 0), turn is -2 and the result is (1, 0), run clockwise.
    to_center = (a * b.dot(b) - b * a.dot(a)).left() * (0.5 / turn);
    counter_clockwise = turn > 0;
  }
  const double radius = to_center.length();
  // arc_between divides by the squared radius, so it must neither vanish nor overflow.
  if (!std::isnormal(radius * radius)) return std::nullopt;
  return arc_between(from + to_center, {radius, 0}, {0, radius}, from, to, counter_clockwise);
}

std::optional<Arc> elliptic_arc_of(Point_2D from, const Curve& curve, Point_2D to) {
  const Point_2D u = Point_2D::at_angle(curve.values[2]) * curve.values[3];
  // The absolute ratio keeps v to the left of u, so that growing angles run counter-clockwise.
  const Point_2D v = u.left() * std::abs(curve.values[4]);
  if (!std::isnormal(u.dot(u)) || !std::isnormal(v.dot(v))) return std::nullopt;
  return arc_between(curve.point(0), u, v, from, to, curve.flags & Curve::kCounterClockwise);
}

/// The ellipse that has two conjugate half diameters.
Curve ellipse_of(Point_2D center, Point_2D u, Point_2D v, bool counter_clockwise) {
  // The angle at which u cos + v sin is longest. For u = (1, 0) and v = (1, 1) it is 58.3 degrees,
  // which gives a half axis of 1.618 and a ratio of 0.382.
  const double phase = std::atan2(2 * u.dot(v), u.dot(u) - v.dot(v)) / 2;
  const Point_2D major = u * std::cos(phase) + v * std::sin(phase);
  // Conjugate pairs of one ellipse share the same cross product, which equals the product of the
  // half axes.
  const double ratio = std::abs(u.cross(v)) / major.dot(major);
  if (!(ratio > 0)) return {};
  return Curve::elliptic_arc(center, major.angle(), major.length(), ratio, counter_clockwise);
}

/// The integral of `f` from 0 to `to`, by five-point Gauss-Legendre rules on even pieces.
template <class Function>
double integrate(Function f, double to, int pieces) {
  static constexpr std::array<std::array<double, 2>, 5> kRule{
      {{0, 0.5688888888888889},
       {-0.5384693101056831, 0.4786286704993665},
       {0.5384693101056831, 0.4786286704993665},
       {-0.9061798459386640, 0.2369268850561891},
       {0.9061798459386640, 0.2369268850561891}}};
  const double half = to / pieces / 2;
  double sum = 0;
  for (int piece = 0; piece < pieces; ++piece) {
    // Each piece is 2 * half wide, and its middle is at half * (2 * piece + 1); the nodes lie on
    // both sides of that.
    for (const auto& [node, weight] : kRule) sum += weight * f(half * (2 * piece + 1 + node));
  }
  return sum * half;
}

/// Where a rising function passes zero; `low` or `high` when it does not between them.
template <class Function>
double find_root(Function f, double low, double high) {
  if (f(low) >= 0) return low;
  if (f(high) <= 0) return high;
  // From a range of 1, 52 halvings come down to about the spacing of doubles near 1.
  for (int step = 0; step < 52; ++step) {
    const double middle = (low + high) / 2;
    (f(middle) < 0 ? low : high) = middle;
  }
  return (low + high) / 2;
}

/// The parameters at which one coordinate of a cubic Bezier curve turns back; NaN for none.
std::array<double, 2> bezier_turns(double p0, double p1, double p2, double p3) {
  const double a = p3 - 3 * p2 + 3 * p1 - p0;
  const double b = 2 * (p2 - 2 * p1 + p0);
  const double c = p1 - p0;
  // Adding terms of like sign avoids cancellation, and c / q still works when a is 0: for 0, 1, 1,
  // 0 it gives 1 / 2. A negative root makes both results NaN.
  const double q = -(b + std::copysign(std::sqrt(b * b - 4 * a * c), b)) / 2;
  return {a != 0 ? q / a : kNaN, q != 0 ? c / q : kNaN};
}

}  // namespace

Curve Curve::circular_arc(Point_2D through, bool counter_clockwise) {
  return {Segment_type::circular_arc,
          {through.x, through.y},
          counter_clockwise ? kCounterClockwise : 0};
}

Curve Curve::bezier(Point_2D first, Point_2D second) {
  return {Segment_type::bezier, {first.x, first.y, second.x, second.y}};
}

// The order of the values is the one that elliptic_arc_of reads back by index.
Curve Curve::elliptic_arc(Point_2D center, double rotation, double semi_major, double ratio,
                          bool counter_clockwise) {
  return {Segment_type::elliptic_arc,
          {center.x, center.y, rotation, semi_major, ratio},
          counter_clockwise ? kCounterClockwise : 0};
}

Segment::Segment(const Vertex& start, const Vertex& end, const Curve& curve)
    : start_(start), end_(end), curve_(curve) {
  if (curve.type == Segment_type::circular_arc) arc_ = circular_arc_of(start.xy, curve, end.xy);
  if (curve.type == Segment_type::elliptic_arc) arc_ = elliptic_arc_of(start.xy, curve, end.xy);
}

// Whether equal steps of t cover equal lengths, which lets the length methods do without
// integration.
bool Segment::is_uniform() const {
  return !is_bezier() && !(arc_ && curve_.type == Segment_type::elliptic_arc);
}

Point_2D Segment::get_xy(double t) const {
  // The ends are returned as stored, so that adjoining segments meet without a rounding gap.
  if (t == 0) return start_.xy;
  if (t == 1) return end_.xy;
  if (arc_) return arc_->at_angle(arc_->start + t * arc_->sweep);
  const Point_2D from = start_.xy;
  if (!is_bezier()) return from + (end_.xy - from) * t;
  const double s = 1 - t;
  // Working with offsets from the start keeps the digits of large coordinates; the weight of the
  // start itself drops out because the four weights sum to 1.
  return from + ((curve_.point(0) - from) * (3 * s * s * t) +
                 (curve_.point(1) - from) * (3 * s * t * t) + (end_.xy - from) * (t * t * t));
}

Vertex Segment::get_vertex(double t) const {
  if (t == 0) return start_;
  if (t == 1) return end_;
  return {get_xy(t), start_.z + (end_.z - start_.z) * t, start_.m + (end_.m - start_.m) * t};
}

// The derivative by t, not a unit vector: its length is the speed that t_to_length integrates. The
// signed sweep makes it point along the direction of travel.
Point_2D Segment::get_tangent(double t) const {
  if (arc_) {
    const double angle = arc_->start + t * arc_->sweep;
    return (arc_->v * std::cos(angle) - arc_->u * std::sin(angle)) * arc_->sweep;
  }
  if (!is_bezier()) return end_.xy - start_.xy;
  const double s = 1 - t;
  return (curve_.point(0) - start_.xy) * (3 * s * s) +
         (curve_.point(1) - curve_.point(0)) * (6 * s * t) +
         (end_.xy - curve_.point(1)) * (3 * t * t);
}

double Segment::t_to_length(double t) const {
  if (is_uniform()) return get_tangent(0).length() * t;
  return integrate([this](double at) { return get_tangent(at).length(); }, t, 32);
}

double Segment::length_to_t(double length) const {
  // The search keeps the result within 0 and 1, while the uniform case below lets a length beyond
  // the end give a t above 1. Each probe integrates anew, so this is costly.
  if (!is_uniform()) return find_root([&](double t) { return t_to_length(t) - length; }, 0, 1);
  const double whole = calculate_length_2D();
  return whole > 0 ? length / whole : 0;
}

double Segment::get_closest_t(Point_2D point) const {
  if (!arc_ && !is_bezier()) return nearest_on_line(start_.xy, end_.xy, point);

  constexpr int kPieces = 32;
  const auto distance = [&](double t) { return Point_2D::sqr_distance(get_xy(t), point); };
  // Half the derivative of the squared distance, which rises through zero at a minimum. One search
  // could miss the nearest of several minima, so every piece gets its own; a piece without a
  // crossing yields one of its ends, which the comparison sorts out.
  const auto slope = [&](double t) { return (get_xy(t) - point).dot(get_tangent(t)); };
  double best = distance(0) <= distance(1) ? 0 : 1;
  for (double piece = 0; piece < kPieces; ++piece) {
    const double t = find_root(slope, piece / kPieces, (piece + 1) / kPieces);
    if (distance(t) < distance(best)) best = t;
  }
  return best;
}

Envelope_2D Segment::get_extent() const {
  Envelope_2D extent = Envelope_2D::of(start_.xy, end_.xy);
  if (arc_) {
    const auto& [center, u, v, start, sweep] = *arc_;
    // The angles at which x and then y is extreme; the opposite extremes lie half a turn on.
    for (const double axis : {std::atan2(v.x, u.x), std::atan2(v.y, u.y)}) {
      for (const double angle : {axis, axis + kPi}) {
        // How far the arc travels before it reaches the angle; only extremes within the sweep
        // count.
        const double along = within_turn(sweep > 0 ? angle - start : start - angle);
        if (along < std::abs(sweep)) extent.merge(arc_->at_angle(angle));
      }
    }
  } else if (is_bezier()) {
    for (const auto axis : {&Point_2D::x, &Point_2D::y}) {
      for (const double t : bezier_turns(start_.xy.*axis, curve_.point(0).*axis,
                                         curve_.point(1).*axis, end_.xy.*axis)) {
        // NaN, which stands for no turn, fails this test as well.
        if (t > 0 && t < 1) extent.merge(get_xy(t));
      }
    }
  }
  return extent;
}

double Segment::calculate_bulge_area() const {
  // Negative for a counter-clockwise arc: half a unit circle gives (0 - pi) / 2, about -1.57. The
  // Bezier case has the same sign.
  if (arc_) return arc_->u.cross(arc_->v) * (std::sin(arc_->sweep) - arc_->sweep) / 2;
  if (!is_bezier()) return 0;
  const auto swept = [this](double t) { return get_tangent(t).cross(get_xy(t) - start_.xy); };
  // One piece is exact, as the integrand has degree five and the rule holds up to nine.
  return integrate(swept, 1, 1) / 2;
}

double Segment::steps_for_deviation(double deviation) const {
  // A chord strays by at most an eighth of the second derivative times its step squared.
  double bend = 0;
  if (arc_) {
    bend = std::max(arc_->u.length(), arc_->v.length()) * arc_->sweep * arc_->sweep;
  } else if (is_bezier()) {
    const Point_2D middle = curve_.point(1) - curve_.point(0);
    bend = 6 * std::max(Point_2D::distance(middle, curve_.point(0) - start_.xy),
                        Point_2D::distance(middle, end_.xy - curve_.point(1)));
  }
  if (!(bend > 0)) return 1;
  const double least = start_.xy == end_.xy ? 3 : 1;  // a loop must keep its area
  // The deviation must be above zero. With radius 100, a quarter turn and a deviation of 0.1, bend
  // is 246.7 and the root 17.6, so 18 steps.
  return std::max(least, std::ceil(std::sqrt(bend / (8 * deviation))));
}

Segment Segment::cut(double from, double to) const {
  if (from == 0 && to == 1) return *this;
  const Vertex first = get_vertex(from);
  const Vertex last = get_vertex(to);
  // Equal ends would make an arc run all the way round, so a vanishing piece becomes a line. The
  // whole segment has to be returned before this, or a full circle would be lost.
  if (first.xy == last.xy) return {first, last};
  if (is_bezier()) {
    const double third = (to - from) / 3;
    return {first, last,
            Curve::bezier(first.xy + get_tangent(from) * third, last.xy - get_tangent(to) * third)};
  }
  if (!arc_) return {first, last};
  // The same ellipse serves, since the sweep is taken from the new ends; a circular arc needs a
  // new through point, as the old one may lie outside the piece.
  if (curve_.type == Segment_type::elliptic_arc) return {first, last, curve_};
  return {first, last, Curve::circular_arc(get_xy((from + to) / 2), arc_->sweep > 0)};
}

Segment Segment::reversed() const {
  if (is_bezier()) return {end_, start_, Curve::bezier(curve_.point(1), curve_.point(0))};
  Curve back = curve_;
  if (is_curve()) back.flags ^= Curve::kCounterClockwise;
  return {end_, start_, back};
}

Segment Segment::transformed(const Transformation_2D& transformation) const {
  Vertex first = start_;
  Vertex last = end_;
  first.xy = transformation.apply(first.xy);
  last.xy = transformation.apply(last.xy);
  const Point_2D anchor = transformation.apply(curve_.point(0));
  if (is_bezier()) {
    return {first, last, Curve::bezier(anchor, transformation.apply(curve_.point(1)))};
  }
  if (!arc_) return {first, last};

  // A mirroring map has a negative determinant and turns the direction round.
  const bool counter_clockwise = (arc_->sweep > 0) == (transformation.determinant() > 0);
  if (curve_.type == Segment_type::circular_arc && transformation.is_conformal()) {
    return {first, last, Curve::circular_arc(anchor, counter_clockwise)};
  }
  // After a shear or an uneven scaling the mapped half axes are conjugate but no longer
  // perpendicular, so ellipse_of has to find the true ones.
  return {first, last,
          ellipse_of(transformation.apply(arc_->center), transformation.apply_to_vector(arc_->u),
                     transformation.apply_to_vector(arc_->v), counter_clockwise)};
}

}  // namespace morvath::QELT::Frondel
