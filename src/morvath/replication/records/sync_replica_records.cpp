// A sync replica lives in the item catalog only: one item for the replica, under the workspace,
// and one item for each of its datasets, under the replica's item and tied to the dataset's own
// item. Everything but the names lives in the items' definitions.

#include "morvath/replication/records/sync_replica_records.h"

#include <unordered_map>
#include <vector>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/class_ids/replicas.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/replication/objects_by_name.h"
#include "morvath/replication/records/catalog_forms.h"

namespace morvath::KIVSyncReplicationUtil {
namespace {

using KIVReplicationUtil::ItemIdOf;

/// The workspace's item catalog. Sync replicas have no table form: a workspace that keeps its
/// schema in the older tables can't hold one.
template <class Interface>
HRESULT CatalogAs(IWorkspace* workspace, ComPtr<Interface>& wanted) {
  if (!KivCatalogUtil::IsCatalogSchema(workspace)) return kErrorNotSupported;
  return KIVReplicationUtil::CatalogAs(workspace, wanted);
}

/// The table part of a name as the workspace splits it; empty without SQL syntax.
String TablePart(IWorkspace* workspace, TextView name) {
  const ISQLSyntaxPtr syntax(workspace);
  BString database, owner, table;
  if (syntax) syntax->ParseTableName(name, &database, &owner, &table);
  return String(table);
}

GUID ReplicaItemId(IGPSyncReplica* replica) {
  return ItemIdOf(TextOf(replica, &IGPSyncReplica::get_ReplicaGuid));
}

HRESULT NewItem(const GUID& type, TextView name, TextView physicalName, IUnknown* definition,
                ICatalogItemPtr& item) {
  RETURN_IF_FAILED(CreateObject(kCatalogItemClass, &item));
  RETURN_IF_FAILED(item->put_Name(name));
  RETURN_IF_FAILED(item->putref_Definition(definition));
  RETURN_IF_FAILED(item->put_PhysicalName(physicalName));
  RETURN_IF_FAILED(item->put_Type(type));
  RETURN_IF_FAILED(item->put_DatasetSubtype1(0));
  return item->put_DatasetSubtype2(-1);
}

/// Ties a sync dataset's item to the item of the dataset that it replicates.
HRESULT RelateToDataset(ICatalogEdit& edit, const GUID& member, const GUID& dataset) {
  ICatalogItemRelationshipPtr relationship;
  RETURN_IF_FAILED(CreateObject(kCatalogItemRelationshipClass, &relationship));
  RETURN_IF_FAILED(relationship->put_OriginID(member));
  RETURN_IF_FAILED(relationship->put_DestinationID(dataset));
  RETURN_IF_FAILED(relationship->put_Properties(-1));
  RETURN_IF_FAILED(relationship->put_Type(kDatasetInSyncDatasetRelationship));
  return edit.AddRelationship(relationship, nullptr);
}

/// The dataset items under a replica's item, in the catalog's order.
HRESULT MembersOf(ICatalogSearch& search, const GUID& replicaItem, CatalogItems& members) {
  return search.GetRelatedItems(replicaItem, qeltWIRROrigin, kSyncDatasetInSyncReplicaRelationship,
                                nullptr, &members);
}

/// The given datasets by their names, upper-cased: by whole name, where a later dataset replaces
/// an earlier one, and by table part, where a part that two of them share holds none, for it can't
/// tell which one is meant.
class GivenDatasets {
 public:
  void Add(TextView name, TextView table, IGPSyncDataset* dataset) {
    byName_.insert_or_assign(ToUpper(name), IUnknownPtr(dataset));
    const auto [entry, isNew] = byTable_.try_emplace(ToUpper(table), IUnknownPtr(dataset));
    if (!isNew) entry->second = nullptr;
  }

  /// The given dataset for a stored one: the one of its whole name, or else the one of its table
  /// part, when no other stored dataset has that part either.
  IGPSyncDatasetPtr Find(TextView name, TextView table, bool tableIsUnique) const {
    if (const auto found = byName_.find(ToUpper(name)); found != byName_.end())
      return IGPSyncDatasetPtr(found->second);
    if (!tableIsUnique) return nullptr;
    const auto found = byTable_.find(ToUpper(table));
    return found == byTable_.end() ? nullptr : IGPSyncDatasetPtr(found->second);
  }

 private:
  KIVReplicationUtil::StringIHashClass byName_;
  KIVReplicationUtil::StringIHashClass byTable_;
};

}  // namespace

HRESULT WriteSyncReplica(IWorkspace* workspace, IGPSyncReplica* replica, int32_t* id) {
  if (!workspace || !replica) return E_INVALIDARG;
  if (!id) return E_POINTER;
  *id = 0;
  ICatalogEditPtr edit;
  RETURN_IF_FAILED(CatalogAs(workspace, edit));
  const GUID itemId = ReplicaItemId(replica);
  const String name = NameOf(replica);
  const String table = TablePart(workspace, name);

  ICatalogItemPtr item;
  RETURN_IF_FAILED(NewItem(kSyncReplicaItemType, table, name, replica, item));
  RETURN_IF_FAILED(item->put_Path(table));
  const ICatalogItemEditPtr itemEdit(item);
  if (!itemEdit) return E_NOINTERFACE;
  RETURN_IF_FAILED(itemEdit->put_UUID(itemId));
  BString first, second;
  replica->get_ItemInfo(&first, &second);
  RETURN_IF_FAILED(item->put_DatasetInfo1(first));
  RETURN_IF_FAILED(item->put_DatasetInfo2(second));

  ICatalogItemPtr stored;
  RETURN_IF_FAILED(edit->AddItem(item, kPathlessContainerId, &stored));
  if (!stored) return E_UNEXPECTED;
  return stored->get_DatasetID(id);
}

HRESULT WriteSyncDatasets(IWorkspace* workspace, IGPSyncDatasets* datasets,
                          IGPSyncReplica* replica) {
  if (!workspace || !datasets || !replica) return E_INVALIDARG;
  ICatalogEditPtr edit;
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(CatalogAs(workspace, edit));
  RETURN_IF_FAILED(CatalogAs(workspace, search));
  const GUID replicaItem = ReplicaItemId(replica);

  int32_t count = 0;
  RETURN_IF_FAILED(datasets->get_Count(&count));
  for (int32_t i = 0; i < count; ++i) {
    IGPSyncDatasetPtr dataset;
    RETURN_IF_FAILED(datasets->get_Element(i, &dataset));
    if (!dataset) return E_POINTER;
    const int32_t datasetId = ValueOf(dataset, &IGPSyncDataset::get_DatasetID, -1);
    const String name = TextOf(dataset, &IGPSyncDataset::get_DatasetName);

    ICatalogItemPtr item;
    RETURN_IF_FAILED(
        NewItem(kSyncReplicaDatasetItemType, TablePart(workspace, name), name, dataset, item));
    ICatalogItemPtr stored;
    RETURN_IF_FAILED(edit->AddItem(item, replicaItem, &stored));
    ICatalogItemPtr replicated;
    RETURN_IF_FAILED(search->GetItemByDatasetID(datasetId, &replicated));
    if (!stored || !replicated) return kErrorItemNotFound;
    RETURN_IF_FAILED(RelateToDataset(*edit, ValueOf(stored, &ICatalogItem::get_UUID),
                                     ValueOf(replicated, &ICatalogItem::get_UUID)));
  }
  return S_OK;
}

HRESULT DeleteSyncReplica(IWorkspace* workspace, IGPSyncReplica* replica) {
  if (!workspace || !replica) return E_INVALIDARG;
  ICatalogEditPtr edit;
  RETURN_IF_FAILED(CatalogAs(workspace, edit));
  return edit->DeleteItem(ReplicaItemId(replica));
}

HRESULT DeleteSyncDatasets(IWorkspace* workspace, IGPSyncReplica* replica) {
  if (!workspace || !replica) return E_INVALIDARG;
  ICatalogEditPtr edit;
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(CatalogAs(workspace, edit));
  RETURN_IF_FAILED(CatalogAs(workspace, search));
  CatalogItems members;
  RETURN_IF_FAILED(MembersOf(*search, ReplicaItemId(replica), members));
  for (const ICatalogItemPtr& member : members)
    RETURN_IF_FAILED(edit->DeleteItem(ValueOf(member, &ICatalogItem::get_UUID)));
  return S_OK;
}

HRESULT UpdateSyncReplica(IWorkspace* workspace, IGPSyncReplica* replica, bool updateNames) {
  if (!workspace || !replica) return E_INVALIDARG;
  ICatalogEditPtr edit;
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(CatalogAs(workspace, edit));
  RETURN_IF_FAILED(CatalogAs(workspace, search));
  ICatalogItemPtr item;
  RETURN_IF_FAILED(search->GetItemByUUID(ReplicaItemId(replica), &item));
  if (!item) return kErrorItemNotFound;
  if (updateNames) {
    const String name = NameOf(replica);
    const String table = TablePart(workspace, name);
    RETURN_IF_FAILED(item->put_Name(table));
    RETURN_IF_FAILED(item->put_PhysicalName(name));
    RETURN_IF_FAILED(item->put_Path(table));
  }
  RETURN_IF_FAILED(item->putref_Definition(replica));
  return edit->UpdateItem(item);
}

/// Each stored dataset takes the definition of the given dataset of its name; a stored dataset
/// that none matches stays as it was.
HRESULT UpdateSyncDatasets(IWorkspace* workspace, TextView guid, IGPSyncDatasets* datasets) {
  if (!workspace || !datasets) return E_INVALIDARG;
  GivenDatasets given;
  int32_t count = 0;
  RETURN_IF_FAILED(datasets->get_Count(&count));
  for (int32_t i = 0; i < count; ++i) {
    IGPSyncDatasetPtr dataset;
    RETURN_IF_FAILED(datasets->get_Element(i, &dataset));
    if (!dataset) continue;
    const String name = TextOf(dataset, &IGPSyncDataset::get_DatasetName);
    given.Add(name, TablePart(workspace, name), dataset);
  }

  ICatalogEditPtr edit;
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(CatalogAs(workspace, edit));
  RETURN_IF_FAILED(CatalogAs(workspace, search));
  CatalogItems members;
  RETURN_IF_FAILED(MembersOf(*search, ItemIdOf(guid), members));

  std::vector<String> storedNames, storedTables;
  std::unordered_map<String, int32_t> tableCounts;
  for (const ICatalogItemPtr& member : members) {
    IGPSyncDatasetPtr stored;
    RETURN_IF_FAILED(KivCatalogUtil::ReadDefinition(member, &stored));
    storedNames.push_back(TextOf(stored, &IGPSyncDataset::get_DatasetName));
    storedTables.push_back(TablePart(workspace, storedNames.back()));
    ++tableCounts[ToUpper(storedTables.back())];
  }
  for (size_t i = 0; i < members.size(); ++i) {
    const bool tableIsUnique = tableCounts[ToUpper(storedTables[i])] == 1;
    const IGPSyncDatasetPtr found = given.Find(storedNames[i], storedTables[i], tableIsUnique);
    if (!found) continue;
    RETURN_IF_FAILED(members[i]->putref_Definition(found));
    RETURN_IF_FAILED(edit->UpdateItem(members[i]));
  }
  return S_OK;
}

HRESULT GetSyncDatasets(TextView guid, int32_t, IWorkspace* workspace, IGPSyncDatasets** datasets) {
  RETURN_IF_FAILED(ClearOut(datasets));
  if (!workspace) return E_INVALIDARG;
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(CatalogAs(workspace, search));
  IGPSyncDatasetsPtr list;
  RETURN_IF_FAILED(CreateObject(kGPSyncDatasetsClass, &list));
  CatalogItems members;
  RETURN_IF_FAILED(MembersOf(*search, ItemIdOf(guid), members));
  for (const ICatalogItemPtr& member : members) {
    IGPSyncDatasetPtr stored;
    RETURN_IF_FAILED(KivCatalogUtil::ReadDefinition(member, &stored));
    RETURN_IF_FAILED(list->Add(stored));
  }
  return Answer(datasets, list);
}

}  // namespace morvath::KIVSyncReplicationUtil
