#include "morvath/catalog/items/item_lookups.h"

#include <algorithm>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_types.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/controller_elements.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/relationship_class_element.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/names/catalog_columns.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/storage_kinds.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::KivCatalogUtil {
namespace {

constexpr GUID kNetworkTypes[] = {kGeometricNetworkItemType, kNetworkDatasetItemType,
                                  kUtilityNetworkItemType, kTraceNetworkItemType};

String DisplayNameOf(ICatalogItem* item) { return TextOf(item, &ICatalogItem::get_DisplayName); }

template <class Element>
HRESULT RaiseToLargestID(ICatalogSearch& catalog, const GUID& itemType,
                         HRESULT (Element::*getId)(int32_t*), int32_t& largest) {
  CatalogItems items;
  RETURN_IF_FAILED(catalog.GetItemsByType(itemType, &items));
  for (const auto& item : items) {
    ComPtr<Element> definition;
    RETURN_IF_FAILED(ReadDefinition(item, &definition));
    largest = std::max(largest, ValueOf(definition, getId));
  }
  return S_OK;
}

/// Null when none of that name and type is open.
IDatasetImplPtr FindOpenDataset(IWorkspace* workspace, const GUID& itemType, TextView name) {
  const ItemType* type = FindItemType(itemType);
  if (itemType == kFeatureDatasetItemType) {
    IFeatureDatasetPtr dataset;
    if (const IFeatureWorkspaceImplPtr open{workspace}) open->FindFeatureDataset(name, &dataset);
    return IDatasetImplPtr(dataset);
  }
  if (itemType == kAbstractTableItemType || (type && type->parent == kAbstractTableItemType)) {
    ITablePtr table;
    if (const IVornastWorkspaceImplPtr open{workspace}) open->FindOpenTable(name, &table);

    // A table that is open but not registered has no item.
    const IDatasetImplPtr dataset(table);
    if (ValueOf(dataset, &IDatasetImpl::get_CatalogID) != GUID_NULL) return dataset;
  }
  return nullptr;
}

HRESULT GetOpenDatasetIDs(IDatasetImpl& dataset, int32_t* datasetId, GUID* itemId,
                          int32_t* featureDatasetId) {
  if (datasetId) RETURN_IF_FAILED(dataset.get_ID(datasetId));
  if (itemId) RETURN_IF_FAILED(dataset.get_CatalogID(itemId));
  if (featureDatasetId) {
    const auto parent = ObjectOf(IFeatureClassPtr(&dataset), &IFeatureClass::get_FeatureDataset);
    *featureDatasetId = ValueOf(IDatasetImplPtr(parent), &IDatasetImpl::get_ID, -1);
  }
  return S_OK;
}

HRESULT PassesFilters(ICatalogItem* item, const String* originName, bool withTableOnly,
                      bool& passes) {
  IDERelationshipClassPtr definition;
  RETURN_IF_FAILED(ReadDefinition(item, &definition));
  std::vector<String> origins;
  RETURN_IF_FAILED(
      ReadAll(ObjectOf(definition, &IDERelationshipClass::get_OriginClassNames), origins));

  const auto isOrigin = [&](const String& name) { return EqualsNoCase(name, *originName); };
  const bool hasTable =
      FlagOf(definition, &IDERelationshipClass::get_IsAttributed) ||
      ValueOf(definition, &IDERelationshipClass::get_Cardinality) == qeltRelCardinalityManyToMany;
  passes = (!originName || std::ranges::any_of(origins, isOrigin)) && (!withTableOnly || hasTable);
  return S_OK;
}

}  // namespace

HRESULT GetMaxDatasetID(IWorkspace* workspace, int32_t* id) {
  RETURN_IF_FAILED(Answer(id, -1));
  SystemTable items(workspace, c_tnCatalogItems);
  const String isLargest = Format(u"%s = (SELECT MAX(%s) FROM %s)", c_fnCatalogItemsObjectID,
                                  c_fnCatalogItemsObjectID, items.Name());
  return items.Select({{c_fnCatalogItemsObjectID}, isLargest},
                      [&](const SystemRow& row) { *id = row.Int(c_fnCatalogItemsObjectID); });
}

HRESULT GetMaxTopologyID(IWorkspace* workspace, int32_t* id) {
  RETURN_IF_FAILED(ClearOut(id));
  ICatalogSearchPtr catalog;
  RETURN_IF_FAILED(GetCatalog(workspace, &catalog));
  return RaiseToLargestID(*catalog, kTopologyItemType, &IDETopologyImpl::get_TopologyID, *id);
}

HRESULT GetMaxLogicalNetworkID(IWorkspace* workspace, int32_t* id) {
  RETURN_IF_FAILED(ClearOut(id));
  ICatalogSearchPtr catalog;
  RETURN_IF_FAILED(GetCatalog(workspace, &catalog));
  for (const GUID& type : {kGeometricNetworkItemType, kNetworkDatasetItemType}) {
    RETURN_IF_FAILED(
        RaiseToLargestID(*catalog, type, &IDELogicalNetwork::get_LogicalNetworkID, *id));
  }
  for (const GUID& type : {kUtilityNetworkItemType, kTraceNetworkItemType}) {
    RETURN_IF_FAILED(RaiseToLargestID(*catalog, type, &IDEDataset::get_DSID, *id));
  }
  return S_OK;
}

HRESULT GetLogicalNetworkID(IWorkspace* workspace, TextView name, int32_t* id) {
  RETURN_IF_FAILED(Answer(id, -1));
  ICatalogSearchPtr catalog;
  RETURN_IF_FAILED(GetCatalog(workspace, &catalog));
  for (const GUID& type : kNetworkTypes) {
    ICatalogItemPtr item;
    RETURN_IF_FAILED(FalseIfNotFound(catalog->GetItemByPhysicalName(type, name, &item)));
    if (!item) continue;

    IDEDatasetPtr definition;
    RETURN_IF_FAILED(ReadDefinition(item, &definition));
    const IDELogicalNetworkPtr network(definition);
    return network ? network->get_LogicalNetworkID(id) : definition->get_DSID(id);
  }
  return S_FALSE;
}

HRESULT DatasetExists(IWorkspace* workspace, const GUID& itemType, TextView name,
                      VARIANT_BOOL* exists, GUID* foundType) {
  ClearOut(exists, foundType);
  if (const IDatasetPtr open{FindOpenDataset(workspace, itemType, name)}) {
    if (foundType) *foundType = CatalogTypeGUID(open.Get());
  } else {
    ICatalogQueryPtr catalog;
    RETURN_IF_FAILED(GetCatalog(workspace, &catalog));
    const HRESULT found = catalog->GetItemIDs(itemType, name, nullptr, nullptr, foundType);
    if (found != S_OK) return FalseIfNotFound(found);
  }
  if (exists) *exists = VARIANT_TRUE;
  return S_OK;
}

HRESULT GetDatasetID(IWorkspace* workspace, TextView name, const GUID& itemType,
                     int32_t* featureDatasetId, int32_t* datasetId) {
  return GetDatasetIDs(workspace, itemType, name, datasetId, nullptr, featureDatasetId);
}

HRESULT GetDatasetIDs(IWorkspace* workspace, const GUID& itemType, TextView name,
                      int32_t* datasetId, GUID* itemId, int32_t* featureDatasetId) {
  if (const IDatasetImplPtr open = FindOpenDataset(workspace, itemType, name)) {
    return GetOpenDatasetIDs(*open, datasetId, itemId, featureDatasetId);
  }

  ICatalogQueryPtr catalog;
  RETURN_IF_FAILED(GetCatalog(workspace, &catalog));
  GUID id{};
  const HRESULT found = catalog->GetItemIDs(itemType, name, datasetId, &id, nullptr);
  if (found != S_OK) return FalseIfNotFound(found);
  if (itemId) *itemId = id;
  if (!featureDatasetId) return S_OK;

  std::vector<int32_t> parents;
  RETURN_IF_FAILED(catalog->GetRelatedDatasetIDs(id, qeltWIRRDestination,
                                                 kDatasetInFeatureDatasetRelationship,
                                                 &kFeatureDatasetItemType, &parents));
  return Answer(featureDatasetId, parents.empty() ? -1 : parents.front());
}

HRESULT GetDatasetNameFromID(IWorkspace* workspace, int32_t datasetId, BSTR* name) {
  RETURN_IF_FAILED(ClearOut(name));
  ICatalogSearchPtr catalog;
  RETURN_IF_FAILED(GetCatalog(workspace, &catalog));
  ICatalogItemPtr item;
  RETURN_IF_FAILED(FalseIfNotFound(catalog->GetItemByDatasetID(datasetId, &item)));
  return item ? item->get_DisplayName(name) : S_FALSE;
}

HRESULT GetParentFeatureDataset(IWorkspace* workspace, qeltDatasetType type, TextView name,
                                BSTR* featureDatasetName) {
  RETURN_IF_FAILED(ClearOut(featureDatasetName));
  if (name.empty()) return E_INVALIDARG;

  if (const IStorageWorkspaceImplPtr storage{workspace}) {
    const HRESULT found = storage->GetParentDatasetName(name, type, featureDatasetName);
    if (SUCCEEDED(found)) return found;
  } else {
    const IVornastWorkspaceImplPtr datasets(workspace);
    if (datasets &&
        datasets->FindDatasetInOpenFeatureDataset(name, type, featureDatasetName) == S_OK) {
      return S_OK;
    }
    const IFeatureWorkspaceImplPtr tables(workspace);
    ITablePtr table;
    const bool isClass = type == qeltDTFeatureClass || type == qeltDTTable;
    if (isClass && tables && tables->FindTable(name, &table) == S_OK) return S_FALSE;
  }

  ICatalogQueryPtr catalog;
  RETURN_IF_FAILED(GetCatalog(workspace, &catalog));
  return catalog->GetContainerName(name, CatalogTypeGUID(type),
                                   kDatasetInFeatureDatasetRelationship, featureDatasetName);
}

HRESULT GetRelationshipClassNames(IWorkspace* workspace, const GUID& classItemId, bool originOnly,
                                  bool withTableOnly, std::vector<String>& names) {
  ICatalogSearchPtr catalog;
  RETURN_IF_FAILED(GetCatalog(workspace, &catalog));
  CatalogItems related;
  RETURN_IF_FAILED(catalog->GetRelatedItems(
      classItemId, qeltWIRROrigin, kDatasetsRelatedThroughRelationship, nullptr, &related));
  ICatalogItemPtr classItem;
  if (originOnly) RETURN_IF_FAILED(catalog->GetItemByUUID(classItemId, &classItem));
  const String className = TextOf(classItem, &ICatalogItem::get_PhysicalName);

  for (const auto& item : related) {
    bool passes = true;
    if (originOnly || withTableOnly) {
      RETURN_IF_FAILED(
          PassesFilters(item, originOnly ? &className : nullptr, withTableOnly, passes));
    }
    if (passes) names.push_back(DisplayNameOf(item));
  }
  return S_OK;
}

HRESULT GetObjectClassesInfo(IWorkspace* workspace, std::vector<String>& names,
                             std::vector<String>& modelNames, std::vector<int32_t>& datasetIds) {
  ICatalogSearchPtr catalog;
  RETURN_IF_FAILED(GetCatalog(workspace, &catalog));
  CatalogItems items;
  RETURN_IF_FAILED(catalog->GetItemsByType(kAbstractTableItemType, &items));
  for (const auto& item : items) {
    const IDEKivTablePtr definition(ObjectOf(item, &ICatalogItem::get_Definition));
    names.push_back(DisplayNameOf(item));
    modelNames.push_back(TextOf(definition, &IDEKivTable::get_ModelName));
    datasetIds.push_back(ValueOf(item, &ICatalogItem::get_DatasetID, -1));
  }
  return S_OK;
}

HRESULT GetFeatureClassesInfo(IWorkspace* workspace, std::vector<String>& names) {
  ICatalogQueryPtr catalog;
  RETURN_IF_FAILED(GetCatalog(workspace, &catalog));
  const String hasShapes =
      Format(u"%s IN ('%s','%s','%s')", c_fnCatalogItemsType, kFeatureClassItemType,
             kRasterCatalogItemType, kRasterDatasetItemType);
  CatalogItems items;
  RETURN_IF_FAILED(catalog->SearchAllItems(MakeQueryFilter(hasShapes), &items));
  for (const auto& item : items) names.push_back(DisplayNameOf(item));
  return S_OK;
}

HRESULT AddKIVDatasets(IWorkspace* workspace, TextView featureDatasetName,
                       qeltWorkspaceItemType type, ILongArray** datasetIds, IStringArray** names) {
  RETURN_IF_FAILED(ClearOut(datasetIds, names));
  RETURN_IF_FAILED(CreateObject(kLongArrayClass, datasetIds));
  RETURN_IF_FAILED(CreateObject(kStringArrayClass, names));
  ICatalogSearchPtr catalog;
  RETURN_IF_FAILED(GetCatalog(workspace, &catalog));

  const IWorkspaceSchemaImplPtr schema(workspace);
  if (!schema) return E_NOINTERFACE;
  BString qualified;
  RETURN_IF_FAILED(schema->GetFullyQualifiedName(featureDatasetName, &qualified));
  ICatalogItemPtr parent;
  const HRESULT found = catalog->GetItemByPhysicalName(kFeatureDatasetItemType, qualified, &parent);
  if (found != S_OK) return FalseIfNotFound(found);

  const GUID itemType = CatalogTypeGUID(type);
  CatalogItems members;
  RETURN_IF_FAILED(catalog->GetRelatedItems(ValueOf(parent, &ICatalogItem::get_UUID),
                                            qeltWIRROrigin, kDatasetInFeatureDatasetRelationship,
                                            &itemType, &members));
  for (const auto& member : members) {
    RETURN_IF_FAILED((*datasetIds)->Add(ValueOf(member, &ICatalogItem::get_DatasetID, -1)));
    RETURN_IF_FAILED((*names)->Add(DisplayNameOf(member)));
  }
  return S_OK;
}

}  // namespace morvath::KivCatalogUtil
