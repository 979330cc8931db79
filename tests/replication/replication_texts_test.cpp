#include <functional>
#include <map>
#include <optional>
#include <set>

#include "morvath/platform/framework/text/string.h"
#include "morvath/replication/texts/replication_texts.h"
#include "morvath/replication/texts/sync_texts.h"
#include "support/errors.h"

namespace morvath {
namespace {

namespace Rep = KIVReplicationUtil;
namespace Sync = KIVSyncReplicationUtil;

using Writer = std::function<std::optional<std::u16string>(int32_t)>;
using Reader = std::function<int32_t(const char16_t*)>;

/// One converter pair and what the vocabulary says of it.
struct Vocabulary {
  const char* name;
  Writer write;
  Reader read;
  std::map<int32_t, std::u16string> written;   ///< every value with a text of its own
  std::map<std::u16string, int32_t> accepted;  ///< every text the reader takes
  std::set<int32_t> sharing;  ///< values that the writer gives the text of another value
};

template <class Enum>
Writer Pointer(const char16_t* (*write)(Enum)) {
  return [write](int32_t value) -> std::optional<std::u16string> {
    const char16_t* text = write(static_cast<Enum>(value));
    if (!text) return std::nullopt;
    return std::u16string(text);
  };
}

template <class Enum>
Writer Allocating(HRESULT (*write)(Enum, BSTR*)) {
  return [write](int32_t value) -> std::optional<std::u16string> {
    BString text;
    if (FAILED(write(static_cast<Enum>(value), &text)) || text.IsNull()) return std::nullopt;
    return std::u16string(text.View());
  };
}

template <class Enum, class Text>
Reader ByValue(Enum (*read)(Text)) {
  return [read](const char16_t* text) {
    return static_cast<int32_t>(read(text ? BString(TextView(text)) : BString()));
  };
}

/// `start` is what the out value holds before the call.
template <class Enum>
Reader ThroughPointer(HRESULT (*read)(const char16_t*, Enum*), int32_t start) {
  return [read, start](const char16_t* text) {
    auto value = static_cast<Enum>(start);
    EXPECT_OK(read(text, &value));
    return static_cast<int32_t>(value);
  };
}

template <class Enum>
Reader ThroughReference(HRESULT (*read)(const char16_t*, Enum&)) {
  return [read](const char16_t* text) {
    auto value = static_cast<Enum>(-7);
    EXPECT_OK(read(text, value));
    return static_cast<int32_t>(value);
  };
}

constexpr int32_t kUnchanged = -7;

std::vector<Vocabulary> Vocabularies() {
  return {
      {"replica state",
       Allocating(&Rep::ReplicaStateToString),
       ThroughPointer(&Rep::StringToReplicaState, kUnchanged),
       {{1, u"qeltReplicaStateSendingData"},
        {2, u"qeltReplicaStateWaitingForData"},
        {4, u"qeltReplicaStateSendingAcknowledgment"}},
       {{u"qeltReplicaStateSendingData", 1},
        {u"qeltReplicaStateWaitingForData", 2},
        {u"qeltReplicaStateSendingAcknowledgment", 4},
        {u"", 4},
        {u"sending", 4}},
       {}},
      {"replica role",
       Pointer(&Rep::ReplicaRoleToString),
       ByValue(&Rep::StringToReplicaRole),
       {{0, u"qeltReplicaRoleChild"}, {1, u"qeltReplicaRoleParent"}},
       {{u"qeltReplicaRoleChild", 0}, {u"qeltReplicaRoleParent", 1}, {u"parent", 0}},
       {}},
      {"spatial relation",
       Pointer(&Rep::SpatialRelationToString),
       ByValue(&Rep::StringToSpatialRelation),
       {{0, u"qeltSpatialRelUndefined"},
        {1, u"qeltSpatialRelIntersects"},
        {2, u"qeltSpatialRelEnvelopeIntersects"},
        {3, u"qeltSpatialRelIndexIntersects"},
        {4, u"qeltSpatialRelTouches"},
        {5, u"qeltSpatialRelOverlaps"},
        {6, u"qeltSpatialRelCrosses"},
        {7, u"qeltSpatialRelWithin"},
        {8, u"qeltSpatialRelContains"},
        {9, u"qeltSpatialRelRelation"}},
       {{u"qeltSpatialRelWithin", 7}, {u"within", 0}},
       {}},
      {"sync model",
       Pointer(&Rep::SyncModelToString),
       ByValue(&Rep::StringToSyncModel),
       {{0, u"qeltSyncModelPerReplica"}, {1, u"qeltSyncModelPerLayer"}},
       {{u"qeltSyncModelPerLayer", 1}, {u"qeltSyncModelNone", 0}},
       {}},
      {"replica access type",
       Pointer(&Rep::ReplicaAccessTypeToString),
       ByValue(&Rep::StringToReplicaAccessType),
       {{0, u"qeltReplicaAccessNone"},
        {1, u"qeltReplicaChildReadOnly"},
        {2, u"qeltReplicaParentReadOnly"},
        {3, u"qeltReplicaBothReadWrite"},
        {4, u"qeltReplicaParentOrChildReadOnly"}},
       {{u"qeltReplicaParentOrChildReadOnly", 4}, {u"qeltReplicaBothReadWrite", 3}, {u"x", 0}},
       {}},
      {"workspace type",
       Pointer(&Rep::WorkspaceTypeToString),
       ByValue(&Rep::StringToWorkspaceType),
       {{1, u"qeltLocalDatabaseVornast"}, {2, u"qeltRemoteDatabaseWorkspace"}},
       {{u"qeltLocalDatabaseVornast", 1},
        {u"qeltLocalDatabaseWorkspace", 1},
        {u"qeltRemoteDatabaseWorkspace", 2},
        {u"qeltFileSystemWorkspace", 2}},
       {}},
      {"replica model type",
       Pointer(&Rep::ReplicaModelTypeToString),
       ByValue(&Rep::StringToReplicaModelType),
       {{1, u"qeltModelTypeSimple"}, {2, u"qeltModelTypeFullVornast"}},
       {{u"qeltModelTypeFullVornast", 2}, {u"full", 1}},
       {}},
      {"dataset type",
       Pointer(&Rep::DatasetTypeToString),
       ByValue(&Rep::StringToDatasetType),
       {{1, u"qeltDTAny"},
        {2, u"qeltDTContainer"},
        {3, u"qeltDTGeo"},
        {4, u"qeltDTFeatureDataset"},
        {5, u"qeltDTFeatureClass"},
        {6, u"qeltDTPlanarGraph"},
        {7, u"qeltDTGeometricNetwork"},
        {8, u"qeltDTTopology"},
        {9, u"qeltDTText"},
        {10, u"qeltDTTable"},
        {11, u"qeltDTRelationshipClass"},
        {12, u"qeltDTRasterDataset"},
        {13, u"qeltDTRasterBand"},
        {14, u"qeltDTTin"},
        {15, u"qeltDTCadDrawing"},
        {16, u"qeltDTRasterCatalog"},
        {17, u"qeltDTToolbox"},
        {19, u"qeltDTNetworkDataset"},
        {22, u"qeltDTCadastralFabric"},
        {29, u"qeltDTMosaicDataset"},
        {33, u"qeltDTUtilityNetwork"},
        {38, u"qeltDTParcelDataset"},
        {41, u"qeltDTBIMFile"},
        {43, u"qeltDTTraceNetwork"}},
       {{u"qeltDTPlannarGraph", 6},
        {u"qeltDTPlanarGraph", 6},
        {u"QELTDTTABLE", 10},
        {u" qeltDTTable", 1},
        {u"qeltDTTool", 1}},
       {}},
      {"rows type",
       Pointer(&Rep::RowsTypeToString),
       ByValue(&Rep::StringToRowsType),
       {{0, u"qeltRowsTypeNone"}, {1, u"qeltRowsTypeAll"}, {2, u"qeltRowsTypeFilter"}},
       {{u"qeltRowsTypeFilter", 2}, {u"all", 0}},
       {}},
      {"relationship direction",
       Pointer(&Rep::RelDirectionToString),
       ByValue(&Rep::StringToRelDirection),
       {{0, u"qeltRelExtractDirectionForward"}, {1, u"qeltRelExtractDirectionBackward"}},
       {{u"qeltRelExtractDirectionBackward", 1}, {u"backward", 0}},
       {}},
      {"sync model words",
       Allocating(&Sync::SyncModelToString),
       ThroughPointer(&Sync::StringToSyncModel, kUnchanged),
       {{0, u"perReplica"}, {1, u"perLayer"}, {2, u"none"}},
       {{u"perlayer", 1}, {u"NONE", 2}, {u"qeltSyncModelPerLayer", kUnchanged}, {u"", kUnchanged}},
       {}},
      {"attachments words",
       Allocating(&Sync::AttachmentsSyncDirectionToString),
       ThroughPointer(&Sync::StringToAttachmentsSyncDirection, kUnchanged),
       {{0, u"undefined"}, {1, u"none"}, {2, u"upload"}, {3, u"bidirectional"}},
       {{u"Upload", 2}, {u"undefined", 0}, {u"download", 0}},
       {}},
      {"attachments XML",
       Pointer(&Sync::AttachmentsSyncDirectionToStringXml),
       ByValue(&Sync::StringToAttachmentsSyncDirectionXml),
       {{0, u"qeltAttachmentsSyncDirectionUndefined"},
        {1, u"qeltAttachmentsSyncDirectionNone"},
        {2, u"qeltAttachmentsSyncDirectionUpload"},
        {3, u"qeltAttachmentsSyncDirectionBidirectional"}},
       {{u"qeltAttachmentsSyncDirectionNone", 1}, {u"none", 0}},
       {}},
      {"rows type words",
       Allocating(&Sync::RowTypeToString),
       ThroughPointer(&Sync::StringToRowType, kUnchanged),
       {{0, u"none"}, {1, u"all"}, {2, u"useFilter"}},
       {{u"USEFILTER", 2}, {u"filter", kUnchanged}},
       {}},
      {"sync direction words",
       Allocating(&Sync::SyncDirectionToRESTString),
       ThroughReference(&Sync::RESTStringToSyncDirection),
       {{0, u"upload"}, {1, u"download"}, {2, u"bidirectional"}, {3, u"snapshot"}},
       {{u"Snapshot", 3}, {u"BIDIRECTIONAL", 2}, {u"", 2}, {u"none", 2}},
       {4}},
      {"sync direction XML",
       Allocating(&Sync::SyncDirectionToXMLString),
       ThroughReference(&Sync::XMLStringToSyncDirection),
       {{0, u"qeltSyncDirectionUpload"},
        {1, u"qeltSyncDirectionDownload"},
        {2, u"qeltSyncDirectionBidirectional"},
        {3, u"qeltSyncDirectionSnapshot"},
        {4, u"qeltSyncDirectionNone"}},
       {{u"qeltSyncDirectionNone", 4}, {u"upload", 2}},
       {}},
      {"target type",
       Pointer(&Sync::ReplicaTargetTypeToString),
       [](const char16_t* text) {
         return static_cast<int32_t>(Sync::StringToReplicaTargetType(BString(TextView(text))));
       },
       {{0, u"qeltReplicaTargetTypeUndefined"},
        {1, u"qeltReplicaTargetTypeClient"},
        {2, u"qeltReplicaTargetTypeServer"}},
       {{u"qeltReplicaTargetTypeServer", 2}, {u"server", 0}},
       {}},
      {"target type words",
       Pointer(&Sync::ReplicaTargetTypeToRESTString),
       [](const char16_t* text) {
         return static_cast<int32_t>(Sync::RESTStringToReplicaTargetType(BString(TextView(text))));
       },
       {{1, u"client"}, {2, u"server"}},
       {{u"Server", 2}, {u"", 1}, {u"undefined", 1}},
       {0}},
  };
}

// The writers give the text of a nearby value, or a fixed one, for a value outside their table.
TEST(ReplicationTexts, EveryTextReadsToItsValueAndEveryValueBackToItself) {
  for (const Vocabulary& vocabulary : Vocabularies()) {
    SCOPED_TRACE(vocabulary.name);
    for (const auto& [value, text] : vocabulary.written) {
      EXPECT_EQ(vocabulary.write(value), text) << value;
      EXPECT_EQ(vocabulary.read(text.c_str()), value) << ToUtf8(text);
    }
    for (const auto& [text, value] : vocabulary.accepted)
      EXPECT_EQ(vocabulary.read(text.c_str()), value) << ToUtf8(text);
    for (int32_t value = -1; value <= 45; ++value) {
      const std::optional<std::u16string> text = vocabulary.write(value);
      if (!text || vocabulary.written.contains(value)) continue;
      // A value outside the table is written with the text of one inside it.
      bool borrowed = false;
      for (const auto& entry : vocabulary.written) borrowed |= entry.second == *text;
      EXPECT_TRUE(borrowed || text->empty()) << value;
      if (vocabulary.sharing.contains(value)) {
        EXPECT_NE(vocabulary.read(text->c_str()), value);
      }
    }
  }
}

TEST(ReplicationTexts, FallBackAsEachTableSays) {
  EXPECT_EQ(Rep::ReplicaAccessTypeToString(qeltReplicaAccessType(9)),
            TextView(u"qeltReplicaAccessNone"));
  EXPECT_EQ(Rep::RowsTypeToString(qeltRowsType(3)), TextView(u"qeltRowsTypeNone"));
  EXPECT_EQ(Rep::RelDirectionToString(qeltRelExtractDirection(2)),
            TextView(u"qeltRelExtractDirectionForward"));
  EXPECT_EQ(Rep::DatasetTypeToString(qeltDTTool), nullptr);
  EXPECT_EQ(Rep::SyncModelToString(qeltSyncModelNone), nullptr);
  EXPECT_EQ(Rep::WorkspaceTypeToString(qeltFileSystemWorkspace), nullptr);
  EXPECT_EQ(Rep::StringToDatasetType(BString()), qeltDTAny);

  BSTR untouched = nullptr;
  EXPECT_EQ(Sync::RowTypeToString(qeltRowsType(3), &untouched), E_FAIL);
  EXPECT_EQ(untouched, nullptr);
  BString text;
  EXPECT_OK(Sync::SyncModelToString(qeltSyncModel(5), &text));
  EXPECT_TRUE(text.empty() && !text.IsNull());
  EXPECT_OK(Rep::ReplicaStateToString(qeltReplicaState(3), &text));
  EXPECT_TRUE(text.IsNull());
  EXPECT_OK(Sync::SyncDirectionToRESTString(qeltSyncDirectionNone, &text));
  EXPECT_EQ(text, u"bidirectional");
  EXPECT_OK(Sync::SyncDirectionToXMLString(qeltSyncDirection(8), &text));
  EXPECT_EQ(text, u"qeltSyncDirectionBidirectional");
  EXPECT_OK(Sync::AttachmentsSyncDirectionToString(qeltAttachmentsSyncDirection(7), &text));
  EXPECT_EQ(text, u"undefined");

  EXPECT_EQ(Sync::ReplicaRoleToRESTString(qeltReplicaRoleChild), TextView(u"child"));
  EXPECT_EQ(Sync::ReplicaRoleToRESTString(qeltReplicaRole(5)), TextView(u"parent"));
  EXPECT_EQ(Sync::ReplicaTargetTypeToString(qeltReplicaTargetType(3)),
            TextView(u"qeltReplicaTargetTypeUndefined"));

  qeltSyncDirection direction = qeltSyncDirectionUpload;
  EXPECT_OK(Sync::RESTStringToSyncDirection(nullptr, direction));
  EXPECT_EQ(direction, qeltSyncDirectionBidirectional);
  EXPECT_EQ(Sync::StringToSyncModel(u"perLayer", nullptr), E_POINTER);
  EXPECT_EQ(Rep::ReplicaStateToString(qeltReplicaStateSendingData, nullptr), E_POINTER);
}

TEST(ReplicationTexts, TellDirectionsAndTheirInverses) {
  for (const char16_t* word : {u"upload", u"Download", u"bidirectional", u"SNAPSHOT"})
    EXPECT_TRUE(Sync::IsValidRESTSyncDirection(word)) << ToUtf8(word);
  for (const char16_t* word : {u"", u"none", u" upload", static_cast<const char16_t*>(nullptr)})
    EXPECT_FALSE(Sync::IsValidRESTSyncDirection(word));

  EXPECT_EQ(Sync::GetInverseSyncDirection(qeltSyncDirectionUpload), qeltSyncDirectionDownload);
  EXPECT_EQ(Sync::GetInverseSyncDirection(qeltSyncDirectionDownload), qeltSyncDirectionUpload);
  EXPECT_EQ(Sync::GetInverseSyncDirection(qeltSyncDirectionSnapshot), qeltSyncDirectionSnapshot);
  EXPECT_EQ(Sync::GetInverseSyncDirection(qeltSyncDirectionNone), qeltSyncDirectionNone);
}

}  // namespace
}  // namespace morvath
