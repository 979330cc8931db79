// Deleting and renaming a network of the module.

#include <vector>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/guards/transactions.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/networks/network_domains.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/storage/network/network_dataset.h"
#include "morvath/storage/network/source_ties.h"
#include "morvath/storage/network/system_tables.h"

namespace morvath::network {
namespace {

// Deletes or renames a network along with what the workspace keeps for it: its catalog item, the
// memberships of its sources, and its system tables or domains. Both operations refuse to run once
// deleted_ is set, and both get the editable catalog before they change anything. The catalog and
// membership changes run inside AsOneStep, and the object's own state follows only when that step
// has succeeded. Rename then moves the system domains to the new name as a last, separate stage.
const GUID& ItemTypeOf(const NetworkKind& kind) {
  return kind.type == qeltDTUtilityNetwork ? kUtilityNetworkItemType : kTraceNetworkItemType;
}

/// Every table that the module makes for a network of that kind and id.
std::vector<String> TablesOf(const NetworkKind& kind, int32_t datasetId) {
  std::vector<String> names;
  const bool isUtility = kind.type == qeltDTUtilityNetwork;
  // Wrapping each array in a span gives both branches of the conditional one type, whatever the
  // lengths of the arrays.
  for (const char16_t* word : isUtility ? std::span<const char16_t* const>(kUtilityNetworkTables)
                                        : std::span<const char16_t* const>(kTraceNetworkTables)) {
    names.push_back(SystemTableName(kind, datasetId, word));
  }
  // The diagram tables are the same list for both kinds of network; only the names built from it
  // differ.
  for (const qeltNetworkDiagramTable table : kDiagramTables) {
    names.push_back(DiagramTableName(kind, datasetId, table));
  }
  return names;
}

/// Drops the table; one that is not there, as a table of a later schema generation, is no error.
HRESULT DropTable(IWorkspace* workspace, TextView name) {
  const IFeatureWorkspacePtr features(workspace);
  if (!features) return E_NOINTERFACE;
  ITablePtr table;
  const HRESULT opened = features->OpenTable(name, &table);
  if (opened == kErrorTableNotFound) {
    // Clears the thread's COM error object, so that the failed open isn't reported later as the
    // cause of some other error.
    SetErrorInfo(0, nullptr);
    return S_OK;
  }
  RETURN_IF_FAILED(opened);
  const IDatasetPtr dataset(table);
  if (!dataset) return E_NOINTERFACE;
  return dataset->Delete();
}

/// Renames the system domains of the network that the workspace holds under the old name.
HRESULT RenameSystemDomains(IWorkspace* workspace, const NetworkKind& kind, int32_t datasetId,
                            TextView oldName, TextView newName) {
  const IWorkspaceDomains3Ptr domains(workspace);
  if (!domains) return E_NOINTERFACE;
  const bool isUtility = kind.type == qeltDTUtilityNetwork;
  const auto words =
      isUtility ? std::span<const char16_t* const>(UtilityNetworkUtil::kUtilityNetworkDomainWords)
                : std::span<const char16_t* const>(UtilityNetworkUtil::kTraceNetworkDomainWords);
  for (const char16_t* word : words) {
    // With the old name Net, dataset id 7 and the word Abc, this looks up Net_7_Abc. The id stays
    // the same in a rename, so only the first part of the name changes.
    const String from = Format(u"%s_%d_%s", oldName, datasetId, word);
    IDomainPtr domain;
    const HRESULT found = domains->get_DomainByName(from, &domain);
    RETURN_IF_FAILED(found);
    // S_FALSE is a success code and gets past the check above, so a domain that isn't there has to
    // be caught here.
    if (found == S_FALSE || !domain) continue;
    RETURN_IF_FAILED(domain->put_Name(Format(u"%s_%d_%s", newName, datasetId, word)));
    // The domain object already bears the new name, so the old one is passed along to say which
    // stored domain is meant.
    RETURN_IF_FAILED(domains->AlterDomainWithName(domain, from));
  }
  return S_OK;
}

}  // namespace

template <bool kIsUtility>
HRESULT NetworkDataset<kIsUtility>::Delete() {
  if (deleted_) return FdaCoreUtil::ChainError(kErrorDatasetNotFound, IDataset::kId);
  ICatalogSearchPtr catalog;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace_, &catalog));
  const ICatalogEditPtr edit(catalog);
  if (!edit) return E_NOINTERFACE;
  RETURN_IF_FAILED(AsOneStep(workspace_, [&]() -> HRESULT {
    RETURN_IF_FAILED(RenameSourceMemberships(workspace_, kKind, element_, NameOf(element_), u""));
    // The tables are dropped before the catalog item is deleted, and any failure other than a
    // missing table stops the step before it gets there.
    for (const String& table : TablesOf(kKind, DatasetId())) {
      RETURN_IF_FAILED(DropTable(workspace_, table));
    }
    return edit->DeleteItem(catalogId_);
  }));
  // Set only after the whole step has succeeded, so a failed delete leaves the object usable and
  // can be tried again.
  deleted_ = true;
  return S_OK;
}

template <bool kIsUtility>
HRESULT NetworkDataset<kIsUtility>::Rename(TextView name) {
  if (deleted_) return FdaCoreUtil::ChainError(kErrorDatasetNotFound, IDataset::kId);
  if (name.empty()) return E_INVALIDARG;
  const String oldName = NameOf(element_);
  if (name == TextView(oldName)) return S_OK;
  ICatalogSearchPtr catalog;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace_, &catalog));
  const ICatalogEditPtr edit(catalog);
  if (!edit) return E_NOINTERFACE;
  ICatalogItemPtr taken;
  const HRESULT found = catalog->GetItemByName(ItemTypeOf(kKind), name, &taken);
  // An item found under the new name is a conflict only if it belongs to another dataset. Should
  // the lookup return this network's own item, as it might for a change of case alone, the rename
  // goes on.
  if (SUCCEEDED(found) && taken && ValueOf(taken, &ICatalogItem::get_UUID) != catalogId_) {
    return FdaCoreUtil::ChainError(kErrorDatasetAlreadyExists, IDataset::kId, String(name).c_str());
  }
  // Not finding the name is the expected outcome. Its error information is cleared below, and
  // other failures end the call.
  if (FAILED(found) && found != kErrorItemNotFound) return found;
  SetErrorInfo(0, nullptr);

  IClonePtr copy;
  // The new name goes onto a clone, so element_ keeps the old definition if the step fails.
  RETURN_IF_FAILED(IClonePtr(element_)->Clone(&copy));
  const IDataElementPtr renamed(copy);
  if (!renamed) return E_NOINTERFACE;
  RETURN_IF_FAILED(renamed->put_Name(name));
  RETURN_IF_FAILED(AsOneStep(workspace_, [&]() -> HRESULT {
    ICatalogItemPtr item;
    RETURN_IF_FAILED(catalog->GetItemByUUID(catalogId_, &item));
    const String path = TextOf(item, &ICatalogItem::get_Path);
    const size_t slash = path.find_last_of(u'\\');
    RETURN_IF_FAILED(item->put_Name(name));
    // Only the last part of the path is replaced: \Folder\Old becomes \Folder\New. A path without
    // a backslash becomes the bare name.
    RETURN_IF_FAILED(
        item->put_Path((slash == String::npos ? String() : path.substr(0, slash + 1)) + name));
    RETURN_IF_FAILED(item->putref_Definition(renamed));
    RETURN_IF_FAILED(edit->UpdateItem(item));
    return RenameSourceMemberships(workspace_, kKind, element_, oldName, name);
  }));
  // The live element takes the new name only now, and the cached definitions are dropped with its
  // old content.
  RETURN_IF_FAILED(IClonePtr(element_)->Assign(copy));
  utilityDefinition_.reset();
  traceDefinition_.reset();
  // A domain is altered in a transaction of its own, so its rename can't join the step above.
  return RenameSystemDomains(workspace_, kKind, DatasetId(), oldName, name);
}

template HRESULT NetworkDataset<true>::Delete();
template HRESULT NetworkDataset<false>::Delete();
template HRESULT NetworkDataset<true>::Rename(TextView);
template HRESULT NetworkDataset<false>::Rename(TextView);

}  // namespace morvath::network
