#pragma once

// The local store of the data-quality feature: a scratch SQLite database of its own, in which the
// rows that the rules read are staged and queried. Its journal and synchronous writes are off, so
// nothing can be rolled back: what a failing statement wrote stays, a transaction that is not
// committed leaves what of it had reached the file, and the caller decides. Every operation answers
// a bare HRESULT and chains no error information.

#include <memory>
#include <utility>
#include <vector>

#include "morvath/platform/com/automation.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/sqlite/connection.h"
#include "morvath/quality/store/store_cursors.h"

namespace morvath {

class VettorSQLiteWrapper {
 public:
  VettorSQLiteWrapper();
  VettorSQLiteWrapper(const VettorSQLiteWrapper&) = delete;
  VettorSQLiteWrapper& operator=(const VettorSQLiteWrapper&) = delete;
  ~VettorSQLiteWrapper();

  /// Closes what is open and opens the store at the path, making it when it is missing. A file
  /// that is not a local store is refused. kErrorWorkspaceNotConnected when it can't be opened.
  HRESULT OpenDatabase(TextView path);
  /// S_OK when nothing is open.
  HRESULT CloseDatabase();
  bool IsOpen() const { return connection_->IsOpen(); }

  /// Whether a table of the name exists, without regard to case.
  HRESULT TableExists(TextView name, VARIANT_BOOL* exists);
  /// Whether the table has a column of exactly the name.
  HRESULT ColumnExists(TextView table, TextView column, VARIANT_BOOL* exists);

  /// Runs one statement. E_INVALIDARG for an empty one, kErrorWorkspaceNotConnected when closed,
  /// kErrorStatementFailed when it can't be prepared (a text of two statements can't),
  /// kErrorDatabaseError when it fails.
  HRESULT ExecuteSQL(TextView sql);
  /// E_FAIL when the transaction can't begin.
  HRESULT BeginTransaction();
  /// E_FAIL when none was begun, or the commit fails.
  HRESULT CommitTransaction();

  /// A prepared INSERT of every column of the table, in their order.
  HRESULT CreateInsertCursor(TextView table, std::shared_ptr<VettorInsertCursor>& cursor);
  /// "INSERT INTO table ("a","b") VALUES (?,?)" for the table's columns, each name in double
  /// quotes.
  HRESULT BuildInsertSQL(TextView table, BSTR* sql);
  HRESULT BuildInsertSQL(TextView table, String& sql, int32_t& columnCount);

  /// A cursor before the first row of a query that begins with "Select", in any case.
  /// E_INVALIDARG for a text of fewer than six characters; kErrorStatementFailed for another
  /// beginning, or one that can't be prepared.
  HRESULT Select(TextView sql, std::shared_ptr<VettorSelectCursor>& cursor);
  /// The same for a text that begins with "PRAGMA".
  HRESULT SelectPragma(TextView sql, std::shared_ptr<VettorSelectCursor>& cursor);

  /// Appends the name and the declared type of each column of the table.
  HRESULT GetFields(TextView table, std::vector<std::pair<String, String>>& fields);

  sqlite::Connection& Connection() { return *connection_; }

 private:
  HRESULT Query(TextView sql, TextView keyword, std::shared_ptr<VettorSelectCursor>& cursor);
  /// The count of the first row of a query with bound names.
  HRESULT CountOf(std::string_view sql, std::initializer_list<TextView> names, VARIANT_BOOL* found);

  /// Shared with the cursors, which may outlive the store: closed, it fails their steps, and it is
  /// destroyed only after the last of them.
  std::shared_ptr<sqlite::Connection> connection_;
  bool transactionBegun_ = false;
};

}  // namespace morvath
