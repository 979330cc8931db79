#pragma once

#include <string>
#include <vector>

#include "morvath/model/enums/dataset_types.h"
#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/enums/relationship_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct ICursor;

// The lookups of the schema caches of the tables that describe datasets. A cache also answers
// ISchemaCacheImpl. Every lookup gives S_FALSE when the table has no such record, and its cursors
// find columns by their plain names.

/// The cache of a table whose records have an id and a name.
struct INamedSchemaCacheImpl : IUnknown {
  static constexpr GUID kId = "{159836D7-D9BA-519F-ADBD-D7A0936791A1}"_guid;

  virtual HRESULT GetQualifiedName(TextView name, BSTR* qualifiedName) = 0;
  virtual HRESULT GetNameByID(int32_t id, BSTR* qualifiedName) = 0;
};
using INamedSchemaCacheImplPtr = ComPtr<INamedSchemaCacheImpl>;

struct IFeatureDatasetSchemaCacheImpl : Extends<INamedSchemaCacheImpl> {
  static constexpr GUID kId = "{8F79D0D1-78D9-4C2F-AFAB-3729A05580F3}"_guid;

  virtual HRESULT FindByName(TextView name, int32_t* id, int32_t* srid) = 0;
  virtual HRESULT FindByID(int32_t id, BSTR* name, int32_t* srid) = 0;
};
using IFeatureDatasetSchemaCacheImplPtr = ComPtr<IFeatureDatasetSchemaCacheImpl>;

/// A row of KIV_ObjectClasses.
struct CachedObjectClass {
  int32_t id = -1;
  std::u16string name;  ///< Qualified.
  std::u16string aliasName;
  std::u16string modelName;
  GUID classId{};
  GUID extensionClassId{};
  IUnknownPtr extensionProperties;  ///< As stored; null when there are none.
  std::u16string subtypeField;
  int32_t datasetId = -1;
};

struct IObjectClassSchemaCacheImpl : Extends<INamedSchemaCacheImpl> {
  static constexpr GUID kId = "{4FD94EEE-DCD9-4544-A455-D6CF2982EF1C}"_guid;

  /// -1 asks for the classes outside any feature dataset.
  virtual HRESULT GetRowsOfDataset(int32_t datasetId, ICursor** rows) = 0;
  virtual HRESULT FindByName(TextView name, CachedObjectClass* record) = 0;
  virtual HRESULT FindByID(int32_t id, CachedObjectClass* record) = 0;
};
using IObjectClassSchemaCacheImplPtr = ComPtr<IObjectClassSchemaCacheImpl>;

struct IFeatureClassSchemaCacheImpl : IUnknown {
  static constexpr GUID kId = "{384A3931-25E7-4D92-9F21-B3FED81B69F6}"_guid;

  virtual HRESULT GetRowsOfNetwork(int32_t geometricNetworkId, ICursor** rows) = 0;
  /// Any out pointer may be null.
  virtual HRESULT FindByID(int32_t classId, qeltFeatureType* featureType,
                           qeltGeometryType* geometryType, BSTR* shapeField,
                           int32_t* geometricNetworkId, int32_t* graphId) = 0;
};
using IFeatureClassSchemaCacheImplPtr = ComPtr<IFeatureClassSchemaCacheImpl>;

struct IRasterCatalogsSchemaCacheImpl : IUnknown {
  static constexpr GUID kId = "{737458A4-57DF-4D3F-8E86-9F660F7B93A3}"_guid;

  virtual HRESULT FindByID(int32_t classId, BSTR* rasterField, VARIANT_BOOL* isRasterDataset) = 0;
};
using IRasterCatalogsSchemaCacheImplPtr = ComPtr<IRasterCatalogsSchemaCacheImpl>;

/// A row of KIV_RelClasses.
struct CachedRelationshipClass {
  int32_t id = -1;
  std::u16string name;  ///< Qualified.
  int32_t originClassId = -1;
  int32_t destinationClassId = -1;
  std::u16string forwardLabel;
  std::u16string backwardLabel;
  qeltRelCardinality cardinality = qeltRelCardinalityOneToMany;
  qeltRelNotification notification = qeltRelNotificationNone;
  bool isComposite = false;
  bool isAttributed = false;
  std::u16string originPrimaryKey;
  std::u16string destinationPrimaryKey;
  std::u16string originForeignKey;
  std::u16string destinationForeignKey;
  int32_t datasetId = -1;
};

struct IRelationshipClassSchemaCacheImpl : Extends<INamedSchemaCacheImpl> {
  static constexpr GUID kId = "{44EE02ED-09BE-4132-A368-E93FB7FCBB2B}"_guid;

  /// Those of which the class is the origin or the destination.
  virtual HRESULT GetRecordsOfClass(int32_t objectClassId,
                                    std::vector<CachedRelationshipClass>* records) = 0;
  virtual HRESULT GetRowsOfDataset(int32_t datasetId, ICursor** rows) = 0;
  virtual HRESULT FindByName(TextView name, CachedRelationshipClass* record) = 0;
};
using IRelationshipClassSchemaCacheImplPtr = ComPtr<IRelationshipClassSchemaCacheImpl>;

struct IGeometricNetworksSchemaCacheImpl : Extends<INamedSchemaCacheImpl> {
  static constexpr GUID kId = "{C0618B00-3152-4DD5-A482-2DE9B2331F3A}"_guid;

  /// Either out pointer may be null.
  virtual HRESULT FindByName(TextView name, int32_t* id, int32_t* datasetId) = 0;
  virtual HRESULT GetRowsOfDataset(int32_t datasetId, ICursor** rows) = 0;
};
using IGeometricNetworksSchemaCacheImplPtr = ComPtr<IGeometricNetworksSchemaCacheImpl>;

struct INetworksSchemaCacheImpl : Extends<INamedSchemaCacheImpl> {
  static constexpr GUID kId = "{325C5A34-83B6-483E-B338-257F44874C36}"_guid;
};
using INetworksSchemaCacheImplPtr = ComPtr<INetworksSchemaCacheImpl>;

struct ITopologiesSchemaCacheImpl : Extends<INamedSchemaCacheImpl> {
  static constexpr GUID kId = "{BB16F673-9952-4E6E-8BAD-373AD27FE5C2}"_guid;

  /// Either out pointer may be null.
  virtual HRESULT FindByName(TextView name, int32_t* id, int32_t* datasetId) = 0;
  virtual HRESULT GetRowsOfDataset(int32_t datasetId, ICursor** rows) = 0;
};
using ITopologiesSchemaCacheImplPtr = ComPtr<ITopologiesSchemaCacheImpl>;

struct ITopologyClassesSchemaCacheImpl : IUnknown {
  static constexpr GUID kId = "{3690B750-26B9-41A2-8230-A047464EEE29}"_guid;

  virtual HRESULT GetRowsOfTopology(int32_t topologyId, ICursor** rows) = 0;
};
using ITopologyClassesSchemaCacheImplPtr = ComPtr<ITopologyClassesSchemaCacheImpl>;

struct IReplicaDatasetsSchemaCacheImpl : IUnknown {
  static constexpr GUID kId = "{D3530FAB-D1BC-4F54-852C-61DBD866AD4E}"_guid;

  /// -1 asks for those of every replica.
  virtual HRESULT GetRowsOfReplica(int32_t replicaId, ICursor** rows) = 0;
};
using IReplicaDatasetsSchemaCacheImplPtr = ComPtr<IReplicaDatasetsSchemaCacheImpl>;

/// This cache and those below have no lookups of their own.
struct IReplicasSchemaCacheImpl : IUnknown {
  static constexpr GUID kId = "{9E16FD10-5237-4F88-8197-B9F430F3191A}"_guid;
};
using IReplicasSchemaCacheImplPtr = ComPtr<IReplicasSchemaCacheImpl>;

struct IReplicasExSchemaCacheImpl : IUnknown {
  static constexpr GUID kId = "{F17A9CC0-7348-4F40-8973-B35BA9C8489A}"_guid;
};
using IReplicasExSchemaCacheImplPtr = ComPtr<IReplicasExSchemaCacheImpl>;

struct IExtensionDatasetsSchemaCacheImpl : IUnknown {
  static constexpr GUID kId = "{81532009-5DA8-4853-8BA5-01CF33D8C50D}"_guid;

  /// Either out pointer may be null.
  virtual HRESULT FindByName(TextView name, int32_t* id, int32_t* featureDatasetId) = 0;
};
using IExtensionDatasetsSchemaCacheImplPtr = ComPtr<IExtensionDatasetsSchemaCacheImpl>;

struct ISystemTable12SchemaCacheImpl : IUnknown {
  static constexpr GUID kId = "{5B7ADA8A-BA53-466B-BD96-A493907DC879}"_guid;
};
using ISystemTable12SchemaCacheImplPtr = ComPtr<ISystemTable12SchemaCacheImpl>;

struct ISystemTable25SchemaCacheImpl : IUnknown {
  static constexpr GUID kId = "{BA798D9F-8F9F-4872-85C0-A0D1051FFCD3}"_guid;
};
using ISystemTable25SchemaCacheImplPtr = ComPtr<ISystemTable25SchemaCacheImpl>;

}  // namespace morvath
