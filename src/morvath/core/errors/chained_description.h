#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath::KivCoreUtil {

/// The descriptions of the calling thread's error information, joined by ", ". One that the text
/// already contains is left out, and with `limit` so is each after the third. The error information
/// is gone afterwards, unless `restore` is set.
HRESULT GetChainedErrorDescription(BSTR* description, VARIANT_BOOL limit, VARIANT_BOOL restore);

}  // namespace morvath::KivCoreUtil
