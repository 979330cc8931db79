#pragma once

#include "morvath/model/workspace/schema_lock.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/weak_ptr.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// A domain's link to its workspace, and the lock that it holds there while it is being altered.
/// Using a domain takes no lock, so the shared state holds nothing.
class DomainBinding {
 public:
  DomainBinding() = default;
  DomainBinding(const DomainBinding&) = delete;
  DomainBinding& operator=(const DomainBinding&) = delete;
  ~DomainBinding() { Unlock(); }

  IWorkspace* Workspace() const { return workspace_.Get(); }
  void Bind(IWorkspace* workspace);
  String User() const;

  qeltSchemaLock Lock() const;
  HRESULT ChangeLock(TextView domainName, qeltSchemaLock lock);
  HRESULT GetLocks(TextView domainName, IEnumSchemaLockInfo** locks) const;

 private:
  HRESULT Unlock();

  WeakPtr<IWorkspace> workspace_;
  String heldLock_;  ///< the name under which the exclusive lock is held; empty without one
};

}  // namespace morvath
