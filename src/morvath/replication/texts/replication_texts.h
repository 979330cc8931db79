#pragma once

// The replication vocabulary as the names of its enumeration constants. A writer that returns a
// pointer hands out constant text that the library owns, or null where a value has no text. A
// reader takes any text, a null one too, and falls back to its default for a text it does not
// know; letter case does not matter and nothing is trimmed.

#include "morvath/model/enums/dataset_types.h"
#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/enums/replica_types.h"
#include "morvath/platform/com/bstring.h"

namespace morvath::KIVReplicationUtil {

/// A null text for a value without one.
HRESULT ReplicaStateToString(qeltReplicaState state, BSTR* text);
/// 4 (sending acknowledgment) for every text but those of 1 and 2.
HRESULT StringToReplicaState(const char16_t* text, qeltReplicaState* state);

const char16_t* ReplicaRoleToString(qeltReplicaRole role);
/// Child by default.
qeltReplicaRole StringToReplicaRole(BString text);

const char16_t* SpatialRelationToString(qeltSpatialRelEnum relation);
/// Undefined by default.
qeltSpatialRelEnum StringToSpatialRelation(BString text);

/// Only per replica and per layer have a text.
const char16_t* SyncModelToString(qeltSyncModel model);
/// Per replica by default.
qeltSyncModel StringToSyncModel(BString text);

/// "qeltReplicaAccessNone" for a value without a text.
const char16_t* ReplicaAccessTypeToString(qeltReplicaAccessType type);
/// None by default.
qeltReplicaAccessType StringToReplicaAccessType(BString text);

/// A local database is written "qeltLocalDatabaseVornast"; both that and
/// "qeltLocalDatabaseWorkspace" read back as one.
const char16_t* WorkspaceTypeToString(qeltWorkspaceType type);
/// Remote database by default.
qeltWorkspaceType StringToWorkspaceType(BString text);

const char16_t* ReplicaModelTypeToString(qeltReplicaModelType type);
/// Simple by default.
qeltReplicaModelType StringToReplicaModelType(BString text);

/// A planar graph is written "qeltDTPlanarGraph" and read from that and the older
/// "qeltDTPlannarGraph".
const char16_t* DatasetTypeToString(qeltDatasetType type);
/// Any by default.
qeltDatasetType StringToDatasetType(BString text);

/// "qeltRowsTypeNone" for a value without a text.
const char16_t* RowsTypeToString(qeltRowsType type);
/// None by default.
qeltRowsType StringToRowsType(BString text);

/// Forward for a value without a text.
const char16_t* RelDirectionToString(qeltRelExtractDirection direction);
/// Forward by default.
qeltRelExtractDirection StringToRelDirection(BString text);

}  // namespace morvath::KIVReplicationUtil
