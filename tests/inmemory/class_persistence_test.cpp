/*
 * Saves in-memory classes to a stream and loads them again, checking that rows, schema and the
 * next object id survive. `Reload` does the round trip and `RowsOf` turns a class into comparable
 * values, so most checks set a copy against its original. One test starts from a hand-written
 * stream and expects the same bytes back, and another damages a good stream and expects loading to
 * fail. The fixture's five rows, with a null name, accented text and a deleted row, give the round
 * trip its edge cases.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/persistence/blobs.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/inmemory/class/in_memory_class.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/feature.h"
#include "morvath/platform/framework/bytes/persistence.h"
#include "support/geometries.h"

namespace morvath {
namespace {

/// The object read back from what `SaveObject` wrote of `object`.
HRESULT Reload(IUnknown* object, IUnknownPtr& loaded, std::vector<uint8_t>* bytes = nullptr) {
  // Loading uses a second blob made from the saved bytes, so it reads from the beginning. The
  // bytes are copied out for the caller because the span points into `blob`, which is released on
  // return.
  const IMemoryBlobStreamPtr blob = NewBlob();
  RETURN_IF_FAILED(SaveObject(blob, object));
  const std::span<const uint8_t> saved = BlobBytes(blob);
  if (bytes) bytes->assign(saved.begin(), saved.end());
  return LoadObject(NewBlob(saved), &loaded);
}

// The defaulted comparison is exact, also for the coordinates: values that pass through the stream
// must come back without any rounding.
struct Row {
  int64_t oid;
  double x, z, m;
  Variant name;
  bool operator==(const Row&) const = default;
};

// Reads in cursor order and compares nothing itself. A feature whose shape isn't a point fails the
// test and is left out, so the list is then shorter than the class.
std::vector<Row> RowsOf(IFeatureClass* features) {
  std::vector<Row> rows;
  IFeatureCursorPtr cursor;
  EXPECT_EQ(features->Search(nullptr, VARIANT_FALSE, &cursor), S_OK);
  IFeaturePtr feature;
  while (cursor && cursor->NextFeature(&feature) == S_OK) {
    const IPointPtr point(ObjectOf(feature, &IFeature::get_Shape));
    Row row{ValueOf(feature, &IRow::get_OID), 0, 0, 0, {}};
    EXPECT_TRUE(point);
    if (!point) continue;
    point->get_X(&row.x);
    point->get_Z(&row.z);
    point->get_M(&row.m);
    // Index 2 is NAME. A row without a name leaves a null here, which must come back as null too.
    feature->get_Value(2, &row.name);
    rows.push_back(row);
  }
  return rows;
}

class ClassPersistenceTest : public testing::Test {
 protected:
  void SetUp() override {
    made = MakeObject<InMemoryClass>();
    const auto fields = MakeFields(
        {MakeOIDField(u"OBJECTID"),
         MakeGeometryField(u"SHAPE", qeltGeometryPoint, MakeSpatialReference(4326), true, true),
         MakeField(u"NAME", qeltFieldTypeString, {.length = 10})});
    ASSERT_EQ(made->Create(nullptr, u"heights", fields, 1, kFeatureClass, qeltFTSimple), S_OK);
    features = IFeatureClassPtr(made->AsUnknown());
    // Row i lies at (i, i) with Z = 10 i and M = i / 2. Row 1 is named "ab", a pattern the damage
    // test searches for, row 3 has no name, and the others have letters outside ASCII.
    for (int32_t i = 1; i <= 5; ++i) {
      IFeaturePtr feature;
      ASSERT_EQ(features->CreateFeature(&feature), S_OK);
      const IPointPtr point = MakePoint(i, i);
      // The point is marked as carrying Z and M before the two values are put.
      IZAwarePtr(point)->put_ZAware(VARIANT_TRUE);
      IMAwarePtr(point)->put_MAware(VARIANT_TRUE);
      point->put_Z(i * 10);
      point->put_M(i * 0.5);
      ASSERT_EQ(feature->putref_Shape(point), S_OK);
      if (i != 3) {
        ASSERT_EQ(feature->put_Value(2, Variant(i == 1 ? u"ab" : u"\u00e9t\u00e9")), S_OK);
      }
      ASSERT_EQ(feature->Store(), S_OK);
    }
    IFeaturePtr gone;
    // Leaves rows 1, 2, 3 and 5. The deleted row is not the last, so the highest id the class has
    // given is still 5.
    ASSERT_EQ(features->GetFeature(4, &gone), S_OK);
    ASSERT_EQ(gone->Delete(), S_OK);
  }

  ComPtr<InMemoryClass> made;
  IFeatureClassPtr features;
};

TEST_F(ClassPersistenceTest, ComesBackEqualWithZAndM) {
  IUnknownPtr loaded;
  ASSERT_EQ(Reload(made->AsUnknown(), loaded), S_OK);
  const IFeatureClassPtr copy(loaded);
  ASSERT_TRUE(copy);
  EXPECT_EQ(RowsOf(copy), RowsOf(features));
  ASSERT_EQ(RowsOf(copy).size(), 4u);
  // The fourth row left is the one with id 5, hence Z = 5 * 10 and M = 5 * 0.5.
  EXPECT_EQ(RowsOf(copy)[3].z, 50);
  EXPECT_EQ(RowsOf(copy)[3].m, 2.5);
  EXPECT_EQ(NameOf(IDatasetPtr(copy)), String(u"heights"));
  IEnvelopePtr extent;
  ASSERT_EQ(IGeoDatasetPtr(copy)->get_Extent(&extent), S_OK);
  // Row 5 lies farthest to the right, at x = 5.
  EXPECT_EQ(ExtentOf(extent).XMax, 5);

  // Ids go on after the highest the class had, deleted or not.
  IFeaturePtr next;
  ASSERT_EQ(copy->CreateFeature(&next), S_OK);
  EXPECT_EQ(ValueOf(next, &IRow::get_OID), 6);
}

TEST(InMemoryClassStream, WritesBackWhatItLoaded) {
  // A table's stream as another writer left it, with a second name and an object of its own.
  const IMemoryBlobStreamPtr written = NewBlob();
  StreamWriter out(written);
  // The values are written one after another with nothing to name them, so their order and their
  // widths are the format. A changed type or order here would be read as something else.
  out.Write(kInMemoryTableClass, int16_t{3}, String(u"owners"), String(u"Owners of wells"),
            kObjectClass, int64_t{7}, int32_t{qeltFTSimple});
  out.Write(uint8_t{1}, uint8_t{1}, uint8_t{0}, uint8_t{0});
  out.Write(MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"N", qeltFieldTypeInteger)}),
            MakePropertySet({{u"KEPT", Variant(int32_t{42})}}), ISpatialReferencePtr(), int32_t{-1},
            uint32_t{0});
  // The outcome of all the writes is checked once, at the end.
  ASSERT_EQ(out.Result(), S_OK);
  const std::span<const uint8_t> stream = BlobBytes(written);

  IUnknownPtr loaded;
  ASSERT_EQ(LoadObject(NewBlob(stream), &loaded), S_OK);
  EXPECT_EQ(TextOf(IDatasetPtr(loaded), &IDataset::get_BrowseName), String(u"Owners of wells"));
  const IMemoryBlobStreamPtr saved = NewBlob();
  ASSERT_EQ(SaveObject(saved, loaded), S_OK);
  const std::span<const uint8_t> again = BlobBytes(saved);
  // Identical bytes mean that the browse name and the KEPT property, neither of which the test
  // sets through the class, were held and written back.
  EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.end()),
            std::vector<uint8_t>(stream.begin(), stream.end()));
}

TEST_F(ClassPersistenceTest, KeepsOnlyTheSchemaWithoutRows) {
  // Leaves the rows out of the stream. The setting itself is saved, as the copy also has it
  // switched off.
  ASSERT_EQ(made->put_SaveRowsOnPersist(VARIANT_FALSE), S_OK);
  IUnknownPtr loaded;
  ASSERT_EQ(Reload(made->AsUnknown(), loaded), S_OK);
  const IFeatureClassPtr copy(loaded);
  EXPECT_TRUE(RowsOf(copy).empty());
  EXPECT_FALSE(FlagOf(IInMemoryClassImplPtr(copy), &IInMemoryClassImpl::get_SaveRowsOnPersist));
  IFeaturePtr next;
  ASSERT_EQ(copy->CreateFeature(&next), S_OK);
  // The copy has no rows to count from, so the 6 shows that the next id is saved apart from them.
  EXPECT_EQ(ValueOf(next, &IRow::get_OID), 6);
}

TEST(InMemoryClassVersions, AreSupportedFromTheVersionThatKnowsTheirFields) {
  const auto plain = MakeObject<InMemoryClass>();
  ASSERT_EQ(plain->Create(nullptr, u"p", MakeFields({MakeField(u"N", qeltFieldTypeInteger)}), -1,
                          kObjectClass, qeltFTSimple),
            S_OK);
  const auto newer = MakeObject<InMemoryClass>();
  ASSERT_EQ(newer->Create(nullptr, u"d", MakeFields({MakeField(u"D", qeltFieldTypeDateOnly)}), -1,
                          kObjectClass, qeltFTSimple),
            S_OK);
  // The same kind of table with different fields: with an integer it is supported at 300 but not
  // at 1, with a date-only field not at 300 but at 320. The raw pointers are borrowed from `plain`
  // and `newer`, which outlive the array.
  const struct {
    InMemoryClass* table;
    int32_t version;
    bool supported;
  } cases[] = {{plain, 1, false}, {plain, 300, true}, {newer, 300, false}, {newer, 320, true}};
  for (const auto& [table, version, supported] : cases) {
    VARIANT_BOOL answer = VARIANT_FALSE;
    ASSERT_EQ(table->IsSupportedAtVersion(static_cast<qeltPallyxVersion>(version), &answer), S_OK);
    EXPECT_EQ(answer != VARIANT_FALSE, supported) << version;
  }
}

TEST_F(ClassPersistenceTest, RefusesDamagedStreams) {
  IUnknownPtr loaded;
  std::vector<uint8_t> bytes;
  ASSERT_EQ(Reload(made->AsUnknown(), loaded, &bytes), S_OK);
  // Tries each shorter beginning of the stream, from no bytes to all but the last. None may load
  // as if it were complete.
  for (size_t size = 0; size < bytes.size(); ++size) {
    IUnknownPtr shortened;
    EXPECT_TRUE(FAILED(LoadObject(NewBlob(std::span(bytes).first(size)), &shortened))) << size;
  }

  // Row 1 holds "ab": an odd byte length, or one beyond the stream, is refused.
  const std::vector<uint8_t> ab = {0x08, 0x00, 0x04, 0x00, 0x00, 0x00, 0x61, 0x00, 0x62, 0x00};
  const auto found = std::search(bytes.begin(), bytes.end(), ab.begin(), ab.end());
  ASSERT_NE(found, bytes.end()) << "text is stored as its byte length and its UTF-16 units";
  std::vector<uint8_t> odd = bytes;
  // Two bytes into the match lies the low byte of the text's length. It turns 4 into 3, which
  // can't be a whole number of two-byte units.
  odd[static_cast<size_t>(found - bytes.begin()) + 2] = 0x03;
  EXPECT_EQ(LoadObject(NewBlob(odd), &loaded), E_FAIL);

  std::vector<uint8_t> huge = bytes;
  // Five bytes in lies the high byte of the same length, which becomes 0x7F000004, far more than
  // the stream holds. The change is made to a new copy of the good bytes, so it is the only
  // damage.
  huge[static_cast<size_t>(found - bytes.begin()) + 5] = 0x7F;
  EXPECT_EQ(LoadObject(NewBlob(huge), &loaded), E_FAIL);

  const auto fresh = MakeObject<InMemoryClass>();
  const std::vector<uint8_t> newer = {0x04, 0x00};
  // `Load` is called directly, so the stream starts at the version and not at a class id. The two
  // bytes are 4 in little-endian order, one above the 3 in the table stream written by hand
  // earlier.
  EXPECT_EQ(IPersistStreamPtr(fresh->AsUnknown())->Load(NewBlob(newer)), E_FAIL);
}

}  // namespace
}  // namespace morvath
