// The extensions that serve types of datasets.

#include "morvath/platform/framework/not_built_yet.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {

HRESULT FdbWorkspace::get_WorkspaceDatasetExtensions(ISet**) {
  return NotBuiltYet(u"dataset extensions");
}

HRESULT FdbWorkspace::get_PrivateTopologyDatasetNames(IEnumBSTR**) {
  return NotBuiltYet(u"dataset extensions");
}

HRESULT FdbWorkspace::get_ExtensionDatasetTypePresent(qeltDatasetType, VARIANT_BOOL*) {
  return NotBuiltYet(u"dataset extensions");
}

HRESULT FdbWorkspace::get_ExtensionDatasetByType(qeltDatasetType, VARIANT_BOOL,
                                                 IWorkspaceExtension**) {
  return NotBuiltYet(u"dataset extensions");
}

HRESULT FdbWorkspace::RefreshCache(qeltDatasetType, TextView, TextView) {
  return NotBuiltYet(u"dataset extensions");
}

}  // namespace morvath
