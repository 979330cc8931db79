// Running the batch rules of a whole workspace.

#include "morvath/platform/framework/not_built_yet.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {

HRESULT FdbWorkspace::EvaluateAttributeRulesInValidationService(VARIANT_BOOL, ILongArray*,
                                                                IEnvelope*, IArray*, IStringArray*,
                                                                VARIANT_BOOL, IVersion*,
                                                                IPropertySet**) {
  return NotBuiltYet(u"validation service");
}

HRESULT FdbWorkspace::EvaluateAttributeRulesInValidationServiceWithServiceEdits(
    VARIANT_BOOL, ILongArray*, IEnvelope*, IArray*, IStringArray*, VARIANT_BOOL, IVersion*,
    const std::function<HRESULT()>&, IPropertySet**) {
  return NotBuiltYet(u"validation service");
}

}  // namespace morvath
