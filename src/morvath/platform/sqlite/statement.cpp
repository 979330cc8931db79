/*
 * Lends out a compiled statement, binds its parameters and describes its result columns. The loan
 * goes back to its connection when the `Statement` dies or is assigned over. Binding reports
 * nothing at once: `Note` keeps a failure code for the step that follows.
 */
#include "morvath/platform/sqlite/statement.h"

#include <algorithm>
#include <utility>

#include "morvath/platform/sqlite/connection.h"

namespace morvath::sqlite {
namespace {

// SQLite answers null where a column has no origin or declared type, and a view can't be built
// from null.
std::string_view ViewOf(const char* text) { return text ? text : ""; }

}  // namespace

Statement& Statement::operator=(Statement other) noexcept {
  // `other` leaves with the loan held before, and its destructor gives that back to the connection
  // it came from.
  std::swap(database_, other.database_);
  std::swap(compiled_, other.compiled_);
  std::swap(bindFailure_, other.bindFailure_);
  return *this;
}

Statement::~Statement() {
  // A moved-from statement holds nothing and gives nothing back.
  if (compiled_) database_->TakeBack(std::move(compiled_));
}

// SQLite takes a null pointer for the null value, which an empty view may have.
void Statement::BindText(int parameter, std::string_view text) {
  Note(sqlite3_bind_text64(Handle(), parameter, text.empty() ? "" : text.data(), text.size(),
                           SQLITE_STATIC, SQLITE_UTF8));
}

void Statement::BindBytes(int parameter, std::span<const uint8_t> bytes) {
  // A null data pointer would bind the null value, so empty bytes are bound as a blob of length
  // zero.
  Note(bytes.empty()
           ? sqlite3_bind_zeroblob(Handle(), parameter, 0)
           : sqlite3_bind_blob64(Handle(), parameter, bytes.data(), bytes.size(), SQLITE_STATIC));
}

bool Statement::IsOfOpenConnection() const {
  // `Handle()` reads through `compiled_`, so that must be tested first.
  return compiled_ && database_->connection_ &&
         sqlite3_db_handle(Handle()) == database_->connection_;
}

HRESULT Statement::Run() {
  return ForEachRow([] { return S_OK; });
}

std::string_view Statement::ColumnName(int column) const {
  return ViewOf(sqlite3_column_name(Handle(), column));
}

ColumnOrigin Statement::OriginOf(int column) const {
  return {ViewOf(sqlite3_column_table_name(Handle(), column)),
          ViewOf(sqlite3_column_origin_name(Handle(), column)),
          ViewOf(sqlite3_column_decltype(Handle(), column))};
}

}  // namespace morvath::sqlite
