#pragma once

#include "morvath/platform/com/text_view.h"

namespace morvath::FileSystemUtil {

/// Whether `name` names an entry of a folder and no other place: it is not empty, "." or "..", and
/// holds no path separator and no zero, which would end the path.
bool IsNameInFolder(TextView name);

}  // namespace morvath::FileSystemUtil
