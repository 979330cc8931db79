/*
 * Takes, reports and frees the exclusive schema lock of one domain in its workspace. `heldLock_`
 * decides what happens: it is set once a lock has been gained and emptied by Unlock, which Bind,
 * ChangeLock and the destructor share.
 */
#include "morvath/components/schema/domain_binding.h"

#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/values/getters.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {
namespace {

/// A domain's name may hold any character and may be that of a table; its lock's name does neither.
String LockNameOf(TextView domainName) { return Format(u"Domain_%llX", HashNoCase(domainName)); }

}  // namespace

void DomainBinding::Bind(IWorkspace* workspace) {
  if (workspace == Workspace()) return;
  // Has to come before the new workspace is stored, as Unlock frees the lock in whatever
  // `workspace_` points to.
  Unlock();
  workspace_ = WeakPtr<IWorkspace>(workspace);
}

String DomainBinding::User() const {
  return TextOf(IDatabaseConnectionInfoPtr(Workspace()),
                &IDatabaseConnectionInfo::get_ConnectedUser);
}

qeltSchemaLock DomainBinding::Lock() const {
  return heldLock_.empty() ? qeltSharedSchemaLock : qeltExclusiveSchemaLock;
}

HRESULT DomainBinding::ChangeLock(TextView domainName, qeltSchemaLock lock) {
  // Any request other than exclusive means release.
  if (lock != qeltExclusiveSchemaLock) return Unlock();
  if (!heldLock_.empty()) return S_OK;
  const String name = LockNameOf(domainName);
  if (const IWorkspaceSchemaLockImplPtr locks{Workspace()}) {
    // On failure `heldLock_` stays empty, so a later call tries again.
    RETURN_IF_FAILED(locks->AcquireSchemaLock(name, lock));
  }
  heldLock_ = name;
  return S_OK;
}

HRESULT DomainBinding::GetLocks(TextView domainName, IEnumSchemaLockInfo** locks) const {
  if (const IWorkspaceSchemaLockImplPtr holder{Workspace()}) {
    return holder->GetCurrentSchemaLocks(LockNameOf(domainName), locks);
  }
  return Answer(locks, MakeObject<EmptyEnum<IEnumSchemaLockInfo, ISchemaLockInfo>>());
}

HRESULT DomainBinding::Unlock() {
  if (heldLock_.empty()) return S_OK;
  // Cleared before the call, so the lock counts as given up even if freeing it fails.
  const String name = std::exchange(heldLock_, {});
  const IWorkspaceSchemaLockImplPtr locks(Workspace());
  return locks ? locks->FreeSchemaLock(name) : S_OK;
}

}  // namespace morvath
