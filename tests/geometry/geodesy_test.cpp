/*
 * Checks datum comparison, the reading of datum transformations from JSON, and the recognition of
 * latitude and longitude text. The JSON tests pass in a small converter of their own, which turns
 * an object into a transformation by its "wkid" through the same factory helper that the datum
 * test calls directly. A result variable is often reused from one call to the next, so an
 * assertion also shows that an earlier result was overwritten or cleared.
 */
#include "morvath/core/geometry/geodesy.h"

#include <gtest/gtest.h>

#include "morvath/core/geometry/lat_long_format.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/geometry/geometry_environment.h"
#include "morvath/model/geometry/transformation.h"
#include "morvath/model/json/json_geometry_converter.h"
#include "morvath/model/json/json_object.h"
#include "morvath/platform/com/class_registry.h"
#include "support/errors.h"
#include "support/geometries.h"

namespace morvath {
namespace {

using namespace KIVGeodesyUtil;

HRESULT CreateTransformation(int32_t id, IGeoTransformation** transformation) {
  return CreateObject<ISpatialReferenceFactory>(kSpatialReferenceEnvironmentClass)
      ->CreateGeoTransformation(id, transformation);
}

/// Reads a transformation by its "wkid", and nothing else.
struct TransformationReader final : Implements<IJSONConverterGeometry> {
  // The result of TryGetInteger is ignored: without an integer "wkid" the id stays 0, and the
  // factory decides what to make of 0.
  HRESULT ToGeoTransformation(IJSONObject* source, IGeoTransformation** transformation) override {
    int32_t id = 0;
    source->TryGetInteger(u"wkid", &id);
    return CreateTransformation(id, transformation);
  }

  // The interface demands the members from here on. They fail with E_NOTIMPL, so a parser that
  // called one would get an error and not an invented result.
  HRESULT WriteGeometry(IJSONWriter*, TextView, IGeometry*, VARIANT_BOOL) override {
    return E_NOTIMPL;
  }
  HRESULT QueryJSONGeometry(IGeometry*, VARIANT_BOOL, IJSONObject*) override { return E_NOTIMPL; }
  HRESULT ReadGeometry(IJSONReader*, qeltGeometryType, VARIANT_BOOL, VARIANT_BOOL,
                       IGeometry**) override {
    return E_NOTIMPL;
  }
  HRESULT ToGeometry(IJSONObject*, qeltGeometryType, VARIANT_BOOL, VARIANT_BOOL,
                     IGeometry**) override {
    return E_NOTIMPL;
  }
  HRESULT WriteSpatialReference(IJSONWriter*, TextView, ISpatialReference*) override {
    return E_NOTIMPL;
  }
  HRESULT QueryJSONSpatialReference(ISpatialReference*, IJSONObject*) override { return E_NOTIMPL; }
  HRESULT QueryJSONGeoTransformation(IGeoTransformation*, IJSONObject*) override {
    return E_NOTIMPL;
  }
  HRESULT ReadSpatialReference(IJSONReader*, ISpatialReference**) override { return E_NOTIMPL; }
  HRESULT ToSpatialReference(IJSONObject*, ISpatialReference**) override { return E_NOTIMPL; }
};

TEST(Geodesy, ComparesDatumsAndFindsTheDirection) {
  const ISpatialReferencePtr wgs84 = MakeSpatialReference(4326);
  const ISpatialReferencePtr onEd50 = MakeSpatialReference(23031);
  // Two absent references count as the same datum, while one absent reference matches nothing, in
  // either order.
  EXPECT_TRUE(CompareDatums(nullptr, nullptr, false));
  EXPECT_TRUE(CompareDatums(MakeSpatialReference(32633), wgs84, true));
  EXPECT_FALSE(CompareDatums(onEd50, wgs84, false));
  EXPECT_FALSE(CompareDatums(wgs84, nullptr, false) || CompareDatums(nullptr, wgs84, false));

  IGeoTransformationPtr fromEd50;
  ASSERT_OK(CreateTransformation(1133, &fromEd50));
  // Starts at the opposite of the expected answer, so the forward result can only come from the
  // call.
  qeltTransformDirection direction = qeltTransformReverse;
  EXPECT_TRUE(ValidateGeotransform(onEd50, wgs84, fromEd50, &direction));
  EXPECT_EQ(direction, qeltTransformForward);
  EXPECT_TRUE(ValidateGeotransform(wgs84, onEd50, fromEd50, &direction));
  EXPECT_FALSE(ValidateGeotransform(wgs84, wgs84, fromEd50, &direction));
  EXPECT_EQ(direction, qeltTransformReverse);
}

TEST(Geodesy, ReadsTransformationsInBothForms) {
  const auto json = CreateObject<IJSONObject>(kJSONObjectClass);
  ASSERT_OK(
      json->ParseString(uR"({"id": 1133, "object": {"wkid": 1188}, "text": "1133",
                                   "list": [1188, "x", 4326, {"wkid": 1133}], "none": []})"));
  const auto converter = MakeObject<TransformationReader>();
  IGeoTransformationPtr one;
  // A string, even "1133", and a missing member both succeed and leave a transformation code of 0.
  // By then the variable held 1188, so it must have been reset.
  for (const auto& [member, id] :
       {std::pair(u"id", 1133), {u"object", 1188}, {u"text", 0}, {u"absent", 0}}) {
    EXPECT_EQ(ParseGeoTransformation(json, converter, member, &one), S_OK);
    EXPECT_EQ(ValueOf(one, &IGeoTransformation::get_FactoryCode), id);
  }
  EXPECT_EQ(ParseGeoTransformation(json, nullptr, u"id", &one), E_INVALIDARG);

  IArrayOfGeoTransformationPtr list;
  // Two of the four entries survive, and 1133, the last one, is found at index 1: skipped entries
  // leave no holes.
  ASSERT_OK(ParseGeoTransformations(json, converter, u"list", &list));
  EXPECT_EQ(ValueOf(list, &IArrayOfGeoTransformation::get_Count), 2);
  ASSERT_OK(list->get_Element(1, &one));
  EXPECT_EQ(ValueOf(one, &IGeoTransformation::get_FactoryCode), 1133);
  // The list still holds two elements here; an empty array must replace it with null and yet
  // succeed.
  ASSERT_OK(ParseGeoTransformations(json, converter, u"none", &list));
  EXPECT_FALSE(list);
  TakeErrorText();
}

TEST(LatLongFormat, ReadsTheAngularNotations) {
  LatLongFormat reader;
  // One place in five spellings: 34 + 30.6/60 and 34 + 30/60 + 36/3600 are both 34.51. The second
  // entry puts the longitude first, so the letters settle the order.
  const std::pair<const char16_t*, int32_t> places[] = {
      {u"34.51, -118.255", 257},      {u"118.255w 34.51n", 257},
      {u"N 34 30.6 W 118 15.3", 258}, {u"34°30'36\"N, 118°15′18″W", 256},
      {u"+34:30:36 -118:15:18", 256},
  };
  for (const auto& [text, expected] : places) {
    int32_t format = 0;
    EXPECT_TRUE(reader.IsLatLong(text, format));
    EXPECT_EQ(format, expected);
    double latitude = 0, longitude = 0;
    // Passes 257 even where 256 or 258 was detected; the place must come out the same.
    EXPECT_TRUE(reader.ParseLatLong(text, 257, latitude, longitude));
    EXPECT_NEAR(latitude, 34.51, 1e-12);
    EXPECT_NEAR(longitude, -118.255, 1e-12);
  }

  int32_t format = 0;
  for (const auto* text : {u"", u"12", u"91 0", u"1 181", u"1N 2N", u"1E 2W", u"1 60 2 0",
                           u"-1N 2E", u"1.5 2 3 4", u"1 2 3", u"Main St", u"1.2.3 4"}) {
    EXPECT_FALSE(reader.IsLatLong(text, format)) << ToUtf8(text);
  }
  // The padded text has 32 characters. With 31 more and a separator that makes 64, which passes;
  // two full ones make 65, which does not.
  const String padded = u"1." + String(30, u'0');
  EXPECT_TRUE(reader.IsLatLong(padded, padded.substr(0, 31), format));
  EXPECT_FALSE(reader.IsLatLong(padded, padded, format)) << "65 characters";
}

}  // namespace
}  // namespace morvath
