// The workspace's metadata, contingent values and other small services.

#include "morvath/platform/framework/not_built_yet.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {

HRESULT FdbWorkspace::get_Metadata(IPropertySet**) { return NotBuiltYet(u"workspace services"); }

HRESULT FdbWorkspace::put_Metadata(IPropertySet*) { return NotBuiltYet(u"workspace services"); }

HRESULT FdbWorkspace::QueryContingentValues(IJSONArray*, TextView, VARIANT*) {
  return NotBuiltYet(u"workspace services");
}

HRESULT FdbWorkspace::ReacquireSchemaLocks() { return NotBuiltYet(u"workspace services"); }

HRESULT FdbWorkspace::get_SupportsValidation(VARIANT_BOOL*) {
  return NotBuiltYet(u"workspace services");
}

HRESULT FdbWorkspace::ValidatePrecisionModel(IFields*, TextView) {
  return NotBuiltYet(u"workspace services");
}

HRESULT FdbWorkspace::AdoptTableIntoControllerDatasetIfApplicable(ITable*) {
  return NotBuiltYet(u"workspace services");
}

}  // namespace morvath
