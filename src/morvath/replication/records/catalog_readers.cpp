// Reading replica records, and listing a replica's datasets, from the item catalog.

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_types.h"
#include "morvath/core/names/guid_braces.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/catalog/catalog_workspace.h"
#include "morvath/model/class_ids/replicas.h"
#include "morvath/model/data_elements/relationship_class_element.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/replicas/replica_description.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/replication/records/catalog_forms.h"
#include "morvath/replication/records/replica_records.h"

namespace morvath::KIVReplicationUtil {
namespace {

// Hands a time to the caller's variant. With a null out or an empty time it does nothing and still
// returns S_OK, so a replica that lacks the time leaves the caller's value as it was.
HRESULT PutTime(VARIANT* out, const Variant& time) {
  if (!out || time.IsNullOrEmpty()) return S_OK;
  // The old value is freed first, because the assignment below overwrites the raw VARIANT as plain
  // memory. Detach gives up ownership, so it is called on a copy and the const time keeps its own
  // value.
  VariantClear(out);
  *out = Variant(time).Detach();
  return S_OK;
}

/// The item's definition as a replica's; S_FALSE and null for a definition of another kind.
HRESULT ReplicaDefinitionOf(ICatalogItem* item, IGPReplicaPtr& definition) {
  // Reading into a plain IUnknown keeps two cases apart: a read that fails returns its own error,
  // and a definition that was read but is no replica gives S_FALSE.
  IUnknownPtr object;
  RETURN_IF_FAILED(KivCatalogUtil::ReadDefinition(item, &object));
  definition = IGPReplicaPtr(object);
  return definition ? S_OK : S_FALSE;
}

// Shared end of both record readers. It turns the item's definition into a live replica on the
// workspace and lets ExtractFromReplicaRecord fill the outs. idFromItem says whose id wins when
// the item and the definition disagree.
HRESULT ReadFromItem(IWorkspace* workspace, ICatalogItem* item, bool idFromItem,
                     const ReplicaRecordOuts& outs) {
  IGPReplicaPtr definition;
  const HRESULT read = ReplicaDefinitionOf(item, definition);
  // Compared with S_OK and not tested for failure, since S_FALSE comes with a null definition that
  // the lines below would dereference. The outs are untouched in that case.
  if (read != S_OK) return read;
  const int32_t itemId = ValueOf(item, &ICatalogItem::get_DatasetID, -1);
  // With a definition id of 7 and an item id of 12, idFromItem gives 12 and its absence gives 7. A
  // definition id of -1 counts as not set, so the item's 12 is used either way. This has to happen
  // before Init, which builds the replica from the definition.
  if (idFromItem || ValueOf(definition, &IGPReplica::get_ID, -1) == -1) {
    RETURN_IF_FAILED(definition->put_ID(itemId));
  }
  IReplica2Ptr replica;
  RETURN_IF_FAILED(CreateObject(kReplicaClass, &replica));
  RETURN_IF_FAILED(replica->Init(definition, workspace));
  return ExtractFromReplicaRecord(replica, workspace, outs);
}

// Builds the replica dataset that the listings return from a stored element. Name and dataset id
// are parameters because the callers take them from different places: ListFromCatalog from the
// qualified name and the dataset's own item, GetReplicaDatasetsFromCatalog from the member item
// and the element.
HRESULT NewListedDataset(TextView name, int32_t replicaId, int32_t datasetId,
                         IGPReplicaDataset& element, IReplicaDatasetPtr& dataset) {
  IReplicaDatasetEditPtr edit;
  RETURN_IF_FAILED(CreateObject(kReplicaDatasetClass, &edit));
  RETURN_IF_FAILED(edit->put_Name(name));
  RETURN_IF_FAILED(edit->put_ReplicaID(replicaId));
  RETURN_IF_FAILED(edit->put_DatasetID(datasetId));
  RETURN_IF_FAILED(
      edit->put_ParentDatabase(TextOf(&element, &IGPReplicaDataset::get_ParentDatabase)));
  RETURN_IF_FAILED(edit->put_ParentOwner(TextOf(&element, &IGPReplicaDataset::get_ParentOwner)));
  RETURN_IF_FAILED(
      edit->put_Type(ValueOf(&element, &IGPReplicaDataset::get_DatasetType, qeltDTAny)));
  // Target name and layer settings sit on interfaces of their own. An object without them is still
  // a valid result, and the results of these setters are not checked.
  if (const IReplicaDatasetTargetPtr target(edit); target) {
    target->put_TargetName(
        TextOf(IGPReplicaDatasetTargetPtr(&element), &IGPReplicaDatasetTarget::get_TargetName));
  }
  if (const IReplicaDatasetLayerPtr layer(edit); layer) {
    layer->put_LayerID(ValueOf(&element, &IGPReplicaDataset::get_LayerID, -1));
    layer->put_UseGeometry(ToVariantBool(FlagOf(&element, &IGPReplicaDataset::get_UseGeometry)));
    layer->put_IsPrivate(ToVariantBool(FlagOf(&element, &IGPReplicaDataset::get_IsPrivate)));
  }
  dataset = IReplicaDatasetPtr(edit);
  return dataset ? S_OK : E_NOINTERFACE;
}

/// Whether a relationship class has rows of its own: attributed, or many-to-many.
HRESULT HasOwnRows(ICatalogItem* relationshipItem, bool& hasRows) {
  IDERelationshipClassPtr definition;
  RETURN_IF_FAILED(KivCatalogUtil::ReadDefinition(relationshipItem, &definition));
  constexpr qeltRelCardinality kManyToMany = qeltRelCardinality(3);
  hasRows = FlagOf(definition, &IDERelationshipClass::get_IsAttributed) ||
            ValueOf(definition, &IDERelationshipClass::get_Cardinality) == kManyToMany;
  return S_OK;
}

/// A lookup that found nothing; anything else is a failure of the catalog.
bool IsNotFound(HRESULT result, ICatalogItem* item) {
  // The catalog can report a miss in two ways, by the error code or by success with a null item.
  // For another failure this is false, so callers test it first and then pass the result to
  // RETURN_IF_FAILED.
  return result == kErrorItemNotFound || (SUCCEEDED(result) && !item);
}

// Runs after the loop over the members, so the catalog isn't changed while they are being looked
// up. Results are dropped: a failed delete doesn't fail the listing, and the item can be found
// stale again next time. A listing that returns early with an error deletes nothing.
void DeleteStale(ICatalogEdit& edit, const std::vector<GUID>& stale) {
  for (const GUID& id : stale) edit.DeleteItem(id);
}

// Selects the dataset types that ListFromCatalog lets through.
enum class Listing { kObjectClasses, kTopologies };

// Lists the datasets of one group for a replica id, appending to the list. Listing also has a side
// effect: members whose dataset has no catalog item any more are deleted. S_FALSE means the
// replica has no members at all; members of the other group alone give S_OK and add nothing.
HRESULT ListFromCatalog(int32_t replicaId, IWorkspace* workspace, Listing listing,
                        ReplicaDatasetList& datasets) {
  if (!workspace) return E_POINTER;
  ICatalogSearchPtr search;
  ICatalogEditPtr edit;
  RETURN_IF_FAILED(CatalogAs(workspace, search));
  RETURN_IF_FAILED(CatalogAs(workspace, edit));
  const GUID topologyType = KivCatalogUtil::CatalogTypeGUID(qeltDTTopology);
  CatalogItems members;
  RETURN_IF_FAILED(MembersOf(*search, replicaId, members));
  if (members.empty()) return S_FALSE;
  const IWorkspaceSchemaImplPtr schema(workspace);

  std::vector<GUID> stale;
  for (const ICatalogItemPtr& member : members) {
    IGPReplicaDatasetPtr element;
    RETURN_IF_FAILED(KivCatalogUtil::ReadDefinition(member, &element));
    const auto type = ValueOf(element, &IGPReplicaDataset::get_DatasetType, qeltDTAny);
    const bool wanted =
        listing == Listing::kTopologies
            ? type == qeltDTTopology
            : type == qeltDTFeatureClass || type == qeltDTTable || type == qeltDTRelationshipClass;
    if (!wanted) continue;
    String name = TextOf(element, &IGPReplicaDataset::get_DatasetName);
    // Items are looked up by physical name, so the stored name is qualified for this workspace
    // first. Without a schema, or when qualifying fails, the stored name is used as it is.
    if (BString qualified; schema && SUCCEEDED(schema->GetFullyQualifiedName(name, &qualified))) {
      name = qualified;
    }
    ICatalogItemPtr datasetItem;
    const HRESULT found = search->GetItemByPhysicalName(
        listing == Listing::kTopologies ? topologyType : KivCatalogUtil::CatalogTypeGUID(type),
        name, &datasetItem);
    // This test must come before RETURN_IF_FAILED, or one missing dataset would end the whole
    // listing with an error.
    if (IsNotFound(found, datasetItem)) {
      stale.push_back(ValueOf(member, &ICatalogItem::get_UUID));
      continue;
    }
    RETURN_IF_FAILED(found);
    // A relationship class without rows of its own, such as a one-to-many without attributes, is
    // left out of the list but is not stale, so its member item stays.
    if (type == qeltDTRelationshipClass) {
      bool hasRows = false;
      RETURN_IF_FAILED(HasOwnRows(datasetItem, hasRows));
      if (!hasRows) continue;
    }
    IReplicaDatasetPtr dataset;
    // The dataset id comes from the dataset's own item, not from the id stored in the element.
    RETURN_IF_FAILED(NewListedDataset(name, replicaId,
                                      ValueOf(datasetItem, &ICatalogItem::get_DatasetID, -1),
                                      *element, dataset));
    datasets.push_back(dataset);
  }
  DeleteStale(*edit, stale);
  return S_OK;
}

}  // namespace

// Copies the asked-for fields from a replica to the caller. Null outs are skipped, and a getter
// that fails doesn't stop the rest, so S_OK doesn't prove that each out was filled. Strings and
// objects are detached, which makes the caller their owner.
HRESULT ExtractFromReplicaRecord(IReplica2* replica, IWorkspace* workspace,
                                 const ReplicaRecordOuts& outs) {
  if (!replica) return E_POINTER;
  const IReplicaImplPtr impl(replica);
  const String name = NameOf(replica);
  if (outs.name) *outs.name = BString(name).Detach();
  // The owner is read out of the replica's name. It stays null when the workspace has no SQL
  // syntax or the name can't be parsed.
  if (outs.owner) {
    *outs.owner = nullptr;
    BString database, owner, table;
    if (const ISQLSyntaxPtr syntax(workspace);
        syntax && SUCCEEDED(syntax->ParseTableName(name, &database, &owner, &table))) {
      *outs.owner = owner.Detach();
    }
  }
  if (outs.version) replica->get_Version(outs.version);
  if (outs.date) replica->get_ReplicaDate(outs.date);
  if (outs.description) {
    IReplicaDescriptionPtr description;
    replica->get_Description(&description);
    *outs.description = IUnknownPtr(description).Detach();
  }
  if (outs.replicaId) replica->get_ReplicaID(outs.replicaId);
  if (outs.guid) replica->get_ReplicaGuid(outs.guid);
  if (outs.connection) {
    IWorkspaceNamePtr connection;
    replica->get_ConnectionInfo(&connection);
    *outs.connection = IUnknownPtr(connection).Detach();
  }
  if (outs.type) replica->get_ReplicaType(outs.type);
  if (outs.myGen) replica->get_MyGen(outs.myGen);
  if (outs.sibGen) replica->get_SibGen(outs.sibGen);
  if (outs.sibMyGen) replica->get_SibMyGen(outs.sibMyGen);
  if (outs.accessType) replica->get_AccessType(outs.accessType);
  // Times and the server generation come from IReplicaImpl. For a replica without that interface
  // these outs keep what the caller had in them.
  if (impl) {
    Variant time;
    if (outs.myTime && SUCCEEDED(impl->get_MyTime(&time))) PutTime(outs.myTime, time);
    if (outs.sibTime && SUCCEEDED(impl->get_SibTime(&time))) PutTime(outs.sibTime, time);
    if (outs.sibMyTime && SUCCEEDED(impl->get_SibMyTime(&time))) PutTime(outs.sibMyTime, time);
    if (outs.serverGen) impl->get_ServerGen(outs.serverGen);
  }
  return S_OK;
}

// Finds the replica's item by UUID, which is the replica GUID itself. A workspace without a
// catalog schema gives E_NOTIMPL, a null GUID E_INVALIDARG, and a missing item kErrorItemNotFound.
HRESULT ReadReplicaRecordByGUIDEx(IWorkspace* workspace, TextView guid,
                                  const ReplicaRecordOuts& outs) {
  if (!workspace || !KivCatalogUtil::IsCatalogSchema(workspace)) return E_NOTIMPL;
  if (guid.IsNull()) return E_INVALIDARG;
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(CatalogAs(workspace, search));
  ICatalogItemPtr item;
  RETURN_IF_FAILED(search->GetItemByUUID(ItemIdOf(guid), &item));
  if (!item) return kErrorItemNotFound;
  // The outs are copied so that one can be switched off without changing the caller's struct. The
  // caller's guid out is therefore not written on this path.
  ReplicaRecordOuts byGuid = outs;
  byGuid.guid = nullptr;
  return ReadFromItem(workspace, item, false, byGuid);
}

// Finds the item by its dataset id, and that id overrides the one in the definition. A negative id
// returns S_FALSE before the workspace is looked at.
HRESULT ReadReplicaRecordByIDEx(IWorkspace* workspace, int32_t replicaId,
                                const ReplicaRecordOuts& outs) {
  if (replicaId < 0) return S_FALSE;
  if (!KivCatalogUtil::IsCatalogSchema(workspace)) return E_NOTIMPL;
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(CatalogAs(workspace, search));
  ICatalogItemPtr item;
  RETURN_IF_FAILED(search->GetItemByDatasetID(replicaId, &item));
  if (!item) return kErrorItemNotFound;
  ReplicaRecordOuts byId = outs;
  // The replica id and the server generation are not written on this path, even when the caller
  // passed outs for them.
  byId.replicaId = nullptr;
  byId.serverGen = nullptr;
  return ReadFromItem(workspace, item, true, byId);
}

// Finds the members through the GUID; replicaId is just stamped on the datasets made. One pass
// fills two lists: members with a replica-dataset definition go into all, and those with rows of
// their own also go into objectClasses.
HRESULT GetReplicaDatasetsFromCatalog(TextView guid, int32_t replicaId, IWorkspace* workspace,
                                      ReplicaDatasetList& all, ReplicaDatasetList& objectClasses) {
  ICatalogSearchPtr search;
  ICatalogEditPtr edit;
  RETURN_IF_FAILED(CatalogAs(workspace, search));
  RETURN_IF_FAILED(CatalogAs(workspace, edit));
  CatalogItems members;
  RETURN_IF_FAILED(MembersOf(*search, ItemIdOf(guid), members));
  if (members.empty()) return S_FALSE;

  std::vector<GUID> stale;
  for (const ICatalogItemPtr& member : members) {
    IUnknownPtr object;
    RETURN_IF_FAILED(KivCatalogUtil::ReadDefinition(member, &object));
    const IGPReplicaDatasetPtr element(object);
    if (!element) continue;
    const String name = TextOf(member, &ICatalogItem::get_PhysicalName);
    const auto type = ValueOf(element, &IGPReplicaDataset::get_DatasetType, qeltDTAny);
    IReplicaDatasetPtr dataset;
    RETURN_IF_FAILED(NewListedDataset(name, replicaId,
                                      ValueOf(element, &IGPReplicaDataset::get_DatasetID, -1),
                                      *element, dataset));
    // Added before the relationship class is looked up, so a member found stale below is still in
    // all for this call, though not in objectClasses.
    all.push_back(dataset);

    // Tables and feature classes have rows by their type. Relationship classes need their
    // definition read, and other types, such as topologies, stay out of objectClasses.
    bool hasRows = type == qeltDTTable || type == qeltDTFeatureClass;
    if (type == qeltDTRelationshipClass) {
      ICatalogItemPtr relationshipItem;
      const HRESULT found = search->GetItemByPhysicalName(KivCatalogUtil::CatalogTypeGUID(type),
                                                          name, &relationshipItem);
      if (IsNotFound(found, relationshipItem)) {
        stale.push_back(ValueOf(member, &ICatalogItem::get_UUID));
        continue;
      }
      RETURN_IF_FAILED(found);
      RETURN_IF_FAILED(HasOwnRows(relationshipItem, hasRows));
    }
    if (hasRows) objectClasses.push_back(dataset);
  }
  DeleteStale(*edit, stale);
  return S_OK;
}

HRESULT GetReplicaObjectClassesFromCatalog(int32_t replicaId, IWorkspace* workspace,
                                           ReplicaDatasetList& datasets) {
  return ListFromCatalog(replicaId, workspace, Listing::kObjectClasses, datasets);
}

HRESULT GetReplicaTopologiesFromCatalog(int32_t replicaId, IWorkspace* workspace,
                                        ReplicaDatasetList& datasets) {
  return ListFromCatalog(replicaId, workspace, Listing::kTopologies, datasets);
}

HRESULT GetReplicaObjectClassesFromCatalog(int32_t replicaId, IWorkspace* workspace,
                                           BaseArray<IReplicaDataset*>& datasets) {
  // The listing's result is handed on together with the list, so HandOutDatasets has both when it
  // fills the caller's array of raw pointers.
  ReplicaDatasetList list;
  return HandOutDatasets(GetReplicaObjectClassesFromCatalog(replicaId, workspace, list), list,
                         datasets);
}

HRESULT GetReplicaTopologiesFromCatalog(int32_t replicaId, IWorkspace* workspace,
                                        BaseArray<IReplicaDataset*>& datasets) {
  ReplicaDatasetList list;
  return HandOutDatasets(GetReplicaTopologiesFromCatalog(replicaId, workspace, list), list,
                         datasets);
}

}  // namespace morvath::KIVReplicationUtil
