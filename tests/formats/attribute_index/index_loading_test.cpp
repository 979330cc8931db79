#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "formats/attribute_index/index_fixture.h"
#include "morvath/model/errors/tables.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/os/file_fault.h"
#include "support/temp_folder.h"

namespace morvath {
namespace {

std::vector<String> TextsOf(const std::vector<std::pair<MTKey, int64_t>>& entries) {
  std::vector<String> texts;
  for (const auto& [key, value] : entries) texts.emplace_back(key.GetString());
  return texts;
}

TEST(AttributeIndexBulkLoad, BuildsWhatInsertsWouldBuild) {
  const TempFolder folder;
  for (const bool big : {false, true}) {
    MTIndexNG loaded(folder / u"loaded.atx", big);
    MTIndexNG inserted(folder / u"inserted.atx", big);
    ASSERT_EQ(loaded.Create(kMTLong, 4), S_OK);
    ASSERT_EQ(inserted.Create(kMTLong, 4), S_OK);
    std::mt19937 random(big);
    ASSERT_EQ(loaded.StartBulkLoad(0), S_OK);
    const int64_t entries = big ? 12000 : 30000;  // a few leaves either way
    for (int64_t value = 0; value < entries; ++value) {
      const MTKey key(static_cast<int32_t>(random() % 5000));
      ASSERT_EQ(loaded.Insert(key, value), S_OK);
      ASSERT_EQ(inserted.Insert(key, value), S_OK);
    }
    EXPECT_TRUE(AllValues(loaded).empty());  // nothing is in the tree before the load ends
    ASSERT_EQ(loaded.FinishBulkLoad(false), S_OK);
    EXPECT_TRUE(loaded.Validate());
    EXPECT_EQ(loaded.GetCount(), entries);
    EXPECT_EQ(AllValues(loaded), AllValues(inserted));
    ASSERT_EQ(loaded.Close(), S_OK);
    ASSERT_EQ(loaded.Open(FileIO::kReadWrite, FileIO::kShareRead, FileIO::kOpenExisting), S_OK);
    EXPECT_TRUE(loaded.Validate());
    // The loaded tree takes inserts and deletes like any other.
    for (int64_t value = 0; value < entries; value += 3) {
      ASSERT_EQ(loaded.Delete(AllEntries(inserted).at(0).first, 0), S_OK);
      ASSERT_EQ(loaded.Insert(MTKey(int32_t{-1}), 100000 + value), S_OK);
      if (value > 600) break;
    }
    EXPECT_TRUE(loaded.Validate());
  }
}

TEST(AttributeIndexBulkLoad, KeepsTextIntactAndInTheIndexOrder) {
  const TempFolder folder;
  // Mixed case and trailing blanks in a case-insensitive index, and accents in a code page.
  const std::vector<String> texts = {
      u"b",  u"A  ",       u"a",  u"B ", u"\u00e9t\u00e9", u"\u00c9t\u00e9", u"ab", u"AB",
      u"zz", u"\u00e0 la", u"Zz", u""};
  for (const MTDataType type : {kMTString, kMTWideString}) {
    MTIndexNG loaded(folder / u"loaded.atx", false);
    MTIndexNG inserted(folder / u"inserted.atx", false);
    for (MTIndexNG* index : {&loaded, &inserted}) {
      index->SetNoCase(true);
      index->SetCodePage(1252);
      ASSERT_EQ(index->Create(type, 6), S_OK);
    }
    ASSERT_EQ(loaded.StartBulkLoad(0), S_OK);
    for (int32_t round = 0; round < 300; ++round) {
      for (size_t i = 0; i < texts.size(); ++i) {
        const MTKey key(texts[i].c_str(), false);
        ASSERT_EQ(loaded.Insert(key, round * 100 + i), S_OK);
        ASSERT_EQ(inserted.Insert(key, round * 100 + i), S_OK);
      }
    }
    ASSERT_EQ(loaded.FinishBulkLoad(false), S_OK);
    EXPECT_TRUE(loaded.Validate()) << type;
    EXPECT_EQ(AllValues(loaded), AllValues(inserted)) << type;
    EXPECT_EQ(TextsOf(AllEntries(loaded)), TextsOf(AllEntries(inserted))) << type;
    for (const String& text : texts) {
      const std::vector<Variant> values = {Variant(text)};
      EXPECT_EQ(Find(loaded, values, qeltSQL_EQ), Find(inserted, values, qeltSQL_EQ))
          << ToUtf8(text);
    }
    EXPECT_EQ(Find(loaded, {Variant(u"\u00e9T\u00c9")}, qeltSQL_EQ).size(), 600u);
  }
}

TEST(AttributeIndexBulkLoad, KeepsTheEntriesPresentOneWayOrTheOther) {
  const TempFolder folder;
  const auto run = [&](int32_t added, bool keepExisting) {
    MTIndexNG index(folder / u"t.atx", false);
    EXPECT_EQ(index.Create(kMTDouble, 8), S_OK);
    std::set<std::pair<int32_t, int64_t>> expected;
    for (int32_t i = 0; i < 60000; ++i) {
      EXPECT_EQ(index.Insert(MTKey(double(i % 9000)), i), S_OK);
      expected.insert({i % 9000, i});
    }
    EXPECT_EQ(index.StartBulkLoad(0), S_OK);
    EXPECT_EQ(index.Insert(MTKey(double(5)), 5), S_OK);  // present already
    EXPECT_EQ(index.Insert(MTKey(double(5)), 5), S_OK);
    for (int32_t i = 0; i < added; ++i) {
      EXPECT_EQ(index.Insert(MTKey(double(i % 77)), 100000 + i), S_OK);
      expected.insert({i % 77, 100000 + i});
    }
    EXPECT_EQ(index.FinishBulkLoad(keepExisting), S_OK);
    EXPECT_TRUE(index.Validate());
    std::vector<int64_t> values;
    for (const auto& entry : expected) values.push_back(entry.second);
    std::vector<int64_t> found = AllValues(index);
    return std::make_pair(found, values);
  };
  {
    // Few new entries beside many present ones are inserted one by one: present ones stay single.
    const auto [found, expected] = run(50, true);
    EXPECT_EQ(found, expected);
  }
  {
    // Many rebuild the whole tree from the merged sort, which keeps what it was given.
    auto [found, expected] = run(40000, true);
    expected.insert(std::upper_bound(expected.begin(), expected.end(), 5), {5, 5});
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
  }
  {
    MTIndexNG index(folder / u"e.atx", false);
    ASSERT_EQ(index.Create(kMTLong, 4), S_OK);
    ASSERT_EQ(index.StartBulkLoad(0), S_OK);
    ASSERT_EQ(index.FinishBulkLoad(false), S_OK);
    EXPECT_TRUE(index.IsEmpty());
    EXPECT_EQ(FileBytes(folder / u"e.atx").size(), 4096u + 22);
    EXPECT_EQ(index.FinishBulkLoad(false), E_UNEXPECTED);
  }
}

// A failing write during an incremental finish is reported, not passed over.
TEST(AttributeIndexBulkLoad, AFailedInsertEndsTheLoadWithItsError) {
  const TempFolder folder;
  MTIndexNG index(folder / u"t.atx", false);
  ASSERT_EQ(index.Create(kMTLong, 4), S_OK);
  for (int32_t i = 0; i < 20000; ++i) ASSERT_EQ(index.Insert(MTKey(i), i), S_OK);
  ASSERT_EQ(index.StartBulkLoad(0), S_OK);
  for (int32_t i = 0; i < 10; ++i) ASSERT_EQ(index.Insert(MTKey(i), 50000 + i), S_OK);
  const FileFault fault({.nth = 3, .lasting = true});
  EXPECT_TRUE(FAILED(index.FinishBulkLoad(true)));
  EXPECT_TRUE(fault.HasStruck());
}

// With the n-th write failing, the change reports it, and every entry it did not touch is still
// along the leaves once the file is closed and opened again; the one in flight may or may not be.
// The run grows the root, splits and shares nodes, and then merges them and shrinks the tree again.
TEST(AttributeIndexTree, EveryFailedWriteIsReportedAndLosesNothingElse) {
  const TempFolder folder;
  const auto keyOf = [](int32_t i) { return MTKey(i % 7 == 0 ? int32_t{150} : i % 300); };
  for (int n = 1;; n += n < 100 ? 1 : 5) {
    SCOPED_TRACE(Format(u"write %d", n));
    std::set<std::pair<int32_t, int64_t>> kept;
    {
      MTIndexNG index(folder / u"t.atx", false);
      ASSERT_EQ(index.Create(kMTLong, 4), S_OK);
      for (int32_t i = 0; i < 400; ++i) {
        ASSERT_EQ(index.Insert(keyOf(i), i), S_OK);
        kept.insert({keyOf(i).GetLong(), i});
      }
      const FileFault fault({.nth = n});
      bool failed = false;
      for (int32_t i = 400; i < 1300 && !failed; ++i) {
        failed = FAILED(index.Insert(keyOf(i), i));

        if (!failed) kept.insert({keyOf(i).GetLong(), i});
      }
      for (int32_t i = 0; i < 1300 && !failed; ++i) {
        if (i % 5 == 4) continue;
        failed = FAILED(index.Delete(keyOf(i), i));
        if (failed) kept.erase({keyOf(i).GetLong(), i});  // in flight
        if (!failed) kept.erase({keyOf(i).GetLong(), i});
      }
      if (!fault.HasStruck()) {
        EXPECT_FALSE(failed);
        EXPECT_TRUE(index.Validate());
        EXPECT_EQ(AllValues(index).size(), kept.size());
        break;
      }
      EXPECT_TRUE(failed);
    }
    MTIndexNG index(folder / u"t.atx", false);
    ASSERT_EQ(index.Open(FileIO::kReadWrite, FileIO::kShareRead, FileIO::kOpenExisting), S_OK);
    std::set<std::pair<int32_t, int64_t>> found;
    for (const auto& [key, value] : AllEntries(index)) found.insert({key.GetLong(), value});
    for (const auto& entry : kept) {
      ASSERT_TRUE(found.count(entry)) << entry.first << " " << entry.second;
    }
  }
}

TEST(AttributeIndexTrace, RecordsChangesAndReplaysThem) {
  const TempFolder folder;
  MTIndexNG index(folder / u"t.atx", false);
  ASSERT_EQ(index.Create(kMTLong, 4), S_OK);
  index.SetTrace(true);
  ASSERT_EQ(index.Insert(MTKey(int32_t{5}), 12), S_OK);
  ASSERT_EQ(index.StartBulkLoad(0), S_OK);
  ASSERT_EQ(index.Insert(MTKey(int32_t{6}), int64_t{1} << 31), S_OK);
  ASSERT_EQ(index.FinishBulkLoad(true), S_OK);
  ASSERT_EQ(index.Delete(MTKey(int32_t{5}), 12), S_OK);
  ASSERT_EQ(index.Close(), S_OK);
  // Finishing the load inserted the one entry, which is traced again.
  EXPECT_EQ(FileBytes(folder / u"t.atx.trace"), "I,5,12\nB,6,2147483648\nI,6,2147483648\nD,5,12\n");

  WriteFileBytes(folder / u"replay.trace", "B,9,1\nB,8,2\nI,7,3\nD,8,2\nI,8,4\nB,1,5\n");
  MTIndexNG replayed(folder / u"r.atx", false);
  ASSERT_EQ(replayed.Create(kMTLong, 4), S_OK);
  ASSERT_EQ(replayed.Insert(MTKey(int32_t{100}), 100), S_OK);
  ASSERT_EQ(replayed.ReplayTrace(folder / u"replay.trace"), S_OK);
  // The first load replaced what the index held; the last one was finished at the end.
  EXPECT_EQ(AllValues(replayed), (std::vector<int64_t>{5}));
  EXPECT_FALSE(replayed.IsInBulkLoad());
  WriteFileBytes(folder / u"bad.trace", "I,1,1\nX,2,2\n");
  EXPECT_EQ(replayed.ReplayTrace(folder / u"bad.trace"), E_UNEXPECTED);
  EXPECT_EQ(replayed.ReplayTrace(folder / u"missing.trace"), E_FAIL);
}

TEST(AttributeIndexValidation, FindsDisorderAndAFreeListThatNamesALiveNode) {
  const TempFolder folder;
  {
    MTIndexNG index(folder / u"t.atx", false);
    ASSERT_EQ(index.Create(kMTLong, 4), S_OK);
    for (int32_t i = 0; i < 3000; ++i) ASSERT_EQ(index.Insert(MTKey(i), i), S_OK);
    ASSERT_TRUE(index.Validate());
  }
  const std::string good = FileBytes(folder / u"t.atx");
  const uint32_t leaf = WordAt<uint32_t>(good, 8);
  const size_t keys = 4 * 510 + 12;
  const auto validates = [&](const std::string& bytes) {
    WriteFileBytes(folder / u"t.atx", bytes);
    MTIndexNG index(folder / u"t.atx", false);
    EXPECT_EQ(index.Open(FileIO::kReadWrite, FileIO::kShareRead, FileIO::kOpenExisting), S_OK);
    return index.Validate();
  };
  std::string disordered = good;
  PutWord<int32_t>(disordered, (leaf - 1) * 4096 + keys + 4 * 3, -7);
  std::string separated = good;
  PutWord<int32_t>(separated, keys, 12345);  // the root's first key no longer its child's last
  std::string freed = good;
  PutWord<uint32_t>(freed, good.size() - 22 + 14, leaf);
  EXPECT_FALSE(validates(disordered));
  EXPECT_FALSE(validates(separated));
  EXPECT_FALSE(validates(freed));
  EXPECT_TRUE(validates(good));
}

TEST(AttributeIndexTree, ALeafAboveTheDeepestLevelIsDamageAndChangesNothing) {
  const TempFolder folder;
  {
    MTIndexNG index(folder / u"t.atx", false);
    ASSERT_EQ(index.Create(kMTLong, 4), S_OK);
    for (int32_t i = 0; i < 3000; ++i) ASSERT_EQ(index.Insert(MTKey(i), i), S_OK);
  }
  // The root's first child becomes the root itself: the walk to the smallest keys goes down
  // through root after root, while the other children are leaves just below it.
  std::string bytes = FileBytes(folder / u"t.atx");
  PutWord<uint32_t>(bytes, 8, 1);
  WriteFileBytes(folder / u"t.atx", bytes);

  MTIndexNG index(folder / u"t.atx", false);
  ASSERT_EQ(index.Open(FileIO::kReadWrite, FileIO::kShareRead, FileIO::kOpenExisting), S_OK);
  EXPECT_EQ(index.Insert(MTKey(-5), 5000), kErrorIndexCorrupt);
  EXPECT_EQ(index.Insert(MTKey(2999), 5001), kErrorIndexCorrupt);
  EXPECT_EQ(index.Delete(MTKey(2998), 2998), kErrorIndexCorrupt);
  index.Close();
  EXPECT_EQ(FileBytes(folder / u"t.atx"), bytes);
}

}  // namespace
}  // namespace morvath
