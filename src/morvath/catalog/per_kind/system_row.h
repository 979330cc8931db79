#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "morvath/core/values/for_each.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct ICursor;

using ColumnList = std::vector<String>;

/// Values read from one row of a system table. A column is named as it was asked for, or by its
/// plain name when it was asked for qualified.
class SystemRow {
 public:
  SystemRow() = default;
  explicit SystemRow(ColumnList columns) : columns_(std::move(columns)), values_(columns_.size()) {}

  /// False for a row that no query has filled.
  bool IsRead() const { return !columns_.empty(); }

  /// VT_EMPTY for a column that was not read.
  const Variant& Value(TextView column) const;
  /// -1 for null.
  int32_t Int(TextView column) const;
  /// True above zero.
  bool Flag(TextView column) const { return Int(column) > 0; }
  /// In place; a null view for a null or empty text.
  TextView Text(TextView column) const;

  template <class Enum>
  Enum As(TextView column) const {
    return static_cast<Enum>(Int(column));
  }

  using Visit = std::function<HRESULT(const SystemRow&)>;
  /// Loads each remaining row of the cursor in turn; see ForEachSystemRow.
  HRESULT Walk(ICursor* cursor, const Visit& visit);

 private:
  ColumnList columns_;
  std::vector<Variant> values_;
};

/// Calls `visit(const SystemRow&)` for each row of a query's or a schema cache's cursor, under the
/// rules of for_each.h. A null cursor has no rows; one that lacks a column is kErrorFieldNotFound.
template <class Visit>
HRESULT ForEachSystemRow(ICursor* cursor, ColumnList columns, Visit visit) {
  return SystemRow(std::move(columns)).Walk(cursor, [&](const SystemRow& row) {
    return detail::CallVisit(visit, row);
  });
}

}  // namespace morvath
