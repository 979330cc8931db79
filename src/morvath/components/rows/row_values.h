#pragma once

#include <boost/container/small_vector.hpp>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "morvath/core/rows/change_generations.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/rows/shape_hold.h"
#include "morvath/model/schema/fields.h"
#include "morvath/platform/com/variant.h"

namespace morvath {

/// The values of one row, with what has changed in them.
///
/// Changes are followed on two levels. A field is *changed*, and has an original, until the row is
/// stored; it is *unwritten* until storage has it, which in an edit session is later. While a store
/// of the row waits, a write of its changes other than that store (an update cursor's) keeps what
/// it gave storage beside the originals, which stay what the store left.
class RowValues {
 public:
  RowValues() = default;
  RowValues(const RowValues&) = delete;
  RowValues& operator=(const RowValues&) = delete;
  ~RowValues() { ClearRecords(); }

  HRESULT Init(IFields* fields);

  IFields* Fields() const { return fields_; }
  int32_t FieldCount() const { return static_cast<int32_t>(slots_.size()); }
  bool HasField(int32_t index) const { return static_cast<size_t>(index) < slots_.size(); }
  bool IsFetched(int32_t index) const { return HasField(index) && slots_[index].record >= 0; }
  bool IsEditable(int32_t index) { return Describe(index).editable; }

  /// The value in place; VT_EMPTY for a field that was not fetched.
  HRESULT Peek(int32_t index, const VARIANT** value) {
    if (!HasField(index)) return E_INVALIDARG;
    if (index == deferredIndex_) RETURN_IF_FAILED(DecodeShape());
    const int32_t record = slots_[index].record;
    *value = record < 0 ? &kUnfetched : &records_[record].value;
    return S_OK;
  }
  HRESULT PeekOriginal(int32_t index, const VARIANT** value);
  /// The value in place when it is fetched and waits for no decoding; null otherwise, when `Peek`
  /// must be asked.
  const VARIANT* PeekFetched(int32_t index) const {
    const int32_t record = FetchedRecord(index);
    return record < 0 ? nullptr : &FetchedValue(record);
  }
  /// The same in two steps, for a reader of every value of a scan, which then tests a number and
  /// not a pointer: the record of the value when `PeekFetched` would find it, and -1 otherwise.
  int32_t FetchedRecord(int32_t index) const {
    return HasField(index) && index != deferredIndex_ ? slots_[index].record : -1;
  }
  const VARIANT& FetchedValue(int32_t record) const { return records_[record].value; }
  /// Converts the value and notes the change. `isDefault` lets `HoldsDefault` tell later.
  HRESULT Set(int32_t index, Variant value, bool isDefault = false);
  /// Does what Set does for a value of the field's own type that needs no conversion: the value is
  /// put in place of the one held, a text in the block of the one before when that has room and
  /// the field keeps its original already. Answers false, with nothing done, for any other value
  /// or field, which takes Set.
  bool PutInPlace(int32_t index, const VARIANT& value);
  /// Gives the object-id field the id that storage assigned, which is no change: the field ends up
  /// unchanged, with no original.
  HRESULT AssignId(int32_t index, int64_t id);
  /// Exchanges the value of a fetched field for another form of itself, which is no change to its
  /// marks, though `ChangedAt` counts it.
  void Restate(int32_t index, Variant value) {
    changedAt_ = ChangeGenerations::Current();
    Replace(index, std::move(value));
  }
  /// The generation of the last change of a value or of its marks (`ChangeGenerations`); 0 for
  /// none since the row was set up.
  uint64_t ChangedAt() const { return changedAt_; }
  /// The field's value and change marks, to be put back by `PutBack`; nothing for a field that
  /// was not fetched.
  HRESULT Hold(int32_t index, HeldField* held);
  void PutBack(const HeldField& held);
  /// Lets an integer field hold 64 bits from now on.
  void WidenInteger(int32_t index);
  HRESULT CheckValues();

  HRESULT GetRecords(std::span<tagFieldValue>* records);
  HRESULT DeferShape(int32_t index, IShapeDecoder* decoder, std::span<const uint8_t> stored);

  bool HoldsDefault(int32_t index) const { return slots_[index].holdsDefault; }
  bool IsChanged(int32_t index) const { return slots_[index].changed; }
  bool IsUnwritten(int32_t index) const { return slots_[index].unwritten; }
  bool HasUnwritten() const;
  void Mark(int32_t index, bool changed);
  /// Puts each changed field back to what it held when last written: the value that `KeepWritten`
  /// kept of it, which stays changed, or else its original, the value that it held when the row was
  /// last stored or fetched. What is unwritten stays so.
  void TakeBackChanges();
  /// After a write of the changed fields that storage kept, other than the row's store, which
  /// waits: their values are what `TakeBackChanges` puts back from now on, and their originals
  /// stay, for a loss of that write.
  void KeepWritten();
  /// After a loss of the writes that `KeepWritten` followed: `TakeBackChanges` puts back the
  /// originals again. Whether any value was kept.
  bool ForgetWritten();
  void ForgetOriginals();
  void ForgetUnwritten();
  /// Forgets every change, as for values that are about to be read in afresh. Inline, since a scan
  /// that recycles its row does it on every row, and a row that nothing marked needs no more.
  void Recycle() {
    deferredIndex_ = -1;
    if (std::exchange(touched_, false)) ForgetMarks();
  }
  /// Whether each slot's description is still all its field says: an integer field is widened by
  /// a stored value that does not fit in 32 bits, for as long as the row is not set up again.
  bool DescribesOnlyItsFields() const;

 private:
  struct Slot {
    int32_t record = -1;
    int32_t maxLength = 0;
    qeltFieldType type = qeltFieldTypeUnknown;  // and the rest of the description, on first need
    VARTYPE varType = VT_EMPTY;
    bool nullable : 1 = true;
    bool editable : 1 = true;
    bool changed : 1 = false;
    bool hasOriginal : 1 = false;
    bool unwritten : 1 = false;
    bool holdsDefault : 1 = false;
    bool hasWritten : 1 = false;  // only with an original
  };

  static constexpr VARIANT kUnfetched = {};

  /// The slot of the field, described from the field at its first need.
  Slot& Describe(int32_t index) {
    Slot& slot = slots_[index];
    return slot.type != qeltFieldTypeUnknown ? slot : DescribeFirst(slot, index);
  }
  Slot& DescribeFirst(Slot& slot, int32_t index);
  /// What `Restate` does, for a change noted by its caller, or for no change at all.
  void Replace(int32_t index, Variant value);
  HRESULT Refuse(HRESULT code, int32_t index) const;
  HRESULT DecodeShape();
  /// The rest of `Recycle`, for a row whose slots may be marked.
  void ForgetMarks();
  /// The geometry that the field holds, when no one but this row holds it; null otherwise.
  IGeometryPtr SoleShapeAt(int32_t index) const;
  void ClearRecords();

  /// Rows of the classes that most tables have keep their values inside the row object, which
  /// spares a row three heap blocks of its own: sessions make and drop rows by the thousand.
  static constexpr size_t kInlineFields = 8;
  template <class Value>
  using PerField = boost::container::small_vector<Value, kInlineFields>;

  // What every reading of a value asks comes first, so that a row that has gone cold costs few
  // lines of memory to read.
  IFieldsPtr fields_;
  int32_t deferredIndex_ = -1;
  bool touched_ = false;  // whether any slot may be marked
  uint64_t changedAt_ = 0;
  PerField<Slot> slots_;             // one for each field
  PerField<tagFieldValue> records_;  // one for each fetched field
  PerField<Variant> originals_;      // by field; made at the first change
  /// By field, what `KeepWritten` kept; made at its first need, as few rows ever have it.
  std::unique_ptr<std::vector<Variant>> written_;

  /// The geometry that the field last held, while only this row held it: the decoder may fill
  /// it with the deferred shape rather than make one.
  IGeometryPtr spareShape_;
  IShapeDecoderPtr decoder_;
  std::vector<uint8_t> storedShape_;
};

}  // namespace morvath
