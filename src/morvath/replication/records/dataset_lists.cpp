// A replica's datasets of one kind, from "KIV_ReplicaDatasets" joined with the table of the kind.

#include <algorithm>

#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/class_ids/replicas.h"
#include "morvath/model/names/replica_columns.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/replication/records/replica_records.h"

namespace morvath::KIVReplicationUtil {
namespace {

using KivCatalogUtil::IsCatalogSchema;

struct Kind {
  const char16_t* table;
  std::vector<qeltDatasetType> kept;
  bool isRelationship = false;
};

HRESULT NewReplicaDataset(const String& name, const SystemRow& row, int32_t replicaId,
                          IReplicaDatasetPtr& dataset) {
  IReplicaDatasetEditPtr edit;
  RETURN_IF_FAILED(CreateObject(kReplicaDatasetClass, &edit));
  RETURN_IF_FAILED(edit->put_Name(name));
  RETURN_IF_FAILED(edit->put_Type(row.As<qeltDatasetType>(c_fnReplicaDatasetsDatasetType)));
  RETURN_IF_FAILED(edit->put_DatasetID(row.Int(c_fnReplicaDatasetsDatasetID)));
  RETURN_IF_FAILED(edit->put_ParentOwner(row.Text(c_fnReplicaDatasetsParentOwner)));
  RETURN_IF_FAILED(edit->put_ParentDatabase(row.Text(c_fnReplicaDatasetsParentDB)));
  RETURN_IF_FAILED(edit->put_ReplicaID(replicaId));
  dataset = IReplicaDatasetPtr(edit);
  return dataset ? S_OK : E_NOINTERFACE;
}

/// The rows of the replica whose dataset is still in the table of its kind, in the storage's order.
HRESULT ListKind(IWorkspace* workspace, int32_t replicaId, const Kind& kind,
                 ReplicaDatasetList& datasets, std::vector<bool>* hasTable) {
  SystemTable members(workspace, c_tnReplicaDatasets);
  SystemTable owners(workspace, kind.table);
  RETURN_IF_FAILED(owners.Status());

  ColumnList columns =
      members.Columns({c_fnReplicaDatasetsParentDB, c_fnReplicaDatasetsParentOwner,
                       c_fnReplicaDatasetsDatasetType, c_fnReplicaDatasetsDatasetID});
  ColumnList names = kind.isRelationship ? owners.NameColumns({c_fnRelationshipClassesIsAttributed,
                                                               c_fnRelationshipClassesCardinality})
                                         : owners.NameColumns();
  columns.insert(columns.end(), names.begin(), names.end());
  const String where = owners.Column(c_fnObjectClassesID) + u" = " +
                       members.Column(c_fnReplicaDatasetsDatasetID) + u" AND " +
                       SqlEquals(members.Column(c_fnReplicaDatasetsReplicaID), replicaId);

  return members.Select(
      {columns, where, owners.Name() + u", " + members.Name()},
      [&](const SystemRow& row) -> HRESULT {
        const auto type = row.As<qeltDatasetType>(c_fnReplicaDatasetsDatasetType);
        if (std::ranges::find(kind.kept, type) == kind.kept.end()) return S_OK;
        BString name;
        RETURN_IF_FAILED(owners.QualifiedName(row, &name));
        IReplicaDatasetPtr dataset;
        RETURN_IF_FAILED(NewReplicaDataset(String(name), row, replicaId, dataset));
        datasets.push_back(dataset);
        if (hasTable) {
          constexpr int32_t kManyToMany = 3;
          hasTable->push_back(row.Int(c_fnRelationshipClassesIsAttributed) != 0 ||
                              row.Int(c_fnRelationshipClassesCardinality) == kManyToMany);
        }
        return S_OK;
      });
}

}  // namespace

HRESULT GetReplicaObjectClasses(IWorkspace* workspace, int32_t replicaId,
                                ReplicaDatasetList& datasets) {
  if (IsCatalogSchema(workspace)) {
    return GetReplicaObjectClassesFromCatalog(replicaId, workspace, datasets);
  }
  return ListKind(workspace, replicaId, {c_tnObjectClasses, {qeltDTFeatureClass, qeltDTTable}},
                  datasets, nullptr);
}

HRESULT GetAllReplicaRelClasses(IWorkspace* workspace, int32_t replicaId,
                                ReplicaDatasetList& datasets, std::vector<bool>& hasTable) {
  return ListKind(workspace, replicaId, {c_tnRelationshipClasses, {qeltDTRelationshipClass}, true},
                  datasets, &hasTable);
}

HRESULT GetReplicaTopologies(IWorkspace* workspace, int32_t replicaId,
                             ReplicaDatasetList& datasets) {
  if (IsCatalogSchema(workspace)) {
    return GetReplicaTopologiesFromCatalog(replicaId, workspace, datasets);
  }
  return ListKind(workspace, replicaId, {c_tnTopologies, {qeltDTTopology}}, datasets, nullptr);
}

HRESULT GetReplicaObjectClasses(IWorkspace* workspace, int32_t replicaId,
                                BaseArray<IReplicaDataset*>& datasets) {
  ReplicaDatasetList list;
  return HandOutDatasets(GetReplicaObjectClasses(workspace, replicaId, list), list, datasets);
}

HRESULT GetReplicaTopologies(IWorkspace* workspace, int32_t replicaId,
                             BaseArray<IReplicaDataset*>& datasets) {
  ReplicaDatasetList list;
  return HandOutDatasets(GetReplicaTopologies(workspace, replicaId, list), list, datasets);
}

HRESULT HandOutDatasets(HRESULT listed, ReplicaDatasetList& list,
                        BaseArray<IReplicaDataset*>& datasets) {
  datasets.reserve(datasets.size() + list.size());
  for (IReplicaDatasetPtr& dataset : list) datasets.Add(dataset.Detach());
  list.clear();
  return listed;
}

HRESULT GetReplicaGeometricNetworks(IWorkspace* workspace, int32_t replicaId,
                                    ReplicaDatasetList& datasets) {
  return ListKind(workspace, replicaId, {c_tnNetworks, {qeltDTGeometricNetwork}}, datasets,
                  nullptr);
}

HRESULT GetReplicaFeatureDatasets(IWorkspace* workspace, int32_t replicaId,
                                  ReplicaDatasetList& datasets) {
  return ListKind(workspace, replicaId, {c_tnFeatureDatasets, {qeltDTFeatureDataset}}, datasets,
                  nullptr);
}

}  // namespace morvath::KIVReplicationUtil
