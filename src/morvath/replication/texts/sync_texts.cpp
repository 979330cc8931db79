#include "morvath/replication/texts/sync_texts.h"

#include "morvath/replication/texts/text_tables.h"

namespace morvath::KIVSyncReplicationUtil {
namespace {

using ReplicationTexts::EnumText;
using ReplicationTexts::TextOf;
using ReplicationTexts::TextOr;
using ReplicationTexts::ValueOf;
using ReplicationTexts::ValueOr;

constexpr EnumText kSyncModelWords[] = {
    {0, u"perReplica"},
    {1, u"perLayer"},
    {2, u"none"},
};

constexpr EnumText kAttachmentsWords[] = {
    {0, u"undefined"},
    {1, u"none"},
    {2, u"upload"},
    {3, u"bidirectional"},
};

constexpr EnumText kAttachmentsXmlTexts[] = {
    {0, u"qeltAttachmentsSyncDirectionUndefined"},
    {1, u"qeltAttachmentsSyncDirectionNone"},
    {2, u"qeltAttachmentsSyncDirectionUpload"},
    {3, u"qeltAttachmentsSyncDirectionBidirectional"},
};

constexpr EnumText kRowsTypeWords[] = {
    {0, u"none"},
    {1, u"all"},
    {2, u"useFilter"},
};

constexpr EnumText kSyncDirectionWords[] = {
    {0, u"upload"},
    {1, u"download"},
    {2, u"bidirectional"},
    {3, u"snapshot"},
};

constexpr EnumText kSyncDirectionXmlTexts[] = {
    {0, u"qeltSyncDirectionUpload"},        {1, u"qeltSyncDirectionDownload"},
    {2, u"qeltSyncDirectionBidirectional"}, {3, u"qeltSyncDirectionSnapshot"},
    {4, u"qeltSyncDirectionNone"},
};

constexpr EnumText kTargetTypeTexts[] = {
    {0, u"qeltReplicaTargetTypeUndefined"},
    {1, u"qeltReplicaTargetTypeClient"},
    {2, u"qeltReplicaTargetTypeServer"},
};

constexpr EnumText kTargetTypeWords[] = {
    {1, u"client"},
    {2, u"server"},
};

constexpr EnumText kRoleWords[] = {
    {0, u"child"},
    {1, u"parent"},
};

HRESULT AnswerText(BSTR* out, const char16_t* text) {
  if (!out) return E_POINTER;
  *out = SysAllocString(text);
  return S_OK;
}

/// Leaves `value` as it was for a text without a value.
template <class Enum>
HRESULT ReadInto(std::span<const EnumText> table, const char16_t* text, Enum* value) {
  if (!value) return E_POINTER;
  if (const std::optional<int32_t> found = ValueOf(table, text)) *value = static_cast<Enum>(*found);
  return S_OK;
}

}  // namespace

HRESULT SyncModelToString(qeltSyncModel model, BSTR* text) {
  const char16_t* word = TextOf(kSyncModelWords, model);
  return AnswerText(text, word ? word : u"");
}

HRESULT StringToSyncModel(const char16_t* text, qeltSyncModel* model) {
  return ReadInto(kSyncModelWords, text, model);
}

HRESULT AttachmentsSyncDirectionToString(qeltAttachmentsSyncDirection direction, BSTR* text) {
  return AnswerText(text,
                    TextOr(kAttachmentsWords, direction, qeltAttachmentsSyncDirectionUndefined));
}

HRESULT StringToAttachmentsSyncDirection(const char16_t* text,
                                         qeltAttachmentsSyncDirection* direction) {
  if (!direction) return E_POINTER;
  *direction = ValueOr(kAttachmentsWords, text, qeltAttachmentsSyncDirectionUndefined);
  return S_OK;
}

const char16_t* AttachmentsSyncDirectionToStringXml(qeltAttachmentsSyncDirection direction) {
  return TextOf(kAttachmentsXmlTexts, direction);
}

qeltAttachmentsSyncDirection StringToAttachmentsSyncDirectionXml(BString text) {
  return ValueOr(kAttachmentsXmlTexts, text, qeltAttachmentsSyncDirectionUndefined);
}

HRESULT RowTypeToString(qeltRowsType type, BSTR* text) {
  if (!text) return E_POINTER;
  const char16_t* word = TextOf(kRowsTypeWords, type);
  if (!word) return E_FAIL;
  *text = SysAllocString(word);
  return S_OK;
}

HRESULT StringToRowType(const char16_t* text, qeltRowsType* type) {
  return ReadInto(kRowsTypeWords, text, type);
}

qeltSyncDirection GetInverseSyncDirection(qeltSyncDirection direction) {
  switch (direction) {
    case qeltSyncDirectionUpload:
      return qeltSyncDirectionDownload;
    case qeltSyncDirectionDownload:
      return qeltSyncDirectionUpload;
    default:
      return direction;
  }
}

bool IsValidRESTSyncDirection(const char16_t* text) {
  return ValueOf(kSyncDirectionWords, text).has_value();
}

HRESULT SyncDirectionToRESTString(qeltSyncDirection direction, BSTR* text) {
  return AnswerText(text, TextOr(kSyncDirectionWords, direction, qeltSyncDirectionBidirectional));
}

HRESULT RESTStringToSyncDirection(const char16_t* text, qeltSyncDirection& direction) {
  direction = ValueOr(kSyncDirectionWords, text, qeltSyncDirectionBidirectional);
  return S_OK;
}

HRESULT SyncDirectionToXMLString(qeltSyncDirection direction, BSTR* text) {
  return AnswerText(text,
                    TextOr(kSyncDirectionXmlTexts, direction, qeltSyncDirectionBidirectional));
}

HRESULT XMLStringToSyncDirection(const char16_t* text, qeltSyncDirection& direction) {
  direction = ValueOr(kSyncDirectionXmlTexts, text, qeltSyncDirectionBidirectional);
  return S_OK;
}

const char16_t* ReplicaTargetTypeToString(qeltReplicaTargetType type) {
  return TextOr(kTargetTypeTexts, type, qeltReplicaTargetTypeUndefined);
}

qeltReplicaTargetType StringToReplicaTargetType(const BString& text) {
  return ValueOr(kTargetTypeTexts, text, qeltReplicaTargetTypeUndefined);
}

const char16_t* ReplicaTargetTypeToRESTString(qeltReplicaTargetType type) {
  return type == qeltReplicaTargetTypeServer
             ? TextOf(kTargetTypeWords, type)
             : TextOf(kTargetTypeWords, qeltReplicaTargetTypeClient);
}

qeltReplicaTargetType RESTStringToReplicaTargetType(const BString& text) {
  return ValueOr(kTargetTypeWords, text, qeltReplicaTargetTypeClient);
}

const char16_t* ReplicaRoleToRESTString(qeltReplicaRole role) {
  return TextOf(kRoleWords, role == qeltReplicaRoleChild ? role : qeltReplicaRoleParent);
}

}  // namespace morvath::KIVSyncReplicationUtil
