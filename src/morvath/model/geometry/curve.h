#pragma once

#include "morvath/model/geometry/geometry.h"

namespace morvath {

struct IGeometryBag;
struct IPoint;

/// Whether positions before the start or beyond the end of a curve lie on the continuation of
/// its first or last segment. Where they do not, they are taken for the end itself.
enum qeltSegmentExtension : int32_t {
  qeltNoExtension = 0,
  qeltExtendAtStart = 2,
  qeltExtendAtEnd = 8,
  qeltExtendAtBothEnds = 10,
};

/// Anything with a start, an end and a length. Positions along it are planar distances from its
/// start, or, `asRatio`, fractions of its length; the gaps between parts do not count.
struct ICurve : Extends<IGeometry> {
  static constexpr GUID kId = "{1B077916-38C5-11D0-92D2-00805F7C28B0}"_guid;

  virtual HRESULT get_Length(double* length) = 0;
  /// An empty curve hands out an empty point. Giving an end to an empty curve makes it one segment
  /// of no length there.
  virtual HRESULT get_FromPoint(IPoint** point) = 0;
  virtual HRESULT put_FromPoint(IPoint* point) = 0;
  virtual HRESULT get_ToPoint(IPoint** point) = 0;
  virtual HRESULT put_ToPoint(IPoint* point) = 0;
  /// Whether there is a part, and each ends where it starts.
  virtual HRESULT get_IsClosed(VARIANT_BOOL* closed) = 0;
  virtual HRESULT ReverseOrientation() = 0;

  /// Writes the point at a position, with interpolated Z and M, into the caller's point.
  virtual HRESULT QueryPoint(qeltSegmentExtension extension, double position, VARIANT_BOOL asRatio,
                             IPoint* point) = 0;
  /// Finds the place on the curve nearest to a point. Each of the four results may be null.
  virtual HRESULT QueryPointAndDistance(IPoint* point, VARIANT_BOOL asRatio, IPoint* nearest,
                                        double* position, double* distance,
                                        VARIANT_BOOL* onRightSide) = 0;
  /// The stretch between two positions as a polyline; it runs backward when `to` is the lesser.
  virtual HRESULT GetSubcurve(double from, double to, VARIANT_BOOL asRatio, ICurve** stretch) = 0;
};
using ICurvePtr = ComPtr<ICurve>;

/// Marks one connected run of segments: a part of a polyline.
struct IPath : Extends<ICurve> {
  static constexpr GUID kId = "{6039E192-4CC8-11D1-834E-0000F8775BE9}"_guid;
};
using IPathPtr = ComPtr<IPath>;

/// A closed path: a part of a polygon or of a multipatch.
struct IRing : Extends<IPath> {
  static constexpr GUID kId = "{592121AE-4CC8-11D1-834E-0000F8775BE9}"_guid;

  /// Outer rings run clockwise, holes the other way.
  virtual HRESULT get_IsExterior(VARIANT_BOOL* exterior) = 0;
  /// Repeats the first vertex at the end, unless it is there.
  virtual HRESULT Close() = 0;
};
using IRingPtr = ComPtr<IRing>;

/// A polyline or a polygon.
struct IPolycurve : Extends<ICurve> {
  static constexpr GUID kId = "{4AFF82E0-F984-11D1-BCA7-0000F875BCCE}"_guid;

  /// Replaces curves by straight segments that stray at most `maxDeviation` from them (0 or less:
  /// a ten-thousandth of the curve's size), and cuts segments longer than `maxSegmentLength` (0
  /// or less: no limit).
  virtual HRESULT Densify(double maxSegmentLength, double maxDeviation) = 0;
  /// Drops the vertices that are not needed to stay within the offset. Curves become straight
  /// segments; a ring stays at least a triangle.
  virtual HRESULT Generalize(double maxOffset) = 0;
};
using IPolycurvePtr = ComPtr<IPolycurve>;

/// Generalization of a polyline or polygon that can leave its curves as they are.
struct IGeneralize : IUnknown {
  static constexpr GUID kId = "{CAFB6B3B-9FBC-4FC7-9B5A-0FC9038A7FD6}"_guid;

  virtual HRESULT GeneralizeEx(double maxOffset, VARIANT_BOOL keepCurves) = 0;
};
using IGeneralizePtr = ComPtr<IGeneralize>;

/// Marks a polyline.
struct IPolyline : Extends<IPolycurve> {
  static constexpr GUID kId = "{F2485894-4CBD-11D1-834E-0000F8775BE9}"_guid;
};
using IPolylinePtr = ComPtr<IPolyline>;

/// An area bounded by rings. Each ring repeats its first vertex at its end.
struct IPolygon : Extends<IPolycurve> {
  static constexpr GUID kId = "{A4C490B8-9441-11D0-82F7-0000F8034032}"_guid;
  static constexpr GUID kAlsoId = "{5AF81EB6-5616-49A0-B0A6-E265803E4BD2}"_guid;

  /// Closes every ring that is open.
  virtual HRESULT Close() = 0;
  /// Becomes the envelope's rectangle, or empty. Keeps its own spatial reference and awareness.
  virtual HRESULT SetRectangle(IEnvelope* envelope) = 0;
  /// One polygon for each outer ring, holding that ring and then its holes.
  virtual HRESULT get_ConnectedComponentBag(IGeometryBag** components) = 0;
};
using IPolygonPtr = ComPtr<IPolygon>;

/// A polyline as a route: its M values say how far along it each vertex is.
struct IMeasuredCurve : IUnknown {
  static constexpr GUID kId = "{FD5E17EC-D717-11D2-9F34-00C04F6BDF06}"_guid;

  /// A multipoint of the places that have the measure, each moved to the right by the offset.
  virtual HRESULT GetPointsAtM(double m, double offset, IGeometry** points) = 0;
  /// A polyline of the stretches whose measures lie between the two, given in either order: one
  /// path for each run that the measures do not leave. Empty when none does.
  virtual HRESULT GetSubcurveBetweenMs(double fromM, double toM, IGeometry** stretches) = 0;
};
using IMeasuredCurvePtr = ComPtr<IMeasuredCurve>;

/// The measures of a polyline, and where along it they fall.
struct IMeasureRange : IUnknown {
  static constexpr GUID kId = "{9A2A927A-9CD7-448F-8E7A-049BD744D86A}"_guid;

  /// NaN when no vertex has a measure.
  virtual HRESULT get_MMin(double* m) = 0;
  virtual HRESULT get_MMax(double* m) = 0;
  /// A safe array of the distances from the start at which the measure is `m`, in order; as
  /// fractions of the length with `asRatio`. The places are those of GetPointsAtM.
  virtual HRESULT GetDistancesAtM(VARIANT_BOOL asRatio, double m, VARIANT* distances) = 0;
};
using IMeasureRangePtr = ComPtr<IMeasureRange>;

}  // namespace morvath
