/*
 * Stores the rows of a record set as one flat array, with as many values for each row as there are
 * fields. Define comes first: it copies the fields, makes their names unique and finds the id and
 * shape fields that the other methods go by. Append and Read then carry values in and out, cloning
 * shapes, blobs and other objects on the way, so that the table shares none of them with a row.
 * Read saves the cloning where the row holds a shape that can be filled again.
 */
#include "morvath/components/rows/record_table.h"

#include <algorithm>
#include <iterator>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/names/name_maps.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/platform/com/stream.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {
namespace {

/// Replaces a shape, blob or timestamp by a copy of itself.
HRESULT Unshare(Variant& value) {
  const IClonePtr original = ObjectOf<IClone>(value);
  // Numbers and texts hold no object that two owners could share.
  if (!original) return S_OK;
  IClonePtr copy;
  RETURN_IF_FAILED(original->Clone(&copy));
  value = copy;
  const IStreamPtr blob(copy);
  // A copied blob is set to its start, so that a reader gets all of it wherever the position
  // stood.
  return blob ? blob->Seek(0, STREAM_SEEK_SET, nullptr) : S_OK;
}

/// Whether `held` holds a point, multipoint, polyline or polygon of the same type as `stored` that
/// no one else holds: such a shape is filled with a copy of the stored one rather than made anew.
bool RefillsHeldShape(const VARIANT& held, const VARIANT& stored) {
  const IGeometryPtr storedShape = ObjectOf<IGeometry>(stored);
  if (!storedShape) return false;
  const IGeometryPtr shape = ObjectOf<IGeometry>(held);
  if (!shape) return false;
  // The record and `shape` itself: anyone else who holds it may still look at it.
  shape->AddRef();
  // Release returns the count that is left. The record's reference and `shape` make 2; a caller
  // who kept the shape of the previous row makes it 3, and that shape is left alone.
  if (shape->Release() != 2) return false;
  const auto type = ValueOf(shape, &IGeometry::get_GeometryType, qeltGeometryNull);
  if (type != ValueOf(storedShape, &IGeometry::get_GeometryType, qeltGeometryNull)) return false;
  switch (type) {
    case qeltGeometryPoint:
    case qeltGeometryMultipoint:
    case qeltGeometryPolyline:
    case qeltGeometryPolygon:
      // If Assign fails, the answer is false and Read makes a fresh copy instead.
      return SUCCEEDED(IClonePtr(shape)->Assign(IClonePtr(storedShape)));
    default:
      return false;
  }
}

String FreeName(TextView name, NameSet& taken) {
  // `taken` starts with the names of all the fields, later ones included. For NAME, NAME, NAME_1
  // the second field finds NAME_1 taken and becomes NAME_2, so the third keeps its name.
  for (int32_t suffix = 1;; ++suffix) {
    String candidate = Format(u"%s_%d", name, suffix);
    if (taken.insert(candidate).second) return candidate;
  }
}

HRESULT Rename(IFieldEdit* field, NameSet& taken, IPropertySet& renamed) {
  const String original = NameOf(field);
  const String name = FreeName(original, taken);
  // The alias is written out before the name changes, so that it stays the same even where it was
  // taken from the name.
  RETURN_IF_FAILED(field->put_AliasName(TextOf(field, &IField::get_AliasName)));
  RETURN_IF_FAILED(field->put_Name(name));
  return renamed.SetProperty(name, Variant(original));
}

}  // namespace

HRESULT RecordTable::Define(const std::vector<IFieldPtr>& fields, IPropertySet& renamed) {
  NameSet taken, seen;
  // All names are gathered before any field is renamed, as FreeName must also avoid those still to
  // come.
  for (const IFieldPtr& field : fields) taken.insert(NameOf(field));

  std::vector<IFieldPtr> copies;
  for (const IFieldPtr& field : fields) {
    IFieldEditPtr copy;
    RETURN_IF_FAILED(CloneObject(field, &copy));
    if (!seen.insert(NameOf(copy)).second) RETURN_IF_FAILED(Rename(copy, taken, renamed));
    if (TypeOf(copy) == qeltFieldTypeOID && indexes_.oid == -1) {
      // The size before the copy is added is the index that the copy will have.
      indexes_.oid = static_cast<int32_t>(copies.size());
    } else if (TypeOf(copy) == qeltFieldTypeOID) {
      // An id field of 64 bits becomes a big integer, so that its values still fit.
      const bool isWide = ValueOf(copy, &IField::get_VarType) == VT_I8;
      RETURN_IF_FAILED(copy->put_Type(isWide ? qeltFieldTypeBigInteger : qeltFieldTypeInteger));
    }
    copies.push_back(copy);
  }

  fields_ = MakeFields(copies);
  fieldCount_ = copies.size();
  indexes_.shape = IndexOfFirstField(fields_, qeltFieldTypeGeometry);
  return fields_ ? S_OK : E_FAIL;
}

HRESULT RecordTable::CreateRow(IRow** row) const {
  return CreateRowObject(HasShapes() ? kFeatureClass : PlainRowClassFor(indexes_), nullptr, fields_,
                         indexes_, row);
}

HRESULT RecordTable::Append(IRowBuffer& row, std::span<const int32_t> sources, VARIANT* id) {
  // The row is gathered here first, so a value that fails to be read or copied leaves the table as
  // it was.
  std::vector<Variant> values(fieldCount_);
  for (size_t i = 0; i < fieldCount_; ++i) {
    RETURN_IF_FAILED(row.get_Value(sources[i], &values[i]));
    RETURN_IF_FAILED(Unshare(values[i]));
  }

  if (id) *id = {};
  if (indexes_.oid != -1) {
    Variant& oid = values[indexes_.oid];
    // An id of 0 or more is kept as it came. After a row with id 5, one with a null or negative id
    // gets 6.
    if (oid.IsNullOrEmpty() || oid.AsInt64(-1) < 0) {
      oid = highestId_ + 1;
      oid.ChangeType(ValueOf(FieldAt(fields_, indexes_.oid), &IField::get_VarType));
    }
    // Capped one below the largest value, so that `highestId_ + 1` cannot overflow.
    highestId_ = std::max(highestId_, std::min(oid.AsInt64(), INT64_MAX - 1));
    if (id) Answer(id, oid);
  }
  // Comes after `id` is answered, since moving takes the contents out of `values`.
  std::ranges::move(values, std::back_inserter(values_));
  ++rowCount_;
  return S_OK;
}

HRESULT RecordTable::Read(size_t position, IRow* row) const {
  const IRowBufferStatePtr state(row);
  if (!state) return E_NOINTERFACE;
  std::span<tagFieldValue> records;
  RETURN_IF_FAILED(state->Recycle());
  RETURN_IF_FAILED(state->GetValueRecords(&records));

  for (size_t i = 0; i < fieldCount_; ++i) {
    // With 3 fields, field 1 of row 2 lies at 2 * 3 + 1 = 7. The position is not tested here: it
    // must be below RowCount, as RecordCursor sees to.
    const Variant& stored = values_[position * fieldCount_ + i];
    if (RefillsHeldShape(records[i].value, stored)) continue;
    Variant value = stored;
    RETURN_IF_FAILED(Unshare(value));
    // Swapped as bare VARIANTs, so ownership changes hands without another copy, and what the
    // record held goes away with `value`. Writing to the record passes by put_Value, with its test
    // for editable fields and its hook.
    std::swap<VARIANT>(records[i].value, value);
  }
  return S_OK;
}

}  // namespace morvath
