// Replica and sync-replica lookups, refreshes and names.

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/names/guid_braces.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/versioning.h"
#include "morvath/model/names/catalog_columns.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/names/replica_columns.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/workspace/fdb_workspace.h"
#include "morvath/workspace/replicas/replica_registry.h"

namespace morvath {
namespace {

using ReplicaEnum = SimpleEnumerator2<IEnumReplica, IReplica>;
using SyncReplicaEnum = SimpleEnumerator2<IEnumGPSyncReplica, IGPSyncReplica>;

/// A catalog without the item asked for is a miss, not a failure.
HRESULT MissIsFalse(HRESULT result) {
  if (result != kErrorItemNotFound) return result;
  SetErrorInfo(0, nullptr);
  return S_FALSE;
}

/// In the catalog form a lookup reads only the replica asked for, and a replica read before is
/// handed out again, as the same object. The older tables are read whole, or not at all.
bool IsReadAlready(ReplicaRegistry& registry, bool isRegistered) {
  VARIANT_BOOL catalogForm = VARIANT_FALSE;
  return isRegistered && SUCCEEDED(registry.workspace.get_CatalogSchemaSupported(&catalogForm)) &&
         catalogForm;
}

/// A name is held by an item stored under it as given or in its normal form, in any case of
/// letters: the catalog keeps a name just as its replica gave it.
String HeldNameMatch(SystemTable& items, TextView given, const String& normalized) {
  const String asNormal = items.EqualsFolded(c_fnCatalogItemsPhysicalName, normalized);
  if (EqualsNoCase(given, normalized)) return asNormal;
  return Format(u"(%s OR %s)", asNormal, items.EqualsFolded(c_fnCatalogItemsPhysicalName, given));
}

/// A sync replica keeps its name as it was given, qualified or not; it answers to that name in its
/// normal form, in any case of letters.
bool IsNamed(ReplicaRegistry& registry, IGPSyncReplica* replica, const String& normalized) {
  const String name = NameOf(replica);
  return EqualsNoCase(name, normalized) || EqualsNoCase(registry.NormalizeName(name), normalized);
}

}  // namespace

bool FdbWorkspace::KeepsCatalog(HRESULT& result) {
  VARIANT_BOOL supported = VARIANT_FALSE;
  result = get_CatalogSchemaSupported(&supported);
  return SUCCEEDED(result) && supported;
}

// ---- Replicas

HRESULT FdbWorkspace::get_Replicas(IEnumReplica** replicas) {
  return get_Replicas2(VARIANT_FALSE, replicas);
}

HRESULT FdbWorkspace::get_Replicas2(VARIANT_BOOL useSchemaCache, IEnumReplica** replicas) {
  RETURN_IF_FAILED(ClearOut(replicas));
  RETURN_IF_FAILED(Replicas().InstantiateReplicas(qeltReplicaTypeAny, useSchemaCache));
  return Answer(replicas, MakeObject<ReplicaEnum>(Replicas().replicas.InOrder()));
}

HRESULT FdbWorkspace::get_ReplicaByName(TextView name, IReplica** replica) {
  RETURN_IF_FAILED(ClearOut(replica));
  if (name.empty()) return E_INVALIDARG;
  ReplicaRegistry& registry = Replicas();
  const String normalized = registry.NormalizeName(name);
  String key = normalized;
  key.MakeUpper();
  if (!registry.replicasInstantiated && !IsReadAlready(registry, registry.replicas.Contains(key))) {
    HRESULT asked = S_OK;
    const HRESULT read = KeepsCatalog(asked)
                             ? MissIsFalse(registry.RefreshReplicaFromCatalog(normalized, true))
                             : registry.InstantiateReplicas(qeltReplicaTypeAny, VARIANT_FALSE);
    RETURN_IF_FAILED(asked);
    RETURN_IF_FAILED(read);
  }
  const IReplicaPtr found = registry.replicas.Find(key);
  if (!found) return S_FALSE;
  if (registry.replicasInstantiated) registry.DeleteReplicaConflictVersions(found);
  return Answer(replica, found);
}

HRESULT FdbWorkspace::get_ReplicaByID(int32_t id, IReplica** replica) {
  RETURN_IF_FAILED(ClearOut(replica));
  if (id < 0) return E_INVALIDARG;
  ReplicaRegistry& registry = Replicas();
  if (!registry.replicasInstantiated && !IsReadAlready(registry, registry.FindByID(id))) {
    HRESULT asked = S_OK;
    const HRESULT read = KeepsCatalog(asked)
                             ? MissIsFalse(registry.RefreshReplicaByReplicaIdFromCatalog(id))
                             : registry.InstantiateReplicas(qeltReplicaTypeAny, VARIANT_FALSE);
    RETURN_IF_FAILED(asked);
    RETURN_IF_FAILED(read);
  }
  const IReplicaPtr found = registry.FindByID(id);
  return found ? Answer(replica, found) : S_FALSE;
}

HRESULT FdbWorkspace::get_ReplicaByGuid(TextView guid, IReplica** replica) {
  RETURN_IF_FAILED(ClearOut(replica));
  if (guid.IsNull()) return E_INVALIDARG;
  ReplicaRegistry& registry = Replicas();
  const String bare = KIVReplicationUtil::RemoveGUIDBraces(guid);
  const auto find = [&] {
    IReplicaPtr found;
    registry.replicas.Walk([&](const String&, const IReplicaPtr& each) {
      const String stored = TextOf(each, &IReplica::get_ReplicaGuid);
      if (stored.empty() || !EqualsNoCase(stored, bare)) return true;
      found = each;
      return false;
    });
    return found;
  };
  IReplicaPtr found = registry.replicasInstantiated ? nullptr : find();
  if (!registry.replicasInstantiated && !IsReadAlready(registry, found)) {
    HRESULT asked = S_OK;
    const HRESULT read = KeepsCatalog(asked)
                             ? MissIsFalse(registry.RefreshReplicaFromCatalog(guid, false))
                             : registry.InstantiateReplicas(qeltReplicaTypeAny, VARIANT_FALSE);
    RETURN_IF_FAILED(asked);
    RETURN_IF_FAILED(read);
  }
  if (!found) found = find();
  if (!found) return S_FALSE;
  registry.DeleteReplicaConflictVersions(found);
  return Answer(replica, found);
}

HRESULT FdbWorkspace::RefreshReplicas() {
  Replicas().ReleaseReplicas();
  return Replicas().InstantiateReplicas(qeltReplicaTypeAny, VARIANT_FALSE);
}

HRESULT FdbWorkspace::RefreshReplica(TextView guid) { return RefreshReplicaEx(guid, VARIANT_TRUE); }

/// The entry taken out goes back unless the re-read answers that the replica is gone.
HRESULT FdbWorkspace::RefreshReplicaEx(TextView nameOrGuid, VARIANT_BOOL byGuid) {
  ReplicaRegistry& registry = Replicas();
  String text(nameOrGuid);
  String key;
  IReplicaPtr kept;
  if (byGuid) {
    const String bare = KIVReplicationUtil::RemoveGUIDBraces(nameOrGuid);
    registry.replicas.Walk([&](const String& each, const IReplicaPtr& replica) {
      if (!EqualsNoCase(TextOf(replica, &IReplica::get_ReplicaGuid), bare)) return true;
      key = each;
      return false;
    });
  } else {
    text = registry.NormalizeName(nameOrGuid);
    key = text;
    key.MakeUpper();
  }
  if (!key.empty()) kept = registry.replicas.Remove(key);
  const auto putBack = [&] {
    if (kept && !registry.replicas.Contains(key)) registry.replicas.Set(key, kept);
  };

  HRESULT asked = S_OK;
  if (KeepsCatalog(asked)) {
    const HRESULT read = registry.RefreshReplicaFromCatalog(text, !byGuid);
    if (read != kErrorItemNotFound && FAILED(read)) putBack();
    return read;
  }
  RETURN_IF_FAILED(asked);

  SystemTable table(static_cast<IWorkspace*>(this), c_tnReplicas);
  String where;
  if (byGuid) {
    where = SqlEquals(c_fnReplicasReplicationGuid, KIVReplicationUtil::RemoveGUIDBraces(text));
  } else {
    BString database, owner, name;
    if (const ISQLSyntaxPtr syntax(static_cast<IWorkspace*>(this)); syntax) {
      syntax->ParseTableName(text, &database, &owner, &name);
    }
    where = SqlAnd({table.EqualsFolded(c_fnReplicasName, name),
                    owner.IsEmpty() ? String() : table.EqualsFolded(c_fnReplicasOwner, owner)});
  }
  if (const HRESULT read = registry.ReadReplicaRows(where); FAILED(read)) {
    putBack();
    return read;
  }
  IReplicaPtr refreshed = key.empty() ? nullptr : registry.replicas.Find(key);
  if (!refreshed && byGuid) {
    // A replica that was not registered yet is known by its GUID alone.
    const String bare = KIVReplicationUtil::RemoveGUIDBraces(text);
    registry.replicas.Walk([&](const String&, const IReplicaPtr& replica) {
      if (!EqualsNoCase(TextOf(replica, &IReplica::get_ReplicaGuid), bare)) return true;
      refreshed = replica;
      return false;
    });
  }
  if (!refreshed) {
    return FdaCoreUtil::ChainError(kErrorReplicaNotFound, IWorkspaceReplicasImpl::kId);
  }
  return registry.ReadExtensionRows(
      SqlEquals(c_fnReplicasExReplicaID, ValueOf(refreshed, &IReplica::get_ReplicaID, -1)));
}

HRESULT FdbWorkspace::get_ReplicaNames(IStringArray** names) {
  RETURN_IF_FAILED(ClearOut(names));
  ReplicaRegistry& registry = Replicas();
  if (registry.names) return Answer(names, registry.names);

  IStringArrayPtr list;
  RETURN_IF_FAILED(CreateObject(kStringArrayClass, &list));
  HRESULT asked = S_OK;
  const bool catalogForm = KeepsCatalog(asked);
  RETURN_IF_FAILED(asked);
  if (registry.replicasInstantiated || !catalogForm) {
    RETURN_IF_FAILED(registry.InstantiateReplicas(qeltReplicaTypeAny, VARIANT_FALSE));
    HRESULT added = S_OK;
    registry.replicas.Walk([&](const String&, const IReplicaPtr& replica) {
      const String name = NameOf(replica);
      const String owner = TextOf(replica, &IReplica::get_Owner);
      const bool qualified =
          owner.empty() || (name.size() > owner.size() && name[owner.size()] == u'.' &&
                            EqualsNoCase(TextView(name).substr(0, owner.size()), owner));
      added = list->Add(qualified ? name : String(owner + u"." + name));
      return SUCCEEDED(added);
    });
    RETURN_IF_FAILED(added);
  } else {
    SystemTable items(static_cast<IWorkspace*>(this), c_tnCatalogItems);
    RETURN_IF_FAILED(items.Select({{c_fnCatalogItemsName, c_fnCatalogItemsPhysicalName},
                                   SqlEquals(c_fnCatalogItemsType, GuidToText(kReplicaItemType))},
                                  [&](const SystemRow& row) -> HRESULT {
                                    const Variant& name = row.Value(c_fnCatalogItemsName);
                                    const Variant& physical =
                                        row.Value(c_fnCatalogItemsPhysicalName);
                                    if (name.vt != VT_BSTR || physical.vt != VT_BSTR) return E_FAIL;
                                    String prefix(TextOf(physical));
                                    const int32_t dot = prefix.Find(u'.', 1);
                                    if (dot < 0) return list->Add(TextOf(name));
                                    prefix = prefix.Left(dot + 1);
                                    return list->Add(prefix.MakeLower() + String(TextOf(name)));
                                  }));
  }
  // Only a whole list is kept.
  registry.names = list;
  return Answer(names, list);
}

HRESULT FdbWorkspace::ClearReplicaNames() {
  Replicas().names = nullptr;
  return S_OK;
}

// ---- Sync replicas

HRESULT FdbWorkspace::get_SyncReplicas(IEnumGPSyncReplica** replicas) {
  RETURN_IF_FAILED(ClearOut(replicas));
  RETURN_IF_FAILED(Replicas().InstantiateSyncReplicas());
  return Answer(replicas, MakeObject<SyncReplicaEnum>(Replicas().syncReplicas.InOrder()));
}

HRESULT FdbWorkspace::get_SyncReplicaByName(TextView name, IGPSyncReplica** replica) {
  if (name.IsNull()) return E_POINTER;
  RETURN_IF_FAILED(ClearOut(replica));
  if (name.empty()) return E_INVALIDARG;
  ReplicaRegistry& registry = Replicas();
  const String normalized = registry.NormalizeName(name);
  if (!registry.syncReplicasInstantiated) {
    const HRESULT read = MissIsFalse(registry.RefreshSyncReplicaFromCatalog(normalized, true));
    RETURN_IF_FAILED(read);
    // One stored under another form of the name is found only among them all.
    if (read == S_FALSE) RETURN_IF_FAILED(registry.InstantiateSyncReplicas());
  }
  IGPSyncReplicaPtr found;
  registry.syncReplicas.Walk([&](const String&, const IGPSyncReplicaPtr& each) {
    if (!IsNamed(registry, each, normalized)) return true;
    found = each;
    return false;
  });
  return found ? Answer(replica, found) : S_OK;
}

HRESULT FdbWorkspace::get_SyncReplicaByID(int32_t id, IGPSyncReplica** replica) {
  RETURN_IF_FAILED(ClearOut(replica));
  RETURN_IF_FAILED(Replicas().InstantiateSyncReplicas());
  IGPSyncReplicaPtr found;
  Replicas().syncReplicas.Walk([&](const String&, const IGPSyncReplicaPtr& each) {
    if (ValueOf(each, &IGPSyncReplica::get_ID, -1) != id) return true;
    found = each;
    return false;
  });
  return found ? Answer(replica, found) : S_FALSE;
}

HRESULT FdbWorkspace::get_SyncReplicaByGuid(TextView guid, IGPSyncReplica** replica) {
  RETURN_IF_FAILED(ClearOut(replica));
  if (guid.IsNull()) return E_INVALIDARG;
  ReplicaRegistry& registry = Replicas();
  if (!registry.syncReplicasInstantiated) {
    RETURN_IF_FAILED(MissIsFalse(registry.RefreshSyncReplicaFromCatalog(guid, false)));
  }
  const IGPSyncReplicaPtr found = registry.syncReplicas.Find(ReplicaRegistry::SyncKeyOf(guid));
  return found ? Answer(replica, found) : S_FALSE;
}

HRESULT FdbWorkspace::RefreshSyncReplicas() {
  Replicas().ReleaseSyncReplicas();
  return Replicas().InstantiateSyncReplicas();
}

HRESULT FdbWorkspace::RefreshSyncReplica(TextView nameOrGuid, VARIANT_BOOL byGuid) {
  ReplicaRegistry& registry = Replicas();
  String text(nameOrGuid);
  String key;
  if (byGuid) {
    key = ReplicaRegistry::SyncKeyOf(nameOrGuid);
  } else {
    text = registry.NormalizeName(nameOrGuid);
    registry.syncReplicas.Walk([&](const String& each, const IGPSyncReplicaPtr& replica) {
      if (!IsNamed(registry, replica, text)) return true;
      key = each;
      return false;
    });
  }
  const IGPSyncReplicaPtr kept = key.empty() ? nullptr : registry.syncReplicas.Remove(key);
  HRESULT read = registry.RefreshSyncReplicaFromCatalog(text, !byGuid);
  // One stored under another form of its name, a qualified one say, is read again by its GUID
  // when it was known, else by the name as given.
  if (read == kErrorItemNotFound && !byGuid) {
    if (kept) {
      read = registry.RefreshSyncReplicaFromCatalog(TextOf(kept, &IGPSyncReplica::get_ReplicaGuid),
                                                    false);
    } else if (!EqualsNoCase(text, nameOrGuid)) {
      read = registry.RefreshSyncReplicaFromCatalog(nameOrGuid, true);
    }
  }
  if (FAILED(read) && read != kErrorItemNotFound && kept) registry.syncReplicas.Set(key, kept);
  return read;
}

HRESULT FdbWorkspace::GetReplicaCount(TextView nameOrGuid, VARIANT_BOOL byGuid, int32_t* count) {
  if (!count) return E_POINTER;
  if (nameOrGuid.empty()) return E_INVALIDARG;
  *count = 0;
  HRESULT asked = S_OK;
  if (!KeepsCatalog(asked)) return asked;
  IWorkspace* self = static_cast<IWorkspace*>(this);
  ICatalogDatasetPtr catalog;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalogIfAny(self, &catalog));
  const ICatalogSearchPtr search(catalog);
  if (!search) return S_OK;

  SystemTable items(self, c_tnCatalogItems);
  const String match =
      byGuid ? SqlEquals(c_fnCatalogItemsUUID, GuidToText(KIVReplicationUtil::StringToGUID(
                                                   KIVReplicationUtil::AddGUIDBraces(nameOrGuid))))
             : HeldNameMatch(items, nameOrGuid, Replicas().NormalizeName(nameOrGuid));
  const String where = Format(u"%s AND (%s OR %s)", match,
                              SqlEquals(c_fnCatalogItemsType, GuidToText(kSyncReplicaItemType)),
                              SqlEquals(c_fnCatalogItemsType, GuidToText(kReplicaItemType)));
  CatalogItems found;
  const HRESULT searched = search->SearchItems(MakeQueryFilter(where), &found);
  if (searched == kErrorItemNotFound) {
    SetErrorInfo(0, nullptr);
    return S_FALSE;
  }
  RETURN_IF_FAILED(searched);
  *count = static_cast<int32_t>(found.size());
  return S_OK;
}

HRESULT FdbWorkspace::IsVersionReferencedBySyncReplicas(TextView, VARIANT_BOOL* referenced,
                                                        IStringArray** names, IStringArray** ids) {
  RETURN_IF_FAILED(ClearOut(names, ids));
  return Answer(referenced, false);
}

HRESULT FdbWorkspace::GetReplicaIdsForReplicaVersion(int32_t, TextView, int32_t* count,
                                                     IStringArray** ids) {
  RETURN_IF_FAILED(ClearOut(ids));
  return Answer(count, 0);
}

}  // namespace morvath
