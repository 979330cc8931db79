#include "morvath/catalog/per_kind/replica_references.h"

#include <vector>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/names/replica_columns.h"

namespace morvath::KivCoreUtil {
namespace {

using KivCatalogUtil::IsCatalogSchema;

/// In the item catalog a replica holds a member item for each dataset, which points to the dataset.
struct ReplicaKind {
  GUID replicaType;
  GUID memberType;
  GUID replicaToMember;
  GUID memberToDataset;
};

constexpr ReplicaKind kReplica = {kReplicaItemType, kReplicaDatasetItemType,
                                  kReplicaDatasetInReplicaRelationship,
                                  kDatasetInReplicaDatasetRelationship};
constexpr ReplicaKind kSyncReplica = {kSyncReplicaItemType, kSyncReplicaDatasetItemType,
                                      kSyncDatasetInSyncReplicaRelationship,
                                      kDatasetInSyncDatasetRelationship};

/// A dataset without an item has no members.
HRESULT FindMembers(ICatalogSearch& catalog, const ReplicaKind& kind, int32_t datasetId,
                    CatalogItems& members) {
  ICatalogItemPtr dataset;
  RETURN_IF_FAILED(
      KivCatalogUtil::FalseIfNotFound(catalog.GetItemByDatasetID(datasetId, &dataset)));
  if (!dataset) return S_OK;
  return catalog.GetRelatedItems(ValueOf(dataset, &ICatalogItem::get_UUID), qeltWIRRDestination,
                                 kind.memberToDataset, &kind.memberType, &members);
}

HRESULT IsReferencedByReplicaInCatalog(IWorkspace* workspace, const ReplicaKind& kind,
                                       int32_t datasetId) {
  ICatalogSearchPtr catalog;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &catalog));
  CatalogItems members;
  RETURN_IF_FAILED(FindMembers(*catalog, kind, datasetId, members));
  return members.empty() ? S_FALSE : S_OK;
}

HRESULT AnswerIfAny(ILongArray** out, const std::vector<int32_t>& ids) {
  if (ids.empty()) return S_FALSE;
  const ILongArrayPtr array = MakeLongArray(ids);
  return array ? Answer(out, array) : REGDB_E_CLASSNOTREG;
}

HRESULT CollectReplicasByDataset(IWorkspace* workspace, const ReplicaKind& kind, int32_t datasetId,
                                 ILongArray** replicaIds) {
  ICatalogSearchPtr catalog;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &catalog));
  const ICatalogQueryPtr query(catalog);
  if (!query) return E_NOINTERFACE;
  CatalogItems members;
  RETURN_IF_FAILED(FindMembers(*catalog, kind, datasetId, members));

  std::vector<int32_t> ids;
  for (const ICatalogItemPtr& member : members) {
    std::vector<int32_t> holders;
    RETURN_IF_FAILED(query->GetRelatedDatasetIDs(ValueOf(member, &ICatalogItem::get_UUID),
                                                 qeltWIRRDestination, kind.replicaToMember,
                                                 &kind.replicaType, &holders));
    ids.insert(ids.end(), holders.begin(), holders.end());
  }
  return AnswerIfAny(replicaIds, ids);
}

SystemQuery ReplicasOf(qeltDatasetType type, int32_t datasetId) {
  return {{c_fnReplicaDatasetsReplicaID},
          SqlAnd({SqlEquals(c_fnReplicaDatasetsDatasetID, datasetId),
                  SqlEquals(c_fnReplicaDatasetsDatasetType, type)})};
}

}  // namespace

HRESULT IsReferencedByReplica(IWorkspace* workspace, qeltDatasetType type, int32_t datasetId) {
  if (IsCatalogSchema(workspace))
    return IsReferencedByReplicaInCatalog(workspace, kReplica, datasetId);
  return SystemTable(workspace, c_tnReplicaDatasets).HasRow(ReplicasOf(type, datasetId));
}

HRESULT IsReferencedBySyncReplica(IWorkspace* workspace, qeltDatasetType, int32_t datasetId) {
  if (!IsCatalogSchema(workspace)) return kErrorNotSupported;
  return IsReferencedByReplicaInCatalog(workspace, kSyncReplica, datasetId);
}

HRESULT GetReplicasByDataset(IWorkspace* workspace, qeltDatasetType type, int32_t datasetId,
                             ILongArray** replicaIds) {
  if (!replicaIds) return E_POINTER;
  if (IsCatalogSchema(workspace))
    return CollectReplicasByDataset(workspace, kReplica, datasetId, replicaIds);
  SystemTable members(workspace, c_tnReplicaDatasets);
  std::vector<int32_t> ids;
  RETURN_IF_FAILED(members.Select(ReplicasOf(type, datasetId), [&](const SystemRow& row) {
    ids.push_back(row.Int(c_fnReplicaDatasetsReplicaID));
  }));
  return AnswerIfAny(replicaIds, ids);
}

HRESULT GetSyncReplicasByDataset(IWorkspace* workspace, qeltDatasetType, int32_t datasetId,
                                 ILongArray** replicaIds) {
  if (!IsCatalogSchema(workspace)) return kErrorNotSupported;
  if (!replicaIds) return E_POINTER;
  return CollectReplicasByDataset(workspace, kSyncReplica, datasetId, replicaIds);
}

}  // namespace morvath::KivCoreUtil
