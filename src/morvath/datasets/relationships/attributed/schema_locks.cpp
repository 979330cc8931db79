// The schema of the intermediate table hangs on its two related classes, so its locks are theirs:
// always shared, the origin first. The table's own locks are the storage module's.

#include "morvath/datasets/relationships/attributed/fdb_attributed_relationship_class.h"
#include "morvath/model/workspace/workspace.h"

namespace morvath {
namespace {

/// Calls `lock(interface, name)` for the origin class and, unless `originOnly`, the destination.
template <class Lock>
HRESULT ForRelatedClasses(FdbRelationshipClass& relationshipClass, TextView origin,
                          TextView destination, bool originOnly, Lock lock) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(relationshipClass.get_Workspace(&workspace));
  const IWorkspaceSchemaLockImplPtr locks{workspace};
  if (!locks) return E_NOINTERFACE;
  RETURN_IF_FAILED(lock(locks.Get(), origin));
  return originOnly ? S_OK : lock(locks.Get(), destination);
}

}  // namespace

HRESULT FdbAttributedRelationshipClass::ChangeSchemaLock(qeltSchemaLock) {
  return ForRelatedClasses(
      *this, originClassName_, destinationClassName_, false,
      [holder = SchemaLockHolder()](IWorkspaceSchemaLockImpl* locks, TextView name) {
        return locks->ChangeSchemaLockOf(name, qeltSharedSchemaLock, holder);
      });
}

HRESULT FdbAttributedRelationshipClass::GetCurrentSchemaLocks(IEnumSchemaLockInfo** current) {
  return ForRelatedClasses(*this, originClassName_, destinationClassName_, true,
                           [&](IWorkspaceSchemaLockImpl* locks, TextView name) {
                             return locks->GetCurrentSchemaLocks(name, current);
                           });
}

HRESULT FdbAttributedRelationshipClass::AcquireSchemaLock(qeltSchemaLock) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  const IWorkspaceSchemaLockImplPtr locks{workspace};
  if (!locks) return E_NOINTERFACE;
  const void* const holder = SchemaLockHolder();
  RETURN_IF_FAILED(locks->AcquireSchemaLockFor(originClassName_, qeltSharedSchemaLock, holder));
  const HRESULT destination =
      locks->AcquireSchemaLockFor(destinationClassName_, qeltSharedSchemaLock, holder);
  // Both or neither: a caller that is refused cannot know that the origin's lock was taken, and
  // would hold it for ever.
  if (FAILED(destination)) (void)locks->FreeSchemaLockOf(originClassName_, holder);
  return destination;
}

HRESULT FdbAttributedRelationshipClass::FreeSchemaLock() {
  return ForRelatedClasses(
      *this, originClassName_, destinationClassName_, false,
      [holder = SchemaLockHolder()](IWorkspaceSchemaLockImpl* locks, TextView name) {
        return locks->FreeSchemaLockOf(name, holder);
      });
}

}  // namespace morvath
