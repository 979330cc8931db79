// Statements, transactions and schema locks.

#include "morvath/storage/sqlite/sqlite_workspace.h"

namespace morvath::sqlite {

HRESULT SqliteWorkspace::ExecuteSQL(TextView statement) {
  return statement.IsNull() ? E_POINTER : database_.Execute(ToUtf8(statement));
}

HRESULT SqliteWorkspace::get_InTransaction(VARIANT_BOOL* inTransaction) {
  return Answer(inTransaction, database_.InTransaction());
}

HRESULT SqliteWorkspace::StartTransaction() { return database_.Begin(); }
HRESULT SqliteWorkspace::CommitTransaction() { return database_.Commit(); }
HRESULT SqliteWorkspace::AbortTransaction() { return database_.Rollback(); }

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
