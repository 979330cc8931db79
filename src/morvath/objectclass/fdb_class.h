#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "morvath/model/classes/attachments.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/batch_rule_evaluation.h"
#include "morvath/model/classes/class_extension.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/class_record.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/contingent_values.h"
#include "morvath/model/classes/controller_membership.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/feature_class_internals.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/classes/validation.h"
#include "morvath/model/editing/dataset_edit.h"
#include "morvath/model/editing/edit_session.h"
#include "morvath/model/editing/editor_tracking.h"
#include "morvath/model/editing/notifications.h"
#include "morvath/model/editing/object_pool.h"
#include "morvath/model/editing/spatial_cache.h"
#include "morvath/model/editing/table_write.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/schema/model_info.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/dataset_definition.h"
#include "morvath/model/workspace/metadata.h"
#include "morvath/model/workspace/query_def.h"
#include "morvath/model/workspace/schema_lock.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/objectclass/class_identity.h"
#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/editing/spatial_cache.h"
#include "morvath/objectclass/schema/schema_locks.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/connection_point.h"
#include "morvath/platform/com/parent_count.h"

namespace morvath {

struct IFeatureWorkspace;
struct IRelationship;

class AttributeRuleSet;
class ClassCapabilities;
class ClassContingentValues;
class ClassDefaultValues;
class ClassEditorTracking;
class ClassExtensions;
class ClassMetadata;
class ClassValidation;
class ClassValidationErrors;
struct ITamzoScriptEngine;
class CursorRegistry;
class FieldCache;
class ObjectPool;
class PendingChanges;
class RelationshipLists;
class SpatialProperties;
class Subtypes;
struct ClassAttachments;
struct ClassMembership;

/// Interfaces are looked up in this order, so those of the per-row paths come first.
using FdbClassInterfaces = Implements<
    ConnectionPointContainer, ITable, INetworkClass, IDataset, IDatasetImpl, IClassImpl, ITableImpl,
    ITableWrite2, ITableWriteImpl, ITableRowNotifImpl, IBufferedRowCreation, IClassObjectPoolImpl,
    IDatasetEditImpl, ITableUpdate, IInternalCursorEventsManager, ISubtypes, IFeatureClassImpl3,
    IClassEx, ITableCapabilities, ITableUtil, ITableWriteExImpl, ITableNotifImpl, IDatasetEditInfo,
    IDatasetEditEx, IDatasetEditExImpl, ILastUndoRedoInfo, IEditSessionChanges, IEditorTrackingImpl,
    ICachedClassImpl, ISpatialCacheManagerImpl, IObjectClassInfo2, IObjectClassInfoImpl,
    IObjectClassImpl, IObjectClassRecordInfo, IModelInfo, IGeoDataset, IGeoDatasetSchemaEdit2,
    IFeatureClassUtil, IFeatureClassWrite, IFeatureClassImpl2, IFeatureClassDrawImpl,
    IFeatureClassManage, IFeatureClassSpatialIndex, INetworkClassImpl, ITopologyClass,
    ITopologyClassImpl, IClassSchemaEdit5, IClassSchemaEditImpl, IOIDColumnRegistration,
    IActivationExtensions, IDatasetDataElementCpp, ISchemaLock, ISchemaLockImpl, IMetadata,
    IMetadataEdit, INativeTypeInfo, ITableAttachments, ITableAttachmentsImpl, ITableAttachmentCpp,
    IAttachmentsTableImpl, IValidation2, IValidationImpl, ISubtypesImpl, IAttributeRulesImpl,
    IAttributeRulesCpp, IContingentValuesEdit, IContingentValuesImpl, IDAGChild, IVirtualTable,
    ISupportErrorInfo>;

/// The base of every table, object class and feature class of a storage module.
///
/// The class itself keeps its identity and the hooks for storage. Everything else belongs to one
/// of the concerns below, in `opening/`, `schema/`, `editing/` and `rules/`, where the interface
/// operations are defined too. Applications see only the interfaces.
///
/// A storage module opens a class in these steps:
///
/// 1. `SetName`, and `Identity().isFeatureClass` for a feature class.
/// 2. It puts the fields in `Fields()`, and calls `put_CatalogDefinition` when there is one.
/// 3. `InitializeClassByRecord`; without a record, `SetDefaultClassInfo` and the setters.
/// 4. `ResetFieldIndexes`, `SetupGlobalID` and `CacheSubtypeFieldIndex` of `Fields()`.
/// 5. `Extensions().LoadExtension()`, and last `PostOpenSetup`.
///
/// Its `FinalRelease` calls the base's, and then `UnRegister`.
class FdbClass : public FdbClassInterfaces {
 public:
  // ---- What a storage module supplies -----------------------------------------------------------

  HRESULT get_FullName(IName** name) override = 0;
  HRESULT get_BrowseName(BSTR* name) override = 0;
  HRESULT put_BrowseName(TextView name) override = 0;
  HRESULT get_Category(BSTR* category) override = 0;
  HRESULT get_Workspace(IWorkspace** workspace) override = 0;
  HRESULT CanCopy(VARIANT_BOOL* can) override = 0;
  HRESULT Copy(TextView name, IWorkspace* target, IDataset** copy) override = 0;
  HRESULT CanDelete(VARIANT_BOOL* can) override = 0;
  HRESULT CanRename(VARIANT_BOOL* can) override = 0;
  HRESULT DeleteSelf() override = 0;
  HRESULT get_CanEdit(VARIANT_BOOL* canEdit) override = 0;
  HRESULT get_CanAlterSpatialReference(VARIANT_BOOL* canAlter) override = 0;
  HRESULT get_Indexes(IIndexes** indexes) override = 0;
  HRESULT AddIndex(IIndex* index) override = 0;
  HRESULT DeleteIndex(IIndex* index) override = 0;
  HRESULT CreateRowBuffer(IRowBuffer** buffer) override = 0;
  HRESULT DeleteSearchedRows(IQueryFilter* filter) override = 0;
  HRESULT Truncate() override = 0;
  HRESULT WriteRowsBasicBufferErrors(ISet* rows, VARIANT_BOOL bufferErrors) override = 0;
  HRESULT RemoveRowsBasicBufferErrors(ISet* rows, VARIANT_BOOL bufferErrors) override = 0;
  HRESULT DeleteSearchedRowsBasic(IQueryFilter* filter) override = 0;
  HRESULT DeleteSearchedRowsInBatch(IQueryFilter* filter) override = 0;
  HRESULT RowCountBasic(IQueryFilter* filter, int64_t* count) override = 0;
  HRESULT SearchBasic(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override = 0;
  HRESULT UpdateBasic(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override = 0;
  HRESULT InsertBasic(VARIANT_BOOL useBuffering, ICursor** cursor) override = 0;
  HRESULT CanParentDelete(VARIANT_BOOL* canDelete) override = 0;
  HRESULT AddGlobalID(TextView fieldName) override = 0;
  HRESULT DeleteGlobalID() override = 0;
  HRESULT AlterFieldName(TextView oldName, TextView newName) override = 0;
  HRESULT AlterFieldType(TextView fieldName, qeltFieldType type) override = 0;
  HRESULT AlterFieldLength(TextView fieldName, int32_t length) override = 0;
  HRESULT AlterFieldNullable(TextView fieldName, VARIANT_BOOL nullable) override = 0;
  HRESULT ChangeSpatialReference(ISpatialReference* spatialReference) override = 0;
  HRESULT ChangePrecision(ISpatialReference* spatialReference,
                          VARIANT_BOOL updateExtent) override = 0;

  /// The base bodies hold the refusals that all storage shares; an override calls them first.
  HRESULT AddField(IField* field) override = 0;
  HRESULT DeleteField(IField* field) override = 0;

  /// Makes the object as new. An override resets its own members and calls the base body.
  virtual void ResetMembers() = 0;
  virtual HRESULT RenameStoredTable(TextView oldName, TextView newName) = 0;
  virtual HRESULT StoreExtent(IEnvelope* extent) = 0;
  /// The extent of the rows as they are stored now.
  virtual HRESULT ComputeExtent(IEnvelope** extent) = 0;
  /// `checked` tells that the class has agreed to the change.
  virtual HRESULT StoreSpatialReference(ISpatialReference* spatialReference, bool checked) = 0;
  /// Make and run the class's own queries on system tables.
  virtual HRESULT CreateSystemTableQuery(IQueryDef** query) = 0;
  virtual HRESULT SearchSystemTable(IQueryDef* query, bool recycling, ICursor** cursor) = 0;

  // ---- What a storage module may override -------------------------------------------------------

  /// Fills in a class from its record. The fields and the catalog definition must be in place.
  virtual HRESULT InitializeClassByRecord(IObjectClassRecord* record);
  /// The same for a class that has no record.
  virtual HRESULT SetDefaultClassInfo();
  /// The last step of opening.
  virtual HRESULT PostOpenSetup();
  virtual HRESULT SetName(TextView name);
  virtual HRESULT SetCLSID(const GUID& classId);
  virtual HRESULT put_ObjectClassID(int32_t id);
  virtual HRESULT put_FeatureClassID(int32_t id);
  virtual HRESULT put_ShapeType(qeltGeometryType type);
  virtual HRESULT put_FeatureType(qeltFeatureType type);
  /// Copy between the stored extent and the caller's envelope.
  virtual HRESULT get_Extent(IEnvelope* extent);
  virtual HRESULT put_Extent(IEnvelope* extent);

  /// Whether the class lives among system tables, which give it subtypes, rules and schema edits.
  virtual bool IsVornAst() const { return true; }
  virtual bool IsQELTProvider() const { return true; }
  virtual bool IsFileKIV() const { return false; }
  /// Without SQL a class has no schema locks, and can be neither deleted nor renamed.
  virtual bool SupportsSQL() const { return true; }
  virtual bool SupportsEdit() { return true; }
  virtual bool HasOwnerPrivileges();
  /// Whether storage may delete rows of the class by a road that tells the class nothing, as a
  /// trigger that a write of another class fires: in update mode, a store of an object that the
  /// pool does not hand out then asks storage first.
  virtual bool MayLoseRowsUntold() { return false; }

  /// Keep the workspace's registry of open tables in step; S_FALSE for a class with a parent.
  virtual HRESULT ReRegister(TextView oldName, TextView newName);
  virtual HRESULT UnRegister(TextView name);
  /// Stores the catalog definition; called after every change to it.
  virtual HRESULT UpdatePersistedCatalogItem();
  /// Storage's share of registering the table as an object class.
  virtual HRESULT RegisterOIDColumn(TextView /*name*/, TextView /*configKeyword*/,
                                    BSTR* /*chosenName*/) {
    return S_OK;
  }
  virtual HRESULT DisableArchivingBeforeDelete(VARIANT_BOOL /*keepHistory*/) { return S_FALSE; }

  virtual HRESULT GetRowsFromDatabase(const VARIANT& oids, VARIANT_BOOL recycling,
                                      ISpatialReference* spatialReference, ICursor** cursor);
  /// The batch writers of a flush. Rows that were inserted leave `rows`, even on failure.
  virtual HRESULT InsertArray(std::vector<IRowPtr>& rows);
  virtual HRESULT UpdateArray(std::vector<IRowPtr>& rows, bool remove);
  virtual HRESULT UpdateArray(IRow* const* rows, size_t count, bool remove);
  /// The general way of `UpdateArray`, through the cursor of storage on the rows' ids: a row that
  /// storage no longer holds is passed over, and added to `gone` when given.
  HRESULT UpdateArrayThroughCursor(IRow* const* rows, size_t count, bool remove,
                                   std::vector<IRow*>* gone);
  /// Brings each changed shape of the rows into the class's spatial reference, in the row itself,
  /// or refuses with kErrorSpatialReferenceMismatch when the class may not project on store.
  HRESULT VerifySpatialReferenceForUpdate(const std::vector<IRowPtr>& rows);
  /// Removes the ids of the rows whose originals need not be logged.
  virtual HRESULT FilterOriginalRows(IFIDSet* ids);

  virtual HRESULT StoreRows(ISet* rows);
  virtual HRESULT StoreFeatures(ISet* features);
  virtual HRESULT DeleteFeatures(ISet* features);
  virtual HRESULT UpdateSearchedFeatures(IQueryFilter* filter, IFeatureBuffer* buffer);
  virtual HRESULT DeleteSearchedFeatures(IQueryFilter* filter);
  virtual HRESULT MoveSet(ISet* features, ILine* moveVector);
  virtual HRESULT RotateSet(ISet* features, IPoint* origin, double angle);
  virtual HRESULT TransformSet(ISet* features, ITransformation* transformation);

  // ---- The concerns -----------------------------------------------------------------------------

  ClassIdentity& Identity() { return identity_; }
  const ClassIdentity& Identity() const { return identity_; }
  ClassLockState LockState() const { return lockState_; }
  /// Tells the class's own hold on its name apart from those of others, which it never frees.
  const void* SchemaLockHolder() const { return this; }
  FieldCache& Fields() const { return *fields_; }
  ClassCapabilities& Capabilities() const { return *capabilities_; }
  ClassMetadata& Metadata() const { return *metadata_; }
  ClassExtensions& Extensions() const { return *extensions_; }
  RelationshipLists& Relationships() const { return *relationships_; }
  ClassAttachments& Attachments() const { return *attachments_; }
  ClassEditorTracking& Tracking() const { return *tracking_; }
  SpatialProperties& Spatial() const { return *spatial_; }
  ClassMembership& Membership() const { return *membership_; }
  ClassEditState& EditState() const { return *editState_; }
  ObjectPool& Pool() const { return *pool_; }
  PendingChanges& Pending() const { return *pending_; }
  ClassSpatialCache& SpatialCache() const { return *spatialCache_; }
  /// How many references to the class the rows that it keeps itself hold: the features of its full
  /// spatial cache and, in update mode outside an edit session, the rows that wait to be written.
  /// Never more than they hold; without `exact`, at least as many, told without looking into them.
  uint32_t OwnRowsHoldingIt(bool exact);
  /// For a class that only those rows hold: writes the rows that wait, as stopping would, and lets
  /// go of the features of its cache, so that the class goes once nobody holds one of them. The
  /// caller keeps the class alive meanwhile.
  void LetGoOfItsOwnRows();
  CursorRegistry& Cursors() const { return *cursors_; }
  /// The point through which the class tells of what its cursors write; it lives as long as the
  /// class, so each event goes to it without a search among the class's points.
  ConnectionPoint& CursorEventsPoint() const { return *cursorEvents_; }
  /// The same for the events of the class's rows, which every write tells, and for its changes.
  ConnectionPoint& RowEventsPoint() const { return *rowEvents_; }
  ConnectionPoint& ObjectEventsPoint() const { return *objectEvents_; }
  AttributeRuleSet& AttributeRules() const { return *attributeRules_; }
  ClassValidationErrors& ValidationErrors() const { return *validationErrors_; }
  ClassValidation& Validation() const { return *validation_; }
  Subtypes& SubtypeList() const { return *subtypes_; }
  ClassDefaultValues& DefaultValues() const { return *defaultValues_; }
  ClassContingentValues& ContingentValues() const { return *contingentValues_; }

  // ---- What the concerns and the storage module share -------------------------------------------

  /// The object's identity. Not counted.
  IUnknown* AsUnknown() { return static_cast<IDataset*>(this); }
  /// The feature dataset that holds the class; null for one that stands alone. Not counted.
  IUnknown* Parent() const { return parentCount_.Parent(); }

  /// The workspace as `Interface`: null, with S_OK, when it does not answer that.
  template <class Interface>
  HRESULT GetWorkspaceAs(Interface** answer) {
    IWorkspacePtr workspace;
    const HRESULT result = get_Workspace(&workspace);
    *answer = ComPtr<Interface>(workspace).Detach();
    return FAILED(result) ? result : S_OK;
  }

  bool UsesItemCatalog();
  /// The schema of such a database can't be edited.
  bool IsOfflineMobileVornast();
  bool IsNetworkFeatureClass() const;
  /// Inline, since storage's cursors ask it of every row they read or write.
  bool ObjectPoolingEnabled() const {
    return spatialCache_->active || editState_->beingEdited || editState_->beingUpdated;
  }
  bool IsBeingFlushed() const;

  /// Chains `code` under `iid`, described by the name of the class.
  HRESULT Refuse(HRESULT code, const GUID& iid) const;
  /// Refuses a caller's flush or stop of update mode that a refusal of a write still under way
  /// would take back.
  HRESULT RefuseWithinRefusableWrite();
  /// Tells the workspace's listeners that the schema changed. Fails only without a workspace.
  HRESULT BroadcastModified();

  /// Only the caller that started a transaction ends it; for the others all three give S_FALSE.
  HRESULT StartTransaction(bool* started);
  HRESULT CommitTransaction(bool started);
  HRESULT AbortTransaction(bool started);

  /// Gives a new row buffer the first value of each field.
  HRESULT SetupRowBuffer(IRowBuffer* buffer);

  /// Deletes every row that the filter selects through an update cursor: storage's own, or the
  /// class's, whose deletes its listeners hear.
  HRESULT DeleteSearchedRowsUpdate(bool basic, IQueryFilter* filter);

  /// Sends a stored row to the edit session, the pending rows or storage, as the class's state
  /// says.
  HRESULT WriteExistingRow(IRow* row);
  /// Queues a new row whose insert storage leaves to the next flush.
  HRESULT WriteNewRowNeedsCreation(IRow* row);

  /// The filter that the basic write or delete of one row hands to `UpdateBasic` while that runs.
  /// The class made it for this alone and set nothing in it but its sub-fields, `subFields`, and
  /// the where clause "<object-id field> = <id>", the field as `idField` spells it. Storage may
  /// take these from here rather than read them back from the filter.
  struct RowByIdFilter {
    IQueryFilter* filter = nullptr;
    TextView subFields;
    TextView idField;
    int64_t id = -1;
  };
  const RowByIdFilter& FilterOfRowBeingWritten() const { return rowByIdFilter_; }
  /// Names `filter` as that filter until the returned value is gone, which names the one before.
  [[nodiscard]] auto WritingRowThrough(const RowByIdFilter& filter) {
    struct Restore {
      RowByIdFilter& slot;
      RowByIdFilter before;
      ~Restore() { slot = before; }
    };
    return Restore{rowByIdFilter_, std::exchange(rowByIdFilter_, filter)};
  }
  /// A filter of the clause "<idField> = <id>" and the sub-fields alone, for the basic write or
  /// delete of one row. The one made last is set anew and handed out again once nobody else holds
  /// it; null when the class is not available.
  IQueryFilterPtr FilterForRowById(TextView idField, int64_t id, TextView subFields);

  /// The rows that the basic removal hands to storage, by ascending id. The delete event of
  /// storage's cursor takes the row of its id from them while they are named: the markers of that
  /// object, not of another fetched for its id, tell which rules already ran for the deletion.
  using RowsById = std::vector<std::pair<int64_t, IRow*>>;
  /// Null when the rows named hold none of the id.
  IRow* RowBeingRemoved(int64_t oid) const;
  /// Names `rows` until the returned value is gone, which names those before.
  [[nodiscard]] auto RemovingRows(const RowsById* rows) {
    struct Restore {
      const RowsById*& slot;
      const RowsById* before;
      ~Restore() { slot = before; }
    };
    return Restore{rowsBeingRemoved_, std::exchange(rowsBeingRemoved_, rows)};
  }

  /// The caller's row that the basic write of one row is writing through storage's cursor, which
  /// writes a row of its own; null when none is. The spans of refusable writes ask it of a class
  /// that pools no rows, to have that row say what storage holds when they take the write back.
  IRow* RowBeingWritten() const { return rowBeingWritten_; }

  // ---- Edit sessions: editing/edit_state.cpp

  /// The class's own steps at the start of a session, after its edit-session object started.
  HRESULT SetupStartEditing();
  /// Whether a unique index covers more than the id, shape, blob or global id that storage keeps.
  bool HasUniqUserIndex();
  /// Opens what the components of the feature dataset need open while one of its classes is edited.
  HRESULT ProbeDatasetComponentsForDeepOpen();
  /// After an undo or redo: forgets only the rows that the edit-session object says it touched.
  HRESULT SyncCachedObjects();
  /// After an undo or redo that is not described: forgets every row the class holds.
  HRESULT DiscardCachedObjects();
  /// After the edit-session object's undo or redo answered `undone`: the held rows agree with the
  /// file again, whether it succeeded or not.
  HRESULT BringCachedObjectsUpToDate(HRESULT undone);

  // ---- Changes of a session and copies of rows: editing/session_changes.cpp

  /// Gives every row a new global id in the field.
  HRESULT UpdateSetGlobalIDs(TextView fieldName);
  /// The base, "GlobalID" when it is empty, or the first of it with "_1", "_2" ... that the
  /// class's fields do not have.
  HRESULT GetGlobalIDFieldName(TextView baseName, BSTR* name);
  /// Whether the field is a key of a relationship class of the class, by its column name.
  HRESULT IsRelationshipKeyField(TextView fieldName, VARIANT_BOOL* isKey);
  /// Inserts into `target`, with their ids, the rows of `ids` as they were before the session,
  /// passing over those that `target` has already.
  HRESULT CopyOriginalRows(ITable* target, IEditSessionChanges* changes,
                           const std::vector<int32_t>& fieldMap, IFIDSet* ids);
  /// Copies the originals of `ids` into the table of original rows, which it opens or makes.
  HRESULT LogOriginalsOf(IEditSessionChanges* changes, IFIDSet* ids);
  /// Inserts a copy of each row of `source` with its id.
  static HRESULT CopyRows(ICursor* insertCursor, ICursor* source, IRow* buffer,
                          const std::vector<int32_t>& fieldMap, int32_t oidIndex,
                          int32_t globalIdIndex);

  // ---- Attribute rules: rules/attribute_rule_set.cpp, attribute_rule_edits.cpp,
  // rule_evaluation.cpp

  /// Rule order: type, immediate before batch, evaluation order, name without regard to case, id.
  static bool CompareAttributeRules(IGPAttributeRule* a, IGPAttributeRule* b);
  HRESULT InstantiateAttributeRules(IFeatureWorkspace* workspace);
  HRESULT DeleteAttributeRuleEx(TextView name);
  /// `rule` is a separate object that carries the name of the held rule it replaces.
  HRESULT AlterAttributeRuleEx(IGPAttributeRule* rule);
  HRESULT ReorderAttributeRuleEx(TextView name, int32_t evaluationOrder);
  HRESULT EnableDisableAttributeRuleEx(TextView name, VARIANT_BOOL enable);
  /// The calculation rules, then the constraint rules. `skipExcluded` passes over the rules that
  /// are excluded from evaluation by clients.
  HRESULT EvaluateAttributeRules(IRow* row, qeltAttributeRuleTriggeringEvent event,
                                 bool skipExcluded);
  /// The immediate rules of one type that the event triggers, each at most once for a row that
  /// keeps markers. A failure refuses the edit.
  HRESULT EvaluateAttributeRulesByType(IRow* row, qeltAttributeRuleTriggeringEvent event,
                                       qeltAttributeRuleType type, bool skipExcluded);
  /// The same, for a caller that has just found enabled immediate rules of the type.
  HRESULT RunAttributeRulesOfType(IRow* row, qeltAttributeRuleTriggeringEvent event,
                                  qeltAttributeRuleType type, bool skipExcluded);

  // ---- Notifications: editing/notifications.cpp

  /// Each row of the set; members that are not rows are passed over. `added`, when given, receives
  /// the rows that this call put there, so that a set write takes out only its own entries: one
  /// inside another of the same class must leave the outer write's rows in place. On failure
  /// `added` still holds what was added.
  HRESULT AddToChangeSet(ISet* rows, std::vector<IRowPtr>* added = nullptr);
  HRESULT RemoveFromChangeSet(ISet* rows);
  HRESULT RemoveFromChangeSet(const std::vector<IRowPtr>& rows);
  HRESULT SendDeleteNotifications(IObject* object);
  /// The rows of an attributed relationship class.
  HRESULT SendCreateNotifications(IRelationship* relationship);
  HRESULT SendChangeNotifications(IRelationship* relationship);
  HRESULT SendDeleteNotifications(IRelationship* relationship);
  HRESULT SendSetTransformNotifications(ISet* objects, ITransformation* transformation);
  /// Tells the extension and the listeners that each object of the set changed.
  HRESULT FireOnChangeEvents(ISet* objects);
  /// Messages the objects related to `object` through the relationship classes whose messages go
  /// away from this class, skipping those that the running cascade has reached.
  HRESULT NotifyObjectsRelatedToObject(IObject* object, bool create, bool move, bool rotate,
                                       bool transform, ILine* moveVector, IPoint* origin,
                                       double angle, ITransformation* transformation);
  /// The same for a set that moved, rotated or was transformed; E_FAIL for any other edit.
  HRESULT NotifyObjectsRelatedToObjectSet(ISet* objects, bool create, bool move, bool rotate,
                                          bool transform, ILine* moveVector, IPoint* origin,
                                          double angle, ITransformation* transformation);
  HRESULT NotifyObjectsRelatedToChangedObjectSet(ISet* objects);
  /// A new set of the members that are rows of this class; with `remove`, they leave `rows`.
  HRESULT ExtractRowsForThisClass(ISet* rows, ISet** ownRows, bool remove);
  /// Whether the creation message is kept from a related class's extension.
  bool WithholdsCreationFrom(IUnknown* extension) const;

  // ---- Edits of sets: editing/set_operations.cpp

  /// Deletes the parts of the rows through each composite relationship class, skipping rows that
  /// the outermost deletion is already taking away.
  HRESULT DeletePartObjects(ISet* rows);
  /// `destinationFlag` lets a relationship class leave the foreign keys that the rows hold.
  HRESULT DeleteRelationships(ISet* rows, VARIANT_BOOL destinationFlag);

  // ---- The interfaces ---------------------------------------------------------------------------
  // Each names the files, beside this one, that define its operations.

  HRESULT InternalQueryInterface(const GUID& iid, void** object) override;
  uint32_t InternalAddRef() override;
  uint32_t InternalRelease() override;
  /// The rest of a release that leaves `left` references to a class outside a feature dataset that
  /// is in update mode or whose spatial cache holds features; answers the count it is left with.
  /// Out of line, so that every other release stays a few instructions.
  [[gnu::noinline]] uint32_t ReleaseWhileItsOwnRowsMayHoldIt(uint32_t left);
  /// Empties the spatial cache, whose features alone hold the class, and answers the count that
  /// the class is left with.
  uint32_t LetGoOfCachedFeatures();
  /// Whether the class is in update mode outside an edit session, and has rows that wait to be
  /// written that no write is busy with.
  bool KeepsUpdatesPending() const;
  /// Whether the `left` references to a class in update mode outside an edit session are all held
  /// by the rows that wait to be written and the features of its full spatial cache.
  bool IsHeldOnlyByItsPendingRows(uint32_t left);
  /// Writes the pending rows, which alone hold the class with its cached features, so that they let
  /// go of it; answers what the release of the reference being released answers.
  uint32_t WritePendingRowsOfClassLetGo();
  /// Writes the rows that wait in update mode, of a class that nobody else holds. What it fails to
  /// write it drops, as a failed `StopUpdating` does, and keeps to tell; the failure is answered.
  /// The thread's error information is left as it was.
  HRESULT WriteUpdatesOfClassLetGo();
  /// Drops the rows that waited in update mode, whose write on a release failed, and keeps the
  /// failure for the next `FlushUpdates` or `StopUpdating` to tell.
  void KeepUpdatesDroppedOnRelease(HRESULT failure);
  /// Drops the rows that wait unwritten, after their write failed, and the features of the spatial
  /// cache with them.
  void DropPendingUpdates();
  /// The failure of a write on a release that dropped rows, chained, or S_OK when none failed.
  HRESULT TellUpdatesDropped(const ClassEditState::DroppedUpdates& dropped) const;
  /// The first part of `FlushUpdates`: writes the rows that wait in update mode, unless a write
  /// that may still be refused would take them back.
  HRESULT WritePendingUpdates();
  /// The last part of `FlushUpdates`, once what waits is written: tells, once, what a write on an
  /// earlier release dropped.
  HRESULT TellUpdatesDroppedOnRelease();
  String UpdatesDroppedText(size_t changes) const;
  /// A member of a feature dataset that neither updates nor holds a full cache tells the dataset,
  /// which then asks it nothing at its releases.
  void TellDatasetIfItKeepsNoRows();

  // IClass: opening/field_cache.cpp, schema/class_extensions.cpp
  HRESULT FindField(TextView name, int32_t* index) override;
  HRESULT get_Fields(IFields** fields) override;
  HRESULT get_HasOID(VARIANT_BOOL* hasOid) override;
  HRESULT get_OIDFieldName(BSTR* name) override;
  HRESULT get_CLSID(IUID** classId) override;
  HRESULT get_EXTCLSID(IUID** classId) override;
  HRESULT get_Extension(IUnknown** extension) override;
  HRESULT get_ExtensionProperties(IPropertySet** properties) override;

  // ITable: editing/row_fetching.cpp, editing/searched_updates.cpp, editing/cursors.cpp
  HRESULT CreateRow(IRow** row) override;
  HRESULT GetRow(int64_t oid, IRow** row) override;
  HRESULT GetRows(const VARIANT& oids, VARIANT_BOOL recycling, ICursor** cursor) override;
  HRESULT UpdateSearchedRows(IQueryFilter* filter, IRowBuffer* buffer) override;
  HRESULT RowCount(IQueryFilter* filter, int64_t* count) override;
  HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override;
  HRESULT Update(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override;
  HRESULT Insert(VARIANT_BOOL useBuffering, ICursor** cursor) override;
  HRESULT Select(IQueryFilter* filter, qeltSelectionType type, qeltSelectionOption option,
                 IWorkspace* container, ISelectionSet** selection) override;

  // IObjectClass: fdb_class.cpp, schema/relationship_lists.cpp, schema/aliases.cpp
  HRESULT get_ObjectClassID(int32_t* id) override;
  HRESULT get_RelationshipClasses(qeltRelRole role,
                                  IEnumRelationshipClass** relationshipClasses) override;
  HRESULT get_AliasName(BSTR* alias) override;

  // IFeatureClass: schema/spatial_properties.cpp, opening/field_cache.cpp, fdb_class.cpp,
  // editing/row_fetching.cpp, editing/cursors.cpp
  HRESULT get_ShapeType(qeltGeometryType* type) override;
  HRESULT get_FeatureType(qeltFeatureType* type) override;
  HRESULT get_ShapeFieldName(BSTR* name) override;
  HRESULT get_AreaField(IField** field) override;
  HRESULT get_LengthField(IField** field) override;
  HRESULT get_FeatureDataset(IFeatureDataset** dataset) override;
  HRESULT get_FeatureClassID(int32_t* id) override;
  HRESULT CreateFeature(IFeature** feature) override;
  HRESULT GetFeature(int64_t oid, IFeature** feature) override;
  HRESULT GetFeatures(const VARIANT& oids, VARIANT_BOOL recycling,
                      IFeatureCursor** cursor) override;
  HRESULT CreateFeatureBuffer(IFeatureBuffer** buffer) override;
  HRESULT FeatureCount(IQueryFilter* filter, int64_t* count) override;
  HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, IFeatureCursor** cursor) override;
  HRESULT Update(IQueryFilter* filter, VARIANT_BOOL recycling, IFeatureCursor** cursor) override;
  HRESULT Insert(VARIANT_BOOL useBuffering, IFeatureCursor** cursor) override;

  // INetworkClass: schema/membership.cpp
  HRESULT get_GeometricNetwork(IGeometricNetwork** network) override;
  HRESULT get_FieldToWeightMapping(int32_t fieldIndex, int32_t* weightId) override;
  HRESULT get_NetworkAncillaryRole(qeltNetworkClassAncillaryRole* role) override;

  // IDataset: fdb_class.cpp, schema/deletion.cpp, schema/renaming.cpp
  HRESULT get_Name(BSTR* name) override;
  HRESULT get_Type(qeltDatasetType* type) override;
  HRESULT get_Subsets(IEnumDataset** datasets) override;
  HRESULT get_PropertySet(IPropertySet** properties) override;
  HRESULT Delete() override;
  HRESULT Rename(TextView name) override;

  // IDatasetImpl: schema/deletion.cpp, fdb_class.cpp, editing/edit_state.cpp,
  // schema/registration.cpp, opening/field_cache.cpp
  HRESULT DeleteMetadata() override;
  HRESULT get_IsDeleted(VARIANT_BOOL* deleted) override;
  HRESULT DatabaseStateChanged() override;
  HRESULT get_ID(int32_t* id) override;
  HRESULT DeleteInMemoryInstance() override;
  HRESULT get_CatalogID(GUID* id) override;
  HRESULT put_CatalogID(const GUID& id) override;
  HRESULT get_CatalogDefinition(IDataElement** definition) override;
  HRESULT put_CatalogDefinition(IDataElement* definition) override;
  HRESULT get_HasOID64(VARIANT_BOOL* hasOid64) override;

  // IClassImpl: opening/field_cache.cpp, opening/field_lookup.cpp
  HRESULT get_OIDFieldIndex(int32_t* index) override;
  HRESULT get_GlobalIDFieldIndex(int32_t* index) override;
  HRESULT put_OIDFieldName(TextView name) override;
  HRESULT FindFieldIgnoringQualification(TextView name, int32_t* index) override;
  HRESULT FindFieldEx(TextView name, int32_t* index) override;

  // ITableImpl: editing/row_fetching.cpp, editing/batch_writes.cpp, editing/searched_updates.cpp,
  // editing/cursors.cpp, editing/row_writes.cpp, editing/pending_changes.cpp,
  // schema/editor_tracking.cpp, editing/cursor_registry.cpp, opening/capabilities.cpp,
  // schema/membership.cpp
  HRESULT CreateRowBasic(IRow** row) override;
  HRESULT GetRowBasic(int64_t oid, IRow** row) override;
  HRESULT WriteRowBasic(IRow* row) override;
  HRESULT WriteRowsBasic(ISet* rows) override;
  HRESULT RemoveRowBasic(IRow* row) override;
  HRESULT RemoveRowsBasic(ISet* rows) override;
  HRESULT UpdateSearchedRowsBasic(IQueryFilter* filter, IRowBuffer* buffer) override;
  HRESULT InsertBasicWithOID(VARIANT_BOOL useBuffering, ICursor** cursor) override;
  HRESULT EmptyErrorLog() override;
  HRESULT ImportEditHasErrors(VARIANT_BOOL* hasErrors) override;
  HRESULT ImportEditErrorNext(int64_t* oid, HRESULT* error) override;
  HRESULT GetRow(const GUID& globalId, IRow** row) override;
  HRESULT RemoveFromDeletedList(int64_t oid) override;
  HRESULT SetEditorTrackingValues(IRow* row, VARIANT_BOOL isNew) override;
  HRESULT AddCursor(ICursorImpl* cursor) override;
  HRESULT RemoveCursor(ICursorImpl* cursor) override;
  HRESULT InvalidateCursors(qeltCursorValidationState state) override;
  HRESULT get_QueryDef(IQueryDef** queryDef) override;
  HRESULT putref_QueryDef(IQueryDef* queryDef) override;
  HRESULT get_ExternClientEditable(VARIANT_BOOL* editable) override;
  HRESULT put_ExternClientEditable(VARIANT_BOOL editable) override;
  HRESULT get_NetworkSourceID(int32_t* id) override;
  HRESULT put_NetworkSourceID(int32_t id) override;
  HRESULT get_ControllerDatasetType(qeltDatasetType* type) override;
  HRESULT put_ControllerDatasetType(qeltDatasetType type) override;
  HRESULT get_SecondaryControllerDatasetType(qeltDatasetType* type) override;
  HRESULT put_SecondaryControllerDatasetType(qeltDatasetType type) override;

  // ITableWrite: editing/row_writes.cpp, editing/cursors.cpp, editing/set_operations.cpp
  HRESULT WriteRow(IRow* row) override;
  HRESULT WriteRows(ISet* rows) override;
  HRESULT RemoveRow(IRow* row) override;
  HRESULT RemoveRows(ISet* rows) override;
  HRESULT UpdateRows(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override;
  HRESULT InsertRows(VARIANT_BOOL useBuffering, ICursor** cursor) override;
  HRESULT DeleteRows(ISet* rows) override;

  // ITableWrite2: editing/set_operations.cpp
  HRESULT RemoveDeletedRows(ISet* rows) override;
  HRESULT WriteMovedRows(ISet* features, ILine* moveVector) override;
  HRESULT WriteRotatedRows(ISet* features, IPoint* origin, double angle) override;
  HRESULT WriteChangedRows(ISet* rows) override;

  // ITableWriteImpl: editing/row_writes.cpp, editing/cursors.cpp, editing/searched_updates.cpp
  HRESULT CheckEditState() override;
  HRESULT WriteRowEx(IRow* row) override;
  HRESULT WriteRowsEx(ISet* rows) override;
  HRESULT RemoveRowEx(IRow* row) override;
  HRESULT RemoveRowsEx(ISet* rows) override;
  HRESULT UpdateRowsEx(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override;
  HRESULT InsertRowsEx(VARIANT_BOOL useBuffering, ICursor** cursor) override;
  HRESULT LogOriginalUpdatedRows() override;
  HRESULT get_MayKeepWritesPending(VARIANT_BOOL* pending) override;

  // IBufferedRowCreation: editing/notifications.cpp
  HRESULT get_CanInsertFromBuffer(IRowBuffer* buffer, VARIANT_BOOL* can) override;

  // ITableRowNotifImpl: editing/notifications.cpp
  HRESULT SendCreateNotifications(IRow* row) override;
  HRESULT SendChangeNotifications(IRow* row) override;
  HRESULT SendDeleteNotifications(IRow* row) override;
  HRESULT AddToChangeSet(IRow* row) override;
  HRESULT RemoveFromChangeSet(IRow* row) override;

  // IClassObjectPoolImpl: editing/object_pool.cpp
  HRESULT CreateObjectSetInObjectPool(IObjectCache** set) override;
  HRESULT MergeObjectSetIntoObjectPool(IObjectCache* set) override;
  HRESULT AddToObjectPool(IRow* row) override;
  HRESULT RemoveFromObjectPool(IRow* row) override;
  HRESULT ForgetDyingRow(IRow* row) override;
  HRESULT FindInObjectPool(int64_t oid, IRow** row) override;
  HRESULT FindInObjectPoolIgnoringObjectSet(IObjectCache* skip, int64_t oid, IRow** row) override;

  // IDatasetEdit: editing/edit_state.cpp
  HRESULT IsBeingEdited(VARIANT_BOOL* editing) override;

  // IDatasetEditImpl: editing/edit_state.cpp
  HRESULT StartEditing(VARIANT_BOOL withUndoRedo) override;
  HRESULT StopEditing(VARIANT_BOOL saveEdits) override;
  HRESULT FlushEdits() override;
  HRESULT StartEditOperation() override;
  HRESULT StopEditOperation_FlushChanges() override;
  HRESULT StopEditOperation() override;
  HRESULT AbortEditOperation() override;
  HRESULT HasUndos(VARIANT_BOOL* hasUndos) override;
  HRESULT UndoEditOperation() override;
  HRESULT HasRedos(VARIANT_BOOL* hasRedos) override;
  HRESULT RedoEditOperation() override;
  HRESULT DisableUndoRedo() override;
  HRESULT EnableUndoRedo() override;

  // ITableUpdate: editing/update_mode.cpp
  HRESULT StartUpdating() override;
  HRESULT IsBeingUpdated(VARIANT_BOOL* updating) override;
  HRESULT FlushUpdates() override;
  HRESULT StopUpdating() override;

  // IInternalCursorEventsManager: editing/cursor_events.cpp
  HRESULT FireOnCursorStart() override;
  HRESULT FireOnCursorEnd() override;
  HRESULT FireOnCursorFlush() override;
  HRESULT FireOnCursorInsert(IRowBuffer* buffer, int64_t oid) override;
  HRESULT FireOnCursorDelete(IEnvelope* envelope, int64_t oid) override;
  HRESULT FireOnCursorUpdate(IRowBuffer* buffer, int64_t oid) override;
  HRESULT FireOnPreCursorInsert(IRowBuffer* buffer, int64_t oid) override;
  HRESULT FireOnPreCursorDelete(IEnvelope* envelope, int64_t oid) override;
  HRESULT FireOnPreCursorUpdate(IRowBuffer* buffer, int64_t oid) override;

  // ISubtypes: rules/subtypes.cpp, rules/default_values.cpp, rules/field_domains.cpp,
  // rules/subtype_edits.cpp
  HRESULT get_HasSubtype(VARIANT_BOOL* hasSubtype) override;
  HRESULT get_DefaultSubtypeCode(int32_t* code) override;
  HRESULT put_DefaultSubtypeCode(int32_t code) override;
  HRESULT get_DefaultValue(int32_t code, TextView fieldName, VARIANT* value) override;
  HRESULT put_DefaultValue(int32_t code, TextView fieldName, const VARIANT& value) override;
  HRESULT get_Domain(int32_t code, TextView fieldName, IDomain** domain) override;
  HRESULT putref_Domain(int32_t code, TextView fieldName, IDomain* domain) override;
  HRESULT get_SubtypeFieldName(BSTR* name) override;
  HRESULT put_SubtypeFieldName(TextView name) override;
  HRESULT get_SubtypeFieldIndex(int32_t* index) override;
  HRESULT get_SubtypeName(int32_t code, BSTR* name) override;
  HRESULT get_Subtypes(IEnumSubtype** subtypes) override;
  HRESULT AddSubtype(int32_t code, TextView name) override;
  HRESULT DeleteSubtype(int32_t code) override;

  // IFeatureClassImpl: opening/field_cache.cpp, schema/spatial_properties.cpp,
  // schema/spatial_reference_edits.cpp, schema/projection_hints.cpp, editing/row_fetching.cpp
  HRESULT get_ShapeFieldIndex(int32_t* index) override;
  HRESULT get_AreaFieldIndex(int32_t* index) override;
  HRESULT get_LengthFieldIndex(int32_t* index) override;
  HRESULT get_HasZs(VARIANT_BOOL* hasZs) override;
  HRESULT get_HasMs(VARIANT_BOOL* hasMs) override;
  HRESULT ExpandExtent(IEnvelope* envelope) override;
  HRESULT ChangeFeatureType(IUID* instanceClassId, qeltFeatureType type) override;
  HRESULT AlterSpatialReferenceVars(ISpatialReference* spatialReference) override;
  HRESULT GetProjectionHintInfo(ISpatialReference* source, ISpatialReference* target,
                                qeltTransformDirection* direction, ITransformation** transformation,
                                int32_t* hint) override;
  HRESULT GetFeature(const GUID& globalId, IFeature** feature) override;

  // IFeatureClassImpl3: schema/spatial_reference_edits.cpp, schema/spatial_properties.cpp,
  // schema/projection_hints.cpp, schema/class_extensions.cpp, opening/class_metadata.cpp
  HRESULT AlterSpatialReferenceEx(ISpatialReference* spatialReference) override;
  HRESULT AlterExtent(IEnvelope* extent) override;
  HRESULT UpdateProjectionHintInfo(ISpatialReference* source, ISpatialReference* target) override;
  HRESULT RereadExtensionProperties(IPropertySet** properties) override;
  HRESULT get_SplitModel(qeltSplitModel* model) override;
  HRESULT put_SplitModel(qeltSplitModel model) override;
  HRESULT get_IsValidateErrorClass(VARIANT_BOOL* isErrorClass) override;
  HRESULT put_IsValidateErrorClass(VARIANT_BOOL isErrorClass) override;

  // IClassEx: opening/field_cache.cpp
  HRESULT get_HasGlobalID(VARIANT_BOOL* hasGlobalId) override;
  HRESULT get_GlobalIDFieldName(BSTR* name) override;

  // ITableCapabilities: opening/capabilities.cpp
  HRESULT get_CanSelect(VARIANT_BOOL* canSelect) override;

  // ITableUtil: editing/row_fetching.cpp
  HRESULT GetRow(int64_t oid, ISpatialReference* spatialReference, IRow** row) override;
  HRESULT GetRows(const VARIANT& oids, VARIANT_BOOL recycling, ISpatialReference* spatialReference,
                  ICursor** cursor) override;

  // ITableWriteExImpl: editing/set_operations.cpp
  HRESULT WriteTransformedRows(ISet* features, ITransformation* transformation) override;

  // ITableNotifImpl: editing/notifications.cpp
  HRESULT SendCreateNotifications(IObject* object) override;
  HRESULT SendChangeNotifications(IObject* object) override;
  HRESULT SendMoveNotifications(IObject* object, ILine* moveVector) override;
  HRESULT SendRotateNotifications(IObject* object, IPoint* origin, double angle) override;
  HRESULT SendSetChangeNotifications(ISet* objects) override;
  HRESULT SendSetMoveNotifications(ISet* objects, ILine* moveVector) override;
  HRESULT SendSetRotateNotifications(ISet* objects, IPoint* origin, double angle) override;

  // IDatasetEditInfo: editing/edit_state.cpp
  HRESULT get_CanUndo(VARIANT_BOOL* canUndo) override;
  HRESULT get_CanRedo(VARIANT_BOOL* canRedo) override;

  // IDatasetEditEx: editing/edit_state.cpp
  HRESULT IsBeingEdited(VARIANT_BOOL* editing, HRESULT* reasonNotEditable) override;

  // IDatasetEditExImpl: editing/edit_state.cpp
  HRESULT put_ReasonNotEditable(HRESULT reason) override;

  // ILastUndoRedoInfo: editing/edit_state.cpp
  HRESULT GetUndoRedoInfoActive(VARIANT_BOOL* active) override;
  HRESULT GetDeleteCount(int64_t* count) override;
  HRESULT GetDeleteOIDS(int64_t count, int64_t* oids) override;
  HRESULT GetUpdateCount(int64_t* count) override;
  HRESULT GetUpdateOIDS(int64_t count, int64_t* oids) override;

  // IEditSessionChanges: editing/session_changes.cpp
  HRESULT GetChangedRowsFIDs(qeltEditDataChangesType type, VARIANT_BOOL inserts,
                             VARIANT_BOOL updates, VARIANT_BOOL deletes,
                             IPropertySet** idSets) override;
  HRESULT get_HasChanges(qeltEditDataChangesType type, VARIANT_BOOL* hasChanges) override;
  HRESULT GetReadonlyBaseTableRow(int64_t oid, ICursor** cursor, IRow** row) override;
  HRESULT SearchBaseTableUnPooled(IQueryFilter* filter, VARIANT_BOOL recycling,
                                  ICursor** cursor) override;

  // IEditorTrackingImpl: schema/editor_tracking.cpp
  HRESULT get_IsEditorTrackingEnabled(VARIANT_BOOL* enabled) override;
  HRESULT CacheEditorTrackingInfo() override;
  HRESULT SetCachedEditorTrackingValues(IRow* row, VARIANT_BOOL isNew) override;

  // ICachedClassImpl: editing/cursors.cpp, editing/spatial_cache.cpp
  HRESULT SearchDatabase(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override;
  HRESULT get_CacheIsFull(VARIANT_BOOL* full) override;
  HRESULT AddNewRowsToCache(const VARIANT& oids) override;
  HRESULT AddFeature(IFeature* feature) override;
  HRESULT UpdateFeature(IFeature* feature) override;
  HRESULT DeleteFeature(IFeature* feature) override;

  // ISpatialCacheManagerImpl: editing/spatial_cache.cpp
  HRESULT FillCache(IEnvelope* extent, ITrackCancel* trackCancel) override;
  HRESULT EmptyCache() override;
  HRESULT SuspendCache() override;
  HRESULT ResumeCache() override;

  // IObjectClassInfo: opening/capabilities.cpp
  HRESULT CanBypassStoreMethod(VARIANT_BOOL* canBypass) override;

  // IObjectClassInfo2: opening/capabilities.cpp
  HRESULT CanBypassEditSession(VARIANT_BOOL* canBypass) override;

  // IObjectClassInfoImpl: opening/capabilities.cpp
  HRESULT SetBypassStoreMethod(VARIANT_BOOL canBypass) override;

  // IObjectClassImpl: schema/relationship_lists.cpp
  HRESULT AddRelationshipClass(qeltRelRole role, IRelationshipClass* relationshipClass) override;
  HRESULT get_RelationshipClassCount(qeltRelRole role, int32_t* count) override;
  HRESULT get_RelationshipClass(qeltRelRole role, int32_t index,
                                IRelationshipClass** relationshipClass) override;
  // opening/capabilities.cpp
  HRESULT RelationshipClassAltered(IRelationshipClass* relationshipClass) override;

  // IObjectClassRecordInfo: opening/class_record.cpp
  HRESULT get_ObjectClassRecord(IObjectClassRecord** record) override;

  // IModelInfo: schema/aliases.cpp
  HRESULT get_ModelName(BSTR* name) override;
  HRESULT put_ModelName(TextView name) override;

  // IGeoDataset: schema/spatial_properties.cpp
  HRESULT get_SpatialReference(ISpatialReference** spatialReference) override;
  HRESULT get_Extent(IEnvelope** extent) override;

  // IGeoDatasetSchemaEdit: schema/spatial_reference_edits.cpp
  HRESULT AlterSpatialReference(ISpatialReference* spatialReference) override;

  // IGeoDatasetSchemaEdit2: schema/spatial_properties.cpp, schema/spatial_reference_edits.cpp
  HRESULT get_CanAlterGeodataXform(VARIANT_BOOL* canAlter) override;
  HRESULT AlterGeodataXform(IUnknown* transform) override;
  HRESULT AlterResolution(double xyResolution, double zResolution, double mResolution) override;
  HRESULT ConstructResolutions(ISpatialReference* spatialReference, int32_t count,
                               int32_t* actualCount, IDoubleArray** xyResolutions,
                               IDoubleArray** zResolutions, IDoubleArray** mResolutions) override;

  // IFeatureClassUtil: editing/row_fetching.cpp
  HRESULT GetFeature(int64_t oid, ISpatialReference* spatialReference, IFeature** feature) override;
  HRESULT GetFeatures(const VARIANT& oids, VARIANT_BOOL recycling,
                      ISpatialReference* spatialReference, IFeatureCursor** cursor) override;

  // IFeatureClassWrite: editing/row_writes.cpp
  HRESULT WriteFeature(IFeature* feature) override;
  HRESULT WriteFeatures(ISet* features) override;
  HRESULT RemoveFeature(IFeature* feature) override;
  HRESULT RemoveFeatures(ISet* features) override;

  // IFeatureClassImpl2: opening/capabilities.cpp
  HRESULT get_RequiresHighIsolationEditSession(VARIANT_BOOL* required) override;
  HRESULT put_RequiresHighIsolationEditSession(VARIANT_BOOL required) override;
  HRESULT get_ExternClientSelectable(VARIANT_BOOL* selectable) override;
  HRESULT put_ExternClientSelectable(VARIANT_BOOL selectable) override;
  HRESULT get_EditingSupervisedByDatasetComponent(VARIANT_BOOL* supervised) override;
  HRESULT put_EditingSupervisedByDatasetComponent(VARIANT_BOOL supervised) override;

  // IFeatureClassDrawImpl: schema/spatial_properties.cpp
  HRESULT get_InvalidArea(IInvalidArea** area) override;
  HRESULT putref_InvalidArea(IInvalidArea* area) override;

  // IFeatureClassManage: schema/spatial_properties.cpp
  HRESULT UpdateExtent() override;

  // IFeatureClassSpatialIndex: schema/fields_and_indexes.cpp
  HRESULT RecreateSpatialIndex(TextView name, double gridSize1, double gridSize2,
                               double gridSize3) override;
  HRESULT DeleteSpatialIndex() override;
  HRESULT FindSpatialIndex(IIndex** index) override;

  // INetworkClassImpl: schema/membership.cpp
  HRESULT AddFieldToWeightMapping(int32_t weightId, TextView fieldName) override;
  HRESULT putref_GeometricNetwork(IGeometricNetwork* network) override;
  HRESULT put_NetworkAncillaryRole(qeltNetworkClassAncillaryRole role) override;
  HRESULT get_WeightFieldCount(int32_t* count) override;
  HRESULT GetAncillaryRoleFieldInfo(int32_t* fieldIndex, BSTR* fieldName) override;
  HRESULT GetEnabledFieldInfo(int32_t* fieldIndex, BSTR* fieldName) override;
  HRESULT GetWeightFieldInfo(int32_t position, int32_t* fieldIndex, int32_t* weightId) override;
  HRESULT get_NetworkID(int32_t* id) override;
  HRESULT AddToRebuildFeatureSet(int64_t oid) override;
  HRESULT get_RebuildFeatureSet(IFIDSet** ids) override;

  // ITopologyClass: schema/membership.cpp
  HRESULT get_Topology(ITopology** topology) override;
  HRESULT get_IsInTopology(VARIANT_BOOL* inTopology) override;
  HRESULT get_Weight(double* weight) override;
  HRESULT get_XYRank(int32_t* rank) override;
  HRESULT get_ZRank(int32_t* rank) override;
  HRESULT get_EventNotificationOnValidate(VARIANT_BOOL* notifies) override;

  // ITopologyClassImpl: schema/membership.cpp
  HRESULT putref_Topology(ITopology* topology) override;
  HRESULT get_TopologyID(int32_t* id) override;
  HRESULT put_TopologyID(int32_t id) override;
  HRESULT put_Weight(double weight) override;
  HRESULT put_XYRank(int32_t rank) override;
  HRESULT put_ZRank(int32_t rank) override;
  HRESULT put_EventNotificationOnAnalyze(VARIANT_BOOL notifies) override;
  HRESULT ElevateToTopologyClass() override;
  HRESULT WriteUpdatedRows(ISet* rows) override;
  HRESULT get_IsDirtyAreaClass(VARIANT_BOOL* isDirtyAreaClass) override;
  HRESULT put_IsDirtyAreaClass(VARIANT_BOOL isDirtyAreaClass) override;
  HRESULT get_IsTopologyErrorClass(VARIANT_BOOL* isErrorClass) override;
  HRESULT put_IsTopologyErrorClass(VARIANT_BOOL isErrorClass) override;

  // IClassSchemaEdit: schema/registration.cpp, schema/class_extensions.cpp, schema/aliases.cpp,
  // rules/default_values.cpp, rules/field_domains.cpp
  HRESULT RegisterAsObjectClass(TextView oidFieldName, TextView configKeyword,
                                int32_t* classId) override;
  HRESULT AlterInstanceCLSID(IUID* classId) override;
  HRESULT AlterClassExtensionCLSID(IUID* classId, IPropertySet* properties) override;
  HRESULT AlterAliasName(TextView alias) override;
  HRESULT AlterModelName(TextView modelName) override;
  HRESULT AlterFieldAliasName(TextView fieldName, TextView alias) override;
  HRESULT AlterFieldModelName(TextView fieldName, TextView modelName) override;
  HRESULT AlterDefaultValue(TextView fieldName, const VARIANT& value) override;
  HRESULT AlterDomain(TextView fieldName, IDomain* domain) override;

  // IClassSchemaEdit2: schema/class_extensions.cpp
  HRESULT AlterClassExtensionProperties(IPropertySet* properties) override;

  // IClassSchemaEdit4: schema/editor_tracking.cpp
  HRESULT put_CreatorFieldName(TextView fieldName) override;
  HRESULT put_CreatedAtFieldName(TextView fieldName) override;
  HRESULT put_EditorFieldName(TextView fieldName) override;
  HRESULT put_EditedAtFieldName(TextView fieldName) override;
  HRESULT put_IsTimeInUTC(VARIANT_BOOL inUtc) override;

  // IClassSchemaEdit5: schema/registration.cpp
  HRESULT RegisterWithVornast(TextView oidFieldName, TextView shapeFieldName,
                              qeltGeometryType shapeType, ISpatialReference* spatialReference,
                              IEnvelope* extent, TextView configKeyword, int32_t* classId) override;

  // IClassSchemaEditImpl: schema/editor_tracking.cpp, schema/field_alteration.cpp
  HRESULT SetEditorTrackingProperty(qeltEditorTrackingProperty property, const VARIANT& value,
                                    VARIANT_BOOL persistWhenChanged,
                                    VARIANT_BOOL alwaysPersist) override;
  HRESULT AlterFieldEditable(TextView fieldName, VARIANT_BOOL editable) override;
  HRESULT AlterFieldRequired(TextView fieldName, VARIANT_BOOL required) override;
  HRESULT MigrateDateFieldToHighPrecision(TextView fieldName) override;

  // IOIDColumnRegistration: fdb_class.cpp
  HRESULT RegisterOIDColumn(TextView columnName, TextView configKeyword) override;
  HRESULT UnregisterOIDColumn(TextView columnName) override;

  // IActivationExtensions: schema/class_extensions.cpp
  HRESULT AddActivationExtension(const GUID& classId) override;
  HRESULT RemoveActivationExtension(const GUID& classId) override;
  HRESULT HasActivationExtension(const GUID& classId, VARIANT_BOOL* has) override;
  HRESULT GetActivationExtensions(IStringArray** classIds) override;

  // IDatasetDataElementCpp: schema/registration.cpp
  ComPtr<IDataElement> GetDefinitionForRead() override;
  HRESULT MutateCatalogDefinition(const std::function<HRESULT(IDataElement*)>& mutate) override;

  // ISchemaLock: schema/schema_locks.cpp
  HRESULT ChangeSchemaLock(qeltSchemaLock lock) override;
  HRESULT GetCurrentSchemaLocks(IEnumSchemaLockInfo** locks) override;

  // ISchemaLockImpl: schema/schema_locks.cpp
  HRESULT AcquireDBSchemaLock(qeltSchemaLock lock) override;
  HRESULT FreeDBSchemaLock() override;
  HRESULT ChangeDBSchemaLock(qeltSchemaLock lock) override;
  HRESULT GetCurrentDBSchemaLocks(IEnumSchemaLockInfo** locks) override;

  // IMetadata: schema/user_metadata.cpp
  HRESULT get_Metadata(IPropertySet** metadata) override;
  HRESULT put_Metadata(IPropertySet* metadata) override;
  HRESULT Synchronize(qeltMetadataSyncAction action, int32_t interval) override;

  // IMetadataEdit: schema/user_metadata.cpp
  HRESULT get_CanEditMetadata(VARIANT_BOOL* can) override;

  // INativeTypeInfo: schema/user_metadata.cpp
  HRESULT get_NativeType(INativeType** type) override;

  // ITableAttachments: schema/attachments.cpp
  HRESULT get_HasAttachments(VARIANT_BOOL* hasAttachments) override;
  HRESULT get_AttachmentManager(IAttachmentManager** manager) override;
  HRESULT AddAttachments() override;
  HRESULT DeleteAttachments() override;

  // ITableAttachmentsImpl: schema/attachments.cpp
  HRESULT UpgradeAttachments() override;

  // ITableAttachmentCpp: schema/attachments.cpp
  HRESULT DowngradeAttachments() override;

  // IAttachmentsTableImpl: schema/attachments.cpp
  HRESULT UpgradeAttachmentsTableDefinition() override;
  HRESULT DowngradeAttachmentsTableDefinition() override;

  // IValidation: rules/validation.cpp
  HRESULT get_Rules(IEnumRule** rules) override;
  HRESULT get_RulesByField(TextView fieldName, IEnumRule** rules) override;
  HRESULT get_RulesBySubtypeCode(int32_t code, IEnumRule** rules) override;
  HRESULT AddRule(IRule* rule) override;
  HRESULT DeleteRule(IRule* rule) override;
  HRESULT Validate(IQueryFilter* filter, IWorkspace* errorWorkspace,
                   ISelectionSet** invalid) override;
  HRESULT ValidateSelection(ISelectionSet* selection, IWorkspace* errorWorkspace,
                            ISelectionSet** invalid) override;
  HRESULT ValidateSet(ISet* rows, ISet** invalid) override;

  // IValidation2: rules/validation.cpp
  HRESULT AlterRule(IRule* rule) override;

  // IValidationImpl: rules/validation.cpp
  HRESULT Init(IWorkspace* workspace, ITable* table, int32_t classId) override;
  HRESULT AddPhantomAttributeRule(IAttributeRule* rule) override;
  HRESULT DeletePhantomAttributeRule(TextView fieldName) override;
  HRESULT get_PhantomAttributeRules(IEnumRule** rules) override;
  HRESULT AddRuleToCache(IAttributeRule* rule) override;
  HRESULT DeleteRulesBySubtype(int32_t code) override;
  HRESULT ResetValidationRules() override;
  HRESULT CanConnect(int32_t subtypeCode, int32_t otherClassId, int32_t otherSubtypeCode,
                     VARIANT_BOOL* canConnect) override;
  HRESULT GetInvalidRulesForRow(IRow* row, IEnumRule** rules) override;
  HRESULT GetInvalidRulesForRowByField(IRow* row, TextView fieldName, IEnumRule** rules) override;
  HRESULT ValidateRow(IRow* row, BSTR* message, VARIANT_BOOL* valid) override;
  HRESULT ValidateField(IRow* row, TextView fieldName, BSTR* message, VARIANT_BOOL* valid) override;

  // ISubtypesImpl: rules/field_domains.cpp, rules/subtypes.cpp, rules/subtype_edits.cpp
  HRESULT SetDomain(int32_t code, TextView fieldName, IDomain* domain) override;
  HRESULT get_SubtypeCount(int32_t* count) override;
  HRESULT GetSubtypeInfo(int32_t* highestCode, VARIANT_BOOL* hasZero) override;
  HRESULT AddSubtype2(int32_t code, TextView name, VARIANT_BOOL checkCodes) override;
  HRESULT putref_Domain2(int32_t code, TextView fieldName, IDomain* domain,
                         VARIANT_BOOL checkCodes) override;
  HRESULT SetDomain2(int32_t code, TextView fieldName, IDomain* domain,
                     VARIANT_BOOL checkCodes) override;
  HRESULT SetSubtypes(IArray* descriptions) override;
  HRESULT IsValidSubtype(int32_t code, VARIANT_BOOL* valid) override;

  // IAttributeRules: rules/attribute_rule_set.cpp, rules/attribute_rule_edits.cpp,
  // rules/rule_evaluation.cpp
  HRESULT get_AttributeRuleCount(int32_t* count) override;
  HRESULT get_AttributeRuleCountByType(qeltAttributeRuleType type, VARIANT_BOOL batch,
                                       int32_t* count) override;
  HRESULT get_AttributeRulesByEvaluationOrder(IEnumRule** rules) override;
  HRESULT get_AttributeRulesByType(qeltAttributeRuleType type, VARIANT_BOOL batch,
                                   IEnumRule** rules) override;
  HRESULT get_EnabledAttributeRulesByType(qeltAttributeRuleType type, VARIANT_BOOL batch,
                                          IEnumRule** rules) override;
  HRESULT get_HasAttributeRulesByType(qeltAttributeRuleType type, VARIANT_BOOL batch,
                                      VARIANT_BOOL* has) override;
  HRESULT get_HasEnabledAttributeRulesByType(qeltAttributeRuleType type, VARIANT_BOOL batch,
                                             VARIANT_BOOL* has) override;
  HRESULT get_AttributeRuleByName(TextView name, IGPAttributeRule** rule) override;
  HRESULT AddAttributeRule(IGPAttributeRule* rule, int32_t* id) override;
  HRESULT DeleteAttributeRule(TextView name) override;
  HRESULT AlterAttributeRule(IGPAttributeRule* rule) override;
  HRESULT ReorderAttributeRule(TextView name, int32_t evaluationOrder) override;
  HRESULT EnableAttributeRule(TextView name) override;
  HRESULT DisableAttributeRule(TextView name) override;
  HRESULT EnableAttributeRules() override;
  HRESULT DisableAttributeRules() override;
  HRESULT EvaluateAttributeRules(IRow* row, qeltAttributeRuleTriggeringEvent event) override;
  HRESULT EvaluateAttributeRulesByType(IRow* row, qeltAttributeRuleTriggeringEvent event,
                                       qeltAttributeRuleType type) override;

  // IAttributeRulesImpl: rules/attribute_rule_edits.cpp, rules/rule_evaluation.cpp
  HRESULT AddAttributeRuleEx(IGPAttributeRule* rule, VARIANT_BOOL takeSchemaLock,
                             int32_t* id) override;
  HRESULT EvaluateAttributeRulesEx(IRow* row, qeltAttributeRuleTriggeringEvent event,
                                   VARIANT_BOOL skipExcluded) override;
  HRESULT EvaluateAttributeRulesByTypeEx(IRow* row, qeltAttributeRuleTriggeringEvent event,
                                         qeltAttributeRuleType type,
                                         VARIANT_BOOL skipExcluded) override;

  // IAttributeRulesCpp: rules/batch_evaluation.cpp
  HRESULT EvaluateBatchAttributeRulesInClass(qeltAttributeRuleType type, IEnvelope* extent,
                                             ISelectionSet* selection, VARIANT_BOOL changesOnly,
                                             const KnownErrorCounts& knownErrors,
                                             ResolvedErrors& resolved, StatusUpdates& statusUpdates,
                                             std::set<GUID>& visitedRows,
                                             int32_t* errorCount) override;

  // IContingentValues: rules/field_groups.cpp, rules/contingent_values.cpp
  HRESULT FindFieldGroup(TextView name, IFieldGroup** group) override;
  HRESULT get_FieldGroups(IEnumFieldGroup** groups) override;
  HRESULT get_ContingentValues(IEnumContingentValue** values) override;

  // IContingentValuesEdit: rules/field_groups.cpp, rules/contingent_values.cpp
  HRESULT AddFieldGroup(IFieldGroup* group) override;
  HRESULT AddFieldToFieldGroup(TextView groupName, TextView fieldName, int32_t position) override;
  HRESULT RemoveFieldFromFieldGroup(TextView groupName, TextView fieldName) override;
  HRESULT DeleteFieldGroup(TextView groupName) override;
  HRESULT AlterContingentValues(ISet* values, ILongArray* deletedIds) override;
  HRESULT FieldGroupAltered(TextView oldName, IFieldGroup* group) override;

  // IContingentValuesImpl: rules/contingent_values.cpp, rules/contingent_value_export.cpp,
  // rules/contingent_value_import.cpp
  HRESULT ReadFromCollection(int32_t format, void* collection) override;
  HRESULT WriteToCollection(int32_t format, void* collection) override;
  HRESULT GetContingentValueSet(IContingentValueSet** values) override;
  HRESULT SetContingentValueSet(IContingentValueSet* values) override;
  HRESULT ExportFieldGroupValues(TextView path) override;
  HRESULT ExportContingentValues(TextView path, IStringArray** messages) override;
  HRESULT ImportContingentValues(TextView groupsPath, TextView valuesPath, IEnumFieldGroup** groups,
                                 IContingentValueSet** values, IStringArray** messages) override;
  HRESULT ImportContingentValuesWithoutDuplicates(TextView groupsPath, TextView valuesPath,
                                                  IEnumFieldGroup** groups,
                                                  IContingentValueSet** values,
                                                  IStringArray** messages) override;
  HRESULT ImportContingentValuesAndUnionExisting(TextView groupsPath, TextView valuesPath,
                                                 IEnumFieldGroup** groups,
                                                 IContingentValueSet** values,
                                                 IStringArray** messages) override;
  HRESULT ImportContingentValuesAndReplaceExisting(TextView groupsPath, TextView valuesPath,
                                                   IEnumFieldGroup** groups,
                                                   IContingentValueSet** values,
                                                   IStringArray** messages) override;

  // IDAGChild: fdb_class.cpp
  HRESULT putref_Parent(IUnknown* parent) override;
  HRESULT get_Parent(IUnknown** parent) override;

  // ISupportErrorInfo: fdb_class.cpp
  HRESULT InterfaceSupportsErrorInfo(const GUID& iid) override;

 protected:
  FdbClass();
  ~FdbClass() override;

  /// Shuts the extension down and writes the pending rows, while storage can still take them.
  void FinalRelease() override;
  /// Hands out an interface that was found.
  virtual HRESULT FinishQI(IUnknown* found, void** object);

  /// Resets the state that opening fills, but keeps the names, the catalog definition, the spatial
  /// properties, the relationship classes and what was read of the rules.
  void SetupMembers();
  /// Lets go of the objects that may hold the class.
  void ReleaseMembers();

  /// Runs one rule of a batch on one row, in an engine that has the rule's script and the row
  /// bound. A failing script is recorded as an error of the row, not returned; `hadError` tells
  /// whether the error stands, `skipped` that the rule is for another subtype.
  HRESULT EvaluateBatchAttributeRuleByRow(ITamzoScriptEngine* engine, IGPAttributeRule* rule,
                                          IRow* row, StatusUpdates& statusUpdates,
                                          ResolvedErrors& resolved, VARIANT_BOOL* hadError,
                                          VARIANT_BOOL* skipped);

 private:
  /// The steps of a batch of rules over the class's rows, and of one rule on one row of it.
  class BatchEvaluation;
  class BatchRuleOnRow;

  /// Whether an interface that the class implements applies to this object.
  bool Offers(const GUID& iid) const;

  ClassIdentity identity_;
  ParentCount parentCount_{*this};
  /// Set while the class writes its pending rows on a release: the releases that the write makes
  /// start no write of their own.
  bool writingOnRelease_ = false;
  /// Keeps creation messages from the extensions that are not to hear them. Nothing here sets it.
  bool withholdCreationMessages_ = false;
  IQueryDefPtr queryDef_;
  ClassLockState lockState_ = ClassLockState::kNotRequested;
  RowByIdFilter rowByIdFilter_;
  const RowsById* rowsBeingRemoved_ = nullptr;
  IRow* rowBeingWritten_ = nullptr;
  IQueryFilterPtr rowFilter_;
  /// The clause of that filter as it was last put together; the filter holds its own copy.
  String rowClause_;

  std::unique_ptr<FieldCache> fields_;
  std::unique_ptr<ClassCapabilities> capabilities_;
  std::unique_ptr<ClassMetadata> metadata_;
  std::unique_ptr<ClassExtensions> extensions_;
  std::unique_ptr<RelationshipLists> relationships_;
  std::unique_ptr<ClassAttachments> attachments_;
  std::unique_ptr<ClassEditorTracking> tracking_;
  std::unique_ptr<SpatialProperties> spatial_;
  std::unique_ptr<ClassMembership> membership_;
  std::unique_ptr<ClassEditState> editState_;
  std::unique_ptr<ObjectPool> pool_;
  std::unique_ptr<PendingChanges> pending_;
  std::unique_ptr<ClassSpatialCache> spatialCache_;
  std::unique_ptr<CursorRegistry> cursors_;
  ConnectionPoint* cursorEvents_ = nullptr;
  ConnectionPoint* rowEvents_ = nullptr;
  ConnectionPoint* objectEvents_ = nullptr;
  std::unique_ptr<AttributeRuleSet> attributeRules_;
  std::unique_ptr<ClassValidationErrors> validationErrors_;
  std::unique_ptr<ClassValidation> validation_;
  std::unique_ptr<Subtypes> subtypes_;
  std::unique_ptr<ClassDefaultValues> defaultValues_;
  std::unique_ptr<ClassContingentValues> contingentValues_;
};

}  // namespace morvath
