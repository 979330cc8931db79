#pragma once

#include "morvath/model/enums/dataset_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDatasetName;
struct IEnumBSTR;
struct IEnumDatasetName;
struct IFeatureDataset;
struct IFields;
struct IGeometryDef;
struct IIndexes;
struct IRasterDataset;
struct IRelationshipClass;
struct ISet;
struct ISpatialReference;
struct IStringArray;
struct ITable;
struct IWorkspace;

/// A name that starts with this text is looked up in a workspace's registries without it, and the
/// object comes back *uncounted*. An object that is being destroyed uses it to see whether its name
/// is still its own.
inline constexpr char16_t kUncountedLookupPrefix[] =
    u"_tosk_only_wants_the_unaddrefed_rot_object_gp_";

/// The registries of open datasets, and what datasets need of their workspace's storage.
///
/// A registry holds no reference: an object registers when it is opened and unregisters when it is
/// destroyed. Find, Register and Unregister answer S_FALSE when there was nothing to find or do.
struct IFeatureWorkspaceImpl : IUnknown {
  static constexpr GUID kId = "{8952BA51-E087-11D1-888E-0000F877762D}"_guid;

  virtual HRESULT FindFeatureDataset(TextView name, IFeatureDataset** dataset) = 0;
  virtual HRESULT RegisterFeatureDataset(TextView name, IFeatureDataset* dataset) = 0;
  virtual HRESULT UnregisterFeatureDataset(TextView name) = 0;
  virtual HRESULT FindTable(TextView name, ITable** table) = 0;
  virtual HRESULT RegisterTable(TextView name, ITable* table) = 0;
  virtual HRESULT UnregisterTable(TextView name) = 0;
  virtual HRESULT FindRelationshipClass(TextView name, IRelationshipClass** relationshipClass) = 0;
  virtual HRESULT RegisterRelationshipClass(TextView name,
                                            IRelationshipClass* relationshipClass) = 0;
  virtual HRESULT UnregisterRelationshipClass(TextView name) = 0;
  /// The members of the feature dataset `parent`, by kind.
  virtual HRESULT get_TableNames(IDatasetName* parent, IEnumDatasetName** names) = 0;
  virtual HRESULT get_FeatureClassNames(IDatasetName* parent, IEnumDatasetName** names) = 0;
  virtual HRESULT get_RelationshipClassNames(IDatasetName* parent, IEnumDatasetName** names) = 0;
  virtual HRESULT get_GeometricNetworkNames(IDatasetName* parent, IEnumDatasetName** names) = 0;
  /// Drops a table's storage. Its records in the system tables are the caller's affair.
  virtual HRESULT DeleteDBMStable(TextView qualifiedName) = 0;
  /// The id under which the workspace keeps a spatial reference, which is added when it is new.
  virtual HRESULT CreateSpatialReference(ISpatialReference* spatialReference, int32_t* id) = 0;
  virtual HRESULT ReadSpatialReference(int32_t id, ISpatialReference** spatialReference) = 0;
  /// The dataset extensions that answer IWorkspaceDatasetExtension.
  virtual HRESULT get_WorkspaceDatasetExtensions(ISet** extensions) = 0;
  virtual HRESULT IsValidSpatialIndex(IGeometryDef* geometryDef, TextView configKeyword,
                                      IWorkspace* workspace, VARIANT_BOOL* valid) = 0;
};
using IFeatureWorkspaceImplPtr = ComPtr<IFeatureWorkspaceImpl>;

/// The registry of open raster datasets; see IFeatureWorkspaceImpl.
struct IRasterWorkspaceImpl : IUnknown {
  static constexpr GUID kId = "{1D1E6D32-0981-5C1B-AD2B-849A023D266C}"_guid;

  virtual HRESULT FindRasterDataset(TextView name, IRasterDataset** dataset) = 0;
  virtual HRESULT RegisterRasterDataset(TextView name, IRasterDataset* dataset) = 0;
  virtual HRESULT UnregisterRasterDataset(TextView name) = 0;
};
using IRasterWorkspaceImplPtr = ComPtr<IRasterWorkspaceImpl>;

/// A raster dataset, which this library only keeps track of.
struct IRasterDataset : IUnknown {
  static constexpr GUID kId = "{F5ACB521-DAE0-5113-9DED-0FDFDFADD9C2}"_guid;
};
using IRasterDatasetPtr = ComPtr<IRasterDataset>;

struct IFeatureWorkspaceTopologyImpl : IUnknown {
  static constexpr GUID kId = "{3497CD84-BB7D-5301-8FA0-C0C717124763}"_guid;

  /// The feature classes that topologies keep for themselves; null when there are no topologies.
  virtual HRESULT get_PrivateTopologyDatasetNames(IEnumBSTR** names) = 0;
};
using IFeatureWorkspaceTopologyImplPtr = ComPtr<IFeatureWorkspaceTopologyImpl>;

/// The database's tables as such, whether or not they are datasets.
struct IVornastWorkspaceImpl : IUnknown {
  static constexpr GUID kId = "{11317F66-F31E-4A0B-A965-7ADDC561C1AC}"_guid;

  /// Creates a table where system tables live, without registering it.
  virtual HRESULT CreateSystemTable(TextView name, IFields* fields, TextView configKeyword,
                                    ITable** table) = 0;
  virtual HRESULT GetTableIndexes(TextView name, IIndexes** indexes) = 0;
  /// The database's tables without the private ones.
  virtual HRESULT get_DatabaseTableNames(VARIANT_BOOL ownedOnly, IEnumDatasetName** names) = 0;
  /// Removes the names of private tables from the array.
  virtual HRESULT FilterMetaDataTables(IStringArray* names) = 0;
  /// Looks among the open tables and in the open feature datasets. S_FALSE when it is not open.
  virtual HRESULT FindOpenTable(TextView name, ITable** table) = 0;
  /// The lower-cased name of the open feature dataset that holds a dataset, or S_FALSE.
  virtual HRESULT FindDatasetInOpenFeatureDataset(TextView name, qeltDatasetType type,
                                                  BSTR* featureDatasetName) = 0;
  /// Records the user in the workspace's own catalog item.
  virtual HRESULT put_User(TextView user) = 0;
};
using IVornastWorkspaceImplPtr = ComPtr<IVornastWorkspaceImpl>;

/// How the library names things in the database's SQL.
struct IWorkspaceSchemaImpl : IUnknown {
  static constexpr GUID kId = "{5AEE067F-FFD2-11D1-AA8A-00C04FA37585}"_guid;

  /// The name under which a system table is reached, in SQL and by OpenTable.
  virtual HRESULT GetSystemTableName(TextView baseName, BSTR* name) = 0;
  /// The name that a dataset carries, or would carry, in this workspace.
  virtual HRESULT GetFullyQualifiedName(TextView name, BSTR* qualifiedName) = 0;
  virtual HRESULT IsConnectedUser(TextView owner, VARIANT_BOOL* isConnectedUser) = 0;
  /// The name of an SQL function that upper-cases text as the library does.
  virtual HRESULT GetUpperCaseFunction(BSTR* name) = 0;
  virtual HRESULT HasTable(TextView qualifiedName, VARIANT_BOOL* exists) = 0;
  /// Looks among all open tables, classes and attributed relationship classes; S_FALSE for none.
  virtual HRESULT QueryOpenedTables(TextView name, ITable** table) = 0;
  virtual HRESULT RefreshDomains() = 0;
  /// `someUnlisted` tells that further classes use the domain which the user cannot see.
  virtual HRESULT GetDatasetsUsingDomain(TextView domainName, VARIANT_BOOL* someUnlisted,
                                         IEnumDatasetName** names) = 0;
};
using IWorkspaceSchemaImplPtr = ComPtr<IWorkspaceSchemaImpl>;

}  // namespace morvath
