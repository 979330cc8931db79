/*
 * Checks how a topology's properties are packed into a blob and how its records are found. One
 * group of tests builds the saved form by hand, compares it with what the encoder writes and gives
 * the decoder shortened or damaged copies. The other stores topologies in the system tables, with
 * schema caches off and on, and looks them up by name, by dataset or through the name of a private
 * table.
 */
#include <gtest/gtest.h>
#include <string_view>
#include <vector>

#include "catalog/per_kind/per_kind_fixture.h"
#include "morvath/catalog/per_kind/controllers/controller_names.h"
#include "morvath/catalog/per_kind/controllers/topology_properties.h"
#include "morvath/catalog/per_kind/controllers/topology_records.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/persistence/blobs.h"
#include "morvath/core/values/cloning.h"
#include "morvath/model/streams/blob_stream.h"
#include "morvath/platform/com/stream.h"
#include "support/geometries.h"

namespace morvath::KivCoreUtil {
namespace {

using Bytes = std::vector<uint8_t>;

// The numbers start at 9, which no test expects from decoding, so a value that was left untouched
// can be told from one that was read.
struct Properties {
  HRESULT Decode(const VARIANT& stored) {
    return DecodeTopologyPropertiesInfo(stored, &area, &nothingTrusted, &tolerance, &zTolerance,
                                        &maxErrors, &keyword);
  }

  IPolygonPtr area;
  VARIANT_BOOL nothingTrusted = 9;
  double tolerance = 9;
  double zTolerance = 9;
  int32_t maxErrors = 9;
  BString keyword;
};

struct Property {
  std::string_view name;
  Bytes value;  ///< Its type code, and then its content.
};
const Property kTolerance = {"Cluster tolerance", {5, 0, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F}};  // 0.5
const Property kZTolerance = {"Z cluster tolerance", {5, 0, 0, 0, 0, 0, 0, 0, 0, 0x40}};  // 2
// The low byte comes first: 0x2C is 44, and 1 in the next byte adds 256, which gives 300.
const Property kMaxErrors = {"Max error count", {3, 0, 0x2C, 1, 0, 0}};                   // 300
const Property kNothingTrusted = {"Nothing trusted", {11, 0, 0xFF, 0xFF}};
const Property kKeyword = {"Configuration keyword", {8, 0, 1, 0, 0, 0, 'K', 0}};

/// A saved property set, by hand: the version, the names and then the values.
Bytes Saved(const std::vector<Property>& properties) {
  Bytes bytes = {1, 0};
  // A count takes four bytes, but just the lowest is filled in, so this helper works for counts
  // below 256.
  const auto putCount = [&](size_t count) {
    bytes.insert(bytes.end(), {static_cast<uint8_t>(count), 0, 0, 0});
  };
  putCount(properties.size());
  for (const auto& [name, value] : properties) {
    putCount(name.size());
    // Each letter takes two bytes with a zero as the upper one, while the count before it is in
    // letters and not in bytes.
    for (const uint8_t letter : name) bytes.insert(bytes.end(), {letter, 0});
  }
  putCount(properties.size());
  for (const auto& [name, value] : properties)
    bytes.insert(bytes.end(), value.begin(), value.end());
  return bytes;
}

TEST(TopologyProperties, MatchAWorkedExampleAndRefuseEveryShorterForm) {
  const Bytes example = Saved({kTolerance, kZTolerance, kMaxErrors, kNothingTrusted, kKeyword});
  IMemoryBlobStreamPtr blob;
  ASSERT_OK(EncodeTopologyPropertiesInfo(nullptr, 0.5, 2, 300, VARIANT_TRUE, u"K", &blob));
  // The comparison is byte for byte, so the order in which the encoder writes the properties
  // counts as well as their values.
  EXPECT_EQ(Bytes(BlobBytes(blob).begin(), BlobBytes(blob).end()), example);

  // A cache hands out one blob again and again.
  for (int reading = 0; reading < 2; ++reading) {
    // The second round fails if the first leaves the blob positioned at its end and decoding does
    // not go back to the start.
    Properties read;
    ASSERT_OK(read.Decode(Variant(blob)));
    EXPECT_EQ(std::tie(read.tolerance, read.zTolerance, read.maxErrors, read.nothingTrusted),
              std::tuple(0.5, 2, 300, VARIANT_TRUE));
    EXPECT_EQ(read.keyword, u"K");
    EXPECT_FALSE(read.area);
  }
  // Each length from zero to one byte short is tried. A cut right after a complete value must fail
  // too, because the count still promises five.
  for (size_t size = 0; size < example.size(); ++size) {
    EXPECT_TRUE(FAILED(Properties().Decode(Variant(NewBlob({example.data(), size}))))) << size;
  }
}

TEST(TopologyProperties, SomeAreOptional) {
  Properties read;
  // A null column is accepted and leaves the results as they were, so the tolerance is still 9.
  EXPECT_EQ(read.Decode(Variant::Null()), S_OK);
  EXPECT_EQ(read.tolerance, 9);
  ASSERT_OK(read.Decode(Variant(NewBlob(Saved({kTolerance, kMaxErrors, kNothingTrusted})))));
  // Z tolerance and keyword may be missing. The absent Z tolerance is reported as -1 and does not
  // keep its earlier value.
  EXPECT_EQ(read.zTolerance, -1);

  const Property textForTolerance = {kTolerance.name, kKeyword.value};
  // The first three each lack one required property, and the fourth has text where the tolerance
  // should be a number.
  for (const Bytes& damaged :
       {Saved({kMaxErrors, kNothingTrusted}), Saved({kTolerance, kNothingTrusted}),
        Saved({kTolerance, kMaxErrors}), Saved({textForTolerance, kMaxErrors, kNothingTrusted})}) {
    EXPECT_TRUE(FAILED(read.Decode(Variant(NewBlob(damaged)))));
  }
}

using TopologyRecords = PerKindTest;
INSTANTIATE_TEST_SUITE_P(Caches, TopologyRecords, kCacheStates);

TEST_P(TopologyRecords, ATrustedAreaSurvivesTheTable) {
  const IPolygonPtr area = MakeBox({0, 0, 10, 5});
  IMemoryBlobStreamPtr blob;
  ASSERT_OK(EncodeTopologyPropertiesInfo(area, 1, 1, -1, VARIANT_FALSE, {}, &blob));
  SystemTable topologies(workspace_, c_tnTopologies);
  // The blob is stored in a row and read back from there, so this also covers the conversion to
  // and from a column value.
  ASSERT_OK(topologies.Insert(topologies.NameValues(
      u"Land", {{c_fnTopologiesDatasetID, 1}, {c_fnTopologiesProperties, blob}})));

  SystemRow row;
  ASSERT_EQ(topologies.SelectOnly({{c_fnTopologiesProperties}}, row), S_OK);
  Properties read;
  ASSERT_OK(read.Decode(row.Value(c_fnTopologiesProperties)));
  EXPECT_TRUE(AreEqualObjects(read.area, area));
  // No keyword was given, and it must come back as a null string. Comparing the text could not
  // tell that from an empty one.
  EXPECT_EQ(read.keyword.Get(), nullptr);
}

TEST_P(TopologyRecords, ATopologyIsFoundListedAndMoved) {
  SeedRows("KIV_Topologies", "ID, Name, DatasetID", "(12, 'O''Hara', 7), (13, 'Sea', 7)");
  // The ids are taken from the calls themselves, so it does not matter which class is added first:
  // Lots goes with topology 12 and Bays with 13.
  SeedRows("KIV_TopoClasses", "ClassID, TopologyID",
           "(" + std::to_string(AddClass(u"Lots")) + ", 12), (" +
               std::to_string(AddClass(u"Bays")) + ", 13)");
  // Both topologies begin in dataset 7. Moving 12 to dataset 8 leaves Sea alone in the listing
  // further down.
  ASSERT_OK(AlterTopologyRecord_DatasetID(workspace_, 12, 8));

  int32_t id = 0, datasetId = 0;
  EXPECT_EQ(GetTopologyID(workspace_, u"O'Hara", &id, &datasetId), S_OK);
  EXPECT_EQ(std::pair(id, datasetId), std::pair(12, 8));
  EXPECT_EQ(GetTopologyID(workspace_, u"Air", &id), S_FALSE);
  // The id held 12 from the lookup before, so a name that is not found must overwrite it.
  EXPECT_EQ(id, -1);

  StringArray names;
  EXPECT_OK(GetTopologyNames(workspace_, 7, names));
  // This call adds to the array and keeps what is there: Sea comes from the dataset, Lots from the
  // topology.
  EXPECT_OK(GetTopologyFeatureClassNames(workspace_, u"O'Hara", -1, names));
  EXPECT_EQ(names, (std::vector<String>{u"Sea", u"Lots"}));
}

TEST_P(TopologyRecords, APrivateTableTellsItsTopology) {
  SeedRows("KIV_Topologies", "ID, Name", "(12, 'Land')");
  BString name;
  // The number after "T_" is the topology id, and a letter may follow it. The owner a_b has an
  // underscore of its own, so the qualifier must be dropped before the name is split.
  for (const TextView table : {u"T_12_DirtyAreas", u"T_12X_PointErrors", u"a_b.T_12_LineErrors"}) {
    EXPECT_OK(GetTopologyName(workspace_, table, &name));
    EXPECT_EQ(name, u"Land");
  }
  // These have a zero id, no id, nothing after the id, an id without a record and one too large.
  // The last is 2^32 + 12, which would pass for topology 12 if cut to 32 bits.
  for (const TextView table :
       {u"T_0_DirtyAreas", u"DirtyAreas", u"T_12", u"T_5_DirtyAreas", u"T_4294967308_DirtyAreas"}) {
    EXPECT_EQ(GetTopologyName(workspace_, table, &name), E_FAIL) << ToUtf8(table);
  }
}

}  // namespace
}  // namespace morvath::KivCoreUtil
