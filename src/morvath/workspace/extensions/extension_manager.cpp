// Finding, counting, registering and freeing extensions.

#include "morvath/platform/framework/not_built_yet.h"
#include "morvath/workspace/extensions/workspace_extensions.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {
namespace {

/// After a failure the list stays as it is.
HRESULT ShutDown(std::vector<WorkspaceExtensions::Entry>& extensions) {
  for (const auto& extension : extensions) RETURN_IF_FAILED(extension.site->Shutdown());
  extensions.clear();
  return S_OK;
}

}  // namespace

HRESULT FdbWorkspace::FindExtension(IUID*, IWorkspaceExtension**) {
  return NotBuiltYet(u"workspace extensions");
}

HRESULT FdbWorkspace::get_ExtensionCount(int32_t*) { return NotBuiltYet(u"workspace extensions"); }

HRESULT FdbWorkspace::get_Extension(int32_t, IWorkspaceExtension**) {
  return NotBuiltYet(u"workspace extensions");
}

HRESULT FdbWorkspace::RegisterExtension(TextView, IUID*) {
  return NotBuiltYet(u"workspace extensions");
}

HRESULT FdbWorkspace::UnRegisterExtension(IUID*) { return NotBuiltYet(u"workspace extensions"); }

HRESULT FdbWorkspace::get_ExtensionCountEx(VARIANT_BOOL, VARIANT_BOOL, int32_t*) {
  return NotBuiltYet(u"workspace extensions");
}

HRESULT FdbWorkspace::get_ExtensionEx(int32_t, VARIANT_BOOL, VARIANT_BOOL, IWorkspaceExtension**) {
  return NotBuiltYet(u"workspace extensions");
}

HRESULT FdbWorkspace::get_IsPersistedWorkspaceExtension(int32_t, VARIANT_BOOL*) {
  return NotBuiltYet(u"workspace extensions");
}

HRESULT FdbWorkspace::FreeWorkspaceExtensions() {
  return ShutDown(extensions_->workspaceExtensions);
}

HRESULT FdbWorkspace::FreeDatasetExtensions() { return ShutDown(extensions_->datasetExtensions); }

}  // namespace morvath
