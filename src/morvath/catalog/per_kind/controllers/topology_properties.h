#pragma once

// The Properties column of KIV_Topologies, which holds a saved property set.

#include <cstdint>

#include "morvath/platform/com/interface.h"
#include "morvath/platform/com/variant.h"

namespace morvath {

struct IMemoryBlobStream;
struct IPolygon;

namespace KivCoreUtil {

/// `trustedArea` and `configKeyword` may be null. The blob is positioned at its start.
HRESULT EncodeTopologyPropertiesInfo(IPolygon* trustedArea, double clusterTolerance,
                                     double zClusterTolerance, int32_t maxErrorCount,
                                     VARIANT_BOOL nothingTrusted, TextView configKeyword,
                                     IMemoryBlobStream** blob);

/// A value that is no blob gives S_OK and a null trusted area, and leaves the rest as it is. A blob
/// without a z tolerance gives -1 for it, and one without a keyword leaves `configKeyword` alone.
/// Any out pointer but the first may be null.
HRESULT DecodeTopologyPropertiesInfo(const VARIANT& stored, IPolygon** trustedArea,
                                     VARIANT_BOOL* nothingTrusted, double* clusterTolerance,
                                     double* zClusterTolerance, int32_t* maxErrorCount,
                                     BSTR* configKeyword);

}  // namespace KivCoreUtil

}  // namespace morvath
