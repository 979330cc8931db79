// A shapefile's main file, index, attribute table and bin index, changed and read back together.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/idsets/rec_num_set.h"
#include "morvath/formats/dbase/dbase_table.h"
#include "morvath/formats/shapefile/bin_index.h"
#include "morvath/formats/shapefile/bin_index_builder.h"
#include "morvath/formats/shapefile/shape_file.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/platform/framework/bytes/byte_reader.h"
#include "morvath/platform/framework/bytes/byte_writer.h"
#include "morvath/platform/framework/text/format.h"
#include "support/dbase_tables.h"
#include "support/temp_folder.h"

namespace morvath {
namespace {

constexpr int32_t kMultipoint = 8;
constexpr int32_t kRoads = 600;

/// What a road should read back as.
struct Road {
  // Empty once the road is deleted.
  std::string shape;
  String name;
  int32_t lanes = 0;
  String built;  ///< YYYYMMDD
};

/// A multipoint of `points` points from (x, y) on, its bounding box first as the format has it.
std::string Multipoint(double x, double y, int points) {
  ByteWriter out;
  out.Write<int32_t>(kMultipoint);
  // Three points from (2, 4) give the box 2, 4, 4, 5, because x grows by 1 and y by 0.5 from point
  // to point.
  out.WriteArray(std::array{x, y, x + points - 1, y + (points - 1) / 2.0});
  out.Write<int32_t>(points);
  for (int i = 0; i < points; ++i) out.WriteArray(std::array{x + i, y + i / 2.0});
  return {out.Bytes().begin(), out.Bytes().end()};
}

// The type comes first and is read only to step over it. The shape must not be empty, so deleted
// roads have to be gone from the list before this is used.
WKSEnvelope BoxOf(std::string_view shape) {
  ByteReader in(std::span(reinterpret_cast<const uint8_t*>(shape.data()), shape.size()));
  in.Read<int32_t>();
  WKSEnvelope box;
  box.XMin = in.Read<double>();
  box.YMin = in.Read<double>();
  box.XMax = in.Read<double>();
  box.YMax = in.Read<double>();
  return box;
}

int32_t BigEndianAt(const std::string& bytes, size_t offset) {
  ByteReader in(std::span(reinterpret_cast<const uint8_t*>(bytes.data()) + offset, 4));
  return in.ReadBigEndian<int32_t>();
}

class ShapefileFamily : public testing::Test {
 protected:
  // Fills roads_ with what the files should hold while it writes them. Both files get the same
  // changes at the same index, so that record i of the shapes and row i of the table stay one
  // road.
  void WriteRoads(const char16_t* nameStem) {
    ShpFile shapes(folder_ / u"roads.shp");
    DBase table(folder_ / u"roads.dbf");
    ASSERT_TRUE(shapes.Create(kMultipoint, nullptr) && table.Create());
    // Field widths count bytes. The longest name, such as "Straße 😀 598 Ost", takes 20 bytes in
    // UTF-8 and fits in 24.
    ASSERT_TRUE(table.AddColumn(u"NAME", DBase::kText, 24, 0) &&
                table.AddColumn(u"LANES", DBase::kNumeric, 3, 0) &&
                table.AddColumn(u"WIDTH", DBase::kNumeric, 6, 2) && table.Open(false, false));

    std::mt19937 random(7);
    for (int32_t i = 0; i < kRoads; ++i) {
      Road road{Multipoint(random() % 1000, random() % 500, 1 + i % 3),
                Format(u"%s %d", nameStem, i), i % 5};
      ASSERT_TRUE(shapes.InsertRecord(road.shape.data(), std::ssize(road.shape)));
      ASSERT_TRUE(table.AddRecord() && table.SetFieldString(0, road.name) &&
                  table.SetFieldInteger(1, road.lanes) && table.SetFieldDouble(2, i * 0.25));
      roads_.push_back(road);
    }

    // Rewrites at another length, and deletions, in both files.
    for (int32_t i = 0; i < kRoads; ++i) {
      Road& road = roads_[i];
      // Four points are more than the one to three written at first, so the new shape outgrows its
      // old place. This test goes first: road 31 meets both conditions and is rewritten, not
      // deleted.
      if (i % 7 == 3) {
        road.shape = Multipoint(i, i / 2.0, 4);
        road.name += u" Ost";
        ASSERT_TRUE(shapes.WriteRecord(i, road.shape.data(), std::ssize(road.shape)));
        ASSERT_TRUE(table.MoveTo(i) && table.SetFieldString(0, road.name));
      } else if (i % 5 == 1) {
        ASSERT_TRUE(shapes.DeleteRecord(i) && table.DeleteRecord(i));
        road.shape.clear();
      }
    }
    // The commit drops the deleted records, so the expected list has to shrink the same way for
    // the indexes to match again. Of 600 roads 103 are deleted and 497 stay.
    std::erase_if(roads_, [](const Road& road) { return road.shape.empty(); });
    ASSERT_TRUE(shapes.CommitChanges() && table.CommitChanges());
    ASSERT_EQ(shapes.GetNumRecs(), std::ssize(roads_));
    ASSERT_EQ(table.GetRecordCount(), std::ssize(roads_));

    // A column comes and another goes. Both leave the table open for writing.
    ASSERT_TRUE(table.AddColumn(u"BUILT", DBase::kDate, 8, 0) && table.DropColumn(u"WIDTH"));
    // Asked for by name, because dropping WIDTH moved the new column from the fourth place to the
    // third.
    const int32_t built = table.GetFieldNumber(u"BUILT");
    for (int32_t i = 0; i < std::ssize(roads_); ++i) {
      // The table is given the date with dashes but holds eight digits, so the expected value is
      // written without them.
      roads_[i].built = Format(u"199901%02d", 1 + i % 28);
      ASSERT_TRUE(table.MoveTo(i) &&
                  table.SetFieldString(built, Format(u"1999-01-%02d", 1 + i % 28)));
    }
    ASSERT_TRUE(shapes.Close() && table.Close());
  }

  std::vector<Road> ReadRoads() {
    ShpFile shapes(folder_ / u"roads.shp");
    DBase table(folder_ / u"roads.dbf");
    EXPECT_TRUE(shapes.Open(true, true) && table.Open(true, true));
    EXPECT_EQ(shapes.GetNumRecs(), table.GetRecordCount());
    // NAME, LANES and BUILT; fields 0, 1 and 2 are read below in that order.
    EXPECT_EQ(table.GetFieldCount(), 3);
    std::vector<Road> roads;
    for (int32_t i = 0, length; i < shapes.GetNumRecs(); ++i) {
      const uint8_t* shape = shapes.ReadRecord(i, &length);
      EXPECT_TRUE(shape && table.MoveTo(i) && !table.IsRecordDeleted(i)) << i;
      // The expectation above doesn't stop the loop, and the string below needs a real pointer.
      if (!shape) break;
      const auto date = table.GetFieldDate(2);
      roads.push_back({std::string(shape, shape + length), table.GetFieldString(0),
                       table.GetFieldInteger(1),
                       String(TextView(std::u16string_view(date.data(), date.size())))});
    }
    return roads;
  }

  /// Every road whose box meets a query is among the candidates that the bin index gives.
  void SearchTheBins() {
    // Starts from the first road, so roads_ must not be empty.
    WKSEnvelope extent = BoxOf(roads_[0].shape);
    for (const Road& road : roads_) extent.Union(BoxOf(road.shape));
    const String path = folder_ / u"roads.sbn";
    BinIndexBuilder builder;
    ASSERT_TRUE(builder.Create(path, std::ssize(roads_), MakeEnvelope(extent)));
    for (int32_t i = 0; i < std::ssize(roads_); ++i) {
      // Feature numbers start at 1, so road i goes in as i + 1 and is looked up under that number
      // below.
      ASSERT_TRUE(builder.AddFeature(i + 1, MakeEnvelope(BoxOf(roads_[i].shape))));
    }
    // The index must be finished before it is opened for searching.
    ASSERT_TRUE(builder.Finish());

    BinIndex index(path);
    std::mt19937 random(3);
    for (int round = 0; round < 200; ++round) {
      // Some queries start beyond the last road, and a width or height can be 0, which makes the
      // query a line or a point.
      const double x = random() % 1100, y = random() % 550;
      const WKSEnvelope query{x, y, x + random() % 60, y + random() % 30};
      RecNumSet candidates;
      ASSERT_GE(index.Search(MakeEnvelope(query), candidates), 0);
      for (int32_t i = 0; i < std::ssize(roads_); ++i) {
        // Only a missing road is an error. The index may give more candidates than the query
        // really meets.
        if (query.Intersects(BoxOf(roads_[i].shape))) {
          ASSERT_TRUE(candidates.IsMember(i + 1)) << i;
        }
      }
    }
  }

  FreshSettings settings_;
  TempFolder folder_;
  std::vector<Road> roads_;
};

TEST_F(ShapefileFamily, SurvivesChangesCompactionAndAReopenInEachCodePage) {
  const struct {
    const char16_t* setting;
    const char* encoding;
    const char16_t* nameStem;
  } cases[] = {
      {u"UTF-8", "utf-8", u"Straße 😀"},
      {u"ANSI 1251", "cp1251", u"Улица"},
      {u"OEM 437", "cp437", u"Straße"},
  };
  for (const auto& [setting, encoding, nameStem] : cases) {
    // One fixture serves all three code pages, so the roads of the case before must go.
    roads_.clear();
    {
      // The setting lives only while the files are written. Reading them back must find the
      // encoding without it.
      const DefaultCodePage codePage(setting);
      ASSERT_NO_FATAL_FAILURE(WriteRoads(nameStem));
    }

    const std::vector<Road> read = ReadRoads();
    ASSERT_EQ(read.size(), roads_.size()) << encoding;
    for (size_t i = 0; i < read.size(); ++i) {
      EXPECT_EQ(read[i].shape, roads_[i].shape) << i;
      EXPECT_EQ(read[i].name, roads_[i].name) << i;
      EXPECT_EQ(read[i].lanes, roads_[i].lanes) << i;
      EXPECT_EQ(read[i].built, roads_[i].built) << i;
    }

    // The file-length fields count every byte, for readers that trust them.
    const std::string shp = FileBytes(folder_ / u"roads.shp");
    const std::string shx = FileBytes(folder_ / u"roads.shx");
    // The header gives the length in 16-bit words at byte 24.
    EXPECT_EQ(BigEndianAt(shp, 24) * 2, std::ssize(shp));
    EXPECT_EQ(BigEndianAt(shx, 24) * 2, 100 + 8 * std::ssize(roads_));
    // An index entry has 8 bytes, the offset and then the length. With 497 roads the last length
    // is at 100 + 8 * 496 + 4 = 4072.
    EXPECT_EQ(BigEndianAt(shx, 100 + 8 * (std::ssize(roads_) - 1) + 4) * 2,
              std::ssize(roads_.back().shape));

    std::vector<String> names;
    for (const Road& road : roads_) names.push_back(road.name);
    EXPECT_EQ(
        ReadWithDbfread(folder_ / u"roads.dbf", encoding, "'|'.join(r['NAME'] for r in records)"),
        ToUtf8(Join(names, u"|")))
        << encoding;
    // Record 1 was given day 1 + 1 % 28, hence 1999-01-02.
    EXPECT_EQ(ReadWithDbfread(folder_ / u"roads.dbf", encoding,
                              "list(records[1].keys()), records[1]['LANES'], records[1]['BUILT']"),
              "['NAME', 'LANES', 'BUILT'] " + std::to_string(roads_[1].lanes) + " 1999-01-02");

    ASSERT_NO_FATAL_FAILURE(SearchTheBins());
    // The next case starts with an empty folder. Removing a file that isn't there returns false
    // and does no harm.
    for (const TextView extension : {u"shp", u"shx", u"dbf", u"cpg", u"sbn", u"sbx"}) {
      std::filesystem::remove(ToUtf8(folder_ / (u"roads." + extension)));
    }
  }
}

}  // namespace
}  // namespace morvath
