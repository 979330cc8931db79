#pragma once

#include "morvath/model/geometry/curve.h"

namespace morvath {

/// Marks a single line or curve between two vertices. What would make it another kind of segment,
/// or several, fails: project or stretch a curve as part of a polyline.
struct ISegment : Extends<ICurve> {
  static constexpr GUID kId = "{F2C4F0DE-C5AE-11D0-8307-0000F8034032}"_guid;
};
using ISegmentPtr = ComPtr<ISegment>;

/// A straight segment. It also serves as the vector of a move.
struct ILine : Extends<ISegment> {
  static constexpr GUID kId = "{FEA4C71C-C5AE-11D0-8307-0000F8034032}"_guid;

  virtual HRESULT PutCoords(IPoint* from, IPoint* to) = 0;
  /// Radians counter-clockwise from the X axis, from -pi to pi.
  virtual HRESULT get_Angle(double* angle) = 0;
};
using ILinePtr = ComPtr<ILine>;

struct ICircularArc : Extends<ISegment> {
  static constexpr GUID kId = "{991F5C10-BC4C-11D0-8303-0000F8034032}"_guid;

  virtual HRESULT get_Radius(double* radius) = 0;
  virtual HRESULT get_IsCounterClockwise(VARIANT_BOOL* counterClockwise) = 0;
  virtual HRESULT get_CenterPoint(IPoint** center) = 0;
};
using ICircularArcPtr = ComPtr<ICircularArc>;

/// Ways to give a circular arc its shape.
struct IConstructCircularArc : IUnknown {
  static constexpr GUID kId = "{91B6F492-C70A-11D0-8307-0000F8034032}"_guid;

  /// The direction is that of the chord, as `ILine::get_Angle` gives it. E_INVALIDARG unless the
  /// radius and the length are positive and the length is no more than the whole circle.
  virtual HRESULT ConstructFromChordDirection(IPoint* from, double direction,
                                              VARIANT_BOOL counterClockwise, double radius,
                                              double arcLength) = 0;
  /// When the ends are one point, the arc is the clockwise circle across from it to `through`.
  virtual HRESULT ConstructThreePoints(IPoint* from, IPoint* through, IPoint* to) = 0;
};
using IConstructCircularArcPtr = ComPtr<IConstructCircularArc>;

}  // namespace morvath
