#pragma once

#include "morvath/platform/framework/text/string.h"

namespace morvath::QELTSxS {

/// The folder above the one that holds this library, such as "/usr/local"; empty when unknown.
String GetCurrentInstallDir();

}  // namespace morvath::QELTSxS
