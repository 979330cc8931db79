// The schema locks that a feature dataset holds on its member classes, its entry in the registry of
// open datasets, and the names it keeps for its members.

#include <vector>

#include "morvath/core/errors/chain_error.h"
#include "morvath/datasets/feature_dataset/dataset_members.h"
#include "morvath/datasets/feature_dataset/fdb_dataset.h"
#include "morvath/formats/locks/schema_lock_info.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/locks.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath {

HRESULT FdbDataset::LockSelf(qeltSchemaLock lock, bool change) {
  if (IsVornAst() && identity_.singleTableDataset) return S_FALSE;
  const IWorkspaceSchemaLockImplPtr locks(identity_.workspace);
  if (!locks) return E_NOINTERFACE;

  const std::vector<String> names = members_->classNames;
  for (size_t index = 0; index < names.size(); ++index) {
    if (IsRetired(members_->classes[index].object)) continue;
    HRESULT locked = change ? locks->ChangeSchemaLockOf(names[index], lock, this)
                            : locks->AcquireSchemaLockFor(names[index], lock, this);
    // A class that the dataset listed once open, as one found by name that another connection
    // made, holds a lock of its own but none of the dataset's: the dataset takes the lock asked
    // for, which it gives up with the others.
    if (change && locked == kErrorSchemaLockNotHeld) {
      locked = locks->AcquireSchemaLockFor(names[index], lock, this);
    }
    if (SUCCEEDED(locked)) continue;
    // A name whose class cannot be opened does not stand in the way of the others.
    IObjectClassPtr member;
    if (FAILED(OpenClassAt(index, &member)) || !member) continue;
    if (lock == qeltExclusiveSchemaLock) {
      for (size_t earlier = index; earlier-- > 0;) {
        locks->ChangeSchemaLockOf(names[earlier], qeltSharedSchemaLock, this);
      }
    }
    return locked;
  }
  return S_OK;
}

HRESULT FdbDataset::ChangeSchemaLock(qeltSchemaLock lock) { return LockSelf(lock, true); }

HRESULT FdbDataset::GetCurrentSchemaLocks(IEnumSchemaLockInfo** locks) {
  RETURN_IF_FAILED(ClearOut(locks));
  const auto all = MakeObject<SchemaLockInfoEnum>();
  for (size_t index = members_->classes.size(); index-- > 0;) {
    if (IsRetired(members_->classes[index].object)) continue;
    IObjectClassPtr member;
    RETURN_IF_FAILED(OpenClassAt(index, &member));
    const ISchemaLockPtr memberLocks(member);
    if (!memberLocks) return FdaCoreUtil::ChainError(kErrorNotSupported, ISchemaLock::kId);
    IEnumSchemaLockInfoPtr held;
    const HRESULT listed = memberLocks->GetCurrentSchemaLocks(&held);
    RETURN_IF_FAILED(listed);
    if (listed == S_OK) RETURN_IF_FAILED(all->AddEnum(held));
  }
  return Answer(locks, all);
}

HRESULT FdbDataset::ReRegister(TextView oldName, TextView newName) {
  if (!identity_.registered) return S_OK;
  const IFeatureWorkspaceImplPtr registry(identity_.workspace);
  if (!registry) return E_NOINTERFACE;
  registry->UnregisterFeatureDataset(oldName);
  return registry->RegisterFeatureDataset(newName, this);
}

HRESULT FdbDataset::UnRegister(TextView name) {
  if (!identity_.registered) return S_FALSE;
  const IFeatureWorkspaceImplPtr registry(identity_.workspace);
  if (!registry) return E_NOINTERFACE;
  // The uncounted lookup hands out the registered object without a reference of its own.
  IFeatureDataset* registered = nullptr;
  RETURN_IF_FAILED(
      registry->FindFeatureDataset(kUncountedLookupPrefix + String(name), &registered));
  if (registered && registered != static_cast<IFeatureDataset*>(this)) return S_FALSE;
  return registry->UnregisterFeatureDataset(name);
}

HRESULT FdbDataset::RenameFeatureClass(TextView oldName, TextView newName) {
  const std::optional<size_t> index = members_->FindClass(oldName);
  if (!index) return S_FALSE;
  members_->classNames[*index] = newName;
  // The dataset registers its classes, and so moves the entry of the one renamed: left under the
  // old name, it would name the class once the class is gone.
  const IFeatureWorkspaceImplPtr registry(identity_.workspace);
  if (!registry) return S_OK;
  ITable* registered = nullptr;  // not counted
  registry->FindTable(kUncountedLookupPrefix + String(oldName), &registered);
  if (!registered || !CountsOnThis(registered)) return S_OK;
  const ITablePtr member(registered);
  registry->UnregisterTable(oldName);
  return registry->RegisterTable(newName, member);
}

HRESULT FdbDataset::get_NativeType(INativeType** type) {
  RETURN_IF_FAILED(ClearOut(type));
  IWorkspacePtr workspace;
  if (FAILED(get_Workspace(&workspace))) return E_FAIL;
  const IWorkspaceNativeTypeInfoImplPtr types(workspace);
  if (!types) return S_OK;
  return types->get_NativeType(qeltDTFeatureDataset, identity_.name, type);
}

}  // namespace morvath
