// Finding, counting, registering and freeing extensions.

#include "morvath/platform/framework/not_built_yet.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {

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

HRESULT FdbWorkspace::FreeWorkspaceExtensions() { return NotBuiltYet(u"workspace extensions"); }

HRESULT FdbWorkspace::FreeDatasetExtensions() { return NotBuiltYet(u"workspace extensions"); }

}  // namespace morvath
