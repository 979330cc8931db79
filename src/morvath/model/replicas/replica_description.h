#pragma once

#include "morvath/model/enums/dataset_types.h"
#include "morvath/model/enums/replica_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDatasetName;
struct IFIDSet;
struct IGPReplicaDatasets;
struct IName;
struct IRelationshipClassName;
struct ISQLSyntax;

/// Which datasets, and which of their rows, a replica holds.
struct IReplicaDescription : IUnknown {
  static constexpr GUID kId = "{7784D488-2AC0-5F03-9606-F49379872CAF}"_guid;

  virtual HRESULT get_DatasetCount(int32_t* count) = 0;
  virtual HRESULT get_DatasetName(int32_t index, IName** name) = 0;
  /// A negative index when it is not listed.
  virtual HRESULT FindDataset(IName* name, int32_t* index) = 0;
  /// The flag by which qeltReplicaDatasetAccessType selects.
  virtual HRESULT get_IsExcluded(int32_t index, VARIANT_BOOL* excluded) = 0;
};
using IReplicaDescriptionPtr = ComPtr<IReplicaDescription>;

/// Edits the list of a description. The Find operations give a negative index for a dataset that is
/// not listed.
struct IReplicaDescriptionImpl : IUnknown {
  static constexpr GUID kId = "{D4B64510-8010-46F6-A577-E46199580C45}"_guid;

  virtual HRESULT FindDatasetByID(int32_t datasetId, qeltDatasetType type, int32_t* index) = 0;
  virtual HRESULT FindDatasetByName(TextView qualifiedName, qeltDatasetType type,
                                    int32_t* index) = 0;
  virtual HRESULT AddDataset(IDatasetName* name, ISQLSyntax* syntax, int32_t* index) = 0;
  virtual HRESULT RemoveDataset(TextView table, TextView parentDatabase, TextView parentOwner,
                                qeltDatasetType type) = 0;
  virtual HRESULT get_DatasetID(int32_t index, int32_t* datasetId) = 0;
  virtual HRESULT get_DatasetType(int32_t index, qeltDatasetType* type) = 0;
  /// A further value of the dataset at an index, for the sync replicas made from the description.
  virtual HRESULT get_DatasetSetting(int32_t index, int32_t* value) = 0;
  virtual HRESULT put_DatasetSetting(int32_t index, int32_t value) = 0;
  virtual HRESULT put_DatasetID(int32_t index, int32_t datasetId) = 0;
  virtual HRESULT putref_Selection(int32_t index, IFIDSet* selection) = 0;
  virtual HRESULT SetTableInfo(int32_t index, qeltDatasetType type, TextView table,
                               TextView parentDatabase, TextView parentOwner) = 0;

  virtual HRESULT put_FetchRelatedObjects(VARIANT_BOOL value) = 0;
  virtual HRESULT AddRelationshipClass(IRelationshipClassName* name,
                                       qeltRelExtractDirection direction, int32_t targetId) = 0;
  virtual HRESULT SetRelationshipInfoByName(TextView name, TextView table, TextView parentDatabase,
                                            TextView parentOwner) = 0;
  virtual HRESULT SetRelationshipInfoByID(int32_t datasetId, TextView table,
                                          TextView parentDatabase, TextView parentOwner) = 0;
  virtual HRESULT putref_NameMappings(IGPReplicaDatasets* mappings) = 0;

  virtual HRESULT get_FetchRelatedObjects(VARIANT_BOOL* value) = 0;
  virtual HRESULT get_NameMappings(IGPReplicaDatasets** mappings) = 0;
  virtual HRESULT get_RelationshipCount(int32_t* count) = 0;
  virtual HRESULT GetRelationship(int32_t index, IRelationshipClassName** name,
                                  qeltRelExtractDirection* direction, int32_t* targetId) = 0;
  /// The datasets as a list of definitions, which the description shares: a change to one of them
  /// is a change of the description.
  virtual HRESULT get_ReplicaDatasets(IGPReplicaDatasets** datasets) = 0;
  /// Replaces the datasets by those of the list, in its order.
  virtual HRESULT putref_ReplicaDatasets(IGPReplicaDatasets* datasets) = 0;

  /// What the replica made from the description carries over. The two objects are held, not
  /// stored.
  virtual HRESULT get_FirstDescriptionObject(IUnknown** object) = 0;
  virtual HRESULT putref_FirstDescriptionObject(IUnknown* object) = 0;
  virtual HRESULT get_SecondDescriptionObject(IUnknown** object) = 0;
  virtual HRESULT putref_SecondDescriptionObject(IUnknown* object) = 0;
  virtual HRESULT get_TargetType(qeltReplicaTargetType* type) = 0;
  virtual HRESULT put_TargetType(qeltReplicaTargetType type) = 0;
  virtual HRESULT get_AttachmentsSyncDirection(qeltAttachmentsSyncDirection* direction) = 0;
  virtual HRESULT put_AttachmentsSyncDirection(qeltAttachmentsSyncDirection direction) = 0;

  /// How much of the data model the replica carries; the full model until set.
  virtual HRESULT get_ModelType(qeltReplicaModelType* type) = 0;
  virtual HRESULT put_ModelType(qeltReplicaModelType type) = 0;
};
using IReplicaDescriptionImplPtr = ComPtr<IReplicaDescriptionImpl>;

/// Finds a description's datasets by the parts of their names, without regard to case.
struct IReplicaDescriptionDatasetLookup : IUnknown {
  static constexpr GUID kId = "{AA08B5AC-B67E-4E8B-9154-891C3CFFCBCE}"_guid;

  /// A negative index when it is not listed.
  virtual HRESULT FindDatasetByParts(TextView table, TextView database, TextView owner,
                                     qeltDatasetType type, int32_t* index) = 0;
  /// The target id of the relationship class of those parts; S_FALSE and -1 when there is none.
  virtual HRESULT FindRelationshipCode(TextView table, TextView database, TextView owner,
                                       int32_t* code) = 0;
};
using IReplicaDescriptionDatasetLookupPtr = ComPtr<IReplicaDescriptionDatasetLookup>;

/// What a description keeps for the sync replicas made from it. The object is held, not stored.
struct IReplicaDescriptionSyncValues : IUnknown {
  static constexpr GUID kId = "{F0455780-BE29-46E4-A25A-459DCAFF6276}"_guid;

  virtual HRESULT get_ReplicaObject(IUnknown** object) = 0;
  virtual HRESULT putref_ReplicaObject(IUnknown* object) = 0;
  virtual HRESULT get_ReplicaCode(int32_t* code) = 0;
  virtual HRESULT put_ReplicaCode(int32_t code) = 0;
  /// A flag, a text and the rows type of the dataset at an index.
  virtual HRESULT GetDatasetSyncValues(int32_t index, int16_t* flag, BSTR* text,
                                       int32_t* rowsType) = 0;
  virtual HRESULT SetDatasetSyncValues(int32_t index, int16_t flag, TextView text,
                                       int32_t rowsType) = 0;
};
using IReplicaDescriptionSyncValuesPtr = ComPtr<IReplicaDescriptionSyncValues>;

/// The layer under which a service shows the dataset at an index, with two further values.
struct IReplicaDescriptionLayers : IUnknown {
  static constexpr GUID kId = "{56D30DA3-F753-4B00-B6D7-21E8284C29B6}"_guid;

  virtual HRESULT GetDatasetLayer(int32_t index, int32_t* layerId, BSTR* layerText, int16_t* flag,
                                  int32_t* value) = 0;
  virtual HRESULT SetDatasetLayer(int32_t index, int32_t layerId, TextView layerText, int16_t flag,
                                  int32_t value) = 0;
};
using IReplicaDescriptionLayersPtr = ComPtr<IReplicaDescriptionLayers>;

/// Sets which rows of the dataset at an index are replicated.
struct IReplicaFilterDescriptionEdit : IUnknown {
  static constexpr GUID kId = "{9C0E6DAB-5B5B-57F9-9485-95EC02E0059C}"_guid;

  virtual HRESULT put_UseGeometry(int32_t index, VARIANT_BOOL use) = 0;
  virtual HRESULT put_UseSelection(int32_t index, VARIANT_BOOL use) = 0;
  virtual HRESULT put_UseDefinitionQuery(int32_t index, VARIANT_BOOL use) = 0;
  virtual HRESULT put_DefinitionQuery(int32_t index, TextView query) = 0;
  virtual HRESULT put_RowsType(int32_t index, qeltRowsType type) = 0;
  /// The flag that get_IsExcluded reads.
  virtual HRESULT put_IsExcluded(int32_t index, VARIANT_BOOL excluded) = 0;
};
using IReplicaFilterDescriptionEditPtr = ComPtr<IReplicaFilterDescriptionEdit>;

}  // namespace morvath
