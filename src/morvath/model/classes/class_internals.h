#pragma once

#include <cstdint>

#include "morvath/model/enums/dataset_types.h"
#include "morvath/model/enums/query_types.h"
#include "morvath/model/enums/relationship_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct ICursor;
struct ICursorImpl;
struct IDataElement;
struct IQueryDef;
struct IQueryFilter;
struct IRelationshipClass;
struct IRow;
struct IRowBuffer;
struct ISet;

struct IClassImpl : IUnknown {
  static constexpr GUID kId = "{A88F2DD1-A371-11D1-885C-0000F877762D}"_guid;

  /// -1 when the class has no such field.
  virtual HRESULT get_OIDFieldIndex(int32_t* index) = 0;
  virtual HRESULT get_GlobalIDFieldIndex(int32_t* index) = 0;
  /// Only a virtual table can choose its object-id field. S_FALSE when there is no such field.
  virtual HRESULT put_OIDFieldName(TextView name) = 0;
  virtual HRESULT get_HasOID64(VARIANT_BOOL* has64BitIds) = 0;
  /// Finds a field whatever qualification its own name or the given one carries.
  virtual HRESULT FindFieldIgnoringQualification(TextView name, int32_t* index) = 0;
  /// The same, but an unqualified name never finds the area or length field.
  virtual HRESULT FindFieldEx(TextView name, int32_t* index) = 0;
  /// Whether the class may go when its feature dataset is deleted.
  virtual HRESULT CanParentDelete(VARIANT_BOOL* canDelete) = 0;
};
using IClassImplPtr = ComPtr<IClassImpl>;

/// A table's rows as storage has them: the "Basic" operations know of no pool, session or event.
struct ITableImpl : IUnknown {
  static constexpr GUID kId = "{9A082D91-9812-11D1-8851-0000F877762D}"_guid;

  virtual HRESULT CreateRowBasic(IRow** row) = 0;
  virtual HRESULT GetRowBasic(int64_t oid, IRow** row) = 0;
  virtual HRESULT WriteRowBasic(IRow* row) = 0;
  virtual HRESULT WriteRowsBasic(ISet* rows) = 0;
  virtual HRESULT RemoveRowBasic(IRow* row) = 0;
  virtual HRESULT RemoveRowsBasic(ISet* rows) = 0;
  /// With `bufferErrors`, storage may log a failing row and go on.
  virtual HRESULT WriteRowsBasicBufferErrors(ISet* rows, VARIANT_BOOL bufferErrors) = 0;
  virtual HRESULT RemoveRowsBasicBufferErrors(ISet* rows, VARIANT_BOOL bufferErrors) = 0;
  virtual HRESULT UpdateSearchedRowsBasic(IQueryFilter* filter, IRowBuffer* buffer) = 0;
  virtual HRESULT DeleteSearchedRowsBasic(IQueryFilter* filter) = 0;
  virtual HRESULT DeleteSearchedRowsInBatch(IQueryFilter* filter) = 0;
  virtual HRESULT RowCountBasic(IQueryFilter* filter, int64_t* count) = 0;
  virtual HRESULT SearchBasic(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) = 0;
  virtual HRESULT UpdateBasic(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) = 0;
  virtual HRESULT InsertBasic(VARIANT_BOOL useBuffering, ICursor** cursor) = 0;
  /// A cursor for `ICursorInternal::InsertRowWithOID`.
  virtual HRESULT InsertBasicWithOID(VARIANT_BOOL useBuffering, ICursor** cursor) = 0;

  /// The log of the errors that were buffered.
  virtual HRESULT EmptyErrorLog() = 0;
  virtual HRESULT ImportEditHasErrors(VARIANT_BOOL* hasErrors) = 0;
  virtual HRESULT ImportEditErrorNext(int64_t* oid, HRESULT* error) = 0;

  virtual HRESULT GetRow(const GUID& globalId, IRow** row) = 0;
  /// Takes back a deletion that storage has not seen yet; S_FALSE when there is none.
  virtual HRESULT RemoveFromDeletedList(int64_t oid) = 0;
  virtual HRESULT SetEditorTrackingValues(IRow* row, VARIANT_BOOL isNew) = 0;

  /// The table does not hold its cursors: each removes itself before it dies.
  virtual HRESULT AddCursor(ICursorImpl* cursor) = 0;
  virtual HRESULT RemoveCursor(ICursorImpl* cursor) = 0;
  virtual HRESULT InvalidateCursors(qeltCursorValidationState state) = 0;

  virtual HRESULT get_QueryDef(IQueryDef** queryDef) = 0;
  virtual HRESULT putref_QueryDef(IQueryDef* queryDef) = 0;
  virtual HRESULT get_ExternClientEditable(VARIANT_BOOL* editable) = 0;
  virtual HRESULT put_ExternClientEditable(VARIANT_BOOL editable) = 0;
  virtual HRESULT get_NetworkSourceID(int32_t* id) = 0;
  virtual HRESULT put_NetworkSourceID(int32_t id) = 0;
  /// The kind of the topology or network that the table belongs to.
  virtual HRESULT get_ControllerDatasetType(qeltDatasetType* type) = 0;
  virtual HRESULT put_ControllerDatasetType(qeltDatasetType type) = 0;
  virtual HRESULT get_SecondaryControllerDatasetType(qeltDatasetType* type) = 0;
  virtual HRESULT put_SecondaryControllerDatasetType(qeltDatasetType type) = 0;
};
using ITableImplPtr = ComPtr<ITableImpl>;

struct IObjectClassImpl : IUnknown {
  static constexpr GUID kId = "{99595D2E-E3B3-41B9-B7AF-8B59F4EA5BF2}"_guid;

  virtual HRESULT AddRelationshipClass(qeltRelRole role, IRelationshipClass* relationshipClass) = 0;
  virtual HRESULT get_RelationshipClassCount(qeltRelRole role, int32_t* count) = 0;
  /// In any role, those with the class as origin come first.
  virtual HRESULT get_RelationshipClass(qeltRelRole role, int32_t index,
                                        IRelationshipClass** relationshipClass) = 0;
  virtual HRESULT get_CatalogDefinition(IDataElement** definition) = 0;
  virtual HRESULT put_CatalogDefinition(IDataElement* definition) = 0;
  /// Works out again what the class's edits require, now that a relationship class that it takes
  /// part in changed what it asks of them: a composite one needs the rows' store and a session.
  virtual HRESULT RelationshipClassAltered(IRelationshipClass* relationshipClass) = 0;
};
using IObjectClassImplPtr = ComPtr<IObjectClassImpl>;

struct IObjectClassInfoImpl : IUnknown {
  static constexpr GUID kId = "{13E918C3-D5BA-44D3-933E-3719384FE2E4}"_guid;

  virtual HRESULT SetBypassStoreMethod(VARIANT_BOOL canBypass) = 0;
};
using IObjectClassInfoImplPtr = ComPtr<IObjectClassInfoImpl>;

/// What a member class of the item catalog must have done before its feature dataset is deleted
/// with it; answered by the storage modules' classes that need it.
struct IClassDeletionPreparation : IUnknown {
  static constexpr GUID kId = "{8FA8C2B0-5EA0-47C3-BBD2-509487498154}"_guid;

  virtual HRESULT get_NeedsPreparation(VARIANT_BOOL* needs) = 0;
  virtual HRESULT PrepareForDeletion() = 0;
};
using IClassDeletionPreparationPtr = ComPtr<IClassDeletionPreparation>;

/// New rows whose insert waits for the class's next flush of its pending rows, answered by the
/// storage modules' classes that can defer it. A buffered insert cursor that must hand its rows to
/// their own `Store` makes them so, and each reaches storage once, with the values it was stored
/// with, rather than blank at once and again when stored.
struct IDeferredRowCreation : IUnknown {
  static constexpr GUID kId = "{9A518243-61BE-406D-A337-6A3BC16AF5BF}"_guid;

  /// As `ITable::CreateRow`: the row has its object id and global id, is pooled and needs a store.
  /// S_FALSE and no row when the class can't defer the insert now, as outside an edit session.
  virtual HRESULT CreateRowDeferred(IRow** row) = 0;
};
using IDeferredRowCreationPtr = ComPtr<IDeferredRowCreation>;

/// Whether a new row may reach storage straight from an insert cursor's buffer, for a class that
/// otherwise hands each new row to its own `Store`. Answered by the library's classes.
struct IBufferedRowCreation : IUnknown {
  static constexpr GUID kId = "{5BD6511C-CC46-4B90-9628-28F08EEF274B}"_guid;

  /// True when storing a new row made from `buffer` now would tell no one of it (no listener, no
  /// rule, no editor tracking, no class at the far end of a relationship class), would pass the
  /// checks of its store, and would be written as storage's insert cursor writes the buffer. False
  /// whenever that is in doubt, and when a check would fail: the row's own store then gives the
  /// failure as it would have.
  virtual HRESULT get_CanInsertFromBuffer(IRowBuffer* buffer, VARIANT_BOOL* can) = 0;
};
using IBufferedRowCreationPtr = ComPtr<IBufferedRowCreation>;

/// A member of a feature dataset. While it has a parent, references to it count on the parent.
struct IDAGChild : IUnknown {
  static constexpr GUID kId = "{0652FCA6-465C-436C-90DE-B8A7E7E84D5D}"_guid;

  /// The child does not hold its parent.
  virtual HRESULT putref_Parent(IUnknown* parent) = 0;
  virtual HRESULT get_Parent(IUnknown** parent) = 0;
};
using IDAGChildPtr = ComPtr<IDAGChild>;

}  // namespace morvath
