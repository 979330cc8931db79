/*
 * Raises schema locks to exclusive and lowers them to shared again, and takes and returns a
 * branch's application locks. The two free functions work as a pair: the first reports through
 * inSession whether a lock session was open, and the second closes the session only if none was.
 * The guards do their part in destructors, where results are dropped.
 */
#include "morvath/core/guards/schema_locks.h"

#include "morvath/core/errors/chain_error.h"
#include "morvath/model/errors/versioning.h"
#include "morvath/platform/com/out_params.h"

namespace morvath::KivCoreUtil {

HRESULT SetExclusiveSchemaLock(IWorkspaceSchemaLockImpl* workspaceLocks, ISchemaLock* datasetLock,
                               TextView datasetName, VARIANT_BOOL* inSession) {
  if (!workspaceLocks || !datasetLock) return E_INVALIDARG;
  RETURN_IF_FAILED(ClearOut(inSession));

  workspaceLocks->IsInSchemaLockSession(inSession);
  if (!*inSession) RETURN_IF_FAILED(workspaceLocks->OpenSchemaLockSession());

  // The lock is taken as shared first and then raised through the dataset, both inside the
  // session.
  HRESULT result = workspaceLocks->AcquireSchemaLock(datasetName, qeltSharedSchemaLock);
  if (SUCCEEDED(result)) result = datasetLock->ChangeSchemaLock(qeltExclusiveSchemaLock);
  if (SUCCEEDED(result)) return S_OK;

  // Closes only a session opened above, since one that was open before belongs to somebody else.
  // The caller gets the failure that led here, not the result of closing.
  if (!*inSession) workspaceLocks->CloseSchemaLockSession();
  return result;
}

HRESULT ReleaseExclusiveSchemaLock(IWorkspaceSchemaLockImpl* workspaceLocks,
                                   ISchemaLock* datasetLock, VARIANT_BOOL inSession) {
  if (!workspaceLocks || !datasetLock) return E_INVALIDARG;

  const HRESULT result = datasetLock->ChangeSchemaLock(qeltSharedSchemaLock);
  // Closed even when the lock couldn't be lowered; that failure is still what the caller gets.
  if (!inSession) workspaceLocks->CloseSchemaLockSession();
  return FAILED(result) ? result : S_OK;
}

AcquireExclusiveSchemaLock::~AcquireExclusiveSchemaLock() {
  if (lock_) lock_->ChangeSchemaLock(qeltSharedSchemaLock);
}

HRESULT AcquireExclusiveSchemaLock::GetExclusiveLock() {
  return lock_ ? lock_->ChangeSchemaLock(qeltExclusiveSchemaLock) : E_POINTER;
}

// Stop would leave an error behind for a guard without a branch, where nothing went wrong.
AutoApplock::~AutoApplock() {
  if (branch_) Stop();
}

HRESULT AutoApplock::Stop() {
  RETURN_IF_FAILED(RequireBranch());
  // A failed session unlock returns before the transaction's lock is touched. Both flags then stay
  // as they were, so another Stop begins with the session again.
  if (sessionOpen_) RETURN_IF_FAILED(StopSession());
  return transactionOpen_ ? StopTransaction() : S_OK;
}

HRESULT AutoApplock::RequireBranch() const {
  return branch_ ? S_OK : FdaCoreUtil::ChainError(kErrorBranchRequired, IBranchImpl::kId);
}

// The flag follows the branch only after success. StopSession, for instance, passes UnlockSession
// and false, and if the unlock fails sessionOpen_ remains true.
HRESULT AutoApplock::Change(HRESULT (IBranchImpl::*operation)(), bool& isOpen, bool open) {
  RETURN_IF_FAILED(RequireBranch());
  RETURN_IF_FAILED((*branch_.*operation)());
  isOpen = open;
  return S_OK;
}

}  // namespace morvath::KivCoreUtil
