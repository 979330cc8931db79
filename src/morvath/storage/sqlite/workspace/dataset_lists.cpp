// Listing the datasets of the workspace.

#include "morvath/catalog/definitions/system_table_defs.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/platform/framework/not_built_yet.h"
#include "morvath/storage/sqlite/schema/names.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"

namespace morvath::sqlite {

HRESULT SqliteWorkspace::get_Datasets(qeltDatasetType, IEnumDataset**) {
  return NotBuiltYet(u"dataset enumeration");
}

HRESULT SqliteWorkspace::get_DatasetNames(qeltDatasetType, IEnumDatasetName**) {
  return NotBuiltYet(u"dataset enumeration");
}

HRESULT SqliteWorkspace::get_FeatureClassNames(IDatasetName*, IEnumDatasetName**) {
  return NotBuiltYet(u"dataset enumeration");
}

HRESULT SqliteWorkspace::get_RelationshipClassNames(IDatasetName*, IEnumDatasetName**) {
  return NotBuiltYet(u"dataset enumeration");
}

HRESULT SqliteWorkspace::get_GeometricNetworkNames(IDatasetName*, IEnumDatasetName**) {
  return NotBuiltYet(u"dataset enumeration");
}

// The module keeps no tables of its own beyond the system tables, and never lists SQLite's.
HRESULT SqliteWorkspace::AddStoragePrivateNames(NameSet& names) {
  for (const TableDefEx& entry : c_kivSystemTableDefs) names.insert(ToUpper(entry.table->name));
  for (const char16_t* name : c_kivSystemTables) names.insert(ToUpper(name));
  names.insert(ToUpper(kSequencesTable));
  return S_OK;
}

}  // namespace morvath::sqlite
