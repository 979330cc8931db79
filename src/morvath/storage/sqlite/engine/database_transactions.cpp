// Transactions, savepoints and the batch of deferred writes.

#include <string>
#include <utility>

#include "morvath/storage/sqlite/engine/database.h"

namespace morvath::sqlite {
namespace {

/// Takes the write lock at once, so that no later statement fails for want of it.
constexpr std::string_view kBegin = "BEGIN IMMEDIATE";

}  // namespace

// A batch's own transaction does not count as one, unless a scope is open in it. A lost
// transaction still counts although SQLite has ended it, so that its owner has to roll back before
// going on.
bool Database::InTransaction() const {
  return openScopes_ > 0 || transactionLost_ || (EngineInTransaction() && !batchOpen_);
}

HRESULT Database::Begin() { return InTransaction() ? S_FALSE : Execute(kBegin); }

// A lost transaction fails here and stays lost; `Rollback` is what clears it.
HRESULT Database::Commit() {
  if (!InTransaction() || openScopes_ > 0) return S_FALSE;
  return transactionLost_ ? FailLostTransaction() : RunCommit();
}

HRESULT Database::Rollback() {
  if (!InTransaction() || openScopes_ > 0) return S_FALSE;
  ++localSchemaChanges_;
  // SQLite has already undone a lost transaction, and a ROLLBACK would fail for want of one, so
  // clearing the flag is enough.
  const HRESULT result = std::exchange(transactionLost_, false) ? S_OK : RunOnce("ROLLBACK");
  NoteRollback(true);
  return result;
}

void Database::NoteRollback(bool wholeTransaction) {
  ++transactionEnds_;
  if (onRollback_) onRollback_(wholeTransaction);
}

// The count and the listener follow only a COMMIT that succeeded.
HRESULT Database::RunCommit() {
  RETURN_IF_FAILED(RunOnce("COMMIT"));
  ++transactionEnds_;
  if (onCommit_) onCommit_();
  return S_OK;
}

HRESULT Database::Savepoint(std::string_view name) {
  if (transactionLost_) return FailLostTransaction();
  return RunOnce("SAVEPOINT " + std::string(name));
}

HRESULT Database::ReleaseSavepoint(std::string_view name) {
  if (transactionLost_) return FailLostTransaction();
  return RunOnce("RELEASE " + std::string(name));
}

HRESULT Database::RollbackToSavepoint(std::string_view name) {
  if (transactionLost_) return FailLostTransaction();
  ++localSchemaChanges_;
  RETURN_IF_FAILED(RunOnce("ROLLBACK TO " + std::string(name)));
  NoteRollback(false);
  // ROLLBACK TO undoes the changes but leaves the savepoint on SQLite's stack; RELEASE takes it
  // off.
  return RunOnce("RELEASE " + std::string(name));
}

HRESULT Database::OpenBatch() {
  RETURN_IF_FAILED(RunOnce(kBegin));
  batchOpen_ = true;
  return S_OK;
}

HRESULT Database::Flush() {
  if (!batchOpen_ || openScopes_ > 0 || flushHolds_ > 0) return S_OK;
  RETURN_IF_FAILED(RunCommit());
  // Cleared after the commit succeeds, so a failed flush leaves the batch open to be flushed again
  // or abandoned.
  batchOpen_ = false;
  return S_OK;
}

HRESULT Database::AbandonBatch() {
  if (!batchOpen_ || openScopes_ > 0) return S_FALSE;
  ++localSchemaChanges_;
  const HRESULT result = RunOnce("ROLLBACK");
  ++lostBatches_;
  // Closed before the listener runs, and even if ROLLBACK failed.
  batchOpen_ = false;
  NoteRollback(true);
  return result;
}

HRESULT Database::Scope::Begin() {
  if (database_.transactionLost_) return database_.FailLostTransaction();
  // Commits waiting batch writes first, so that the scope can't undo them. A held flush leaves the
  // batch open, and the scope then becomes a savepoint in it.
  RETURN_IF_FAILED(database_.Flush());
  ownsTransaction_ = !database_.EngineInTransaction();
  inBatch_ = database_.batchOpen_ && database_.openScopes_ == 0;
  // Nested scopes share one savepoint name, which SQLite resolves to the innermost, so they must
  // end in reverse order.
  RETURN_IF_FAILED(database_.RunOnce(ownsTransaction_ ? kBegin : "SAVEPOINT scope"));
  open_ = true;
  ++database_.openScopes_;
  return S_OK;
}

// If this fails, `open_` stays set and the destructor rolls the scope back.
HRESULT Database::Scope::Keep() {
  if (database_.transactionLost_) return database_.FailLostTransaction();
  RETURN_IF_FAILED(ownsTransaction_ ? database_.RunCommit() : database_.RunOnce("RELEASE scope"));
  open_ = false;
  --database_.openScopes_;
  return S_OK;
}

Database::Scope::~Scope() {
  if (!open_) return;
  --database_.openScopes_;
  ++database_.localSchemaChanges_;
  bool wholeTransaction = ownsTransaction_;
  if (database_.transactionLost_) {
    // The loss is settled when the scope owned the transaction or was the outermost in a batch.
    // Otherwise the flag stays for the enclosing scope or for `Rollback`.
    database_.transactionLost_ = !ownsTransaction_ && !inBatch_;
    wholeTransaction = true;
  } else if (ownsTransaction_) {
    database_.RunOnce("ROLLBACK");
  } else if (SUCCEEDED(database_.RunOnce("ROLLBACK TO scope"))) {
    database_.RunOnce("RELEASE scope");
  }
  database_.NoteRollback(wholeTransaction);
}

}  // namespace morvath::sqlite
