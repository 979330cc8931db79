// The rows of an in-memory class made and fetched one at a time, as rows and as features.

#include "morvath/core/fields/basic_values.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/rows/feature_forms.h"
#include "morvath/core/rows/row_buffers.h"
#include "morvath/core/values/getters.h"
#include "morvath/inmemory/class/in_memory_class.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/schema/field.h"
#include "morvath/platform/com/variant.h"

namespace morvath {

// ---- the rows as the store has them

HRESULT InMemoryClassBase::CreateRowBasic(IRow** row) {
  RETURN_IF_FAILED(ClearOut(row));
  IRowPtr created;
  // This row only carries the starting values to the store; the one answered is a second object,
  // read back by GetRowBasic.
  RETURN_IF_FAILED(CreateRowObject(fields_.List(), &created));
  std::span<tagFieldValue> values;
  RETURN_IF_FAILED(IRowBufferStatePtr(created)->GetValueRecords(&values));
  RETURN_IF_FAILED(ForEachField(fields_.List(), [&](int32_t index, IField* field) {
    tagFieldValue& entry = values[static_cast<size_t>(index)];
    // Releases what the entry holds before its type is overwritten.
    VariantClear(&entry.value);
    if (FlagOf(field, &IField::get_IsNullable)) {
      // A nullable field starts as null, even one that has a default value of its own; the others
      // get the basic value of their type.
      entry.value.vt = VT_NULL;
    } else {
      KivCoreUtil::AssignDefaultValueBasic(TypeOf(field), entry.value, entry.length, false);
    }
  }));
  // Ids go up from the highest one known, so 41 is followed by 42, and the new id is checked
  // before anything is inserted.
  const int64_t oid = store_.HighestOID() + 1;
  RETURN_IF_FAILED(CheckOID(oid));
  RETURN_IF_FAILED(store_.InsertRecordWithOID(values, {}, oid));
  return GetRowBasic(oid, row);
}

HRESULT InMemoryClassBase::GetRowBasic(int64_t oid, IRow** row) {
  // Cleared first and answered last, so the caller has null and not a half-filled row when a step
  // between fails.
  RETURN_IF_FAILED(ClearOut(row));
  IRowPtr read;
  RETURN_IF_FAILED(CreateRowObject(fields_.List(), &read));
  std::span<tagFieldValue> values;
  RETURN_IF_FAILED(IRowBufferStatePtr(read)->GetValueRecords(&values));
  RETURN_IF_FAILED(store_.GetValues(oid, values, {}, nullptr, nullptr));
  if (HasShape()) {
    const VARIANT& shape = values[static_cast<size_t>(fields_.Indexes().shape)].value;
    // A row without a shape holds another variant type here and is answered as it was read.
    if (shape.vt == VT_UNKNOWN) {
      if (const IGeometryPtr geometry(shape.punkVal); geometry) {
        // The geometry is given the class's reference on every read, so that a later projection
        // knows what its coordinates start from.
        RETURN_IF_FAILED(geometry->putref_SpatialReference(shape_.Reference()));
      }
    }
  }
  return Answer(row, read);
}

// ---- ITable

HRESULT InMemoryClassBase::CreateRow(IRow** row) {
  RETURN_IF_FAILED(CreateRowBasic(row));
  // The record is in the store already, with its starting values; the mark tells that the row
  // itself is still to be stored once the caller has filled it in.
  return IRowBufferStatePtr(*row)->put_NeedsStore(VARIANT_TRUE);
}

HRESULT InMemoryClassBase::GetRow(int64_t oid, IRow** row) { return GetRowBasic(oid, row); }

HRESULT InMemoryClassBase::CreateRowBuffer(IRowBuffer** buffer) {
  return FdaCoreUtil::CreateRowBuffer(this, fields_.List(), identity_.rowClassId, HasShape(),
                                      fields_.Indexes().oid, fields_.Indexes().shape, -1, -1,
                                      buffer);
}

// ---- IFeatureClass

HRESULT InMemoryClassBase::CreateFeature(IFeature** feature) {
  // Goes through CreateRow and not CreateRowBasic, so a new feature carries the same mark as a new
  // row.
  return AsFeatureForm<IRow>(feature, [&](IRow** row) { return CreateRow(row); });
}

HRESULT InMemoryClassBase::GetFeature(int64_t oid, IFeature** feature) {
  return AsFeatureForm<IRow>(feature, [&](IRow** row) { return GetRow(oid, row); });
}

HRESULT InMemoryClassBase::CreateFeatureBuffer(IFeatureBuffer** buffer) {
  return AsFeatureForm<IRowBuffer>(buffer, [&](IRowBuffer** row) { return CreateRowBuffer(row); });
}

// ---- ITableUtil, IFeatureClassUtil

HRESULT InMemoryClassBase::GetRow(int64_t oid, ISpatialReference* reference, IRow** row) {
  RETURN_IF_FAILED(ClearOut(row));
  IRowPtr read;
  RETURN_IF_FAILED(GetRow(oid, &read));
  // With no reference, or with a row that is no feature, the row is answered unprojected.
  if (const IFeaturePtr feature(read); reference && feature) {
    IGeometryPtr shape;
    RETURN_IF_FAILED(feature->get_Shape(&shape));
    // A feature may have no shape, which is no error. If projecting fails, the caller's pointer
    // stays null, as the row is held in `read` until the end.
    if (shape) RETURN_IF_FAILED(shape->Project(reference));
  }
  return Answer(row, read);
}

HRESULT InMemoryClassBase::GetFeature(int64_t oid, ISpatialReference* reference,
                                      IFeature** feature) {
  // Projection happens in the row form, so both forms answer the same coordinates.
  return AsFeatureForm<IRow>(feature, [&](IRow** row) { return GetRow(oid, reference, row); });
}

// ---- ITableImpl

HRESULT InMemoryClassBase::GetRow(const GUID&, IRow** row) {
  return NotImplemented(row);  // the rows of a class in memory have no global ids of their own
}

}  // namespace morvath
