#pragma once

#include <cstdint>

#include "morvath/core/names/name_maps.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/data_element_mapper.h"
#include "morvath/model/editing/dataset_edit.h"
#include "morvath/model/streams/version_support.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/extension_events.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/metadata.h"
#include "morvath/model/workspace/release.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/model/workspace/workspace_factory.h"
#include "morvath/model/workspace/workspace_properties.h"
#include "morvath/model/workspace/workspace_services.h"
#include "morvath/platform/com/connection_point.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/stream.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/com/weak_ptr.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/sql/sql_syntax_impl.h"

namespace morvath {

/// A workspace whose tables and feature classes live in process memory. It keeps its identity
/// (name, unique name, factory), its datasets by name, and the edit session that it leads every
/// one of them through. A derived class makes the datasets. Each step of the session that is
/// taken is told to the listeners of `IWorkspaceEditEvents`.
class InMemoryWorkspaceBase
    : public Implements<ConnectionPointContainer, IWorkspace, IPersistStream, IWorkspaceConnection,
                        IWorkspace2, IFeatureWorkspace, IFeatureWorkspaceManage,
                        IFeatureWorkspaceImpl, IVornastRelease2, IFeatureWorkspaceAnno,
                        IWorkspaceEventsImpl, IWorkspaceEdit, IDataset, KivCoreUtil::SQLSyntaxImpl,
                        IWorkspaceProperties, IWorkspaceMetadataImpl, IWorkspaceMetadataEditImpl,
                        IWorkspaceNativeTypeInfoImpl, IWorkspaceDataElements2,
                        IDocumentVersionSupportGEN, ILifetime> {
 public:
  InMemoryWorkspaceBase();
  std::weak_ptr<void> LifetimeToken() override { return lifetime_; }

  /// `uniqueName` is the key of the workspace in its factory's cache; `name` what it is called.
  HRESULT Create(TextView uniqueName, TextView name, IWorkspaceFactory* factory);

  // ---- IFeatureWorkspaceImpl: the datasets by name, which compares without regard to case. A
  // name registered already keeps its dataset; each holds a reference. S_FALSE when the name is
  // unknown. Feature datasets and relationship classes are never registered.
  HRESULT RegisterTable(TextView name, ITable* table) override;
  HRESULT UnregisterTable(TextView name) override;
  HRESULT FindTable(TextView name, ITable** table) override;
  HRESULT FindFeatureDataset(TextView name, IFeatureDataset** dataset) override;
  HRESULT RegisterFeatureDataset(TextView name, IFeatureDataset* dataset) override;
  HRESULT UnregisterFeatureDataset(TextView name) override;
  HRESULT FindRelationshipClass(TextView name, IRelationshipClass** relationshipClass) override;
  HRESULT RegisterRelationshipClass(TextView name, IRelationshipClass* relationshipClass) override;
  HRESULT UnregisterRelationshipClass(TextView name) override;
  /// The parent is not consulted: every table, or every feature class.
  HRESULT get_TableNames(IDatasetName* parent, IEnumDatasetName** names) override;
  HRESULT get_FeatureClassNames(IDatasetName* parent, IEnumDatasetName** names) override;
  HRESULT get_RelationshipClassNames(IDatasetName* parent, IEnumDatasetName** names) override;
  HRESULT get_GeometricNetworkNames(IDatasetName* parent, IEnumDatasetName** names) override;
  HRESULT DeleteDBMStable(TextView qualifiedName) override;
  HRESULT CreateSpatialReference(ISpatialReference* spatialReference, int32_t* id) override;
  HRESULT ReadSpatialReference(int32_t id, ISpatialReference** spatialReference) override;
  HRESULT get_WorkspaceDatasetExtensions(ISet** extensions) override;
  HRESULT IsValidSpatialIndex(IGeometryDef* geometryDef, TextView configKeyword,
                              IWorkspace* workspace, VARIANT_BOOL* valid) override;

  // ---- IFeatureWorkspaceManage
  /// The dataset leaves the workspace's list.
  HRESULT DeleteByName(IDatasetName* name) override;
  HRESULT IsRegisteredAsVersioned(IName* name, VARIANT_BOOL* registered) override;
  HRESULT IsRegisteredAsObjectClass(TextView name, VARIANT_BOOL* registered) override;
  HRESULT CanDelete(IName* name, VARIANT_BOOL* can) override;
  HRESULT CanRename(IName* name, VARIANT_BOOL* can) override;
  HRESULT AnalyzeTable(TextView tableName) override;
  HRESULT AnalyzeIndex(TextView tableName, TextView indexName) override;
  HRESULT ValidateField(IField* field, IField** stored) override;

  // ---- IWorkspaceConnection: there is nothing to connect to.
  HRESULT Create() override { return S_OK; }
  HRESULT Connect() override { return S_OK; }
  HRESULT Disconnect() override { return S_OK; }
  HRESULT get_IsConnected(VARIANT_BOOL* connected) override { return Answer(connected, true); }
  HRESULT IsConnectedAs(IPropertySet* properties, VARIANT_BOOL* same) override;
  /// A copy of them.
  HRESULT put_ConnectionProperties(IPropertySet* properties) override;
  HRESULT putref_WorkspaceFactory(IWorkspaceFactory* factory) override;
  HRESULT put_PathName(TextView) override { return S_OK; }

  // ---- IVornastRelease2: it keeps no system tables, so it has no release.
  HRESULT get_CanUpgrade(VARIANT_BOOL* can) override;
  HRESULT get_CurrentRelease(VARIANT_BOOL* isCurrent) override;
  HRESULT get_ForceCurrentRelease(VARIANT_BOOL* isCurrent) override;
  HRESULT get_MajorVersion(int32_t* major) override;
  HRESULT get_MinorVersion(int32_t* minor) override;
  HRESULT get_BugfixVersion(int32_t* bugfix) override;
  HRESULT Upgrade() override;
  HRESULT get_DatasetSupported(qeltDatasetType type, VARIANT_BOOL* supported) override;

  // ---- IPersistStream: the identity, the connection properties and every dataset. A workspace
  // loaded enters its factory's cache, under a new unique name when its own is open already.
  HRESULT IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
  HRESULT Load(IStream* stream) override;
  HRESULT Save(IStream* stream, bool clearDirty) override;
  HRESULT GetSizeMax(uint64_t* size) override;

  // ---- IDocumentVersionSupportGEN: none before version 2.
  HRESULT IsSupportedAtVersion(qeltPallyxVersion version, VARIANT_BOOL* supported) override;
  HRESULT ConvertToSupportedObject(qeltPallyxVersion version, IUnknown** substitute) override;

  // ---- IWorkspace
  HRESULT get_ConnectionProperties(IPropertySet** properties) override;
  HRESULT get_WorkspaceFactory(IWorkspaceFactory** factory) override;
  HRESULT get_Datasets(qeltDatasetType type, IEnumDataset** datasets) override;
  HRESULT get_DatasetNames(qeltDatasetType type, IEnumDatasetName** names) override;
  HRESULT get_PathName(BSTR* path) override;
  HRESULT get_Type(qeltWorkspaceType* type) override;
  HRESULT IsDirectory(VARIANT_BOOL* isDirectory) override;
  HRESULT Exists(VARIANT_BOOL* exists) override;
  HRESULT ExecuteSQL(TextView statement) override;

  // ---- IWorkspace2
  HRESULT get_NameExists(qeltDatasetType type, TextView name, VARIANT_BOOL* exists) override;

  // ---- IFeatureWorkspace: the datasets are made by the derived class.
  HRESULT OpenTable(TextView name, ITable** table) override;
  HRESULT OpenFeatureClass(TextView name, IFeatureClass** featureClass) override;
  HRESULT OpenFeatureDataset(TextView name, IFeatureDataset** dataset) override;
  HRESULT CreateFeatureDataset(TextView name, ISpatialReference* spatialReference,
                               IFeatureDataset** dataset) override;
  HRESULT CreateQueryDef(IQueryDef** queryDef) override;
  HRESULT OpenFeatureQuery(TextView name, IQueryDef* queryDef, IFeatureDataset** dataset) override;
  HRESULT OpenRelationshipClass(TextView name, IRelationshipClass** relationshipClass) override;
  HRESULT CreateRelationshipClass(TextView name, IObjectClass* originClass,
                                  IObjectClass* destinationClass, TextView forwardLabel,
                                  TextView backwardLabel, qeltRelCardinality cardinality,
                                  qeltRelNotification notification, VARIANT_BOOL isComposite,
                                  VARIANT_BOOL isAttributed, IFields* attributes,
                                  TextView originPrimaryKey, TextView destinationPrimaryKey,
                                  TextView originForeignKey, TextView destinationForeignKey,
                                  IRelationshipClass** relationshipClass) override;
  HRESULT OpenRelationshipQuery(IRelationshipClass* relationshipClass, VARIANT_BOOL joinForward,
                                IQueryFilter* filter, ISelectionSet* selection,
                                TextView targetColumns, ITable** table) override;
  HRESULT OpenExtensionDataset(qeltDatasetType type, TextView name, IDataset** dataset) override;

  // ---- ISQLSyntax5: the dialect of the classes' where clauses. Names are not qualified.
  HRESULT QualifyTableName(TextView database, TextView owner, TextView table,
                           BSTR* fullName) override;
  HRESULT QualifyColumnName(TextView table, TextView column, BSTR* fullName) override;
  HRESULT ParseTableName(TextView fullName, BSTR* database, BSTR* owner, BSTR* table) override;
  HRESULT ParseColumnName(TextView fullName, BSTR* database, BSTR* owner, BSTR* table,
                          BSTR* column) override;
  HRESULT GetFunctionName(qeltSQLFunctionName function, BSTR* name) override;
  HRESULT GetSpecialCharacter(qeltSQLSpecialCharacters kind, BSTR* character) override;
  HRESULT GetSupportedPredicates(int32_t* predicates) override;
  HRESULT GetSupportedClauses(int32_t* clauses) override;
  HRESULT GetIdentifierCase(VARIANT_BOOL* caseSensitive) override;
  HRESULT GetDelimitedIdentifierCase(VARIANT_BOOL* caseSensitive) override;
  HRESULT GetStringComparisonCase(VARIANT_BOOL* caseSensitive) override;
  HRESULT GetKeywords(IEnumBSTR** keywords) override;
  HRESULT GetInvalidCharacters(BSTR* characters) override;
  HRESULT GetInvalidStartingCharacters(BSTR* characters) override;
  HRESULT FormatDatetime(const VARIANT& date, qeltSQLDatetimeType type, BSTR* literal) override;
  HRESULT GetOperator(qeltSQLOperator op, BSTR* text) override;
  HRESULT GetSQLInfo(qeltSQLInfo info, VARIANT* answer) override;
  HRESULT TruncateToLimit(qeltIdentifierType kind, TextView name, BSTR* truncated) override;
  HRESULT GetFunctionFormat(qeltSQLFunctionName function, qeltGeometryStorage storage,
                            int32_t argumentCount, BSTR* format) override;

  // ---- IWorkspaceProperties: fixed answers; none can be changed.
  HRESULT get_Property(qeltWorkspacePropertyGroupType group, int32_t type,
                       IWorkspaceProperty** property) override;
  HRESULT put_Property(qeltWorkspacePropertyGroupType group, int32_t type,
                       IWorkspaceProperty* property) override;

  // ---- Metadata and native types: a workspace in memory keeps none.
  HRESULT get_Metadata(qeltDatasetType type, TextView name, IPropertySet** metadata) override;
  HRESULT put_Metadata(qeltDatasetType type, TextView name, IPropertySet* metadata) override;
  HRESULT Synchronize(qeltDatasetType, TextView, qeltMetadataSyncAction, int32_t) override {
    return S_OK;
  }
  HRESULT get_CanEditMetadata(qeltDatasetType type, TextView name, VARIANT_BOOL* can) override;
  HRESULT get_NativeType(qeltDatasetType type, TextView name, INativeType** nativeType) override;

  // ---- IWorkspaceDataElements2: through the data-element mapper, made when first needed.
  HRESULT GetWorkspaceDataElement(IDEBrowseOptions* options, IDataElement** element) override;
  HRESULT GetDatasetDataElement(IUnknown* dataset, IDEBrowseOptions* options,
                                IDataElement** element) override;
  HRESULT GetNameObject(IDataElement* element, IName** name) override;

  // ---- IFeatureWorkspaceAnno: an annotation class made during an edit session joins it.
  HRESULT CreateAnnotationClass(TextView name, IFields* fields, IUID* classId,
                                IUID* extensionClassId, TextView shapeFieldName,
                                TextView configKeyword, IFeatureDataset* dataset,
                                IFeatureClass* sourceClass, IUnknown* layerProperties,
                                IUnknown* referenceScale, IUnknown* symbolCollection,
                                VARIANT_BOOL autoCreate, IFeatureClass** featureClass) override;
  /// Adds the symbols to those that the class keeps, replacing those of the same ids.
  HRESULT AddSymbolCollection(TextView className, IUnknown* symbolCollection) override;
  /// Keeps only the given symbols.
  HRESULT ReplaceSymbolCollection(TextView className, IUnknown* symbolCollection) override;

  // ---- IWorkspaceEdit: every step goes to every dataset, and the first failure stops it.
  HRESULT StartEditing(VARIANT_BOOL withUndoRedo) override;
  HRESULT StopEditing(VARIANT_BOOL saveEdits) override;
  HRESULT IsBeingEdited(VARIANT_BOOL* editing) override;
  HRESULT StartEditOperation() override;
  HRESULT StopEditOperation() override;
  HRESULT AbortEditOperation() override;
  HRESULT HasUndos(VARIANT_BOOL* hasUndos) override;
  HRESULT UndoEditOperation() override;
  HRESULT HasRedos(VARIANT_BOOL* hasRedos) override;
  HRESULT RedoEditOperation() override;
  HRESULT EnableUndoRedo() override;
  HRESULT DisableUndoRedo() override;
  HRESULT HasEdits(VARIANT_BOOL* hasEdits) override;
  /// No: statistics of memory's tables are not computed here at all.
  HRESULT get_RunsStatisticsAsQueryDefinitions(VARIANT_BOOL* queryDefinitions) override;

  // ---- IDataset
  HRESULT get_Name(BSTR* name) override;
  HRESULT get_FullName(IName** name) override;
  HRESULT get_BrowseName(BSTR* name) override;
  HRESULT put_BrowseName(TextView name) override;
  HRESULT get_Type(qeltDatasetType* type) override;
  HRESULT get_Subsets(IEnumDataset** datasets) override;
  HRESULT get_Workspace(IWorkspace** workspace) override;
  HRESULT get_PropertySet(IPropertySet** properties) override;
  HRESULT CanCopy(VARIANT_BOOL* can) override;
  HRESULT Copy(TextView name, IWorkspace* target, IDataset** copy) override;
  HRESULT CanDelete(VARIANT_BOOL* can) override;
  /// Deletes every dataset and leaves the factory's cache.
  HRESULT Delete() override;
  HRESULT CanRename(VARIANT_BOOL* can) override;
  HRESULT Rename(TextView name) override;

 protected:
  /// What follows the version and the factory's class id in the stream.
  HRESULT SaveWorkspace(IStream* stream, bool clearDirty);
  /// `factory` must keep a cache of in-memory workspaces.
  HRESULT LoadWorkspace(IWorkspaceFactory* factory, IStream* stream);

  bool ComesFromAnotherFactory() const { return foreignFactory_; }
  bool Editing() const { return editing_; }
  bool UndoOn() const { return undo_; }

 private:
  template <class Step>
  HRESULT ForEachDataset(Step step);
  HRESULT MergeSymbols(TextView className, IUnknown* symbols, bool replace);
  HRESULT NamesOf(bool featureClasses, IEnumDatasetName** names);
  HRESULT Mapper(IDataElementMapperPtr& mapper);
  /// The path name and the connection properties of a name, a colon and a unique name.
  HRESULT TakeIdentity(TextView uniqueName, IWorkspaceFactory* factory);
  /// Undo, redo and abort: S_OK when some dataset did it, S_FALSE when none did.
  HRESULT StepEveryDataset(HRESULT (IDatasetEditImpl::*step)(), int32_t change);
  /// Whether undo or redo, as `ask` tells, is on in the session and some dataset has one.
  HRESULT AskEveryDataset(HRESULT (IDatasetEditImpl::*ask)(VARIANT_BOOL*), VARIANT_BOOL* answer);
  /// Turns undo and redo on or off in every dataset of the session, which starts counting again.
  HRESULT TurnUndoRedo(bool on);
  /// Tells the listeners of a step that was taken; what they answer does not change it.
  template <class Tell>
  HRESULT Told(HRESULT step, Tell tell);

  IPropertySetPtr properties_;
  WeakPtr<IWorkspaceFactory> factory_;  // whose cache holds the workspace
  String factoryClass_;                 // the text of its class id, as a stream names it
  IDataElementMapperPtr mapper_;
  Lifetime lifetime_ = NewLifetime();
  String name_;
  String pathName_;
  String uniqueName_;
  bool foreignFactory_ = true;
  bool dirty_ = false;
  bool editing_ = false;
  bool undo_ = false;
  int32_t operationCount_ = 0;
  // Keyed by the lower-cased name, which a saved workspace writes; found as names are compared.
  SortedNameMap<ITablePtr> datasets_;
};

/// The workspace as the in-memory factory makes it: its datasets are in-memory classes.
class InMemoryWorkspace final : public InMemoryWorkspaceBase {
 public:
  HRESULT CreateTable(TextView name, IFields* fields, IUID* classId, IUID* extensionClassId,
                      TextView configKeyword, ITable** table) override;
  HRESULT CreateFeatureClass(TextView name, IFields* fields, IUID* classId, IUID* extensionClassId,
                             qeltFeatureType featureType, TextView shapeFieldName,
                             TextView configKeyword, IFeatureClass** featureClass) override;
  HRESULT get_Category(BSTR* category) override;
  HRESULT GetClassID(GUID* classId) override;

  // ---- IWorkspaceEventsImpl: the listeners of `IWorkspaceEvents` hear of it.
  HRESULT BroadcastDatasetCreated(IDataset* dataset) override;
  HRESULT BroadcastDatasetRenamed(IDataset* dataset, TextView oldName, TextView newName) override;
  HRESULT BroadcastDatasetDeleted(IDataset* dataset) override;
  HRESULT BroadcastDatasetModified(IDataset* dataset) override;

 private:
  HRESULT MakeClass(TextView name, IFields* fields, IUID* classId, const GUID& defaultRowClass,
                    int32_t shapeFieldIndex, qeltFeatureType featureType, ITable** table);
};

}  // namespace morvath
