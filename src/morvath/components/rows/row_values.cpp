/*
 * Holds the values of a row in records, and beside each field a slot of marks that tell what was
 * changed, what storage still lacks and what can be taken back. `Init` maps fields to records, and
 * a field's description is read when it is first needed. The first assignment to a field moves the
 * replaced value to `originals_`; `CheckValues` then inspects what is unwritten, and afterwards
 * the marks are either forgotten or used to restore the earlier values. One shape at a time may
 * wait as stored bytes, to be decoded when its value is needed. Assignments and changes of marks
 * stamp `changedAt_` with the current generation.
 */
#include "morvath/components/rows/row_values.h"

#include <algorithm>
#include <utility>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/rows/field_maps.h"
#include "morvath/core/rows/field_values.h"
#include "morvath/core/rows/fields_subset.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/rows/row.h"
#include "morvath/platform/com/bstring.h"

namespace morvath {
namespace {

/// Whether every value of the field's VARIANT type is good as it is.
bool NeedsNoInspection(qeltFieldType type) {
  // The first comparison relies on the order of the enumeration: each type numbered up to the
  // string type counts as plain, so a type placed among them would skip the conversion in `Set`.
  return type <= qeltFieldTypeString || type == qeltFieldTypeBigInteger || type == qeltFieldTypeOID;
}

// An object value with a null pointer counts as null too, so a missing shape is treated like
// VT_NULL.
bool IsNull(const VARIANT& value) {
  return IsNullOrEmpty(value) || (value.vt == VT_UNKNOWN && !value.punkVal);
}

}  // namespace

HRESULT RowValues::Init(IFields* fields) {
  if (!fields) return E_POINTER;
  fields_ = fields;
  IFieldsSubsetPtr subset(fields);
  if (!subset) {
    // Fields that are not a subset are wrapped in one that maps each field to itself, so that the
    // code below has a map to read in either case.
    std::vector<int32_t> identity;
    RETURN_IF_FAILED(FdaCoreUtil::SetupIdentityFieldMap(fields, identity));
    fields_ = MakeFieldsSubset(fields, std::move(identity));
    subset = IFieldsSubsetPtr(fields_);
  }
  const int32_t* map = nullptr;
  RETURN_IF_FAILED(subset->get_FieldMap(&map));

  Recycle();
  // The records are raw VARIANTs that free nothing themselves, so their contents must go before
  // `assign` overwrites them.
  ClearRecords();
  changedAt_ = ChangeGenerations::Current();
  originals_.clear();
  written_.reset();
  slots_.assign(FieldCountOf(fields), {});
  int32_t recordCount = 0;
  for (Slot& slot : slots_) {
    // A negative entry marks a field that is not fetched and has no record. A map of 0, -1, 1
    // gives three slots but two records, as the highest record number is 1.
    slot.record = *map++;
    recordCount = std::max(recordCount, slot.record + 1);
  }
  // VT_NULL owns nothing, so one value can be copied bit by bit into all the records.
  records_.assign(recordCount, {.value = Variant::Null().Detach()});
  return S_OK;
}

void RowValues::ClearRecords() {
  for (tagFieldValue& record : records_) {
    if (OwnsContent(record.value.vt)) VariantClear(&record.value);
  }
}

// Fills in the slot from the field, so that later assignments need not ask the field again. An
// object id is not editable, whatever its field says, and a length of 0, as fields other than
// texts have, means no limit to `CheckValues`.
RowValues::Slot& RowValues::DescribeFirst(Slot& slot, int32_t index) {
  const IFieldPtr field = FieldAt(fields_, index);
  slot.type = TypeOf(field);
  slot.varType = ValueOf(field, &IField::get_VarType);
  slot.maxLength = slot.type == qeltFieldTypeString ? ValueOf(field, &IField::get_Length) : 0;
  slot.nullable = FlagOf(field, &IField::get_IsNullable);
  slot.editable = slot.type != qeltFieldTypeOID && FlagOf(field, &IField::get_Editable);
  return slot;
}

HRESULT RowValues::Refuse(HRESULT code, int32_t index) const {
  return FdaCoreUtil::ChainError(code, IRowBuffer::kId, NameOf(FieldAt(fields_, index)));
}

// Without an original the present value is the original one. The answer points into the row's own
// storage, so it must not be kept across a change of the row.
HRESULT RowValues::PeekOriginal(int32_t index, const VARIANT** value) {
  if (!HasField(index) || !slots_[index].hasOriginal) return Peek(index, value);
  *value = std::addressof(originals_[index]);
  return S_OK;
}

HRESULT RowValues::Set(int32_t index, Variant value, bool isDefault) {
  if (!HasField(index)) return E_INVALIDARG;
  Slot& slot = Describe(index);
  if (slot.record < 0) return Refuse(kErrorFieldNotFound, index);

  if (IsNull(value)) {
    // A null is accepted here even for a field that can't hold one, and is refused only by
    // `CheckValues`. In such a field an empty value stays empty instead of becoming VT_NULL.
    if (slot.nullable || !value.IsEmpty()) value = Variant::Null();
  } else if (value.vt != slot.varType || !NeedsNoInspection(slot.type)) {
    // A widened integer field keeps its type but has VT_I8 as its variant type, so it must be
    // converted as a big integer to keep 64 bits.
    const qeltFieldType type = slot.varType == VT_I8 ? qeltFieldTypeBigInteger : slot.type;
    if (!ConvertToFieldType(value, type)) return Refuse(kErrorValueTypeMismatch, index);
  }

  // A stored shape that can't be decoded has no original, but can still be replaced.
  if (index == deferredIndex_ && FAILED(DecodeShape())) deferredIndex_ = -1;
  // Only the first change saves an original: a 5 set to 7 and then to 9 still has 5 to go back to.
  // The value is moved, not copied, and the record left empty, so that its content has one owner.
  if (!slot.hasOriginal) {
    if (originals_.size() < slots_.size()) originals_.resize(slots_.size());
    originals_[index] = Variant::Adopt(std::exchange(records_[slot.record].value, {}));
  }
  Replace(index, std::move(value));
  // `changed` and `unwritten` are set together but cleared apart: a store that waits forgets the
  // change while storage still lacks the value.
  slot.changed = slot.hasOriginal = slot.unwritten = touched_ = true;
  slot.holdsDefault = isDefault;
  changedAt_ = ChangeGenerations::Current();
  return S_OK;
}

// The short way of an assignment, for a value that already has the field's type. False means that
// the value was not touched and must go through `Set`, which converts, handles nulls and deals
// with a waiting shape.
bool RowValues::PutInPlace(int32_t index, const VARIANT& value) {
  if (!HasField(index) || index == deferredIndex_) return false;
  Slot& slot = Describe(index);
  if (slot.record < 0 || IsNull(value) || value.vt != slot.varType ||
      !NeedsNoInspection(slot.type)) {
    return false;
  }
  tagFieldValue& record = records_[slot.record];
  // The first change keeps the value that it replaces as the original.
  if (!slot.hasOriginal) {
    if (originals_.size() < slots_.size()) originals_.resize(slots_.size());
    originals_[index] = Variant::Adopt(std::exchange(record.value, {}));
    slot.hasOriginal = true;
  }
  // Taking the original leaves the record empty, so the first text put in goes through `Replace`,
  // and only a later one can refill the string that the record then owns.
  if (!OwnsContent(value.vt) && !OwnsContent(record.value.vt)) {
    // A number, a date or a flag in place of another: its bits are all there is to it.
    record.value = value;
    record.length = 0;
  } else if (value.vt == VT_BSTR && record.value.vt == VT_BSTR && value.bstrVal &&
             Refill(record.value.bstrVal, BstrView(value.bstrVal))) {
    record.length = SysStringLen(record.value.bstrVal);
  } else {
    Replace(index, Variant(value));
  }
  slot.changed = slot.unwritten = touched_ = true;
  slot.holdsDefault = false;
  changedAt_ = ChangeGenerations::Current();
  return true;
}

// Puts in an id as a value that was not changed by an edit: no original stays behind and no mark
// asks for it to be written.
HRESULT RowValues::AssignId(int32_t index, int64_t id) {
  Slot* const slot = HasField(index) && index != deferredIndex_ ? &Describe(index) : nullptr;
  if (!slot || slot->type != qeltFieldTypeOID || slot->record < 0 ||
      OwnsContent(records_[slot->record].value.vt)) {
    // `Set` keeps the replaced value as the original, and `Mark` then drops it together with the
    // marks.
    RETURN_IF_FAILED(Set(index, id));
    Mark(index, false);
    return S_OK;
  }
  // What Set and Mark come to, without the general conversion: an id that fits in 32 bits takes
  // them unless the field was widened.
  tagFieldValue& record = records_[slot->record];
  // In a field that was not widened, 42 is held as VT_I4, while 5000000000 exceeds 32 bits and is
  // held as VT_I8.
  if (slot->varType != VT_I8 && std::in_range<int32_t>(id)) {
    record.value.vt = VT_I4;
    // Clears all 64 bits of the union first, so that no upper half of an earlier, wider id stays
    // behind the 32-bit one.
    record.value.llVal = 0;
    record.value.lVal = static_cast<int32_t>(id);
  } else {
    record.value.vt = VT_I8;
    record.value.llVal = id;
  }
  record.length = 0;
  if (slot->hasOriginal) originals_[index].Clear();
  slot->changed = slot->hasOriginal = slot->unwritten = slot->holdsDefault = false;
  slot->hasWritten = false;
  touched_ = true;
  changedAt_ = ChangeGenerations::Current();
  return S_OK;
}

// The length is taken before the swap, since afterwards `value` holds the old content, which is
// freed when the parameter goes out of scope. Marks and originals are left to the caller.
void RowValues::Replace(int32_t index, Variant value) {
  tagFieldValue& record = records_[slots_[index].record];
  record.length = static_cast<uint32_t>(TextOf(value).size());
  std::swap<VARIANT>(record.value, value);
}

// Copies a field's value with its original, its written value and its marks, so that `PutBack` can
// restore them together. The row itself is not changed, and a waiting shape is not decoded.
HRESULT RowValues::Hold(int32_t index, HeldField* held) {
  *held = {};
  if (!IsFetched(index)) return S_OK;
  const Slot& slot = slots_[index];
  held->index = index;
  if (index == deferredIndex_) {
    // Its bytes are what storage holds: copying them costs less than a decoding, which may fail.
    held->decoder = decoder_;
    held->storedShape = storedShape_;
  } else {
    held->value = Variant(records_[slot.record].value);
  }
  if (slot.hasOriginal) held->original = originals_[index];
  if (slot.hasWritten) held->written = (*written_)[index];
  held->hasWritten = slot.hasWritten;
  held->changed = slot.changed;
  held->hasOriginal = slot.hasOriginal;
  held->unwritten = slot.unwritten;
  held->holdsDefault = slot.holdsDefault;
  return S_OK;
}

void RowValues::PutBack(const HeldField& held) {
  if (!IsFetched(held.index)) return;
  Slot& slot = slots_[held.index];
  // A decoder is held only for a shape that was waiting when `Hold` was called; otherwise the
  // value itself was copied.
  if (held.decoder) {
    // Still deferred, the shape is the one held; decoded or replaced since, it is deferred again.
    if (deferredIndex_ != held.index || storedShape_ != held.storedShape) {
      DeferShape(held.index, held.decoder, held.storedShape);
    }
  } else {
    // A shape deferred since would be decoded over the value put back.
    if (deferredIndex_ == held.index) deferredIndex_ = -1;
    Replace(held.index, held.value);
  }
  // The stored original must agree with the mark set below, so one taken since the hold is cleared
  // when the held field had none.
  if (held.hasOriginal) {
    if (originals_.size() < slots_.size()) originals_.resize(slots_.size());
    originals_[held.index] = held.original;
  } else if (slot.hasOriginal) {
    originals_[held.index].Clear();
  }
  slot.changed = held.changed;
  slot.hasOriginal = held.hasOriginal;
  slot.unwritten = held.unwritten;
  slot.holdsDefault = held.holdsDefault;
  // A written value counts only beside an original, since `TakeBackChanges` passes over fields
  // without one.
  slot.hasWritten = held.hasOriginal && held.hasWritten;
  if (slot.hasWritten) {
    if (!written_) written_ = std::make_unique<std::vector<Variant>>();
    if (written_->size() < slots_.size()) written_->resize(slots_.size());
    (*written_)[held.index] = held.written;
  }
  // Only ever raised here: other fields may have changes of their own, which a lowered flag would
  // hide from `CheckValues`.
  touched_ |= held.changed || held.unwritten;
  changedAt_ = ChangeGenerations::Current();
}

// The field's type stays as it is. `Set` goes by the variant type, and `DescribesOnlyItsFields`
// finds the widened field by the difference between the two.
void RowValues::WidenInteger(int32_t index) {
  if (HasField(index) && Describe(index).type == qeltFieldTypeInteger)
    slots_[index].varType = VT_I8;
}

// Looks only at fields that storage still lacks, and stops at the first one refused. An unwritten
// mark is set only for a fetched field, which is why the record can be used without a check.
HRESULT RowValues::CheckValues() {
  for (int32_t index = 0; touched_ && index < FieldCount(); ++index) {
    if (!slots_[index].unwritten) continue;
    const Slot& slot = Describe(index);
    const VARIANT& value = records_[slot.record].value;
    const bool storageAssigns = slot.type == qeltFieldTypeOID || slot.type == qeltFieldTypeGlobalID;
    // A waiting shape has VT_NULL in its record only as a placeholder, so it must not be taken for
    // a missing value. Ids may be null here because storage assigns them.
    if (!slot.nullable && !storageAssigns && index != deferredIndex_ && IsNull(value)) {
      return Refuse(kErrorFieldNotNullable, index);
    }
    // The limit itself is allowed: with a length of 10, a text of 10 characters passes and one of
    // 11 is refused.
    if (slot.maxLength > 0 && std::ssize(TextOf(value)) > slot.maxLength) {
      return Refuse(kErrorFieldValueTooLong, index);
    }
  }
  return S_OK;
}

HRESULT RowValues::GetRecords(std::span<tagFieldValue>* records) {
  RETURN_IF_FAILED(ClearOut(records));
  // Whoever reads the records directly would otherwise find the placeholder null in place of the
  // waiting shape.
  if (deferredIndex_ != -1) RETURN_IF_FAILED(DecodeShape());
  *records = std::span(records_.data(), records_.size());
  return S_OK;
}

HRESULT RowValues::DeferShape(int32_t index, IShapeDecoder* decoder,
                              std::span<const uint8_t> stored) {
  if (!decoder) return E_POINTER;
  if (!IsFetched(index)) return E_INVALIDARG;
  // There is room for the bytes of one shape only, so one waiting in another field is decoded
  // before its bytes are overwritten.
  if (deferredIndex_ != -1 && deferredIndex_ != index) RETURN_IF_FAILED(DecodeShape());

  // A geometry that nobody else holds is kept for `DecodeShape` to offer to the decoder for reuse.
  if (IGeometryPtr held = SoleShapeAt(index)) spareShape_ = std::move(held);
  Replace(index, Variant::Null());
  if (decoder_ != decoder) decoder_ = decoder;
  storedShape_.assign(stored.begin(), stored.end());
  deferredIndex_ = index;
  return S_OK;
}

IGeometryPtr RowValues::SoleShapeAt(int32_t index) const {
  const VARIANT& value = records_[slots_[index].record].value;
  if ((value.vt != VT_UNKNOWN && value.vt != VT_DISPATCH) || !value.punkVal) return nullptr;
  IGeometryPtr shape(value.punkVal);
  if (!shape) return nullptr;
  // This record and `shape` itself: anyone else who holds it may still look at it.
  shape->AddRef();
  // The added reference is released at once, just to read the count. One more holder makes it 3,
  // and the shape is then not reused, as decoding into it would change what that holder sees.
  return shape->Release() == 2 ? shape : nullptr;
}

HRESULT RowValues::DecodeShape() {
  IGeometryPtr shape;
  const IGeometryPtr spare = std::exchange(spareShape_, nullptr);
  RETURN_IF_FAILED(decoder_->DecodeShapeInto(storedShape_, spare, &shape));
  // The index is reset only once decoding has succeeded, so after a failure the shape still waits
  // and the next reader tries again. The spare is given up in either case.
  Replace(std::exchange(deferredIndex_, -1), shape ? Variant(shape) : Variant::Null());
  return S_OK;
}

// While nothing was touched, the flag answers without a walk through the slots.
bool RowValues::HasUnwritten() const {
  return touched_ && std::ranges::any_of(slots_, [](const Slot& slot) { return slot.unwritten; });
}

void RowValues::Mark(int32_t index, bool changed) {
  Slot& slot = slots_[index];
  // A field that is not fetched has no value to write, so it can't be marked. The index is not
  // checked here and must be that of an existing field.
  slot.changed = slot.unwritten = changed && slot.record >= 0;
  touched_ |= changed;
  changedAt_ = ChangeGenerations::Current();
  // Unmarking accepts the present value: without its original it can no longer be taken back.
  if (!changed && slot.hasOriginal) {
    slot.hasOriginal = slot.hasWritten = false;
    originals_[index].Clear();
  }
}

// Only a field with an original holds one. A field whose written value was kept is as that write
// left it: changed since what its waiting store left, which stays its original.
void RowValues::TakeBackChanges() {
  changedAt_ = ChangeGenerations::Current();
  for (size_t index = 0; index < slots_.size(); ++index) {
    Slot& slot = slots_[index];
    if (!slot.hasOriginal) continue;
    // If a waiting store left 1, a later write kept 2 and a refused one set 3, the field goes back
    // to 2 and keeps 1 as its original.
    if (slot.hasWritten) [[unlikely]] {
      // A shape deferred since would otherwise be decoded over the value put back.
      if (index == static_cast<size_t>(deferredIndex_)) deferredIndex_ = -1;
      Replace(static_cast<int32_t>(index), Variant((*written_)[index]));
      slot.changed = true;
      slot.holdsDefault = false;
      continue;
    }
    // The unwritten mark is left alone, so `CheckValues` still inspects the restored value.
    Replace(static_cast<int32_t>(index), std::move(originals_[index]));
    originals_[index].Clear();
    slot.changed = slot.hasOriginal = slot.holdsDefault = false;
  }
}

// A shape that waits to be decoded was not changed since it was fetched, and has no original.
void RowValues::KeepWritten() {
  // Copies the present value of each changed field as the point to which `TakeBackChanges`
  // returns. The originals stay, for going back further once `ForgetWritten` has dropped these
  // copies.
  changedAt_ = ChangeGenerations::Current();
  for (size_t index = 0; index < slots_.size(); ++index) {
    Slot& slot = slots_[index];
    if (!slot.hasOriginal || static_cast<int32_t>(index) == deferredIndex_) continue;
    if (!written_) written_ = std::make_unique<std::vector<Variant>>();
    if (written_->size() < slots_.size()) written_->resize(slots_.size());
    (*written_)[index] = Variant(records_[slot.record].value);
    slot.hasWritten = true;
  }
}

// Tells whether there was a kept value to drop. From then on `TakeBackChanges` goes back to the
// originals.
bool RowValues::ForgetWritten() {
  changedAt_ = ChangeGenerations::Current();
  bool kept = false;
  for (Slot& slot : slots_) {
    kept |= slot.hasWritten;
    slot.hasWritten = false;
  }
  written_.reset();
  return kept;
}

// Makes the present values the ones that later changes start from. The unwritten and default marks
// stay, as a queued store has yet to reach storage.
void RowValues::ForgetOriginals() {
  changedAt_ = ChangeGenerations::Current();
  const std::span<Slot> slots(slots_.data(), slots_.size());
  for (size_t index = 0; index < slots.size(); ++index) {
    Slot& slot = slots[index];
    const bool hadOriginal = slot.hasOriginal;
    slot.changed = slot.hasOriginal = slot.hasWritten = false;
    // `originals_` stays empty until a first change, so it may be indexed only where a slot had an
    // original.
    if (hadOriginal) originals_[index].Clear();
  }
  if (written_) [[unlikely]]
    written_.reset();
}

// Kept apart from `ForgetOriginals`, because a table that queues its writes ends the change but
// still lacks the values.
void RowValues::ForgetUnwritten() {
  changedAt_ = ChangeGenerations::Current();
  for (Slot& slot : slots_) slot.unwritten = false;
}

// False as soon as one integer field was widened, since its slot then says more than the field
// itself does.
bool RowValues::DescribesOnlyItsFields() const {
  return std::ranges::none_of(slots_, [](const Slot& slot) {
    return slot.type == qeltFieldTypeInteger && slot.varType == VT_I8;
  });
}

// Drops the marks of both kinds, the default marks included, with the originals and written
// values, but leaves the values in the records as they are.
void RowValues::ForgetMarks() {
  changedAt_ = ChangeGenerations::Current();
  const std::span<Slot> slots(slots_.data(), slots_.size());
  for (size_t index = 0; index < slots.size(); ++index) {
    Slot& slot = slots[index];
    const bool hadOriginal = slot.hasOriginal;
    slot.changed = slot.hasOriginal = slot.unwritten = slot.holdsDefault = false;
    slot.hasWritten = false;
    if (hadOriginal) originals_[index].Clear();
  }
  if (written_) [[unlikely]]
    written_.reset();
}

}  // namespace morvath
