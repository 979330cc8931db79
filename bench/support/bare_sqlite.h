#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>

#include "support/comparison.h"

namespace morvath {

/// SQLite called directly, for yardsticks. A failure fails the benchmark.
class BareSqlite {
 public:
  using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

  explicit BareSqlite(const std::string& path) {
    constexpr int kFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    Check(sqlite3_open_v2(path.c_str(), &handle_, kFlags, nullptr));
  }
  BareSqlite(const BareSqlite&) = delete;
  BareSqlite& operator=(const BareSqlite&) = delete;
  ~BareSqlite() { sqlite3_close_v2(handle_); }

  sqlite3* Handle() const { return handle_; }

  void Execute(const std::string& sql) {
    Check(sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, nullptr));
  }

  Statement Prepare(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    Check(sqlite3_prepare_v2(handle_, sql.c_str(), -1, &statement, nullptr));
    return {statement, sqlite3_finalize};
  }

  /// The first value of the first row, as text; empty when there is none.
  std::string Query(const std::string& sql) {
    const Statement statement = Prepare(sql);
    if (sqlite3_step(statement.get()) != SQLITE_ROW) return {};
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
    return text ? text : "";
  }

  /// Runs a statement that has no rows, and makes it ready to run again.
  void Run(sqlite3_stmt* statement) {
    sqlite3_step(statement);
    Check(sqlite3_reset(statement));
  }

 private:
  void Check(int code) const {
    if (code != SQLITE_OK) Require(false, sqlite3_errmsg(handle_));
  }

  sqlite3* handle_ = nullptr;
};

/// The settings of the workspace's own connection; the file is in write-ahead mode already.
inline void UseOurSettings(BareSqlite& database) {
  sqlite3_db_config(database.Handle(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  database.Execute(
      "PRAGMA trusted_schema = OFF; PRAGMA synchronous = FULL; PRAGMA case_sensitive_like = ON; "
      "PRAGMA cache_size = -32768; PRAGMA journal_size_limit = 67108864");
  Require(database.Query("PRAGMA journal_mode") == "wal", "the yardstick writes ahead too");
}

}  // namespace morvath
