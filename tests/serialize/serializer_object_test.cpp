/*
 * Drives the JSON serializer through its interfaces and compares the text or objects that come
 * out. The helpers build the inputs: a one-row record set, or a serializer whose property set
 * carries a parsed quantization object. The output is then read from the writer shared with the
 * serializer, or from the transform that the serializer hands over a single time. Order therefore
 * matters: a second request for the transform finds none, and text read from the writer holds
 * whatever was written up to that moment. The last test covers a scope object that changes a
 * geometry setting and restores it.
 */
#include <gtest/gtest.h>

#include <string>

#include "morvath/components/json/external_serializer.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/geometry_environment.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/json/json_writer.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/record_set.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/safe_array.h"
#include "morvath/serialize/json/json_serializer.h"
#include "morvath/serialize/json/transform_zs_scope.h"
#include "support/errors.h"
#include "support/geometries.h"

namespace morvath {
namespace {

/// One row whose polygon has Z values when the field says so.
IRecordSetPtr Parcel(bool hasZ) {
  const auto records = CreateObject<IRecordSetInit>(kRecordSetClass);
  EXPECT_OK(records->CreateTable(
      MakeFields({MakeOIDField(u"OBJECTID"),
                  MakeGeometryField(u"Shape", qeltGeometryPolygon, nullptr, hasZ, false)}),
      nullptr));
  IRowBufferPtr buffer;
  ICursorPtr inserter;
  EXPECT_OK(records->CreateRowBuffer(&buffer));
  EXPECT_OK(records->Insert(&inserter));
  const auto shape = MakeBox({0, 0, 2, 1});
  // The shape has to agree with the field made above, so one flag drives both.
  IZAwarePtr(shape)->put_ZAware(hasZ);
  EXPECT_OK(IRowBufferImplPtr(buffer)->put_InternalObjectID(1));
  // Index 1 is the Shape field, since OBJECTID was listed first and takes index 0. The object id
  // goes in through the row buffer's internal interface instead.
  EXPECT_OK(buffer->put_Value(1, Variant(shape)));
  EXPECT_OK(inserter->InsertRow(buffer, nullptr));
  return IRecordSetPtr(records);
}

std::string TextOfWriter(IJSONWriter* writer) {
  // A string view owns no characters, so the text is copied before the caller goes on to use the
  // writer.
  std::string_view text;
  EXPECT_OK(IJSONWriterOutputPtr(writer)->get_Utf8(&text));
  return std::string(text);
}

// Two record sets go through one serializer. Writing the first, which lacks Z, must not switch off
// returnGeometryZ for the second.
TEST(JsonSerializerObject, KeepsTheCallersOptionsForEveryRecordSet) {
  const auto writer = CreateObject<IJSONWriter>(kJSONWriterClass);
  IExternalSerializerKiv2Ptr serializer;
  ASSERT_OK(MakeJSONSerializer(writer, MakePropertySet({{u"returnGeometryZ", true}}), &serializer));
  // The array holds both record sets in one document, which gives the text search below a
  // separator to look for.
  ASSERT_OK(writer->StartArray(u""));
  // The first record set has no Z values; the second, which has, must still get them.
  ASSERT_OK(IExternalSerializerKivPtr(serializer)->WriteRecordSet(u"", Parcel(false), nullptr));
  int32_t rows = 0;
  ASSERT_OK(serializer->WriteRecordSetEx(u"", Parcel(true), nullptr, &rows));
  ASSERT_OK(writer->EndArray());
  EXPECT_EQ(rows, 1);
  const std::string text = TextOfWriter(writer);
  // This is where the first array element closes and the next one opens, so its position divides
  // the text between the record sets.
  const size_t second = text.find("},{\"displayFieldName\"");
  ASSERT_NE(second, std::string::npos) << text;
  // The first "hasZ" must come after the boundary, so the first record set has none. A missing key
  // would pass too, because npos is the largest size_t; the next check rules that out.
  EXPECT_GT(text.find("\"hasZ\""), second) << text;
  EXPECT_NE(text.find("\"hasZ\"", second), std::string::npos) << text;
}

IExternalSerializerKiv2Ptr Quantized(TextView parameters, IPropertySetPtr properties = nullptr) {
  const auto json = CreateObject<IJSONObject>(kJSONObjectClass);
  EXPECT_OK(json->ParseString(parameters));
  // A caller's property set is used as it is, not copied here, so the caller can afterwards see
  // what was put into it.
  if (!properties) properties = MakePropertySet();
  EXPECT_OK(properties->SetProperty(u"quantizationParameter", Variant(json)));
  IExternalSerializerKiv2Ptr serializer;
  EXPECT_OK(
      MakeJSONSerializer(CreateObject<IJSONWriter>(kJSONWriterClass), properties, &serializer));
  return serializer;
}

// Asking takes the transform away from the serializer. Having none is still a success with a null
// pointer, which becomes "none" here.
String TransformText(IExternalSerializerKiv2* serializer) {
  IJSONObjectPtr transform;
  EXPECT_OK(serializer->GetQuantizationTransform(&transform));
  return transform ? TextOf(transform, &IJSONObject::ToJSONString) : String(u"none");
}

TEST(JsonSerializerObject, DescribesTheQuantizationGridOnce) {
  const auto view = Quantized(
      uR"({"mode": "view", "extent": {"xmin": 100, "ymin": 0, "xmax": 1100, "ymax": 500}})");
  // Each scale is a side of the extent divided by 10000: 1000 / 10000 = 0.1 and 500 / 10000 =
  // 0.05. The upper left origin puts xmin and ymax, 100 and 500, in translate.
  EXPECT_EQ(TransformText(view),
            uR"({"originPosition":"upperLeft","scale":[0.1,0.05],"translate":[100,500]})");
  EXPECT_EQ(TransformText(view), u"none");

  const auto lower = Quantized(
      uR"({"originPosition": "LOWERLEFT", "tolerance": 2,
                                    "extent": {"xmin": 1, "ymin": 2, "xmax": 3, "ymax": 4}})");
  // A given tolerance becomes the scale on both axes, whatever the size of the extent. With the
  // lower left origin translate is xmin and ymin, and the caller's spelling of the origin is kept.
  EXPECT_EQ(TransformText(lower),
            uR"({"originPosition":"LOWERLEFT","scale":[2,2],"translate":[1,2]})");

  // Edit mode gets no extent here. Its grid comes from the output spatial reference, so translate
  // must start at that reference's false origin.
  const auto edit = MakePropertySet({{u"outputSpatialReference", MakeSpatialReference(3857)}});
  double x0 = 0, y0 = 0, units = 0;
  ASSERT_OK(MakeSpatialReference(3857)->GetFalseOriginAndUnits(&x0, &y0, &units));
  const auto edited = Quantized(uR"({"mode": "EDIT"})", edit);
  IJSONObjectPtr transform;
  ASSERT_OK(edited->GetQuantizationTransform(&transform));
  ASSERT_TRUE(transform);
  IJSONArrayPtr translate;
  ASSERT_OK(transform->TryGetArray(u"translate", &translate));
  Variant first;
  ASSERT_OK(translate->get_Value(0, &first));
  EXPECT_EQ(first.AsDouble(), x0);
  // The serializer has written this flag into the caller's own set; -1 is the VARIANT_TRUE value.
  EXPECT_EQ(PropertyOf(edit, u"writeDeltaEncoded104"), Variant(int16_t{-1}));
}

// With ymin and ymax both 5 the height is 0, which would give a scale of 0 on that axis. The
// serializer is still created without error but holds no transform.
TEST(JsonSerializerObject, SetsUpNoQuantizationForAFlatExtent) {
  const auto flat =
      Quantized(uR"({"mode": "view", "extent": {"xmin": 0, "ymin": 5, "xmax": 100, "ymax": 5}})");
  EXPECT_EQ(TransformText(flat), u"none");
}

TEST(JsonSerializerObject, GivesTheErrorObjectAsBytesAndLeavesItsWriterAlone) {
  const auto writer = CreateObject<IJSONWriter>(kJSONWriterClass);
  IExternalSerializerKiv2Ptr serializer;
  ASSERT_OK(MakeJSONSerializer(writer, nullptr, &serializer));
  const IExternalSerializerKivPtr errors(serializer);
  Variant bytes;
  ASSERT_OK(errors->GetErrorObject(u"", 500, u"went wrong", nullptr, &bytes));
  const auto span = BytesOf(bytes);
  EXPECT_EQ(std::string(span.begin(), span.end()),
            R"({"error":{"code":500,"message":"went wrong","details":[]}})");
  // The bytes were returned to the caller alone, so the shared writer must still be empty.
  // WriteErrorObject below is the call that does write to it.
  EXPECT_EQ(TextOfWriter(writer), "");

  const auto details = CreateObject<IStringArray>(kStringArrayClass);
  ASSERT_OK(details->Add(u"one"));
  ASSERT_OK(details->Add(u"two"));
  ASSERT_OK(errors->WriteErrorObject(u"", 400, u"bad", details));
  EXPECT_EQ(TextOfWriter(writer),
            R"({"error":{"code":400,"message":"bad","details":["one","two"]}})");
}

/// Reaches the protected member that writes the kept transform.
class TransformWriter : public JSONSerializerKivImpl {
 public:
  using JSONSerializerKivImpl::WriteCoordinateQuantizationTransformObjectJO;
};

TEST(JsonSerializerObject, WritesItsTransformOnlyWhenItHasOneAndAWriter) {
  TransformWriter none;
  // Init has not run, so there is neither a writer nor a transform, and the call must succeed
  // without doing anything.
  EXPECT_OK(none.WriteCoordinateQuantizationTransformObjectJO());  // no writer yet

  const auto json = CreateObject<IJSONObject>(kJSONObjectClass);
  ASSERT_OK(json->ParseString(
      uR"({"mode": "view", "extent": {"xmin": 0, "ymin": 0, "xmax": 10, "ymax": 10}})"));
  const auto writer = CreateObject<IJSONWriter>(kJSONWriterClass);
  TransformWriter quantized;
  ASSERT_OK(quantized.Init(writer, MakePropertySet({{u"quantizationParameter", Variant(json)}})));
  // The transform is written as a named member, which needs an open object around it.
  ASSERT_OK(writer->StartObject(u""));
  ASSERT_OK(quantized.WriteCoordinateQuantizationTransformObjectJO());
  // Once the transform is taken, the second write must add nothing; otherwise the object would
  // hold "transform" twice.
  quantized.TakeQuantizationTransform();
  ASSERT_OK(quantized.WriteCoordinateQuantizationTransformObjectJO());  // kept no longer
  ASSERT_OK(writer->EndObject());
  EXPECT_EQ(
      TextOfWriter(writer),
      R"({"transform":{"originPosition":"upperLeft","scale":[0.001,0.001],"translate":[0,10]}})");
}

TEST(TransformZsScope, PutsTheSettingBackAfterEveryCopy) {
  const auto environment = CreateObject<IGeometryEnvironment>(kGeometryEnvironmentClass);
  // The scope is not given this environment object, so the setting it changes must be one that the
  // environment's instances share.
  const auto setting = [&] {
    return FlagOf(environment, &IGeometryEnvironment::get_TransformZsInProject);
  };
  ASSERT_FALSE(setting());
  {
    AutoSetTransformZsInProjectForThisScope scope(VARIANT_TRUE);
    EXPECT_TRUE(setting());
    {
      // The copy takes over the value to restore, false, not the current true. Locals are
      // destroyed in reverse order, so the inner scope ends first and the copy has the last word
      // when the block closes.
      const AutoSetTransformZsInProjectForThisScope copy(scope);
      AutoSetTransformZsInProjectForThisScope inner(VARIANT_FALSE);
      EXPECT_FALSE(setting());
    }
    EXPECT_FALSE(setting());  // the copy put back what the first found
  }
  EXPECT_FALSE(setting());
}

}  // namespace
}  // namespace morvath
