#pragma once

// The sync vocabulary as the short words of the REST interface, and, where the XML of a sync
// speaks otherwise, as the names of the enumeration constants. Readers compare without regard to
// letter case and trim nothing. A BSTR writer hands out a new text that the caller frees.

#include "morvath/model/enums/replica_types.h"
#include "morvath/platform/com/bstring.h"

namespace morvath::KIVSyncReplicationUtil {

/// An empty text for a value without a word.
HRESULT SyncModelToString(qeltSyncModel model, BSTR* text);
/// Leaves `model` as it was for a text without a value.
HRESULT StringToSyncModel(const char16_t* text, qeltSyncModel* model);

/// "undefined" for a value without a word.
HRESULT AttachmentsSyncDirectionToString(qeltAttachmentsSyncDirection direction, BSTR* text);
/// Undefined for every text but "none", "upload" and "bidirectional".
HRESULT StringToAttachmentsSyncDirection(const char16_t* text,
                                         qeltAttachmentsSyncDirection* direction);
const char16_t* AttachmentsSyncDirectionToStringXml(qeltAttachmentsSyncDirection direction);
/// Undefined by default.
qeltAttachmentsSyncDirection StringToAttachmentsSyncDirectionXml(BString text);

/// E_FAIL, and nothing handed out, for a value without a word.
HRESULT RowTypeToString(qeltRowsType type, BSTR* text);
/// Leaves `type` as it was for a text without a value.
HRESULT StringToRowType(const char16_t* text, qeltRowsType* type);

/// Upload and download swap; every other direction is its own inverse.
qeltSyncDirection GetInverseSyncDirection(qeltSyncDirection direction);
/// Whether the text is one of the four words of a direction.
bool IsValidRESTSyncDirection(const char16_t* text);
/// "bidirectional" for none and for a value without a word.
HRESULT SyncDirectionToRESTString(qeltSyncDirection direction, BSTR* text);
/// Bidirectional for a text without a value.
HRESULT RESTStringToSyncDirection(const char16_t* text, qeltSyncDirection& direction);
/// The text of bidirectional for a value without one.
HRESULT SyncDirectionToXMLString(qeltSyncDirection direction, BSTR* text);
/// Bidirectional for a text without a value.
HRESULT XMLStringToSyncDirection(const char16_t* text, qeltSyncDirection& direction);

/// "qeltReplicaTargetTypeUndefined" for a value without a text.
const char16_t* ReplicaTargetTypeToString(qeltReplicaTargetType type);
/// Undefined by default.
qeltReplicaTargetType StringToReplicaTargetType(const BString& text);
/// "client" for every value but server.
const char16_t* ReplicaTargetTypeToRESTString(qeltReplicaTargetType type);
/// Client for every text but "server".
qeltReplicaTargetType RESTStringToReplicaTargetType(const BString& text);

/// "child" for a child and "parent" for every other value.
const char16_t* ReplicaRoleToRESTString(qeltReplicaRole role);

}  // namespace morvath::KIVSyncReplicationUtil
