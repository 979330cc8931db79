#pragma once

// A listener of the rows that storage's cursors write in a class, for the tests that store more
// rows while a cursor or a flush writes.

#include <cstdint>
#include <functional>
#include <vector>

#include "morvath/model/editing/class_events.h"
#include "morvath/platform/com/connections.h"
#include "morvath/platform/com/implements.h"

namespace morvath {

/// Runs `onInsert`, `onUpdate` and `onDelete`, when given, with the row's id, as a cursor inserts,
/// updates or deletes a row of the class, and notes the ids updated in `updates`. Counts the
/// cursors' starts and ends, and runs `onEnd`, when given, at each end.
class CursorListener final : public Implements<IInternalCursorEvents> {
 public:
  HRESULT OnCursorStart() override {
    ++starts;
    return S_OK;
  }
  HRESULT OnCursorEnd() override {
    ++ends;
    return onEnd ? onEnd() : S_OK;
  }
  HRESULT OnCursorFlush() override { return S_OK; }
  HRESULT OnCursorInsert(IRowBuffer*, ITable*, int64_t oid) override {
    return onInsert ? onInsert(oid) : S_OK;
  }
  HRESULT OnCursorDelete(IEnvelope*, ITable*, int64_t oid) override {
    return onDelete ? onDelete(oid) : S_OK;
  }
  HRESULT OnCursorUpdate(IRowBuffer*, ITable*, int64_t oid) override {
    updates.push_back(oid);
    return onUpdate ? onUpdate(oid) : S_OK;
  }

  /// Advises the listener of the cursor events of `table`, for the table's life.
  HRESULT ListenTo(IUnknown* table) {
    IConnectionPointPtr point;
    RETURN_IF_FAILED(IConnectionPointContainerPtr(table)->FindConnectionPoint(
        IInternalCursorEvents::kId, &point));
    uint32_t cookie = 0;
    return point->Advise(static_cast<IInternalCursorEvents*>(this), &cookie);
  }

  std::function<HRESULT(int64_t)> onUpdate;
  std::function<HRESULT(int64_t)> onInsert;
  std::function<HRESULT(int64_t)> onDelete;
  std::function<HRESULT()> onEnd;
  std::vector<int64_t> updates;
  /// The cursors that told their start, and their end, so far.
  int32_t starts = 0;
  int32_t ends = 0;
};

}  // namespace morvath
