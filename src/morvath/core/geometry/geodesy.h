#pragma once

#include <cstdint>

#include "morvath/model/enums/geometry_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IArrayOfGeoTransformation;
struct IGeoTransformation;
struct IJSONConverterGeometry;
struct IJSONObject;
struct ISpatialReference;

/// Datums, and the transformations between them.
namespace KIVGeodesyUtil {

/// Whether the two rest on one geographic coordinate system, or both on none. `flagged` compares
/// the vertical systems of those too.
bool CompareDatums(ISpatialReference* a, ISpatialReference* b, bool flagged);

/// Whether the transformation leads from one to the other, and if so which way it must be run.
bool ValidateGeotransform(ISpatialReference* from, ISpatialReference* to,
                          IGeoTransformation* transformation, qeltTransformDirection* direction);

// In JSON a transformation is its well-known id, or the converter's object. These fail only for
// null arguments: what is missing or can't be read gives null.

HRESULT ConvertWKIdToGeoTransformation(int32_t id, IJSONConverterGeometry* converter,
                                       IGeoTransformation** transformation);
HRESULT ParseGeoTransformation(IJSONObject* object, IJSONConverterGeometry* converter,
                               TextView member, IGeoTransformation** transformation);
/// The member is an array that may mix both forms. Null unless one of them can be read.
HRESULT ParseGeoTransformations(IJSONObject* object, IJSONConverterGeometry* converter,
                                TextView member, IArrayOfGeoTransformation** transformations);

}  // namespace KIVGeodesyUtil
}  // namespace morvath
