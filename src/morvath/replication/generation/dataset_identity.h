#pragma once

// The type, id and name parts by which a replica-dataset record names a dataset, either as it
// stands in its own workspace or as a name mapping finds it in the workspace it goes to. A lookup
// by name that finds nothing leaves the id at -1: the dataset's identity is then not known.

#include "morvath/platform/com/interface.h"
#include "morvath/replication/records/replica_records.h"

namespace morvath::KIVReplicationUtil {

/// The name split by `workspace`'s SQL syntax, then the dataset's type and id. E_FAIL for an
/// object that is no dataset.
HRESULT GetReplicaDatasetSourceInfo(IUnknown* dataset, IWorkspace* workspace,
                                    ReplicaDatasetValues& values);
/// The source dataset's name parts and type, with the id of the dataset of that type named
/// `targetName` in the target workspace. A failure to open it there is returned.
HRESULT GetReplicaDatasetTargetInfo(IUnknown* sourceDataset, TextView targetName,
                                    IWorkspace* sourceWorkspace, IWorkspace* targetWorkspace,
                                    ReplicaDatasetValues& values);
/// The id is left as it was for a type that has none here, and for a table that is no object
/// class. E_INVALIDARG for a feature dataset that does not give its record.
HRESULT GetDatasetTypeAndID(IUnknown* dataset, ReplicaDatasetValues& values);

}  // namespace morvath::KIVReplicationUtil
