#include "morvath/objectclass/schema/class_catalog.h"

#include <set>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/objectclass/fdb_class.h"

namespace morvath {

HRESULT ClassCatalog::Open() {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(owner_.get_Workspace(&workspace));
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &search));
  query = ICatalogQueryPtr(search);
  edit = ICatalogEditPtr(search);
  return query && edit ? S_OK : E_UNEXPECTED;
}

HRESULT ClassCatalog::GetOwnItem(ICatalogItem** item) const {
  RETURN_IF_FAILED(search->GetItemByUUID(owner_.Identity().catalogId, item));
  return *item ? S_OK : FdaCoreUtil::ChainError(kErrorItemNotFound, IDataset::kId);
}

HRESULT ClassCatalog::GetRelatedItems(qeltWorkspaceItemRelationshipRole role,
                                      const GUID& relationshipType, CatalogItems* items) const {
  RETURN_IF_FAILED(query->GetAllRelatedItems(owner_.Identity().catalogId, role, relationshipType,
                                             nullptr, items));
  std::set<GUID> seen;
  std::erase_if(*items, [&](const ICatalogItemPtr& item) {
    return !seen.insert(ValueOf(item, &ICatalogItem::get_UUID)).second;
  });
  return S_OK;
}

HRESULT ClassCatalog::GetRelationshipClassItems(CatalogItems* items) const {
  return GetRelatedItems(qeltWIRROrigin, kDatasetsRelatedThroughRelationship, items);
}

HRESULT ClassCatalog::ReadFullDefinition(ICatalogItem& item, IDataElement** definition) const {
  RETURN_IF_FAILED(ClearOut(definition));
  IGPValuePtr full;
  const HRESULT completed = item.GetFullDefinition(&owner_, &full);
  if (completed == kErrorIncompatibleClientVersion)
    return FdaCoreUtil::ChainError(completed, IWorkspace2::kId);
  *definition = IDataElementPtr(full).Detach();
  return *definition ? S_OK : KivCatalogUtil::DefinitionIsUnreadable();
}

HRESULT ClassCatalog::StoreDefinition(ICatalogItem& item, IUnknown* definition) const {
  const ICatalogItemEditPtr itemEdit(&item);
  const IGPValuePtr storable(definition);
  RETURN_IF_FAILED(itemEdit && storable ? itemEdit->putref_FullDefinition(storable)
                                        : item.putref_Definition(definition));
  return edit->UpdateItem(&item);
}

}  // namespace morvath
