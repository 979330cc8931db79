#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/geometry/spatial_reference.h"

// Geometries and spatial references in one call. Those that answer a pointer give null on failure.

namespace morvath {

/// Null for a type that has no class.
const GUID* ClassOfGeometryType(qeltGeometryType type);

/// An empty geometry; E_INVALIDARG for a type that has no class. The reference may be null.
HRESULT CreateGeometry(qeltGeometryType type, ISpatialReference* reference, IGeometry** geometry);

IPointPtr MakePoint(double x, double y, ISpatialReference* reference = nullptr);
IEnvelopePtr MakeEnvelope(const WKSEnvelope& bounds, ISpatialReference* reference = nullptr);

/// By EPSG code, with the default grids and tolerances.
ISpatialReferencePtr MakeSpatialReference(int32_t code);
/// The unknown coordinate system, with the default grids and tolerances.
ISpatialReferencePtr MakeUnknownSpatialReference();

/// Whether coordinates mean the same in both. Two nulls do; a null and a reference do not.
bool HaveSameCoordinateSystem(ISpatialReference* a, ISpatialReference* b);

/// Replaces `shape` by the geometry's shape buffer.
HRESULT ExportShape(IGeometry* geometry, std::vector<uint8_t>& shape);
HRESULT ImportShape(std::span<const uint8_t> shape, IGeometry* geometry);

}  // namespace morvath
