#pragma once

#include "morvath/model/server/feature_service.h"
#include "morvath/platform/com/bstring.h"

namespace morvath::TimeZoneUtils {

/// The zone of a service's dates: "UTC" when it has no time reference, and empty when the zone is
/// unknown. False for a dataset without a description. The flags may be null, and keep their values
/// where the service is silent.
bool GetFeatureServiceTimeZone(IFeatureServiceDataset* dataset, BString& timeZone,
                               VARIANT_BOOL* respectsDaylightSaving,
                               VARIANT_BOOL* usesStandardizedQueries);

}  // namespace morvath::TimeZoneUtils
