#include "morvath/catalog/per_kind/system_row.h"

#include <algorithm>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/model/errors/fields.h"

namespace morvath {

const Variant& SystemRow::Value(TextView column) const {
  static const Variant kNotRead;
  auto found = std::ranges::find_if(columns_, [&](TextView read) { return read == column; });
  if (found == columns_.end()) {
    found = std::ranges::find_if(
        columns_, [&](TextView read) { return read.substr(read.rfind(u'.') + 1) == column; });
  }
  return found == columns_.end() ? kNotRead : values_[found - columns_.begin()];
}

int32_t SystemRow::Int(TextView column) const {
  const Variant& value = Value(column);
  return value.IsNullOrEmpty() ? -1 : value.AsInt32(-1);
}

TextView SystemRow::Text(TextView column) const {
  const TextView text = TextOf(Value(column));
  return text.empty() ? TextView() : text;
}

HRESULT SystemRow::Walk(ICursor* cursor, const Visit& visit) {
  if (!cursor) return S_OK;
  std::vector<int32_t> indexes(columns_.size(), -1);
  for (size_t i = 0; i < columns_.size(); ++i) {
    RETURN_IF_FAILED(cursor->FindField(columns_[i], &indexes[i]));
    if (indexes[i] < 0) return kErrorFieldNotFound;
  }
  return ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    for (size_t i = 0; i < indexes.size(); ++i) {
      RETURN_IF_FAILED(row->get_Value(indexes[i], &values_[i]));
    }
    return visit(*this);
  });
}

}  // namespace morvath
