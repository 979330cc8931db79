// Feature datasets.

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_paths.h"
#include "morvath/catalog/items/item_placement.h"
#include "morvath/catalog/per_kind/classes/feature_dataset_records.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/names/catalog_path.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/names/item_types.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/not_built_yet.h"
#include "morvath/storage/sqlite/datasets/sqlite_feature_dataset.h"
#include "morvath/storage/sqlite/engine/sql_text.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"

namespace morvath::sqlite {
namespace {

HRESULT AlreadyExists(TextView name) {
  return FdaCoreUtil::ChainError(kErrorDatasetAlreadyExists, IFeatureWorkspace::kId, name);
}

}  // namespace

HRESULT SqliteWorkspace::OpenFeatureDataset(TextView name, IFeatureDataset** dataset) {
  RETURN_IF_FAILED(ClearOut(dataset));
  if (name.empty()) return E_INVALIDARG;
  const String bareName = BareName(name);
  IFeatureDatasetPtr open;
  if (FindFeatureDataset(bareName, &open) == S_OK && open) return Answer(dataset, open);

  const auto made = MakeObject<SqliteFeatureDataset>(*this);
  RETURN_IF_FAILED(made->Open(bareName));
  RETURN_IF_FAILED(RegisterFeatureDataset(bareName, made));
  made->Identity().registered = true;
  RETURN_IF_FAILED(JoinEditSession(*made));
  return Answer(dataset, made);
}

HRESULT SqliteWorkspace::CreateFeatureDataset(TextView name, ISpatialReference* spatialReference,
                                              IFeatureDataset** dataset) {
  RETURN_IF_FAILED(ClearOut(dataset));
  if (name.empty()) return E_INVALIDARG;
  if (!spatialReference) return E_POINTER;
  const String bareName = BareName(name);
  if (FlagOf(this, &SqliteWorkspace::get_CatalogSchemaSupported)) {
    ICatalogSearchPtr search;
    RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(this, &search));
    ICatalogItemPtr existing;
    if (SUCCEEDED(search->GetItemByName(kFeatureDatasetItemType, bareName, &existing)) &&
        existing) {
      return AlreadyExists(bareName);
    }
    IDataElementPtr element;
    RETURN_IF_FAILED(CreateObject(kDEFeatureDatasetClass, &element));
    const IDEGeoDatasetPtr geo(element);
    if (!geo) return E_NOINTERFACE;
    RETURN_IF_FAILED(geo->putref_SpatialReference(spatialReference));
    BString rootPath;
    RETURN_IF_FAILED(KivCatalogUtil::GetRootFolderPath(this, &rootPath));
    RETURN_IF_FAILED(element->put_Name(bareName));
    RETURN_IF_FAILED(element->put_CatalogPath(KivCoreUtil::MakePath(rootPath, bareName)));
    ICatalogItemPtr item;
    RETURN_IF_FAILED(database_.Atomically([&] {
      return KivCatalogUtil::AddDataElementToCatalog(this, element, bareName, VARIANT_TRUE, GUID{},
                                                     &item);
    }));
  } else {
    int32_t id = -1, srid = -1;
    if (KivCoreUtil::IsQELTDataset(this, bareName, &id, &srid) == S_OK) {
      return AlreadyExists(bareName);
    }
    RETURN_IF_FAILED(database_.Atomically([&] {
      RETURN_IF_FAILED(CreateSpatialReference(spatialReference, &srid));
      return KivCoreUtil::WriteFeatureDatasetsRecord(this, bareName, srid, &id);
    }));
  }
  RETURN_IF_FAILED(OpenFeatureDataset(bareName, dataset));
  BroadcastDatasetCreated(IDatasetPtr(*dataset));
  return S_OK;
}

void SqliteWorkspace::AnnounceCreated(IDataset* dataset) {
  // What the extensions make of the news does not undo the dataset.
  if (membersInCreation_ == 0) BroadcastDatasetCreated(dataset);
}

HRESULT SqliteWorkspace::CreateFeatureDatasetFromElement(IDataElement*, TextView, VARIANT_BOOL,
                                                         IFeatureDataset**) {
  return NotBuiltYet(u"feature datasets from data elements");
}

HRESULT SqliteWorkspace::OpenFeatureQuery(TextView, IQueryDef*, IFeatureDataset**) {
  return NotBuiltYet(u"feature datasets over a query");
}

HRESULT SqliteWorkspace::OpenTopology(TextView, ITopology**) { return NotBuiltYet(u"topologies"); }

}  // namespace morvath::sqlite
