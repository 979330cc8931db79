#pragma once

#include "morvath/model/enums/geometry_types.h"
#include "morvath/platform/com/interface.h"

// The operators are planar and honour the XY tolerance of the geometry's spatial reference, or of
// the other geometry's when it has none. Another geometry that lies in a different coordinate
// system is projected for the call.

namespace morvath {

struct IEnumGeometry;
struct IGeometry;
struct IGeometryBag;
struct IPoint;
struct IPolyline;

/// The relations of this geometry to another. An empty geometry is disjoint from everything. The
/// geometry keeps what it prepared for a test until it changes, so ask the one that stays.
struct IRelationalOperator : IUnknown {
  static constexpr GUID kId = "{1B07790E-38C5-11D0-92D2-00805F7C28B0}"_guid;

  virtual HRESULT Equals(IGeometry* other, VARIANT_BOOL* holds) = 0;
  virtual HRESULT Touches(IGeometry* other, VARIANT_BOOL* holds) = 0;
  virtual HRESULT Contains(IGeometry* other, VARIANT_BOOL* holds) = 0;
  virtual HRESULT Within(IGeometry* other, VARIANT_BOOL* holds) = 0;
  virtual HRESULT Disjoint(IGeometry* other, VARIANT_BOOL* holds) = 0;
  virtual HRESULT Crosses(IGeometry* other, VARIANT_BOOL* holds) = 0;
  virtual HRESULT Overlaps(IGeometry* other, VARIANT_BOOL* holds) = 0;
  /// The description is a DE-9IM pattern, bare or as `RELATE(G1, G2, 'T*F**F***')`, where G1 is
  /// this geometry. Anything else is E_INVALIDARG.
  virtual HRESULT Relation(IGeometry* other, TextView description, VARIANT_BOOL* holds) = 0;
};
using IRelationalOperatorPtr = ComPtr<IRelationalOperator>;

/// The pairs of members of two bags between which a relation holds.
struct IRelationResult : IUnknown {
  static constexpr GUID kId = "{68378712-FB50-4E3A-A34B-4BC61C0328AB}"_guid;

  virtual HRESULT get_PairCount(int32_t* count) = 0;
  virtual HRESULT QueryPair(int32_t index, int32_t* own, int32_t* other) = 0;
  /// Orders the pairs by the member of the other bag, then by the own.
  virtual HRESULT SortByOther() = 0;
};
using IRelationResultPtr = ComPtr<IRelationResult>;

/// The relations of each member of this bag to each member of another.
struct IManyToManyRelation : IUnknown {
  static constexpr GUID kId = "{D3214902-BC54-402D-931B-A808E2BEE81E}"_guid;

  /// Intersects, touches, overlaps, crosses, within or contains; any other is E_INVALIDARG.
  virtual HRESULT FindPairs(qeltSpatialRelEnum relation, IGeometryBag* others,
                            IRelationResult** pairs) = 0;
};
using IManyToManyRelationPtr = ComPtr<IManyToManyRelation>;

/// Does ahead of time the work that the first relational test would do.
struct IPrepareForRelations : IUnknown {
  static constexpr GUID kId = "{9FA84F06-83F8-40E1-99AF-24662616A4E9}"_guid;

  virtual HRESULT Prepare() = 0;
};
using IPrepareForRelationsPtr = ComPtr<IPrepareForRelations>;

struct IProximityOperator : IUnknown {
  static constexpr GUID kId = "{1B07790F-38C5-11D0-92D2-00805F7C28B0}"_guid;

  /// The shortest distance between the two; NaN when either is empty.
  virtual HRESULT ReturnDistance(IGeometry* other, double* distance) = 0;
};
using IProximityOperatorPtr = ComPtr<IProximityOperator>;

/// Which part of an intersection is wanted.
enum qeltGeometryDimension : int32_t {
  qeltGeometry0Dimension = 1,  ///< a multipoint
  qeltGeometry1Dimension = 2,  ///< a polyline
  qeltGeometry2Dimension = 4,  ///< a polygon
};

/// Geometries made from geometries. Results are new, have this geometry's spatial reference and
/// awareness, have no curves, and may be empty.
struct ITopologicalOperator : IUnknown {
  static constexpr GUID kId = "{1B077911-38C5-11D0-92D2-00805F7C28B0}"_guid;

  virtual HRESULT Intersect(IGeometry* other, qeltGeometryDimension dimension,
                            IGeometry** result) = 0;
  /// The two must have one dimension.
  virtual HRESULT Union(IGeometry* other, IGeometry** result) = 0;
  virtual HRESULT Difference(IGeometry* other, IGeometry** result) = 0;
  virtual HRESULT Buffer(double distance, IGeometry** result) = 0;
  virtual HRESULT get_Boundary(IGeometry** result) = 0;
  /// This multipoint, polyline or polygon becomes the union of geometries of its dimension.
  virtual HRESULT ConstructUnion(IEnumGeometry* geometries) = 0;

  virtual HRESULT get_IsSimple(VARIANT_BOOL* simple) = 0;
  /// The pieces of this polyline or polygon to the left and to the right of a line that cuts it,
  /// each side as one geometry of this type. E_INVALIDARG when the line does not cut it.
  virtual HRESULT Cut(IPolyline* cutter, IGeometry** left, IGeometry** right) = 0;
  /// Drops repeated vertices; closes, orients and untangles rings. A geometry that is simple
  /// already stays as it is.
  virtual HRESULT Simplify() = 0;
};
using ITopologicalOperatorPtr = ComPtr<ITopologicalOperator>;

/// Answered by polygons, rings, envelopes and multipatches.
struct IArea : IUnknown {
  static constexpr GUID kId = "{134B247E-83F6-471C-9AD1-11C35312D5EF}"_guid;

  /// Clockwise rings count positive, the others negative.
  virtual HRESULT get_Area(double* area) = 0;
  /// An empty point for an empty geometry.
  virtual HRESULT get_Centroid(IPoint** centroid) = 0;
};
using IAreaPtr = ComPtr<IArea>;

/// Measures in metres on the ellipsoid of the geometry's spatial reference, where each segment is
/// the shortest way between its ends. They fail without a known coordinate system.
struct IGeodesicOperator : IUnknown {
  static constexpr GUID kId = "{14B50D0A-695E-4CDE-B2A4-15D03CDFD44B}"_guid;

  virtual HRESULT get_GeodesicLength(double* meters) = 0;
  virtual HRESULT get_GeodesicArea(double* squareMeters) = 0;
  virtual HRESULT GeodesicDistance(IGeometry* other, double* meters) = 0;
  virtual HRESULT GeodesicBuffer(double meters, IGeometry** result) = 0;
};
using IGeodesicOperatorPtr = ComPtr<IGeodesicOperator>;

}  // namespace morvath
