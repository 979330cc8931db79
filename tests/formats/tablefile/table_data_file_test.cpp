// Table data files with their row-offset index and free-space side file, against worked examples,
// a std::map, and a disk that fails.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "formats/tablefile/table_files.h"
#include "morvath/formats/tablefile/data_file.h"
#include "morvath/formats/tablefile/index_file_name.h"
#include "morvath/formats/tablefile/inline_data_file.h"
#include "morvath/formats/tablefile/narrow_data_file.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/bytes/byte_writer.h"
#include "morvath/platform/os/file_fault.h"
#include "morvath/platform/os/file_system_util.h"
#include "support/temp_folder.h"

namespace morvath {
namespace {

std::string Bytes(const ByteWriter& out) { return {out.Bytes().begin(), out.Bytes().end()}; }

// Builds the header that the layout tests compare against: four 32-bit words and three 64-bit
// ones, 4 * 4 + 3 * 8 = 40 bytes. An empty table therefore ends at 40, which is also where its
// first record block goes. The fourth word is fixed at 5, the entry width that the tables here are
// created with.
std::string DataHeader(uint32_t version, uint32_t word4, uint32_t maxLength, int64_t word16,
                       int64_t end, int64_t user = 0) {
  ByteWriter out;
  out.WriteArray(std::array<uint32_t, 4>{version, word4, maxLength, 5});
  out.WriteArray(std::array<int64_t, 3>{word16, end, user});
  return Bytes(out);
}

// Gives reproducible content that tells records apart. Since 7 and 26 share no factor, seeds less
// than 26 apart start with different letters: seed 1 starts with 'h', seed 5 with 'j'. Bytes that
// end up under the wrong record therefore show up in a comparison.
std::string Text(int64_t seed, int32_t length) {
  std::string text(length, '\0');
  for (int32_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + (seed * 7 + i) % 26);
  return text;
}

template <class Table>
std::string Read(Table& file, int64_t record) {
  // The lower bound of 1 keeps the buffer non-empty for an empty record, and keeps a negative
  // length from turning into a huge string size.
  std::string bytes(std::max(file.GetRecordLength(record), 1), '\0');
  int32_t length = 0;
  // A failed read becomes a marker text, so callers can tell it from an empty record, which yields
  // "".
  if (!file.ReadRecord(record, bytes.data(), static_cast<int32_t>(bytes.size()), &length)) {
    return "<unreadable>";
  }
  bytes.resize(length);
  return bytes;
}

/// The first record where two tables differ, or "same".
std::string FirstDifference(const std::map<int64_t, std::string>& actual,
                            const std::map<int64_t, std::string>& expected) {
  // The first pass finds missing and changed records in ascending order. Extra records are looked
  // for only when that pass finds nothing, so a missing record 9 is reported ahead of an extra
  // record 2.
  for (const auto& [record, bytes] : expected) {
    if (!actual.contains(record)) return "missing " + std::to_string(record);
    if (actual.at(record) != bytes) return "changed " + std::to_string(record);
  }
  for (const auto& [record, bytes] : actual) {
    if (!expected.contains(record)) return "extra " + std::to_string(record);
  }
  return "same";
}

/// Every record number that the index calls live, with its bytes.
template <class Table>
std::map<int64_t, std::string> Contents(Table& file) {
  std::map<int64_t, std::string> records;
  // Record numbers start at 1, so 0 means "before the first", and a result that isn't positive
  // ends the walk. A live record that can't be read still gets an entry, holding the marker text
  // from Read, and so shows up as changed rather than missing.
  for (int64_t record = file.GetNextLiveRecordNumber(0); record > 0;
       record = file.GetNextLiveRecordNumber(record)) {
    records[record] = Read(file, record);
  }
  return records;
}

// Checks the exact bytes of both files, first when empty and then after one insert. The 3-byte
// record goes to offset 40 as a 4-byte length and its text, so the data end moves from 40 to 40 +
// 4 + 3 = 47, while the live count and the longest length become 1 and 3.
TEST(TableDataFile, NewFilesAndFirstRecordMatchTheLayout) {
  TempFolder folder;
  const String path = folder / u"t.ndt";
  {
    VFileNG64 file(path);
    ASSERT_TRUE(file.Create(VFileNG64::kWrite, false));
    EXPECT_EQ(FileBytes(path), DataHeader(3, 0, 0, 0, 40));
    ByteWriter index;
    index.WriteArray(std::array<uint32_t, 4>{3, 0, 0, 5});
    index.WriteArray(std::array<int32_t, 4>{0, 0, 0, 0});
    EXPECT_EQ(FileBytes(folder / u"t.ndx"), Bytes(index));

    int64_t record = 0;
    ASSERT_TRUE(file.InsertRecord("abc", 3, &record));
    EXPECT_EQ(record, 1);
  }
  ByteWriter data;
  // The span points into a temporary string that lives until the end of this statement, so its
  // bytes have to be consumed within the call.
  data.WriteBytes(
      std::span(reinterpret_cast<const uint8_t*>(DataHeader(3, 1, 3, 0, 47).data()), 40));
  data.Write<int32_t>(3);
  data.WriteArray(std::string_view("abc"));
  EXPECT_EQ(FileBytes(path), Bytes(data));

  ByteWriter index;
  index.WriteArray(std::array<uint32_t, 4>{3, 1, 1, 5});
  // Record 1 has the first entry of its block: file position 40 in five bytes, lowest byte first.
  index.WriteArray(std::array<uint8_t, 5>{40, 0, 0, 0, 0});
  // An index block is written whole, with 1024 entries of 5 bytes. After the one used entry, 5 *
  // 1024 - 5 = 5115 zero bytes remain, and the trailer follows them.
  index.Fill(5 * 1024 - 5);
  index.WriteArray(std::array<int32_t, 4>{1, 32, 1, 0});
  index.Write<uint32_t>(1);
  EXPECT_EQ(FileBytes(folder / u"t.ndx"), Bytes(index));
}

// With the last argument set, Create writes version 4 to both files, and the index ends in a
// different trailer: its last field is -1 while there is no block at all.
TEST(TableDataFile, NewBigObjectIdIndexHasTheLastBlockTrailer) {
  TempFolder folder;
  VFileNG64 file(folder / u"t.ndt");
  ASSERT_TRUE(file.Create(VFileNG64::kWrite, false, 5, true, true));
  EXPECT_EQ(FileBytes(folder / u"t.ndt"), DataHeader(4, 0, 0, 0, 40));
  ByteWriter index;
  index.WriteArray(std::array<uint32_t, 4>{4, 0, 0, 5});
  index.Write<int64_t>(0);
  index.Write<uint32_t>(0);
  index.Write<int64_t>(-1);
  EXPECT_EQ(FileBytes(folder / u"t.ndx"), Bytes(index));
}

// Walks through the results at the edges: empty records, short buffers, numbers out of range,
// numbers already in use and reserved numbers. The steps build on each other, because the reserved
// number at the end depends on the two inserts at the start.
TEST(TableDataFile, ReadsAndRejectsAsTheRecordsSay) {
  TempFolder folder;
  VFileNG64 file(folder / u"t.ndt");
  ASSERT_TRUE(file.Create(VFileNG64::kWrite, false));
  int64_t empty = 0, full = 0;
  ASSERT_TRUE(file.InsertRecord(nullptr, 0, &empty));
  ASSERT_TRUE(file.InsertRecord("hello", 5, &full));

  // Starts at a value no record can have, so that the 0 expected below proves that ReadRecord
  // wrote it.
  int32_t length = -5;
  char buffer[8];
  EXPECT_TRUE(file.ReadRecord(empty, buffer, sizeof buffer, &length));
  EXPECT_EQ(length, 0);
  // Four bytes are too few for "hello". The read fails but still reports the full length of 5,
  // from which a caller can size its buffer and try again.
  EXPECT_FALSE(file.ReadRecord(full, buffer, 4, &length));
  EXPECT_EQ(file.GetLastError(), kFileFailed);
  EXPECT_EQ(length, 5);
  // Only numbers 1 and 2 have been given out, so 3 is out of range. That is a seek error, unlike
  // the plain failure for a short buffer.
  EXPECT_FALSE(file.ReadRecord(3, buffer, sizeof buffer, &length));
  EXPECT_EQ(file.GetLastError(), kFileSeekError);

  EXPECT_FALSE(file.InsertRecordWithId(full, "x", 1));
  EXPECT_EQ(file.GetLastError(), kFileFailed);
  // Without big object ids the numbers end at 2^31 - 1, so 2^31 is the first one refused.
  EXPECT_FALSE(file.InsertRecordWithId(int64_t{1} << 31, "x", 1));
  EXPECT_TRUE(file.DeleteRecord(full));
  EXPECT_TRUE(file.DeleteRecord(full));  // in range and absent: nothing to do
  EXPECT_FALSE(file.DeleteRecord(9));
  // The empty record still counts as live; only the deleted one is gone.
  EXPECT_EQ(file.GetRecordCount(), 1);

  // Deleting record 2 did not give its number back, so the next number is 3.
  const int64_t reserved = file.AllocateReservedRecordNumber();
  EXPECT_EQ(reserved, 3);
  EXPECT_FALSE(file.ReadRecord(reserved, buffer, sizeof buffer, &length));
  EXPECT_TRUE(file.UpdateRecord(reserved, "xy", 2));  // becomes an insert
  EXPECT_FALSE(file.IsReservedRecordNumber(reserved));
  EXPECT_EQ(Read(file, reserved), "xy");
}

// With big object ids the highest number is 2^53. Once it is in use there is no next number, and
// GetNextRecordNumber says so with -1. A single block this far from block 0 leaves a gap before
// it, so the block map has to be the sparse form.
TEST(TableDataFile, BigObjectIdsReachTwoToThe53) {
  TempFolder folder;
  VFileNG64 file(folder / u"t.ndt");
  ASSERT_TRUE(file.Create(VFileNG64::kWrite, false, 5, true, true));
  EXPECT_TRUE(file.InsertRecordWithId(int64_t{1} << 53, "top", 3));
  EXPECT_FALSE(file.InsertRecordWithId((int64_t{1} << 53) + 1, "x", 1));
  EXPECT_EQ(file.GetNextRecordNumber(), -1);
  EXPECT_EQ(Read(file, int64_t{1} << 53), "top");
  EXPECT_EQ(file.GetOIDIndex().GetBlockMap().GetForm(), BlockMap::Form::kBlockBitset);
}

// Traces where blocks end up. Each takes 4 bytes for its length plus its text, so the first covers
// 40 to 54 and the second 54 to 62. Growing the second to 18 bytes moves the end of the data to 54
// + 22 = 76, which is where the shortened first record then goes.
TEST(TableDataFile, UpdatesMoveOrStayAsTheirLengthsSay) {
  TempFolder folder;
  VFileNG64 file(folder / u"t.ndt");
  ASSERT_TRUE(file.Create(VFileNG64::kWrite, false));
  int64_t first = 0, second = 0;
  ASSERT_TRUE(file.InsertRecord("0123456789", 10, &first));
  ASSERT_TRUE(file.InsertRecord("last", 4, &second));
  auto& index = file.GetOIDIndex();

  ASSERT_TRUE(file.UpdateRecord(second, "longer than before", 18));  // grows at the end in place
  EXPECT_EQ(index.GetFilePosition(second), 54);
  ASSERT_TRUE(file.UpdateRecord(first, "012345678", 9));  // 1 byte shorter: moves to the end
  const int64_t moved = index.GetFilePosition(first);
  EXPECT_EQ(moved, 54 + 4 + 18);

  // The freed first block is 14 bytes long, exactly what a 10-byte record needs with its length.
  // Cutting that record to 4 bytes then uses 8 of them and leaves 6 over, enough for a length
  // word, whereas the single byte left over above was not.
  int64_t third = 0;
  ASSERT_TRUE(file.InsertRecord("0123456789", 10, &third));  // reuses the freed first block
  EXPECT_EQ(index.GetFilePosition(third), 40);
  ASSERT_TRUE(file.UpdateRecord(third, "0123", 4));  // 6 shorter: in place, the tail is freed
  EXPECT_EQ(index.GetFilePosition(third), 40);
  EXPECT_EQ(Read(file, first), "012345678");
  EXPECT_EQ(Read(file, second), "longer than before");
  EXPECT_EQ(Read(file, third), "0123");
  // The reuse and the split of the first block must not disturb the record that moved out of it.
  EXPECT_EQ(index.GetFilePosition(first), moved);
}

// Patches just the version word of the data file and leaves the index as it was written. Each
// round starts from the same original bytes, so no case depends on the one before it.
TEST(TableDataFile, OpenChecksTheVersion) {
  TempFolder folder;
  const String path = folder / u"t.ndt";
  ASSERT_TRUE(CreateTable(path, {"abc"}));
  const std::string bytes = FileBytes(path);
  const struct {
    uint32_t version;
    bool opens;
  } cases[] = {{5, false}, {9996, true}, {4, true}, {2, true}};
  for (const auto& [version, opens] : cases) {
    PutFileBytes(path, WithWord(bytes, 0, version));
    VFileNG64 file(path);
    EXPECT_EQ(file.Open(VFileNG64::kRead), opens) << version;
    if (!opens) {
      EXPECT_EQ(file.GetLastError(), kFileFailed);
    }
  }
}

// Three inserts and one delete leave two live records. The upgrade moves that count from word4 to
// word16 and leaves 1 in word4, so code that reads the count has to know which kind of table it
// has.
TEST(TableDataFile, UpgradeMovesTheLiveCount) {
  TempFolder folder;
  VFileNG64 file(folder / u"t.ndt");
  ASSERT_TRUE(file.Create(VFileNG64::kWrite, false));
  int64_t record = 0;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(file.InsertRecord("abc", 3, &record));
  ASSERT_TRUE(file.DeleteRecord(2));
  ASSERT_TRUE(file.UpgradeToBigObjectID());
  EXPECT_EQ(file.GetHeader().word16, 2);
  EXPECT_EQ(file.GetHeader().word4, 1u);
  EXPECT_EQ(file.GetOIDIndex().GetBlockMap().GetForm(), BlockMap::Form::kLastBlock);
  file.Close(false);
  // Reopening shows that the moved count and the records come back from the files and not just
  // from memory.
  ASSERT_TRUE(file.Open(VFileNG64::kWrite));
  EXPECT_EQ(file.GetRecordCount(), 2);
  EXPECT_EQ(Read(file, 3), "abc");
}

// Closing with compaction packs the numbers as well as the bytes: survivors 1, 5 and 9 become 1, 2
// and 3 in the same order. Record numbers kept from before such a close no longer fit.
TEST(TableDataFile, ClosingWithCompactionRenumbers) {
  TempFolder folder;
  const String path = folder / u"t.ndt";
  {
    VFileNG64 file(path);
    ASSERT_TRUE(file.Create(VFileNG64::kWrite, false));
    int64_t record = 0;
    for (int i = 1; i <= 9; ++i) ASSERT_TRUE(file.InsertRecord(Text(i, i).data(), i, &record));
    for (int i : {2, 3, 4, 6, 7, 8}) ASSERT_TRUE(file.DeleteRecord(i));
    ASSERT_TRUE(file.Close(true));
  }
  // Compaction leaves just the data file and its index, with neither a free-space side file nor a
  // working file behind.
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"t.ndt", "t.ndx"}));
  VFileNG64 file(path);
  ASSERT_TRUE(file.Open(VFileNG64::kRead));
  EXPECT_EQ(Contents(file),
            (std::map<int64_t, std::string>{{1, Text(1, 1)}, {2, Text(5, 5)}, {3, Text(9, 9)}}));
  // In the compacted file the user header comes first, at 40. It is empty here and takes just its
  // 4-byte length, so the first record starts at 44.
  EXPECT_EQ(file.GetHeader().userHeaderPosition, 40);
  EXPECT_EQ(file.GetOIDIndex().GetFilePosition(1), 44);
}

// With false, compaction keeps the numbers and drops only the space. Record 10 was the highest and
// is deleted, so the maximum falls to 9 and number 10 is free again. The user header has to
// survive the rewrite too.
TEST(TableDataFile, CompactionKeepsNumbersWhenAsked) {
  TempFolder folder;
  VFileNG64 file(folder / u"t.ndt");
  ASSERT_TRUE(file.Create(VFileNG64::kWrite, false));
  int64_t record = 0;
  for (int i = 1; i <= 10; ++i) ASSERT_TRUE(file.InsertRecord("r", 1, &record));
  for (int i : {2, 3, 4, 6, 7, 8, 10}) ASSERT_TRUE(file.DeleteRecord(i));
  ASSERT_TRUE(file.WriteUserHeader("user", 4));
  ASSERT_TRUE(file.CompactFile(false));
  EXPECT_EQ(Contents(file), (std::map<int64_t, std::string>{{1, "r"}, {5, "r"}, {9, "r"}}));
  EXPECT_EQ(file.GetMaxRecordNumber(), 9);
  EXPECT_EQ(file.GetNextRecordNumber(), 10);
  char user[4];
  ASSERT_TRUE(file.ReadUserHeader(user, 4));
  // The buffer has no terminating zero, so the string is built with its length.
  EXPECT_EQ(std::string(user, 4), "user");
}

TEST(TableDataFile, ReadsVersion2AndTakesOverItsFlatFreeList) {
  TempFolder folder;
  const String path = folder / u"t.ndt";
  ASSERT_TRUE(CreateTable(path, {"0123456789abcdef", "x"}));
  {
    VFileNG64 file(path);
    ASSERT_TRUE(file.Open(VFileNG64::kWrite));
    // Deletes through the index alone, so that neither the data file nor a side file learns of the
    // freed block. The next lines write both by hand in the old form.
    ASSERT_TRUE(file.GetOIDIndex().DeleteRecord(1));
  }
  // Record 1 is freed by hand, and its block of 20 bytes goes into the flat list.
  PutFileBytes(path, WithWord(WithWord(FileBytes(path), 0, uint32_t{2}), 40, int32_t{-16}));
  // The flat list holds pairs of size and position. Record 1 has 16 bytes plus a 4-byte length,
  // hence 20 bytes at offset 40; the negated length in the data file marks the same block as free.
  ByteWriter flat;
  flat.WriteArray(std::array<int64_t, 2>{20, 40});
  PutFileBytes(folder / u"t.freelist", Bytes(flat));

  VFileNG64 file(path);
  ASSERT_TRUE(file.Open(VFileNG64::kWrite));
  // Opening for writing converts the table to version 3 on the spot and leaves no renamed copy of
  // the old list.
  EXPECT_EQ(file.GetHeader().version, 3u);
  EXPECT_FALSE(FileSystemUtil::FileExists(folder / u"t.oldfreelist"));
  int64_t record = 0;
  // This record needs exactly 20 bytes. Landing at 40 instead of at the end of the data proves
  // that the old list was taken over.
  ASSERT_TRUE(file.InsertRecord("0123456789abcdef", 16, &record));
  EXPECT_EQ(file.GetOIDIndex().GetFilePosition(record), 40);
}

// A record's block is (record - 1) / 1024, so 5000, 1 and 1025 belong to blocks 4, 0 and 1.
// Inserting them in this order makes each new block go in front of one already stored, and the
// earlier entries must still be found.
TEST(RowOffsetIndex, PlacesBlocksInLogicalOrder) {
  TempFolder folder;
  VFileNG64 file(folder / u"t.ndt");
  ASSERT_TRUE(file.Create(VFileNG64::kWrite, false));
  ASSERT_TRUE(file.InsertRecordWithId(5000, "late", 4));
  ASSERT_TRUE(file.InsertRecordWithId(1, "early", 5));
  ASSERT_TRUE(file.InsertRecordWithId(1025, "middle", 6));
  EXPECT_EQ(Read(file, 5000), "late");
  EXPECT_EQ(Read(file, 1), "early");
  EXPECT_EQ(Read(file, 1025), "middle");
  file.Close(false);
  ASSERT_TRUE(file.Open(VFileNG64::kRead));
  EXPECT_EQ(Contents(file),
            (std::map<int64_t, std::string>{{1, "early"}, {1025, "middle"}, {5000, "late"}}));
  EXPECT_EQ(file.GetMinRecordNumber(), 1);
  // Only blocks that hold something are stored: 0, 1 and 4, with nothing for 2 and 3.
  EXPECT_EQ(file.GetOIDIndex().GetBlockCount(), 3);
}

// Blocks 0 and 1 have no gap, so the number of the last block describes the map fully. Record 4097
// opens block 4 and skips 2 and 3, which that form can't express, so the map turns into a bitset.
// Reopening then checks that the new form is read back.
TEST(RowOffsetIndex, LastBlockFormTurnsSparseWhenAGapOpens) {
  TempFolder folder;
  VFileNG64 file(folder / u"t.ndt");
  ASSERT_TRUE(file.Create(VFileNG64::kWrite, false, 5, true, true));
  ASSERT_TRUE(file.InsertRecordWithId(1, "a", 1));
  ASSERT_TRUE(file.InsertRecordWithId(1025, "b", 1));
  EXPECT_EQ(file.GetOIDIndex().GetBlockMap().GetForm(), BlockMap::Form::kLastBlock);
  ASSERT_TRUE(file.InsertRecordWithId(4 * 1024 + 1, "c", 1));
  EXPECT_EQ(file.GetOIDIndex().GetBlockMap().GetForm(), BlockMap::Form::kBlockBitset);
  file.Close(false);
  ASSERT_TRUE(file.Open(VFileNG64::kWrite));
  EXPECT_EQ(Contents(file), (std::map<int64_t, std::string>{{1, "a"}, {1025, "b"}, {4097, "c"}}));
}

TEST(RowOffsetIndex, TrimsTheMaximumOnlyWhenWriting) {
  TempFolder folder;
  const String path = folder / u"t.ndt";
  ASSERT_TRUE(CreateTable(path, {"a", "a", "a", "a", "a"}));
  {
    VFileNG64 file(path);
    ASSERT_TRUE(file.Open(VFileNG64::kWrite));
    // Deleting from the top down leaves entries 4 and 5 empty at the end, while the stored maximum
    // stays at 5.
    ASSERT_TRUE(file.DeleteRecord(5));
    ASSERT_TRUE(file.DeleteRecord(4));
  }
  {
    VFileNG64 file(path);
    ASSERT_TRUE(file.Open(VFileNG64::kRead));
    // With true, the call looks for the highest live record; with false, it returns the stored
    // maximum. A table opened for reading reports 3 and 5, because it leaves the stored value
    // alone.
    EXPECT_EQ(file.GetMaxRecordNumber(true), 3);
    EXPECT_EQ(file.GetMaxRecordNumber(false), 5);
  }
  VFileNG64 file(path);
  ASSERT_TRUE(file.Open(VFileNG64::kWrite));
  EXPECT_EQ(file.GetMaxRecordNumber(true), 3);
  // Opening for writing has lowered the stored maximum itself, so both calls agree.
  EXPECT_EQ(file.GetMaxRecordNumber(false), 3);
}

TEST(RowOffsetIndex, DamagedHeadersAndTrailersAreRefused) {
  TempFolder folder;
  const String path = folder / u"t.ndt";
  ASSERT_TRUE(CreateTable(path, {"abc"}));
  const String indexPath = folder / u"t.ndx";
  const std::string good = FileBytes(indexPath);
  // Changes one 32-bit word in a copy of the good index, so each case differs from a valid file
  // just where it says.
  const auto with = [&](size_t offset, uint32_t value) { return WithWord(good, offset, value); };
  // The index is 16 bytes of header, one block of 5 * 1024 bytes and a trailer at 5136. The last
  // case sets two bits in the map and raises the trailer's own count to 2, so the trailer agrees
  // with itself but not with the one block that the header states.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"width 0", with(12, 0)},
      {"width 8", with(12, 8)},
      {"more blocks than the file", with(4, 2)},
      {"blocks without a trailer", good.substr(0, 16 + 5 * 1024)},
      {"a trailer longer than the file", with(16 + 5 * 1024, 1000)},
      {"counts that don't fit", with(16 + 5 * 1024 + 8, 40)},
      {"a map that disagrees with the count",
       WithWord(with(16 + 5 * 1024 + 16, 3), 16 + 5 * 1024 + 8, uint32_t{2})},
  };
  // The data file stays intact throughout, so the refusal must come from the checks on the index.
  // The error is kFileDamaged, not the kFileFailed that an unsupported version gets.
  for (const auto& [what, bytes] : cases) {
    PutFileBytes(indexPath, bytes);
    VFileNG64 file(path);
    EXPECT_FALSE(file.Open(VFileNG64::kRead)) << what;
    EXPECT_EQ(file.GetLastError(), kFileDamaged) << what;
  }
}

/// Inserts, rewrites and deletes at random, with reopening and compaction, against a std::map.
template <class Table>
void RunAgainstMap(bool bigObjectIds, uint32_t seed) {
  using RecordNumber = std::conditional_t<std::is_same_v<Table, VFileNG64>, int64_t, int32_t>;
  TempFolder folder;
  const String path = folder / u"t.ndt";
  auto file = std::make_unique<Table>(path);
  // One call serves all the table classes, but its last argument differs: for VFileNGInline it is
  // the number of hinted slots, so false means 0.
  ASSERT_TRUE(file->Create(VFileNG64::kWrite, false, 5, true, bigObjectIds));
  std::map<int64_t, std::string> expected;
  // A fixed seed makes a run repeatable, so a failure can be reproduced from the step number it
  // prints.
  std::mt19937 random(seed);
  // Returns 0 to below - 1, so below has to be at least 1.
  const auto pick = [&](int32_t below) {
    return std::uniform_int_distribution<int32_t>(0, below - 1)(random);
  };
  // Needs a map that isn't empty. The first branch of the loop sees to that by inserting whenever
  // there is no record.
  const auto anyRecord = [&] {
    auto it = expected.begin();
    std::advance(it, pick(static_cast<int32_t>(expected.size())));
    return it->first;
  };
  for (int step = 0; step < 4000; ++step) {
    // Out of 100 steps, about 35 insert, 10 insert under a chosen number, 30 update, 20 delete, 3
    // reopen, 1 compacts and 1 switches header updates. Inserts outweigh deletes, so the table
    // grows over the run.
    const int32_t action = pick(100);
    // One length in eight may reach 2999 bytes and the others stay below 120. The mix makes
    // updates grow, shrink and move blocks, and 0 is a possible length as well.
    const int32_t length = pick(8) == 0 ? pick(3000) : pick(120);
    const std::string bytes = Text(step, length);
    if (action < 35 || expected.empty()) {
      RecordNumber record = 0;
      ASSERT_TRUE(file->InsertRecord(bytes.data(), length, &record)) << step;
      expected[record] = bytes;
    } else if (action < 45) {
      // Numbers 1 to 3000 fall into blocks 0 to 2, so these inserts also fill gaps and reach
      // blocks that don't exist yet.
      const int64_t record = 1 + pick(3000);
      if (expected.contains(record)) continue;
      ASSERT_TRUE(file->InsertRecordWithId(record, bytes.data(), length)) << step;
      expected[record] = bytes;
    } else if (action < 75) {
      const int64_t record = anyRecord();
      ASSERT_TRUE(file->UpdateRecord(record, bytes.data(), length)) << step;
      expected[record] = bytes;
    } else if (action < 95) {
      const int64_t record = anyRecord();
      ASSERT_TRUE(file->DeleteRecord(record)) << step;
      expected.erase(record);
    } else if (action < 98) {
      // The new object is constructed while the old one still exists, but it is opened on the next
      // line, after the assignment has destroyed the old one.
      file = std::make_unique<Table>(path);
      ASSERT_TRUE(file->Open(VFileNG64::kWrite)) << step;
      ASSERT_EQ(FirstDifference(Contents(*file), expected), "same") << step;
    } else if (action < 99) {
      // Compaction with false keeps the record numbers, so the map needs no change.
      ASSERT_TRUE(file->CompactFile(false)) << step;
    } else {
      // Only some table classes have this switch, so the step does nothing for the others. Called
      // without an argument it returns the current state, and the inner call feeds the opposite
      // back in.
      if constexpr (requires { file->SuspendHeaderUpdates(); }) {
        file->SuspendHeaderUpdates(!file->SuspendHeaderUpdates());
      }
    }
    // Comparing the count after nearly every step pins a drift to the step that caused it, without
    // the cost of reading all the records each time.
    ASSERT_EQ(file->GetRecordCount(), static_cast<int64_t>(expected.size())) << step;
  }
  // The run may end with header updates suspended, so they are turned on again before the table is
  // closed and read anew.
  if constexpr (requires { file->SuspendHeaderUpdates(); }) {
    ASSERT_TRUE(file->SuspendHeaderUpdates(false));
  }
  ASSERT_EQ(FirstDifference(Contents(*file), expected), "same");
  // Destroys the table first, so that the final comparison reads what was left on disk.
  file.reset();
  Table reopened(path);
  ASSERT_TRUE(reopened.Open(VFileNG64::kRead));
  EXPECT_EQ(FirstDifference(Contents(reopened), expected), "same");
}

TEST(TableDataFile, LongRandomRunAgreesWithAMap) { RunAgainstMap<VFileNG64>(false, 11); }
TEST(TableDataFile, LongRandomRunWithBigObjectIdsAgreesWithAMap) {
  RunAgainstMap<VFileNG64>(true, 12);
}
TEST(NarrowTableDataFile, LongRandomRunAgreesWithAMap) { RunAgainstMap<VFileNG>(false, 13); }
TEST(InlineTableDataFile, LongRandomRunAgreesWithAMap) { RunAgainstMap<VFileNGInline>(false, 14); }

// Ten hinted slots take numbers 1 to 10, so the next is 11. Such a slot exists and reads as an
// empty record, yet the index doesn't call it live, so a walk over live records passes it by.
TEST(InlineTableDataFile, HintedSlotsAreEmptyRecords) {
  TempFolder folder;
  VFileNGInline file(folder / u"t.ndt");
  ASSERT_TRUE(file.Create(VFileNG64::kWrite, false, 5, false, 10));
  EXPECT_EQ(file.GetNextRecordNumber(), 11);
  EXPECT_TRUE(file.RecordExists(5));
  EXPECT_FALSE(file.GetOIDIndex().IsLiveRecord(5));
  int32_t length = -5;
  char buffer[8];
  EXPECT_TRUE(file.ReadRecord(5, buffer, sizeof buffer, &length));
  EXPECT_EQ(length, 0);

  ASSERT_TRUE(file.UpdateRecord(3, "abc", 3));
  EXPECT_EQ(Read(file, 3), "abc");
  // Deleting doesn't turn record 3 back into a hinted slot: afterwards it no longer exists. A
  // second delete still succeeds.
  EXPECT_TRUE(file.DeleteRecord(3));
  EXPECT_TRUE(file.DeleteRecord(3));
  EXPECT_FALSE(file.RecordExists(3));
  // One byte over the longest length allowed. The refused insert must not use up a number, so the
  // next one stays 11.
  const std::string tooLong(VFileNGIndexInline::kLongestRecord + 1, 'x');
  int32_t record = 0;
  EXPECT_FALSE(file.InsertRecord(tooLong.data(), static_cast<int32_t>(tooLong.size()), &record));
  EXPECT_EQ(file.GetNextRecordNumber(), 11);
}

TEST(InlineTableDataFile, ADeletedRecordStaysDeletedAfterReopening) {
  TempFolder folder;
  const String path = folder / u"t.ndt";
  {
    VFileNGInline file(path);
    ASSERT_TRUE(file.Create(VFileNG64::kWrite, false, 5, false, 0));
    int32_t record = 0;
    for (const char* text : {"one", "two", "three"}) {
      ASSERT_TRUE(file.InsertRecord(text, static_cast<int32_t>(std::strlen(text)), &record));
    }
    ASSERT_TRUE(file.DeleteRecord(2));
  }
  VFileNGInline file(path);
  ASSERT_TRUE(file.Open(VFileNG64::kWrite));
  EXPECT_EQ(Contents(file), (std::map<int64_t, std::string>{{1, "one"}, {3, "three"}}));
  EXPECT_EQ(file.GetRecordCount(), 2);
  int32_t record = 0;
  ASSERT_TRUE(file.InsertRecord("four", 4, &record));  // reuses the freed block
  // Even with its old space in use again, number 2 must stay unreadable and not show the bytes of
  // the new record.
  EXPECT_EQ(Read(file, 2), "<unreadable>");
  EXPECT_EQ(Read(file, record), "four");
}

// An index whose maximum lies beyond its entries is damage, not a call for gigabytes of entries.
TEST(InlineTableDataFile, AMaximumBeyondTheEntriesIsRefused) {
  TempFolder folder;
  const String path = folder / u"t.ndt";
  {
    VFileNGInline file(path);
    ASSERT_TRUE(file.Create(VFileNG64::kWrite, false, 5, false, 0));
    int32_t record = 0;
    ASSERT_TRUE(file.InsertRecord("abc", 3, &record));
  }
  std::string bytes;
  ASSERT_TRUE(FileSystemUtil::ReadWholeFile(path, &bytes));
  int64_t userHeader = 0;
  // The position of the user header is the last field of the 40-byte data header, at 16 + 2 * 8 =
  // 32. It is copied out because the string's bytes need not be aligned for a 64-bit read.
  std::memcpy(&userHeader, bytes.data() + 32, sizeof userHeader);
  // The inline index lies in the user header. Past the 4-byte length and two 32-bit words of the
  // index comes its maximum.
  const int64_t maximum = userHeader + 4 + 8;
  // The value 1 is the true maximum and must still open, which shows that the offset is right. The
  // value 2 is one past the single entry, and the last one would ask for about two billion
  // entries.
  for (const int32_t value : {1, 2, 0x7FFFFF00}) {
    std::memcpy(bytes.data() + maximum, &value, sizeof value);
    ASSERT_TRUE(FileSystemUtil::WriteWholeFile(path, bytes));
    VFileNGInline file(path);
    EXPECT_EQ(file.Open(VFileNG64::kWrite), value == 1) << value;
    if (value != 1) {
      EXPECT_EQ(file.GetLastError(), kFileDamaged);
    }
  }
}

// Truncating removes all records but not the memory of their numbers: after record 500 the next is
// 501, so no old number comes back for a new record.
TEST(InlineTableDataFile, TruncatingKeepsTheNumbering) {
  TempFolder folder;
  VFileNGInline file(folder / u"t.ndt");
  ASSERT_TRUE(file.Create(VFileNG64::kWrite, false, 5, false, 0));
  ASSERT_TRUE(file.InsertRecordWithId(500, "x", 1));
  file.Close();
  ASSERT_TRUE(file.Open(VFileNG64::kWrite));
  ASSERT_TRUE(file.Truncate());
  EXPECT_EQ(file.GetNextRecordNumber(), 501);
  EXPECT_EQ(file.GetRecordCount(), 0);
}

TEST(InlineTableDataFile, AStreamTakesInsertsAndUpdatesButNoDeletes) {
  const auto stream = CreateObject<IStream>(kMemoryBlobStreamClass);
  ASSERT_TRUE(stream);
  VFileNGInline file(stream);
  ASSERT_TRUE(file.Create(VFileNG64::kWrite, false, 5, false, 0));
  // IsOpen stays false on a stream even though inserts, updates and reads work, so it can't serve
  // as a test for whether such a table is usable.
  EXPECT_FALSE(file.IsOpen());
  int32_t record = 0;
  ASSERT_TRUE(file.InsertRecord("abc", 3, &record));
  ASSERT_TRUE(file.UpdateRecord(record, "abcdef", 6));
  EXPECT_EQ(Read(file, record), "abcdef");
  EXPECT_FALSE(file.DeleteRecord(record));
  EXPECT_EQ(file.GetLastError(), kFileNotOpen);

  // The first table object is still alive here, so its changes must already be in the stream
  // without a close.
  VFileNGInline again(stream);
  ASSERT_TRUE(again.Open(VFileNG64::kRead));
  EXPECT_EQ(Read(again, record), "abcdef");
}

/// Changes a table while its n-th write fails, for every n, and checks what reopening finds.
template <class Table>
void RunWithFailingWrites(bool bigObjectIds) {
  using RecordNumber = std::conditional_t<std::is_same_v<Table, VFileNG64>, int64_t, int32_t>;
  // A torn write gets half of its bytes into the file.
  for (const bool torn : {false, true}) {
    // Each round builds a fresh table and lets a later write fail. The loop has no fixed end: it
    // stops after the first round in which n exceeds the number of writes, and that round checks
    // the run without a failure.
    for (int64_t n = 1;; ++n) {
      TempFolder folder;
      const String path = folder / u"t.ndt";
      std::map<int64_t, std::string> before;
      {
        Table file(path);
        ASSERT_TRUE(file.Create(VFileNG64::kWrite, false, 5, true, bigObjectIds));
        RecordNumber record = 0;
        for (int i = 1; i <= 12; ++i) {
          ASSERT_TRUE(file.InsertRecord(Text(i, 10 * i).data(), 10 * i, &record));
          before[record] = Text(i, 10 * i);
        }
        ASSERT_TRUE(file.DeleteRecord(3));
        before.erase(3);
        // Record 5000 goes into block 4 of the index, far from block 0, which leaves room for new
        // blocks in between later on.
        ASSERT_TRUE(file.InsertRecordWithId(5000, "far", 3));
        before[5000] = "far";
      }
      // What each operation does if it succeeds.
      std::map<int64_t, std::string> after = before;
      // Holds every record that an operation touched, with its result. A record missing from it
      // was left alone and must come through unchanged.
      std::map<int64_t, bool> succeeded;
      bool struck = false;
      {
        Table file(path);
        ASSERT_TRUE(file.Open(VFileNG64::kWrite));
        // The fault starts after the table is opened, so the writes of the setup don't count. It
        // is declared after the table and so destroyed before it, which lifts the fault before the
        // table closes.
        const FileFault fault({.nth = n, .torn = torn});
        RecordNumber record = 0;
        // Record 5000 is the last block, so it grows in place.
        succeeded[5000] = file.UpdateRecord(5000, Text(50, 70).data(), 70);
        // The expected content is entered whether or not the call succeeded; the checks below
        // consult the result first.
        after[5000] = Text(50, 70);
        // The highest number is 5000, so this insert gets 5001. The number is written out because
        // a failed call need not have set the variable.
        succeeded[5001] = file.InsertRecord(Text(13, 25).data(), 25, &record);
        after[5001] = Text(13, 25);
        succeeded[2] = file.UpdateRecord(2, Text(99, 200).data(), 200);
        after[2] = Text(99, 200);
        // Shrinks record 5 from 50 bytes to 10, so this exercises an update with space to free,
        // where the one before outgrew its block.
        succeeded[5] = file.UpdateRecord(5, Text(98, 10).data(), 10);
        after[5] = Text(98, 10);
        succeeded[7] = file.DeleteRecord(7);
        after.erase(7);
        succeeded[14] = file.InsertRecordWithId(14, Text(14, 30).data(), 30);
        after[14] = Text(14, 30);
        // Block 0 moves the block of record 3000 up.
        succeeded[3000] = file.InsertRecordWithId(3000, Text(30, 40).data(), 40);
        after[3000] = Text(30, 40);
        // Record 2000 belongs to block 1, between blocks 0 and 2, so the blocks stored behind it
        // have to make room once more.
        succeeded[2000] = file.InsertRecordWithId(2000, Text(20, 40).data(), 40);
        after[2000] = Text(20, 40);
        // Freeing record 5000 frees no more than its block, however its growth ended.
        succeeded[5000] = file.DeleteRecord(5000) && succeeded[5000];
        after.erase(5000);
        // Here the number isn't known beforehand, so the entry is made only on success. If 5001
        // failed above and is given out now, this replaces the earlier failure.
        if (file.InsertRecord(Text(52, 60).data(), 60, &record)) {
          succeeded[record] = true;
          after[record] = Text(52, 60);
        }
        struck = fault.HasStruck();
      }
      Table file(path);
      // The table must open whichever write failed, even when half of the bytes got into the file.
      ASSERT_TRUE(file.Open(VFileNG64::kRead)) << n << " " << torn;
      const auto contents = Contents(file);
      for (const auto& [record, bytes] : before) {
        if (succeeded.contains(record)) continue;
        ASSERT_TRUE(contents.contains(record)) << n << " lost " << record;
        EXPECT_EQ(contents.at(record), bytes) << n << " changed " << record;
      }
      for (const auto& [record, ok] : succeeded) {
        // After a failed change to an existing record, its content isn't compared, since the old
        // state, the new one or something in between may remain.
        if (!ok) {
          // A new number that failed holds nothing or its record, never another one's bytes.
          if (!before.contains(record) && after.contains(record) && contents.contains(record)) {
            EXPECT_EQ(contents.at(record), after.at(record))
                << n << " " << torn << " failed " << record;
          }
          continue;
        }
        // Covers deletes as well as writes: a record that was deleted successfully is absent from
        // the expected map and so must be absent from the file.
        EXPECT_EQ(contents.contains(record), after.contains(record)) << n << " record " << record;
        if (after.contains(record) && contents.contains(record)) {
          EXPECT_EQ(contents.at(record), after.at(record)) << n << " record " << record;
        }
      }
      if (!struck) break;
    }
  }
}

TEST(TableDataFile, AFailingWriteLosesNoRecordThatItDidNotTouch) {
  RunWithFailingWrites<VFileNG64>(false);
  RunWithFailingWrites<VFileNG64>(true);
}
TEST(InlineTableDataFile, AFailingWriteLosesNoRecordThatItDidNotTouch) {
  RunWithFailingWrites<VFileNGInline>(false);
}

// Compaction and user-header writes, with the n-th write, flush or rename failing: the table still
// holds every record and its user header, whether the call succeeded or not.
TEST(TableDataFile, AFailingCompactionOrUserHeaderWriteKeepsTheTable) {
  for (int64_t n = 1;; ++n) {
    TempFolder folder;
    const String path = folder / u"t.ndt";
    std::map<int64_t, std::string> expected;
    {
      VFileNG64 file(path);
      ASSERT_TRUE(file.Create(VFileNG64::kWrite, false));
      int64_t record = 0;
      for (int i = 1; i <= 20; ++i) {
        ASSERT_TRUE(file.InsertRecord(Text(i, 7 * i).data(), 7 * i, &record));
        // Every third record is deleted, which leaves 14 of 20 and gives the compaction free space
        // to remove.
        if (i % 3 == 0) {
          ASSERT_TRUE(file.DeleteRecord(record));
        } else {
          expected[record] = Text(i, 7 * i);
        }
      }
      ASSERT_TRUE(file.WriteUserHeader("header", 6));
    }
    bool struck = false;
    bool wroteHeader = false;
    {
      VFileNG64 file(path);
      ASSERT_TRUE(file.Open(VFileNG64::kWrite));
      // Writes, flushes and renames are counted together, so n steps through each point at which
      // compaction or the header write can break off.
      const FileFault fault(
          {.nth = n, .operations = FileFault::kWrite | FileFault::kFlush | FileFault::kRename});
      const bool compacted = file.CompactFile(false);
      // Runs even when the compaction has failed, so it also shows that the table can still be
      // written to afterwards.
      wroteHeader = file.WriteUserHeader("a longer header", 15);
      struck = fault.HasStruck();
      if (!struck) {
        EXPECT_TRUE(compacted && wroteHeader);
      }
    }
    VFileNG64 file(path);
    ASSERT_TRUE(file.Open(VFileNG64::kRead)) << n;
    EXPECT_EQ(FirstDifference(Contents(file), expected), "same") << n;
    std::string header(file.GetUserHeaderLength(), '\0');
    ASSERT_TRUE(file.ReadUserHeader(header.data(), static_cast<int32_t>(header.size()))) << n;
    if (wroteHeader) {
      EXPECT_EQ(header, "a longer header") << n;
    } else {
      // After a failed call either header is acceptable, but it must be complete: a mix of the two
      // or a cut-off text fails here.
      EXPECT_TRUE(header == "header" || header == "a longer header") << n << " " << header;
    }
    if (!struck) break;
  }
}

TEST(TableDataFile, EveryFailedWriteOfAnInsertIsReported) {
  for (const bool suspended : {false, true}) {
    for (int64_t n = 1;; ++n) {
      TempFolder folder;
      VFileNG64 file(folder / u"t.ndt");
      ASSERT_TRUE(file.Create(VFileNG64::kWrite, false));
      int64_t record = 0;
      ASSERT_TRUE(file.InsertRecord("first", 5, &record));
      // With header updates suspended an insert may make fewer writes, so both modes are run
      // through all their failures.
      file.SuspendHeaderUpdates(suspended);
      const FileFault fault({.nth = n});
      const bool inserted = file.InsertRecord("second", 6, &record);
      if (!fault.HasStruck()) {
        EXPECT_TRUE(inserted);
        // The fault fails to strike once n is one more than the number of writes, so n > 2 means
        // that the insert made at least two.
        EXPECT_GT(n, 2);  // the block and the index entry at least
        break;
      }
      EXPECT_FALSE(inserted) << n;
      EXPECT_EQ(file.GetLastError(), kFileDiskFull) << n;
    }
  }
}

// VFileNG keeps to the 32-bit layout: even with the last argument set, it creates version 3 and
// not version 4. Record numbers end at INT32_MAX, and version 4 files are refused.
TEST(NarrowTableDataFile, KeepsToThirtyTwoBits) {
  TempFolder folder;
  const String path = folder / u"t.ndt";
  VFileNG file(path);
  ASSERT_TRUE(file.Create(VFileNG::kWrite, false, 5, false, true));
  EXPECT_EQ(FileBytes(path), DataHeader(3, 0, 0, 0, 40));
  int32_t record = 0;
  ASSERT_TRUE(file.InsertRecord("abc", 3, &record));
  EXPECT_EQ(record, 1);
  // Record 5000 would lie in block 4, which doesn't exist. That counts as deleted and sets no
  // error.
  EXPECT_TRUE(file.IsRecordDeleted(5000));  // its block is absent
  EXPECT_EQ(file.GetLastError(), kFileOk);

  const int64_t reserved = file.AllocateReservedRecordNumber();
  // Unlike VFileNG64, this class doesn't turn an update of a reserved number into an insert. The
  // number has to be filled with InsertRecordWithId, which also ends the reservation.
  EXPECT_FALSE(file.UpdateRecord(reserved, "x", 1));
  EXPECT_EQ(file.GetLastError(), kFileFailed);
  EXPECT_TRUE(file.InsertRecordWithId(reserved, "x", 1));
  EXPECT_FALSE(file.IsReservedRecordNumber(reserved));

  // Taking the highest number leaves no next one. The insert that follows must be refused before
  // it writes anything, so the data file is compared byte for byte.
  ASSERT_TRUE(file.InsertRecordWithId(INT32_MAX, "top", 3));
  const std::string before = FileBytes(path);
  EXPECT_FALSE(file.InsertRecord("more", 4, &record));
  EXPECT_EQ(FileBytes(path), before);
  file.Close(false);

  PutFileBytes(path, WithWord(before, 0, uint32_t{4}));
  EXPECT_FALSE(file.Open(VFileNG::kRead));
  EXPECT_EQ(file.GetLastError(), kFileFailed);
}

TEST(NarrowTableDataFile, CompactsAnOddVersionEvenWithoutFreeSpace) {
  TempFolder folder;
  const String path = folder / u"t.ndt";
  {
    VFileNG file(path);
    ASSERT_TRUE(file.Create(VFileNG::kWrite, false, 5, false));
    int32_t record = 0;
    ASSERT_TRUE(file.InsertRecord("abc", 3, &record));
  }
  // Version 9996 can be opened but isn't what compaction writes. The table has no free space, so
  // the odd version alone must be reason enough to rewrite it as version 3.
  PutFileBytes(path, WithWord(FileBytes(path), 0, uint32_t{9996}));
  VFileNG file(path);
  ASSERT_TRUE(file.Open(VFileNG::kWrite));
  ASSERT_TRUE(file.CompactFile(false));
  EXPECT_EQ(file.GetHeader().version, 3u);
  EXPECT_EQ(Read(file, 1), "abc");
}

// In the longer names the character before the last dot becomes x, while a name with a one-letter
// stem has the last letter of its extension replaced. The case of the other letters stays. The
// side file instead keeps folder and stem and swaps the whole extension.
TEST(TableFileNames, IndexAndSideFileFollowTheDataFile) {
  EXPECT_EQ(MakeIndexFileName(u"t.ADF"), u"t.ADx");
  EXPECT_EQ(MakeIndexFileName(u"tbl.adf"), u"tbx.adf");
  EXPECT_EQ(MakeIndexFileName(u"a.part.adf"), u"a.parx.adf");
  EXPECT_EQ(VFileNGFreeList::PathFor(u"/d/a00000009.xyz"), u"/d/a00000009.freelist");
}

}  // namespace
}  // namespace morvath
