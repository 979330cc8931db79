#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "morvath/core/rows/row_buffers.h"
#include "morvath/inmemory/class/class_extension.h"
#include "morvath/inmemory/class/class_fields.h"
#include "morvath/inmemory/class/class_identity.h"
#include "morvath/inmemory/class/class_shape.h"
#include "morvath/inmemory/class/edit_log.h"
#include "morvath/inmemory/class/geometry_packing.h"
#include "morvath/inmemory/class/persist_options.h"
#include "morvath/inmemory/class/record_store.h"
#include "morvath/inmemory/class/shape_extent.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_extension.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/feature_class_internals.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/classes/in_memory_class.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/editing/class_events.h"
#include "morvath/model/editing/dataset_edit.h"
#include "morvath/model/editing/notifications.h"
#include "morvath/model/editing/table_write.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/schema/indexes.h"
#include "morvath/model/streams/version_support.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/metadata.h"
#include "morvath/model/workspace/query_def.h"
#include "morvath/model/workspace/schema_lock.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/connection_point.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/stream.h"
#include "morvath/platform/com/weak_ptr.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

class InMemoryClassCursor;

/// A table or feature class whose rows live in process memory, as records of a `RecordStore`
/// keyed by object id. Rows handed out are fresh row objects filled from their records; storing
/// a row writes its values back. `Create` makes the class usable. Listeners connect to the events
/// of objects (`IObjectClassEvents`) and of the class's behaviour (`IObjectClassSchemaEvents`).
class InMemoryClassBase
    : public Implements<ConnectionPointContainer, IGeoDataset, IPersistStream, IDataset, ITable,
                        IFeatureClass, ITableUtil, IFeatureClassUtil, ITableWrite2, ITableWriteImpl,
                        ITableRowNotifImpl, IFeatureClassWrite, IClassSchemaEdit4,
                        IFeatureClassDrawImpl, IFeatureClassImpl, IGeoDatasetSchemaEdit,
                        ITableUpdate, ITableImpl, ISubtypes, ISchemaLock, IRandomAccessTable,
                        IDatasetEditInfo, IDatasetEditEx, ITableCapabilities, IObjectClassInfo2,
                        INativeTypeInfo, IMetadata, IMetadataEdit, IInMemoryClassImpl,
                        IDatasetEditImpl, IFeatureClassManage, IDocumentVersionSupportGEN>,
      public RecordStoreHost {
 public:
  InMemoryClassBase();
  ~InMemoryClassBase() override;

  /// `shapeFieldIndex` is -1 for a table. Without an object-id field one named "ObjectId" is
  /// added at the end. A class that fails to be created is not usable.
  HRESULT Create(IWorkspace* workspace, TextView name, IFields* fields, int32_t shapeFieldIndex,
                 const GUID& rowClassId, qeltFeatureType featureType);

  HRESULT GetCLSID(GUID* classId) override;
  /// A table answers none of the interfaces of a feature class.
  HRESULT InternalQueryInterface(const GUID& iid, void** object) override;
  /// Announces a deleted object, once for each. A derived class also answers `ITableNotifImpl`,
  /// to which the notifications of created, changed, moved and rotated objects go.
  virtual HRESULT NotifyObjectDeleted(IObject* object) = 0;

  // ---- IPersistStream: the class and, unless SaveRowsOnPersist is off, its rows. Loading makes
  // a new class; a stream whose lengths do not hold together is refused with E_FAIL.
  // Defined in class_persistence.cpp.
  HRESULT GetClassID(GUID* classId) override;
  HRESULT IsDirty() override;
  HRESULT Load(IStream* stream) override;
  HRESULT Save(IStream* stream, bool clearDirty) override;
  HRESULT GetSizeMax(uint64_t* size) override;

  // ---- IDocumentVersionSupportGEN: none before version 2, and none before 320 with 64-bit ids
  // or the newer field types.
  // Defined in class_persistence.cpp.
  HRESULT IsSupportedAtVersion(qeltPallyxVersion version, VARIANT_BOOL* supported) override;
  HRESULT ConvertToSupportedObject(qeltPallyxVersion version, IUnknown** substitute) override;

  // ---- IGeoDataset
  // Defined in in_memory_class.cpp.
  HRESULT get_SpatialReference(ISpatialReference** reference) override;
  HRESULT get_Extent(IEnvelope** extent) override;

  // ---- IDataset
  // Defined in class_dataset.cpp and class_copy.cpp.
  HRESULT get_Name(BSTR* name) override;
  HRESULT get_FullName(IName** name) override;
  HRESULT get_BrowseName(BSTR* name) override;
  HRESULT put_BrowseName(TextView name) override;
  HRESULT get_Type(qeltDatasetType* type) override;
  HRESULT get_Category(BSTR* category) override;
  HRESULT get_Subsets(IEnumDataset** datasets) override;
  HRESULT get_Workspace(IWorkspace** workspace) override;
  HRESULT get_PropertySet(IPropertySet** properties) override;
  HRESULT CanCopy(VARIANT_BOOL* can) override;
  HRESULT Copy(TextView name, IWorkspace* target, IDataset** copy) override;
  HRESULT CanDelete(VARIANT_BOOL* can) override;
  HRESULT Delete() override;
  HRESULT CanRename(VARIANT_BOOL* can) override;
  HRESULT Rename(TextView name) override;

  // ---- IClass, IObjectClass
  // Defined in in_memory_class.cpp, class_schema.cpp and class_extension.cpp.
  HRESULT FindField(TextView name, int32_t* index) override;
  HRESULT get_Fields(IFields** fields) override;
  HRESULT get_Indexes(IIndexes** indexes) override;
  HRESULT AddField(IField* field) override;
  HRESULT DeleteField(IField* field) override;
  HRESULT AddIndex(IIndex* index) override;
  HRESULT DeleteIndex(IIndex* index) override;
  HRESULT get_HasOID(VARIANT_BOOL* hasOid) override;
  HRESULT get_OIDFieldName(BSTR* name) override;
  HRESULT get_CLSID(IUID** classId) override;
  HRESULT get_EXTCLSID(IUID** classId) override;
  HRESULT get_Extension(IUnknown** extension) override;
  HRESULT get_ExtensionProperties(IPropertySet** properties) override;
  HRESULT get_ObjectClassID(int32_t* id) override;
  HRESULT get_RelationshipClasses(qeltRelRole role, IEnumRelationshipClass** classes) override;
  HRESULT get_AliasName(BSTR* alias) override;

  // ---- ITable
  // Defined in class_rows.cpp, class_searches.cpp and class_row_writes.cpp.
  HRESULT CreateRow(IRow** row) override;
  HRESULT GetRow(int64_t oid, IRow** row) override;
  HRESULT GetRows(const VARIANT& oids, VARIANT_BOOL recycling, ICursor** cursor) override;
  HRESULT CreateRowBuffer(IRowBuffer** buffer) override;
  HRESULT UpdateSearchedRows(IQueryFilter* filter, IRowBuffer* buffer) override;
  HRESULT DeleteSearchedRows(IQueryFilter* filter) override;
  HRESULT RowCount(IQueryFilter* filter, int64_t* count) override;
  HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override;
  HRESULT Update(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override;
  HRESULT Insert(VARIANT_BOOL useBuffering, ICursor** cursor) override;
  HRESULT Select(IQueryFilter* filter, qeltSelectionType type, qeltSelectionOption option,
                 IWorkspace* container, ISelectionSet** selection) override;

  // ---- IFeatureClass
  // Defined in in_memory_class.cpp, class_extent.cpp, class_rows.cpp and class_searches.cpp.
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

  // ---- ITableUtil, IFeatureClassUtil
  // Defined in class_rows.cpp and class_searches.cpp.
  HRESULT GetRow(int64_t oid, ISpatialReference* reference, IRow** row) override;
  HRESULT GetRows(const VARIANT& oids, VARIANT_BOOL recycling, ISpatialReference* reference,
                  ICursor** cursor) override;
  HRESULT GetFeature(int64_t oid, ISpatialReference* reference, IFeature** feature) override;
  HRESULT GetFeatures(const VARIANT& oids, VARIANT_BOOL recycling, ISpatialReference* reference,
                      IFeatureCursor** cursor) override;

  // ---- ITableWrite, ITableWrite2
  // Defined in class_row_writes.cpp, class_searches.cpp and class_notifications.cpp.
  HRESULT WriteRow(IRow* row) override;
  HRESULT WriteRows(ISet* rows) override;
  HRESULT RemoveRow(IRow* row) override;
  HRESULT RemoveRows(ISet* rows) override;
  HRESULT UpdateRows(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override;
  HRESULT InsertRows(VARIANT_BOOL useBuffering, ICursor** cursor) override;
  HRESULT DeleteRows(ISet* rows) override;
  HRESULT RemoveDeletedRows(ISet* rows) override;
  HRESULT WriteMovedRows(ISet* features, ILine* moveVector) override;
  HRESULT WriteRotatedRows(ISet* features, IPoint* origin, double angle) override;
  HRESULT WriteChangedRows(ISet* rows) override;
  HRESULT Truncate() override;

  // ---- ITableWriteImpl
  // Defined in class_row_writes.cpp.
  HRESULT CheckEditState() override { return S_OK; }
  HRESULT WriteRowEx(IRow* row) override { return WriteRow(row); }
  HRESULT WriteRowsEx(ISet* rows) override { return WriteRows(rows); }
  HRESULT RemoveRowEx(IRow* row) override { return RemoveRow(row); }
  HRESULT RemoveRowsEx(ISet* rows) override { return RemoveRows(rows); }
  HRESULT UpdateRowsEx(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override {
    return UpdateRows(filter, recycling, cursor);
  }
  HRESULT InsertRowsEx(VARIANT_BOOL useBuffering, ICursor** cursor) override {
    return InsertRows(useBuffering, cursor);
  }
  HRESULT LogOriginalUpdatedRows() override;
  HRESULT get_MayKeepWritesPending(VARIANT_BOOL* pending) override;

  // ---- ITableRowNotifImpl: rows that are objects go on to `ITableNotifImpl` and
  // `NotifyObjectDeleted`; other rows have nobody to tell.
  // Defined in class_notifications.cpp.
  HRESULT SendCreateNotifications(IRow* row) override;
  HRESULT SendChangeNotifications(IRow* row) override;
  HRESULT SendDeleteNotifications(IRow* row) override;
  HRESULT AddToChangeSet(IRow*) override { return S_OK; }
  HRESULT RemoveFromChangeSet(IRow*) override { return S_OK; }

  // ---- IClassSchemaEdit4
  // Defined in class_schema.cpp and class_extension.cpp.
  HRESULT RegisterAsObjectClass(TextView oidFieldName, TextView configKeyword,
                                int32_t* classId) override;
  HRESULT AlterInstanceCLSID(IUID* classId) override;
  /// Loads the extension of that class id with the properties; a null class id changes nothing.
  HRESULT AlterClassExtensionCLSID(IUID* classId, IPropertySet* properties) override;
  HRESULT AlterAliasName(TextView alias) override;
  HRESULT AlterModelName(TextView modelName) override;
  HRESULT AlterFieldAliasName(TextView fieldName, TextView alias) override;
  HRESULT AlterFieldModelName(TextView fieldName, TextView modelName) override;
  HRESULT AlterDefaultValue(TextView fieldName, const VARIANT& value) override;
  HRESULT AlterDomain(TextView fieldName, IDomain* domain) override;
  HRESULT AlterClassExtensionProperties(IPropertySet* properties) override;
  HRESULT AddGlobalID(TextView fieldName) override;
  HRESULT DeleteGlobalID() override;
  HRESULT put_CreatorFieldName(TextView fieldName) override;
  HRESULT put_CreatedAtFieldName(TextView fieldName) override;
  HRESULT put_EditorFieldName(TextView fieldName) override;
  HRESULT put_EditedAtFieldName(TextView fieldName) override;
  HRESULT put_IsTimeInUTC(VARIANT_BOOL inUtc) override;
  /// Only the field's name changes; the records are left as they are.
  HRESULT AlterFieldName(TextView oldName, TextView newName) override;

  // ---- What the editing machinery asks of a class: rows of a class in memory are written as
  // they are stored, in an edit session or not, and can be undone in one.
  // Defined in class_editing.cpp and class_dataset.cpp.
  HRESULT get_CanEdit(VARIANT_BOOL* canEdit) override { return Answer(canEdit, true); }
  HRESULT get_CanUndo(VARIANT_BOOL* canUndo) override { return Answer(canUndo, true); }
  HRESULT get_CanRedo(VARIANT_BOOL* canRedo) override { return Answer(canRedo, true); }
  HRESULT IsBeingEdited(VARIANT_BOOL* editing, HRESULT* reasonNotEditable) override;
  HRESULT get_CanSelect(VARIANT_BOOL* canSelect) override { return Answer(canSelect, true); }
  HRESULT CanBypassStoreMethod(VARIANT_BOOL* canBypass) override { return Answer(canBypass, true); }
  HRESULT CanBypassEditSession(VARIANT_BOOL* canBypass) override { return Answer(canBypass, true); }
  /// As the workspace names it for a feature class of the class's name; null when it can't.
  HRESULT get_NativeType(INativeType** type) override;
  // A class in memory keeps no metadata: none is handed out and what is given is not kept.
  HRESULT get_Metadata(IPropertySet** metadata) override { return ClearOut(metadata); }
  HRESULT put_Metadata(IPropertySet* metadata) override { return metadata ? S_OK : E_POINTER; }
  HRESULT Synchronize(qeltMetadataSyncAction, int32_t) override { return S_OK; }
  HRESULT get_CanEditMetadata(VARIANT_BOOL* can) override { return Answer(can, true); }

  // ---- IFeatureClassImpl
  // Defined in class_extent.cpp.
  HRESULT get_ShapeFieldIndex(int32_t* index) override;
  HRESULT get_AreaFieldIndex(int32_t* index) override;
  HRESULT get_LengthFieldIndex(int32_t* index) override;
  HRESULT get_HasZs(VARIANT_BOOL* hasZs) override;
  HRESULT get_HasMs(VARIANT_BOOL* hasMs) override;
  HRESULT ExpandExtent(IEnvelope* envelope) override;
  /// The extension goes with the behaviour that the row class and the feature type gave.
  HRESULT ChangeFeatureType(IUID* instanceClassId, qeltFeatureType type) override;
  /// The reference, the shape field's and the extent's, without touching the stored shapes.
  HRESULT AlterSpatialReferenceVars(ISpatialReference* spatialReference) override;
  HRESULT ChangeSpatialReference(ISpatialReference* spatialReference) override;
  HRESULT ChangePrecision(ISpatialReference* spatialReference, VARIANT_BOOL updateExtent) override;
  HRESULT GetProjectionHintInfo(ISpatialReference* source, ISpatialReference* target,
                                qeltTransformDirection* direction, ITransformation** transformation,
                                int32_t* hint) override;
  HRESULT GetFeature(const GUID& globalId, IFeature** feature) override;
  using IFeatureClass::GetFeature;

  // ---- IGeoDatasetSchemaEdit
  // Defined in class_extent.cpp.
  HRESULT get_CanAlterSpatialReference(VARIANT_BOOL* canAlter) override;
  HRESULT AlterSpatialReference(ISpatialReference* spatialReference) override;

  // ---- ITableUpdate: no edit session meanwhile; the extent is found anew when it stops.
  // Defined in class_extent.cpp.
  HRESULT StartUpdating() override;
  HRESULT IsBeingUpdated(VARIANT_BOOL* updating) override;
  HRESULT FlushUpdates() override { return S_OK; }
  HRESULT StopUpdating() override;

  // ---- ISubtypes: a class in memory has none; a field's default and domain are its own.
  // Defined in class_schema.cpp.
  HRESULT get_HasSubtype(VARIANT_BOOL* hasSubtype) override;
  HRESULT get_DefaultSubtypeCode(int32_t* code) override;
  HRESULT put_DefaultSubtypeCode(int32_t code) override;
  /// S_FALSE for the object id, the shape and a field that is not there.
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

  // ---- ISchemaLock: the class only remembers the lock; no other holds it or is refused.
  // Defined in class_schema.cpp.
  HRESULT ChangeSchemaLock(qeltSchemaLock lock) override;
  HRESULT GetCurrentSchemaLocks(IEnumSchemaLockInfo** locks) override;

  // ---- IFeatureClassDrawImpl: the shapes of deleted features gather in the invalid area, which
  // the next batch write lets go.
  // Defined in class_notifications.cpp.
  HRESULT get_InvalidArea(IInvalidArea** area) override;
  HRESULT putref_InvalidArea(IInvalidArea* area) override;

  // ---- IFeatureClassWrite
  // Defined in class_row_writes.cpp.
  HRESULT WriteFeature(IFeature* feature) override;
  HRESULT WriteFeatures(ISet* features) override { return WriteRows(features); }
  HRESULT RemoveFeature(IFeature* feature) override;
  HRESULT RemoveFeatures(ISet* features) override { return RemoveRows(features); }

  // ---- IRandomAccessTable
  // Defined in class_searches.cpp.
  HRESULT GetRandomRows(TextView subFields, VARIANT_BOOL recycling,
                        IRandomAccessCursor** cursor) override;

  // ---- IInMemoryClassImpl
  // Defined in class_storage.cpp.
  HRESULT putref_Workspace(IWorkspace* workspace) override;
  HRESULT put_SaveRowsOnPersist(VARIANT_BOOL save) override;
  HRESULT get_SaveRowsOnPersist(VARIANT_BOOL* save) override;
  HRESULT put_LoadRowsOnPersist(VARIANT_BOOL load) override;
  HRESULT get_LoadRowsOnPersist(VARIANT_BOOL* load) override;
  HRESULT put_UseShapeCompression(VARIANT_BOOL use) override;
  HRESULT get_UseShapeCompression(VARIANT_BOOL* use) override;
  HRESULT put_UseSwapFile(VARIANT_BOOL use) override;
  HRESULT get_UseSwapFile(VARIANT_BOOL* use) override;
  HRESULT DeleteAllRows() override;
  HRESULT ResetOIDs() override;
  HRESULT TransfertRow(IRow* row) override;

  // ---- IDatasetEditImpl: the class's own session, which its workspace leads
  // Defined in class_editing.cpp.
  HRESULT IsBeingEdited(VARIANT_BOOL* editing) override;
  HRESULT StartEditing(VARIANT_BOOL withUndoRedo) override;
  /// Ends the session, then recomputes the extent, which the session's edits only widened.
  HRESULT StopEditing(VARIANT_BOOL saveEdits) override;
  /// Rows are written when they are stored: nothing is pending.
  HRESULT FlushEdits() override { return S_OK; }
  HRESULT StartEditOperation() override { return edits_.StartEditOperation(); }
  HRESULT StopEditOperation_FlushChanges() override { return S_OK; }
  HRESULT StopEditOperation() override { return edits_.StopEditOperation(); }
  HRESULT AbortEditOperation() override { return edits_.AbortEditOperation(); }
  HRESULT HasUndos(VARIANT_BOOL* hasUndos) override { return edits_.HasUndos(hasUndos); }
  HRESULT UndoEditOperation() override { return edits_.UndoEditOperation(); }
  HRESULT HasRedos(VARIANT_BOOL* hasRedos) override { return edits_.HasRedos(hasRedos); }
  HRESULT RedoEditOperation() override { return edits_.RedoEditOperation(); }
  HRESULT DisableUndoRedo() override { return edits_.DisableUndoRedo(); }
  HRESULT EnableUndoRedo() override { return edits_.EnableUndoRedo(); }

  // ---- IFeatureClassManage
  // Defined in class_extent.cpp.
  HRESULT UpdateExtent() override;

  // ---- ITableImpl: the rows as the store has them, with no events.
  // Defined in class_rows.cpp, class_row_writes.cpp and class_searches.cpp.
  HRESULT CreateRowBasic(IRow** row) override;
  HRESULT GetRowBasic(int64_t oid, IRow** row) override;
  HRESULT WriteRowBasic(IRow* row) override;
  HRESULT WriteRowsBasic(ISet* rows) override;
  HRESULT RemoveRowBasic(IRow* row) override;
  HRESULT RemoveRowsBasic(ISet* rows) override;
  /// Errors are never buffered: the first failure is answered.
  HRESULT WriteRowsBasicBufferErrors(ISet* rows, VARIANT_BOOL) override {
    return WriteRowsBasic(rows);
  }
  HRESULT RemoveRowsBasicBufferErrors(ISet* rows, VARIANT_BOOL) override {
    return RemoveRowsBasic(rows);
  }
  HRESULT UpdateSearchedRowsBasic(IQueryFilter* filter, IRowBuffer* buffer) override;
  HRESULT DeleteSearchedRowsBasic(IQueryFilter* filter) override;
  HRESULT DeleteSearchedRowsInBatch(IQueryFilter* filter) override {
    return filter ? E_NOTIMPL : E_POINTER;
  }
  HRESULT RowCountBasic(IQueryFilter* filter, int64_t* count) override;
  HRESULT SearchBasic(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override;
  HRESULT UpdateBasic(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override;
  HRESULT InsertBasic(VARIANT_BOOL useBuffering, ICursor** cursor) override;
  /// Every insert cursor of the class takes the ids that it is given.
  HRESULT InsertBasicWithOID(VARIANT_BOOL useBuffering, ICursor** cursor) override {
    return InsertBasic(useBuffering, cursor);
  }
  HRESULT EmptyErrorLog() override { return E_NOTIMPL; }
  // There is no error log: the outs are cleared and the answer is E_NOTIMPL.
  HRESULT ImportEditHasErrors(VARIANT_BOOL* hasErrors) override {
    return NotImplemented(hasErrors);
  }
  HRESULT ImportEditErrorNext(int64_t* oid, HRESULT* error) override {
    return NotImplemented(oid, error);
  }
  HRESULT GetRow(const GUID& globalId, IRow** row) override;
  HRESULT RemoveFromDeletedList(int64_t) override { return E_NOTIMPL; }
  HRESULT SetEditorTrackingValues(IRow* row, VARIANT_BOOL) override {
    return row ? E_NOTIMPL : E_POINTER;
  }
  HRESULT AddCursor(ICursorImpl* cursor) override { return cursor ? E_NOTIMPL : E_POINTER; }
  HRESULT RemoveCursor(ICursorImpl* cursor) override { return cursor ? E_NOTIMPL : E_POINTER; }
  HRESULT InvalidateCursors(qeltCursorValidationState) override { return E_NOTIMPL; }
  HRESULT get_QueryDef(IQueryDef** queryDef) override { return Answer(queryDef, queryDef_); }
  HRESULT putref_QueryDef(IQueryDef* queryDef) override {
    queryDef_ = queryDef;
    return S_OK;
  }
  HRESULT get_ExternClientEditable(VARIANT_BOOL* editable) override {
    return Answer(editable, true);
  }
  HRESULT put_ExternClientEditable(VARIANT_BOOL) override { return E_NOTIMPL; }
  // A class in memory belongs to no network or topology: the getters clear their out and, like
  // the setters, answer E_NOTIMPL.
  HRESULT get_NetworkSourceID(int32_t* id) override { return NotImplemented(id); }
  HRESULT put_NetworkSourceID(int32_t) override { return E_NOTIMPL; }
  HRESULT get_ControllerDatasetType(qeltDatasetType* type) override { return NotImplemented(type); }
  HRESULT put_ControllerDatasetType(qeltDatasetType) override { return E_NOTIMPL; }
  HRESULT get_SecondaryControllerDatasetType(qeltDatasetType* type) override {
    return NotImplemented(type);
  }
  HRESULT put_SecondaryControllerDatasetType(qeltDatasetType) override { return E_NOTIMPL; }
  using ITable::GetRow;
  using ITableUtil::GetRow;

  /// Stores the rows of the set one after the other; those stored leave the set, and the first
  /// failure is answered with it and the rest still in it.
  virtual HRESULT StoreRows(ISet* rows);

  // What cursors and the other parts of the class reach.
  RecordStore& Store() { return store_; }
  EditLog& Edits() { return edits_; }
  GeometryPacking& Packing() { return packing_; }
  IFields* Fields() const { return fields_.List(); }
  /// Where the values of `row` stand for each field of the class, as the store's writes take
  /// them: a row of some fields leaves -1 for those it lacks, and one of the class made before a
  /// field was added or deleted (`ownLayout` false) has each field's value at the place of its
  /// field of the same name. Empty for a row that holds every field of the class at its place.
  HRESULT PlacesOfValues(IRowBufferState* row, std::vector<int32_t>& places, bool& ownLayout);
  /// Whether `row` is a row of this class, as a buffer that it made is.
  bool IsRowOfThis(IUnknown* row);
  const RowFieldIndexes& Indexes() const { return fields_.Indexes(); }
  const GUID& RowClassId() const { return identity_.rowClassId; }
  bool HasShape() const { return fields_.Indexes().shape != -1; }
  bool HasOID64() const { return fields_.OID64(); }
  ISpatialReference* SpatialReference() const { return shape_.Reference(); }
  IGeometry* TemplateGeometry() const { return shape_.Template(); }
  /// A row object of the class's row class on `fields`, with no values yet.
  HRESULT CreateRowObject(IFields* fields, IRow** row);
  /// The column that a sub-field or a where-clause column names, without what qualifies it:
  /// split as the workspace's dialect splits names, or as SQL does when the class has no
  /// workspace. kErrorInvalidSql when it can't be split.
  HRESULT ColumnOf(TextView name, String& column);

  // ---- RecordStoreHost
  // Defined in class_extent.cpp.
  bool IsEditing() const override { return edits_.IsEditing(); }
  HRESULT LogChange(RowRecord_st* saved, int64_t oid, int32_t kind) override {
    return edits_.LogChange(saved, oid, kind);
  }
  HRESULT ExpandExtent(IGeometry* shape) override;

 protected:
  void FinalRelease() override;

  // The messages of a batch of rows. A member that fails makes the walk answer E_FAIL and leaves
  // the members after it untouched.
  HRESULT SendOnChangedMessages(ISet* rows);
  HRESULT SendWriteMessages(ISet* rows);
  /// Each row hears it is deleted, is announced, and a feature's shape joins the invalid area.
  HRESULT SendOnDeleteMessages(ISet* rows);

  // The steps of `Copy`, which a derived class may take on its own.
  /// The name, or the class's own when it is empty, followed by "_1", "_2" and so on until the
  /// workspace has no dataset of that name.
  HRESULT GenerateUniqueName(TextView name, IWorkspace* target, BSTR* unique);
  /// A table or feature class with this class's fields in the workspace.
  HRESULT CreateOutputDataset(TextView name, IWorkspace* target, IDataset** made);
  /// Every row, with its id, into another class in memory.
  HRESULT CopyToInMemoryClass(IInMemoryClassImpl* target);
  HRESULT CopyTo(IDataset* target);

  /// S_FALSE and null when the class has no extension.
  HRESULT CoCreateExtension(IClassExtension** extension);
  /// Makes and initialises the extension of the extension class id; S_FALSE when there is none.
  HRESULT LoadExtension();
  /// Shuts the extension down and forgets it, its properties and its class id.
  void FreeExtension();
  /// An all-zero class id means no extension.
  HRESULT put_EXTCLSID(IUID* classId);
  /// The loaded extension, or null.
  IClassExtension* Extension() const { return extension_->Loaded(); }

  // The precision of spatial references, for a derived class that writes the older stream form.
  /// True for a null reference and for one that can't tell its precision.
  static bool IsLowPrecisionSR(ISpatialReference* reference);
  /// A copy of low precision whose domain holds the reference's whole XY domain.
  static HRESULT MakeLowPrecisionSR(ISpatialReference* reference, ISpatialReference** low);
  /// S_FALSE, and the reference itself, when it is of high precision already.
  static HRESULT MakeHighPrecisionSR(ISpatialReference* reference, ISpatialReference** high);

 private:
  /// Saves and starts again the edit session of the workspace and of the class, before a change
  /// of the fields makes the saved images unreadable.
  HRESULT RestartEditSessions();
  /// The fields after a field went or came, with the indexes found anew.
  HRESULT TakeChangedFields(IFields* changed);
  HRESULT TakeShapeField(int32_t shapeFieldIndex);
  HRESULT BuildLayout();
  HRESULT CheckOID(int64_t oid) const;
  HRESULT PersistedRecord(std::span<const uint8_t> image, std::vector<uint8_t>& record) const;
  HRESULT LoadRecord(IStream* stream, int16_t version, ISpatialReference* reference,
                     std::vector<uint8_t>& image);
  /// Inserts every row into `target` through an insert cursor, keeping its id where the target
  /// lets it.
  HRESULT CopyRowsInto(ITable* target);
  /// Cursors of this class carry every field unless they recycle their row.
  HRESULT WithEveryFieldUnlessRecycling(IQueryFilter* filter, VARIANT_BOOL recycling,
                                        IQueryFilterPtr& used);
  HRESULT MakeCursor(IQueryFilter* filter, int32_t mode, bool recycling, ICursor** cursor);
  HRESULT MakeIdCursor(const VARIANT& oids, bool recycling, ISpatialReference* reference,
                       ICursor** cursor);

  InMemoryClassIdentity identity_;
  WeakPtr<IWorkspace> workspace_;  // the workspace holds its classes
  ClassFields fields_;
  ClassShape shape_;
  ShapeExtent extent_;
  IQueryDefPtr queryDef_;  // held for whoever sets it; searches do not go through it
  qeltSchemaLock schemaLock_ = qeltSharedSchemaLock;
  bool updating_ = false;
  std::unique_ptr<InMemoryClassExtension> extension_;
  IInvalidAreaPtr invalidArea_;
  PersistOptions persist_;

  GeometryPacking packing_;
  RecordStore store_;
  EditLog edits_;
};

/// The class as a module uses it when it needs no behaviour of its own: its extension, when it
/// has one that hears of objects, is told of each created, changed and deleted one.
class InMemoryClass final : public Implements<InMemoryClassBase, ITableNotifImpl> {
 public:
  HRESULT NotifyObjectDeleted(IObject* object) override;

  // ---- ITableNotifImpl: a move or a rotation is a change.
  // Defined in class_notifications.cpp.
  HRESULT SendCreateNotifications(IObject* object) override;
  HRESULT SendChangeNotifications(IObject* object) override;
  HRESULT SendMoveNotifications(IObject* object, ILine* moveVector) override;
  HRESULT SendRotateNotifications(IObject* object, IPoint* origin, double angle) override;
  HRESULT SendSetChangeNotifications(ISet* objects) override;
  HRESULT SendSetMoveNotifications(ISet* objects, ILine* moveVector) override;
  HRESULT SendSetRotateNotifications(ISet* objects, IPoint* origin, double angle) override;
  using InMemoryClassBase::SendChangeNotifications;
  using InMemoryClassBase::SendCreateNotifications;

 private:
  HRESULT Tell(IObject* object, HRESULT (IObjectClassEvents::*event)(IObject*));
  HRESULT TellEach(ISet* objects);
};

}  // namespace morvath
