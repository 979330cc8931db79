/*
 * Hands events to the installed listeners and keeps named counters. The most detailed type that
 * any listener wants is mirrored in an atomic, so the check before an event takes no lock.
 * Subscriptions, delivery and counters share one mutex.
 */
#include "morvath/platform/services/event_log.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morvath/platform/framework/text/string.h"

namespace morvath::EventLog {
namespace {

constexpr int32_t kSwitchedOff = -1;

std::atomic<int32_t> mostDetailedWanted = kSwitchedOff;

struct Subscription {
  const Listener* listener;
  int32_t mostDetailedType;
  Listener::Callback callback;
};

struct Log {
  // Call it with the guard held, after each change to the list. With listeners for types 1 and 3
  // it publishes 3; once the second is gone, 1.
  void PublishWantedType() const {
    int32_t wanted = kSwitchedOff;
    for (const auto& each : subscriptions) wanted = std::max(wanted, each.mostDetailedType);
    mostDetailedWanted = wanted;
  }

  std::recursive_mutex guard;  ///< a listener may call code that logs
  std::vector<Subscription> subscriptions;
  std::unordered_map<String, int64_t> counters;
};

/// Never destroyed, so that events can be written while the process ends.
Log& TheLog() {
  static auto* log = new Log;
  return *log;
}

}  // namespace

Listener::Listener(int32_t mostDetailedType, Callback callback) {
  if (!callback) return;
  Log& log = TheLog();
  const std::lock_guard lock(log.guard);
  log.subscriptions.push_back({this, mostDetailedType, std::move(callback)});
  log.PublishWantedType();
}

// Waiting for the guard also waits for a delivery on another thread, so the callback is not
// running there once this returns.
Listener::~Listener() {
  Log& log = TheLog();
  const std::lock_guard lock(log.guard);
  std::erase_if(log.subscriptions, [&](const auto& each) { return each.listener == this; });
  log.PublishWantedType();
}

bool IsEnabled() { return ShouldLog(kError); }

// The lower bound keeps a type of -1 from matching kSwitchedOff. A slightly stale value does no
// harm, since Write compares with each subscription again under the lock.
bool ShouldLog(int32_t type) {
  return type >= kError && type <= mostDetailedWanted.load(std::memory_order_relaxed);
}

void Write(const Event& event) {
  if (!ShouldLog(event.type)) return;
  Log& log = TheLog();
  const std::lock_guard lock(log.guard);
  for (const Subscription& each : log.subscriptions) {
    if (event.type <= each.mostDetailedType) each.callback(event);
  }
}

void IncrementCounter(TextView name, int64_t amount) {
  if (!IsEnabled()) return;
  Log& log = TheLog();
  const std::lock_guard lock(log.guard);
  log.counters[name] += amount;
}

// Uses find, so that asking for an unknown name adds no counter.
int64_t GetCounter(TextView name) {
  Log& log = TheLog();
  const std::lock_guard lock(log.guard);
  const auto counter = log.counters.find(name);
  return counter != log.counters.end() ? counter->second : 0;
}

}  // namespace morvath::EventLog
