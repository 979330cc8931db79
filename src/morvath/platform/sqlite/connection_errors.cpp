// Failures, in the terms of the connection's owner.

#include "morvath/platform/sqlite/connection.h"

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

HRESULT Connection::FailLostTransaction() const {
  return Report({.kind = ConnectionFailure::Kind::kLostTransaction,
                 .path = path_,
                 .reason = "an earlier failure has rolled the transaction back"});
}

}  // namespace morvath::sqlite
