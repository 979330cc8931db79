#pragma once

#include <cstdint>

namespace morvath {

// These record, in the event log and the server's log, a number that had to be handed on in 32
// bits and did not fit. The caller then fails with its own code.
void LogOIDConversionError(int64_t objectId);
void LogCountConversionError(int64_t count);

}  // namespace morvath
