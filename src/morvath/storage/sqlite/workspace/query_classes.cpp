// Tables over statements of the database.

#include "morvath/platform/com/out_params.h"
#include "morvath/platform/framework/not_built_yet.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"

namespace morvath::sqlite {

HRESULT SqliteWorkspace::GetQueryDescription(TextView, IUnknown** description) {
  RETURN_IF_FAILED(ClearOut(description));
  return NotBuiltYet(u"query classes");
}

HRESULT SqliteWorkspace::CheckDatasetName(TextView, IUnknown*, BSTR* validName) {
  RETURN_IF_FAILED(ClearOut(validName));
  return NotBuiltYet(u"query classes");
}

HRESULT SqliteWorkspace::OpenQueryClass(TextView, IUnknown*, ITable** table) {
  RETURN_IF_FAILED(ClearOut(table));
  return NotBuiltYet(u"query classes");
}

HRESULT SqliteWorkspace::GetColumns(TextView, IStringArray** names, IStringArray** typeNames,
                                    IVariantArray** nullable, ILongArray** sizes,
                                    ILongArray** precisions, ILongArray** scales) {
  RETURN_IF_FAILED(ClearOut(names, typeNames, nullable, sizes, precisions, scales));
  return NotBuiltYet(u"query classes");
}

}  // namespace morvath::sqlite
