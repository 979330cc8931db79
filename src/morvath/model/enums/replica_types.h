#pragma once

#include <cstdint>

namespace morvath {

/// The kind of a replica, as bits so that kinds can be asked for together.
enum qeltReplicaType : int32_t {
  qeltReplicaTypeTwoWay = 1,
  qeltReplicaTypeOneWay = 2,
  qeltReplicaTypeCheckOut = 4,
  qeltReplicaTypeOneWayArchive = 8,
  qeltReplicaTypeAny = 15,
};

/// Which side of a replica may be edited.
enum qeltReplicaAccessType : int32_t {
  qeltReplicaAccessNone = 0,
  qeltReplicaChildReadOnly = 1,
  qeltReplicaParentReadOnly = 2,
  qeltReplicaBothReadWrite = 3,
  qeltReplicaParentOrChildReadOnly = 4,
};

/// Which datasets of a replica are meant, by the description's per-dataset flag.
enum qeltReplicaDatasetAccessType : int32_t {
  qeltReplicaDatasetsFlagged = 1,
  qeltReplicaDatasetsNotFlagged = 2,
  qeltReplicaDatasetsAll = 3,
};

/// The side of a replica that a workspace holds.
enum qeltReplicaRole : int32_t {
  qeltReplicaRoleChild = 0,
  qeltReplicaRoleParent = 1,
};

/// Where a replica stands in an exchange of changes.
enum qeltReplicaState : int32_t {
  qeltReplicaStateSendingData = 1,
  qeltReplicaStateWaitingForData = 2,
  qeltReplicaStateSendingAcknowledgment = 4,
};

/// How a replica's conflicts are settled. Stored as it is given.
enum qeltReplicaReconcilePolicyType : int32_t {
  qeltReplicaReconcileDefault = 1,
};

/// How much of the data model a replica carries.
enum qeltReplicaModelType : int32_t {
  qeltModelTypeSimple = 1,
  qeltModelTypeFullVornast = 2,
};

/// What holds the other side of a sync replica.
enum qeltReplicaTargetType : int32_t {
  qeltReplicaTargetTypeUndefined = 0,
  qeltReplicaTargetTypeClient = 1,
  qeltReplicaTargetTypeServer = 2,
};

/// Which rows of a dataset are replicated.
enum qeltRowsType : int32_t {
  qeltRowsTypeNone = 0,
  qeltRowsTypeAll = 1,
  qeltRowsTypeFilter = 2,
};

/// The direction in which a relationship class is followed to related rows.
enum qeltRelExtractDirection : int32_t {
  qeltRelExtractDirectionForward = 0,
  qeltRelExtractDirectionBackward = 1,
};

/// The unit for which a sync replica counts generations.
enum qeltSyncModel : int32_t {
  qeltSyncModelPerReplica = 0,
  qeltSyncModelPerLayer = 1,
  qeltSyncModelNone = 2,
};

/// The way that changes travel in a sync, seen from the client.
enum qeltSyncDirection : int32_t {
  qeltSyncDirectionUpload = 0,
  qeltSyncDirectionDownload = 1,
  qeltSyncDirectionBidirectional = 2,
  qeltSyncDirectionSnapshot = 3,
  qeltSyncDirectionNone = 4,
};

/// The way that attachments travel in a sync.
enum qeltAttachmentsSyncDirection : int32_t {
  qeltAttachmentsSyncDirectionUndefined = 0,
  qeltAttachmentsSyncDirectionNone = 1,
  qeltAttachmentsSyncDirectionUpload = 2,
  qeltAttachmentsSyncDirectionBidirectional = 3,
};

}  // namespace morvath
