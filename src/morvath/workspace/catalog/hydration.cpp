// Opening the item catalog.

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/workspace/catalog/workspace_catalog.h"
#include "morvath/workspace/extensions/workspace_extensions.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {

// Once catalog_ is set the call does nothing, and a source passed then is ignored. The catalog is
// opened through a local pointer and reaches catalog_ only after the open succeeded, so a failed
// open can be tried again.
HRESULT WorkspaceCatalog::Hydrate(IWorkspace* source) {
  if (catalog_) return S_OK;
  constexpr TextView kTablePrefix = u"KIV";
  const IWorkspacePtr workspace(&workspace_);

  ICatalogQueryPtr catalog;
  RETURN_IF_FAILED(CreateObject(kCatalogClass, &catalog));
  RETURN_IF_FAILED(source ? catalog->OpenFrom(source, workspace, kTablePrefix)
                          : catalog->Open(workspace, kTablePrefix));
  RETURN_IF_FAILED(Answer(&catalog_, catalog));
  holdsSchema_ = true;
  id_ = ValueOf(ICatalogDatasetPtr(catalog), &ICatalogDataset::get_CatalogID, id_);
  // Comes last so that the extensions find the catalog and the schema flag already in place.
  return workspace_.Extensions().OnCatalogHydrated();
}

HRESULT FdbWorkspace::HydrateKIVCatalog(IWorkspace* source) { return catalog_->Hydrate(source); }

HRESULT FdbWorkspace::DehydrateKIVCatalog() {
  catalog_->Dehydrate();
  return S_OK;
}

HRESULT FdbWorkspace::InitializeCatalog() {
  if (catalog_->Search()) return S_OK;
  VARIANT_BOOL supported = VARIANT_FALSE;
  RETURN_IF_FAILED(get_CatalogSchemaSupported(&supported));
  // S_FALSE means that the release is too old for a catalog, such as 2.3.0 against the 2.4.-2 it
  // needs. It is no failure, and the older caches stay active.
  if (!supported) return S_FALSE;

  // The caches of the older tables can be reached only while the schema counts as theirs.
  catalog_->SetHoldsSchema(false);
  DeactivateAllSchemaCaches();
  catalog_->SetHoldsSchema(true);
  return HydrateKIVCatalog(nullptr);
}

HRESULT FdbWorkspace::get_VornastCatalog(ICatalogDataset** catalog) {
  if (FAILED(ClearOut(catalog))) return E_INVALIDARG;
  // Opens the catalog on first demand; later calls find it through Search.
  if (!catalog_->Search()) RETURN_IF_FAILED(HydrateKIVCatalog(nullptr));
  return Answer(catalog, catalog_->Search());
}

HRESULT FdbWorkspace::PopulateCatalogTypes() {
  ICatalogQueryPtr catalog;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(this, &catalog));
  RETURN_IF_FAILED(catalog->PopulateItemTypes());
  return catalog->PopulateRelationshipTypes();
}

}  // namespace morvath
