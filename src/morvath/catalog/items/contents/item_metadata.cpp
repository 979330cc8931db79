#include "morvath/catalog/items/contents/item_metadata.h"

#include "morvath/catalog/controllers/logical_network_tables.h"
#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_types.h"
#include "morvath/catalog/items/release_item.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/streams/persist_stream_init.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/xml/xml_property_set.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"

namespace morvath::KivCatalogUtil {
namespace {

TextView ItemNameOf(TextView name, qeltDatasetType type) {
  return type == qeltDTContainer ? TextView(kWorkspaceItemName) : name;
}

/// A raster dataset is stored like a raster catalog, and callers may take it for one.
bool MayBeRasterDataset(qeltDatasetType type, HRESULT lookup) {
  return type == qeltDTRasterCatalog && lookup == kErrorItemNotFound;
}

HRESULT MakeEmptyMetadata(IPropertySet** metadata) {
  const auto empty = CreateObject<IPersistStreamInit>(kXmlPropertySetClass);
  if (!empty) return E_OUTOFMEMORY;
  RETURN_IF_FAILED(empty->InitNew());
  return Answer(metadata, empty);
}

bool IsLogicalNetworkTable(IWorkspace* workspace, TextView name) {
  const ISQLSyntaxPtr syntax(workspace);
  BString database, owner, tablePart;
  if (!syntax || FAILED(syntax->ParseTableName(name, &database, &owner, &tablePart))) return false;

  const String table(tablePart);
  const int32_t networkId = table.starts_with(u"N_") ? table.Mid(2).AsLong() : 0;
  if (networkId <= 0) return false;
  StringArray names;
  KivCoreUtil::GetLogicalNetworkTableNames(workspace, networkId, names, false);
  KivCoreUtil::GetNetWeightTableNames(workspace, networkId, names, false);
  return IndexOfNoCase(names, table) >= 0;
}

}  // namespace

HRESULT ReadUserMetadata(IWorkspace* workspace, TextView name, qeltDatasetType type,
                         IPropertySet** metadata) {
  RETURN_IF_FAILED(ClearOut(metadata));
  if (name.IsNull()) return E_POINTER;
  ICatalogMetadataPtr catalog;
  RETURN_IF_FAILED(GetCatalog(workspace, &catalog));
  const GUID itemType = CatalogTypeGUID(type);
  if (itemType == GUID{}) return S_FALSE;

  HRESULT result = catalog->ReadMetadata(itemType, ItemNameOf(name, type), metadata);
  if (MayBeRasterDataset(type, result)) {
    result = catalog->ReadMetadata(kRasterDatasetItemType, name, metadata);
  }
  // What can't be read must not pass for empty: the caller might write that back.
  if (FAILED(result) && result != kErrorItemNotFound) return result;
  if (*metadata) {
    return FlagOf(IXmlPropertySetPtr(*metadata), &IXmlPropertySet::get_IsNew) ? S_FALSE : S_OK;
  }
  RETURN_IF_FAILED(MakeEmptyMetadata(metadata));
  return S_FALSE;
}

HRESULT WriteUserMetadata(IWorkspace* workspace, TextView name, qeltDatasetType type,
                          IPropertySet* metadata) {
  ICatalogMetadataPtr catalog;
  RETURN_IF_FAILED(GetCatalog(workspace, &catalog));

  HRESULT result = catalog->WriteMetadata(CatalogTypeGUID(type), ItemNameOf(name, type), metadata);
  if (MayBeRasterDataset(type, result)) {
    result = catalog->WriteMetadata(kRasterDatasetItemType, name, metadata);
  }
  if (SUCCEEDED(result)) return S_OK;
  if (type != qeltDTContainer && IsLogicalNetworkTable(workspace, name)) {
    SetErrorInfo(0, nullptr);
    return S_OK;
  }
  return FdaCoreUtil::ChainError(result, IDatasetContainer::kId);
}

}  // namespace morvath::KivCatalogUtil
