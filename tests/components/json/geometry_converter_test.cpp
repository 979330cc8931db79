/*
 * Checks the conversion of geometries, spatial references, units and transformations to and from
 * JSON, first in the library's own form and then in GeoJSON. Small helpers build geometries and
 * turn them into text or back, and most tests write a shape, compare the exact text, read it and
 * write it again. Key order and number format are therefore part of what is checked. Settings
 * belong to a converter object, so a test that sets options keeps one converter for all its steps,
 * while the helpers otherwise make a new one for each call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <vector>

#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/model/geometry/segment.h"
#include "morvath/model/geometry/transformation.h"
#include "morvath/model/geometry/units.h"
#include "morvath/model/json/json_geometry_converter.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/json/json_reader.h"
#include "morvath/model/json/json_writer.h"
#include "morvath/platform/com/class_registry.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/json_objects.h"

namespace morvath {
namespace {

// Makes a new converter each time, so precision or options set on one do not carry over into
// another conversion.
IJSONConverterGeometryPtr Converter() {
  const auto converter = CreateObject<IJSONConverterGeometry>(kJSONConverterGeometryClass);
  EXPECT_TRUE(converter);
  return converter;
}

IJSONObjectPtr NewObject() { return CreateObject<IJSONObject>(kJSONObjectClass); }

String TextOfObject(IJSONObject* object) { return TextOf(object, &IJSONObject::ToJSONString); }

// Without a converter the text is that of one with default settings. The spatial reference is left
// out unless asked for, which keeps the expected texts short.
String GeometryText(IGeometry* geometry, IJSONConverterGeometry* converter = nullptr,
                    bool withReference = false) {
  const auto object = NewObject();
  // The flag of the call has the opposite sense, true for leaving the reference out. The temporary
  // converter lives until the end of the full expression, so its raw pointer is good for the whole
  // call.
  EXPECT_OK((converter ? converter : Converter().Get())
                ->QueryJSONGeometry(geometry, !withReference, object));
  return TextOfObject(object);
}

// With the default arguments the JSON itself must tell the kind of geometry and whether it has Z
// or M. The helper expects success, so cases that should fail call the converter directly.
IGeometryPtr Read(TextView json, qeltGeometryType type = qeltGeometryNull, bool hasZ = false,
                  bool hasM = false) {
  IGeometryPtr geometry;
  EXPECT_OK(Converter()->ToGeometry(ParseJsonObject(json), type, hasZ, hasM, &geometry))
      << ToUtf8(json);
  return geometry;
}

// Changes the geometry it is given and returns the same one. The returned pointer takes its own
// reference, so a temporary may be passed in.
IGeometryPtr WithZM(IGeometry* geometry, bool z, bool m) {
  IZAwarePtr(geometry)->put_ZAware(z);
  IMAwarePtr(geometry)->put_MAware(m);
  return geometry;
}

IPointPtr PointZM(double x, double y, double z, double m) {
  const IPointPtr point = MakePoint(x, y);
  WithZM(point, true, true);
  point->put_Z(z);
  point->put_M(m);
  return point;
}

// The line and its points are both made Z aware. A height of NaN makes a vertex without a height,
// which the GeoJSON tests use.
IPolylinePtr LineZ(const std::vector<WKSPointZ>& points) {
  IGeometryPtr line;
  EXPECT_OK(CreateGeometry(qeltGeometryPolyline, nullptr, &line));
  WithZM(line, true, false);
  for (const auto& [x, y, z] : points) {
    const IPointPtr point = MakePoint(x, y);
    WithZM(point, true, false);
    point->put_Z(z);
    EXPECT_OK(IPointCollectionPtr(line)->AddPoint(point));
  }
  return IPolylinePtr(line);
}

// A half circle of radius 1 around (1, 0), running from (0, 0) through (1, 1) to (2, 0).
IPolylinePtr Arc() {
  const auto arc = CreateObject<IConstructCircularArc>(kCircularArcClass);
  EXPECT_OK(arc->ConstructThreePoints(MakePoint(0, 0), MakePoint(1, 1), MakePoint(2, 0)));
  IGeometryPtr line;
  EXPECT_OK(CreateGeometry(qeltGeometryPolyline, nullptr, &line));
  EXPECT_OK(ISegmentCollectionPtr(line)->AddSegment(ISegmentPtr(arc)));
  return IPolylinePtr(line);
}

TEST(JsonGeometryConverter, WritesEachKindAsItsObject) {
  // The rings are given open, and the expected text repeats the first vertex at the end of each.
  // The outer ring runs clockwise and the hole the other way.
  const IPolygonPtr holed =
      MakePolygonOfRings({{{0, 0}, {0, 10}, {10, 10}, {10, 0}}, {{2, 2}, {4, 2}, {4, 4}, {2, 4}}});
  // NaN coordinates are written as null, as JSON has no NaN. A line that is M aware but holds no
  // measures writes null in third place, and hasM tells that this place is a measure and not a
  // height.
  const struct {
    IGeometryPtr geometry;
    const char16_t* json;
  } cases[] = {
      {MakePoint(1.5, -2), uR"({"x":1.5,"y":-2})"},
      {PointZM(1, 2, 3, 4), uR"({"x":1,"y":2,"z":3,"m":4})"},
      {MakePoint(NAN, NAN), uR"({"x":null,"y":null})"},
      {MakeMultipoint({{1, 2}, {3, 4}}), uR"({"points":[[1,2],[3,4]]})"},
      {LineZ({{0, 0, 5}, {1, 1, 6}}), uR"({"hasZ":true,"paths":[[[0,0,5],[1,1,6]]]})"},
      {WithZM(MakeLines({{{0, 0}, {1, 0}}, {{5, 5}, {6, 6}}}), false, true),
       uR"({"hasM":true,"paths":[[[0,0,null],[1,0,null]],[[5,5,null],[6,6,null]]]})"},
      {holed,
       uR"({"rings":[[[0,0],[0,10],[10,10],[10,0],[0,0]],[[2,2],[4,2],[4,4],[2,4],[2,2]]]})"},
      {MakeEnvelope({1, 2, 3, 4}), uR"({"xmin":1,"ymin":2,"xmax":3,"ymax":4})"},
  };
  for (const auto& [geometry, json] : cases) {
    EXPECT_EQ(GeometryText(geometry), String(json));
    // Read without a kind and without Z or M flags, so the text has to be complete in itself.
    const IGeometryPtr read = Read(json);
    EXPECT_TRUE(AreEqualObjects(geometry, read)) << ToUtf8(json);
    EXPECT_EQ(GeometryText(read), String(json));
  }
}

TEST(JsonGeometryConverter, KeepsTheSpatialReferenceWithItsGridsAndTolerances) {
  for (const ISpatialReferencePtr& reference :
       {MakeSpatialReference(3857), MakeSpatialReference(4326), MakeUnknownSpatialReference()}) {
    const auto converter = Converter();
    const IPointPtr point = MakePoint(10, 20, reference);
    const String json = GeometryText(point, converter, true);
    const IGeometryPtr read = Read(json);
    const ISpatialReferencePtr readReference = ObjectOf(read, &IGeometry::get_SpatialReference);
    ASSERT_TRUE(readReference) << ToUtf8(json);
    EXPECT_TRUE(HaveSameCoordinateSystem(reference, readReference)) << ToUtf8(json);
    const auto again = NewObject();
    ASSERT_OK(converter->QueryJSONSpatialReference(readReference, again));
    // The reference is the last member of the point's object, so the point's text must end with
    // the reference's own text and a closing brace. Its grid and tolerances are compared this way
    // without spelling out their numbers.
    EXPECT_TRUE(json.ends_with(TextOfObject(again) + u"}")) << ToUtf8(json);
  }
  ISpatialReferencePtr reference;
  // A tolerance given next to the id must be taken over, not replaced by a default for that
  // coordinate system.
  ASSERT_OK(Converter()->ToSpatialReference(ParseJsonObject(uR"({"wkid":3857,"xyTolerance":0.5})"),
                                            &reference));
  double tolerance = 0;
  ASSERT_OK(ISpatialReferenceToleranceInfoPtr(reference)->get_XYTolerance(&tolerance));
  EXPECT_EQ(tolerance, 0.5);
}

TEST(JsonGeometryConverter, WritesCircularArcsOnlyWhenAsked) {
  const auto converter = Converter();
  const IPolylinePtr arc = Arc();
  const IJSONObjectPtr plain = ParseJsonObject(GeometryText(arc, converter));
  IJSONArrayPtr paths, path;
  ASSERT_EQ(plain->TryGetArray(u"paths", &paths), S_OK);
  ASSERT_EQ(paths->TryGetArray(0, &path), S_OK);
  // By default the curve is broken up into straight pieces: 17 vertices make 16 pieces for the
  // half circle.
  EXPECT_EQ(ValueOf(path, &IJSONArray::get_Count), 17);

  // The option is set on the converter that has just written the plain form, so it takes effect
  // between two calls on one object.
  IJSONConverterOptionsPtr(converter)->InitSerializer(nullptr,
                                                      MakePropertySet({{u"writeCurves", true}}));
  const String curved = GeometryText(arc, converter);
  // The path starts with a plain vertex. The arc that follows gives its end point (2, 0) first and
  // then the point (1, 1) that it passes through.
  EXPECT_EQ(curved, uR"({"curvePaths":[[[0,0],{"c":[[2,0],[1,1]]}]]})");
  // Read uses a new converter, so curves are understood without the option, which concerns writing
  // only.
  EXPECT_TRUE(AreEqualObjects(Read(curved), arc));
}

TEST(JsonGeometryConverter, RoundsAndQuantizesWhenAsked) {
  const auto converter = Converter();
  IJSONConverterPrecisionPtr precision(converter);
  precision->put_Precision(1);
  precision->ApplyPrecision();
  // With one decimal, 0.04 becomes 0, 2.06 becomes 2.1 and the tie 1.25 goes up to 1.3.
  EXPECT_EQ(GeometryText(MakeLine({{0.04, 1.25}, {2.06, -0.5}}), converter),
            uR"({"paths":[[[0,1.3],[2.1,-0.5]]]})");

  const auto grid = CreateObject<IAffineTransformation2D>(kAffineTransformation2DClass);
  ASSERT_TRUE(grid);
  grid->Scale(0.1, 0.1);
  precision->put_Precision(-1);
  // The transformation goes in as an object among the options, and the flag as int16_t -1, the
  // value of VARIANT_TRUE.
  IJSONConverterOptionsPtr(converter)->InitSerializer(
      nullptr,
      MakePropertySet({{u"writeDeltaEncoded104", int16_t{-1}}, {u"deltaTransformation2D", grid}}));
  // On the grid the first path is (1, 2), (3, 6) and (3.1, 5.9), which rounds to (3, 6). The first
  // vertex is written as it is and the others as steps from the one before, giving (1, 2), (2, 4)
  // and (0, 0). The zero step is kept, so the number of vertices does not change. The second path
  // starts afresh from its own first vertex.
  EXPECT_EQ(
      GeometryText(MakeLines({{{10, 20}, {30, 60}, {31, 59}}, {{0, 0}, {10, 10}}}), converter),
      uR"({"paths":[[[1,2],[2,4],[0,0]],[[0,0],[1,1]]]})");
}

TEST(JsonGeometryConverter, ReadsZAndMAsTheObjectOrTheCallerSays) {
  // The flags of the caller decide what a third number means only where the object is silent. In
  // the third case the object says hasM, so 7 is a measure although the caller asked for Z. With
  // both flags in the object, Z comes before M.
  const struct {
    const char16_t* json;
    bool hasZ, hasM;
    double z, m;
  } cases[] = {
      {uR"({"paths":[[[0,0,7],[1,1,8]]]})", true, false, 7, NAN},
      {uR"({"paths":[[[0,0,7],[1,1,8]]]})", false, true, NAN, 7},
      {uR"({"hasM":true,"paths":[[[0,0,7],[1,1,8]]]})", true, false, NAN, 7},
      {uR"({"hasZ":true,"hasM":true,"paths":[[[0,0,7,9],[1,1,8,9]]]})", false, false, 7, 9},
  };
  for (const auto& [json, hasZ, hasM, z, m] : cases) {
    const IGeometryPtr line = Read(json, qeltGeometryPolyline, hasZ, hasM);
    IPointPtr first;
    ASSERT_OK(IPointCollectionPtr(line)->get_Point(0, &first));
    double readZ = 0, readM = 0;
    first->get_Z(&readZ);
    first->get_M(&readM);
    // NaN is not equal to itself, so an expected NaN needs a test of its own.
    EXPECT_TRUE(readZ == z || (std::isnan(z) && std::isnan(readZ))) << ToUtf8(json);
    EXPECT_TRUE(readM == m || (std::isnan(m) && std::isnan(readM))) << ToUtf8(json);
  }
}

TEST(JsonGeometryConverter, RefusesWhatHoldsNoGeometryAndSaysWhy) {
  // Each text is well-formed JSON that describes no geometry, paired with a piece of the message
  // it must cause. Note that a number in quotes, such as the 10 of the envelope, is refused like
  // any other string.
  const std::pair<const char16_t*, const char*> cases[] = {
      {uR"({})", "no geometry"},
      {uR"({"paths":[[1,2]]})", "not an array of numbers"},
      {uR"({"paths":[[[1]]]})", "fewer than two"},
      {uR"({"paths":[[[1,"a"]]]})", "not an array of numbers"},
      {uR"({"rings":5})", "kind asked for"},
      {uR"({"curvePaths":[[[0,0],{"c":[[1,2]]}]]})", "interior vertex"},
      {uR"({"curvePaths":[[{"c":[[1,2],[3,4]]}]]})", "begins with an arc"},
      {uR"({"x":1,"y":2,"spatialReference":{}})", "neither a well-known id"},
      {uR"({"x":"abc","y":2})", "coordinate is not a number"},
      {uR"({"x":1,"y":true})", "coordinate is not a number"},
      {uR"({"x":1,"y":2,"z":[3]})", "coordinate is not a number"},
      {uR"({"xmin":0,"ymin":0,"xmax":"10","ymax":5})", "coordinate is not a number"},
  };
  for (const auto& [json, why] : cases) {
    IGeometryPtr geometry;
    EXPECT_EQ(Converter()->ToGeometry(ParseJsonObject(json), qeltGeometryNull, VARIANT_FALSE,
                                      VARIANT_FALSE, &geometry),
              kErrorInvalidJson)
        << ToUtf8(json);
    // The result must stay null, so that a caller who overlooks the error code does not go on with
    // a partly read shape.
    EXPECT_FALSE(geometry);
    // Only a piece of the message is looked for, so the words around it may change without
    // breaking the test.
    EXPECT_NE(TakeErrorText().find(why), std::string::npos) << ToUtf8(json);
  }
  // A point or an envelope whose coordinates are missing, null or "NaN" is empty.
  for (const char16_t* json : {uR"({"x":null,"y":null})", uR"({"x":"NaN","y":2})",
                               uR"({"xmin":"NaN","ymin":0,"xmax":1})"}) {
    const IGeometryPtr geometry = Read(json);
    ASSERT_TRUE(geometry) << ToUtf8(json);
    // These are successes, not errors: the geometry exists and is empty. The text NaN is accepted
    // as a coordinate here, whereas abc and 10 were refused above, and a single such coordinate is
    // enough although y is 2.
    EXPECT_TRUE(FlagOf(geometry, &IGeometry::get_IsEmpty)) << ToUtf8(json);
  }
  ISpatialReferencePtr reference;
  // The object is well formed but its id belongs to no known reference, so the code differs from
  // the one for unusable JSON.
  EXPECT_EQ(Converter()->ToSpatialReference(ParseJsonObject(uR"({"wkid":1})"), &reference),
            E_INVALIDARG);
  TakeErrorText();
}

TEST(JsonGeometryConverter, GoesThroughWritersAndReaders) {
  const auto converter = Converter();
  const auto writer = CreateObject<IJSONWriter>(kJSONWriterClass);
  writer->StartObject({});
  // The last argument leaves the spatial reference out, so the point's reference does not appear
  // in the text.
  ASSERT_OK(converter->WriteGeometry(writer, u"geometry",
                                     MakePoint(1, 2, MakeSpatialReference(4326)), VARIANT_TRUE));
  // A null reference still writes its member, with the value null.
  ASSERT_OK(converter->WriteSpatialReference(writer, u"none", nullptr));
  ASSERT_OK(writer->EndObject());
  const String text = TextOf(IJSONWriterOutputPtr(writer), &IJSONWriterOutput::get_Text);
  EXPECT_EQ(text, uR"({"geometry":{"x":1,"y":2},"none":null})");

  const auto reader = CreateObject<IJSONReader>(kJSONReaderClass);
  ASSERT_OK(reader->ReadFromString(uR"([{"x":1,"y":2},null,{"wkid":4326}])"));
  // Steps into the array. After that each converter call takes the next element by itself, with no
  // Read in between.
  ASSERT_OK(reader->Read());
  IGeometryPtr point;
  ISpatialReferencePtr reference;
  ASSERT_OK(
      converter->ReadGeometry(reader, qeltGeometryPoint, VARIANT_FALSE, VARIANT_FALSE, &point));
  EXPECT_TRUE(AreEqualObjects(point, MakePoint(1, 2)));
  // A null element is S_FALSE and not an error. It clears the point left from the call before and
  // is used up, so the next call finds the reference.
  EXPECT_EQ(
      converter->ReadGeometry(reader, qeltGeometryPoint, VARIANT_FALSE, VARIANT_FALSE, &point),
      S_FALSE);
  EXPECT_FALSE(point);
  ASSERT_OK(converter->ReadSpatialReference(reader, &reference));
  EXPECT_EQ(ValueOf(reference, &ISpatialReferenceInfo::get_FactoryCode), 4326);
}

TEST(JsonGeometryConverter, GivesUnitsAndTransformationsByTheirIds) {
  const IJSONConverterUnitsPtr units(Converter());
  IUnitPtr unit;
  // A unit has its id under uwkid, while references and transformations use wkid.
  ASSERT_OK(units->ToUnit(ParseJsonObject(uR"({"uwkid":9001})"), &unit));
  EXPECT_EQ(ValueOf(unit, &ISpatialReferenceInfo::get_FactoryCode), 9001);
  const auto object = NewObject();
  ASSERT_OK(units->QueryJSONUnit(unit, object));
  // Only the id is written back, since that is enough to find the unit again.
  EXPECT_EQ(TextOfObject(object), uR"({"uwkid":9001})");

  IGeoTransformationPtr transformation;
  ASSERT_OK(
      Converter()->ToGeoTransformation(ParseJsonObject(uR"({"wkid":1133})"), &transformation));
  EXPECT_EQ(ValueOf(transformation, &IGeoTransformation::get_FactoryCode), 1133);
  const auto written = NewObject();
  ASSERT_OK(Converter()->QueryJSONGeoTransformation(transformation, written));
  EXPECT_EQ(TextOfObject(written), uR"({"wkid":1133})");
  // A name without an id is not enough to identify a transformation.
  EXPECT_EQ(Converter()->ToGeoTransformation(ParseJsonObject(uR"({"name":"x"})"), &transformation),
            kErrorInvalidJson);
  TakeErrorText();
}

// The geometry is the root value of the writer, so it is given an empty member name.
String GeoJsonText(IGeometry* geometry, int32_t options) {
  const auto writer = CreateObject<IJSONWriter>(kJSONWriterClass);
  EXPECT_OK(
      IJSONConverterGeoJSONPtr(Converter())->WriteGeoJSONGeometry(writer, {}, geometry, options));
  return TextOf(IJSONWriterOutputPtr(writer), &IJSONWriterOutput::get_Text);
}

// The argument dimensions is a set of flags for the kinds that may be read, and options says,
// among other things, whether heights are kept. The converter starts on a reader that has not been
// moved yet, so there is no Read before the call.
IGeometryPtr ReadGeoJson(TextView json, int32_t options, int32_t dimensions) {
  const auto reader = CreateObject<IJSONReader>(kJSONReaderClass);
  EXPECT_OK(reader->ReadFromString(json));
  IGeometryPtr geometry;
  EXPECT_OK(IJSONConverterGeoJSONPtr(Converter())
                ->ReadGeoJSONGeometry(reader, options, dimensions, &geometry))
      << ToUtf8(json);
  return geometry;
}

TEST(GeoJsonConverter, WritesAndReadsEachKind) {
  constexpr int32_t kAll = kGeoJsonPoints | kGeoJsonLines | kGeoJsonAreas;
  const IPolygonPtr holed =
      MakePolygonOfRings({{{0, 0}, {0, 10}, {10, 10}, {10, 0}}, {{2, 2}, {4, 2}, {4, 4}, {2, 4}}});
  // GeoJSON rings run the other way from this library's: the outer ring given as (0, 0), (0, 10)
  // is written as (0, 0), (10, 0), with the same first vertex. One part gives the plain type and
  // several give the Multi type. In the lake case the pond lies inside both the land, of area 100,
  // and the island, of area 16, so it goes with the island.
  const struct {
    IGeometryPtr geometry;
    int32_t options;
    const char16_t* json;
  } cases[] = {
      {PointZM(1, 2, 3, 4), kGeoJsonWithoutM, uR"({"type":"Point","coordinates":[1,2,3]})"},
      {PointZM(1, 2, 3, 4), kGeoJsonWithoutM | kGeoJsonWithoutZ,
       uR"({"type":"Point","coordinates":[1,2]})"},
      {MakeMultipoint({{1, 2}}), 0, uR"({"type":"MultiPoint","coordinates":[[1,2]]})"},
      {MakeLine({{0, 0}, {1, 1}}), 0, uR"({"type":"LineString","coordinates":[[0,0],[1,1]]})"},
      {MakeLines({{{0, 0}, {1, 1}}, {{2, 2}, {3, 3}}}), 0,
       uR"({"type":"MultiLineString","coordinates":[[[0,0],[1,1]],[[2,2],[3,3]]]})"},
      {holed, 0,
       uR"({"type":"Polygon","coordinates":[[[0,0],[10,0],[10,10],[0,10],[0,0]],)"
       uR"([[2,2],[2,4],[4,4],[4,2],[2,2]]]})"},
      {MakePolygonOfRings({{{0, 0}, {0, 1}, {1, 1}, {1, 0}}, {{5, 5}, {5, 6}, {6, 6}, {6, 5}}}), 0,
       uR"({"type":"MultiPolygon","coordinates":[[[[0,0],[1,0],[1,1],[0,1],[0,0]]],)"
       uR"([[[5,5],[6,5],[6,6],[5,6],[5,5]]]]})"},
      // The hole of the first polygon comes last, and still goes with the polygon that holds it.
      {MakePolygonOfRings({{{0, 0}, {0, 10}, {10, 10}, {10, 0}},
                           {{20, 0}, {20, 1}, {21, 1}, {21, 0}},
                           {{2, 2}, {4, 2}, {4, 4}, {2, 4}}}),
       0,
       uR"({"type":"MultiPolygon","coordinates":[[[[0,0],[10,0],[10,10],[0,10],[0,0]],)"
       uR"([[2,2],[2,4],[4,4],[4,2],[2,2]]],[[[20,0],[21,0],[21,1],[20,1],[20,0]]]]})"},
      // Land with a lake, and in the lake an island with a pond: the pond goes with the island,
      // the smallest ring that holds it. A hole that no ring holds stays with the ring before it.
      {MakePolygonOfRings({{{0, 0}, {0, 10}, {10, 10}, {10, 0}},
                           {{3, 3}, {3, 7}, {7, 7}, {7, 3}},
                           {{1, 1}, {9, 1}, {9, 9}, {1, 9}},
                           {{4, 4}, {6, 4}, {6, 6}, {4, 6}},
                           {{30, 30}, {31, 30}, {31, 31}, {30, 31}}}),
       0,
       uR"({"type":"MultiPolygon","coordinates":[[[[0,0],[10,0],[10,10],[0,10],[0,0]],)"
       uR"([[1,1],[1,9],[9,9],[9,1],[1,1]]],[[[3,3],[7,3],[7,7],[3,7],[3,3]],)"
       uR"([[4,4],[4,6],[6,6],[6,4],[4,4]],[[30,30],[30,31],[31,31],[31,30],[30,30]]]]})"},
  };
  for (const auto& [geometry, options, json] : cases) {
    EXPECT_EQ(GeoJsonText(geometry, options), String(json));
    // Reading turns the rings to this library's direction and writing turns them back, so the text
    // must come out unchanged.
    EXPECT_EQ(GeoJsonText(ReadGeoJson(json, kGeoJsonReadZ, kAll), options), String(json));
    // A shape with Ms, which GeoJSON leaves out, is written by way of its parts, and the same.
    IGeometryPtr measured;
    ASSERT_OK(CloneObject(geometry, &measured));
    ASSERT_OK(IMAwarePtr(measured)->put_MAware(VARIANT_TRUE));
    EXPECT_EQ(GeoJsonText(measured, options), String(json));
  }
  // Rings are turned to run as this library's do, whichever way they ran.
  for (const char16_t* json :
       {uR"({"type":"Polygon","coordinates":[[[0,0],[10,0],[10,10],[0,10],[0,0]],)"
        uR"([[2,2],[2,4],[4,4],[4,2],[2,2]]]})",
        uR"({"type":"polygon","coordinates":[[[0,0],[0,10],[10,10],[10,0],[0,0]],)"
        uR"([[2,2],[4,2],[4,4],[2,4],[2,2]]]})"}) {
    // The outer ring runs counterclockwise in the first text and clockwise in the second, and both
    // give the same polygon. The second also has its type in lower case, which is accepted.
    EXPECT_TRUE(AreEqualObjects(ReadGeoJson(json, 0, kAll), holed)) << ToUtf8(json);
  }
  // Without kGeoJsonReadZ the third number is dropped and the point is not made Z aware.
  const IZAwarePtr flat(ReadGeoJson(uR"({"type":"Point","coordinates":[1,2,3]})", 0, kAll));
  EXPECT_FALSE(FlagOf(flat, &IZAware::get_ZAware));
}

TEST(GeoJsonConverter, WritesNoRingOfFewerThanFourPositions) {
  constexpr int32_t kAreas = kGeoJsonAreas;
  // Rings that are too short are left out, and the type follows from what remains. The third case
  // loses a hole and its whole second polygon, so one polygon is left and it is written as
  // Polygon. Where nothing is left, the text is a MultiPolygon without members, not null. Three
  // positions are too few even when the last repeats the first.
  const struct {
    const char16_t* read;
    const char16_t* written;
  } cases[] = {
      {uR"({"type":"Polygon","coordinates":[[[0,0],[1,1]]]})",
       uR"({"type":"MultiPolygon","coordinates":[]})"},
      {uR"({"type":"Polygon","coordinates":[[[0,0],[1,1],[0,0]]]})",
       uR"({"type":"MultiPolygon","coordinates":[]})"},
      {uR"({"type":"MultiPolygon","coordinates":[[[[0,0],[4,0],[0,4],[0,0]],[[1,1],[2,1]]],)"
       uR"([[[9,9],[8,8]]]]})",
       uR"({"type":"Polygon","coordinates":[[[0,0],[4,0],[0,4],[0,0]]]})"},
      // Four positions make a ring, even one that encloses no area.
      {uR"({"type":"Polygon","coordinates":[[[0,0],[1,1],[2,2],[0,0]]]})",
       uR"({"type":"Polygon","coordinates":[[[0,0],[1,1],[2,2],[0,0]]]})"},
  };
  for (const auto& [read, written] : cases) {
    // Reading accepts the short rings without an error; it is the writer that leaves them out.
    EXPECT_EQ(GeoJsonText(ReadGeoJson(read, 0, kAreas), 0), String(written)) << ToUtf8(read);
  }
}

// A vertex without a height is written as a position of two numbers, since a position holds
// numbers only; a null height, which such a position held before, is read as none.
TEST(GeoJsonConverter, WritesAVertexWithoutAHeightAsAPositionOfTwoNumbers) {
  constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  constexpr int32_t kAll = kGeoJsonPoints | kGeoJsonLines | kGeoJsonAreas;
  // The member json is the text that must be written, and older is the form with null heights,
  // which still has to be readable.
  const struct {
    IGeometryPtr geometry;
    const char16_t* json;
    const char16_t* older;
  } cases[] = {
      {PointZM(1, 2, kNone, 4), uR"({"type":"Point","coordinates":[1,2]})",
       uR"({"type":"Point","coordinates":[1,2,null]})"},
      {LineZ({{0, 0, kNone}, {1, 1, 5}}), uR"({"type":"LineString","coordinates":[[0,0],[1,1,5]]})",
       uR"({"type":"LineString","coordinates":[[0,0,null],[1,1,5]]})"},
      {LineZ({{0, 0, kNone}, {1, 1, kNone}}),
       uR"({"type":"LineString","coordinates":[[0,0],[1,1]]})",
       uR"({"type":"LineString","coordinates":[[0,0,null],[1,1,null]]})"},
  };
  for (const auto& [geometry, json, older] : cases) {
    // Each vertex is judged by itself, so one line can mix positions of two and three numbers: (0,
    // 0) without a height next to (1, 1, 5).
    EXPECT_EQ(GeoJsonText(geometry, kGeoJsonWithoutM), String(json));
    for (const char16_t* text : {json, older}) {
      const IGeometryPtr read = ReadGeoJson(text, kGeoJsonReadZ, kAll);
      ASSERT_TRUE(read) << ToUtf8(text);
      // Whichever text was read, the newer form is written, so a null height disappears after one
      // trip.
      EXPECT_EQ(GeoJsonText(read, kGeoJsonWithoutM), String(json)) << ToUtf8(text);
    }
  }
}

// Plain shapes are read and written by their paths at once; the same shapes with Z go part by
// part. Both give the same shape and text, whatever the rings and parts hold.
TEST(GeoJsonConverter, ReadsAndWritesPlainShapesAsThoseWithZ) {
  constexpr int32_t kAll = kGeoJsonPoints | kGeoJsonLines | kGeoJsonAreas;
  // The cases lean towards awkward input: open rings, empty rings and parts, single positions, and
  // a closing vertex that is there twice. They are plain char strings because std::regex works on
  // char and not on char16_t.
  const char* cases[] = {
      R"({"type":"Polygon","coordinates":[[[0,0],[0,1],[1,1],[1,0]]]})",  // not closed
      R"({"type":"Polygon","coordinates":[[[0,0],[0,9],[9,9],[9,0],[0,0]],[[2,2],[4,2],[4,4],[2,4]]]})",
      R"({"type":"Polygon","coordinates":[[[0,0],[0,9],[9,9],[9,0],[0,0]],[],[[2,2],[4,2],[4,4],[2,2]]]})",
      R"({"type":"Polygon","coordinates":[[[0,0],[0,9],[9,9],[9,0],[0,0]],[[5,5]],[[5,5],[6,6]]]})",
      R"({"type":"Polygon","coordinates":[[[5,5]]]})",
      R"({"type":"Polygon","coordinates":[[[0,0],[0,9],[9,9],[9,0],[0,0],[0,0]]]})",
      R"({"type":"MultiPolygon","coordinates":[[[[0,0],[0,1],[1,1],[1,0]]],[[[5,5],[5,6],[6,6],[5,5]]]]})",
      R"({"type":"MultiPolygon","coordinates":[[],[[[0,0],[0,1],[1,1],[1,0],[0,0]]]]})",
      R"({"type":"LineString","coordinates":[[1,1]]})",
      R"({"type":"LineString","coordinates":[[1,1],[2,2],[1,1]]})",
      R"({"type":"MultiLineString","coordinates":[[[1,1],[2,2]]]})",
      R"({"type":"MultiLineString","coordinates":[[[1,1],[2,2]],[],[[3,3]],[[4,4],[5,5]]]})",
  };
  // Matches a bracket that holds exactly two numbers, so [0,1] becomes [0,1,0]. Brackets around
  // other arrays and empty ones do not match, and the structure stays as it was.
  const std::regex position(R"(\[(-?[0-9.]+),(-?[0-9.]+)\])");
  for (const char* plain : cases) {
    const IGeometryPtr flat = ReadGeoJson(FromUtf8(plain), kGeoJsonReadZ, kAll);
    const IGeometryPtr raised = ReadGeoJson(
        FromUtf8(std::regex_replace(plain, position, "[$1,$2,0]")), kGeoJsonReadZ, kAll);
    ASSERT_TRUE(flat && raised) << plain;
    // If the raised shape had lost its Z, both shapes would go the same way and the comparison
    // below would prove nothing.
    EXPECT_TRUE(FlagOf(IZAwarePtr(raised), &IZAware::get_ZAware)) << plain;
    const String text = GeoJsonText(flat, 0);
    // The two texts are compared with each other and not with the input, which may differ from
    // them in ring direction and closing. The added heights are left out so that the texts can
    // match.
    EXPECT_EQ(GeoJsonText(raised, kGeoJsonWithoutZ), text) << plain;
    // Parts and points are counted as well, because the writer leaves out short rings and the text
    // alone would hide a difference in them.
    EXPECT_EQ(ValueOf(IGeometryCollectionPtr(flat), &IGeometryCollection::get_GeometryCount),
              ValueOf(IGeometryCollectionPtr(raised), &IGeometryCollection::get_GeometryCount))
        << plain;
    EXPECT_EQ(ValueOf(IPointCollectionPtr(flat), &IPointCollection::get_PointCount),
              ValueOf(IPointCollectionPtr(raised), &IPointCollection::get_PointCount))
        << plain;
    IGeometryPtr measured;
    ASSERT_OK(CloneObject(flat, &measured));
    ASSERT_OK(IMAwarePtr(measured)->put_MAware(VARIANT_TRUE));
    // A shape with measures must also give the text of the plain one, so the answer does not
    // depend on which way it was written.
    EXPECT_EQ(GeoJsonText(measured, 0), text) << plain;
  }
}

TEST(GeoJsonConverter, RefusesUnknownTypesAndKindsNotAskedFor) {
  // The number is the set of kinds that the caller accepts. The second case is a valid point,
  // refused only because lines were asked for. The others have an unknown type, a position where a
  // list of positions belongs, no coordinates, and a value that is no number.
  const std::pair<const char16_t*, int32_t> cases[] = {
      {uR"({"type":"Curve","coordinates":[1,2]})", kGeoJsonPoints},
      {uR"({"type":"Point","coordinates":[1,2]})", kGeoJsonLines},
      {uR"({"type":"LineString","coordinates":[1,2]})", kGeoJsonLines},
      {uR"({"type":"Point"})", kGeoJsonPoints},
      {uR"({"type":"Point","coordinates":[1,true]})", kGeoJsonPoints},
  };
  for (const auto& [json, dimensions] : cases) {
    const auto reader = CreateObject<IJSONReader>(kJSONReaderClass);
    ASSERT_OK(reader->ReadFromString(json));
    IGeometryPtr geometry;
    EXPECT_EQ(IJSONConverterGeoJSONPtr(Converter())
                  ->ReadGeoJSONGeometry(reader, 0, dimensions, &geometry),
              kErrorInvalidJson)
        << ToUtf8(json);
    // No partly read shape may be handed out along with the error.
    EXPECT_FALSE(geometry);
    TakeErrorText();
  }
}

TEST(GeoJsonConverter, NamesTheReferenceByItsCode) {
  const IJSONConverterGeoJSONPtr converter(Converter());
  const auto writer = CreateObject<IJSONWriter>(kJSONWriterClass);
  writer->StartArray({});
  writer->StartObject({});
  // The call writes the crs member with its name, so the writer has to be inside an object.
  ASSERT_OK(converter->WriteGeoJSONCrs(writer, MakeSpatialReference(3857)));
  // A missing reference is written as null and not left out. The object now has the member twice,
  // which is harmless here because only the text is compared.
  ASSERT_OK(converter->WriteGeoJSONCrs(writer, nullptr));
  writer->EndObject();
  writer->StartObject({});
  // A reference without a code cannot be named, so its definition is written as well-known text.
  ASSERT_OK(converter->WriteGeoJSONCrs(writer, MakeUnknownSpatialReference()));
  writer->EndObject();
  ASSERT_OK(writer->EndArray());
  const String text = TextOf(IJSONWriterOutputPtr(writer), &IJSONWriterOutput::get_Text);
  // Only the beginning is compared, up to the point where the well-known text starts.
  EXPECT_TRUE(
      text.starts_with(uR"([{"crs":{"type":"name","properties":{"name":"EPSG:3857"}},"crs":null},)"
                       uR"({"crs":{"type":"wkt","properties":{"wkt":)"))
      << ToUtf8(text);

  // The code is found in the short form, in a URN whose version part is empty, and for CRS84,
  // which has no number in its name and is read as 4326.
  const std::pair<const char16_t*, int32_t> cases[] = {
      {uR"({"type":"name","properties":{"name":"EPSG:3857"}})", 3857},
      {uR"({"type":"name","properties":{"name":"urn:ogc:def:crs:EPSG::2056"}})", 2056},
      {uR"({"type":"name","properties":{"name":"urn:ogc:def:crs:OGC:1.3:CRS84"}})", 4326},
  };
  for (const auto& [json, code] : cases) {
    const auto reader = CreateObject<IJSONReader>(kJSONReaderClass);
    ASSERT_OK(reader->ReadFromString(json));
    ISpatialReferencePtr reference;
    // The reader holds the value of a crs member, not an object around it, unlike what
    // WriteGeoJSONCrs writes.
    ASSERT_OK(converter->ReadGeoJSONCrs(reader, &reference)) << ToUtf8(json);
    EXPECT_EQ(ValueOf(reference, &ISpatialReferenceInfo::get_FactoryCode), code);
  }
  const auto reader = CreateObject<IJSONReader>(kJSONReaderClass);
  ASSERT_OK(reader->ReadFromString(uR"({"type":"name","properties":{"name":"my system"}})"));
  ISpatialReferencePtr reference;
  // A name in none of the known forms is an error and is not read as an unknown reference.
  EXPECT_EQ(converter->ReadGeoJSONCrs(reader, &reference), kErrorInvalidJson);
  TakeErrorText();
}

}  // namespace
}  // namespace morvath
