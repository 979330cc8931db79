/*
 * Checks the AMF writer, the serializer on top of it and the object that MakeAMFSerializer
 * returns, by writing to a memory stream and looking at the result. One test compares raw bytes
 * with a sequence built by the Put helpers; most others decode the stream with amf::Decoder and
 * examine the tree. Because the decoder resolves a reference to the very node it names, comparing
 * addresses shows whether something was written again or referred to. Decoding starts at the first
 * byte of the stream, since the reference tables build up from there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "morvath/components/amf/amf_serializer_object.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/amf/amf_writer.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/geometry/geometry_environment.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/record_set.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/streams/blob_stream.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/safe_array.h"
#include "morvath/serialize/amf/amf_serializer.h"
#include "serialize/amf_decoder.h"
#include "support/errors.h"
#include "support/failing_cursor.h"
#include "support/geometries.h"
#include "support/record_sets.h"

namespace morvath {
namespace {

using amf::Value;
using Bytes = std::vector<uint8_t>;

// Copies the stream's memory, so the result stays as it is when more is written later. Failures
// are reported with EXPECT_OK because GoogleTest's fatal assertions work only in functions that
// return void.
Bytes BytesOf(IMemoryBlobStream* stream) {
  uint8_t* memory = nullptr;
  uint32_t size = 0;
  EXPECT_OK(stream->get_Memory(&memory, &size));
  return Bytes(memory, memory + size);
}

/// An AMF writer on a memory stream, and a serializer bound to it.
struct Amf {
  // The writer and the stream come from their member initialisers, which have run before this
  // body, so both exist when they are joined here.
  explicit Amf(std::initializer_list<NamedValue> options = {}) {
    EXPECT_OK(writer->put_OutputStream(stream));
    EXPECT_OK(serializer.Init(writer, MakePropertySet(options)));
  }
  Bytes Written() const { return BytesOf(stream); }
  // Decodes the whole stream anew at each call, so nodes from two calls have different addresses
  // even for the same bytes. Comparisons by address must stay within one result.
  std::vector<amf::ValuePtr> Values() const { return amf::DecodeAll(Written()); }

  IAMFWriterPtr writer = CreateObject<IAMFWriter>(kAMFWriterClass);
  IMemoryBlobStreamPtr stream = CreateObject<IMemoryBlobStream>(kMemoryBlobStreamClass);
  // Declared last and so destroyed first, while the writer and stream pointers above are still
  // held.
  AMFSerializerKivImpl serializer;
};

// The pieces of the expected bytes, as the format lays them out.
void Put(Bytes& bytes, std::initializer_list<uint8_t> values) { bytes.insert(bytes.end(), values); }
void PutText(Bytes& bytes, std::string_view text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
}
/// A string with its value header: the length, shifted, with the low bit set; under 64 bytes.
void PutString(Bytes& bytes, std::string_view text) {
  // "message" has 7 bytes, so its header is 7 << 1 | 1 = 0x0F. 63 bytes give 0x7F, the largest
  // header that fits one byte; 64 would set the bit that announces another byte.
  bytes.push_back(static_cast<uint8_t>(text.size() << 1 | 1));
  PutText(bytes, text);
}
void PutDouble(Bytes& bytes, uint64_t bits) {
  // The most significant byte goes first: kOne becomes 0x3F, 0xF0 and six zeros.
  for (int shift = 56; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(bits >> shift));
}
// The IEEE 754 bit patterns of the doubles 1, 2, 3, 4 and 4326. Spelling out the bits keeps the
// expected bytes independent of the machine's byte order.
constexpr uint64_t kOne = 0x3FF0000000000000, kTwo = 0x4000000000000000,
                   kThree = 0x4008000000000000, kFour = 0x4010000000000000,
                   k4326 = 0x40B0E60000000000;

TEST(AmfSerializer, WritesTheWorkedExamplesByteForByte) {
  // A reply of one message whose body is an error object, framed as AMF0.
  Amf reply;
  ASSERT_OK(reply.serializer.WriteAMF0MessageVersion(3));
  ASSERT_OK(reply.serializer.WriteAMF0HeaderCount(0));
  ASSERT_OK(reply.serializer.WriteAMF0MessageCount(1));
  ASSERT_OK(reply.serializer.WriteAMF0MessageHeader(u"/1/onResult", u"", -1));
  const auto details = CreateObject<IStringArray>(kStringArrayClass);
  ASSERT_OK(details->Add(u"a"));
  ASSERT_OK(reply.serializer.WriteErrorObject(u"", 500, u"Oops", details));
  // Version 3, no headers and one message, two bytes each, then the target's length: 0x0B is the
  // 11 bytes of "/1/onResult".
  Bytes error = {0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x0B};
  PutText(error, "/1/onResult");
  // An empty response has only its two length bytes. The body length of -1 becomes four bytes of
  // 0xFF, and 0x11 switches to AMF3.
  Put(error, {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x11});
  // 0x3B is 3 << 4 for the sealed members, 8 for dynamic, and 3 for an object and traits both
  // written out.
  Put(error, {0x0A, 0x3B});  // an object of new traits: three sealed members, dynamic
  PutString(error, "com.qelt.orp.tasks.Error");
  PutString(error, "code");
  PutString(error, "message");
  PutString(error, "details");
  // 500 is 3 * 128 + 116, so 3 with the continue bit gives 0x83 and 116 gives 0x74. The 0x06
  // already belongs to the next value, the message string.
  Put(error, {0x04, 0x83, 0x74, 0x06});  // 500 in two bytes of seven bits
  PutString(error, "Oops");
  // 0x03 is one element, 1 << 1 | 1. The 0x01 after it is the empty name that ends the named part,
  // and 0x06 opens the string element.
  Put(error, {0x09, 0x03, 0x01, 0x06});  // one dense element, no named ones
  PutString(error, "a");
  Put(error, {0x01});  // no dynamic members
  EXPECT_EQ(reply.Written(), error);

  // Two points of one spatial reference: the second refers to the first's traits and reference.
  Amf points({{u"SkipSpatialRef", false}});
  ASSERT_OK(points.serializer.WriteGeometry(u"", MakePoint(1, 2, MakeSpatialReference(4326))));
  ASSERT_OK(points.serializer.WriteGeometry(u"", MakePoint(3, 4, MakeSpatialReference(4326))));
  Bytes point = {0x0A, 0x3B};
  PutString(point, "com.qelt.orp.geometry.MapPoint");
  PutString(point, "x");
  PutString(point, "y");
  PutString(point, "spatialReference");
  Put(point, {0x05});
  PutDouble(point, kOne);
  Put(point, {0x05});
  PutDouble(point, kTwo);
  // The same sum as for the point, with one member: 1 << 4 | 0x0B = 0x1B. The spatial reference
  // takes place 1 in the object table, after the point at 0.
  Put(point, {0x0A, 0x1B});  // one sealed member, dynamic
  PutString(point, "com.qelt.orp.SpatialReference");
  PutString(point, "wkid");
  Put(point, {0x05});
  PutDouble(point, k4326);
  Put(point, {0x01, 0x01});        // the ends of the reference and of the point
  // The traits index 0 shifted by two, with the low bit set for an object written out, gives 0x01.
  // No class or member names follow, and 0x05 is the marker of x.
  Put(point, {0x0A, 0x01, 0x05});  // the first traits again
  PutDouble(point, kThree);
  Put(point, {0x05});
  PutDouble(point, kFour);
  // 0x02 is object index 1 shifted by one with the low bit clear, which names the spatial
  // reference inside the first point.
  Put(point, {0x0A, 0x02, 0x01});  // the second object of the table, and the end
  EXPECT_EQ(points.Written(), point);
}

TEST(AmfSerializer, FramesAPacketThatAReaderTakesApart) {
  Amf packet;
  ASSERT_OK(packet.serializer.WriteAMF0MessageVersion(3));
  ASSERT_OK(packet.serializer.WriteAMF0HeaderCount(2));
  ASSERT_OK(packet.serializer.WriteAMF0Header(u"session", 2, Variant(int32_t{7})));
  // "ré" is two UTF-16 units but three UTF-8 bytes. The length in front has to count the bytes, or
  // the reader would lose its place in everything that follows.
  ASSERT_OK(packet.serializer.WriteAMF0Header(u"ré", 0, Variant(u"x")));
  ASSERT_OK(packet.serializer.WriteAMF0MessageCount(1));
  // The 12 is not the real length of the body, whose class name alone is longer. It does no harm
  // here, since ReadPacket skips the field.
  ASSERT_OK(packet.serializer.WriteAMF0MessageHeader(u"/2/onStatus", u"null", 12));
  ASSERT_OK(packet.serializer.WriteGeometry(u"", MakePoint(1, 2)));
  // The decoder keeps only a span, so the bytes need a variable that outlives it.
  const Bytes written = packet.Written();
  amf::Decoder decoder(written);
  const auto read = decoder.ReadPacket();
  // Bytes left over would mean that the counts and the framing disagree with what was written.
  EXPECT_TRUE(decoder.AtEnd());
  EXPECT_EQ(read.version, 3);
  ASSERT_EQ(read.headers.size(), 2u);
  EXPECT_EQ(read.headers[0].name, "session");
  EXPECT_TRUE(read.headers[0].mustUnderstand);  // 2 is written as 1
  EXPECT_EQ(read.headers[0].value->number, 7);
  EXPECT_EQ(read.headers[1].name, "r\xC3\xA9");
  EXPECT_FALSE(read.headers[1].mustUnderstand);
  ASSERT_EQ(read.messages.size(), 1u);
  EXPECT_EQ(read.messages[0].target, "/2/onStatus");
  EXPECT_EQ(read.messages[0].body->text, "com.qelt.orp.geometry.MapPoint");
}

TEST(AmfWriter, EncodesEachKindOfValue) {
  const auto writer = CreateObject<IAMFWriter>(kAMFWriterClass);
  const auto stream = CreateObject<IMemoryBlobStream>(kMemoryBlobStreamClass);
  EXPECT_EQ(writer->WriteNull(), E_UNEXPECTED);  // no stream yet
  ASSERT_OK(writer->put_OutputStream(stream));
  // A DATE counts days from 30 December 1899, which makes 1 January 1970 day 25569. Day 25570 is
  // therefore 86,400,000 milliseconds after the epoch, the number expected below.
  const DATE moment = 25570;  // the second day of 1970
  const uint8_t blob[] = {9, 8, 7};
  const Variant values[] = {
      Variant(),
      Variant(true),
      Variant(int16_t{-5}),
      Variant(int32_t{1 << 28}),  // one past the 29-bit integers
      Variant(int64_t{-(int64_t{1} << 28)}),
      Variant(int64_t{1} << 40),
      Variant(2.5),
      Variant(u"ok"),
      Variant(u"ok"),
      Variant::Date(moment),
      Variant::Bytes(blob),
  };
  for (const auto& value : values) ASSERT_OK(writer->WriteVariant(value, nullptr));
  // Starts at a value that neither call should return, so that -1 below must have come from
  // WriteString.
  int32_t index = -2;
  ASSERT_OK(writer->WriteString(u"", &index));
  // The empty string has no place in the string table, hence -1, and it doesn't push other strings
  // along.
  EXPECT_EQ(index, -1);
  ASSERT_OK(writer->WriteString(u"ok", &index));
  // "ok" was the first string that wasn't empty, so the later copies refer to index 0.
  EXPECT_EQ(index, 0);
  EXPECT_EQ(writer->WriteVariant(Variant(MakePoint(1, 2)), nullptr), DISP_E_TYPEMISMATCH);
  // The date and the byte array hold places 0 and 1 of the object table, so 2 is the first index
  // that names nothing.
  EXPECT_EQ(writer->WriteReference(2), E_INVALIDARG);
  EXPECT_EQ(writer->EndArray(), E_UNEXPECTED);
  EXPECT_EQ(writer->EndObject(), E_UNEXPECTED);

  const auto read = amf::DecodeAll(BytesOf(stream));
  // Eleven variants and two strings. The refused calls must leave no bytes behind, or the count
  // would differ or the decoding would throw.
  ASSERT_EQ(read.size(), 13u);
  // An empty variant is written as null, not as undefined.
  EXPECT_EQ(read[0]->kind, Value::kNull);
  EXPECT_EQ(read[1]->kind, Value::kTrue);
  // The encoding follows the value, not the variant's type. AMF3 integers run from -2^28 to 2^28 -
  // 1, so -(1 << 28) stays an integer even from 64 bits, while 1 << 28 has to become a double.
  const struct {
    Value::Kind kind;
    double number;
  } numbers[] = {{Value::kInteger, -5},
                 {Value::kDouble, 1 << 28},
                 {Value::kInteger, -(1 << 28)},
                 {Value::kDouble, std::ldexp(1.0, 40)},
                 {Value::kDouble, 2.5}};
  // The first two values, checked above, are not in the table, hence the offset of 2.
  for (size_t i = 0; i < std::size(numbers); ++i) {
    EXPECT_EQ(read[2 + i]->kind, numbers[i].kind) << i;
    EXPECT_EQ(read[2 + i]->number, numbers[i].number) << i;
  }
  EXPECT_EQ(read[7]->text, "ok");
  EXPECT_EQ(read[8]->text, "ok");  // by reference
  EXPECT_EQ(read[9]->kind, Value::kDate);
  EXPECT_EQ(read[9]->number, 86'400'000);
  EXPECT_EQ(read[10]->bytes, Bytes({9, 8, 7}));
  EXPECT_EQ(read[11]->text, "");
}

// Builds a projected system from text under a name of its own. The test below expects it to come
// out with a null code and its full text.
ISpatialReferencePtr OwnConicSystem() {
  ISpatialReferencePtr reference;
  EXPECT_OK(
      CreateObject<ISpatialReferenceFactory>(kSpatialReferenceEnvironmentClass)
          ->CreateSpatialReferenceFromText(
              uR"(PROJCS["Own",GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",)"
              uR"(SPHEROID["WGS_1984",6378137.0,298.257223563]],PRIMEM["Greenwich",0.0],)"
              uR"(UNIT["Degree",0.0174532925199433]],PROJECTION["Lambert_Conformal_Conic"],)"
              uR"(PARAMETER["False_Easting",0.0],PARAMETER["False_Northing",0.0],)"
              uR"(PARAMETER["Central_Meridian",-95.5],PARAMETER["Standard_Parallel_1",45.0],)"
              uR"(PARAMETER["Standard_Parallel_2",35.0],PARAMETER["Latitude_Of_Origin",40.0],)"
              uR"(UNIT["Meter",1.0]])",
              &reference));
  return reference;
}

TEST(AmfSerializer, WritesSpatialReferencesByCodeOrText) {
  Amf amf;
  const auto web = MakeSpatialReference(3857);
  // The same object is passed twice. Written directly, a spatial reference isn't shared, unlike
  // those inside geometries when SkipSpatialRef is false.
  ASSERT_OK(amf.serializer.WriteSpatialReference(u"", web));
  ASSERT_OK(amf.serializer.WriteSpatialReference(u"", web));
  ASSERT_OK(amf.serializer.WriteSpatialReference(u"", OwnConicSystem()));
  ASSERT_OK(amf.serializer.WriteSpatialReference(u"", nullptr));
  const auto read = amf.Values();
  ASSERT_EQ(read.size(), 4u);
  // Written in full both times, with the older code of the system.
  EXPECT_NE(read[0].get(), read[1].get());
  EXPECT_EQ((*read[1])["wkid"].number, 102100);
  // Both members are there whichever one identifies the system: with no code to give, wkid is null
  // and wkt carries the text.
  EXPECT_EQ((*read[2])["wkid"].kind, Value::kNull);
  EXPECT_TRUE((*read[2])["wkt"].text.starts_with("PROJCS[\"Own\"")) << (*read[2])["wkt"].text;
  EXPECT_EQ(read[3]->kind, Value::kNull);
}

TEST(AmfSerializer, WritesGeometriesWithTheirZAndMAsAsked) {
  Amf plain;
  ASSERT_OK(plain.serializer.WriteGeometry(u"", MakePoint(1, 2, MakeSpatialReference(4326))));
  const auto first = plain.Values().at(0);
  // With no options the spatial reference is left out by value only: the point had one, yet the
  // member stays in place and holds null.
  EXPECT_EQ((*first)["spatialReference"].kind, Value::kNull);
  EXPECT_EQ(first->MemberNames(), (std::vector<std::string>{"x", "y", "spatialReference"}));

  Amf deep({{u"returnGeometryZ", true}, {u"returnGeometryM", true}});
  const auto point = MakePoint(1, 2);
  IZAwarePtr(point)->put_ZAware(VARIANT_TRUE);
  // NaN marks a Z that isn't set. It has to come out as null on read[0], while the M of the same
  // point keeps its 7.
  ASSERT_OK(point->put_Z(std::numeric_limits<double>::quiet_NaN()));
  IMAwarePtr(point)->put_MAware(VARIANT_TRUE);
  ASSERT_OK(point->put_M(7));
  ASSERT_OK(deep.serializer.WriteGeometry(u"", point));
  const auto cloud = MakeMultipoint({{0, 0}, {1, 1}});
  IZAwarePtr(cloud)->put_ZAware(VARIANT_TRUE);
  ASSERT_OK(deep.serializer.WriteGeometry(u"", cloud));
  ASSERT_OK(deep.serializer.WriteGeometry(
      u"", MakePolygonOfRings({{{0, 0}, {0, 4}, {4, 4}, {4, 0}}, {{1, 1}, {2, 1}, {2, 2}}})));
  ASSERT_OK(deep.serializer.WriteGeometry(u"", MakeLines({{{0, 0}, {1, 0}}, {{5, 5}, {6, 6}}})));
  ASSERT_OK(deep.serializer.WriteGeometry(u"", MakeEnvelope({0, 0, 1, 1})));
  ASSERT_OK(deep.serializer.WriteGeometry(u"", nullptr));
  const auto read = deep.Values();
  // One value for each of the six writes, the envelope and the null geometry included. If either
  // wrote nothing, the later values would move up.
  ASSERT_EQ(read.size(), 6u);
  EXPECT_EQ((*read[0])["z"].kind, Value::kNull);
  EXPECT_EQ((*read[0])["m"].number, 7);

  EXPECT_EQ(read[1]->text, "com.qelt.orp.geometry.Multipoint");
  // Both Z and M are asked for, but the multipoint is only Z-aware, so hasZ is added and nothing
  // is said of M.
  EXPECT_EQ(read[1]->MemberNames(),
            (std::vector<std::string>{"points", "spatialReference", "hasZ"}));
  const Value& inner = *(*read[1])["points"].elements.at(1);
  EXPECT_EQ(inner.text, "com.qelt.orp.geometry.MapPoint");
  EXPECT_EQ(inner["x"].number, 1);
  EXPECT_EQ(inner["spatialReference"].kind, Value::kNull);
  EXPECT_EQ(inner["z"].kind, Value::kNull);  // a point of the multipoint has no Z yet

  EXPECT_EQ(read[2]->text, "com.qelt.orp.geometry.Polygon");
  const auto& rings = (*read[2])["rings"].elements;
  ASSERT_EQ(rings.size(), 2u);
  // Rings come out closed: the four corners given become 5 points, and the three of the second
  // ring become 4.
  EXPECT_EQ(rings[0]->elements.size(), 5u);
  EXPECT_EQ(rings[1]->elements.size(), 4u);
  EXPECT_EQ((*rings[1]->elements[1])["x"].number, 2);
  EXPECT_EQ(read[3]->text, "com.qelt.orp.geometry.Polyline");
  EXPECT_EQ((*(*read[3])["paths"].elements[1]->elements[0])["y"].number, 5);
  // An envelope has no form here: one null stands for it.
  EXPECT_EQ(read[4]->kind, Value::kNull);
  EXPECT_EQ(read[5]->kind, Value::kNull);
}

TEST(AmfSerializer, RefersBackToTheLastSpatialReferenceThatDiffered) {
  Amf amf({{u"SkipSpatialRef", false}});
  // The last case returns to 4326 and expects it in full again, because only the latest spatial
  // reference is remembered, not each one met so far.
  const struct {
    int32_t code;
    bool full;
  } cases[] = {{4326, true}, {4326, false}, {3857, true}, {3857, false}, {4326, true}};
  for (const auto& [code, full] : cases)
    ASSERT_OK(amf.serializer.WriteGeometry(u"", MakePoint(1, 2, MakeSpatialReference(code))));
  ASSERT_OK(amf.serializer.WriteGeometry(u"", MakePoint(1, 2)));  // none: the last one shared
  const auto read = amf.Values();
  ASSERT_EQ(read.size(), std::size(cases) + 1);
  // Points into the tree that read owns, so it stays valid through the loop and the check after
  // it.
  const Value* shared = nullptr;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Value& reference = (*read[i])["spatialReference"];
    EXPECT_EQ(reference.kind, Value::kObject) << i;
    EXPECT_EQ(reference["wkid"].number, cases[i].code == 3857 ? 102100 : 4326) << i;
    // A back reference decodes to the very node seen in the point before, so equal addresses mean
    // that nothing was written anew. The first round compares with null and so counts as full.
    EXPECT_EQ(&reference != shared, cases[i].full) << i;
    shared = &reference;
  }
  // A point without a spatial reference gets the last one written, here the 4326 of the final
  // case, rather than null.
  EXPECT_EQ(&(*read.back())["spatialReference"], shared);
}

/// A record set with an alias table, which a feature set needs.
IRecordSetPtr Records(IFields* fields, const Rows& rows, bool exceeded = false) {
  // The table gives an alias for one field only, so tests can see what becomes of fields that it
  // doesn't name.
  return MakeRecords(fields, rows, exceeded, MakePropertySet({{u"name", u"Name"}}));
}

// Two rows chosen to differ: the first has a polygon and an empty code, the second has a null name
// and a null shape. Of the two string fields only one is given a length. hasZ goes both to the
// geometry field and to the shape, so the two agree.
IRecordSetPtr Parcels(bool hasZ = false, bool exceeded = false) {
  const auto fields = MakeFields(
      {MakeOIDField(u"OBJECTID"), MakeField(u"name", qeltFieldTypeString, {.length = 20}),
       MakeField(u"code", qeltFieldTypeString), MakeField(u"rooms", qeltFieldTypeInteger),
       MakeGeometryField(u"shape", qeltGeometryPolygon, MakeSpatialReference(4326), hasZ)});
  const auto shape = MakeBox({0, 0, 2, 1}, MakeSpatialReference(4326));
  IZAwarePtr(shape)->put_ZAware(hasZ);
  return Records(fields, {{1, u"a", u"", 3, shape}, {2, Variant::Null(), u"x", 4, Variant::Null()}},
                 exceeded);
}

TEST(AmfSerializer, WritesARecordSetAsAFeatureSet) {
  Amf amf;
  // Starts at -1 so that the 2 below must have been set by the call.
  int32_t rows = -1;
  ASSERT_OK(amf.serializer.WriteRecordSetEx(u"", Parcels(false, true), nullptr, &rows));
  EXPECT_EQ(rows, 2);
  const auto read = amf.Values();
  ASSERT_EQ(read.size(), 1u);
  const Value& set = *read[0];
  EXPECT_EQ(set.text, "com.qelt.orp.tasks.FeatureSet");
  EXPECT_EQ(set.MemberNames(),
            (std::vector<std::string>{"displayFieldName", "fieldAliases", "geometryType",
                                      "spatialReference", "fields", "features",
                                      "exceededTransferLimit"}));
  EXPECT_EQ(set["displayFieldName"].text, "name");
  // The shape column is missing here, among the field descriptions and among the attributes. It
  // shows instead in geometryType, spatialReference and the geometry of each feature.
  EXPECT_EQ(set["fieldAliases"].MemberNames(),
            (std::vector<std::string>{"OBJECTID", "name", "code", "rooms"}));
  // The alias table doesn't list rooms, which then goes by its field name.
  EXPECT_EQ(set["fieldAliases"]["rooms"].text, "rooms");
  EXPECT_EQ(set["geometryType"].text, "qeltGeometryPolygon");
  EXPECT_EQ(set["spatialReference"]["wkid"].number, 4326);

  const auto& fields = set["fields"].elements;
  // Five fields less the geometry.
  ASSERT_EQ(fields.size(), 4u);
  const struct {
    const char* type;
    Value::Kind length;
  } expected[] = {{"qeltFieldTypeOID", Value::kNull},
                  {"qeltFieldTypeString", Value::kInteger},
                  {"qeltFieldTypeString", Value::kNull},  // a length of 0
                  {"qeltFieldTypeInteger", Value::kNull}};
  // The object id has a null length too, and only the string declared with 20 gets a number.
  for (size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ((*fields[i])["type"].text, expected[i].type) << i;
    EXPECT_EQ((*fields[i])["length"].kind, expected[i].length) << i;
  }
  EXPECT_EQ((*fields[1])["length"].number, 20);

  const auto& features = set["features"].elements;
  ASSERT_EQ(features.size(), 2u);
  const Value& first = *features[0];
  EXPECT_EQ(first.text, "com.qelt.orp.Feature");
  EXPECT_EQ(first["attributes"].MemberNames(),
            (std::vector<std::string>{"OBJECTID", "name", "code", "rooms"}));
  EXPECT_EQ(first["attributes"]["rooms"].number, 3);
  const Value& polygon = first["geometry"];
  EXPECT_EQ(polygon.text, "com.qelt.orp.geometry.Polygon");
  // Compared by address: the polygon refers back to the spatial reference of the set. This happens
  // without any option, whereas a geometry written by itself under the default options gets null.
  EXPECT_EQ(&polygon["spatialReference"], &set["spatialReference"]);
  // A null attribute keeps its name with a null value, and a null shape still yields a feature.
  EXPECT_EQ((*features[1])["attributes"]["name"].kind, Value::kNull);
  EXPECT_EQ((*features[1])["geometry"].kind, Value::kNull);
}

TEST(AmfSerializer, TakesZMAndObjectIdsFromEachRecordSetForItAlone) {
  Amf amf({{u"returnGeometryZ", true}});
  // The set without Z goes first on purpose. If it switched the option off for good, the second
  // set would lose its Z as well.
  ASSERT_OK(amf.serializer.WriteRecordSet(u"", Parcels(false), nullptr));
  ASSERT_OK(amf.serializer.WriteRecordSet(u"", Parcels(true), nullptr));
  // What a record set changes while it is written must be put back afterwards; the caller's choice
  // still stands.
  EXPECT_TRUE(amf.serializer.Options().returnZ);
  const auto read = amf.Values();
  ASSERT_EQ(read.size(), 2u);
  EXPECT_FALSE(read[0]->Has("hasZ"));
  EXPECT_TRUE((*read[1])["hasZ"].kind == Value::kTrue);
  const Value& polygon = (*(*read[1])["features"].elements[0])["geometry"];
  EXPECT_FALSE(polygon.Has("hasZ"));  // the feature set carries it
  // The points do carry their z, so leaving the flag off the polygon loses nothing.
  EXPECT_TRUE((*(*polygon["rings"].elements[0]).elements[0]).Has("z"));
}

TEST(AmfSerializer, LeavesOutSkippedIdsAndObjectValues) {
  Amf amf({{u"SkipOID", true}});
  const auto fields = MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"blob", qeltFieldTypeBlob),
                                  MakeField(u"n", qeltFieldTypeInteger)});
  const auto blob = CreateObject<IMemoryBlobStream>(kMemoryBlobStreamClass);
  const auto records = Records(fields, {{1, Variant(blob), 5}});
  IRowPtr row;
  ICursorPtr cursor;
  ASSERT_OK(records->get_Cursor(VARIANT_FALSE, &cursor));
  ASSERT_OK(cursor->NextRow(&row));
  // Three fields go in and one attribute comes out: SkipOID drops OBJECTID, and the blob is left
  // out because its value is an object rather than a plain value.
  ASSERT_OK(amf.serializer.WriteRow(u"", row, fields, nullptr, nullptr));
  EXPECT_EQ(amf.serializer.WriteRow(u"", nullptr, fields, nullptr, nullptr), E_POINTER);
  const auto read = amf.Values();
  const Value& feature = *read.at(0);
  EXPECT_EQ(feature["attributes"].MemberNames(), std::vector<std::string>{"n"});
  // No field holds a geometry, yet the feature keeps the member, as null.
  EXPECT_EQ(feature["geometry"].kind, Value::kNull);
}

TEST(AmfSerializer, WritesAnEmptyFeatureSetAndKeepsLaterReferencesInPlace) {
  Amf amf({{u"SkipSpatialRef", false}});
  int32_t rows = -1;
  const auto fields =
      MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"n", qeltFieldTypeInteger)});
  ASSERT_OK(amf.serializer.WriteRecordSetEx(u"", Records(fields, {}), nullptr, &rows));
  // An empty record set succeeds and reports 0, not the -1 set above.
  EXPECT_EQ(rows, 0);
  ASSERT_OK(amf.serializer.WriteRecordSetEx(u"", Records(fields, {{1, 2}}), nullptr, &rows));
  // The objects of the feature sets are in the table before these.
  ASSERT_OK(amf.serializer.WriteGeometry(u"", MakePoint(1, 2, MakeSpatialReference(4326))));
  // This point refers to the spatial reference by its index in the object table, which has to
  // count everything that the two feature sets put there. A wrong count would make the decoder
  // return another object or throw.
  ASSERT_OK(amf.serializer.WriteGeometry(u"", MakePoint(3, 4, MakeSpatialReference(4326))));
  const auto read = amf.Values();
  ASSERT_EQ(read.size(), 4u);
  EXPECT_TRUE((*read[0])["features"].elements.empty());
  // With no geometry field there is no type to name, so the member is null.
  EXPECT_EQ((*read[0])["geometryType"].kind, Value::kNull);
  EXPECT_EQ((*read[1])["features"].elements.size(), 1u);
  const Value& shared = (*read[2])["spatialReference"];
  EXPECT_EQ(shared["wkid"].number, 4326);
  EXPECT_EQ(&(*read[3])["spatialReference"], &shared);
}

/// A record set whose cursor hands out its rows and then fails.
class FailingRecords final : public Implements<IRecordSetEx> {
 public:
  // Calls are passed on to this record set; only the cursors it gives out are wrapped.
  explicit FailingRecords(IRecordSet* records) : records_(records) {}

  HRESULT get_Fields(IFields** fields) override { return records_->get_Fields(fields); }
  HRESULT get_IsFeatureCollection(VARIANT_BOOL* hasShapes) override {
    return records_->get_IsFeatureCollection(hasShapes);
  }
  HRESULT get_Count(int64_t* count) override { return records_->get_Count(count); }
  HRESULT get_Cursor(VARIANT_BOOL recycling, ICursor** cursor) override;
  HRESULT get_DisplayFieldName(BSTR* name) override {
    // The display name and the aliases belong to the extended interface, so the held pointer is
    // converted first.
    return IRecordSetExPtr(records_)->get_DisplayFieldName(name);
  }
  HRESULT get_FieldAliases(IPropertySet** aliases) override {
    return IRecordSetExPtr(records_)->get_FieldAliases(aliases);
  }
  HRESULT GetCursorWithFields(VARIANT_BOOL recycling, ICursor** cursor, IFields** fields,
                              std::vector<int32_t>* positions, VARIANT_BOOL* skipOid) override {
    ICursorPtr rows;
    // Fields, positions and the object id flag go straight to the caller. Only the cursor is held
    // back, to be wrapped in one that ends with E_ABORT. If the inner call fails, its error is
    // returned and the cursor argument isn't touched.
    RETURN_IF_FAILED(IRecordSetExPtr(records_)->GetCursorWithFields(recycling, &rows, fields,
                                                                    positions, skipOid));
    *cursor = ICursorPtr(MakeObject<FailingCursor>(rows, E_ABORT)).Detach();
    return S_OK;
  }

 private:
  IRecordSetPtr records_;
};

// Wraps the plain cursor in the same way, so the failure appears whichever method the serializer
// opens its cursor with.
HRESULT FailingRecords::get_Cursor(VARIANT_BOOL recycling, ICursor** cursor) {
  ICursorPtr rows;
  RETURN_IF_FAILED(records_->get_Cursor(recycling, &rows));
  *cursor = ICursorPtr(MakeObject<FailingCursor>(rows, E_ABORT)).Detach();
  return S_OK;
}

TEST(AmfSerializer, EndsWithTheCursorsFailureBackOnItsOwnStream) {
  Amf amf;
  int32_t rows = -1;
  EXPECT_EQ(
      amf.serializer.WriteRecordSetEx(u"", MakeObject<FailingRecords>(Parcels()), nullptr, &rows),
      E_ABORT);
  // The count is left alone on failure, even though rows had already been handed out.
  EXPECT_EQ(rows, -1);
  IStreamPtr stream;
  ASSERT_OK(amf.writer->get_OutputStream(&stream));
  // After a failure the writer must hold the stream that the test gave it, or later writes would
  // go elsewhere. Both sides are compared as IStream, because pointers to different interfaces of
  // one object may differ.
  EXPECT_EQ(stream.Get(), IStreamPtr(amf.stream).Get());
}

TEST(AmfSerializer, TakesTheFieldsOwnAliasesFromARecordSetWithoutAnAliasTable) {
  // As a record set filled from a cursor or read from JSON is.
  const auto bare = CreateObject<IRecordSetInit>(kRecordSetClass);
  const IFieldEditPtr named = MakeField(u"name", qeltFieldTypeString, {.length = 10});
  // Only this field gets an alias. OBJECTID has none set and is expected under its own name.
  ASSERT_OK(named->put_AliasName(u"Name of the parcel"));
  ASSERT_OK(bare->CreateTable(MakeFields({MakeOIDField(u"OBJECTID"), named}), nullptr));
  Amf amf;
  ASSERT_OK(amf.serializer.WriteRecordSet(u"", IRecordSetPtr(bare), nullptr));
  const auto read = amf.Values();
  ASSERT_EQ(read.size(), 1u);
  const Value& aliases = (*read[0])["fieldAliases"];
  EXPECT_EQ(aliases.MemberNames(), (std::vector<std::string>{"OBJECTID", "name"}));
  EXPECT_EQ(aliases["OBJECTID"].text, "OBJECTID");
  EXPECT_EQ(aliases["name"].text, "Name of the parcel");
  // The same alias has to appear in the field's description, not just in the table of aliases.
  EXPECT_EQ((*(*read[0])["fields"].elements.at(1))["alias"].text, "Name of the parcel");
}

TEST(AmfSerializer, SaysWhatIsMissingWhenItRefuses) {
  const auto records = Parcels();
  IFieldsPtr fields;
  ASSERT_OK(records->get_Fields(&fields));
  // Left without Init for the first case. The record set passed there is valid, so the lack of a
  // writer is the only reason to refuse.
  AMFSerializerKivImpl unbound;
  Amf amf;
  const struct {
    std::function<HRESULT()> write;
    HRESULT expected;
    const char* said;
  } cases[] = {
      {[&] { return unbound.WriteRecordSet(u"", records, nullptr); }, E_FAIL,
       "The AMF serializer has no writer: Init gives it one."},
      {[&] { return unbound.Init(nullptr, nullptr); }, E_POINTER, "No AMF writer was given."},
      {[&] { return amf.serializer.WriteRecordSet(u"", nullptr, nullptr); }, E_POINTER,
       "No record set was given to write."},
      {[&] { return amf.serializer.WriteRow(u"", nullptr, fields, nullptr, nullptr); }, E_POINTER,
       "No row was given to write."},
  };
  for (const auto& [write, expected, said] : cases) {
    // Discards what was collected earlier, so the comparison below sees the descriptions of this
    // one call.
    TakeErrorDescriptions();
    EXPECT_EQ(write(), expected) << said;
    // Compared as a whole list: a second description, or none, fails as well.
    EXPECT_EQ(TakeErrorDescriptions(), std::vector<std::string>{said});
  }
}

TEST(AmfSerializerObject, AnswersTheFormsItHasNot) {
  const auto writer = CreateObject<IAMFWriter>(kAMFWriterClass);
  const auto stream = CreateObject<IMemoryBlobStream>(kMemoryBlobStreamClass);
  ASSERT_OK(writer->put_OutputStream(stream));
  IExternalSerializerKiv2Ptr serializer;
  EXPECT_EQ(MakeAMFSerializer(nullptr, nullptr, &serializer), E_POINTER);
  ASSERT_OK(MakeAMFSerializer(writer, nullptr, &serializer));
  // The caller's out arguments still hold what they held before; each is cleared all the same.
  const auto held = CreateObject<IJSONObject>(kJSONObjectClass);
  // A borrowed pointer without a reference of its own. Overwriting it with null therefore leaks
  // nothing, as held still owns the object.
  IJSONObject* transform = held.Get();
  EXPECT_EQ(serializer->GetQuantizationTransform(&transform), E_NOTIMPL);
  EXPECT_EQ(transform, nullptr);
  // With no out argument to clear, the answer must still be E_NOTIMPL.
  EXPECT_EQ(serializer->GetQuantizationTransform(nullptr), E_NOTIMPL);
  // Any value but 0 would do, to show that the refusing call clears the count. It is set again
  // before the next call, since this one leaves 0.
  int32_t rows = 7;
  EXPECT_EQ(serializer->WriteRecordSetEx3(u"", Parcels(), nullptr, nullptr, nullptr, &rows),
            E_NOTIMPL);
  EXPECT_EQ(rows, 0);
  rows = 7;
  EXPECT_EQ(serializer->WriteRecordSetEx4(u"", Parcels(), nullptr, nullptr, nullptr, &rows),
            E_NOTIMPL);
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(serializer->WriteRecordSetEx4(u"", Parcels(), nullptr, nullptr, nullptr, nullptr),
            E_NOTIMPL);
  // This form is supported, unlike the two above, and takes a spatial reference that differs from
  // that of the records. It reports both rows.
  ASSERT_OK(
      serializer->WriteRecordSetEx2(u"", Parcels(), nullptr, MakeSpatialReference(3857), &rows));
  EXPECT_EQ(rows, 2);

  // The error object has a writer of its own; the serializer's stream gets nothing of it.
  const size_t before = BytesOf(stream).size();
  Variant bytes;
  ASSERT_OK(
      IExternalSerializerKivPtr(serializer)->GetErrorObject(u"", 400, u"bad", nullptr, &bytes));
  EXPECT_EQ(BytesOf(stream).size(), before);
  const auto span = ElementsOf<const uint8_t>(bytes);
  // The temporary copy lives until DecodeAll returns. That is long enough, because the decoded
  // values hold their own strings and bytes.
  const auto error = amf::DecodeAll(Bytes(span.begin(), span.end()));
  ASSERT_EQ(error.size(), 1u);
  EXPECT_EQ((*error[0])["code"].number, 400);
  EXPECT_EQ((*error[0])["message"].text, "bad");
  // Null details become an empty array rather than null.
  EXPECT_TRUE((*error[0])["details"].elements.empty());
  ASSERT_OK(IExternalSerializerKivPtr(serializer)->WriteGeometry(u"", MakePoint(0, 0)));
  // Building the error object must leave the serializer on its own stream: the next geometry still
  // arrives there.
  EXPECT_GT(BytesOf(stream).size(), before);
}

}  // namespace
}  // namespace morvath
