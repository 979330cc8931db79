/*
 * Exercises a swap file through its own calls and, in places, through the raw bytes of the data
 * and index files it keeps on disk. Records are numbered from 1, and an append that returns 0 has
 * failed. Each test creates its own temporary file, appends records whose bytes repeat one value,
 * and reads them back through a helper that turns a refused read into an empty vector. Compaction
 * is also run with file faults injected, and both files must vanish with the object.
 */
#include "morvath/inmemory/class/swap_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/os/file_fault.h"

namespace morvath {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Filled(size_t size, uint8_t value) { return Bytes(size, value); }

Bytes FileBytes(const String& path) {
  std::ifstream in(ToUtf8(path), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Four bytes must exist at the offset, which need not be aligned: hence the memcpy.
uint32_t U32At(const Bytes& bytes, size_t offset) {
  uint32_t value;
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

// Empty means refused. No stored record can look the same, since appending zero bytes fails.
Bytes Read(SwapFile& file, int64_t number) {
  Bytes bytes(file.GetRecordSize(number));
  if (!file.ReadRecord(number, bytes.data(), static_cast<int32_t>(bytes.size()))) return {};
  return bytes;
}

TEST(SwapFile, AppendsWithSlackAndRewritesInPlaceWhileThereIsRoom) {
  auto file = SwapFile::CreateTemporary(u"NAX", 1.25);
  ASSERT_TRUE(file);
  const Bytes first = Filled(100, 7);
  ASSERT_EQ(file->AppendRecord(first.data(), 100), 1);
  Bytes data = FileBytes(file->DataPath());
  ASSERT_EQ(data.size(), 4u + 126);
  EXPECT_EQ(U32At(data, 0), 126u);  // 125 and 125 mod 4
  Bytes index = FileBytes(file->IndexPath());
  ASSERT_EQ(index.size(), 16u);
  EXPECT_EQ(U32At(index, 0), 0u);
  EXPECT_EQ(U32At(index, 8), 100u);

  const Bytes second = Filled(5, 9);
  ASSERT_EQ(file->AppendRecord(second.data(), 5), 2);
  EXPECT_EQ(file->AppendRecord(nullptr, 5), 0);
  EXPECT_EQ(file->AppendRecord(second.data(), 0), 0);

  ASSERT_TRUE(file->RewriteRecord(1, Filled(120, 1).data(), 120));
  EXPECT_FALSE(file->HasHoles());
  EXPECT_EQ(Read(*file, 1), Filled(120, 1));
  // The record's capacity is 126, so 120 bytes fitted where they were but 130 don't: the record
  // moves and leaves a hole, while its number stays 1.
  ASSERT_TRUE(file->RewriteRecord(1, Filled(130, 2).data(), 130));
  EXPECT_TRUE(file->HasHoles());
  EXPECT_EQ(Read(*file, 1), Filled(130, 2));
  EXPECT_EQ(Read(*file, 2), second);

  Bytes small(10);
  EXPECT_FALSE(file->ReadRecord(1, small.data(), 10));
  EXPECT_FALSE(file->ReadRecord(3, small.data(), 10));
  EXPECT_EQ(file->GetRecordSize(0), 0);
}

TEST(SwapFile, DeletesUndeletesAndCompacts) {
  auto file = SwapFile::CreateTemporary(u"NAX", 1.0);
  ASSERT_TRUE(file);
  for (uint8_t value : {1, 2, 3}) {
    ASSERT_NE(file->AppendRecord(Filled(value * 10, value).data(), value * 10), 0);
  }
  ASSERT_TRUE(file->DeleteRecord(2));
  ASSERT_TRUE(file->DeleteRecord(2));
  EXPECT_TRUE(Read(*file, 2).empty());
  // Deletion refuses reads but keeps the recorded size, and undeleting brings the same bytes back.
  EXPECT_EQ(file->GetRecordSize(2), 20);
  ASSERT_TRUE(file->UndeleteRecord(2));
  EXPECT_EQ(Read(*file, 2), Filled(20, 2));
  ASSERT_TRUE(file->DeleteRecord(2));

  ASSERT_TRUE(file->Compact());
  EXPECT_EQ(file->Count(), 2);
  EXPECT_FALSE(file->HasHoles());
  EXPECT_EQ(Read(*file, 1), Filled(10, 1));
  EXPECT_EQ(Read(*file, 2), Filled(30, 3));
  // Even at slack 1.0 a record gets size mod 4 bytes more: 4 + 12 and 4 + 32, 52 in all. The
  // former record 3 is now number 2.
  EXPECT_EQ(FileBytes(file->DataPath()).size(), 4u + 10 + 2 + 4 + 30 + 2);
  ASSERT_EQ(file->AppendRecord(Filled(4, 4).data(), 4), 3);
  EXPECT_EQ(Read(*file, 3), Filled(4, 4));

  ASSERT_TRUE(file->Truncate());
  EXPECT_EQ(file->Count(), 0);
  EXPECT_EQ(FileBytes(file->DataPath()).size(), 0u);
  EXPECT_EQ(file->AppendRecord(Filled(4, 4).data(), 4), 1);
}

TEST(SwapFile, ACompactionThatFailsLeavesTheFileAsItWas) {
  for (const bool torn : {false, true}) {
    // Moves the fault one operation further on each pass, with a fresh file, until compaction
    // finishes before it strikes.
    for (int64_t n = 1;; ++n) {
      auto file = SwapFile::CreateTemporary(u"NAX", 1.0);
      ASSERT_TRUE(file);
      for (uint8_t value : {1, 2, 3}) {
        ASSERT_NE(file->AppendRecord(Filled(value * 10, value).data(), value * 10), 0);
      }
      ASSERT_TRUE(file->DeleteRecord(2));
      bool compacted = false, struck = false;
      {
        // The fault must end with this block, or it could hit the reads and the append that check
        // the file afterwards.
        const FileFault fault({.nth = n, .torn = torn});
        compacted = file->Compact();
        struck = fault.HasStruck();
      }
      if (!struck) {
        ASSERT_TRUE(compacted);
        EXPECT_EQ(Read(*file, 2), Filled(30, 3));
        break;
      }
      EXPECT_FALSE(compacted) << n;
      EXPECT_EQ(file->Count(), 3) << n;
      EXPECT_TRUE(file->HasHoles()) << n;
      EXPECT_EQ(Read(*file, 1), Filled(10, 1)) << n;
      EXPECT_EQ(Read(*file, 3), Filled(30, 3)) << n;
      EXPECT_NE(file->AppendRecord(Filled(4, 4).data(), 4), 0) << n;
    }
  }
}

TEST(SwapFile, TakesSlackOnlyWithinItsRangeAndDeletesItsFiles) {
  // Both values are out of range and act as 1.0: 8 bytes take 8, not 4 or 160.
  for (double slack : {0.5, 20.0}) {
    auto file = SwapFile::CreateTemporary(u"NAX", slack);
    ASSERT_TRUE(file);
    ASSERT_EQ(file->AppendRecord(Filled(8, 1).data(), 8), 1);
    EXPECT_EQ(U32At(FileBytes(file->DataPath()), 0), 8u) << slack;
    // The paths are copied now because the object that gives them is destroyed below.
    const std::string data = ToUtf8(file->DataPath()), index = ToUtf8(file->IndexPath());
    EXPECT_TRUE(std::filesystem::exists(index));
    file.reset();
    EXPECT_FALSE(std::filesystem::exists(data));
    EXPECT_FALSE(std::filesystem::exists(index));
  }
}

}  // namespace
}  // namespace morvath
