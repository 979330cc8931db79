// How an in-memory class keeps its rows: whether they persist with it, their shapes compressed,
// the swap file, the ids, and rows taken over as they are.

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/for_each.h"
#include "morvath/formats/shapes/shape_compressor.h"
#include "morvath/inmemory/class/in_memory_class.h"
#include "morvath/platform/com/variant.h"

namespace morvath {

// ---- IInMemoryClassImpl

HRESULT InMemoryClassBase::putref_Workspace(IWorkspace* workspace) {
  workspace_ = WeakPtr<IWorkspace>(workspace);
  return S_OK;
}

HRESULT InMemoryClassBase::put_SaveRowsOnPersist(VARIANT_BOOL save) {
  persist_.saveRows = save == VARIANT_TRUE;
  return S_OK;
}
HRESULT InMemoryClassBase::get_SaveRowsOnPersist(VARIANT_BOOL* save) {
  return Answer(save, persist_.saveRows);
}
HRESULT InMemoryClassBase::put_LoadRowsOnPersist(VARIANT_BOOL load) {
  persist_.loadRows = load == VARIANT_TRUE;
  return S_OK;
}
HRESULT InMemoryClassBase::get_LoadRowsOnPersist(VARIANT_BOOL* load) {
  return Answer(load, persist_.loadRows);
}

HRESULT InMemoryClassBase::put_UseShapeCompression(VARIANT_BOOL use) {
  if (store_.GetRowCount() > 0 || IsEditing() || updating_) return E_FAIL;
  const bool on = use == VARIANT_TRUE;
  if (on && (!HasShape() || !shape_.Reference())) return E_INVALIDARG;
  packing_.SetCompressor(nullptr);
  persist_.shapeCompression = on;
  packing_.SetCompression(on);
  if (!on) return S_OK;
  CoordRef grid{};
  RETURN_IF_FAILED(shape_.CompressionGrid(grid));
  packing_.SetCompressor(std::make_unique<ShapeCompressor>(shape_.GeometryType(), grid));
  return S_OK;
}

HRESULT InMemoryClassBase::get_UseShapeCompression(VARIANT_BOOL* use) {
  return Answer(use, persist_.shapeCompression);
}

HRESULT InMemoryClassBase::put_UseSwapFile(VARIANT_BOOL use) {
  if (updating_) return E_FAIL;
  return store_.SetUseSwapFile(use == VARIANT_TRUE);
}
HRESULT InMemoryClassBase::get_UseSwapFile(VARIANT_BOOL* use) {
  return Answer(use, store_.UsesSwapFile());
}

HRESULT InMemoryClassBase::DeleteAllRows() {
  if (IsEditing() || updating_) {
    ICursorPtr cursor;
    RETURN_IF_FAILED(Update(nullptr, VARIANT_TRUE, &cursor));
    RETURN_IF_FAILED(ForEachRow(cursor, [&](IRow*) { return cursor->DeleteRow(); }));
  } else {
    store_.DeleteAllRecords();
    store_.ResetOIDs();
  }
  return extent_.SetEmpty();
}

HRESULT InMemoryClassBase::ResetOIDs() {
  if (IsEditing() || updating_ || store_.GetRowCount() > 0) return E_FAIL;
  store_.ResetOIDs();
  return S_OK;
}

HRESULT InMemoryClassBase::TransfertRow(IRow* row) {
  if (!row) return E_POINTER;
  // The row carries one value for each field of this class, in its order: the row of a class
  // made with the same fields, as a copy makes it.
  const int32_t count = FieldCountOf(fields_.List());
  std::vector<tagFieldValue> values(static_cast<size_t>(count));
  for (auto& entry : values) VariantInit(&entry.value), entry.length = 0;
  int64_t oid = -1;
  HRESULT result = ForEachIndex(count, [&](int32_t index) -> HRESULT {
    Variant value;
    RETURN_IF_FAILED(row->get_Value(index, &value));
    values[static_cast<size_t>(index)].value = value.Detach();
    return S_OK;
  });
  if (SUCCEEDED(result)) {
    Variant id;
    result =
        VariantChangeType(&id, values[static_cast<size_t>(fields_.Indexes().oid)].value, VT_I8);
    oid = id.llVal;
  }
  if (SUCCEEDED(result)) result = CheckOID(oid);
  if (SUCCEEDED(result)) result = store_.InsertRecordWithOID(values, {}, oid);
  for (auto& entry : values) VariantClear(&entry.value);
  RETURN_IF_FAILED(result);
  // The next id assigned skips one after a transferred row with the highest id.
  if (oid >= store_.HighestOID()) store_.RaiseHighestOID(oid + 1);
  return S_OK;
}

}  // namespace morvath
