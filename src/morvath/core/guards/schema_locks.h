#pragma once

#include "morvath/model/versions/version.h"
#include "morvath/model/workspace/schema_lock.h"

namespace morvath::KivCoreUtil {

/// Makes the dataset's lock exclusive, inside a lock session that it opens unless one is open.
/// `inSession` tells whether one was, and is for ReleaseExclusiveSchemaLock.
HRESULT SetExclusiveSchemaLock(IWorkspaceSchemaLockImpl* workspaceLocks, ISchemaLock* datasetLock,
                               TextView datasetName, VARIANT_BOOL* inSession);
HRESULT ReleaseExclusiveSchemaLock(IWorkspaceSchemaLockImpl* workspaceLocks,
                                   ISchemaLock* datasetLock, VARIANT_BOOL inSession);

/// Makes a dataset's schema lock exclusive on request. When the guard ends the lock becomes shared,
/// whatever it was before.
class AcquireExclusiveSchemaLock {
 public:
  explicit AcquireExclusiveSchemaLock(ISchemaLock* lock) : lock_(lock) {}
  AcquireExclusiveSchemaLock(const AcquireExclusiveSchemaLock&) = default;
  AcquireExclusiveSchemaLock& operator=(const AcquireExclusiveSchemaLock&) = default;
  ~AcquireExclusiveSchemaLock();

  /// E_POINTER without a lock.
  HRESULT GetExclusiveLock();

 private:
  ISchemaLockPtr lock_;
};

/// Takes the application locks of a branch, and gives back those that it still holds when it ends.
/// Without a branch every operation fails with kErrorBranchRequired.
class AutoApplock {
 public:
  explicit AutoApplock(IBranchImpl* branch) : branch_(branch) {}
  AutoApplock(const AutoApplock&) = default;
  AutoApplock& operator=(const AutoApplock&) = default;
  ~AutoApplock();

  HRESULT StartSession() { return Change(&IBranchImpl::LockSession, sessionOpen_, true); }
  HRESULT StopSession() { return Change(&IBranchImpl::UnlockSession, sessionOpen_, false); }
  HRESULT StartTransaction() {
    return Change(&IBranchImpl::LockTransaction, transactionOpen_, true);
  }
  HRESULT StopTransaction() {
    return Change(&IBranchImpl::UnlockTransaction, transactionOpen_, false);
  }

  /// Stops the session, then the transaction, each only if it is open.
  HRESULT Stop();

 private:
  HRESULT RequireBranch() const;
  HRESULT Change(HRESULT (IBranchImpl::*operation)(), bool& isOpen, bool open);

  bool sessionOpen_ = false;
  bool transactionOpen_ = false;
  IBranchImplPtr branch_;
};

}  // namespace morvath::KivCoreUtil
