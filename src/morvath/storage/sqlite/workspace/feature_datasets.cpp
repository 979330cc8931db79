// Feature datasets.

#include "morvath/platform/framework/not_built_yet.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"

namespace morvath::sqlite {

HRESULT SqliteWorkspace::OpenFeatureDataset(TextView, IFeatureDataset**) {
  return NotBuiltYet(u"feature datasets");
}

HRESULT SqliteWorkspace::CreateFeatureDataset(TextView, ISpatialReference*, IFeatureDataset**) {
  return NotBuiltYet(u"feature datasets");
}

HRESULT SqliteWorkspace::CreateFeatureDatasetFromElement(IDataElement*, TextView, VARIANT_BOOL,
                                                         IFeatureDataset**) {
  return NotBuiltYet(u"feature datasets");
}

HRESULT SqliteWorkspace::OpenFeatureQuery(TextView, IQueryDef*, IFeatureDataset**) {
  return NotBuiltYet(u"feature datasets");
}

HRESULT SqliteWorkspace::OpenTopology(TextView, ITopology**) {
  return NotBuiltYet(u"feature datasets");
}

}  // namespace morvath::sqlite
