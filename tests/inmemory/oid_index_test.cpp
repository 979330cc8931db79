#include "morvath/inmemory/class/oid_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <limits>
#include <map>
#include <numeric>
#include <ostream>
#include <random>
#include <string>

namespace morvath {
namespace {

constexpr int64_t kIds = 20000;

std::vector<int64_t> Ascending() {
  std::vector<int64_t> ids(kIds);
  std::iota(ids.begin(), ids.end(), 1);
  return ids;
}
std::vector<int64_t> Descending() {
  std::vector<int64_t> ids = Ascending();
  std::ranges::reverse(ids);
  return ids;
}
std::vector<int64_t> Shuffled() {
  std::vector<int64_t> ids = Ascending();
  std::ranges::shuffle(ids, std::mt19937(11));
  return ids;
}
// From both ends towards the middle: every other id comes before all those already there.
std::vector<int64_t> FromBothEnds() {
  std::vector<int64_t> ids;
  for (int64_t low = 1, high = kIds; low <= high; ++low, --high) {
    ids.push_back(high);
    if (low != high) ids.push_back(low);
  }
  return ids;
}
// Ascending runs that each start below the last: ids copied from sources in several batches.
std::vector<int64_t> DescendingRuns() {
  std::vector<int64_t> ids;
  for (int64_t start = kIds - 999; start > 0; start -= 1000) {
    for (int64_t oid = start; oid < start + 1000; ++oid) ids.push_back(oid);
  }
  return ids;
}

struct Order {
  const char* name;
  std::vector<int64_t> (*ids)();
  int32_t eraseEvery;  // 0: none; else every n-th insertion also erases an id present
  bool keepPlaces;     // erase as an edit session does, then put every erased id back
};
void PrintTo(const Order& order, std::ostream* out) { *out << order.name; }

/// Drives an index and a plain ordered map with the same changes, while a walk goes on, and
/// checks after each step that the walk hands out what the map says.
class Mirror {
 public:
  void Insert(int64_t oid) {
    RowRecord_st* record = RecordFor(oid);
    const OidIndex::Place place = index.Locate(oid);
    ASSERT_EQ(place.Taken(), model.contains(oid)) << oid;
    if (!place.Taken()) index.Insert(place, record);
    model.emplace(oid, record);
  }
  void Erase(int64_t oid, bool keepPlace) {
    const auto found = model.find(oid);
    RowRecord_st* expected = found == model.end() ? nullptr : found->second;
    ASSERT_EQ(keepPlace ? index.EraseKeepingPlace(oid) : index.Erase(oid), expected) << oid;
    if (expected) model.erase(found);
  }
  void StartWalk() {
    index.StartWalk(walk);
    walkedTo = model.empty() ? 0 : model.begin()->first - 1;
    walkLast = model.empty() ? 0 : model.rbegin()->first;
  }
  void Step() {
    const OidIndex::Entry next = index.Next(walk);
    const auto expected = model.upper_bound(walkedTo);
    if (expected == model.end() || expected->first > walkLast) {
      ASSERT_EQ(next.record, nullptr) << "the walk went past " << walkedTo;
      StartWalk();
      return;
    }
    ASSERT_EQ(next.oid, expected->first);
    ASSERT_EQ(next.record, expected->second);
    walkedTo = next.oid;
  }
  void ExpectSame() {
    ASSERT_EQ(index.Size(), model.size());
    if (!model.empty()) {
      EXPECT_EQ(index.First(), model.begin()->first);
      EXPECT_EQ(index.Last(), model.rbegin()->first);
    }
    std::map<int64_t, RowRecord_st*> all;
    int64_t previous = std::numeric_limits<int64_t>::min();
    index.ForEach([&](int64_t oid, RowRecord_st* record) {
      EXPECT_GT(oid, previous);
      previous = oid;
      all.emplace(oid, record);
    });
    EXPECT_EQ(all, model);
    std::vector<int64_t> range;
    index.ForEachIn(kIds / 3, kIds / 2, [&](int64_t oid, RowRecord_st*) { range.push_back(oid); });
    std::vector<int64_t> expected;
    for (auto at = model.lower_bound(kIds / 3); at != model.upper_bound(kIds / 2); ++at) {
      expected.push_back(at->first);
    }
    EXPECT_EQ(range, expected);
    for (int64_t oid = 0; oid <= kIds + 1; ++oid) {
      const auto found = model.find(oid);
      ASSERT_EQ(index.Find(oid), found == model.end() ? nullptr : found->second) << oid;
    }
  }

  OidIndex index;
  std::map<int64_t, RowRecord_st*> model;

 private:
  RowRecord_st* RecordFor(int64_t oid) {
    records_.push_back({});
    records_.back().oid = oid;
    return &records_.back();
  }

  std::deque<RowRecord_st> records_;
  OidIndex::Walk walk;
  int64_t walkedTo = 0;
  int64_t walkLast = 0;
};

class OidIndexOrders : public testing::TestWithParam<Order> {};

TEST_P(OidIndexOrders, MatchesAnOrderedMapAndMovesEachEntryAFewTimesAtMost) {
  const Order& order = GetParam();
  Mirror mirror;
  std::mt19937 random(5);
  std::vector<int64_t> erased;
  mirror.StartWalk();
  int32_t count = 0;
  for (const int64_t oid : order.ids()) {
    ASSERT_NO_FATAL_FAILURE(mirror.Insert(oid));
    if (order.eraseEvery && ++count % order.eraseEvery == 0) {
      const int64_t gone = std::uniform_int_distribution<int64_t>(1, kIds)(random);
      if (mirror.model.contains(gone)) erased.push_back(gone);
      ASSERT_NO_FATAL_FAILURE(mirror.Erase(gone, order.keepPlaces));
      // A duplicate is refused wherever the id lies.
      if (!mirror.model.empty()) {
        ASSERT_NO_FATAL_FAILURE(mirror.Insert(mirror.model.begin()->first));
      }
    }
    if (count % 3 == 0) {
      ASSERT_NO_FATAL_FAILURE(mirror.Step());
    }
  }
  ASSERT_NO_FATAL_FAILURE(mirror.ExpectSame());
  if (order.keepPlaces) {
    const uint64_t moves = mirror.index.Moves();
    std::ranges::shuffle(erased, random);
    for (const int64_t oid : erased) {
      ASSERT_NO_FATAL_FAILURE(mirror.Insert(oid));
    }
    EXPECT_EQ(mirror.index.Moves(), moves) << "the ids put back took their places again";
    mirror.index.Tidy();
    ASSERT_NO_FATAL_FAILURE(mirror.ExpectSame());
  }
  // A flat array would move about a quarter of the square of the count for the orders that are
  // not ascending.
  EXPECT_LE(mirror.index.EntriesMoved(), static_cast<uint64_t>(8 * kIds));
  if (order.ids == Ascending && !order.eraseEvery) {
    EXPECT_EQ(mirror.index.EntriesMoved(), 0u);
  }

  // A walk from the start, with deletions and insertions all around it, then a full one.
  mirror.StartWalk();
  for (int32_t step = 0; step < 3 * kIds; ++step) {
    const int64_t oid = std::uniform_int_distribution<int64_t>(1, kIds + 100)(random);
    if (step % 2) {
      ASSERT_NO_FATAL_FAILURE(mirror.Erase(oid, order.keepPlaces));
    } else if (!mirror.model.contains(oid)) {
      ASSERT_NO_FATAL_FAILURE(mirror.Insert(oid));
    }
    ASSERT_NO_FATAL_FAILURE(mirror.Step());
  }
  ASSERT_NO_FATAL_FAILURE(mirror.ExpectSame());
  mirror.StartWalk();
  for (size_t left = mirror.model.size(); left > 0; --left) {
    ASSERT_NO_FATAL_FAILURE(mirror.Step());
  }
}

INSTANTIATE_TEST_SUITE_P(, OidIndexOrders,
                         testing::Values(Order{"Ascending", Ascending, 0, false},
                                         Order{"Descending", Descending, 0, false},
                                         Order{"Shuffled", Shuffled, 0, false},
                                         Order{"FromBothEnds", FromBothEnds, 0, false},
                                         Order{"DescendingRuns", DescendingRuns, 0, false},
                                         Order{"AscendingWithDeletions", Ascending, 2, false},
                                         Order{"DescendingWithDeletions", Descending, 2, false},
                                         Order{"ShuffledWithDeletions", Shuffled, 3, false},
                                         Order{"DescendingKeepingPlaces", Descending, 2, true},
                                         Order{"ShuffledKeepingPlaces", Shuffled, 2, true}),
                         [](const testing::TestParamInfo<Order>& info) {
                           return std::string(info.param.name);
                         });

TEST(OidIndex, AWalkStillMeetsTheTombstonesItSkippedForAnIdThatCameBelowThem) {
  // The places of 110 to 290 are kept; 105 comes to the side run as the walk stands after 100.
  // The walk hands out 105 and must then still meet 110 when it is put back, not jump to 300.
  Mirror mirror;
  for (int64_t oid = 100; oid <= 300; oid += 10) ASSERT_NO_FATAL_FAILURE(mirror.Insert(oid));
  for (int64_t oid = 110; oid < 300; oid += 10) ASSERT_NO_FATAL_FAILURE(mirror.Erase(oid, true));
  mirror.StartWalk();
  ASSERT_NO_FATAL_FAILURE(mirror.Step());  // 100
  ASSERT_NO_FATAL_FAILURE(mirror.Insert(105));
  ASSERT_NO_FATAL_FAILURE(mirror.Insert(50));  // passed already
  ASSERT_NO_FATAL_FAILURE(mirror.Step());      // 105
  for (const int64_t oid : {110, 155, 200, 290}) ASSERT_NO_FATAL_FAILURE(mirror.Insert(oid));
  for (int32_t step = 0; step < 5; ++step) ASSERT_NO_FATAL_FAILURE(mirror.Step());
  ASSERT_NO_FATAL_FAILURE(mirror.ExpectSame());
}

}  // namespace
}  // namespace morvath
