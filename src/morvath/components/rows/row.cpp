/*
 * Implements the row that the other row classes build on. The values and their change marks live
 * in `values_`; around them this code keeps the table, the id index, the markers of rules already
 * run and the count of open writes. Setters that count as edits meet in AfterSet, which renews
 * spent markers and calls OnValueSet, while ids and validation status go around it. Init must come
 * before other use, and each BeginWrite needs its EndWrite. HoldRow and PutBackRow save and
 * restore values and markers together.
 */
#include "morvath/components/rows/row.h"

#include "morvath/core/fields/field_access.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/editing/object_pool.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/names/validation_names.h"
#include "morvath/model/streams/blob_stream.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

const auto kPlainRowRegistered = RegisterClass<PlainRow>(kRowClass);
const auto kObjectRowRegistered = RegisterClass<ObjectRow>(kObjectClass);

// The bits of the validation-status field.
constexpr int32_t kHasErrors = 1;
// Each flag is a bit of its own, so one field holds all three: a status of 6 is 2 + 4, with
// validation and calculation required and no errors.
constexpr int32_t kValidationRequired = 2;
constexpr int32_t kCalculationRequired = 4;

}  // namespace

HRESULT PlainRow::GetCLSID(GUID* classId) { return Answer(classId, kRowClass); }

HRESULT ObjectRow::GetCLSID(GUID* classId) { return Answer(classId, kObjectClass); }

HRESULT PlainRow::InternalQueryInterface(const GUID& iid, void** object) {
  // The class has IObject among its interfaces, but a row that is no object must not be taken for
  // one, so the request is refused here.
  if (iid == IObject::kId && !IsObject()) return NoInterface(object);
  return Implements::InternalQueryInterface(iid, object);
}

void PlainRow::FinalRelease() {
  // The object cache holds its rows without references, so a dying row has to be reported, or a
  // later lookup could give out a pointer to freed memory.
  if (const IClassObjectPoolImplPtr pool{table_}) pool->ForgetDyingRow(Self());
}

HRESULT PlainRow::Init(ITable* table, int32_t oidFieldIndex, IFields* fields) {
  RETURN_IF_FAILED(values_.Init(fields));
  // An index of -1 means that there is no id field. The test needs the fields that were just set,
  // and comes before `table_` and `oidIndex_` change.
  if (oidFieldIndex != -1 && !values_.HasField(oidFieldIndex)) return E_INVALIDARG;
  table_ = table;
  oidIndex_ = oidFieldIndex;
  return Recycle();
}

HRESULT PlainRow::ResumeFor(ITable* table) {
  // S_FALSE tells the caller that this row cannot be taken up again, and leaves it untouched.
  // Otherwise the fields and the id index stay, and only the table is exchanged.
  if (!values_.DescribesOnlyItsFields()) return S_FALSE;
  table_ = table;
  return Recycle();
}

[[gnu::hot, gnu::aligned(64)]] HRESULT PlainRow::Recycle() {
  RecycleHeld();
  return S_OK;
}

HRESULT PlainRow::get_Fields(IFields** fields) { return Answer(fields, values_.Fields()); }

HRESULT PlainRow::get_RowFields(IFields** fields) { return Answer(fields, values_.Fields()); }

HRESULT PlainRow::get_Table(ITable** table) { return Answer(table, table_); }

HRESULT PlainRow::get_Class(IObjectClass** objectClass) {
  return Answer(objectClass, IObjectClassPtr(table_));
}

HRESULT PlainRow::get_HasOID(VARIANT_BOOL* hasOid) {
  return Answer(hasOid, values_.IsFetched(oidIndex_));
}

HRESULT PlainRow::get_OID(int64_t* oid) {
  const VARIANT* value = nullptr;
  // A missing or unfetched id is answered with -1, as is a value that is neither of the two
  // integer types below.
  if (FAILED(values_.Peek(oidIndex_, &value))) return Answer(oid, -1);
  if (value->vt == VT_I4) return Answer(oid, value->lVal);
  return Answer(oid, value->vt == VT_I8 ? value->llVal : -1);
}

[[gnu::hot, gnu::aligned(64)]] HRESULT PlainRow::get_Value(int32_t index, VARIANT* value) {
  // A scan reads value after value: a fetched one is copied with no more ado. A number or a date
  // owns nothing, which its type tells at one test.
  if (const int32_t record = value ? values_.FetchedRecord(index) : -1; record >= 0) {
    const VARIANT& held = values_.FetchedValue(record);
    // VT_BSTR is 8, and the types below it, such as VT_DATE at 7, own nothing, so the first
    // comparison settles them. A VT_I8, at 20, takes the second test. The value is written without
    // clearing what was there: `value` must own nothing when it comes in.
    if (held.vt < VT_BSTR || !OwnsContent(held.vt)) {
      *value = held;
      return S_OK;
    }
    return CopyOwned(held, value);
  }
  // Takes the values that are not fetched records, and also a null `value`, which the condition
  // above turns into -1.
  return CopyValue(index, value);
}

HRESULT PlainRow::CopyValue(int32_t index, VARIANT* value) {
  RETURN_IF_FAILED(ClearOut(value));
  const VARIANT* held = nullptr;
  // Peek gives a pointer into the row, so content that is owned has to be duplicated before it
  // goes out.
  RETURN_IF_FAILED(values_.Peek(index, &held));
  *value = OwnsContent(held->vt) ? DuplicateVariant(*held) : *held;
  return S_OK;
}

[[gnu::hot, gnu::aligned(64)]] HRESULT PlainRow::CopyOwned(const VARIANT& held, VARIANT* value) {
  // A scan copies a text on every row: it takes the block of its own straight, without the other
  // kinds of value that a general duplicate tells apart.
  if (held.vt == VT_BSTR && held.bstrVal) {
    // The length is passed along, so a text with a zero character inside is copied whole.
    const BSTR copy = SysAllocStringLen(held.bstrVal, SysStringLen(held.bstrVal));
    *value = held;
    // The assignment before this copied the row's own pointer. Without the exchange, the caller
    // would free the text that the row still holds.
    value->bstrVal = copy;
    return S_OK;
  }
  *value = DuplicateVariant(held);
  return S_OK;
}

HRESULT PlainRow::put_Value(int32_t index, const VARIANT& value) {
  if (!values_.HasField(index)) return E_INVALIDARG;
  // Only a row of a table is bound by what is editable; one without a table takes a value in any
  // of its fields.
  if (table_ && !values_.IsEditable(index)) return kErrorFieldNotEditable;
  // PutInPlace answers whether it has set the value. If not, SetValue does it and calls AfterSet
  // itself, so the hook runs once either way.
  return values_.PutInPlace(index, value) ? AfterSet(index) : SetValue(index, value);
}

HRESULT PlainRow::put_InternalValue(int32_t index, const VARIANT& value) {
  // Skips the test for editable fields, but still counts as an edit: the markers are renewed and
  // OnValueSet is called.
  return SetValue(index, value);
}

HRESULT PlainRow::put_InternalGlobalID(int32_t index, TextView globalId) {
  // An empty id is stored as null and not as an empty text.
  return SetValue(index, globalId.empty() ? Variant::Null() : Variant(globalId));
}

HRESULT PlainRow::put_InternalObjectID(int64_t oid) {
  if (oidIndex_ == -1) return kErrorTableNoObjectIdField;
  // Receiving its id is no edit, so the rule markers stay as they are.
  return values_.AssignId(oidIndex_, oid);
}

HRESULT PlainRow::SetValue(int32_t index, Variant value, bool isDefault) {
  // A count in a query result may outgrow its integer field, and no storage has to take it.
  if (!table_ && value.vt == VT_I8 && !ToInt32(value)) values_.WidenInteger(index);
  // Must follow the widening: a count of 3,000,000,000 is beyond the 2,147,483,647 that 32 bits
  // hold.
  RETURN_IF_FAILED(values_.Set(index, std::move(value), isDefault));
  return AfterSet(index);
}

HRESULT PlainRow::AfterSet(int32_t index) {
  // A value set while a write is open, as by a rule, belongs to that write, so it leaves the
  // markers alone.
  if (openWrites_ == 0) FreshMarkers();
  return OnValueSet(index);
}

HRESULT PlainRow::GetValueRecords(std::span<tagFieldValue>* records) {
  return values_.GetRecords(records);
}

HRESULT PlainRow::putref_ValueStore(IUnknown* store) {
  const IMemoryBlobStreamPtr blob(store);
  if (!blob) return E_INVALIDARG;
  std::span<tagFieldValue> records;
  RETURN_IF_FAILED(values_.GetRecords(&records));
  // The stream is given the address of the row's records and not a copy, so the row has to outlive
  // its use.
  return blob->AttachToMemory(records.data(), static_cast<uint32_t>(records.size_bytes()));
}

HRESULT PlainRow::DeferShape(int32_t index, IShapeDecoder* decoder,
                             std::span<const uint8_t> stored) {
  return values_.DeferShape(index, decoder, stored);
}

HRESULT PlainRow::CheckValues() { return values_.CheckValues(); }

HRESULT PlainRow::get_FieldChanged(int32_t index, VARIANT_BOOL* changed) {
  RETURN_IF_FAILED(ClearOut(changed));
  return values_.HasField(index) ? Answer(changed, values_.IsChanged(index)) : E_INVALIDARG;
}

HRESULT PlainRow::get_OriginalValue(int32_t index, VARIANT* value) {
  RETURN_IF_FAILED(ClearOut(value));
  const VARIANT* original = nullptr;
  RETURN_IF_FAILED(values_.PeekOriginal(index, &original));
  return Answer(value, *original);
}

HRESULT PlainRow::put_FieldChanged(int32_t index, VARIANT_BOOL changed) {
  if (!values_.HasField(index)) return E_INVALIDARG;
  values_.Mark(index, changed);
  return S_OK;
}

HRESULT PlainRow::put_AllFieldsChanged(VARIANT_BOOL changed) {
  for (int32_t index = 0; index < values_.FieldCount(); ++index) values_.Mark(index, changed);
  return S_OK;
}

HRESULT PlainRow::get_FieldChangeState(int32_t index, int32_t* state) {
  RETURN_IF_FAILED(ClearOut(state));
  if (!values_.HasField(index)) return E_INVALIDARG;
  // Unwritten is a state apart from the one that get_FieldChanged reports through IsChanged.
  return Answer(state, values_.IsUnwritten(index) ? kFieldChanged : kFieldUnchanged);
}

HRESULT PlainRow::ClearChangeState() {
  values_.ForgetUnwritten();
  waits_ = false;
  return S_OK;
}

HRESULT PlainRow::get_HasChanges(VARIANT_BOOL* hasChanges) {
  return Answer(hasChanges, values_.HasUnwritten());
}

PlainRow::RuleMarkers& PlainRow::FreshMarkers() {
  // Spent markers belong to a write that has ended. They can still be read after it, and the first
  // edit that follows resets both: with calculation and constraints done, a put_Value after
  // EndWrite makes both false.
  if (markers_.spent) markers_ = {};
  return markers_;
}

HRESULT PlainRow::get_CalculationRulesDone(VARIANT_BOOL* done) {
  return Answer(done, markers_.calculationDone);
}

// Outside a write this starts from fresh markers, so that setting one does not carry over the
// other from the last write. Inside a write the other marker is kept.
HRESULT PlainRow::put_CalculationRulesDone(VARIANT_BOOL done) {
  (openWrites_ == 0 ? FreshMarkers() : markers_).calculationDone = done;
  return S_OK;
}

HRESULT PlainRow::get_ConstraintRulesDone(VARIANT_BOOL* done) {
  return Answer(done, markers_.constraintsDone);
}

HRESULT PlainRow::put_ConstraintRulesDone(VARIANT_BOOL done) {
  (openWrites_ == 0 ? FreshMarkers() : markers_).constraintsDone = done;
  return S_OK;
}

HRESULT PlainRow::HoldRow(HeldRow* held) {
  if (!held) return E_POINTER;
  held->fields.resize(values_.FieldCount());
  for (int32_t index = 0; index < values_.FieldCount(); ++index) {
    // A failure here leaves `held` partly filled, so only a hold that succeeded is fit for
    // PutBackRow.
    RETURN_IF_FAILED(values_.Hold(index, &held->fields[index]));
  }
  held->calculationDone = markers_.calculationDone;
  held->constraintsDone = markers_.constraintsDone;
  held->rulesSpent = markers_.spent;
  held->waits = waits_;
  held->lastChange = values_.ChangedAt();
  return S_OK;
}

HRESULT PlainRow::PutBackRow(const HeldRow& held) {
  // Goes to the values directly and not through SetValue: putting back is no edit, so OnValueSet
  // is not called, and the markers are restored as they were held.
  for (const HeldField& field : held.fields) values_.PutBack(field);
  markers_ = {.calculationDone = held.calculationDone,
              .constraintsDone = held.constraintsDone,
              .spent = held.rulesSpent};
  waits_ = held.waits;
  return S_OK;
}

HRESULT PlainRow::BeginWrite() {
  ++openWrites_;
  return S_OK;
}

HRESULT PlainRow::EndWrite() {
  // An end without a beginning is refused, as the count would otherwise drop below zero and the
  // row would seem to be in a write.
  if (openWrites_ == 0) return E_UNEXPECTED;
  // Writes may nest. After two calls of BeginWrite the first EndWrite leaves a count of 1, and
  // only the second marks the rules as spent.
  if (--openWrites_ == 0) markers_.spent = true;
  return S_OK;
}

HRESULT PlainRow::GetStatusFlag(int32_t flag, VARIANT_BOOL* isSet) {
  RETURN_IF_FAILED(ClearOut(isSet));
  const int32_t index = IndexOfField(values_.Fields(), c_fnValidationStatus);
  // Without a fetched status field the answer is S_FALSE, with the flag already cleared, so
  // callers can tell this from a flag that is off.
  if (!values_.IsFetched(index)) return S_FALSE;
  Variant status;
  RETURN_IF_FAILED(get_Value(index, &status));
  return Answer(isSet, (status.AsInt32() & flag) != 0);
}

HRESULT PlainRow::PutStatusFlag(int32_t flag, bool set) {
  const int32_t index = IndexOfField(values_.Fields(), c_fnValidationStatus);
  // Nothing is written for a row without the status field, and S_FALSE reports it.
  if (!values_.IsFetched(index)) return S_FALSE;
  Variant status;
  RETURN_IF_FAILED(get_Value(index, &status));
  // Changes one bit and keeps the rest: clearing 2 in a status of 6 leaves 4. The result goes to
  // the values directly, so a status field that is not editable takes it too.
  const int32_t wanted = set ? status.AsInt32() | flag : status.AsInt32() & ~flag;
  // The status is about the values and no edit of them, so the rule markers stay as they are.
  return wanted == status.AsInt32(-1) ? S_OK : values_.Set(index, wanted);
}

HRESULT PlainRow::get_CalculationRequired(VARIANT_BOOL* required) {
  return GetStatusFlag(kCalculationRequired, required);
}

HRESULT PlainRow::put_CalculationRequired(VARIANT_BOOL required) {
  // The conversion to `bool` takes any nonzero value as true, which covers VARIANT_TRUE, defined
  // as -1.
  return PutStatusFlag(kCalculationRequired, required);
}

HRESULT PlainRow::get_ValidationRequired(VARIANT_BOOL* required) {
  return GetStatusFlag(kValidationRequired, required);
}

HRESULT PlainRow::put_ValidationRequired(VARIANT_BOOL required) {
  return PutStatusFlag(kValidationRequired, required);
}

HRESULT PlainRow::get_HasValidationErrors(VARIANT_BOOL* hasErrors) {
  return GetStatusFlag(kHasErrors, hasErrors);
}

HRESULT PlainRow::put_HasValidationErrors(VARIANT_BOOL hasErrors) {
  // Touches the lowest bit only: a status of 6 becomes 7 with errors and 6 again without, so what
  // is still required is not lost.
  return PutStatusFlag(kHasErrors, hasErrors);
}

}  // namespace morvath
