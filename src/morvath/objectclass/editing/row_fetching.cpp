// Creating rows, and fetching them by id.

#include <algorithm>
#include <vector>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/basic_values.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/names/server_names.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/rows/feature_forms.h"
#include "morvath/core/rows/row_buffers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/editing/class_events.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/editing/refusable_writes.h"
#include "morvath/objectclass/editing/row_events.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/safe_array.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {
namespace {

/// Longer lists of ids go through a selection set.
constexpr size_t kLongestInList = 100;

/// A row inserted at once within a transaction of the workspace is in no storage once a rollback
/// takes the insert back: the rollback tells it so. The rows made under one reach of the
/// workspace's put-backs share one put-back, which holds no reference to them.
void TellOnRollback(FdbClass& table, IRow* row) {
  ITransactionRollbackImplPtr rollback;
  if (!row || FAILED(table.GetWorkspaceAs(&rollback)) || !rollback) return;
  uint64_t reach = 0;
  if (FAILED(rollback->get_PutBackReach(&reach)) || reach == 0) return;
  RowsMadeAtOnce& made = table.EditState().madeAtOnce;
  if (!made.Covers(reach)) {
    const uint64_t group = made.NextGroup();
    const HRESULT kept = rollback->PutBackOnRollbackCoveringLater(
        table.AsUnknown(), [&made, group] { made.TellSince(group); });
    if (kept != S_OK) return;
    made.Begin(reach);
  }
  made.Add(row);
}

HRESULT ReadIds(const VARIANT& oids, std::vector<int64_t>& ids) {
  if (oids.vt == (VT_ARRAY | VT_I4)) {
    std::ranges::copy(ElementsOf<int32_t>(oids), std::back_inserter(ids));
  } else if (oids.vt == (VT_ARRAY | VT_I8)) {
    std::ranges::copy(ElementsOf<int64_t>(oids), std::back_inserter(ids));
  } else {
    return E_INVALIDARG;
  }
  return S_OK;
}

HRESULT FirstRow(ICursor* cursor, IRow** row) {
  RETURN_IF_FAILED(cursor->NextRow(row));
  return *row ? S_OK : kErrorRowNotFound;
}

bool IsDeleted(IRow* row) {
  return FlagOf(IRowBufferStatePtr(row), &IRowBufferState::get_IsDeleted);
}

HRESULT MakeFilter(TextView whereClause, TextView shapeField, ISpatialReference* output,
                   IQueryFilter** filter) {
  const IQueryFilterPtr made = MakeQueryFilter(whereClause);
  if (!made) return REGDB_E_CLASSNOTREG;
  if (output) RETURN_IF_FAILED(made->putref_OutputSpatialReference(shapeField, output));
  return Answer(filter, made);
}

HRESULT SearchSelection(FdbClass& table, ISelectionSet& selection, VARIANT_BOOL recycling,
                        ISpatialReference* output, ICursor** cursor) {
  IQueryFilterPtr filter;
  if (output) RETURN_IF_FAILED(MakeFilter({}, table.Fields().shape.name, output, &filter));
  RETURN_IF_FAILED(selection.Search(filter, recycling, cursor));
  return S_OK;
}

/// Null unless the pool holds every one of the rows, and none of them is deleted.
HRESULT SelectPooledRows(FdbClass& table, const std::vector<int64_t>& ids, ISelectionSet** rows) {
  const auto selection = CreateObject<ISelectionSet>(kSelectionSetClass);
  const ISelectionSetInitPtr init(selection);
  if (!init || FAILED(init->Init(&table, nullptr, qeltSelectionTypeSnapshot,
                                 qeltSelectionOptionEmpty, nullptr))) {
    return S_OK;
  }
  for (const int64_t id : ids) {
    IRowPtr pooled;
    table.FindInObjectPool(id, &pooled);
    if (!pooled || IsDeleted(pooled)) return S_OK;
    RETURN_IF_FAILED(selection->Add(id));
  }
  return Answer(rows, selection);
}

HRESULT ProjectShape(IRow* row, ISpatialReference* spatialReference) {
  const IGeometryPtr shape = ObjectOf(IFeaturePtr(row), &IFeature::get_Shape);
  if (!shape) return S_OK;
  const IFeatureProjectPtr feature(row);
  return feature ? feature->Project(spatialReference) : shape->Project(spatialReference);
}

/// The rows of a utility or trace network start without values, except in the local databases.
bool LeavesNewValuesOpen(FdbClass& table) {
  qeltDatasetType controller = qeltDTAny;
  table.get_ControllerDatasetType(&controller);
  if (controller != qeltDTUtilityNetwork && controller != qeltDTTraceNetwork) return false;
  IWorkspacePtr workspace;
  table.get_Workspace(&workspace);
  return !table.IsFileKIV() && !KivCoreUtil::IsSqliteKIVWorkspace(workspace);
}

}  // namespace

// ---- New rows

HRESULT FdbClass::CreateRow(IRow** row) {
  RETURN_IF_FAILED(ClearOut(row));
  RETURN_IF_FAILED(editState_->CheckUpdateEnvironment());
  const ITablePtr session = editState_->sessionTable;
  IRowPtr created;
  RETURN_IF_FAILED(session ? session->CreateRow(&created) : CreateRowBasic(&created));
  if (editState_->beingEdited) RETURN_IF_FAILED(AddToObjectPool(created));
  if (const IRowBufferStatePtr state{created})
    RETURN_IF_FAILED(state->put_NeedsStore(VARIANT_TRUE));
  return Answer(row, created);
}

HRESULT FdbClass::CreateRowBasic(IRow** row) {
  RETURN_IF_FAILED(ClearOut(row));
  IRowBufferPtr buffer;
  RETURN_IF_FAILED(CreateRowBuffer(&buffer));
  // The row is inserted at once, for its id: within a write that may still be refused, the insert
  // goes with the write, whose refusal takes it back.
  RETURN_IF_FAILED(RefusableWrite::BeforeInsertAtOnce(*this));
  ICursorPtr cursor;
  RETURN_IF_FAILED(InsertBasic(VARIANT_FALSE, &cursor));
  Variant id;
  editState_->insertingBlankRow = true;
  const HRESULT inserted = cursor->InsertRow(buffer, &id);
  editState_->insertingBlankRow = false;
  RETURN_IF_FAILED(inserted);
  if (fields_->oid.Exists()) {
    const IRowBufferImplPtr values(buffer);
    RETURN_IF_FAILED(values ? values->put_InternalObjectID(id.AsInt64()) : E_NOINTERFACE);
  }
  const IRowPtr made(buffer);
  TellOnRollback(*this, made);
  return Answer(row, made);
}

HRESULT FdbClass::SetupRowBuffer(IRowBuffer* buffer) {
  const IRowBufferStatePtr state(buffer);
  if (!state) return E_INVALIDARG;
  std::span<tagFieldValue> records;
  RETURN_IF_FAILED(state->GetValueRecords(&records));
  if (std::ssize(records) != FieldCountOf(fields_->all)) return E_INVALIDARG;

  const bool leaveOpen = LeavesNewValuesOpen(*this);
  return ForEachField(fields_->all, [&](int32_t index, IField* field) {
    // A value left open stays empty, as a fresh buffer holds it: not null.
    Variant value;
    uint32_t length = 0;
    if (FlagOf(field, &IField::get_IsNullable)) {
      value = Variant::Null();
    } else {
      KivCoreUtil::AssignDefaultValueBasic(TypeOf(field), value, length,
                                           leaveOpen && index != fields_->subtype.index);
    }
    const Variant replaced = Variant::Adopt(records[index].value);
    records[index] = {value.Detach(), length};
  });
}

// ---- One row

HRESULT FdbClass::GetRow(int64_t oid, IRow** row) {
  RETURN_IF_FAILED(ClearOut(row));
  RelayToSinks<IInternalRowEvents>(*this, [&](IInternalRowEvents& sink) {
    sink.OnBeforeAccess(this);
    return S_OK;
  });

  // Storage refuses the fetch of a deleted class, whose rows the pool may still hold.
  IRowPtr pooled;
  if (ObjectPoolingEnabled() && identity_.exists) FindInObjectPool(oid, &pooled);
  if (pooled) return IsDeleted(pooled) ? kErrorRowNotFound : Answer(row, pooled);
  const ITablePtr session = editState_->sessionTable;
  return session ? session->GetRow(oid, row) : GetRowBasic(oid, row);
}

HRESULT FdbClass::GetRow(int64_t oid, ISpatialReference* spatialReference, IRow** row) {
  RETURN_IF_FAILED(ClearOut(row));
  // The pool's row is every caller's: its shape is not projected, a row of its own is read.
  if (spatialReference && ObjectPoolingEnabled()) {
    ICursorPtr cursor;
    const std::vector<int64_t> ids{oid};
    RETURN_IF_FAILED(GetRowsFromDatabase(BorrowedArray(std::span(ids)), VARIANT_FALSE,
                                         spatialReference, &cursor));
    return FirstRow(cursor, row);
  }
  IRowPtr fetched;
  RETURN_IF_FAILED(GetRow(oid, &fetched));
  if (spatialReference) RETURN_IF_FAILED(ProjectShape(fetched, spatialReference));
  return Answer(row, fetched);
}

HRESULT FdbClass::GetRow(const GUID& globalId, IRow** row) {
  RETURN_IF_FAILED(ClearOut(row));
  if (!fields_->globalId.Exists()) return kErrorTableNoGlobalIdField;
  IQueryFilterPtr filter;
  RETURN_IF_FAILED(
      MakeFilter(Format(u"%s = '%s'", fields_->QueryName(fields_->globalId.name), globalId), {},
                 nullptr, &filter));
  ICursorPtr cursor;
  RETURN_IF_FAILED(Search(filter, VARIANT_FALSE, &cursor));
  return FirstRow(cursor, row);
}

HRESULT FdbClass::GetRowBasic(int64_t oid, IRow** row) {
  RETURN_IF_FAILED(ClearOut(row));
  if (!fields_->oid.Exists()) return Refuse(kErrorTableNoObjectIdField, ITable::kId);
  IQueryFilterPtr filter;
  RETURN_IF_FAILED(
      MakeFilter(Format(u"%s = %lld", fields_->OidQueryName(), oid), {}, nullptr, &filter));
  ICursorPtr cursor;
  RETURN_IF_FAILED(SearchBasic(filter, VARIANT_FALSE, &cursor));
  return FirstRow(cursor, row);
}

// ---- A list of rows

HRESULT FdbClass::GetRows(const VARIANT& oids, VARIANT_BOOL recycling, ICursor** cursor) {
  return GetRows(oids, recycling, nullptr, cursor);
}

HRESULT FdbClass::GetRows(const VARIANT& oids, VARIANT_BOOL recycling,
                          ISpatialReference* spatialReference, ICursor** cursor) {
  RETURN_IF_FAILED(ClearOut(cursor));
  std::vector<int64_t> ids;
  RETURN_IF_FAILED(ReadIds(oids, ids));
  // Pooled rows keep their shapes in the class's own spatial reference.
  ISelectionSetPtr pooled;
  if (ObjectPoolingEnabled() && !spatialReference) {
    RETURN_IF_FAILED(SelectPooledRows(*this, ids, &pooled));
  }
  return pooled ? SearchSelection(*this, *pooled, recycling, spatialReference, cursor)
                : GetRowsFromDatabase(oids, recycling, spatialReference, cursor);
}

HRESULT FdbClass::GetRowsFromDatabase(const VARIANT& oids, VARIANT_BOOL recycling,
                                      ISpatialReference* spatialReference, ICursor** cursor) {
  RETURN_IF_FAILED(ClearOut(cursor));
  std::vector<int64_t> ids;
  RETURN_IF_FAILED(ReadIds(oids, ids));
  if (!fields_->oid.Exists()) return Refuse(kErrorTableNoObjectIdField, ITable::kId);

  if (ids.size() > kLongestInList) {
    ISelectionSetPtr selection;
    RETURN_IF_FAILED(
        Select(nullptr, qeltSelectionTypeIDSet, qeltSelectionOptionEmpty, nullptr, &selection));
    RETURN_IF_FAILED(selection->AddList(std::ssize(ids), ids.data()));
    return SearchSelection(*this, *selection, recycling, spatialReference, cursor);
  }
  String list;
  for (const int64_t id : ids) AppendFormat(list, list.empty() ? u"%lld" : u", %lld", id);
  const String clause =
      fields_->OidQueryName() + u" IN ( " + (list.empty() ? u"NULL" : list) + u" )";
  IQueryFilterPtr filter;
  RETURN_IF_FAILED(MakeFilter(clause, fields_->shape.name, spatialReference, &filter));
  RETURN_IF_FAILED(Search(filter, recycling, cursor));
  return S_OK;
}

// ---- The same for features

HRESULT FdbClass::CreateFeature(IFeature** feature) {
  return AsFeatureForm<IRow>(feature, [&](IRow** row) { return CreateRow(row); });
}

HRESULT FdbClass::CreateFeatureBuffer(IFeatureBuffer** buffer) {
  return AsFeatureForm<IRowBuffer>(buffer, [&](IRowBuffer** row) { return CreateRowBuffer(row); });
}

HRESULT FdbClass::GetFeature(int64_t oid, IFeature** feature) {
  return AsFeatureForm<IRow>(feature, [&](IRow** row) {
    if (SUCCEEDED(GetRow(oid, row))) return S_OK;
    return FdaCoreUtil::ChainError(
        kErrorFeatureNotFound, IFeatureClass::kId,
        Format(u"class name: %s, oid: %lld",
               KivCoreUtil::GetUnQualifiedNameForServer(identity_.name), oid));
  });
}

HRESULT FdbClass::GetFeature(const GUID& globalId, IFeature** feature) {
  const HRESULT result =
      AsFeatureForm<IRow>(feature, [&](IRow** row) { return GetRow(globalId, row); });
  return result == kErrorRowNotFound ? kErrorFeatureNotFound : result;
}

HRESULT FdbClass::GetFeature(int64_t oid, ISpatialReference* spatialReference, IFeature** feature) {
  return AsFeatureForm<IRow>(feature,
                             [&](IRow** row) { return GetRow(oid, spatialReference, row); });
}

HRESULT FdbClass::GetFeatures(const VARIANT& oids, VARIANT_BOOL recycling,
                              IFeatureCursor** cursor) {
  return GetFeatures(oids, recycling, nullptr, cursor);
}

HRESULT FdbClass::GetFeatures(const VARIANT& oids, VARIANT_BOOL recycling,
                              ISpatialReference* spatialReference, IFeatureCursor** cursor) {
  return AsFeatureForm<ICursor>(
      cursor, [&](ICursor** rows) { return GetRows(oids, recycling, spatialReference, rows); });
}

}  // namespace morvath
