// The release of the system tables, and whether it keeps the schema in the item catalog.

#include "morvath/platform/framework/not_built_yet.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {

HRESULT FdbWorkspace::get_CurrentRelease(VARIANT_BOOL*) {
  return NotBuiltYet(u"release information");
}

HRESULT FdbWorkspace::get_ForceCurrentRelease(VARIANT_BOOL*) {
  return NotBuiltYet(u"release information");
}

HRESULT FdbWorkspace::get_MajorVersion(int32_t*) { return NotBuiltYet(u"release information"); }

HRESULT FdbWorkspace::get_MinorVersion(int32_t*) { return NotBuiltYet(u"release information"); }

HRESULT FdbWorkspace::get_BugfixVersion(int32_t*) { return NotBuiltYet(u"release information"); }

HRESULT FdbWorkspace::Upgrade() { return NotBuiltYet(u"release information"); }

HRESULT FdbWorkspace::get_DatasetSupported(qeltDatasetType, VARIANT_BOOL*) {
  return NotBuiltYet(u"release information");
}

HRESULT FdbWorkspace::get_VornastCurrent(VARIANT_BOOL*) {
  return NotBuiltYet(u"release information");
}

HRESULT FdbWorkspace::get_CatalogSchemaSupported(VARIANT_BOOL*) {
  return NotBuiltYet(u"release information");
}

HRESULT FdbWorkspace::InitializeCatalog() { return NotBuiltYet(u"release information"); }

HRESULT FdbWorkspace::RequeryReleaseInfo() { return NotBuiltYet(u"release information"); }

HRESULT FdbWorkspace::get_CurrentlyUpgrading(VARIANT_BOOL*) {
  return NotBuiltYet(u"release information");
}

HRESULT FdbWorkspace::put_CurrentlyUpgrading(VARIANT_BOOL) {
  return NotBuiltYet(u"release information");
}

HRESULT FdbWorkspace::get_DataElementSupported(IDataElement*, qeltPallyxVersion, VARIANT_BOOL*) {
  return NotBuiltYet(u"release information");
}

HRESULT FdbWorkspace::get_VornastCatalog(ICatalogDataset**) {
  return NotBuiltYet(u"release information");
}

HRESULT FdbWorkspace::QueryReleaseInfo() { return NotBuiltYet(u"release information"); }

HRESULT FdbWorkspace::CreateReleaseInfo(int32_t, int32_t, int32_t) {
  return NotBuiltYet(u"release information");
}

HRESULT FdbWorkspace::PopulateCatalogTypes() { return NotBuiltYet(u"release information"); }

}  // namespace morvath
