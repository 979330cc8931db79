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
#include "morvath/replication/versions/version_renaming.h"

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

HRESULT ReplicaOf(IWorkspace* workspace, IGPReplica& definition, IReplica2Ptr& replica) {
  RETURN_IF_FAILED(CreateObject(kReplicaClass, &replica));
  RETURN_IF_FAILED(replica->Init(&definition, workspace));
  const IReplicaImplPtr impl(replica);
  if (!impl) return E_NOINTERFACE;
  return impl->putref_Workspace(workspace);
}

/// Moves one replica, and its versions, to the id of its item, in a transaction of its own unless
/// the caller has one. A failure gives its versions their old names back.
HRESULT MoveToItemId(IWorkspace* workspace, ICatalogEdit& edit, ICatalogItem& item,
                     IGPReplica& definition, int32_t oldId, int32_t newId, VersionMoves& moves) {
  IReplica2Ptr replica;
  RETURN_IF_FAILED(ReplicaOf(workspace, definition, replica));
  KivCoreUtil::AutoTransaction transaction{ITransactionsPtr(workspace)};
  const HRESULT started = transaction.Start();
  RETURN_IF_FAILED(started);
  const qeltReplicaType type = ValueOf(replica, &IReplica::get_ReplicaType, qeltReplicaTypeTwoWay);
  const auto access = ValueOf(replica, &IReplica2::get_AccessType, qeltReplicaAccessNone);
  // A workspace without versions has none to rename.
  if (HasSyncVersions(type, access) && Supports<IVersionedWorkspace>(workspace)) {
    if (const HRESULT renamed = RenameReplicaVersions(workspace, replica, oldId, newId, moves);
        FAILED(renamed)) {
      UndoReplicaVersionNames(moves);
      return renamed;
    }
  }
  const auto undoing = [&](HRESULT failure) {
    UndoReplicaVersionNames(moves);
    return failure;
  };
  const IReplicaImplPtr impl(replica);
  if (const HRESULT set = impl->put_ReplicaID(newId); FAILED(set)) return undoing(set);
  IGPReplicaPtr moved;
  if (const HRESULT made = CreateObject(kGPReplicaClass, &moved); FAILED(made))
    return undoing(made);
  if (const HRESULT init = moved->InitFromReplica(replica); FAILED(init)) return undoing(init);
  if (const HRESULT put = item.putref_Definition(moved); FAILED(put)) return undoing(put);
  if (const HRESULT stored = edit.UpdateItem(&item); FAILED(stored)) return undoing(stored);
  if (started == S_OK) {
    if (const HRESULT committed = transaction.Commit(); FAILED(committed)) {
      return undoing(committed);
    }
  }
  moves.newNames.clear();
  return S_OK;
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
  VersionMoves moves;
  const bool versioned = Supports<IVersionedWorkspace>(workspace);
  for (const ICatalogItemPtr& item : replicas) {
    IGPReplicaPtr definition;
    RETURN_IF_FAILED(KivCatalogUtil::ReadDefinition(item, &definition));
    const int32_t oldId = ValueOf(definition, &IGPReplica::get_ID, -1);
    const int32_t newId = ValueOf(item, &ICatalogItem::get_DatasetID, -1);
    if (oldId == -1) continue;
    if (oldId == newId) {
      // A pass that failed after this replica moved left its versions marked.
      if (versioned) {
        IReplica2Ptr replica;
        RETURN_IF_FAILED(ReplicaOf(workspace, *definition, replica));
        RETURN_IF_FAILED(FindUnfinishedVersionNames(workspace, replica, newId, moves));
      }
      continue;
    }
    // The replicas moved before a failure keep their new names.
    if (const HRESULT moved =
            MoveToItemId(workspace, *edit, *item, *definition, oldId, newId, moves);
        FAILED(moved)) {
      FinishVersionNames(moves);
      return moved;
    }
  }
  return FinishVersionNames(moves);
}

}  // namespace morvath::KIVReplicationUtil
