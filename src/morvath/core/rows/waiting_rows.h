#pragma once

#include "morvath/core/values/for_each.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/row_hold.h"
#include "morvath/model/values/collections.h"

namespace morvath {

/// After a refused write: a row whose last store still waits to be written, as the row itself,
/// goes back to what that store left, so that the wait does not write what was refused.
inline void KeepWhatWaits(IRow* row) {
  if (const IRowHoldPtr hold{row}) hold->KeepWhatWaits();
}

/// After a write of the caller's row that storage kept, other than its store: unless a store of it
/// waits, the row holds what storage has, as the originals of its next changes.
inline void KeepAsWritten(IRow* row) {
  if (const IRowHoldPtr hold{row}) hold->KeepAsWritten();
}

/// The same as `KeepWhatWaits` for each row of the set, which is reset.
inline void KeepWhatWaits(ISet* rows) {
  ForEachMember<IRowHold>(rows, [](IRowHold* row) { row->KeepWhatWaits(); });
  rows->Reset();
}

}  // namespace morvath
