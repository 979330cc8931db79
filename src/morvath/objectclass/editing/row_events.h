#pragma once

// The events around each write of a row. The class does its own share first (editor tracking,
// attribute rules), then tells the sinks of `IInternalRowEvents`. The first failure ends an event.

#include <cfenv>
#include <type_traits>

#include "morvath/model/editing/class_events.h"
#include "morvath/model/enums/edit_types.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/objectclass/fdb_class.h"

namespace morvath {

HRESULT FireOnCreateEvent(FdbClass& table, qeltDataChangePhaseEnum phase, IRow* row);
HRESULT FireOnUpdateEvent(FdbClass& table, qeltDataChangePhaseEnum phase, IRow* row);
HRESULT FireOnDeleteEvent(FdbClass& table, qeltDataChangePhaseEnum phase, IRow* row);

/// Whether `row` is a row of `table` and `table` has no attribute rule, enabled or not, once its
/// rules are loaded: then no rule step of a write runs a rule or marks the row, since each asks the
/// row's class. False when the rules can't be loaded, so that the steps report it.
bool HasNoRulesForItsRow(FdbClass& table, IRow* row);

/// Adds to `subFields`, the fields that an update cursor is to fetch, those that its writes set,
/// since storage writes only the fields that its rows carry: the editor and edited-at fields that
/// the pre-update event stamps, the status field in which it marks the row for the rules that run
/// later, or every field ("*") when rules run on updates, which may read and set any. Answers
/// whether it added any.
bool AddWrittenFields(FdbClass& table, String& subFields);

/// The same for `filter`, an update cursor's filter that names the fields to fetch. The filter is
/// cloned first when it is `callers`, the caller's own.
HRESULT CarryWrittenFields(FdbClass& table, IQueryFilter* callers, IQueryFilterPtr& filter);

/// The event for each row of a set, which is left reset.
HRESULT FireOnUpdateEvents(FdbClass& table, qeltDataChangePhaseEnum phase, ISet* rows);
HRESULT FireOnDeleteEvents(FdbClass& table, qeltDataChangePhaseEnum phase, ISet* rows);

/// Calls `notify(Events&)` for each sink of `sinks` (a class, or one of its connection points), up
/// to the first failure, and answers that failure, or else the last sink's answer (S_OK without
/// sinks). A sink that throws is passed over: the floating-point state it may have left is reset,
/// and the answer stays the one before.
template <class Events, class Notify, class Sinks>
HRESULT RelayToSinksOf(Sinks& sinks, Notify notify) {
  HRESULT last = S_OK;
  const HRESULT walked = sinks.template ForEachSink<Events>([&](Events& sink) -> HRESULT {
    try {
      last = notify(sink);
    } catch (...) {
      std::fesetenv(FE_DFL_ENV);
    }
    return last;
  });
  return FAILED(walked) ? walked : last;
}

/// The same for the class's sinks of `Events`. The points that every write tells are reached
/// without a search among the class's points.
template <class Events, class Notify>
HRESULT RelayToSinks(FdbClass& table, Notify notify) {
  if constexpr (std::is_same_v<Events, IInternalRowEvents>) {
    return RelayToSinksOf<Events>(table.RowEventsPoint(), notify);
  } else if constexpr (std::is_same_v<Events, IObjectClassEvents>) {
    return RelayToSinksOf<Events>(table.ObjectEventsPoint(), notify);
  } else {
    return RelayToSinksOf<Events>(table, notify);
  }
}

}  // namespace morvath
