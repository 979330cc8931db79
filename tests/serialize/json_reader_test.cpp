/*
 * Checks how record sets, fields and domains are read from two JSON forms: the one with "fields",
 * "attributes" and "geometryType", and GeoJSON, which is chosen by a "format" property. The tests
 * parse a text, turn it into a record set and compare its field names, types and rows; some first
 * write a record set with the serializer and read that back. RowsOf brings the rows into values
 * that can be compared, since blobs and timestamps arrive as objects. Failing input must give an
 * error and no record set, and for GeoJSON and field lengths the error descriptions are compared
 * too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/persistence/blobs.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/date_texts.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/json/json_writer.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/record_set.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/model/values/timestamp_offset.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/safe_array.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/serialize/json/json_deserializer.h"
#include "morvath/serialize/json/json_serializer.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/json_objects.h"

namespace morvath {
namespace {

using Rows = std::vector<std::vector<Variant>>;

// The output is cleared first, so a test that reuses its variable after a failed read does not
// find the record set of the read before. Null options mean the form with "attributes";
// ReadGeoJson passes a property set that selects the other.
HRESULT Read(TextView json, IRecordSetPtr& records, IFields* inputFields = nullptr,
             IPropertySet* options = nullptr) {
  records = nullptr;
  return JSONDeserializerKivImpl::ToRecordSet(nullptr, ParseJsonObject(json), inputFields, options,
                                              &records, nullptr);
}

/// The values of every row, an object as something that compares: a geometry as itself, bytes as
/// bytes and a timestamp as its text.
Rows RowsOf(IRecordSet* records) {
  const IFieldsPtr fields = ObjectOf(records, &IRecordSet::get_Fields);
  ICursorPtr cursor;
  EXPECT_OK(records->get_Cursor(VARIANT_FALSE, &cursor));
  Rows rows;
  // Rows are copied out value by value, since the cursor hands out row objects that are valid only
  // for the callback as far as this code relies on them.
  EXPECT_OK(ForEachRow(cursor, [&](IRow* row) {
    rows.emplace_back();
    for (int32_t i = 0; i < FieldCountOf(fields); ++i) {
      Variant value;
      EXPECT_OK(row->get_Value(i, &value));
      // A timestamp is an object, and two of them with the same content would still compare as
      // different objects; its ISO text compares by content.
      if (const auto timestamp = ObjectOf<ITimestampOffset>(value); timestamp) {
        std::u16string text;
        EXPECT_TRUE(KivCoreUtil::ISOStringFromTimestampOffset(timestamp, text));
        value = Variant(text);
      } else if (const qeltFieldType type = TypeOf(FieldAt(fields, i));
                 (type == qeltFieldTypeBlob || type == qeltFieldTypeRaster) &&
                 value.vt == VT_UNKNOWN) {
        // Widens each byte to one UTF-16 unit, so that two blobs compare by content. The result
        // serves comparison only and is not text. A null in such a field is not VT_UNKNOWN and
        // passes through unchanged.
        const auto bytes = BlobBytes(value.punkVal);
        value = Variant(std::u16string(bytes.begin(), bytes.end()));
      } else if (value.vt == (VT_ARRAY | VT_UI1)) {
        // Values of an XML field arrive as a byte array rather than a blob object, and are widened
        // in the same way.
        const auto bytes = BytesOf(value);
        value = Variant(std::u16string(bytes.begin(), bytes.end()));
      }
      rows.back().push_back(value);
    }
  }));
  return rows;
}

// Two null shapes must count as the same: the second row of the round trip below has one on both
// sides.
bool SameGeometry(const Variant& a, const Variant& b) {
  return AreEqualObjects(ObjectOf<IGeometry>(a), ObjectOf<IGeometry>(b));
}

// The codes are added through the coded-value interface, and name and field type are set through
// the general one; both pointers refer to the same domain object.
IDomainPtr Codes() {
  const auto domain = CreateObject<ICodedValueDomain>(kCodedValueDomainClass);
  EXPECT_OK(domain->AddCode(Variant(1), u"one"));
  EXPECT_OK(domain->AddCode(Variant(2), u"two"));
  const IDomainPtr result(domain);
  EXPECT_OK(result->put_Name(u"levels"));
  EXPECT_OK(result->put_FieldType(qeltFieldTypeInteger));
  return result;
}

IDomainPtr Heights() {
  const auto domain = CreateObject<IRangeDomain>(kRangeDomainClass);
  // Both ends are given as doubles, in keeping with the field type set below. The upper end, 99.5,
  // has a fraction, so a reader that took it as a whole number would be noticed.
  EXPECT_OK(domain->put_MinValue(Variant(0.0)));
  EXPECT_OK(domain->put_MaxValue(Variant(99.5)));
  const IDomainPtr result(domain);
  EXPECT_OK(result->put_Name(u"heights"));
  EXPECT_OK(result->put_FieldType(qeltFieldTypeDouble));
  return result;
}

IFieldPtr WithDomain(IFieldEditPtr field, IDomain* domain) {
  EXPECT_OK(field->putref_Domain(domain));
  return field;
}

IRecordSetPtr WriteAndRead(IRecordSet* records) {
  // Blobs and the codes of domains are asked for by option here, because the round trip checks
  // that both come back.
  recordset_params params;
  JSONSerializerKivImpl::InitWriteRecordSetParams(
      MakePropertySet({{u"WriteBlob", true}, {u"ShowCodedValueDomain", true}}), params);
  const auto writer = CreateObject<IJSONWriter>(kJSONWriterClass);
  EXPECT_OK(JSONSerializerKivImpl::WriteRecordSet(writer, nullptr, params, u"", records, nullptr,
                                                  VARIANT_TRUE, nullptr, nullptr, nullptr, false));
  BString text;
  EXPECT_OK(IJSONWriterOutputPtr(writer)->get_Text(&text));
  IRecordSetPtr back;
  // Nothing but the text passes from the writer to the reader: no fields are handed over, so
  // names, types, domains and the geometry definition must all be found in the JSON.
  EXPECT_OK(Read(text, back, nullptr));
  return back;
}

std::vector<String> FieldNames(IRecordSet* records) {
  std::vector<String> names;
  ForEachField(ObjectOf(records, &IRecordSet::get_Fields),
               [&](int32_t, IField* field) { names.push_back(NameOf(field)); });
  return names;
}

// Builds a record set with one field of each listed type, writes it, reads the text back and
// compares fields first and then values. One row is full and the other is null in all but its
// object id, so each type is also tried without a value.
TEST(JsonRecordSetReader, ReadsBackWhatWasWritten) {
  const auto reference = MakeSpatialReference(3857);
  // Later lines refer to these fields by index: 2 is the coded domain's field, 4 the single, 5 the
  // range domain's field, 13 the global id and 16 the shape, which must stay last.
  const auto fields = MakeFields(
      {MakeOIDField(u"OBJECTID"), MakeField(u"small", qeltFieldTypeSmallInteger),
       WithDomain(MakeField(u"level", qeltFieldTypeInteger), Codes()),
       MakeField(u"big", qeltFieldTypeBigInteger), MakeField(u"single", qeltFieldTypeSingle),
       WithDomain(MakeField(u"height", qeltFieldTypeDouble), Heights()),
       MakeField(u"name", qeltFieldTypeString, {.length = 30}),
       MakeField(u"built", qeltFieldTypeDate), MakeField(u"day", qeltFieldTypeDateOnly),
       MakeField(u"time", qeltFieldTypeTimeOnly), MakeField(u"stamp", qeltFieldTypeTimestampOffset),
       MakeField(u"photo", qeltFieldTypeBlob), MakeField(u"ref", qeltFieldTypeGUID),
       MakeField(u"gid", qeltFieldTypeGlobalID), MakeField(u"doc", qeltFieldTypeXML),
       MakeField(u"scan", qeltFieldTypeRaster),
       MakeGeometryField(u"Shape", qeltGeometryPolygon, reference)});
  const auto stamp = CreateObject<ITimestampOffset>(kTimestampOffsetClass);
  ASSERT_OK(stamp->put_DateTime(45000.5));
  ASSERT_OK(stamp->put_Offset(120));
  // The bytes 0 and 250 are not plain ASCII text, so a blob that was handled as text on the way
  // would not come back equal.
  const uint8_t bytes[] = {0, 1, 2, 250};
  static constexpr uint8_t kXml[] = {'<', 'a', '/', '>'};
  // Two parts, the first with a hole.
  const auto shape = MakePolygonOfRings({{{0, 0}, {0, 10}, {10, 10}, {10, 0}},
                                         {{2, 2}, {4, 2}, {4, 4}, {2, 4}},
                                         {{20, 0}, {20, 5}, {25, 5}, {25, 0}}},
                                        reference);
  // Values are picked to show losses: 2 to the power of 40 does not fit in 32 bits, the name holds
  // quotes that need escaping, and the dates cover a day with a time, a day alone and a time alone
  // (0.75 of a day is 18:00).
  const Rows written = {
      {int64_t{1}, int16_t{-3}, 2, int64_t{1} << 40, 1.5f, 12.25, u"a \"quoted\" name",
       Variant::Date(45000.25), Variant::Date(45001), Variant::Date(0.75), Variant(stamp),
       NewBlob(bytes), u"{C0A80001-0000-0000-0000-000000000001}",
       u"{C0A80001-0000-0000-0000-000000000002}", Variant::Bytes(kXml), NewBlob(bytes), shape},
      {int64_t{2}, Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(),
       Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(),
       Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(),
       Variant::Null(), Variant::Null()},
  };
  const auto records = CreateObject<IRecordSetInit>(kRecordSetClass);
  ASSERT_OK(records->CreateTable(fields, nullptr));
  IRowBufferPtr buffer;
  ICursorPtr inserter;
  ASSERT_OK(records->CreateRowBuffer(&buffer));
  ASSERT_OK(records->Insert(&inserter));
  for (const auto& row : written) {
    // The object id is set through the internal interface, and the loop over the other fields
    // therefore starts at 1.
    ASSERT_OK(IRowBufferImplPtr(buffer)->put_InternalObjectID(row[0].AsInt64()));
    // One buffer serves both rows. The loop sets each of the remaining fields, nulls included, so
    // nothing of the first row can stay behind in the second.
    for (int32_t i = 1; i < std::ssize(row); ++i) {
      if (i == 13) {  // a global id is not editable
        ASSERT_OK(IRowBufferImplPtr(buffer)->put_InternalValue(i, row[i]));
      } else {
        ASSERT_OK(buffer->put_Value(i, row[i])) << i;
      }
    }
    ASSERT_OK(inserter->InsertRow(buffer, nullptr));
  }

  const IRecordSetPtr back = WriteAndRead(IRecordSetPtr(records));
  ASSERT_TRUE(back);
  const IFieldsPtr backFields = ObjectOf(back, &IRecordSet::get_Fields);
  ASSERT_EQ(FieldCountOf(backFields), FieldCountOf(fields));
  // Order, names and types must be the same; the count was asserted before, so the index is valid
  // for both lists.
  for (int32_t i = 0; i < FieldCountOf(fields); ++i) {
    const IFieldPtr original = FieldAt(fields, i), read = FieldAt(backFields, i);
    EXPECT_EQ(NameOf(read), NameOf(original));
    EXPECT_EQ(TypeOf(read), TypeOf(original)) << ToUtf8(NameOf(original));
  }
  // The domain must come back as its own kind, coded values or range, and not merely as some
  // domain.
  const auto level = ICodedValueDomainPtr(ObjectOf(FieldAt(backFields, 2), &IField::get_Domain));
  ASSERT_TRUE(level);
  EXPECT_EQ(ValueOf(level, &ICodedValueDomain::get_CodeCount), 2);
  const auto height = IRangeDomainPtr(ObjectOf(FieldAt(backFields, 5), &IField::get_Domain));
  ASSERT_TRUE(height);
  Variant maximum;
  ASSERT_OK(height->get_MaxValue(&maximum));
  EXPECT_EQ(maximum.AsDouble(), 99.5);
  const auto definition = ObjectOf(FieldAt(backFields, 16), &IField::get_GeometryDef);
  EXPECT_EQ(ValueOf(definition, &IGeometryDef::get_GeometryType), qeltGeometryPolygon);
  EXPECT_EQ(ValueOf(ObjectOf(definition, &IGeometryDef::get_SpatialReference),
                    &ISpatialReference::get_FactoryCode),
            3857);

  // The expected rows are read from the original record set and not taken from the literal above,
  // so both sides have gone through the same storing and the same conversion to comparable values.
  const Rows expected = RowsOf(IRecordSetPtr(records));
  const Rows got = RowsOf(back);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t r = 0; r < got.size(); ++r) {
    // The last value is the shape, which needs a geometric comparison and is left out of this
    // loop.
    for (size_t i = 0; i + 1 < got[r].size(); ++i) {
      Variant want = expected[r][i], have = got[r][i];
      // The field at index 4 holds a float. It is widened to a double before the comparison, which
      // changes nothing in the value: 1.5 is exact in both.
      if (i == 4 && !want.IsNull()) want = Variant(want.AsDouble());
      // A value may come back in another variant type than it was stored in. Then the texts of
      // both are compared; if the types agree, or one side is null, the values themselves are.
      if (!have.IsNull() && !want.IsNull() && have.vt != want.vt) {
        EXPECT_EQ(have.AsString(), want.AsString()) << r << " " << i;
      } else {
        EXPECT_EQ(have, want) << r << " " << i;
      }
    }
    EXPECT_TRUE(SameGeometry(got[r].back(), expected[r].back())) << r;
  }
}

// Each text is well-formed JSON that breaks a rule of the form: a missing or mistyped "features",
// an unknown geometry type, a field without a name or type, or a value that can't be read. Some
// put the bad value into the second feature, so that a good row has already been read when the
// error comes.
TEST(JsonRecordSetReader, RefusesMalformedInputAndHandsOutNothing) {
  const struct {
    const char16_t* json;
    HRESULT result;
  } cases[] = {
      {u"{}", E_FAIL},
      {uR"({"features": {}})", E_FAIL},
      {uR"({"geometryType": "", "features": []})", E_FAIL},
      {uR"({"geometryType": "qeltgeometrypoint", "features": []})", E_FAIL},
      {uR"({"geometryType": "qeltGeometryEnvelope", "features": []})", E_FAIL},
      {uR"({"features": [{"geometry": {"xmin": 0}}]})", E_FAIL},
      {uR"({"features": [1]})", E_FAIL},
      {uR"({"fields": [{"type": "qeltFieldTypeInteger"}], "features": []})",
       kErrorFieldInvalidName},
      {uR"({"fields": [{"name": "a"}], "features": []})", kErrorFieldInvalidType},
      {uR"({"fields": [{"name": "a", "type": "qeltFieldTypeWhatever"}], "features": []})",
       kErrorFieldInvalidType},
      {uR"({"fields": [3], "features": []})", E_POINTER},
      {uR"({"features": "all"})", E_FAIL},
      {uR"({"features": [[1, 2]]})", E_FAIL},
      {uR"({"fields": [[{"name": "n"}]], "features": []})", E_POINTER},
      {uR"({"fields": [{"name": 5, "type": "qeltFieldTypeInteger"}], "features": []})",
       kErrorFieldInvalidName},
      {uR"({"fields": [{"name": "n", "type": 1}], "features": []})", kErrorFieldInvalidType},
      {uR"({"geometryType": "qeltGeometryPolygon", "features": [{"geometry": {"rings": 5}}]})",
       E_INVALIDARG},
      {uR"({"geometryType": "qeltGeometryPoint",
           "features": [{"geometry": {"x": 1, "y": 2}}, {"geometry": {"x": "1", "y": 2}}]})",
       E_INVALIDARG},
      {uR"({"fields": [{"name": "d", "type": "qeltFieldTypeDateOnly"}],
           "features": [{"attributes": {"d": "not a date"}}]})",
       E_FAIL},
      {uR"({"fields": [{"name": "b", "type": "qeltFieldTypeBlob"}],
           "features": [{"attributes": {"b": "@@not base64@@"}}]})",
       E_INVALIDARG},
      {uR"({"fields": [{"name": "t", "type": "qeltFieldTypeTimestampOffset"}],
           "features": [{"attributes": {"t": "yesterday"}}]})",
       E_FAIL},
      {uR"({"fields": [{"name": "d", "type": "qeltFieldTypeDate"}],
           "features": [{"attributes": {"d": "2020-01-01"}}, {"attributes": {"d": "not a date"}}]})",
       E_FAIL},
      {uR"({"fields": [{"name": "d", "type": "qeltFieldTypeDate"}],
           "features": [{"attributes": {"d": 1e300}}]})",
       E_FAIL},
      {uR"({"fields": [{"name": "d", "type": "qeltFieldTypeDate"}],
           "features": [{"attributes": {"d": true}}]})",
       E_FAIL},
  };
  for (const auto& [json, result] : cases) {
    IRecordSetPtr records;
    const HRESULT read = Read(json, records);
    EXPECT_TRUE(FAILED(read)) << ToUtf8(json);
    // Where the table says E_INVALIDARG the test asks only that the read fails, and any error code
    // will do. For the other entries the exact code is part of what callers may rely on.
    if (result != E_INVALIDARG) {
      EXPECT_EQ(read, result) << ToUtf8(json);
    }
    EXPECT_FALSE(records) << ToUtf8(json);
  }
}

TEST(JsonRecordSetReader, TakesMissingValuesAsNullsAndDefaults) {
  IRecordSetPtr records;
  // The rows stand under "addresses" instead of "features", which is read in the same way. The id
  // -5 is below 0 and gives way to the feature's place, 0; features without an id get 1 and 2; 9.0
  // is a whole number and stays 9. An empty GUID text becomes null, and one without braces gets
  // them.
  ASSERT_OK(
      Read(uR"({"fields": [{"name": "OBJECTID", "type": "qeltFieldTypeOID"},
                                 {"name": "n", "type": "qeltFieldTypeInteger"},
                                 {"name": "g", "type": "qeltFieldTypeGUID"}],
                      "addresses": [{"attributes": {"OBJECTID": -5, "n": 3, "g": ""}},
                                    {"attributes": {"g": "00000000-0000-0000-0000-00000000000A"}},
                                    {"geometry": null},
                                    {"attributes": {"OBJECTID": 4.5}},
                                    {"attributes": {"OBJECTID": 9.0}}]})",
           records));
  // A fraction names no row, and the feature gets its place as its id.
  EXPECT_EQ(RowsOf(records), (Rows{{0, 3, Variant::Null()},
                                   {1, Variant::Null(), u"{00000000-0000-0000-0000-00000000000A}"},
                                   {2, Variant::Null(), Variant::Null()},
                                   {3, Variant::Null(), Variant::Null()},
                                   {9, Variant::Null(), Variant::Null()}}));
  // The default id comes as a text and is used for both features instead of their places 0 and 1.
  // The two rows then share the id 7, which the record set accepts. With no "fields" and no
  // geometry, the object id is the only field.
  ASSERT_OK(Read(uR"({"features": [{}, {}]})", records, nullptr,
                 MakePropertySet({{u"DefaultOID", u"7"}})));
  EXPECT_EQ(RowsOf(records), (Rows{{7}, {7}}));
}

// An object id is a whole number of 0 or more: anything else, a whole number beyond 64 bits, a
// text or a boolean included, gives the feature its place as its id. A fraction for a field of
// whole numbers is rounded as the value conversion rounds it, a half to the even number; one
// beyond the field's range is refused.
TEST(JsonRecordSetReader, RoundsAFractionForAWholeNumberAsTheValueConversionDoes) {
  const struct {
    const char16_t* id;
    Variant stored;
  } ids[] = {{u"1e20", Variant(0)},
             {u"\"4\"", Variant(0)},
             {u"true", Variant(0)},
             {u"{}", Variant(0)},
             {u"4294967297", Variant(int64_t{4294967297})}};
  // The id is pasted into the JSON as it stands, so the entry with quotes becomes a JSON text.
  // There is one feature, at place 0, which is the id that a refused value gets. 4294967297 is 2
  // to the power of 32 plus 1: it would be 1 if it were cut to 32 bits, and must be kept whole.
  for (const auto& [id, stored] : ids) {
    IRecordSetPtr records;
    ASSERT_OK(Read(String(uR"({"fields": [{"name": "OBJECTID", "type": "qeltFieldTypeOID"}],
                               "features": [{"attributes": {"OBJECTID": )") +
                       id + u"}}]}",
                   records))
        << ToUtf8(id);
    EXPECT_EQ(RowsOf(records), (Rows{{stored}})) << ToUtf8(id);
  }
  // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4, and below zero -2.5 gives -2 and
  // -3.5 gives -4. The text "12.5" is converted and rounded as a number would be. The last three
  // lie beyond their fields, such as 40000 for a small integer, which ends at 32767.
  const struct {
    const char16_t* type;
    const char16_t* value;
    Variant stored;
  } numbers[] = {
      {u"qeltFieldTypeInteger", u"2.5", Variant(2)},
      {u"qeltFieldTypeInteger", u"3.5", Variant(4)},
      {u"qeltFieldTypeInteger", u"2.7", Variant(3)},
      {u"qeltFieldTypeInteger", u"\"12.5\"", Variant(12)},
      {u"qeltFieldTypeSmallInteger", u"-2.5", Variant(int16_t{-2})},
      {u"qeltFieldTypeSmallInteger", u"-2.7", Variant(int16_t{-3})},
      {u"qeltFieldTypeBigInteger", u"-3.5", Variant(int64_t{-4})},
      {u"qeltFieldTypeSmallInteger", u"40000", Variant()},
      {u"qeltFieldTypeInteger", u"1e12", Variant()},
      {u"qeltFieldTypeBigInteger", u"1e19", Variant()},
  };
  for (const auto& [type, value, stored] : numbers) {
    IRecordSetPtr records;
    const HRESULT read = Read(String(uR"({"fields": [{"name": "v", "type": ")") + type +
                                  uR"("}], "features": [{"attributes": {"v": )" + value + u"}}]}",
                              records);
    // An empty variant marks an entry that must be refused. It is distinct from a null variant,
    // which would be a stored value.
    if (stored.IsEmpty()) {
      EXPECT_EQ(read, kErrorValueTypeMismatch) << ToUtf8(value);
      continue;
    }
    ASSERT_OK(read) << ToUtf8(value);
    EXPECT_EQ(RowsOf(records), (Rows{{stored}})) << ToUtf8(value);
  }
}

// An attribute whose JSON type the field can't take is refused, at whatever feature it stands,
// and no record set is handed out: none is stored as null, or as the date that stands for 0.
// A value that converts is taken as the value conversion gives it.
TEST(JsonRecordSetReader, RefusesAnAttributeOfAJsonTypeThatTheFieldCantTake) {
  // Most types report a type mismatch, while the date, time and timestamp types report E_FAIL. The
  // digits of a moment in milliseconds are refused when they come as a text for a date field, or
  // as a number for a timestamp field.
  const struct {
    const char16_t* type;
    const char16_t* value;
    HRESULT result;
  } refused[] = {
      {u"qeltFieldTypeInteger", u"\"abc\"", kErrorValueTypeMismatch},
      {u"qeltFieldTypeInteger", u"{}", kErrorValueTypeMismatch},
      {u"qeltFieldTypeDouble", u"[]", kErrorValueTypeMismatch},
      {u"qeltFieldTypeSingle", u"1e300", kErrorValueTypeMismatch},
      {u"qeltFieldTypeGUID", u"5", kErrorValueTypeMismatch},
      {u"qeltFieldTypeGUID", u"\"not a guid\"", kErrorValueTypeMismatch},
      {u"qeltFieldTypeGlobalID", u"5", kErrorValueTypeMismatch},
      {u"qeltFieldTypeGlobalID", u"{}", kErrorValueTypeMismatch},
      {u"qeltFieldTypeBlob", u"5", kErrorValueTypeMismatch},
      {u"qeltFieldTypeXML", u"{}", kErrorValueTypeMismatch},
      {u"qeltFieldTypeDate", u"{}", E_FAIL},
      {u"qeltFieldTypeDate", u"\"1577836800000\"", E_FAIL},
      {u"qeltFieldTypeDateOnly", u"20200101", E_FAIL},
      {u"qeltFieldTypeTimeOnly", u"{}", E_FAIL},
      {u"qeltFieldTypeTimestampOffset", u"1577836800000", E_FAIL},
  };
  for (const auto& [type, value, result] : refused) {
    const String fields = String(uR"({"fields": [{"name": "v", "type": ")") + type + u"\"}], ";
    // Each value is tried in the first feature and again in the second, behind a feature without
    // attributes. The second form shows that a row already read does not lead to a partial record
    // set.
    for (const char16_t* features :
         {u"\"features\": [{\"attributes\": {\"v\": %s}}]}",
          u"\"features\": [{\"attributes\": {}}, {\"attributes\": {\"v\": %s}}]}"}) {
      IRecordSetPtr records;
      const String json = fields + Format(features, value);
      EXPECT_EQ(Read(json, records), result) << ToUtf8(json);
      EXPECT_FALSE(records) << ToUtf8(json);
    }
  }
  IRecordSetPtr records;
  // The counterpart to the refusals: a number for a text field, a numeric text for a double and a
  // boolean for an integer all convert.
  ASSERT_OK(
      Read(uR"({"fields": [{"name": "t", "type": "qeltFieldTypeString"},
                                 {"name": "d", "type": "qeltFieldTypeDouble"},
                                 {"name": "n", "type": "qeltFieldTypeInteger"}],
                      "features": [{"attributes": {"t": 5, "d": "1.5", "n": true}}]})",
           records));
  // True converts to the whole number that stands for it, -1.
  EXPECT_EQ(RowsOf(records), (Rows{{u"5", 1.5, -1}}));
}

// A member of the record set, a feature or a field that is not of the JSON type that the form
// gives it is not found, and the reader goes on as it does without it: attributes that are no
// object give null values, a geometry that is no object a null shape, fields that are no array
// the one field "OID", a spatial reference that is no object none (so that shapes are taken to be
// in the coordinate system of the class that loads them), and a field's length, nullability or
// alias of another type the field's own. What the form says must be there, or be an object, is
// refused, as the reader of malformed input shows.
TEST(JsonRecordSetReader, TakesAMemberOfAnotherJsonTypeForNoneOfThatName) {
  // Each entry gives the field names as well as the rows, because a member that is passed over can
  // change the fields. In the third, the number 4 as geometry type is ignored, and the shape field
  // still appears with the point read from its coordinates.
  const struct {
    const char* what;
    const char16_t* json;
    std::vector<String> names;
    Rows rows;
  } absent[] = {
      {"attributes that are an array",
       uR"({"fields": [{"name": "n", "type": "qeltFieldTypeInteger"}],
            "features": [{"attributes": [1, 2]}, {"attributes": 5}, {"attributes": {"n": 3}}]})",
       {u"n"},
       {{Variant::Null()}, {Variant::Null()}, {3}}},
      {"fields that are an object",
       uR"({"fields": {"name": "n", "type": "qeltFieldTypeInteger"},
            "features": [{"attributes": {"n": 3}}]})",
       {u"OID"},
       {{0}}},
      {"a geometry type that is a number",
       uR"({"geometryType": 4, "features": [{"geometry": {"x": 1, "y": 2}}]})",
       {u"OID", u"Shape"},
       {{0, Variant(MakePoint(1, 2))}}},
      {"a geometry that is an array or a text",
       uR"({"geometryType": "qeltGeometryPoint",
            "features": [{"geometry": [1, 2]}, {"geometry": "1 2"}]})",
       {u"OID", u"Shape"},
       {{0, Variant::Null()}, {1, Variant::Null()}}},
  };
  for (const auto& [what, json, names, rows] : absent) {
    IRecordSetPtr records;
    ASSERT_OK(Read(json, records)) << what;
    EXPECT_EQ(FieldNames(records), names) << what;
    const Rows read = RowsOf(records);
    // Stops here if the counts differ, since the loops below index both lists by the expected
    // size.
    ASSERT_EQ(read.size(), rows.size()) << what;
    for (size_t i = 0; i < rows.size(); ++i) {
      for (size_t j = 0; j < rows[i].size(); ++j) {
        // Points are compared as geometries; nulls and numbers go through the plain comparison, so
        // an expected null shape is checked as a null value.
        if (ObjectOf<IGeometry>(rows[i][j])) {
          EXPECT_TRUE(AreEqualObjects(ObjectOf<IPoint>(read[i][j]), ObjectOf<IPoint>(rows[i][j])))
              << what;
        } else {
          EXPECT_EQ(read[i][j], rows[i][j]) << what << ", row " << i << ", field " << j;
        }
      }
    }
  }

  // Gives the factory code of the first row's last value, the shape. A record set without rows
  // gives -1, which can't be mistaken for the 0 that some of the checks below expect.
  const auto referenceOf = [](TextView json) {
    IRecordSetPtr records;
    EXPECT_OK(Read(json, records));
    const Rows rows = RowsOf(records);
    return rows.empty() ? -1
                        : ValueOf(ObjectOf(ObjectOf<IGeometry>(rows[0].back()),
                                           &IGeometry::get_SpatialReference),
                                  &ISpatialReference::get_FactoryCode, -1);
  };
  // A bare number, or an array for "sr", is not taken for a code: the shape's reference has the
  // code 0 and not 4326.
  EXPECT_EQ(referenceOf(uR"({"geometryType": "qeltGeometryPoint", "spatialReference": 4326,
                             "features": [{"geometry": {"x": 1, "y": 2}}]})"),
            0);
  EXPECT_EQ(referenceOf(uR"({"geometryType": "qeltGeometryPoint", "sr": ["4326"],
                             "features": [{"geometry": {"x": 1, "y": 2}}]})"),
            0);
  // The text under "spatialReference" counts as absent, so the search goes on to "sr", whose
  // object is used.
  EXPECT_EQ(referenceOf(uR"({"geometryType": "qeltGeometryPoint", "spatialReference": "4326",
                             "sr": {"wkid": 3857}, "features": [{"geometry": {"x": 1, "y": 2}}]})"),
            3857);
  // The geometry's own reference is a text and is passed over, so the shape keeps the 3857 of the
  // record set.
  EXPECT_EQ(referenceOf(uR"({"geometryType": "qeltGeometryPoint", "sr": {"wkid": 3857},
                             "features": [{"geometry": {"x": 1, "y": 2,
                                                        "spatialReference": "4326"}}]})"),
            3857);

  IRecordSetPtr records;
  // Five members have the wrong type at once. The length falls back to 1024, the field stays
  // nullable, the alias becomes the field's name, and the shape field has no Z although its only
  // point is written with one.
  ASSERT_OK(
      Read(uR"({"hasZ": "true", "fields": [{"name": "t", "type": "qeltFieldTypeString",
                                                  "length": "10", "nullable": "false",
                                                  "alias": 5}],
                      "geometryType": "qeltGeometryPoint",
                      "features": [{"geometry": {"x": 1, "y": 2, "z": 3}}]})",
           records));
  const IFieldsPtr fields = ObjectOf(records, &IRecordSet::get_Fields);
  const IFieldPtr text = FieldAt(fields, 0);
  EXPECT_EQ(ValueOf(text, &IField::get_Length), 1024);
  EXPECT_TRUE(FlagOf(text, &IField::get_IsNullable));
  EXPECT_EQ(TextOf(text, &IField::get_AliasName), u"t");
  const IGeometryDefPtr definition = ObjectOf(FieldAt(fields, 1), &IField::get_GeometryDef);
  ASSERT_TRUE(definition);
  EXPECT_FALSE(FlagOf(definition, &IGeometryDef::get_HasZ));
}

// A second object-id field, of the same name or another, is kept as a field of whole numbers
// that holds what the features give it; the first gives each row its id.
TEST(JsonRecordSetReader, KeepsASecondObjectIdFieldAsAFieldOfWholeNumbers) {
  IRecordSetPtr records;
  ASSERT_OK(
      Read(uR"({"fields": [{"name": "OBJECTID", "type": "qeltFieldTypeOID"},
                                 {"name": "OBJECTID", "type": "qeltFieldTypeOID"},
                                 {"name": "FID", "type": "qeltFieldTypeOID"}],
                      "features": [{"attributes": {"OBJECTID": 5, "FID": 9}},
                                   {"attributes": {"FID": 7}}]})",
           records));
  // The repeated name gets the suffix "_1", as names must differ within the record set, and "FID"
  // keeps its own.
  EXPECT_EQ(FieldNames(records), (std::vector<String>{u"OBJECTID", u"OBJECTID_1", u"FID"}));
  const IFieldsPtr fields = ObjectOf(records, &IRecordSet::get_Fields);
  EXPECT_EQ(TypeOf(FieldAt(fields, 1)), qeltFieldTypeInteger);
  EXPECT_EQ(TypeOf(FieldAt(fields, 2)), qeltFieldTypeInteger);
  // The value 5 under "OBJECTID" fills both fields that were given that name. The second feature
  // has no "OBJECTID", so its row id is its place, 1, while the renamed field stays null. "FID" is
  // stored in both rows and does not serve as the id.
  EXPECT_EQ(RowsOf(records), (Rows{{5, 5, 9}, {1, Variant::Null(), 7}}));
}

// Each shape is in the spatial reference that the record set names, unless its geometry names
// its own: written as GeoJSON for another, it is projected from there.
TEST(JsonRecordSetReader, GivesEachShapeTheSpatialReferenceThatItIsIn) {
  IRecordSetPtr records;
  // The first geometry takes the record set's reference. The second names another one, and its
  // coordinates are degrees, which would mean a spot close to the origin if they were read as
  // metres of 3857.
  ASSERT_OK(
      Read(uR"({"geometryType": "qeltGeometryPoint", "spatialReference": {"wkid": 3857},
                      "features": [{"geometry": {"x": 1000, "y": 2000}},
                                   {"geometry": {"x": 13.4, "y": 52.5,
                                                 "spatialReference": {"wkid": 4326}}}]})",
           records));
  std::vector<int32_t> codes;
  for (const auto& row : RowsOf(records)) {
    codes.push_back(
        ValueOf(ObjectOf(ObjectOf<IGeometry>(row.back()), &IGeometry::get_SpatialReference),
                &ISpatialReference::get_FactoryCode, 0));
  }
  EXPECT_EQ(codes, (std::vector<int32_t>{3857, 4326}));

  // Writes the same rows as GeoJSON with 4326 as the output reference, so the writer must project
  // the first point and leave the second as it is.
  recordset_params params;
  params.geoJson = true;
  const auto writer = CreateObject<IJSONWriter>(kJSONWriterClass);
  ASSERT_OK(JSONSerializerKivImpl::WriteRecordSet(writer, nullptr, params, u"", records, nullptr,
                                                  VARIANT_TRUE, nullptr, MakeSpatialReference(4326),
                                                  nullptr, false));
  BString text;
  ASSERT_OK(IJSONWriterOutputPtr(writer)->get_Text(&text));
  const IJSONObjectPtr written = ParseJsonObject(text);
  IJSONArrayPtr features;
  ASSERT_EQ(written->TryGetArray(u"features", &features), S_OK);
  // One degree along the equator is about 111,319.49 metres in 3857. So 1000 metres are 0.00898
  // degrees and 2000 metres 0.01797, the latitude being almost linear this close to the equator.
  // The tolerance of 0.0001 covers the rounding of these figures.
  const std::pair<double, double> expected[] = {{0.00898, 0.01797}, {13.4, 52.5}};
  for (int32_t i = 0; i < 2; ++i) {
    IJSONObjectPtr feature, geometry;
    IJSONArrayPtr coordinates;
    ASSERT_EQ(features->TryGetObject(i, &feature), S_OK);
    ASSERT_EQ(feature->TryGetObject(u"geometry", &geometry), S_OK);
    ASSERT_EQ(geometry->TryGetArray(u"coordinates", &coordinates), S_OK);
    Variant x, y;
    // GeoJSON positions give x first and then y, that is longitude before latitude.
    ASSERT_OK(coordinates->get_Value(0, &x));
    ASSERT_OK(coordinates->get_Value(1, &y));
    EXPECT_NEAR(x.AsDouble(), expected[i].first, 1e-4) << i;
    EXPECT_NEAR(y.AsDouble(), expected[i].second, 1e-4) << i;
  }
}

TEST(JsonRecordSetReader, LeavesTheCallersFieldsAsTheyWere) {
  const auto reference = MakeSpatialReference(3857);
  // The shape field is made not nullable, which is the setting that the reader's own field will
  // differ in. An input that agreed with the result would not show whether it had been changed.
  const auto shapeField = MakeGeometryField(u"shape", qeltGeometryPolyline, reference);
  ASSERT_OK(shapeField->put_IsNullable(VARIANT_FALSE));
  const auto input = MakeFields({MakeOIDField(u"OBJECTID"), shapeField});
  const auto definition = ObjectOf(shapeField, &IField::get_GeometryDef);
  IClonePtr before;
  // A clone is needed for the later comparison: a second pointer to the same reference would show
  // any change on both sides.
  ASSERT_OK(IClonePtr(reference)->Clone(&before));

  IRecordSetPtr records;
  ASSERT_OK(
      Read(uR"({"features": [{"attributes": {"OBJECTID": 4},
                                    "geometry": {"paths": [[[0, 0], [1, 1]]]}}]})",
           records, input));
  EXPECT_FALSE(FlagOf(shapeField, &IField::get_IsNullable));
  // Asks for the very same object, so a reader that replaced the definition by an equal one would
  // be noticed too.
  EXPECT_TRUE(IsSameObject(ObjectOf(shapeField, &IField::get_GeometryDef), definition));
  EXPECT_TRUE(AreEqualObjects(before, reference));
  const IFieldsPtr fields = ObjectOf(records, &IRecordSet::get_Fields);
  // The field of the result is nullable although the input's is not, so the record set has a field
  // of its own and does not share the caller's.
  EXPECT_TRUE(FlagOf(FieldAt(fields, 1), &IField::get_IsNullable));
  EXPECT_EQ(RowsOf(records).size(), 1u);
}

TEST(JsonFieldReader, ReadsFieldsAndOnlyDomainsThatSuitThem) {
  IFieldPtr field;
  ASSERT_OK(JSONDeserializerKivImpl::ToField(
      ParseJsonObject(uR"({"name": "kind", "type": "qeltFieldTypeString",
                 "domain": {"type": "codedValue", "name": "kinds",
                            "codedValues": [{"name": "A", "code": "a"}]}})"),
      &field));
  // A text field without a "length" gets 1024.
  EXPECT_EQ(ValueOf(field, &IField::get_Length), 1024);
  EXPECT_TRUE(ObjectOf(field, &IField::get_Domain));
  // The field itself is read in all four cases; what varies is whether it gets its domain. A range
  // does not go on a single field, the type "Range" is not known here in that case, and the code
  // "x" is no integer. The code "2" converts to one, so that domain is kept.
  const struct {
    const char16_t* json;
    bool hasDomain;
  } cases[] = {
      {uR"({"name": "f", "type": "qeltFieldTypeSingle",
           "domain": {"type": "range", "name": "r", "range": [0, 1]}})",
       false},
      {uR"({"name": "f", "type": "qeltFieldTypeInteger",
           "domain": {"type": "Range", "name": "r", "range": [0, 1]}})",
       false},
      {uR"({"name": "f", "type": "qeltFieldTypeInteger",
           "domain": {"type": "codedValue", "name": "c", "codedValues": [{"name": "x", "code": "x"}]}})",
       false},
      {uR"({"name": "f", "type": "qeltFieldTypeInteger",
           "domain": {"type": "codedValue", "name": "c", "codedValues": [{"name": "x", "code": "2"}]}})",
       true},
  };
  for (const auto& [json, hasDomain] : cases) {
    // Success is asserted for the entries without a domain as well: an unsuitable domain is left
    // out without an error, and callers who need it must look for it.
    ASSERT_OK(JSONDeserializerKivImpl::ToField(ParseJsonObject(json), &field)) << ToUtf8(json);
    EXPECT_EQ(bool(ObjectOf(field, &IField::get_Domain)), hasDomain) << ToUtf8(json);
  }
}

TEST(JsonFieldReader, RefusesALengthOutOfRangeAndSaysWhy) {
  // A null pointer leaves the member out altogether, which is distinct from the entry "null" that
  // writes a JSON null. Both lead to the default length.
  const auto fieldOf = [](const char* length) {
    return ParseJsonObject(
        FromUtf8(std::string(R"({"name": "label", "type": "qeltFieldTypeString")") +
                 (length ? std::string(R"(, "length": )") + length : "") + "}"));
  };
  // 40.0 counts as the whole number 40, while 2.5 is refused. 4294967296 is 2 to the power of 32
  // and would become 0 if it were cut to 32 bits; as 0 is an accepted length, the range has to be
  // checked before the number is narrowed.
  const struct {
    const char* length;
    int32_t read;  ///< -1 when refused
  } cases[] = {
      {"40", 40},     {"0", 0},       {"2147483647", 2147483647}, {nullptr, 1024},
      {"null", 1024}, {"40.0", 40},   {"4294967296", -1},         {"-5", -1},
      {"2.5", -1},    {"-1e300", -1},
  };
  for (const auto& [length, read] : cases) {
    const std::string shown = length ? length : "(none)";
    IFieldPtr field;
    TakeErrorDescriptions();
    const HRESULT result = JSONDeserializerKivImpl::ToField(fieldOf(length), &field);
    if (read >= 0) {
      ASSERT_OK(result) << shown;
      EXPECT_EQ(ValueOf(field, &IField::get_Length), read) << shown;
      continue;
    }
    EXPECT_EQ(result, E_INVALIDARG) << shown;
    EXPECT_FALSE(field);
    const std::vector<std::string> said = TakeErrorDescriptions();
    // Exactly one description is expected. It names both the member and the field, so that a user
    // with many fields can find the place.
    ASSERT_EQ(said.size(), 1u) << shown;
    EXPECT_TRUE(said[0].starts_with("The \"length\" of the field \"label\" is out of range: "))
        << said[0];
  }
}

TEST(JsonFieldReader, ReadsBackAGeometryDefinitionOfEveryTypeItWrites) {
  for (const auto type : {qeltGeometryPoint, qeltGeometryPolygon, qeltGeometryMultiPatch}) {
    // The two flags at the end differ, Z set and M not, so a mix-up of the two on the way through
    // the JSON would show.
    const auto field = MakeGeometryField(u"Shape", type, MakeSpatialReference(3857), true, false);
    const auto written = CreateObject<IJSONObject>(kJSONObjectClass);
    // Neither call creates its result: the first adds members to an object that the caller made,
    // and the second fills the definition of a field that the caller made.
    ASSERT_OK(JSONDeserializerKivImpl::QueryJSONGeometryField(field, written));
    const auto read = MakeField(u"Shape", qeltFieldTypeGeometry);
    ASSERT_OK(JSONDeserializerKivImpl::toGeometryField(written, read));
    const auto definition = ObjectOf(read, &IField::get_GeometryDef);
    EXPECT_EQ(ValueOf(definition, &IGeometryDef::get_GeometryType), type);
    EXPECT_TRUE(FlagOf(definition, &IGeometryDef::get_HasZ));
    EXPECT_FALSE(FlagOf(definition, &IGeometryDef::get_HasM));
    EXPECT_EQ(ValueOf(ObjectOf(definition, &IGeometryDef::get_SpatialReference),
                      &ISpatialReference::get_FactoryCode),
              3857);
  }
  // A field that is no geometry field is not an error. The call succeeds and adds no member to the
  // object.
  const auto none = CreateObject<IJSONObject>(kJSONObjectClass);
  ASSERT_OK(
      JSONDeserializerKivImpl::QueryJSONGeometryField(MakeField(u"a", qeltFieldTypeInteger), none));
  EXPECT_EQ(ValueOf(none, &IJSONObject::get_MemberCount), 0);
}

TEST(JsonFieldReader, ReadsDomainsLeniently) {
  IDomainPtr domain;
  // Called directly, the domain reader takes its type in any case: "Range" is read here, although
  // ToField above leaves out a domain whose type is spelled that way.
  ASSERT_OK(JSONDeserializerKivImpl::toDomain(
      ParseJsonObject(uR"({"type": "Range", "name": "r", "range": [1, 5]})"), &domain));
  ASSERT_TRUE(IRangeDomainPtr(domain));
  EXPECT_EQ(NameOf(domain), u"r");
  // The 3 in the list is no object and is skipped, so one code remains. The missing name does not
  // stop the read.
  ASSERT_OK(JSONDeserializerKivImpl::toDomain(
      ParseJsonObject(uR"({"type": "CODEDVALUE", "codedValues": [{"name": "x", "code": "x"}, 3]})"),
      &domain));
  EXPECT_EQ(ValueOf(ICodedValueDomainPtr(domain), &ICodedValueDomain::get_CodeCount), 1);
  // An unknown type gives success and a null domain, so a caller must test the pointer and not
  // just the result.
  ASSERT_OK(JSONDeserializerKivImpl::toDomain(ParseJsonObject(uR"({"type": "other"})"), &domain));
  EXPECT_FALSE(domain);

  String name, value;
  // Splits the text of one member into its name and its value, and takes the quotes off both.
  JSONDeserializerKivImpl::ExtractMemberValue(u"\"a\":\"b\"", name, value);
  EXPECT_EQ(name, u"a");
  EXPECT_EQ(value, u"b");
}

HRESULT ReadGeoJson(TextView json, IRecordSetPtr& records,
                    std::initializer_list<NamedValue> options = {}) {
  // The options are copied and "format" is added to them, so a test names just what it wants to
  // vary, such as the target geometry.
  std::vector<NamedValue> all(options);
  all.emplace_back(u"format", Variant(u"GeoJSON"));
  const auto set = MakePropertySet();
  for (const auto& [name, value] : all) EXPECT_OK(set->SetProperty(name, value));
  return Read(json, records, nullptr, set);
}

TEST(GeoJsonReader, KeepsShapesNumbersAndTexts) {
  const auto reference = MakeSpatialReference(4326);
  const auto fields =
      MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"count", qeltFieldTypeInteger),
                  MakeField(u"ratio", qeltFieldTypeDouble),
                  MakeField(u"label", qeltFieldTypeString, {.length = 40}),
                  MakeGeometryField(u"Shape", qeltGeometryPolygon, reference)});
  // The shape has two outer rings, one of them with a hole. It counts as one polygon for the
  // record set, and must come back as one shape from its GeoJSON form.
  const auto shape = MakePolygonOfRings({{{0, 0}, {0, 10}, {10, 10}, {10, 0}},
                                         {{2, 2}, {4, 2}, {4, 4}, {2, 4}},
                                         {{20, 0}, {20, 5}, {25, 5}, {25, 0}}},
                                        reference);
  const auto records = CreateObject<IRecordSetInit>(kRecordSetClass);
  ASSERT_OK(records->CreateTable(fields, nullptr));
  IRowBufferPtr buffer;
  ICursorPtr inserter;
  ASSERT_OK(records->CreateRowBuffer(&buffer));
  ASSERT_OK(records->Insert(&inserter));
  // The id 3 differs from the feature's place, 0, so the check below can tell whether the new
  // object id came from the property or from the place.
  ASSERT_OK(IRowBufferImplPtr(buffer)->put_InternalObjectID(3));
  ASSERT_OK(buffer->put_Value(1, Variant(-7)));
  ASSERT_OK(buffer->put_Value(2, Variant(0.1)));
  ASSERT_OK(buffer->put_Value(3, Variant(u"Zoë \"q\"")));
  ASSERT_OK(buffer->put_Value(4, Variant(shape)));
  ASSERT_OK(inserter->InsertRow(buffer, nullptr));

  recordset_params params;
  params.geoJson = true;
  const auto writer = CreateObject<IJSONWriter>(kJSONWriterClass);
  ASSERT_OK(JSONSerializerKivImpl::WriteRecordSet(writer, nullptr, params, u"",
                                                  IRecordSetPtr(records), nullptr, VARIANT_TRUE,
                                                  nullptr, reference, nullptr, true));
  BString text;
  ASSERT_OK(IJSONWriterOutputPtr(writer)->get_Text(&text));
  IRecordSetPtr back;
  ASSERT_OK(ReadGeoJson(text, back));
  // The object id comes back as a property too, so the new object-id field is renamed, and takes
  // the id from that property.
  EXPECT_EQ(FieldNames(back), (std::vector<String>{u"OBJECTID", u"count", u"ratio", u"label",
                                                   u"Shape", u"OBJECTID_1"}));
  const Rows rows = RowsOf(back);
  ASSERT_EQ(rows.size(), 1u);
  // Index 0 is the property "OBJECTID", read as an ordinary field, and index 5 is the object-id
  // field that the reader added behind the shape. Both hold 3.
  EXPECT_EQ(rows[0][0], Variant(3));
  EXPECT_EQ(rows[0][5], Variant(3));
  EXPECT_EQ(rows[0][1], Variant(-7));
  // Compared without a tolerance, so the text must hold enough digits for 0.1 to be read back as
  // the same double.
  EXPECT_EQ(rows[0][2], Variant(0.1));
  EXPECT_EQ(rows[0][3], Variant(u"Zoë \"q\""));
  EXPECT_TRUE(SameGeometry(rows[0][4], Variant(shape)));
}

// The type of a geometry is named in any case. The first feature's chooses the kind of shape that
// the record set holds, and the features of that kind are kept, whatever their names' case.
TEST(GeoJsonReader, KnowsEachGeometryTypeByItsNameInAnyCase) {
  // Gives coordinates whose nesting suits the type. A near miss such as "point " matches none of
  // the names and gets those of a multipolygon, which does no harm, since its feature is to be
  // left out for its name.
  const auto coordinates = [](std::string type) {
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, and a plain char may be negative.
    for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (type == "point") return "[1, 2]";
    if (type == "multipoint") return "[[1, 2], [3, 4]]";
    if (type == "linestring" || type == "polyline") return "[[0, 0], [1, 1]]";
    if (type == "multilinestring") return "[[[0, 0], [1, 1]]]";
    if (type == "polygon") return "[[[0, 0], [0, 1], [1, 1], [0, 0]]]";
    return "[[[[0, 0], [0, 1], [1, 1], [0, 0]]]]";
  };
  // A kind takes in the single and the multiple form for polygons and for lines: a "MULTIPOLYGON"
  // is kept after a "polygon". Points differ, as "Point" and "MultiPoint" are two kinds and leave
  // each other out.
  const struct {
    std::vector<std::string> types;
    std::vector<int> kept;  ///< the "k" of each feature kept, in order
  } cases[] = {
      {{"Point", "point", "POINT", "Polygon", "multipoint", "PoInT"}, {1, 2, 3, 6}},
      {{"polygon", "Polygon", "MULTIPOLYGON", "Point", "multiPolygon"}, {1, 2, 3, 5}},
      {{"LINESTRING", "linestring", "MultiLineString", "Polygon", "LineString"}, {1, 2, 3, 5}},
      {{"MultiPoint", "Point", "multipoint", "MULTIPOINT"}, {1, 3, 4}},
      // Near misses name no type, and their features are left out.
      {{"Point", "Points", "point ", " Point", "Poin", "Multi Point", "POINT"}, {1, 7}},
      {{"Polyline", "polyline", "PolyLines", "LineString", "Line"}, {1, 2, 4}},
  };
  for (const auto& [types, kept] : cases) {
    SCOPED_TRACE(types.front());
    std::string text = R"({"type": "FeatureCollection", "features": [)";
    for (size_t i = 0; i < types.size(); ++i) {
      // The number under "k" is the feature's position counted from 1, so the list of values read
      // tells exactly which features were kept.
      text += (i ? "," : "") + std::string(R"({"type": "Feature", "geometry": {"type": ")") +
              types[i] + R"(", "coordinates": )" + coordinates(types[i]) +
              R"(}, "properties": {"k": )" + std::to_string(i + 1) + "}}";
    }
    IRecordSetPtr records;
    ASSERT_OK(ReadGeoJson(FromUtf8(text + "]}"), records));
    const std::vector<String> names = FieldNames(records);
    // The field is looked up by its name, and its index is asserted before rows are indexed with
    // it.
    const auto k = std::ranges::find(names, u"k") - names.begin();
    ASSERT_LT(static_cast<size_t>(k), names.size());
    std::vector<int> read;
    // Reading lVal directly relies on "k" being an integer field, which it is here because its
    // values are small whole numbers.
    for (const auto& row : RowsOf(records)) read.push_back(row[k].lVal);
    EXPECT_EQ(read, kept);
  }
}

// A "Polyline" holds one path as a "LineString" does or a list of paths as a "MultiLineString"
// does, and reads as the same shape.
TEST(GeoJsonReader, ReadsAPolylineWithOnePathOrAListOfPaths) {
  constexpr char16_t kCollection[] =
      uR"({"type": "FeatureCollection", "features": [
      {"type": "Feature", "geometry": {"type": "Polyline", "coordinates": [[0, 0], [1, 1]]},
       "properties": {"k": 1}},
      {"type": "Feature", "geometry": {"type": "LineString", "coordinates": [[0, 0], [1, 1]]},
       "properties": {"k": 2}},
      {"type": "Feature", "geometry": {"type": "POLYLINE",
       "coordinates": [[[0, 0], [1, 1]], [[2, 2], [3, 4], [5, 5]]]}, "properties": {"k": 3}},
      {"type": "Feature", "geometry": {"type": "MultiLineString",
       "coordinates": [[[0, 0], [1, 1]], [[2, 2], [3, 4], [5, 5]]]}, "properties": {"k": 4}},
      {"type": "Feature", "geometry": {"type": "Point", "coordinates": [7, 7]},
       "properties": {"k": 5}},
      {"type": "Feature", "geometry": {"type": "Polyline",
       "coordinates": [[], [[2, 2], [3, 4]]]}, "properties": {"k": 6}},
      {"type": "Feature", "geometry": {"type": "MultiLineString",
       "coordinates": [[], [[2, 2], [3, 4]]]}, "properties": {"k": 7}}]})";
  IRecordSetPtr records;
  ASSERT_OK(ReadGeoJson(kCollection, records));
  EXPECT_EQ(FieldNames(records), (std::vector<String>{u"k", u"Shape", u"OBJECTID"}));
  const Rows rows = RowsOf(records);
  // Seven features give six rows: the one with the point, whose "k" is 5, is left out because the
  // first feature made this a collection of lines.
  ASSERT_EQ(rows.size(), 6u);
  // The first four rows hold 1 to 4. After the gap at 5, row 4 holds 6 and row 5 holds 7, which is
  // i + 2.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(rows[i][0], Variant(i < 4 ? i + 1 : i + 2));
  EXPECT_EQ(ValueOf(ObjectOf<IGeometry>(rows[0][1]), &IGeometry::get_GeometryType),
            qeltGeometryPolyline);
  EXPECT_TRUE(SameGeometry(rows[0][1], rows[1][1]));
  EXPECT_TRUE(SameGeometry(rows[2][1], rows[3][1]));
  // One path and two paths must differ, which also shows that the comparison used here does not
  // call all lines the same.
  EXPECT_FALSE(SameGeometry(rows[1][1], rows[3][1]));
  // A list of paths whose first path is empty is still a list of paths.
  EXPECT_TRUE(SameGeometry(rows[4][1], rows[5][1]));
  // The empty first path is dropped or kept without harm to the second, whose two points still
  // make the shape non-empty.
  EXPECT_FALSE(FlagOf(ObjectOf<IGeometry>(rows[4][1]), &IGeometry::get_IsEmpty));
}

TEST(GeoJsonReader, StoresBooleanObjectAndArrayPropertiesAsTheirJsonText) {
  constexpr char16_t kCollection[] =
      uR"({"type": "FeatureCollection", "features": [
      {"type": "Feature", "geometry": {"type": "Point", "coordinates": [1, 2]},
       "properties": {"tags": ["a", "b"], "owner": {"name": "Ann", "since": 1999}, "big": 12345678901,
                      "open": true}},
      {"type": "Feature", "geometry": {"type": "Point", "coordinates": [3, 4]},
       "properties": {"tags": null, "owner": [], "big": true, "open": false}}]})";
  IRecordSetPtr records;
  ASSERT_OK(ReadGeoJson(kCollection, records));
  EXPECT_EQ(FieldNames(records),
            (std::vector<String>{u"tags", u"owner", u"big", u"open", u"Shape", u"OBJECTID"}));
  const Rows rows = RowsOf(records);
  ASSERT_EQ(rows.size(), 2u);
  // The text is made from the parsed value: the blank after the comma in the input is gone.
  EXPECT_EQ(rows[0][0], Variant(u"[\"a\",\"b\"]"));
  EXPECT_EQ(rows[0][1], Variant(u"{\"name\":\"Ann\",\"since\":1999}"));
  // "big" is a number in the first feature and a boolean in the second, which turns its field into
  // text, so the number is compared as text.
  EXPECT_EQ(rows[0][2].AsString(), u"12345678901");
  EXPECT_EQ(rows[0][3], Variant(u"true"));
  // A JSON null stays null in a text field and does not become the text "null".
  EXPECT_TRUE(rows[1][0].IsNull());
  EXPECT_EQ(rows[1][1], Variant(u"[]"));
  EXPECT_EQ(rows[1][2], Variant(u"true"));
  EXPECT_EQ(rows[1][3], Variant(u"false"));
}

TEST(GeoJsonReader, GivesAFeatureNothingOfTheFeatureBefore) {
  // The later features leave out properties, or all of them, that the first one has.
  constexpr char16_t kCollection[] =
      uR"({"type": "FeatureCollection", "features": [
      {"type": "Feature", "geometry": {"type": "LineString", "coordinates": [[1, 2], [3, 4]]},
       "properties": {"n": 5, "t": "first"}},
      {"type": "Feature", "geometry": {"type": "LineString", "coordinates": [[5, 6], [7, 8]]},
       "properties": {"t": null}},
      {"type": "Feature", "geometry": {"type": "LineString", "coordinates": [[9, 9], [9, 1]]}}]})";
  IRecordSetPtr records;
  ASSERT_OK(ReadGeoJson(kCollection, records));
  const Rows rows = RowsOf(records);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][0], Variant(5));
  EXPECT_EQ(rows[0][1], Variant(u"first"));
  // Covers the ways to have no value: the second feature leaves out "n" and gives null for "t",
  // and the third has no "properties" at all. The 5 and the "first" of the first feature must not
  // show up in either row.
  for (size_t row : {1, 2}) {
    EXPECT_TRUE(rows[row][0].IsNull()) << row;
    EXPECT_TRUE(rows[row][1].IsNull()) << row;
  }
  const auto reference = MakeSpatialReference(4326);
  // The three lines have different vertices, so a shape carried over from the feature before would
  // be noticed as well.
  EXPECT_TRUE(SameGeometry(rows[0][2], Variant(MakeLine({{1, 2}, {3, 4}}, reference))));
  EXPECT_TRUE(SameGeometry(rows[1][2], Variant(MakeLine({{5, 6}, {7, 8}}, reference))));
  EXPECT_TRUE(SameGeometry(rows[2][2], Variant(MakeLine({{9, 9}, {9, 1}}, reference))));
}

TEST(GeoJsonReader, WidensAFieldToHoldEveryLaterValue) {
  // The first feature makes "n" an Integer field, "x" a Double field and "t" a text of 1024; a
  // polygon, which is not read, widens nothing.
  const auto collection = [](const std::string& later) {
    // Puts the varied feature third. The polygon between has texts for all three properties, one
    // of them 5000 characters long, so if it were counted, "n" and "x" would become text and "t"
    // would grow past 1024.
    return FromUtf8(R"({"type": "FeatureCollection", "features": [
        {"type": "Feature", "geometry": {"type": "Point", "coordinates": [0, 0]},
         "properties": {"n": 0, "x": 0.5, "t": "a"}},
        {"type": "Feature", "geometry": {"type": "Polygon", "coordinates": []},
         "properties": {"n": "text", "x": "text", "t": ")" +
                    std::string(5000, 'p') + R"("}},
        {"type": "Feature", "geometry": {"type": "Point", "coordinates": [1, 1]},
         "properties": )" +
                    later + "}]}");
  };
  const std::string longText(3000, 'q');
  // A fraction or a number beyond 32 bits widens the integer field: 1e10 gives a double, but
  // 12345678901, written out in digits, gives a big integer. Even -1e-300 counts as a fraction and
  // is not rounded to 0. A boolean or an object leads to text. 3.0 is whole and null is no value,
  // so neither widens anything.
  const struct {
    std::string later;
    int32_t field;
    qeltFieldType type;
    int32_t length;  ///< of a text field
    Variant first, second;
  } cases[] = {
      {R"({"n": 1.6})", 0, qeltFieldTypeDouble, 0, Variant(0.0), Variant(1.6)},
      {R"({"n": -1e-300})", 0, qeltFieldTypeDouble, 0, Variant(0.0), Variant(-1e-300)},
      {R"({"n": 1e10})", 0, qeltFieldTypeDouble, 0, Variant(0.0), Variant(1e10)},
      {R"({"n": 12345678901})", 0, qeltFieldTypeBigInteger, 0, Variant(int64_t{0}),
       Variant(int64_t{12345678901})},
      {R"({"n": true})", 0, qeltFieldTypeString, 1024, Variant(u"0"), Variant(u"true")},
      {R"({"n": {"a": 1}})", 0, qeltFieldTypeString, 1024, Variant(u"0"), Variant(u"{\"a\":1}")},
      {R"({"x": false})", 1, qeltFieldTypeString, 1024, Variant(u"0.5"), Variant(u"false")},
      {R"({"x": 7})", 1, qeltFieldTypeDouble, 0, Variant(0.5), Variant(7.0)},
      {R"({"n": 3.0})", 0, qeltFieldTypeInteger, 0, Variant(0), Variant(3)},
      {R"({"n": null})", 0, qeltFieldTypeInteger, 0, Variant(0), Variant::Null()},
      {R"({"t": ")" + longText + R"("})", 2, qeltFieldTypeString, 3000, Variant(u"a"),
       Variant(FromUtf8(longText))},
  };
  for (const auto& [later, field, type, length, first, second] : cases) {
    IRecordSetPtr records;
    ASSERT_OK(ReadGeoJson(collection(later), records)) << later;
    const IFieldPtr read = FieldAt(ObjectOf(records, &IRecordSet::get_Fields), field);
    EXPECT_EQ(TypeOf(read), type) << later;
    // The length is compared for text fields alone: 1024 unless a value needs more, as the 3000
    // characters of the last entry do.
    if (type == qeltFieldTypeString) {
      EXPECT_EQ(ValueOf(read, &IField::get_Length), length) << later;
    }
    const Rows rows = RowsOf(records);
    ASSERT_EQ(rows.size(), 2u) << later;
    // The first feature's value must follow its field into the new type: the 0 becomes 0.0, a
    // 64-bit 0 or the text "0".
    EXPECT_EQ(rows[0][field], first) << later;
    EXPECT_EQ(rows[1][field], second) << later;
  }
}

TEST(GeoJsonReader, KeepsEveryDigitOfTheValuesOfAWidenedField) {
  // 2^53 + 1 is the first whole number that a double can't hold, and 0.1 + 0.2 and 2 + 2^-51 need
  // seventeen digits. A field that holds such a whole number and a fraction, or both a double and
  // a text, becomes a text field, and the text keeps every digit.
  constexpr char16_t kCollection[] =
      uR"({"type": "FeatureCollection", "features": [
      {"geometry": {"type": "Point", "coordinates": [0, 0]},
       "properties": {"n": 1, "x": 0.5, "t": "a", "exact": 0.5, "whole": 1}},
      {"geometry": {"type": "Point", "coordinates": [1, 1]},
       "properties": {"n": 9007199254740993, "x": 9007199254740993, "t": 0.30000000000000004,
                      "exact": 4503599627370496, "whole": 9007199254740993}},
      {"geometry": {"type": "Point", "coordinates": [2, 2]},
       "properties": {"n": 0.5, "x": 2.0000000000000004, "t": "b", "exact": 1.5, "whole": null}}]})";
  IRecordSetPtr records;
  ASSERT_OK(ReadGeoJson(kCollection, records));
  const IFieldsPtr fields = ObjectOf(records, &IRecordSet::get_Fields);
  // "exact" stays a double although it holds a large whole number beside fractions, since
  // 4503599627370496 is 2 to the power of 52, which a double holds exactly. "whole" has no
  // fraction and becomes a big integer.
  const qeltFieldType types[] = {qeltFieldTypeString, qeltFieldTypeString, qeltFieldTypeString,
                                 qeltFieldTypeDouble, qeltFieldTypeBigInteger};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(TypeOf(FieldAt(fields, i)), types[i]) << i;
  const Rows rows = RowsOf(records);
  ASSERT_EQ(rows.size(), 3u);
  // Listed by field and then by row, the other way round from what RowsOf gives, which is why the
  // loop below swaps the two indexes.
  const std::vector<std::vector<Variant>> expected = {
      {Variant(u"1"), Variant(u"9007199254740993"), Variant(u"0.5")},
      {Variant(u"0.5"), Variant(u"9007199254740993"), Variant(u"2.0000000000000004")},
      {Variant(u"a"), Variant(u"0.30000000000000004"), Variant(u"b")},
      {Variant(0.5), Variant(4503599627370496.0), Variant(1.5)},
      {Variant(int64_t{1}), Variant(int64_t{9007199254740993}), Variant::Null()},
  };
  for (size_t field = 0; field < expected.size(); ++field) {
    for (size_t row = 0; row < rows.size(); ++row) {
      EXPECT_EQ(rows[row][field], expected[field][row]) << field << ", " << row;
    }
  }
}

TEST(GeoJsonReader, KeepsTheZOfPositionsThatHaveOne) {
  const auto zOf = [](IRecordSet* records) {
    std::vector<double> zs;
    for (const auto& row : RowsOf(records)) {
      const IPointPtr point(ObjectOf<IGeometry>(row[0]));
      // A row without a point gives -1, which none of the positions below has as its Z.
      zs.push_back(point ? ValueOf(point, &IPoint::get_Z) : -1);
    }
    return zs;
  };
  IRecordSetPtr records;
  // The first point has no Z and the second does, so the definition settled by the first feature
  // has to change. With null "properties" there are no other fields before the shape, which is
  // therefore at index 0.
  ASSERT_OK(
      ReadGeoJson(uR"({"features": [
      {"geometry": {"type": "Point", "coordinates": [1, 2]}, "properties": null},
      {"geometry": {"type": "Point", "coordinates": [3, 4, 5.5]}, "properties": null}]})",
                  records));
  const auto shape = FieldAt(ObjectOf(records, &IRecordSet::get_Fields), 0);
  EXPECT_TRUE(FlagOf(ObjectOf(shape, &IField::get_GeometryDef), &IGeometryDef::get_HasZ));
  const std::vector<double> zs = zOf(records);
  ASSERT_EQ(zs.size(), 2u);
  // A point without a Z in a field that has Z holds NaN and not 0. NaN is unequal to itself, so it
  // needs isnan instead of a comparison.
  EXPECT_TRUE(std::isnan(zs[0]));
  EXPECT_EQ(zs[1], 5.5);

  // A later number that widens its field and a Z, both in one collection.
  ASSERT_OK(
      ReadGeoJson(uR"({"features": [
      {"geometry": {"type": "Point", "coordinates": [1, 2]}, "properties": {"n": 1}},
      {"geometry": {"type": "Point", "coordinates": [3, 4, 6]}, "properties": {"n": 2.5}}]})",
                  records));
  const IFieldsPtr both = ObjectOf(records, &IRecordSet::get_Fields);
  EXPECT_EQ(TypeOf(FieldAt(both, 0)), qeltFieldTypeDouble);
  EXPECT_TRUE(
      FlagOf(ObjectOf(FieldAt(both, 1), &IField::get_GeometryDef), &IGeometryDef::get_HasZ));
  const Rows rows = RowsOf(records);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][0], Variant(2.5));
  // The Z must survive along with the change of "n" from integer to double, so neither of the two
  // changes may undo the other.
  EXPECT_EQ(ValueOf(IPointPtr(ObjectOf<IGeometry>(rows[1][1])), &IPoint::get_Z), 6);

  // A Z on any position counts; without one anywhere the shapes have none.
  for (const auto& [line, hasZ] :
       {std::pair{u"[[1, 2], [3, 4]]", false}, std::pair{u"[[1, 2], [3, 4, 9]]", true}}) {
    ASSERT_OK(ReadGeoJson(uR"({"features": [{"geometry": {"type": "LineString", "coordinates": )" +
                              String(line) + u"}}]}",
                          records));
    EXPECT_EQ(FlagOf(ObjectOf(FieldAt(ObjectOf(records, &IRecordSet::get_Fields), 0),
                              &IField::get_GeometryDef),
                     &IGeometryDef::get_HasZ),
              hasZ)
        << ToUtf8(line);
  }
}

TEST(GeoJsonReader, KeepsOneGeometryKindAndSkipsTheRest) {
  constexpr char16_t kCollection[] =
      uR"({"type": "FeatureCollection", "features": [
      {"type": "Feature", "geometry": null, "properties": {"a": 1}},
      {"type": "Feature", "geometry": {"type": "Point", "coordinates": [1, 2]},
       "properties": {"n": 5, "x": 1.5, "t": "s", "b": true}},
      {"type": "Feature", "geometry": {"type": "Polygon",
       "coordinates": [[[0, 0], [1, 0], [1, 1], [0, 0]]]}, "properties": {"n": 6}},
      {"type": "Feature", "geometry": {"type": "Point", "coordinates": [3, 4]},
       "properties": {"n": 7}}]})";
  IRecordSetPtr records;
  ASSERT_OK(ReadGeoJson(kCollection, records));
  // The feature with a null geometry comes first, but its property "a" gives no field. Fields come
  // from the features that are kept, followed by the shape and the object id.
  EXPECT_EQ(FieldNames(records),
            (std::vector<String>{u"n", u"x", u"t", u"b", u"Shape", u"OBJECTID"}));
  const Rows points = RowsOf(records);
  ASSERT_EQ(points.size(), 2u);
  // Positions count from 0 and include features that are left out: the one without a geometry has
  // position 0, so the first point gets 1.
  EXPECT_EQ(points[0][5], Variant(1));  // the object id is the feature's position
  EXPECT_EQ(points[1][0], Variant(7));
  const auto definition =
      ObjectOf(FieldAt(ObjectOf(records, &IRecordSet::get_Fields), 4), &IField::get_GeometryDef);
  // The collection names no coordinate system, and its shapes are taken to be in 4326.
  EXPECT_EQ(ValueOf(ObjectOf(definition, &IGeometryDef::get_SpatialReference),
                    &ISpatialReference::get_FactoryCode),
            4326);

  // The option takes the place of the first geometry's kind, and its name may be in any case. The
  // one polygon is kept and the points are left out.
  ASSERT_OK(ReadGeoJson(kCollection, records, {{u"TargetGeometry", u"polygon"}}));
  EXPECT_EQ(RowsOf(records).size(), 1u);
  // A target that no feature has is not an error: the read succeeds with an empty record set that
  // still has a shape and an object-id field.
  ASSERT_OK(ReadGeoJson(kCollection, records, {{u"TargetGeometry", u"LineString"}}));
  EXPECT_TRUE(RowsOf(records).empty());
  EXPECT_EQ(FieldNames(records), (std::vector<String>{u"n", u"Shape", u"OBJECTID"}));

  // The code says only that the collection can't be read; the description says why, where the
  // geometry kind is at fault, or where a lower reader said so.
  const std::string unknownKind =
      "\" can't be read; the types are Point, MultiPoint, LineString, MultiLineString, Polyline, "
      "Polygon and MultiPolygon.";
  // In the last entry the bad feature is called 2, so descriptions count features from 1, unlike
  // the object ids, which start at 0. The position with one number is described by the reader of
  // coordinates, and nothing is added to its text.
  const struct {
    const char16_t* json;
    std::vector<std::string> reasons;
  } failing[] = {
      {uR"({"features": [{"geometry": null}]})", {"None of its features has a geometry."}},
      {uR"({"features": []})", {"None of its features has a geometry."}},
      {uR"({"features": [{"geometry": {"coordinates": []}}]})",
       {"Its first geometry has no \"type\"."}},
      {uR"({"features": [{"geometry": {"type": "Circle"}}]})",
       {"Geometries of the type \"Circle" + unknownKind}},
      {uR"({"type": "FeatureCollection"})", {"It has no array of \"features\"."}},
      {uR"({"features": [{"geometry": {"type": "Point", "coordinates": [1]}}]})",
       {"A GeoJSON position has fewer than two numbers."}},
      {uR"({"features": [{"geometry": {"type": "Point", "coordinates": [1, 2]}}, 4]})",
       {"Its feature 2 is not an object."}},
  };
  for (const auto& [json, reasons] : failing) {
    TakeErrorDescriptions();  // what earlier calls left
    EXPECT_EQ(ReadGeoJson(json, records), E_FAIL) << ToUtf8(json);
    EXPECT_FALSE(records);
    EXPECT_EQ(TakeErrorDescriptions(), reasons) << ToUtf8(json);
  }
  TakeErrorDescriptions();
  // A target geometry that names no type is refused with the same description as an unknown type
  // in the data, here quoting the option's text.
  EXPECT_EQ(ReadGeoJson(uR"({"features": [{"geometry": {"type": "Point"}}]})", records,
                        {{u"TargetGeometry", u"Null"}}),
            E_FAIL);
  EXPECT_EQ(TakeErrorDescriptions(),
            std::vector<std::string>{"Geometries of the type \"Null" + unknownKind});
}

// As in the other form, a member that is not of the JSON type that GeoJSON gives it is not found:
// properties that are no object give no fields of their own, a feature whose geometry is no object
// has none and is left out, and a "crs" that is no object leaves the collection in the geographic
// coordinate system of GeoJSON. A geometry's "type" or coordinates of another type are refused.
TEST(GeoJsonReader, TakesAMemberOfAnotherJsonTypeForNoneOfThatName) {
  IRecordSetPtr records;
  // The "crs" is a text, so it is passed over and 3857 is not used. The first feature's geometry
  // is a text, so that feature is left out and its "n" gives no field.
  ASSERT_OK(
      ReadGeoJson(uR"({"type": "FeatureCollection", "crs": "EPSG:3857", "features": [
      {"type": "Feature", "geometry": "1 2", "properties": {"n": 1}},
      {"type": "Feature", "geometry": {"type": "Point", "coordinates": [3, 4]},
       "properties": [2]}]})",
                  records));
  EXPECT_EQ(FieldNames(records), (std::vector<String>{u"Shape", u"OBJECTID"}));
  const Rows rows = RowsOf(records);
  ASSERT_EQ(rows.size(), 1u);
  // The id is 1, as the feature that was left out still takes up position 0.
  EXPECT_EQ(rows[0][1], Variant(1));
  const IGeometryPtr shape = ObjectOf<IGeometry>(rows[0][0]);
  EXPECT_EQ(VerticesOf(shape), (Points{{3, 4}}));
  EXPECT_EQ(ValueOf(ObjectOf(shape, &IGeometry::get_SpatialReference),
                    &ISpatialReference::get_FactoryCode),
            4326);

  // These members can't be taken as absent: without a list of features, a type or coordinates
  // there is nothing to read, so each gives E_FAIL and no record set.
  for (const char16_t* json :
       {uR"({"features": {"type": "Feature"}})",
        uR"({"features": [{"geometry": {"type": 1, "coordinates": [1, 2]}}]})",
        uR"({"features": [{"geometry": {"type": "Point", "coordinates": "1, 2"}}]})"}) {
    EXPECT_EQ(ReadGeoJson(json, records), E_FAIL) << ToUtf8(json);
    EXPECT_FALSE(records) << ToUtf8(json);
  }
  // Takes away the descriptions that these failed reads left, which this test does not compare.
  TakeErrorDescriptions();
}

}  // namespace
}  // namespace morvath
