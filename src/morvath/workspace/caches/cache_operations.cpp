// Turning schema caches on and off, and keeping them current.

#include "morvath/platform/framework/not_built_yet.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {

HRESULT FdbWorkspace::ActivateSchemaCache(qeltVornastSystemTable) {
  return NotBuiltYet(u"schema caches");
}

HRESULT FdbWorkspace::ActivateAllSchemaCaches() { return NotBuiltYet(u"schema caches"); }

HRESULT FdbWorkspace::DeactivateAllSchemaCaches() { return NotBuiltYet(u"schema caches"); }

HRESULT FdbWorkspace::IsAnyActiveSchemaCacheStale(VARIANT_BOOL*) {
  return NotBuiltYet(u"schema caches");
}

HRESULT FdbWorkspace::RefreshAllSchemaCaches() { return NotBuiltYet(u"schema caches"); }

HRESULT FdbWorkspace::CheckTimestamps(IArray*, VARIANT_BOOL*) {
  return NotBuiltYet(u"schema caches");
}

HRESULT FdbWorkspace::RefreshTimestamps(IArray*) { return NotBuiltYet(u"schema caches"); }

HRESULT FdbWorkspace::ActivateAllInactiveSchemaCaches(VARIANT_BOOL*) {
  return NotBuiltYet(u"schema caches");
}

HRESULT FdbWorkspace::DisableSchemaCaching() { return NotBuiltYet(u"schema caches"); }

}  // namespace morvath
