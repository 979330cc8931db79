#pragma once

#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>

#include "morvath/platform/com/text_view.h"

/// What a host can attach to a thread: a name, values under keys, and a way to cancel its work.
namespace morvath::MivThreading {

inline constexpr uint32_t kCallingThread = 0xFFFFFFFF;

/// The UTF-8 name that the thread gave itself; empty when it has none.
std::string GetThreadName(uint32_t threadId = kCallingThread);
void SetThreadName(std::string_view name);

/// What the calling thread stored under the key; 0 when nothing.
int64_t GetTLSValue(TextView key);
void SetTLSValue(TextView key, int64_t value);

/// While it lives, a stop requested through `token`, from any thread, cancels the work of the
/// thread that made the scope. Scopes nest, and an outer one cancels the inner work too.
class [[nodiscard]] CancellationScope {
 public:
  explicit CancellationScope(std::stop_token token);
  CancellationScope(const CancellationScope&) = delete;
  CancellationScope& operator=(const CancellationScope&) = delete;
  ~CancellationScope();

 private:
  friend bool IsCanceled();

  std::stop_token token_;
  const CancellationScope* outer_;
};

/// Whether the operation that runs on the calling thread should give up.
bool IsCanceled();

}  // namespace morvath::MivThreading
