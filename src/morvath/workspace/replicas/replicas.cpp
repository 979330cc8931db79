// Replicas and sync replicas.

#include "morvath/catalog/per_kind/replica_references.h"
#include "morvath/platform/framework/not_built_yet.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {

HRESULT FdbWorkspace::get_Replicas(IEnumReplica**) { return NotBuiltYet(u"replica registry"); }

HRESULT FdbWorkspace::get_ReplicaByName(TextView, IReplica**) {
  return NotBuiltYet(u"replica registry");
}

HRESULT FdbWorkspace::get_ReplicaByID(int32_t, IReplica**) {
  return NotBuiltYet(u"replica registry");
}

HRESULT FdbWorkspace::get_ReplicaByGuid(TextView, IReplica**) {
  return NotBuiltYet(u"replica registry");
}

HRESULT FdbWorkspace::RefreshReplicas() { return NotBuiltYet(u"replica registry"); }

HRESULT FdbWorkspace::RefreshReplica(TextView) { return NotBuiltYet(u"replica registry"); }

HRESULT FdbWorkspace::get_Replicas2(VARIANT_BOOL, IEnumReplica**) {
  return NotBuiltYet(u"replica registry");
}

HRESULT FdbWorkspace::get_SyncReplicas(IEnumGPSyncReplica**) {
  return NotBuiltYet(u"replica registry");
}

HRESULT FdbWorkspace::get_SyncReplicaByName(TextView, IGPSyncReplica**) {
  return NotBuiltYet(u"replica registry");
}

HRESULT FdbWorkspace::get_SyncReplicaByID(int32_t, IGPSyncReplica**) {
  return NotBuiltYet(u"replica registry");
}

HRESULT FdbWorkspace::get_SyncReplicaByGuid(TextView, IGPSyncReplica**) {
  return NotBuiltYet(u"replica registry");
}

HRESULT FdbWorkspace::RefreshSyncReplicas() { return NotBuiltYet(u"replica registry"); }

HRESULT FdbWorkspace::RefreshSyncReplica(TextView, VARIANT_BOOL) {
  return NotBuiltYet(u"replica registry");
}

HRESULT FdbWorkspace::GetReplicaCount(TextView, VARIANT_BOOL, int32_t*) {
  return NotBuiltYet(u"replica registry");
}

HRESULT FdbWorkspace::RefreshReplicaEx(TextView, VARIANT_BOOL) {
  return NotBuiltYet(u"replica registry");
}

HRESULT FdbWorkspace::get_ReplicaNames(IStringArray**) { return NotBuiltYet(u"replica registry"); }

HRESULT FdbWorkspace::IsVersionReferencedBySyncReplicas(TextView, VARIANT_BOOL*, IStringArray**,
                                                        IStringArray**) {
  return NotBuiltYet(u"replica registry");
}

HRESULT FdbWorkspace::GetReplicaIdsForReplicaVersion(int32_t, TextView, int32_t*, IStringArray**) {
  return NotBuiltYet(u"replica registry");
}

HRESULT FdbWorkspace::ClearReplicaNames() { return NotBuiltYet(u"replica registry"); }

HRESULT FdbWorkspace::AlterReplica(IReplica*) { return NotBuiltYet(u"replica registry"); }

HRESULT FdbWorkspace::AlterReplica2(IReplica*, VARIANT_BOOL) {
  return NotBuiltYet(u"replica registry");
}

HRESULT FdbWorkspace::RegisterReplica(IReplica*, int32_t*) {
  return NotBuiltYet(u"replica registry");
}

HRESULT FdbWorkspace::UnregisterReplica(IReplica*, VARIANT_BOOL) {
  return NotBuiltYet(u"replica registry");
}

HRESULT FdbWorkspace::CanRegisterReplicaDataset(IReplicaDataset*, IReplica*, VARIANT_BOOL*) {
  return NotBuiltYet(u"replica registry");
}

HRESULT FdbWorkspace::RegisterReplicaDataset(IReplicaDataset*, qeltRowsType, VARIANT_BOOL, TextView,
                                             IFIDSet*, IReplica*) {
  return NotBuiltYet(u"replica registry");
}

HRESULT FdbWorkspace::CanUnregisterReplicaDataset(IReplicaDataset*, VARIANT_BOOL*) {
  return NotBuiltYet(u"replica registry");
}

HRESULT FdbWorkspace::UnregisterReplicaDataset(IReplicaDataset*, IReplica*) {
  return NotBuiltYet(u"replica registry");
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

HRESULT FdbWorkspace::WriteGenerationNumbersAndState(IReplica2*) {
  return NotBuiltYet(u"replica registry");
}

HRESULT FdbWorkspace::RefreshGenerationNumbers(IReplica2*) {
  return NotBuiltYet(u"replica registry");
}

HRESULT FdbWorkspace::IsVersionReferencedByReplica(TextView, VARIANT_BOOL*, BSTR*, BSTR*,
                                                   int32_t*) {
  return NotBuiltYet(u"replica registry");
}

HRESULT FdbWorkspace::GetReplicaReconcileReceiveName(TextView, BSTR*) {
  return NotBuiltYet(u"replica registry");
}

HRESULT FdbWorkspace::GetReplicaReconcileReceiveNames(TextView, BSTR*, BSTR*) {
  return NotBuiltYet(u"replica registry");
}

HRESULT FdbWorkspace::RegisterReplica2(IReplica*, VARIANT_BOOL, VARIANT_BOOL, int32_t*) {
  return NotBuiltYet(u"replica registry");
}

HRESULT FdbWorkspace::RegisterSyncReplica(IGPSyncReplica*, int32_t*) {
  return NotBuiltYet(u"replica registry");
}

HRESULT FdbWorkspace::UnregisterSyncReplica(IGPSyncReplica*) {
  return NotBuiltYet(u"replica registry");
}

HRESULT FdbWorkspace::ValidateSyncReplica(IGPSyncReplica*) {
  return NotBuiltYet(u"replica registry");
}

HRESULT FdbWorkspace::UpdateReplicaGenerationNumbers(IGPSyncReplica*) {
  return NotBuiltYet(u"replica registry");
}

HRESULT FdbWorkspace::get_ReplicaDatasetsByName(TextView, IEnumReplicaDataset**) {
  return NotBuiltYet(u"replica registry");
}

HRESULT FdbWorkspace::get_ReplicaDatasetsByID(int32_t, IEnumReplicaDataset**) {
  return NotBuiltYet(u"replica registry");
}

HRESULT FdbWorkspace::GetReplicaDatasets(int32_t, qeltReplicaDatasetAccessType,
                                         IReplicaDescription*, IEnumReplicaDataset**,
                                         IEnumReplicaDataset**) {
  return NotBuiltYet(u"replica registry");
}

HRESULT FdbWorkspace::GetFilteredReplicaDatasets(IEnumReplicaDataset*, qeltReplicaType,
                                                 qeltReplicaDatasetAccessType, IReplicaDescription*,
                                                 IEnumReplicaDataset**) {
  return NotBuiltYet(u"replica registry");
}

HRESULT FdbWorkspace::RefreshReplicaDatasets(IReplica*) { return NotBuiltYet(u"replica registry"); }

}  // namespace morvath
