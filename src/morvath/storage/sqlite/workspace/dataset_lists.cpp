// Listing the datasets of the workspace, from the item catalog or from the older system tables.

#include "morvath/catalog/definitions/system_table_defs.h"
#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/contents/dataset_names.h"
#include "morvath/catalog/items/item_lookups.h"
#include "morvath/catalog/items/item_paths.h"
#include "morvath/catalog/items/item_types.h"
#include "morvath/catalog/per_kind/classes/class_lookups.h"
#include "morvath/catalog/per_kind/controllers/controller_names.h"
#include "morvath/catalog/per_kind/object_names.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/storage/sqlite/schema/names.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"

namespace morvath::sqlite {
namespace {

/// The kinds that stand at the top of a workspace, in the order in which all of them are listed.
constexpr qeltDatasetType kTopLevelKinds[] = {qeltDTFeatureDataset, qeltDTFeatureClass, qeltDTTable,
                                              qeltDTRelationshipClass};

/// The datasets of a kind outside any feature dataset, as the older tables list them.
HRESULT ListPerKindTopLevel(IWorkspace* workspace, qeltDatasetType type,
                            std::vector<String>& names) {
  if (type == qeltDTFeatureDataset)
    return SystemTable(workspace, c_tnFeatureDatasets).ListNames({}, names);
  if (type == qeltDTRelationshipClass) {
    return SystemTable(workspace, c_tnRelationshipClasses)
        .ListNames(Format(u"%s IS NULL", c_fnRelationshipClassesDatasetID), names);
  }
  if (type != qeltDTFeatureClass && type != qeltDTTable) return S_OK;
  SystemTable featureClasses(workspace, c_tnFeatureClasses);
  SystemTable rasterCatalogs(workspace, c_tnRasterCatalogs);
  RETURN_IF_FAILED(featureClasses.Status());
  // A raster catalog keeps a feature-class record, but is neither of the two.
  const String where = Format(
      type == qeltDTFeatureClass
          ? u"%s IS NULL AND %s IN (SELECT %s FROM %s) AND %s NOT IN (SELECT %s FROM %s)"
          : u"%s IS NULL AND %s NOT IN (SELECT %s FROM %s) AND %s NOT IN (SELECT %s FROM %s)",
      c_fnObjectClassesDatasetID, c_fnObjectClassesID, c_fnFeatureClassesObjectClassID,
      featureClasses.Name(), c_fnObjectClassesID, c_fnRasterCatalogsObjectClassID,
      rasterCatalogs.Name());
  return SystemTable(workspace, c_tnObjectClasses).ListNames(where, names);
}

/// The same from the item catalog: the items of the kind whose parent is the root.
HRESULT ListCatalogTopLevel(IWorkspace* workspace, qeltDatasetType type,
                            std::vector<String>& names) {
  ICatalogSearchPtr catalog;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &catalog));
  CatalogItems items;
  RETURN_IF_FAILED(catalog->GetItemsByType(KivCatalogUtil::CatalogTypeGUID(type), &items));
  for (ICatalogItem* item : items) {
    BString path, parent, leaf;
    item->get_Path(&path);
    KivCatalogUtil::ParseCatalogPath(path, &parent, &leaf);
    if (String(parent).empty() || String(parent) == u"\\") names.push_back(NameOf(item));
  }
  return S_OK;
}

/// Opens through the given connection, so that a dataset already open is the object answered: a
/// name would open a connection of its own, whose objects share nothing with this one's.
HRESULT OpenTopLevel(IFeatureWorkspace& workspace, qeltDatasetType kind, TextView name,
                     IDataset** dataset) {
  const auto open = [&]<class Kind>(HRESULT (IFeatureWorkspace::*opener)(TextView, Kind**)) {
    ComPtr<Kind> object;
    RETURN_IF_FAILED((workspace.*opener)(name, &object));
    return Answer(dataset, IDatasetPtr(object));
  };
  switch (kind) {
    case qeltDTFeatureDataset:
      return open(&IFeatureWorkspace::OpenFeatureDataset);
    case qeltDTFeatureClass:
      return open(&IFeatureWorkspace::OpenFeatureClass);
    case qeltDTTable:
      return open(&IFeatureWorkspace::OpenTable);
    case qeltDTRelationshipClass:
      return open(&IFeatureWorkspace::OpenRelationshipClass);
    default:
      return E_INVALIDARG;
  }
}

}  // namespace

HRESULT SqliteWorkspace::ListDatasetNames(TextView parent, qeltDatasetType type,
                                          std::vector<IDatasetNamePtr>& list) {
  std::vector<String> names;
  const bool inCatalog = FlagOf(this, &FdbWorkspace::get_CatalogSchemaSupported);
  if (parent.empty()) {
    RETURN_IF_FAILED(inCatalog ? ListCatalogTopLevel(this, type, names)
                               : ListPerKindTopLevel(this, type, names));
  } else if (inCatalog) {
    int32_t datasetId = -1;
    RETURN_IF_FAILED(
        KivCatalogUtil::GetDatasetIDs(this, KivCatalogUtil::CatalogTypeGUID(qeltDTFeatureDataset),
                                      parent, &datasetId, nullptr, nullptr));
    StringArray members;
    RETURN_IF_FAILED(KivCatalogUtil::GetDatasetNamesInFeatureDataset(
        this, KivCatalogUtil::CatalogTypeGUID(type), datasetId, members, nullptr, false, false));
    for (int32_t i = 0; i < members.GetSize(); ++i) names.push_back(members[i]);
  } else {
    int32_t datasetId = -1;
    if (KivCoreUtil::GetKivObjectID(this, c_tnFeatureDatasets, parent, &datasetId) != S_OK) {
      return S_OK;
    }
    if (type == qeltDTRelationshipClass) {
      RETURN_IF_FAILED(
          SystemTable(this, c_tnRelationshipClasses)
              .ListNames(Format(u"%s = %ld", c_fnRelationshipClassesDatasetID, datasetId), names));
    } else {
      StringArray members;
      RETURN_IF_FAILED(type == qeltDTFeatureClass
                           ? KivCoreUtil::GetFeatureClassNames(this, datasetId, &members)
                           : KivCoreUtil::GetDatasetNames(this, datasetId, type, members));
      for (int32_t i = 0; i < members.GetSize(); ++i) names.push_back(members[i]);
    }
  }
  for (const String& name : names) {
    IDatasetNamePtr made;
    RETURN_IF_FAILED(CreateDatasetNameByNameAndType(parent, name, type, &made));
    if (made) list.push_back(made);
  }
  return S_OK;
}

HRESULT SqliteWorkspace::get_DatasetNames(qeltDatasetType type, IEnumDatasetName** names) {
  RETURN_IF_FAILED(ClearOut(names));
  std::vector<IDatasetNamePtr> list;
  for (const qeltDatasetType kind : kTopLevelKinds) {
    if (type == qeltDTAny || type == kind) RETURN_IF_FAILED(ListDatasetNames({}, kind, list));
  }
  return Answer(names,
                MakeObject<SimpleEnumerator2<IEnumDatasetName, IDatasetName>>(std::move(list)));
}

HRESULT SqliteWorkspace::get_Datasets(qeltDatasetType type, IEnumDataset** datasets) {
  RETURN_IF_FAILED(ClearOut(datasets));
  std::vector<IDatasetPtr> opened;
  for (const qeltDatasetType kind : kTopLevelKinds) {
    if (type != qeltDTAny && type != kind) continue;
    std::vector<IDatasetNamePtr> names;
    RETURN_IF_FAILED(ListDatasetNames({}, kind, names));
    // A dataset that cannot be opened is left out of the list, as a name that lies.
    for (const IDatasetNamePtr& name : names) {
      IDatasetPtr dataset;
      if (SUCCEEDED(OpenTopLevel(*this, kind, NameOf(name), &dataset)) && dataset) {
        opened.push_back(dataset);
      }
    }
  }
  return Answer(datasets, MakeObject<SimpleEnumerator2<IEnumDataset, IDataset>>(std::move(opened)));
}

HRESULT SqliteWorkspace::ListMembers(IDatasetName* parent, qeltDatasetType type,
                                     IEnumDatasetName** names) {
  RETURN_IF_FAILED(ClearOut(names));
  std::vector<IDatasetNamePtr> list;
  RETURN_IF_FAILED(ListDatasetNames(parent ? NameOf(parent) : String(), type, list));
  return Answer(names,
                MakeObject<SimpleEnumerator2<IEnumDatasetName, IDatasetName>>(std::move(list)));
}

HRESULT SqliteWorkspace::get_FeatureClassNames(IDatasetName* parent, IEnumDatasetName** names) {
  return ListMembers(parent, qeltDTFeatureClass, names);
}

HRESULT SqliteWorkspace::get_RelationshipClassNames(IDatasetName* parent,
                                                    IEnumDatasetName** names) {
  return ListMembers(parent, qeltDTRelationshipClass, names);
}

HRESULT SqliteWorkspace::get_GeometricNetworkNames(IDatasetName* parent, IEnumDatasetName** names) {
  return ListMembers(parent, qeltDTGeometricNetwork, names);
}

// The module keeps no tables of its own beyond the system tables and its sequences, and never
// lists SQLite's.
HRESULT SqliteWorkspace::AddStoragePrivateNames(NameSet& names) {
  for (const TableDefEx& entry : c_kivSystemTableDefs) names.insert(ToUpper(entry.table->name));
  for (const char16_t* name : c_kivSystemTables) names.insert(ToUpper(name));
  names.insert(ToUpper(kSequencesTable));
  // The module's own records and the shape trees of system tables, such as that of the items.
  std::vector<String> tables;
  RETURN_IF_FAILED(tables_.ListNames(tables));
  for (const String& table : tables) {
    if (IsSystemTable(table)) names.insert(ToUpper(table));
  }
  return S_OK;
}

}  // namespace morvath::sqlite
