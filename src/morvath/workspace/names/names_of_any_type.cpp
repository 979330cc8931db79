// The datasets of any kind that have a name, at the top of the workspace or in a container.

#include <algorithm>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_paths.h"
#include "morvath/catalog/items/item_types.h"
#include "morvath/catalog/per_kind/object_names.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/extensions.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/naming/class_names.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/values/raster_value.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/workspace/extensions/workspace_extensions.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {
namespace {

constexpr GUID kNameReaderSource = IWorkspaceNameImpl::kId;

// How an item of a raster catalog may be written: the where clause may follow these.
constexpr TextView kRasterPrefix = u"Raster.";
constexpr TextView kIdPart = u".OBJECTID";
constexpr TextView kNamePart = u".Name";

/// The kinds of container, from the most to the least likely meant.
constexpr qeltDatasetType kContainerPriority[] = {
    qeltDTFeatureDataset, qeltDTRasterDataset, qeltDTRasterCatalog,
    qeltDTMosaicDataset,  qeltDTFeatureClass,  qeltDTToolbox,
};

HRESULT SearchCatalogByName(FdbWorkspace& workspace, TextView name, CatalogItems& items) {
  IQueryFilterPtr filter;
  RETURN_IF_FAILED(CreateObject(kQueryFilterClass, &filter));
  ICatalogQueryPtr catalog;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(&workspace, &catalog));
  BString where;
  RETURN_IF_FAILED(catalog->GetNameWhereClause(name, &where));
  RETURN_IF_FAILED(filter->put_WhereClause(where));
  const ICatalogSearchPtr search(catalog);
  if (!search) return E_NOINTERFACE;
  return search->SearchItems(filter, &items);
}

/// -1 for an item type that no kind of dataset has; nullopt for one that is refused.
std::optional<qeltDatasetType> KindOfItem(ICatalogItem* item) {
  GUID itemType{};
  if (FAILED(item->get_Type(&itemType))) return std::nullopt;
  qeltDatasetType type = static_cast<qeltDatasetType>(-1);
  if (FAILED(KivCatalogUtil::DatasetTypeFromCatalogType(itemType, type))) return std::nullopt;
  return type;
}

HRESULT MakeName(const GUID& nameClass, TextView name, IWorkspaceName* workspaceName,
                 IDatasetName** made) {
  IDatasetNamePtr created;
  RETURN_IF_FAILED(CreateObject(nameClass, &created));
  created->put_Name(name);
  created->putref_WorkspaceName(workspaceName);
  return Answer(made, created);
}

/// The leaf name of the parent of an item's catalog path.
String ParentLeafOf(ICatalogItem* item) {
  BString path, parentPath, leaf, grandParent, parentLeaf;
  item->get_Path(&path);
  KivCatalogUtil::ParseCatalogPath(path, &parentPath, &leaf);
  KivCatalogUtil::ParseCatalogPath(parentPath, &grandParent, &parentLeaf);
  return String(parentLeaf);
}

/// The part of a qualified name before its first backslash, unless it is a quoted name with a dot.
String WithoutSubPath(TextView name) {
  const size_t backslash = name.find(u'\\', 1);
  if (backslash == TextView::npos) return String(name);
  const bool quotedWithDot =
      name.find(u'.', 1) != TextView::npos && std::ranges::count(name, u'"') >= 2;
  return quotedWithDot ? String(name) : String(name.substr(0, backslash));
}

}  // namespace

HRESULT FdbWorkspace::GetDatasetNamesOfAnyType(TextView containerIn, TextView nameIn,
                                               IEnumName** names) {
  RETURN_IF_FAILED(ClearOut(names));
  String container(containerIn);
  String name(nameIn);
  if (name.empty()) {
    if (container.empty()) return S_FALSE;
    std::swap(name, container);
  }
  IEnumNameEditPtr list;
  if (FAILED(CreateObject(kNamesEnumeratorClass, &list))) return E_OUTOFMEMORY;
  INamePtr fullName;
  RETURN_IF_FAILED(get_FullName(&fullName));
  const IWorkspaceNamePtr workspaceName(fullName);
  VARIANT_BOOL inCatalog = VARIANT_FALSE;
  RETURN_IF_FAILED(get_CatalogSchemaSupported(&inCatalog));
  if (inCatalog) {
    ICatalogDatasetPtr catalog;
    RETURN_IF_FAILED(get_VornastCatalog(&catalog));
  }

  qeltDatasetType kind = qeltDTAny;
  if (!container.empty()) {
    HRESULT found = S_FALSE;
    if (inCatalog) {
      BString qualified;
      RETURN_IF_FAILED(GetFullyQualifiedName(container, &qualified));
      container = String(qualified);
      found = CatalogContainerKind(container, kind);
    } else {
      found = PerKindContainerKind(container, kind);
    }
    if (found != S_OK) return found;
  }

  const auto handOut = [&]() { return Answer(names, IEnumNamePtr(list)); };
  switch (kind) {
    case qeltDTMosaicDataset:
    case qeltDTRasterDataset:
    case qeltDTRasterCatalog:
    case qeltDTFeatureClass: {
      IDatasetNamePtr item;
      AddRasterItemName(kind, container, name, workspaceName, &item);
      if (!item) return S_OK;
      list->Add(item);
      return handOut();
    }
    case qeltDTToolbox:
      RETURN_IF_FAILED(GetDatasetNameFromWorkspaceExtension(
          kToolboxWorkspaceExtensionClass, kDEToolboxClass, name, container, list));
      return handOut();
    default:
      break;
  }
  RETURN_IF_FAILED(inCatalog ? AddCatalogNamesOfAnyType(container, name, list)
                             : AddPerKindNamesOfAnyType(container, name, workspaceName, list));
  return handOut();
}

HRESULT FdbWorkspace::CatalogContainerKind(TextView container, qeltDatasetType& kind) {
  CatalogItems items;
  RETURN_IF_FAILED(SearchCatalogByName(*this, container, items));
  if (items.empty()) return S_FALSE;
  std::vector<qeltDatasetType> present;
  for (ICatalogItem* item : items) {
    if (const auto type = KindOfItem(item)) present.push_back(*type);
  }
  for (const qeltDatasetType candidate : kContainerPriority) {
    if (std::ranges::count(present, candidate)) {
      kind = candidate;
      return S_OK;
    }
  }
  return S_FALSE;
}

HRESULT FdbWorkspace::PerKindContainerKind(TextView container, qeltDatasetType& kind) {
  BString stored;
  if (KivCoreUtil::GetKivObjectInfo(this, c_tnFeatureDatasets, {}, {}, {}, {}, container,
                                    &stored) == S_OK) {
    kind = qeltDTFeatureDataset;
    return S_OK;
  }
  VARIANT_BOOL exists = VARIANT_FALSE;
  for (const qeltDatasetType type : {qeltDTRasterDataset, qeltDTRasterCatalog}) {
    exists = VARIANT_FALSE;
    GetRasterDatasetNameExists(type, container, &exists);
    if (exists) return kind = type, S_OK;
  }
  if (GetTableOrFeatureClassNameExists(qeltDTFeatureClass, container, &exists) == S_OK && exists) {
    return kind = qeltDTFeatureClass, S_OK;
  }
  if (KivCoreUtil::GetKivObjectInfo(this, c_tnToolboxes, {}, {}, {}, {}, container, &stored) ==
      S_OK) {
    return kind = qeltDTToolbox, S_OK;
  }
  return S_FALSE;
}

HRESULT FdbWorkspace::AddCatalogNamesOfAnyType(TextView container, TextView nameIn,
                                               IEnumNameEdit* list) {
  BString qualified;
  RETURN_IF_FAILED(GetFullyQualifiedName(nameIn, &qualified));
  const String name = container.empty() ? String(qualified) : WithoutSubPath(qualified);

  CatalogItems items;
  RETURN_IF_FAILED(SearchCatalogByName(*this, name, items));
  std::vector<IDatasetNamePtr> found;
  for (ICatalogItem* item : items) {
    const auto type = KindOfItem(item);
    if (!type) continue;
    if (!container.empty()) {
      if (*type == qeltDTFeatureDataset) continue;
      const String parent = ParentLeafOf(item);
      if (parent.empty() || !EqualsNoCase(parent, container)) continue;
    }
    IDatasetNamePtr made;
    RETURN_IF_FAILED(CreateDatasetNameByNameAndType(container, name, *type, &made));
    if (!made) continue;
    if (const IFeatureClassNamePtr featureClass{made}) {
      featureClass->put_FeatureType(
          static_cast<qeltFeatureType>(ValueOf(item, &ICatalogItem::get_DatasetSubtype1)));
      featureClass->put_ShapeType(
          static_cast<qeltGeometryType>(ValueOf(item, &ICatalogItem::get_DatasetSubtype2)));
    }
    found.push_back(made);
  }
  std::ranges::stable_sort(found, [](const IDatasetNamePtr& a, const IDatasetNamePtr& b) {
    const auto typeA = ValueOf(a, &IDatasetName::get_Type);
    const auto typeB = ValueOf(b, &IDatasetName::get_Type);
    if (typeA != typeB) return typeA < typeB;
    return IdentityOf(a) < IdentityOf(b);
  });
  for (const IDatasetNamePtr& each : found) list->Add(each);

  if (!container.empty()) return S_OK;
  RETURN_IF_FAILED(GetDatasetNameFromWorkspaceExtension(kTopLevelNamesWorkspaceExtensionClass,
                                                        kDETopLevelDatasetClass, name, {}, list));
  if (!items.empty()) return S_OK;

  VARIANT_BOOL exists = VARIANT_FALSE, isFeatureClass = VARIANT_FALSE;
  RETURN_IF_FAILED(TableExists(name, &exists, &isFeatureClass));
  if (!exists) return S_OK;
  qeltDatasetType type = qeltDTFeatureClass;
  if (!isFeatureClass) {
    qeltDatasetType raster = qeltDTAny;
    VARIANT_BOOL isRaster = VARIANT_FALSE;
    RETURN_IF_FAILED(RasterExists(name, &raster, &isRaster));
    type = isRaster && raster == qeltDTRasterDataset ? qeltDTRasterDataset : qeltDTTable;
  }
  IDatasetNamePtr made;
  RETURN_IF_FAILED(CreateDatasetNameByNameAndType({}, name, type, &made));
  if (made) list->Add(made);
  return S_OK;
}

HRESULT FdbWorkspace::AddPerKindNamesOfAnyType(TextView container, TextView name,
                                               IWorkspaceName* workspaceName, IEnumNameEdit* list) {
  const auto create = [&](TextView parent, qeltDatasetType type) -> HRESULT {
    IDatasetNamePtr made;
    RETURN_IF_FAILED(CreateDatasetNameByNameAndType(parent, name, type, &made));
    if (made) list->Add(made);
    return S_OK;
  };
  const auto registered = [&](TextView table) {
    BString stored;
    return KivCoreUtil::GetKivObjectName(this, table, name, &stored);
  };
  const auto is = [&](qeltDatasetType type, auto probe) {
    VARIANT_BOOL exists = VARIANT_FALSE;
    (this->*probe)(type, name, &exists);
    return exists != VARIANT_FALSE;
  };

  if (!container.empty()) {
    // Only what lies in this feature dataset: a kind found elsewhere is not its child.
    const int32_t containerId = FeatureDatasetIdOf(container);
    // The stored name, found without regard to case, since the id is read by the exact one.
    const auto inContainer = [&](TextView table) {
      BString stored;
      int32_t datasetId = -1;
      return KivCoreUtil::GetKivObjectName(this, table, name, &stored) == S_OK &&
             KivCoreUtil::GetKivObjectFeatureDatasetID(this, table, stored, &datasetId) == S_OK &&
             containerId >= 0 && datasetId == containerId;
    };
    if (is(qeltDTFeatureClass, &FdbWorkspace::GetTableOrFeatureClassNameExists) &&
        inContainer(c_tnObjectClasses)) {
      RETURN_IF_FAILED(create(container, qeltDTFeatureClass));
    }
    static constexpr std::pair<TextView, qeltDatasetType> kMembers[] = {
        {c_tnGeomNetworks, qeltDTGeometricNetwork},
        {c_tnTopologies, qeltDTTopology},
        {c_tnRelationshipClasses, qeltDTRelationshipClass},
    };
    for (const auto& [table, type] : kMembers) {
      if (registered(table) == S_OK && inContainer(table))
        RETURN_IF_FAILED(create(container, type));
    }
    IDatasetNamePtr datasetName;
    RETURN_IF_FAILED(MakeName(kFeatureDatasetNameClass, container, workspaceName, &datasetName));
    return AddExtensionNames(name, datasetName, list);
  }

  const HRESULT dataset = registered(c_tnFeatureDatasets);
  if (FAILED(dataset)) return FdaCoreUtil::ChainError(dataset, kNameReaderSource);
  if (dataset == S_OK) RETURN_IF_FAILED(create({}, qeltDTFeatureDataset));
  if (is(qeltDTFeatureClass, &FdbWorkspace::GetTableOrFeatureClassNameExists)) {
    RETURN_IF_FAILED(create(container, qeltDTFeatureClass));
  } else if (is(qeltDTTable, &FdbWorkspace::GetTableOrFeatureClassNameExists)) {
    RETURN_IF_FAILED(create({}, qeltDTTable));
  }
  if (is(qeltDTRasterDataset, &FdbWorkspace::GetRasterDatasetNameExists)) {
    RETURN_IF_FAILED(create({}, qeltDTRasterDataset));
  }
  if (is(qeltDTRasterCatalog, &FdbWorkspace::GetRasterDatasetNameExists)) {
    RETURN_IF_FAILED(create({}, qeltDTRasterCatalog));
  }
  if (registered(c_tnRelationshipClasses) == S_OK) {
    RETURN_IF_FAILED(create(container, qeltDTRelationshipClass));
  }
  if (registered(c_tnToolboxes) == S_OK) RETURN_IF_FAILED(create(container, qeltDTToolbox));
  RETURN_IF_FAILED(GetDatasetNameFromWorkspaceExtension(kTopLevelNamesWorkspaceExtensionClass,
                                                        kDETopLevelDatasetClass, name, {}, list));
  return AddExtensionNames(name, nullptr, list);
}

int32_t FdbWorkspace::FeatureDatasetIdOf(TextView container) {
  int32_t id = -1;
  KivCoreUtil::GetKivObjectID(this, c_tnFeatureDatasets, container, &id);
  return id;
}

/// The names of that name that the dataset extensions hold, in `featureDataset` when it is not
/// null.
HRESULT FdbWorkspace::AddExtensionNames(TextView name, IDatasetName* featureDataset,
                                        IEnumNameEdit* list) {
  RETURN_IF_FAILED(extensions_->LoadDatasetExtensions(true));
  return extensions_->ForEachDatasetExtension<IWorkspaceExtension>(
      true, [&](IWorkspaceExtension* extension) -> HRESULT {
        IEnumDatasetNamePtr found;
        String wanted(name);
        if (featureDataset) {
          const IWorkspaceDatasetExtensionPtr datasets(extension);
          if (datasets) datasets->get_DatasetNamesIn(qeltDTAny, featureDataset, &found);
        } else {
          const IExtensionDatasetNamesPtr all(extension);
          if (all) all->get_AllDatasetNames(qeltDTAny, &found);
          BString qualified;
          if (const IWorkspaceSchemaImplPtr schema{extension};
              schema && SUCCEEDED(schema->GetFullyQualifiedName(name, &qualified))) {
            wanted = String(qualified);
          }
        }
        return ForEach(found, [&](IDatasetName* candidate) {
          if (EqualsNoCase(NameOf(candidate), wanted)) list->Add(candidate);
        });
      });
}

// ---- Items of raster containers

HRESULT FdbWorkspace::AddRasterItemName(qeltDatasetType kind, TextView container, TextView item,
                                        IWorkspaceName* workspaceName, IDatasetName** found) {
  if (kind == qeltDTMosaicDataset) {
    IDatasetNamePtr mosaic;
    RETURN_IF_FAILED(MakeName(kMosaicDatasetNameClass, container, workspaceName, &mosaic));
    GetRasterCatalogItemName(mosaic, item, found);
    if (*found) return S_OK;
    kind = qeltDTRasterDataset;
  }
  if (kind == qeltDTRasterDataset) {
    IDatasetNamePtr raster;
    RETURN_IF_FAILED(MakeName(kRasterDatasetNameClass, container, workspaceName, &raster));
    return GetRasterDatasetItemName(raster, item, found);
  }
  IDatasetNamePtr catalog;
  RETURN_IF_FAILED(MakeName(kRasterCatalogNameClass, container, workspaceName, &catalog));
  return GetRasterCatalogItemName(catalog, item, found);
}

HRESULT FdbWorkspace::GetRasterCatalogItemName(IDatasetName* container, TextView item,
                                               IDatasetName** found) {
  RETURN_IF_FAILED(ClearOut(found));
  const INamePtr opener(container);
  if (!opener) return E_NOINTERFACE;
  IUnknownPtr opened;
  RETURN_IF_FAILED(opener->Open(&opened));
  IFeatureClassPtr featureClass(opened);
  if (!featureClass) {
    if (const IRasterContainerPtr rasters{opened}) rasters->get_CatalogClass(&featureClass);
  }
  if (!featureClass) return E_NOINTERFACE;

  TextView text = item;
  const auto findNoCase = [&](TextView part) { return ToUpper(item).find(ToUpper(part)); };
  if (StartsWithNoCase(item, kRasterPrefix)) {
    text.remove_prefix(kRasterPrefix.size());
  } else if (const size_t at = findNoCase(kIdPart); at != String::npos) {
    text.remove_prefix(at + 1);
  } else if (const size_t at = findNoCase(kNamePart); at != String::npos) {
    text.remove_prefix(at + 1);
  }
  TextView where = text, band;
  if (const size_t slash = text.find(u'\\'); slash != TextView::npos) {
    where = text.substr(0, slash);
    band = text.substr(slash + 1);
  }

  IQueryFilterPtr filter;
  RETURN_IF_FAILED(CreateObject(kQueryFilterClass, &filter));
  RETURN_IF_FAILED(filter->put_WhereClause(where));
  IFeatureCursorPtr cursor;
  RETURN_IF_FAILED(featureClass->Search(filter, VARIANT_TRUE, &cursor));
  const ICursorPtr rows(cursor);
  IRowPtr row;
  if (rows) RETURN_IF_FAILED(rows->NextRow(&row));
  if (!row) return E_FAIL;

  const IFieldsPtr fields = ObjectOf(featureClass, &IFeatureClass::get_Fields);
  int32_t rasterField = -1;
  for (int32_t i = 0, count = ValueOf(fields, &IFields::get_FieldCount); i < count; ++i) {
    IFieldPtr field;
    fields->get_Field(i, &field);
    if (field && TypeOf(field) == qeltFieldTypeRaster) {
      rasterField = i;
      break;
    }
  }
  Variant value;
  RETURN_IF_FAILED(row->get_Value(rasterField, &value));
  if (value.vt != VT_UNKNOWN) return E_FAIL;
  const IRasterValuePtr raster(value.punkVal);
  if (!raster) return E_FAIL;
  INamePtr rasterName;
  RETURN_IF_FAILED(raster->get_RasterDatasetName(&rasterName));
  if (band.empty()) {
    const IDatasetNamePtr datasetName(rasterName);
    return datasetName ? Answer(found, datasetName) : E_NOINTERFACE;
  }
  GetRasterDatasetItemName(IDatasetNamePtr(rasterName), band, found);
  return S_OK;
}

HRESULT FdbWorkspace::GetRasterDatasetItemName(IDatasetName* raster, TextView band,
                                               IDatasetName** found) {
  IEnumDatasetNamePtr bands;
  if (raster) raster->get_SubsetNames(&bands);
  if (!bands) {
    if (found) *found = nullptr;
    return E_FAIL;
  }
  HRESULT result = S_OK;
  RETURN_IF_FAILED(ForEach(bands, [&](IDatasetName* candidate) {
    const String name = NameOf(candidate);
    const size_t slash = name.rfind(u'\\');
    const TextView leaf = slash == String::npos ? TextView(name) : TextView(name).substr(slash + 1);
    if (!EqualsNoCase(leaf, band)) return S_OK;
    result = Answer(found, candidate);
    return kStopLoop;
  }));
  return result;
}

}  // namespace morvath
