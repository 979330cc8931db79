// Replicas and sync replicas.

#include "morvath/catalog/per_kind/replica_references.h"
#include "morvath/platform/framework/errors/not_built_yet.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {
namespace {

constexpr TextView kRegistry = u"replica registry";

}  // namespace

HRESULT FdbWorkspace::get_Replicas(IEnumReplica** replicas) {
  return NotBuiltYet(kRegistry, replicas);
}

HRESULT FdbWorkspace::get_ReplicaByName(TextView, IReplica** replica) {
  return NotBuiltYet(kRegistry, replica);
}

HRESULT FdbWorkspace::get_ReplicaByID(int32_t, IReplica** replica) {
  return NotBuiltYet(kRegistry, replica);
}

HRESULT FdbWorkspace::get_ReplicaByGuid(TextView, IReplica** replica) {
  return NotBuiltYet(kRegistry, replica);
}

HRESULT FdbWorkspace::RefreshReplicas() { return NotBuiltYet(kRegistry); }

HRESULT FdbWorkspace::RefreshReplica(TextView) { return NotBuiltYet(kRegistry); }

HRESULT FdbWorkspace::get_Replicas2(VARIANT_BOOL, IEnumReplica** replicas) {
  return NotBuiltYet(kRegistry, replicas);
}

HRESULT FdbWorkspace::get_SyncReplicas(IEnumGPSyncReplica** replicas) {
  return NotBuiltYet(kRegistry, replicas);
}

HRESULT FdbWorkspace::get_SyncReplicaByName(TextView, IGPSyncReplica** replica) {
  return NotBuiltYet(kRegistry, replica);
}

HRESULT FdbWorkspace::get_SyncReplicaByID(int32_t, IGPSyncReplica** replica) {
  return NotBuiltYet(kRegistry, replica);
}

HRESULT FdbWorkspace::get_SyncReplicaByGuid(TextView, IGPSyncReplica** replica) {
  return NotBuiltYet(kRegistry, replica);
}

HRESULT FdbWorkspace::RefreshSyncReplicas() { return NotBuiltYet(kRegistry); }

HRESULT FdbWorkspace::RefreshSyncReplica(TextView, VARIANT_BOOL) { return NotBuiltYet(kRegistry); }

HRESULT FdbWorkspace::GetReplicaCount(TextView, VARIANT_BOOL, int32_t* count) {
  return NotBuiltYet(kRegistry, count);
}

HRESULT FdbWorkspace::RefreshReplicaEx(TextView, VARIANT_BOOL) { return NotBuiltYet(kRegistry); }

HRESULT FdbWorkspace::get_ReplicaNames(IStringArray** names) {
  return NotBuiltYet(kRegistry, names);
}

HRESULT FdbWorkspace::IsVersionReferencedBySyncReplicas(TextView, VARIANT_BOOL* referenced,
                                                        IStringArray** names, IStringArray** ids) {
  return NotBuiltYet(kRegistry, referenced, names, ids);
}

HRESULT FdbWorkspace::GetReplicaIdsForReplicaVersion(int32_t, TextView, int32_t* count,
                                                     IStringArray** ids) {
  return NotBuiltYet(kRegistry, count, ids);
}

HRESULT FdbWorkspace::ClearReplicaNames() { return NotBuiltYet(kRegistry); }

HRESULT FdbWorkspace::AlterReplica(IReplica*) { return NotBuiltYet(kRegistry); }

HRESULT FdbWorkspace::AlterReplica2(IReplica*, VARIANT_BOOL) { return NotBuiltYet(kRegistry); }

HRESULT FdbWorkspace::RegisterReplica(IReplica*, int32_t* id) { return NotBuiltYet(kRegistry, id); }

HRESULT FdbWorkspace::UnregisterReplica(IReplica*, VARIANT_BOOL) { return NotBuiltYet(kRegistry); }

HRESULT FdbWorkspace::CanRegisterReplicaDataset(IReplicaDataset*, IReplica*, VARIANT_BOOL* can) {
  return NotBuiltYet(kRegistry, can);
}

HRESULT FdbWorkspace::RegisterReplicaDataset(IReplicaDataset*, qeltRowsType, VARIANT_BOOL, TextView,
                                             IFIDSet*, IReplica*) {
  return NotBuiltYet(kRegistry);
}

HRESULT FdbWorkspace::CanUnregisterReplicaDataset(IReplicaDataset*, VARIANT_BOOL* can) {
  return NotBuiltYet(kRegistry, can);
}

HRESULT FdbWorkspace::UnregisterReplicaDataset(IReplicaDataset*, IReplica*) {
  return NotBuiltYet(kRegistry);
}

HRESULT FdbWorkspace::get_IsReferencedByReplica(qeltDatasetType type, int32_t datasetId,
                                                VARIANT_BOOL* isReferenced) {
  RETURN_IF_FAILED(ClearOut(isReferenced));
  const HRESULT found = KivCoreUtil::IsReferencedByReplica(this, type, datasetId);
  return FAILED(found) ? found : Answer(isReferenced, found == S_OK);
}

HRESULT FdbWorkspace::get_ReplicasByDataset(qeltDatasetType type, int32_t datasetId,
                                            ILongArray** replicaIds) {
  RETURN_IF_FAILED(ClearOut(replicaIds));
  return KivCoreUtil::GetReplicasByDataset(this, type, datasetId, replicaIds);
}

HRESULT FdbWorkspace::WriteGenerationNumbersAndState(IReplica2*) { return NotBuiltYet(kRegistry); }

HRESULT FdbWorkspace::RefreshGenerationNumbers(IReplica2*) { return NotBuiltYet(kRegistry); }

HRESULT FdbWorkspace::IsVersionReferencedByReplica(TextView, VARIANT_BOOL* referenced,
                                                   BSTR* replicaName, BSTR* replicaOwner,
                                                   int32_t* replicaId) {
  return NotBuiltYet(kRegistry, referenced, replicaName, replicaOwner, replicaId);
}

HRESULT FdbWorkspace::GetReplicaReconcileReceiveName(TextView, BSTR* name) {
  return NotBuiltYet(kRegistry, name);
}

HRESULT FdbWorkspace::GetReplicaReconcileReceiveNames(TextView, BSTR* receiveVersion,
                                                      BSTR* reconcileVersion) {
  return NotBuiltYet(kRegistry, receiveVersion, reconcileVersion);
}

HRESULT FdbWorkspace::RegisterReplica2(IReplica*, VARIANT_BOOL, VARIANT_BOOL, int32_t* id) {
  return NotBuiltYet(kRegistry, id);
}

HRESULT FdbWorkspace::RegisterSyncReplica(IGPSyncReplica*, int32_t* id) {
  return NotBuiltYet(kRegistry, id);
}

HRESULT FdbWorkspace::UnregisterSyncReplica(IGPSyncReplica*) { return NotBuiltYet(kRegistry); }

HRESULT FdbWorkspace::ValidateSyncReplica(IGPSyncReplica*) { return NotBuiltYet(kRegistry); }

HRESULT FdbWorkspace::UpdateReplicaGenerationNumbers(IGPSyncReplica*) {
  return NotBuiltYet(kRegistry);
}

HRESULT FdbWorkspace::get_ReplicaDatasetsByName(TextView, IEnumReplicaDataset** datasets) {
  return NotBuiltYet(kRegistry, datasets);
}

HRESULT FdbWorkspace::get_ReplicaDatasetsByID(int32_t, IEnumReplicaDataset** datasets) {
  return NotBuiltYet(kRegistry, datasets);
}

HRESULT FdbWorkspace::GetReplicaDatasets(int32_t, qeltReplicaDatasetAccessType,
                                         IReplicaDescription*, IEnumReplicaDataset** all,
                                         IEnumReplicaDataset** accessible) {
  return NotBuiltYet(kRegistry, all, accessible);
}

HRESULT FdbWorkspace::GetFilteredReplicaDatasets(IEnumReplicaDataset*, qeltReplicaType,
                                                 qeltReplicaDatasetAccessType, IReplicaDescription*,
                                                 IEnumReplicaDataset** filtered) {
  return NotBuiltYet(kRegistry, filtered);
}

HRESULT FdbWorkspace::RefreshReplicaDatasets(IReplica*) { return NotBuiltYet(kRegistry); }

}  // namespace morvath
