#pragma once

#include <cstdint>

#include "morvath/platform/framework/containers/bit_set.h"

namespace morvath {

/// A dense set of record numbers from 1 to its size, with a cursor that walks both ways.
class RecNumSet {
 public:
  explicit RecNumSet(int32_t size = 0) : bits_(size) {}

  int32_t GetSize() const { return bits_.GetSize(); }
  int32_t GetCount() const { return bits_.Count(); }
  bool IsMember(int32_t number) const { return number >= 1 && bits_.IsSet(number - 1); }

  /// Never shrinks the set.
  void Extend(int32_t size);

  // The set grows to hold the numbers. False for a number below 1.
  bool Add(int32_t number) { return AddRange(number, number); }
  bool AddRange(int32_t first, int32_t last);

  /// False when the number is no member.
  bool Delete(int32_t number) { return number >= 1 && bits_.Clear(number - 1); }

  void ClearAll() { bits_.ClearAll(); }
  void SetAll() { bits_.SetAll(); }
  void Not() { bits_.Not(); }

  // The smaller of the two sets, which may be `other`, first grows to the size of the larger.
  void And(RecNumSet& other) { bits_.And(MatchSize(other)); }
  void Or(RecNumSet& other) { bits_.Or(MatchSize(other)); }
  void XOr(RecNumSet& other) { bits_.XOr(MatchSize(other)); }

  // These move the cursor to a member and answer it, or -1.
  int32_t GetFirst();
  int32_t GetNext();
  int32_t GetPrevious();

  /// -1 before the first member; the size plus 1 after the last.
  int32_t GetCurrent() const;

  void PositionAtBeginning() { cursor_ = 0; }
  void PositionAtEnd() { cursor_ = int64_t{GetSize()} + 1; }
  bool IsAtBeginning() const { return cursor_ == 0; }
  bool IsAtEnd() const { return cursor_ > GetSize(); }

 private:
  const BitSet& MatchSize(RecNumSet& other);

  BitSet bits_;  ///< bit n - 1 stands for number n
  int64_t cursor_ = 0;
};

}  // namespace morvath
