// The part of the SQL dialect that is the same for every storage module.

#include "morvath/platform/framework/not_built_yet.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {

HRESULT FdbWorkspace::TruncateToLimit(qeltIdentifierType, TextView, BSTR*) {
  return NotBuiltYet(u"SQL names");
}

HRESULT FdbWorkspace::GetQueryFieldName(TextView, BSTR*) { return NotBuiltYet(u"SQL names"); }

}  // namespace morvath
