#pragma once

#include <sqlite3.h>

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morvath/platform/com/hresult.h"
#include "morvath/platform/sqlite/stored_value.h"

namespace morvath::sqlite {

/// Keeps, while it watches a connection, each row of its tables as it was before its first change
/// since, so as to tell afterwards whether anything that changed stands.
///
/// SQLite's counts of changed rows can't tell it after a statement that failed. One that a trigger
/// or a conflict aborts keeps nothing, though the statements of its triggers that had ended are
/// counted; one that it fails without taking it back keeps what it had changed, uncounted where a
/// statement of a trigger was under way. Only the rows themselves tell.
///
/// Apart from the watch, and on the same hook of the connection, it may keep the rows of the main
/// database that triggers and the actions of foreign keys change, as they were before, for whoever
/// copies what a write changed beside the rows that it was told of.
class RowWatch {
 public:
  /// Past these, a watch keeps no more and answers that what changed stands.
  static constexpr size_t kMostRows = 20'000;
  static constexpr size_t kMostBytes = size_t{16} << 20;
  /// Past this, the rows that triggers changed are kept no more, and what is handed out is told
  /// to be less than they changed.
  static constexpr size_t kMostTriggeredBytes = size_t{64} << 20;

  RowWatch() = default;
  RowWatch(const RowWatch&) = delete;
  RowWatch& operator=(const RowWatch&) = delete;
  ~RowWatch() {
    Stop();
    KeepTriggered(nullptr, false);
    NoteTriggeredDeletions(nullptr, false);
  }

  /// Watches `connection` from now on, afresh: what a watch running kept is let go of.
  void Start(sqlite3* connection);
  /// Lets go of what was kept. The connection is left as it was before the watch.
  void Stop();
  bool IsWatching() const { return watching_; }
  /// Whether a row that changed since the watch started is now other than it was before: other
  /// values, or there where it was not, or the reverse. Also when the watch can't tell: it kept no
  /// more, a table without row ids changed, a row can't be read, or no watch is running.
  bool ChangesStand();

  /// From now on keeps each row of a table of the main database, but SQLite's own, as it was
  /// before a trigger or the action of a foreign key first changed it; `keep` false stops, and
  /// lets go of what was kept.
  void KeepTriggered(sqlite3* connection, bool keep);
  bool KeepsTriggered() const { return keepingTriggered_; }
  /// Whether a row was kept so since they were last taken.
  bool HasTriggered() const { return !triggered_.rows.empty() || triggered_.full; }
  /// A row that a trigger changed, as it was before: its values, in the order of the table's
  /// columns, and none when it was not there. They last until the visit returns.
  struct TriggeredRow {
    std::string_view table;
    int64_t id = 0;
    bool there = false;
    std::span<const StoredValue> values;
  };
  /// Hands `visit` each row kept so that is now other than it was, the rows of one table one after
  /// the other, and lets go of them all; `complete` is false when the kept rows were fewer than
  /// those changed, or one could not be read again. `visit` returns an HRESULT; its failure ends
  /// the taking, and is returned.
  HRESULT TakeTriggered(bool& complete, const std::function<HRESULT(const TriggeredRow&)>& visit);
  /// Lets go of the rows kept so, as after a rollback that took their changes back.
  void DropTriggered() { triggered_.Clear(); }

  /// Past this, the rows that triggers deleted are noted no more, and what is handed out is told
  /// to be less than they deleted.
  static constexpr size_t kMostTriggeredDeletions = 100'000;
  /// From now on notes, by table and row id alone, each row of a table of the main database, but
  /// SQLite's own, that a trigger or the action of a foreign key deletes, or moves to another id;
  /// `note` false stops, and lets go of what was noted. Apart from the keeping of triggered rows,
  /// and far cheaper: no value is copied.
  void NoteTriggeredDeletions(sqlite3* connection, bool note);
  bool NotesTriggeredDeletions() const { return notingDeletions_; }
  bool HasTriggeredDeletions() const { return !deletions_.rows.empty() || deletions_.full; }
  /// The rows noted so: the names of their tables, and each row by the place of its table among
  /// them and its row id, as they were deleted, an id more than once too. `full` tells that fewer
  /// were noted than deleted. A row may be there again, as a statement that failed took its
  /// deletion back.
  struct TriggeredDeletions {
    std::vector<std::string> tables;
    std::vector<std::pair<size_t, int64_t>> rows;
    bool full = false;
  };
  /// Hands them out, and lets go of them.
  TriggeredDeletions TakeTriggeredDeletions() { return std::exchange(deletions_, {}); }
  void DropTriggeredDeletions() { deletions_ = {}; }
  /// Whether the connection has anything to do as a statement that changed rows ends.
  bool FollowsStatements() const { return followsStatements_; }

 private:
  /// A table that a change was kept of.
  struct TableName {
    std::string schema;
    std::string table;
  };
  /// A row by the place of its table among `tables`, and its row id.
  struct RowKey {
    size_t table = 0;
    int64_t id = 0;
    auto operator<=>(const RowKey&) const = default;
  };
  struct FreeValue {
    void operator()(sqlite3_value* value) const { sqlite3_value_free(value); }
  };
  using OwnedValue = std::unique_ptr<sqlite3_value, FreeValue>;
  /// A row as it was before its first change: its values, none when it was not there.
  struct Before {
    bool there = false;
    std::vector<OwnedValue> values;
  };
  /// Rows as they were before their first change, up to a number and a size.
  struct KeptRows {
    std::vector<TableName> tables;
    size_t lastTable = 0;
    std::map<RowKey, Before> rows;
    size_t bytes = 0;
    /// Less was kept than changed.
    bool full = false;

    /// Keeps the row as it is, unless it was kept already; `there` tells whether it is there.
    void Keep(sqlite3* connection, const char* schema, const char* table, int64_t id, bool there,
              size_t mostRows, size_t mostBytes);
    /// The place of the table among `tables`, added when new; the last one found is tried first,
    /// as a statement's changes come mostly from one table.
    size_t PlaceOf(const char* schema, const char* table);
    void Clear();
  };
  /// Reads the rows kept again, and hands `changed` each that is now other than it was, with the
  /// row as it is now; a row that can't be read again is handed with no row, once for its table
  /// when the table has no row ids. `changed` returns false to stop.
  template <class Changed>
  static void ForEachChanged(sqlite3* connection, const KeptRows& kept, Changed changed);
  /// Whether the table, as it was kept, has row ids by which its rows can be read again.
  static bool HasRowIds(sqlite3* connection, const TableName& name);

  static void OnPreUpdate(void* watch, sqlite3* connection, int operation, const char* schema,
                          const char* table, sqlite3_int64 id, sqlite3_int64 newId);
  /// Sets the hook while the watch or the keeping of triggered rows is on, and takes it off after.
  void Hook(sqlite3* connection);

  /// Notes the row that a trigger deletes.
  void NoteDeletion(const char* table, int64_t id);

  sqlite3* connection_ = nullptr;
  bool watching_ = false;
  bool keepingTriggered_ = false;
  bool notingDeletions_ = false;
  /// One or the other, asked as each statement that writes ends.
  bool followsStatements_ = false;
  TriggeredDeletions deletions_;
  size_t lastDeletedTable_ = 0;
  KeptRows watched_;
  KeptRows triggered_;
};

}  // namespace morvath::sqlite
