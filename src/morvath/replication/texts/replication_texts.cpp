#include "morvath/replication/texts/replication_texts.h"

#include "morvath/replication/texts/text_tables.h"

namespace morvath::KIVReplicationUtil {
namespace {

using ReplicationTexts::EnumText;
using ReplicationTexts::TextOf;
using ReplicationTexts::TextOr;
using ReplicationTexts::ValueOr;

constexpr EnumText kReplicaStates[] = {
    {1, u"qeltReplicaStateSendingData"},
    {2, u"qeltReplicaStateWaitingForData"},
    {4, u"qeltReplicaStateSendingAcknowledgment"},
};

constexpr EnumText kReplicaRoles[] = {
    {0, u"qeltReplicaRoleChild"},
    {1, u"qeltReplicaRoleParent"},
};

constexpr EnumText kSpatialRelations[] = {
    {0, u"qeltSpatialRelUndefined"},
    {1, u"qeltSpatialRelIntersects"},
    {2, u"qeltSpatialRelEnvelopeIntersects"},
    {3, u"qeltSpatialRelIndexIntersects"},
    {4, u"qeltSpatialRelTouches"},
    {5, u"qeltSpatialRelOverlaps"},
    {6, u"qeltSpatialRelCrosses"},
    {7, u"qeltSpatialRelWithin"},
    {8, u"qeltSpatialRelContains"},
    {9, u"qeltSpatialRelRelation"},
};

constexpr EnumText kSyncModels[] = {
    {0, u"qeltSyncModelPerReplica"},
    {1, u"qeltSyncModelPerLayer"},
};

constexpr EnumText kAccessTypes[] = {
    {0, u"qeltReplicaAccessNone"},
    {1, u"qeltReplicaChildReadOnly"},
    {2, u"qeltReplicaParentReadOnly"},
    {3, u"qeltReplicaBothReadWrite"},
    {4, u"qeltReplicaParentOrChildReadOnly"},
};

constexpr EnumText kWorkspaceTypes[] = {
    {1, u"qeltLocalDatabaseVornast"},
    {1, u"qeltLocalDatabaseWorkspace", false},
    {2, u"qeltRemoteDatabaseWorkspace"},
};

constexpr EnumText kModelTypes[] = {
    {1, u"qeltModelTypeSimple"},
    {2, u"qeltModelTypeFullVornast"},
};

constexpr EnumText kDatasetTypes[] = {
    {1, u"qeltDTAny"},
    {2, u"qeltDTContainer"},
    {3, u"qeltDTGeo"},
    {4, u"qeltDTFeatureDataset"},
    {5, u"qeltDTFeatureClass"},
    {6, u"qeltDTPlanarGraph"},
    {6, u"qeltDTPlannarGraph", false},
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
    {43, u"qeltDTTraceNetwork"},
};

constexpr EnumText kRowsTypes[] = {
    {0, u"qeltRowsTypeNone"},
    {1, u"qeltRowsTypeAll"},
    {2, u"qeltRowsTypeFilter"},
};

constexpr EnumText kRelDirections[] = {
    {0, u"qeltRelExtractDirectionForward"},
    {1, u"qeltRelExtractDirectionBackward"},
};

}  // namespace

HRESULT ReplicaStateToString(qeltReplicaState state, BSTR* text) {
  if (!text) return E_POINTER;
  *text = SysAllocString(TextOf(kReplicaStates, state));
  return S_OK;
}

HRESULT StringToReplicaState(const char16_t* text, qeltReplicaState* state) {
  if (!state) return E_POINTER;
  *state = ValueOr(kReplicaStates, text, qeltReplicaStateSendingAcknowledgment);
  return S_OK;
}

const char16_t* ReplicaRoleToString(qeltReplicaRole role) { return TextOf(kReplicaRoles, role); }

qeltReplicaRole StringToReplicaRole(BString text) {
  return ValueOr(kReplicaRoles, text, qeltReplicaRoleChild);
}

const char16_t* SpatialRelationToString(qeltSpatialRelEnum relation) {
  return TextOf(kSpatialRelations, relation);
}

qeltSpatialRelEnum StringToSpatialRelation(BString text) {
  return ValueOr(kSpatialRelations, text, qeltSpatialRelUndefined);
}

const char16_t* SyncModelToString(qeltSyncModel model) { return TextOf(kSyncModels, model); }

qeltSyncModel StringToSyncModel(BString text) {
  return ValueOr(kSyncModels, text, qeltSyncModelPerReplica);
}

const char16_t* ReplicaAccessTypeToString(qeltReplicaAccessType type) {
  return TextOr(kAccessTypes, type, qeltReplicaAccessNone);
}

qeltReplicaAccessType StringToReplicaAccessType(BString text) {
  return ValueOr(kAccessTypes, text, qeltReplicaAccessNone);
}

const char16_t* WorkspaceTypeToString(qeltWorkspaceType type) {
  return TextOf(kWorkspaceTypes, type);
}

qeltWorkspaceType StringToWorkspaceType(BString text) {
  return ValueOr(kWorkspaceTypes, text, qeltRemoteDatabaseWorkspace);
}

const char16_t* ReplicaModelTypeToString(qeltReplicaModelType type) {
  return TextOf(kModelTypes, type);
}

qeltReplicaModelType StringToReplicaModelType(BString text) {
  return ValueOr(kModelTypes, text, qeltModelTypeSimple);
}

const char16_t* DatasetTypeToString(qeltDatasetType type) { return TextOf(kDatasetTypes, type); }

qeltDatasetType StringToDatasetType(BString text) {
  return ValueOr(kDatasetTypes, text, qeltDTAny);
}

const char16_t* RowsTypeToString(qeltRowsType type) {
  return TextOr(kRowsTypes, type, qeltRowsTypeNone);
}

qeltRowsType StringToRowsType(BString text) { return ValueOr(kRowsTypes, text, qeltRowsTypeNone); }

const char16_t* RelDirectionToString(qeltRelExtractDirection direction) {
  return TextOr(kRelDirections, direction, qeltRelExtractDirectionForward);
}

qeltRelExtractDirection StringToRelDirection(BString text) {
  return ValueOr(kRelDirections, text, qeltRelExtractDirectionForward);
}

}  // namespace morvath::KIVReplicationUtil
