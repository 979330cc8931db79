/*
 * Tests the attribute index at two levels: the exact bytes of its files, and the behaviour of the
 * tree kept in them. The layout tests close an index, read the file back as a string and compare
 * words at known offsets; the damage tests change such words and expect an error from opening or
 * searching. The tree tests insert and delete many entries and compare the leaves with a list or
 * set of what should be there. MTIndex is the base form, while MTIndexNG adds a metadata block
 * after the last node and has a variant with 64-bit values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <set>

#include "formats/attribute_index/index_fixture.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/errors/tables.h"
#include "morvath/platform/framework/bytes/byte_reader.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/os/file_fault.h"
#include "support/temp_folder.h"

namespace morvath {
namespace {

using Entry = std::pair<int64_t, int64_t>;  // key, value

// The file is always t.atx, so a folder serves one such index at a time. Create leaves the index
// open and ready for inserts.
std::unique_ptr<MTIndexNG> MakeIndex(const TempFolder& folder, MTDataType type, int32_t size,
                                     bool big = false) {
  auto index = std::make_unique<MTIndexNG>(folder / u"t.atx", big);
  EXPECT_EQ(index->Create(type, size), S_OK);
  return index;
}

TEST(AttributeIndexFile, NewFilesMatchTheirLayouts) {
  const TempFolder folder;
  {
    MTIndex index(folder / u"a.atx", kMTLong, 4, 1252);
    ASSERT_EQ(index.Open(FileIO::kReadWrite, FileIO::kShareRead, FileIO::kCreateAlways), S_OK);
    ASSERT_EQ(index.Close(), S_OK);
    // A new base file is one zeroed node of 4096 bytes with no metadata behind it.
    EXPECT_EQ(FileBytes(folder / u"a.atx"), std::string(4096, '\0'));
  }
  {
    MTIndexNG index(folder / u"b.atx", false);
    ASSERT_EQ(index.Create(kMTLong, 4), S_OK);
    ASSERT_EQ(index.Close(), S_OK);
    const std::string bytes = FileBytes(folder / u"b.atx");
    // One node, then 22 bytes of metadata: a 2-byte type word and five 4-byte words.
    ASSERT_EQ(bytes.size(), 4096u + 22);
    EXPECT_EQ(bytes.substr(0, 4096), std::string(4096, '\0'));
    // The low byte is the key's size, 4 here and 8 in the 64-bit case below.
    EXPECT_EQ(WordAt<uint16_t>(bytes, 4096), 0x4004);
    EXPECT_EQ(WordAt<uint32_t>(bytes, 4098), 1u);  // marker
    EXPECT_EQ(WordAt<uint32_t>(bytes, 4102), 1u);  // levels
    EXPECT_EQ(WordAt<uint32_t>(bytes, 4106), 0u);  // entries
    EXPECT_EQ(WordAt<uint32_t>(bytes, 4110), 0u);  // free list
    EXPECT_EQ(WordAt<uint32_t>(bytes, 4114), 1u);  // version
  }
  {
    MTIndexNG index(folder / u"c.atx", true);
    ASSERT_EQ(index.Create(kMTInt64, 8), S_OK);
    ASSERT_EQ(index.Close(), S_OK);
    const std::string bytes = FileBytes(folder / u"c.atx");
    // The 64-bit form has nodes of 65536 bytes and 30 bytes of metadata, in which the version
    // moves from offset 18 to 26.
    ASSERT_EQ(bytes.size(), 65536u + 30);
    EXPECT_EQ(WordAt<uint16_t>(bytes, 65536), 0x4008);
    EXPECT_EQ(WordAt<uint32_t>(bytes, 65536 + 26), 2u);
  }
}

TEST(AttributeIndexFile, TheRootLeafSplitsInTwoUnderANewLastNode) {
  const TempFolder folder;
  MTIndex index(folder / u"a.atx", kMTDouble, 8, 1252);  // 339 keys to a node
  ASSERT_EQ(index.Open(FileIO::kReadWrite, FileIO::kShareRead, FileIO::kCreateAlways), S_OK);
  // The last insert is one more than a node holds, so exactly one split takes place.
  for (int32_t i = 1; i <= 340; ++i) ASSERT_EQ(index.Insert(MTKey(double(i)), i), S_OK);
  ASSERT_EQ(index.Close(), S_OK);

  // Big-endian words: the old root is the left half, the new root the file's last node.
  const std::string bytes = FileBytes(folder / u"a.atx");
  ASSERT_EQ(bytes.size(), 3u * 4096);
  // Nodes are numbered from 1, so node 3 starts at byte 8192. Within a node the sibling is at 0,
  // the count at 4 and the children from 8 on.
  const auto word = [&](int32_t node, size_t offset) {
    return SwapBytes(WordAt<uint32_t>(bytes, (node - 1) * 4096 + offset));
  };
  EXPECT_EQ(word(1, 4), 169u);
  EXPECT_EQ(word(1, 0), 2u);  // sibling
  // 169 and 171 make up all 340 entries: the leaves keep every key, and the root's single key only
  // separates them.
  EXPECT_EQ(word(2, 4), 171u);
  EXPECT_EQ(word(3, 4), 1u);
  EXPECT_EQ(word(3, 8), 1u);   // child 0
  EXPECT_EQ(word(3, 12), 2u);  // child 1

  ASSERT_EQ(index.Open(FileIO::kReadWrite, FileIO::kShareRead, FileIO::kOpenExisting), S_OK);
  // The base form records no metadata, so reopening has to find the moved root from the nodes
  // alone.
  EXPECT_TRUE(index.Validate());
  EXPECT_EQ(AllValues(index).size(), 340u);
}

TEST(AttributeIndexFile, KeysAreStoredAsTheirTypeSays) {
  const TempFolder folder;
  {
    // Two 16-bit keys travel as one big-endian word, the higher position first.
    MTIndex index(folder / u"s.atx", kMTShort, 2, 1252);
    ASSERT_EQ(index.Open(FileIO::kReadWrite, FileIO::kShareRead, FileIO::kCreateAlways), S_OK);
    ASSERT_EQ(index.Insert(MTKey(int16_t{0x0102}), 1), S_OK);
    ASSERT_EQ(index.Insert(MTKey(int16_t{0x0304}), 2), S_OK);
    ASSERT_EQ(index.Close(), S_OK);
    const std::string bytes = FileBytes(folder / u"s.atx");
    // The keys start after 16 bytes and 509 four-byte words, at byte 2052.
    const size_t keys = 4 * 509 + 16;
    // The second key, 0x0304, comes before the first. Reading the entries back below must undo
    // this swap.
    EXPECT_EQ(bytes.substr(keys, 4), std::string("\x03\x04\x01\x02", 4));
    ASSERT_EQ(index.Open(FileIO::kReadWrite, FileIO::kShareRead, FileIO::kOpenExisting), S_OK);
    const auto entries = AllEntries(index);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].first.GetShort(), 0x0102);
    EXPECT_EQ(entries[1].first.GetShort(), 0x0304);
  }
  {
    MTIndex index(folder / u"d.atx", kMTCalendarDate, 8, 1252);
    ASSERT_EQ(index.Open(FileIO::kReadWrite, FileIO::kShareRead, FileIO::kCreateAlways), S_OK);
    DATE date = 0;
    ASSERT_TRUE(SystemTimeToVariantTime({.wYear = 2024, .wMonth = 1, .wDay = 5}, &date));
    MTKey key;
    // A quarter of a day is added to show that the time is dropped: the key reads back as the bare
    // date.
    key.SetDate(date + 0.25);
    ASSERT_EQ(index.Insert(key, 1), S_OK);
    ASSERT_EQ(index.Close(), S_OK);
    const std::string bytes = FileBytes(folder / u"d.atx");
    // The date is stored as eight characters, with month and day padded by a blank to two places
    // each.
    EXPECT_EQ(bytes.substr(4 * 339 + 16, 8), "2024 1 5");
    ASSERT_EQ(index.Open(FileIO::kReadWrite, FileIO::kShareRead, FileIO::kOpenExisting), S_OK);
    EXPECT_EQ(AllEntries(index).at(0).first.GetDate(), date);
  }
  {
    MTIndex index(folder / u"n.atx", kMTDayNumber, 8, 1252);
    ASSERT_EQ(index.Open(FileIO::kReadWrite, FileIO::kShareRead, FileIO::kCreateAlways), S_OK);
    MTKey key;
    key.SetDate(45296.75);
    ASSERT_EQ(index.Insert(key, 1), S_OK);
    ASSERT_EQ(index.Close(), S_OK);
    // The day number is text too, aligned right in eight characters. The fraction is cut off, not
    // rounded, or 45296.75 would give 45297.
    EXPECT_EQ(FileBytes(folder / u"n.atx").substr(4 * 339 + 16, 8), "   45296");
  }
  {
    // Code-page text is cut to its slot and padded with blanks; the next slot stays as it was.
    MTIndexNG index(folder / u"t.atx", false);
    index.SetCodePage(1252);
    ASSERT_EQ(index.Create(kMTString, 4), S_OK);
    ASSERT_EQ(index.Insert(MTKey(u"ab", true), 1), S_OK);
    ASSERT_EQ(index.Insert(MTKey(u"\u00e9tudes", true), 2), S_OK);
    ASSERT_EQ(index.Close(), S_OK);
    const std::string bytes = FileBytes(folder / u"t.atx");
    const size_t keys = 4 * 510 + 12;  // (4096 - 12) / (4 + 4) keys
    // The accented letter is a single byte in code page 1252, so four bytes hold the first four
    // letters of the second key.
    EXPECT_EQ(bytes.substr(keys, 8), std::string("ab  \xE9tud", 8));
  }
}

TEST(AttributeIndexFile, ReopensWithTheTypeItsMetadataRecords) {
  const TempFolder folder;
  // The two date types come back as the type they are stored in, double or text, because the
  // metadata has no separate mark for them. The other types here return unchanged.
  const struct {
    MTDataType created;
    int32_t size;
    MTDataType reopened;
  } cases[] = {{kMTDate, 8, kMTDouble}, {kMTCalendarDate, 8, kMTString},
               {kMTShort, 2, kMTShort}, {kMTWideString, 20, kMTWideString},
               {kMTInt64, 8, kMTInt64}, {kMTFloat, 4, kMTFloat}};
  for (const auto& [created, size, reopened] : cases) {
    {
      // The inner scope destroys the first index, which closes the file before the second one
      // opens it.
      MTIndexNG index(folder / u"t.atx", false);
      ASSERT_EQ(index.Create(created, size), S_OK);
    }
    MTIndexNG index(folder / u"t.atx", false);
    ASSERT_EQ(index.Open(FileIO::kReadWrite, FileIO::kShareRead, FileIO::kOpenExisting), S_OK);
    EXPECT_EQ(index.GetDataType(), reopened) << created;
  }
}

TEST(AttributeIndexFile, DamagedFilesAreRefused) {
  const TempFolder folder;
  {
    MTIndexNG index(folder / u"t.atx", false);
    ASSERT_EQ(index.Create(kMTLong, 4), S_OK);
    // 700 different keys with four or five values each give a tree of several nodes.
    for (int32_t i = 0; i < 3000; ++i) ASSERT_EQ(index.Insert(MTKey(i % 700), i), S_OK);
  }
  const std::string good = FileBytes(folder / u"t.atx");
  // The metadata begins 22 bytes before the end, wherever the last node finishes.
  const size_t block = good.size() - 22;
  // Replaces the file and answers what Open says. Each case below starts again from the good
  // bytes, so that a refusal can only come from the one word it changed.
  const auto opened = [&](const std::string& bytes) {
    WriteFileBytes(folder / u"t.atx", bytes);
    MTIndexNG index(folder / u"t.atx", false);
    return index.Open(FileIO::kReadWrite, FileIO::kShareRead, FileIO::kOpenExisting);
  };
  std::string bytes = good;
  PutWord<uint32_t>(bytes, block + 18, 3);
  EXPECT_EQ(opened(bytes), kErrorIndexCorrupt);  // version
  bytes = good;
  PutWord<uint32_t>(bytes, block + 2, 2);
  EXPECT_EQ(opened(bytes), kErrorIndexCorrupt);  // marker
  bytes = good;
  PutWord<uint16_t>(bytes, block, 0x4003);
  EXPECT_EQ(opened(bytes), kErrorIndexCorrupt);  // a 3-byte integer
  bytes = good;
  PutWord<uint16_t>(bytes, block, 0x1FFF);
  EXPECT_EQ(opened(bytes), kErrorIndexCorrupt);  // text wider than a slot may be
  bytes = good;
  // The root of this form stays in node 1, whose count is at offset 4. A node holds 510 keys of 4
  // bytes, so 511 is the smallest count that can't be true.
  PutWord<int32_t>(bytes, 4, 511);
  EXPECT_EQ(opened(bytes), kErrorIndexCorrupt);  // the root's count
  // The undamaged bytes still open, which shows that rewriting the file is not what causes the
  // refusals.
  EXPECT_EQ(opened(good), S_OK);
}

// Cycles in the tree's links end as damage instead of running on.
TEST(AttributeIndexFile, LinksThatComeBackAreDamage) {
  const TempFolder folder;
  {
    MTIndexNG index(folder / u"t.atx", false);
    ASSERT_EQ(index.Create(kMTLong, 4), S_OK);
    // With at most 510 keys to a node, 5000 keys need a root above several leaves, which the links
    // changed below rely on.
    for (int32_t i = 0; i < 5000; ++i) ASSERT_EQ(index.Insert(MTKey(i), i), S_OK);
  }
  const std::string good = FileBytes(folder / u"t.atx");
  // Node 1 is the root; its children are leaves. Link the second leaf back to the first.
  const uint32_t firstLeaf = WordAt<uint32_t>(good, 8);
  // A leaf's first word is the number of its right sibling.
  const uint32_t secondLeaf = WordAt<uint32_t>(good, (firstLeaf - 1) * 4096);
  std::string looped = good;
  PutWord<uint32_t>(looped, (secondLeaf - 1) * 4096, firstLeaf);
  // And make the root its own first child.
  std::string selfish = good;
  PutWord<uint32_t>(selfish, 8, 1);

  for (const std::string* bytes : {&looped, &selfish}) {
    WriteFileBytes(folder / u"t.atx", *bytes);
    MTIndexNG index(folder / u"t.atx", false);
    // Opening succeeds, as it doesn't follow the links; the damage has to be found by Validate and
    // by the searches.
    ASSERT_EQ(index.Open(FileIO::kReadWrite, FileIO::kShareRead, FileIO::kOpenExisting), S_OK);
    EXPECT_FALSE(index.Validate());
    HRESULT result = S_OK;
    // 4999 is the largest key and -1 is not in the index, so both predicates match every entry and
    // the search must walk along all the leaves, into the cycle.
    Find(index, {Variant(int32_t{4999})}, qeltSQL_LE, &result);
    EXPECT_EQ(result, kErrorIndexCorrupt);
    Find(index, {Variant(int32_t{-1})}, qeltSQL_NotEQ, &result);
    EXPECT_EQ(result, kErrorIndexCorrupt);
  }
}

// A long random run of inserts and deletes agrees with a set, across reopening.
template <class MakeKey>
void RunAgainstASet(MTIndex& index, MakeKey makeKey, int32_t keyRange, uint32_t seed,
                    const std::function<void()>& reopen) {
  std::mt19937 random(seed);
  // Pairs sort by key and then by value, as the index does, so the two can be compared entry by
  // entry. This needs a makeKey that keeps the order of the numbers and gives different keys for
  // different numbers.
  std::set<Entry> expected;
  for (int32_t step = 0; step < 12000; ++step) {
    const int64_t key = random() % keyRange;
    const int64_t value = random() % 50000;
    const bool remove = !expected.empty() && random() % 3 == 0;
    if (remove) {
      // Takes the first entry at or after the random pair, or the very first if there is none, so
      // that the delete always names an entry that exists.
      auto it = expected.lower_bound({key, value});
      if (it == expected.end()) it = expected.begin();
      ASSERT_EQ(index.Delete(makeKey(it->first), it->second), S_OK);
      expected.erase(it);
    } else {
      const HRESULT inserted = index.Insert(makeKey(key), value);
      // A pair that is already there is answered with S_FALSE and not stored twice.
      ASSERT_EQ(inserted, expected.insert({key, value}).second ? S_OK : S_FALSE) << step;
    }
    // Happens after steps 2999, 5999, 8999 and 11999, so later steps work on a tree read back from
    // the file.
    if (step % 3000 == 2999) {
      ASSERT_TRUE(index.Validate()) << step;
      reopen();
    }
  }
  ASSERT_TRUE(index.Validate());
  std::vector<int64_t> values;
  for (const auto& entry : expected) values.push_back(entry.second);
  EXPECT_EQ(AllValues(index), values);
  // Looks up every 97th entry. The break comes before the step whenever fewer than 97 entries
  // remain, since advancing past the end of a set is undefined.
  for (auto it = expected.begin(); it != expected.end(); std::advance(it, 97)) {
    EXPECT_TRUE(index.Exists(makeKey(it->first), it->second));
    if (std::distance(it, expected.end()) < 97) break;
  }
  // Emptying the index from its lowest key upwards takes the tree through every size down to none.
  // The index is called before the erase because the arguments come from the entry being erased.
  while (!expected.empty()) {
    ASSERT_EQ(index.Delete(makeKey(expected.begin()->first), expected.begin()->second), S_OK);
    expected.erase(expected.begin());
  }
  EXPECT_TRUE(index.IsEmpty());
  EXPECT_TRUE(index.Validate());
}

TEST(AttributeIndexTree, RandomRunsAgreeWithASet) {
  const TempFolder folder;
  const auto reopen = [&](MTIndex& index) {
    ASSERT_EQ(index.Close(), S_OK);
    ASSERT_EQ(index.Open(FileIO::kReadWrite, FileIO::kShareRead, FileIO::kOpenExisting), S_OK);
  };
  {
    SCOPED_TRACE("32-bit keys, few of them, so that equal keys span nodes");
    const auto made = MakeIndex(folder, kMTLong, 4);
    MTIndexNG& index = *made;
    RunAgainstASet(
        index, [](int64_t key) { return MTKey(static_cast<int32_t>(key)); }, 40, 1,
        [&] { reopen(index); });
    // The run ends by deleting everything, and the stored count has to follow.
    EXPECT_EQ(index.GetCount(), 0);
  }
  {
    SCOPED_TRACE("text keys of the base form, whose root moves");
    MTIndex index(folder / u"s.atx", kMTWideString, 30, 1252);
    ASSERT_EQ(index.Open(FileIO::kReadWrite, FileIO::kShareRead, FileIO::kCreateAlways), S_OK);
    std::vector<String> texts;
    // The zero padding makes text order equal number order, as the comparison needs: "key 00009"
    // sorts before "key 00010", while "key 9" would sort after "key 10".
    for (int32_t i = 0; i < 3000; ++i) texts.push_back(Format(u"key %05d", i));
    RunAgainstASet(
        index, [&](int64_t key) { return MTKey(texts[key].c_str(), false); }, 3000, 2,
        [&] { reopen(index); });
  }
  {
    SCOPED_TRACE("64-bit keys and values in the 64-bit form");
    const auto made = MakeIndex(folder, kMTInt64, 8, true);
    MTIndexNG& index = *made;
    // The factor spreads the keys up to about 10^14, far beyond 32 bits yet well within 64, and
    // keeps their order.
    RunAgainstASet(
        index, [](int64_t key) { return MTKey(key * 1'000'000'007); }, 100000, 3,
        [&] { reopen(index); });
  }
}

TEST(AttributeIndexTree, FreedNodesAreReused) {
  const TempFolder folder;
  const auto made = MakeIndex(folder, kMTLong, 4);
  MTIndexNG& index = *made;
  for (int32_t i = 0; i < 20000; ++i) ASSERT_EQ(index.Insert(MTKey(i), i), S_OK);
  const int64_t length = FileBytes(folder / u"t.atx").size();
  // Removing every other key thins out all the leaves evenly, so that nodes can be merged and
  // freed throughout the tree.
  for (int32_t i = 0; i < 20000; i += 2) ASSERT_EQ(index.Delete(MTKey(i), i), S_OK);
  ASSERT_TRUE(index.Validate());
  // The same keys return with odd values, so the new entries are not the ones deleted.
  for (int32_t i = 0; i < 20000; i += 2) ASSERT_EQ(index.Insert(MTKey(i), i + 1), S_OK);
  ASSERT_EQ(index.Flush(), S_OK);
  EXPECT_TRUE(index.Validate());
  // The file may end at most four nodes longer than before; taking new nodes for the refilled half
  // would exceed that.
  EXPECT_LE(int64_t(FileBytes(folder / u"t.atx").size()), length + 4 * 4096);
  EXPECT_EQ(index.GetCount(), 20000);
}

// A reader sees what another writer stored once it refreshes, whatever it had read before.
TEST(AttributeIndexTree, RefreshingShowsAnotherWritersEntries) {
  const TempFolder folder;
  const String path = folder / u"t.atx";
  {
    const auto made = MakeIndex(folder, kMTLong, 4);
    for (int32_t i = 0; i < 3000; i += 2) ASSERT_EQ(made->Insert(MTKey(i), i), S_OK);
  }
  MTIndexNG reader(path, false);
  ASSERT_EQ(reader.Open(FileIO::kRead, FileIO::kShareReadWrite, FileIO::kOpenExisting), S_OK);
  // Reading everything first leaves the reader with nodes from before the writer's changes.
  EXPECT_EQ(AllValues(reader).size(), 1500u);
  {
    MTIndexNG writer(path, false);
    ASSERT_EQ(writer.Open(FileIO::kReadWrite, FileIO::kShareReadWrite, FileIO::kOpenExisting),
              S_OK);
    // The odd keys fall between the even ones, so the writer changes leaves the reader has already
    // seen, and splits some.
    for (int32_t i = 1; i < 3000; i += 2) ASSERT_EQ(writer.Insert(MTKey(i), i), S_OK);
  }
  ASSERT_EQ(reader.RefreshCache(), S_OK);
  std::vector<int64_t> expected(3000);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(AllValues(reader), expected);
  // Only the writer stored 2001. This search goes down from the root by key, where the check above
  // walks along the leaves.
  EXPECT_EQ(Find(reader, {Variant(int32_t{2001})}, qeltSQL_EQ), (std::vector<int64_t>{2001}));
}

// A load that rebuilds the file leaves the old free list's head pointing into the new tree, where
// the next split must find a node in use, not the freed node that was there before.
TEST(AttributeIndexTree, ALoadThatRebuildsTheFileReusesNoNodeInUse) {
  const TempFolder folder;
  const auto made = MakeIndex(folder, kMTLong, 4);
  MTIndexNG& index = *made;
  for (int32_t i = 0; i < 20000; ++i) ASSERT_EQ(index.Insert(MTKey(i), i), S_OK);
  // Deleting the lowest three quarters frees many nodes and so fills the free list.
  for (int32_t i = 0; i < 15000; ++i) ASSERT_EQ(index.Delete(MTKey(i), i), S_OK);
  ASSERT_EQ(index.StartBulkLoad(0), S_OK);
  // Keys 15000 to 19999 are still in the index and are handed in again. The load answers S_OK to
  // them, where a plain insert would answer S_FALSE, and the final list must hold each value once.
  for (int32_t i = 0; i < 20000; ++i) ASSERT_EQ(index.Insert(MTKey(i), i), S_OK);
  ASSERT_EQ(index.FinishBulkLoad(false), S_OK);
  // These keys all go to the right end and force splits, which is when a new node is asked for.
  for (int32_t i = 20000; i < 30000; ++i) ASSERT_EQ(index.Insert(MTKey(i), i), S_OK);
  EXPECT_TRUE(index.Validate());
  std::vector<int64_t> expected(30000);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(AllValues(index), expected);
}

TEST(AttributeIndexTree, EqualKeysKeepTheirValuesInOrder) {
  const TempFolder folder;
  const auto made = MakeIndex(folder, kMTLong, 4);
  MTIndexNG& index = *made;
  for (int64_t value : {7, 3, 5}) ASSERT_EQ(index.Insert(MTKey(int32_t{1}), value), S_OK);
  EXPECT_EQ(index.Insert(MTKey(int32_t{1}), 5), S_FALSE);
  // Deleting a value that the key doesn't have succeeds and changes nothing, as the next line
  // shows.
  EXPECT_EQ(index.Delete(MTKey(int32_t{1}), 4), S_OK);
  EXPECT_EQ(AllValues(index), (std::vector<int64_t>{3, 5, 7}));
  MTKey low;
  MTKey high;
  low.SetLong(0);
  high.SetLong(0);
  EXPECT_EQ(index.GetMinKey(low), S_OK);
  EXPECT_EQ(low.GetLong(), 1);
  // This form stores values in 32 bits, so 2^33 is refused instead of being cut short.
  EXPECT_EQ(index.Insert(MTKey(int32_t{1}), int64_t{1} << 33), kErrorObjectIdOverflow);
}

TEST(AttributeIndexTree, NoCaseTextIgnoresLetterCaseAndTrailingBlanks) {
  const TempFolder folder;
  MTIndexNG index(folder / u"t.atx", false);
  // Set before any key goes in, since the order of the tree depends on how letter case is
  // compared.
  index.SetNoCase(true);
  ASSERT_EQ(index.Create(kMTWideString, 10), S_OK);
  ASSERT_EQ(index.Insert(MTKey(u"abc", true), 1), S_OK);
  ASSERT_EQ(index.Insert(MTKey(u"ABD", true), 2), S_OK);
  EXPECT_EQ(Find(index, {Variant(u"ABC  ")}, qeltSQL_EQ), (std::vector<int64_t>{1}));
  // "ABD" is found as "abd" and "abc" as "ABC", so case is ignored in the stored key and in the
  // search value alike.
  EXPECT_EQ(Find(index, {Variant(u"abd"), Variant(u"ABC")}, qeltSQL_IN),
            (std::vector<int64_t>{1, 2}));
}

}  // namespace
}  // namespace morvath
