#pragma once

// What the readers and writers of replica items share.

#include "morvath/core/names/guid_braces.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/catalog/catalog_workspace.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/workspace/workspace.h"

namespace morvath::KIVReplicationUtil {

/// Raster datasets, raster catalogs and mosaic datasets get no record.
inline bool IsRasterKind(qeltDatasetType type) {
  return type == qeltDTRasterDataset || type == qeltDTRasterCatalog || type == qeltDTMosaicDataset;
}

/// The UUID of a replica's item: its GUID, in braces or not.
inline GUID ItemIdOf(TextView guid) { return StringToGUID(AddGUIDBraces(guid)); }

/// The workspace's catalog through its catalog accessor; E_POINTER for a workspace without one.
template <class Interface>
HRESULT CatalogAs(IWorkspace* workspace, ComPtr<Interface>& wanted) {
  const IWorkspaceCatalogManagerImplPtr manager(workspace);
  if (!manager) return E_POINTER;
  ICatalogDatasetPtr catalog;
  RETURN_IF_FAILED(manager->get_VornastCatalog(&catalog));
  if (!catalog) return E_POINTER;
  wanted = ComPtr<Interface>(catalog);
  return wanted ? S_OK : E_NOINTERFACE;
}

/// The replica-dataset items under a replica's item, in the catalog's order.
inline HRESULT MembersOf(ICatalogSearch& search, const GUID& replicaItem, CatalogItems& members) {
  return search.GetRelatedItems(replicaItem, qeltWIRROrigin, kReplicaDatasetInReplicaRelationship,
                                nullptr, &members);
}

/// The same for the replica with an id.
inline HRESULT MembersOf(ICatalogSearch& search, int32_t replicaId, CatalogItems& members) {
  ICatalogItemPtr replicaItem;
  RETURN_IF_FAILED(search.GetItemByDatasetID(replicaId, &replicaItem));
  if (!replicaItem) return kErrorItemNotFound;
  return MembersOf(search, ValueOf(replicaItem, &ICatalogItem::get_UUID), members);
}

}  // namespace morvath::KIVReplicationUtil
