// The pre-update hook is declared only where SQLite is built with it, as the system's SQLite is.
#define SQLITE_ENABLE_PREUPDATE_HOOK 1

#include "morvath/platform/sqlite/row_watch.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "morvath/platform/sqlite/sql_names.h"

namespace morvath::sqlite {
namespace {

/// A statement compiled on its own, apart from the connection's cache and its readers: it only
/// reads.
class Query {
 public:
  Query(sqlite3* connection, const std::string& sql) {
    if (sqlite3_prepare_v2(connection, sql.c_str(), static_cast<int>(sql.size()), &handle_,
                           nullptr) != SQLITE_OK) {
      sqlite3_finalize(std::exchange(handle_, nullptr));
    }
  }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;
  ~Query() { sqlite3_finalize(handle_); }

  sqlite3_stmt* Handle() const { return handle_; }

 private:
  sqlite3_stmt* handle_ = nullptr;
};

bool SameValue(sqlite3_value* kept, sqlite3_value* now) {
  const int type = sqlite3_value_type(kept);
  if (type != sqlite3_value_type(now)) return false;
  switch (type) {
    case SQLITE_NULL:
      return true;
    case SQLITE_INTEGER:
      return sqlite3_value_int64(kept) == sqlite3_value_int64(now);
    case SQLITE_FLOAT: {
      // Bit for bit: a zero's sign is kept too.
      const double a = sqlite3_value_double(kept);
      const double b = sqlite3_value_double(now);
      return std::memcmp(&a, &b, sizeof a) == 0;
    }
    default: {
      const void* a = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(kept))
                                          : sqlite3_value_blob(kept);
      const void* b = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(now))
                                          : sqlite3_value_blob(now);
      const int bytes = sqlite3_value_bytes(kept);
      return bytes == sqlite3_value_bytes(now) && (bytes == 0 || std::memcmp(a, b, bytes) == 0);
    }
  }
}

}  // namespace

void RowWatch::Start(sqlite3* connection) {
  Stop();
  if (!connection) return;
  connection_ = connection;
  sqlite3_preupdate_hook(connection_, &RowWatch::OnPreUpdate, this);
}

void RowWatch::Stop() {
  if (connection_) sqlite3_preupdate_hook(std::exchange(connection_, nullptr), nullptr, nullptr);
  rows_.clear();
  tables_.clear();
  lastTable_ = 0;
  bytes_ = 0;
  full_ = false;
}

// An update that gives the row another id leaves the new id taken, which it was not before: a row
// there was deleted first, and kept so.
void RowWatch::OnPreUpdate(void* watch, sqlite3*, int operation, const char* schema,
                           const char* table, sqlite3_int64 id, sqlite3_int64 newId) {
  auto& self = *static_cast<RowWatch*>(watch);
  if (self.full_) return;
  if (operation == SQLITE_INSERT) return self.Keep(schema, table, newId, false);
  self.Keep(schema, table, id, true);
  if (operation == SQLITE_UPDATE && newId != id) self.Keep(schema, table, newId, false);
}

size_t RowWatch::PlaceOf(const char* schema, const char* table) {
  const auto named = [&](const TableName& name) {
    return name.table == table && name.schema == schema;
  };
  if (lastTable_ < tables_.size() && named(tables_[lastTable_])) [[likely]]
    return lastTable_;
  const auto found = std::ranges::find_if(tables_, named);
  if (found != tables_.end()) return lastTable_ = static_cast<size_t>(found - tables_.begin());
  tables_.push_back({schema, table});
  bytes_ += sizeof(TableName) + tables_.back().schema.size() + tables_.back().table.size();
  return lastTable_ = tables_.size() - 1;
}

void RowWatch::Keep(const char* schema, const char* table, int64_t id, bool there) {
  if (full_) return;
  auto [kept, added] = rows_.try_emplace(RowKey{PlaceOf(schema, table), id});
  if (!added) return;
  Before& before = kept->second;
  before.there = there;
  bytes_ += sizeof(RowKey) + sizeof(Before);
  if (there) {
    const int count = sqlite3_preupdate_count(connection_);
    before.values.reserve(count);
    for (int i = 0; i < count && !full_; ++i) {
      sqlite3_value* value = nullptr;
      if (sqlite3_preupdate_old(connection_, i, &value) != SQLITE_OK) {
        full_ = true;
        break;
      }
      OwnedValue copy(sqlite3_value_dup(value));
      if (!copy) full_ = true;
      bytes_ += sizeof(OwnedValue) + static_cast<size_t>(sqlite3_value_bytes(value));
      before.values.push_back(std::move(copy));
    }
  }
  if (rows_.size() > kMostRows || bytes_ > kMostBytes) full_ = true;
  // What is kept then can't answer; it goes now rather than with the watch.
  if (full_) rows_.clear();
}

bool RowWatch::ChangesStand() {
  if (!connection_ || full_) return true;
  std::optional<size_t> lastTable;
  std::unique_ptr<Query> read;
  for (const auto& [key, before] : rows_) {
    if (key.table != lastTable) {
      lastTable = key.table;
      const TableName& name = tables_[key.table];
      if (!HasRowIds(name)) return true;
      read = std::make_unique<Query>(connection_,
                                     "SELECT * FROM " + QuoteName(FromUtf8(name.schema)) + "." +
                                         QuoteName(FromUtf8(name.table)) + " WHERE _rowid_ = ?");
      if (!read->Handle()) return true;
    }
    sqlite3_stmt* row = read->Handle();
    sqlite3_reset(row);
    sqlite3_bind_int64(row, 1, key.id);
    const int code = sqlite3_step(row);
    if (code != SQLITE_ROW && code != SQLITE_DONE) return true;
    if ((code == SQLITE_ROW) != before.there) return true;
    if (!before.there) continue;
    const int count = sqlite3_column_count(row);
    if (static_cast<size_t>(count) != before.values.size()) return true;
    for (int i = 0; i < count; ++i) {
      if (!SameValue(before.values[i].get(), sqlite3_column_value(row, i))) return true;
    }
  }
  return false;
}

// The pre-update hook gives no row id of a table without them; such a table, or one gone since,
// can't be read again by it.
bool RowWatch::HasRowIds(const TableName& key) {
  Query table(connection_, "SELECT wr FROM pragma_table_list(?1) WHERE schema = ?2");
  sqlite3_stmt* query = table.Handle();
  if (!query) return false;
  sqlite3_bind_text(query, 1, key.table.c_str(), static_cast<int>(key.table.size()),
                    SQLITE_TRANSIENT);
  sqlite3_bind_text(query, 2, key.schema.c_str(), static_cast<int>(key.schema.size()),
                    SQLITE_TRANSIENT);
  return sqlite3_step(query) == SQLITE_ROW && sqlite3_column_int(query, 0) == 0;
}

}  // namespace morvath::sqlite
