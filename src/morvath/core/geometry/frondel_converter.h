#pragma once

#include "morvath/model/geometry/geometry.h"
#include "morvath/platform/frondel/geometry.h"
#include "morvath/platform/frondel/projection/spatial_reference.h"

namespace morvath {

/// The kernel's form of an object, not copied: it is valid while the object lives unchanged. Null
/// for null, and for a bag.
const Frondel::Geometry* KernelOf(IGeometry* geometry);
const Frondel::Spatial_reference* KernelOf(ISpatialReference* reference);

/// A new geometry object of a type, with a copy of the kernel's geometry.
HRESULT WrapKernel(qeltGeometryType type, const Frondel::Geometry& kernel,
                   ISpatialReference* reference, IGeometry** geometry);

/// Between the geometries of the object model and those of the kernel. Everything is copied.
struct FrondelConverter {
  /// Paths, rings and segments are polylines; a type that the kernel lacks is `unknown`.
  static Frondel::Geometry_type ConvertGeometryType(qeltGeometryType type);
  static qeltGeometryType ConvertGeometryType(Frondel::Geometry_type type);

  /// Empty for null; throws for a bag. Curves are densified unless they are to be kept.
  static Frondel::Smart_ptr<Frondel::Geometry> GeometryToFrondel(IGeometry* geometry,
                                                                 bool keepCurves = true,
                                                                 bool dropVertexValues = false);
  /// The result has no spatial reference. E_INVALIDARG for an empty pointer.
  static HRESULT FrondelToGeometry(const Frondel::Smart_ptr<Frondel::Geometry>& kernel,
                                   IGeometry** geometry);

  /// Empty for null.
  static Frondel::Smart_ptr<Frondel::Spatial_reference> SpatialReferenceToSpatialReferenceX(
      ISpatialReference* reference);
};

namespace QELT::Frondel::Interop {
using Converter = FrondelConverter;
}

}  // namespace morvath
