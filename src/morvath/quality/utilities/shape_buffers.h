#pragma once

// The shapes of staged features as shape buffers, as kernel geometries and as geometries of the
// object model, and the few geometric tests that several checks share.

#include <memory>

#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/platform/frondel/coordinates.h"
#include "morvath/platform/frondel/projection/spatial_reference.h"
#include "morvath/platform/frondel/projection/unit.h"
#include "morvath/platform/frondel/shapes/shape_buffer.h"
#include "morvath/quality/features/feature_collection.h"

namespace morvath::VettorUtilities {

/// Whether the two points lie within the tolerance of each other, ends included.
bool DistanceWithinTolerance(const Frondel::Point_2D& a, const Frondel::Point_2D& b,
                             double tolerance);
/// Whether they lie within the XY tolerance of each other across, and the Z tolerance up and down.
bool Points3DCoordinatesWithinTolerance(const Frondel::Point_3D& a, const Frondel::Point_3D& b,
                                        double xyTolerance, double zTolerance);

/// The geometry's shape buffer, in a buffer of its own size; null for no geometry or an empty one.
std::unique_ptr<Frondel::Byte_buffer> GetByteDataFromGeometry(
    const Frondel::Smart_ptr<Frondel::Geometry>& geometry);

/// The geometry type that a shape buffer's type word names; qeltGeometryNull for any other word
/// and for a buffer too short to hold one.
qeltGeometryType GetGeometryTypeFromGeometryBuffer(const Frondel::Byte_buffer* shape);

/// A new point, multipoint, polyline or polygon of the object model from the shape, in the
/// reference (which may be null). E_INVALIDARG for no shape or type 0, E_NOINTERFACE for another
/// type, E_FAIL when the shape can't be read as that type.
HRESULT CreateGeometryFromShapeBuffer(const Frondel::Byte_buffer* shape, qeltGeometryType type,
                                      ISpatialReference* reference, IGeometry** geometry);

/// Copies the geometry's bounds into the envelope, whose tolerance stays. A null geometry empties
/// it and gives S_FALSE.
HRESULT GetGeometryEnvelope(IGeometry* geometry, VettorEnvelope& envelope);

/// Whether a polygon is thinner than the ratio, 4πA/P² being 1 for a circle, and, when the maximum
/// area is above 0, smaller than that area in the area unit. False for no polygon, a ratio outside
/// 0 to 1 and a polygon without length.
bool PolygonIsSliver(const Frondel::Smart_ptr<Frondel::Spatial_reference>& reference,
                     const Frondel::Smart_ptr<const Frondel::Unit>& areaUnit, double maximumArea,
                     double thinnessRatio, const Frondel::Smart_ptr<Frondel::Geometry>& polygon);

/// Appends to the target a point feature at each end of each path of the source's lines, the start
/// and then the end, each with its line's ids. The target takes the source's spatial reference when
/// it has one; its extent, byte total, type and class id stay. S_OK.
HRESULT GenerateEndPointVettorFeatures(const VettorFeatureCollection& source,
                                       VettorFeatureCollection& target);

}  // namespace morvath::VettorUtilities
