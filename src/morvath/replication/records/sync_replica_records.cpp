#include "morvath/replication/records/sync_replica_records.h"

#include "morvath/platform/com/out_params.h"
#include "morvath/platform/framework/errors/not_built_yet.h"

namespace morvath::KIVSyncReplicationUtil {
namespace {

constexpr TextView kRecords = u"sync replica records";

}  // namespace

HRESULT WriteSyncReplica(IWorkspace*, IGPSyncReplica*, int32_t* id) {
  return NotBuiltYet(kRecords, id);
}

HRESULT WriteSyncDatasets(IWorkspace*, IGPSyncDatasets*, IGPSyncReplica*) {
  return NotBuiltYet(kRecords);
}

HRESULT DeleteSyncReplica(IWorkspace*, IGPSyncReplica*) { return NotBuiltYet(kRecords); }

HRESULT DeleteSyncDatasets(IWorkspace*, IGPSyncReplica*) { return NotBuiltYet(kRecords); }

HRESULT UpdateSyncReplica(IWorkspace*, IGPSyncReplica*, bool) { return NotBuiltYet(kRecords); }

HRESULT UpdateSyncDatasets(IWorkspace*, TextView, IGPSyncDatasets*) {
  return NotBuiltYet(kRecords);
}

HRESULT GetSyncDatasets(TextView, int32_t, IWorkspace*, IGPSyncDatasets** datasets) {
  return NotBuiltYet(kRecords, datasets);
}

}  // namespace morvath::KIVSyncReplicationUtil
