#pragma once

#include "morvath/model/enums/dataset_types.h"
#include "morvath/model/enums/replica_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IGPSyncDatasets;
struct IReplica;
struct IReplicaDescription;

/// The definition of a replica's catalog item: what is stored of a replica, which it converts to
/// and from. The times are VT_NULL when not known.
struct IGPReplica : IUnknown {
  static constexpr GUID kId = "{A64E67F0-91D2-4B3F-8553-BC9F641CBC37}"_guid;

  /// Takes over what is stored of the replica, its id and its description included.
  virtual HRESULT InitFromReplica(IReplica* replica) = 0;
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(TextView name) = 0;
  /// -1 until it takes the id of its item.
  virtual HRESULT get_ID(int32_t* id) = 0;
  virtual HRESULT put_ID(int32_t id) = 0;
  virtual HRESULT get_ReplicaGuid(BSTR* guid) = 0;
  virtual HRESULT put_ReplicaGuid(TextView guid) = 0;
  virtual HRESULT get_ConnectionText(BSTR* text) = 0;
  virtual HRESULT put_ConnectionText(TextView text) = 0;
  virtual HRESULT get_Description(IReplicaDescription** description) = 0;
  virtual HRESULT putref_Description(IReplicaDescription* description) = 0;
  virtual HRESULT get_ReplicaType(qeltReplicaType* type) = 0;
  /// Unless set, the parent for a one-way replica and the child for any other.
  virtual HRESULT get_Role(qeltReplicaRole* role) = 0;
  virtual HRESULT put_Role(qeltReplicaRole role) = 0;
  /// The two texts that the catalog item keeps beside the definition.
  virtual HRESULT get_ItemInfo(BSTR* first, BSTR* second) = 0;
  /// The name of the version that the replica's data is in.
  virtual HRESULT get_Version(BSTR* version) = 0;
  virtual HRESULT put_Version(TextView version) = 0;
};
using IGPReplicaPtr = ComPtr<IGPReplica>;

/// The archiving of the replica that a definition describes. The times are VT_NULL when not known.
struct IGPReplicaArchiving : IUnknown {
  static constexpr GUID kId = "{B41D7E09-6A2C-4F83-9D15-E8C0A35F6B72}"_guid;

  virtual HRESULT get_UseArchiving(VARIANT_BOOL* value) = 0;
  virtual HRESULT put_UseArchiving(VARIANT_BOOL value) = 0;
  /// The replica's own time, its sibling's, and its record of its sibling's own.
  virtual HRESULT GetTimes(VARIANT* mine, VARIANT* sibling, VARIANT* siblingMine) = 0;
  virtual HRESULT PutTimes(const VARIANT& mine, const VARIANT& sibling,
                           const VARIANT& siblingMine) = 0;
};
using IGPReplicaArchivingPtr = ComPtr<IGPReplicaArchiving>;

struct IFIDSet;

/// One dataset of a replica as its description and its catalog item keep it.
struct IGPReplicaDataset : IUnknown {
  static constexpr GUID kId = "{B8A49442-31F9-56F1-B736-63BDF7FF3910}"_guid;

  virtual HRESULT get_DatasetName(BSTR* name) = 0;
  virtual HRESULT put_DatasetName(TextView name) = 0;
  virtual HRESULT get_DatasetType(qeltDatasetType* type) = 0;
  virtual HRESULT put_DatasetType(qeltDatasetType type) = 0;
  /// -1 when not known.
  virtual HRESULT get_DatasetID(int32_t* id) = 0;
  virtual HRESULT put_DatasetID(int32_t id) = 0;
  virtual HRESULT get_ParentOwner(BSTR* owner) = 0;
  virtual HRESULT put_ParentOwner(TextView owner) = 0;
  virtual HRESULT get_ParentDatabase(BSTR* database) = 0;
  virtual HRESULT put_ParentDatabase(TextView database) = 0;
  virtual HRESULT get_LayerID(int32_t* id) = 0;
  virtual HRESULT put_LayerID(int32_t id) = 0;
  virtual HRESULT get_UseGeometry(VARIANT_BOOL* value) = 0;
  virtual HRESULT put_UseGeometry(VARIANT_BOOL value) = 0;
  virtual HRESULT get_IsPrivate(VARIANT_BOOL* value) = 0;
  virtual HRESULT put_IsPrivate(VARIANT_BOOL value) = 0;
  virtual HRESULT get_RowsType(qeltRowsType* type) = 0;
  virtual HRESULT put_RowsType(qeltRowsType type) = 0;
};
using IGPReplicaDatasetPtr = ComPtr<IGPReplicaDataset>;

/// The dataset's name on the other side of the replica.
struct IGPReplicaDatasetTarget : IUnknown {
  static constexpr GUID kId = "{9F422D4B-A117-585D-9AFD-3730A4C6180F}"_guid;

  virtual HRESULT get_TargetName(BSTR* name) = 0;
  virtual HRESULT put_TargetName(TextView name) = 0;
};
using IGPReplicaDatasetTargetPtr = ComPtr<IGPReplicaDatasetTarget>;

struct IGPReplicaDatasets : IUnknown {
  static constexpr GUID kId = "{871E789A-BB4D-4CF6-822E-6B6BEFA4E76E}"_guid;

  virtual HRESULT get_Count(int32_t* count) = 0;
  virtual HRESULT get_Element(int32_t index, IGPReplicaDataset** dataset) = 0;
  virtual HRESULT Add(IGPReplicaDataset* dataset) = 0;
};
using IGPReplicaDatasetsPtr = ComPtr<IGPReplicaDatasets>;

/// A replica that is kept for synchronisation through a service.
struct IGPSyncReplica : IUnknown {
  static constexpr GUID kId = "{BDE719BE-0FC6-4FC1-9A6E-9D3E84B1897E}"_guid;

  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(TextView name) = 0;
  virtual HRESULT get_ID(int32_t* id) = 0;
  virtual HRESULT put_ID(int32_t id) = 0;
  virtual HRESULT get_ReplicaGuid(BSTR* guid) = 0;
  virtual HRESULT put_ReplicaGuid(TextView guid) = 0;
  virtual HRESULT get_Role(qeltReplicaRole* role) = 0;
  virtual HRESULT put_Role(qeltReplicaRole role) = 0;
  virtual HRESULT get_SyncModel(qeltSyncModel* model) = 0;
  virtual HRESULT put_SyncModel(qeltSyncModel model) = 0;
  /// Whether edits made for the replica are recorded as its own.
  virtual HRESULT get_TracksChanges(VARIANT_BOOL* tracks) = 0;
  virtual HRESULT put_TracksChanges(VARIANT_BOOL tracks) = 0;
  virtual HRESULT get_SyncDatasets(IGPSyncDatasets** datasets) = 0;
  virtual HRESULT putref_SyncDatasets(IGPSyncDatasets* datasets) = 0;
  /// The two texts that the replica's catalog item keeps in its further text fields.
  virtual HRESULT get_ItemInfo(BSTR* first, BSTR* second) = 0;
  virtual HRESULT put_ItemInfo(TextView first, TextView second) = 0;
  virtual HRESULT get_TargetType(qeltReplicaTargetType* type) = 0;
  virtual HRESULT put_TargetType(qeltReplicaTargetType type) = 0;
  /// The generations of a replica that counts them as a whole, in milliseconds since 1970; -1
  /// while none is set.
  virtual HRESULT get_ServerGen(int64_t* gen) = 0;
  virtual HRESULT put_ServerGen(int64_t gen) = 0;
  virtual HRESULT get_ServerSiblingGen(int64_t* gen) = 0;
  virtual HRESULT put_ServerSiblingGen(int64_t gen) = 0;
};
using IGPSyncReplicaPtr = ComPtr<IGPSyncReplica>;

/// What the generator of a sync replica carries onto it from its arguments and its description.
/// The three objects are held, not stored; every other value is stored with the replica.
struct IGPSyncReplicaSettings : IUnknown {
  static constexpr GUID kId = "{D59AFB2A-2AA8-4C47-9985-FBCE5044B094}"_guid;

  /// VT_DATE, or empty until set.
  virtual HRESULT get_FirstDate(VARIANT* date) = 0;
  virtual HRESULT put_FirstDate(const VARIANT& date) = 0;
  virtual HRESULT get_SecondDate(VARIANT* date) = 0;
  virtual HRESULT put_SecondDate(const VARIANT& date) = 0;
  virtual HRESULT get_SecondText(BSTR* text) = 0;
  virtual HRESULT put_SecondText(TextView text) = 0;
  virtual HRESULT get_ShortValue(int16_t* value) = 0;
  virtual HRESULT put_ShortValue(int16_t value) = 0;
  virtual HRESULT get_ReplicaObject(IUnknown** object) = 0;
  virtual HRESULT putref_ReplicaObject(IUnknown* object) = 0;
  virtual HRESULT get_ReplicaCode(int32_t* code) = 0;
  virtual HRESULT put_ReplicaCode(int32_t code) = 0;
  virtual HRESULT get_SyncDirection(qeltSyncDirection* direction) = 0;
  virtual HRESULT put_SyncDirection(qeltSyncDirection direction) = 0;
  virtual HRESULT get_FirstDescriptionObject(IUnknown** object) = 0;
  virtual HRESULT putref_FirstDescriptionObject(IUnknown* object) = 0;
  virtual HRESULT get_SecondDescriptionObject(IUnknown** object) = 0;
  virtual HRESULT putref_SecondDescriptionObject(IUnknown* object) = 0;
  virtual HRESULT get_AttachmentsSyncDirection(qeltAttachmentsSyncDirection* direction) = 0;
  virtual HRESULT put_AttachmentsSyncDirection(qeltAttachmentsSyncDirection direction) = 0;
  /// -1 when no dataset of the replica is unflagged; 0 until set.
  virtual HRESULT get_NoUnflaggedDatasets(int32_t* marker) = 0;
  virtual HRESULT put_NoUnflaggedDatasets(int32_t marker) = 0;
  /// The three local generations, `which` from 1 to 3; -1 while none is set.
  virtual HRESULT get_LocalGen(int32_t which, int64_t* gen) = 0;
  virtual HRESULT put_LocalGen(int32_t which, int64_t gen) = 0;
};
using IGPSyncReplicaSettingsPtr = ComPtr<IGPSyncReplicaSettings>;

struct IEnumGPSyncReplica : IUnknown {
  static constexpr GUID kId = "{784B5162-CC9A-58F4-A585-31CA6073D132}"_guid;

  /// S_FALSE and null after the last.
  virtual HRESULT Next(IGPSyncReplica** replica) = 0;
  virtual HRESULT Reset() = 0;
};
using IEnumGPSyncReplicaPtr = ComPtr<IEnumGPSyncReplica>;

struct IGPSyncDataset : IUnknown {
  static constexpr GUID kId = "{D906E206-8C4F-53F7-B332-84A2D54F4FE3}"_guid;

  virtual HRESULT get_DatasetName(BSTR* name) = 0;
  virtual HRESULT put_DatasetName(TextView name) = 0;
  virtual HRESULT get_DatasetType(qeltDatasetType* type) = 0;
  virtual HRESULT put_DatasetType(qeltDatasetType type) = 0;
  virtual HRESULT get_LayerID(int32_t* id) = 0;
  virtual HRESULT put_LayerID(int32_t id) = 0;
  /// The id of the replicated dataset, which is the object id of its catalog item.
  virtual HRESULT get_DatasetID(int32_t* id) = 0;
  virtual HRESULT put_DatasetID(int32_t id) = 0;
  /// The text under which a service shows the dataset's layer.
  virtual HRESULT get_LayerText(BSTR* text) = 0;
  virtual HRESULT put_LayerText(TextView text) = 0;
  /// The generations of a replica that counts them by layer; -1 while none is set.
  virtual HRESULT get_LayerServerGen(int64_t* gen) = 0;
  virtual HRESULT put_LayerServerGen(int64_t gen) = 0;
  virtual HRESULT get_LayerServerSiblingGen(int64_t* gen) = 0;
  virtual HRESULT put_LayerServerSiblingGen(int64_t gen) = 0;
};
using IGPSyncDatasetPtr = ComPtr<IGPSyncDataset>;

/// What the generator of a sync replica carries onto each of its datasets.
struct IGPSyncDatasetSettings : IUnknown {
  static constexpr GUID kId = "{349B5671-C075-45C1-939B-6438CAA2FFDF}"_guid;

  virtual HRESULT get_SyncDirection(qeltSyncDirection* direction) = 0;
  virtual HRESULT put_SyncDirection(qeltSyncDirection direction) = 0;
  /// `which` from 1 to 3; -1 while none is set.
  virtual HRESULT get_LocalGen(int32_t which, int64_t* gen) = 0;
  virtual HRESULT put_LocalGen(int32_t which, int64_t gen) = 0;
  /// The four per-dataset flags, `which` from 1 to 4.
  virtual HRESULT get_Flag(int32_t which, int16_t* flag) = 0;
  virtual HRESULT put_Flag(int32_t which, int16_t flag) = 0;
  virtual HRESULT get_Text(BSTR* text) = 0;
  virtual HRESULT put_Text(TextView text) = 0;
  virtual HRESULT get_RowsType(qeltRowsType* type) = 0;
  virtual HRESULT put_RowsType(qeltRowsType type) = 0;
  /// Of a relationship class; -1 until set.
  virtual HRESULT get_RelationshipCode(int32_t* code) = 0;
  virtual HRESULT put_RelationshipCode(int32_t code) = 0;
};
using IGPSyncDatasetSettingsPtr = ComPtr<IGPSyncDatasetSettings>;

struct IGPSyncDatasets : IUnknown {
  static constexpr GUID kId = "{02A9EA9F-AD0B-5EDC-AB16-881FC9AAE742}"_guid;

  virtual HRESULT get_Count(int32_t* count) = 0;
  virtual HRESULT get_Element(int32_t index, IGPSyncDataset** dataset) = 0;
  virtual HRESULT Add(IGPSyncDataset* dataset) = 0;
};
using IGPSyncDatasetsPtr = ComPtr<IGPSyncDatasets>;

}  // namespace morvath
