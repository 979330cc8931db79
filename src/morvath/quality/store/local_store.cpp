/*
 * Keeps a scratch database behind one shared connection: it opens or makes the file, runs single
 * statements and hands out cursors. Reads go through Query, which checks the leading keyword
 * before it prepares anything; inserts go through BuildInsertSQL, which learns the columns from a
 * probe of the table. Each cursor gets the shared connection along with its statement.
 * OpenDatabase has to succeed before the rest can work, and it drops whatever was open before.
 */
#include "morvath/quality/store/local_store.h"

#include <filesystem>
#include <system_error>

#include "morvath/core/names/guid_strings.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/sql.h"
#include "morvath/model/errors/workspace.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/sqlite/sql_names.h"

namespace morvath {
namespace {

/// The terms of the local store's files. Its failures are answered by each operation's own code.
class StoreTerms final : public sqlite::ConnectionTerms {
 public:
  /// "MVQS", the mark of a local store.
  int64_t ApplicationId() const override { return 0x4D565153; }
  int AddFunctions(sqlite3*) const override { return 0; }
  std::string Rewrite(std::string_view sql) const override { return std::string(sql); }
  HRESULT Report(const sqlite::ConnectionFailure&) const override { return E_FAIL; }
  /// A scratch file of one run: speed over safety.
  bool KeepsJournal() const override { return false; }
};

const StoreTerms& Terms() {
  static const StoreTerms terms;
  return terms;
}

bool Exists(TextView path) {
  std::error_code error;
  // The error_code overload reports trouble without throwing. A path that can't be examined then
  // counts as missing, and OpenDatabase goes on to try to make the file.
  return std::filesystem::exists(std::filesystem::path(ToUtf8(path)), error);
}

/// A column name as the INSERT writes it: always in double quotes.
std::string QuotedColumn(TextView name) {
  String escaped(name);
  // A quote inside a name is doubled, as SQL requires: the name a"b is written as "a""b". Without
  // this the name would end early and the INSERT could not be prepared.
  escaped.Replace(u"\"", u"\"\"");
  return '"' + ToUtf8(escaped) + '"';
}

}  // namespace

VettorSQLiteWrapper::VettorSQLiteWrapper()
    : connection_(std::make_shared<sqlite::Connection>(Terms())) {}

VettorSQLiteWrapper::~VettorSQLiteWrapper() {
  transactionBegun_ = false;
  connection_->Close();
}

HRESULT VettorSQLiteWrapper::OpenDatabase(TextView path) {
  // The old store is closed before the path is looked at, so a call that fails leaves nothing
  // open.
  connection_->Close();
  transactionBegun_ = false;
  if (path.empty()) return kErrorWorkspaceNotConnected;
  if (!Exists(path)) {
    // A new store is first made under a draft name, which CreateDraft hands back, and is closed
    // before Publish brings it to the real path. If either step fails, the call ends without
    // opening anything at that path.
    String draft;
    if (FAILED(connection_->CreateDraft(path, draft))) return kErrorWorkspaceNotConnected;
    connection_->Close();
    if (FAILED(sqlite::Connection::Publish(Terms(), draft, path))) {
      return kErrorWorkspaceNotConnected;
    }
  }
  if (FAILED(connection_->Open(path))) return kErrorWorkspaceNotConnected;
  // The terms have turned the journal off; writes need not wait for the disk either. The result is
  // ignored.
  connection_->Execute("PRAGMA synchronous = OFF");
  return S_OK;
}

HRESULT VettorSQLiteWrapper::CloseDatabase() {
  connection_->Close();
  return S_OK;
}

HRESULT VettorSQLiteWrapper::CountOf(std::string_view sql, std::initializer_list<TextView> names,
                                     VARIANT_BOOL* found) {
  sqlite::Statement statement;
  if (FAILED(connection_->Prepare(sql, statement))) return E_POINTER;
  int parameter = 0;
  std::vector<std::string> texts;
  // Reserving up front keeps the strings in place. If the vector grew inside the loop, it would
  // move strings that are already bound, and the bytes of short ones would move with them.
  texts.reserve(names.size());
  for (const TextView name : names) {
    texts.push_back(ToUtf8(name));
    // SQLite counts parameters from 1, so the number is raised before it is used.
    statement.BindText(++parameter, texts.back());
  }
  // The answer is only ever raised to VARIANT_TRUE here, so callers must set VARIANT_FALSE first.
  // Anything but a row with a positive count leaves it at that.
  if (statement.Step() == S_OK && statement.ColumnCount() > 0 &&
      statement.Column(0).Integer() > 0) {
    *found = VARIANT_TRUE;
  }
  statement.Reset();
  return S_OK;
}

HRESULT VettorSQLiteWrapper::TableExists(TextView name, VARIANT_BOOL* exists) {
  if (name.empty()) return E_INVALIDARG;
  if (!exists) return E_POINTER;
  *exists = VARIANT_FALSE;
  // NOCASE folds only the ASCII letters: "Roads" finds "ROADS", but names that differ in the case
  // of an accented letter stay different. Views have another type and are not counted.
  return CountOf("SELECT count(*) FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE",
                 {name}, exists);
}

HRESULT VettorSQLiteWrapper::ColumnExists(TextView table, TextView column, VARIANT_BOOL* exists) {
  if (table.empty() || column.empty()) return E_INVALIDARG;
  if (!exists) return E_POINTER;
  *exists = VARIANT_FALSE;
  return CountOf("SELECT count(*) AS CNTREC FROM pragma_table_info(?) WHERE name = ?",
                 {table, column}, exists);
}

HRESULT VettorSQLiteWrapper::ExecuteSQL(TextView sql) {
  if (sql.empty()) return E_INVALIDARG;
  if (!connection_->IsOpen()) return kErrorWorkspaceNotConnected;
  sqlite::Statement statement;
  if (FAILED(connection_->Prepare(ToUtf8(sql), statement))) return kErrorStatementFailed;
  // One step runs a statement that returns no rows to its end. A query would stop at its first
  // row, which is dropped by the reset and still counts as success.
  const HRESULT stepped = statement.Step();
  statement.Reset();
  return FAILED(stepped) ? kErrorDatabaseError : S_OK;
}

HRESULT VettorSQLiteWrapper::BeginTransaction() {
  if (FAILED(ExecuteSQL(u"BEGIN;"))) return E_FAIL;
  // Set only once BEGIN has succeeded, because CommitTransaction refuses to run without it.
  transactionBegun_ = true;
  return S_OK;
}

HRESULT VettorSQLiteWrapper::CommitTransaction() {
  if (!transactionBegun_) return E_FAIL;
  return FAILED(ExecuteSQL(u"COMMIT;")) ? E_FAIL : S_OK;
}

HRESULT VettorSQLiteWrapper::BuildInsertSQL(TextView table, String& sql, int32_t& columnCount) {
  sqlite::Statement probe;
  const std::string quotedTable = sqlite::QuoteName(table);
  // The probe is never stepped, as a prepared SELECT already knows its columns. It is prepared
  // afresh so that a change of the table since an earlier use shows in the names and the count.
  if (FAILED(connection_->PrepareAfresh("SELECT * FROM " + quotedTable, probe))) {
    return kErrorStatementFailed;
  }
  std::string columns, values;
  columnCount = probe.ColumnCount();
  for (int32_t i = 0; i < columnCount; ++i) {
    if (i) {
      columns += ',';
      values += ',';
    }
    columns += QuotedColumn(FromUtf8(probe.ColumnName(i)));
    values += '?';
  }
  sql = FromUtf8("INSERT INTO " + quotedTable + " (" + columns + ") VALUES (" + values + ")");
  return S_OK;
}

HRESULT VettorSQLiteWrapper::BuildInsertSQL(TextView table, BSTR* sql) {
  if (!sql) return E_POINTER;
  *sql = nullptr;
  String text;
  int32_t count = 0;
  RETURN_IF_FAILED(BuildInsertSQL(table, text, count));
  return Answer(sql, text);
}

HRESULT VettorSQLiteWrapper::CreateInsertCursor(TextView table,
                                                std::shared_ptr<VettorInsertCursor>& cursor) {
  if (table.empty()) return E_INVALIDARG;
  if (!connection_->IsOpen()) return kErrorWorkspaceNotConnected;
  String sql;
  int32_t count = 0;
  if (FAILED(BuildInsertSQL(table, sql, count))) return E_FAIL;
  sqlite::Statement statement;
  if (FAILED(connection_->Prepare(ToUtf8(sql), statement))) return kErrorStatementFailed;
  // The count is also the number of question marks in the text, so the cursor's range check agrees
  // with the statement's parameters.
  cursor = std::make_shared<VettorInsertCursor>(connection_, std::move(statement), count);
  return S_OK;
}

HRESULT VettorSQLiteWrapper::Query(TextView sql, TextView keyword,
                                   std::shared_ptr<VettorSelectCursor>& cursor) {
  // Both keywords passed in have six letters, so the first six characters are compared whole.
  // "select 1" passes for "Select", while a text with a leading blank or one that starts with WITH
  // is refused.
  if (sql.size() < 6) return E_INVALIDARG;
  if (!EqualsNoCase(sql.substr(0, 6), keyword)) return kErrorStatementFailed;
  if (!connection_->IsOpen()) return kErrorWorkspaceNotConnected;
  // The cursor takes its columns before the first step, which is when SQLite would notice that a
  // statement kept from before a change of the tables has to be compiled again.
  sqlite::Statement statement;
  if (FAILED(connection_->PrepareAfresh(ToUtf8(sql), statement)) || !statement) {
    return kErrorStatementFailed;
  }
  String id;
  RETURN_IF_FAILED(KivCoreUtil::CoCreateGuidNoBraces(id));
  cursor = std::make_shared<VettorSelectCursor>(connection_, std::move(statement), std::move(id));
  return S_OK;
}

HRESULT VettorSQLiteWrapper::Select(TextView sql, std::shared_ptr<VettorSelectCursor>& cursor) {
  return Query(sql, u"Select", cursor);
}

HRESULT VettorSQLiteWrapper::SelectPragma(TextView sql,
                                          std::shared_ptr<VettorSelectCursor>& cursor) {
  return Query(sql, u"PRAGMA", cursor);
}

HRESULT VettorSQLiteWrapper::GetFields(TextView table,
                                       std::vector<std::pair<String, String>>& fields) {
  if (table.empty()) return E_INVALIDARG;
  std::shared_ptr<VettorSelectCursor> cursor;
  if (FAILED(
          SelectPragma(FromUtf8("PRAGMA table_info(" + sqlite::QuoteName(table) + ");"), cursor))) {
    return E_POINTER;
  }
  HRESULT stepped;
  // Each row of table_info holds the column's number, name and declared type in that order, hence
  // the indexes 1 and 2 below. A table that doesn't exist gives no rows, so nothing is appended
  // and the answer is S_OK. Fields appended before a failure stay in the vector.
  while ((stepped = cursor->Next()) == S_OK) {
    BString name, type;
    RETURN_IF_FAILED(cursor->GetString(1, &name));
    RETURN_IF_FAILED(cursor->GetString(2, &type));
    fields.emplace_back(String(name.View()), String(type.View()));
  }
  return FAILED(stepped) ? stepped : S_OK;
}

}  // namespace morvath
