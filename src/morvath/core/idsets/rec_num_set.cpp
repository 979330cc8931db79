/*
 * Stores record numbers from 1 as bits from 0, growing as needed, and walks them with a cursor
 * that is 0 before the first.
 */
#include "morvath/core/idsets/rec_num_set.h"

#include <algorithm>

namespace morvath {

void RecNumSet::Extend(int32_t size) {
  if (size > GetSize()) bits_.Grow(size - GetSize());
}

bool RecNumSet::AddRange(int32_t first, int32_t last) {
  if (first < 1) return false;
  Extend(last);
  if (first <= last) bits_.SetRange(first - 1, last - 1);
  return true;
}

int32_t RecNumSet::GetFirst() {
  cursor_ = bits_.GetNextSet(-1) + 1;
  return GetCurrent();
}

int32_t RecNumSet::GetNext() {
  // From number 3 the search goes on after bit 2: bit 6 gives 7, and no bit gives 0, which is
  // turned into the end position.
  cursor_ = bits_.GetNextSet(static_cast<int32_t>(cursor_ - 1)) + 1;
  if (cursor_ > 0) return GetCurrent();
  PositionAtEnd();
  return -1;
}

int32_t RecNumSet::GetPrevious() {
  cursor_ = bits_.GetPrevSet(static_cast<int32_t>(cursor_ - 1)) + 1;
  return GetCurrent();
}

int32_t RecNumSet::GetCurrent() const {
  return cursor_ == 0 ? -1 : static_cast<int32_t>(std::min<int64_t>(cursor_, INT32_MAX));
}

const BitSet& RecNumSet::MatchSize(RecNumSet& other) {
  Extend(other.GetSize());
  other.Extend(GetSize());
  return other.bits_;
}

}  // namespace morvath
