#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath::FdaCoreUtil {

/// Whether the text is a GUID in braces and nothing else.
bool ValidateGuidFormat(TextView text, bool requireUpperCase);

/// The last but one part of a catalog path; empty when there are fewer than three. A separator
/// inside double quotes does not count.
HRESULT GetParentNameFromPath(TextView path, BSTR* parentName);

}  // namespace morvath::FdaCoreUtil
