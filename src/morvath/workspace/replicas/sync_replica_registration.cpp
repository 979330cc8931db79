// Registering, updating, unregistering and checking sync replicas. Their records are items of the
// catalog; the registry changes once they are committed.

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_types.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/guards/transactions.h"
#include "morvath/core/logging/server_log.h"
#include "morvath/core/names/guid_strings.h"
#include "morvath/core/names/server_names.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/errors/versioning.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/versions/versioned_object.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/replication/records/sync_replica_records.h"
#include "morvath/workspace/fdb_workspace.h"
#include "morvath/workspace/replicas/replica_registry.h"

namespace morvath {
namespace {

using KivCoreUtil::AutoTransaction;

IWorkspace* AsWorkspace(FdbWorkspace& workspace) { return static_cast<IWorkspace*>(&workspace); }

void Log(TextView source, const String& text) {
  KivCoreUtil::AddServerLog(KivCoreUtil::kServerLogDebug, source, qeltServerMessageDebug, text);
}

HRESULT Refuse(HRESULT code, TextView source, const String& text, TextView name) {
  Log(source, text);
  return FdaCoreUtil::ChainError(code, IWorkspace::kId,
                                 KivCoreUtil::GetUnQualifiedNameForServer(name));
}

/// Whether one dataset of a sync replica can be served.
HRESULT ValidateSyncDataset(FdbWorkspace& workspace, ICatalogSearch& search,
                            IGPSyncDataset& dataset) {
  constexpr TextView kSource = u"FdbWorkspace::ValidateSyncReplica";
  const auto type = ValueOf(&dataset, &IGPSyncDataset::get_DatasetType, qeltDTAny);
  if (type == qeltDTTopology || type == qeltDTParcelDataset) return S_OK;
  const String name = TextOf(&dataset, &IGPSyncDataset::get_DatasetName);
  ICatalogItemPtr item;
  RETURN_IF_FAILED(
      search.GetItemByPhysicalName(KivCatalogUtil::CatalogTypeGUID(type), name, &item));
  if (!item) return kErrorItemNotFound;
  if (ValueOf(&dataset, &IGPSyncDataset::get_LayerID, -1) < 1) {
    dataset.put_LayerID(ValueOf(item, &ICatalogItem::get_DatasetID, -1));
  }
  IUnknownPtr definition;
  RETURN_IF_FAILED(KivCatalogUtil::ReadDefinition(item, &definition));
  const IDEDatasetPtr element(definition);
  if (FlagOf(element, &IDEDataset::get_Versioned)) {
    ITablePtr table;
    if (const HRESULT opened = workspace.OpenTable(name, &table); FAILED(opened)) {
      Log(kSource, Format(u"Failure while opening Table: %s.", name));
      return opened;
    }
    if (!FlagOf(IBranchTablePtr(table), &IBranchTable::get_IsBranchVersioned)) {
      return Refuse(kErrorTableVersioning, kSource,
                    Format(u"Table: %s is not branch-versioned.", name), name);
    }
  } else if (!FlagOf(IDEDatasetStoragePtr(definition), &IDEDatasetStorage::get_ChangeTracked)) {
    return Refuse(kErrorTableNotChangeTracked, kSource,
                  Format(u"Table: %s is not changeTracked.", name), name);
  }
  if (FlagOf(IDEKivTablePtr(definition), &IDEKivTable::get_HasGlobalID) ||
      type != qeltDTRelationshipClass) {
    return S_OK;
  }
  IRelationshipClassPtr relationship;
  if (const HRESULT opened = workspace.OpenRelationshipClass(name, &relationship); FAILED(opened)) {
    Log(kSource, Format(u"Failure while RelationshipClass: %s.", name));
    return opened;
  }
  if (!relationship) return E_POINTER;
  constexpr qeltRelCardinality kManyToMany = qeltRelCardinality(3);
  if (ValueOf(relationship, &IRelationshipClass::get_Cardinality) == kManyToMany ||
      FlagOf(relationship, &IRelationshipClass::get_IsAttributed)) {
    return Refuse(kErrorTableNoGlobalIdField, kSource,
                  Format(u"Dataset: %s does not have GlobalID field.", name), name);
  }
  return S_OK;
}

/// Refuses a parent's name that more than `allowed` replicas or sync replicas already carry. It
/// is asked before the record is written, since the catalog would refuse a second item of that
/// name with an answer of its own, and again after, when the new record counts itself.
HRESULT RefuseTakenName(FdbWorkspace& workspace, const String& name, int32_t allowed) {
  int32_t namesakes = 0;
  RETURN_IF_FAILED(workspace.GetReplicaCount(name, VARIANT_FALSE, &namesakes));
  if (namesakes <= allowed) return S_OK;
  Log(u"FdbWorkspace::RegisterSyncReplica",
      Format(u"Replica with name: %s already exists. Aborting the transcation.", name));
  return kErrorReplicaAlreadyExists;
}

}  // namespace

HRESULT FdbWorkspace::ValidateSyncReplica(IGPSyncReplica* replica) {
  if (!replica) return E_INVALIDARG;
  IGPSyncDatasetsPtr datasets;
  RETURN_IF_FAILED(replica->get_SyncDatasets(&datasets));
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(AsWorkspace(*this), &search));
  int32_t count = 0;
  if (datasets) RETURN_IF_FAILED(datasets->get_Count(&count));
  for (int32_t i = 0; i < count; ++i) {
    IGPSyncDatasetPtr dataset;
    RETURN_IF_FAILED(datasets->get_Element(i, &dataset));
    if (dataset) RETURN_IF_FAILED(ValidateSyncDataset(*this, *search, *dataset));
  }
  return S_OK;
}

HRESULT FdbWorkspace::RegisterSyncReplica(IGPSyncReplica* replica, int32_t* id) {
  constexpr TextView kSource = u"FdbWorkspace::RegisterSyncReplica";
  if (!replica) return E_INVALIDARG;
  if (!id) return E_POINTER;
  *id = 0;
  const String name = NameOf(replica);
  const bool isParent = ValueOf(replica, &IGPSyncReplica::get_Role) == qeltReplicaRoleParent;
  IGPSyncDatasetsPtr datasets;
  RETURN_IF_FAILED(replica->get_SyncDatasets(&datasets));
  if (isParent) RETURN_IF_FAILED(ValidateSyncReplica(replica));
  IWorkspace* self = AsWorkspace(*this);

  AutoTransaction transaction{ITransactionsPtr(this)};
  const HRESULT started = transaction.Start();
  RETURN_IF_FAILED(started);
  if (isParent) {
    String guid;
    RETURN_IF_FAILED(KivCoreUtil::CoCreateGuidNoBraces(guid));
    RETURN_IF_FAILED(replica->put_ReplicaGuid(guid));
    RETURN_IF_FAILED(RefuseTakenName(*this, name, 0));
  }
  if (const HRESULT written = KIVSyncReplicationUtil::WriteSyncReplica(self, replica, id);
      FAILED(written)) {
    Log(kSource,
        Format(u"WriteSyncReplica for Replica: %s failed. Aborting the transcation.", name));
    return written;
  }
  if (isParent) RETURN_IF_FAILED(RefuseTakenName(*this, name, 1));
  if (const HRESULT written = KIVSyncReplicationUtil::WriteSyncDatasets(self, datasets, replica);
      FAILED(written)) {
    Log(kSource,
        Format(u"WriteSyncDatasets for Replica: %s failed. Aborting the transcation.", name));
    *id = 0;
    return written;
  }
  if (started == S_OK) {
    if (const HRESULT committed = transaction.Commit(); FAILED(committed)) {
      Log(kSource, Format(u"CommitTransaction for Replica: %s failed.", name));
      return committed;
    }
  }
  Replicas().syncReplicas.Set(
      ReplicaRegistry::SyncKeyOf(TextOf(replica, &IGPSyncReplica::get_ReplicaGuid)), replica);
  return S_OK;
}

HRESULT FdbWorkspace::UpdateReplicaGenerationNumbers(IGPSyncReplica* replica) {
  if (!replica) return E_INVALIDARG;
  IWorkspace* self = AsWorkspace(*this);
  AutoTransaction transaction{ITransactionsPtr(this)};
  const HRESULT started = transaction.Start();
  RETURN_IF_FAILED(started);
  RETURN_IF_FAILED(KIVSyncReplicationUtil::UpdateSyncReplica(self, replica, false));
  if (ValueOf(replica, &IGPSyncReplica::get_SyncModel) == qeltSyncModelPerLayer) {
    IGPSyncDatasetsPtr datasets;
    RETURN_IF_FAILED(replica->get_SyncDatasets(&datasets));
    RETURN_IF_FAILED(KIVSyncReplicationUtil::UpdateSyncDatasets(
        self, TextOf(replica, &IGPSyncReplica::get_ReplicaGuid), datasets));
  }
  return started == S_OK ? transaction.Commit() : S_FALSE;
}

/// The registry forgets the sync replica only once its records are gone for good.
HRESULT FdbWorkspace::UnregisterSyncReplica(IGPSyncReplica* replica) {
  constexpr TextView kSource = u"FdbWorkspace::UnregisterSyncReplica";
  if (!replica) return E_INVALIDARG;
  const String name = NameOf(replica);
  const String guid = TextOf(replica, &IGPSyncReplica::get_ReplicaGuid);
  Log(kSource, Format(u"Unregistering Replica: %s (GUID: %s).", name, guid));
  IWorkspace* self = AsWorkspace(*this);

  AutoTransaction transaction{ITransactionsPtr(this)};
  const HRESULT started = transaction.Start();
  RETURN_IF_FAILED(started);
  if (const HRESULT deleted = KIVSyncReplicationUtil::DeleteSyncReplica(self, replica);
      FAILED(deleted)) {
    Log(kSource, Format(u"Failure during DeleteSyncReplica for Replica: %s (GUID: %s). Aborting "
                        u"the the unregister-transaction.",
                        name, guid));
    return deleted;
  }
  if (const HRESULT deleted = KIVSyncReplicationUtil::DeleteSyncDatasets(self, replica);
      FAILED(deleted)) {
    Log(kSource, Format(u"Failure during DeleteSyncDatasets for Replica: %s (GUID: %s). Aborting "
                        u"the unregister-transaction",
                        name, guid));
    return deleted;
  }
  HRESULT result = S_FALSE;
  if (started == S_OK) {
    result = transaction.Commit();
    if (FAILED(result)) {
      Log(kSource,
          Format(u"Failure during CommitTransaction for Replica: %s[GUID: %s].", name, guid));
      return result;
    }
  }
  Replicas().syncReplicas.Remove(ReplicaRegistry::SyncKeyOf(guid));
  Log(kSource, Format(u"Unregistered Replica: %s[GUID: %s].", name, guid));
  return result;
}

}  // namespace morvath
