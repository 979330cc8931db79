/*
 * Exercises the GUID set, the record number set and the GUID text and hash helpers. Both sets
 * carry their own cursor: the GUID set is walked by Next and rewound by Reset, while the record
 * number set walks both ways and answers -1 where there is no member.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "morvath/core/idsets/guid_bstr_buffer.h"
#include "morvath/core/idsets/guid_set.h"
#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/idsets/rec_num_set.h"
#include "morvath/core/values/cloning.h"
#include "morvath/platform/com/bstring.h"
#include "support/errors.h"

namespace morvath {
namespace {

using testing::ElementsAre;

TEST(GUIDSet, WalksEachMemberOnceAfterAResetAndSurvivesDeletions) {
  const auto set = CreateObject<IGUIDSet>(kGUIDSetClass);
  // Adds 1 to 100 twice, so the second hundred are duplicates that must not count.
  for (uint32_t i = 0; i < 200; ++i) set->Add(GUID{1 + i % 100});
  GUID member{7};
  EXPECT_EQ(set->Next(&member), S_FALSE);
  EXPECT_EQ(member, GUID_NULL);

  IGUIDSetPtr copy;
  ASSERT_OK(CloneObject(set, &copy));
  EXPECT_TRUE(AreEqualObjects(set, copy));
  // A multiset keeps repeats, so a member returned twice would push the count past 100.
  std::multiset<GUID> seen;
  while (copy->Next(&member) == S_OK) seen.insert(member);
  EXPECT_EQ(seen.size(), 100u);

  set->Reset();
  // Only 100 is left once 1 to 99 are gone, so the rewound cursor has to pass over whatever was
  // deleted.
  for (uint32_t i = 1; i < 100; ++i) set->Delete(GUID{i});
  EXPECT_EQ(set->Next(&member), S_OK);
  EXPECT_EQ(member, GUID{100});
  EXPECT_EQ(set->Next(&member), S_FALSE);

  EXPECT_FALSE(AreEqualObjects(set, copy));
  EXPECT_EQ(IClonePtr(set)->Assign(IClonePtr(MakeFIDSet())), E_INVALIDARG);
  EXPECT_EQ(set->SetReserve(-1), E_INVALIDARG);
}

TEST(GuidHelpers, HashAndTextAreTheFixedOnes) {
  const GUID guid = "{00000001-0002-0003-0405-060708090A0B}"_guid;
  // The value equals 0x00000001 ^ 0x00020003 ^ 0x0600000B: Data1, then Data2 beside Data3, then
  // the third and last bytes of Data4.
  EXPECT_EQ(std::hash<GUID>()(guid), 0x06020009u);
  GuidBstrBuffer buffer(guid);
  EXPECT_EQ(String(BstrView(buffer.Get())), GuidToText(guid));
}

// Takes the set by value, so the walk moves a copy's cursor and not the caller's.
std::vector<int32_t> MembersOf(RecNumSet set) {
  std::vector<int32_t> members;
  for (int32_t n = set.GetFirst(); n != -1; n = set.GetNext()) members.push_back(n);
  return members;
}

TEST(RecNumSet, GrowsAndWalksBothWays) {
  RecNumSet set(5);
  EXPECT_FALSE(set.Add(0) || set.Delete(9) || set.IsMember(INT32_MIN));
  EXPECT_EQ(set.GetFirst(), -1);
  EXPECT_TRUE(set.IsAtBeginning());
  set.Add(2);
  set.Add(7);
  // A braced list is evaluated left to right, which fixes the order of these calls. The member 7
  // lies beyond the 5 given to the constructor.
  EXPECT_THAT((std::vector{set.GetNext(), set.GetNext(), set.GetNext(), set.GetNext()}),
              ElementsAre(2, 7, -1, -1));
  EXPECT_TRUE(set.IsAtEnd());
  EXPECT_THAT((std::vector{set.GetPrevious(), set.GetPrevious(), set.GetPrevious()}),
              ElementsAre(7, 2, -1));
  EXPECT_EQ(set.GetCurrent(), -1);
}

TEST(RecNumSet, AlgebraGrowsTheSmallerSet) {
  RecNumSet small, large(6);
  small.AddRange(1, 3);
  large.AddRange(3, 4);
  RecNumSet either = small, one = small;
  either.Or(large);
  one.XOr(large);
  // And overwrites large, so it has to follow the two operations that read large; Not comes last
  // because small is an operand here.
  large.And(small);
  small.Not();
  EXPECT_THAT(MembersOf(either), ElementsAre(1, 2, 3, 4));
  EXPECT_THAT(MembersOf(one), ElementsAre(1, 2, 4));
  EXPECT_THAT(MembersOf(large), ElementsAre(3));
  EXPECT_THAT(MembersOf(small), ElementsAre(4, 5, 6));
}

}  // namespace
}  // namespace morvath
