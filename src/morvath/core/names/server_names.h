#pragma once

#include "morvath/platform/framework/text/string.h"

namespace morvath::KivCoreUtil {

/// A name as error messages may show it: inside a server without its database and owner, which
/// clients must not learn, and otherwise unchanged.
String GetUnQualifiedNameForServer(TextView name);

}  // namespace morvath::KivCoreUtil
