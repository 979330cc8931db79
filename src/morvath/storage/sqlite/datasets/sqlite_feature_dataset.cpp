#include "morvath/storage/sqlite/datasets/sqlite_feature_dataset.h"

#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/datasets/feature_dataset/dataset_members.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/not_built_yet.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"

namespace morvath::sqlite {

SqliteFeatureDataset::SqliteFeatureDataset(SqliteWorkspace& workspace) : workspace_(&workspace) {
  Identity().workspace = IFeatureWorkspacePtr(workspace_->AsUnknown());
}

void SqliteFeatureDataset::FinalRelease() {
  ReleaseChildren();
  UnRegister(Identity().name);
}

HRESULT SqliteFeatureDataset::get_FullName(IName** name) {
  RETURN_IF_FAILED(ClearOut(name));
  IDatasetNamePtr datasetName;
  RETURN_IF_FAILED(
      workspace_->MakeDatasetName(kFeatureDatasetNameClass, Identity().name, &datasetName));
  return Answer(name, datasetName);
}

HRESULT SqliteFeatureDataset::get_BrowseName(BSTR* name) {
  return Answer(name, browseName_.empty() ? Identity().name : browseName_);
}

HRESULT SqliteFeatureDataset::put_BrowseName(TextView name) {
  browseName_ = name;
  return S_OK;
}

HRESULT SqliteFeatureDataset::get_Category(BSTR* category) {
  return Answer(category, String(u"Feature Dataset"));
}

HRESULT SqliteFeatureDataset::CanCopy(VARIANT_BOOL* can) { return Answer(can, false); }

HRESULT SqliteFeatureDataset::Copy(TextView, IWorkspace*, IDataset** copy) {
  RETURN_IF_FAILED(ClearOut(copy));
  return NotBuiltYet(u"copying feature datasets");
}

HRESULT SqliteFeatureDataset::CanDelete(VARIANT_BOOL* can) {
  return Answer(can, SUCCEEDED(CheckCanDelete(false)));
}

HRESULT SqliteFeatureDataset::CanRename(VARIANT_BOOL* can) {
  return Answer(can, HasOwnerPrivileges());
}

HRESULT SqliteFeatureDataset::InitializeDataset() {
  return workspace_->ReadSpatialReference(Identity().srid, &Identity().spatialReference);
}

HRESULT SqliteFeatureDataset::CreateClassFromQueryDef(TextView, IQueryDef*, IObjectClass** made) {
  RETURN_IF_FAILED(ClearOut(made));
  return NotBuiltYet(u"feature datasets over a query");
}

HRESULT SqliteFeatureDataset::CreateClassFromRecord(IObjectClassRecord* record,
                                                    VARIANT_BOOL registered, IObjectClass** made) {
  if (!record) return E_POINTER;
  return CreateClassByName(TextOf(record, &IObjectClassRecord::get_Name), registered, made);
}

HRESULT SqliteFeatureDataset::CreateClassByName(TextView name, VARIANT_BOOL,
                                                IObjectClass** objectClass) {
  RETURN_IF_FAILED(ClearOut(objectClass));
  ITablePtr table;
  RETURN_IF_FAILED(workspace_->OpenTable(name, &table));
  if (const IDAGChildPtr child{table}) RETURN_IF_FAILED(child->putref_Parent(AsUnknown()));
  return Answer(objectClass, table);
}

HRESULT SqliteFeatureDataset::StoreSpatialReference(ISpatialReference* spatialReference,
                                                    int32_t* newSrid) {
  RETURN_IF_FAILED(workspace_->CreateSpatialReference(spatialReference, newSrid));
  return StoreSridOrDefinition(*newSrid, spatialReference);
}

HRESULT SqliteFeatureDataset::StoreResolution(ISpatialReference* highPrecision, int32_t* newSrid) {
  return workspace_->CreateSpatialReference(highPrecision, newSrid);
}

HRESULT SqliteFeatureDataset::ComputeExtent(IEnvelope** extent) {
  RETURN_IF_FAILED(ClearOut(extent));
  IEnvelopePtr all = MakeEnvelope({}, Identity().spatialReference);
  RETURN_IF_FAILED(all->SetEmpty());
  for (size_t index = 0; index < Members().classes.size(); ++index) {
    IObjectClassPtr member;
    RETURN_IF_FAILED(OpenClassAt(index, &member));
    IEnvelopePtr own;
    if (const IGeoDatasetPtr geo{member}; geo && SUCCEEDED(geo->get_Extent(&own)) && own) {
      RETURN_IF_FAILED(all->Union(own));
    }
  }
  return Answer(extent, all);
}

HRESULT SqliteFeatureDataset::ReleaseStorageChildren() { return S_OK; }

HRESULT SqliteFeatureDataset::GetStoredSpatialReference(ISpatialReference** spatialReference) {
  RETURN_IF_FAILED(ClearOut(spatialReference));
  return workspace_->ReadSpatialReference(Identity().srid, spatialReference);
}

}  // namespace morvath::sqlite
