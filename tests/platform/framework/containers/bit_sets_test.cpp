/*
 * Checks two bit containers by doing the same work on a std::set and comparing the answers. BitSet
 * is tried at sizes around its 32-bit words, BlockBitset on sparse and dense ids spread up to
 * INT64_MAX. Searches share one helper, while the saved forms are loaded back, both intact and
 * damaged. The random seeds are fixed, so a failing run can be repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <set>
#include <vector>

#include "morvath/core/persistence/blobs.h"
#include "morvath/platform/framework/containers/bit_set.h"
#include "morvath/platform/framework/containers/block_bitset.h"
#include "support/errors.h"

namespace morvath {
namespace {

using Ids = std::set<int64_t>;

/// Counting and searching around `index` must agree with the plain set.
template <class Bits>
void ExpectSameSearches(const Bits& bits, const Ids& ids, int64_t index, int64_t none) {
  // Both searches leave out index itself: upper_bound is the first id above it, and the one before
  // lower_bound is the last id below it.
  const auto above = ids.upper_bound(index), notBelow = ids.lower_bound(index);
  EXPECT_EQ(bits.IsSet(index), ids.contains(index)) << index;
  EXPECT_EQ(bits.GetNextSet(index), above != ids.end() ? *above : none) << index;
  EXPECT_EQ(bits.GetPrevSet(index), notBelow != ids.begin() ? *std::prev(notBelow) : none) << index;
}

TEST(BitSet, AgreesWithAPlainSetAcrossWordBoundaries) {
  std::mt19937 random(1);
  for (int32_t size : {0, 1, 31, 32, 33, 64, 100}) {
    BitSet bits(size);
    // The range includes last and may reach or even start beyond the size; the part outside must
    // have no effect.
    const int32_t first = random() % 40, last = first + random() % 70;
    bits.SetRange(first, last);
    bits.Not();
    bits.Append(true);
    // Append has made the size one greater, so this index is just past the end and the call must
    // change nothing.
    bits.Set(size + 1);

    // After Not the set bits are those outside the range; the appended bit has the index size.
    Ids ids = {size};
    for (int32_t bit = 0; bit < size; ++bit) {
      if (bit < first || bit > last) ids.insert(bit);
    }
    // Goes from before the first bit to beyond the last, since searches and counts must answer
    // there too.
    for (int32_t bit = -1; bit < size + 3; ++bit) {
      ExpectSameSearches(bits, ids, bit, -1);
      EXPECT_EQ(bits.CountUpTo(bit), std::distance(ids.begin(), ids.upper_bound(bit)));
    }
    const auto [words, counts] = bits.Export();
    EXPECT_EQ(BitSet(words, counts), bits);
    EXPECT_TRUE(counts.size <= counts.capacity && counts.capacity / 32 <= std::ssize(words));
  }
}

TEST(BitSet, TakesBackNoMoreBitsThanTheWordsHold) {
  const uint32_t words[] = {~0u};
  // One word holds 32 bits, so a claimed size of 1000 is cut to 32; with size 3 the word's other
  // ones are not counted.
  EXPECT_EQ(BitSet(words, {.size = 1000}).Count(), 32);
  EXPECT_EQ(BitSet(words, {.size = 3}).Count(), 3);
  EXPECT_EQ(BitSet(words, {.size = -1}).GetSize(), 0);
}

/// Single bits, runs and dense pages, around the edges of pages, blocks and the whole range.
std::pair<BlockBitset, Ids> RandomBits(std::mt19937_64& random) {
  constexpr int64_t kSpan = 24'000;
  BlockBitset bits;
  Ids ids;
  // The second span crosses 65,536, the third crosses 2^32, and the last ends exactly at INT64_MAX
  // without overflow.
  for (int64_t base : {int64_t{0}, int64_t{60'000}, (int64_t{1} << 32) - 900, INT64_MAX - kSpan}) {
    // About one time in four 9,000 draws fill a span densely; otherwise there are fewer than 50.
    for (int count = random() % 4 == 0 ? 9000 : random() % 50; count > 0; --count) {
      const int64_t index = base + random() % (kSpan + 1);
      bool wasSet = false;
      bits.Set(index, &wasSet);
      // insert tells whether the id is new, the opposite of wasSet.
      EXPECT_EQ(wasSet, !ids.insert(index).second);
    }
    for (int runs = random() % 3; runs > 0; --runs) {
      const int64_t first = base + random() % 1000, length = random() % 6000;
      bits.SetRange(first, first + length);
      for (int64_t i = 0; i <= length; ++i) ids.insert(first + i);
      // Clears a bit just set, which leaves a hole in the run; Clear must report that the bit was
      // set.
      EXPECT_TRUE(bits.Clear(first + length / 2) && ids.erase(first + length / 2));
    }
  }
  return {std::move(bits), std::move(ids)};
}

std::vector<int64_t> ListOf(const BlockBitset& bits) {
  std::vector<int64_t> list;
  bits.ForEachSet([&](int64_t index) {
    list.push_back(index);
    return S_OK;
  });
  return list;
}

TEST(BlockBitset, SearchesAndCombinesLikeAPlainSet) {
  using enum BlockBitset::Operation;
  std::mt19937_64 random(2);
  for (int round = 0; round < 8; ++round) {
    const auto [a, idsA] = RandomBits(random);
    const auto [b, idsB] = RandomBits(random);
    // Both ends of the range and both sides of 2^32 and 65,536, joined below by ids from b that a
    // may or may not hold.
    std::vector<int64_t> probes = {0, INT64_MAX, UINT32_MAX, int64_t{1} << 32, 65535, 65536};
    std::ranges::sample(idsB, std::back_inserter(probes), 20, random);
    const std::vector<int64_t> listA(idsA.begin(), idsA.end());
    for (int64_t index : probes) {
      ExpectSameSearches(a, idsA, index, BlockBitset::kEnd);
      // The distance to upper_bound is the number of ids up to and including index. It needs the
      // vector, since set iterators cannot be subtracted.
      EXPECT_EQ(a.Count(index), std::ranges::upper_bound(listA, index) - listA.begin());
    }

    std::vector<int64_t> either, both, onlyA, one;
    std::ranges::set_union(idsA, idsB, std::back_inserter(either));
    std::ranges::set_intersection(idsA, idsB, std::back_inserter(both));
    std::ranges::set_difference(idsA, idsB, std::back_inserter(onlyA));
    std::ranges::set_symmetric_difference(idsA, idsB, std::back_inserter(one));
    EXPECT_TRUE(ListOf(BlockBitset::Combine(a, kUnion, b)) == either);
    EXPECT_TRUE(ListOf(BlockBitset::Combine(a, kIntersection, b)) == both);
    EXPECT_TRUE(ListOf(BlockBitset::Combine(a, kDifference, b)) == onlyA);
    EXPECT_TRUE(ListOf(BlockBitset::Combine(a, kSymmetricDifference, b)) == one);

    BlockBitset changed = a;
    changed.SetAllOf(b);
    EXPECT_TRUE(ListOf(changed) == either);
    // Taking b out of the union of a and b leaves a without b, not a itself.
    changed.ClearAllOf(b);
    EXPECT_TRUE(changed == BlockBitset::Combine(a, kDifference, b));

    const auto blob = NewBlob();
    ASSERT_OK(a.Save(blob));
    // changed still holds other bits here, so Load has to replace them, not add to them.
    ASSERT_OK(changed.Load(NewBlob(BlobBytes(blob))));
    EXPECT_TRUE(changed == a && ListOf(changed) == listA);
  }
}

TEST(BlockBitset, RefusesEveryCutAndEveryChangedByteOfItsForm) {
  BlockBitset bits;
  bits.SetRange(65'000, 66'000);
  bits.Set(INT64_MAX);
  const auto blob = NewBlob();
  ASSERT_OK(bits.Save(blob));
  const auto form = BlobBytes(blob);
  // 1,001 neighbouring bits would take over 125 bytes at one bit each, so the run must be stored
  // more tightly.
  EXPECT_LT(form.size(), 80u);

  for (size_t i = 0; i < form.size(); ++i) {
    std::vector<uint8_t> changed(form.begin(), form.end());
    // XOR with a value other than zero alters the byte whatever it was.
    changed[i] ^= 0x41;
    EXPECT_EQ(bits.Load(NewBlob(changed)), E_FAIL) << i;
    EXPECT_EQ(bits.Load(NewBlob(form.first(i))), E_FAIL) << i;
  }
  // The range gives 1,001 bits and INT64_MAX one more; the failed loads must have left them in
  // place.
  EXPECT_EQ(bits.Count(), 1002);
}

}  // namespace
}  // namespace morvath
