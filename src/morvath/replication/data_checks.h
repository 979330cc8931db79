#pragma once

// Questions that replication tools ask of the data of a replica before they make or register it,
// and archiving for the datasets of a replica.

#include "morvath/model/enums/replica_types.h"
#include "morvath/model/naming/name_mapping.h"
#include "morvath/model/replicas/replica.h"
#include "morvath/model/replicas/replica_description.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/workspace.h"

namespace morvath::KIVReplicationUtil {

/// Whether a dataset of the description has a spatial reference of low precision: -1 at the first
/// that has, else 0. A dataset that does not open is the failure; one without a spatial reference
/// is passed over.
HRESULT HasLowPrecisionData(IReplicaDescription* description, VARIANT_BOOL* low);
/// Whether reusing the target workspace's datasets would put a high-precision feature dataset or
/// feature class of the description into one of low precision. Counterparts are found by the table
/// part of the source's name, split by `nameWorkspace`; a source without one is passed over.
HRESULT IsHighToLowPrecisionReuse(IReplicaDescription* description, IWorkspace* nameWorkspace,
                                  IWorkspace* targetWorkspace, VARIANT_BOOL* highToLow);

/// Whether rows of the dataset, or of every member of a feature dataset, can be written without
/// their own Store.
bool IsSimple(IDataset* dataset);
/// Whether the data can do without a high-isolation edit session: the negation of each class's
/// property.
bool RequiresHighIsolationEditSession(IDataset* dataset);

// The same over the tables, feature classes and relationship classes of name mappings, from the
// enumeration's current position; a source that does not open is the failure, one that is not a
// table is not simple. The flag ends -1 for yes, 0 at the first dataset that says no.
HRESULT IsSimpleData(IEnumNameMapping* mappings, IWorkspace* workspace, VARIANT_BOOL* simple);
HRESULT RequiresHighIsolationEditSession(IEnumNameMapping* mappings, IWorkspace* workspace,
                                         VARIANT_BOOL* required);

/// Archives the mapped feature datasets, feature classes and tables of the workspace from `start`:
/// by their own names for a child read-only replica, else by their target names.
HRESULT EnableArchiving(IEnumNameMapping* mappings, IWorkspace* workspace, const VARIANT& start,
                        qeltReplicaAccessType access);
/// Archives the replica's datasets from its date. E_NOTIMPL for a workspace that is no version.
HRESULT EnableArchiving(IReplica* replica, IWorkspace* workspace, qeltReplicaAccessType access);

}  // namespace morvath::KIVReplicationUtil
