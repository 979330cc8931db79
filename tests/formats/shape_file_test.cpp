/*
 * Writes shapefiles and fixed-length record files into a temporary folder and compares them byte
 * by byte or record by record with what they should hold. ShpFile keeps a main file and an index
 * in step; a deleted record reads as empty until a commit or close compacts the file and renumbers
 * the rest. Injected file faults check that a failed change leaves whole records behind. The last
 * two tests use VFile directly, whose records share one length.
 */
#include "morvath/formats/shapefile/shape_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "morvath/platform/framework/bytes/byte_writer.h"
#include "morvath/platform/os/file_fault.h"
#include "support/kept_copies.h"
#include "support/temp_folder.h"

namespace morvath {
namespace {

using testing::ElementsAre;
using Records = std::vector<std::string>;

std::string BigEndian(std::initializer_list<int32_t> numbers) {
  ByteWriter out;
  for (const int32_t number : numbers) out.WriteBigEndian<int32_t>(number);
  return {out.Bytes().begin(), out.Bytes().end()};
}

bool Write(ShpFile& file, int32_t record, const std::string& bytes) {
  return file.WriteRecord(record, bytes.data(), static_cast<int32_t>(bytes.size()));
}

/// A deleted or unreadable record is empty.
Records ReadAll(ShpFile& file) {
  Records records;
  for (int32_t i = 0, length; i < file.GetNumRecs(); ++i) {
    // The length has to be set even for a record without bytes, since the string is built from
    // both values.
    const uint8_t* bytes = file.ReadRecord(i, &length);
    records.emplace_back(bytes, bytes + length);
  }
  return records;
}

// A file that doesn't open gives an empty list, the same as one without records, so a comparison
// with records also checks the opening.
Records ReadAll(TextView path, TextView indexPath = {}) {
  ShpFile file(path);
  file.SetShxPath(indexPath);
  return file.Open(true, true) ? ReadAll(file) : Records();
}

class Shapefile : public testing::Test {
 protected:
  void Create(const Records& records) {
    ShpFile file(path_);
    ASSERT_TRUE(file.Create(1, nullptr));
    // Writing at the index just past the last record appends it.
    for (const std::string& record : records) ASSERT_TRUE(Write(file, file.GetNumRecs(), record));
    ASSERT_TRUE(file.Close());
  }

  TempFolder folder_;
  // Built from folder_, which must therefore be declared first.
  const String path_ = folder_ / u"roads.shp";
};

TEST_F(Shapefile, MatchesTheWorkedExample) {
  const Records records = {std::string(20, 'a'), std::string(8, 'b')};
  Create(records);

  ByteWriter shapeHeader;
  shapeHeader.WriteArray(std::array{1000, 1});
  // The first four numbers are an extent whose maximum lies below its minimum, which is how a file
  // without a real extent is marked; the other four stay zero.
  shapeHeader.WriteArray(std::array<double, 8>{0, 0, -1, -1});
  const std::string tail(shapeHeader.Bytes().begin(), shapeHeader.Bytes().end());
  // Lengths count 16-bit words. The header takes 100 bytes and the records 8 + 20 and 8 + 8, which
  // makes 144 bytes or 72 words.
  EXPECT_EQ(FileBytes(path_), BigEndian({9994, 0, 0, 0, 0, 0, 72}) + tail + BigEndian({1, 10}) +
                                  records[0] + BigEndian({2, 4}) + records[1]);
  // The index has 100 + 2 * 8 bytes, or 58 words. Its entries give offset and length in words: the
  // first record starts at byte 100 (50), the second at byte 128 (64).
  EXPECT_EQ(FileBytes(folder_ / u"roads.shx"),
            BigEndian({9994, 0, 0, 0, 0, 0, 58}) + tail + BigEndian({50, 10, 64, 4}));
}

TEST_F(Shapefile, RandomChangesAgreeWithAList) {
  std::mt19937 random(1);
  Records model;
  ShpFile file(path_);
  ASSERT_TRUE(file.Create(5, nullptr));
  for (int step = 0; step < 600; ++step) {
    // The product binds before the sum, so a record has 4, 2004 or 4004 bytes, and rewrites both
    // grow and shrink records.
    const std::string bytes(4 + random() % 3 * 2000, static_cast<char>('a' + step % 26));
    const int32_t record = static_cast<int32_t>(random() % (model.size() + 1));
    if (step % 100 == 99) {
      ASSERT_TRUE(step % 200 == 99 ? file.CommitChanges() : file.Close() && file.Open(false, true));
      // Deleted records stay in the model as empty strings to keep the numbering. Committing and
      // closing both drop them from the file, so the model must drop them at the same step.
      std::erase(model, "");
      ASSERT_EQ(ReadAll(path_), model) << "for another reader";
    } else if (step % 3 == 0 || record == std::ssize(model)) {
      ASSERT_TRUE(file.InsertRecord(bytes.data(), static_cast<int32_t>(bytes.size())));
      model.push_back(bytes);
    } else if (step % 5 == 0) {
      ASSERT_TRUE(file.DeleteRecord(record));
      EXPECT_TRUE(file.IsRecordDeleted(record));
      model[record].clear();
    } else {
      // The record may be one deleted earlier, in which case writing brings it back under its old
      // number.
      ASSERT_TRUE(Write(file, record, bytes));
      model[record] = bytes;
    }
    if (step % 20 == 0) {
      ASSERT_EQ(ReadAll(file), model);
    }
  }
}

TEST_F(Shapefile, AFailedRewriteKeepsTheOldRecord) {
  // Each round builds the file anew and lets a later file operation fail. The loop ends with the
  // first round that finishes without the fault striking, so each point of failure has been tried.
  for (int n = 1;; ++n) {
    Create({"aaaa", "bbbb"});
    ShpFile file(path_);
    ASSERT_TRUE(file.Open(false, false));
    const FileFault fault({.nth = n, .torn = true});
    // Six bytes don't fit where four were, so the record can't simply be overwritten. Whatever
    // fails, a read must give the old or the new bytes, not a mixture.
    const bool written = Write(file, 0, "longer");
    EXPECT_THAT(ReadAll(file), ElementsAre(written ? "longer" : "aaaa", "bbbb")) << n;
    if (!fault.HasStruck()) break;
  }
}

TEST_F(Shapefile, AFailedCompactionIsReportedAndLeavesAWholeCopy) {
  for (int n = 1;; ++n) {
    Create({"aaaa", "bbbbbb", "cccc"});
    ShpFile file(path_);
    ASSERT_TRUE(file.Open(false, false) && file.DeleteRecord(0));
    const KeptCopies kept;
    const FileFault fault({.nth = n, .lasting = true, .torn = true});
    const bool closed = file.Close();
    EXPECT_EQ(closed, !fault.HasStruck()) << n;

    // If the compaction kept copies, the records are in them, main file first and index second;
    // otherwise the original is still good.
    Records left =
        kept.Paths().empty() ? ReadAll(path_) : ReadAll(kept.Paths()[0], kept.Paths()[1]);
    // An original that wasn't compacted still shows the deleted record as empty.
    std::erase(left, "");
    EXPECT_THAT(left, ElementsAre("bbbbbb", "cccc")) << n;
    if (!fault.HasStruck()) break;
  }
}

TEST_F(Shapefile, RefusesDamagedRecordsAndGrowthPastTwoGigabytes) {
  Create({"aaaa", "bbbb", "cccccc"});
  std::string bytes = FileBytes(path_);
  bytes[103] = 7;  // the first record's number, which other writers don't keep either
  // Cutting one byte makes the last record incomplete. It must read as empty while the two before
  // it stay readable.
  bytes.pop_back();
  PutFileBytes(path_, bytes);
  EXPECT_THAT(ReadAll(path_), ElementsAre("aaaa", "bbbb", ""));

  std::filesystem::resize_file(ToUtf8(path_), int64_t{1} << 31);
  ShpFile file(path_);
  ASSERT_TRUE(file.Open(false, false));
  // Even a record without bytes needs a header at the end, which would lie past the limit. The
  // longer rewrite is refused too and leaves "bbbb" in place.
  EXPECT_FALSE(file.InsertRecord(nullptr, 0));
  EXPECT_FALSE(Write(file, 1, "longer"));
  EXPECT_EQ(file.GetNumRecs(), 3);
  EXPECT_EQ(ReadAll(file)[1], "bbbb");
}

TEST_F(Shapefile, KeepsItsRangesAndProjectionAndGoesWithItsSiblings) {
  ShpFile file(path_);
  ASSERT_TRUE(file.Create(15, nullptr));
  ASSERT_TRUE(file.SetExtent({1, 2, 3, 4}, false) && file.SetProjectionString(u"A\nB", false));
  ASSERT_TRUE(file.Open(true, false));
  EXPECT_EQ(file.GetExtent().ymax, 4);
  EXPECT_EQ(file.GetMExtent().mmax, std::numeric_limits<double>::lowest());
  // Only the first line is returned, although the file itself keeps both.
  EXPECT_EQ(file.GetProjectionString(), u"A\n");
  // The file was opened read-only. Both calls must return false, while a commit with nothing to
  // write succeeds.
  EXPECT_FALSE(file.SetZExtent({0, 1}, true) || file.InsertRecord(nullptr, 0));
  EXPECT_TRUE(file.CommitChanges());
  EXPECT_EQ(FileBytes(folder_ / u"roads.prj"), "A\nB");

  ASSERT_TRUE(file.Create(0, nullptr) && file.SetShapeTypeOverride(u"polygon"));
  ASSERT_TRUE(file.Open(false, true));
  // The override is kept in the file: the type written as 0 reads as 5 after reopening.
  EXPECT_EQ(file.GetShapeType(), 5);
  EXPECT_TRUE(file.SetProjectionString(u"{B286C06B-0879-11D2-AACA-00C04FA33C20}", true));
  EXPECT_THAT(folder_.Names(), ElementsAre("roads.shp", "roads.shx"));

  // The sibling's extension is in capitals and must be found all the same.
  PutFileBytes(folder_ / u"roads.SBN", "");
  EXPECT_TRUE(file.DeleteFile());
  EXPECT_THAT(folder_.Names(), ElementsAre());

  // What is left of a shapefile whose main file is gone still goes with it.
  for (const TextView leftover : {u"roads.shx", u"roads.sbx", u"roads.prj"}) {
    PutFileBytes(folder_ / leftover, "x");
  }
  EXPECT_TRUE(file.DeleteFile());
  EXPECT_THAT(folder_.Names(), ElementsAre());
}

TEST_F(Shapefile, AnIndexKeptApartIsReadAndDeletedWithItsMainFile) {
  Create({"abcd", "ef"});
  std::filesystem::rename(ToUtf8(folder_ / u"roads.shx"), ToUtf8(folder_ / u"apart.idx"));
  // This file has the usual index name but isn't the index in use, so deleting the shapefile must
  // spare it.
  PutFileBytes(folder_ / u"roads.shx", "another file's");

  ShpFile file(path_);
  ASSERT_TRUE(file.SetShxPath(folder_ / u"apart.idx") && file.Open(false, false));
  EXPECT_EQ(ReadAll(file), Records({"abcd", "ef"}));
  EXPECT_TRUE(file.DeleteFile());
  EXPECT_THAT(folder_.Names(), ElementsAre("roads.shx"));
}

TEST_F(Shapefile, FixedRecordsBehindAPrefixCanBeChangedCopiedAndRenamed) {
  ByteWriter out;
  out.Fill(256, 'p');
  // Lengths are in words here too: 2 is a record of 4 bytes, and 54 is 108 bytes, the 100 of the
  // header plus two records, without the prefix.
  out.Write<VFile::HeaderRec>({.fileCode = 9993, .recordLength = 2, .fileLength = 54});
  out.WriteArray(std::string_view("aaaabbbb"));
  PutFileBytes(path_, std::string(out.Bytes().begin(), out.Bytes().end()));

  VFile file(path_);
  ASSERT_TRUE(file.Open(VFile::kReadWrite, VFile::kRandom, false));
  EXPECT_EQ(file.GetFileType(), VFile::kPrefixed);
  EXPECT_EQ(file.WriteNextRecord("cccc", 4), 2);
  // Two bytes aren't a whole record of four, so nothing is appended.
  EXPECT_EQ(file.WriteNextRecord("cc", 2), -1);
  ASSERT_TRUE(file.DeleteRecord(0) && file.RenameFile(folder_ / u"a.dat"));
  ASSERT_TRUE(file.CopyFile(folder_ / u"b.dat"));

  EXPECT_THAT(folder_.Names(), ElementsAre("a.dat", "b.dat"));
  const std::string bytes = FileBytes(folder_ / u"b.dat");
  EXPECT_EQ(bytes.substr(0, 256), std::string(256, 'p'));
  // The records start at 256 + 100. The deleted "aaaa" is gone from the copy, and the others have
  // moved up.
  EXPECT_EQ(bytes.substr(356), "bbbbcccc");

  // Records shorter than the deletion marker are read to the last.
  PutFileBytes(path_, BigEndian({9993, 0, 1, 0, 0, 0, 52}) + std::string(72, '\0') + "aabb");
  VFile narrow(path_);
  ASSERT_TRUE(narrow.Open(VFile::kReadOnly, VFile::kRandom, false));
  char last[2] = {};
  EXPECT_TRUE(narrow.ReadRecord(1, last, 2));
  EXPECT_EQ(std::string_view(last, 2), "bb");
}

TEST_F(Shapefile, AFixedRecordDeletedAndWrittenAgainHoldsTheNewBytes) {
  VFile file(path_);
  ASSERT_TRUE(file.Create(0, VFile::kReadWrite, false, VFile::kRandom, 4));
  ASSERT_EQ(file.WriteNextRecord("aaaaaaaa", 8), 0);
  ASSERT_EQ(file.WriteNextRecord("bbbbbbbb", 8), 1);
  // Writing must clear the deletion, or closing the file would drop the record; both records are
  // expected after Close.
  ASSERT_TRUE(file.DeleteRecord(0) && file.WriteRecord(0, "cccccccc", 8));
  char read[8] = {};
  EXPECT_TRUE(file.ReadRecord(0, read, 8));
  EXPECT_EQ(std::string_view(read, 8), "cccccccc");
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(FileBytes(path_).substr(100), "ccccccccbbbbbbbb");
}

}  // namespace
}  // namespace morvath
