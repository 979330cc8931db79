// Relationship classes.

#include "morvath/platform/framework/not_built_yet.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"

namespace morvath::sqlite {

HRESULT SqliteWorkspace::OpenRelationshipClass(TextView, IRelationshipClass**) {
  return NotBuiltYet(u"relationship classes");
}

HRESULT SqliteWorkspace::CreateRelationshipClassFromElement(IDataElement*, TextView, VARIANT_BOOL,
                                                            const GUID&, IRelationshipClass**) {
  return NotBuiltYet(u"relationship classes");
}

HRESULT SqliteWorkspace::OpenRelationshipQuery(IRelationshipClass*, VARIANT_BOOL, IQueryFilter*,
                                               ISelectionSet*, TextView, ITable**) {
  return NotBuiltYet(u"relationship classes");
}

}  // namespace morvath::sqlite
