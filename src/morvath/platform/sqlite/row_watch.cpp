// The pre-update hook is declared only where SQLite is built with it, as the system's SQLite is.
#define SQLITE_ENABLE_PREUPDATE_HOOK 1

#include "morvath/platform/sqlite/row_watch.h"

#include <algorithm>
#include <cstdint>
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
  // A statement that fails to compile leaves the handle null, which callers test through `Handle`.
  // Finalizing a null handle does nothing, so the destructor needs no test of its own.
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

// Compares storage class first and then content, so the integer 1 and the real 1.0 count as
// different although SQL would call them equal.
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
      // The size is asked after the text or blob was fetched, as SQLite advises, since asking for
      // another form may convert the value and move its bytes. An empty blob comes as a null
      // pointer, which `memcmp` must not be given, hence the test for zero bytes.
      const int bytes = sqlite3_value_bytes(kept);
      return bytes == sqlite3_value_bytes(now) && (bytes == 0 || std::memcmp(a, b, bytes) == 0);
    }
  }
}

}  // namespace

// Stopping first empties what an earlier watch kept, even when the null connection then ends the
// call with no watch running.
void RowWatch::Start(sqlite3* connection) {
  Stop();
  if (!connection) return;
  watching_ = true;
  Hook(connection);
}

void RowWatch::Stop() {
  watching_ = false;
  watched_.Clear();
  // `watching_` is already false here, so this takes the hook off unless the keeping of triggered
  // rows or the noting of deletions still needs it.
  Hook(connection_);
}

void RowWatch::KeepTriggered(sqlite3* connection, bool keep) {
  triggered_.Clear();
  // A null connection turns the keeping off whatever `keep` says; `Hook` is then given the
  // connection already hooked, so that it can let go of it.
  keepingTriggered_ = keep && connection;
  Hook(connection ? connection : connection_);
}

void RowWatch::NoteTriggeredDeletions(sqlite3* connection, bool note) {
  DropTriggeredDeletions();
  notingDeletions_ = note && connection;
  Hook(connection ? connection : connection_);
}

// Called after each change of the three flags, whose sum decides whether the one hook stays. With
// the watch stopped but deletions still noted, `on` stays true and the registration is left alone;
// when the last flag falls, the hook is removed and `connection_` becomes null.
void RowWatch::Hook(sqlite3* connection) {
  followsStatements_ = keepingTriggered_ || notingDeletions_;
  const bool on = watching_ || followsStatements_;
  if (on && connection && connection_ != connection) {
    connection_ = connection;
    sqlite3_preupdate_hook(connection_, &RowWatch::OnPreUpdate, this);
  } else if (!on && connection_) {
    sqlite3_preupdate_hook(std::exchange(connection_, nullptr), nullptr, nullptr);
  }
}

void RowWatch::KeptRows::Clear() {
  rows.clear();
  tables.clear();
  lastTable = 0;
  bytes = 0;
  full = false;
}

// An update that gives the row another id leaves the new id taken, which it was not before: a row
// there was deleted first, and kept so. A change at a depth above 0 is one that a trigger, or the
// action of a foreign key, which SQLite runs as one, made; SQLite's own tables are its own to keep.
void RowWatch::OnPreUpdate(void* watch, sqlite3*, int operation, const char* schema,
                           const char* table, sqlite3_int64 id, sqlite3_int64 newId) {
  auto& self = *static_cast<RowWatch*>(watch);
  const auto keep = [&](KeptRows& kept, size_t mostRows, size_t mostBytes) {
    if (kept.full) return;
    // SQLite defines just the new id for an insert and just the old one for a delete, so each
    // operation is keyed by the id that it has.
    if (operation == SQLITE_INSERT) {
      return kept.Keep(self.connection_, schema, table, newId, false, mostRows, mostBytes);
    }
    // An update that moves row 3 to id 9 keeps 3 with its old values and 9 as not there. If a
    // later statement moves it back unchanged, neither row differs when read again.
    kept.Keep(self.connection_, schema, table, id, true, mostRows, mostBytes);
    if (operation == SQLITE_UPDATE && newId != id) {
      kept.Keep(self.connection_, schema, table, newId, false, mostRows, mostBytes);
    }
  };
  // The watch takes changes at every depth and in every schema, so it comes before the test that
  // lets through just what triggers did in the main database.
  if (self.watching_) keep(self.watched_, kMostRows, kMostBytes);
  if (!self.FollowsStatements() || sqlite3_preupdate_depth(self.connection_) == 0 ||
      std::strcmp(schema, "main") != 0 || std::strncmp(table, "sqlite_", 7) == 0) {
    return;
  }
  // No limit on the number of rows here: the size alone bounds what is kept.
  if (self.keepingTriggered_) keep(self.triggered_, SIZE_MAX, kMostTriggeredBytes);
  if (self.notingDeletions_ &&
      (operation == SQLITE_DELETE || (operation == SQLITE_UPDATE && newId != id))) {
    self.NoteDeletion(table, id);
  }
}

void RowWatch::NoteDeletion(const char* table, int64_t id) {
  TriggeredDeletions& noted = deletions_;
  if (noted.full) return;
  // The deletion after the 100,000th drops all the rows noted. `full` stays set until the notes
  // are taken or dropped, so later deletions return at once.
  if (noted.rows.size() >= kMostTriggeredDeletions) {
    noted.rows.clear();
    noted.full = true;
    return;
  }
  // The place remembered may be left from notes since handed out, so it is checked against the
  // size of `tables` before use.
  if (lastDeletedTable_ >= noted.tables.size() || noted.tables[lastDeletedTable_] != table) {
    const auto found = std::ranges::find(noted.tables, std::string_view(table));
    // For a new table the search ends at the end, and that distance is the place it gets when
    // appended: with two tables noted, the third gets place 2.
    lastDeletedTable_ = static_cast<size_t>(found - noted.tables.begin());
    if (found == noted.tables.end()) noted.tables.emplace_back(table);
  }
  noted.rows.emplace_back(lastDeletedTable_, id);
}

// Places stay valid as keys because tables are appended and not removed until `Clear`.
size_t RowWatch::KeptRows::PlaceOf(const char* schema, const char* table) {
  const auto named = [&](const TableName& name) {
    return name.table == table && name.schema == schema;
  };
  if (lastTable < tables.size() && named(tables[lastTable])) [[likely]]
    return lastTable;
  const auto found = std::ranges::find_if(tables, named);
  if (found != tables.end()) return lastTable = static_cast<size_t>(found - tables.begin());
  tables.push_back({schema, table});
  bytes += sizeof(TableName) + tables.back().schema.size() + tables.back().table.size();
  return lastTable = tables.size() - 1;
}

void RowWatch::KeptRows::Keep(sqlite3* connection, const char* schema, const char* table,
                              int64_t id, bool there, size_t mostRows, size_t mostBytes) {
  if (full) return;
  // The first change wins. A row deleted and then inserted again under the same id keeps the
  // values from before the deletion, so it counts as unchanged if the same values came back.
  auto [kept, added] = rows.try_emplace(RowKey{PlaceOf(schema, table), id});
  if (!added) return;
  Before& before = kept->second;
  before.there = there;
  bytes += sizeof(RowKey) + sizeof(Before);
  // SQLite gives old values for updates and deletes but not for inserts, and just while the hook
  // runs, so they are copied now.
  if (there) {
    const int count = sqlite3_preupdate_count(connection);
    before.values.reserve(count);
    for (int i = 0; i < count && !full; ++i) {
      sqlite3_value* value = nullptr;
      if (sqlite3_preupdate_old(connection, i, &value) != SQLITE_OK) {
        full = true;
        break;
      }
      // Copied before its size is asked, because `sqlite3_value_bytes` may convert a number to
      // text in place.
      OwnedValue copy(sqlite3_value_dup(value));
      if (!copy) full = true;
      bytes += sizeof(OwnedValue) + static_cast<size_t>(sqlite3_value_bytes(value));
      before.values.push_back(std::move(copy));
    }
  }
  // Checked after the row is added: with a limit of 20,000 rows, the 20,001st sets `full`, and
  // everything kept goes.
  if (rows.size() > mostRows || bytes > mostBytes) full = true;
  // What is kept then can't answer; it goes now rather than with the watch.
  if (full) rows.clear();
}

template <class Changed>
void RowWatch::ForEachChanged(sqlite3* connection, const KeptRows& kept, Changed changed) {
  std::optional<size_t> lastTable;
  std::unique_ptr<Query> read;
  bool readable = false;
  for (const auto& [key, before] : kept.rows) {
    // The map orders rows by table and then by id, so one statement is compiled per table and
    // reused for its rows. The empty optional differs from any place, which makes the first row
    // set it up.
    if (key.table != lastTable) {
      lastTable = key.table;
      const TableName& name = kept.tables[key.table];
      readable = HasRowIds(connection, name);
      if (readable) {
        read = std::make_unique<Query>(connection,
                                       "SELECT * FROM " + QuoteName(FromUtf8(name.schema)) + "." +
                                           QuoteName(FromUtf8(name.table)) + " WHERE _rowid_ = ?");
        readable = read->Handle() != nullptr;
      }
      // Reported once, with no row; the table's other rows are then passed over below.
      if (!readable && !changed(key, before, nullptr)) return;
    }
    if (!readable) continue;
    sqlite3_stmt* row = read->Handle();
    // SQLite refuses to bind to a statement that has been stepped and not reset.
    sqlite3_reset(row);
    sqlite3_bind_int64(row, 1, key.id);
    const int code = sqlite3_step(row);
    if (code != SQLITE_ROW && code != SQLITE_DONE) {
      if (!changed(key, before, nullptr)) return;
      continue;
    }
    // Presence is compared first: a row that was there and is gone differs, and so does one that
    // was not there and now is. One absent both times does not.
    bool differs = (code == SQLITE_ROW) != before.there;
    if (!differs && before.there) {
      const int count = sqlite3_column_count(row);
      // Another number of columns, as after one was added to the table, counts as a difference and
      // keeps the loop from reading past the kept values.
      differs = static_cast<size_t>(count) != before.values.size();
      for (int i = 0; i < count && !differs; ++i) {
        differs = !SameValue(before.values[i].get(), sqlite3_column_value(row, i));
      }
    }
    if (differs && !changed(key, before, row)) return;
  }
}

bool RowWatch::ChangesStand() {
  if (!watching_ || !connection_ || watched_.full) return true;
  bool stand = false;
  // The first row handed over settles the answer, one that can't be read again included, so the
  // reading stops there. What was kept stays, and the question may be asked again.
  ForEachChanged(connection_, watched_, [&](const RowKey&, const Before&, sqlite3_stmt*) {
    stand = true;
    return false;
  });
  return stand;
}

HRESULT RowWatch::TakeTriggered(bool& complete,
                                const std::function<HRESULT(const TriggeredRow&)>& visit) {
  // Taken out before any visit, so that `triggered_` is empty meanwhile and `kept` owns the values
  // that the visited rows point into.
  KeptRows kept = std::exchange(triggered_, {});
  complete = !kept.full;
  // With `full` set no row is left to visit, so success comes with `complete` false.
  if (!connection_ || kept.full) return S_OK;
  HRESULT result = S_OK;
  std::vector<StoredValue> values;
  ForEachChanged(connection_, kept,
                 [&](const RowKey& key, const Before& before, sqlite3_stmt* now) {
                   // A row that can't be read again can't be told from one that did not change.
                   if (!now) {
                     complete = false;
                     return true;
                   }
                   values.clear();
                   for (const OwnedValue& value : before.values) values.emplace_back(value.get());
                   result = visit({.table = kept.tables[key.table].table,
                                   .id = key.id,
                                   .there = before.there,
                                   .values = values});
                   return SUCCEEDED(result);
                 });
  return result;
}

// The pre-update hook gives no row id of a table without them; such a table, or one gone since,
// can't be read again by it.
bool RowWatch::HasRowIds(sqlite3* connection, const TableName& key) {
  Query table(connection, "SELECT wr FROM pragma_table_list(?1) WHERE schema = ?2");
  sqlite3_stmt* query = table.Handle();
  if (!query) return false;
  sqlite3_bind_text(query, 1, key.table.c_str(), static_cast<int>(key.table.size()),
                    SQLITE_TRANSIENT);
  sqlite3_bind_text(query, 2, key.schema.c_str(), static_cast<int>(key.schema.size()),
                    SQLITE_TRANSIENT);
  // No row means that the table is gone, and a `wr` other than 0 that it was made without row ids;
  // either way the caller treats its rows as unreadable.
  return sqlite3_step(query) == SQLITE_ROW && sqlite3_column_int(query, 0) == 0;
}

}  // namespace morvath::sqlite
