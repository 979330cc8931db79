#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morvath/platform/com/hresult.h"
#include "morvath/platform/sqlite/stored_value.h"

namespace morvath::sqlite {

class Connection;

/// The tables that a statement touches, each as the hash of its name.
struct TableUse {
  std::vector<uint64_t> read;
  std::vector<uint64_t> written;
  /// Of those written, what it inserts or updates: the hash of the table's name with that of a
  /// column that it updates ("ROWID" for the row id named so), or with `kInsertsRows`. A table
  /// written in neither way only loses rows.
  static constexpr uint64_t kInsertsRows = 0;
  std::vector<std::pair<uint64_t, uint64_t>> filled;
  bool changesSchema = false;
  /// Whether it makes a temporary table or an index of one, and whether it changes the schema in
  /// any other way: with the first alone, neither the file's schema nor its triggers change.
  bool makesTemporaryTable = false;
  bool changesLastingSchema = false;
  /// Whether it writes, or drops, a table of the file rather than a temporary one: only such a
  /// write can fire the file's triggers and the actions of its keys.
  bool writesFile = false;

  /// Whether running this statement may change what `reader` has yet to see. Inline, since each
  /// write asks it of every open query, and most statements touch one table or two.
  bool Disturbs(const TableUse& reader) const {
    if (changesSchema) return true;
    for (const uint64_t table : written) {
      for (const uint64_t read : reader.read) {
        if (table == read) return true;
      }
    }
    return false;
  }
};

/// A compiled statement, which is either lent out or idle in its database's cache.
struct CompiledStatement {
  CompiledStatement() = default;
  CompiledStatement(const CompiledStatement&) = delete;
  ~CompiledStatement() { sqlite3_finalize(handle); }

  std::string sql;
  /// The hash of `sql`, by which the cache finds it.
  size_t sqlHash = 0;
  sqlite3_stmt* handle = nullptr;
  /// The connection that compiled it, as SQLite's handle of the statement has it.
  sqlite3* connection = nullptr;
  TableUse use;
  bool writes = false;
};

/// Where a result column comes from. All is empty for an expression.
struct ColumnOrigin {
  std::string_view table;
  std::string_view column;
  std::string_view declaredType;
};

/// The loan of a compiled statement from `Connection::Prepare`. It must not outlive the connection.
class Statement {
 public:
  Statement() = default;
  Statement(Connection& database, std::unique_ptr<CompiledStatement> compiled)
      : database_(&database), compiled_(std::move(compiled)) {}
  Statement(Statement&&) noexcept = default;
  Statement& operator=(Statement other) noexcept;
  ~Statement();

  explicit operator bool() const { return compiled_ != nullptr; }

  // Parameters count from 1. Text and bytes are not copied, and must last until the run is over.
  // A value that cannot be bound fails the next step.
  void BindNull(int parameter) { Note(sqlite3_bind_null(Handle(), parameter)); }
  void BindInteger(int parameter, int64_t value) {
    Note(sqlite3_bind_int64(Handle(), parameter, value));
  }
  void BindReal(int parameter, double value) {
    Note(sqlite3_bind_double(Handle(), parameter, value));
  }
  void BindText(int parameter, std::string_view text);
  void BindBytes(int parameter, std::span<const uint8_t> bytes);
  /// For a table of our own, which takes the pointer only as `type`, the name of what it points to.
  void BindPointer(int parameter, void* pointer, const char* type) {
    Note(sqlite3_bind_pointer(Handle(), parameter, pointer, type, nullptr));
  }

  /// S_OK on a row. At the end it answers S_FALSE; then, and after a failure, it can run again.
  HRESULT Step();
  /// The same, with the step of a statement that reads written out where it is called, for a
  /// reader that steps to each row of a query.
  HRESULT StepInline();
  /// Steps to the end.
  HRESULT Run();
  /// Ends a run early. The parameters stay bound.
  void Reset() { sqlite3_reset(Handle()); }
  bool IsRunning() const { return sqlite3_stmt_busy(Handle()) != 0; }
  int ParameterCount() const { return sqlite3_bind_parameter_count(Handle()); }
  /// Whether it may change the file.
  bool Writes() const { return compiled_->writes; }
  /// Whether it was compiled on the connection as it is open now. Once the connection has closed,
  /// even if it is open again, the statement can only be let go of.
  bool IsOfOpenConnection() const;

  /// Steps to the end and calls `visit()`, which returns an HRESULT, on each row.
  template <class Visit>
  HRESULT ForEachRow(Visit visit) {
    HRESULT result;
    while ((result = Step()) == S_OK && SUCCEEDED(result = visit())) {
    }
    Reset();
    return FAILED(result) ? result : S_OK;
  }

  // Columns count from 0.
  int ColumnCount() const { return sqlite3_column_count(Handle()); }
  StoredValue Column(int column) const {
    return StoredValue(sqlite3_column_value(Handle(), column));
  }
  /// The first columns of the row that it stands on, as many as `values` has room for.
  void ViewColumns(std::span<StoredValue> values) const {
    sqlite3_stmt* const handle = Handle();
    const int count = static_cast<int>(values.size());
    for (int i = 0; i < count; ++i) values[i] = StoredValue(sqlite3_column_value(handle, i));
  }
  std::string_view ColumnName(int column) const;
  ColumnOrigin OriginOf(int column) const;

  const TableUse& Use() const { return compiled_->use; }
  /// As the caller gave it.
  std::string_view Text() const { return compiled_->sql; }

 private:
  sqlite3_stmt* Handle() const { return compiled_->handle; }
  void Note(int code) {
    if (code != SQLITE_OK) bindFailure_ = code;
  }

  Connection* database_ = nullptr;
  std::unique_ptr<CompiledStatement> compiled_;
  int bindFailure_ = SQLITE_OK;
};

}  // namespace morvath::sqlite
