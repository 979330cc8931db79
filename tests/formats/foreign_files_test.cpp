// Shapefiles and dBASE tables as other programs write them: each fixture is laid out byte by byte
// from the published layout of the formats, read, and written back through our own writer.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "morvath/formats/dbase/dbase_table.h"
#include "morvath/formats/shapefile/shape_file.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/geometry/point.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/bytes/byte_writer.h"
#include "support/temp_folder.h"

namespace morvath {
namespace {

using namespace std::string_literals;

// The width counts bytes in each record, so the field strings of a record passed to `Dbf` must add
// up to exactly the widths of its fields; nothing pads or cuts them.
struct DbfField {
  std::string name;
  char type;
  uint8_t width;
  uint8_t decimals = 0;
};

/// A dBASE table as the published layout has it. Each record is its field bytes, behind which the
/// live-record mark goes. A negative count is the number of records given.
std::string Dbf(const std::vector<DbfField>& fields, const std::vector<std::string>& records,
                uint8_t languageDriver = 0, int32_t count = -1) {
  // The length starts at 1 for the mark byte that stands ahead of the fields, so widths of 5, 6
  // and 1 make records of 13 bytes.
  uint16_t recordLength = 1;
  for (const DbfField& field : fields) recordLength += field.width;
  // This is a 32-byte file header, 32 bytes for each field and the closing '\r', which puts the
  // first record of a three-field table at offset 129.
  const uint16_t headerLength = 32 + 32 * fields.size() + 1;
  count = count < 0 ? static_cast<int32_t>(records.size()) : count;

  // Four bytes go first so that the record count lies at offset 4, where a test overwrites it in
  // place.
  std::string bytes = "\x03\x7A\x01\x02"s;
  // The count goes out low byte first, as do the two lengths after it. It need not match the
  // records that follow, which is how a test has a header claim more than the file holds.
  for (const int shift : {0, 8, 16, 24}) bytes += static_cast<char>(count >> shift);
  bytes += {static_cast<char>(headerLength), static_cast<char>(headerLength >> 8),
            static_cast<char>(recordLength), static_cast<char>(recordLength >> 8)};
  // Twelve bytes precede these, so 17 zeros bring the language driver to offset 29 and two more
  // zeros complete the 32 bytes. The s suffix matters: as a plain C string, the last literal would
  // end at its first zero and add nothing.
  bytes += std::string(17, '\0') + static_cast<char>(languageDriver) + "\0\0"s;
  for (const DbfField& field : fields) {
    std::string name = field.name;
    // The name takes exactly 11 bytes, padded with zeros or cut. With the type, 4 zeros, width,
    // decimals and 14 more zeros, that gives the 32 bytes of a descriptor.
    name.resize(11, '\0');
    bytes += name + field.type + std::string(4, '\0') + static_cast<char>(field.width) +
             static_cast<char>(field.decimals) + std::string(14, '\0');
  }
  bytes += '\r';
  for (const std::string& record : records) bytes += ' ' + record;
  return bytes + '\x1A';
}

std::string TextOf(const ByteWriter& out) { return {out.Bytes().begin(), out.Bytes().end()}; }

/// A shape record's content, in the little-endian layout of the format.
template <class... Values>
std::string Shape(int32_t type, const Values&... values) {
  // The C++ type of each argument decides its bytes: 1 is written as four, 1.0 as eight and 4.0f
  // as four, while an array is written as its elements in a row. So `Shape(1, 1.0, 2.0)` has 20
  // bytes, and a forgotten decimal point would shift everything behind it.
  ByteWriter out;
  out.Write<int32_t>(type);
  (out.Write<Values>(values), ...);
  return TextOf(out);
}

/// A shapefile and its index as the published layout has them.
struct ShpFixture {
  int32_t shapeType = 1;
  std::vector<std::string> records;
  // A header carries this box as given, not one worked out from the records. The order is xmin,
  // ymin, xmax, ymax, zmin, zmax, mmin, mmax.
  std::array<double, 8> box = {};  ///< X and Y, then the Z range and the M range
  int32_t firstNumber = 1;         ///< of the records in their headers
  int32_t unused = 0;              ///< in the second of the five unused numbers of each header
  std::optional<int32_t> indexLength = {};  ///< in words, in place of the true length

  // The two bodies are built first and side by side, because an index entry needs the size of the
  // main body before its record is added, and the headers need the final sizes.
  void WriteTo(TextView shp, TextView shx) const {
    ByteWriter main;
    ByteWriter index;
    for (int32_t i = 0; i < std::ssize(records); ++i) {
      // Lengths count 16-bit words and leave out the 8-byte record header, so a point of 20 bytes
      // has length 10.
      const auto words = static_cast<int32_t>(records[i].size() / 2);
      // Offsets are in words too and count from the start of the file, with its 100-byte header.
      // The first record is at 50; behind a point of 8 + 20 bytes the second is at 64.
      index.WriteBigEndian<int32_t>(static_cast<int32_t>((100 + main.Size()) / 2));
      index.WriteBigEndian<int32_t>(words);
      main.WriteBigEndian<int32_t>(firstNumber + i);
      main.WriteBigEndian<int32_t>(words);
      main.WriteArray(std::string_view(records[i]));
    }
    const auto total = [](const ByteWriter& body) {
      return static_cast<int32_t>((100 + body.Size()) / 2);
    };
    PutFileBytes(shp, Header(total(main)) + TextOf(main));
    // Only the index can be given a false length; the main file's header keeps the true one.
    PutFileBytes(shx, Header(indexLength.value_or(total(index))) + TextOf(index));
  }

  // Seven big-endian numbers take 28 bytes, the two little-endian ones end at 36, and the eight
  // doubles of the box fill the rest of the 100 bytes. The M range therefore begins at offset 84,
  // where a test looks for it.
  std::string Header(int32_t words) const {
    ByteWriter out;
    for (const int32_t number : {9994, 0, unused, 0, 0, 0, words})
      out.WriteBigEndian<int32_t>(number);
    out.Write<int32_t>(1000);
    out.Write<int32_t>(shapeType);
    out.WriteArray(box);
    return TextOf(out);
  }
};

/// A shape's vertices after the axes that it has, as "ZM: 1 2 3 4, 5 6 7 8"; "refused" when the
/// geometry refuses the shape.
std::string GeometryOf(const std::string& shape, const GUID& kind) {
  const auto geometry = CreateObject<IGeometry>(kind);
  const auto* bytes = reinterpret_cast<const uint8_t*>(shape.data());
  if (FAILED(IShapeBufferPtr(geometry)->ImportFromShape(0, std::ssize(shape), bytes, nullptr))) {
    return "refused";
  }
  VARIANT_BOOL hasZ = 0, hasM = 0;
  IZAwarePtr(geometry)->get_ZAware(&hasZ);
  IMAwarePtr(geometry)->get_MAware(&hasM);
  std::ostringstream text;
  // The axes come from the geometry's flags, not from its values, so a shape without measures
  // ("Z:") can be told from one whose measures are missing ("ZM:" with nan).
  text << (hasZ ? "Z" : "") << (hasM ? "M" : "") << ":";

  std::vector<IPointPtr> points;
  // The geometry is asked for both interfaces, and the one it has supplies the vertices: a point
  // gives itself, a multipoint, polyline, polygon or multipatch its collection.
  if (const IPointPtr point(geometry); point) points.push_back(point);
  if (const IPointCollectionPtr collection(geometry); collection) {
    int32_t count = 0;
    collection->get_PointCount(&count);
    // Each pass appends an empty pointer and hands over its address for the collection to fill.
    for (int32_t i = 0; i < count; ++i) collection->get_Point(i, &points.emplace_back());
  }
  for (size_t i = 0; i < points.size(); ++i) {
    double x = 0, y = 0, z = 0, m = 0;
    points[i]->get_X(&x);
    points[i]->get_Y(&y);
    points[i]->get_Z(&z);
    points[i]->get_M(&m);
    text << (i > 0 ? ", " : " ") << x << " " << y;
    if (hasZ) text << " " << z;
    if (hasM) text << " " << m;
  }
  return text.str();
}

/// The shape that the geometry of a record gives back.
std::string ExportOf(const std::string& shape, const GUID& kind) {
  const auto geometry = CreateObject<IGeometry>(kind);
  const IShapeBufferPtr buffer(geometry);
  const auto* bytes = reinterpret_cast<const uint8_t*>(shape.data());
  // The export takes two steps: the geometry first tells the size it needs, then writes into a
  // string of just that size. The result may be longer or shorter than the shape read, as when
  // measures are dropped.
  int32_t size = 0;
  if (FAILED(buffer->ImportFromShape(0, std::ssize(shape), bytes, nullptr)) ||
      FAILED(buffer->get_ShapeSize(0, &size))) {
    return "refused";
  }
  std::string exported(size, '\0');
  buffer->ExportToShape(0, size, reinterpret_cast<uint8_t*>(exported.data()), nullptr);
  return exported;
}

/// Puts a big-endian number over four bytes of a file.
void PutBigEndianAt(TextView path, size_t offset, int32_t number) {
  std::string bytes = FileBytes(path);
  // The highest byte goes first: 56 becomes 00 00 00 38. The bytes are replaced within the string,
  // so all four must lie inside the file, and its length stays the same.
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(number >> (24 - 8 * i));
  PutFileBytes(path, bytes);
}

// Each test has a temporary folder of its own in which the layer's files share one base name, so a
// fixture written later in the same test replaces the earlier one.
class ForeignFiles : public testing::Test {
 protected:
  /// Every value of every record, through `GetValue`.
  static std::vector<std::vector<Variant>> ValuesOf(DBase& table) {
    std::vector<std::vector<Variant>> rows;
    for (int32_t record = 0; record < table.GetRecordCount(); ++record) {
      // Stopping here leaves fewer rows than the record count promises, which the caller's
      // comparison then shows as a failure.
      if (!table.MoveTo(record)) break;
      std::vector<Variant>& row = rows.emplace_back(table.GetFieldCount());
      for (int32_t field = 0; field < table.GetFieldCount(); ++field) {
        EXPECT_TRUE(table.GetValue(field, row[field])) << table.GetErrorCode();
      }
    }
    return rows;
  }

  /// Copies the table's fields and values into a new table, as a program that copies one would.
  void CopyTable(DBase& from, TextView to) {
    // Columns are added between `Create` and `Open`, and records only after `Open`. A failed
    // ASSERT leaves this helper but not the test that called it, so callers open the copy and
    // check it themselves.
    DBase copy(to);
    ASSERT_TRUE(copy.Create());
    for (int32_t field = 0; field < from.GetFieldCount(); ++field) {
      ASSERT_TRUE(copy.AddColumn(from.GetFieldName(field), from.GetFieldType(field),
                                 from.GetFieldWidth(field), from.GetFieldDecimals(field)));
    }
    ASSERT_TRUE(copy.Open(false, false));
    for (const std::vector<Variant>& row : ValuesOf(from)) {
      ASSERT_TRUE(copy.AddRecord());
      for (int32_t field = 0; field < std::ssize(row); ++field) {
        ASSERT_TRUE(copy.PutValue(field, row[field])) << copy.GetErrorCode();
      }
    }
    ASSERT_TRUE(copy.Close());
  }

  /// Each record as its bytes, or "deleted" or "damaged".
  static std::vector<std::string> RecordsOf(ShpFile& shapes) {
    std::vector<std::string> records;
    for (int32_t i = 0, length; i < shapes.GetNumRecs(); ++i) {
      // A null pointer stands for both a deleted and a damaged record; `IsRecordDeleted` tells
      // which of the two it is.
      const uint8_t* bytes = shapes.ReadRecord(i, &length);
      if (bytes) {
        records.emplace_back(bytes, bytes + length);
      } else {
        records.emplace_back(shapes.IsRecordDeleted(i) ? "deleted" : "damaged");
      }
    }
    return records;
  }

  std::vector<std::string> RecordsOf(const ShpFixture& fixture) {
    fixture.WriteTo(shp_, shx_);
    ShpFile shapes(shp_);
    // This has to be an EXPECT, since an ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(shapes.Open(true, false));
    return RecordsOf(shapes);
  }

  // The folder must stay ahead of the paths: members are initialised in the order of their
  // declaration, and the paths are built from it.
  TempFolder folder_;
  const String shp_ = folder_ / u"layer.shp";
  const String shx_ = folder_ / u"layer.shx";
  const String dbf_ = folder_ / u"layer.dbf";
  const String copy_ = folder_ / u"copy.dbf";
};

TEST_F(ForeignFiles, ValuesNeverGivenReadAsNullAndAreCopiedBlank) {
  // Each record is 12 bytes, for widths 5, 6 and 1. The second has a question mark in the logical
  // field, the third only an N, and the fourth nothing but blanks.
  PutFileBytes(dbf_, Dbf({{"COUNT", 'N', 5}, {"SHARE", 'F', 6, 2}, {"OPEN", 'L', 1}},
                         {"   12  1.50Y", "           ?", "           N", "            "}));
  const Variant null = Variant::Null();
  // The expected variant types matter as much as the values: the N field without decimals gives an
  // integer, the F field a float, and the logical field a 16-bit 1 or 0.
  const auto values = testing::ElementsAre(
      testing::ElementsAre(Variant(12), Variant(1.5f), Variant(int16_t{1})),
      testing::ElementsAre(null, null, null), testing::ElementsAre(null, null, Variant(int16_t{0})),
      testing::ElementsAre(null, null, null));

  DBase table(dbf_);
  ASSERT_TRUE(table.Open(true, false));
  EXPECT_THAT(ValuesOf(table), values);

  CopyTable(table, copy_);
  DBase copy(copy_);
  ASSERT_TRUE(copy.Open(true, false));
  EXPECT_THAT(ValuesOf(copy), values);
  const std::string copied = FileBytes(copy_);
  // The tail is three records of 13 bytes and the end mark, 40 in all. The second record is 13
  // blanks, its question mark gone; the third begins with 12 more, which makes 25 before the N;
  // the fourth is 13 blanks again.
  EXPECT_EQ(copied.substr(copied.size() - 40),
            std::string(25, ' ') + "N" + std::string(13, ' ') + "\x1A");
}

/// The names in the descriptors of a table's file.
std::vector<std::string> StoredNames(TextView path) {
  const std::string bytes = FileBytes(path);
  std::vector<std::string> names;
  // Descriptors start behind the 32-byte header and follow every 32 bytes until the '\r' that
  // closes them.
  for (size_t at = 32; at + 32 < bytes.size() && bytes[at] != '\r'; at += 32) {
    // A name ends at its first zero byte. One that fills all 11 bytes has no zero of its own, so
    // the second cut keeps the type byte and what follows out of it.
    names.push_back(bytes.substr(at, bytes.find('\0', at) - at).substr(0, 11));
  }
  return names;
}

TEST_F(ForeignFiles, RepairedNamesAreShownButNeverWritten) {
  PutFileBytes(dbf_,
               Dbf({{"FID", 'N', 3}, {"NAME", 'C', 2}, {"Shape", 'C', 1}}, {"  1abx", "  2cdy"}));
  DBase table(dbf_);
  ASSERT_TRUE(table.Open(false, false));
  EXPECT_EQ(table.GetFieldName(0) + u" " + table.GetFieldName(2), u"FID_1 Shape_1");
  // Deleting a record makes the table write to its file while the names it shows differ from those
  // stored; the descriptors must come through unchanged.
  ASSERT_TRUE(table.DeleteRecord(0) && table.Close());
  EXPECT_THAT(StoredNames(dbf_), testing::ElementsAre("FID", "NAME", "Shape"));
  // The file holds FID, though FID_1 is shown, so another FID would be a second one there.
  EXPECT_FALSE(table.AddColumn(u"fid", DBase::kNumeric, 3, 0));
  // The clash is found without regard to case and against the stored name: "fid" meets FID,
  // although the table shows FID_1.
  EXPECT_EQ(table.GetErrorCode(), DBase::kDuplicateField);
  EXPECT_THAT(StoredNames(dbf_), testing::ElementsAre("FID", "NAME", "Shape"));

  DBase copy(copy_);
  // In a table of our own making the same kinds of name are accepted and stored just as given, in
  // lower case and without a suffix.
  ASSERT_TRUE(copy.Create() && copy.AddColumn(u"fid", DBase::kNumeric, 3, 0) &&
              copy.AddColumn(u"oid", DBase::kNumeric, 3, 0) && copy.Open(false, false) &&
              copy.AddRecord() && copy.SetFieldInteger(0, 7) && copy.Close());
  EXPECT_THAT(StoredNames(copy_), testing::ElementsAre("fid", "oid"));
}

TEST_F(ForeignFiles, UnusedHeaderBytesAreLeftUnused) {
  const std::vector<std::string> points = {Shape(1, 1.0, 2.0), Shape(1, 3.0, 4.0), Shape(0)};
  EXPECT_EQ(RecordsOf({.records = points, .unused = 2}), points);
  EXPECT_EQ(RecordsOf({.records = points, .unused = -7}), points);
}

TEST_F(ForeignFiles, CountsAreBoundByTheBytesThere) {
  const std::vector<std::string> points = {Shape(1, 1.0, 2.0), Shape(1, 3.0, 4.0)};
  // The true length is 58 words: 100 bytes of header and two entries of 8. Here 49 is less than
  // the header alone, and 51 ends two bytes into the first entry.
  for (const int32_t length : {INT32_MAX, 0, -1, 49, 51}) {
    EXPECT_EQ(RecordsOf({.records = points, .indexLength = length}), points) << length;
  }

  // A count beyond the largest signed one, as an unsigned number of the file, is bound too.
  std::string beyond = Dbf({{"N", 'C', 1}}, {"a", "b"});
  // Read as unsigned these bytes are 4294967295, and as a signed number -1; neither may reach the
  // caller as the record count.
  beyond.replace(4, 4, "\xFF\xFF\xFF\xFF");
  PutFileBytes(dbf_, beyond);
  DBase table(dbf_);
  ASSERT_TRUE(table.Open(true, false));
  EXPECT_EQ(table.GetRecordCount(), 2);

  PutFileBytes(dbf_, Dbf({{"N", 'C', 1}}, {"a", "b"}, 0, INT32_MAX));
  ASSERT_TRUE(table.Open(false, false));
  EXPECT_EQ(table.GetRecordCount(), 2);
  // The new record has to land directly behind "b", at the place given by the two records that
  // exist and not by the count claimed. Reading the file again shows this.
  ASSERT_TRUE(table.AddRecord() && table.SetFieldString(0, u"c") && table.Close());
  ASSERT_TRUE(table.Open(true, false));
  EXPECT_THAT(ValuesOf(table), testing::ElementsAre(testing::ElementsAre(Variant(u"a")),
                                                    testing::ElementsAre(Variant(u"b")),
                                                    testing::ElementsAre(Variant(u"c"))));
}

TEST_F(ForeignFiles, EachRecordIsReadByItsOwnHeaderOrReportedDamaged) {
  const std::vector<std::string> points = {Shape(1, 1.0, 2.0), Shape(1, 3.0, 4.0),
                                           Shape(1, 5.0, 6.0), Shape(1, 7.0, 8.0)};
  // Record numbers normally begin at 1. Here they run on from another start, and the records must
  // still be found by their position.
  for (const int32_t first : {0, 2, -5, 1000}) {
    EXPECT_EQ(RecordsOf({.records = points, .firstNumber = first}), points) << first;
  }

  // The index gives the first record the length of all four, the second none, and the last a place
  // beyond the main file.
  ShpFixture fixture{.records = points};
  fixture.WriteTo(shp_, shx_);
  // Index entries begin at offset 100 and hold an offset and a length of four bytes each, so 104
  // and 112 are the lengths of the first two records and 124 is the offset of the fourth. A point
  // with its record header is 28 bytes, or 14 words.
  PutBigEndianAt(shx_, 104, 4 * 14);
  PutBigEndianAt(shx_, 112, 0);
  // This is byte 8000, while the main file has only 100 + 4 * 28 = 212 bytes.
  PutBigEndianAt(shx_, 124, 4000);
  ShpFile shapes(shp_);
  ASSERT_TRUE(shapes.Open(true, false));
  int32_t length = 0;
  EXPECT_TRUE(shapes.ReadRecord(3, &length) == nullptr && !shapes.IsRecordDeleted(3));
  EXPECT_EQ(shapes.GetLastError(), kFileDamaged);
  EXPECT_THAT(RecordsOf(shapes), testing::ElementsAre(points[0], points[1], points[2], "damaged"));
  // The length, too, comes from the record's own header: 20 bytes, though the index says 0.
  EXPECT_EQ(shapes.GetRecordLength(1), 20);

  // A record written again in its place takes its index entry along, so that others read it too.
  ASSERT_TRUE(shapes.Open(false, false));
  // The new shape is as long as the old one, 20 bytes, so it fits in the same place.
  const std::string rewritten = Shape(1, 9.0, 9.0);
  ASSERT_TRUE(shapes.WriteRecord(0, rewritten.data(), std::ssize(rewritten)) && shapes.Close());
  const std::string index = FileBytes(shx_);
  EXPECT_EQ(index.substr(104, 4), std::string("\0\0\0\x0A", 4));  // 10 words, as the record
  EXPECT_EQ(index.substr(112, 4), std::string(4, '\0'));          // untouched
  // The first record's content starts at 108, behind the 100-byte file header and the 8-byte
  // record header.
  EXPECT_EQ(FileBytes(shp_).substr(108, 20), rewritten);
}

TEST_F(ForeignFiles, ZShapesWithoutMeasuresAreRead) {
  // The format takes values below -1e38 to mean that there is no measure, which the geometry shows
  // as NaN.
  constexpr double kNoData = -1e39;
  // The length of a record tells whether it has measures. A Z point is 28 bytes without M and 36
  // with it; the last case writes its M as a float, which gives 32 bytes and fits neither.
  const struct {
    std::string shape;
    GUID kind;
    const char* read;
  } cases[] = {
      {Shape(11, 1.0, 2.0, 3.0), kPointClass, "Z: 1 2 3"},
      {Shape(11, 1.0, 2.0, 3.0, 4.0), kPointClass, "ZM: 1 2 3 4"},
      {Shape(11, 1.0, 2.0, 3.0, kNoData), kPointClass, "ZM: 1 2 3 nan"},
      {Shape(18, std::array{1.0, 2.0, 3.0, 4.0}, 2, std::array{1.0, 2.0, 3.0, 4.0},
             std::array{5.0, 6.0, 5.0, 6.0}),
       kMultipointClass, "Z: 1 2 5, 3 4 6"},
      {Shape(13, std::array{0.0, 0.0, 1.0, 1.0}, 1, 2, 0, std::array{0.0, 0.0, 1.0, 1.0},
             std::array{7.0, 8.0, 7.0, 8.0}),
       kPolylineClass, "Z: 0 0 7, 1 1 8"},
      {Shape(15, std::array{0.0, 0.0, 1.0, 1.0}, 1, 4, 0,
             std::array{0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 0.0, 0.0}, std::array{2.0, 2.0},
             std::array{2.0, 2.0, 2.0, 2.0}),
       kPolygonClass, "Z: 0 0 2, 0 1 2, 1 1 2, 0 0 2"},
      // An M block that is cut short is damage, not a shape without M.
      {Shape(11, 1.0, 2.0, 3.0, 4.0f), kPointClass, "refused"},
  };
  ShpFixture fixture{.shapeType = 11};
  // The records keep the order of the cases, which lets the loop below pair them by index. They
  // pass through one file although their types differ from the 11 in its header.
  for (const auto& [shape, kind, read] : cases) fixture.records.push_back(shape);
  const std::vector<std::string> records = RecordsOf(fixture);
  ASSERT_EQ(records.size(), std::size(cases));
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(GeometryOf(records[i], cases[i].kind), cases[i].read) << i;
  }
}

TEST_F(ForeignFiles, MultiPatchesAreReadAndWrittenAsTheFormatLaysThemOut) {
  // A triangle strip of four vertices and a fan of three, with Z and then, in the first, measures.
  const auto patches = [](int32_t type) {
    // After the box come the counts, 2 parts and 7 vertices, then the first vertex of each part, 0
    // and 4, and the part types, 0 for the strip and 1 for the fan. The vertices, the Z range and
    // the Z values follow.
    return Shape(type, std::array{0.0, 0.0, 2.0, 1.0}, 2, 7, std::array{0, 4}, std::array{0, 1},
                 std::array{0.0, 0.0, 0.0, 1.0, 1.0, 0.0, 1.0, 1.0, 2.0, 0.0, 2.0, 1.0, 1.0, 1.0},
                 std::array{1.0, 7.0}, std::array{1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0});
  };
  // `Shape` begins with a type number, so cutting off its first four bytes leaves bare doubles to
  // append: the M range and then seven measures.
  const std::string withM = patches(31) + Shape(0, std::array{0.5, 3.5}).substr(4) +
                            Shape(0, std::array{0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5}).substr(4);
  const std::vector<std::string> records =
      RecordsOf({.shapeType = 31, .records = {withM, patches(31)}});
  ASSERT_EQ(records.size(), 2u);

  EXPECT_EQ(GeometryOf(records[0], kMultiPatchClass),
            "ZM: 0 0 1 0.5, 0 1 2 1, 1 0 3 1.5, 1 1 4 2, 2 0 5 2.5, 2 1 6 3, 1 1 7 3.5");
  EXPECT_EQ(GeometryOf(records[1], kMultiPatchClass),
            "Z: 0 0 1, 0 1 2, 1 0 3, 1 1 4, 2 0 5, 2 1 6, 1 1 7");
  // The match is byte for byte, with part starts, part types and both ranges, which the vertex
  // text above does not show.
  EXPECT_EQ(ExportOf(records[0], kMultiPatchClass), withM);
  // Without measures it is the type of multipatch that has none.
  EXPECT_EQ(ExportOf(records[1], kMultiPatchClass), patches(32));
}

/// The shape buffer of a geometry made to order.
std::string ShapeOfPoint(double x, double y, double z, bool hasM, double m = kEmptyCoordinate) {
  const auto point = CreateObject<IPoint>(kPointClass);
  point->PutCoords(x, y);
  IZAwarePtr(point)->put_ZAware(VARIANT_TRUE);
  point->put_Z(z);
  IMAwarePtr(point)->put_MAware(hasM ? VARIANT_TRUE : VARIANT_FALSE);
  // The measure is put even when the point is not measure-aware, and the exported shape must then
  // still have no M.
  point->put_M(m);
  int32_t size = 0;
  IShapeBufferPtr(point)->get_ShapeSize(0, &size);
  std::string shape(size, '\0');
  IShapeBufferPtr(point)->ExportToShape(0, size, reinterpret_cast<uint8_t*>(shape.data()), nullptr);
  return shape;
}

TEST_F(ForeignFiles, MeasuresAreMissingAsTheFormatSaysAndTheHeaderHoldsTheRecords) {
  constexpr double kNoData = -1e39;
  ShpFile shapes(shp_);
  ASSERT_TRUE(shapes.Create(11, nullptr));
  // The three points cover the three states of a measure: no M axis, an M axis without a value,
  // and a value of 9. As records they have 28, 36 and 36 bytes.
  for (const std::string& shape : {ShapeOfPoint(1, 5, 7, false), ShapeOfPoint(3, 2, -1, true),
                                   ShapeOfPoint(-2, 4, 0, true, 9)}) {
    ASSERT_TRUE(shapes.InsertRecord(shape.data(), std::ssize(shape)));
  }
  ASSERT_TRUE(shapes.Close());

  ASSERT_TRUE(shapes.Open(true, false));
  EXPECT_THAT(RecordsOf(shapes),
              testing::ElementsAre(Shape(11, 1.0, 5.0, 7.0), Shape(11, 3.0, 2.0, -1.0, kNoData),
                                   Shape(11, -2.0, 4.0, 0.0, 9.0)));
  // The box spans all three points, X from -2 to 3 and Y from 2 to 5.
  const auto [xmin, ymin, xmax, ymax] = shapes.GetExtent();
  EXPECT_THAT((std::array{xmin, ymin, xmax, ymax}), testing::ElementsAre(-2, 2, 3, 5));
  EXPECT_EQ(shapes.GetZExtent().zmin, -1);
  EXPECT_EQ(shapes.GetZExtent().zmax, 7);
  // Only the third point has a measure, so both ends are 9; had the -1e39 stored for the second
  // one counted, it would be the minimum.
  EXPECT_EQ(shapes.GetMExtent().mmin, 9);
  EXPECT_EQ(shapes.GetMExtent().mmax, 9);

  // Nor does the header hold a NaN range, which a file whose shapes have no measures keeps.
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  ASSERT_TRUE(shapes.Create(11, nullptr) && shapes.SetMExtent({kNaN, kNaN}, true));
  // A record of no bytes is a null shape. It brings no measures, so the NaN range set just before
  // is still there when the file is closed.
  ASSERT_TRUE(shapes.InsertRecord(nullptr, 0) && shapes.Close());
  // These 16 bytes are the M range, the last two doubles of the header, and both must be the
  // no-data number.
  const std::string header = FileBytes(shp_).substr(84, 16);
  EXPECT_EQ(header, Shape(0, kNoData, kNoData).substr(4));
}

TEST_F(ForeignFiles, EveryShapefileFixtureComesBackFromOurWriter) {
  constexpr double kNoData = -1e39;
  // This is what each end of the M range reads as when the type has measures but no record holds
  // one. A type without the axis, such as 1, gives 0 instead.
  constexpr double kNone = std::numeric_limits<double>::lowest();
  // The multipatch without measures is exported as type 32, as the multipatch test shows, yet the
  // record expected back from the copy has the 31 of its file.
  const auto patches = [](int32_t type) {
    return Shape(type, std::array{0.0, 0.0, 1.0, 1.0}, 1, 3, 0, 1,
                 std::array{0.0, 0.0, 0.0, 1.0, 1.0, 1.0}, std::array{1.0, 3.0},
                 std::array{1.0, 2.0, 3.0});
  };
  const struct {
    ShpFixture fixture;
    GUID kind;
  } cases[] = {
      {{.shapeType = 1,
        .records = {Shape(1, 1.0, 2.0), Shape(0), Shape(1, 3.0, -4.0)},
        .box = {1, -4, 3, 2}},
       kPointClass},
      {{.shapeType = 11,
        .records = {Shape(11, 1.0, 2.0, 3.0), Shape(11, 4.0, 5.0, 6.0, kNoData),
                    Shape(11, 0.0, 9.0, 1.0, -2.0)},
        .box = {0, 2, 4, 9, 1, 6, -2, -2},
        .firstNumber = 0,
        .unused = 5},
       kPointClass},
      {{.shapeType = 13,
        .records = {Shape(13, std::array{0.0, 0.0, 1.0, 1.0}, 1, 2, 0,
                          std::array{0.0, 0.0, 1.0, 1.0}, std::array{7.0, 8.0},
                          std::array{7.0, 8.0})},
        .box = {0, 0, 1, 1, 7, 8, kNone, kNone},
        .indexLength = -1},
       kPolylineClass},
      {{.shapeType = 31,
        .records = {patches(31), patches(31) + Shape(0, std::array{kNoData, kNoData}).substr(4) +
                                     Shape(0, std::array{kNoData, kNoData, kNoData}).substr(4)},
        .box = {0, 0, 1, 1, 1, 3, kNone, kNone}},
       kMultiPatchClass},
  };
  for (const auto& [fixture, kind] : cases) {
    ShpFile copy(folder_ / u"copy.shp");
    ASSERT_TRUE(copy.Create(fixture.shapeType, nullptr));
    for (const std::string& record : RecordsOf(fixture)) {
      // A null shape goes into the copy as it is; the other records pass through a geometry, so
      // reading, exporting and writing are tested together.
      const std::string shape = record == Shape(0) ? record : ExportOf(record, kind);
      ASSERT_TRUE(copy.InsertRecord(shape.data(), std::ssize(shape)));
    }
    ASSERT_TRUE(copy.Close());

    ASSERT_TRUE(copy.Open(true, false));
    EXPECT_EQ(RecordsOf(copy), fixture.records) << fixture.shapeType;
    const auto [xmin, ymin, xmax, ymax] = copy.GetExtent();
    const auto [zmin, zmax] = copy.GetZExtent();
    const auto [mmin, mmax] = copy.GetMExtent();
    // `Create` was given no box, so these ranges must come from the records inserted. In the Z
    // point case the measures are none, no-data and -2, which gives -2 for both ends.
    EXPECT_THAT((std::array{xmin, ymin, xmax, ymax, zmin, zmax, mmin, mmax}),
                testing::ElementsAreArray(fixture.box))
        << fixture.shapeType;
  }
}

TEST_F(ForeignFiles, TextIsReadInTheCodePageThatTheDriverByteOrTheCpgFileNames) {
  // Each case names its code page in one way, by a driver byte without a .cpg file or by a .cpg
  // file with a driver byte of 0. The driver cases stay first, so that no .cpg file has been
  // written yet when they run.
  const struct {
    uint8_t driver;
    const char* cpg;
    std::string bytes;
    const char16_t* text;
  } cases[] = {
      {0x01, nullptr, "\x82", u"é"},
      {0x02, nullptr, "\x9D", u"Ø"},
      {0x03, nullptr, "\xE9", u"é"},
      {0x64, nullptr, "\xA4\x98", u"Ąś"},
      {0x65, nullptr, "\x86\xE3\xAA", u"Жук"},
      {0x66, nullptr, "\x9D", u"Ø"},
      {0x67, nullptr, "\x8D", u"Þ"},
      {0x6A, nullptr, "\x97", u"Ω"},
      {0x6B, nullptr, "\xA7", u"ğ"},
      {0x6C, nullptr, "\x82", u"é"},
      {0x78, nullptr, "\xA4\xA4\xA4\xE5", u"中文"},
      {0x79, nullptr, "\xC7\xD1", u"한"},
      {0x7A, nullptr, "\xD6\xD0\xCE\xC4", u"中文"},
      {0x7B, nullptr, "\x93\xFA\x96\x7B", u"日本"},
      {0x7C, nullptr, "\xA1", u"ก"},
      {0x7D, nullptr, "\xE0", u"א"},
      {0x7E, nullptr, "\xC7", u"ا"},
      {0xC8, nullptr, "\xA5\x9C", u"Ąś"},
      {0xC9, nullptr, "\xC6\xF3\xEA", u"Жук"},
      {0xCA, nullptr, "\xF0", u"ğ"},
      {0xCB, nullptr, "\xD9", u"Ω"},
      {0xCC, nullptr, "\xE0", u"ą"},
      {0, "latin2", "\xA1\xB6", u"Ąś"},
      {0, "koi8r", "\xF6\xD5\xCB", u"Жук"},
      {0, "shiftjis", "\x93\xFA\x96\x7B", u"日本"},
      {0, "Big-5", "\xA4\xA4\xA4\xE5", u"中文"},
      {0, "EUC-KR\r\n", "\xC7\xD1", u"한"},
      {0, "ISO-8859-5", "\xB6", u"Ж"},
      // Its digits are no code page; 936 holds it whole.
      {0, "GB2312", "\xD6\xD0\xCE\xC4", u"中文"},
  };
  const String cpg = folder_ / u"layer.cpg";
  for (const auto& [driver, name, bytes, text] : cases) {
    // The field's six bytes are filled up with blanks. The text of a case may have at most six
    // bytes, since the unsigned subtraction would wrap to a huge length beyond that.
    const std::string padded = bytes + std::string(6 - bytes.size(), ' ');
    const std::string file = Dbf({{"NAME", 'C', 6}, {"N", 'N', 2}}, {padded + " 1"}, driver);
    PutFileBytes(dbf_, file);
    if (name) PutFileBytes(cpg, name);

    DBase table(dbf_);
    ASSERT_TRUE(table.Open(false, false));
    // The text is read without a `MoveTo`, so this also relies on the table standing at its first
    // record after `Open`.
    EXPECT_EQ(table.GetFieldString(0), String(text)) << int{driver} << " " << (name ? name : "");
    // A change elsewhere keeps the driver byte and the .cpg file as they were, and the text.
    ASSERT_TRUE(table.SetFieldInteger(1, 2) && table.Close());
    const std::string changed = FileBytes(dbf_);
    EXPECT_EQ(changed[29], static_cast<char>(driver));
    // The last ten bytes are the mark, the six text bytes as they were, the new number in two and
    // the end mark.
    EXPECT_EQ(changed.substr(changed.size() - 10), " " + padded + " 2\x1A");
    EXPECT_EQ(name ? FileBytes(cpg) : "no file", name ? name : "no file");

    ASSERT_TRUE(table.Open(true, false));
    // The copy is given fields and values but no code page, so the text must survive being decoded
    // from this table and encoded again in the copy.
    CopyTable(table, copy_);
    DBase copy(copy_);
    ASSERT_TRUE(copy.Open(true, false));
    EXPECT_EQ(copy.GetFieldString(0), String(text));
    // Both tables are deleted so that the next case starts with new files.
    ASSERT_TRUE(copy.DeleteFile() && table.DeleteFile());
  }
}

}  // namespace
}  // namespace morvath
