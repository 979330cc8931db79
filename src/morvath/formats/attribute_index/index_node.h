#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "morvath/formats/attribute_index/index_key.h"
#include "morvath/platform/com/hresult.h"
#include "morvath/platform/com/text_view.h"

namespace morvath {

class MTIndex;

/// How the values of a field are stored as keys. The numbers are stored in index files.
enum MTDataType : int32_t {
  kMTNone = 0,
  kMTString = 1,      ///< text in a code page, blank-padded
  kMTWideString = 2,  ///< UTF-16 text, blank-padded
  kMTShort = 3,
  kMTLong = 4,
  kMTInt64 = 5,
  kMTFloat = 6,
  kMTDouble = 7,
  kMTDate = 8,          ///< an OLE date as a double
  kMTDayNumber = 9,     ///< the whole days of an OLE date as eight characters
  kMTCalendarDate = 10  ///< year, month and day as eight characters
};

/// Which data type a field's type becomes; they differ for text and dates.
enum MTTypeMap : int32_t { kMTTypeMapDefault = 0, kMTTypeMapCalendar = 1, kMTTypeMapDayNumber = 2 };

/// The order of text keys: `count` units at most, trailing blanks making no difference, and with
/// `noCase` letters compared in lower case.
int32_t CompareIndexText(TextView stored, TextView key, size_t count, bool noCase);

/// The bytes of one key as they lie in a node's slot.
struct MTSlotKey {
  static constexpr int32_t kMaxSize = 256;
  std::array<uint8_t, kMaxSize> bytes{};
};

/// One node of an attribute index in memory, in native byte order, with a current position.
class MTNode {
 public:
  /// Number while a read is under way.
  static constexpr int64_t kLoading = -1;

  explicit MTNode(MTIndex& owner);

  MTIndex& Owner() const { return owner_; }
  int64_t Number() const { return number_; }
  void SetNumber(int64_t number) { number_ = number; }
  int32_t Position() const { return position_; }
  void SetPosition(int32_t position) { position_ = position; }
  bool IsDirty() const { return dirty_; }
  void MarkDirty() { dirty_ = true; }
  /// Forgets what was loaded, so that the node is read again.
  void Unload() {
    number_ = 0;
    dirty_ = false;
  }

  int64_t Sibling() const;
  void SetSibling(int64_t number);
  int32_t Count() const;
  /// Stops the process for a count outside 0 to maxKeys: "Invalid key count in MTIndex.".
  void SetCount(int32_t count);
  /// Child 0 is the leftmost child; child i is value i - 1.
  int64_t Child(int32_t i) const { return i == 0 ? LeftChild() : Value(i - 1); }
  void SetChild(int32_t i, int64_t number);
  int64_t LeftChild() const;
  bool IsLeaf() const { return LeftChild() == 0; }
  int64_t Value(int32_t i) const;
  void SetValue(int32_t i, int64_t value);

  const uint8_t* KeySlot(int32_t i) const;
  uint8_t* KeySlot(int32_t i);
  MTSlotKey SlotKey(int32_t i) const;
  MTSlotKey LastSlotKey() const { return SlotKey(Count() - 1); }

  /// Reads node `number` unless it is the one loaded, writing a changed node first. Position 0.
  HRESULT Load(int64_t number);
  HRESULT Write();

  void SetKey(int32_t position, const MTKey& key);
  void SetSlotKey(int32_t position, const MTSlotKey& key);
  /// Text of types 1 and 2, dates of types 8 to 10, numbers otherwise.
  void GetKey(int32_t position, MTKey& key) const;
  /// The text of a text key. Without `trim` a wide key keeps its padding; a code-page key never
  /// does. Valid until the next read of text from this index.
  TextView GetString(int32_t position, bool trim) const;
  DATE GetDate(int32_t position) const;

  /// -1, 0 or 1 as the key at the position is below, equal to or above `key`.
  int32_t Compare(const MTKey& key, bool approx) const { return CompareAt(position_, key, approx); }
  int32_t CompareAt(int32_t position, const MTKey& key, bool approx) const;

  /// The first position whose key is not below `key`; the count when none is.
  int32_t LowerBound(const MTKey& key, bool approx = true) const;
  /// The last position whose key is not above `key`; -1 when none is.
  int32_t UpperBound(const MTKey& key, bool approx = true) const;
  /// True on the entry; otherwise false with the position where it belongs.
  bool FindKeyValue(const MTKey& key, int64_t value);

  /// To the next entry, into the right sibling after the last one. S_FALSE, at the count, at the
  /// end of the level.
  HRESULT Next();
  /// Positions at the separator of the child, along the level if need be; `found` false when
  /// the level ends first.
  HRESULT FindChild(int64_t child, bool* found);
  /// Inserts at the position.
  void InsertAt(const MTKey& key, int64_t value);
  void InsertSlotAt(const MTSlotKey& key, int64_t value);
  void RemoveAt(int32_t position);
  /// Appends entries [from, from + count) of another node.
  void Append(const MTNode& other, int32_t from, int32_t count);
  /// Gives the right sibling, when there is one, this node's last child as its child 0.
  HRESULT UpdateSiblingChild();

  static void Balance(MTNode& left, MTNode& right);
  /// `middle` is empty.
  static void Balance3(MTNode& left, MTNode& middle, MTNode& right);

  /// Zeroes the slots behind the count and marks the node changed.
  void ZeroTail();
  /// An empty leaf without sibling; the number stays.
  void Clear();

  std::vector<uint8_t>& Data() { return data_; }
  const std::vector<uint8_t>& Data() const { return data_; }

 private:
  template <class T>
  T Get(size_t offset) const;
  template <class T>
  void Put(size_t offset, T value);
  /// Moves entries of this node within it: values and keys from `from` to `to`.
  void Shift(int32_t from, int32_t to, int32_t count);

  int32_t CompareText(int32_t position, const MTKey& key) const;
  int32_t CompareNumber(int32_t position, const MTKey& key, bool approx) const;

  MTIndex& owner_;
  int64_t number_ = 0;
  int32_t position_ = 0;
  bool dirty_ = false;
  std::vector<uint8_t> data_;
};

}  // namespace morvath
