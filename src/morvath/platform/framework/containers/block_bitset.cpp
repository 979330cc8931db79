/*
 * Splits each 64-bit index into two halves: the high one picks a CRoaring bitmap from an ordered
 * map, the low one is a member of that bitmap. The map's order lets the searches run from block to
 * block and lets `Combine` merge two sets in one pass. An empty bitmap must not stay in the map,
 * because `IsEmpty` and the comparison look at blocks, so removals erase a block that they
 * emptied. `BlockFor` may add an empty one, which its callers fill at once.
 */
#include "morvath/platform/framework/containers/block_bitset.h"

#include <roaring/roaring.h>

#include <algorithm>
#include <new>
#include <utility>

namespace morvath {
namespace {

/// CRoaring's in-place algebra walks the whole receiver; up to this many bits go one by one.
constexpr uint64_t kFewBits = 64;

// Index 4,294,967,301 has the halves 1 and 5. A negative index gets a high half of 2^31 or more,
// where no block exists since `Set` and `SetRange` refuse it; that is why `Clear` and `IsSet` need
// no check.
uint32_t High(int64_t index) { return static_cast<uint32_t>(index >> 32); }
uint32_t Low(int64_t index) { return static_cast<uint32_t>(index); }
int64_t Index(uint32_t high, uint32_t low) { return int64_t{high} << 32 | low; }

/// Stands on the first member that is not below `low`.
roaring_uint32_iterator_t IteratorFrom(const roaring_bitmap_t* bitmap, uint32_t low) {
  roaring_uint32_iterator_t iterator;
  roaring_init_iterator(bitmap, &iterator);
  if (low > iterator.current_value) roaring_move_uint32_iterator_equalorlarger(&iterator, low);
  return iterator;
}

void ChangeInPlace(roaring_bitmap_t* target, const roaring_bitmap_t* operand,
                   void (*changeOne)(roaring_bitmap_t*, uint32_t),
                   void (*changeAll)(roaring_bitmap_t*, const roaring_bitmap_t*)) {
  const uint64_t count = roaring_bitmap_get_cardinality(operand);
  if (count > kFewBits) return changeAll(target, operand);

  uint32_t lows[kFewBits];
  roaring_bitmap_to_uint32_array(operand, lows);
  for (uint32_t low : std::span(lows, count)) changeOne(target, low);
}

}  // namespace

void BlockBitset::FreeBitmap::operator()(roaring_bitmap_t* bitmap) const {
  roaring_bitmap_free(bitmap);
}

BlockBitset::BlockBitset(const BlockBitset& other) {
  for (const auto& [high, bitmap] : other.blocks_) {
    AppendBlock(high, roaring_bitmap_copy(bitmap.get()));
  }
}

// The argument is already a copy or a moved set, so running out of memory while copying can't harm
// this one. The old blocks go with the argument.
BlockBitset& BlockBitset::operator=(BlockBitset other) noexcept {
  blocks_.swap(other.blocks_);
  return *this;
}

roaring_bitmap_t* BlockBitset::BlockFor(uint32_t high) {
  const auto block = blocks_.lower_bound(high);
  if (block != blocks_.end() && block->first == high) return block->second.get();

  Bitmap bitmap(roaring_bitmap_create());
  return bitmap ? blocks_.emplace_hint(block, high, std::move(bitmap))->second.get() : nullptr;
}

void BlockBitset::AppendBlock(uint32_t high, roaring_bitmap_t* bitmap) {
  if (!bitmap) throw std::bad_alloc();
  // Owned before the test, so an empty result, such as an intersection without common members, is
  // freed here.
  Bitmap owned(bitmap);
  if (!roaring_bitmap_is_empty(bitmap)) blocks_.emplace_hint(blocks_.end(), high, std::move(owned));
}

bool BlockBitset::Set(int64_t index, bool* wasSet) {
  roaring_bitmap_t* bitmap = index >= 0 ? BlockFor(High(index)) : nullptr;
  const bool isNew = bitmap && roaring_bitmap_add_checked(bitmap, Low(index));
  if (wasSet) *wasSet = bitmap && !isNew;
  return bitmap != nullptr;
}

bool BlockBitset::SetRange(int64_t first, int64_t last) {
  if (first < 0) return false;
  if (first > last) return true;
  // From 2^32 - 1 to 2^32 + 1, block 0 gets its last member and block 1 gets 0 and 1. The high
  // half stays below 2^31, so the counter can't wrap.
  for (uint32_t high = High(first); high <= High(last); ++high) {
    roaring_bitmap_t* bitmap = BlockFor(high);
    if (!bitmap) return false;
    roaring_bitmap_add_range_closed(bitmap, high == High(first) ? Low(first) : 0,
                                    high == High(last) ? Low(last) : UINT32_MAX);
  }
  return true;
}

bool BlockBitset::Clear(int64_t index) {
  const auto block = blocks_.find(High(index));
  if (block == blocks_.end()) return false;
  const bool wasSet = roaring_bitmap_remove_checked(block->second.get(), Low(index));
  if (roaring_bitmap_is_empty(block->second.get())) blocks_.erase(block);
  return wasSet;
}

bool BlockBitset::IsSet(int64_t index) const {
  const auto block = blocks_.find(High(index));
  return block != blocks_.end() && roaring_bitmap_contains(block->second.get(), Low(index));
}

int64_t BlockBitset::Count(int64_t last) const {
  int64_t count = 0;
  for (const auto& [high, bitmap] : blocks_) {
    if (last >= 0 && high > High(last)) break;
    const bool isCut = last >= 0 && high == High(last);
    count += isCut ? roaring_bitmap_rank(bitmap.get(), Low(last))
                   : roaring_bitmap_get_cardinality(bitmap.get());
  }
  return count;
}

int64_t BlockBitset::GetNextSet(int64_t after) const {
  int64_t next = kEnd;
  GetNextSet(after, std::span(&next, 1));
  return next;
}

std::span<int64_t> BlockBitset::GetNextSet(int64_t after, std::span<int64_t> indexes) const {
  // `after + 1` would overflow for INT64_MAX, and values below -1, `kEnd` among them, find
  // nothing.
  if (after < -1 || after == INT64_MAX || indexes.empty()) return {};

  const int64_t first = after + 1;
  size_t count = 0;
  for (auto block = blocks_.lower_bound(High(first)); block != blocks_.end(); ++block) {
    const auto& [high, bitmap] = *block;
    auto member = IteratorFrom(bitmap.get(), high == High(first) ? Low(first) : 0);
    for (; member.has_value; roaring_advance_uint32_iterator(&member)) {
      indexes[count++] = Index(high, member.current_value);
      if (count == indexes.size()) return indexes;
    }
  }
  return indexes.first(count);
}

int64_t BlockBitset::GetPrevSet(int64_t before) const {
  if (before == 0 || before < -1) return kEnd;

  const int64_t last = before == -1 ? INT64_MAX : before - 1;
  // `upper_bound` stands past the block of `last`, and the loop steps back before it looks, so it
  // begins at that block or at the nearest one below.
  for (auto block = blocks_.upper_bound(High(last)); block != blocks_.begin();) {
    const auto& [high, bitmap] = *--block;
    // With members 3, 7 and 20 and a limit of 10 the rank is 2, and the member at zero-based place
    // 1 is 7. A rank of 0 sends the search to the block below.
    const uint64_t rank =
        roaring_bitmap_rank(bitmap.get(), high == High(last) ? Low(last) : UINT32_MAX);
    uint32_t low = 0;
    if (rank > 0 && roaring_bitmap_select(bitmap.get(), static_cast<uint32_t>(rank - 1), &low)) {
      return Index(high, low);
    }
  }
  return kEnd;
}

BlockBitset BlockBitset::Combine(const BlockBitset& a, Operation operation, const BlockBitset& b) {
  // The rows stand in the order of `Operation`, whose value is the row number. The flags tell
  // whether a block that only one side has is kept.
  static constexpr struct {
    roaring_bitmap_t* (*ofBoth)(const roaring_bitmap_t*, const roaring_bitmap_t*);
    bool keepsOnlyInA, keepsOnlyInB;
  } kRules[] = {{roaring_bitmap_or, true, true},
                {roaring_bitmap_and, false, false},
                {roaring_bitmap_andnot, true, false},
                {roaring_bitmap_xor, true, true}};
  const auto& rule = kRules[static_cast<int>(operation)];

  BlockBitset result;
  const auto takeIf = [&](bool wanted, const auto& block) {
    if (wanted) result.AppendBlock(block.first, roaring_bitmap_copy(block.second.get()));
  };
  auto inB = b.blocks_.begin();
  // Both maps ascend, so the result does too, as `AppendBlock` needs. With blocks 1 and 3 in `a`
  // and 2 and 3 in `b`, a union copies 1, then 2, and joins the two blocks 3.
  for (const auto& inA : a.blocks_) {
    while (inB != b.blocks_.end() && inB->first < inA.first) takeIf(rule.keepsOnlyInB, *inB++);
    if (inB != b.blocks_.end() && inB->first == inA.first) {
      result.AppendBlock(inA.first, rule.ofBoth(inA.second.get(), (inB++)->second.get()));
    } else {
      takeIf(rule.keepsOnlyInA, inA);
    }
  }
  while (inB != b.blocks_.end()) takeIf(rule.keepsOnlyInB, *inB++);
  return result;
}

void BlockBitset::SetAllOf(const BlockBitset& other) {
  if (&other == this) return;
  for (const auto& [high, bitmap] : other.blocks_) {
    roaring_bitmap_t* target = BlockFor(high);
    if (!target) throw std::bad_alloc();
    ChangeInPlace(target, bitmap.get(), roaring_bitmap_add, roaring_bitmap_or_inplace);
  }
}

void BlockBitset::ClearAllOf(const BlockBitset& other) {
  // Without this the loop would erase from the map that it walks.
  if (&other == this) return ClearAll();
  for (const auto& [high, bitmap] : other.blocks_) {
    const auto block = blocks_.find(high);
    if (block == blocks_.end()) continue;
    roaring_bitmap_t* target = block->second.get();
    ChangeInPlace(target, bitmap.get(), roaring_bitmap_remove, roaring_bitmap_andnot_inplace);
    if (roaring_bitmap_is_empty(target)) blocks_.erase(block);
  }
}

bool BlockBitset::operator==(const BlockBitset& other) const {
  // The map's own comparison would compare the pointers, not the members.
  return std::ranges::equal(blocks_, other.blocks_, [](const auto& a, const auto& b) {
    return a.first == b.first && roaring_bitmap_equals(a.second.get(), b.second.get());
  });
}

}  // namespace morvath
