#pragma once

#include "morvath/platform/framework/text/string.h"

namespace morvath::UtilityNetworkUtil {

/// The dataset name without its database and owner, as the object model's dataset-name parser
/// gives it; the name as it is when the parser can't be had or refuses it.
String UnqualifiedName(TextView name);

}  // namespace morvath::UtilityNetworkUtil
