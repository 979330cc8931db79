/*
 * Fills one comma-joined text at a time and moves it to the finished parts when it is full or the
 * parts are asked for.
 */
#include "morvath/core/containers/multi_part_string_list.h"

#include <utility>

namespace morvath {
namespace {

constexpr int32_t kItemsPerPart = 1000;

}  // namespace

void MultiPartStringList::Add(TextView item) {
  if (!current_.empty()) current_.push_back(u',');
  current_.append(item);
  if (++count_ == kItemsPerPart) ClosePart();
}

const std::vector<String>& MultiPartStringList::GetStringLists() {
  // Exactly 1000 items give one part, with no empty one after it.
  if (!current_.empty()) ClosePart();
  return parts_;
}

void MultiPartStringList::ClosePart() {
  parts_.push_back(std::exchange(current_, {}));
  count_ = 0;
}

}  // namespace morvath
