/*
 * Runs SQL for the data-access objects on one SQLite file and turns the engine's failures into
 * their HRESULT codes. A statement is prepared, its parameters are bound by position and its rows
 * are gathered into a ResultSet, so callers never hold a live cursor. Open has to succeed before
 * Run, which refuses a closed database. The helpers at the end quote names for SQL text and look
 * up an item by position or name.
 */
#include "morvath/components/dao/connection.h"

#include <algorithm>
#include <string>
#include <vector>

#include "morvath/core/errors/chain_error.h"
#include "morvath/model/dao/database_objects.h"
#include "morvath/model/errors/data_access.h"
#include "morvath/platform/sqlite/statement.h"

namespace morvath::dao {
namespace {

/// Files of any program, in the data-access objects' codes.
class Terms final : public sqlite::ConnectionTerms {
 public:
  /// Nothing is made here with a mark: files are opened as they stand.
  int64_t ApplicationId() const override { return 0; }
  int AddFunctions(sqlite3*) const override { return SQLITE_OK; }
  std::string Rewrite(std::string_view sql) const override { return std::string(sql); }

  HRESULT Report(const sqlite::ConnectionFailure& failure) const override {
    using enum sqlite::ConnectionFailure::Kind;
    switch (failure.kind) {
      case kNotConnected:
        return kErrorDaoInvalidOperation;
      case kRefusedStatement:
        return E_INVALIDARG;
      case kEngine:
        return FdaCoreUtil::ChainError(CodeOf(failure.code), DAODatabase::kId,
                                       FromUtf8(failure.reason));
      default:
        return FdaCoreUtil::ChainError(E_FAIL, DAODatabase::kId, failure.Description());
    }
  }

 private:
  static HRESULT CodeOf(int code) {
    // An extended result code keeps its primary code in the low byte: SQLITE_BUSY_SNAPSHOT is 517,
    // and 517 & 0xFF is 5, which is SQLITE_BUSY. Without the mask such codes would end up as
    // E_FAIL.
    switch (code & 0xFF) {
      case SQLITE_FULL:
        return kErrorDaoDiskFull;
      case SQLITE_READONLY:
        return kErrorDaoNoPermission;
      case SQLITE_BUSY:
        return kErrorDaoFileInUse;
      default:
        return E_FAIL;
    }
  }
};

const Terms kTerms;

/// Binds a value; false for one of a type that can't be stored. A text goes into `texts`, which
/// must keep it until the statement has run.
bool Bind(sqlite::Statement& statement, int index, const Variant& value,
          std::vector<std::string>& texts) {
  if (value.IsNullOrEmpty()) {
    statement.BindNull(index);
  } else if (IsInteger(value) || value.vt == VT_BOOL) {
    statement.BindInteger(index, value.AsInt64());
  } else if (value.vt == VT_BSTR) {
    statement.BindText(index, texts.emplace_back(ToUtf8(TextOf(value))));
  } else if (value.vt == (VT_ARRAY | VT_UI1)) {
    statement.BindBytes(index, BytesOf(value));
  } else if (const auto number = ToDouble(value)) {
    statement.BindReal(index, *number);
  } else {
    return false;
  }
  return true;
}

Variant ValueOf(sqlite::StoredValue value) {
  switch (value.Class()) {
    case sqlite::StorageClass::kNull:
      return Variant::Null();
    case sqlite::StorageClass::kInteger:
      return value.Integer();
    case sqlite::StorageClass::kReal:
      return value.Real();
    case sqlite::StorageClass::kText:
      return FromUtf8(value.Text());
    case sqlite::StorageClass::kBlob:
      break;
  }
  return Variant::Bytes(value.Bytes());
}

}  // namespace

Connection::Connection(TextView path) : file_(path), database_(kTerms) {}

HRESULT Connection::Open(uint32_t disposition, bool exclusive, bool readOnly) {
  // The disposition is applied by this handle, so a file that has to be created exists before
  // SQLite opens the path.
  if (!file_.Open(readOnly ? FileIO::kRead : FileIO::kReadWrite,
                  exclusive ? FileIO::kShareNone : FileIO::kShareReadWrite, disposition)) {
    const FileError error = file_.GetLastError();
    const HRESULT code = error == kFileSharingViolation ? kErrorDaoFileInUse : ToResult(error);
    return FdaCoreUtil::ChainError(code, DAODatabase::kId, Path());
  }
  using enum sqlite::Connection::Access;
  // If this fails, file_ stays open until Close, which the destructor also calls.
  return database_.OpenAsItStands(Path(), readOnly ? kReadOnly : kReadWrite);
}

void Connection::Close() {
  // SQLite lets go first, so the share mode of file_ covers the whole time the database is in use.
  database_.Close();
  file_.Close();
}

HRESULT Connection::Run(TextView sql, std::span<const Variant> parameters, ResultSet* result) {
  if (!database_.IsOpen()) return kErrorDaoInvalidOperation;

  sqlite::Statement statement;
  RETURN_IF_FAILED(database_.Prepare(ToUtf8(sql), statement));
  // Refused before the first step, so a writing statement passed by a caller who wants rows
  // changes nothing.
  if (result && statement.Writes()) return kErrorDaoInvalidOperation;

  // Surplus values are an error, but fewer are let through: SQLite reads a parameter that was
  // never bound as NULL.
  if (std::ssize(parameters) > statement.ParameterCount()) return DISP_E_TYPEMISMATCH;
  std::vector<std::string> texts;
  // A short string keeps its characters inside the string object, so if the vector grew, earlier
  // bindings would point into freed storage.
  texts.reserve(parameters.size());  // so that none of them moves
  for (size_t i = 0; i < parameters.size(); ++i) {
    // SQLite numbers parameters from 1, the span from 0.
    if (!Bind(statement, static_cast<int>(i + 1), parameters[i], texts)) {
      return DISP_E_TYPEMISMATCH;
    }
  }

  // Filled locally and moved out at the end, so a failure halfway leaves the caller's result as it
  // was.
  ResultSet found;
  const int columns = result ? statement.ColumnCount() : 0;
  for (int column = 0; column < columns; ++column) {
    found.names.push_back(FromUtf8(statement.ColumnName(column)));
    found.declaredTypes.push_back(FromUtf8(statement.OriginOf(column).declaredType));
  }
  // The rows are stepped through even when nobody wants them, because stepping is what executes
  // the statement.
  RETURN_IF_FAILED(statement.ForEachRow([&] {
    if (!result) return S_OK;
    std::vector<Variant>& row = found.rows.emplace_back();
    for (int column = 0; column < columns; ++column)
      row.push_back(ValueOf(statement.Column(column)));
    return S_OK;
  }));
  if (result) *result = std::move(found);
  return S_OK;
}

// ROLLBACK TO undoes the work but leaves the savepoint on SQLite's stack. Without the RELEASE that
// follows, the next commit would end this level instead of the one around it.
HRESULT Connection::RollbackTo(TextView savepoint) {
  // SQLite may have rolled the whole transaction back on its own, as on a full disk: then only
  // its end is left to note, and writes are refused until then.
  if (database_.TransactionLost()) return database_.Rollback();
  RETURN_IF_FAILED(Run(u"ROLLBACK TO " + savepoint));
  return Run(u"RELEASE " + savepoint);
}

String Quoted(TextView name) {
  String escaped = name;
  // Doubling an embedded quote keeps it part of the identifier: a"b becomes "a""b".
  escaped.Replace(u"\"", u"\"\"");
  return u'"' + escaped + u'"';
}

int32_t PositionOf(const VARIANT& item, std::span<const String> names) {
  // An integer counts from 0. One that doesn't fit, or an item that is neither integer nor text,
  // stays at -1 and fails the range check at the end.
  int64_t position = IsInteger(item) ? ToInt64(item).value_or(-1) : -1;
  if (item.vt == VT_BSTR) {
    const auto isNamed = [&](const String& name) { return EqualsNoCase(name, TextOf(item)); };
    // With no match, find_if gives the end, so the position equals the number of names and the
    // range check turns it into -1.
    position = std::ranges::find_if(names, isNamed) - names.begin();
  }
  return position >= 0 && position < std::ssize(names) ? static_cast<int32_t>(position) : -1;
}

}  // namespace morvath::dao
