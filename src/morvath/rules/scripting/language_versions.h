#pragma once

#include "morvath/model/enums/release_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath::TamzoKivUtils {

/// The oldest data-model release that can hold a script of the expression-language version, as
/// the engine names it ("1.12.0"). E_FAIL, leaving `release` alone, for a version it doesn't know.
HRESULT GetRequiredVornastVersionForTamzo(TextView version, qeltVornastVersion* release);

}  // namespace morvath::TamzoKivUtils
