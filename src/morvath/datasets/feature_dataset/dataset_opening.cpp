// Opening a feature dataset: its identity and the lists of its members, from the item catalog, from
// the older system tables, or over one table or query of its own.

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/per_kind/classes/class_lookups.h"
#include "morvath/catalog/per_kind/classes/feature_dataset_records.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/names/server_names.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/datasets/feature_dataset/dataset_members.h"
#include "morvath/datasets/feature_dataset/fdb_dataset.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/dataset_schema_caches.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/data_elements/controller_elements.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/enums/release_types.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/names/system_columns.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {
namespace {

// A definition that does not offer the version interface counts as supported, because the flag
// starts as true. A failing version query is returned as it is, without the dataset's name.
HRESULT CheckDefinitionIsSupported(IUnknown* definition, TextView name) {
  VARIANT_BOOL supported = VARIANT_TRUE;
  if (const IDEVersionSupportPtr versions{definition}) {
    RETURN_IF_FAILED(
        versions->IsSupportedAtVersion(qeltPallyxVersionCatalogDefinitions, &supported));
  }
  if (supported) return S_OK;
  return FdaCoreUtil::ChainError(
      kErrorIncompatibleClientVersion, IWorkspace2::kId,
      Format(u"dataset name: %s", KivCoreUtil::GetUnQualifiedNameForServer(name)));
}

HRESULT ReadItemDefinition(ICatalogItem& item, IUnknown** definition) {
  const HRESULT read = item.get_Definition(definition);
  // A failed read and a successful one that yields no object end in the same error, so callers may
  // use the definition without a null check.
  if (FAILED(read) || !*definition) {
    return FdaCoreUtil::ChainError(kErrorItemDefinitionUnreadable, IWorkspace2::kId);
  }
  return S_OK;
}

}  // namespace

// Chooses one of four ways to open: a query definition wins over everything else, then the item
// catalog, then the system tables, and last a single table of that name. Each way takes the shared
// schema lock as its final step, so an opening that fails earlier leaves no lock from here.
HRESULT FdbDataset::Open(TextView name, IQueryDef* queryDef) {
  identity_.name = name;
  if (queryDef) return OpenSingleTable(OpenFeatureQuery(queryDef));
  const IWorkspacePtr workspace(identity_.workspace);
  if (KivCatalogUtil::IsCatalogSchema(workspace)) {
    RETURN_IF_FAILED(OpenUsingCatalog(name));
    return LockSelf(qeltSharedSchemaLock, false);
  }
  // This call also fills in the id and srid that the later steps rely on. Anything but S_OK,
  // failures included, is taken to mean that the system tables do not list the name.
  if (KivCoreUtil::IsQELTDataset(workspace, name, &identity_.id, &identity_.srid) != S_OK) {
    return IsVornAst() ? E_FAIL : OpenSingleTable(OpenFeatureTable());
  }
  RETURN_IF_FAILED(InitializeDataset());
  // The classes and networks are looked up by the dataset id found above. The extent hint comes
  // after the member lists are filled.
  RETURN_IF_FAILED(OpenFeatureDataset());
  RETURN_IF_FAILED(InstantiateGeometricNetworks());
  RETURN_IF_FAILED(InstantiateTopologies());
  RETURN_IF_FAILED(SetExtentHint(identity_.spatialReference));
  return LockSelf(qeltSharedSchemaLock, false);
}

// The argument is the result of an opening that has already run, so the class is listed before the
// flag is set. The flag is set even when that opening failed.
HRESULT FdbDataset::OpenSingleTable(HRESULT opened) {
  identity_.singleTableDataset = true;
  RETURN_IF_FAILED(opened);
  return LockSelf(qeltSharedSchemaLock, false);
}

// Reads the dataset's own item first, because its definition supplies the spatial reference and
// the id, and its UUID is the key for finding the children. The children then fill the member
// lists without opening any member object.
HRESULT FdbDataset::OpenUsingCatalog(TextView name) {
  const IWorkspacePtr workspace(identity_.workspace);
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &search));
  ICatalogItemPtr item;
  const HRESULT found = search->GetItemByName(kFeatureDatasetItemType, name, &item);
  // A search may succeed and still give no item; that case is reported as kErrorItemNotFound,
  // while a real failure keeps its own code.
  if (FAILED(found) || !item) {
    return FdaCoreUtil::ChainError(FAILED(found) ? found : kErrorItemNotFound, IFeatureDataset::kId,
                                   KivCoreUtil::GetUnQualifiedNameForServer(name));
  }
  IUnknownPtr definition;
  RETURN_IF_FAILED(ReadItemDefinition(*item, &definition));
  identity_.catalogDefinition = IDataElementPtr(definition);
  // The version check precedes any use of the definition's contents, so an unsupported one stops
  // the opening before a spatial reference is registered.
  RETURN_IF_FAILED(CheckDefinitionIsSupported(definition, name));

  RETURN_IF_FAILED(RegisterSpatialReference(
      ObjectOf(IDEGeoDatasetPtr(definition), &IDEGeoDataset::get_SpatialReference)));
  // A definition that gives no id leaves -1, the same value as in a fresh identity.
  identity_.id = ValueOf(IDEDatasetPtr(definition), &IDEDataset::get_DSID, -1);
  identity_.catalogId = ValueOf(item, &ICatalogItem::get_UUID);

  const ICatalogQueryPtr query(search);
  if (!query) return E_NOINTERFACE;
  CatalogItems children;
  RETURN_IF_FAILED(query->GetChildItems(identity_.catalogId, &children));
  for (const ICatalogItemPtr& child : children) RETURN_IF_FAILED(ListCatalogChild(*child));
  // The loop above has already listed the topologies, so they are marked as done.
  members_->topologiesInstantiated = true;
  return SetExtentHint(identity_.spatialReference);
}

// Registers the stored reference to get its srid, then reads the reference back under that srid.
// The dataset keeps the workspace's object rather than the one from the definition, which serves
// only when the read succeeds with a null result.
HRESULT FdbDataset::RegisterSpatialReference(ISpatialReference* stored) {
  const IFeatureWorkspaceImplPtr registry(identity_.workspace);
  if (!registry) return E_NOINTERFACE;
  if (!stored) return E_UNEXPECTED;
  RETURN_IF_FAILED(registry->CreateSpatialReference(stored, &identity_.srid));
  ISpatialReferencePtr canonical;
  RETURN_IF_FAILED(registry->ReadSpatialReference(identity_.srid, &canonical));
  identity_.spatialReference = canonical ? canonical : ISpatialReferencePtr(stored);
  return S_OK;
}

// Sorts a child by its item type into the matching lists. A child of another type is passed over
// and still gives S_OK, so it does not stop the opening.
HRESULT FdbDataset::ListCatalogChild(ICatalogItem& child) {
  const GUID type = ValueOf(&child, &ICatalogItem::get_Type);
  const String name = TextOf(&child, &ICatalogItem::get_Name);
  const int32_t datasetId = ValueOf(&child, &ICatalogItem::get_DatasetID, -1);
  const GUID catalogId = ValueOf(&child, &ICatalogItem::get_UUID);
  if (type == kFeatureClassItemType) {
    members_->AddClass(name, datasetId);
  } else if (type == kGeometricNetworkItemType) {
    members_->AddNetwork(name, datasetId, catalogId);
  } else if (type == kTopologyItemType) {
    IUnknownPtr definition;
    // The result is not examined here: without a definition the topology pointer is null, and
    // E_UNEXPECTED ends the opening of the whole dataset.
    child.get_Definition(&definition);
    const IDETopologyPtr topology(definition);
    if (!topology) return E_UNEXPECTED;
    members_->topologies.push_back(
        {.properties = {
             .datasetId = datasetId,
             .catalogId = catalogId,
             .topologyId =
                 ValueOf(IDETopologyImplPtr(topology), &IDETopologyImpl::get_TopologyID, -1),
             .clusterTolerance = ValueOf(topology, &IDETopology::get_ClusterTolerance),
             .zClusterTolerance = ValueOf(topology, &IDETopology::get_ZClusterTolerance),
             .maximumGeneratedErrorCount =
                 ValueOf(topology, &IDETopology::get_MaxGeneratedErrorCount, -1),
         }});
    // The name goes in right after the entry, so that both lists keep the same length and
    // positions.
    members_->topologyNames.push_back(name);
  }
  return S_OK;
}

HRESULT FdbDataset::OpenFeatureDataset() {
  StringArray names;
  BaseArray<int32_t> ids;
  RETURN_IF_FAILED(KivCoreUtil::GetFeatureClassNames(IWorkspacePtr(identity_.workspace),
                                                     identity_.id, &names, &ids));
  // Names and ids belong together by position. Should one array be longer, its surplus is ignored.
  for (size_t index = 0; index < names.size() && index < ids.size(); ++index) {
    members_->AddClass(names[index], ids[index]);
  }
  return S_OK;
}

// Prefers the workspace's schema cache and queries the system table only when there is no such
// cache. Both ways add the networks unopened and with an empty catalog id, since these tables are
// read outside the item catalog.
HRESULT FdbDataset::InstantiateGeometricNetworks() {
  if (const auto cache = SchemaCacheOf<IGeometricNetworksSchemaCacheImpl>(
          IWorkspacePtr(identity_.workspace), qeltSystemTableGeomNetworks)) {
    return InstantiateGeometricNetworksUsingSchemaCache(*cache);
  }
  SystemTable networks(IWorkspacePtr(identity_.workspace), c_tnGeomNetworks);
  std::vector<String> names;
  std::vector<int32_t> ids;
  const HRESULT listed =
      networks.ListNames(SqlEquals(c_fnGeomNetworksDatasetID, identity_.id), names, &ids);
  // A workspace without this table simply has no geometric networks. Other failures still stop the
  // opening.
  if (listed == kErrorTableNotFound) return S_OK;
  RETURN_IF_FAILED(listed);
  for (size_t index = 0; index < names.size() && index < ids.size(); ++index) {
    members_->AddNetwork(names[index], ids[index], GUID{});
  }
  return S_OK;
}

HRESULT FdbDataset::InstantiateGeometricNetworksUsingSchemaCache(
    IGeometricNetworksSchemaCacheImpl& cache) {
  ICursorPtr rows;
  RETURN_IF_FAILED(cache.GetRowsOfDataset(identity_.id, &rows));
  if (!rows) return S_OK;
  int32_t idColumn = -1;
  // The column is looked up once for all rows. A successful lookup can still leave a negative
  // index, which must not reach get_Value.
  RETURN_IF_FAILED(rows->FindField(c_fnGeomNetworksID, &idColumn));
  if (idColumn < 0) return kErrorFieldNotFound;
  return ForEachRow(rows, [&](IRow* row) -> HRESULT {
    Variant id;
    RETURN_IF_FAILED(row->get_Value(idColumn, &id));
    BString name;
    // The row is used for the id alone; the name comes from the cache by that id. A failure here
    // ends the walk, and the networks added before it stay listed.
    RETURN_IF_FAILED(cache.GetNameByID(id.AsInt32(-1), &name));
    members_->AddNetwork(name, id.AsInt32(-1), GUID{});
    return S_OK;
  });
}

HRESULT FdbDataset::OpenFeatureTable() {
  IObjectClassPtr made;
  RETURN_IF_FAILED(CreateClassByName(identity_.name, VARIANT_FALSE, &made));
  return AdoptSingleClass(made);
}

HRESULT FdbDataset::OpenFeatureQuery(IQueryDef* queryDef) {
  IObjectClassPtr made;
  RETURN_IF_FAILED(CreateClassFromQueryDef(identity_.name, queryDef, &made));
  return AdoptSingleClass(made);
}

HRESULT FdbDataset::AdoptSingleClass(IObjectClassPtr& made) {
  // A table or query can open as an object class without being a feature class. Such an object is
  // given up and nothing is listed.
  if (!IFeatureClassPtr(made)) {
    GiveUpClassObject(made);
    return E_FAIL;
  }
  // Such a class has no id here: it is found by name only.
  members_->AddClass(identity_.name, std::nullopt);
  // The object goes into the slot that AddClass has just appended, so the two calls cannot change
  // places.
  KeepClassObject(members_->classes.back().object, made);
  return S_OK;
}

// Gives a geographic coordinate system the dataset's extent as a hint. Another kind of reference,
// a null one, or a missing or empty extent needs no hint and counts as success, so a new dataset
// without features still opens.
HRESULT FdbDataset::SetExtentHint(ISpatialReference* spatialReference) {
  const IGeographicCoordinateSystemPtr geographic(spatialReference);
  if (!geographic) return S_OK;
  IEnvelopePtr extent;
  // A failure to read the extent is passed on, and in Open it prevents the lock and so the
  // opening.
  RETURN_IF_FAILED(get_Extent(&extent));
  if (!extent || FlagOf(extent, &IEnvelope::get_IsEmpty)) return S_OK;
  WKSEnvelope bounds{};
  RETURN_IF_FAILED(extent->QueryWKSCoords(&bounds));
  return geographic->PutExtentHint(bounds);
}

}  // namespace morvath
