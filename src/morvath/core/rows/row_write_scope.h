#pragma once

#include <deque>

#include "morvath/core/values/for_each.h"
#include "morvath/model/rows/row_internals.h"

namespace morvath {

/// Spans one write of a row with its events, so that the changes that attribute rules make during
/// it are told from those that come after. Does nothing for a row of another make.
class RowWriteScope {
 public:
  explicit RowWriteScope(IUnknown* row) : row_(row) {
    if (row_) row_->BeginWrite();
  }
  RowWriteScope(const RowWriteScope&) = delete;
  RowWriteScope& operator=(const RowWriteScope&) = delete;
  ~RowWriteScope() {
    if (row_) row_->EndWrite();
  }

 private:
  const IRowInternalPtr row_;
};

/// The same for every row of a set, which may be null.
class RowSetWriteScope {
 public:
  explicit RowSetWriteScope(ISet* rows) {
    ForEachMember<IRowInternal>(rows, [&](IRowInternal* row) { scopes_.emplace_back(row); });
  }

 private:
  std::deque<RowWriteScope> scopes_;
};

}  // namespace morvath
