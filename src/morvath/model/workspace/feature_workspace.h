#pragma once

#include "morvath/model/enums/dataset_types.h"
#include "morvath/model/enums/relationship_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDataset;
struct IDatasetName;
struct IFeatureClass;
struct IFeatureDataset;
struct IField;
struct IFields;
struct IName;
struct IObjectClass;
struct IPropertySet;
struct IQueryDef;
struct IQueryFilter;
struct IRelationshipClass;
struct ISelectionSet;
struct ISpatialReference;
struct ITable;
struct ITopology;
struct IUID;

/// Opens and creates the datasets of a workspace. While a dataset is open, opening its name again
/// gives the same object.
struct IFeatureWorkspace : IUnknown {
  static constexpr GUID kId = "{D9CAB491-3F69-11D1-B095-0000F8780820}"_guid;

  virtual HRESULT OpenTable(TextView name, ITable** table) = 0;
  /// With a `classId` the table is registered as an object class; without, it is a plain table.
  virtual HRESULT CreateTable(TextView name, IFields* fields, IUID* classId, IUID* extensionClassId,
                              TextView configKeyword, ITable** table) = 0;
  virtual HRESULT OpenFeatureClass(TextView name, IFeatureClass** featureClass) = 0;
  virtual HRESULT CreateFeatureClass(TextView name, IFields* fields, IUID* classId,
                                     IUID* extensionClassId, qeltFeatureType featureType,
                                     TextView shapeFieldName, TextView configKeyword,
                                     IFeatureClass** featureClass) = 0;
  virtual HRESULT OpenFeatureDataset(TextView name, IFeatureDataset** dataset) = 0;
  virtual HRESULT CreateFeatureDataset(TextView name, ISpatialReference* spatialReference,
                                       IFeatureDataset** dataset) = 0;
  virtual HRESULT CreateQueryDef(IQueryDef** queryDef) = 0;
  /// A feature dataset whose one class holds the rows of the query.
  virtual HRESULT OpenFeatureQuery(TextView name, IQueryDef* queryDef,
                                   IFeatureDataset** dataset) = 0;
  virtual HRESULT OpenRelationshipClass(TextView name, IRelationshipClass** relationshipClass) = 0;
  virtual HRESULT CreateRelationshipClass(TextView name, IObjectClass* originClass,
                                          IObjectClass* destinationClass, TextView forwardLabel,
                                          TextView backwardLabel, qeltRelCardinality cardinality,
                                          qeltRelNotification notification,
                                          VARIANT_BOOL isComposite, VARIANT_BOOL isAttributed,
                                          IFields* attributes, TextView originPrimaryKey,
                                          TextView destinationPrimaryKey, TextView originForeignKey,
                                          TextView destinationForeignKey,
                                          IRelationshipClass** relationshipClass) = 0;
  /// The two classes of a relationship class as one joined table.
  virtual HRESULT OpenRelationshipQuery(IRelationshipClass* relationshipClass,
                                        VARIANT_BOOL joinForward, IQueryFilter* filter,
                                        ISelectionSet* selection, TextView targetColumns,
                                        ITable** table) = 0;
  /// Opens a dataset of a type that a dataset extension serves.
  virtual HRESULT OpenExtensionDataset(qeltDatasetType type, TextView name, IDataset** dataset) = 0;
};
using IFeatureWorkspacePtr = ComPtr<IFeatureWorkspace>;

/// Manages datasets without opening them.
struct IFeatureWorkspaceManage : IUnknown {
  static constexpr GUID kId = "{FF866B9F-6F94-11D3-80E5-00C04F686238}"_guid;

  virtual HRESULT DeleteByName(IDatasetName* name) = 0;
  virtual HRESULT IsRegisteredAsVersioned(IName* name, VARIANT_BOOL* registered) = 0;
  virtual HRESULT IsRegisteredAsObjectClass(TextView name, VARIANT_BOOL* registered) = 0;
  virtual HRESULT CanDelete(IName* name, VARIANT_BOOL* can) = 0;
  virtual HRESULT CanRename(IName* name, VARIANT_BOOL* can) = 0;
  /// Brings the database's statistics on a table up to date.
  virtual HRESULT AnalyzeTable(TextView tableName) = 0;
  virtual HRESULT AnalyzeIndex(TextView tableName, TextView indexName) = 0;
  /// The field as the storage would hold it. E_NOTIMPL means that it is held as it is.
  virtual HRESULT ValidateField(IField* field, IField** stored) = 0;
};
using IFeatureWorkspaceManagePtr = ComPtr<IFeatureWorkspaceManage>;

struct IFeatureWorkspaceManage3 : Extends<IFeatureWorkspaceManage> {
  static constexpr GUID kId = "{19A4D6F6-5CD5-5FEB-AC0D-19E522D9F0BE}"_guid;

  virtual HRESULT GetObjectClassNameByID(int32_t id, BSTR* name) = 0;
  virtual HRESULT GetRelationshipClassNameByID(int32_t id, BSTR* name) = 0;
  virtual HRESULT IsArchivingEnabled(IName* name, VARIANT_BOOL* enabled) = 0;
};
using IFeatureWorkspaceManage3Ptr = ComPtr<IFeatureWorkspaceManage3>;

struct IFeatureWorkspaceManageImpl : IUnknown {
  static constexpr GUID kId = "{B23E76BB-1F7A-11D4-8130-00C04F686238}"_guid;

  virtual HRESULT DeleteByName(TextView name, qeltDatasetType type) = 0;
};
using IFeatureWorkspaceManageImplPtr = ComPtr<IFeatureWorkspaceManageImpl>;

/// Changes the components of a class, even one that cannot be opened with those it has.
struct IFeatureWorkspaceSchemaEdit : IUnknown {
  static constexpr GUID kId = "{74996427-6627-11D3-80D3-00C04F686238}"_guid;

  virtual HRESULT AlterInstanceCLSID(TextView name, IUID* classId) = 0;
  virtual HRESULT AlterClassExtensionCLSID(TextView name, IUID* extensionClassId,
                                           IPropertySet* properties) = 0;
};
using IFeatureWorkspaceSchemaEditPtr = ComPtr<IFeatureWorkspaceSchemaEdit>;

struct IFeatureWorkspaceAnno : IUnknown {
  static constexpr GUID kId = "{80E79E4E-3183-58A3-8479-278230A57FB2}"_guid;

  virtual HRESULT CreateAnnotationClass(TextView name, IFields* fields, IUID* classId,
                                        IUID* extensionClassId, TextView shapeFieldName,
                                        TextView configKeyword, IFeatureDataset* dataset,
                                        IFeatureClass* sourceClass, IUnknown* layerProperties,
                                        IUnknown* referenceScale, IUnknown* symbolCollection,
                                        VARIANT_BOOL autoCreate, IFeatureClass** featureClass) = 0;
  virtual HRESULT AddSymbolCollection(TextView className, IUnknown* symbolCollection) = 0;
  virtual HRESULT ReplaceSymbolCollection(TextView className, IUnknown* symbolCollection) = 0;
};
using IFeatureWorkspaceAnnoPtr = ComPtr<IFeatureWorkspaceAnno>;

struct ITopologyWorkspace : IUnknown {
  static constexpr GUID kId = "{1B787358-71E1-55DB-B532-98CE46F86D57}"_guid;

  virtual HRESULT OpenTopology(TextView name, ITopology** topology) = 0;
};
using ITopologyWorkspacePtr = ComPtr<ITopologyWorkspace>;

/// Only workspaces that hold rasters answer this.
struct IRasterWorkspace : IUnknown {
  static constexpr GUID kId = "{C8778A65-0E27-4CB5-9A50-A7471B398EA7}"_guid;

  virtual HRESULT OpenRasterDataset(TextView name, IDataset** dataset) = 0;
  virtual HRESULT OpenRasterCatalog(TextView name, IDataset** catalog) = 0;
};
using IRasterWorkspacePtr = ComPtr<IRasterWorkspace>;

}  // namespace morvath
