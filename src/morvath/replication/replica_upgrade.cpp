#include "morvath/replication/replica_upgrade.h"

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/guards/transactions.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/catalog/catalog_workspace.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/replicas.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/replicas/replica.h"
#include "morvath/model/replicas/replica_definitions.h"
#include "morvath/model/versions/version.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/errors/not_built_yet.h"

namespace morvath::KIVReplicationUtil {
namespace {

/// The replica types and access types whose sync versions carry the replica's id.
bool HasSyncVersions(qeltReplicaType type, qeltReplicaAccessType access) {
  return type == qeltReplicaTypeCheckOut ||
         ((type == qeltReplicaTypeTwoWay || type == qeltReplicaTypeOneWay) &&
          access == qeltReplicaBothReadWrite) ||
         (type == qeltReplicaTypeOneWay && access == qeltReplicaChildReadOnly) ||
         (type == qeltReplicaTypeTwoWay && access == qeltReplicaParentReadOnly);
}

/// Moves one replica to the id of its item, in a transaction of its own unless the caller has one.
HRESULT MoveToItemId(IWorkspace* workspace, ICatalogEdit& edit, ICatalogItem& item,
                     IGPReplica& definition, int32_t newId) {
  IReplica2Ptr replica;
  RETURN_IF_FAILED(CreateObject(kReplicaClass, &replica));
  RETURN_IF_FAILED(replica->Init(&definition, workspace));
  const IReplicaImplPtr impl(replica);
  if (!impl) return E_NOINTERFACE;
  RETURN_IF_FAILED(impl->putref_Workspace(workspace));

  KivCoreUtil::AutoTransaction transaction{ITransactionsPtr(workspace)};
  const HRESULT started = transaction.Start();
  RETURN_IF_FAILED(started);
  const qeltReplicaType type = ValueOf(replica, &IReplica::get_ReplicaType, qeltReplicaTypeTwoWay);
  const auto access = ValueOf(replica, &IReplica2::get_AccessType, qeltReplicaAccessNone);
  // The sync versions of a replica must follow it to its new id; a workspace without versions
  // has none.
  if (HasSyncVersions(type, access) && Supports<IVersionedWorkspace>(workspace)) {
    return NotBuiltYet(u"replica version renaming");
  }
  RETURN_IF_FAILED(impl->put_ReplicaID(newId));
  IGPReplicaPtr moved;
  RETURN_IF_FAILED(CreateObject(kGPReplicaClass, &moved));
  RETURN_IF_FAILED(moved->InitFromReplica(replica));
  RETURN_IF_FAILED(item.putref_Definition(moved));
  RETURN_IF_FAILED(edit.UpdateItem(&item));
  return started == S_OK ? transaction.Commit() : S_OK;
}

}  // namespace

HRESULT UpgradeReplicas(IWorkspace* workspace) {
  const IWorkspaceCatalogManagerImplPtr manager(workspace);
  if (!manager) return E_POINTER;
  ICatalogDatasetPtr catalog;
  RETURN_IF_FAILED(manager->get_VornastCatalog(&catalog));
  const ICatalogSearchPtr search(catalog);
  const ICatalogEditPtr edit(catalog);
  if (!search || !edit) return E_NOINTERFACE;

  CatalogItems replicas;
  RETURN_IF_FAILED(search->GetItemsByType(kReplicaItemType, &replicas));
  for (const ICatalogItemPtr& item : replicas) {
    IGPReplicaPtr definition;
    RETURN_IF_FAILED(KivCatalogUtil::ReadDefinition(item, &definition));
    const int32_t oldId = ValueOf(definition, &IGPReplica::get_ID, -1);
    const int32_t newId = ValueOf(item, &ICatalogItem::get_DatasetID, -1);
    if (oldId == -1 || oldId == newId) continue;
    RETURN_IF_FAILED(MoveToItemId(workspace, *edit, *item, *definition, newId));
  }
  return S_OK;
}

}  // namespace morvath::KIVReplicationUtil
