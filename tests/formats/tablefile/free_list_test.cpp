// The free-space side file of table data files, against its worked examples.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "formats/tablefile/table_files.h"
#include "morvath/formats/tablefile/free_list.h"
#include "morvath/platform/os/file_system_util.h"
#include "support/temp_folder.h"

namespace morvath {
namespace {

// Starting from -1 shows that the position is set on success too. A result of 0 means that no
// block was large enough.
int64_t Take(VFileNGFreeList& list, int32_t size) {
  int64_t position = -1;
  EXPECT_EQ(list.TakeBlock(size, &position), S_OK);
  return position;
}

int64_t FileLength(TextView path) { return static_cast<int64_t>(FileBytes(path).size()); }

TEST(FreeList, SizeClassesFollowTheFibonacciLimits) {
  const struct {
    int32_t size;
    int32_t sizeClass;
  } cases[] = {{8, 0},   {15, 0},  {16, 1},          {24, 2},          {64, 4},        {103, 4},
               {104, 5}, {500, 8}, {2143314367, 39}, {2143314368, 40}, {INT32_MAX, 41}};
  for (const auto& [size, sizeClass] : cases) {
    EXPECT_EQ(VFileNGFreeList::SizeClassOf(size), sizeClass) << size;
  }
  // 712 is 8 * 89.
  EXPECT_EQ(VFileNGFreeList::ClassLimit(9), 712);
}

TEST(FreeList, FirstBlockMakesPageZeroAndTheHeaderBehindIt) {
  TempFolder folder;
  VFileNGFreeList list(folder / u"t.ndt", 5);
  // Smaller than the lowest limit of 8, so the block is dropped without an error and no file is
  // opened for it.
  EXPECT_EQ(list.AddBlock(7, 100), S_OK);
  EXPECT_FALSE(list.IsOpen());  // too small to be recorded
  EXPECT_EQ(list.AddBlock(8, 100), S_OK);
  EXPECT_EQ(list.GetClassCount(0), 1u);
  EXPECT_EQ(FileLength(list.GetPath()), 4096 + 344);
  const std::string bytes = FileBytes(list.GetPath());
  int32_t count = 0, next = 0, size = 0;
  // The page starts with its entry count and the number of the next page, -1 for none. An entry is
  // the size followed by the position.
  std::memcpy(&count, &bytes[0], 4);
  std::memcpy(&next, &bytes[4], 4);
  std::memcpy(&size, &bytes[8], 4);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(next, -1);
  EXPECT_EQ(size, 8);
  EXPECT_EQ(static_cast<uint8_t>(bytes[12]), 100);
  int32_t version = 0, firstPageOfClass0 = -5;
  std::memcpy(&version, &bytes[4096], 4);
  // The first page of each class is listed from byte 8 of the header, so class 0 points to page 0.
  std::memcpy(&firstPageOfClass0, &bytes[4096 + 8], 4);
  EXPECT_EQ(version, 1);
  EXPECT_EQ(firstPageOfClass0, 0);
}

TEST(FreeList, TakesTheBestFitWithinTwoPagesOfTheClass) {
  TempFolder folder;
  {
    VFileNGFreeList list(folder / u"a.ndt", 5);
    list.AddBlock(100, 1000);
    list.AddBlock(103, 2000);
    // Both blocks are in class 4, which runs from 64 to 103; the exact fit wins.
    EXPECT_EQ(Take(list, 100), 1000);
  }
  {
    // 101 on the older page, 103 on the first page: 103 is beyond the tolerance of 2.
    VFileNGFreeList list(folder / u"b.ndt", 5);
    list.AddBlock(101, 1000);
    // With the 101 these fill the page, which takes 454 entries, so the 103 has to open a second
    // one.
    for (int i = 0; i < 453; ++i) list.AddBlock(64, 10000 + i * 64);
    list.AddBlock(103, 2000);
    EXPECT_EQ(list.GetClassCount(4), 455u);
    EXPECT_EQ(FileLength(list.GetPath()), 2 * 4096 + 344);
    EXPECT_EQ(Take(list, 100), 1000);
    EXPECT_EQ(Take(list, 100), 2000);  // moved to the older page, and found there
    // What remains are blocks of 64, too small for 100.
    EXPECT_EQ(Take(list, 100), 0);
  }
}

TEST(FreeList, RecordsWhatIsLeftOfALargerBlock) {
  TempFolder folder;
  VFileNGFreeList list(folder / u"t.ndt", 5);
  list.AddBlock(500, 1000);
  // The first 100 bytes are handed out, and the other 400 go back as a block at 1000 + 100 in a
  // lower class.
  EXPECT_EQ(Take(list, 100), 1000);
  EXPECT_EQ(list.GetClassCount(8), 0u);
  EXPECT_EQ(list.GetClassCount(VFileNGFreeList::SizeClassOf(400)), 1u);
  EXPECT_EQ(Take(list, 400), 1100);
}

TEST(FreeList, ReusesEmptiedPagesBeforeGrowing) {
  TempFolder folder;
  VFileNGFreeList list(folder / u"t.ndt", 5);
  list.AddBlock(10, 100);
  list.AddBlock(30, 200);
  // Sizes 10 and 30 belong to classes 0 and 2, and each class has pages of its own.
  EXPECT_EQ(FileLength(list.GetPath()), 2 * 4096 + 344);
  EXPECT_EQ(Take(list, 10), 100);
  list.AddBlock(50, 300);  // class 3 takes the emptied page
  EXPECT_EQ(FileLength(list.GetPath()), 2 * 4096 + 344);
  ASSERT_EQ(list.Close(), S_OK);

  VFileNGFreeList reopened(folder / u"t.ndt", 5);
  // The second list knows only what the file holds, so this also checks that the reused page is
  // recorded under its new class.
  ASSERT_EQ(reopened.Load(true), S_OK);
  EXPECT_EQ(Take(reopened, 50), 300);
  EXPECT_EQ(Take(reopened, 30), 200);
}

TEST(FreeList, RefusesAHeaderItCannotVouchFor) {
  TempFolder folder;
  const String data = folder / u"t.ndt";
  {
    // The inner block ends the list before its file is read below.
    VFileNGFreeList list(data, 5);
    list.AddBlock(10, 100);
  }
  const String path = VFileNGFreeList::PathFor(data);
  const std::string good = FileBytes(path);
  const auto with = [&](size_t offset, int32_t value) { return WithWord(good, offset, value); };
  const struct {
    const char* what;
    std::string bytes;
    // A file of another version is left alone, while a damaged one is deleted.
    bool deleted;
  } cases[] = {{"version 2", with(4096, 2), false},
               {"a page beyond the file", with(4096 + 8, 7), true},
               {"a cut header", good.substr(0, 4096 + 100), true}};
  for (const auto& [what, bytes, deleted] : cases) {
    PutFileBytes(path, bytes);
    VFileNGFreeList list(data, 5);
    EXPECT_EQ(list.Load(true), E_FAIL) << what;
    // After a failed load the list acts as an empty one: the call succeeds and finds nothing.
    EXPECT_EQ(Take(list, 10), 0) << what;
    EXPECT_EQ(FileSystemUtil::FileExists(path), !deleted) << what;
  }
  PutFileBytes(path, with(0, 5000));  // an entry count beyond a page
  VFileNGFreeList list(data, 5);
  // Loading doesn't notice the bad count. It comes to light when the page is searched, and the
  // position must then be 0, not a made-up block.
  ASSERT_EQ(list.Load(true), S_OK);
  int64_t position = 0;
  EXPECT_EQ(list.TakeBlock(10, &position), E_UNEXPECTED);
  EXPECT_EQ(position, 0);
}

}  // namespace
}  // namespace morvath
