#pragma once

#include <span>

#include "morvath/model/geometry/geometry.h"

namespace morvath {

/// A rectangle with a range of Z and one of M. The bounds of an empty one read as NaN.
struct IEnvelope : Extends<IGeometry> {
  static constexpr GUID kId = "{1B077914-38C5-11D0-92D2-00805F7C28B0}"_guid;

  virtual HRESULT QueryCoords(double* xMin, double* yMin, double* xMax, double* yMax) = 0;
  /// Bounds in the wrong order are swapped; a NaN among them empties the envelope.
  virtual HRESULT PutCoords(double xMin, double yMin, double xMax, double yMax) = 0;
  virtual HRESULT QueryWKSCoords(WKSEnvelope* bounds) = 0;
  virtual HRESULT PutWKSCoords(const WKSEnvelope& bounds) = 0;

  virtual HRESULT get_XMin(double* value) = 0;
  virtual HRESULT get_YMin(double* value) = 0;
  virtual HRESULT get_XMax(double* value) = 0;
  virtual HRESULT get_YMax(double* value) = 0;
  virtual HRESULT get_Width(double* width) = 0;
  virtual HRESULT get_Height(double* height) = 0;

  virtual HRESULT get_ZMin(double* value) = 0;
  virtual HRESULT get_ZMax(double* value) = 0;
  virtual HRESULT PutZRange(double zMin, double zMax) = 0;
  virtual HRESULT get_MMin(double* value) = 0;
  virtual HRESULT get_MMax(double* value) = 0;
  virtual HRESULT PutMRange(double mMin, double mMax) = 0;

  /// Grows to hold the other envelope and its ranges too. Nothing is projected.
  virtual HRESULT Union(IEnvelope* other) = 0;
  /// Moves each side outward by the distances, or multiplies width and height about the centre.
  virtual HRESULT Expand(double dx, double dy, VARIANT_BOOL asRatio) = 0;
};
using IEnvelopePtr = ComPtr<IEnvelope>;

/// An envelope as a box.
struct IEnvelopeZ : IUnknown {
  static constexpr GUID kId = "{F5C13CDC-B6E7-4760-962E-19357623C896}"_guid;

  virtual HRESULT QueryWKSCoordsZ(WKSEnvelopeZ* bounds) = 0;
  /// Lists the corners clockwise from the lower left, at the lowest Z, going round again for as
  /// many as are asked for: five make a closed ring.
  virtual HRESULT QueryCorners(std::span<WKSPointZ> corners) = 0;
};
using IEnvelopeZPtr = ComPtr<IEnvelopeZ>;

}  // namespace morvath
