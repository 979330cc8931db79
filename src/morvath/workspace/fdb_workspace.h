#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "morvath/core/names/name_maps.h"
#include "morvath/model/catalog/catalog_workspace.h"
#include "morvath/model/catalog/workspace_contents.h"
#include "morvath/model/classes/batch_rule_evaluation.h"
#include "morvath/model/enums/rule_types.h"
#include "morvath/model/scripting/script_engine.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/extension_events.h"
#include "morvath/model/workspace/extensions.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/metadata.h"
#include "morvath/model/workspace/network_workspace.h"
#include "morvath/model/workspace/release.h"
#include "morvath/model/workspace/schema_cache.h"
#include "morvath/model/workspace/schema_lock.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/model/workspace/workspace_factory.h"
#include "morvath/model/workspace/workspace_properties.h"
#include "morvath/model/workspace/workspace_replicas.h"
#include "morvath/model/workspace/workspace_services.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/com/weak_ptr.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/rules/error_states.h"
#include "morvath/sql/sql_syntax_impl.h"

namespace morvath {

struct ICatalogItem;
struct IGPReplicaDatasets;
struct IGPSyncDatasets;
struct ICatalogEdit;
struct ICatalogSearch;
struct IContingentValueSet;
struct IDataElementMapper;
struct IDERelationshipClassEx;
struct IEnumNameEdit;
struct IEnvelope;
struct IFeatureClassName;
struct ISelectionSet;
struct IVersion;
struct IDomainsSchemaCacheImpl;
struct IRangeDomainsSchemaCacheImpl;
struct ICodedValueDomainsSchemaCacheImpl;

class DomainCache;
class OpenDatasets;
class ReplicaRegistry;
class SchemaCaches;
class WorkspaceCatalog;
class WorkspaceExtensions;
class WorkspaceRelease;

using FdbWorkspaceInterfaces = Implements<
    IWorkspace, IWorkspace2, IDatasetContainer, IWorkspaceNotification, IWorkspaceEventsImpl,
    IWorkspaceExtensionManagerImpl, IDataset, IFeatureWorkspaceManage3, IFeatureWorkspaceImpl,
    ICatalogWorkspaceImpl, IVornastWorkspaceImpl, IFeatureWorkspaceTopologyImpl, ITopologyWorkspace,
    ITransactions, IWorkspaceDomainsImpl, IFeatureWorkspace, IWorkspaceSchemaImpl,
    INetworkWorkspace2, INetworkWorkspaceImpl, INetworkWorkspaceManageImpl, IWorkspaceConnection,
    KivCoreUtil::SQLSyntaxImpl, ISQLSyntaxImpl, ISQLImpl, IWorkspaceSchemaLockImpl,
    IFeatureWorkspaceSchemaEdit, IFeatureWorkspaceManageImpl, IWorkspaceReplicas2,
    IWorkspaceReplicasImpl, IWorkspaceReplicasAdmin3, IWorkspaceReplicasAdminImpl,
    IWorkspaceReplicaDatasets, IWorkspaceReplicaDatasetsImpl, IVornastRelease5, IVornastReleaseImpl,
    IWorkspaceSchemaCacheImpl, IWorkspaceEditControl, IWorkspaceEditControlImpl,
    IWorkspaceDataElements2, IGUIDGenerator, IRasterWorkspaceImpl, IWorkspaceNameImpl2,
    IManageWorkspaceContents, ISearchWorkspaceContents, IWorkspaceContentsHelper,
    IWorkspaceProperties2, IWorkspaceCatalogManagerImpl, IVornastEnvironmentImpl, IMetadata,
    IMetadataEdit, IItemInfoContainer, IWorkspaceContingentValues, IWorkspaceVisualReviewCpp,
    IWorkspaceValidation, IWorkspaceEnginePool, ILifetime>;

/// The base of every storage module's workspace: all that does not depend on how data is stored.
///
/// A module derives from it and supplies the operations that are still pure: its datasets, its SQL
/// dialect, transactions, schema locks and the hooks below. It sets the factory, the path and the
/// connection properties right after construction, and registers each dataset that it opens.
///
/// The state of each concern is a class of its own, in the folder that also holds the operations
/// of that concern. A workspace is used from one thread at a time.
class FdbWorkspace : public FdbWorkspaceInterfaces {
 public:
  /// How many types of dataset are served by dataset extensions.
  static constexpr int32_t c_extDatasetCnt = 9;

  HRESULT InternalQueryInterface(const GUID& iid, void** object) override;

  // ILifetime
  std::weak_ptr<void> LifetimeToken() override { return lifetime_; }

  // IWorkspace
  HRESULT get_ConnectionProperties(IPropertySet** properties) override;
  HRESULT get_WorkspaceFactory(IWorkspaceFactory** factory) override;
  HRESULT get_PathName(BSTR* path) override;

  // IWorkspaceConnection
  HRESULT putref_WorkspaceFactory(IWorkspaceFactory* factory) override;
  HRESULT put_PathName(TextView path) override;

  // IDataset
  HRESULT get_FullName(IName** name) override;
  HRESULT get_BrowseName(BSTR* name) override;
  HRESULT put_BrowseName(TextView name) override;
  using IWorkspace::get_Type;
  HRESULT get_Type(qeltDatasetType* type) override;
  HRESULT get_Subsets(IEnumDataset** datasets) override;
  HRESULT get_Workspace(IWorkspace** workspace) override;
  HRESULT get_PropertySet(IPropertySet** properties) override;
  HRESULT CanCopy(VARIANT_BOOL* can) override;
  HRESULT Copy(TextView name, IWorkspace* target, IDataset** copy) override;
  HRESULT CanDelete(VARIANT_BOOL* can) override;
  HRESULT Delete() override;
  HRESULT CanRename(VARIANT_BOOL* can) override;

  // IDatasetContainer
  HRESULT AddDataset(IDataset* dataset) override;

  // IWorkspace2
  HRESULT get_NameExists(qeltDatasetType type, TextView name, VARIANT_BOOL* exists) override;

  // IWorkspaceNameImpl2
  HRESULT GetDatasetNameByNameAndType(TextView parent, TextView name, qeltDatasetType type,
                                      IDatasetName** result) override;
  HRESULT GetDatasetNamesOfAnyType(TextView container, TextView name, IEnumName** names) override;
  HRESULT GetDatasetByNameAndType(TextView parent, TextView name, qeltDatasetType type,
                                  IDataset** dataset) override;

  // IFeatureWorkspace
  HRESULT CreateRelationshipClass(TextView name, IObjectClass* originClass,
                                  IObjectClass* destinationClass, TextView forwardLabel,
                                  TextView backwardLabel, qeltRelCardinality cardinality,
                                  qeltRelNotification notification, VARIANT_BOOL isComposite,
                                  VARIANT_BOOL isAttributed, IFields* attributes,
                                  TextView originPrimaryKey, TextView destinationPrimaryKey,
                                  TextView originForeignKey, TextView destinationForeignKey,
                                  IRelationshipClass** relationshipClass) override;
  HRESULT OpenExtensionDataset(qeltDatasetType type, TextView name, IDataset** dataset) override;

  // IFeatureWorkspaceManage3
  HRESULT DeleteByName(IDatasetName* name) override;
  HRESULT IsRegisteredAsVersioned(IName* name, VARIANT_BOOL* registered) override;
  HRESULT IsRegisteredAsObjectClass(TextView name, VARIANT_BOOL* registered) override;
  HRESULT CanDelete(IName* name, VARIANT_BOOL* can) override;
  HRESULT CanRename(IName* name, VARIANT_BOOL* can) override;
  HRESULT AnalyzeTable(TextView tableName) override;
  HRESULT AnalyzeIndex(TextView tableName, TextView indexName) override;
  HRESULT ValidateField(IField* field, IField** stored) override;
  HRESULT GetObjectClassNameByID(int32_t id, BSTR* name) override;
  HRESULT GetRelationshipClassNameByID(int32_t id, BSTR* name) override;
  HRESULT IsArchivingEnabled(IName* name, VARIANT_BOOL* enabled) override;

  // IFeatureWorkspaceManageImpl
  HRESULT DeleteByName(TextView name, qeltDatasetType type) override;

  // IFeatureWorkspaceSchemaEdit
  HRESULT AlterInstanceCLSID(TextView name, IUID* classId) override;
  HRESULT AlterClassExtensionCLSID(TextView name, IUID* extensionClassId,
                                   IPropertySet* properties) override;

  // IFeatureWorkspaceImpl
  HRESULT FindFeatureDataset(TextView name, IFeatureDataset** dataset) override;
  HRESULT RegisterFeatureDataset(TextView name, IFeatureDataset* dataset) override;
  HRESULT UnregisterFeatureDataset(TextView name) override;
  HRESULT FindTable(TextView name, ITable** table) override;
  HRESULT RegisterTable(TextView name, ITable* table) override;
  HRESULT UnregisterTable(TextView name) override;
  HRESULT FindRelationshipClass(TextView name, IRelationshipClass** relationshipClass) override;
  HRESULT RegisterRelationshipClass(TextView name, IRelationshipClass* relationshipClass) override;
  HRESULT UnregisterRelationshipClass(TextView name) override;
  HRESULT get_TableNames(IDatasetName* parent, IEnumDatasetName** names) override;
  HRESULT get_WorkspaceDatasetExtensions(ISet** extensions) override;
  HRESULT IsValidSpatialIndex(IGeometryDef* geometryDef, TextView configKeyword,
                              IWorkspace* workspace, VARIANT_BOOL* valid) override;

  // IRasterWorkspaceImpl
  HRESULT FindRasterDataset(TextView name, IRasterDataset** dataset) override;
  HRESULT RegisterRasterDataset(TextView name, IRasterDataset* dataset) override;
  HRESULT UnregisterRasterDataset(TextView name) override;

  // IFeatureWorkspaceTopologyImpl
  HRESULT get_PrivateTopologyDatasetNames(IEnumBSTR** names) override;

  // IVornastWorkspaceImpl
  HRESULT get_DatabaseTableNames(VARIANT_BOOL ownedOnly, IEnumDatasetName** names) override;
  HRESULT FilterMetaDataTables(IStringArray* names) override;
  HRESULT FindOpenTable(TextView name, ITable** table) override;
  HRESULT FindDatasetInOpenFeatureDataset(TextView name, qeltDatasetType type,
                                          BSTR* featureDatasetName) override;
  HRESULT put_User(TextView user) override;

  // IWorkspaceSchemaImpl
  HRESULT QueryOpenedTables(TextView name, ITable** table) override;
  HRESULT RefreshDomains() override;
  HRESULT GetDatasetsUsingDomain(TextView domainName, VARIANT_BOOL* someUnlisted,
                                 IEnumDatasetName** names) override;

  // ISQLSyntax5 and ISQLSyntaxImpl
  HRESULT TruncateToLimit(qeltIdentifierType kind, TextView name, BSTR* truncated) override;
  HRESULT GetFunctionFormat(qeltSQLFunctionName function, qeltGeometryStorage storage,
                            int32_t argumentCount, BSTR* format) override;
  HRESULT GetQueryFieldName(TextView fieldName, BSTR* queryName) override;

  // IGUIDGenerator
  HRESULT CreateGUID(BSTR* guid) override;
  HRESULT ValidateGUID(TextView guid, VARIANT_BOOL* valid) override;

  // IWorkspaceNotification
  HRESULT CreateNotificationContext(ISet* objects, VARIANT_BOOL* opened) override;
  HRESULT ClearNotificationContext() override;
  HRESULT get_NotificationSet(ISet** objects) override;

  // IWorkspaceEditControlImpl
  HRESULT SetStoreEventsRequired() override;
  HRESULT GetStoreEventsRequired(VARIANT_BOOL* required) override;
  HRESULT SetStoreEventsRequiredEx(VARIANT_BOOL required) override;
  HRESULT SuspendEditorTracking() override;
  HRESULT ResumeEditorTracking() override;
  HRESULT get_IsEditorTrackingSuspended(VARIANT_BOOL* suspended) override;

  // IWorkspaceEventsImpl
  HRESULT BroadcastDatasetCreated(IDataset* dataset) override;
  HRESULT BroadcastDatasetRenamed(IDataset* dataset, TextView oldName, TextView newName) override;
  HRESULT BroadcastDatasetDeleted(IDataset* dataset) override;
  HRESULT BroadcastDatasetModified(IDataset* dataset) override;

  // IWorkspaceExtensionManagerImpl
  HRESULT FindExtension(IUID* classId, IWorkspaceExtension** extension) override;
  HRESULT get_ExtensionCount(int32_t* count) override;
  HRESULT get_Extension(int32_t index, IWorkspaceExtension** extension) override;
  HRESULT RegisterExtension(TextView name, IUID* classId) override;
  HRESULT UnRegisterExtension(IUID* classId) override;
  HRESULT get_ExtensionCountEx(VARIANT_BOOL onlyPresent, VARIANT_BOOL datasetExtensionsOnly,
                               int32_t* count) override;
  HRESULT get_ExtensionEx(int32_t index, VARIANT_BOOL onlyPresent,
                          VARIANT_BOOL datasetExtensionsOnly,
                          IWorkspaceExtension** extension) override;
  HRESULT get_ExtensionDatasetTypePresent(qeltDatasetType type, VARIANT_BOOL* present) override;
  HRESULT get_ExtensionDatasetByType(qeltDatasetType type, VARIANT_BOOL onlyPresent,
                                     IWorkspaceExtension** extension) override;
  HRESULT get_IsPersistedWorkspaceExtension(int32_t index, VARIANT_BOOL* persisted) override;
  HRESULT RefreshCache(qeltDatasetType type, TextView featureDatasetName,
                       TextView className) override;

  // IVornastRelease5
  HRESULT get_CanUpgrade(VARIANT_BOOL* can) override;
  HRESULT get_CurrentRelease(VARIANT_BOOL* isCurrent) override;
  HRESULT get_ForceCurrentRelease(VARIANT_BOOL* isCurrent) override;
  HRESULT get_MajorVersion(int32_t* major) override;
  HRESULT get_MinorVersion(int32_t* minor) override;
  HRESULT get_BugfixVersion(int32_t* bugfix) override;
  HRESULT Upgrade() override;
  HRESULT get_DatasetSupported(qeltDatasetType type, VARIANT_BOOL* supported) override;
  HRESULT get_VornastCurrent(VARIANT_BOOL* isCurrent) override;

  // IVornastReleaseImpl
  HRESULT get_CatalogSchemaSupported(VARIANT_BOOL* supported) override;
  HRESULT InitializeCatalog() override;
  HRESULT CanUpgradeToCatalog() override;
  HRESULT CreateConsolidatedLogicalNetwork(int32_t networkId) override;
  HRESULT RequeryReleaseInfo() override;
  HRESULT get_CurrentlyUpgrading(VARIANT_BOOL* upgrading) override;
  HRESULT put_CurrentlyUpgrading(VARIANT_BOOL upgrading) override;
  HRESULT get_DataElementSupported(IDataElement* element, qeltPallyxVersion version,
                                   VARIANT_BOOL* supported) override;

  // IWorkspaceSchemaCacheImpl
  HRESULT get_SchemaCache(qeltVornastSystemTable table, ISchemaCacheImpl** cache) override;
  HRESULT ActivateSchemaCache(qeltVornastSystemTable table) override;
  HRESULT DeactivateSchemaCache(qeltVornastSystemTable table) override;
  HRESULT ActivateAllSchemaCaches() override;
  HRESULT DeactivateAllSchemaCaches() override;
  HRESULT IsSchemaCacheStale(qeltVornastSystemTable table, VARIANT_BOOL* stale) override;
  HRESULT IsAnyActiveSchemaCacheStale(VARIANT_BOOL* stale) override;
  HRESULT RefreshSchemaCache(qeltVornastSystemTable table) override;
  HRESULT RefreshAllSchemaCaches() override;
  HRESULT GetKivObjectName(TextView tableName, TextView objectName, BSTR* qualifiedName) override;
  HRESULT GetKivObjectNameFromID(TextView tableName, int32_t id, BSTR* qualifiedName) override;
  HRESULT get_LastModified(qeltVornastSystemTable table, int32_t* time) override;
  HRESULT CheckTimestamps(IArray* caches, VARIANT_BOOL* stale) override;
  HRESULT RefreshTimestamps(IArray* caches) override;
  HRESULT ActivateAllInactiveSchemaCaches(VARIANT_BOOL* activated) override;
  HRESULT DisableSchemaCaching() override;

  // IWorkspaceDomainsImpl
  HRESULT AddDomain(IDomain* domain, int32_t* id) override;
  HRESULT get_CanDeleteDomain(TextView name, VARIANT_BOOL* can) override;
  HRESULT DeleteDomain(TextView name) override;
  HRESULT get_Domains(IEnumDomain** domains) override;
  HRESULT get_DomainByName(TextView name, IDomain** domain) override;
  HRESULT get_DomainsByFieldType(qeltFieldType type, IEnumDomain** domains) override;
  HRESULT AlterDomain(IDomain* domain) override;
  HRESULT AlterDomainWithName(IDomain* domain, TextView name) override;
  HRESULT AlterDomainEx(IDomain* domain, TextView name, BSTR* utilityNetworkName) override;

  // IWorkspaceDataElements2
  HRESULT GetWorkspaceDataElement(IDEBrowseOptions* options, IDataElement** element) override;
  HRESULT GetDatasetDataElement(IUnknown* dataset, IDEBrowseOptions* options,
                                IDataElement** element) override;
  HRESULT GetNameObject(IDataElement* element, IName** name) override;

  // ICatalogWorkspaceImpl
  HRESULT GetNameObjectEx(ICatalogItem* item, IName** name) override;

  // IWorkspaceCatalogManagerImpl
  HRESULT get_VornastCatalog(ICatalogDataset** catalog) override;
  HRESULT AddDataElementToCatalog(IDataElement* element, TextView name, VARIANT_BOOL visible,
                                  const GUID& parentId, IWorkspaceItem** item) override;

  // IManageWorkspaceContents
  HRESULT CreateWorkspaceItem(IWorkspaceItem* item, IWorkspaceItem** created) override;
  HRESULT UpdateWorkspaceItem(IWorkspaceItem* item) override;
  HRESULT DeleteWorkspaceItem(IWorkspaceItem* item) override;
  HRESULT CreateItemRelationship(IWorkspaceItem* origin, IWorkspaceItem* destination,
                                 qeltWorkspaceItemRelationshipType type, IXMLSerialize* attributes,
                                 IWorkspaceItemRelationship** relationship) override;
  HRESULT DeleteItemRelationship(IWorkspaceItemRelationship* relationship) override;
  HRESULT CreateFolder(TextView path, IWorkspaceItem** folder) override;
  HRESULT DeleteFolder(TextView path) override;
  HRESULT CreateDomain(IGPDomain* domain, IWorkspaceItem** item) override;
  HRESULT UpdateDomain(IGPDomain* domain) override;
  HRESULT DeleteDomain(IGPDomain* domain) override;
  HRESULT CreateDataset(IDataElement* element, TextView configKeyword,
                        IDataElement** stored) override;
  HRESULT UpdateDataset(IDataElement* element) override;
  HRESULT DeleteDataset(IDataElement* element) override;

  // ISearchWorkspaceContents
  HRESULT GetWorkspaceItemByPath(TextView path, IWorkspaceItem** item) override;
  HRESULT GetWorkspaceItemByID(const GUID& id, IWorkspaceItem** item) override;
  HRESULT GetFolderContents(TextView path, IEnumWorkspaceItem** items) override;
  HRESULT HasChildren(TextView path, VARIANT_BOOL* hasChildren) override;
  HRESULT HasChildFolders(TextView path, VARIANT_BOOL* hasFolders) override;
  HRESULT SearchWorkspaceItems(IQueryFilter* filter, IEnumWorkspaceItem** items) override;
  HRESULT GetWorkspaceItemsByType(qeltWorkspaceItemType type, IEnumWorkspaceItem** items) override;
  HRESULT GetItemRelationships(IWorkspaceItem* item,
                               IEnumWorkspaceItemRelationship** relationships) override;
  HRESULT GetItemRelationshipsByType(IWorkspaceItem* item, qeltWorkspaceItemRelationshipType type,
                                     IEnumWorkspaceItemRelationship** relationships) override;
  HRESULT GetRelatedWorkspaceItems(IWorkspaceItem* item, qeltWorkspaceItemRelationshipType type,
                                   qeltWorkspaceItemRelationshipRole role,
                                   IEnumWorkspaceItem** items) override;

  // IWorkspaceContentsHelper
  HRESULT GetDataElementFromDataset(IDataset* dataset, IDataElement** element) override;
  HRESULT GetDatasetFromDataElement(IDataElement* element, IDataset** dataset) override;
  HRESULT GetDatasetFromPath(TextView path, IDataset** dataset) override;
  HRESULT GetDatasetFromWorkspaceItem(IWorkspaceItem* item, IDataset** dataset) override;
  HRESULT GetWorkspaceItemFromDataset(IDataset* dataset, IWorkspaceItem** item) override;
  HRESULT GetWorkspaceItemFromValue(IGPValue* value, IWorkspaceItem** item) override;
  HRESULT GetWorkspaceItemDefinitionFromPath(TextView path, IGPValue** definition) override;

  // IVornastEnvironmentImpl
  HRESULT get_ConfigurableParameter(TextView name, VARIANT* value) override;

  // IMetadata and IMetadataEdit
  HRESULT get_Metadata(IPropertySet** metadata) override;
  HRESULT put_Metadata(IPropertySet* metadata) override;
  HRESULT Synchronize(qeltMetadataSyncAction action, int32_t interval) override;
  HRESULT get_CanEditMetadata(VARIANT_BOOL* can) override;

  // IItemInfoContainer
  HRESULT get_ItemInfos(TextView name, VARIANT_BOOL recursive, IEnumItemInfo** infos) override;
  HRESULT get_Metadata(qeltDatasetType type, TextView name, IPropertySet** metadata) override;
  HRESULT putref_Metadata(qeltDatasetType type, TextView name, IPropertySet* metadata) override;

  // IWorkspaceContingentValues
  HRESULT QueryContingentValues(IJSONArray* classes, TextView request, VARIANT* result) override;
  HRESULT get_SupportsContingentValues(VARIANT_BOOL* supported) override;

  // IWorkspaceVisualReviewCpp
  HRESULT InsertVisualReviewErrors(qeltValidationErrorCategory category, IArray* errors) override;

  // INetworkWorkspace2
  HRESULT CreateNetwork(TextView name, qeltNetworkType type, VARIANT_BOOL normalized,
                        INetwork** network) override;
  HRESULT OpenNetwork(TextView name, qeltNetworkType type, int32_t access,
                      INetwork** network) override;
  HRESULT GetNetworkNames(IEnumBSTR** names) override;
  HRESULT get_FormatNumberCount(int32_t* count) override;
  HRESULT get_FormatNumber(int32_t index, int32_t* formatNumber) override;
  HRESULT GetMaxStorableClassID(int32_t formatNumber, int32_t* classId) override;
  HRESULT CreateNetworkEx(TextView name, qeltNetworkType type, VARIANT_BOOL normalized,
                          TextView configKeyword, int32_t formatNumber,
                          INetwork** network) override;

  // INetworkWorkspaceImpl
  HRESULT putref_Workspace(IWorkspace* workspace) override;
  HRESULT ExistsNetwork(TextView name, VARIANT_BOOL* exists) override;
  HRESULT GetNetworkTableNames(TextView name, IEnumBSTR** tableNames) override;
  HRESULT GetNetworkTableNamesEx(IDatasetName* name, IEnumBSTR** tableNames) override;
  HRESULT get_SupportsTurns(VARIANT_BOOL* supported) override;
  HRESULT get_SupportsExtendedWeights(VARIANT_BOOL* supported) override;
  HRESULT get_SupportsNullBlobs(VARIANT_BOOL* supported) override;
  HRESULT InternalOpenNetwork(TextView name, int32_t access, INetwork** network) override;
  HRESULT InternalOpenNetworkEx(IDataset* featureDataset, IUnknown* owner, TextView name,
                                int32_t access, INetwork** network) override;
  HRESULT InternalCreateNetwork(TextView name, qeltNetworkType type, TextView configKeyword,
                                const NetworkStorageOptions& options, INetwork** network) override;
  HRESULT InternalCreateNetworkEx(IDataset* featureDataset, IUnknown* owner, TextView name,
                                  qeltNetworkType type, TextView configKeyword,
                                  const NetworkStorageOptions& options,
                                  INetwork** network) override;
  HRESULT InternalCreateNetworkEx2(IDataset* featureDataset, IUnknown* owner, TextView name,
                                   qeltNetworkType type, TextView configKeyword,
                                   const NetworkStorageOptions& options,
                                   INetwork** network) override;
  HRESULT DeleteNetworkMetadata(int32_t networkId) override;

  // INetworkWorkspaceManageImpl
  HRESULT CopyNetwork(IDatasetName* source, TextView newName, ISimpleDataConverter* converter,
                      IEnumNameMapping* mappings) override;

  // IWorkspaceReplicas2
  HRESULT get_Replicas(IEnumReplica** replicas) override;
  HRESULT get_ReplicaByName(TextView name, IReplica** replica) override;
  HRESULT get_ReplicaByID(int32_t id, IReplica** replica) override;
  HRESULT get_ReplicaByGuid(TextView guid, IReplica** replica) override;
  HRESULT RefreshReplicas() override;
  HRESULT RefreshReplica(TextView guid) override;

  // IWorkspaceReplicasImpl
  HRESULT get_Replicas2(VARIANT_BOOL useSchemaCache, IEnumReplica** replicas) override;
  HRESULT get_SyncReplicas(IEnumGPSyncReplica** replicas) override;
  HRESULT get_SyncReplicaByName(TextView name, IGPSyncReplica** replica) override;
  HRESULT get_SyncReplicaByID(int32_t id, IGPSyncReplica** replica) override;
  HRESULT get_SyncReplicaByGuid(TextView guid, IGPSyncReplica** replica) override;
  HRESULT RefreshSyncReplicas() override;
  HRESULT RefreshSyncReplica(TextView nameOrGuid, VARIANT_BOOL byGuid) override;
  HRESULT GetReplicaCount(TextView nameOrGuid, VARIANT_BOOL byGuid, int32_t* count) override;
  HRESULT RefreshReplicaEx(TextView nameOrGuid, VARIANT_BOOL byGuid) override;
  HRESULT get_ReplicaNames(IStringArray** names) override;
  HRESULT IsVersionReferencedBySyncReplicas(TextView version, VARIANT_BOOL* referenced,
                                            IStringArray** names, IStringArray** ids) override;
  HRESULT GetReplicaIdsForReplicaVersion(int32_t definitionType, TextView version, int32_t* count,
                                         IStringArray** ids) override;
  HRESULT ClearReplicaNames() override;

  // IWorkspaceReplicasAdmin3
  HRESULT AlterReplica(IReplica* replica) override;
  HRESULT AlterReplica2(IReplica* replica, VARIANT_BOOL alterDatasets) override;
  HRESULT RegisterReplica(IReplica* replica, int32_t* id) override;
  HRESULT UnregisterReplica(IReplica* replica, VARIANT_BOOL deleteVersions) override;
  HRESULT CanRegisterReplicaDataset(IReplicaDataset* dataset, IReplica* replica,
                                    VARIANT_BOOL* can) override;
  HRESULT RegisterReplicaDataset(IReplicaDataset* dataset, qeltRowsType rows,
                                 VARIANT_BOOL useGeometry, TextView definitionQuery,
                                 IFIDSet* selection, IReplica* replica) override;
  HRESULT CanUnregisterReplicaDataset(IReplicaDataset* dataset, VARIANT_BOOL* can) override;
  HRESULT UnregisterReplicaDataset(IReplicaDataset* dataset, IReplica* replica) override;
  HRESULT get_IsReferencedByReplica(qeltDatasetType type, int32_t datasetId,
                                    VARIANT_BOOL* referenced) override;
  HRESULT get_ReplicasByDataset(qeltDatasetType type, int32_t datasetId,
                                ILongArray** replicaIds) override;

  // IWorkspaceReplicasAdminImpl
  HRESULT WriteGenerationNumbersAndState(IReplica2* replica) override;
  HRESULT RefreshGenerationNumbers(IReplica2* replica) override;
  HRESULT IsVersionReferencedByReplica(TextView version, VARIANT_BOOL* referenced,
                                       BSTR* replicaName, BSTR* replicaVersion,
                                       int32_t* replicaId) override;
  HRESULT GetReplicaReconcileReceiveName(TextView version, BSTR* name) override;
  HRESULT GetReplicaReconcileReceiveNames(TextView version, BSTR* receiveVersion,
                                          BSTR* reconcileVersion) override;
  HRESULT RegisterReplica2(IReplica* replica, VARIANT_BOOL registerDatasets, VARIANT_BOOL reserved,
                           int32_t* id) override;
  HRESULT RegisterSyncReplica(IGPSyncReplica* replica, int32_t* id) override;
  HRESULT UnregisterSyncReplica(IGPSyncReplica* replica) override;
  HRESULT ValidateSyncReplica(IGPSyncReplica* replica) override;
  HRESULT UpdateReplicaGenerationNumbers(IGPSyncReplica* replica) override;

  // IWorkspaceReplicaDatasets
  HRESULT get_ReplicaDatasetsByName(TextView replicaName, IEnumReplicaDataset** datasets) override;
  HRESULT get_ReplicaDatasetsByID(int32_t replicaId, IEnumReplicaDataset** datasets) override;

  // IWorkspaceReplicaDatasetsImpl
  HRESULT GetReplicaDatasets(int32_t replicaId, qeltReplicaDatasetAccessType access,
                             IReplicaDescription* description, IEnumReplicaDataset** all,
                             IEnumReplicaDataset** accessible) override;
  HRESULT GetFilteredReplicaDatasets(IEnumReplicaDataset* datasets, qeltReplicaType type,
                                     qeltReplicaDatasetAccessType access,
                                     IReplicaDescription* description,
                                     IEnumReplicaDataset** filtered) override;
  HRESULT RefreshReplicaDatasets(IReplica* replica) override;

  // ---- What a storage module must supply besides

  /// Adds the names of the tables that the storage module keeps for itself.
  virtual HRESULT AddStoragePrivateNames(NameSet& names) = 0;
  /// Every table of the database, the private ones too.
  virtual HRESULT GetStorageTableNames(VARIANT_BOOL ownedOnly, IEnumDatasetName** names) = 0;
  /// Whether any of the caches no longer matches its table. An entry may be null.
  virtual HRESULT AreSchemaCachesStale(const SchemaCacheList& caches, VARIANT_BOOL* stale) = 0;
  virtual HRESULT RefreshSchemaCaches(const SchemaCacheList& caches) = 0;
  virtual HRESULT CreateRasterCatalogFromElement(IDataElement* element, TextView name,
                                                 VARIANT_BOOL visible, IDataset** catalog) = 0;

  // ---- What a storage module may override

  /// Whether features of tables that no system table registers count as feature classes.
  virtual bool SupportsNonRegisteredFeatureClasses() { return false; }
  virtual bool SupportsSQL() const { return true; }
  virtual HRESULT ConnectedAsDBA(VARIANT_BOOL* isAdministrator);
  virtual HRESULT SupportsContingentValues(VARIANT_BOOL* supported);
  /// S_FALSE when there is no such table.
  virtual HRESULT TableExists(TextView name, VARIANT_BOOL* exists, VARIANT_BOOL* isFeatureClass);
  virtual HRESULT RasterExists(TextView name, qeltDatasetType* type, VARIANT_BOOL* exists);
  /// Builds the name object without checking that the dataset exists.
  virtual HRESULT CreateDatasetNameByNameAndType(TextView parent, TextView name,
                                                 qeltDatasetType type, IDatasetName** result);
  /// Reads the release unless it is known; S_FALSE when the workspace records none.
  virtual HRESULT QueryReleaseInfo();
  virtual HRESULT ReplaceDomain(TextView name, IDomain* domain);
  /// Takes the shared lock of every open dataset again.
  virtual HRESULT ReacquireSchemaLocks();
  /// Whether an edit session of the workspace has kept what it did to the rows of the table, which
  /// its undo, redo and save still need under that name, also once no object of the table is open.
  virtual bool EditSessionUsesTable(TextView /*name*/) { return false; }
  virtual HRESULT get_SupportsValidation(VARIANT_BOOL* supported);
  /// Runs the batch calculation and validation rules, and reports the counts.
  virtual HRESULT EvaluateAttributeRulesInValidationService(
      VARIANT_BOOL reserved, ILongArray* ruleTypes, IEnvelope* envelope, IArray* selections,
      IStringArray* datasetNames, VARIANT_BOOL changesInVersion, IVersion* version,
      IPropertySet** result);
  /// The same, calling `afterDataset` between the edit operations of two datasets.
  virtual HRESULT EvaluateAttributeRulesInValidationServiceWithServiceEdits(
      VARIANT_BOOL reserved, ILongArray* ruleTypes, IEnvelope* envelope, IArray* selections,
      IStringArray* datasetNames, VARIANT_BOOL changesInVersion, IVersion* version,
      const std::function<HRESULT()>& afterDataset, IPropertySet** result);
  // IWorkspaceValidation
  HRESULT get_ErrorTable(qeltValidationErrorType type, ITable** table) override;
  virtual HRESULT UpdateErrors(IArray* request);

  // ---- The concerns

  OpenDatasets& Registries() { return *openDatasets_; }
  WorkspaceRelease& ReleaseInfo() { return *release_; }
  WorkspaceCatalog& Catalog() { return *catalog_; }
  WorkspaceExtensions& Extensions() { return *extensions_; }
  SchemaCaches& Caches() { return *schemaCaches_; }
  DomainCache& Domains() { return *domains_; }
  ReplicaRegistry& Replicas() { return *replicas_; }

  // IWorkspaceEnginePool: the engines in which the workspace's classes run their rules
  std::shared_ptr<TamzoKivUtils::TamzoEnginePool> GetTamzoEnginePool() override;
  bool IsTamzoEnginePoolInitialized() const override { return enginePool_ != nullptr; }

  bool IsDeletionRestricted() const { return restrictedDeletion_; }

  // ---- Validation errors

  /// The errors that a validation run found no longer to hold, by error table: each the id of the
  /// rule and the global id of the row.
  using ErrorsToRemove = std::map<qeltValidationErrorType, ResolvedErrors>;
  /// An update request: for each error table, the fields to write into each error row, by the
  /// text of the row's global id.
  struct UpdateErrorsParams {
    std::array<std::map<String, AttributeRuleUtil::ErrorFieldValues>, 4> errors;
  };

  /// Deletes the errors, in few statements, except those accepted as exceptions. `cleaned` counts
  /// the errors asked for.
  HRESULT RemoveErrorsNoLongerInvalid(ErrorsToRemove& errors, int32_t* cleaned);
  /// E_INVALIDARG for a request that is not made as an update request is.
  HRESULT ParseUpdateErrorsMap(IArray* request, UpdateErrorsParams& params);
  /// The first selection of the array on the dataset's table; null, with S_OK, for none.
  HRESULT GetSelectionSet(IArray* selections, IDataset* dataset, ISelectionSet** selection);
  /// One run of the validation service, step by step.
  class ValidationServiceRun;

 protected:
  FdbWorkspace();
  ~FdbWorkspace() override;

  // ---- Services for storage modules

  /// Whether an open feature dataset holds a geometric network, or a topology.
  bool ContainsDatasetOfType(qeltDatasetType type);
  /// A copy of `extent`, widened by the largest tolerance of the open geometric networks.
  HRESULT ExpandCacheExtentForGNs(IEnvelope* extent, IEnvelope** expanded);

  /// Makes the object that looks after logical networks; S_FALSE when it is there already.
  HRESULT CreateNetworkWorkspace();

  HRESULT CreateReleaseInfo(int32_t major, int32_t minor, int32_t bugfix);
  HRESULT PopulateCatalogTypes();
  /// Opens the item catalog, sharing the schema of `source` when that is not null.
  HRESULT HydrateKIVCatalog(IWorkspace* source);
  HRESULT DehydrateKIVCatalog();

  // ---- Replicas

  /// Refuses a change of a replica's type, and a parent replica in a local database.
  HRESULT DoReplicaChecks(IReplica* replica);
  /// Gives the description the table parts and parents of the datasets that it lists.
  HRESULT SetDescriptionTableInfo(IReplicaDescription* description, qeltReplicaType type,
                                  IEnumReplicaDataset* datasets);
  HRESULT SetDescriptionRelationshipInfo(IReplicaDescription* description, qeltReplicaType type,
                                         IEnumReplicaDataset* datasets);
  /// The full list of a replica's datasets and those with rows of their own.
  HRESULT GetReplicaDatasets(IReplica* replica, qeltReplicaDatasetAccessType access,
                             IReplicaDescription* description, IEnumReplicaDataset** all,
                             IEnumReplicaDataset** second);
  /// Gives each dataset its name on the other side, from the matching definition.
  HRESULT SetReplicaDatasetTargetName(IEnumReplicaDataset* datasets, qeltReplicaType type,
                                      IGPReplicaDatasets* definitions, VARIANT_BOOL bothWays);
  HRESULT GetGPSyncDatasets(IGPSyncReplica* replica, IGPSyncDatasets** datasets);

  // ---- Domains
  /// Reads every stored domain into the domain table. On a failure the table is left empty, so
  /// that the next call reads again; only a list of codes that cannot be decoded leaves the
  /// domains read before it.
  HRESULT InstantiateDomains();
  /// The reader of the item catalog.
  HRESULT InstantiateDomainsEx();
  /// Tells the dataset, and each of its subsets that is a class, to read its rules again.
  void ResetValidationRules(IDataset* dataset);
  /// Its path, or else the name of its server.
  String DescribeForLog();
  /// Shut the extensions down. A storage module calls both before it closes its database.
  HRESULT FreeWorkspaceExtensions();
  HRESULT FreeDatasetExtensions();

  // The storage module reports its edit sessions and versions here, for the extensions to hear.
  HRESULT OnStartEditing(VARIANT_BOOL withUndoRedo);
  HRESULT OnStopEditing(VARIANT_BOOL saveEdits);
  HRESULT OnStartEditOperation();
  HRESULT OnAbortEditOperation();
  HRESULT OnStopEditOperation();
  HRESULT OnUndoEditOperation();
  HRESULT OnRedoEditOperation();
  HRESULT OnConflictsDetected(VARIANT_BOOL* conflictsRemoved, VARIANT_BOOL* stop, BSTR* reason);
  HRESULT OnReconcile(TextView targetVersion, VARIANT_BOOL hasConflicts);
  HRESULT OnRefreshVersion();
  HRESULT OnRedefineVersion(TextView oldVersion, TextView newVersion);
  HRESULT OnArchiveUpdated(const VARIANT& time);
  HRESULT OnBeginReconcile(TextView targetVersion);
  HRESULT OnPost(TextView targetVersion);
  HRESULT OnDeleteVersion(TextView version);
  HRESULT OnBeginReconcile_ModifyParent(TextView targetVersion);

  // ---- Name lookups. A name that is not found is S_FALSE.

  /// Tells a plain table (type 10) from a feature class (type 5).
  HRESULT GetTableOrFeatureClassNameExists(qeltDatasetType type, TextView name,
                                           VARIANT_BOOL* exists);
  /// Tells a raster dataset (type 12) from a raster catalog (type 16). Writes the flag only when
  /// it finds one or the other; the caller clears it.
  HRESULT GetRasterDatasetNameExists(qeltDatasetType type, TextView name, VARIANT_BOOL* exists);
  HRESULT GetDatasetExtensionNameExists(TextView name, qeltDatasetType type, VARIANT_BOOL* exists);
  /// `type` is written only when a dataset has the name.
  HRESULT GetDatasetTypeByName(TextView name, qeltDatasetType* type);
  /// Adds the names of the tables that the extensions keep for themselves.
  HRESULT GetPrivateNames(NameSet& names);
  HRESULT CanDeleteFeatureClass(IFeatureClassName* name, VARIANT_BOOL* can);

  HRESULT WriteRelationshipInCatalog(IDERelationshipClassEx* element, TextView name,
                                     VARIANT_BOOL visible, const GUID& parentId);
  HRESULT CreateRelationshipTableFieldSet(IObjectClass* originClass, IObjectClass* destinationClass,
                                          IFields* attributes, TextView originPrimaryKey,
                                          TextView destinationPrimaryKey, TextView originForeignKey,
                                          TextView destinationForeignKey, IFields** fields);
  /// A nullable copy of the key field under the foreign key's name: an object-id key gives an
  /// integer of the id's width, a global id a GUID.
  HRESULT CreateRelForeignKeyField(IObjectClass* keyClass, TextView keyField,
                                   TextView foreignKeyName, IField** field);
  /// The storage module creates the dataset under a name that no item of its type has yet; the
  /// element keeps the name that the workspace gives it.
  HRESULT CreateDatasetBasic(IDataElement* element, TextView configKeyword, VARIANT_BOOL visible,
                             GUID* catalogId);
  HRESULT UpdateDatasetInCatalog(IDataset* dataset);
  /// What a new membership of a class in a controller dataset changes.
  struct ControllerUpdate;
  // The controllers' side of a new membership, made and checked before anything is stored.
  HRESULT UpdateTController(IWorkspaceItem* controller, IWorkspaceItem* member,
                            IXMLSerialize* attributes, ControllerUpdate& update);
  HRESULT UpdateGNController(IWorkspaceItem* controller, IWorkspaceItem* member,
                             IXMLSerialize* attributes, ControllerUpdate& update);
  HRESULT UpdateNDController(IWorkspaceItem* controller, IWorkspaceItem* member,
                             IXMLSerialize* attributes, ControllerUpdate& update);
  HRESULT UpdateUNController(IWorkspaceItem* controller, IWorkspaceItem* member,
                             IXMLSerialize* attributes, ControllerUpdate& update);
  HRESULT UpdateTNController(IWorkspaceItem* controller, IWorkspaceItem* member,
                             IXMLSerialize* attributes, ControllerUpdate& update);
  HRESULT DeleteDatasetBasic(IDataElement* element);
  HRESULT GetDataElementFromObject(IUnknown* object, IDEBrowseOptions* options,
                                   IDataElement** element);
  /// Checks a new feature class's spatial reference against what the workspace can store.
  HRESULT ValidatePrecisionModel(IFields* fields, TextView shapeFieldName);
  HRESULT AdoptTableIntoControllerDatasetIfApplicable(ITable* table);

  /// The module's put_ConnectionProperties stores them here.
  IPropertySetPtr connectionProperties_;
  NameMap<Variant> configurableParameters_;
  /// Set by a module whose datasets must not be deleted, apart from system and delta tables.
  bool restrictedDeletion_ = false;

 private:
  /// Widens `extent` by the dataset's extent, in `extent`'s spatial reference when it has one.
  HRESULT UnionExtent(IDataset* dataset, IEnvelope* extent);

  /// Whether replicas are items of the catalog; `result` is the failure of the question.
  bool KeepsCatalog(HRESULT& result);
  /// A replica name that no replica has: "%s_%ld" with the id, else with the time too.
  HRESULT GenerateNewReplicaName(TextView baseName, int32_t replicaId, BSTR* name);
  HRESULT SetDescriptionInfo(IReplicaDescription* description, qeltReplicaType type,
                             IEnumReplicaDataset* datasets, bool relationships);

 public:
  /// For the registry, which reads a replica's datasets from the older tables.
  HRESULT DescribeReplicaTables(IReplicaDescription* description, qeltReplicaType type,
                                IEnumReplicaDataset* datasets) {
    return SetDescriptionInfo(description, type, datasets, false);
  }

 private:
  /// Deletes the records of a relationship class, and the table of an attributed one, inside the
  /// caller's transaction or one of its own. S_OK for a name that no class has.
  HRESULT DeleteRelationshipClassByName(TextView name);
  HRESULT DeleteRelationshipClassRecords(TextView name, bool& attributed, bool& found);

  // Deleting by name. Each step runs in a transaction of its own unless the caller has one open,
  // and takes the dataset's storage only after its records are gone for good.
  HRESULT DeleteFeatureDatasetByName(TextView name);
  HRESULT AskExtensionsToDeleteFeatureDataset(int32_t datasetId);
  HRESULT DeleteFeatureDatasetRecords(int32_t datasetId);
  HRESULT DeleteFeatureDatasetItems(ICatalogSearch& search, ICatalogItem* dataset);
  /// S_FALSE when the class was not open.
  HRESULT DeleteFeatureClassByName(TextView name);
  HRESULT DeleteRasterCatalogByName(TextView name);
  HRESULT DeleteClassByName(TextView name, bool isRasterCatalog);
  /// The open object of a class, opened through its open feature dataset when that lists it
  /// unopened (then S_OK); S_FALSE when it was open already, or there is none (null).
  HRESULT OpenObjectOfClass(TextView name, ITable** table);
  /// Retires the open objects of the classes that a feature dataset's deletion is about to take,
  /// before anything that relates them goes, so that a rollback brings those back first.
  void RetireOpenClasses(const std::vector<String>& names);
  void KeepOpenTableUntilRollback(TextView name);
  HRESULT DeleteGeometricNetworkByName(TextView name);
  HRESULT DeleteTopologyByName(TextView name);
  /// Drops the system tables of a utility or trace network.
  HRESULT DeleteBaseNetwork(qeltDatasetType type, ICatalogItem* item);
  HRESULT GetExtensionDatasetParent(TextView qualifiedName, qeltDatasetType type, BSTR* parentName);
  HRESULT GetExtensionDatasetFromElement(qeltDatasetType type, TextView name, TextView catalogPath,
                                         IDataset** dataset);

  template <class Interface, class Forward>
  HRESULT ForwardToNetworkWorkspace(Forward forward);
  /// `created` is the network workspace's answer; a failure is returned as it is.
  HRESULT AnnounceNetwork(HRESULT created, INetwork** network);

  // Topologies and geometric networks. The deletions open no transaction.
  /// S_FALSE, with -1, when there is no such topology.
  HRESULT GetTopologyId(TextView name, int32_t* id);
  /// Drops what there is of the topology's private tables. S_FALSE for an unknown topology.
  HRESULT DeleteTopologyTables(TextView name);
  HRESULT DeleteTopologyMetadata(TextView name);
  HRESULT DeleteTopologyMetadataEx(TextView name);
  HRESULT DeleteTopologyRules(int32_t topologyId);
  HRESULT DeleteGeometricNetworkMetadataEx(TextView name);
  HRESULT CreateLogicalNetworkBlobTableIndexes(ITable* table);
  HRESULT InstantiateDataElementMapper();

  // Creating datasets and item relationships in the item catalog.
  HRESULT CreateDatasetOfType(qeltDatasetType type, IDataElement* element, TextView name,
                              VARIANT_BOOL visible, const GUID& parentId, TextView path,
                              IDataset** dataset);
  /// Checks the membership and prepares the changed definitions, storing nothing.
  HRESULT PrepareControllerUpdate(qeltWorkspaceItemRelationshipType type,
                                  IWorkspaceItem* controller, IWorkspaceItem* member,
                                  IXMLSerialize* attributes, ControllerUpdate& update);
  HRESULT ApplyControllerUpdate(ICatalogEdit& edit, const ControllerUpdate& update);
  HRESULT UpdateListedController(const GUID& membershipKind, IWorkspaceItem* controller,
                                 IWorkspaceItem* member, IXMLSerialize* attributes,
                                 ControllerUpdate& update);
  HRESULT AddMembershipRecord(const GUID& recordClass, IWorkspaceItem* controller,
                              IWorkspaceItem* member, ControllerUpdate& update);

  // The data element of an object, in the steps of GetDataElementFromObject.
  /// `table` may be null also when `isTable` is set: the item builds the definition without it.
  HRESULT ReadObjectDefinition(ICatalogItem* item, ITable* table, bool isTable,
                               qeltDatasetType type, TextView name, IDataset* dataset,
                               ComPtr<IDataElement>& element);
  HRESULT TakeRasterSpatialReference(IUnknown* object, IDataElement* element);
  HRESULT MarkRegistration(IUnknown* object, IDataset* dataset, IDataElement* element);
  void CopyStorageProperties(IUnknown* object, IDataElement* element);
  /// What the options ask for beyond the definition. An expanded raster replaces `element`.
  HRESULT BrowseObjectElement(IUnknown* object, IDEBrowseOptions* options, ICatalogItem* item,
                              qeltDatasetType type, TextView name, ComPtr<IDataElement>& element);
  HRESULT ContingentValuesOf(IUnknown* object, TextView name, IContingentValueSet** values);
  HRESULT GatherChildElements(ICatalogItem* item, IDataElement* element);
  HRESULT ChildElementOf(ICatalogItem* child, bool inFeatureDataset, ComPtr<IDataElement>& element);
  HRESULT InstantiateDomainsFromTables();
  HRESULT InstantiateRangeDomains();
  HRESULT InstantiateCodedValueDomains();
  HRESULT InstantiateRangeDomainsFromCache(IDomainsSchemaCacheImpl* domainCache,
                                           IRangeDomainsSchemaCacheImpl* rangeCache);
  HRESULT InstantiateCodedValueDomainsFromCache(IDomainsSchemaCacheImpl* domainCache,
                                                ICodedValueDomainsSchemaCacheImpl* codedCache);
  /// Decodes the stored codes into the domain and enters it; a failure is remembered for
  /// InstantiateDomains.
  HRESULT EnterDecoded(IDomain* domain, const VARIANT& encoded);
  /// The domain's records exist, but its list of codes cannot be read.
  HRESULT DeleteCorruptDomain(TextView name);
  /// The lock to hold while a domain is renamed; null when the stored one holds it exclusively.
  HRESULT ChooseDomainLock(IDomain* current, IDomain* domain, TextView newName,
                           ISchemaLockPtr& lock);
  /// kErrorItemNotFound when the catalog has no such domain.
  HRESULT CatalogClassesUsingDomain(TextView domainName, SortedNameSet& users);
  /// Keeps what undoes a change of the domain table for as long as a transaction is open.
  void PutBackDomainsOnRollback(std::function<void()> putBack);
  HRESULT TableClassesUsingDomain(TextView domainName, SortedNameSet& users);
  HRESULT ClassifyRegisteredClass(qeltDatasetType type, int32_t id, VARIANT_BOOL* exists);
  HRESULT ClassifyUnregisteredTable(qeltDatasetType type, TextView name, TextView qualified,
                                    VARIANT_BOOL* exists);
  HRESULT ProbeRaster(qeltDatasetType type, TextView name, VARIANT_BOOL* exists);
  HRESULT GetCatalogDatasetTypeByName(TextView name, qeltDatasetType* type);
  HRESULT GetExtensionDatasetTypeByName(TextView name, qeltDatasetType* type);
  HRESULT CatalogContainerKind(TextView container, qeltDatasetType& kind);
  HRESULT PerKindContainerKind(TextView container, qeltDatasetType& kind);
  HRESULT AddCatalogNamesOfAnyType(TextView container, TextView name, IEnumNameEdit* list);
  HRESULT AddPerKindNamesOfAnyType(TextView container, TextView name, IWorkspaceName* workspaceName,
                                   IEnumNameEdit* list);
  /// -1 when there is no such feature dataset.
  int32_t FeatureDatasetIdOf(TextView container);
  HRESULT AddExtensionNames(TextView name, IDatasetName* featureDataset, IEnumNameEdit* list);
  HRESULT AddRasterItemName(qeltDatasetType kind, TextView container, TextView item,
                            IWorkspaceName* workspaceName, IDatasetName** found);
  HRESULT GetRasterCatalogItemName(IDatasetName* container, TextView item, IDatasetName** found);
  /// S_OK, with `found` untouched, when no band has that name.
  HRESULT GetRasterDatasetItemName(IDatasetName* raster, TextView band, IDatasetName** found);
  HRESULT CreateExtensionDatasetName(TextView parent, TextView name, qeltDatasetType type,
                                     IWorkspaceName* workspaceName, IDatasetName** result);
  /// Adds the name that the extension of class `extensionClass` builds for a data element of
  /// class `elementClass` at the path of `name` in `parent`.
  HRESULT GetDatasetNameFromWorkspaceExtension(const GUID& extensionClass, const GUID& elementClass,
                                               TextView name, TextView parent,
                                               IEnumNameEdit* names);

  IWorkspaceFactoryPtr factory_;
  String pathName_;
  String browseName_;
  const Lifetime lifetime_ = NewLifetime();

  ISetPtr notificationSet_;
  VARIANT_BOOL storeEventsRequired_ = VARIANT_FALSE;
  bool editorTrackingSuspended_ = false;
  std::optional<bool> supportsValidation_;

  // Made on first use.
  INetworkWorkspacePtr networkWorkspace_;
  ComPtr<IDataElementMapper> dataElementMapper_;
  std::shared_ptr<TamzoKivUtils::TamzoEnginePool> enginePool_;

  // Destroyed from the last to the first: what is bound to the workspace goes before the catalog.
  const std::unique_ptr<OpenDatasets> openDatasets_;
  const std::unique_ptr<WorkspaceRelease> release_;
  const std::unique_ptr<WorkspaceExtensions> extensions_;
  const std::unique_ptr<SchemaCaches> schemaCaches_;
  const std::unique_ptr<WorkspaceCatalog> catalog_;
  const std::unique_ptr<ReplicaRegistry> replicas_;
  const std::unique_ptr<DomainCache> domains_;
  /// The decoding failure that ended the current read of the domains, if one did.
  HRESULT domainDecodeFailure_ = S_OK;
};

}  // namespace morvath
