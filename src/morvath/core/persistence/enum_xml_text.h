#pragma once

// The XML texts of a few enumerations. A value without a text gives the empty text, and a text
// without a value gives E_FAIL in place of one.

#include <cstdint>

#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/enums/query_types.h"
#include "morvath/model/enums/server_types.h"
#include "morvath/platform/com/bstring.h"

namespace morvath {

BString ConvertSearchOrderToXMLString(qeltSearchOrder order);
BString ConvertSpatialRelEnumToXMLString(qeltSpatialRelEnum relation);
BString ConvertGeometryTypeToXMLString(qeltGeometryType type);
BString ConvertTransportTypeToXMLString(qeltTransportType type);

int32_t ConvertXMLStringToSearchOrder(TextView text);
int32_t ConvertXMLStringToSpatialRelEnum(TextView text);
int32_t ConvertXMLStringToGeometryType(TextView text);
/// The only one that ignores case.
int32_t ConvertXMLStringToTransportType(TextView text);

}  // namespace morvath
