// A feature dataset described by a record, which opens it without reading the system tables.

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/getters.h"
#include "morvath/datasets/feature_dataset/dataset_members.h"
#include "morvath/datasets/feature_dataset/fdb_dataset.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/class_record.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath {

HRESULT FdbDataset::OpenByRecord(IFeatureDatasetRecord* record) {
  if (!record) return E_POINTER;
  identity_.name = TextOf(record, &IFeatureDatasetRecord::get_Name);
  identity_.id = ValueOf(record, &IFeatureDatasetRecord::get_ID, -1);
  identity_.catalogId = ValueOf(record, &IFeatureDatasetRecord::get_CatalogID);
  identity_.srid = ValueOf(record, &IFeatureDatasetRecord::get_SRID, -1);
  identity_.spatialReference = nullptr;
  identity_.catalogDefinition = nullptr;
  if (FAILED(record->get_CatalogDefinition(&identity_.catalogDefinition))) {
    return FdaCoreUtil::ChainError(kErrorItemDefinitionUnreadable, IWorkspace2::kId);
  }

  int32_t count = 0;
  RETURN_IF_FAILED(record->get_ClassCount(&count));
  for (int32_t index = 0; index < count; ++index) {
    int32_t id = -1;
    BString name;
    RETURN_IF_FAILED(record->GetClass(index, &id, &name));
    members_->AddClass(name, id);
  }
  RETURN_IF_FAILED(record->get_GeometricNetworkCount(&count));
  for (int32_t index = 0; index < count; ++index) {
    int32_t id = -1;
    BString name;
    GUID catalogId = {};
    RETURN_IF_FAILED(record->GetGeometricNetwork(index, &id, &name, &catalogId));
    members_->AddNetwork(name, id, catalogId);
  }
  RETURN_IF_FAILED(record->get_TopologyCount(&count));
  for (int32_t index = 0; index < count; ++index) {
    BString name;
    MemberTopology topology;
    RETURN_IF_FAILED(record->GetTopology(index, &name, &topology.properties));
    members_->topologies.push_back(std::move(topology));
    members_->topologyNames.emplace_back(name);
  }
  members_->topologiesInstantiated = true;
  return LockSelf(qeltSharedSchemaLock, false);
}

HRESULT FdbDataset::get_FeatureDatasetRecord(IFeatureDatasetRecord** record) {
  RETURN_IF_FAILED(ClearOut(record));
  IFeatureDatasetRecordEditPtr made;
  RETURN_IF_FAILED(CreateObject(kFeatureDatasetRecordClass, &made));
  RETURN_IF_FAILED(made->put_ID(identity_.id));
  RETURN_IF_FAILED(made->put_Name(identity_.name));
  RETURN_IF_FAILED(made->SetSpatialReference(identity_.srid, identity_.spatialReference));
  RETURN_IF_FAILED(made->put_CatalogID(identity_.catalogId));
  RETURN_IF_FAILED(made->putref_CatalogDefinition(identity_.catalogDefinition));

  const DatasetMembers& members = *members_;
  for (size_t index = 0; index < members.classNames.size(); ++index) {
    const int32_t id = index < members.classIds.size() ? members.classIds[index].value_or(-1) : -1;
    RETURN_IF_FAILED(made->AddClass(id, members.classNames[index]));
  }
  for (size_t index = 0; index < members.networkNames.size(); ++index) {
    RETURN_IF_FAILED(made->AddGeometricNetwork(
        members.networkIds[index], members.networkNames[index], members.networkCatalogIds[index]));
  }
  for (size_t index = 0; index < members.topologies.size(); ++index) {
    RETURN_IF_FAILED(
        made->AddTopology(members.topologyNames[index], members.topologies[index].properties));
  }
  return Answer(record, made);
}

HRESULT FdbDataset::FindObjectClassRecord(TextView name, IObjectClassRecord** record) {
  RETURN_IF_FAILED(ClearOut(record));
  for (size_t index = 0; index < members_->classes.size(); ++index) {
    const IObjectClassPtr& member = members_->classes[index].object;
    if (!member || !EqualsNoCase(members_->classNames[index], name)) continue;
    const IObjectClassRecordInfoPtr info(member);
    if (!info || FAILED(info->get_ObjectClassRecord(record)) || !*record) return S_FALSE;
    return S_OK;
  }
  return S_FALSE;
}

}  // namespace morvath
