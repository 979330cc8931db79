/*
 * Implements single segments as geometries of their own: lines, circular arcs, Bézier curves and
 * elliptic arcs. Each is a polyline that holds either nothing or one segment, and CanHold states
 * that rule. Construction replaces the whole content through Become, while the getters fetch the
 * segment through TheSegment, which throws when there is none. They therefore run inside the
 * kernel wrappers.
 */
#include <numbers>

#include "morvath/components/geometry/shapes/curve_object.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/geometry/segment.h"

namespace morvath {
namespace {

using Frondel::Curve;
using Frondel::Point_2D;
using Frondel::Segment;
using Frondel::Segment_type;

/// A polyline that is empty or one segment of the right type, so whatever would make it anything
/// else, such as projecting an arc, fails.
template <class Interface, qeltGeometryType kType, Segment_type kSegmentType>
class SegmentObject : public CurveOf<GeometryObject, Interface> {
 public:
  SegmentObject() : CurveOf<GeometryObject, Interface>(kType) {}

 protected:
  /// Throws while the object is empty.
  Segment TheSegment() const {
    if (this->Read().is_empty()) throw ResultException(E_FAIL);
    return this->Read().get_segment(0);
  }

  void Become(const Segment& segment) {
    // Emptying comes first, because the new segment starts a new path and a second path would
    // break CanHold.
    this->Edit().set_empty();
    this->Edit().add_segment(segment, true);
  }

 private:
  bool IsConstrained() const override { return true; }

  bool CanHold(const Frondel::Geometry& geometry) const override {
    const auto& line = static_cast<const Frondel::Polyline&>(geometry);
    if (line.is_empty()) return true;
    // Two points in one path are exactly one segment; the curve array is looked at only after this
    // has been settled.
    if (line.get_point_count() != 2 || line.get_path_count() != 1) return false;
    // A curve that has only been given its ends is straight.
    return !line.has_non_linear_segments() || line.curves()[0].curve.type == kSegmentType;
  }
};

class LineObject final : public SegmentObject<ILine, qeltGeometryLine, Segment_type::line> {
 public:
  HRESULT PutCoords(IPoint* from, IPoint* to) override {
    return CallKernel([&] { Become({VertexOf(from), VertexOf(to)}); });
  }

  HRESULT get_Angle(double* angle) override {
    // A straight line has the same tangent everywhere, so the one at its start will do.
    return AnswerFromKernel(angle, [&] { return TheSegment().get_tangent(0).angle(); });
  }
};

class CircularArcObject final
    : public Implements<
          SegmentObject<ICircularArc, qeltGeometryCircularArc, Segment_type::circular_arc>,
          IConstructCircularArc> {
 public:
  HRESULT get_Radius(double* radius) override {
    return AnswerFromKernel(radius, [&] { return TheArc().u.length(); });
  }

  HRESULT get_IsCounterClockwise(VARIANT_BOOL* counterClockwise) override {
    // The sign of the sweep carries the direction.
    return AnswerFromKernel(counterClockwise, [&] { return TheArc().sweep > 0; });
  }

  HRESULT get_CenterPoint(IPoint** center) override {
    RETURN_IF_FAILED(ClearOut(center));
    return CallKernel([&] { return HandOut(Frondel::Point({TheArc().center}, {}), center); });
  }

  HRESULT ConstructFromChordDirection(IPoint* from, double direction, VARIANT_BOOL counterClockwise,
                                      double radius, double arcLength) override {
    constexpr double kTurn = 2 * std::numbers::pi;
    const double sweep = arcLength / radius;
    // Written as a negated condition so that NaN fails it too. The small allowance lets a full
    // circle through when the division rounds slightly above one turn.
    if (!(radius > 0 && sweep > 0 && sweep <= kTurn * (1 + 1e-12) && std::isfinite(direction))) {
      return E_INVALIDARG;
    }
    const Point_2D along = Point_2D::at_angle(direction);
    // A full turn gets a chord of exactly 0, as the computed sine of half a turn is not quite 0
    // and the ends would not meet.
    const Point_2D chord = along * (sweep < kTurn ? 2 * radius * std::sin(sweep / 2) : 0);
    // The height of the arc over its chord, r * (1 - cos(sweep / 2)), in a form that keeps its
    // precision for small sweeps. Radius 10 and half a turn give a chord of 20 and a rise of 10.
    const double rise = 2 * radius * std::pow(std::sin(sweep / 4), 2);
    // A counterclockwise arc bulges to the right of its chord: in direction 0 the example above
    // passes through (10, -10), seen from its start.
    const Point_2D toMiddle = chord * 0.5 + along.left() * (counterClockwise ? -rise : rise);
    return CallKernel([&] {
      const Frondel::Vertex& start = VertexOf(from);
      Become({start,
              {start.xy + chord, start.z},
              Curve::circular_arc(start.xy + toMiddle, counterClockwise)});
    });
  }

  HRESULT ConstructThreePoints(IPoint* from, IPoint* through, IPoint* to) override {
    return CallKernel([&] {
      // The middle point lends only its XY; its Z and M play no part.
      Become({VertexOf(from), VertexOf(to), Curve::circular_arc(VertexOf(through).xy)});
    });
  }

 private:
  /// Throws for an arc that is straight.
  Frondel::Arc TheArc() const {
    const auto arc = TheSegment().get_arc();
    if (!arc) throw ResultException(E_FAIL);
    return *arc;
  }
};

using BezierCurveObject = SegmentObject<ISegment, qeltGeometryBezier3Curve, Segment_type::bezier>;
using EllipticArcObject =
    SegmentObject<ISegment, qeltGeometryEllipticArc, Segment_type::elliptic_arc>;

// The Bézier and elliptic classes add nothing to the shared template, so they are registered
// straight from it.
const auto kLineRegistered = RegisterClass<LineObject>(kLineClass);
const auto kCircularArcRegistered = RegisterClass<CircularArcObject>(kCircularArcClass);
const auto kBezierCurveRegistered = RegisterClass<BezierCurveObject>(kBezierCurveClass);
const auto kEllipticArcRegistered = RegisterClass<EllipticArcObject>(kEllipticArcClass);

}  // namespace
}  // namespace morvath
