/*
 * Keeps a name, keyed values and a chain of cancellation scopes for each thread. Names live in
 * their own thread's storage but are listed in a shared directory under a mutex, so that other
 * threads can read them. Values and the chain are reached only by their own thread and need no
 * lock.
 */
#include "morvath/platform/services/thread_services.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/os/process.h"

namespace morvath::MivThreading {
namespace {

/// One thread's name, which other threads can find until that thread ends.
struct ThreadName {
  struct Directory {
    std::mutex guard;
    std::vector<const ThreadName*> names;
  };

  /// Never destroyed: threads may outlive the static objects.
  static Directory& All() {
    static auto* directory = new Directory;
    return *directory;
  }

  ThreadName() {
    const std::lock_guard lock(All().guard);
    All().names.push_back(this);
  }
  // Runs as the thread ends; the lock makes it wait for another thread that is still copying the
  // text.
  ~ThreadName() {
    const std::lock_guard lock(All().guard);
    std::erase(All().names, this);
  }

  const uint32_t threadId = GetCurrentThreadId();
  std::string text;
};

ThreadName& OwnName() {
  thread_local ThreadName name;
  return name;
}

std::unordered_map<String, int64_t>& OwnValues() {
  thread_local std::unordered_map<String, int64_t> values;
  return values;
}

thread_local const CancellationScope* innermostScope = nullptr;

}  // namespace

std::string GetThreadName(uint32_t threadId) {
  // No lock is needed here, since only the owning thread changes its text.
  if (threadId == kCallingThread) return OwnName().text;

  auto& [guard, names] = ThreadName::All();
  const std::lock_guard lock(guard);
  const auto found = std::ranges::find(names, threadId, &ThreadName::threadId);
  return found != names.end() ? (*found)->text : std::string();
}

void SetThreadName(std::string_view name) {
  // Must come before the lock: the first use on a thread constructs the name, which takes the same
  // non-recursive mutex.
  ThreadName& own = OwnName();
  const std::lock_guard lock(ThreadName::All().guard);
  own.text = name;
}

int64_t GetTLSValue(TextView key) {
  const auto found = OwnValues().find(key);
  return found != OwnValues().end() ? found->second : 0;
}

void SetTLSValue(TextView key, int64_t value) { OwnValues()[key] = value; }

CancellationScope::CancellationScope(std::stop_token token)
    : token_(std::move(token)), outer_(std::exchange(innermostScope, this)) {}

// Scopes have to end in the reverse order of their making, on the same thread, or the chain would
// point to a dead one.
CancellationScope::~CancellationScope() { innermostScope = outer_; }

bool IsCanceled() {
  for (const CancellationScope* scope = innermostScope; scope; scope = scope->outer_) {
    if (scope->token_.stop_requested()) return true;
  }
  return false;
}

}  // namespace morvath::MivThreading
