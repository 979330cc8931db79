// Filling the replica registry from storage: the older tables or the item catalog.

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/names/guid_braces.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/replicas.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/names/replica_columns.h"
#include "morvath/model/naming/class_names.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/versions/version.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/bytes/persistence.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/replication/records/connection_info.h"
#include "morvath/replication/records/persisted_values.h"
#include "morvath/replication/versions/version_names.h"
#include "morvath/workspace/fdb_workspace.h"
#include "morvath/workspace/replicas/replica_registry.h"

namespace morvath {
namespace {

// The sync version kind for which DeleteReplicaConflictVersions goes on to delete; replicas of
// another kind are left alone.
constexpr int32_t kChangesVersionKind = 3;

IWorkspace* AsWorkspace(FdbWorkspace& workspace) { return static_cast<IWorkspace*>(&workspace); }

// Returns false both for "no" and for a failed question, so the caller has to check `result`
// before it trusts the answer.
bool IsCatalogForm(FdbWorkspace& workspace, HRESULT& result) {
  VARIANT_BOOL supported = VARIANT_FALSE;
  result = workspace.get_CatalogSchemaSupported(&supported);
  return SUCCEEDED(result) && supported;
}

/// Whether a system table is missing, which counts as a table without rows.
HRESULT TableIsMissing(IWorkspace* workspace, TextView baseName, bool& missing) {
  SystemTable table(workspace, baseName);
  ITablePtr opened;
  const HRESULT open = table.Open(&opened);
  missing = open == kErrorTableNotFound;
  // A missing table is not reported as an error, so the error object that the failed open left on
  // the thread is cleared.
  if (missing) SetErrorInfo(0, nullptr);
  // Any other failure is returned as it is, with `missing` false.
  return missing ? S_OK : open;
}

// The columns fetched for ReplicaFromRow. Whatever that method reads from a row has to be listed
// here too. The list is built once, on first use.
const ColumnList& ReplicaColumns() {
  static const ColumnList columns{c_fnReplicasID,
                                  c_fnReplicasName,
                                  c_fnReplicasOwner,
                                  c_fnReplicasVersion,
                                  c_fnReplicasParentID,
                                  c_fnReplicasDate,
                                  c_fnReplicasDefQuery,
                                  c_fnReplicasReplicationGuid,
                                  c_fnReplicasConnectionInfo,
                                  c_fnReplicasReplicaRole};
  return columns;
}

// The three caches are handled as one set: they are activated, deactivated and refreshed together,
// and one stale cache makes the registry read everything again.
constexpr qeltVornastSystemTable kReplicaCaches[] = {
    qeltSystemTableReplicas, qeltSystemTableReplicaDatasets, qeltSystemTableReplicasEx};

/// The item of a replica or sync replica, by its owner-qualified name or by its GUID.
HRESULT FindItem(IWorkspace* workspace, const GUID& type, TextView text, bool byName,
                 ICatalogItemPtr& item) {
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &search));
  // The GUID is given its braces before it is parsed, so the text may come with or without them.
  RETURN_IF_FAILED(byName ? search->GetItemByPhysicalName(type, text, &item)
                          : search->GetItemByUUID(KIVReplicationUtil::StringToGUID(
                                                      KIVReplicationUtil::AddGUIDBraces(text)),
                                                  &item));
  // A search that succeeds without a result becomes an error, so after success the caller holds a
  // real item.
  return item ? S_OK : kErrorItemNotFound;
}

/// The definition of the item, which takes the item's id while it has none of its own.
template <class Definition>
HRESULT DefinitionWithId(ICatalogItem* item, ComPtr<Definition>& definition) {
  IUnknownPtr object;
  RETURN_IF_FAILED(KivCatalogUtil::ReadDefinition(item, &object));
  // The conversion asks the object for the wanted interface. A definition of another kind gives
  // null and ends in E_POINTER.
  definition = ComPtr<Definition>(object);
  if (!definition) return E_POINTER;
  // Here -1 stands for "no id yet"; a definition that has its own id keeps it.
  if (ValueOf(definition, &Definition::get_ID, -1) == -1) {
    definition->put_ID(ValueOf(item, &ICatalogItem::get_DatasetID, -1));
  }
  return S_OK;
}

}  // namespace

// ---- Keys

String ReplicaRegistry::KeyOf(TextView name, int32_t id) {
  String key = name.empty() ? Format(u"Unknown_Name_%ld", id) : String(name);
  return key.MakeUpper();
}

String ReplicaRegistry::KeyOf(IReplica* replica) {
  return KeyOf(NameOf(replica), ValueOf(replica, &IReplica::get_ReplicaID, -1));
}

// Brings the spellings of one GUID to one key: "{a1b2}" and "A1B2" both give "A1B2".
String ReplicaRegistry::SyncKeyOf(TextView guid) {
  String key = KIVReplicationUtil::RemoveGUIDBraces(guid);
  return key.MakeUpper();
}

// Brings a name to the form ReplicaFromRow gives its replicas, with owner and without database,
// which is also the form their keys are made from. Without the schema interface the name is parsed
// as given, and without the syntax interface it is returned unparsed.
String ReplicaRegistry::NormalizeName(TextView name) {
  const IWorkspaceSchemaImplPtr schema(AsWorkspace(workspace));
  BString full(name);
  if (schema) schema->GetFullyQualifiedName(name, &full);
  const ISQLSyntaxPtr syntax(AsWorkspace(workspace));
  if (!syntax) return String(full);
  BString database, owner, table, qualified;
  syntax->ParseTableName(full, &database, &owner, &table);
  syntax->QualifyTableName({}, owner, table, &qualified);
  return String(qualified);
}

// The registry is keyed by name, so an id is found by walking it, at a cost that grows with the
// number of replicas. It searches only what is already registered and never starts a read.
IReplicaPtr ReplicaRegistry::FindByID(int32_t id) const {
  IReplicaPtr found;
  replicas.Walk([&](const String&, const IReplicaPtr& replica) {
    // Returning true continues the walk; false ends it at the first match.
    if (ValueOf(replica, &IReplica::get_ReplicaID, -1) != id) return true;
    found = replica;
    return false;
  });
  return found;
}

// Puts a finished replica under its key. One that held the key before loses its tie to the
// workspace, because others may still hold a reference to it.
HRESULT ReplicaRegistry::RegisterBuilt(IReplica* replica, const String& key) {
  // The comparison protects a replica that is registered again under its own key: without it, the
  // object being kept would lose its workspace.
  if (const IReplicaPtr replaced = replicas.Remove(key); replaced && replaced != replica) {
    if (const IReplicaImplPtr binding{replaced}) binding->putref_Workspace(nullptr);
  }
  replicas.Set(key, replica);
  return S_OK;
}

// Unties the replicas from the workspace before dropping them, since a caller may keep one alive.
// Clearing the flag makes the next InstantiateReplicas read from storage again.
void ReplicaRegistry::ReleaseReplicas() {
  replicas.Walk([](const String&, const IReplicaPtr& replica) {
    if (const IReplicaImplPtr binding{replica}) binding->putref_Workspace(nullptr);
    return true;
  });
  replicas.Clear();
  replicasInstantiated = false;
}

// Sync replicas are never tied to the workspace by this class, so there is no binding to undo
// before clearing.
void ReplicaRegistry::ReleaseSyncReplicas() {
  syncReplicas.Clear();
  syncReplicasInstantiated = false;
}

// ---- Conflict versions

HRESULT ReplicaRegistry::DeleteReplicaConflictVersions(IReplica* replica) {
  if (!replica) return E_POINTER;
  if (ValueOf(IReplica2Ptr(replica), &IReplica2::get_SyncVersionKind) != kChangesVersionKind) {
    return S_OK;
  }
  return DeleteConflictVersion(NameOf(replica), ValueOf(replica, &IReplica::get_ReplicaID, -1));
}

// Rebuilds the conflict version's name from the replica's id and name and deletes that version if
// it exists. S_FALSE means there was nothing to delete, which covers a workspace without versions.
HRESULT ReplicaRegistry::DeleteConflictVersion(TextView name, int32_t id) {
  const IVersionedWorkspacePtr versions(AsWorkspace(workspace));
  if (!versions) return S_FALSE;
  const String changes = KIVReplicationUtil::MakeReplicationChangesVersionName(id, name);
  BString database, owner, table;
  if (const ISQLSyntaxPtr syntax(AsWorkspace(workspace)); syntax) {
    // Only the table part is used for the lookup. Without a syntax interface the whole name serves
    // instead.
    syntax->ParseTableName(changes, &database, &owner, &table);
  } else {
    table = changes;
  }
  IVersionPtr version;
  if (FAILED(versions->FindVersion(table, &version)) || !version) return S_FALSE;
  const IVersionImplPtr marks(version);
  // Matching by name is not enough: a protected version, or one not marked as a conflict version,
  // is kept although its name fits.
  if (!marks || FlagOf(marks, &IVersionImpl::get_IsProtected) ||
      !FlagOf(marks, &IVersionImpl::get_IsConflictVersion)) {
    return S_FALSE;
  }
  return version->DeleteVersion();
}

// ---- Schema caches

bool ReplicaRegistry::IsReplicasSchemaCacheStale() {
  const IWorkspaceSchemaCacheImplPtr caches(AsWorkspace(workspace));
  if (!caches) return false;
  for (const qeltVornastSystemTable table : kReplicaCaches) {
    VARIANT_BOOL stale = VARIANT_FALSE;
    if (SUCCEEDED(caches->IsSchemaCacheStale(table, &stale)) && stale) return true;
  }
  return false;
}

// Switches the three caches on or off. The results of the single switches are not checked; whether
// activation worked is judged afterwards from the replica cache alone.
HRESULT ReplicaRegistry::ActivateReplicasSchemaCache(bool activate) {
  const IWorkspaceSchemaCacheImplPtr caches(AsWorkspace(workspace));
  if (!caches) return S_OK;
  for (const qeltVornastSystemTable table : kReplicaCaches) {
    if (activate) {
      caches->ActivateSchemaCache(table);
    } else {
      caches->DeactivateSchemaCache(table);
    }
  }
  // The flag is dropped first and set again only once the cache has actually handed out rows, so a
  // failed activation leaves it false and the next cached read tries again.
  cachesActive = false;
  if (!activate) return S_OK;
  ISchemaCacheImplPtr replicaCache;
  ICursorPtr rows;
  if (SUCCEEDED(caches->get_SchemaCache(qeltSystemTableReplicas, &replicaCache)) && replicaCache &&
      SUCCEEDED(replicaCache->GetRows(&rows))) {
    cachesActive = true;
  }
  return S_OK;
}

// ---- Reading everything

HRESULT ReplicaRegistry::InstantiateReplicas(qeltReplicaType type, VARIANT_BOOL useSchemaCache) {
  HRESULT asked = S_OK;
  const bool catalogForm = IsCatalogForm(workspace, asked);
  RETURN_IF_FAILED(asked);
  if (catalogForm) return InstantiateReplicasEx();

  if (useSchemaCache == VARIANT_TRUE) {
    if (const IWorkspaceSchemaCacheImplPtr caches(AsWorkspace(workspace)); caches) {
      if (!cachesActive) {
        // Caches that were just switched on are not asked whether they are stale. The call goes on
        // to the check below and reads only if nothing has been read yet.
        RETURN_IF_FAILED(ActivateReplicasSchemaCache(true));
      } else if (IsReplicasSchemaCacheStale()) {
        // The caches are refreshed before the registry is emptied and read again.
        for (const qeltVornastSystemTable table : kReplicaCaches) caches->RefreshSchemaCache(table);
        // Releasing also clears `replicasInstantiated`; otherwise the nested call would return
        // S_FALSE at once and read nothing.
        ReleaseReplicas();
        // The nested call reads every type, whatever was asked for. Passing VARIANT_FALSE keeps it
        // out of this branch, which ends the recursion, and also switches the caches off, so the
        // next cached read activates them again.
        const HRESULT read = InstantiateReplicas(qeltReplicaTypeAny, VARIANT_FALSE);
        if (SUCCEEDED(read)) replicasInstantiated = true;
        return read;
      }
    }
  } else {
    // A read without the caches switches them off, whoever switched them on.
    ActivateReplicasSchemaCache(false);
  }
  if (replicasInstantiated) return S_FALSE;

  // An empty condition selects all rows; otherwise the role column must equal the type.
  const String where =
      type == qeltReplicaTypeAny ? String() : SqlEquals(c_fnReplicasReplicaRole, int32_t{type});
  // This pass comes first, because an extension row can only be applied to a replica that is
  // already registered.
  RETURN_IF_FAILED(ReadReplicaRows(where));
  // The extension rows find their replicas by id, which must not read everything again.
  replicasInstantiated = true;
  const HRESULT extended = ReadExtensionRows({});
  // If the second pass fails the flag is taken back, so a later call reads again. The replicas
  // already registered stay until then, and RegisterBuilt replaces them key by key.
  if (FAILED(extended)) replicasInstantiated = false;
  return FAILED(extended) ? extended : S_OK;
}

// Reads the replica rows that match `where`. A missing table gives success with no replicas, so a
// workspace that never had any is not an error.
HRESULT ReplicaRegistry::ReadReplicaRows(TextView where) {
  IWorkspace* self = AsWorkspace(workspace);
  bool missing = false;
  RETURN_IF_FAILED(TableIsMissing(self, c_tnReplicas, missing));
  if (missing) return S_OK;
  SystemTable table(self, c_tnReplicas);
  return table.Select({ReplicaColumns(), String(where)},
                      [&](const SystemRow& row) { return ReplicaFromRow(row); });
}

// Builds one replica from its row, gives it its dataset lists and registers it. The description
// and type must be on the replica before SetDatasetLists is called, since that method reads both
// back from it.
HRESULT ReplicaRegistry::ReplicaFromRow(const SystemRow& row) {
  IWorkspace* self = AsWorkspace(workspace);
  IReplicaEditPtr replica;
  RETURN_IF_FAILED(CreateObject(kReplicaClass, &replica));
  const IReplicaImplPtr impl(replica);
  if (!impl) return E_NOINTERFACE;
  const ISQLSyntaxPtr syntax(self);
  if (!syntax) return E_NOINTERFACE;

  const int32_t id = row.Int(c_fnReplicasID);
  const TextView owner = row.Text(c_fnReplicasOwner);
  BString name;
  // The name on the replica, and hence its key, carries the owner but no database.
  RETURN_IF_FAILED(syntax->QualifyTableName({}, owner, row.Text(c_fnReplicasName), &name));
  RETURN_IF_FAILED(replica->put_ReplicaID(id));
  RETURN_IF_FAILED(replica->put_Name(name));
  RETURN_IF_FAILED(replica->put_Owner(owner));
  RETURN_IF_FAILED(replica->put_Version(row.Text(c_fnReplicasVersion)));
  RETURN_IF_FAILED(replica->put_ParentID(row.Int(c_fnReplicasParentID)));
  RETURN_IF_FAILED(replica->put_ReplicaDate(row.Value(c_fnReplicasDate).AsDate()));

  const Variant& stored = row.Value(c_fnReplicasDefQuery);
  IReplicaDescriptionPtr description;
  if (!stored.IsNullOrEmpty()) {
    // A value that is present must be a stream, or the row fails. A stream that cannot be turned
    // into an object is tolerated: the replica is then built without a description, and
    // ApplyExtensionRow skips its dataset properties.
    if (!ObjectOf<IStream>(stored)) return E_FAIL;
    IUnknownPtr loaded;
    if (SUCCEEDED(KIVReplicationUtil::ObjectFromBlob(stored, loaded))) {
      description = IReplicaDescriptionPtr(loaded);
    }
  }
  RETURN_IF_FAILED(replica->putref_Description(description));
  RETURN_IF_FAILED(replica->put_ReplicaGuid(row.Text(c_fnReplicasReplicationGuid)));
  // A connection that cannot be resolved to a workspace name is kept as its text, so the stored
  // information is not lost.
  if (const TextView connection = row.Text(c_fnReplicasConnectionInfo); !connection.empty()) {
    IWorkspaceNamePtr parent;
    if (SUCCEEDED(KIVReplicationUtil::GetWorkspaceFromConnectionString(connection, &parent))) {
      RETURN_IF_FAILED(replica->putref_ConnectionInfo(parent));
    } else {
      RETURN_IF_FAILED(replica->put_ConnectionText(connection));
    }
  }
  // Only the low 16 bits of the stored number count, read with their sign: 65537 would become 1,
  // and 65535 would become -1.
  const auto type = static_cast<qeltReplicaType>(
      static_cast<int16_t>(row.Value(c_fnReplicasReplicaRole).AsInt32()));
  RETURN_IF_FAILED(replica->put_ReplicaType(type));
  RETURN_IF_FAILED(impl->putref_Workspace(self));

  const IReplicaPtr asReplica(replica);
  RETURN_IF_FAILED(SetDatasetLists(asReplica, nullptr, VARIANT_FALSE));
  // The description learns the table parts and parents of the datasets stored with it.
  if (description) {
    IEnumReplicaDatasetPtr datasets;
    RETURN_IF_FAILED(impl->get_ReplicaDatasets(&datasets));
    RETURN_IF_FAILED(workspace.DescribeReplicaTables(description, type, datasets));
  }
  // The older tables keep no kind of sync version: the replicas that sync both ways or one way
  // from the parent clean up their conflict copy whatever their kind.
  if (type == qeltReplicaTypeTwoWay || type == qeltReplicaTypeOneWay) {
    // The result is ignored on purpose of the loop: a version that cannot be deleted must not stop
    // the replica from being read. The name given here is the row's own, without the owner.
    DeleteConflictVersion(row.Text(c_fnReplicasName), id);
  }
  return RegisterBuilt(asReplica, KeyOf(name, id));
}

// Works out the dataset lists from the replica's description and puts them on the replica: the
// full list through one interface, the filtered ones through another. `current` is the list being
// replaced, or null for a replica that is only now being built.
HRESULT ReplicaRegistry::SetDatasetLists(IReplica* replica, IEnumReplicaDataset* current,
                                         VARIANT_BOOL copyNames) {
  const IReplicaEditPtr edit(replica);
  const IReplicaImplPtr impl(replica);
  if (!edit || !impl) return E_NOINTERFACE;
  const IReplicaDescriptionPtr description = ObjectOf(replica, &IReplica::get_Description);
  const qeltReplicaType type = ValueOf(replica, &IReplica::get_ReplicaType, qeltReplicaTypeTwoWay);

  IEnumReplicaDatasetPtr all, second;
  RETURN_IF_FAILED(GetReplicaDatasets(replica, qeltReplicaDatasetsAll, description, &all, &second));
  // Carried over before the filtering, so the list filtered from `all` is taken from datasets that
  // already have their target names.
  if (current) RETURN_IF_FAILED(TransferTargetNamesAndLayerInfos(current, copyNames, all));
  if (description) {
    IEnumReplicaDatasetPtr filteredAll, filteredSecond;
    GetFilteredReplicaDatasets(all, type, qeltReplicaDatasetsNotFlagged, description, &filteredAll);
    GetFilteredReplicaDatasets(second, type, qeltReplicaDatasetsNotFlagged, description,
                               &filteredSecond);
    RETURN_IF_FAILED(edit->putref_FilteredTables(filteredSecond));
    RETURN_IF_FAILED(edit->putref_FilteredDatasets(filteredAll));
  } else {
    // Without a description there is nothing to filter by, so the unfiltered lists stand in for
    // the filtered ones.
    RETURN_IF_FAILED(edit->putref_FilteredTables(second));
    RETURN_IF_FAILED(edit->putref_FilteredDatasets(all));
  }
  return impl->putref_ReplicaDatasets(all);
}

// ---- The catalog form

HRESULT ReplicaRegistry::InstantiateReplicasEx() {
  if (replicasInstantiated) return S_FALSE;
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(AsWorkspace(workspace), &search));
  CatalogItems items;
  RETURN_IF_FAILED(search->GetItemsByType(kReplicaItemType, &items));
  for (const ICatalogItemPtr& item : items) {
    IGPReplicaPtr definition;
    // A definition that cannot be read at all ends the whole read, whereas the failure of the next
    // step concerns that one replica only.
    RETURN_IF_FAILED(DefinitionWithId(item, definition));
    // A definition that does not make a replica is passed over.
    SetReplicaInHash(ValueOf(item, &ICatalogItem::get_DatasetID, -1), definition);
  }
  replicasInstantiated = true;
  return S_OK;
}

// The catalog's counterpart to ReplicaFromRow: builds a replica from its definition and registers
// it, replacing one with the same key. The id must not be negative, so an item whose dataset id
// falls back to -1 is refused.
HRESULT ReplicaRegistry::SetReplicaInHash(int32_t id, IGPReplica* definition) {
  if (!definition) return E_POINTER;
  if (id < 0) return E_INVALIDARG;
  IWorkspace* self = AsWorkspace(workspace);
  IReplica2Ptr replica;
  RETURN_IF_FAILED(CreateObject(kReplicaClass, &replica));
  RETURN_IF_FAILED(replica->Init(definition, self));
  const IReplicaImplPtr impl(replica);
  const IReplicaGuidPtr guid(replica);
  if (!impl || !guid) return E_NOINTERFACE;
  RETURN_IF_FAILED(impl->putref_Workspace(self));
  // The definition's own id is preferred; the argument is the fallback.
  RETURN_IF_FAILED(impl->put_ReplicaID(ValueOf(definition, &IGPReplica::get_ID, id)));
  RETURN_IF_FAILED(guid->put_BareGuid(
      KIVReplicationUtil::RemoveGUIDBraces(TextOf(replica, &IReplica::get_ReplicaGuid))));
  // Runs after Init, which takes in the definition, because the lists depend on the replica's
  // description and type.
  RETURN_IF_FAILED(SetDatasetLists(replica, nullptr, VARIANT_FALSE));
  // Does nothing unless the sync version kind fits. Its result is ignored, so a version that
  // cannot be deleted does not keep the replica out of the registry.
  DeleteReplicaConflictVersions(replica);
  return RegisterBuilt(replica, KeyOf(NameOf(replica), id));
}

// Reads one item again and puts a newly built replica in the registry. The replaced object is not
// updated but loses its workspace, so a caller has to look the replica up again.
// `replicasInstantiated` is left as it was.
HRESULT ReplicaRegistry::RefreshReplicaFromCatalog(TextView text, bool byName) {
  ICatalogItemPtr item;
  IGPReplicaPtr definition;
  RETURN_IF_FAILED(FindItem(AsWorkspace(workspace), kReplicaItemType, text, byName, item));
  RETURN_IF_FAILED(DefinitionWithId(item, definition));
  return SetReplicaInHash(ValueOf(item, &ICatalogItem::get_DatasetID, -1), definition);
}

// The lookup by dataset id does not restrict the item type. An item of another kind is refused by
// DefinitionWithId, whose conversion to a replica definition then yields null.
HRESULT ReplicaRegistry::RefreshReplicaByReplicaIdFromCatalog(int32_t id) {
  if (id < 0) return E_INVALIDARG;
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(AsWorkspace(workspace), &search));
  ICatalogItemPtr item;
  IGPReplicaPtr definition;
  RETURN_IF_FAILED(search->GetItemByDatasetID(id, &item));
  if (!item) return kErrorItemNotFound;
  RETURN_IF_FAILED(DefinitionWithId(item, definition));
  return SetReplicaInHash(id, definition);
}

// Here the definition itself is the registered object, so nothing is built from it. Sync replicas
// are keyed by GUID rather than by name, and an unreadable definition ends the read with the flag
// still unset.
HRESULT ReplicaRegistry::InstantiateSyncReplicas() {
  if (syncReplicasInstantiated) return S_FALSE;
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(AsWorkspace(workspace), &search));
  CatalogItems items;
  RETURN_IF_FAILED(search->GetItemsByType(kSyncReplicaItemType, &items));
  for (const ICatalogItemPtr& item : items) {
    IGPSyncReplicaPtr replica;
    RETURN_IF_FAILED(DefinitionWithId(item, replica));
    syncReplicas.Set(SyncKeyOf(TextOf(replica, &IGPSyncReplica::get_ReplicaGuid)), replica);
  }
  syncReplicasInstantiated = true;
  return S_OK;
}

HRESULT ReplicaRegistry::RefreshSyncReplicaFromCatalog(TextView text, bool byName) {
  ICatalogItemPtr item;
  IGPSyncReplicaPtr replica;
  RETURN_IF_FAILED(FindItem(AsWorkspace(workspace), kSyncReplicaItemType, text, byName, item));
  RETURN_IF_FAILED(DefinitionWithId(item, replica));
  // The key is made from the GUID in the definition even when the item was looked up by name, so
  // the entry replaces the one InstantiateSyncReplicas made for the same GUID.
  syncReplicas.Set(SyncKeyOf(TextOf(replica, &IGPSyncReplica::get_ReplicaGuid)), replica);
  return S_OK;
}

}  // namespace morvath
