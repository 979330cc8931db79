/*
 * Holds an index node as a byte buffer and reads and writes its fields at offsets that the owning
 * index supplies. `Load` and `Write` move it between file and memory, swapping bytes for a
 * big-endian file. Key searches are binary and rely on entries sorted by key and then value, with
 * values and keys shifted in step. Inserts, removals and rebalancing mark the node dirty, while
 * the plain setters leave that to the caller. The index functions at the end convert keys to slot
 * bytes and back, and the node's accessors and comparisons build on them.
 */
#include "morvath/formats/attribute_index/index_node.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "morvath/core/values/numeric_order.h"
#include "morvath/formats/attribute_index/attribute_index.h"
#include "morvath/model/errors/tables.h"
#include "morvath/platform/framework/bytes/byte_reader.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/datetime_helper.h"
#include "morvath/platform/services/service_locator.h"
#include "morvath/sql/parser/sql_parse.h"

namespace morvath {
namespace {

// Both are factors of the larger magnitude, not fixed distances: near 1000, two floats count as
// equal up to about 0.00012 apart.
constexpr double kFloatTolerance = 1.1920929e-7;
constexpr double kDoubleTolerance = 2.220446049250313e-16;

/// The order of two reals, equal within a relative tolerance when `approx`.
int32_t CompareReals(double a, double b, bool approx, double tolerance) {
  // The test for `a == b` is needed for equal infinities, whose difference is NaN. NaN itself
  // skips the tolerance and is left to `CompareByValue`.
  if (approx && !std::isnan(a) && !std::isnan(b) &&
      (a == b || std::fabs(a - b) <= tolerance * std::max(std::fabs(a), std::fabs(b)))) {
    return 0;
  }
  return CompareByValue(a, b);
}

/// A real stored value against the key's true value.
int32_t CompareReal(double stored, const MTKey& key, bool approx, double tolerance) {
  if (key.IsReal()) return CompareReals(stored, key.RealValue(), approx, tolerance);
  const int64_t value = key.IntegerValue();
  if (approx && CompareReals(stored, static_cast<double>(value), true, tolerance) == 0) return 0;
  // The integer is compared as it is, because a cast to double would make 9007199254740993 equal
  // to a stored 9007199254740992.
  return CompareByValue(stored, value);
}

char16_t Lower(char16_t unit) {
  if (unit < 0x80) return AsciiLower(unit);
  // Half of a surrogate pair is no character by itself, so it is kept unchanged.
  if (unit >= 0xD800 && unit <= 0xDFFF) return unit;
  return static_cast<char16_t>(LowerCase(unit));
}

bool BlanksOnly(TextView text, size_t from, size_t limit) {
  for (size_t i = from; i < std::min(text.size(), limit); ++i) {
    if (text[i] != u' ') return false;
  }
  return true;
}

/// The eight characters of a date stored as text.
void StoreDigits(uint8_t* slot, TextView text) {
  // Longer text is cut at eight characters and shorter text is filled with blanks on the right.
  for (size_t i = 0; i < 8; ++i) slot[i] = static_cast<uint8_t>(i < text.size() ? text[i] : u' ');
}

/// A number read from characters that may be blank-padded; 0 when there is none.
int64_t ReadDigits(const uint8_t* text, int32_t length) {
  // Slots have no terminator, so the digits are copied to a zeroed buffer whose last byte stays
  // zero for `strtoll`. Leading blanks are skipped there: " 3" gives 3.
  char buffer[16] = {};
  std::memcpy(buffer, text, std::min<size_t>(length, sizeof buffer - 1));
  return std::strtoll(buffer, nullptr, 10);
}

}  // namespace

// Without case, the shorter text counts as padded with blanks up to `count`, and what lies beyond
// `count` is ignored. With `count` 5, "AB" equals "ab   ", while "ab c" is greater than "ab".
int32_t CompareIndexText(TextView stored, TextView key, size_t count, bool noCase) {
  if (!noCase) return SqlParse::lstrncmp_pad(stored, key, count);
  if (stored.empty() && key.empty()) return 0;
  const size_t limit = std::min({stored.size(), key.size(), count});
  for (size_t i = 0; i < limit; ++i) {
    const char16_t a = Lower(stored[i]);
    const char16_t b = Lower(key[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  if (stored.size() >= count && key.size() >= count) return 0;
  if (stored.size() == key.size()) return 0;
  // A tail that isn't blank makes the longer text greater, whatever the character's code.
  if (stored.size() > key.size()) return BlanksOnly(stored, key.size(), count) ? 0 : 1;
  return BlanksOnly(key, stored.size(), count) ? 0 : -1;
}

// The buffer takes the owner's node size at this moment, so that size must be settled before nodes
// are made.
MTNode::MTNode(MTIndex& owner) : owner_(owner), data_(owner.GetNodeSize()) {}

template <class T>
T MTNode::Get(size_t offset) const {
  T value;
  // Copying avoids a misaligned read, as an offset need not be a multiple of the type's size.
  std::memcpy(&value, data_.data() + offset, sizeof value);
  return value;
}

template <class T>
void MTNode::Put(size_t offset, T value) {
  std::memcpy(data_.data() + offset, &value, sizeof value);
}

int64_t MTNode::Sibling() const {
  // 32-bit block numbers are read unsigned, so those above 2147483647 don't turn negative.
  return owner_.Is64Bit() ? static_cast<int64_t>(Get<uint64_t>(0)) : Get<uint32_t>(0);
}

void MTNode::SetSibling(int64_t number) {
  if (owner_.Is64Bit()) {
    Put<uint64_t>(0, number);
  } else {
    Put<uint32_t>(0, static_cast<uint32_t>(number));
  }
}

int32_t MTNode::Count() const { return Get<int32_t>(owner_.GetCountOffset()); }

void MTNode::SetCount(int32_t count) {
  // A count above the capacity would lead later shifts and slot accesses out of the buffer, so the
  // process stops instead.
  if (count < 0 || count > owner_.GetMaxKeys()) MivCore::FailFast(u"Invalid key count in MTIndex.");
  Put<int32_t>(owner_.GetCountOffset(), count);
}

int64_t MTNode::LeftChild() const {
  const int32_t offset = owner_.GetLeftIndexOffset();
  return owner_.Is64Bit() ? static_cast<int64_t>(Get<uint64_t>(offset)) : Get<uint32_t>(offset);
}

int64_t MTNode::Value(int32_t i) const {
  const size_t offset = owner_.GetValueOffset() + static_cast<size_t>(owner_.GetValueSize()) * i;
  return owner_.Is64Bit() ? static_cast<int64_t>(Get<uint64_t>(offset)) : Get<uint32_t>(offset);
}

void MTNode::SetValue(int32_t i, int64_t value) {
  const size_t offset = owner_.GetValueOffset() + static_cast<size_t>(owner_.GetValueSize()) * i;
  if (owner_.Is64Bit()) {
    Put<uint64_t>(offset, value);
  } else {
    Put<uint32_t>(offset, static_cast<uint32_t>(value));
  }
}

void MTNode::SetChild(int32_t i, int64_t number) {
  // Child 0 has its own field, and child i lies in value i - 1; a node with 3 keys thus has
  // children 0 to 3.
  if (i > 0) return SetValue(i - 1, number);
  const int32_t offset = owner_.GetLeftIndexOffset();
  if (owner_.Is64Bit()) {
    Put<uint64_t>(offset, number);
  } else {
    Put<uint32_t>(offset, static_cast<uint32_t>(number));
  }
}

const uint8_t* MTNode::KeySlot(int32_t i) const {
  return data_.data() + owner_.GetKeyOffset() + static_cast<size_t>(owner_.GetKeySize()) * i;
}

uint8_t* MTNode::KeySlot(int32_t i) {
  return data_.data() + owner_.GetKeyOffset() + static_cast<size_t>(owner_.GetKeySize()) * i;
}

MTSlotKey MTNode::SlotKey(int32_t i) const {
  MTSlotKey key;
  // A negative index, as `Count() - 1` gives for an empty node, yields a key of zeros instead of a
  // read before the slots.
  if (i >= 0) std::memcpy(key.bytes.data(), KeySlot(i), owner_.GetKeySize());
  return key;
}

// The position returns to the first entry even if the node is already in memory. Otherwise unsaved
// changes are written first, since the buffer is about to be overwritten.
HRESULT MTNode::Load(int64_t number) {
  position_ = 0;
  if (number == number_) return S_OK;
  if (dirty_) RETURN_IF_FAILED(Write());
  if (number < 1) return E_UNEXPECTED;
  // The marker stays if a step below fails, so the node doesn't pass for the old or new block, and
  // the next `Load` reads again.
  number_ = kLoading;
  RETURN_IF_FAILED(owner_.Seek(number));
  RETURN_IF_FAILED(owner_.Read(data_));
  int32_t count = Count();
  // The count is swapped by itself and checked first, because `SwapNode` needs it to know how many
  // entries to swap.
  if (!owner_.IsLE()) count = SwapBytes(count);
  if (count < 0 || count > owner_.GetMaxKeys()) return kErrorIndexCorrupt;
  if (!owner_.IsLE()) owner_.SwapNode(data_, count);
  number_ = number;
  return S_OK;
}

HRESULT MTNode::Write() {
  if (!dirty_) return S_OK;
  RETURN_IF_FAILED(owner_.Seek(number_));
  const int32_t count = Count();
  if (count < 0 || count > owner_.GetMaxKeys()) return kErrorIndexCorrupt;
  if (owner_.IsLE()) {
    RETURN_IF_FAILED(owner_.Write(data_));
  } else {
    // A copy is swapped, so that the node in memory stays usable after the write.
    std::vector<uint8_t> copy = data_;
    owner_.SwapNode(copy, count);
    RETURN_IF_FAILED(owner_.Write(copy));
  }
  // Cleared after a successful write, which leaves a failed one to be tried again.
  dirty_ = false;
  owner_.OnNodeWritten(*this);
  return S_OK;
}

void MTNode::SetKey(int32_t position, const MTKey& key) {
  owner_.EncodeKey(KeySlot(position), key);
}

void MTNode::SetSlotKey(int32_t position, const MTSlotKey& key) {
  std::memcpy(KeySlot(position), key.bytes.data(), owner_.GetKeySize());
}

TextView MTNode::GetString(int32_t position, bool trim) const {
  return owner_.TextOfSlot(KeySlot(position), trim);
}

DATE MTNode::GetDate(int32_t position) const { return owner_.DateOfSlot(KeySlot(position)); }

void MTNode::GetKey(int32_t position, MTKey& key) const {
  const size_t offset = KeySlot(position) - data_.data();
  switch (owner_.GetDataType()) {
    case kMTString:
    case kMTWideString:
      // The decoded view has no terminator and may sit in a shared buffer, so it is copied to a
      // string and the key takes its own copy.
      return key.SetString(String(GetString(position, true)).c_str(), true);
    case kMTShort:
      return key.SetShort(Get<int16_t>(offset));
    case kMTLong:
      return key.SetLong(Get<int32_t>(offset));
    case kMTInt64:
      return key.SetInt64(Get<int64_t>(offset));
    case kMTFloat:
      return key.SetFloat(Get<float>(offset));
    case kMTDouble:
      return key.SetDouble(Get<double>(offset));
    default:
      return key.SetDate(GetDate(position));
  }
}

int32_t MTNode::CompareText(int32_t position, const MTKey& key) const {
  const bool wide = owner_.GetDataType() == kMTWideString;
  // The limit counts characters: a wide slot of 40 bytes holds 20.
  const size_t count = wide ? owner_.GetKeySize() / 2 : owner_.GetKeySize();
  return CompareIndexText(GetString(position, false), TextView(key.GetString()), count,
                          owner_.IsNoCase());
}

int32_t MTNode::CompareNumber(int32_t position, const MTKey& key, bool approx) const {
  const size_t offset = KeySlot(position) - data_.data();
  const auto byValue = [&](int64_t stored) {
    // A real key isn't rounded to the integer type, so a stored 2 is below 2.5 and a stored 3
    // above it. `approx` has no effect on integer indexes.
    return key.IsReal() ? CompareByValue(stored, key.RealValue())
                        : CompareByValue(stored, key.IntegerValue());
  };
  switch (owner_.GetDataType()) {
    case kMTShort:
      return byValue(Get<int16_t>(offset));
    case kMTLong:
      return byValue(Get<int32_t>(offset));
    case kMTInt64:
      return byValue(Get<int64_t>(offset));
    case kMTFloat: {
      // The key as the float it would be stored as, so that a key finds what it stored.
      const auto sought = key.IsReal() ? static_cast<float>(key.RealValue())
                                       : static_cast<float>(key.IntegerValue());
      return CompareReals(Get<float>(offset), sought, approx, kFloatTolerance);
    }
    case kMTDouble:
      if (key.GetType() == MTKey::kDate) {
        // A date key against stored doubles is compared in milliseconds; a plain double key with
        // the same number takes the tolerance path below.
        return CompareByValue(DatetimeHelper::MillisecondsSinceDay111000(Get<double>(offset)),
                              DatetimeHelper::MillisecondsSinceDay111000(key.RealValue()));
      }
      return CompareReal(Get<double>(offset), key, approx, kDoubleTolerance);
    case kMTDate:
    case kMTDayNumber:
    case kMTCalendarDate:
      return CompareReal(GetDate(position), key, approx, kDoubleTolerance);
    default:
      MivCore::FailFast(u"Unknown type in MTIndex compare.");
  }
}

int32_t MTNode::CompareAt(int32_t position, const MTKey& key, bool approx) const {
  const MTDataType type = owner_.GetDataType();
  if (type == kMTString || type == kMTWideString) return CompareText(position, key);
  return CompareNumber(position, key, approx);
}

// Finds the first entry not below the key, or `Count()` if all are below. For keys 10, 20, 20, 30
// and key 20, the range shrinks from 0..4 to 0..2, 0..1 and 1..1, giving 1.
int32_t MTNode::LowerBound(const MTKey& key, bool approx) const {
  int32_t low = 0;
  int32_t high = Count();
  while (low < high) {
    const int32_t middle = low + (high - low) / 2;
    if (CompareAt(middle, key, approx) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

// Finds the last entry not above the key, or -1 if all are above. The same keys 10, 20, 20, 30
// with key 20 give low = 3, hence 2.
int32_t MTNode::UpperBound(const MTKey& key, bool approx) const {
  int32_t low = 0;
  int32_t high = Count();
  while (low < high) {
    const int32_t middle = low + (high - low) / 2;
    if (CompareAt(middle, key, approx) <= 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low - 1;
}

bool MTNode::FindKeyValue(const MTKey& key, int64_t value) {
  int32_t low = 0;
  int32_t high = Count();
  while (low < high) {
    const int32_t middle = low + (high - low) / 2;
    int32_t order = CompareAt(middle, key, false);
    if (order == 0) order = CompareByValue(Value(middle), value);
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  // Also set when the pair is absent: it is then the place where inserting the pair keeps the
  // order, possibly `Count()`.
  position_ = low;
  // The bounds test comes first, since `low` may lie past the last entry.
  return low < Count() && CompareAt(low, key, false) == 0 && Value(low) == value;
}

// Moves to the next entry, crossing into the right sibling if need be. At the end of the chain it
// returns S_FALSE, a success code, with the position at `Count()`.
HRESULT MTNode::Next() {
  if (position_ + 1 < Count()) {
    ++position_;
    return S_OK;
  }
  const int64_t sibling = Sibling();
  if (sibling == 0) {
    position_ = Count();
    return S_FALSE;
  }
  RETURN_IF_FAILED(Write());
  RETURN_IF_FAILED(owner_.TakeStep());
  return Load(sibling);
}

// Searches this node and its right siblings for a link to `child`, loading them in place. A child
// that isn't found is no failure: the result is S_OK with `found` false.
HRESULT MTNode::FindChild(int64_t child, bool* found) {
  *found = false;
  for (;;) {
    if (LeftChild() == child) {
      position_ = 0;
      *found = true;
      return S_OK;
    }
    for (int32_t p = 0; p < Count(); ++p) {
      if (Value(p) != child) continue;
      position_ = p;
      *found = true;
      // Value p is child p + 1, so the position moves on by one. If p was the last entry, this
      // loads the sibling at position 0, whose left child is the same block because neighbours
      // share it.
      return FAILED(Next()) ? kErrorIndexCorrupt : S_OK;
    }
    const int64_t sibling = Sibling();
    if (sibling == 0) return S_OK;
    RETURN_IF_FAILED(Write());
    RETURN_IF_FAILED(owner_.TakeStep());
    RETURN_IF_FAILED(Load(sibling));
  }
}

void MTNode::Shift(int32_t from, int32_t to, int32_t count) {
  if (count <= 0) return;
  const size_t valueSize = owner_.GetValueSize();
  uint8_t* values = data_.data() + owner_.GetValueOffset();
  // The ranges overlap when entries move by one place, which `memmove` allows and `memcpy`
  // doesn't.
  std::memmove(values + valueSize * to, values + valueSize * from, valueSize * count);
  const size_t keySize = owner_.GetKeySize();
  uint8_t* keys = data_.data() + owner_.GetKeyOffset();
  std::memmove(keys + keySize * to, keys + keySize * from, keySize * count);
}

void MTNode::InsertAt(const MTKey& key, int64_t value) {
  dirty_ = true;
  const int32_t count = Count();
  // Checked before shifting, as one more entry in a full node would be pushed out of its area.
  if (count >= owner_.GetMaxKeys()) MivCore::FailFast(u"Invalid key count in MTIndex.");
  Shift(position_, position_ + 1, count - position_);
  SetKey(position_, key);
  SetValue(position_, value);
  SetCount(count + 1);
}

void MTNode::InsertSlotAt(const MTSlotKey& key, int64_t value) {
  dirty_ = true;
  const int32_t count = Count();
  if (count >= owner_.GetMaxKeys()) MivCore::FailFast(u"Invalid key count in MTIndex.");
  Shift(position_, position_ + 1, count - position_);
  // The slot bytes go in as they are, which spares a key taken from another node the round trip
  // through `MTKey`.
  SetSlotKey(position_, key);
  SetValue(position_, value);
  SetCount(count + 1);
}

void MTNode::RemoveAt(int32_t position) {
  dirty_ = true;
  const int32_t count = Count();
  // Closes the gap: with 5 entries and position 1 removed, the 5 - 1 - 1 = 3 entries behind it
  // move down by one.
  Shift(position + 1, position, count - position - 1);
  SetCount(count - 1);
  ZeroTail();
}

void MTNode::Append(const MTNode& other, int32_t from, int32_t count) {
  if (count <= 0) return;
  dirty_ = true;
  const int32_t at = Count();
  if (at + count > owner_.GetMaxKeys()) MivCore::FailFast(u"Invalid key count in MTIndex.");
  const size_t valueSize = owner_.GetValueSize();
  // Both nodes must belong to the same index, since one set of offsets serves both. The other
  // node's left child isn't carried over.
  std::memcpy(data_.data() + owner_.GetValueOffset() + valueSize * at,
              other.data_.data() + owner_.GetValueOffset() + valueSize * from, valueSize * count);
  const size_t keySize = owner_.GetKeySize();
  std::memcpy(KeySlot(at), other.KeySlot(from), keySize * count);
  SetCount(at + count);
}

// Restores the rule that an inner node's last child is also the left child of its right sibling.
// It is needed after that last child has changed, and the sibling is written at once.
HRESULT MTNode::UpdateSiblingChild() {
  const int64_t sibling = Sibling();
  if (sibling == 0) return S_OK;
  MTNode* scratch = nullptr;
  RETURN_IF_FAILED(owner_.GetScratchNode(scratch));
  HRESULT result = scratch->Load(sibling);
  if (SUCCEEDED(result)) {
    scratch->SetChild(0, Child(Count()));
    scratch->MarkDirty();
    result = scratch->Write();
  }
  // Released on failure too, since the scratch node belongs to the owner.
  owner_.ReleaseScratchNode();
  return result;
}

namespace {

/// The entries of neighbouring nodes in order, to be dealt out again.
struct Entries {
  // Values and keys run in parallel: entry i has its key at byte `keySize * i` of `keys`.
  int64_t leftChild = 0;
  std::vector<int64_t> values;
  std::vector<uint8_t> keys;
};

void Gather(const MTNode& node, Entries& entries, int32_t keySize) {
  for (int32_t i = 0; i < node.Count(); ++i) {
    entries.values.push_back(node.Value(i));
    entries.keys.insert(entries.keys.end(), node.KeySlot(i), node.KeySlot(i) + keySize);
  }
}

/// Gives `node` entries [from, from + count) and, for an inner node, the child before them.
void DealOut(MTNode& node, const Entries& entries, int32_t from, int32_t count, bool isLeaf,
             int32_t keySize) {
  node.MarkDirty();
  node.SetCount(count);
  for (int32_t i = 0; i < count; ++i) {
    node.SetValue(i, entries.values[from + i]);
    std::memcpy(node.KeySlot(i), entries.keys.data() + size_t(keySize) * (from + i), keySize);
  }
  // The child before entry `from` is the value of the entry ahead of it. A node starting at entry
  // 3 gets values[2], which is also the last child of the node before it.
  if (!isLeaf) node.SetChild(0, from == 0 ? entries.leftChild : entries.values[from - 1]);
  // Comes after the new count, which tells where the unused part begins.
  node.ZeroTail();
}

}  // namespace

// Deals the entries out in halves, the odd one going right: 7 become 3 and 4. The right node's old
// left child isn't gathered, as it equals the left node's last child. The parent's key between the
// two isn't touched here.
void MTNode::Balance(MTNode& left, MTNode& right) {
  const int32_t keySize = left.owner_.GetKeySize();
  const bool isLeaf = left.IsLeaf();
  Entries entries{.leftChild = left.LeftChild()};
  Gather(left, entries, keySize);
  Gather(right, entries, keySize);
  const auto total = static_cast<int32_t>(entries.values.size());
  DealOut(left, entries, 0, total / 2, isLeaf, keySize);
  DealOut(right, entries, total / 2, total - total / 2, isLeaf, keySize);
}

// Spreads two nodes over three. The middle node's entries aren't gathered but overwritten, so it
// must hold nothing of value. The remainder goes to the middle first and then right: 10 become 3,
// 4, 3 and 11 become 3, 4, 4.
void MTNode::Balance3(MTNode& left, MTNode& middle, MTNode& right) {
  const int32_t keySize = left.owner_.GetKeySize();
  const bool isLeaf = left.IsLeaf();
  Entries entries{.leftChild = left.LeftChild()};
  Gather(left, entries, keySize);
  Gather(right, entries, keySize);
  const auto total = static_cast<int32_t>(entries.values.size());
  const int32_t third = total / 3;
  const int32_t rest = total % 3;
  const int32_t middleCount = third + (rest >= 1 ? 1 : 0);
  DealOut(left, entries, 0, third, isLeaf, keySize);
  DealOut(middle, entries, third, middleCount, isLeaf, keySize);
  DealOut(right, entries, third + middleCount, total - third - middleCount, isLeaf, keySize);
}

void MTNode::ZeroTail() {
  dirty_ = true;
  const int32_t count = Count();
  const size_t valuesFrom =
      owner_.GetValueOffset() + static_cast<size_t>(owner_.GetValueSize()) * count;
  const size_t keysFrom = owner_.GetKeyOffset() + static_cast<size_t>(owner_.GetKeySize()) * count;
  // Values end where the key area begins, and keys run to the end of the node, so the two unused
  // stretches are cleared separately.
  if (valuesFrom < size_t(owner_.GetKeyOffset())) {
    std::memset(data_.data() + valuesFrom, 0, owner_.GetKeyOffset() - valuesFrom);
  }
  if (keysFrom < data_.size()) std::memset(data_.data() + keysFrom, 0, data_.size() - keysFrom);
}

// Count, sibling and left child become 0 along with the entries, but the node keeps its number, so
// one built for another block needs `SetNumber` before it is written.
void MTNode::Clear() {
  std::fill(data_.begin(), data_.end(), 0);
  position_ = 0;
  dirty_ = true;
}

// How keys lie in their slots.

void MTIndex::EncodeKey(uint8_t* slot, const MTKey& key) const {
  const int32_t size = GetKeySize();
  // Writes the value's own size, and the getters raise an exception on another kind. The real key
  // of a seek in an integer index can therefore be compared but not stored.
  const auto store = [slot](auto value) { std::memcpy(slot, &value, sizeof value); };
  switch (GetDataType()) {
    case kMTString: {
      // Blanks first, so that a short text is padded and a null text becomes a blank key.
      std::memset(slot, ' ', size);
      const char16_t* text = key.GetString();
      if (text) {
        const std::string bytes = EncodeText(text, size);
        std::memcpy(slot, bytes.data(), std::min<size_t>(bytes.size(), size));
      }
      return;
    }
    case kMTWideString: {
      const char16_t* text = key.GetString();
      const size_t units = text ? std::char_traits<char16_t>::length(text) : 0;
      const size_t taken = std::min<size_t>(units, size / 2);
      for (size_t i = 0; i < size_t(size / 2); ++i) {
        const char16_t unit = i < taken ? text[i] : u' ';
        std::memcpy(slot + 2 * i, &unit, 2);
      }
      return;
    }
    case kMTShort:
      return store(key.GetShort());
    case kMTLong:
      return store(key.GetLong());
    case kMTInt64:
      return store(key.GetInt64());
    case kMTFloat:
      return store(key.GetFloat());
    case kMTDouble:
    case kMTDate:
      return store(key.GetDouble());
    case kMTDayNumber:
      // The clamp keeps the number within eight characters, sign included. The cast drops the
      // fraction: 45123.75 is stored as "   45123".
      return StoreDigits(slot, Format(u"%8ld", static_cast<int64_t>(std::clamp(
                                                   key.GetDouble(), -9999999.0, 99999999.0))));
    case kMTCalendarDate: {
      SYSTEMTIME fields{};
      if (!SplitDate(key.GetDouble(), &fields)) return;
      // Month and day are padded with blanks, not zeros: 7 March 2024 becomes "2024 3 7", which
      // `DateOfSlot` reads back by position.
      return StoreDigits(slot, Format(u"%4d%2d%2d", fields.wYear, fields.wMonth, fields.wDay));
    }
    default:
      MivCore::FailFast(u"Unknown type in MTIndex compare.");
  }
}

TextView MTIndex::TextOfSlot(const uint8_t* slot, bool trim) const {
  int32_t size = GetKeySize();
  // Narrow text loses its trailing blanks and zeros whatever `trim` says; wide text does so on
  // request.
  if (GetDataType() == kMTString) {
    while (size > 0 && (slot[size - 1] == 0 || slot[size - 1] == ' ')) --size;
    return DecodeText(slot, size);
  }
  int32_t units = size / 2;
  // The returned view points into this shared buffer, so the next wide slot to be decoded
  // overwrites it.
  String& text = decoded_;
  text.resize(units);
  std::memcpy(text.data(), slot, 2 * size_t(units));
  if (trim) {
    while (units > 0 && (text[units - 1] == 0 || text[units - 1] == u' ')) --units;
    text.resize(units);
  }
  return text;
}

DATE MTIndex::DateOfSlot(const uint8_t* slot) const {
  switch (GetDataType()) {
    case kMTDayNumber:
      return static_cast<DATE>(ReadDigits(slot, 8));
    case kMTCalendarDate: {
      SYSTEMTIME fields{};
      fields.wYear = static_cast<uint16_t>(ReadDigits(slot, 4));
      fields.wMonth = static_cast<uint16_t>(ReadDigits(slot + 4, 2));
      fields.wDay = static_cast<uint16_t>(ReadDigits(slot + 6, 2));
      DATE date = 0;
      SystemTimeToVariantTime(fields, &date);
      return date;
    }
    default: {
      double value;
      std::memcpy(&value, slot, sizeof value);
      return value;
    }
  }
}

// Compares by meaning, since the stored bytes of numbers and dates don't sort in value order. The
// bulk load sorts with it, so it has to agree with the order that node searches expect.
int32_t MTIndex::CompareSlotBytes(const uint8_t* a, const uint8_t* b) const {
  const auto load = [](const uint8_t* slot, auto value) {
    std::memcpy(&value, slot, sizeof value);
    return value;
  };
  switch (dataType_) {
    case kMTString:
    case kMTWideString: {
      // The first text is copied because decoding the second may reuse the same buffer.
      const String first(TextOfSlot(a, false));
      const size_t count = dataType_ == kMTWideString ? keySize_ / 2 : keySize_;
      return CompareIndexText(first, TextOfSlot(b, false), count, noCase_);
    }
    case kMTShort:
      return CompareByValue(int64_t{load(a, int16_t{})}, int64_t{load(b, int16_t{})});
    case kMTLong:
      return CompareByValue(int64_t{load(a, int32_t{})}, int64_t{load(b, int32_t{})});
    case kMTInt64:
      return CompareByValue(load(a, int64_t{}), load(b, int64_t{}));
    case kMTFloat:
      return CompareByValue(double{load(a, float{})}, double{load(b, float{})});
    default:
      // Plain doubles come here as well: `DateOfSlot` reads a slot as a double unless the type
      // stores digits.
      return CompareByValue(DateOfSlot(a), DateOfSlot(b));
  }
}

}  // namespace morvath
