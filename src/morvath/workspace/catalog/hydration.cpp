// Opening the item catalog.

#include "morvath/platform/framework/not_built_yet.h"
#include "morvath/workspace/catalog/workspace_catalog.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {

HRESULT FdbWorkspace::HydrateKIVCatalog(IWorkspace*) { return NotBuiltYet(u"item catalog"); }

HRESULT FdbWorkspace::DehydrateKIVCatalog() {
  catalog_->Dehydrate();
  return S_OK;
}

}  // namespace morvath
