/*
 * Values of several kinds are written into a JSON object under a key and read back by interface
 * id, and the exact JSON text is compared along the way. Units, geometries, transformations, field
 * collections and objects that write themselves all pass through the same add call, which picks
 * the form by what the object supports. A property set of options can steer how geometry is
 * written. The two small classes stand in for objects that write themselves, singly or as a
 * collection, and the last test checks typed cloning on its own.
 */
#include "morvath/serialize/json/property_set_objects.h"

#include <gtest/gtest.h>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/geometry/geometry_environment.h"
#include "morvath/model/geometry/segment.h"
#include "morvath/model/geometry/transformation.h"
#include "morvath/model/geometry/units.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/json/json_serialize.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"
#include "support/errors.h"
#include "support/geometries.h"

namespace morvath {
namespace {

using CoreJSONSerializationHelpers::CoreJSONSerializeAddObject;
using CoreJSONSerializationHelpers::CoreJSONSerializeGetObject;

IJSONObjectExPtr NewObject() { return CreateObject<IJSONObjectEx>(kJSONObjectClass); }

// Records a failed call without stopping, since a function that returns a value can't use gtest's
// fatal assertions; the caller's text comparison then runs on whatever was received.
String TextOfJson(IJSONObject* object) {
  BString text;
  EXPECT_OK(object->ToJSONString(&text));
  return String(text);
}

IUnitPtr UnitOf(int32_t code) {
  const auto factory = CreateObject<ISpatialReferenceFactory>(kSpatialReferenceEnvironmentClass);
  IUnitPtr unit;
  EXPECT_OK(factory->CreateUnit(code, &unit));
  return unit;
}

/// Writes one member whose content it was given, or nothing at all.
class ValueObject final : public Implements<IJSONValueObject> {
 public:
  explicit ValueObject(String member) : member_(std::move(member)) {}

  // An empty member name succeeds without touching the slot, which lets a test tell "wrote
  // nothing" apart from "failed".
  HRESULT SerializeJSONValue(IPropertySet*, IJSONObjectEx* slot) override {
    return member_.empty() ? S_OK : slot->AddInteger(member_, 1);
  }

 private:
  String member_;
};

/// A collection of value objects, written as an array.
class ValueCollection final : public Implements<IJSONValueObject, IJSONValueCollection> {
 public:
  // Fails on purpose: a writer that asked the collection to write itself, instead of walking its
  // elements, would fail the test.
  HRESULT SerializeJSONValue(IPropertySet*, IJSONObjectEx*) override { return E_UNEXPECTED; }
  HRESULT get_Count(int32_t* count) override { return Answer(count, 2); }
  // The elements differ in kind, a value object at 0 and a point at 1, so each one has to be
  // dispatched separately. The count of 2 keeps the index within those two.
  HRESULT get_Element(int32_t index, IUnknown** element) override {
    if (index == 0) return Answer(element, IUnknownPtr(MakeObject<ValueObject>(u"first")));
    return Answer(element, IUnknownPtr(MakePoint(1, 2)));
  }
};

TEST(PropertySetObjects, NullsAndUnknownKinds) {
  const auto target = NewObject();
  EXPECT_EQ(CoreJSONSerializeAddObject(nullptr, nullptr, u"k", MakePoint(1, 2)), E_FAIL);
  // A null value is a success that adds no member, unlike a null target, which fails.
  EXPECT_OK(CoreJSONSerializeAddObject(nullptr, target, u"k", nullptr));
  EXPECT_EQ(TextOfJson(target), u"{}");
  // A property set is not a kind the writer handles, so it is refused rather than skipped.
  EXPECT_EQ(CoreJSONSerializeAddObject(nullptr, target, u"k", MakePropertySet()), E_FAIL);

  IUnknownPtr read;
  EXPECT_EQ(CoreJSONSerializeGetObject(nullptr, nullptr, u"k", u"", IGeometry::kId, &read), E_FAIL);
  // The member exists but holds a number where an object is needed, and that is an error. A member
  // that is absent altogether reads as success with a null result, as the field collection test
  // shows.
  ASSERT_OK(target->ParseString(uR"({"k": 5})"));
  EXPECT_EQ(CoreJSONSerializeGetObject(nullptr, target, u"k", u"", IGeometry::kId, &read), E_FAIL);
  EXPECT_FALSE(read);
}

TEST(PropertySetObjects, UnitsOfTheFootAndMetreAreWrittenByCode) {
  // Each pair is the code given and the code written: 109006 comes out as 1033 and 109007 as 1025,
  // while 1033 is already in its written form and stays.
  for (const auto& [code, written] : {std::pair{109006, 1033}, {1033, 1033}, {109007, 1025}}) {
    const auto target = NewObject();
    ASSERT_OK(CoreJSONSerializeAddObject(nullptr, target, u"unit", UnitOf(code)));
    EXPECT_EQ(TextOfJson(target), Format(u"{\"unit\":{\"uwkid\":%d}}", written)) << code;
  }
  const auto target = NewObject();
  ASSERT_OK(CoreJSONSerializeAddObject(nullptr, target, u"unit", UnitOf(9001)));
  IUnknownPtr read;
  ASSERT_OK(CoreJSONSerializeGetObject(nullptr, target, u"unit", u"", ILinearUnit::kId, &read));
  EXPECT_EQ(ValueOf(IUnitPtr(read), &ISpatialReferenceInfo::get_FactoryCode), 9001);
}

TEST(PropertySetObjects, ValueObjectsThatWriteNothingLeaveNoMember) {
  const auto target = NewObject();
  ASSERT_OK(CoreJSONSerializeAddObject(nullptr, target, u"empty", MakeObject<ValueObject>(u"")));
  ASSERT_OK(CoreJSONSerializeAddObject(nullptr, target, u"full", MakeObject<ValueObject>(u"n")));
  EXPECT_EQ(TextOfJson(target), u"{\"full\":{\"n\":1}}");

  const auto collected = NewObject();
  // Passed through its value object interface, yet expected as an array, so the writer has to look
  // for the collection interface on the object itself.
  ASSERT_OK(CoreJSONSerializeAddObject(nullptr, collected, u"list",
                                       IJSONValueObjectPtr(MakeObject<ValueCollection>())));
  EXPECT_EQ(TextOfJson(collected), u"{\"list\":[{\"first\":1},{\"x\":1,\"y\":2}]}");
}

TEST(PropertySetObjects, GeometryOptionsSetPrecisionAndAreRestored) {
  const auto options = MakePropertySet({{u"densifyCurves", Variant(true)}});
  const auto densified = NewObject();
  // The line spans 0.5 by 0.25. With three decimals 0.123456 becomes 0.123 and 0.623456 becomes
  // 0.623, while 0.25 is short enough to stay as it is.
  ASSERT_OK(CoreJSONSerializeAddObject(options, densified, u"g",
                                       MakeLine({{0.123456, 0}, {0.623456, 0.25}})));
  // A larger side of 0.5 asks for three decimals.
  EXPECT_EQ(TextOfJson(densified), u"{\"g\":{\"paths\":[[[0.123,0],[0.623,0.25]]]}}");

  // An arc is written densified, and the property set's own arc stays one.
  const auto arc = CreateObject<IConstructCircularArc>(kCircularArcClass);
  // These three points give a half circle of radius 1 around (1, 0), far enough from its chord
  // that densifying must add points between the ends.
  ASSERT_OK(arc->ConstructThreePoints(MakePoint(0, 0), MakePoint(1, 1), MakePoint(2, 0)));
  IGeometryPtr curved;
  ASSERT_OK(CreateGeometry(qeltGeometryPolyline, nullptr, &curved));
  ASSERT_OK(ISegmentCollectionPtr(curved)->AddSegment(ISegmentPtr(arc)));
  const auto arcs = NewObject();
  ASSERT_OK(CoreJSONSerializeAddObject(options, arcs, u"g", curved));
  IJSONObjectPtr member;
  IJSONArrayPtr paths, path;
  // Steps down from the member to its paths and then to the first path; each step must succeed
  // before its result is used for the next.
  ASSERT_EQ(arcs->TryGetObject(u"g", &member), S_OK);
  ASSERT_EQ(member->TryGetArray(u"paths", &paths), S_OK);
  ASSERT_EQ(paths->TryGetArray(0, &path), S_OK);
  // Two points would be just the chord from (0, 0) to (2, 0), so more than two shows that the
  // curve was followed.
  EXPECT_GT(ValueOf(path, &IJSONArray::get_Count), 2);
  // The source still has its single curved segment, so densifying must work on a copy and never on
  // the caller's geometry.
  EXPECT_EQ(ValueOf(ISegmentCollectionPtr(curved), &ISegmentCollection::get_SegmentCount), 1);
  EXPECT_TRUE(FlagOf(ISegmentCollectionPtr(curved), &ISegmentCollection::HasNonLinearSegments));

  const auto plain = MakePropertySet(
      {{u"minimizeMarkerGeometryDecimals", Variant(true)}, {u"SkipSpatialRef", Variant(true)}});
  const auto point = NewObject();
  ASSERT_OK(CoreJSONSerializeAddObject(plain, point, u"p", MakePoint(0.123456789, 2)));
  EXPECT_EQ(TextOfJson(point), u"{\"p\":{\"x\":0.123456789,\"y\":2}}");
  // The option was not in the set before the call and reads as empty afterwards, so the writer's
  // temporary value does not leak into later calls that share these options.
  EXPECT_EQ(PropertyOf(plain, u"writeCurves").vt, VT_EMPTY);
  int32_t count = 0;
  ASSERT_OK(plain->get_Count(&count));
  EXPECT_EQ(count, 3) << "the remembered, empty writeCurves stays in the set";

  IUnknownPtr read;
  ASSERT_OK(CoreJSONSerializeGetObject(nullptr, point, u"p", u"", IPoint::kId, &read));
  EXPECT_EQ(ExtentOf(IGeometryPtr(read)).XMin, 0.123456789);
  // Asking for an interface the stored geometry lacks succeeds with a null result, so a caller
  // must test the pointer and not just the return code.
  ASSERT_OK(CoreJSONSerializeGetObject(nullptr, point, u"p", u"", IPolygon::kId, &read));
  EXPECT_FALSE(read) << "a point is not a polygon";
}

TEST(PropertySetObjects, AffineTransformationsAreWrittenAsTheirMatrix) {
  const auto affine = CreateObject<IAffineTransformation2D>(kAffineTransformation2DClass);
  // The order matters: scaling after the move also scales the offset, so 10 and 20 become 10 * 2 =
  // 20 and 20 * 3 = 60. Scaling first would leave the offset at 10 and 20.
  ASSERT_OK(affine->Move(10, 20));
  ASSERT_OK(affine->Scale(2, 3));
  const auto target = NewObject();
  ASSERT_OK(CoreJSONSerializeAddObject(nullptr, target, u"t", affine));
  EXPECT_EQ(TextOfJson(target), u"{\"t\":{\"matrix\":[[2,0,20],[0,3,60]]}}");
}

TEST(PropertySetObjects, FieldCollectionsRoundTrip) {
  const auto fields = MakeFields(
      {MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString, {.length = 20}),
       MakeGeometryField(u"Shape", qeltGeometryPolygon, MakeSpatialReference(4326))});
  const auto target = NewObject();
  ASSERT_OK(CoreJSONSerializeAddObject(nullptr, target, u"fields", fields));
  const String text = TextOfJson(target);
  EXPECT_NE(text.find(u"{\"name\":\"Name\",\"type\":\"qeltFieldTypeString\",\"alias\":\"Name\","
                      u"\"length\":20}"),
            String::npos)
      << text;
  EXPECT_NE(text.find(u"\"geometryType\":\"qeltGeometryPolygon\""), String::npos) << text;
  // Looks for a length directly after the alias, so it relies on the member order that the check
  // of the Name field pins down.
  EXPECT_EQ(text.find(u"\"OBJECTID\",\"type\":\"qeltFieldTypeOID\",\"alias\":\"OBJECTID\","
                      u"\"length\""),
            String::npos)
      << "an id field has no length: " << text;

  IUnknownPtr read;
  ASSERT_OK(CoreJSONSerializeGetObject(nullptr, target, u"fields", u"", IFields::kId, &read));
  const IFieldsPtr back(read);
  ASSERT_TRUE(back);
  EXPECT_EQ(ValueOf(back, &IFields::get_FieldCount), 3);
  IFieldPtr shape;
  // Shape was given last, so finding the geometry field at index 2 also shows that the order of
  // fields survives.
  ASSERT_OK(back->get_Field(2, &shape));
  EXPECT_EQ(ValueOf(shape, &IField::get_Type), qeltFieldTypeGeometry);

  ASSERT_OK(CoreJSONSerializeGetObject(nullptr, target, u"missing", u"", IFields::kId, &read));
  EXPECT_FALSE(read);
}

TEST(PropertySetObjects, CloneAsGivesAFieldOrSaysWhyNot) {
  IFieldPtr field;
  // A null source is a success with a null result, so optional fields can be cloned without a
  // check beforehand.
  EXPECT_OK(CloneAs(nullptr, &field));
  EXPECT_FALSE(field);
  EXPECT_EQ(CloneAs(MakeObject<ValueObject>(u""), &field), E_NOINTERFACE);
  ASSERT_OK(CloneAs(MakeField(u"A", qeltFieldTypeInteger), &field));
  EXPECT_EQ(NameOf(field), u"A");
  // A point is an object of another kind, and the requested IField can't be had from it, so the
  // call reports a missing interface.
  EXPECT_EQ(CloneAs(MakePoint(1, 1), &field), E_NOINTERFACE);
}

}  // namespace
}  // namespace morvath
