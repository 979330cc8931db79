// Failures, in the terms of the connection's owner.

#include "morvath/platform/sqlite/connection.h"

#include <climits>

namespace morvath::sqlite {

String ConnectionFailure::Description() const {
  // A failure reported without a path, as for a connection that is not open, reads as its reason
  // alone.
  if (path.empty()) return FromUtf8(reason);
  return String(path) + u": " + FromUtf8(reason);
}

HRESULT Connection::Fail(int code) const {
  using enum ConnectionFailure::Kind;
  if (code == SQLITE_MISUSE) return Report({.kind = kNotConnected, .code = code});
  // SQLite's message describes its latest failure only, so a code from elsewhere gets the general
  // text for that code.
  const bool isLatest = connection_ && sqlite3_extended_errcode(connection_) == code;
  const char* message = isLatest ? sqlite3_errmsg(connection_) : sqlite3_errstr(code);
  return Report({.kind = kEngine, .code = code, .path = path_, .reason = message});
}

HRESULT Connection::Fail(int code, std::string_view reason) const {
  return Report(
      {.kind = ConnectionFailure::Kind::kEngine, .code = code, .path = path_, .reason = reason});
}

// Compiles without running. No value means no syntax error was found, yet `reason` may still hold
// another failure, such as a missing table.
std::optional<int64_t> Connection::FindSyntaxError(std::string_view sql, std::string& reason) {
  reason.clear();
  const std::string text = terms_.Rewrite(sql);
  if (!connection_ || text.size() >= INT_MAX) return std::nullopt;
  sqlite3_stmt* handle = nullptr;
  const int code =
      sqlite3_prepare_v2(connection_, text.data(), static_cast<int>(text.size()), &handle, nullptr);
  sqlite3_finalize(handle);
  if (code == SQLITE_OK) return std::nullopt;
  reason = sqlite3_errmsg(connection_);
  // The text ended too early, so the place is the end of the caller's own text: 6 for "SELECT".
  if (reason == "incomplete input") return static_cast<int64_t>(sql.size());
  if (!reason.starts_with("near ") && !reason.starts_with("unrecognized token")) {
    return std::nullopt;
  }
  // An offset into rewritten text would not fit `sql`, so -1 stands for an unknown place.
  return text == sql ? sqlite3_error_offset(connection_) : -1;
}

HRESULT Connection::FailLostTransaction() const {
  return Report({.kind = ConnectionFailure::Kind::kLostTransaction,
                 .path = path_,
                 .reason = "an earlier failure has rolled the transaction back"});
}

}  // namespace morvath::sqlite
