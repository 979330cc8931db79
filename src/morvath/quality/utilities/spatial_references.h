#pragma once

// Spatial references between the object model and the geometry kernel, by their well-known text.

#include "morvath/model/errors/spatial.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/frondel/projection/spatial_reference.h"

namespace morvath {

namespace VettorUtilities {

/// The reference's well-known text. E_INVALIDARG for a null reference or one without text;
/// kErrorNoSpatialReference when the text is empty.
HRESULT GetWKTFromSpatialReference(ISpatialReference* reference, BSTR* text);

/// A geographic or projected reference from its text, by its first six letters ("GEOGCS" or
/// "PROJCS", in any case), with default grids and tolerances. kErrorNoSpatialReference for any
/// other text, and for one that the reference refuses. E_INVALIDARG for an empty text.
HRESULT CreateSpatialReferenceFromWKT(TextView text, ISpatialReference** reference);

/// The kernel's form of the reference. When `tolerance` is above 0 it keeps the reference's own XY
/// tolerance; otherwise the kernel's default. E_INVALIDARG for a null reference or one without a
/// text or tolerance; kErrorNoSpatialReference when the kernel can't read its text.
HRESULT ConvertSpatialReference(double tolerance, ISpatialReference* reference,
                                Frondel::Smart_ptr<Frondel::Spatial_reference>& converted);

/// The kernel's form of the reference, with `xyTolerance` as its XY tolerance when that is above 0
/// and the kernel's default otherwise. E_INVALIDARG for a null reference or one without text;
/// kErrorNoSpatialReference when the kernel can't read its text.
HRESULT MakeKernelSpatialReference(ISpatialReference* reference, double xyTolerance,
                                   Frondel::Smart_ptr<Frondel::Spatial_reference>& converted);

}  // namespace VettorUtilities
}  // namespace morvath
