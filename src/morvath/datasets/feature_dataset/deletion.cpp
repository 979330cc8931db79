// Deleting a feature dataset with everything it holds.

#include <functional>
#include <vector>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/per_kind/classes/feature_dataset_records.h"
#include "morvath/catalog/per_kind/user_metadata.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/guards/transactions.h"
#include "morvath/core/workspaces/dataset_extensions.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/datasets/feature_dataset/dataset_members.h"
#include "morvath/datasets/feature_dataset/fdb_dataset.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/errors/editing.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/versions/versioned_object.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/model/workspace/extension_events.h"
#include "morvath/model/workspace/extensions.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/schema_lock.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/services/event_log_timer.h"

namespace morvath {
namespace {

HRESULT RefuseDataset(HRESULT code, TextView description = {}) {
  return FdaCoreUtil::ChainError(code, IDataset::kId, description);
}

}  // namespace

HRESULT FdbDataset::CheckCanDelete(bool checkDependents) {
  if (!identity_.exists) return RefuseDataset(kErrorObjectIsDeleted);
  if (editState_.beingEdited) return RefuseDataset(kErrorNotAllowedWhileEditing);
  if (!HasOwnerPrivileges()) return RefuseDataset(kErrorNoPermission);

  IDatasetNamePtr fullName;
  if (checkDependents) {
    INamePtr name;
    RETURN_IF_FAILED(get_FullName(&name));
    fullName = IDatasetNamePtr(name);
    qeltDatasetType type = qeltDTAny;
    RETURN_IF_FAILED(get_Type(&type));
    if (type != qeltDTFeatureDataset || !KivCatalogUtil::IsCatalogSchema(identity_.workspace) ||
        !fullName) {
      return RefuseDataset(kErrorDatasetCannotDelete);
    }
    for (size_t index = 0; index < members_->networks.size(); ++index) {
      OpenNetwork(index);
      if (!IsMemberDeleted(members_->networks[index].object)) {
        return RefuseDataset(kErrorDatasetCannotDelete);
      }
    }
    for (size_t index = 0; index < members_->topologies.size(); ++index) {
      OpenTopology(index);
      if (!IsMemberDeleted(members_->topologies[index].object)) {
        return RefuseDataset(kErrorDatasetCannotDelete);
      }
    }
  }
  return ForEachDatasetExtension(
      identity_.workspace, [&](IWorkspaceDatasetExtension& extension) -> HRESULT {
        BString reason;
        VARIANT_BOOL deletable = VARIANT_FALSE;
        RETURN_IF_FAILED(extension.CanDeleteFeatureDataset(this, &reason, &deletable));
        if (!deletable) return RefuseDataset(kErrorDatasetCannotDelete, reason.View());
        if (!checkDependents) return S_OK;
        IEnumDatasetNamePtr dependents;
        RETURN_IF_FAILED(extension.get_DatasetNamesIn(qeltDTAny, fullName, &dependents));
        IDatasetNamePtr first;
        if (dependents && dependents->Next(&first) == S_OK) {
          return RefuseDataset(kErrorDatasetCannotDelete);
        }
        return S_OK;
      });
}

HRESULT FdbDataset::Delete() {
  const EventLogTimer timer({.type = EventLog::kInformation,
                             .category = u"Vornast.FeatureDataset.DeleteDataset",
                             .label = u"DatasetDeleted"},
                            identity_.name);
  RETURN_IF_FAILED(CheckCanDelete(false));

  // The members are held exclusively until they are gone; on any failure they go back to shared.
  std::vector<ISchemaLockPtr> locked;
  bool deleted = false;
  const auto unlock = [&] {
    if (deleted) return;
    for (auto lock = locked.rbegin(); lock != locked.rend(); ++lock) {
      (*lock)->ChangeSchemaLock(qeltSharedSchemaLock);
    }
  };
  struct Unlocker {
    std::function<void()> run;
    ~Unlocker() { run(); }
  } unlocker{unlock};

  for (size_t index = 0; index < members_->classes.size(); ++index) {
    OpenClass(index);
    const IObjectClassPtr member = members_->classes[index].object;
    if (IsMemberDeleted(member)) continue;
    const ISchemaLockPtr lock(member);
    if (!lock) continue;
    RETURN_IF_FAILED(lock->ChangeSchemaLock(qeltExclusiveSchemaLock));
    locked.push_back(lock);
  }
  if (const IArchivableObjectPtr archive{AsUnknown()}) {
    archive->DisableArchiving(VARIANT_TRUE, VARIANT_TRUE);
  }

  const IWorkspacePtr workspace(identity_.workspace);
  const bool inCatalog = KivCatalogUtil::IsCatalogSchema(workspace);
  // The records, the catalog item and the members' tables go in one step: a failure, or a process
  // that dies part-way, leaves them all, never tables without their records. What the extensions
  // make of the news does not undo the deletion, and the first of their failures is the answer.
  HRESULT noticed = S_OK;
  RETURN_IF_FAILED(AsOneStep(workspace, [&]() -> HRESULT {
    RETURN_IF_FAILED(InTransaction([&]() -> HRESULT {
      if (inCatalog) RETURN_IF_FAILED(PrepareMembersForDeletion());
      RETURN_IF_FAILED(DeleteMetadata());
      if (!inCatalog) {
        qeltDatasetType type = qeltDTFeatureDataset;
        RETURN_IF_FAILED(get_Type(&type));
        RETURN_IF_FAILED(KivCoreUtil::DeleteUserMetadata(workspace, identity_.name, type));
      }
      return S_OK;
    }));
    noticed = ForEachDatasetExtension(workspace, [&](IWorkspaceDatasetExtension& extension) {
      return extension.OnDeleteFeatureDataset(this);
    });
    if (inCatalog) RETURN_IF_FAILED(DeleteCatalogItem());
    return DeleteSelf();
  }));
  HRESULT first = noticed;
  const auto keep = [&first](HRESULT result) {
    if (SUCCEEDED(first) && FAILED(result)) first = result;
  };
  deleted = true;  // the classes are gone, so their locks are let go as they are
  if (const IWorkspaceEventsImplPtr events{workspace}) keep(events->BroadcastDatasetDeleted(this));
  return first;
}

HRESULT FdbDataset::RetireAfterDeletionByName() {
  if (!identity_.exists) return S_OK;
  const bool wasRegistered = UnRegister(identity_.name) == S_OK;
  identity_.exists = false;
  // The workspace keeps the put-back, so it must hold no reference to the workspace.
  UnlistOnRollback([this, wasRegistered] {
    identity_.exists = true;
    const IFeatureWorkspaceImplPtr registry(identity_.workspace);
    if (!wasRegistered || !registry) return;
    IFeatureDataset* registered = nullptr;
    registry->FindFeatureDataset(kUncountedLookupPrefix + identity_.name, &registered);
    if (!registered) registry->RegisterFeatureDataset(identity_.name, this);
  });
  return S_OK;
}

HRESULT FdbDataset::PrepareMembersForDeletion() {
  for (size_t index = 0; index < members_->classes.size(); ++index) {
    OpenClass(index);
    const IObjectClassPtr& member = members_->classes[index].object;
    const IClassDeletionPreparationPtr preparation(member);
    if (IsMemberDeleted(member) || !preparation) continue;
    VARIANT_BOOL needs = VARIANT_FALSE;
    RETURN_IF_FAILED(preparation->get_NeedsPreparation(&needs));
    if (needs) RETURN_IF_FAILED(preparation->PrepareForDeletion());
  }
  return S_OK;
}

HRESULT FdbDataset::DeleteCatalogItem() {
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(IWorkspacePtr(identity_.workspace), &search));
  const ICatalogEditPtr edit(search);
  if (!edit) return E_UNEXPECTED;
  return edit->DeleteItem(identity_.catalogId);
}

HRESULT FdbDataset::DeleteMetadata() {
  return InTransaction([&]() -> HRESULT {
    if (!KivCatalogUtil::IsCatalogSchema(identity_.workspace)) {
      if (identity_.id < 1) return E_UNEXPECTED;
      RETURN_IF_FAILED(KivCoreUtil::DeleteFeatureDatasetsRecord(IWorkspacePtr(identity_.workspace),
                                                                identity_.id));
    }
    const auto deleteOf = [](IUnknown* member) -> HRESULT {
      if (IsMemberDeleted(member)) return S_OK;
      const IDatasetImplPtr impl(member);
      return impl ? impl->DeleteMetadata() : S_OK;
    };
    for (size_t index = 0; index < members_->classes.size(); ++index) {
      OpenClass(index);
      RETURN_IF_FAILED(deleteOf(members_->classes[index].object));
    }
    for (size_t index = 0; index < members_->networks.size(); ++index) {
      OpenNetwork(index);
      RETURN_IF_FAILED(deleteOf(members_->networks[index].object));
    }
    for (size_t index = 0; index < members_->topologies.size(); ++index) {
      OpenTopology(index);
      RETURN_IF_FAILED(deleteOf(members_->topologies[index].object));
    }
    return S_OK;
  });
}

HRESULT FdbDataset::DeleteSelf() {
  const bool wasRegistered = UnRegister(identity_.name) == S_OK;
  identity_.exists = false;
  // Inside a transaction that is then rolled back, the dataset is the open one again.
  if (const ITransactionRollbackImplPtr rollback{identity_.workspace}) {
    rollback->PutBackOnRollback(AsUnknown(), [this, wasRegistered] {
      identity_.exists = true;
      if (!wasRegistered) return;
      if (const IFeatureWorkspaceImplPtr registry{identity_.workspace}) {
        registry->RegisterFeatureDataset(identity_.name, this);
      }
    });
  }
  // A member that fails does not keep the others: the last failure is the answer.
  HRESULT result = S_OK;
  const auto deleteSelfOf = [&result](IUnknown* member) {
    if (IsMemberDeleted(member)) return;
    const IDatasetImplPtr impl(member);
    if (const HRESULT done = impl ? impl->DeleteSelf() : S_OK; FAILED(done)) result = done;
  };
  for (size_t index = 0; index < members_->topologies.size(); ++index) {
    OpenTopology(index);
    deleteSelfOf(members_->topologies[index].object);
  }
  for (size_t index = 0; index < members_->classes.size(); ++index) {
    OpenClass(index);
    deleteSelfOf(members_->classes[index].object);
  }
  for (size_t index = 0; index < members_->networks.size(); ++index) {
    OpenNetwork(index);
    deleteSelfOf(members_->networks[index].object);
  }
  return result;
}

}  // namespace morvath
