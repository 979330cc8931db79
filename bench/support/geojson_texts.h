#pragma once

// GeoJSON feature collections through the library, as the JSON benchmarks read and write them.

#include "morvath/model/rows/record_set.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// The record set that the library reads from a feature collection's text.
IRecordSetPtr ReadGeoJsonText(TextView text);

}  // namespace morvath
