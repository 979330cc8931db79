#pragma once

// The events around each write of a row. The class does its own share first (editor tracking,
// attribute rules), then tells the sinks of `IInternalRowEvents`. The first failure ends an event.

#include <cfenv>

#include "morvath/model/enums/edit_types.h"
#include "morvath/objectclass/fdb_class.h"

namespace morvath {

HRESULT FireOnCreateEvent(FdbClass& table, qeltDataChangePhaseEnum phase, IRow* row);
HRESULT FireOnUpdateEvent(FdbClass& table, qeltDataChangePhaseEnum phase, IRow* row);
HRESULT FireOnDeleteEvent(FdbClass& table, qeltDataChangePhaseEnum phase, IRow* row);

/// The event for each row of a set, which is left reset.
HRESULT FireOnUpdateEvents(FdbClass& table, qeltDataChangePhaseEnum phase, ISet* rows);
HRESULT FireOnDeleteEvents(FdbClass& table, qeltDataChangePhaseEnum phase, ISet* rows);

/// Calls `notify(Events&)` for each of the class's sinks, up to the first failure. A sink that
/// throws is passed over, and the floating-point environment that it may have left is reset.
template <class Events, class Notify>
HRESULT RelayToSinks(FdbClass& table, Notify notify) {
  return table.ForEachSink<Events>([&](Events& sink) -> HRESULT {
    try {
      return notify(sink);
    } catch (...) {
      std::fesetenv(FE_DFL_ENV);
      return S_OK;
    }
  });
}

}  // namespace morvath
