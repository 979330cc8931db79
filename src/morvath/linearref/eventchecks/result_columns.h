#pragma once

// The columns of an event check's query, found by their aliases once per query.

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/quality/store/local_store.h"
#include "morvath/quality/store/store_cursors.h"

namespace morvath {

/// Each alias asked for, at the first result column of exactly that name, or -1. Reading an alias
/// that was not asked for throws std::out_of_range; one that the result lacks gives E_INVALIDARG.
class EventQueryColumns {
 public:
  /// Runs the query and maps the aliases; the store's failure otherwise.
  HRESULT Open(VettorSQLiteWrapper& store, TextView sql,
               std::initializer_list<const char16_t*> aliases,
               std::shared_ptr<VettorSelectCursor>& cursor) {
    RETURN_IF_FAILED(store.Select(sql, cursor));
    return Map(*cursor, aliases);
  }

  HRESULT Map(const VettorSelectCursor& cursor, std::initializer_list<const char16_t*> aliases) {
    std::vector<String> names;
    RETURN_IF_FAILED(cursor.GetColumnNames(names));
    for (const char16_t* alias : aliases) {
      int32_t at = -1;
      for (int32_t i = 0; i < static_cast<int32_t>(names.size()); ++i) {
        if (names[i] == alias) {
          at = i;
          break;
        }
      }
      positions_.emplace_back(alias, at);
    }
    return S_OK;
  }

  /// The aliases are few, and each read names one of the literals they were mapped from, so a scan
  /// that compares the pointers first finds it without a copy.
  int32_t At(const char16_t* alias) const {
    for (const auto& [mapped, at] : positions_) {
      if (mapped == alias) return at;
    }
    for (const auto& [mapped, at] : positions_) {
      if (TextView(mapped) == TextView(alias)) return at;
    }
    throw std::out_of_range("no such column of the event query");
  }

  HRESULT Integer64(const VettorSelectCursor& cursor, const char16_t* alias, int64_t& value) const {
    value = 0;
    const int32_t at = Checked(cursor, alias);
    return at >= 0 ? cursor.GetInteger64(at, &value) : E_INVALIDARG;
  }
  HRESULT Double(const VettorSelectCursor& cursor, const char16_t* alias, double& value) const {
    value = 0;
    const int32_t at = Checked(cursor, alias);
    return at >= 0 ? cursor.GetDouble(at, &value) : E_INVALIDARG;
  }
  HRESULT Date(const VettorSelectCursor& cursor, const char16_t* alias, DATE& value) const {
    value = 0;
    const int32_t at = Checked(cursor, alias);
    return at >= 0 ? cursor.GetDate(at, &value) : E_INVALIDARG;
  }
  HRESULT Text(const VettorSelectCursor& cursor, const char16_t* alias, BString& value) const {
    value.Reset();
    const int32_t at = Checked(cursor, alias);
    return at >= 0 ? cursor.GetString(at, &value) : E_INVALIDARG;
  }
  HRESULT Blob(const VettorSelectCursor& cursor, const char16_t* alias,
               BlobBufferPtr& value) const {
    value.reset();
    const int32_t at = Checked(cursor, alias);
    return at >= 0 ? cursor.GetBlob(at, value) : E_INVALIDARG;
  }

 private:
  /// The alias's column, or -1 when the result has none there.
  int32_t Checked(const VettorSelectCursor& cursor, const char16_t* alias) const {
    const int32_t at = At(alias);
    return at >= 0 && at < cursor.ColumnCount() ? at : -1;
  }

  std::vector<std::pair<const char16_t*, int32_t>> positions_;
};

}  // namespace morvath
