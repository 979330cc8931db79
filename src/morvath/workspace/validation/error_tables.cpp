// The tables of validation errors.

#include "morvath/platform/framework/not_built_yet.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {

HRESULT FdbWorkspace::InsertVisualReviewErrors(qeltValidationErrorCategory, IArray*) {
  return NotBuiltYet(u"validation errors");
}

HRESULT FdbWorkspace::get_ErrorTable(qeltValidationErrorType, ITable**) {
  return NotBuiltYet(u"validation errors");
}

HRESULT FdbWorkspace::UpdateErrors(IArray*) { return NotBuiltYet(u"validation errors"); }

}  // namespace morvath
