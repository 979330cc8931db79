#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "morvath/datasets/feature_dataset/dataset_identity.h"
#include "morvath/model/classes/class_record.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/datasets/class_containers.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/datasets/feature_dataset_record.h"
#include "morvath/model/editing/dataset_edit.h"
#include "morvath/model/editing/spatial_cache.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/networks/geometric_network.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/topology/topology_container.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/metadata.h"
#include "morvath/model/workspace/metadata_synchronization.h"
#include "morvath/model/workspace/schema_lock.h"
#include "morvath/platform/com/implements.h"

namespace morvath {

class DatasetMembers;
struct MemberTopology;
struct NewTopology;
struct NameParts;
struct ISQLSyntax;
struct IGeometricNetworksSchemaCacheImpl;
struct IDEFeatureClass;
struct IDELogicalNetwork;
struct IDEGeometricNetwork;
struct ICatalogEdit;
struct ICatalogItem;
struct IQueryDef;

/// The edit session that the dataset leads its members through.
struct DatasetEditState {
  bool beingEdited = false;
  bool withUndoRedo = false;
  bool editOperationOpen = false;
};

/// What a dataset and its members held before they took a new spatial reference.
struct FormerSpatialReferences {
  int32_t srid = -1;
  ISpatialReferencePtr reference;
  ISpatialReferencePtr definitionReference;  ///< the catalog definition's, when there is one
  std::vector<std::pair<String, ISpatialReferencePtr>> members;
  /// Set once the extensions may have heard of the new reference; they then hear of this one.
  std::shared_ptr<bool> extensionsTold = std::make_shared<bool>(false);
};

/// Whether the dataset's spatial cache is in use, and the extent it was last filled for.
struct DatasetSpatialCache {
  bool active = false;  ///< set by the storage module, cleared by EmptyCache
  IEnvelopePtr extent;  ///< kept when the cache is emptied
  /// While members that filled their own caches or started updating are listed
  /// (`DatasetMembers::cachingClasses`), whose features or waiting rows hold them and so the
  /// dataset, each release of the dataset asks whether only those rows hold it.
  bool lettingGoOfMembersCaches = false;  ///< while they let go, the releases that it makes ask not
};

using FdbDatasetInterfaces =
    Implements<IGeoDataset, IGeoDatasetSchemaEdit2, IDatasetImpl, IDatasetEditInfo, IFeatureDataset,
               IObjectClassContainer, IObjectClassContainerImpl, IFeatureClassContainer,
               IFeatureClassContainerEx, ISchemaLock, ISpatialCacheManagerImpl, IFeatureDatasetImpl,
               INativeTypeInfo, IFeatureDatasetRecordInfo, INetworkCollection2,
               INetworkCollectionImpl, IRelationshipClassContainer, ITopologyContainer,
               ITopologyContainerImpl, IMetadata, IMetadataEdit, IFeatureDatasetExtensionContainer,
               IDatasetEditImpl, IDatasetContainer>;

/// The base of every feature dataset of a storage module: a named container of feature classes,
/// relationship classes, geometric networks and topologies that share one spatial reference.
///
/// The class keeps the dataset's identity and the hooks for storage. Its members are a concern of
/// their own, `DatasetMembers`; the operations on them are defined beside it. The storage module
/// sets `Identity().workspace`, and `registered` when it registers the dataset, and calls
/// `ReleaseChildren` before the object goes away.
class FdbDataset : public FdbDatasetInterfaces {
 public:
  FdbDataset();
  ~FdbDataset() override;

  // ---- What a storage module supplies -----------------------------------------------------------

  HRESULT get_FullName(IName** name) override = 0;
  HRESULT get_BrowseName(BSTR* name) override = 0;
  HRESULT put_BrowseName(TextView name) override = 0;
  HRESULT get_Category(BSTR* category) override = 0;
  HRESULT CanCopy(VARIANT_BOOL* can) override = 0;
  HRESULT Copy(TextView name, IWorkspace* target, IDataset** copy) override = 0;
  HRESULT CanDelete(VARIANT_BOOL* can) override = 0;
  HRESULT CanRename(VARIANT_BOOL* can) override = 0;

  /// For a dataset of the older system tables: after `Open` has set the name, id and spatial
  /// reference id, and before it lists the members. It must set `Identity().spatialReference`.
  virtual HRESULT InitializeDataset() = 0;
  /// Makes a feature class named `name` over a query, for a dataset opened over that query.
  virtual HRESULT CreateClassFromQueryDef(TextView name, IQueryDef* queryDef,
                                          IObjectClass** objectClass) = 0;
  /// Stores the dataset's new spatial reference, inside the caller's transaction, and gives the id
  /// under which the workspace now keeps it.
  virtual HRESULT StoreSpatialReference(ISpatialReference* spatialReference, int32_t* newSrid) = 0;
  /// The same for a change to a high-precision reference of finer resolution.
  virtual HRESULT StoreResolution(ISpatialReference* highPrecision, int32_t* newSrid) = 0;
  /// A new envelope around the data of the dataset.
  virtual HRESULT ComputeExtent(IEnvelope** extent) = 0;
  /// Makes the object of a member class from the record that an extension keeps of it.
  virtual HRESULT CreateClassFromRecord(IObjectClassRecord* record, VARIANT_BOOL registered,
                                        IObjectClass** objectClass) = 0;
  /// Makes the object of the named member class, which must count on this dataset as its parent.
  /// `registered` is false only for the table of a dataset opened over one table.
  virtual HRESULT CreateClassByName(TextView name, VARIANT_BOOL registered,
                                    IObjectClass** objectClass) = 0;
  /// Lets go of what the storage module keeps for the members.
  virtual HRESULT ReleaseStorageChildren() = 0;
  /// The dataset's spatial reference as storage keeps it, for a workspace of the older system
  /// tables; a new class must agree with it.
  virtual HRESULT GetStoredSpatialReference(ISpatialReference** spatialReference) = 0;
  /// For those hooks: records a new spatial-reference id in the system tables, or the reference in
  /// the catalog item's definition. On failure the definition keeps its former reference.
  HRESULT StoreSridOrDefinition(int32_t newSrid, ISpatialReference* spatialReference);

  virtual bool IsVornAst() const { return true; }
  virtual bool SupportsEdit() const { return true; }
  /// A class of a compressed file, which is read-only and so takes no part in edit sessions.
  virtual bool IsFileKIVCompressed(IObjectClass* /*objectClass*/) const { return false; }
  /// Whether the connected user owns the dataset.
  virtual bool HasOwnerPrivileges() const;
  /// Whether the dataset may be deleted. With `checkDependents`, also that no network, topology or
  /// dataset of an extension depends on it; that can be told only in the item catalog.
  virtual HRESULT CheckCanDelete(bool checkDependents);

  // ---- The dataset ------------------------------------------------------------------------------

  /// Fills the identity and the lists of members, without opening any: from the item catalog, from
  /// the older system tables, or, for a name that neither knows and with a query, over that one
  /// table or query. The storage module calls it once, after it has set the workspace.
  HRESULT Open(TextView name, IQueryDef* queryDef = nullptr);

  /// Fills the identity and the member lists from a record instead, and takes the shared locks.
  HRESULT OpenByRecord(IFeatureDatasetRecord* record);

  DatasetIdentity& Identity() { return identity_; }
  const DatasetIdentity& Identity() const { return identity_; }
  DatasetMembers& Members() { return *members_; }

  /// The object of the member class at `index`, which is opened when it is not yet. Null, with
  /// S_FALSE, for a position past the end.
  HRESULT OpenClassAt(size_t index, IObjectClass** objectClass);
  /// Opens the feature class at `index` and connects it to its network, topology and extensions.
  /// S_FALSE when it is open already.
  HRESULT OpenClass(size_t index);
  /// Opens the member at `index` as whatever object class it is, and connects it to nothing.
  HRESULT OpenObjectClass(size_t index);
  /// The position of the first member at or after `from` that is not deleted, and with
  /// `hidePrivate` not kept by an extension either; S_FALSE when none is left.
  HRESULT FindLiveMember(size_t from, bool hidePrivate, size_t* found);
  /// Lists a class that was added to the dataset after it was opened, and opens it.
  HRESULT AddDatabaseClass(int32_t classId, TextView name, IObjectClass** objectClass);
  /// Lets go of a member's object that its workspace retired though its class is still stored, as
  /// one that another connection changed while this one was not connected: the class is opened
  /// anew when it is next asked for. S_FALSE when the object is no member of this dataset.
  HRESULT LetGoOfRetiredClass(IObjectClass* member);

  /// Lets go of the members and the extensions; the member names stay. It can be called again.
  HRESULT ReleaseChildren();

  /// Once nothing but the features that its members' spatial caches keep and the rows that wait in
  /// their update mode holds the dataset, the members write and let go of them, so that the dataset
  /// and its members go when nobody holds a row of theirs either.
  uint32_t InternalRelease() override;

  /// `started` tells whether this call began the transaction, and so whether to end it.
  HRESULT StartTransaction(bool* started);
  HRESULT CommitTransaction(bool started);
  HRESULT AbortTransaction(bool started);
  /// Runs `store` in a transaction of its own, unless one is open already; a failure, or a failed
  /// commit, aborts it and is the answer. Inside a caller's transaction a failure takes back what
  /// `store` wrote, and the transaction stays open.
  HRESULT InTransaction(const std::function<HRESULT()>& store);

  /// Takes (`change` false) or changes the schema locks of the member classes. S_FALSE for a
  /// dataset opened over one table, which takes none.
  HRESULT LockSelf(qeltSchemaLock lock, bool change);
  /// Keeps the registry of open datasets in step with a new name.
  HRESULT ReRegister(TextView oldName, TextView newName);
  /// S_FALSE when the dataset is not registered, or another object is registered under the name.
  HRESULT UnRegister(TextView name);

  // ---- IGeoDataset ------------------------------------------------------------------------------

  HRESULT get_SpatialReference(ISpatialReference** spatialReference) override;
  HRESULT get_Extent(IEnvelope** extent) override;

  // ---- IGeoDatasetSchemaEdit2 -------------------------------------------------------------------

  HRESULT get_CanAlterSpatialReference(VARIANT_BOOL* canAlter) override;
  HRESULT AlterSpatialReference(ISpatialReference* spatialReference) override;
  HRESULT get_CanAlterGeodataXform(VARIANT_BOOL* canAlter) override;
  HRESULT AlterGeodataXform(IUnknown* transform) override;
  HRESULT AlterResolution(double xyResolution, double zResolution, double mResolution) override;
  HRESULT ConstructResolutions(ISpatialReference* spatialReference, int32_t count,
                               int32_t* actualCount, IDoubleArray** xyResolutions,
                               IDoubleArray** zResolutions, IDoubleArray** mResolutions) override;

  // ---- IDatasetImpl -----------------------------------------------------------------------------

  HRESULT DeleteMetadata() override;
  HRESULT DeleteSelf() override;
  HRESULT get_IsDeleted(VARIANT_BOOL* deleted) override;
  HRESULT DatabaseStateChanged() override;
  HRESULT get_ID(int32_t* id) override;
  HRESULT DeleteInMemoryInstance() override;
  HRESULT get_CatalogID(GUID* id) override;
  HRESULT put_CatalogID(const GUID& id) override;
  HRESULT get_CatalogDefinition(IDataElement** definition) override;
  HRESULT put_CatalogDefinition(IDataElement* definition) override;
  HRESULT get_HasOID64(VARIANT_BOOL* hasOid64) override;

  // ---- IDatasetEditInfo -------------------------------------------------------------------------

  /// Whether the storage lets the dataset be edited.
  HRESULT get_CanEdit(VARIANT_BOOL* canEdit) override;
  /// Always true: the members tell whether they have undos and redos.
  HRESULT get_CanUndo(VARIANT_BOOL* canUndo) override;
  HRESULT get_CanRedo(VARIANT_BOOL* canRedo) override;

  // ---- IFeatureDataset --------------------------------------------------------------------------

  HRESULT get_Name(BSTR* name) override;
  HRESULT get_Type(qeltDatasetType* type) override;
  HRESULT get_Subsets(IEnumDataset** datasets) override;
  HRESULT get_Workspace(IWorkspace** workspace) override;
  HRESULT get_PropertySet(IPropertySet** properties) override;
  HRESULT Delete() override;
  HRESULT Rename(TextView name) override;
  HRESULT CreateFeatureClass(TextView name, IFields* fields, IUID* classId, IUID* extensionClassId,
                             qeltFeatureType featureType, TextView shapeFieldName,
                             TextView configKeyword, IFeatureClass** created) override;

  // ---- IObjectClassContainer and IObjectClassContainerImpl -------------------------------------

  HRESULT get_ObjectClassByID(int32_t id, IObjectClass** objectClass) override;
  HRESULT get_ObjectClassByName(TextView name, IObjectClass** objectClass) override;
  HRESULT get_ObjectClassCount(int32_t* count) override;
  HRESULT get_ObjectClasses(IEnumObjectClass** classes) override;
  HRESULT get_ObjectClass(int32_t index, IObjectClass** objectClass) override;
  HRESULT QueryOpenedTables(TextView name, ITable** table) override;
  HRESULT get_ClassNameByID(int32_t id, BSTR* name) override;

  // ---- IFeatureClassContainer and IFeatureClassContainerEx -------------------------------------

  HRESULT get_Class(int32_t index, IFeatureClass** featureClass) override;
  HRESULT get_ClassByID(int32_t id, IFeatureClass** featureClass) override;
  HRESULT get_ClassByName(TextView name, IFeatureClass** featureClass) override;
  HRESULT get_ClassCount(int32_t* count) override;
  HRESULT get_Classes(IEnumFeatureClass** classes) override;
  HRESULT get_ClassEx(int32_t index, IFeatureClass** featureClass) override;
  HRESULT get_ClassByIDEx(int32_t id, IFeatureClass** featureClass) override;
  HRESULT get_ClassByNameEx(TextView name, IFeatureClass** featureClass) override;
  HRESULT get_ClassCountEx(int32_t* count) override;
  HRESULT get_ClassesEx(IEnumFeatureClass** classes) override;

  // ---- ISchemaLock ------------------------------------------------------------------------------

  HRESULT ChangeSchemaLock(qeltSchemaLock lock) override;
  HRESULT GetCurrentSchemaLocks(IEnumSchemaLockInfo** locks) override;

  // ---- ISpatialCacheManagerImpl -----------------------------------------------------------------

  HRESULT FillCache(IEnvelope* extent, ITrackCancel* trackCancel) override;
  HRESULT EmptyCache() override;
  HRESULT SuspendCache() override;
  HRESULT ResumeCache() override;

  DatasetSpatialCache& SpatialCache() { return spatialCache_; }

  // ---- IDatasetEdit and IDatasetEditImpl --------------------------------------------------------

  /// Answers the dataset's own state; nothing is asked of the members.
  HRESULT IsBeingEdited(VARIANT_BOOL* editing) override;
  /// Starts the member classes, then the networks, the extensions and the topologies. When a member
  /// can't be edited, those started are stopped and the dataset stays out of the session with S_OK.
  HRESULT StartEditing(VARIANT_BOOL withUndoRedo) override;
  /// S_FALSE outside an edit session.
  HRESULT StopEditing(VARIANT_BOOL saveEdits) override;
  HRESULT FlushEdits() override;
  HRESULT StartEditOperation() override;
  HRESULT StopEditOperation_FlushChanges() override;
  HRESULT StopEditOperation() override;
  HRESULT AbortEditOperation() override;
  /// Always TRUE: the members keep the undo stacks.
  HRESULT HasUndos(VARIANT_BOOL* hasUndos) override;
  HRESULT UndoEditOperation() override;
  HRESULT HasRedos(VARIANT_BOOL* hasRedos) override;
  HRESULT RedoEditOperation() override;
  HRESULT DisableUndoRedo() override;
  HRESULT EnableUndoRedo() override;

  const DatasetEditState& EditState() const { return editState_; }

  /// Whether the member at `index` belongs to a dataset of an extension, which leads its editing.
  HRESULT IsPartOfDatasetComponent(size_t index, bool* isPart);

  // ---- IFeatureDatasetImpl ----------------------------------------------------------------------

  HRESULT RenameFeatureClass(TextView oldName, TextView newName) override;
  /// Names the member classes whose spatial reference differs from the dataset's, joined by ", ".
  HRESULT ValidateSpatialReference(BSTR* classNames, int32_t* count) override;
  HRESULT get_ClassByNameRefreshSchema(TextView name, VARIANT_BOOL hidePrivate,
                                       IFeatureClass** featureClass) override;
  HRESULT get_ClassByNameRefreshSchemaEx(TextView name, VARIANT_BOOL hidePrivate,
                                         IObjectClass** objectClass) override;
  HRESULT get_PrivateExtensionObjectClasses(IEnumBSTR** names) override;
  HRESULT get_IsPrivateExtensionObjectClass(IEnumBSTR* privateNames, TextView name,
                                            VARIANT_BOOL* isPrivate) override;
  HRESULT InvalidatePrivateExtensionObjectClassCache() override;
  HRESULT CreateGeometricNetworkEx2(TextView name, qeltNetworkType type,
                                    VARIANT_BOOL buildNormalizedTables, TextView configKeyword,
                                    int32_t options, VARIANT_BOOL snapping, double xyTolerance,
                                    double zTolerance, IGeometricNetwork** created) override;
  HRESULT get_CatalogPath(BSTR* path) override;
  HRESULT CreateFeatureClassEx(TextView name, IFields* fields, IUID* classId,
                               IUID* extensionClassId, qeltFeatureType featureType,
                               TextView shapeFieldName, TextView configKeyword,
                               VARIANT_BOOL addToCatalog, IFeatureClass** created) override;
  HRESULT UpdateVersionedStatus() override;
  HRESULT ContainsDataset(TextView name, qeltDatasetType type, VARIANT_BOOL* contains) override;
  HRESULT get_IsSimpleFeatureDataset(VARIANT_BOOL* value) override;
  HRESULT ReacquireSchemaLocks() override;
  HRESULT get_HasOID32(VARIANT_BOOL* value) override;
  HRESULT RetireAfterDeletionByName() override;
  HRESULT NoteMemberKeepsItsRows(IUnknown* member) override;
  HRESULT NoteMemberKeepsNoRows(IUnknown* member) override;

  // ---- IMetadata and IMetadataEdit --------------------------------------------------------------

  /// E_FAIL when the dataset has no workspace.
  HRESULT get_Metadata(IPropertySet** metadata) override;
  HRESULT put_Metadata(IPropertySet* metadata) override;
  /// Writes the dataset's spatial section, its classes in order and then its relationship classes
  /// with the ordinals that follow, and its own section.
  HRESULT Synchronize(qeltMetadataSyncAction action, int32_t interval) override;
  HRESULT get_CanEditMetadata(VARIANT_BOOL* can) override;

  // ---- IFeatureDatasetExtensionContainer --------------------------------------------------------

  /// Each loads the extensions first.
  HRESULT get_ExtensionCount(int32_t* count) override;
  HRESULT get_Extension(int32_t index, IFeatureDatasetExtension** extension) override;
  HRESULT FindExtension(qeltDatasetType type, IFeatureDatasetExtension** extension) override;

  /// Adds the extensions that the workspace's extensions supply, one per type of dataset. With
  /// `onlyPresent`, only those of the extensions present, and the list is complete only once each
  /// kind of dataset that the workspace holds has its extension.
  HRESULT LoadFeatureDatasetExtensions(bool onlyPresent);
  HRESULT GetExtensionCountEx(bool onlyPresent, int32_t* count);
  HRESULT GetExtensionEx(int32_t index, bool onlyPresent, IFeatureDatasetExtension** extension);
  /// The first type of dataset that an extension serves; qeltDTAny when it tells none.
  static qeltDatasetType ExtensionTypeOf(IUnknown* extension);

  // ---- INativeTypeInfo --------------------------------------------------------------------------

  HRESULT get_NativeType(INativeType** type) override;

  // ---- INetworkCollection2 and INetworkCollectionImpl ------------------------------------------

  /// Counts the networks that get_GeometricNetwork numbers: those not yet opened, and those opened
  /// and not deleted.
  HRESULT get_GeometricNetworkCount(int32_t* count) override;
  HRESULT get_GeometricNetwork(int32_t index, IGeometricNetwork** network) override;
  HRESULT get_GeometricNetworkByName(TextView name, IGeometricNetwork** network) override;
  HRESULT CreateGeometricNetwork(TextView name, qeltNetworkType type,
                                 VARIANT_BOOL buildNormalizedTables,
                                 IGeometricNetwork** created) override;
  HRESULT get_FormatNumberCount(int32_t* count) override;
  HRESULT get_FormatNumber(int32_t index, int32_t* formatNumber) override;
  HRESULT GetMaxStorableClassID(int32_t formatNumber, int32_t* classId) override;
  HRESULT CreateGeometricNetworkEx(TextView name, qeltNetworkType type,
                                   VARIANT_BOOL buildNormalizedTables, TextView configKeyword,
                                   int32_t options, IGeometricNetwork** created) override;
  HRESULT get_DensifyTolerance(VARIANT_BOOL loadedOnly, double* tolerance) override;

  /// Whether the class's shapes use the dataset's spatial reference, leaving aside the Z and M
  /// grids of a class that has no Z or M values.
  static bool HasEqualSpatialReference(IFeatureClass& featureClass,
                                       ISpatialReference* datasetReference);

  /// Opens the listed network at `index`; S_FALSE when it is open already.
  HRESULT OpenNetwork(size_t index);
  /// True for a null member, else what the member says.
  static bool IsMemberDeleted(IUnknown* member);
  /// A member that was deleted, or moved out while the dataset was open, keeps its slot with its
  /// retired object. What is stored under its name now is no member's, and no walk over the
  /// members takes it in.
  static bool IsRetired(IUnknown* member) { return member && IsMemberDeleted(member); }

  // ---- IRelationshipClassContainer --------------------------------------------------------------

  HRESULT get_RelationshipClasses(IEnumRelationshipClass** classes) override;
  HRESULT CreateRelationshipClass(TextView name, IObjectClass* originClass,
                                  IObjectClass* destinationClass, TextView forwardLabel,
                                  TextView backwardLabel, qeltRelCardinality cardinality,
                                  qeltRelNotification notification, VARIANT_BOOL isComposite,
                                  VARIANT_BOOL isAttributed, IFields* attributeFields,
                                  TextView originPrimaryKey, TextView destinationPrimaryKey,
                                  TextView originForeignKey, TextView destinationForeignKey,
                                  IRelationshipClass** created) override;
  HRESULT AddRelationshipClass(IRelationshipClass* relationshipClass) override;

  // ---- IDatasetContainer ------------------------------------------------------------------------

  /// Moves a feature class, geometric network, topology or relationship class of the same
  /// workspace into the dataset. Its members are listed, and opened on first use.
  HRESULT AddDataset(IDataset* dataset) override;

  // ---- ITopologyContainer -----------------------------------------------------------------------

  HRESULT get_Topology(int32_t index, ITopology** topology) override;
  HRESULT get_TopologyByName(TextView name, ITopology** topology) override;
  HRESULT get_TopologyByID(int32_t datasetId, ITopology** topology) override;
  HRESULT get_TopologyCount(int32_t* count) override;
  HRESULT CreateTopology(TextView name, double clusterTolerance, int32_t maximumGeneratedErrorCount,
                         TextView configKeyword, ITopology** created) override;
  HRESULT CreateTopologyEx(TextView name, double clusterTolerance, double zClusterTolerance,
                           int32_t maximumGeneratedErrorCount, TextView configKeyword,
                           ITopology** created) override;
  /// The same as the minimum.
  HRESULT get_DefaultClusterTolerance(double* tolerance) override;
  /// The reference's own XY tolerance in a workspace of high precision; otherwise the finest that
  /// the tolerance calculator allows on the reference's grid.
  HRESULT get_MinimumClusterTolerance(double* tolerance) override;
  HRESULT get_MaximumClusterTolerance(double* tolerance) override;
  /// Below the release that brought Z tolerances, -1 stands for none. E_FAIL for a dataset that
  /// has no spatial reference.
  HRESULT get_DefaultZClusterTolerance(double* tolerance) override;
  HRESULT get_MinimumZClusterTolerance(double* tolerance) override;
  /// The height of the Z domain.
  HRESULT get_MaximumZClusterTolerance(double* tolerance) override;

  // ---- ITopologyContainerImpl -------------------------------------------------------------------

  /// Each changes only the record of the topology in the list; the caller writes storage.
  HRESULT AlterClusterTolerance(int32_t datasetId, double tolerance) override;
  HRESULT AlterMaximumGeneratedErrorCount(int32_t datasetId, int32_t count) override;
  HRESULT AlterTrustedArea(int32_t datasetId, IPolygon* area) override;
  HRESULT RenameTopology(TextView oldName, TextView newName) override;
  HRESULT CreateTopologyEx2(IDETopology* element, TextView qualifiedName,
                            ITopology** created) override;
  virtual HRESULT AlterZClusterTolerance(int32_t datasetId, double tolerance);

  /// Lists the topologies from the system tables or the item catalog, once. A workspace older than
  /// topologies lists none, and is asked again the next time.
  HRESULT InstantiateTopologies();
  /// Opens the listed topology at `index`; S_FALSE when it is open already.
  HRESULT OpenTopology(size_t index);
  /// The position of the first topology with the dataset id; -1 when there is none.
  int32_t GetTopologyIndex(int32_t datasetId) const;
  HRESULT GetChildDatasetCountByType(qeltDatasetType type, int32_t* count);
  /// Clears `manages` for a topology whose parcel fabric keeps its dirty areas itself.
  HRESULT CheckParcelFabricVersionForDirtyAreaManager(VARIANT_BOOL* manages, IDETopology* element);

  // ---- IFeatureDatasetRecordInfo ---------------------------------------------------------------

  HRESULT get_FeatureDatasetRecord(IFeatureDatasetRecord** record) override;
  HRESULT FindObjectClassRecord(TextView name, IObjectClassRecord** record) override;

 private:
  /// What the dataset forwards to its members; the values are those of the forwarding table.
  enum class qeltEditOperationType : int32_t {
    IsBeingEdited = 0,
    StartEditing = 1,
    StopEditing = 2,
    FlushEdits = 3,
    StartEditOperation = 4,
    StopEditOperation = 5,
    StopEditOperation_FlushChanges = 6,
    AbortEditOperation = 7,
    UndoEditOperation = 8,
    RedoEditOperation = 9,
    EnableUndoRedo = 10,
    DisableUndoRedo = 11,
    HasUndos = 12,
    HasRedos = 13,
  };
  /// The argument that travels with an operation: the flag of StartEditing and StopEditing, and the
  /// answer of the three questions, at which forwarding stops once one member says yes.
  struct EditArgument {
    VARIANT_BOOL flag = VARIANT_FALSE;
    VARIANT_BOOL* answer = nullptr;
  };
  static HRESULT CallEditOperation(IDatasetEditImpl& member, qeltEditOperationType operation,
                                   EditArgument argument);
  /// Visits the classes that take part in editing: loaded, not deleted, not part of a dataset
  /// component and, with `skipCompressed`, not of a compressed file.
  HRESULT ForEachEditableClass(bool skipCompressed,
                               const std::function<HRESULT(IObjectClass&)>& visit);
  /// Visits the opened networks and topologies that are not deleted.
  HRESULT ForEachLiveNetwork(const std::function<HRESULT(IUnknown&)>& visit);
  HRESULT ForEachLiveTopology(const std::function<HRESULT(IUnknown&)>& visit);
  /// An abort, undo or redo has changed the file already: every member must follow it, whichever
  /// fails, or it would keep rows that disagree with the file, or write those of an aborted
  /// operation.
  static bool FollowsTheFile(qeltEditOperationType operation);
  HRESULT HandleEditOperation(qeltEditOperationType operation);
  HRESULT ForwardEditOperation(qeltEditOperationType operation, EditArgument argument);
  HRESULT RefreshEditorTracking();
  HRESULT AreAllClassesEditable(VARIANT_BOOL* editable);
  HRESULT ResetClassesEditable(bool readReason, HRESULT reason);
  HRESULT AreAllNetworksEditable(VARIANT_BOOL* editable);
  HRESULT ResetNetworksEditable();
  HRESULT ResetTopologiesEditable();
  HRESULT AreAllDatasetExtensionsEditable(VARIANT_BOOL* editable);
  HRESULT ResetDatasetExtensionsEditable();
  /// Starts every member of the session, in order; on a failure the members started are stopped
  /// again without saving, so that none is left editing while the dataset is not.
  HRESULT StartMembers(VARIANT_BOOL withUndoRedo, bool* allEditable);

  /// Gives the geometry field of a new class the dataset's spatial reference, or checks that its
  /// own agrees with it.
  HRESULT ValidateSpatialReference(IFields* fields, TextView shapeFieldName);
  /// The checks before anything is stored: the owner, the spatial reference, the database of the
  /// name and the kind of geometry. Gives the name that the class will carry.
  HRESULT CheckNewFeatureClass(TextView name, IFields* fields, qeltFeatureType featureType,
                               TextView shapeFieldName, String* qualifiedName);
  /// Creates the class's table and writes its rows of the older system tables, in one transaction.
  HRESULT CreateFeatureClassInTables(TextView qualifiedName, IDEFeatureClass& element,
                                     IUID* classId, IUID* extensionClassId,
                                     qeltFeatureType featureType, TextView configKeyword,
                                     IFeatureClass** created, int32_t* newClassId);
  /// Lists a new class among the members, as a child of the dataset, and takes its shared lock.
  HRESULT ListNewClass(TextView qualifiedName, std::optional<int32_t> classId,
                       IFeatureClass& featureClass);

  HRESULT CheckCanAdd(IDataset& dataset);
  /// Whether the dataset lies in this one already.
  bool IsMember(IDataset& dataset);
  HRESULT DoAddDataset(IDataset& dataset);
  /// Runs `store` in a transaction of its own, then `list` once it is committed.
  HRESULT MoveIn(const std::function<HRESULT()>& store, const std::function<HRESULT()>& list);
  HRESULT AddFeatureClass_UpdateMetadata(IFeatureClass& featureClass);
  HRESULT AddFeatureClass_UpdateInMemoryInstance(IFeatureClass& featureClass);
  HRESULT AddGeometricNetwork_UpdateMetadata(IGeometricNetwork& network);
  HRESULT AddGeometricNetwork_UpdateInMemoryInstance(IGeometricNetwork& network);
  HRESULT ForEachTopologyClass(ITopology& topology,
                               const std::function<HRESULT(IFeatureClass&)>& visit);
  HRESULT AddTopology_UpdateMetadata(ITopology& topology);
  HRESULT AddTopology_UpdateInMemoryInstance(ITopology& topology);
  /// Keeps `unlist` to run when the caller's transaction, inside which a dataset moved in, is
  /// rolled back.
  void UnlistOnRollback(std::function<void()> unlist);
  void TakeBackOnRollback(FormerSpatialReferences former);

  HRESULT RenameInTables(TextView current, TextView tablePart, TextView qualified);
  /// Renames the item and gives every child item its new path. What changes in memory is listed
  /// in `putBacks`, to be undone when the rename fails.
  HRESULT RenameInCatalog(TextView qualified, std::vector<std::function<void()>>& putBacks);
  /// Inside a transaction of the caller's, a rollback gives the dataset its old name and
  /// definitions back, as storage has them again.
  void KeepNameUntilRollback(TextView oldName, TextView newName,
                             std::vector<std::function<void()>> putBacks);
  HRESULT RebaseChild(ICatalogEdit& catalog, ICatalogItem& child, TextView parentPath,
                      std::vector<std::function<void()>>& putBacks);
  /// The open object of a child item, or null when it is not open.
  HRESULT FindOpenChild(qeltDatasetType type, TextView name, IUnknown** open);
  HRESULT DeleteCatalogItem();
  /// Lets each member class of the item catalog do what it must before it is deleted.
  HRESULT PrepareMembersForDeletion();

  HRESULT OpenSingleTable(HRESULT opened);
  HRESULT OpenUsingCatalog(TextView name);
  /// Keeps the id and the workspace's own copy of the reference that the catalog item holds.
  HRESULT RegisterSpatialReference(ISpatialReference* stored);
  HRESULT ListCatalogChild(ICatalogItem& child);
  /// Lists the member classes of the older system tables.
  HRESULT OpenFeatureDataset();
  HRESULT InstantiateGeometricNetworks();
  HRESULT InstantiateGeometricNetworksUsingSchemaCache(IGeometricNetworksSchemaCacheImpl& cache);
  HRESULT OpenFeatureTable();
  HRESULT OpenFeatureQuery(IQueryDef* queryDef);
  HRESULT AdoptSingleClass(IObjectClassPtr& made);
  /// Tells a geographic reference where the data lie.
  HRESULT SetExtentHint(ISpatialReference* spatialReference);

  /// Visits the positions that FindLiveMember finds. `visit` ends the walk by answering kStopLoop.
  using MemberVisit = std::function<HRESULT(size_t)>;
  HRESULT ForEachLiveMember(bool hidePrivate, const MemberVisit& visit);
  /// Reads once which classes the extensions keep to themselves.
  HRESULT LoadPrivateExtensionClassNames();
  /// Whether an extension keeps the member at `index` to itself; the names must be loaded.
  HRESULT IsPrivateMember(size_t index, bool* isPrivate);
  /// The table part of a class's name.
  HRESULT TablePartOf(TextView name, String* table);
  HRESULT GetClassCount(bool hidePrivate, int32_t* count);
  HRESULT GetClass(int32_t position, bool hidePrivate, IFeatureClass** featureClass);
  HRESULT GetClassByID(int32_t id, bool hidePrivate, IFeatureClass** featureClass);
  HRESULT GetClassByName(TextView name, bool hidePrivate, IFeatureClass** featureClass);
  /// kErrorDatasetNotFound when no member has the name.
  HRESULT GetClassByNameEx(TextView name, bool hidePrivate, bool featureClassOnly,
                           IObjectClass** objectClass);
  HRESULT GetClasses(bool hidePrivate, IEnumFeatureClass** classes);

  HRESULT MakeClassObject(size_t index, IObjectClass** objectClass);
  /// Makes the object of the member at `index`; S_FALSE when it has one.
  HRESULT PreOpenClass(size_t index, bool featureClassOnly);
  HRESULT ConnectClass(size_t index);
  HRESULT TellExtensionsOfClass(IFeatureClass& featureClass);
  /// Opens the class's topology, unless it is being opened already, and tells it of the class.
  HRESULT ConnectToTopology(IFeatureClass& featureClass, int32_t topologyId);
  /// Lets a newly opened class join the edit session and the spatial cache.
  HRESULT PostOpenClass(size_t index);
  HRESULT JoinEditSession(IUnknown* member);
  /// The dataset's spatial reference, which the tolerances need; E_FAIL when there is none.
  HRESULT SpatialReferenceForTolerances(ISpatialReference** reference);
  /// Whether the workspace is of a release that knows Z cluster tolerances.
  HRESULT ZTolerancesApply(bool* apply);
  /// Whether every member uses 32-bit, or every member 64-bit, object ids. Either may be null; both
  /// are false, with S_FALSE, when the dataset has no member.
  HRESULT HasOID32Or64(VARIANT_BOOL* all32, VARIANT_BOOL* all64);
  /// The slot of the network at a position of get_GeometricNetwork; S_FALSE past the last.
  HRESULT FindLiveNetwork(int32_t position, size_t* found) const;
  HRESULT ReadNetworkDefinition(size_t index, IDELogicalNetwork** definition,
                                VARIANT_BOOL* snapping);
  HRESULT OpenDatabaseClass(size_t index);
  /// Whether the object is a child that counts on this dataset.
  bool CountsOnThis(IUnknown* object);
  /// How many of the references counted on the dataset the rows that the member classes keep hold:
  /// the features of their caches and the rows that wait in their update mode (`exact` as
  /// `FdbClass::OwnRowsHoldingIt` takes it). Asked at every release of the dataset while a member
  /// is listed, so it takes no reference and asks only the members listed.
  uint32_t MembersOwnRowReferences(bool exact);
  /// Has the member classes write the rows that wait and let go of the features of their caches;
  /// answers the dataset's count.
  uint32_t LetGoOfMembersOwnRows();
  /// Keeps a member object in its slot, which holds the member's own reference when the member
  /// counts on this dataset: a reference of the slot's would keep the dataset alive for ever.
  template <class Interface>
  void KeepMemberObject(ComPtr<Interface>& slot, const ComPtr<Interface>& object) {
    slot = CountsOnThis(object) ? ComPtr<Interface>::Adopt(object.Get()) : object;
  }
  void KeepClassObject(IObjectClassPtr& slot, const IObjectClassPtr& object) {
    KeepMemberObject(slot, object);
  }
  /// Detaches the object of a member slot and lets it go.
  void DropClassObject(IObjectClassPtr& slot);
  /// Detaches an object that no slot holds, whose opening failed; `object` must be its only holder.
  void GiveUpClassObject(IObjectClassPtr& object);
  void GiveUpMemberObject(IUnknown* object);
  /// Takes in a class of the item catalog that was created after the dataset was opened.
  HRESULT AdoptCatalogClass(TextView name, IObjectClass** objectClass);

  HRESULT InstantiateCatalogTopologies();
  /// Records the network that the element describes, and makes its object.
  HRESULT CreateGeometricNetworkFromElement(IDEGeometricNetwork& element, TextView name,
                                            IGeometricNetwork** created);
  HRESULT CheckNetworkNameFree(TextView name, TextView table);
  /// S_OK when a member of the name is stored already: in the system table, by its table part, or
  /// among the dataset's catalog children of the item type; S_FALSE when none is.
  HRESULT FindStoredMember(TextView systemTable, const GUID& itemType, TextView name,
                           TextView table);
  /// Creates the table of networks in a workspace that has none yet.
  HRESULT AddGeomNetworkRecord(TextView database, TextView owner, TextView table,
                               qeltNetworkType type, int32_t datasetId, int32_t* id);
  HRESULT AddGeomNetworkItem(IDEGeometricNetwork& element, TextView name, int32_t* id,
                             GUID* catalogId, IDELogicalNetwork** definition);
  /// E_INVALIDARG for an id below 1.
  HRESULT InstantiateGeometricNetwork(int32_t id, const GUID& catalogId, TextView name,
                                      IDELogicalNetwork* element, TextView configKeyword,
                                      int32_t options, VARIANT_BOOL snapping,
                                      IGeometricNetwork** created);
  /// Fails unless every member has the dataset's spatial reference; the description names those
  /// that have another.
  HRESULT CheckMembersShareSpatialReference();
  /// The checks that a new network and a new topology share, up to the parts of its name.
  HRESULT CheckNewMember(TextView name, HRESULT invalidName, const GUID& source, NameParts* parts);
  /// A data element of the class, with the qualified name, its catalog path and the keyword.
  HRESULT MakeMemberElement(const GUID& classId, TextView name, TextView configKeyword,
                            IDataElement** element, String* qualified);
  /// Whether a new member's database and owner are those of the dataset; an empty part matches
  /// only an empty one.
  bool OwnerAndDatabaseNameValid(ISQLSyntax& syntax, TextView database, TextView owner);
  HRESULT CheckTopologyNameFree(IDETopology& element, TextView name, TextView table,
                                VARIANT_BOOL* managesDirtyAreas);
  HRESULT ClampTolerances(IDETopology& element, NewTopology& topology);
  HRESULT StoreAndMakeTopology(IDETopology& element, const NewTopology& topology,
                               TextView qualifiedName, TextView database, TextView owner,
                               TextView table, VARIANT_BOOL managesDirtyAreas, ITopology** created);
  /// Each fills in the ids of the stored topology.
  HRESULT AddTopologyRecord(TextView database, TextView owner, TextView table, int32_t datasetId,
                            TopologyProperties& properties);
  HRESULT AddTopologyItem(IDETopology& element, TextView qualifiedName,
                          TopologyProperties& properties);
  HRESULT InstantiateNewTopology(const TopologyProperties& properties, TextView name,
                                 VARIANT_BOOL managesDirtyAreas, ITopology** created);
  HRESULT EnsureTopologies();
  HRESULT DirtyAreasManagedFor(const MemberTopology& topology, VARIANT_BOOL* manages);
  HRESULT AlterTopologyRecord(int32_t datasetId,
                              const std::function<void(TopologyProperties&)>& alter);
  HRESULT AddInMemTopologyRecord(ITopology* topology, TextView name,
                                 const TopologyProperties& properties);

  HRESULT WriteMetadataSections(ISynchronizationHelper& writer, IPropertySet* document);

  /// Tells the networks, topologies and extensions of a new spatial reference.
  HRESULT SpreadSpatialReference(ISpatialReference* spatialReference);
  HRESULT BroadcastModified();
  /// Writes the catalog definition back to the dataset's item.
  HRESULT UpdatePersistedCatalogItem();

  DatasetIdentity identity_;
  std::unique_ptr<DatasetMembers> members_;
  DatasetSpatialCache spatialCache_;
  DatasetEditState editState_;
};

}  // namespace morvath
