// A workspace's file: SQLite's failures in the object model's terms.

#include "morvath/storage/sqlite/engine/database.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "morvath/core/errors/chain_error.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/locks.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/errors/sql.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/errors/workspace.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/os/file_error.h"
#include "morvath/platform/sqlite/ids_in_order.h"
#include "morvath/storage/sqlite/engine/aggregates.h"
#include "morvath/storage/sqlite/engine/functions.h"
#include "morvath/storage/sqlite/engine/statement_rewriting.h"

namespace morvath::sqlite {
namespace {

/// "MRVT", in the file's header.
constexpr int64_t kApplicationId = 0x4D525654;

// One rule for choosing the object model's code; it applies when both the code and the message
// fit.
struct Translation {
  /// An extended result code, or a primary one that stands for all of its kind.
  int code;
  // An empty start fits whatever the message says, so a rule with one must stand after the
  // narrower rules for the same code.
  std::string_view messageStart;
  HRESULT result;
  /// What the message must also hold after its start, when it names the object first.
  std::string_view messageHolds = {};
};

/// The first match holds.
constexpr Translation kTranslations[] = {
    {SQLITE_ERROR, "no such table", kErrorTableNotFound},
    {SQLITE_ERROR, "no such column", kErrorFieldNotFound},
    // An insert names its table first: "table T has no column named C".
    {SQLITE_ERROR, "table ", kErrorFieldNotFound, " has no column named "},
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

// Tries the rules in order, comparing each with the whole code and with its low byte, where SQLite
// keeps the primary code. SQLITE_CONSTRAINT_UNIQUE is 2067, and 2067 & 0xFF is 19,
// SQLITE_CONSTRAINT, so it gives `kErrorRowBadValue`; SQLITE_CONSTRAINT_PRIMARYKEY, 1555, meets
// its own rule before that general one.
HRESULT Translate(int code, std::string_view message) {
  for (const auto& [known, messageStart, result, messageHolds] : kTranslations) {
    // The search for `messageHolds` begins behind the start, at offset 6 for "table ". A message
    // such as "table T already exists" lacks the second part and goes on to the general
    // SQLITE_ERROR rule.
    if ((known == code || known == (code & 0xFF)) && message.starts_with(messageStart) &&
        (messageHolds.empty() ||
         message.find(messageHolds, messageStart.size()) != std::string_view::npos)) {
      return result;
    }
  }
  return kErrorDatabaseError;
}

// Only a failure of the engine needs its message read; the other kinds settle the code by
// themselves.
HRESULT CodeOf(const ConnectionFailure& failure) {
  switch (failure.kind) {
    using enum ConnectionFailure::Kind;
    case kEngine:
      return Translate(failure.code, failure.reason);
    case kNotConnected:
      return kErrorWorkspaceNotConnected;
    case kRefusedStatement:
      return kErrorInvalidSql;
    case kLostTransaction:
      return kErrorDatabaseError;
    case kNameTaken:
      return kErrorNameAlreadyExists;
    case kFileNotFound:
      return ToResult(FileError::kFileNotFound);
    case kNoPermission:
      return kErrorNoPermission;
    case kFileIO:
      return kErrorFileIO;
    case kForeignFile:
      return kErrorWorkspaceNotCompatible;
  }
  // Reached by a value that no case above names.
  return kErrorDatabaseError;
}

// Holds no state, so one constant object can serve every connection.
class Terms final : public ConnectionTerms {
 public:
  int64_t ApplicationId() const override { return kApplicationId; }

  // Stops at the first registration that fails and gives its code, so SQLITE_OK means that all
  // three groups were added.
  int AddFunctions(sqlite3* connection) const override {
    int code = RegisterFunctions(connection);
    if (code == SQLITE_OK) code = RegisterAggregates(connection);
    return code == SQLITE_OK ? AddIdsInOrder(connection) : code;
  }

  std::string Rewrite(std::string_view sql) const override { return RewriteStatement(sql); }

  // Chooses the code from `failure` itself and the wording from a changed copy, so that rewording
  // the description can't alter which rule of `Translate` applies.
  HRESULT Report(const ConnectionFailure& failure) const override {
    using enum ConnectionFailure::Kind;
    // Without a connection the code says enough, and no description is added.
    if (failure.kind == kNotConnected)
      return FdaCoreUtil::ChainError(CodeOf(failure), IWorkspace::kId);
    ConnectionFailure said = failure;
    if (failure.kind == kForeignFile) said.reason = "the file is not a workspace";
    // A statement that can't be compiled is the caller's fault, whichever file it was meant for.
    if (failure.kind == kEngine && (failure.code & 0xFF) == SQLITE_ERROR) said.path = {};
    return FdaCoreUtil::ChainError(CodeOf(failure), IWorkspace::kId, said.Description());
  }
};

/// The number, from 1, of the character that starts at `offset` of UTF-8 `text`.
int64_t CharacterAt(std::string_view text, size_t offset) {
  // Counts the bytes before `offset` that begin a character; continuation bytes have the form
  // 10xxxxxx and are passed over. In "é=" the sign is at byte 2, with one beginning before it, so
  // it is character 2.
  return 1 + std::ranges::count_if(text.substr(0, offset), [](char byte) {
           return (static_cast<uint8_t>(byte) & 0xC0) != 0x80;
         });
}

}  // namespace

// The object is made on the first call, so a `Database` built during static initialization finds
// it ready, and it lasts until the program ends.
const ConnectionTerms& WorkspaceTerms() {
  static const Terms terms;
  return terms;
}

// Finds or adds the table's entry and stamps `place` with the current generation. `ForgetGivenIds`
// raises the generation, which makes the stamped places stale without visiting their holders.
void Database::FindGivenIdPlace(TextView table, GivenIdPlace& place) {
  const std::string name = ToUtf8(table);
  const auto found = std::ranges::find(givenSinceCommit_, name, &GivenIds::value_type::first);
  // Taken before the entry is added, as growing the vector invalidates `found`. For a new table
  // this is the old size, which is just where the entry lands: with two entries present, index 2.
  place.index = static_cast<size_t>(found - givenSinceCommit_.begin());
  if (found == givenSinceCommit_.end()) givenSinceCommit_.emplace_back(name, 0);
  place.generation = givenGeneration_;
}

int64_t Database::HighestIn(const GivenIds& ids, std::string_view table) {
  const auto found = std::ranges::find(ids, table, &GivenIds::value_type::first);
  return found == ids.end() ? 0 : found->second;
}

// Merges the ids into those kept, one entry for each table with the higher id: 5 kept and 9 given
// leaves 9, while 3 given leaves 5. The latest `raise` then serves the older entries too.
void Database::KeepUnraisedIds(const GivenIds& ids, RaiseIds raise) {
  for (const auto& [table, id] : ids) {
    const auto found = std::ranges::find(unraised_, table, &GivenIds::value_type::first);
    if (found == unraised_.end()) {
      unraised_.emplace_back(table, id);
    } else {
      found->second = std::max(found->second, id);
    }
  }
  if (unraised_.empty()) return;
  raiseUnraised_ = raise;
  // The ids just merged have not been written. Were this left true from an earlier raise, the next
  // commit would make `AfterCommit` drop them.
  raisedSinceRollback_ = false;
  RaiseUnraisedFirst();
}

// The callback holds a bare `this`, so it must not outlive the database.
void Database::RaiseUnraisedFirst() {
  WriteFirst([this] { return RaiseUnraisedIds(); });
}

// Runs the raise with its own hook taken off, and then either puts the hook back, clears the ids
// or leaves them for `AfterCommit`, depending on the outcome and on what is open.
HRESULT Database::RaiseUnraisedIds() {
  if (unraised_.empty() || !raiseUnraised_) return S_OK;
  // Its own writes are not to wait for it.
  WriteFirst(nullptr);
  // The raise gets a copy because it writes through this same database, and a commit on the way
  // may lead to `AfterCommit`, which can clear `unraised_`.
  const GivenIds ids = unraised_;
  const HRESULT raised = raiseUnraised_(*this, ids);
  if (FAILED(raised)) {
    // Armed again, so that the next write makes another attempt.
    RaiseUnraisedFirst();
    return raised;
  }
  // Written outside a transaction, it is kept already.
  if (!InTransaction() && !InBatch()) {
    unraised_.clear();
  } else {
    // The entries stay, since a rollback could still undo the raise. `AfterCommit` drops them once
    // this flag is set; `AfterRollback` resets it and arms the hook again.
    raisedSinceRollback_ = true;
  }
  return S_OK;
}

// Even a raise that succeeded counts as undone here, because it may have been part of what was
// rolled back. Repeating it is preferred to handing out an id twice.
void Database::AfterRollback() {
  if (unraised_.empty()) return;
  raisedSinceRollback_ = false;
  RaiseUnraisedFirst();
}

// Writes each value as its kind, its length, a colon and its bytes, and ends each row with a line
// feed. The length keeps values apart that hold these signs themselves: "a:b" is written as its
// kind followed by "3:a:b". If a later row fails, the rows already appended stay in `records`.
HRESULT Database::AppendRowsAsText(std::string_view sql, const RowsOf& keys, std::string& records,
                                   std::string (*firstValue)(std::string_view)) {
  Statement statement;
  RETURN_IF_FAILED(Prepare(sql, statement));
  // Binds only the parameters that the statement has, so one `RowsOf` can serve statements that
  // need fewer keys.
  const int parameters = statement.ParameterCount();
  if (parameters >= 1) statement.BindInteger(1, keys.id);
  if (parameters >= 2) statement.BindText(2, keys.catalogId);
  if (parameters >= 3) statement.BindText(3, keys.name);
  const int columns = statement.ColumnCount();
  return statement.ForEachRow([&] {
    for (int column = 0; column < columns; ++column) {
      const StoredValue value = statement.Column(column);
      const std::span<const uint8_t> bytes = value.Bytes();
      const std::string_view stored(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      const std::string text = column == 0 && firstValue ? firstValue(stored) : std::string(stored);
      // The kind is that of the stored value even when `firstValue` replaced its text, and it
      // tells apart values whose bytes are equal.
      records += static_cast<char>(value.Class());
      records += std::to_string(text.size());
      records += ':';
      records += text;
    }
    records += '\n';
    return S_OK;
  });
}

// Compiles each given clause by itself behind a short probe and reports the first one at fault.
// When none is, `failure` and its error information stay as they were.
HRESULT Database::PointAtGivenClause(const Selection& selection, HRESULT failure) {
  if (failure != kErrorInvalidSql) return failure;
  constexpr std::string_view kProbe = "SELECT 1 WHERE ";
  for (const String& clause : selection.GivenClauses()) {
    const std::string text = ToUtf8(clause);
    std::string reason;
    const std::optional<int64_t> offset = FindSyntaxError(std::string(kProbe) + text, reason);
    // An offset inside the probe, 0 to 14, does not point into the clause, so the clause is not
    // blamed. A negative offset means that there is a reason but no position.
    if (!offset || (*offset >= 0 && *offset < static_cast<int64_t>(kProbe.size()))) continue;
    // Clears the error that describes the whole statement; otherwise the new one would be chained
    // to it.
    SetErrorInfo(0, nullptr);
    if (*offset < 0) {
      return FdaCoreUtil::ChainError(failure, IWorkspace::kId,
                                     Format(u"The where clause \"%.200s\" can't be read: %s",
                                            TextView(clause), std::string_view(reason)));
    }
    // The probe is 15 bytes long, so offset 18 is byte 3 of the clause, which is character 4 if
    // the text is ASCII.
    const size_t at = static_cast<size_t>(*offset) - kProbe.size();
    // The fault lies behind the last byte, as at offset 20 for a clause of 5 bytes, so there is no
    // text left to quote.
    if (at >= text.size()) {
      return FdaCoreUtil::ChainError(
          failure, IWorkspace::kId,
          Format(u"The where clause \"%.200s\" ends before it is complete.", TextView(clause)));
    }
    return FdaCoreUtil::ChainError(
        failure, IWorkspace::kId,
        Format(u"Syntax error at character %d of the where clause \"%.200s\": \"%.40s\"",
               CharacterAt(text, at), TextView(clause), std::string_view(text).substr(at)));
  }
  return failure;
}

}  // namespace morvath::sqlite
