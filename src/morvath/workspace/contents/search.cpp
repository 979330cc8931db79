// Finding workspace items, and converting between them, data elements and datasets.

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_paths.h"
#include "morvath/catalog/items/item_types.h"
#include "morvath/catalog/items/workspace_items.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/queries/sql_literals.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/catalog/workspace_item.h"
#include "morvath/model/class_ids/extensions.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/names/catalog_columns.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/networks/geometric_network.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/topology/topology.h"
#include "morvath/model/values/uid.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {
namespace {

/// The first item whose path is `path`; S_FALSE, with null, when there is none.
HRESULT FindItemByPath(IWorkspace* workspace, TextView path, ICatalogItemPtr& item) {
  // Resetting `item` before the first call that can fail means a caller that reuses its pointer is
  // not left with the result of an earlier lookup.
  item = nullptr;
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &search));
  CatalogItems found;
  RETURN_IF_FAILED(search->SearchItems(
      MakeQueryFilter(String(c_fnCatalogItemsPath) + u" = " + StringLiteral(path)), &found));
  // S_FALSE is a success code, so RETURN_IF_FAILED lets it through. Callers have to compare the
  // result with S_OK before they use `item`. A null first entry counts as no match.
  if (found.empty() || !found.front()) return S_FALSE;
  item = found.front();
  return S_OK;
}

/// An item's definition; a definition that can't be read is kErrorItemDefinitionUnreadable, and
/// one that is not there says so against `iid`.
template <class Item>
HRESULT ReadItemDefinition(Item* item, const GUID& iid, IUnknownPtr& definition) {
  definition = nullptr;
  // The catalog's own failure code is dropped here and replaced, so callers test one code whether
  // the read failed or gave nothing. Being a template, this serves catalog items and workspace
  // items alike, since `get_Definition` is all it needs.
  if (FAILED(item->get_Definition(&definition))) return kErrorItemDefinitionUnreadable;
  return definition ? S_OK : FdaCoreUtil::ChainError(kErrorItemDefinitionUnreadable, iid);
}

/// The catalog's role of the item in a relationship: origin, destination or either.
qeltWorkspaceItemRelationshipRole CatalogRole(qeltWorkspaceItemRelationshipRole role) {
  // A role value outside the enumeration also ends up as qeltWIRRAny, so a bad role widens the
  // search and is not reported.
  return role == qeltWIRROrigin || role == qeltWIRRDestination ? role : qeltWIRRAny;
}

/// Converts the catalog's items in their order. With `skipUnconvertible`, items of a kind that has
/// no workspace item are left out.
HRESULT CollectWorkspaceItems(const CatalogItems& found, bool skipUnconvertible,
                              IEnumWorkspaceItem** items) {
  IWorkspaceItemsEditPtr collection;
  RETURN_IF_FAILED(CreateObject(kWorkspaceItemCollectionClass, &collection));
  for (const ICatalogItemPtr& item : found) {
    IWorkspaceItemPtr converted;
    const HRESULT made = KivCatalogUtil::WorkspaceItemFromCatalogItem(item, &converted);
    // The skip applies to kErrorNotSupported alone. Another failure ends the conversion, and the
    // items collected so far are released with `collection`.
    if (skipUnconvertible && made == kErrorNotSupported) continue;
    RETURN_IF_FAILED(made);
    RETURN_IF_FAILED(collection->Add(converted));
  }
  // The collection was filled through its edit interface and is handed out through its enumeration
  // interface. An empty `found` also gets here, so a search without matches gives a collection
  // with nothing in it.
  return Answer(items, IEnumWorkspaceItemPtr(collection));
}

/// The name of the feature dataset that holds what the catalog path leads to.
String ContainerNameOf(TextView catalogPath) {
  // The path is split twice, since the container is the last part of the parent path. For
  // \Water\Water_Net the first split gives \Water and Water_Net, and the second gives Water, which
  // is returned.
  BString parentPath, itemName, grandparentPath, containerName;
  KivCatalogUtil::ParseCatalogPath(catalogPath, &parentPath, &itemName);
  KivCatalogUtil::ParseCatalogPath(parentPath, &grandparentPath, &containerName);
  return String(containerName);
}

/// Asks the extension for the dataset; null extensions give E_NOINTERFACE.
HRESULT OpenExtensionMember(IUnknown* extension, qeltDatasetType type, TextView name,
                            IDataset** dataset) {
  // Constructing the pointer queries the object for the interface, so an extension that holds no
  // datasets ends in the same E_NOINTERFACE as a null one.
  const IExtensionDatasetContainerPtr datasets(extension);
  if (!datasets) return E_NOINTERFACE;
  return datasets->get_DatasetByName(type, name, dataset);
}

}  // namespace

// ---- Items

HRESULT FdbWorkspace::GetWorkspaceItemByPath(TextView path, IWorkspaceItem** item) {
  RETURN_IF_FAILED(ClearOut(item));
  ICatalogItemPtr found;
  const HRESULT searched = FindItemByPath(this, path, found);
  // Passes on failures and S_FALSE alike. With S_FALSE the caller gets a success code and a null
  // item, so SUCCEEDED alone does not tell it that an item was found.
  if (searched != S_OK) return searched;
  return KivCatalogUtil::WorkspaceItemFromCatalogItem(found, item);
}

// Reads the definition from the catalog item itself and makes no workspace item on the way. A path
// without an item gives S_FALSE and a null definition, as in GetWorkspaceItemByPath.
HRESULT FdbWorkspace::GetWorkspaceItemDefinitionFromPath(TextView path, IGPValue** definition) {
  RETURN_IF_FAILED(ClearOut(definition));
  ICatalogItemPtr found;
  const HRESULT searched = FindItemByPath(this, path, found);
  if (searched != S_OK) return searched;
  IUnknownPtr stored;
  RETURN_IF_FAILED(ReadItemDefinition(found.Get(), IWorkspaceContentsHelper::kId, stored));
  return Answer(definition, IGPValuePtr(stored));
}

// Unlike the lookup by path, this has no S_FALSE case of its own: a failure that the catalog
// reports for the id goes to the caller unchanged.
HRESULT FdbWorkspace::GetWorkspaceItemByID(const GUID& id, IWorkspaceItem** item) {
  RETURN_IF_FAILED(ClearOut(item));
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(static_cast<IWorkspace*>(this), &search));
  ICatalogItemPtr found;
  RETURN_IF_FAILED(search->GetItemByUUID(id, &found));
  return KivCatalogUtil::WorkspaceItemFromCatalogItem(found, item);
}

// The filter goes to the catalog as it is, so its clause has to be written against the catalog's
// columns. Matches without a workspace item are dropped. If five items match and two of them can't
// be converted, the caller gets three and no error.
HRESULT FdbWorkspace::SearchWorkspaceItems(IQueryFilter* filter, IEnumWorkspaceItem** items) {
  RETURN_IF_FAILED(ClearOut(items));
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(static_cast<IWorkspace*>(this), &search));
  CatalogItems found;
  RETURN_IF_FAILED(search->SearchItems(filter, &found));
  return CollectWorkspaceItems(found, true, items);
}

// Here an item that can't be converted fails the whole call, where SearchWorkspaceItems would
// leave it out. The difference is the `false` passed to CollectWorkspaceItems.
HRESULT FdbWorkspace::GetWorkspaceItemsByType(qeltWorkspaceItemType type,
                                              IEnumWorkspaceItem** items) {
  RETURN_IF_FAILED(ClearOut(items));
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(static_cast<IWorkspace*>(this), &search));
  CatalogItems found;
  RETURN_IF_FAILED(search->GetItemsByType(KivCatalogUtil::CatalogTypeGUID(type), &found));
  return CollectWorkspaceItems(found, false, items);
}

HRESULT FdbWorkspace::GetRelatedWorkspaceItems(IWorkspaceItem* item,
                                               qeltWorkspaceItemRelationshipType type,
                                               qeltWorkspaceItemRelationshipRole role,
                                               IEnumWorkspaceItem** items) {
  RETURN_IF_FAILED(ClearOut(items));
  // The out pointer is cleared before this check, so even a call refused for a null item leaves
  // the caller with null.
  if (!item) return E_INVALIDARG;
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(static_cast<IWorkspace*>(this), &search));
  GUID id{};
  // The catalog is asked by id, so nothing else of `item` takes part in the search and the item
  // need not come from an earlier call on this object.
  RETURN_IF_FAILED(item->get_ID(&id));
  CatalogItems found;
  RETURN_IF_FAILED(search->GetRelatedItems(id, CatalogRole(role),
                                           KivCatalogUtil::CatalogTypeGUID(type), nullptr, &found));
  return CollectWorkspaceItems(found, false, items);
}

// ---- Conversions

HRESULT FdbWorkspace::GetDataElementFromDataset(IDataset* dataset, IDataElement** element) {
  // Neither argument is checked or cleared here; both are left to GetDataElementFromObject.
  return GetDataElementFromObject(dataset, nullptr, element);
}

// Finds the item by type and name together, without a path. A table and a topology that share a
// name are told apart by the type's GUID.
HRESULT FdbWorkspace::GetWorkspaceItemFromDataset(IDataset* dataset, IWorkspaceItem** item) {
  RETURN_IF_FAILED(ClearOut(item));
  if (!dataset) return E_INVALIDARG;
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(static_cast<IWorkspace*>(this), &search));
  ICatalogItemPtr found;
  RETURN_IF_FAILED(
      search->GetItemByName(KivCatalogUtil::CatalogTypeGUID(dataset), NameOf(dataset), &found));
  return KivCatalogUtil::WorkspaceItemFromCatalogItem(found, item);
}

// Goes from the path to the item, from the item to its stored definition, and from the definition
// to the open dataset. The last two stages are the conversions below, so a change to one of them
// changes this method too.
HRESULT FdbWorkspace::GetDatasetFromPath(TextView path, IDataset** dataset) {
  RETURN_IF_FAILED(ClearOut(dataset));
  IWorkspaceItemPtr item;
  const HRESULT found = GetWorkspaceItemByPath(path, &item);
  if (found != S_OK) return found;  // no item at that path has no dataset either
  return GetDatasetFromWorkspaceItem(item, dataset);
}

HRESULT FdbWorkspace::GetDatasetFromWorkspaceItem(IWorkspaceItem* item, IDataset** dataset) {
  RETURN_IF_FAILED(ClearOut(dataset));
  if (!item) return E_INVALIDARG;
  IUnknownPtr definition;
  RETURN_IF_FAILED(ReadItemDefinition(item, IWorkspaceContentsHelper::kId, definition));
  // A definition that is not a data element becomes a null pointer in this query, and the callee
  // then answers E_INVALIDARG.
  return GetDatasetFromDataElement(IDataElementPtr(definition), dataset);
}

HRESULT FdbWorkspace::GetDatasetFromDataElement(IDataElement* element, IDataset** dataset) {
  RETURN_IF_FAILED(ClearOut(dataset));
  if (!element) return E_INVALIDARG;
  const String name = NameOf(element);
  const String path = TextOf(element, &IDataElement::get_CatalogPath);
  // An element that doesn't offer IDEDataset keeps qeltDTAny and so falls to the default case,
  // where the extensions are asked.
  qeltDatasetType type = qeltDTAny;
  if (const IDEDatasetPtr described{element}) RETURN_IF_FAILED(described->get_DatasetType(&type));

  // Queries the opened object for IDataset. The parameter is generic because the cases below open
  // objects through different interfaces.
  const auto answer = [dataset](auto& opened) { return Answer(dataset, IDatasetPtr(opened)); };
  switch (type) {
    case qeltDTFeatureDataset: {
      IFeatureDatasetPtr opened;
      RETURN_IF_FAILED(OpenFeatureDataset(name, &opened));
      return answer(opened);
    }
    case qeltDTFeatureClass:
    // A feature class is opened as a table too. The caller gets an IDataset and can query it for
    // the feature class interfaces.
    case qeltDTTable: {
      ITablePtr opened;
      RETURN_IF_FAILED(OpenTable(name, &opened));
      return answer(opened);
    }
    // A network is reached through the feature dataset that holds it, so the element needs a
    // complete catalog path as well as a name. With the path \Water\Water_Net, Water is opened and
    // then asked for Water_Net.
    case qeltDTGeometricNetwork: {
      IFeatureDatasetPtr container;
      RETURN_IF_FAILED(OpenFeatureDataset(ContainerNameOf(path), &container));
      const INetworkCollectionPtr networks(container);
      if (!networks) return E_NOINTERFACE;
      IGeometricNetworkPtr opened;
      RETURN_IF_FAILED(networks->get_GeometricNetworkByName(name, &opened));
      return answer(opened);
    }
    case qeltDTTopology: {
      ITopologyPtr opened;
      RETURN_IF_FAILED(OpenTopology(name, &opened));
      return answer(opened);
    }
    case qeltDTRelationshipClass: {
      IRelationshipClassPtr opened;
      RETURN_IF_FAILED(OpenRelationshipClass(name, &opened));
      return answer(opened);
    }
    case qeltDTRasterDataset:
    case qeltDTRasterCatalog: {
      const IRasterWorkspacePtr rasters(static_cast<IWorkspace*>(this));
      if (!rasters) return E_NOINTERFACE;
      // The raster calls write straight to `dataset`, so their result needs no query through
      // `answer`.
      return type == qeltDTRasterDataset ? rasters->OpenRasterDataset(name, dataset)
                                         : rasters->OpenRasterCatalog(name, dataset);
    }
    // A toolbox is opened through a name object built from its name and type, so this case depends
    // on that name object knowing how to open itself.
    case qeltDTToolbox: {
      IDatasetNamePtr datasetName;
      RETURN_IF_FAILED(CreateDatasetNameByNameAndType({}, name, type, &datasetName));
      IUnknownPtr opened;
      RETURN_IF_FAILED(INamePtr(datasetName)->Open(&opened));
      return answer(opened);
    }
    // This type belongs to one known extension class, which is looked up by class id. There is no
    // second attempt through a feature dataset, as there is in the default case.
    case qeltDTExtension21: {
      const IUIDPtr classId = MakeUID(kExtension21Class);
      if (!classId) return E_OUTOFMEMORY;
      IWorkspaceExtensionPtr extension;
      RETURN_IF_FAILED(FindExtension(classId, &extension));
      return OpenExtensionMember(extension, type, name, dataset);
    }
    default:
      return GetExtensionDatasetFromElement(type, name, path, dataset);
  }
}

/// The workspace's extension for the type, else that of the feature dataset that holds it.
HRESULT FdbWorkspace::GetExtensionDatasetFromElement(qeltDatasetType type, TextView name,
                                                     TextView catalogPath, IDataset** dataset) {
  IWorkspaceExtensionPtr extension;
  // Failures of this first attempt are swallowed on purpose of the fallback: an extension that is
  // missing, fails or finds nothing leads to the feature dataset. The order of the tests matters,
  // as `extension` is checked before it is used and `*dataset` is read after the call succeeded.
  if (SUCCEEDED(get_ExtensionDatasetByType(type, VARIANT_FALSE, &extension)) && extension &&
      SUCCEEDED(OpenExtensionMember(extension, type, name, dataset)) && *dataset) {
    return S_OK;
  }
  // The first attempt may have written to the out pointer, so it is cleared before the second one.
  // From here on failures go back to the caller.
  RETURN_IF_FAILED(ClearOut(dataset));
  IFeatureDatasetPtr container;
  RETURN_IF_FAILED(OpenFeatureDataset(ContainerNameOf(catalogPath), &container));
  const IFeatureDatasetExtensionContainerPtr extensions(container);
  if (!extensions) return E_NOINTERFACE;
  IFeatureDatasetExtensionPtr datasetExtension;
  RETURN_IF_FAILED(extensions->FindExtension(type, &datasetExtension));
  return OpenExtensionMember(datasetExtension, type, name, dataset);
}

// The element serves to find the dataset, by type, name and, for contained kinds, catalog path. It
// is then the open dataset that is asked to delete itself.
HRESULT FdbWorkspace::DeleteDataset(IDataElement* element) {
  if (!element) return E_INVALIDARG;
  IDatasetPtr dataset;
  RETURN_IF_FAILED(GetDatasetFromDataElement(element, &dataset));
  return dataset->Delete();
}

}  // namespace morvath
