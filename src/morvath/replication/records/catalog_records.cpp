// Writing, altering and deleting replica records in the item catalog: one replica item, and one
// replica-dataset item under it for each dataset, tied to the dataset's own item.

#include <algorithm>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_types.h"
#include "morvath/core/names/guid_braces.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/catalog/catalog_workspace.h"
#include "morvath/model/class_ids/replicas.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/replicas/replica_description.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/replication/records/catalog_forms.h"
#include "morvath/replication/records/connection_info.h"
#include "morvath/replication/records/replica_records.h"

namespace morvath::KIVReplicationUtil {
namespace {

// Success guarantees a workspace: a replica that has none gives E_UNEXPECTED, so callers needn't
// test the pointer again.
HRESULT WorkspaceOf(IReplica* replica, IWorkspacePtr& workspace) {
  const IReplicaImplPtr impl(replica);
  if (!impl) return E_NOINTERFACE;
  RETURN_IF_FAILED(impl->get_Workspace(&workspace));
  return workspace ? S_OK : E_UNEXPECTED;
}

// Parts of a table name as the workspace's SQL syntax splits it. RenameDatasets takes an empty
// database and owner as the sign of an unqualified name.
struct NameParts {
  BString database, owner, table;
};

/// Without SQL syntax a name has no parts.
NameParts Split(ISQLSyntax* syntax, TextView name) {
  NameParts parts;
  if (syntax) syntax->ParseTableName(name, &parts.database, &parts.owner, &parts.table);
  return parts;
}

String Qualify(ISQLSyntax& syntax, TextView database, TextView owner, TextView table) {
  BString name;
  syntax.QualifyTableName(database, owner, table, &name);
  return String(name);
}

/// The text stored for the partner workspace, when the replica keeps none of its own.
HRESULT ConnectionTextFor(IReplica* replica, VARIANT_BOOL keepCredentials, String& text) {
  // Without a partner this succeeds and leaves text as it was, so a caller must pass in the text
  // it wants to keep or an empty one.
  const IWorkspaceNamePtr partner = ObjectOf(replica, &IReplica::get_ConnectionInfo);
  if (!partner) return S_OK;
  BString stored;
  RETURN_IF_FAILED(GetConnectionInfo(partner, keepCredentials, &stored));
  text = stored;
  return S_OK;
}

/// Gives each dataset of a new definition the names it has on both sides, and tells which datasets
/// get no item.
HRESULT RenameDatasets(IGPReplica& definition, IWorkspace* workspace, bool localTargetNames,
                       std::vector<int32_t>& dropped) {
  // Works in place on the definition's elements, so the names set here are those that
  // WriteReplicaDatasetsRecordsEx later reads and looks up in the catalog. A definition without a
  // usable description is left alone.
  const IReplicaDescriptionImplPtr description{ObjectOf(&definition, &IGPReplica::get_Description)};
  if (!description) return S_OK;
  IGPReplicaDatasetsPtr datasets;
  RETURN_IF_FAILED(description->get_ReplicaDatasets(&datasets));
  const ISQLSyntaxPtr syntax(workspace);
  const IWorkspaceSchemaImplPtr schema(workspace);
  const bool isParent = ValueOf(&definition, &IGPReplica::get_Role) == qeltReplicaRoleParent;

  int32_t count = 0;
  RETURN_IF_FAILED(datasets->get_Count(&count));
  for (int32_t i = 0; i < count; ++i) {
    IGPReplicaDatasetPtr element;
    RETURN_IF_FAILED(datasets->get_Element(i, &element));
    // Raster kinds keep their names and are noted by index. The list itself isn't changed during
    // the loop, so the indexes stay valid for the second pass.
    if (IsRasterKind(ValueOf(element, &IGPReplicaDataset::get_DatasetType, qeltDTAny))) {
      dropped.push_back(i);
      continue;
    }
    const String name = TextOf(element, &IGPReplicaDataset::get_DatasetName);
    const IGPReplicaDatasetTargetPtr target(element);
    const String targetName = TextOf(target, &IGPReplicaDatasetTarget::get_TargetName);
    const String owner = TextOf(element, &IGPReplicaDataset::get_ParentOwner);
    const String database = TextOf(element, &IGPReplicaDataset::get_ParentDatabase);
    const NameParts parts = Split(syntax, name);

    String newName = name;
    // On the parent the dataset lives under the parent's database and owner, so its name is
    // rebuilt from those two and the table part of the old name.
    if (isParent) {
      if (syntax) newName = Qualify(*syntax, database, owner, parts.table);
    } else if (syntax) {
      // On the child the dataset name must be the local one. The table part comes from the old
      // name or, with localTargetNames and a target name present, from the target name.
      BString local = parts.table;
      if (localTargetNames && !targetName.empty()) local = Split(syntax, targetName).table;
      // The local name is qualified and used just when the old name has neither database nor
      // owner. A name that already has one of them stays as it is, and so does one that the schema
      // can't qualify.
      if (parts.database.IsEmpty() && parts.owner.IsEmpty() && schema) {
        BString qualified;
        if (SUCCEEDED(schema->GetFullyQualifiedName(local, &qualified))) newName = qualified;
      }
      // On the child the target is the dataset on the parent's side, hence the parent's database
      // and owner. It uses the old name's table part, not the local one chosen above.
      if (target) target->put_TargetName(Qualify(*syntax, database, owner, parts.table));
    }
    element->put_DatasetName(newName);
  }
  // The list is replaced just when some but not all datasets were dropped. If all were rasters the
  // old list stays, and WriteReplicaDatasetsRecordsEx skips them by type itself.
  if (dropped.empty() || std::cmp_equal(dropped.size(), count)) return S_OK;

  IGPReplicaDatasetsPtr kept;
  RETURN_IF_FAILED(CreateObject(kGPReplicaDatasetsClass, &kept));
  // With three datasets and dropped holding index 1, the new list gets elements 0 and 2 in their
  // old order.
  for (int32_t i = 0; i < count; ++i) {
    if (std::ranges::find(dropped, i) != dropped.end()) continue;
    IGPReplicaDatasetPtr element;
    RETURN_IF_FAILED(datasets->get_Element(i, &element));
    RETURN_IF_FAILED(kept->Add(element));
  }
  return description->putref_ReplicaDatasets(kept);
}

// Fills a new item in memory; nothing reaches the catalog until it is passed to AddItem. No UUID
// is set here: WriteReplicaRecordEx sets one for a replica's item.
HRESULT NewItem(const GUID& type, TextView name, TextView physicalName, IUnknown* definition,
                ICatalogItemPtr& item) {
  RETURN_IF_FAILED(CreateObject(kCatalogItemClass, &item));
  RETURN_IF_FAILED(item->put_Name(name));
  RETURN_IF_FAILED(item->put_PhysicalName(physicalName));
  RETURN_IF_FAILED(item->putref_Definition(definition));
  RETURN_IF_FAILED(item->put_Type(type));
  RETURN_IF_FAILED(item->put_DatasetSubtype1(0));
  return item->put_DatasetSubtype2(-1);
}

/// Ties a replica-dataset item to the dataset's own item.
HRESULT RelateToDataset(ICatalogEdit& edit, ICatalogItem& member, ICatalogItem& dataset) {
  // The replica-dataset item is the origin and the dataset's item the destination. Both UUIDs are
  // read here, so callers pass the stored item that AddItem returned, not the one they built.
  ICatalogItemRelationshipPtr relationship;
  RETURN_IF_FAILED(CreateObject(kCatalogItemRelationshipClass, &relationship));
  RETURN_IF_FAILED(relationship->put_OriginID(ValueOf(&member, &ICatalogItem::get_UUID)));
  RETURN_IF_FAILED(relationship->put_DestinationID(ValueOf(&dataset, &ICatalogItem::get_UUID)));
  RETURN_IF_FAILED(relationship->put_Properties(-1));
  RETURN_IF_FAILED(relationship->put_Type(kDatasetInReplicaDatasetRelationship));
  return edit.AddRelationship(relationship, nullptr);
}

}  // namespace

// Finds the catalog through the replica's own workspace and passes on to the overload below. When
// just preparing, no catalog is looked for and a null one is passed, which that overload accepts
// with prepareOnly.
HRESULT WriteReplicaRecordEx(IReplica* replica, VARIANT_BOOL localTargetNames, VARIANT_BOOL keepId,
                             bool prepareOnly, int32_t* id, IGPReplica** stored) {
  if (!replica) return E_POINTER;
  ICatalogDatasetPtr catalog;
  if (!prepareOnly) {
    IWorkspacePtr workspace;
    RETURN_IF_FAILED(WorkspaceOf(replica, workspace));
    RETURN_IF_FAILED(CatalogAs(workspace, catalog));
  }
  return WriteReplicaRecordEx(catalog, replica, localTargetNames, keepId, prepareOnly, id, stored);
}

// Builds the replica's definition, stores it as a catalog item and answers with the definition.
// The dataset items are added separately by WriteReplicaDatasetsRecordsEx, which needs the
// replica's item as their parent and so has to come after this.
HRESULT WriteReplicaRecordEx(ICatalogDataset* catalog, IReplica* replica,
                             VARIANT_BOOL localTargetNames, VARIANT_BOOL keepId, bool prepareOnly,
                             int32_t* id, IGPReplica** stored) {
  RETURN_IF_FAILED(ClearOut(stored));
  if (!replica) return E_POINTER;
  if (!catalog && !prepareOnly) return E_POINTER;
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(WorkspaceOf(replica, workspace));

  IGPReplicaPtr definition;
  RETURN_IF_FAILED(CreateObject(kGPReplicaClass, &definition));
  RETURN_IF_FAILED(definition->InitFromReplica(replica));
  // A connection text that the replica already has wins. Otherwise one is made from the partner's
  // workspace name, with VARIANT_FALSE leaving out the user and password properties.
  if (TextOf(definition, &IGPReplica::get_ConnectionText).empty()) {
    String text;
    RETURN_IF_FAILED(ConnectionTextFor(replica, VARIANT_FALSE, text));
    if (!text.empty()) RETURN_IF_FAILED(definition->put_ConnectionText(text));
  }
  std::vector<int32_t> dropped;
  RETURN_IF_FAILED(RenameDatasets(*definition, workspace, localTargetNames, dropped));

  // This text is also turned into the item's UUID below. That link is what lets the other
  // functions go from a replica's GUID to its item through ItemIdOf, so the two must not differ.
  const String guid = AddGUIDBraces(TextOf(replica, &IReplica::get_ReplicaGuid));
  RETURN_IF_FAILED(definition->put_ReplicaGuid(guid));
  const String name = NameOf(replica);
  const ISQLSyntaxPtr syntax(workspace);
  // Without SQL syntax the table and the qualified name are both the replica's name. With it, the
  // name is rebuilt from the replica's owner and the table part, with an empty database.
  String table = name, qualified = name;
  if (syntax) {
    table = Split(syntax, name).table;
    qualified = Qualify(*syntax, {}, TextOf(replica, &IReplica::get_Owner), table);
  }
  RETURN_IF_FAILED(definition->put_Name(qualified));

  ICatalogItemPtr item;
  RETURN_IF_FAILED(NewItem(kReplicaItemType, table, qualified, definition, item));
  RETURN_IF_FAILED(item->put_Path(table));
  // Preparing ends here: the caller gets the finished definition, while the catalog, the replica
  // and the id out are untouched.
  if (prepareOnly) return Answer(stored, definition);

  const ICatalogItemEditPtr itemEdit(item);
  if (!itemEdit) return E_NOINTERFACE;
  // Set before AddItem, so that the item is stored under the replica's GUID.
  RETURN_IF_FAILED(itemEdit->put_UUID(StringToGUID(guid)));
  BString first, second;
  RETURN_IF_FAILED(definition->get_ItemInfo(&first, &second));
  RETURN_IF_FAILED(item->put_DatasetInfo1(first));
  RETURN_IF_FAILED(item->put_DatasetInfo2(second));
  const ICatalogEditPtr edit(catalog);
  if (!edit) return E_NOINTERFACE;
  ICatalogItemPtr storedItem;
  RETURN_IF_FAILED(edit->AddItem(item, kPathlessContainerId, &storedItem));

  IGPReplicaPtr storedDefinition;
  RETURN_IF_FAILED(KivCatalogUtil::ReadDefinition(storedItem, &storedDefinition));
  const int32_t newId = ValueOf(storedItem, &ICatalogItem::get_DatasetID, -1);
  // Without keepId the replica takes the id that the catalog gave the new item, if it can be
  // edited. With keepId the replica keeps its own id, yet the id out still gets the item's.
  if (!keepId) {
    RETURN_IF_FAILED(storedDefinition->put_ID(newId));
    if (const IReplicaEditPtr edited(replica); edited)
      RETURN_IF_FAILED(edited->put_ReplicaID(newId));
  }
  if (id) *id = newId;
  return Answer(stored, definition);
}

// Adds an item for each non-raster dataset in the definition and ties it to the dataset's own
// item. The enumerator is ignored: the datasets come from the definition, whose names
// RenameDatasets has already set. There is no rollback, so a failure part way leaves the earlier
// items in the catalog.
HRESULT WriteReplicaDatasetsRecordsEx(IWorkspace* workspace, IEnumReplicaDataset*,
                                      IGPReplica* stored, bool prepareOnly) {
  if (!stored) return E_INVALIDARG;
  ICatalogSearchPtr search;
  ICatalogEditPtr edit;
  if (!prepareOnly) {
    RETURN_IF_FAILED(CatalogAs(workspace, search));
    RETURN_IF_FAILED(CatalogAs(workspace, edit));
  }
  const GUID replicaItem = ItemIdOf(TextOf(stored, &IGPReplica::get_ReplicaGuid));
  const IReplicaDescriptionImplPtr description{ObjectOf(stored, &IGPReplica::get_Description)};
  if (!description) return S_OK;
  IGPReplicaDatasetsPtr datasets;
  RETURN_IF_FAILED(description->get_ReplicaDatasets(&datasets));
  const ISQLSyntaxPtr syntax(workspace);

  int32_t count = 0;
  RETURN_IF_FAILED(datasets->get_Count(&count));
  for (int32_t i = 0; i < count; ++i) {
    IGPReplicaDatasetPtr element;
    RETURN_IF_FAILED(datasets->get_Element(i, &element));
    const auto type = ValueOf(element, &IGPReplicaDataset::get_DatasetType, qeltDTAny);
    // Needed although RenameDatasets drops rasters, because it leaves a list made up wholly of
    // rasters as it was.
    if (IsRasterKind(type)) continue;
    const String name = TextOf(element, &IGPReplicaDataset::get_DatasetName);
    ICatalogItemPtr member;
    RETURN_IF_FAILED(
        NewItem(kReplicaDatasetItemType, String(Split(syntax, name).table), name, element, member));
    // When just preparing, the item is built and thrown away, so the call shows whether items can
    // be made. The search and edit pointers are null in this mode and must not be used above this
    // line.
    if (prepareOnly) continue;

    ICatalogItemPtr storedMember;
    RETURN_IF_FAILED(edit->AddItem(member, replicaItem, &storedMember));
    ICatalogItemPtr dataset;
    // The lookup matches type and name together, so the name has to be in the form the catalog
    // stores as physical name.
    RETURN_IF_FAILED(
        search->GetItemByPhysicalName(KivCatalogUtil::CatalogTypeGUID(type), name, &dataset));
    if (!dataset) return kErrorItemNotFound;
    RETURN_IF_FAILED(RelateToDataset(*edit, *storedMember, *dataset));
  }
  return S_OK;
}

// Adds one dataset to a replica whose item is already in the catalog. Here a raster kind is
// refused with E_NOTIMPL, whereas the bulk writer passes over it without an error.
HRESULT AddReplicaDatasetRecordEx(IWorkspace* workspace, IReplicaDataset* dataset,
                                  IReplica* replica) {
  if (!dataset || !replica) return E_POINTER;
  qeltDatasetType type = qeltDTAny;
  RETURN_IF_FAILED(dataset->get_Type(&type));
  if (IsRasterKind(type)) return E_NOTIMPL;
  ICatalogSearchPtr search;
  ICatalogEditPtr edit;
  RETURN_IF_FAILED(CatalogAs(workspace, search));
  RETURN_IF_FAILED(CatalogAs(workspace, edit));

  const String name = NameOf(dataset);
  const int32_t datasetId = ValueOf(dataset, &IReplicaDataset::get_DatasetID, -1);
  IGPReplicaDatasetPtr element;
  RETURN_IF_FAILED(CreateObject(kGPReplicaDatasetClass, &element));
  RETURN_IF_FAILED(element->put_DatasetID(datasetId));
  RETURN_IF_FAILED(element->put_DatasetName(name));
  RETURN_IF_FAILED(element->put_DatasetType(type));
  RETURN_IF_FAILED(element->put_ParentOwner(TextOf(dataset, &IReplicaDataset::get_ParentOwner)));
  RETURN_IF_FAILED(
      element->put_ParentDatabase(TextOf(dataset, &IReplicaDataset::get_ParentDatabase)));

  ICatalogItemPtr datasetItem;
  // The dataset is found by id, and its physical name is copied to the new item. Looking it up
  // before AddItem means a missing dataset adds nothing to the catalog.
  RETURN_IF_FAILED(search->GetItemByDatasetID(datasetId, &datasetItem));
  if (!datasetItem) return kErrorItemNotFound;
  ICatalogItemPtr member;
  RETURN_IF_FAILED(NewItem(kReplicaDatasetItemType,
                           String(Split(ISQLSyntaxPtr(workspace), name).table),
                           TextOf(datasetItem, &ICatalogItem::get_PhysicalName), element, member));
  ICatalogItemPtr storedMember;
  RETURN_IF_FAILED(
      edit->AddItem(member, ItemIdOf(TextOf(replica, &IReplica::get_ReplicaGuid)), &storedMember));
  return RelateToDataset(*edit, *storedMember, *datasetItem);
}

// Asks for the deletion of the replica's own item. DeleteReplicaDatasetsRecordsEx finds the
// dataset items through that same item.
HRESULT DeleteReplicaRecordEx(IWorkspace* workspace, IReplica* replica) {
  if (!replica) return E_POINTER;
  ICatalogEditPtr edit;
  RETURN_IF_FAILED(CatalogAs(workspace, edit));
  return edit->DeleteItem(ItemIdOf(TextOf(replica, &IReplica::get_ReplicaGuid)));
}

// Deletes the replica-dataset items, not the items of the datasets themselves. S_FALSE means there
// were none. The first failure stops the loop, and a later call reads the members afresh and goes
// on with those left.
HRESULT DeleteReplicaDatasetsRecordsEx(IWorkspace* workspace, IReplica* replica) {
  if (!replica) return E_INVALIDARG;
  ICatalogSearchPtr search;
  ICatalogEditPtr edit;
  RETURN_IF_FAILED(CatalogAs(workspace, search));
  RETURN_IF_FAILED(CatalogAs(workspace, edit));
  CatalogItems members;
  RETURN_IF_FAILED(
      MembersOf(*search, ItemIdOf(TextOf(replica, &IReplica::get_ReplicaGuid)), members));
  if (members.empty()) return S_FALSE;
  for (const ICatalogItemPtr& member : members) {
    RETURN_IF_FAILED(edit->DeleteItem(ValueOf(member, &ICatalogItem::get_UUID)));
  }
  return S_OK;
}

// Deletes the first member that matches both id and type. With members (5, table) and (5,
// topology), a call for 5 and topology passes over the first and deletes the second. No match
// among existing members is S_OK; no members at all is S_FALSE.
HRESULT DeleteReplicaDatasetRecordEx(IWorkspace* workspace, int32_t datasetId, int32_t replicaId,
                                     qeltDatasetType type) {
  // Negative ids are refused because -1 is also the fallback for an element whose id can't be
  // read, and would match it below.
  if (datasetId < 0) return E_UNEXPECTED;
  ICatalogSearchPtr search;
  ICatalogEditPtr edit;
  RETURN_IF_FAILED(CatalogAs(workspace, search));
  RETURN_IF_FAILED(CatalogAs(workspace, edit));
  CatalogItems members;
  RETURN_IF_FAILED(MembersOf(*search, replicaId, members));
  if (members.empty()) return S_FALSE;
  for (const ICatalogItemPtr& member : members) {
    IGPReplicaDatasetPtr element;
    RETURN_IF_FAILED(KivCatalogUtil::ReadDefinition(member, &element));
    if (ValueOf(element, &IGPReplicaDataset::get_DatasetID, -1) != datasetId ||
        ValueOf(element, &IGPReplicaDataset::get_DatasetType, qeltDTAny) != type) {
      continue;
    }
    return edit->DeleteItem(ValueOf(member, &ICatalogItem::get_UUID));
  }
  return S_OK;
}

// Rebuilds the definition from the replica and puts it on the existing item, which is found by
// GUID. Dataset names are taken as InitFromReplica gives them, since RenameDatasets isn't run
// here.
HRESULT AlterReplicaRecordEx(IWorkspace* workspace, IReplica* replica, VARIANT_BOOL keepCredentials,
                             bool renameItem) {
  if (!replica) return E_POINTER;
  String text = TextOf(IReplica2Ptr(replica), &IReplica2::get_ConnectionText);
  // The order of preference is the reverse of WriteReplicaRecordEx: a partner name wins over the
  // stored text. The old text is cleared first so that it can't survive when the new one is made.
  if (ObjectOf(replica, &IReplica::get_ConnectionInfo)) {
    text.clear();
    RETURN_IF_FAILED(ConnectionTextFor(replica, keepCredentials, text));
  }
  IGPReplicaPtr definition;
  RETURN_IF_FAILED(CreateObject(kGPReplicaClass, &definition));
  RETURN_IF_FAILED(definition->InitFromReplica(replica));
  RETURN_IF_FAILED(definition->put_ConnectionText(text));
  const GUID itemId = ItemIdOf(TextOf(definition, &IGPReplica::get_ReplicaGuid));

  ICatalogSearchPtr search;
  ICatalogEditPtr edit;
  RETURN_IF_FAILED(CatalogAs(workspace, search));
  RETURN_IF_FAILED(CatalogAs(workspace, edit));
  ICatalogItemPtr item;
  RETURN_IF_FAILED(search->GetItemByUUID(itemId, &item));
  if (!item) return kErrorItemNotFound;

  const ISQLSyntaxPtr syntax(workspace);
  const String name = NameOf(definition);
  // A rename needs a name and SQL syntax; without them the item keeps its names and the definition
  // is still updated. The full name becomes the physical name, and its table part the name and
  // path.
  if (renameItem && !name.empty() && syntax) {
    const String table(Split(syntax, name).table);
    RETURN_IF_FAILED(item->put_Name(table));
    RETURN_IF_FAILED(item->put_PhysicalName(name));
    RETURN_IF_FAILED(item->put_Path(table));
  }
  // Changes so far are on the item in memory. UpdateItem writes them to the catalog, so it has to
  // come last.
  RETURN_IF_FAILED(item->putref_Definition(definition));
  return edit->UpdateItem(item);
}

}  // namespace morvath::KIVReplicationUtil
