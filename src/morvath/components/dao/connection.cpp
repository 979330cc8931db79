#include "morvath/components/dao/connection.h"

#include <sqlite3.h>

#include <algorithm>

#include "morvath/core/errors/chain_error.h"
#include "morvath/model/dao/database_objects.h"
#include "morvath/model/errors/data_access.h"

namespace morvath::dao {
namespace {

using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

int Bind(sqlite3_stmt* statement, int index, const Variant& value) {
  if (value.IsNullOrEmpty()) return sqlite3_bind_null(statement, index);
  if (IsInteger(value) || value.vt == VT_BOOL) {
    return sqlite3_bind_int64(statement, index, value.AsInt64());
  }
  if (value.vt == VT_BSTR) {
    const std::string text = ToUtf8(TextOf(value));
    return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
  }
  if (value.vt == (VT_ARRAY | VT_UI1)) {
    const auto bytes = BytesOf(value);
    return bytes.empty()
               ? sqlite3_bind_zeroblob(statement, index, 0)
               : sqlite3_bind_blob64(statement, index, bytes.data(), bytes.size(), SQLITE_STATIC);
  }
  const auto number = ToDouble(value);
  return number ? sqlite3_bind_double(statement, index, *number) : SQLITE_MISMATCH;
}

Variant ColumnValue(sqlite3_stmt* statement, int column) {
  const int type = sqlite3_column_type(statement, column);
  if (type == SQLITE_NULL) return Variant::Null();
  if (type == SQLITE_INTEGER) return int64_t{sqlite3_column_int64(statement, column)};
  if (type == SQLITE_FLOAT) return sqlite3_column_double(statement, column);

  const void* data = sqlite3_column_blob(statement, column);
  const size_t size = sqlite3_column_bytes(statement, column);
  if (type == SQLITE_TEXT) return FromUtf8({static_cast<const char*>(data), size});
  return Variant::Bytes({static_cast<const uint8_t*>(data), size});
}

String TextOrEmpty(const char* utf8) { return FromUtf8(utf8 ? utf8 : ""); }

}  // namespace

HRESULT Connection::Open(uint32_t disposition, bool exclusive, bool readOnly) {
  if (!file_.Open(readOnly ? FileIO::kRead : FileIO::kReadWrite,
                  exclusive ? FileIO::kShareNone : FileIO::kShareReadWrite, disposition)) {
    const FileError error = file_.GetLastError();
    const HRESULT code = error == kFileSharingViolation ? kErrorDaoFileInUse : ToResult(error);
    return FdaCoreUtil::ChainError(code, DAODatabase::kId, Path());
  }

  // A bare name could be taken for one of SQLite's special ones.
  const String path = Path().starts_with(u'/') ? Path() : u"./" + Path();
  const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  if (sqlite3_open_v2(ToUtf8(path).c_str(), &handle_, flags, nullptr) != SQLITE_OK) return Fail();
  sqlite3_busy_timeout(handle_, 5000);
  sqlite3_db_config(handle_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(handle_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  sqlite3_db_config(handle_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  return Run(u"SELECT count(*) FROM sqlite_schema");
}

void Connection::Close() {
  sqlite3_close(std::exchange(handle_, nullptr));
  file_.Close();
}

HRESULT Connection::Fail() const {
  const int code = sqlite3_errcode(handle_);
  const HRESULT result = code == SQLITE_FULL       ? kErrorDaoDiskFull
                         : code == SQLITE_READONLY ? kErrorDaoNoPermission
                         : code == SQLITE_BUSY     ? kErrorDaoFileInUse
                                                   : E_FAIL;
  return FdaCoreUtil::ChainError(result, DAODatabase::kId, FromUtf8(sqlite3_errmsg(handle_)));
}

HRESULT Connection::Run(TextView sql, std::span<const Variant> parameters, ResultSet* result) {
  if (!handle_) return kErrorDaoInvalidOperation;

  const std::string text = ToUtf8(sql);
  sqlite3_stmt* raw = nullptr;
  const char* rest = nullptr;
  if (sqlite3_prepare_v2(handle_, text.c_str(), -1, &raw, &rest) != SQLITE_OK) return Fail();
  const Statement statement(raw, sqlite3_finalize);
  if (!raw || !Trim(FromUtf8(rest)).empty()) return E_INVALIDARG;
  if (result && !sqlite3_stmt_readonly(raw)) return kErrorDaoInvalidOperation;

  for (size_t i = 0; i < parameters.size(); ++i) {
    if (Bind(raw, static_cast<int>(i + 1), parameters[i]) != SQLITE_OK) return DISP_E_TYPEMISMATCH;
  }

  ResultSet found;
  const int columns = result ? sqlite3_column_count(raw) : 0;
  for (int column = 0; column < columns; ++column) {
    found.names.push_back(TextOrEmpty(sqlite3_column_name(raw, column)));
    found.declaredTypes.push_back(TextOrEmpty(sqlite3_column_decltype(raw, column)));
  }
  int step;
  while ((step = sqlite3_step(raw)) == SQLITE_ROW) {
    if (!result) continue;
    std::vector<Variant>& row = found.rows.emplace_back();
    for (int column = 0; column < columns; ++column) row.push_back(ColumnValue(raw, column));
  }
  if (step != SQLITE_DONE) return Fail();
  if (result) *result = std::move(found);
  return S_OK;
}

String Quoted(TextView name) {
  String escaped = name;
  escaped.Replace(u"\"", u"\"\"");
  return u'"' + escaped + u'"';
}

int32_t PositionOf(const VARIANT& item, std::span<const String> names) {
  int64_t position = IsInteger(item) ? ToInt64(item).value_or(-1) : -1;
  if (item.vt == VT_BSTR) {
    const auto isNamed = [&](const String& name) { return EqualsNoCase(name, TextOf(item)); };
    position = std::ranges::find_if(names, isNamed) - names.begin();
  }
  return position >= 0 && position < std::ssize(names) ? static_cast<int32_t>(position) : -1;
}

}  // namespace morvath::dao
