#pragma once

#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// The name of a data file's index file: the last character, or the one before a final ".adf",
/// becomes 'x'. When only a file with 'X' in that place exists, it is that one.
String MakeIndexFileName(TextView dataPath);

}  // namespace morvath
