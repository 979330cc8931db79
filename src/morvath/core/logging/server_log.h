#pragma once

// The hosting server's log. Outside a server nothing here has any effect.

#include <chrono>
#include <cstdint>

#include "morvath/model/enums/server_types.h"
#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::KivCoreUtil {

inline constexpr int32_t kServerLogError = 1;
inline constexpr int32_t kServerLogWarning = 2;
inline constexpr int32_t kServerLogDebug = 100;

/// In place of an elapsed time or a clock reading.
inline constexpr double kNotTimed = -1.0;

bool WillLog(int32_t level);

/// True inside a server, and wherever the event log is on.
bool IsDiagnosticLoggingEnabled();

/// At the error level the thread's error information is used up, and its description added.
void AddServerLog(int32_t level, TextView method, qeltVornAstServerMessageCode code,
                  double elapsedSeconds, TextView text);

inline void AddServerLog(int32_t level, TextView method, qeltVornAstServerMessageCode code,
                         TextView text) {
  AddServerLog(level, method, code, kNotTimed, text);
}

/// The level chooses the code, and `startClock` is a reading of `SteadyMilliseconds`. At the error
/// level `message` takes in the chained descriptions, and the thread keeps its error information.
void AddServerLog(int32_t level, TextView method, String& message, double startClock);

inline void AddServerLog(int32_t level, TextView method, String&& message, double startClock) {
  AddServerLog(level, method, message, startClock);
}

/// In seconds.
inline double GetElapsedTime(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace morvath::KivCoreUtil
