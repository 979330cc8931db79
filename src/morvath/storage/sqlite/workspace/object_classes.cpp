// Registered tables and feature classes.

#include "morvath/platform/framework/not_built_yet.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"

namespace morvath::sqlite {

HRESULT SqliteWorkspace::OpenFeatureClass(TextView, IFeatureClass**) {
  return NotBuiltYet(u"object classes");
}

HRESULT SqliteWorkspace::CreateObjectClass(TextView, IFields*, IUID*, IUID*, ITable**) {
  return NotBuiltYet(u"object classes");
}

HRESULT SqliteWorkspace::CreateFeatureClass(TextView, IFields*, IUID*, IUID*, qeltFeatureType,
                                            TextView, TextView, IFeatureClass**) {
  return NotBuiltYet(u"object classes");
}

HRESULT SqliteWorkspace::CreateTableFromElement(IDataElement*, TextView, VARIANT_BOOL, ITable**) {
  return NotBuiltYet(u"object classes");
}

HRESULT SqliteWorkspace::CreateFeatureClassFromElement(IDataElement*, TextView, VARIANT_BOOL,
                                                       const GUID&, IFeatureClass**) {
  return NotBuiltYet(u"object classes");
}

}  // namespace morvath::sqlite
