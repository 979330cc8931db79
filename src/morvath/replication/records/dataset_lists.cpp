// A replica's datasets of one kind, from "KIV_ReplicaDatasets" joined with the table of the kind,
// or from the schema caches of both tables when they are active.

#include <algorithm>

#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/catalog/dataset_schema_caches.h"
#include "morvath/model/class_ids/replicas.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/names/replica_columns.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/replication/records/replica_records.h"

namespace morvath::KIVReplicationUtil {
namespace {

using KivCatalogUtil::IsCatalogSchema;

struct Kind {
  const char16_t* table;
  qeltVornastSystemTable cache;
  std::vector<qeltDatasetType> kept;
  bool isRelationship = false;
};

/// What a "KIV_ReplicaDatasets" row says of one dataset.
struct MemberRow {
  qeltDatasetType type = qeltDTAny;
  int32_t datasetId = -1;
  String parentOwner;
  String parentDB;
};

MemberRow MemberOf(const SystemRow& row) {
  return {row.As<qeltDatasetType>(c_fnReplicaDatasetsDatasetType),
          row.Int(c_fnReplicaDatasetsDatasetID), String(row.Text(c_fnReplicaDatasetsParentOwner)),
          String(row.Text(c_fnReplicaDatasetsParentDB))};
}

HRESULT NewReplicaDataset(const String& name, const MemberRow& member, int32_t replicaId,
                          IReplicaDatasetPtr& dataset) {
  IReplicaDatasetEditPtr edit;
  RETURN_IF_FAILED(CreateObject(kReplicaDatasetClass, &edit));
  RETURN_IF_FAILED(edit->put_Name(name));
  RETURN_IF_FAILED(edit->put_Type(member.type));
  RETURN_IF_FAILED(edit->put_DatasetID(member.datasetId));
  RETURN_IF_FAILED(edit->put_ParentOwner(member.parentOwner));
  RETURN_IF_FAILED(edit->put_ParentDatabase(member.parentDB));
  RETURN_IF_FAILED(edit->put_ReplicaID(replicaId));
  dataset = IReplicaDatasetPtr(edit);
  return dataset ? S_OK : E_NOINTERFACE;
}

bool IsKept(const Kind& kind, qeltDatasetType type) {
  return std::ranges::find(kind.kept, type) != kind.kept.end();
}

/// Whether a relationship class has a table of its own, as the relationship-class cache tells.
bool HasTableOfItsOwn(IWorkspace* workspace, IRelationshipClassSchemaCacheImpl& cache,
                      TextView name) {
  BString database, owner, table;
  if (const ISQLSyntaxPtr syntax(workspace); syntax) {
    syntax->ParseTableName(name, &database, &owner, &table);
  } else {
    table = name;
  }
  CachedRelationshipClass record;
  if (cache.FindByName(table, &record) != S_OK) return false;
  return record.isAttributed || record.cardinality == qeltRelCardinalityManyToMany;
}

/// The rows of the replica in the cache of "KIV_ReplicaDatasets", in cache order, each named by the
/// cache of its kind. S_FALSE when the two caches are not both active. A lookup that fails lists
/// nothing, and a dataset that its kind's cache does not know is listed without a name.
HRESULT ListKindFromCaches(IWorkspace* workspace, int32_t replicaId, const Kind& kind,
                           ReplicaDatasetList& datasets, std::vector<bool>* hasTable) {
  const auto members =
      SchemaCacheOf<IReplicaDatasetsSchemaCacheImpl>(workspace, qeltSystemTableReplicaDatasets);
  const auto owners = SchemaCacheOf<INamedSchemaCacheImpl>(workspace, kind.cache);
  const IRelationshipClassSchemaCacheImplPtr relationships(owners);
  if (!members || !owners || (kind.isRelationship && !relationships)) return S_FALSE;

  ICursorPtr rows;
  if (FAILED(members->GetRowsOfReplica(replicaId, &rows)) || !rows) return S_OK;
  const TextView columns[] = {c_fnReplicaDatasetsDatasetType, c_fnReplicaDatasetsDatasetID,
                              c_fnReplicaDatasetsParentOwner, c_fnReplicaDatasetsParentDB};
  int32_t positions[std::size(columns)] = {};
  for (size_t i = 0; i < std::size(columns); ++i) {
    RETURN_IF_FAILED(rows->FindField(columns[i], &positions[i]));
    if (positions[i] < 0) return kErrorFieldNotFound;
  }
  return ForEachRow(rows, [&](IRow* row) -> HRESULT {
    Variant values[std::size(columns)];
    for (size_t i = 0; i < std::size(columns); ++i) {
      RETURN_IF_FAILED(row->get_Value(positions[i], &values[i]));
    }
    const MemberRow member{static_cast<qeltDatasetType>(values[0].AsInt32(-1)),
                           values[1].AsInt32(-1), values[2].AsString(), values[3].AsString()};
    if (!IsKept(kind, member.type)) return S_OK;
    BString name;
    owners->GetNameByID(member.datasetId, &name);
    IReplicaDatasetPtr dataset;
    RETURN_IF_FAILED(NewReplicaDataset(String(name), member, replicaId, dataset));
    datasets.push_back(dataset);
    if (hasTable) hasTable->push_back(HasTableOfItsOwn(workspace, *relationships, name));
    return S_OK;
  });
}

/// The rows of the replica whose dataset is still in the table of its kind, in the storage's order.
HRESULT ListKind(IWorkspace* workspace, int32_t replicaId, const Kind& kind,
                 ReplicaDatasetList& datasets, std::vector<bool>* hasTable) {
  if (const HRESULT cached = ListKindFromCaches(workspace, replicaId, kind, datasets, hasTable);
      cached != S_FALSE) {
    return cached;
  }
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
        const MemberRow member = MemberOf(row);
        if (!IsKept(kind, member.type)) return S_OK;
        BString name;
        RETURN_IF_FAILED(owners.QualifiedName(row, &name));
        IReplicaDatasetPtr dataset;
        RETURN_IF_FAILED(NewReplicaDataset(String(name), member, replicaId, dataset));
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
  return ListKind(
      workspace, replicaId,
      {c_tnObjectClasses, qeltSystemTableObjectClasses, {qeltDTFeatureClass, qeltDTTable}},
      datasets, nullptr);
}

HRESULT GetAllReplicaRelClasses(IWorkspace* workspace, int32_t replicaId,
                                ReplicaDatasetList& datasets, std::vector<bool>& hasTable) {
  return ListKind(
      workspace, replicaId,
      {c_tnRelationshipClasses, qeltSystemTableRelClasses, {qeltDTRelationshipClass}, true},
      datasets, &hasTable);
}

HRESULT GetReplicaTopologies(IWorkspace* workspace, int32_t replicaId,
                             ReplicaDatasetList& datasets) {
  if (IsCatalogSchema(workspace)) {
    return GetReplicaTopologiesFromCatalog(replicaId, workspace, datasets);
  }
  return ListKind(workspace, replicaId,
                  {c_tnTopologies, qeltSystemTableTopologies, {qeltDTTopology}}, datasets, nullptr);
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
  return ListKind(workspace, replicaId,
                  {c_tnNetworks, qeltSystemTableNetworks, {qeltDTGeometricNetwork}}, datasets,
                  nullptr);
}

HRESULT GetReplicaFeatureDatasets(IWorkspace* workspace, int32_t replicaId,
                                  ReplicaDatasetList& datasets) {
  return ListKind(workspace, replicaId,
                  {c_tnFeatureDatasets, qeltSystemTableFeatureDataset, {qeltDTFeatureDataset}},
                  datasets, nullptr);
}

}  // namespace morvath::KIVReplicationUtil
