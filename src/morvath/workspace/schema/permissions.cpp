// Whether datasets may be deleted or renamed, and changing the components of a class.

#include "morvath/platform/framework/not_built_yet.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {

HRESULT FdbWorkspace::CanDelete(IName*, VARIANT_BOOL*) {
  return NotBuiltYet(u"dataset permissions");
}

HRESULT FdbWorkspace::CanRename(IName*, VARIANT_BOOL*) {
  return NotBuiltYet(u"dataset permissions");
}

HRESULT FdbWorkspace::AlterInstanceCLSID(TextView, IUID*) {
  return NotBuiltYet(u"dataset permissions");
}

HRESULT FdbWorkspace::AlterClassExtensionCLSID(TextView, IUID*, IPropertySet*) {
  return NotBuiltYet(u"dataset permissions");
}

}  // namespace morvath
