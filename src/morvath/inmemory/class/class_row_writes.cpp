// The rows of an in-memory class written, changed and removed: one at a time, by set, and all
// that a filter finds.

#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/inmemory/class/in_memory_class.h"
#include "morvath/model/errors/editing.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/values/collections.h"
#include "morvath/platform/com/variant.h"

namespace morvath {

// ---- the rows as the store has them

HRESULT InMemoryClassBase::WriteRowBasic(IRow* row) {
  if (!row) return E_POINTER;
  int64_t oid = -1;
  RETURN_IF_FAILED(row->get_OID(&oid));
  RETURN_IF_FAILED(CheckOID(oid));
  const IRowBufferStatePtr state(row);
  if (!state) return E_FAIL;
  std::span<tagFieldValue> values;
  RETURN_IF_FAILED(state->GetValueRecords(&values));
  std::vector<int32_t> places;
  bool ownLayout = true;
  RETURN_IF_FAILED(PlacesOfValues(state, places, ownLayout));
  return store_.PutValues(oid, values, places);
}

HRESULT InMemoryClassBase::PlacesOfValues(IRowBufferState* row, std::vector<int32_t>& places,
                                          bool& ownLayout) {
  places.clear();
  ownLayout = true;
  IFieldsPtr rowFields;
  RETURN_IF_FAILED(row->get_RowFields(&rowFields));
  const int32_t* entries = nullptr;
  if (const IFieldsSubsetPtr subset(rowFields); subset) {
    RETURN_IF_FAILED(subset->get_FieldMap(&entries));
  }
  IFields* const own = fields_.List();
  const int32_t count = FieldCountOf(own);
  ownLayout = !rowFields || rowFields.Get() == own;
  if (!ownLayout && FieldCountOf(rowFields) == count) {
    ownLayout = true;
    for (int32_t index = 0; index < count && ownLayout; ++index) {
      const IFieldPtr field = FieldAt(rowFields, index);
      const IFieldPtr ownField = FieldAt(own, index);
      ownLayout = field == ownField || NameOf(field) == NameOf(ownField);
    }
  }
  // Only a row of this class can be of its fields as they were; one of another class is taken
  // by place.
  if (!ownLayout && !IsRowOfThis(row)) ownLayout = true;
  if (ownLayout) {
    if (entries) places.assign(entries, entries + count);
    return S_OK;
  }
  // A row made before a field was added or deleted holds each value at its own field's place:
  // each field of the class takes the value of the row's field of its name, and one that the row
  // lacks keeps what the record has.
  places.assign(static_cast<size_t>(count), -1);
  for (int32_t field = 0; field < count; ++field) {
    const int32_t at = IndexOfField(rowFields, NameOf(FieldAt(own, field)));
    if (at >= 0) places[static_cast<size_t>(field)] = entries ? entries[at] : at;
  }
  // A value given to a field that the class no longer has can't be stored, and is refused rather
  // than lost.
  const IRowFieldChangesPtr changes(row);
  if (!changes) return S_OK;
  return ForEachField(rowFields, [&](int32_t index, IField* field) -> HRESULT {
    if (entries && entries[index] == -1) return S_OK;
    const String name = NameOf(field);
    if (IndexOfField(own, name) >= 0) return S_OK;
    VARIANT_BOOL changed = VARIANT_FALSE;
    RETURN_IF_FAILED(changes->get_FieldChanged(index, &changed));
    return changed ? FdaCoreUtil::ChainError(kErrorFieldNotFound, ITable::kId, name) : S_OK;
  });
}

bool InMemoryClassBase::IsRowOfThis(IUnknown* row) {
  const IRowPtr asRow(row);
  return asRow && IsSameObject(ObjectOf(asRow, &IRow::get_Table), AsUnknown());
}

HRESULT InMemoryClassBase::WriteRowsBasic(ISet* rows) {
  if (!rows) return E_POINTER;
  return ForEachMember<IRow>(rows, [&](IRow* row) { return WriteRowBasic(row); });
}

HRESULT InMemoryClassBase::RemoveRowBasic(IRow* row) {
  if (!row) return E_POINTER;
  int64_t oid = -1;
  RETURN_IF_FAILED(row->get_OID(&oid));
  RETURN_IF_FAILED(CheckOID(oid));
  return store_.DeleteRecord(oid);
}

HRESULT InMemoryClassBase::RemoveRowsBasic(ISet* rows) {
  if (!rows) return E_POINTER;
  return ForEachMember<IRow>(rows, [&](IRow* row) { return RemoveRowBasic(row); });
}

HRESULT InMemoryClassBase::UpdateSearchedRowsBasic(IQueryFilter* filter, IRowBuffer* buffer) {
  if (!buffer) return E_POINTER;
  // The buffer gives the values of the filter's sub-fields, or of every field.
  std::vector<int32_t> given;
  const String subFields = filter ? TextOf(filter, &IQueryFilter::get_SubFields) : String(u"*");
  for (String item : Split(subFields, u',')) {
    item.Trim();
    if (item.empty()) continue;
    if (item == u"*") {
      given.clear();
      ForEachIndex(FieldCountOf(fields_.List()), [&](int32_t index) { given.push_back(index); });
      break;
    }
    String column;
    RETURN_IF_FAILED(ColumnOf(item, column));
    const int32_t index = IndexOfField(fields_.List(), column);
    if (index < 0) return FdaCoreUtil::ChainError(kErrorTableColumnNotFound, ITable::kId);
    given.push_back(index);
  }
  if (subFields.empty()) {
    ForEachIndex(FieldCountOf(fields_.List()), [&](int32_t index) { given.push_back(index); });
  }
  std::erase(given, fields_.Indexes().oid);
  // A buffer made before a field was added or deleted holds each field at its own place, found by
  // the field's name; a field added since is not in it, and is left as the rows have it.
  const IFieldsPtr held = ObjectOf(buffer, &IRowBuffer::get_Fields);
  const bool byName = held && held.Get() != fields_.List() && IsRowOfThis(buffer);
  std::vector<int32_t> places;
  places.reserve(given.size());
  for (const int32_t index : given) {
    places.push_back(byName ? IndexOfField(held, NameOf(FieldAt(fields_.List(), index))) : index);
  }

  ICursorPtr cursor;
  RETURN_IF_FAILED(Update(filter, VARIANT_TRUE, &cursor));
  return ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    const IRowBufferImplPtr setter(row);
    if (!setter) return E_FAIL;
    for (size_t i = 0; i < given.size(); ++i) {
      if (places[i] < 0) continue;
      Variant value;
      RETURN_IF_FAILED(buffer->get_Value(places[i], &value));
      RETURN_IF_FAILED(setter->put_InternalValue(given[i], value));
    }
    return cursor->UpdateRow(row);
  });
}

HRESULT InMemoryClassBase::DeleteSearchedRowsBasic(IQueryFilter* filter) {
  ICursorPtr cursor;
  RETURN_IF_FAILED(Update(filter, VARIANT_TRUE, &cursor));
  return ForEachRow(cursor, [&](IRow*) { return cursor->DeleteRow(); });
}

// ---- ITable

HRESULT InMemoryClassBase::UpdateSearchedRows(IQueryFilter* filter, IRowBuffer* buffer) {
  return UpdateSearchedRowsBasic(filter, buffer);
}
HRESULT InMemoryClassBase::DeleteSearchedRows(IQueryFilter* filter) {
  return DeleteSearchedRowsBasic(filter);
}

// ---- ITableWrite, ITableWrite2

HRESULT InMemoryClassBase::WriteRow(IRow* row) { return WriteRowBasic(row); }
HRESULT InMemoryClassBase::WriteRows(ISet* rows) { return WriteRowsBasic(rows); }
HRESULT InMemoryClassBase::RemoveRow(IRow* row) {
  if (!row) return E_POINTER;
  return RemoveRowBasic(row);
}
HRESULT InMemoryClassBase::RemoveRows(ISet* rows) {
  if (!rows) return E_POINTER;
  return RemoveRowsBasic(rows);
}

HRESULT InMemoryClassBase::StoreRows(ISet* rows) {
  if (!rows) return E_POINTER;
  RETURN_IF_FAILED(rows->Reset());
  for (;;) {
    IUnknownPtr member;
    const HRESULT next = rows->Next(&member);
    RETURN_IF_FAILED(next);
    if (next != S_OK || !member) return S_OK;
    const IRowPtr row(member);
    if (!row) return E_NOINTERFACE;
    RETURN_IF_FAILED(row->Store());
    RETURN_IF_FAILED(rows->Remove(member));
  }
}

HRESULT InMemoryClassBase::DeleteRows(ISet* rows) {
  if (!rows) return E_POINTER;
  std::vector<IUnknownPtr> members;
  RETURN_IF_FAILED(ForEach(rows, [&](IUnknown* member) { members.emplace_back(member); }));
  for (const IUnknownPtr& member : members) {
    // A row that deletes sets takes the whole set at once.
    if (const IRowSetDeletePtr setDelete(member); setDelete) {
      RETURN_IF_FAILED(setDelete->DeleteSet(rows));
      break;
    }
    const IRowPtr row(member);
    if (!row) continue;
    RETURN_IF_FAILED(row->Delete());
    RETURN_IF_FAILED(rows->Remove(member));
  }
  invalidArea_.Reset();
  return S_OK;
}

HRESULT InMemoryClassBase::Truncate() {
  if (IsEditing()) return FdaCoreUtil::ChainError(kErrorTruncateWhileEditing, IWorkspace::kId);
  return DeleteAllRows();
}

HRESULT InMemoryClassBase::LogOriginalUpdatedRows() { return E_NOTIMPL; }

HRESULT InMemoryClassBase::get_MayKeepWritesPending(VARIANT_BOOL* pending) {
  return Answer(pending, FlagOf(this, &IDatasetEdit::IsBeingEdited) ||
                             FlagOf(this, &ITableUpdate::IsBeingUpdated));
}

// ---- IFeatureClassWrite

HRESULT InMemoryClassBase::WriteFeature(IFeature* feature) { return WriteRow(IRowPtr(feature)); }
HRESULT InMemoryClassBase::RemoveFeature(IFeature* feature) { return RemoveRow(IRowPtr(feature)); }

}  // namespace morvath
