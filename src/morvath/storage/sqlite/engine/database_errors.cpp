// SQLite's failures in the object model's terms.

#include "morvath/core/errors/chain_error.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/locks.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/errors/sql.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/errors/workspace.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/storage/sqlite/engine/database.h"

namespace morvath::sqlite {
namespace {

struct Translation {
  /// An extended result code, or a primary one that stands for all of its kind.
  int code;
  // Empty where the code alone decides; such a rule must follow those for the same code that name
  // a start.
  std::string_view messageStart;
  HRESULT result;
};

/// The first match holds.
constexpr Translation kTranslations[] = {
    {SQLITE_ERROR, "no such table", kErrorTableNotFound},
    {SQLITE_ERROR, "no such column", kErrorFieldNotFound},
    {SQLITE_ERROR, "", kErrorInvalidSql},
    {SQLITE_CONSTRAINT_PRIMARYKEY, "", kErrorRowAlreadyExists},
    {SQLITE_CONSTRAINT_NOTNULL, "", kErrorFieldNotNullable},
    {SQLITE_CONSTRAINT_CHECK, "CHECK constraint failed: oid32", kErrorTableObjectIdTooLarge},
    {SQLITE_CONSTRAINT, "", kErrorRowBadValue},
    {SQLITE_MISMATCH, "", kErrorValueTypeMismatch},
    {SQLITE_TOOBIG, "", kErrorFieldValueTooLong},
    {SQLITE_BUSY, "", kErrorLockConflict},
    {SQLITE_LOCKED, "", kErrorLockConflict},
    {SQLITE_READONLY, "", kErrorWorkspaceReadOnly},
    {SQLITE_FULL, "", STG_E_MEDIUMFULL},
    {SQLITE_IOERR, "", kErrorFileIO},
    {SQLITE_CANTOPEN, "", kErrorFileIO},
    {SQLITE_NOTADB, "", kErrorWorkspaceNotCompatible},
    {SQLITE_NOMEM, "", E_OUTOFMEMORY},
};

// Compares each rule with the full code and with the primary code in its low byte.
// SQLITE_IOERR_READ is 266, and 266 & 0xFF is 10, SQLITE_IOERR, so it gives `kErrorFileIO` without
// a rule of its own.
HRESULT Translate(int code, std::string_view message) {
  for (const auto& [known, messageStart, result] : kTranslations) {
    if ((known == code || known == (code & 0xFF)) && message.starts_with(messageStart)) {
      return result;
    }
  }
  return kErrorDatabaseError;
}

}  // namespace

// Turns a result code into the object model's code and chains a description that names the file.
HRESULT Database::Fail(int code) const {
  // Handled before the connection is asked for anything; the failure is reported as a missing
  // connection, without SQLite's text.
  if (code == SQLITE_MISUSE) {
    return FdaCoreUtil::ChainError(kErrorWorkspaceNotConnected, IWorkspace::kId);
  }
  // The connection describes its most recent failure, which need not be this one. If the codes
  // differ, the general text for `code` is used; it names no table or column, so SQLITE_ERROR then
  // becomes `kErrorInvalidSql`.
  const bool isLatest = connection_ && sqlite3_extended_errcode(connection_) == code;
  const char* message = isLatest ? sqlite3_errmsg(connection_) : sqlite3_errstr(code);
  return FdaCoreUtil::ChainError(Translate(code, message), IWorkspace::kId,
                                 Format(u"%s: %s", path_, message));
}

// There is no result code to translate here: the failure that ended the transaction came earlier,
// and the call now refused has not reached SQLite.
HRESULT Database::FailLostTransaction() const {
  return FdaCoreUtil::ChainError(
      kErrorDatabaseError, IWorkspace::kId,
      Format(u"%s: an earlier failure has rolled the transaction back", path_));
}

}  // namespace morvath::sqlite
