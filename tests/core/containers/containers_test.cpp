/*
 * Checks three containers: a hash table that grows through a series of primes, an array whose
 * elements keep their addresses, and a list that joins its items into comma-separated parts of
 * limited size.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "morvath/core/containers/dynamic_string_hash.h"
#include "morvath/core/containers/multi_part_string_list.h"
#include "morvath/core/containers/obj_array.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {
namespace {

using testing::ElementsAre;

TEST(DynamicStringHash, GrowsThroughItsPrimesAndWalksInBucketOrder) {
  KivCoreUtil::StringMap table;
  std::vector<int32_t> bucketCounts;
  // The hashes are 97, 65, 108, 2471, 2471, 66, 67 and 68.
  for (auto key : {u"a", u"A", u"l", u"AB", u"@g", u"B", u"C", u"D"}) {
    EXPECT_EQ(table.Insert(key, u"old"), 0);
    bucketCounts.push_back(table.GetBucketCount());
  }
  EXPECT_THAT(bucketCounts, ElementsAre(3, 3, 7, 7, 11, 11, 11, 23));
  EXPECT_EQ(table.Insert(u"@g", u"new"), 1);
  EXPECT_EQ(table.Lookup(u"@g") + table.Lookup(u"AB") + table.Lookup(u"b"), u"newold");

  std::vector<String> keys;
  for (const auto& entry : table.Entries()) keys.push_back(entry.key);
  // With 23 buckets, a falls in 5, AB and @g in 10, l in 16 and A in 19.
  EXPECT_THAT(keys, ElementsAre(u"a", u"AB", u"@g", u"l", u"A", u"B", u"C", u"D"));

  table.RemoveAll();
  EXPECT_TRUE(table.IsEmpty() && !table.Find(u"a") && table.GetBucketCount() == 23);

  qeltSystem::DynamicStringHash<bool> set(100);
  EXPECT_EQ(set.GetBucketCount(), 193);
  EXPECT_TRUE(set.Insert(u"x") == 0 && set.Lookup(u"x") && !set.Lookup(u"X"));
}

TEST(ObjArray, NeverMovesItsElements) {
  ObjArray<String> array;
  std::vector<const String*> addresses;
  // Each address is noted as its element is added, so any later move would show in the loop below.
  for (int i = 0; i < 9000; ++i) addresses.push_back(&(array.Add() = Format(u"%d", i)));
  int index = 0;
  for (const String& element : array.Elements()) {
    ASSERT_TRUE(&element == addresses[index] && element.AsLong() == index) << index;
    ++index;
  }
  EXPECT_EQ(index, 9000);
  array.RemoveAll();
  EXPECT_EQ(array.Add(), u"");
}

TEST(MultiPartStringList, CutsAfterEveryThousandItems) {
  MultiPartStringList list;
  EXPECT_TRUE(list.GetStringLists().empty());
  for (int i = 0; i < 2002; ++i) list.Add(Format(u"%d", i));
  const std::vector<String> parts = list.GetStringLists();
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_TRUE(parts[1].starts_with(u"1000,1001,") && parts[1].ends_with(u",1999"));
  EXPECT_EQ(parts[2], u"2000,2001");
  // Asking for the lists does not use them up.
  EXPECT_EQ(list.GetStringLists(), parts);
}

}  // namespace
}  // namespace morvath
