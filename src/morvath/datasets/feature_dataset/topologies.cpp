// The topologies of a feature dataset: listed from the system tables or the item catalog, and
// opened on first use.

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_types.h"
#include "morvath/catalog/per_kind/controllers/topology_properties.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/releases.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/datasets/feature_dataset/dataset_members.h"
#include "morvath/datasets/feature_dataset/fdb_dataset.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/dataset_schema_caches.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/datasets.h"
#include "morvath/model/data_elements/controller_elements.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/editing/dataset_edit.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/errors/topology.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/names/system_columns.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/services/event_log_timer.h"

namespace morvath {
namespace {

// Keeps the dataset's list of topologies in members_ and makes the objects when asked.
// EnsureTopologies fills the list if it is not yet loaded, from the schema cache, the older system
// table or the item catalog. The lookups by position, id and name go through it and then through
// OpenTopology, which creates and initialises the object and brings it into a running edit
// session. The lists topologies and topologyNames share an index, so whatever adds to one must add
// to the other. The Alter and Rename methods change these records in memory, while the count is
// read from storage.
HRESULT NoSuchTopology() {
  return FdaCoreUtil::ChainError(kErrorTopologyNotFound, ITopologyContainer::kId);
}

/// One row of the older topology table, from the schema cache or from a query.
struct TopologyRow {
  int32_t id = -1;
  String database;
  String owner;
  String name;
  Variant properties;
};

/// The columns in the order in which a row of the cache is read.
constexpr TextView kTopologyColumns[] = {c_fnTopologiesID, c_fnTopologiesDatabaseName,
                                         c_fnTopologiesOwner, c_fnTopologiesName,
                                         c_fnTopologiesProperties};

// Finds the position of each column once, then copies the rows out, so that InstantiateTopologies
// can treat cached and queried rows alike. A column missing from the cursor fails the read before
// a row is taken.
HRESULT ReadCachedRows(ICursor& cursor, std::vector<TopologyRow>& rows) {
  int32_t positions[std::size(kTopologyColumns)] = {};
  for (size_t column = 0; column < std::size(kTopologyColumns); ++column) {
    RETURN_IF_FAILED(cursor.FindField(kTopologyColumns[column], &positions[column]));
    if (positions[column] < 0) return kErrorFieldNotFound;
  }
  return ForEachRow(&cursor, [&](IRow* row) -> HRESULT {
    Variant values[std::size(kTopologyColumns)];
    for (size_t column = 0; column < std::size(kTopologyColumns); ++column) {
      RETURN_IF_FAILED(row->get_Value(positions[column], &values[column]));
    }
    // The indexes follow kTopologyColumns: values[0] is the id, values[3] the name and values[4]
    // the properties, still undecoded. Reordering that array without changing these lines would
    // put, say, an owner into the name.
    rows.push_back({.id = values[0].AsInt32(-1),
                    .database = values[1].AsString(),
                    .owner = values[2].AsString(),
                    .name = values[3].AsString(),
                    .properties = std::move(values[4])});
    return S_OK;
  });
}

/// A part that is empty is passed as none.
HRESULT QualifiedTopologyName(ISQLSyntax& syntax, const TopologyRow& row, String* name) {
  BString qualified;
  RETURN_IF_FAILED(syntax.QualifyTableName(
      row.database.empty() ? TextView() : TextView(row.database),
      row.owner.empty() ? TextView() : TextView(row.owner), row.name, &qualified));
  *name = qualified;
  return S_OK;
}

}  // namespace

// ---- Loading the list ---------------------------------------------------------------------------

HRESULT FdbDataset::InstantiateTopologies() {
  const IWorkspacePtr workspace(identity_.workspace);
  if (!workspace) return E_POINTER;
  VARIANT_BOOL knowsTopologies = VARIANT_FALSE;
  RETURN_IF_FAILED(KivCoreUtil::IsAtOrAboveRelease(workspace, 1, 3, -1, &knowsTopologies));
  if (!knowsTopologies) return S_OK;  // and the list is looked for again next time
  const ISQLSyntaxPtr syntax(workspace);
  if (!syntax || !IWorkspaceSchemaImplPtr(workspace)) return E_NOINTERFACE;

  std::vector<TopologyRow> rows;
  // The cache is asked first, whatever the kind of workspace. Without it, the system table serves
  // a workspace that has no catalog schema, and the item catalog serves one that has.
  if (const auto cache =
          SchemaCacheOf<ITopologiesSchemaCacheImpl>(workspace, qeltSystemTableTopologies)) {
    ICursorPtr cursor;
    RETURN_IF_FAILED(cache->GetRowsOfDataset(identity_.id, &cursor));
    // A success without a cursor counts as no rows.
    if (cursor) RETURN_IF_FAILED(ReadCachedRows(*cursor, rows));
  } else if (!KivCatalogUtil::IsCatalogSchema(workspace)) {
    // A workspace without the topology table has no topology.
    SystemTable topologies(workspace, c_tnTopologies);
    const HRESULT selected = topologies.Select(
        {topologies.Columns({c_fnTopologiesID, c_fnTopologiesDatabaseName, c_fnTopologiesOwner,
                             c_fnTopologiesName, c_fnTopologiesProperties}),
         SqlEquals(topologies.Column(c_fnTopologiesDatasetID), identity_.id)},
        [&](const SystemRow& row) {
          rows.push_back({.id = row.Int(c_fnTopologiesID),
                          .database = String(row.Text(c_fnTopologiesDatabaseName)),
                          .owner = String(row.Text(c_fnTopologiesOwner)),
                          .name = String(row.Text(c_fnTopologiesName)),
                          .properties = row.Value(c_fnTopologiesProperties)});
        });
    // A missing table leaves rows empty and goes on, so the list is marked as loaded and later
    // calls do not query again. Any other failure leaves it unmarked.
    if (selected != kErrorTableNotFound) RETURN_IF_FAILED(selected);
  } else {
    // The catalog branch lists its own entries and sets topologiesInstantiated itself, so it does
    // not reach the loop below.
    return InstantiateCatalogTopologies();
  }

  for (const TopologyRow& row : rows) {
    String qualified;
    RETURN_IF_FAILED(QualifiedTopologyName(*syntax, row, &qualified));
    MemberTopology topology;
    TopologyProperties& properties = topology.properties;
    VARIANT_BOOL nothingTrusted = VARIANT_FALSE;
    BString keyword;
    // The properties column is a single value that is split into separate fields here. The flag
    // and the keyword go through locals because they are converted before the record takes them.
    RETURN_IF_FAILED(KivCoreUtil::DecodeTopologyPropertiesInfo(
        row.properties, &properties.trustedArea, &nothingTrusted, &properties.clusterTolerance,
        &properties.zClusterTolerance, &properties.maximumGeneratedErrorCount, &keyword));
    // This table has one number for a topology, so a row with id 7 gets 7 as both datasetId and
    // topologyId. OpenTopology later passes the two to Init as separate arguments.
    properties.datasetId = properties.topologyId = row.id;
    properties.nothingTrusted = nothingTrusted != VARIANT_FALSE;
    properties.configKeyword = std::u16string(keyword.View());
    // The entry and its name are read by the same index, so they are added together; a return
    // placed between the two pushes would shift the names against the entries.
    members_->topologies.push_back(std::move(topology));
    members_->topologyNames.push_back(qualified);
  }
  members_->topologiesInstantiated = true;
  return S_OK;
}

// Goes through the child items of the dataset's catalog entry and hands those of the topology type
// to ListCatalogChild. Other kinds of child are passed over.
HRESULT FdbDataset::InstantiateCatalogTopologies() {
  ICatalogQueryPtr catalog;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(IWorkspacePtr(identity_.workspace), &catalog));
  CatalogItems children;
  RETURN_IF_FAILED(catalog->GetChildItems(identity_.catalogId, &children));
  for (const ICatalogItemPtr& child : children) {
    if (ValueOf(child, &ICatalogItem::get_Type) != kTopologyItemType) continue;
    IUnknownPtr definition;
    // The definition must open as a topology element. One that does not fails the whole load
    // instead of quietly leaving out an entry.
    if (FAILED(child->get_Definition(&definition)) || !IDETopologyPtr(definition)) {
      return FdaCoreUtil::ChainError(kErrorItemDefinitionUnreadable, ICatalogSearch::kId);
    }
    RETURN_IF_FAILED(ListCatalogChild(*child));
  }
  members_->topologiesInstantiated = true;
  return S_OK;
}

// A method that needs the full list calls this before it looks at topologies or topologyNames.
// GetTopologyIndex, RenameTopology and the Alter methods do not call it, and see just what is
// already listed.
HRESULT FdbDataset::EnsureTopologies() {
  return members_->topologiesInstantiated ? S_OK : InstantiateTopologies();
}

// ---- Opening one topology -----------------------------------------------------------------------

HRESULT FdbDataset::DirtyAreasManagedFor(const MemberTopology& topology, VARIANT_BOOL* manages) {
  *manages = VARIANT_TRUE;
  const IWorkspacePtr workspace(identity_.workspace);
  // Outside a catalog schema the preset VARIANT_TRUE stands, as there is no catalog item to read a
  // definition from.
  if (!KivCatalogUtil::IsCatalogSchema(workspace)) return S_OK;
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &search));
  ICatalogItemPtr item;
  const HRESULT found = search->GetItemByDatasetID(topology.properties.datasetId, &item);
  // A missing item, whether reported as an error or as a success with no item, leaves the preset
  // answer. Other failures are passed on and stop the opening.
  if (found == kErrorItemNotFound || (SUCCEEDED(found) && !item)) return S_OK;
  RETURN_IF_FAILED(found);
  IDETopologyPtr definition;
  RETURN_IF_FAILED(KivCatalogUtil::ReadDefinition(item, &definition));
  // This call can turn the answer to VARIANT_FALSE but does not set it to VARIANT_TRUE, so it
  // relies on the preset at the top.
  return CheckParcelFabricVersionForDirtyAreaManager(manages, definition);
}

// Gives the entry at index its object on first use. S_FALSE means that the object was already
// there; it is a success code, so callers go on as with S_OK and read the object from the entry.
HRESULT FdbDataset::OpenTopology(size_t index) {
  if (index >= members_->topologies.size()) return E_INVALIDARG;
  MemberTopology& topology = members_->topologies[index];
  if (topology.object) return S_FALSE;
  // Made after the test for an existing object, so a repeated request starts no timer.
  const EventLogTimer timer({.type = EventLog::kInformation,
                             .category = u"Vornast.Topology.OpenDataset",
                             .beginLabel = u"BeginOpenDataset",
                             .label = u"EndOpenDataset"},
                            members_->topologyNames[index]);
  ITopologyImplPtr made;
  RETURN_IF_FAILED(CreateObject(kTopologyClass, &made));
  VARIANT_BOOL managesDirtyAreas = VARIANT_TRUE;
  RETURN_IF_FAILED(DirtyAreasManagedFor(topology, &managesDirtyAreas));

  const TopologyProperties& properties = topology.properties;
  // The object receives the record as it stands now, so a tolerance changed by
  // AlterClusterTolerance before the first opening is the one used.
  if (const HRESULT initialised =
          made->Init(this, properties.datasetId, properties.catalogId, properties.topologyId,
                     members_->topologyNames[index], properties.clusterTolerance,
                     properties.zClusterTolerance, properties.maximumGeneratedErrorCount,
                     properties.trustedArea, ToVariantBool(properties.nothingTrusted),
                     VARIANT_FALSE, properties.configKeyword, managesDirtyAreas);
      FAILED(initialised)) {
    // The entry gets its object only from KeepMemberObject further down. After a failed Init it is
    // still empty, and a later call tries again with a new object.
    GiveUpMemberObject(made);
    return initialised;
  }
  const ITopologyPtr opened(made);
  if (!opened) {
    GiveUpMemberObject(made);
    return E_NOINTERFACE;
  }
  KeepMemberObject(topology.object, opened);
  // A topology opened during an edit session has missed its start, so it is brought level:
  // StartEditing with the dataset's undo setting, then StartEditOperation if an operation is open.
  // Outside a session neither is called.
  if (!editState_.beingEdited) return S_OK;
  const IDatasetEditImplPtr edit(opened);
  if (!edit) return E_FAIL;
  RETURN_IF_FAILED(edit->StartEditing(ToVariantBool(editState_.withUndoRedo)));
  return editState_.editOperationOpen ? edit->StartEditOperation() : S_OK;
}

// ---- ITopologyContainer -------------------------------------------------------------------------

HRESULT FdbDataset::get_Topology(int32_t position, ITopology** topology) {
  RETURN_IF_FAILED(ClearOut(topology));
  RETURN_IF_FAILED(EnsureTopologies());
  if (members_->topologies.empty() || position < 0) return E_INVALIDARG;
  // The position counts topologies that are not known to be deleted, so it is not an index into
  // the list. With three entries of which the first is open and deleted, position 0 gives index 1,
  // position 1 gives index 2, and position 2 ends in E_INVALIDARG.
  int32_t seen = 0;
  for (size_t index = 0; index < members_->topologies.size(); ++index) {
    const ITopologyPtr& object = members_->topologies[index].object;
    // An entry without an object is counted without being opened; just the one asked for is
    // opened.
    if (object && IsMemberDeleted(object)) continue;
    if (seen++ != position) continue;
    RETURN_IF_FAILED(OpenTopology(index));
    return Answer(topology, members_->topologies[index].object);
  }
  return E_INVALIDARG;
}

HRESULT FdbDataset::get_TopologyByID(int32_t datasetId, ITopology** topology) {
  RETURN_IF_FAILED(ClearOut(topology));
  if (!IWorkspaceSchemaImplPtr(identity_.workspace)) return E_NOINTERFACE;
  RETURN_IF_FAILED(EnsureTopologies());
  const int32_t index = GetTopologyIndex(datasetId);
  if (index < 0) return NoSuchTopology();
  RETURN_IF_FAILED(OpenTopology(static_cast<size_t>(index)));
  const ITopologyPtr& found = members_->topologies[static_cast<size_t>(index)].object;
  // The record of a deleted topology can still be listed, so this test follows the opening, and a
  // deleted one is reported like an unknown id.
  if (IsMemberDeleted(found)) return NoSuchTopology();
  return Answer(topology, found);
}

HRESULT FdbDataset::get_TopologyByName(TextView name, ITopology** topology) {
  RETURN_IF_FAILED(ClearOut(topology));
  const IWorkspaceSchemaImplPtr schema(identity_.workspace);
  if (!schema) return E_NOINTERFACE;
  RETURN_IF_FAILED(EnsureTopologies());
  BString qualified;
  // The listed names are qualified, so the name given is qualified too before the comparison,
  // which ignores case.
  RETURN_IF_FAILED(schema->GetFullyQualifiedName(name, &qualified));
  for (size_t index = 0; index < members_->topologyNames.size(); ++index) {
    if (!EqualsNoCase(members_->topologyNames[index], qualified)) continue;
    RETURN_IF_FAILED(OpenTopology(index));
    const ITopologyPtr& found = members_->topologies[index].object;
    // A deleted topology does not end the search, since a later entry may have the same name and
    // still be live.
    if (!IsMemberDeleted(found)) return Answer(topology, found);
  }
  return NoSuchTopology();
}

// The count is that of storage. A fetch that fails is the answer, not a short count; only a
// workspace without the topology table has none.
HRESULT FdbDataset::get_TopologyCount(int32_t* count) {
  if (!count) return E_POINTER;
  *count = 0;
  RETURN_IF_FAILED(EnsureTopologies());
  // An empty list answers 0 without asking storage.
  if (members_->topologies.empty()) return S_OK;
  const IWorkspacePtr workspace(identity_.workspace);
  if (KivCatalogUtil::IsCatalogSchema(workspace)) {
    return GetChildDatasetCountByType(qeltDTTopology, count);
  }
  SystemTable topologies(workspace, c_tnTopologies);
  // Kept apart from *count, which stays 0 if the walk fails partway.
  int32_t counted = 0;
  const HRESULT walked =
      topologies.Select({topologies.Columns({c_fnTopologiesID}),
                         SqlEquals(topologies.Column(c_fnTopologiesDatasetID), identity_.id)},
                        [&](const SystemRow&) { ++counted; });
  if (walked == kErrorTableNotFound) return S_OK;
  RETURN_IF_FAILED(walked);
  return Answer(count, counted);
}

// Takes the number from the catalog and not from the lists in members_, so it does not depend on
// what this dataset has loaded.
HRESULT FdbDataset::GetChildDatasetCountByType(qeltDatasetType type, int32_t* count) {
  ICatalogQueryPtr catalog;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(IWorkspacePtr(identity_.workspace), &catalog));
  CatalogItems children;
  RETURN_IF_FAILED(catalog->GetChildItems(identity_.catalogId, &children));
  const GUID itemType = KivCatalogUtil::CatalogTypeGUID(type);
  int32_t counted = 0;
  for (const ICatalogItemPtr& child : children) {
    if (ValueOf(child, &ICatalogItem::get_Type) == itemType) ++counted;
  }
  return Answer(count, counted);
}

// Answers -1 for an id that is not listed, which callers must test before casting the result to
// size_t. It reads the records alone and opens nothing.
int32_t FdbDataset::GetTopologyIndex(int32_t datasetId) const {
  for (size_t index = 0; index < members_->topologies.size(); ++index) {
    if (members_->topologies[index].properties.datasetId == datasetId) {
      return static_cast<int32_t>(index);
    }
  }
  return -1;
}

// ---- ITopologyContainerImpl ---------------------------------------------------------------------

HRESULT FdbDataset::AlterTopologyRecord(int32_t datasetId,
                                        const std::function<void(TopologyProperties&)>& alter) {
  const int32_t index = GetTopologyIndex(datasetId);
  if (index < 0) {
    return FdaCoreUtil::ChainError(kErrorTopologyNotInDataset, ITopologyContainerImpl::kId);
  }
  // Changes the record in members_ and nothing else: neither storage nor an open topology object
  // is told here.
  alter(members_->topologies[static_cast<size_t>(index)].properties);
  return S_OK;
}

HRESULT FdbDataset::AlterClusterTolerance(int32_t datasetId, double tolerance) {
  return AlterTopologyRecord(
      datasetId, [tolerance](TopologyProperties& record) { record.clusterTolerance = tolerance; });
}

HRESULT FdbDataset::AlterZClusterTolerance(int32_t datasetId, double tolerance) {
  return AlterTopologyRecord(
      datasetId, [tolerance](TopologyProperties& record) { record.zClusterTolerance = tolerance; });
}

HRESULT FdbDataset::AlterMaximumGeneratedErrorCount(int32_t datasetId, int32_t count) {
  return AlterTopologyRecord(datasetId, [count](TopologyProperties& record) {
    record.maximumGeneratedErrorCount = count;
  });
}

HRESULT FdbDataset::AlterTrustedArea(int32_t datasetId, IPolygon* area) {
  return AlterTopologyRecord(datasetId,
                             [area](TopologyProperties& record) { record.trustedArea = area; });
}

// Searches from the end and renames one entry, the last that matches; S_FALSE means that none did.
// The new name should be fully qualified, as get_TopologyByName compares the listed names with a
// qualified one.
HRESULT FdbDataset::RenameTopology(TextView oldName, TextView newName) {
  for (size_t index = members_->topologyNames.size(); index-- > 0;) {
    if (!EqualsNoCase(members_->topologyNames[index], oldName)) continue;
    members_->topologyNames[index] = newName;
    return S_OK;
  }
  return S_FALSE;
}

// Lists a topology that already has its object, so a lookup finds it without running Init. The
// record and the name go in as a pair, which keeps one index valid for both lists.
HRESULT FdbDataset::AddInMemTopologyRecord(ITopology* topology, TextView name,
                                           const TopologyProperties& properties) {
  members_->topologies.push_back({.properties = properties});
  KeepMemberObject(members_->topologies.back().object, ITopologyPtr(topology));
  members_->topologyNames.emplace_back(name);
  return S_OK;
}

// A fabric before version 4 keeps the dirty areas of its topology itself.
HRESULT FdbDataset::CheckParcelFabricVersionForDirtyAreaManager(VARIANT_BOOL* manages,
                                                                IDETopology* element) {
  if (!element || !manages) return E_INVALIDARG;
  int32_t fabricId = -1;
  if (const IDETopologyImplPtr ids{element})
    RETURN_IF_FAILED(ids->get_ControllerDatasetID(&fabricId));
  // A negative id means that no controlling dataset was given, and the caller's preset answer
  // stands.
  if (fabricId < 0) return S_OK;
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(IWorkspacePtr(identity_.workspace), &search));
  ICatalogItemPtr item;
  RETURN_IF_FAILED(search->GetItemByDatasetID(fabricId, &item));
  IUnknownPtr definition;
  // Once a controller id is given, its definition must be readable. A missing item is therefore an
  // error here, though DirtyAreasManagedFor accepts one for the topology itself.
  if (!item || FAILED(item->get_Definition(&definition)) || !definition) {
    return FdaCoreUtil::ChainError(kErrorItemDefinitionUnreadable, ICatalogSearch::kId);
  }
  const IDEParcelFabricPtr fabric(definition);
  // With fabricId 12, a fabric whose DSID is 12 and whose version is 3 gives VARIANT_FALSE.
  // Version 4, another DSID, or a definition that is no parcel fabric leaves the answer as it was.
  if (fabric && ValueOf(IDEDatasetPtr(definition), &IDEDataset::get_DSID, -1) == fabricId &&
      ValueOf(fabric, &IDEParcelFabric::get_Version, 0) < 4) {
    *manages = VARIANT_FALSE;
  }
  return S_OK;
}

}  // namespace morvath
