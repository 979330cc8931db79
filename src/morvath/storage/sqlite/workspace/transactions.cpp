// Statements, transactions and schema locks.

#include <utility>

#include "morvath/storage/sqlite/sqlite_workspace.h"

namespace morvath::sqlite {

HRESULT SqliteWorkspace::ExecuteSQL(TextView statement) {
  return statement.IsNull() ? E_POINTER : database_.Execute(ToUtf8(statement));
}

HRESULT SqliteWorkspace::get_InTransaction(VARIANT_BOOL* inTransaction) {
  return Answer(inTransaction, database_.InTransaction());
}

HRESULT SqliteWorkspace::StartTransaction() { return database_.Begin(); }
// The transaction of an edit session ends only with the session.
HRESULT SqliteWorkspace::CommitTransaction() { return journal_ ? S_FALSE : database_.Commit(); }
HRESULT SqliteWorkspace::AbortTransaction() { return journal_ ? S_FALSE : database_.Rollback(); }

HRESULT SqliteWorkspace::PutBackOnRollback(IUnknown* owner, std::function<void()> putBack) {
  if (!owner || !putBack) return E_POINTER;
  if (!database_.InTransaction()) return S_FALSE;
  putBacks_.push_back({owner, std::move(putBack), nextPutBack_++});
  return S_OK;
}

HRESULT SqliteWorkspace::ForgetPutBacks(IUnknown* owner) {
  const auto forgotten =
      std::erase_if(putBacks_, [owner](const PutBack& each) { return each.owner == owner; });
  return forgotten ? S_OK : S_FALSE;
}

void SqliteWorkspace::NoteRollback(bool wholeTransaction) {
  ForgetRolledBackRows();
  if (wholeTransaction) PutBackSince(0);
}

void SqliteWorkspace::PutBackSince(uint64_t first) {
  // A put-back may make its owner forget others; so each is taken off the list before it runs.
  while (!putBacks_.empty() && putBacks_.back().number >= first) {
    const std::function<void()> action = std::move(putBacks_.back().action);
    putBacks_.pop_back();
    action();
  }
}

HRESULT SqliteWorkspace::AcquireSchemaLock(TextView name, qeltSchemaLock lock) {
  return locks_.Acquire(name, lock);
}

HRESULT SqliteWorkspace::FreeSchemaLock(TextView name) { return locks_.Free(name); }

HRESULT SqliteWorkspace::ChangeSchemaLock(TextView name, qeltSchemaLock lock) {
  return locks_.Change(name, lock);
}

HRESULT SqliteWorkspace::RenameSchemaLock(TextView oldName, TextView newName) {
  return locks_.Rename(oldName, newName);
}

HRESULT SqliteWorkspace::GetCurrentSchemaLocks(TextView name, IEnumSchemaLockInfo** locks) {
  return locks_.List(name, locks);
}

HRESULT SqliteWorkspace::OpenSchemaLockSession() { return locks_.OpenSession(); }
HRESULT SqliteWorkspace::CloseSchemaLockSession() { return locks_.CloseSession(); }

HRESULT SqliteWorkspace::IsInSchemaLockSession(VARIANT_BOOL* inSession) {
  return Answer(inSession, locks_.InSession());
}

}  // namespace morvath::sqlite
