// Failures, in the terms of the connection's owner.

#include "morvath/platform/sqlite/connection.h"

#include <climits>

namespace morvath::sqlite {

String ConnectionFailure::Description() const {
  if (path.empty()) return FromUtf8(reason);
  return String(path) + u": " + FromUtf8(reason);
}

HRESULT Connection::Fail(int code) const {
  using enum ConnectionFailure::Kind;
  if (code == SQLITE_MISUSE) return Report({.kind = kNotConnected, .code = code});
  const bool isLatest = connection_ && sqlite3_extended_errcode(connection_) == code;
  const char* message = isLatest ? sqlite3_errmsg(connection_) : sqlite3_errstr(code);
  return Report({.kind = kEngine, .code = code, .path = path_, .reason = message});
}

int64_t Connection::SyntaxErrorOffset(std::string_view sql) {
  if (!connection_ || sql.size() >= INT_MAX || terms_.Rewrite(sql) != sql) return -1;
  sqlite3_stmt* handle = nullptr;
  const int code =
      sqlite3_prepare_v2(connection_, sql.data(), static_cast<int>(sql.size()), &handle, nullptr);
  sqlite3_finalize(handle);
  if (code == SQLITE_OK) return -1;
  const std::string_view message = sqlite3_errmsg(connection_);
  if (message == "incomplete input") return static_cast<int64_t>(sql.size());
  if (!message.starts_with("near ") && !message.starts_with("unrecognized token")) return -1;
  return sqlite3_error_offset(connection_);
}

HRESULT Connection::FailLostTransaction() const {
  return Report({.kind = ConnectionFailure::Kind::kLostTransaction,
                 .path = path_,
                 .reason = "an earlier failure has rolled the transaction back"});
}

}  // namespace morvath::sqlite
