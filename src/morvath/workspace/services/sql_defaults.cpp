// The part of the SQL dialect that is the same for every storage module.

#include "morvath/core/names/name_validation.h"
#include "morvath/core/queries/query_names.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {

HRESULT FdbWorkspace::TruncateToLimit(qeltIdentifierType kind, TextView name, BSTR* truncated) {
  if (name.IsNull() || !truncated) return E_POINTER;
  if (kind == qeltIdentifierField) {
    return KivCoreUtil::TruncateFieldNameByCharacterLength(this, name, truncated);
  }
  return Answer(truncated, name);
}

HRESULT FdbWorkspace::GetQueryFieldName(TextView fieldName, BSTR* queryName) {
  if (!queryName) return E_POINTER;
  return FdaCoreUtil::GetQueryFieldName(this, fieldName, queryName);
}

}  // namespace morvath
