#pragma once

// Long operations of the kernel can be ended from outside: while a stop check is in place on a
// thread, the overlays, buffers, relations and noding of that thread ask it now and then, and end
// with a Geometry_exception once it answers true.

#include "morvath/platform/frondel/frondel.h"

namespace morvath::QELT::Frondel {

/// Puts a stop check in place on the calling thread for its lifetime; the check asked before it is
/// asked again afterwards. `should_stop` must be cheap and must not throw.
class Stop_check_scope {
 public:
  using Check = bool (*)(const void* data) noexcept;

  Stop_check_scope(Check should_stop, const void* data);
  Stop_check_scope(const Stop_check_scope&) = delete;
  Stop_check_scope& operator=(const Stop_check_scope&) = delete;
  ~Stop_check_scope();

  /// Whether the check in place on the calling thread asks to stop; false without one.
  static bool should_stop();

 private:
  Check check_;
  const void* data_;
  const Stop_check_scope* outer_;
};

}  // namespace morvath::QELT::Frondel
