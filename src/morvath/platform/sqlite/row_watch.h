#pragma once

#include <sqlite3.h>

#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace morvath::sqlite {

/// Keeps, while it watches a connection, each row of its tables as it was before its first change
/// since, so as to tell afterwards whether anything that changed stands.
///
/// SQLite's counts of changed rows can't tell it after a statement that failed. One that a trigger
/// or a conflict aborts keeps nothing, though the statements of its triggers that had ended are
/// counted; one that it fails without taking it back keeps what it had changed, uncounted where a
/// statement of a trigger was under way. Only the rows themselves tell.
class RowWatch {
 public:
  /// Past these, a watch keeps no more and answers that what changed stands.
  static constexpr size_t kMostRows = 20'000;
  static constexpr size_t kMostBytes = size_t{16} << 20;

  RowWatch() = default;
  RowWatch(const RowWatch&) = delete;
  RowWatch& operator=(const RowWatch&) = delete;
  ~RowWatch() { Stop(); }

  /// Watches `connection` from now on, afresh: what a watch running kept is let go of.
  void Start(sqlite3* connection);
  /// Lets go of what was kept. The connection is left as it was before the watch.
  void Stop();
  bool IsWatching() const { return connection_ != nullptr; }
  /// Whether a row that changed since the watch started is now other than it was before: other
  /// values, or there where it was not, or the reverse. Also when the watch can't tell: it kept no
  /// more, a table without row ids changed, a row can't be read, or no watch is running.
  bool ChangesStand();

 private:
  /// A table that a change was kept of.
  struct TableName {
    std::string schema;
    std::string table;
  };
  /// A row by the place of its table among `tables_`, and its row id.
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

  static void OnPreUpdate(void* watch, sqlite3* connection, int operation, const char* schema,
                          const char* table, sqlite3_int64 id, sqlite3_int64 newId);
  /// Keeps the row as it is, unless it was kept already; `there` tells whether it is there.
  void Keep(const char* schema, const char* table, int64_t id, bool there);
  /// The place of the table among `tables_`, added when new; the last one found is tried first,
  /// as a statement's changes come mostly from one table.
  size_t PlaceOf(const char* schema, const char* table);
  /// Whether the table, as the watch kept it, has row ids by which its rows can be read again.
  bool HasRowIds(const TableName& name);

  sqlite3* connection_ = nullptr;
  std::vector<TableName> tables_;
  size_t lastTable_ = 0;
  std::map<RowKey, Before> rows_;
  size_t bytes_ = 0;
  /// The watch kept less than changed: what changed is taken to stand.
  bool full_ = false;
};

}  // namespace morvath::sqlite
