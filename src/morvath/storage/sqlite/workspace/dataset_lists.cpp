// Listing the datasets of the workspace.

#include "morvath/platform/framework/not_built_yet.h"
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

HRESULT SqliteWorkspace::AddStoragePrivateNames(NameSet&) {
  return NotBuiltYet(u"dataset enumeration");
}

}  // namespace morvath::sqlite
