// Transactions, savepoints and the batch of deferred writes.

#include <algorithm>
#include <string>
#include <utility>

#include "morvath/platform/com/error_info.h"
#include "morvath/platform/sqlite/connection.h"
#include "morvath/platform/sqlite/sql_names.h"

namespace morvath::sqlite {
namespace {

/// Takes the write lock at once, so that no later statement fails for want of it.
constexpr std::string_view kBegin = "BEGIN IMMEDIATE";
constexpr std::string_view kScope = "scope";
/// The savepoints whose statements are kept: those of the connection's own scopes and of its
/// owner's steps, and a few of the caller's.
constexpr size_t kKeptSavepoints = 4;

/// A savepoint's name as SQLite matches it: unquoted, from a text in single quotes too, and ASCII
/// letters in either case alike.
std::string SavepointKey(std::string_view name) {
  String unquoted = UnquoteName(FromUtf8(name));
  if (unquoted.size() >= 2 && unquoted.front() == u'\'' && unquoted.back() == u'\'') {
    unquoted = unquoted.substr(1, unquoted.size() - 2);
    unquoted.Replace(u"''", u"'");
  }
  std::string key = ToUtf8(unquoted);
  std::ranges::transform(key, key.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return key;
}

}  // namespace

bool Connection::InTransaction() const {
  return openScopes_ > 0 || transactionLost_ || (EngineInTransaction() && !batchOpen_);
}

HRESULT Connection::Begin() {
  if (InTransaction()) return S_FALSE;
  RETURN_IF_FAILED(Execute(kBegin));
  ForgetTablesWritten();
  AfterBegin();
  return S_OK;
}

void Connection::TellOfSchemaAtBegin() {
  schemaAtFirstWrite_ = false;
  NoteBeforeWrite();
  int64_t version = -1;
  if (SUCCEEDED(QueryInteger("PRAGMA schema_version", version))) TellOfSchemaVersion(version);
}

// The listener may watch no more, or watch afresh, as it runs.
void Connection::TellOfSchemaVersion(int64_t version) {
  if (!onSchemaAtBegin_ || version == schemaSeenAtBegin_) return;
  schemaSeenAtBegin_ = version;
  const std::function<void()> listener = onSchemaAtBegin_;
  listener();
}

int Connection::EndGuard(int code, bool ownsTransaction) {
  // SQLite may have rolled the transaction back with the statement.
  if (!EngineInTransaction()) return code;
  if (SUCCEEDED(RunKept(writeGuard_.release, "RELEASE ", kWriteGuard)) || !ownsTransaction) {
    return code;
  }
  // A write of its own whose commit fails is undone, as SQLite undoes it.
  const int failure = sqlite3_extended_errcode(connection_);
  sqlite3_exec(connection_, "ROLLBACK", nullptr, nullptr, nullptr);
  return failure;
}

// Once the write holds the file's lock, no other connection can change the schema until the
// transaction ends. One that changed it since the listener was last told may have given the file
// a trigger or a key's action that the write has run without following: the write is taken back
// and made again once the listener has followed the schema, on the same state of the file.
int Connection::FollowSchemaOfGuardedWrite(CompiledStatement& compiled, int code,
                                           bool ownsTransaction) {
  if (!HoldsWriteLock()) return code;
  int64_t version = -1;
  if (FAILED(QueryInteger("PRAGMA schema_version", version)) || version == schemaSeenAtBegin_) {
    return code;
  }
  sqlite3_reset(compiled.handle);
  if (FAILED(RunKept(writeGuard_.rollBack, "ROLLBACK TO ", kWriteGuard))) {
    const int failure = sqlite3_extended_errcode(connection_);
    if (ownsTransaction) sqlite3_exec(connection_, "ROLLBACK", nullptr, nullptr, nullptr);
    TellOfSchemaVersion(version);
    return failure;
  }
  TellOfSchemaVersion(version);
  return sqlite3_step(compiled.handle);
}

// SQLite commits a write outside any transaction as it is reset, whether or not it gave all of
// its rows.
void Connection::EndGuardOfUnfinishedWrite() {
  const CompiledStatement* const write = std::exchange(guardedWrite_, nullptr);
  NoteBeforeWrite();
  sqlite3_reset(write->handle);
  EndGuard(SQLITE_DONE, true);
}

HRESULT Connection::Commit() {
  if (!InTransaction() || openScopes_ > 0) return S_FALSE;
  return transactionLost_ ? FailLostTransaction() : RunCommit();
}

HRESULT Connection::Rollback() {
  if (!InTransaction() || openScopes_ > 0) return S_FALSE;
  ++localSchemaChanges_;
  const HRESULT result = std::exchange(transactionLost_, false) ? S_OK : RunOnce("ROLLBACK");
  NoteRollback(true);
  return result;
}

void Connection::NoteRollback(bool wholeTransaction, uint64_t since) {
  ++transactionEnds_;
  if (wholeTransaction) ForgetSchemaAtFirstWrite();
  rowWatch_.DropTriggered();
  rowWatch_.DropTriggeredDeletions();
  if (wholeTransaction) {
    rollbackTookBackSchema_ = true;
    NoteSchemaChangesTakenBackSince(ownSchemaChangesAtEnd_);
    ownSchemaChangesAtEnd_ = ownSchemaChanges_;
    tablesRolledBack_.reset();
    if (keepTablesWritten_ && tablesWrittenSinceBegin_) tablesRolledBack_ = tablesWritten_;
    ForgetTablesWritten();
  }
  TellReadersOfTransactionEnd();
  if (wholeTransaction) ForgetSavepoints();
  if (onRollback_) onRollback_(wholeTransaction, wholeTransaction ? 0 : since);
}

void Connection::NoteSchemaChangesTakenBackSince(int64_t ownSchemaChanges) {
  if (ownSchemaChanges_ != ownSchemaChanges) ++ownSchemaChanges_;
}

void Connection::KeepTablesWritten(bool keep) {
  if (keep == keepTablesWritten_) return;
  keepTablesWritten_ = keep;
  ++tablesWrittenEpoch_;
  tablesWritten_.clear();
  // As a transaction begins, its listener may have it kept from then on.
  tablesWrittenSinceBegin_ =
      keep && (!EngineInTransaction() || TotalChangedRowCount() == changesAtBegin_);
}

// Each table stays once, where it was first written since the savepoint around.
void Connection::MergeTablesWritten(ptrdiff_t place) {
  if (!keepTablesWritten_ || place < 0 || place >= std::ssize(savepoints_)) return;
  const size_t from = place == 0 ? 0 : savepoints_[place - 1].tablesWrittenAt;
  const size_t merged = std::min(savepoints_[place].tablesWrittenAt, tablesWritten_.size());
  size_t kept = merged;
  for (size_t i = merged; i < tablesWritten_.size(); ++i) {
    const auto before = tablesWritten_.begin() + static_cast<ptrdiff_t>(from);
    if (std::find(before, tablesWritten_.begin() + static_cast<ptrdiff_t>(kept),
                  tablesWritten_[i]) == tablesWritten_.begin() + static_cast<ptrdiff_t>(kept)) {
      tablesWritten_[kept++] = tablesWritten_[i];
    }
  }
  tablesWritten_.resize(kept);
}

HRESULT Connection::RunCommit() {
  RETURN_IF_FAILED(RunOnce("COMMIT"));
  ForgetSchemaAtFirstWrite();
  ForgetTablesWritten();
  ++transactionEnds_;
  ownSchemaChangesAtEnd_ = ownSchemaChanges_;
  ForgetSavepoints();
  TellReadersOfTransactionEnd();
  if (onCommit_) onCommit_();
  return S_OK;
}

Connection::KeptSavepoint& Connection::KeptSavepointNamed(std::string_view name) {
  auto kept = std::ranges::find(keptSavepoints_, name, &KeptSavepoint::name);
  if (kept == keptSavepoints_.end()) {
    if (keptSavepoints_.size() < kKeptSavepoints) {
      kept = keptSavepoints_.emplace(keptSavepoints_.end());
    } else {
      kept = std::ranges::min_element(keptSavepoints_, {}, &KeptSavepoint::lastUse);
    }
    *kept = KeptSavepoint{.name = std::string(name), .key = SavepointKey(name)};
  }
  kept->lastUse = ++savepointUses_;
  return *kept;
}

HRESULT Connection::RunKept(Statement& statement, std::string_view verb, std::string_view name) {
  if (!statement.IsOfOpenConnection()) {
    std::string sql(verb);
    sql += name;
    RETURN_IF_FAILED(Prepare(sql, statement));
  }
  return statement.Run();
}

HRESULT Connection::OpenSavepoint(std::string_view name) {
  KeptSavepoint& kept = KeptSavepointNamed(name);
  std::string key = kept.key;
  // A savepoint outside any transaction begins one, which holds no state of the file until its
  // first statement: a read of the schema's version here would hold one, on which a write that
  // another connection made before the transaction's first would fail it. It is read as the
  // transaction first writes the file instead.
  const bool wasInTransaction = EngineInTransaction();
  RETURN_IF_FAILED(RunKept(kept.open, "SAVEPOINT ", name));
  if (!wasInTransaction) ForgetTablesWritten();
  savepoints_.push_back({std::move(key), onSavepoint_ ? onSavepoint_() : 0, ownSchemaChanges_,
                         schemaStatements_, tablesWritten_.size(), tablesWrittenEpoch_});
  if (onSchemaAtBegin_ && !wasInTransaction) [[unlikely]] {
    schemaAtFirstWrite_ = true;
    beforeWrite_ = true;
  }
  return S_OK;
}

ptrdiff_t Connection::FindSavepoint(std::string_view name) const {
  const auto kept = std::ranges::find(keptSavepoints_, name, &KeptSavepoint::name);
  const std::string key = kept != keptSavepoints_.end() ? kept->key : SavepointKey(name);
  for (ptrdiff_t place = std::ssize(savepoints_) - 1; place >= 0; --place) {
    if (savepoints_[place].name == key) return place;
  }
  return -1;
}

void Connection::ForgetSavepoints(ptrdiff_t place) {
  savepoints_.erase(savepoints_.begin() + std::clamp<ptrdiff_t>(place, 0, std::ssize(savepoints_)),
                    savepoints_.end());
}

HRESULT Connection::Savepoint(std::string_view name) {
  if (transactionLost_) return FailLostTransaction();
  return OpenSavepoint(name);
}

HRESULT Connection::ReleaseSavepoint(std::string_view name) {
  if (transactionLost_) return FailLostTransaction();
  const bool wasInTransaction = EngineInTransaction();
  RETURN_IF_FAILED(RunKept(KeptSavepointNamed(name).release, "RELEASE ", name));
  if (const ptrdiff_t place = FindSavepoint(name); place >= 0) {
    MergeTablesWritten(place);
    ForgetSavepoints(place);
  }
  // The savepoint began the transaction, which its release has committed.
  if (wasInTransaction && !EngineInTransaction()) {
    ForgetSchemaAtFirstWrite();
    ForgetTablesWritten();
    ++transactionEnds_;
    ownSchemaChangesAtEnd_ = ownSchemaChanges_;
    ForgetSavepoints();
    TellReadersOfTransactionEnd();
    if (onCommit_) onCommit_();
  }
  return S_OK;
}

HRESULT Connection::RollbackToSavepoint(std::string_view name, AfterRollback after) {
  if (transactionLost_) return FailLostTransaction();
  ++localSchemaChanges_;
  RETURN_IF_FAILED(RunKept(KeptSavepointNamed(name).rollBack, "ROLLBACK TO ", name));
  // One that was not made here marks nothing, and so takes back nothing of what is kept in memory.
  const ptrdiff_t place = FindSavepoint(name);
  const uint64_t since = place >= 0 ? savepoints_[place].mark : onSavepoint_ ? onSavepoint_() : 0;
  NoteSchemaChangesTakenBackSince(place >= 0 ? savepoints_[place].ownSchemaChanges
                                             : ownSchemaChangesAtEnd_);
  rollbackTookBackSchema_ = place < 0 || savepoints_[place].schemaStatements != schemaStatements_;
  // What was written since the savepoint is taken back: a later rollback to an earlier one finds
  // the tables written before it alone.
  tablesRolledBack_.reset();
  if (place >= 0 && keepTablesWritten_ &&
      savepoints_[place].tablesWrittenEpoch == tablesWrittenEpoch_) {
    const size_t at = std::min(savepoints_[place].tablesWrittenAt, tablesWritten_.size());
    tablesRolledBack_.emplace(tablesWritten_.begin() + static_cast<ptrdiff_t>(at),
                              tablesWritten_.end());
    tablesWritten_.resize(at);
  }
  // The schema is as it was at the savepoint, which a later rollback to it finds again.
  if (place >= 0) {
    savepoints_[place].ownSchemaChanges = ownSchemaChanges_;
    savepoints_[place].schemaStatements = schemaStatements_;
    ForgetSavepoints(place + 1);
  }
  NoteRollback(false, since);
  return after == AfterRollback::kKeep ? S_OK : ReleaseSavepoint(name);
}

HRESULT Connection::BeginBatchStep(std::string_view name) {
  if (transactionLost_) return FailLostTransaction();
  if (InTransaction()) return Fail(SQLITE_MISUSE);
  const bool batchWasOpen = batchOpen_;
  RETURN_IF_FAILED(Defer());
  RETURN_IF_FAILED(OpenSavepoint(name));
  ++openScopes_;
  batchStepOpen_ = true;
  batchBegunByStep_ = !batchWasOpen;
  return S_OK;
}

HRESULT Connection::EndBatchStep(std::string_view name, bool keep) {
  if (!batchStepOpen_) return FailLostTransaction();
  HRESULT ended = S_OK;
  if (!transactionLost_) {
    ended = keep ? CommitBatchWithStep() : TakeBackBatchStep(name);
    if (!transactionLost_) {
      if (SUCCEEDED(ended)) EndBatchStepHere();
      return ended;
    }
  }
  // SQLite rolled the batch back, the step with it: it can't be kept, and taking it back takes
  // nothing more. The batch, and no caller, owned the transaction, which is over then; as at the
  // end of a scope, the owner hears of it once more.
  if (keep) return FAILED(ended) ? ended : FailLostTransaction();
  EndBatchStepHere();
  transactionLost_ = false;
  NoteRollback(true);
  return S_OK;
}

// The commit ends the step's savepoint with the transaction. One that fails with the transaction
// still open, as when readers of another connection keep it from the file, leaves the step open,
// to be taken back.
HRESULT Connection::CommitBatchWithStep() {
  RETURN_IF_FAILED(RunCommit());
  batchOpen_ = false;
  return S_OK;
}

// A batch that the step began holds nothing once the step is taken back, and ends with it, so
// that the write lock goes with the write that was refused and other connections may write as
// they could before it. One begun before the step goes on with the writes it held, as does one
// whose commit fails with the transaction still open: the step is taken back all the same, and
// the next flush commits the batch.
HRESULT Connection::TakeBackBatchStep(std::string_view name) {
  RETURN_IF_FAILED(RollbackToSavepoint(name));
  if (!batchBegunByStep_) return S_OK;
  IErrorInfoPtr failure;
  GetErrorInfo(0, &failure);
  if (SUCCEEDED(RunCommit())) batchOpen_ = false;
  SetErrorInfo(0, failure);
  return S_OK;
}

void Connection::EndBatchStepHere() {
  batchStepOpen_ = false;
  --openScopes_;
}

HRESULT Connection::OpenBatch() {
  RETURN_IF_FAILED(RunOnce(kBegin));
  ForgetTablesWritten();
  batchOpen_ = true;
  ++batchesOpened_;
  AfterBegin();
  return S_OK;
}

void Connection::NoteBatchLost() {
  if (!batchOpen_) return;
  ++lostBatches_;
  lostBatchNumbers_.push_back(batchesOpened_);
}

HRESULT Connection::OpenBatchWhileReading() {
  if (InTransaction()) return HoldsWriteLock() ? S_OK : S_FALSE;
  // A failure here only sends the writes the way that ends the queries first, and that way meets
  // it again if it lasts, and reports it then.
  IErrorInfoPtr callers;
  GetErrorInfo(0, &callers);
  const HRESULT opened = WithoutWaiting([this] { return OpenBatch(); });
  SetErrorInfo(0, callers);
  return SUCCEEDED(opened) ? S_OK : S_FALSE;
}

HRESULT Connection::Flush() {
  if (!batchOpen_ || openScopes_ > 0 || flushHolds_ > 0) return S_OK;
  RETURN_IF_FAILED(RunCommit());
  batchOpen_ = false;
  return S_OK;
}

HRESULT Connection::AbandonBatch() {
  if (!batchOpen_ || openScopes_ > 0) return S_FALSE;
  ++localSchemaChanges_;
  const HRESULT result = RunOnce("ROLLBACK");
  NoteBatchLost();
  batchOpen_ = false;
  NoteRollback(true);
  return result;
}

HRESULT Connection::Scope::Begin() {
  if (database_.transactionLost_) return database_.FailLostTransaction();
  RETURN_IF_FAILED(database_.Flush());
  ownsTransaction_ = !database_.EngineInTransaction();
  inBatch_ = database_.batchOpen_ && database_.openScopes_ == 0;
  RETURN_IF_FAILED(ownsTransaction_ ? database_.RunOnce(kBegin) : database_.OpenSavepoint(kScope));
  if (ownsTransaction_) database_.ForgetTablesWritten();
  open_ = true;
  ++database_.openScopes_;
  database_.atomicMarks_.push_back(database_.onAtomicWork_ ? database_.onAtomicWork_() : 0);
  if (ownsTransaction_) database_.AfterBegin();
  return S_OK;
}

HRESULT Connection::Scope::Keep() {
  if (database_.transactionLost_) return database_.FailLostTransaction();
  RETURN_IF_FAILED(ownsTransaction_ ? database_.RunCommit() : database_.ReleaseSavepoint(kScope));
  open_ = false;
  --database_.openScopes_;
  database_.atomicMarks_.pop_back();
  return S_OK;
}

HRESULT Connection::Scope::TakeBackUntold() {
  if (database_.transactionLost_ || ownsTransaction_) return S_OK;
  const ptrdiff_t place = database_.FindSavepoint(kScope);
  if (place < 0 || database_.savepoints_[place].schemaStatements != database_.schemaStatements_) {
    return S_OK;
  }
  KeptSavepoint& kept = database_.KeptSavepointNamed(kScope);
  if (FAILED(database_.RunKept(kept.rollBack, "ROLLBACK TO ", kScope))) return S_OK;
  ++database_.localSchemaChanges_;
  ++database_.transactionEnds_;
  database_.TellReadersOfTransactionEnd();
  database_.ForgetSavepoints(place + 1);
  RETURN_IF_FAILED(database_.ReleaseSavepoint(kScope));
  open_ = false;
  --database_.openScopes_;
  database_.atomicMarks_.pop_back();
  return S_OK;
}

// A loss within the caller's transaction is left to the caller, whose rollback puts back what the
// transaction changed in memory; any other rollback here is the work's own.
Connection::Scope::~Scope() {
  if (!open_) return;
  --database_.openScopes_;
  database_.atomicMarks_.pop_back();
  const bool lostForCaller = database_.transactionLost_ && !ownsTransaction_ && !inBatch_;
  const bool outer = !lostForCaller && !std::exchange(database_.rollingBackAtomicWork_, true);
  if (database_.transactionLost_) {
    database_.transactionLost_ = lostForCaller;
    ++database_.localSchemaChanges_;
    database_.NoteRollback(true);
  } else if (ownsTransaction_) {
    ++database_.localSchemaChanges_;
    database_.RunOnce("ROLLBACK");
    database_.NoteRollback(true);
  } else {
    database_.RollbackToSavepoint(kScope);
  }
  if (outer) database_.rollingBackAtomicWork_ = false;
}

}  // namespace morvath::sqlite
