/*
 * Runs the JSON and GeoJSON output of JSONSerializerKivImpl over small in-memory record sets and
 * rows, and checks the text, the result code and the state left behind. Most record-set tests go
 * through Write or WriteWith, which set up a writer, call the serializer and return a Written; At
 * then picks one value out of the text by its path. ListRecords and FailingConverter stand in for
 * a cursor and a geometry converter, so that a test can choose how reading ends or make a shape
 * fail. Both failures are expected to come back as the serializer's own result, with the features
 * absent from the text. Other tests call the row, field, envelope and bounding-box functions
 * directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/persistence/blobs.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/json/json_geometry_converter.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/json/json_reader.h"
#include "morvath/model/json/json_writer.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/record_set.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"
#include "morvath/serialize/json/json_serializer.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/record_sets.h"
#include "support/stub_class.h"

namespace morvath {
namespace {

// The initial values are ones a successful write does not produce, so a call that skips the row
// count shows up as -1 and not as a plausible 0.
struct Written {
  HRESULT result = E_UNEXPECTED;
  std::string text;
  int32_t rows = -1;
};

// Collects the text whatever the result was, because the failure tests also check what had been
// written before the error. Params goes in as the caller filled it; this function adds no options
// of its own.
Written Write(IRecordSet* records, recordset_params& params,
              IJSONConverterGeometry* converter = nullptr,
              IGeometryResultOptions* options = nullptr, ISpatialReference* output = nullptr) {
  const auto writer = CreateObject<IJSONWriter>(kJSONWriterClass);
  Written written;
  written.result =
      JSONSerializerKivImpl::WriteRecordSet(writer, converter, params, u"", records, options,
                                            VARIANT_TRUE, &written.rows, output, nullptr, false);
  std::string_view text;
  EXPECT_OK(IJSONWriterOutputPtr(writer)->get_Utf8(&text));
  // Copies the characters, because the view does not own them and the local writer is released on
  // return.
  written.text = text;
  return written;
}

// Starts from default params on each call, so options from one case can't leak into the next.
// InitWriteRecordSetParams leaves settings it finds no option for as they were, which is why the
// fresh struct matters.
Written WriteWith(IRecordSet* records, std::initializer_list<NamedValue> properties) {
  recordset_params params;
  JSONSerializerKivImpl::InitWriteRecordSetParams(MakePropertySet(properties), params);
  return Write(records, params);
}

// The order matters: the rows in Parcels are listed in it, and tests address fields by index.
// After SkipOID, for instance, name and area move to indexes 0 and 1. The geometry field has no
// spatial reference, hence the null one expected in the plain JSON text.
IFieldsPtr ParcelFields() {
  return MakeFields({MakeOIDField(u"OBJECTID"),
                     MakeField(u"name", qeltFieldTypeString, {.length = 20}),
                     MakeField(u"area", qeltFieldTypeDouble),
                     MakeGeometryField(u"shape", qeltGeometryPolygon, nullptr)});
}

// The second row has nothing but its object id, so one record set covers both a present and a null
// value for text, number and shape. The box carries spatial reference 3857 although its field has
// none.
IRecordSetPtr Parcels() {
  return MakeRecords(ParcelFields(),
                     {{1, u"a", 2.5, MakeBox({0, 0, 2, 1}, MakeSpatialReference(3857))},
                      {2, Variant::Null(), Variant::Null(), Variant::Null()}});
}

/// The value at a path of member names and array indexes, such as "features/0/geometry"; empty
/// when there is none.
Variant At(const std::string& json, const std::string& path) {
  // An absent member comes back as an empty variant and a JSON null as a null variant; the tests
  // rely on that difference. Text that fails to parse is reported by the expectation here, not
  // through the return value.
  auto object = CreateObject<IJSONObject>(kJSONObjectClass);
  EXPECT_OK(object->ParseString(FromUtf8(json)));
  IJSONArrayPtr array;
  Variant value;
  size_t begin = 0;
  // The bound is inclusive so that the last step, which has no slash after it, is still taken. For
  // "a/0" (size 3) the first pass reads "a" and moves begin to 2; the second finds no slash, takes
  // end as 3, reads "0" and sets begin to 4, which stops the loop.
  while (begin <= path.size()) {
    const size_t end = std::min(path.find('/', begin), path.size());
    const std::string step = path.substr(begin, end - begin);
    begin = end + 1;
    value.Clear();
    if (array) {
      // The step must be a number once the current value is an array, since std::stoi throws on
      // other text. A failed lookup, such as an index past the end, counts as absent.
      if (FAILED(array->get_Value(std::stoi(step), &value))) return Variant();
    } else if (!object || FAILED(object->TryGetValue(FromUtf8(step), &value))) {
      // Also reached when the previous step gave a number, a text or a null: both pointers are
      // null then, and there is nothing to descend into.
      return Variant();
    }
    object = nullptr;
    array = nullptr;
    // Asks the value for both interfaces and lets the one it supports decide how the next step is
    // read. The smart pointers hold their own references, so the container outlives the clearing
    // of value in the next pass.
    if (value.vt == VT_UNKNOWN) {
      object = IJSONObjectPtr(value.punkVal);
      array = IJSONArrayPtr(value.punkVal);
    }
  }
  return value;
}

// Compares the whole text, so a change in key order, spacing or number format fails here. The
// shape appears neither in fieldAliases nor in fields, only the string field has a length, and the
// feature with a null shape has no geometry member at all.
TEST(JsonRecordSetWriter, WritesTheKeysInTheirOrder) {
  recordset_params params;
  const Written written = Write(Parcels(), params);
  ASSERT_OK(written.result);
  EXPECT_EQ(written.rows, 2);
  EXPECT_EQ(written.text,
            R"({"displayFieldName":"name","fieldAliases":{"OBJECTID":"OBJECTID","name":"name",)"
            R"("area":"area"},"geometryType":"qeltGeometryPolygon","spatialReference":null,)"
            R"("fields":[{"name":"OBJECTID","type":"qeltFieldTypeOID","alias":"OBJECTID"},)"
            R"({"name":"name","type":"qeltFieldTypeString","alias":"name","length":20},)"
            R"({"name":"area","type":"qeltFieldTypeDouble","alias":"area"}],)"
            R"("features":[{"attributes":{"OBJECTID":1,"name":"a","area":2.5},)"
            R"("geometry":{"rings":[[[0,0],[0,1],[2,1],[2,0],[0,0]]]}},)"
            R"({"attributes":{"OBJECTID":2,"name":null,"area":null}}]})");
}

TEST(JsonRecordSetWriter, EachOptionChangesWhatIsWritten) {
  // One option at a time is set over the defaults, and the path tells whether its member is there.
  // Flags are given as booleans, as the text "false" and as the number 0, because all of these
  // must be understood. The unknown format "xml" leaves plain JSON, so no "type" member appears,
  // and returnGeometryZ adds no hasZ when the field has no Z.
  const struct {
    const char16_t* key;
    Variant value;
    const char* path;
    bool present;
  } cases[] = {
      {u"SkipDisplayName", true, "displayFieldName", false},
      {u"SkipFieldAliases", true, "fieldAliases", false},
      {u"SkipFieldAliases", true, "geometryType", true},
      {u"ShowFieldsInQueryResponse", false, "fields", false},
      {u"WriteGeometry", u"false", "features/0/geometry", false},
      {u"WriteGeometry", 0, "features/0/geometry", false},
      {u"SkipOID", true, "features/0/attributes/OBJECTID", false},
      {u"SkipOID", true, "fieldAliases/OBJECTID", false},
      {u"SkipOID", true, "fields/2", false},
      {u"SkipSpatialRef", false, "features/0/geometry/spatialReference", true},
      {u"writeCentroid", true, "features/0/centroid/x", true},
      {u"writeCentroid", true, "features/1/centroid", false},
      {u"returnGeometryZ", true, "hasZ", false},
      {u"format", u"GEOJSON", "type", true},
      {u"format", u"GEOJSON", "fieldAliases", false},
      {u"format", u"GEOJSON", "displayFieldName", false},
      {u"format", u"xml", "type", false},
  };
  for (const auto& [key, value, path, present] : cases) {
    const Written written = WriteWith(Parcels(), {{key, value}});
    EXPECT_OK(written.result);
    // Present means not empty, so a member written as null would count as present.
    EXPECT_EQ(!At(written.text, path).IsEmpty(), present) << ToUtf8(key) << " " << path;
  }
}

TEST(JsonRecordSetWriter, WritesZMAliasesAndIndentsOnlyWhenAsked) {
  const auto name = MakeField(u"name", qeltFieldTypeString, {.length = 20});
  ASSERT_OK(name->put_AliasName(u"Parcel name"));
  const auto point = MakePoint(1, 2);
  // The point is made Z- and M-aware before its values are set, and the field below is declared
  // with both as well. The cases without hasZ and z therefore show the effect of the options and
  // not of missing data.
  IZAwarePtr(point)->put_ZAware(VARIANT_TRUE);
  IMAwarePtr(point)->put_MAware(VARIANT_TRUE);
  ASSERT_OK(point->put_Z(3));
  ASSERT_OK(point->put_M(4));
  // Builds a new record set for each write, all of them over the same point. A write that left the
  // point's Z- or M-awareness changed would affect the cases after it.
  const auto records = [&] {
    return MakeRecords(
        MakeFields({MakeOIDField(u"OBJECTID"), name,
                    MakeGeometryField(u"shape", qeltGeometryPoint, nullptr, true, true)}),
        {{1, u"a", point}});
  };
  const struct {
    std::initializer_list<NamedValue> options;
    const char* path;
    Variant expected;  // empty: no such member
  } cases[] = {
      {{}, "hasZ", Variant()},
      {{}, "features/0/geometry/z", Variant()},
      {{{u"returnGeometryZ", true}}, "hasZ", Variant(true)},
      {{{u"returnGeometryZ", true}}, "features/0/geometry/z", Variant(3)},
      {{{u"returnGeometryZ", true}}, "features/0/geometry/m", Variant()},
      {{{u"returnGeometryM", true}}, "hasM", Variant(true)},
      {{{u"returnGeometryM", true}}, "features/0/geometry/m", Variant(4)},
      {{{u"format", u"geoJSON"}}, "features/0/properties/name", Variant(u"a")},
      {{{u"format", u"geoJSON"}, {u"UseFieldAliasAsFieldName", true}},
       "features/0/properties/Parcel name",
       Variant(u"a")},
      {{{u"format", u"geoJSON"}, {u"UseFieldAliasAsFieldName", true}},
       "features/0/properties/name",
       Variant()},
  };
  for (const auto& [options, path, expected] : cases) {
    const Written written = WriteWith(records(), options);
    EXPECT_OK(written.result);
    const Variant found = At(written.text, path);
    if (expected.IsEmpty()) {
      EXPECT_TRUE(found.IsEmpty()) << path << " " << written.text;
    } else if (expected.vt == VT_BSTR || expected.vt == VT_BOOL) {
      // Texts and flags must match in type as well as value. Numbers are compared as doubles
      // instead, since 3 may come back from the parser in another numeric type than the expected
      // variant.
      EXPECT_EQ(found, expected) << path << " " << written.text;
    } else {
      EXPECT_EQ(found.AsDouble(), expected.AsDouble()) << path << " " << written.text;
    }
  }

  // Formatting and indentation are the writer's, set when the serializer is given it.
  const auto writer = CreateObject<IJSONWriter>(kJSONWriterClass);
  // Uses a serializer object here, where the other tests call the static functions. Init has to
  // come first, because it hands over both the writer and the formatting options that the later
  // call works with.
  JSONSerializerKivImpl serializer;
  ASSERT_OK(
      serializer.Init(writer, MakePropertySet({{u"WriteFormatted", true}, {u"IndentLevel", 4}})));
  ASSERT_OK(serializer.WriteRecordSet(u"", records(), nullptr, nullptr, nullptr, nullptr));
  std::string_view text;
  ASSERT_OK(IJSONWriterOutputPtr(writer)->get_Utf8(&text));
  // The first member must follow a line break and four spaces, which shows both WriteFormatted and
  // IndentLevel at work.
  EXPECT_NE(text.find("{\n    \"displayFieldName\""), std::string_view::npos) << text;
}

TEST(JsonRecordSetWriter, ReadsOnlyConvertibleAndInRangeOptions) {
  recordset_params params;
  // Unusable values must leave the field as it was: -3 is out of range for the indent, so 2 stays;
  // the text "10" is not taken as a number, so the limit stays -1; and "not a flag" leaves
  // writeGeometry on. The number 7 does count as true.
  JSONSerializerKivImpl::InitWriteRecordSetParams(
      MakePropertySet({{u"IndentLevel", -3},
                       {u"layerId", -1},
                       {u"FeatureLimit", u"10"},
                       {u"WriteGeometry", u"not a flag"},
                       {u"SkipOID", 7}}),
      params);
  EXPECT_EQ(params.indentLevel, 2);
  EXPECT_EQ(params.layerId, -1);
  EXPECT_EQ(params.featureLimit, -1);
  EXPECT_TRUE(params.writeGeometry);
  EXPECT_TRUE(params.skipObjectId);
  // Reuses the same params on purpose: the calls accumulate. A limit of -5 is accepted as it
  // stands, unlike a negative indent, and the format name is matched without regard to case.
  JSONSerializerKivImpl::InitWriteRecordSetParams(
      MakePropertySet({{u"FeatureLimit", -5}, {u"layerId", 3}, {u"format", u"geojson"}}), params);
  EXPECT_EQ(params.featureLimit, -5);
  EXPECT_EQ(params.layerId, 3);
  EXPECT_TRUE(params.geoJson);
  JSONSerializerKivImpl::InitWriteRecordSetParams(MakePropertySet({{u"format", u"json"}}), params);
  EXPECT_TRUE(params.geoJson);  // another text never turns it off
  // A null property set is accepted and changes nothing, so skipObjectId is still set from the
  // first call.
  JSONSerializerKivImpl::InitWriteRecordSetParams(nullptr, params);
  EXPECT_TRUE(params.skipObjectId);
}

TEST(JsonRecordSetWriter, ChoosesDecimalsFromAGeneralizationOffset) {
  // A result of -1 is expected for zero, negative, NaN and very small offsets. From 0.00001 up, a
  // power of ten below 1 gets one decimal more than it has itself: 0.01 gives 3 and 0.1 gives 2.
  // The numbers do not simply fall as the offset grows: 0.9 gives 1, 1.0 and 1.5 give 2, and from
  // 2.0 on it is 0. NaN has its own row because every ordered comparison with it is false.
  const struct {
    double offset;
    int32_t decimals;
  } cases[] = {{0, -1},  {-1, -1}, {NAN, -1}, {0.000001, -1}, {0.00001, 6}, {0.01, 3}, {0.1, 2},
               {0.5, 1}, {0.9, 1}, {1.0, 2},  {1.5, 2},       {2.0, 0},     {3, 0}};
  for (const auto& [offset, decimals] : cases) {
    EXPECT_EQ(JSONSerializerKivImpl::GetPrecisionFromMaxAllowableOffset(offset), decimals)
        << offset;
  }
}

TEST(JsonRecordSetWriter, WritesValuesByFieldType) {
  const auto fields = MakeFields({MakeOIDField(u"OID", 8), MakeField(u"photo", qeltFieldTypeBlob),
                                  MakeField(u"built", qeltFieldTypeDate),
                                  MakeField(u"id", qeltFieldTypeGUID, {.length = 38})});
  const uint8_t bytes[] = {'a', 'b', 'c'};
  // The object id is 2 to the power of 40, which does not fit in 32 bits, so a narrowing anywhere
  // on the way would change it. The second row has nulls in the same columns.
  const auto records =
      MakeRecords(fields, {{int64_t{1} << 40, NewBlob(bytes), Variant::Date(2.5),
                            u"{00000000-0000-0000-0000-000000000001}"},
                           {3, Variant::Null(), Variant::Null(), Variant::Null()}});
  const Written plain = WriteWith(records, {});
  // Without WriteBlob a blob that has data is left out, whereas a null one is still written as
  // null.
  EXPECT_TRUE(At(plain.text, "features/0/attributes/photo").IsEmpty());
  EXPECT_TRUE(At(plain.text, "features/1/attributes/photo").IsNull());
  EXPECT_EQ(At(plain.text, "features/0/attributes/OID"), Variant(int64_t{1} << 40));
  EXPECT_EQ(At(plain.text, "fields/0/length"), Variant(8));
  EXPECT_EQ(At(plain.text, "fields/3/length"), Variant(38));
  EXPECT_EQ(At(plain.text, "fields/2/length"), Variant(8));  // a date's size in bytes
  EXPECT_TRUE(At(plain.text, "fields/1/length").IsEmpty());
  EXPECT_EQ(At(plain.text, "features/0/attributes/id"),
            Variant(u"{00000000-0000-0000-0000-000000000001}"));
  EXPECT_TRUE(At(plain.text, "features/0/attributes/built").IsNumeric());

  const Written others = WriteWith(records, {{u"WriteBlob", true}, {u"NumericDateTime", false}});
  // The bytes of "abc" in Base64: three bytes make exactly four characters, so there is no
  // padding.
  EXPECT_EQ(At(others.text, "features/0/attributes/photo"), Variant(u"YWJj"));
  EXPECT_EQ(At(others.text, "features/0/attributes/built").vt, VT_BSTR);
}

TEST(JsonRecordSetWriter, LeavesFeaturesOutOnlyWhenTheLimitWasExceededAndSoAsked) {
  // The last argument marks the record set as having exceeded its limit. By default that adds the
  // flag and keeps the features.
  const auto records = MakeRecords(ParcelFields(), {{1, u"a", 1.0, Variant::Null()}}, true);
  const Written kept = WriteWith(records, {});
  EXPECT_EQ(At(kept.text, "exceededTransferLimit"), Variant(true));
  EXPECT_FALSE(At(kept.text, "features/0").IsEmpty());
  const Written left = WriteWith(records, {{u"returnFeaturesIfExceededFlagSet", false}});
  // The row is counted even though the features array is left out of the text.
  EXPECT_EQ(left.rows, 1);
  EXPECT_TRUE(At(left.text, "features").IsEmpty());
  const Written geoJson = WriteWith(records, {{u"format", u"geoJSON"}});
  // GeoJSON puts the flag in the collection's "properties" object and not at the top level.
  EXPECT_EQ(At(geoJson.text, "properties/exceededTransferLimit"), Variant(true));
}

TEST(JsonRecordSetWriter, DescribesFieldsEnvelopesAndSpatialReferencesAsObjects) {
  const auto fields = CreateObject<IJSONArray>(kJSONArrayClass);
  ASSERT_OK(JSONSerializerKivImpl::QueryJSONFields(ParcelFields(), fields));
  // The first 110 characters end just after the first field's closing brace. This description also
  // has editable, nullable and, for the object id, a length of 4, which the record-set text leaves
  // out.
  EXPECT_EQ(TextOf(fields, &IJSONArray::ToJSONString).substr(0, 110),
            uR"([{"name":"OBJECTID","type":"qeltFieldTypeOID","alias":"OBJECTID","editable":false,)"
            uR"("nullable":false,"length":4})");
  const auto envelope = MakeEnvelope({1, 2, 3, 4});
  ASSERT_OK(envelope->putref_SpatialReference(MakeSpatialReference(4326)));
  const auto object = CreateObject<IJSONObject>(kJSONObjectClass);
  // The envelope has a spatial reference, but this call writes just the four bounds.
  // AddSpatialReference then adds the reference to the same object.
  ASSERT_OK(JSONSerializerKivImpl::QueryJSONEnvelope(envelope, VARIANT_TRUE, object));
  EXPECT_EQ(TextOf(object, &IJSONObject::ToJSONString),
            uR"({"xmin":1,"ymin":2,"xmax":3,"ymax":4})");
  JSONSerializerKivImpl::AddSpatialReference(envelope, object);
  Variant reference =
      At(ToUtf8(TextOf(object, &IJSONObject::ToJSONString)), "spatialReference/wkid");
  EXPECT_EQ(reference.AsInt32(), 4326);
}

// A null record set is a success, not an error, and still gives a complete JSON object.
TEST(JsonRecordSetWriter, WritesANullRecordSetAsAnEmptyObject) {
  recordset_params params;
  const Written written = Write(nullptr, params);
  EXPECT_OK(written.result);
  EXPECT_EQ(written.text, "{}");
}

/// A record set whose cursor hands out the given rows and then answers `end`.
class ListRecords final : public Implements<IRecordSetEx> {
 public:
  // The end argument is what the cursor answers after its last row: S_FALSE for an ordinary end,
  // or a failure code to break off the reading.
  ListRecords(IFields* fields, std::vector<IRowPtr> rows, HRESULT end)
      : fields_(fields), rows_(std::move(rows)), end_(end) {}

  HRESULT get_Fields(IFields** fields) override { return Answer(fields, fields_); }
  HRESULT get_IsFeatureCollection(VARIANT_BOOL* hasShapes) override {
    *hasShapes = VARIANT_FALSE;
    return S_OK;
  }
  HRESULT get_Count(int64_t* count) override {
    *count = std::ssize(rows_);
    return S_OK;
  }
  HRESULT get_Cursor(VARIANT_BOOL, ICursor** cursor) override {
    // Makes a new cursor for each call, so the same record set can be read again from the first
    // row.
    return Answer(cursor, ICursorPtr(MakeObject<ListCursor>(rows_, end_)));
  }
  HRESULT get_DisplayFieldName(BSTR* name) override { return Answer(name, BString(u"")); }
  // Succeeds with a null alias set, which the writer has to cope with: the abort test still
  // expects a fieldAliases member in its text.
  HRESULT get_FieldAliases(IPropertySet** aliases) override {
    *aliases = nullptr;
    return S_OK;
  }
  HRESULT GetCursorWithFields(VARIANT_BOOL recycling, ICursor** cursor, IFields** fields,
                              std::vector<int32_t>* positions, VARIANT_BOOL* skipOid) override {
    // An empty position list and a false skipOid mean that the fields are offered as they are,
    // object id included. The fields are fetched first, so no cursor is handed out if that fails.
    positions->clear();
    *skipOid = VARIANT_FALSE;
    RETURN_IF_FAILED(get_Fields(fields));
    return get_Cursor(recycling, cursor);
  }

 private:
  const IFieldsPtr fields_;
  const std::vector<IRowPtr> rows_;
  const HRESULT end_;
};

TEST(JsonRecordSetWriter, EndsWithTheCursorsFailureAndWritesNoFeatures) {
  const auto table = MakeObject<StubClass>(
      MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"n", qeltFieldTypeInteger)}));
  table->stored = {{1, {1, 10}}, {2, {2, 20}}};
  // Both rows are handed out before the cursor answers E_ABORT, so the failure comes when features
  // have already been read.
  const auto records = MakeObject<ListRecords>(
      table->Fields().all, std::vector{table->Fetch(1), table->Fetch(2)}, E_ABORT);
  recordset_params params;
  const Written written = Write(records, params);
  // The cursor's code must arrive unchanged. The members written before the features stay in the
  // text, but the features started before the failure must not.
  EXPECT_EQ(written.result, E_ABORT);
  EXPECT_EQ(written.text.find("features"), std::string::npos);
  EXPECT_NE(written.text.find("fieldAliases"), std::string::npos);
}

/// The JSON converter, with geometries that can't be written, and a record of the shapes' Z- and
/// M-awareness when they were being written.
class FailingConverter final : public Implements<IJSONConverterGeometry, IJSONConverterGeoJSON> {
 public:
  // This and WriteGeoJSONGeometry are the two calls that fail, one for each output format. The
  // remaining methods pass through to the real converter, so the failure comes from the shape and
  // nothing else.
  HRESULT WriteGeometry(IJSONWriter*, TextView, IGeometry* geometry, VARIANT_BOOL) override {
    Remember(geometry);
    return E_FAIL;
  }
  HRESULT WriteGeoJSONGeometry(IJSONWriter*, TextView, IGeometry* geometry, int32_t) override {
    Remember(geometry);
    return E_FAIL;
  }
  HRESULT QueryJSONGeometry(IGeometry* g, VARIANT_BOOL s, IJSONObject* t) override {
    return real_->QueryJSONGeometry(g, s, t);
  }
  HRESULT ReadGeometry(IJSONReader* r, qeltGeometryType t, VARIANT_BOOL z, VARIANT_BOOL m,
                       IGeometry** g) override {
    return real_->ReadGeometry(r, t, z, m, g);
  }
  HRESULT ToGeometry(IJSONObject* s, qeltGeometryType t, VARIANT_BOOL z, VARIANT_BOOL m,
                     IGeometry** g) override {
    return real_->ToGeometry(s, t, z, m, g);
  }
  HRESULT WriteSpatialReference(IJSONWriter* w, TextView n, ISpatialReference* r) override {
    return real_->WriteSpatialReference(w, n, r);
  }
  HRESULT QueryJSONSpatialReference(ISpatialReference* r, IJSONObject* t) override {
    return real_->QueryJSONSpatialReference(r, t);
  }
  HRESULT ReadSpatialReference(IJSONReader* r, ISpatialReference** s) override {
    return real_->ReadSpatialReference(r, s);
  }
  HRESULT ToSpatialReference(IJSONObject* s, ISpatialReference** r) override {
    return real_->ToSpatialReference(s, r);
  }
  HRESULT QueryJSONGeoTransformation(IGeoTransformation* g, IJSONObject* t) override {
    return real_->QueryJSONGeoTransformation(g, t);
  }
  HRESULT ToGeoTransformation(IJSONObject* s, IGeoTransformation** g) override {
    return real_->ToGeoTransformation(s, g);
  }
  HRESULT WriteGeoJSONCrs(IJSONWriter* w, ISpatialReference* r) override {
    // The GeoJSON methods belong to a second interface of the same real converter, so it is
    // queried from the one pointer held here.
    return IJSONConverterGeoJSONPtr(real_)->WriteGeoJSONCrs(w, r);
  }
  HRESULT ReadGeoJSONGeometry(IJSONReader* r, int32_t o, int32_t d, IGeometry** g) override {
    return IJSONConverterGeoJSONPtr(real_)->ReadGeoJSONGeometry(r, o, d, g);
  }
  HRESULT ToGeoJSONGeometry(IJSONObject* s, int32_t o, int32_t d, IGeometry** g) override {
    return IJSONConverterGeoJSONPtr(real_)->ToGeoJSONGeometry(s, o, d, g);
  }
  HRESULT ReadGeoJSONCrs(IJSONReader* r, ISpatialReference** s) override {
    return IJSONConverterGeoJSONPtr(real_)->ReadGeoJSONCrs(r, s);
  }

  // Both start at the opposite of what the test expects, so the checks also fail when no shape
  // reached the converter.
  bool zWhileWriting = false;
  bool mWhileWriting = true;

 private:
  // Reads the flags at the moment of the call, because the serializer may change them just for the
  // time of writing.
  void Remember(IGeometry* geometry) {
    zWhileWriting = FlagOf(IZAwarePtr(geometry), &IZAware::get_ZAware);
    mWhileWriting = FlagOf(IMAwarePtr(geometry), &IMAware::get_MAware);
  }

  const IJSONConverterGeometryPtr real_ =
      CreateObject<IJSONConverterGeometry>(kJSONConverterGeometryClass);
};

TEST(JsonRecordSetWriter, EndsWithTheConvertersFailureOnceTheShapeIsAsItWas) {
  for (const bool geoJson : {false, true}) {
    const auto shape = MakeBox({0, 0, 2, 1});
    IZAwarePtr(shape)->put_ZAware(VARIANT_TRUE);
    IMAwarePtr(shape)->put_MAware(VARIANT_TRUE);
    const auto fields =
        MakeFields({MakeOIDField(u"OBJECTID"),
                    MakeGeometryField(u"shape", qeltGeometryPolygon, nullptr, true, true)});
    const auto records = MakeRecords(fields, {{1, shape}});
    const auto converter = MakeObject<FailingConverter>();
    recordset_params params;
    params.geoJson = geoJson;
    // Only Z is asked for, while the shape has both Z and M. During the write M must therefore be
    // switched off and Z left on, in both formats.
    params.returnZ = true;
    const Written written = Write(records, params, converter);
    EXPECT_EQ(written.result, E_FAIL) << geoJson;
    EXPECT_EQ(written.text.find("features"), std::string::npos);
    EXPECT_FALSE(converter->mWhileWriting);
    EXPECT_EQ(converter->zWhileWriting, true);
  }
}

// A compact writer in memory takes the features straight and takes them back when they are left
// out; a writer with a stream is given them whole at the end. Both must end with the same text.
TEST(JsonRecordSetWriter, WritesTheSameTextStraightAsThroughAStream) {
  const auto geoJson = Variant(u"geoJSON");
  const struct {
    bool exceeded, failing;
    std::initializer_list<NamedValue> options;
    bool kept;  // whether the features are written
  } cases[] = {
      {false, false, {}, true},
      {true, false, {}, true},
      {true, false, {{u"returnFeaturesIfExceededFlagSet", false}}, false},
      {false, false, {{u"format", geoJson}}, true},
      {true, false, {{u"format", geoJson}, {u"returnFeaturesIfExceededFlagSet", false}}, false},
      {false, true, {}, false},
      {true, true, {{u"format", geoJson}}, false},
  };
  for (const auto& [exceeded, failing, options, kept] : cases) {
    std::string texts[2];
    for (const bool streamed : {false, true}) {
      const auto records = MakeRecords(
          ParcelFields(),
          {{1, u"a", 2.5, MakeBox({0, 0, 2, 1})}, {2, u"b", Variant::Null(), Variant::Null()}},
          exceeded);
      recordset_params params;
      JSONSerializerKivImpl::InitWriteRecordSetParams(MakePropertySet(options), params);
      const auto writer = CreateObject<IJSONWriter>(kJSONWriterClass);
      // The stream is attached before anything is written, so the whole text takes the other path.
      // Otherwise the two passes run the same calls.
      if (streamed) {
        ASSERT_OK(writer->WriteTo(NewBlob()));
      }
      ASSERT_OK(writer->StartObject({}));
      // Members before and after the record set show that taking features back leaves the commas
      // and the nesting of the surrounding object intact.
      ASSERT_OK(writer->WriteInteger(u"before", 1));
      // The record set is written as a named member inside an object that is already open. The
      // temporary FailingConverter lives until the end of this full expression, so its raw pointer
      // stays valid for the whole call.
      const HRESULT result = JSONSerializerKivImpl::WriteRecordSet(
          writer, failing ? MakeObject<FailingConverter>().Get() : nullptr, params, u"set", records,
          nullptr, VARIANT_TRUE, nullptr, nullptr, nullptr, false);
      EXPECT_EQ(result, failing ? E_FAIL : S_OK);
      // After a failure the object of the record set is still open, and the caller has to close it
      // before writing on. After a success it is already closed.
      if (failing) {
        ASSERT_OK(writer->EndObject());  // the record set's own
      }
      ASSERT_OK(writer->WriteInteger(u"after", 2));
      ASSERT_OK(writer->EndObject());
      std::string_view text;
      ASSERT_OK(IJSONWriterOutputPtr(writer)->get_Utf8(&text));
      texts[streamed] = text;
    }
    EXPECT_EQ(texts[0], texts[1]);
    EXPECT_EQ(At(texts[0], "after"), Variant(2)) << texts[0];
    // Looks for the second feature under both layouts, attributes for plain JSON and properties
    // for GeoJSON. The features count as left out when neither path leads to a value.
    EXPECT_EQ(At(texts[0], "set/features/1/attributes/OBJECTID").IsEmpty() &&
                  At(texts[0], "set/features/1/properties/name").IsEmpty(),
              !kept)
        << texts[0];
  }
}

TEST(JsonRecordSetWriter, PutsTheRowsOwnShapeBackAsItWas) {
  const auto table = MakeObject<StubClass>(
      MakeFields({MakeOIDField(u"OBJECTID"),
                  MakeGeometryField(u"shape", qeltGeometryPolygon, nullptr, false, true)}));
  const auto shape = MakeBox({0, 0, 2, 1});
  IMAwarePtr(shape)->put_MAware(VARIANT_TRUE);
  table->stored = {{1, {1, shape}}};
  // One row serves all four passes, so M-awareness lost in one of them would still be missing in
  // the next.
  const auto row = table->Fetch(1);
  for (const bool failing : {false, true}) {
    for (const bool geoJson : {false, true}) {
      Variant value;
      // Takes the shape from the row before the write, so that the check below looks at the object
      // as the write left it. The default params don't ask for M, although the field and the shape
      // have it.
      ASSERT_OK(row->get_Value(1, &value));
      const auto records = MakeObject<ListRecords>(table->Fields().all, std::vector{row}, S_FALSE);
      recordset_params params;
      params.geoJson = geoJson;
      const Written written =
          Write(records, params, failing ? MakeObject<FailingConverter>().Get() : nullptr);
      EXPECT_EQ(written.result, failing ? E_FAIL : S_OK);
      EXPECT_TRUE(FlagOf(IMAwarePtr(value.punkVal), &IMAware::get_MAware)) << failing << geoJson;
    }
  }
}

TEST(JsonRowWriter, RefusesAPositionArrayShorterThanTheFields) {
  const auto table = MakeObject<StubClass>(ParcelFields());
  table->stored = {{1, {1, u"a", 2.5, MakeBox({0, 0, 2, 1})}}};
  const auto row = table->Fetch(1);
  const auto converter = CreateObject<IJSONConverterGeometry>(kJSONConverterGeometryClass);
  // Two positions for four fields: the call has to be refused with E_INVALIDARG and not read past
  // the end of the array. A wholly empty array is different and is accepted, as the next test
  // shows.
  const std::vector<int32_t> shortPositions = {0, 1};
  for (const bool geoJson : {false, true}) {
    recordset_params params;
    params.geoJson = geoJson;
    const auto writer = CreateObject<IJSONWriter>(kJSONWriterClass);
    const HRESULT written =
        geoJson
            ? JSONSerializerKivImpl::WriteRowInternalInGeoJson(
                  writer, converter, params, u"", row, table->Fields().all, shortPositions, nullptr)
            : JSONSerializerKivImpl::WriteRowInternal(writer, converter, params, u"", row,
                                                      table->Fields().all, shortPositions, nullptr);
    EXPECT_EQ(written, E_INVALIDARG) << geoJson;
  }
}

TEST(JsonRowWriter, ReshapesTheGeometryAsAsked) {
  const auto records = MakeRecords(ParcelFields(), {{1, u"a", 1.0, MakeBox({0, 0, 2, 1})}});
  recordset_params params;
  geometry_options extent;
  extent.returnExtent = VARIANT_TRUE;
  const auto writer = CreateObject<IJSONWriter>(kJSONWriterClass);
  ICursorPtr cursor;
  ASSERT_OK(records->get_Cursor(VARIANT_FALSE, &cursor));
  IRowPtr row;
  ASSERT_OK(cursor->NextRow(&row));
  // Calls the row function directly because the geometry options are what is under test. The
  // fields are built anew, which works because they are in the same order as the row's values; the
  // empty position array leaves that order as it is.
  ASSERT_OK(JSONSerializerKivImpl::WriteRowInternal(
      writer, CreateObject<IJSONConverterGeometry>(kJSONConverterGeometryClass), params, u"", row,
      ParcelFields(), {}, &extent));
  std::string_view text;
  ASSERT_OK(IJSONWriterOutputPtr(writer)->get_Utf8(&text));
  // The extent of a box is the same box, so the expected ring is known: five points, with index 2
  // at the corner (2, 1) opposite the origin and no index 5.
  EXPECT_EQ(At(std::string(text), "geometry/rings/0/2/0").AsDouble(), 2.0);
  EXPECT_EQ(At(std::string(text), "geometry/rings/0/2/1").AsDouble(), 1.0);
  EXPECT_TRUE(At(std::string(text), "geometry/rings/0/5").IsEmpty());
}

TEST(JsonRowWriter, BuildsABoundingBoxOfTwoStrips) {
  const auto box = JSONSerializerKivImpl::CreateBoundingBox(MakeBox({0, 0, 2, 1}));
  ASSERT_TRUE(box);
  const IGeometryCollectionPtr parts(box);
  ASSERT_EQ(ValueOf(parts, &IGeometryCollection::get_GeometryCount), 2);
  IGeometryPtr walls;
  ASSERT_OK(parts->get_Geometry(0, &walls));
  // Each corner comes twice in a row, as expected of a strip that climbs between two heights at
  // the same place. The corners go from (0, 1) through (0, 0) and (2, 0) to (2, 1), which makes
  // eight vertices. Only X and Y are compared.
  const Points expected = {{0, 1}, {0, 1}, {0, 0}, {0, 0}, {2, 0}, {2, 0}, {2, 1}, {2, 1}};
  const Points vertices = VerticesOf(walls);
  ASSERT_EQ(vertices.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(vertices[i].X, expected[i].X) << i;
    EXPECT_EQ(vertices[i].Y, expected[i].Y) << i;
  }
  // A null geometry gives a null box and no failure.
  EXPECT_FALSE(JSONSerializerKivImpl::CreateBoundingBox(nullptr));
}

// Checks the result code itself and returns the text in either case. An empty positions vector
// selects all fields; changedOnly limits the output to values edited since the row was fetched.
std::string WrittenEdit(IRow* row, IFields* fields, const std::vector<int32_t>& positions,
                        IJSONConverterGeometry* converter, HRESULT expected = S_OK,
                        bool changedOnly = false) {
  recordset_params params;
  params.changedValuesOnly = changedOnly;
  const auto writer = CreateObject<IJSONWriter>(kJSONWriterClass);
  EXPECT_EQ(JSONSerializerKivImpl::WriteRow(writer, converter, params, u"", row, fields, positions,
                                            geometry_options()),
            expected);
  std::string_view text;
  EXPECT_OK(IJSONWriterOutputPtr(writer)->get_Utf8(&text));
  return std::string(text);
}

TEST(JsonRowWriter, WritesAnEditedRowUnderItsColumnNames) {
  const auto table = MakeObject<StubClass>(
      MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"owner.parcels.NAME", qeltFieldTypeString),
                  MakeField(u"CODE", qeltFieldTypeInteger), MakeField(u"AREA", qeltFieldTypeDouble),
                  MakeGeometryField(u"Shape", qeltGeometryPolygon, nullptr)}));
  table->stored = {{5, {5, u"a", 7, 1.25, MakeBox({0, 0, 1, 1})}}};
  const auto row = table->Fetch(5);
  const auto converter = CreateObject<IJSONConverterGeometry>(kJSONConverterGeometryClass);
  const std::string all = WrittenEdit(row, table->Fields().all, {}, converter);
  // A qualified column name is cut to its last part: "owner.parcels.NAME" is written as "NAME".
  EXPECT_EQ(At(all, "attributes/NAME"), Variant(u"a"));
  EXPECT_EQ(At(all, "attributes/AREA").AsDouble(), 1.25);
  EXPECT_FALSE(At(all, "geometry/rings").IsEmpty());
  // One entry per field, in field order. The -1 in third place leaves CODE out, while the 0 for
  // OBJECTID keeps it.
  const std::string masked = WrittenEdit(row, table->Fields().all, {0, 0, -1, 0, 0}, converter);
  EXPECT_TRUE(At(masked, "attributes/CODE").IsEmpty());
  EXPECT_EQ(At(masked, "attributes/OBJECTID"), Variant(5));

  // Nothing changed since the fetch: only the object id is left, and no shape.
  const std::string changed = WrittenEdit(row, table->Fields().all, {}, converter, S_OK, true);
  EXPECT_EQ(At(changed, "attributes/OBJECTID"), Variant(5));
  EXPECT_TRUE(At(changed, "attributes/NAME").IsEmpty());
  EXPECT_TRUE(At(changed, "geometry").IsEmpty());
  // A changed shape is written.
  ASSERT_OK(row->put_Value(4, Variant(MakeBox({0, 0, 2, 2}))));
  // The put_Value on column 4 marks just the shape as changed, so the geometry is written and the
  // untouched NAME is still left out.
  const std::string moved = WrittenEdit(row, table->Fields().all, {}, converter, S_OK, true);
  EXPECT_FALSE(At(moved, "geometry/rings").IsEmpty());
  EXPECT_TRUE(At(moved, "attributes/NAME").IsEmpty());

  const auto failing = MakeObject<FailingConverter>();
  WrittenEdit(row, table->Fields().all, {}, failing, E_FAIL);
  Variant shape;
  ASSERT_OK(row->get_Value(4, &shape));
  // The box was not Z-aware to begin with, and a write that fails halfway must not leave it so.
  EXPECT_FALSE(FlagOf(IZAwarePtr(shape.punkVal), &IZAware::get_ZAware));
}

TEST(JsonRecordSetWriter, GivesAnEmptyShapeNoGeometry) {
  // An empty polygon is an object without points, so unlike a null shape it does reach the
  // geometry code. Plain JSON must then leave out the geometry, and also the centroid that was
  // asked for.
  const auto empty = CreateObject<IGeometry>(kPolygonClass);
  ASSERT_TRUE(empty);
  const auto records = MakeRecords(ParcelFields(), {{1, u"a", 2.5, Variant(empty)}});

  recordset_params params;
  params.writeCentroid = true;
  const Written plain = Write(records, params);
  ASSERT_OK(plain.result);
  EXPECT_FALSE(At(plain.text, "features/0/attributes").IsEmpty()) << plain.text;
  EXPECT_TRUE(At(plain.text, "features/0/geometry").IsEmpty()) << plain.text;
  EXPECT_TRUE(At(plain.text, "features/0/centroid").IsEmpty()) << plain.text;

  const Written geoJson = WriteWith(records, {{u"format", u"geoJSON"}});
  ASSERT_OK(geoJson.result);
  // GeoJSON requires a geometry member in every feature, so an empty shape is written as null and
  // not left out.
  EXPECT_TRUE(At(geoJson.text, "features/0/geometry").IsNull()) << geoJson.text;
}

TEST(GeoJsonWriter, WritesAFeatureCollection) {
  const Written written = WriteWith(Parcels(), {{u"format", u"geoJSON"}, {u"layerId", 4}});
  ASSERT_OK(written.result);
  EXPECT_EQ(At(written.text, "type"), Variant(u"FeatureCollection"));
  EXPECT_FALSE(At(written.text, "crs").IsEmpty());
  EXPECT_EQ(At(written.text, "features/0/type"), Variant(u"Feature"));
  EXPECT_EQ(At(written.text, "features/0/layerId"), Variant(4));
  // The object id serves as the feature's id.
  EXPECT_EQ(At(written.text, "features/0/id"), Variant(1));
  EXPECT_EQ(At(written.text, "features/0/properties/name"), Variant(u"a"));
  EXPECT_EQ(At(written.text, "features/0/geometry/type"), Variant(u"Polygon"));
  EXPECT_TRUE(At(written.text, "features/1/geometry").IsNull());
  // The shape column shows up among the properties just for the row whose shape is null; a shape
  // that was written as geometry is not repeated there.
  EXPECT_TRUE(At(written.text, "features/1/properties/shape").IsNull());
  EXPECT_TRUE(At(written.text, "features/0/properties/shape").IsEmpty());

  recordset_params params;
  params.geoJson = true;
  params.skipObjectId = true;
  // With 4326 as the output reference no crs is written, since GeoJSON takes WGS 84 for granted.
  // Skipping the object id removes it from the feature's id as well as from its properties.
  const Written wgs84 = Write(Parcels(), params, nullptr, nullptr, MakeSpatialReference(4326));
  EXPECT_TRUE(At(wgs84.text, "crs").IsEmpty());
  EXPECT_TRUE(At(wgs84.text, "features/0/id").IsEmpty());
  EXPECT_TRUE(At(wgs84.text, "features/0/properties/OBJECTID").IsEmpty());
}

}  // namespace
}  // namespace morvath
