#pragma once

#include "morvath/core/values/for_each.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/row.h"

namespace morvath {
namespace detail {

template <class Cursor, class Row, class Visit>
HRESULT WalkCursor(Cursor* cursor, HRESULT (Cursor::*next)(Row**), Visit& visit) {
  if (!cursor) return E_POINTER;
  return Repeat([&]() -> HRESULT {
    ComPtr<Row> row;
    RETURN_IF_FAILED((cursor->*next)(&row));
    return row ? CallVisit(visit, row.Get()) : kStopLoop;
  });
}

}  // namespace detail

/// Calls `visit(IRow*)` for each remaining row, and returns the first failure of the cursor or of
/// `visit`. That returns nothing, or an HRESULT; `kStopLoop` ends the loop early with S_OK.
template <class Visit>
HRESULT ForEachRow(ICursor* cursor, Visit visit) {
  return detail::WalkCursor(cursor, &ICursor::NextRow, visit);
}

/// The same with `visit(IFeature*)`.
template <class Visit>
HRESULT ForEachFeature(IFeatureCursor* cursor, Visit visit) {
  return detail::WalkCursor(cursor, &IFeatureCursor::NextFeature, visit);
}

}  // namespace morvath
