#pragma once

#include <chrono>
#include <thread>

#include "morvath/platform/com/hresult.h"
#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/services/event_log.h"

// The habits that every step of a feature cache shares: its category in the event log, and the
// retries that wait for another process holding the cache workspace.
namespace morvath::feature_cache {

inline constexpr TextView kCategory = u"Vornast.FeatureCache";
inline constexpr auto kRetryPause = std::chrono::milliseconds(250);

/// Tries `step` once and then up to `retries` more times, pausing before each retry; the first
/// success or the last failure.
template <class Step>
HRESULT WithRetries(int retries, Step step) {
  HRESULT result = step();
  for (int retry = 0; FAILED(result) && retry < retries; ++retry) {
    std::this_thread::sleep_for(kRetryPause);
    result = step();
  }
  return result;
}

/// Writes a message under the cache's category when the log is on.
template <class... Arguments>
void Log(int32_t type, TextView label, TextView pattern, const Arguments&... arguments) {
  if (!EventLog::IsEnabled()) return;
  EventLog::Write(type, Format(pattern, arguments...), kCategory, label);
}

/// Writes "<pattern>" with the name and the code as an error, and answers the code.
inline HRESULT LogFailure(TextView label, TextView pattern, TextView name, HRESULT code) {
  Log(EventLog::kError, label, pattern, name, static_cast<uint32_t>(code));
  return code;
}

}  // namespace morvath::feature_cache
