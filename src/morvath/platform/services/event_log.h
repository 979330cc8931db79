#pragma once

#include <cstdint>
#include <functional>

#include "morvath/platform/com/text_view.h"

/// The diagnostic events of the process. They go to the listeners that a host installs; without
/// one the log is switched off, and asking whether it is on costs next to nothing.
namespace morvath::EventLog {

/// A listener that wants one type also gets the graver ones, which have lower numbers.
enum EventType : int32_t { kError = 0, kWarning = 1, kInformation = 2, kDebug = 3 };

/// The texts are valid only while the listener is being called.
struct Event {
  int32_t type = kInformation;
  TextView message;
  TextView category;   ///< such as "Vornast.Table.OpenDataset"
  TextView operation;  ///< the label of the step
  int64_t elapsedMilliseconds = 0;
  bool flush = false;  ///< the writer would like the event stored before the call returns
  int32_t id = 0;      ///< the message code of a timed step
};

/// Receives events, on the threads that write them and one at a time, for as long as it lives.
/// The callback must not make or destroy listeners.
class [[nodiscard]] Listener {
 public:
  using Callback = std::function<void(const Event&)>;

  Listener(int32_t mostDetailedType, Callback callback);
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  ~Listener();
};

bool IsEnabled();
bool ShouldLog(int32_t type);

void Write(const Event& event);

inline void Write(int32_t type, TextView message, bool flush = false) {
  Write({.type = type, .message = message, .flush = flush});
}

inline void Write(int32_t type, TextView message, TextView category, TextView operation,
                  int64_t elapsedMilliseconds = 0, bool flush = false) {
  Write({type, message, category, operation, elapsedMilliseconds, flush});
}

/// Counters run only while the log is on.
void IncrementCounter(TextView name, int64_t amount = 1);
int64_t GetCounter(TextView name);

}  // namespace morvath::EventLog
