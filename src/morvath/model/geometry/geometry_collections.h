#pragma once

#include <span>

#include "morvath/model/geometry/geometry.h"

namespace morvath {

struct IPoint;
struct ISegment;
struct IVector3D;

/// The vertices of a multipoint, path, ring, polyline, polygon, multipatch or patch, numbered
/// through all parts. New ones go to the end of the last part; rings are not closed by that.
struct IPointCollection : IUnknown {
  static constexpr GUID kId = "{DE08A214-4FC2-11D1-834E-0000F8775BE9}"_guid;
  static constexpr GUID kAlsoId = "{773F7279-AEFB-11D5-8112-00C04FA0ADF8}"_guid;

  virtual HRESULT get_PointCount(int32_t* count) = 0;
  virtual HRESULT get_Point(int32_t index, IPoint** point) = 0;
  virtual HRESULT UpdatePoint(int32_t index, IPoint* point) = 0;
  virtual HRESULT AddPoint(IPoint* point) = 0;

  /// Fills `points` with the vertices from `index` on.
  virtual HRESULT QueryWKSPoints(int32_t index, std::span<WKSPoint> points) = 0;
  virtual HRESULT AddWKSPoints(std::span<const WKSPoint> points) = 0;
  /// Replaces everything by one part of these vertices, and makes the geometry aware of Z.
  virtual HRESULT SetWKSPointZs(std::span<const WKSPointZ> points) = 0;
};
using IPointCollectionPtr = ComPtr<IPointCollection>;

/// The segments of a path, ring, polyline or polygon, numbered through all parts.
struct ISegmentCollection : IUnknown {
  static constexpr GUID kId = "{B3FE6B20-4FC2-11D1-834E-0000F8775BE9}"_guid;

  virtual HRESULT get_SegmentCount(int32_t* count) = 0;
  virtual HRESULT get_Segment(int32_t index, ISegment** segment) = 0;
  /// A segment that does not start where the last one ends begins a new part of a polyline or
  /// polygon; in a path or ring it is joined on by a line.
  virtual HRESULT AddSegment(ISegment* segment) = 0;
  virtual HRESULT HasNonLinearSegments(VARIANT_BOOL* curved) = 0;
};
using ISegmentCollectionPtr = ComPtr<ISegmentCollection>;

/// The points of a multipoint, paths of a polyline, rings of a polygon, patches and rings of a
/// multipatch, or members of a bag. A bag shares its members; the others copy their parts.
struct IGeometryCollection : IUnknown {
  static constexpr GUID kId = "{C801565E-99CA-11D0-82F7-0000F8034032}"_guid;

  virtual HRESULT get_GeometryCount(int32_t* count) = 0;
  virtual HRESULT get_Geometry(int32_t index, IGeometry** part) = 0;
  /// Adds at the end. A polyline or polygon takes all parts of any curve.
  virtual HRESULT AddGeometry(IGeometry* part) = 0;
  virtual HRESULT RemoveGeometries(int32_t index, int32_t count) = 0;
};
using IGeometryCollectionPtr = ComPtr<IGeometryCollection>;

/// Marks a list of geometries of any kinds but its own. Giving it a spatial reference labels those
/// members that have none; projecting it projects them all.
struct IGeometryBag : Extends<IGeometry> {
  static constexpr GUID kId = "{B5B8CDA0-9D24-11D3-810D-0080C75E8A71}"_guid;
};
using IGeometryBagPtr = ComPtr<IGeometryBag>;

/// A walk over geometries. A bag answers it.
struct IEnumGeometry : IUnknown {
  static constexpr GUID kId = "{BD2503EF-DEA7-11D0-867F-0000F8751720}"_guid;

  /// S_FALSE and null at the end.
  virtual HRESULT Next(IGeometry** geometry) = 0;
  virtual HRESULT Reset() = 0;
};
using IEnumGeometryPtr = ComPtr<IEnumGeometry>;

/// A surface in space made of triangle strips, fans, triangles and rings. Planar operations see
/// its footprint.
struct IMultiPatch : Extends<IGeometry> {
  static constexpr GUID kId = "{F3C041C8-AE4D-11D2-9C93-00C04FB17838}"_guid;

  /// Forgets the outline that `IPlanarOutline` worked out last.
  virtual HRESULT InvalidateFootprint() = 0;
};
using IMultiPatchPtr = ComPtr<IMultiPatch>;

/// The shadow that a multipatch casts on a plane.
struct IPlanarOutline : IUnknown {
  static constexpr GUID kId = "{9414E949-FFA0-11D3-9F56-00C04F6BDF0D}"_guid;

  /// A polygon in the coordinates of the plane through `origin`, whose X axis is given.
  virtual HRESULT GetOutline(IPoint* origin, IVector3D* xAxis, IVector3D* normal,
                             IGeometry** outline) = 0;
};
using IPlanarOutlinePtr = ComPtr<IPlanarOutline>;

}  // namespace morvath
