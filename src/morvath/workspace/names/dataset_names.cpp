// Name objects and datasets by name and type.

#include "morvath/platform/framework/not_built_yet.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {

HRESULT FdbWorkspace::GetDatasetNameByNameAndType(TextView, TextView, qeltDatasetType,
                                                  IDatasetName**) {
  return NotBuiltYet(u"name lookups");
}

HRESULT FdbWorkspace::GetDatasetNamesOfAnyType(TextView, TextView, IEnumName**) {
  return NotBuiltYet(u"name lookups");
}

HRESULT FdbWorkspace::GetDatasetByNameAndType(TextView, TextView, qeltDatasetType, IDataset**) {
  return NotBuiltYet(u"name lookups");
}

HRESULT FdbWorkspace::CreateDatasetNameByNameAndType(TextView, TextView, qeltDatasetType,
                                                     IDatasetName**) {
  return NotBuiltYet(u"name lookups");
}

}  // namespace morvath
