// Registering, altering and unregistering replicas and replica datasets. Each change is stored in
// a transaction, opened here unless the caller has one, and reaches the registry after it.

#include <ctime>

#include "morvath/catalog/per_kind/controllers/network_lookups.h"
#include "morvath/catalog/per_kind/replica_references.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/guards/transactions.h"
#include "morvath/core/logging/server_log.h"
#include "morvath/core/names/guid_strings.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/classes/controller_membership.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/sources.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/errors/versioning.h"
#include "morvath/model/names/replica_columns.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/networks/geometric_network.h"
#include "morvath/model/topology/topology.h"
#include "morvath/model/versions/versioned_object.h"
#include "morvath/model/workspace/workspace_factory.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/message.h"
#include "morvath/replication/records/replica_records.h"
#include "morvath/workspace/fdb_workspace.h"
#include "morvath/workspace/replicas/replica_registry.h"

namespace morvath {
namespace {

using KivCoreUtil::AutoTransaction;

constexpr Message kCannotChangeType{3410, u"Cannot change replica type."};
constexpr Message kLocalDatabaseIsNoParent{3401, u"Personal VornAst cannot be a parent replica."};
constexpr char16_t kNameTaken[] =
    u"Replica with name: %s already exists. Aborting the transcation.";

bool IsParentType(qeltReplicaType type) {
  return type == qeltReplicaTypeOneWay || type == qeltReplicaTypeOneWayArchive;
}

bool KnowsDatasetsByName(qeltReplicaType type) { return IsParentType(type); }

IWorkspace* AsWorkspace(FdbWorkspace& workspace) { return static_cast<IWorkspace*>(&workspace); }

qeltWorkspaceType TypeOf(FdbWorkspace& workspace) {
  qeltWorkspaceType type = qeltRemoteDatabaseWorkspace;
  AsWorkspace(workspace)->get_Type(&type);
  return type;
}

/// Commits what it started; a transaction of the caller's is left to the caller, S_FALSE.
HRESULT CommitIfOurs(AutoTransaction& transaction, HRESULT started) {
  if (started != S_OK) return S_FALSE;
  return transaction.Commit();
}

/// The stored record of a replica, as far as the checks need it.
HRESULT ReadStored(FdbWorkspace& workspace, IReplica* replica,
                   const KIVReplicationUtil::ReplicaRecordOuts& outs) {
  IWorkspace* self = AsWorkspace(workspace);
  if (KivCatalogUtil::IsCatalogSchema(self)) {
    return KIVReplicationUtil::ReadReplicaRecordByGUIDEx(
        self, TextOf(replica, &IReplica::get_ReplicaGuid), outs);
  }
  return KIVReplicationUtil::ReadReplicaRecordByID(
      self, ValueOf(replica, &IReplica::get_ReplicaID, -1), outs);
}

/// The tables of the original rows that a local database keeps beside its replicated ones.
void DeleteOriginalTables(FdbWorkspace& workspace, IReplica* replica) {
  IEnumReplicaDatasetPtr datasets;
  if (const IReplicaImplPtr impl(replica); !impl || FAILED(impl->get_ReplicaDatasets(&datasets))) {
    return;
  }
  ForEach(datasets, [&](IReplicaDataset* dataset) {
    const auto type = ValueOf(dataset, &IReplicaDataset::get_Type, qeltDTAny);
    if (type != qeltDTFeatureClass && type != qeltDTTable && type != qeltDTRelationshipClass)
      return;
    ITablePtr original;
    if (FAILED(workspace.OpenTable(Format(u"ORG_%s", NameOf(dataset)), &original)) || !original) {
      return;
    }
    if (const IDatasetPtr deletable(original); deletable) deletable->Delete();
  });
}

HRESULT CanRegister(FdbWorkspace& workspace, IReplicaDataset* dataset, IReplica* replica,
                    int32_t* classId, VARIANT_BOOL* can) {
  if (!can) return E_POINTER;
  *can = VARIANT_FALSE;
  if (!dataset) return S_OK;
  const auto kind = ValueOf(dataset, &IReplicaDataset::get_Type, qeltDTAny);
  if (kind != qeltDTTable && kind != qeltDTFeatureClass) return S_OK;
  ITablePtr table;
  if (FAILED(workspace.OpenTable(NameOf(dataset), &table)) || !table) return S_OK;
  if (FlagOf(ITopologyClassPtr(table), &ITopologyClass::get_IsInTopology) ||
      Supports<INetworkClass>(table)) {
    return S_OK;
  }
  const qeltReplicaType type = ValueOf(replica, &IReplica::get_ReplicaType, qeltReplicaTypeTwoWay);
  if ((type == qeltReplicaTypeTwoWay || type == qeltReplicaTypeOneWay) &&
      !FlagOf(IClassExPtr(table), &IClassEx::get_HasGlobalID)) {
    return S_OK;
  }
  if (type == qeltReplicaTypeTwoWay || type == qeltReplicaTypeOneWay ||
      type == qeltReplicaTypeCheckOut) {
    if (const IVersionedObjectPtr versioned(table); versioned) {
      VARIANT_BOOL registered = VARIANT_FALSE, movesEdits = VARIANT_FALSE;
      if (SUCCEEDED(versioned->GetRegistrationInfo(&registered, &movesEdits)) && movesEdits) {
        return S_OK;
      }
    }
  }
  if (classId) *classId = ValueOf(IObjectClassPtr(table), &IObjectClass::get_ObjectClassID, -1);
  *can = VARIANT_TRUE;
  return S_OK;
}

/// The replicas whose names differ from `name` in case at most. The unique index of the older
/// table tells names apart by case, which names never are.
HRESULT CountNamesakes(FdbWorkspace& workspace, TextView name, int32_t& count) {
  count = 0;
  IWorkspace* self = AsWorkspace(workspace);
  if (KivCatalogUtil::IsCatalogSchema(self)) {
    return workspace.GetReplicaCount(name, VARIANT_FALSE, &count);
  }
  const ISQLSyntaxPtr syntax(self);
  if (!syntax) return E_NOINTERFACE;
  BString database, owner, table;
  RETURN_IF_FAILED(syntax->ParseTableName(name, &database, &owner, &table));
  SystemTable replicas(self, c_tnReplicas);
  return replicas.Select(
      {{c_fnReplicasID},
       SqlAnd({replicas.EqualsFolded(c_fnReplicasName, table),
               owner.IsEmpty() ? String() : replicas.EqualsFolded(c_fnReplicasOwner, owner)})},
      [&](const SystemRow&) { ++count; });
}

}  // namespace

HRESULT FdbWorkspace::DoReplicaChecks(IReplica* replica) {
  if (!replica) return E_POINTER;
  const qeltReplicaType type = ValueOf(replica, &IReplica::get_ReplicaType, qeltReplicaTypeTwoWay);
  qeltReplicaType stored = type;
  KIVReplicationUtil::ReplicaRecordOuts outs;
  outs.type = &stored;
  if (ReadStored(*this, replica, outs) == S_OK && stored != type) {
    return FdaCoreUtil::ChainError(kErrorInvalidReplicaType, kReplicaChecksErrorSource,
                                   kCannotChangeType);
  }
  if (IsParentType(type) && TypeOf(*this) == qeltLocalDatabaseWorkspace) {
    return FdaCoreUtil::ChainError(kErrorInvalidReplicaType, kReplicaChecksErrorSource,
                                   kLocalDatabaseIsNoParent);
  }
  return S_OK;
}

HRESULT FdbWorkspace::AlterReplica(IReplica* replica) {
  return AlterReplica2(replica, VARIANT_FALSE);
}

/// The registry takes the new name only once the record is committed.
HRESULT FdbWorkspace::AlterReplica2(IReplica* replica, VARIANT_BOOL keepCredentials) {
  if (!replica) return E_POINTER;
  if (!SupportsSQL()) return FdaCoreUtil::ChainError(kErrorNotSupported, kReplicaAlterErrorSource);
  BString storedName, storedOwner;
  KIVReplicationUtil::ReplicaRecordOuts outs;
  outs.name = &storedName;
  outs.owner = &storedOwner;
  RETURN_IF_FAILED(ReadStored(*this, replica, outs));
  RETURN_IF_FAILED(DoReplicaChecks(replica));

  AutoTransaction transaction{ITransactionsPtr(this)};
  const HRESULT started = transaction.Start();
  RETURN_IF_FAILED(started);
  RETURN_IF_FAILED(
      KIVReplicationUtil::AlterReplicaRecord(AsWorkspace(*this), replica, keepCredentials, true));
  RETURN_IF_FAILED(CommitIfOurs(transaction, started));

  // The stored name may already be owner-qualified, as the catalog keeps it.
  BString oldName = storedName;
  if (const ISQLSyntaxPtr syntax(AsWorkspace(*this)); syntax) {
    BString database, owner, table;
    syntax->ParseTableName(storedName, &database, &owner, &table);
    syntax->QualifyTableName({}, owner.IsEmpty() ? storedOwner : owner, table, &oldName);
  }
  // The entry may hold another object of the same replica, read again since; it is stale now.
  ReplicaRegistry& registry = Replicas();
  const int32_t id = ValueOf(replica, &IReplica::get_ReplicaID, -1);
  const String oldKey = ReplicaRegistry::KeyOf(oldName, id);
  const IReplicaPtr registered = registry.replicas.Find(oldKey);
  if (registered == IReplicaPtr(replica) ||
      (registered && ValueOf(registered, &IReplica::get_ReplicaID, -1) == id)) {
    registry.replicas.Remove(oldKey);
    registry.replicas.Set(ReplicaRegistry::KeyOf(replica), replica);
  }
  return S_OK;
}

HRESULT FdbWorkspace::RegisterReplica(IReplica* replica, int32_t* id) {
  return RegisterReplica2(replica, VARIANT_TRUE, VARIANT_FALSE, id);
}

HRESULT FdbWorkspace::RegisterReplica2(IReplica* replica, VARIANT_BOOL localTargetNames,
                                       VARIANT_BOOL, int32_t* id) {
  if (!replica) return E_POINTER;
  RETURN_IF_FAILED(DoReplicaChecks(replica));
  const IReplicaImplPtr impl(replica);
  const IReplicaEditPtr edit(replica);
  if (!impl || !edit) return E_NOINTERFACE;
  IEnumReplicaDatasetPtr current;
  RETURN_IF_FAILED(impl->get_ReplicaDatasets(&current));
  if (!current) return E_FAIL;
  IWorkspace* self = AsWorkspace(*this);

  AutoTransaction transaction{ITransactionsPtr(this)};
  const HRESULT started = transaction.Start();
  RETURN_IF_FAILED(started);
  RETURN_IF_FAILED(impl->putref_Workspace(self));
  const qeltReplicaType type = ValueOf(replica, &IReplica::get_ReplicaType, qeltReplicaTypeTwoWay);
  if (IsParentType(type)) {
    String guid;
    RETURN_IF_FAILED(KivCoreUtil::CoCreateGuidNoBraces(guid));
    RETURN_IF_FAILED(edit->put_ReplicaGuid(guid));
  }
  int32_t newId = -1;
  IGPReplicaPtr stored;
  RETURN_IF_FAILED(
      KIVReplicationUtil::WriteReplicaRecord(replica, localTargetNames, &newId, &stored));

  // The count includes the record just written. A name that can't be counted is not known free.
  const String name = NameOf(stored);
  int32_t namesakes = 0;
  if (!name.empty()) RETURN_IF_FAILED(CountNamesakes(*this, name, namesakes));
  if (namesakes >= 2) {
    KivCoreUtil::AddServerLog(KivCoreUtil::kServerLogDebug, u"FdbWorkspace::RegisterReplica2",
                              qeltServerMessageDebug, Format(kNameTaken, name));
    return kErrorReplicaAlreadyExists;
  }
  RETURN_IF_FAILED(ForEach(current, [&](IReplicaDataset* dataset) -> HRESULT {
    const IReplicaDatasetEditPtr member(dataset);
    return member ? member->put_ReplicaID(newId) : E_NOINTERFACE;
  }));
  RETURN_IF_FAILED(KIVReplicationUtil::WriteReplicaDatasetsRecords(self, current, stored));
  RETURN_IF_FAILED(CommitIfOurs(transaction, started));

  RETURN_IF_FAILED(edit->put_ReplicaID(newId));
  Replicas().replicas.Set(ReplicaRegistry::KeyOf(NameOf(replica), newId), replica);
  RETURN_IF_FAILED(Replicas().SetDatasetLists(replica, current, localTargetNames));
  if (id) *id = newId;
  return S_OK;
}

HRESULT FdbWorkspace::GenerateNewReplicaName(TextView baseName, int32_t replicaId, BSTR* name) {
  RETURN_IF_FAILED(ClearOut(name));
  const String base = baseName.empty() ? String(u"Unknown_Name") : String(baseName);
  const String first = Format(u"%s_%ld", base, replicaId);
  int32_t taken = 0;
  RETURN_IF_FAILED(GetReplicaCount(first, VARIANT_FALSE, &taken));
  if (taken == 0) return Answer(name, first);
  const String second =
      Format(u"%s_%ld_%lld", base, replicaId, static_cast<int64_t>(std::time(nullptr)));
  taken = 0;
  RETURN_IF_FAILED(GetReplicaCount(second, VARIANT_FALSE, &taken));
  return taken == 0 ? Answer(name, second) : kErrorReplicaAlreadyExists;
}

/// The original tables of a local database go only once the replica's records are gone: a
/// failure leaves the replica whole.
HRESULT FdbWorkspace::UnregisterReplica(IReplica* replica, VARIANT_BOOL) {
  if (!replica) return E_POINTER;
  IWorkspace* self = AsWorkspace(*this);
  AutoTransaction transaction{ITransactionsPtr(this)};
  const HRESULT started = transaction.Start();
  RETURN_IF_FAILED(started);
  const HRESULT deleted = KIVReplicationUtil::DeleteReplicaRecord(self, replica);
  if (FAILED(deleted) && deleted != kErrorItemNotFound) return deleted;
  RETURN_IF_FAILED(KIVReplicationUtil::DeleteReplicaDatasetsRecords(self, replica));
  const HRESULT committed = CommitIfOurs(transaction, started);
  RETURN_IF_FAILED(committed);

  if (TypeOf(*this) == qeltLocalDatabaseWorkspace) DeleteOriginalTables(*this, replica);
  // The entry may hold another object of the same replica, read again since.
  const String key = ReplicaRegistry::KeyOf(replica);
  if (const IReplicaPtr registered = Replicas().replicas.Find(key);
      registered == IReplicaPtr(replica) ||
      (registered && ValueOf(registered, &IReplica::get_ReplicaID, -1) ==
                         ValueOf(replica, &IReplica::get_ReplicaID, -1))) {
    Replicas().replicas.Remove(key);
  }
  return committed;
}

HRESULT FdbWorkspace::CanRegisterReplicaDataset(IReplicaDataset* dataset, IReplica* replica,
                                                VARIANT_BOOL* can) {
  return CanRegister(*this, dataset, replica, nullptr, can);
}

HRESULT FdbWorkspace::RegisterReplicaDataset(IReplicaDataset* dataset, qeltRowsType rows,
                                             VARIANT_BOOL useGeometry, TextView definitionQuery,
                                             IFIDSet* selection, IReplica* replica) {
  if (!dataset) return E_INVALIDARG;
  if (!replica) return E_POINTER;
  int32_t classId = -1;
  VARIANT_BOOL can = VARIANT_FALSE;
  RETURN_IF_FAILED(CanRegister(*this, dataset, replica, &classId, &can));
  if (!can) {
    return FdaCoreUtil::ChainError(kErrorCannotRegisterReplicaDataset,
                                   IWorkspaceReplicasAdmin3::kId);
  }
  const IReplicaDatasetEditPtr member(dataset);
  if (!member) return E_NOINTERFACE;
  RETURN_IF_FAILED(member->put_DatasetID(classId));
  const String name = NameOf(dataset);
  const auto kind = ValueOf(dataset, &IReplicaDataset::get_Type, qeltDTAny);
  const String parentDatabase = TextOf(dataset, &IReplicaDataset::get_ParentDatabase);
  const String parentOwner = TextOf(dataset, &IReplicaDataset::get_ParentOwner);
  IWorkspace* self = AsWorkspace(*this);
  const ISQLSyntaxPtr syntax(self);
  if (!syntax) return E_NOINTERFACE;
  const IReplicaDescriptionPtr description = ObjectOf(replica, &IReplica::get_Description);
  const IReplicaDescriptionImplPtr list(description);
  const IReplicaFilterDescriptionEditPtr filter(description);
  if (!list || !filter) return E_INVALIDARG;
  const qeltReplicaType type = ValueOf(replica, &IReplica::get_ReplicaType, qeltReplicaTypeTwoWay);

  AutoTransaction transaction{ITransactionsPtr(this)};
  const HRESULT started = transaction.Start();
  RETURN_IF_FAILED(started);
  // The dataset's record names its replica by the dataset's replica id.
  RETURN_IF_FAILED(member->put_ReplicaID(ValueOf(replica, &IReplica::get_ReplicaID, -1)));
  BString database, owner, table, qualified;
  RETURN_IF_FAILED(syntax->ParseTableName(name, &database, &owner, &table));
  RETURN_IF_FAILED(syntax->QualifyTableName(parentDatabase, parentOwner, table, &qualified));
  IDatasetNamePtr datasetName;
  RETURN_IF_FAILED(CreateObject(
      kind == qeltDTFeatureClass ? kFeatureClassNameClass : kTableNameClass, &datasetName));
  RETURN_IF_FAILED(datasetName->put_Name(qualified));

  int32_t index = -1;
  RETURN_IF_FAILED(list->FindDatasetByName(qualified, kind, &index));
  if (index < 0) {
    RETURN_IF_FAILED(KIVReplicationUtil::AddReplicaDatasetRecord(self, dataset, replica));
    RETURN_IF_FAILED(list->AddDataset(datasetName, syntax, &index));
  }
  if (!KnowsDatasetsByName(type)) RETURN_IF_FAILED(list->put_DatasetID(index, classId));
  RETURN_IF_FAILED(filter->put_UseGeometry(index, useGeometry));
  if (!definitionQuery.empty()) {
    RETURN_IF_FAILED(filter->put_DefinitionQuery(index, definitionQuery));
    RETURN_IF_FAILED(filter->put_UseDefinitionQuery(index, VARIANT_TRUE));
  }
  if (selection) {
    RETURN_IF_FAILED(list->putref_Selection(index, selection));
    RETURN_IF_FAILED(filter->put_UseSelection(index, VARIANT_TRUE));
  }
  RETURN_IF_FAILED(filter->put_RowsType(index, rows));
  RETURN_IF_FAILED(RefreshReplicaDatasets(replica));
  RETURN_IF_FAILED(KIVReplicationUtil::AlterReplicaRecord(self, replica, VARIANT_TRUE, false));

  ITablePtr opened;
  RETURN_IF_FAILED(OpenTable(name, &opened));
  if (const IVersionedObjectPtr versioned(opened);
      versioned && !FlagOf(versioned, &IVersionedObject::get_IsRegisteredAsVersioned)) {
    RETURN_IF_FAILED(versioned->RegisterAsVersioned(VARIANT_TRUE));
  }
  const HRESULT committed = CommitIfOurs(transaction, started);
  return FAILED(committed) ? committed : S_OK;
}

HRESULT FdbWorkspace::CanUnregisterReplicaDataset(IReplicaDataset* dataset, VARIANT_BOOL* can) {
  if (!can) return E_POINTER;
  *can = VARIANT_TRUE;
  if (!dataset || ValueOf(dataset, &IReplicaDataset::get_Type, qeltDTAny) != qeltDTFeatureClass) {
    return S_OK;
  }
  IFeatureClassPtr featureClass;
  if (FAILED(OpenFeatureClass(NameOf(dataset), &featureClass)) || !featureClass) return S_FALSE;

  int32_t controllerId = -1;
  qeltDatasetType controller = qeltDTAny;
  if (const INetworkClassPtr member(featureClass); member) {
    IGeometricNetworkPtr network;
    RETURN_IF_FAILED(member->get_GeometricNetwork(&network));
    RETURN_IF_FAILED(KivCoreUtil::GetGeometricNetworkId(
        AsWorkspace(*this), NameOf(IDatasetPtr(network)), &controllerId));
    controller = qeltDTGeometricNetwork;
  } else if (const ITopologyClassPtr member(featureClass);
             member && FlagOf(member, &ITopologyClass::get_IsInTopology)) {
    ITopologyPtr topology;
    RETURN_IF_FAILED(member->get_Topology(&topology));
    controllerId = ValueOf(topology, &ITopology::get_TopologyID, -1);
    controller = qeltDTTopology;
  } else {
    return S_OK;
  }
  VARIANT_BOOL referenced = VARIANT_FALSE;
  RETURN_IF_FAILED(get_IsReferencedByReplica(controller, controllerId, &referenced));
  *can = ToVariantBool(!referenced);
  return S_OK;
}

HRESULT FdbWorkspace::UnregisterReplicaDataset(IReplicaDataset* dataset, IReplica* replica) {
  if (!dataset) return E_INVALIDARG;
  if (!replica) return E_POINTER;
  VARIANT_BOOL can = VARIANT_TRUE;
  RETURN_IF_FAILED(CanUnregisterReplicaDataset(dataset, &can));
  if (!can) return kErrorDatasetInReplica;
  IWorkspace* self = AsWorkspace(*this);
  const ISQLSyntaxPtr syntax(self);
  if (!syntax) return E_NOINTERFACE;
  const IReplicaDescriptionImplPtr list{ObjectOf(replica, &IReplica::get_Description)};

  AutoTransaction transaction{ITransactionsPtr(this)};
  const HRESULT started = transaction.Start();
  RETURN_IF_FAILED(started);
  const auto kind = ValueOf(dataset, &IReplicaDataset::get_Type, qeltDTAny);
  RETURN_IF_FAILED(KIVReplicationUtil::DeleteReplicaDatasetRecord(
      self, ValueOf(replica, &IReplica::get_ReplicaID, -1),
      ValueOf(dataset, &IReplicaDataset::get_DatasetID, -1), kind));
  BString database, owner, table;
  RETURN_IF_FAILED(syntax->ParseTableName(NameOf(dataset), &database, &owner, &table));
  if (list) {
    RETURN_IF_FAILED(list->RemoveDataset(table,
                                         TextOf(dataset, &IReplicaDataset::get_ParentDatabase),
                                         TextOf(dataset, &IReplicaDataset::get_ParentOwner), kind));
  }
  RETURN_IF_FAILED(RefreshReplicaDatasets(replica));
  RETURN_IF_FAILED(KIVReplicationUtil::AlterReplicaRecord(self, replica, VARIANT_TRUE, false));
  return CommitIfOurs(transaction, started);
}

/// A failed lookup is the caller's to know: a replicated dataset must not look unreferenced.
HRESULT FdbWorkspace::get_IsReferencedByReplica(qeltDatasetType type, int32_t datasetId,
                                                VARIANT_BOOL* isReferenced) {
  RETURN_IF_FAILED(ClearOut(isReferenced));
  const HRESULT found = KivCoreUtil::IsReferencedByReplica(this, type, datasetId);
  // A workspace without replica tables has no replicas.
  if (found == kErrorTableNotFound) {
    SetErrorInfo(0, nullptr);
    return S_OK;
  }
  return FAILED(found) ? found : Answer(isReferenced, found == S_OK);
}

HRESULT FdbWorkspace::get_ReplicasByDataset(qeltDatasetType type, int32_t datasetId,
                                            ILongArray** replicaIds) {
  RETURN_IF_FAILED(ClearOut(replicaIds));
  return KivCoreUtil::GetReplicasByDataset(this, type, datasetId, replicaIds);
}

HRESULT FdbWorkspace::SetDescriptionTableInfo(IReplicaDescription* description,
                                              qeltReplicaType type, IEnumReplicaDataset* datasets) {
  return SetDescriptionInfo(description, type, datasets, false);
}

HRESULT FdbWorkspace::SetDescriptionRelationshipInfo(IReplicaDescription* description,
                                                     qeltReplicaType type,
                                                     IEnumReplicaDataset* datasets) {
  return SetDescriptionInfo(description, type, datasets, true);
}

HRESULT FdbWorkspace::SetDescriptionInfo(IReplicaDescription* description, qeltReplicaType type,
                                         IEnumReplicaDataset* datasets, bool relationships) {
  const IReplicaDescriptionImplPtr list(description);
  if (!list) return E_INVALIDARG;
  const ISQLSyntaxPtr syntax(AsWorkspace(*this));
  if (!syntax) return E_NOINTERFACE;
  return ForEach(datasets, [&](IReplicaDataset* dataset) -> HRESULT {
    const auto kind = ValueOf(dataset, &IReplicaDataset::get_Type, qeltDTAny);
    if (relationships && kind != qeltDTRelationshipClass) return S_OK;
    const String name = NameOf(dataset);
    const String parentDatabase = TextOf(dataset, &IReplicaDataset::get_ParentDatabase);
    const String parentOwner = TextOf(dataset, &IReplicaDataset::get_ParentOwner);
    const int32_t datasetId = ValueOf(dataset, &IReplicaDataset::get_DatasetID, -1);
    BString database, owner, table;
    RETURN_IF_FAILED(syntax->ParseTableName(name, &database, &owner, &table));
    if (relationships) {
      if (KnowsDatasetsByName(type)) {
        list->SetRelationshipInfoByName(name, table, parentDatabase, parentOwner);
      } else {
        list->SetRelationshipInfoByID(datasetId, table, parentDatabase, parentOwner);
      }
      return S_OK;
    }
    int32_t index = -1;
    RETURN_IF_FAILED(KnowsDatasetsByName(type) ? list->FindDatasetByName(name, kind, &index)
                                               : list->FindDatasetByID(datasetId, kind, &index));
    if (index >= 0)
      RETURN_IF_FAILED(list->SetTableInfo(index, kind, table, parentDatabase, parentOwner));
    return S_OK;
  });
}

}  // namespace morvath
