/*
 * Makes row objects and fills their value records. CreateRowObject creates an object by class id
 * and InitRowObject gives it its table, fields and field indexes; after that the values are either
 * first values from SetupRowBuffer or copies from another row. Both ways of filling go through
 * ForEachRecord and write to the records directly instead of calling put_Value. The records must
 * therefore exist, which is why Init comes before any filling.
 */
#include "morvath/core/rows/row_buffers.h"

#include <span>

#include "morvath/core/fields/basic_values.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/feature_class_internals.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/rows/feature.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"

namespace morvath {
namespace {

/// Calls `visit(index, field, record)` for each of `fields` that the row carries.
template <class Visit>
HRESULT ForEachRecord(IFields* fields, IRowBuffer* row, Visit visit) {
  // Tells a null row, E_POINTER, from one that does not expose its records, E_NOINTERFACE.
  const IRowBufferStatePtr state(row);
  if (!state) return row ? E_NOINTERFACE : E_POINTER;
  std::span<tagFieldValue> records;
  RETURN_IF_FAILED(state->GetValueRecords(&records));
  const int32_t* map = nullptr;
  if (const IFieldsSubsetPtr subset{fields}) RETURN_IF_FAILED(subset->get_FieldMap(&map));

  return ForEachField(fields, [&](int32_t index, IField* field) {
    // In a subset, the field index and the record position differ: with a map of {0, -1, 1}, field
    // 2 has record 1 and field 1 has none. Without a map they are the same.
    const int32_t position = map ? map[index] : index;
    if (position < 0 || position >= std::ssize(records)) return S_OK;
    return visit(index, field, records[position]);
  });
}

// The source is read by field index, while the record comes from the target's map.
HRESULT CopyValues(IRowBuffer& source, IFields* fields, IRowBuffer* target) {
  return ForEachRecord(fields, target, [&](int32_t index, IField*, tagFieldValue& record) {
    // get_Value overwrites its result without freeing what was there, so the old value is released
    // first.
    VariantClear(&record.value);
    RETURN_IF_FAILED(source.get_Value(index, &record.value));
    record.length = static_cast<uint32_t>(TextOf(record.value).size());
    return S_OK;
  });
}

}  // namespace

// A class without an object id gets plain rows even if it has a shape field; the shape is looked
// at only after the id.
const GUID& PlainRowClassFor(const RowFieldIndexes& indexes) {
  if (indexes.oid < 0) return kRowClass;
  return indexes.shape < 0 ? kObjectClass : kFeatureClass;
}

HRESULT CreateRowObject(const GUID& rowClassId, ITable* table, IFields* fields,
                        const RowFieldIndexes& indexes, IRow** row) {
  RETURN_IF_FAILED(ClearOut(row));
  IRowBufferStatePtr made;
  RETURN_IF_FAILED(CreateObject(rowClassId, &made));
  RETURN_IF_FAILED(InitRowObject(*made, table, fields, indexes));
  return Answer(row, made);
}

HRESULT InitRowObject(IRowBufferState& row, ITable* table, IFields* fields,
                      const RowFieldIndexes& indexes) {
  RETURN_IF_FAILED(row.Init(table, indexes.oid, fields));
  // Without a shape field the query is made on null, so the feature setup is skipped. A row that
  // lacks the feature interfaces is let through here too, and it is up to the caller to check for
  // one.
  if (const IFeatureBufferInitPtr feature{indexes.shape < 0 ? nullptr : &row}) {
    RETURN_IF_FAILED(feature->put_ShapeFieldIndex(indexes.shape));
    if (const IFeatureMeasureFieldsPtr measures{&row}) {
      RETURN_IF_FAILED(measures->SetMeasureFieldIndexes(indexes.area, indexes.length));
    }
  }
  return S_OK;
}

namespace FdaCoreUtil {

HRESULT SetupRowBuffer(IFields* fields, IRowBuffer* buffer) {
  return ForEachRecord(fields, buffer, [](int32_t, IField* field, tagFieldValue& record) {
    VariantClear(&record.value);
    // The whole record is replaced, so its length starts anew along with its value.
    record = {.value = Variant::Null().Detach()};
    const qeltFieldType type = TypeOf(field);
    // A timestamp field stays null even where null is not allowed, as it gets no basic default.
    if (!FlagOf(field, &IField::get_IsNullable) && type != qeltFieldTypeTimestampOffset) {
      KivCoreUtil::AssignDefaultValueBasic(type, record.value, record.length, false);
    }
    return S_OK;
  });
}

HRESULT CreateRowBuffer(ITable* table, IFields* fields, const GUID& rowClassId, bool isFeature,
                        int32_t oidIndex, int32_t shapeIndex, int32_t areaIndex,
                        int32_t lengthIndex, IRowBuffer** buffer) {
  RETURN_IF_FAILED(ClearOut(buffer));
  // A shape index given for a row that is not to be a feature is dropped, so InitRowObject leaves
  // the feature setup out.
  const RowFieldIndexes indexes{oidIndex, isFeature ? shapeIndex : -1, areaIndex, lengthIndex};
  IRowPtr row;
  // Whatever the cause, the caller sees E_FAIL.
  if (FAILED(CreateRowObject(rowClassId, table, fields, indexes, &row))) return E_FAIL;
  RETURN_IF_FAILED(SetupRowBuffer(fields, row));
  if (!isFeature) return Answer(buffer, row);

  if (!Supports<IFeature>(row)) return E_FAIL;
  const IFeatureBufferPtr feature(row);
  return feature ? Answer(buffer, feature) : E_NOINTERFACE;
}

// The table's own buffer is made first in any case, as it supplies the fields and, without a
// source, the values.
HRESULT CreateBasicRowBuffer(ITable* table, IRow* source, IRowBuffer** buffer) {
  if (!table) return E_INVALIDARG;
  RETURN_IF_FAILED(ClearOut(buffer));

  IRowBufferPtr defaults;
  RETURN_IF_FAILED(table->CreateRowBuffer(&defaults));
  const GUID rowClassId = GuidOf(ObjectOf(table, &IClass::get_CLSID));
  const bool isPlain =
      rowClassId == kRowClass || rowClassId == kObjectClass || rowClassId == kFeatureClass;
  // A table whose row class is one of the three built-in ones has no custom behaviour to strip, so
  // its buffer can be handed out as it is. With a source, a new row is still made to take the
  // values.
  if (isPlain && !source) return Answer(buffer, defaults);

  // The area and length indexes stay at -1, so the row knows of no measure fields.
  const RowFieldIndexes indexes{
      .oid = ValueOf(IClassImplPtr(table), &IClassImpl::get_OIDFieldIndex, -1),
      .shape = ValueOf(IFeatureClassImplPtr(table), &IFeatureClassImpl::get_ShapeFieldIndex, -1)};
  IFieldsPtr fields;
  // The row gets its own copy of the fields, apart from the collection that the default buffer
  // holds.
  RETURN_IF_FAILED(CloneObject(ObjectOf(defaults, &IRowBuffer::get_Fields), &fields));
  IRowPtr row;
  RETURN_IF_FAILED(CreateRowObject(PlainRowClassFor(indexes), table, fields, indexes, &row));
  // Values are read from the source at the indexes of the table's fields, so the source must have
  // its fields in the same order.
  RETURN_IF_FAILED(CopyValues(source ? *source : *defaults, fields, row));
  return Answer(buffer, row);
}

HRESULT CreateBasicRowBuffer(ITable* table, IRowBuffer** buffer) {
  return CreateBasicRowBuffer(table, nullptr, buffer);
}

}  // namespace FdaCoreUtil
}  // namespace morvath
