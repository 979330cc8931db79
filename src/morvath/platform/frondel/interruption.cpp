#include "morvath/platform/frondel/interruption.h"

#include <atomic>
#include <mutex>

#include "morvath/platform/frondel/topology/geos_bridge.h"

namespace morvath::QELT::Frondel {
namespace {

thread_local const Stop_check_scope* current_scope = nullptr;

/// Set once, while other threads may already be asking.
std::atomic<GEOSInterruptCallback*> earlier_callback = nullptr;

/// GEOS calls this on the thread that is working, right before it looks whether an interruption
/// was requested. The request is process-wide, so it is made only just before that look, by the
/// thread that is to stop; another thread that looks in that very moment is stopped instead, and
/// reports a failure of its operation.
void on_interrupt_check() {
  if (GEOSInterruptCallback* earlier = earlier_callback.load(std::memory_order_acquire)) earlier();
  if (Stop_check_scope::should_stop()) GEOS_interruptRequest();
}

void listen_for_stops() {
  static std::once_flag once;
  std::call_once(once, [] {
    earlier_callback.store(GEOS_interruptRegisterCallback(&on_interrupt_check),
                           std::memory_order_release);
  });
}

}  // namespace

Stop_check_scope::Stop_check_scope(Check should_stop, const void* data)
    : check_(should_stop), data_(data), outer_(current_scope) {
  listen_for_stops();
  current_scope = this;
}

Stop_check_scope::~Stop_check_scope() { current_scope = outer_; }

bool Stop_check_scope::should_stop() {
  return current_scope && current_scope->check_ && current_scope->check_(current_scope->data_);
}

}  // namespace morvath::QELT::Frondel
