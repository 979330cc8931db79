/*
 * Finds free replica names, registers sync replicas under them and restamps generation numbers.
 * Names and generations both draw on DatabaseMilliseconds, which reads the database's clock and
 * not this machine's, so all clients of one database count on the same scale. Registration tries
 * the replica's own name first and turns to the name generator when the registry answers that the
 * replica already exists.
 */
#include "morvath/replication/generation/sync_registration.h"

#include "morvath/core/logging/server_log.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/errors/versioning.h"
#include "morvath/model/workspace/storage_kinds.h"
#include "morvath/model/workspace/workspace_replicas.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/ole_date.h"

namespace morvath::KIVSyncReplicationUtil {
namespace {

// With the underscore and the 13 digits of a present-day millisecond count, a generated name comes
// to at most 27 characters.
constexpr size_t kNamePrefixLength = 13;

/// Outside a server the log takes nothing.
void Log(TextView method, TextView text) {
  KivCoreUtil::AddServerLog(KivCoreUtil::kServerLogDebug, method, qeltServerMessageDebug, text);
}

/// The database's clock in milliseconds since 1970.
HRESULT DatabaseMilliseconds(IStorageWorkspaceImpl& clock, int64_t& milliseconds) {
  Variant now;
  RETURN_IF_FAILED(clock.get_DatabaseTime(&now));
  const std::optional<DATE> date = ToDate(now);
  if (!date) return E_UNEXPECTED;
  milliseconds = ConvertToJStime(*date);
  return S_OK;
}

}  // namespace

HRESULT GenerateUniqueReplicaName(IWorkspace* workspace, int32_t attempts, TextView prefix,
                                  BSTR* name) {
  constexpr TextView kMethod = u"KIVSyncReplicationUtil::GenerateUniqueReplicaName";
  RETURN_IF_FAILED(ClearOut(name));
  if (!workspace || prefix.empty()) return E_INVALIDARG;
  // For example, "ParcelInspectionNorth" is cut to "ParcelInspect", and a candidate reads
  // "ParcelInspect_1700000000000".
  const String base(prefix.substr(0, kNamePrefixLength));
  const IWorkspaceReplicasImplPtr replicas(workspace);
  const IStorageWorkspaceImplPtr clock(workspace);
  if (!replicas || !clock) return E_POINTER;

  int32_t taken = 0;
  for (int32_t attempt = 1; attempt <= attempts; ++attempt) {
    // The clock is read inside the loop because a candidate differs from the one before by nothing
    // but a newer reading. With `attempts` of zero or less no candidate is tried and the answer is
    // E_FAIL.
    int64_t milliseconds = 0;
    RETURN_IF_FAILED(DatabaseMilliseconds(*clock, milliseconds));
    const String candidate = Format(u"%s_%I64d", base, milliseconds);
    replicas->GetReplicaCount(candidate, VARIANT_FALSE, &taken);
    if (taken == 0) {
      Log(kMethod, Format(u"Generated a unique replica name: %s for prefix: %s in %d attempt(s).",
                          candidate, base, attempt));
      return Answer(name, candidate);
    }
  }
  Log(kMethod, Format(u"Failed to generate a unique replica name for prefix: %s in %d attempts.",
                      base, attempts));
  return E_FAIL;
}

HRESULT RegisterSyncReplicaWithReattempts(IWorkspace* workspace, IGPSyncReplica* replica,
                                          int32_t reattempts, int32_t nameAttempts, int32_t* id) {
  constexpr TextView kMethod = u"KIVSyncReplicationUtil::RegisterSyncReplicaWithReattempts";
  if (!workspace || !replica || !id) return E_POINTER;
  const IWorkspaceReplicasAdminImplPtr registry(workspace);
  if (!registry) return E_POINTER;
  const String guid = TextOf(replica, &IGPSyncReplica::get_ReplicaGuid);
  // Kept from before the first renaming, so that the log speaks of the replica by the name it came
  // with.
  const String name = NameOf(replica);

  HRESULT registered = registry->RegisterSyncReplica(replica, id);
  // Any other answer, success or failure, ends the loop at once. With `reattempts` of 2 there are
  // at most three registrations, and the log numbers the repeated ones 2 and 3.
  for (int32_t attempt = 1; registered == kErrorReplicaAlreadyExists && attempt <= reattempts;
       ++attempt) {
    BString unique;
    // The prefix is the current name, which may itself be a generated one. The cut to 13
    // characters keeps it from growing: after "Roads_1700000000000" the next base is
    // "Roads_1700000".
    RETURN_IF_FAILED(GenerateUniqueReplicaName(workspace, nameAttempts, NameOf(replica), &unique));
    Log(kMethod, Format(u"Making attempt# %d to register replica with ID: %s and Name: %s.",
                        attempt + 1, guid, name));
    replica->put_Name(unique);
    registered = registry->RegisterSyncReplica(replica, id);
  }
  if (FAILED(registered))
    Log(kMethod, Format(u"Failed to register replica with ID: %s and Name: %s.", guid, name));
  return registered;
}

HRESULT FixGenerationNumbers(IWorkspace* workspace, IGPSyncReplica* replica) {
  if (!workspace || !replica) return E_POINTER;
  if (ValueOf(replica, &IGPSyncReplica::get_TargetType) != qeltReplicaTargetTypeServer)
    return E_INVALIDARG;
  const IStorageWorkspaceImplPtr clock(workspace);
  if (!clock) return E_POINTER;
  // One reading serves the replica and all its datasets, so they end up with equal server
  // generations.
  int64_t now = 0;
  RETURN_IF_FAILED(DatabaseMilliseconds(*clock, now));

  const int64_t before = ValueOf(replica, &IGPSyncReplica::get_ServerGen, int64_t{-1});
  replica->put_ServerGen(now);
  replica->put_ServerSiblingGen(before);
  IGPSyncDatasetsPtr datasets;
  replica->get_SyncDatasets(&datasets);
  if (!datasets) return E_POINTER;
  const int32_t count = ValueOf(datasets, &IGPSyncDatasets::get_Count);
  for (int32_t i = 0; i < count; ++i) {
    IGPSyncDatasetPtr dataset;
    datasets->get_Element(i, &dataset);
    if (!dataset) return E_POINTER;
    // Read before it is overwritten: a layer at 500 with the clock at 900 ends with server
    // generation 900 and sibling generation 500.
    const int64_t layerBefore = ValueOf(dataset, &IGPSyncDataset::get_LayerServerGen, int64_t{-1});
    dataset->put_LayerServerGen(now);
    dataset->put_LayerServerSiblingGen(layerBefore);
  }
  return S_OK;
}

}  // namespace morvath::KIVSyncReplicationUtil
