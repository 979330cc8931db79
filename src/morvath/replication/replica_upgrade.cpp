#include "morvath/replication/replica_upgrade.h"

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/catalog/catalog_workspace.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/replicas/replica_definitions.h"
#include "morvath/platform/framework/errors/not_built_yet.h"

namespace morvath::KIVReplicationUtil {
namespace {

/// A definition that has no id yet, or the id of its item, needs no repair.
HRESULT NeedsNewId(ICatalogItem* item, bool& needs) {
  IGPReplicaPtr definition;
  RETURN_IF_FAILED(KivCatalogUtil::ReadDefinition(item, &definition));
  int32_t storedId = -1;
  RETURN_IF_FAILED(definition->get_ID(&storedId));
  needs = storedId != -1 && storedId != ValueOf(item, &ICatalogItem::get_DatasetID);
  return S_OK;
}

}  // namespace

HRESULT UpgradeReplicas(IWorkspace* workspace) {
  const IWorkspaceCatalogManagerImplPtr manager(workspace);
  if (!manager) return E_POINTER;
  ICatalogDatasetPtr catalog;
  RETURN_IF_FAILED(manager->get_VornastCatalog(&catalog));
  const ICatalogSearchPtr search(catalog);
  if (!search) return E_NOINTERFACE;

  CatalogItems replicas;
  RETURN_IF_FAILED(search->GetItemsByType(kReplicaItemType, &replicas));
  for (const ICatalogItemPtr& replica : replicas) {
    bool needsNewId = false;
    RETURN_IF_FAILED(NeedsNewId(replica, needsNewId));
    // Moving a replica to a new id renames its sync versions, which the registry does.
    if (needsNewId) return NotBuiltYet(u"replica registry");
  }
  return S_OK;
}

}  // namespace morvath::KIVReplicationUtil
