/*
 * Asks for, changes and frees the class's schema lock through its workspace, and keeps in
 * lockState_ what came of it. Acquiring leads to held or not needed, only a held lock can be
 * changed, and freeing leads back to not requested. The lock goes by identity_.name and
 * SchemaLockHolder(), so it must be freed or renamed before the class takes another name.
 */
#include "morvath/objectclass/schema/schema_locks.h"

#include "morvath/core/errors/chain_error.h"
#include "morvath/model/errors/locks.h"
#include "morvath/objectclass/fdb_class.h"

namespace morvath {
namespace {

HRESULT GetWorkspaceLocks(FdbClass& table, IWorkspaceSchemaLockImpl** locks) {
  RETURN_IF_FAILED(table.GetWorkspaceAs(locks));
  return *locks ? S_OK : E_NOINTERFACE;
}

}  // namespace

HRESULT FdbClass::ChangeSchemaLock(qeltSchemaLock lock) {
  if (!SupportsSQL() || identity_.isVirtualTable) return S_FALSE;
  return ChangeDBSchemaLock(lock);
}

HRESULT FdbClass::GetCurrentSchemaLocks(IEnumSchemaLockInfo** locks) {
  RETURN_IF_FAILED(ClearOut(locks));
  if (!SupportsSQL() || identity_.isVirtualTable) return S_FALSE;
  return GetCurrentDBSchemaLocks(locks);
}

HRESULT FdbClass::AcquireDBSchemaLock(qeltSchemaLock lock) {
  if (lockState_ == ClassLockState::kHeld || !SupportsSQL()) return S_FALSE;

  IWorkspaceSchemaLockImplPtr locks;
  RETURN_IF_FAILED(GetWorkspaceLocks(*this, &locks));
  const HRESULT acquired = locks->AcquireSchemaLockFor(identity_.name, lock, SchemaLockHolder());
  // A failed request leaves lockState_ as it was, so the lock can be asked for again.
  RETURN_IF_FAILED(acquired);
  lockState_ = acquired == S_FALSE ? ClassLockState::kNotNeeded : ClassLockState::kHeld;
  return acquired == S_FALSE ? S_FALSE : S_OK;
}

HRESULT FdbClass::FreeDBSchemaLock() {
  if (lockState_ == ClassLockState::kNotRequested || !identity_.exists) return S_FALSE;

  IWorkspaceSchemaLockImplPtr locks;
  RETURN_IF_FAILED(GetWorkspaceLocks(*this, &locks));
  // Set before the call, so the class no longer counts on the lock even if freeing it fails.
  lockState_ = ClassLockState::kNotRequested;
  return locks->FreeSchemaLockOf(identity_.name, SchemaLockHolder());
}

HRESULT FdbClass::ChangeDBSchemaLock(qeltSchemaLock lock) {
  // Changing a lock that was never asked for is an error, while one that the workspace didn't need
  // is quietly passed over with S_FALSE.
  if (lockState_ == ClassLockState::kNotRequested) {
    return FdaCoreUtil::ChainError(kErrorSchemaLockNotHeld, ISchemaLock::kId);
  }
  if (lockState_ == ClassLockState::kNotNeeded) return S_FALSE;

  IWorkspaceSchemaLockImplPtr locks;
  RETURN_IF_FAILED(GetWorkspaceLocks(*this, &locks));
  return locks->ChangeSchemaLockOf(identity_.name, lock, SchemaLockHolder());
}

HRESULT FdbClass::GetCurrentDBSchemaLocks(IEnumSchemaLockInfo** locks) {
  RETURN_IF_FAILED(ClearOut(locks));
  IWorkspaceSchemaLockImplPtr workspaceLocks;
  RETURN_IF_FAILED(GetWorkspaceLocks(*this, &workspaceLocks));
  return workspaceLocks->GetCurrentSchemaLocks(identity_.name, locks);
}

}  // namespace morvath
