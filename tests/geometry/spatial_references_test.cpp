/*
 * Checks spatial references, projections, geodesic measures and unit conversions through their COM
 * interfaces, against known codes, published coordinates and figures worked out by hand.
 * References are built from a numeric code or from text, attached to small geometries, and the
 * outcome is read back as codes, vertices, extents or error values. Project and Transform change a
 * geometry in place, so later steps in a test start from what earlier ones left. The conic text
 * wraps the WGS 84 text, and several tests depend on its exact parameters.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>

#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/geometry/geometry_environment.h"
#include "morvath/model/geometry/geometry_operators.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/model/geometry/transformation.h"
#include "morvath/model/geometry/units.h"
#include "morvath/platform/com/class_registry.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/round_trip.h"

namespace morvath {
namespace {

// The parts are added, so a western or southern angle needs its minus sign outside the call:
// -Degrees(100, 20) is -100.333, while Degrees(-100, 20) would be -99.667.
constexpr double Degrees(double whole, double minutes, double seconds = 0) {
  return whole + minutes / 60 + seconds / 3600;
}

ISpatialReferenceFactoryPtr Factory() {
  return CreateObject<ISpatialReferenceFactory>(kSpatialReferenceEnvironmentClass);
}

// Uses EXPECT_OK because a fatal assertion returns without a value and cannot stand in a function
// that must return one. After a failure the test goes on with whatever the pointer holds.
ISpatialReferencePtr FromText(TextView text) {
  ISpatialReferencePtr reference;
  EXPECT_OK(Factory()->CreateSpatialReferenceFromText(text, &reference));
  return reference;
}

String WellKnownTextOf(IUnknown* object) {
  BString text;
  EXPECT_OK(IWellKnownTextPtr(object)->ExportToText(&text, nullptr));
  return String(text);
}

// A result of 0 means that the reference matches no known code, as with the conic system below.
int32_t CodeOf(ISpatialReferenceInfo* info) {
  return ValueOf(info, &ISpatialReferenceInfo::get_FactoryCode);
}

constexpr char16_t kWgs84Text[] =
    uR"(GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,298.257223563]],)"
    uR"(PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]])";

// The origin, 95.5 west and 40 north, maps to (0, 0) because both false offsets are zero. The
// envelope test relies on this, so changing these parameters changes its expected YMin.
String ConicText() {
  return uR"(PROJCS["Own",)" + String(kWgs84Text) +
         uR"(,PROJECTION["Lambert_Conformal_Conic"],PARAMETER["False_Easting",0.0],)"
         uR"(PARAMETER["False_Northing",0.0],PARAMETER["Central_Meridian",-95.5],)"
         uR"(PARAMETER["Standard_Parallel_1",45.0],PARAMETER["Standard_Parallel_2",35.0],)"
         uR"(PARAMETER["Latitude_Of_Origin",40.0],UNIT["Meter",1.0]])";
}

TEST(SpatialReferences, AreKnownByCodeOrText) {
  const ISpatialReferencePtr wgs84 = MakeSpatialReference(4326);
  const ISpatialReferencePtr web = MakeSpatialReference(102100);
  EXPECT_EQ(CodeOf(web), 3857);
  EXPECT_TRUE(Supports<IProjectedCoordinateSystem>(web) && !Supports<IHorizon>(wgs84));
  EXPECT_FALSE(Supports<IGeographicCoordinateSystem>(web));
  EXPECT_TRUE(WellKnownTextOf(web).starts_with(u"PROJCS["));
  EXPECT_TRUE(AreEqualObjects(FromText(WellKnownTextOf(web)), web));
  EXPECT_FALSE(AreEqualObjects(wgs84, web));
  EXPECT_FALSE(AreEqualObjects(wgs84, MakeUnknownSpatialReference()));
  EXPECT_TRUE(AreEqualObjects(FromText(u"{B286C06B-0879-11D2-AACA-00C04FA33C20}"),
                              MakeUnknownSpatialReference()));

  // The text carries no code, yet it must equal 4326 and report that code, so recognition has to
  // work from the definition itself. The conic system is valid too but matches nothing, hence 0.
  EXPECT_TRUE(AreEqualObjects(FromText(kWgs84Text), wgs84));
  EXPECT_EQ(CodeOf(FromText(kWgs84Text)), 4326);
  EXPECT_EQ(CodeOf(FromText(ConicText())), 0);

  // Moves the false easting from 500000 to 400000 and leaves the name as it was. Equality must
  // therefore compare parameters and not stop at a matching name.
  String forged = WellKnownTextOf(MakeSpatialReference(32633));
  forged.replace(forged.find(u"500000"), 6, u"400000");
  EXPECT_FALSE(AreEqualObjects(FromText(forged), MakeSpatialReference(32633)));

  ISpatialReferencePtr none;
  IGeographicCoordinateSystemPtr notGeographic;
  // A real code of the wrong kind is refused just like an unknown one: 5703 is a height system
  // without horizontal coordinates, and 3857 is projected, not geographic.
  EXPECT_EQ(Factory()->CreateSpatialReference(1, &none), E_INVALIDARG);
  EXPECT_EQ(Factory()->CreateSpatialReference(5703, &none), E_INVALIDARG);
  EXPECT_EQ(Factory()->CreateSpatialReferenceFromText(u"+proj=merc", &none), E_INVALIDARG);
  EXPECT_EQ(Factory()->CreateGeographicCoordinateSystem(3857, &notGeographic), E_INVALIDARG);
  // The conic text contains a complete GEOGCS, but its outermost element is PROJCS, so a
  // geographic object must reject it instead of picking out the inner part.
  EXPECT_EQ(CreateObject<IWellKnownText>(kGeographicCoordinateSystemClass)
                ->ImportFromText(ConicText(), nullptr),
            E_INVALIDARG);
  TakeErrorText();
}

TEST(SpatialReferences, KeepTheirGridsAndVerticalSystemThroughCopying) {
  // The three cases differ in what a copy could be rebuilt from: a code with a vertical system, a
  // definition without a code, and no definition at all.
  for (const ISpatialReferencePtr& reference :
       {MakeSpatialReference(7405), FromText(ConicText()), MakeUnknownSpatialReference()}) {
    // Sets an unusual domain, X from -10 to 990 and Y from 0 to 500, so that a copy which falls
    // back to a default grid is noticed.
    ASSERT_OK(reference->SetDomain(-10, 990, 0, 500));
    ASSERT_OK(ISpatialReferenceToleranceInfoPtr(reference)->put_ZTolerance(0.5));
    EXPECT_TRUE(SurvivesCopying(reference));

    for (const auto through : {ThroughStream, ThroughXml}) {
      const ISpatialReferencePtr copy(through(reference));
      // The comparisons' return values are not checked. Starting from 0 makes a call that fails
      // without writing its result count as a difference.
      VARIANT_BOOL sameGrid = 0, sameTolerance = 0, sameVertical = 0;
      ISpatialReferencePrecisionComparePtr(copy)->IsXYPrecisionEqual(reference, &sameGrid);
      ISpatialReferenceToleranceInfoPtr(copy)->IsZToleranceEqual(reference, &sameTolerance);
      IVerticalSystemComparePtr(copy)->IsSameVerticalSystem(reference, &sameVertical);
      EXPECT_TRUE(sameGrid && sameTolerance && sameVertical);
    }
  }
  EXPECT_EQ(CodeOf(ObjectOf(ISpatialReferenceExtensionsPtr(MakeSpatialReference(7405)),
                            &ISpatialReferenceExtensions::get_VerticalCoordinateSystem)),
            5701);
}

TEST(SpatialReferences, HaveAMillimetreOfToleranceInTheirOwnUnits) {
  // One millimetre is 0.001 in metres, about 0.00328 in US survey feet of 1200/3937 metre, and for
  // 4326 the angle 0.001 / 6378137 radians turned into degrees.
  for (const auto& [code, tolerance] :
       {std::pair(32633, 0.001), {2263, 0.001 * 3937 / 1200}, {4326, 8.983152841195215e-9}}) {
    EXPECT_DOUBLE_EQ(ValueOf(ISpatialReferenceToleranceInfoPtr(MakeSpatialReference(code)),
                             &ISpatialReferenceToleranceInfo::get_XYTolerance),
                     tolerance);
  }

  // A domain that is copied brings its grid along.
  const ISpatialReferencePtr source = MakeSpatialReference(32633);
  const auto target = CreateObject<ISpatialReference>(kUnknownCoordinateSystemClass);
  double left, right, bottom, top;
  // The unknown system starts without a grid, so this call must fail. The four variables get their
  // values from the source below.
  EXPECT_EQ(target->GetDomain(&left, &right, &bottom, &top), kErrorNoXYPrecision);
  ASSERT_OK(source->GetDomain(&left, &right, &bottom, &top));
  ASSERT_OK(target->SetDomain(left, right, bottom, top));
  // SetDomain received four bounds and no resolution, so 0.0001 has to follow from the bounds
  // alone, and exactly, since no tolerance is allowed here.
  EXPECT_EQ(ValueOf(ISpatialReferenceResolutionPtr(target),
                    &ISpatialReferenceResolution::get_XYResolution),
            0.0001);
}

TEST(Projection, MatchesTheExamplesOfEpsgGuidanceNote7) {
  const struct {
    int32_t from, to;
    WKSPoint place, image;
  } cases[] = {
      {4277, 27700, {0.5, 50.5}, {577274.99, 69740.50}},
      {4326, 3857, {-Degrees(100, 20), Degrees(24, 22, 54.433)}, {-11169055.58, 2800000.00}},
      {4267, 32040, {-96, 28.5}, {2963503.91, 254759.80}},
  };
  // Captures the table by reference and runs on two threads at once. ASSERT_OK inside it leaves
  // just the lambda, not the whole test.
  const auto check = [&] {
    for (const auto& [from, to, place, image] : cases) {
      const IPointPtr point = MakePoint(place.X, place.Y, MakeSpatialReference(from));
      ASSERT_OK(point->Project(MakeSpatialReference(to)));
      EXPECT_NEAR(VerticesOf(point)[0].X, image.X, 0.01) << to;
      EXPECT_NEAR(VerticesOf(point)[0].Y, image.Y, 0.01) << to;
      ASSERT_OK(point->Project(MakeSpatialReference(from)));
      EXPECT_NEAR(VerticesOf(point)[0].Y, place.Y, 1e-9) << to;
    }
  };
  // The thread is declared after the table and the lambda, so it is destroyed, and thereby joined,
  // before the data it reads goes away.
  const std::jthread meanwhile(check);
  check();
}

TEST(Projection, BendsEnvelopesAndChangesNothingWhenItFails) {
  const ISpatialReferencePtr wgs84 = MakeSpatialReference(4326);
  const ISpatialReferencePtr conic = FromText(ConicText());
  const IEnvelopePtr area = MakeEnvelope({-105.5, 40, -85.5, 45}, wgs84);
  ASSERT_OK(area->Project(conic));
  // The south side runs along latitude 40 and is centred on the central meridian, so its middle
  // lands on Y = 0 while its ends curve tens of kilometres higher. Projecting the corners alone
  // would give too large a YMin.
  EXPECT_NEAR(ExtentOf(area).YMin, 0, 1e-6) << "the middle of the south side is the lowest";

  // The first point can be projected but latitude 95 lies beyond the pole. The failure must leave
  // both vertices and the reference untouched, not a half-projected line.
  const Points offGlobe{{0, 0}, {0, 95}};
  const IPolylinePtr line = MakeLine(offGlobe, wgs84);
  EXPECT_EQ(line->Project(conic), kErrorProjectionFailed);
  EXPECT_EQ(ObjectOf(line, &IGeometry::get_SpatialReference), wgs84);
  // With an unknown target there is nothing to compute, so even the impossible latitude passes
  // through unchanged.
  ASSERT_OK(line->Project(MakeUnknownSpatialReference()));
  EXPECT_EQ(VerticesOf(line), offGlobe);
  TakeErrorText();
}

TEST(Projection, CrossesDatumsByTheGivenTransformation) {
  // "ED50 to WGS 84 (1)" moves the centre of the earth by (-87, -98, -121) metres, so on the
  // equator at Greenwich the longitude changes by the angle of 98 metres.
  IGeoTransformationPtr shift;
  ASSERT_OK(Factory()->CreateGeoTransformation(1133, &shift));
  // The point starts 6378388 metres from the axis and ends 87 nearer and 98 to the west: -98 /
  // 6378301 radians is about -0.00088 degrees. The shift along the polar axis does not affect
  // longitude.
  const double longitude = std::atan2(-98.0, 6378388 - 87) * 180 / std::numbers::pi;
  const IPointPtr point = MakePoint(0, 0, MakeSpatialReference(4230));
  ASSERT_OK(point->ProjectEx(MakeSpatialReference(4326), qeltTransformForward, shift));
  EXPECT_NEAR(VerticesOf(point)[0].X, longitude, 1e-9);

  const String text = WellKnownTextOf(shift);
  ASSERT_OK(Factory()->CreateGeoTransformationFromText(text, &shift));
  EXPECT_EQ(ValueOf(shift, &IGeoTransformation::get_FactoryCode), 1133);
  // The transformation rebuilt from text replaces the first one here, so returning to longitude 0
  // also shows that its parameters survived the export.
  ASSERT_OK(ITransform2DPtr(point)->Transform(qeltTransformReverse, shift));
  EXPECT_NEAR(VerticesOf(point)[0].X, 0, 1e-7);

  const ISpatialReferenceExtensionsPtr utm(MakeSpatialReference(32631));
  const IEnvelopePtr paris = MakeEnvelope({440e3, 5400e3, 460e3, 5420e3});
  qeltTransformDirection direction;
  int32_t hint = -1;
  // The search goes from WGS 84 to ED50 while the transformation found is defined the other way
  // round, hence the reverse direction.
  ASSERT_OK(utm->FindTransformation(paris, MakeSpatialReference(4230), &direction, &shift, &hint));
  EXPECT_THAT(ToUtf8(NameOf(shift)), testing::StartsWith("ED50 to WGS 84"));
  EXPECT_EQ(direction, qeltTransformReverse);
  // Both systems use the WGS 84 datum, so no transformation is needed. The pointer still holds the
  // previous result and must come back empty.
  ASSERT_OK(utm->FindTransformation(paris, MakeSpatialReference(3857), &direction, &shift, &hint));
  EXPECT_FALSE(shift);
  EXPECT_EQ(hint, qeltProjectionHintSameDatum);
}

TEST(Projection, ConvertsZOnlyWhenAsked) {
  const auto withHeights = [](int32_t code) {
    const ISpatialReferencePtr reference = MakeSpatialReference(4269);
    IVerticalCoordinateSystemPtr vertical;
    EXPECT_OK(Factory()->CreateVerticalCoordinateSystem(code, &vertical));
    EXPECT_OK(ISpatialReferenceExtensionsPtr(reference)->putref_VerticalCoordinateSystem(vertical));
    return reference;
  };
  const IGeometryEnvironmentPtr environment(Factory());
  // The heights are in metres (5703) and US survey feet (6360), so 1200 becomes 1200 * 3937 / 1200
  // = 3937 when conversion is on. The pass with false comes last and leaves the setting off.
  for (const auto& [asks, height] : {std::pair(true, 3937.0), {false, 1200.0}}) {
    ASSERT_OK(environment->put_TransformZsInProject(ToVariantBool(asks)));
    const IPointPtr point = MakePoint(-100, 40, withHeights(5703));
    ASSERT_OK(point->put_Z(1200));
    ASSERT_OK(point->Project(withHeights(6360)));
    EXPECT_NEAR(ValueOf(point, &IPoint::get_Z), height, 1e-6);
  }
}

TEST(Geodesics, MatchPublishedValues) {
  // From Flinders Peak to Buninyong, the example of the Australian geodetic manual.
  constexpr double kLength = 54972.271;
  const WKSPoint peak{Degrees(144, 25, 29.52440), -Degrees(37, 57, 3.72030)};
  const WKSPoint town{Degrees(143, 55, 35.38390), -Degrees(37, 39, 10.15610)};
  const ISpatialReferencePtr gda94 = MakeSpatialReference(4283);
  const IPolylinePtr line = MakeLine({peak, town}, gda94);
  // Measuring after projecting to a grid shows that the length is still taken on the ellipsoid, as
  // grid distances carry the scale distortion of the projection.
  ASSERT_OK(line->Project(MakeSpatialReference(28355)));
  EXPECT_NEAR(ValueOf(IGeodesicOperatorPtr(line), &IGeodesicOperator::get_GeodesicLength), kLength,
              0.001);

  const IGeodesicOperatorPtr start(MakePoint(peak.X, peak.Y, gda94));
  const IPointPtr end = MakePoint(town.X, town.Y, gda94);
  double distance = 0;
  ASSERT_OK(start->GeodesicDistance(end, &distance));
  EXPECT_NEAR(distance, kLength, 0.001);
  IGeometryPtr circle;
  ASSERT_OK(start->GeodesicBuffer(50000, &circle));
  ASSERT_OK(IGeodesicOperatorPtr(circle)->GeodesicDistance(end, &distance));
  // The town lies outside the 50 km circle, so the remaining gap is about 4972 metres. The 20
  // metres of slack allow for an outline that only approximates the circle.
  EXPECT_NEAR(distance, kLength - 50000, 20);
  EXPECT_GT(ValueOf(IAreaPtr(circle), &IArea::get_Area), 0);

  // An eighth of the surface of WGS 84, which is 510,065,621.724 square kilometres.
  const IGeodesicOperatorPtr octant(
      MakePolygon({{0, 0}, {0, 90}, {90, 0}}, MakeSpatialReference(4326)));
  // The sides follow the equator and two meridians, which are all geodesics, so the eighth is
  // exact. The factor 1e6 turns square kilometres into square metres.
  EXPECT_NEAR(ValueOf(octant, &IGeodesicOperator::get_GeodesicArea), 510065621.724e6 / 8, 100);
  EXPECT_EQ(IGeodesicOperatorPtr(MakePoint(0, 0))->get_GeodesicLength(&distance),
            kErrorNoSpatialReference);
}

TEST(Units, ConvertByTheirCodes) {
  IUnitPtr unit;
  ASSERT_OK(Factory()->CreateUnit(9014, &unit));
  EXPECT_DOUBLE_EQ(ValueOf(ILinearUnitPtr(unit), &ILinearUnit::get_MetersPerUnit), 1.8288);
  EXPECT_FALSE(Supports<IAngularUnit>(unit));
  EXPECT_EQ(Factory()->CreateUnit(4326, &unit), E_INVALIDARG);
  TakeErrorText();

  const auto converter = CreateObject<IUnitConverter>(kUnitConverterClass);
  // The first row fixes the tuple type and the braced rows convert to it, so the first one must
  // keep its double.
  for (const auto& [from, to, expected] : {std::tuple(qeltMiles, qeltFeet, 5280.0),
                                           {qeltYards, qeltInches, 36},
                                           {qeltInches, qeltPoints, 72},
                                           {qeltNauticalMiles, qeltKilometers, 1.852},
                                           {qeltDecimeters, qeltMillimeters, 100},
                                           {qeltMeters, qeltDecimalDegrees, 8.99322e-6}}) {
    double converted = 0;
    ASSERT_OK(converter->ConvertUnits(1, from, to, &converted));
    // Compares the ratio because the expected values run from about 9e-6 to 5280, where one
    // absolute bound could not suit both ends.
    EXPECT_NEAR(converted / expected, 1, 1e-6) << from;
  }
}

}  // namespace
}  // namespace morvath
