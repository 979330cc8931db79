/*
 * Runs the scripts that quality rules hand out, by rule type, in a real script engine and checks
 * whether small hand-made shapes pass or fail them. Script text comes from the library call, the
 * feature and the rule's parameters are bound to variables beginning with "$", and the Boolean
 * that the script returns is compared with the expected outcome. Tests that look at one feature
 * use a stub class; those that look at neighbours or at another class store rows in a temporary
 * workspace, which the script then queries. Shapes are themselves made by a script in the same
 * engine, so a shape has to be finished before the check script is loaded.
 */
#include "morvath/rules/quality/check_scripts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/services.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/geometry_operators.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/queries/spatial_filter.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/scripting/script_engine.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/services/service_locator.h"
#include "support/stub_class.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using AttributeRuleUtil::GetVettorTamzoScriptExpression;

// The single engine serves both to build shapes and to run checks. GoogleTest constructs a new
// fixture for each test, so neither loaded scripts nor bound variables carry over from one test to
// the next.
class CheckScripts : public testing::Test {
 protected:
  /// A geometry that a script makes from the members of `json`.
  IGeometryPtr Shape(TextView json) {
    Variant made;
    // The text is pasted into script source, so it is written as a script object literal with bare
    // keys, not as strict JSON.
    EXPECT_EQ(engine_->LoadScript(u"return Geometry(" + json + u")"), S_OK);
    EXPECT_EQ(engine_->Execute(10, &made), S_OK) << ToUtf8(json) << ": " << ToUtf8(Error());
    // The EXPECT checks above do not stop the helper, so this line is reached even after a failed
    // run; callers such as Check test the pointer for null.
    return ObjectOf<IGeometry>(made);
  }

  /// Whether the constraint script of `type` lets a feature of that shape pass.
  Variant Check(qeltVettorRuleType type, TextView json, const std::vector<NamedValue>& parameters) {
    // Made first, because Shape loads a script of its own into the engine that RunCheck uses
    // below.
    const IGeometryPtr shape = Shape(json);
    // An empty Variant stands for "no outcome", distinct from a pass or a fail.
    if (!shape) return Variant();
    qeltGeometryType shapeType = qeltGeometryNull;
    shape->get_GeometryType(&shapeType);
    ISpatialReferencePtr reference;
    shape->get_SpatialReference(&reference);
    // Z and M awareness come through separate interfaces. Where a shape does not offer one, the
    // flag keeps its initial VARIANT_FALSE.
    const auto hasZ = ComPtr<IZAware>(shape);
    VARIANT_BOOL zAware = VARIANT_FALSE;
    VARIANT_BOOL mAware = VARIANT_FALSE;
    if (hasZ) hasZ->get_ZAware(&zAware);
    if (const ComPtr<IMAware> hasM(shape); hasM) hasM->get_MAware(&mAware);
    // The shape field copies the type, spatial reference and Z and M flags of the shape, so that
    // the feature can take that shape without a mismatch.
    const auto features = MakeObject<StubClass>(
        MakeFields({MakeOIDField(u"OBJECTID"),
                    MakeGeometryField(u"Shape", shapeType, reference, zAware != VARIANT_FALSE,
                                      mAware != VARIANT_FALSE)}));
    const IFeaturePtr feature(features->Fetch(1));
    EXPECT_TRUE(feature);
    if (!feature) return Variant();
    EXPECT_EQ(feature->putref_Shape(shape), S_OK);

    // Neither "$featureSet" nor "$datastore" is bound on this path, so it suits checks that can
    // decide from the feature and its parameters alone.
    return RunCheck(type, {{u"$feature", feature}, {u"$ruleparameters", ParametersOf(parameters)}});
  }

  // Limits and tolerances are passed as text in these tests, for example "10", and the scripts
  // have to read numbers out of them.
  static IPropertySetPtr ParametersOf(const std::vector<NamedValue>& parameters) {
    const IPropertySetPtr set = MakePropertySet();
    for (const auto& [name, value] : parameters) set->SetProperty(name, value);
    return set;
  }

  /// Runs the constraint script of `type` with each object bound to its variable.
  Variant RunCheck(qeltVettorRuleType type,
                   const std::vector<std::pair<TextView, IUnknownPtr>>& bindings) {
    BString script;
    // Constraint is the kind of script that answers with an outcome; the first test shows the
    // other kinds that can be asked for.
    EXPECT_EQ(GetVettorTamzoScriptExpression(type, qeltARTConstraint, &script), S_OK);
    EXPECT_EQ(engine_->LoadScript(script.View()), S_OK) << ToUtf8(Error());
    for (const auto& [name, object] : bindings) {
      IUnknownPtr value;
      // The engine does not take the raw object: CreateValue first wraps it into a script value,
      // and that wrapped value is bound. Binding has to be complete before Execute, since the
      // script reads its variables while it runs.
      EXPECT_EQ(engine_->CreateValue(object, &value), S_OK) << ToUtf8(name);
      EXPECT_EQ(engine_->SetVariable(name, value), S_OK);
    }
    // Stays empty if the script fails or returns nothing, which PolygonAreaAndPerimeter uses as an
    // outcome of its own.
    Variant result;
    EXPECT_EQ(engine_->Execute(10, &result), S_OK) << ToUtf8(Error());
    return result;
  }

  // Text of the engine's last error, used to explain failed expectations. It is returned as a
  // String because the BString that owns the characters ends with this call.
  String Error() {
    BString message;
    engine_->GetLastErrorMessage(&message);
    return String(message.View());
  }

  // Created by a default member initializer, so it is ready before any test body runs. As a base
  // class member it also outlives the workspace that the derived fixture adds.
  ITamzoScriptEnginePtr engine_ = [] {
    ITamzoScriptEnginePtr engine;
    MivCore::FindService<ITamzoEngineFactory>(kTamzoEngineFactoryService)->CreateEngine(0, &engine);
    return engine;
  }();
};

// A script returns true when the feature obeys the rule and false when the feature is an error.
// The goals in the parameters below describe the error, so a condition that holds gives kFails.
const Variant kPasses(true);
const Variant kFails(false);

TEST_F(CheckScripts, AreHandedOutByRuleType) {
  BString script;
  EXPECT_EQ(GetVettorTamzoScriptExpression(qeltVettorCutbacks, qeltARTCalculation, &script), S_OK);
  // The rule's parameter name appears in lower case in the script, the same spelling that the
  // tests below use as a property name.
  EXPECT_NE(script.View().find(u"minimumangle"), TextView::npos);
  EXPECT_EQ(GetVettorTamzoScriptExpression(qeltVettorCutbacks, qeltARTValidation, &script), S_OK);
  // Validation has nothing to measure for this rule, so its script accepts whatever it is given.
  EXPECT_EQ(script.View(), u"return true;");
  EXPECT_EQ(GetVettorTamzoScriptExpression(qeltVettorDomain, qeltARTConstraint, &script), S_OK);
  EXPECT_EQ(script.View(), u"");
  // The cast makes a value outside the known rule types; it is reported as a bad argument, while a
  // missing output pointer has its own code.
  EXPECT_EQ(GetVettorTamzoScriptExpression(static_cast<qeltVettorRuleType>(99), qeltARTConstraint,
                                           &script),
            E_INVALIDARG);
  EXPECT_EQ(GetVettorTamzoScriptExpression(qeltVettorCutbacks, qeltARTConstraint, nullptr),
            E_POINTER);
}

TEST_F(CheckScripts, Cutbacks) {
  // The angle is the one between the two segments at (10, 0). The first return leg rises 0.8748866
  // over 10, which is the tangent of 5 degrees and below the minimum of 10. The second goes back
  // 8.660254 and up 5, which is 30 degrees.
  const std::vector<NamedValue> minimum10 = {{u"minimumangle", u"10"}};
  // Out along x and back at 5 degrees; then at 30 degrees.
  EXPECT_EQ(Check(qeltVettorCutbacks, u"{paths: [[[0, 0], [10, 0], [0, 0.8748866]]]}", minimum10),
            kFails);
  EXPECT_EQ(Check(qeltVettorCutbacks, u"{paths: [[[0, 0], [10, 0], [1.339746, 5]]]}", minimum10),
            kPasses);
}

TEST_F(CheckScripts, PartCountLeavesOutHoles) {
  // The count is compared with the value limit; the lower and upper limits are filled with -1, as
  // this goal needs one bound. Two separate squares count 2, and 2 > 1 is the error.
  const std::vector<NamedValue> moreThanOne = {{u"evaluationgoal", u"is greater than"},
                                               {u"partcountvaluelimit", u"1"},
                                               {u"partcountlowerlimit", u"-1"},
                                               {u"partcountupperlimit", u"-1"}};
  // Clockwise rings, in x-right y-up coordinates, are outer ones.
  EXPECT_EQ(Check(qeltVettorPartCount,
                  u"{rings: [[[0, 0], [0, 1], [1, 1], [1, 0], [0, 0]],"
                  u"         [[5, 0], [5, 1], [6, 1], [6, 0], [5, 0]]]}",
                  moreThanOne),
            kFails);
  // The inner ring runs counter-clockwise and is therefore a hole. The count stays 1 and the check
  // passes; counting rings instead of parts would give 2 and fail.
  EXPECT_EQ(Check(qeltVettorPartCount,
                  u"{rings: [[[0, 0], [0, 9], [9, 9], [9, 0], [0, 0]],"
                  u"         [[1, 1], [2, 1], [2, 2], [1, 2], [1, 1]]]}",
                  moreThanOne),
            kPasses);
}

TEST_F(CheckScripts, ClosesOnItself) {
  // The search goal names the state to report: "unclosed" rejects an open line, and "closed"
  // rejects the one that ends where it began.
  const std::vector<NamedValue> unclosed = {{u"searchgoal", u"unclosed"}};
  EXPECT_EQ(Check(qeltVettorPolylineClosesOnSelf, u"{paths: [[[0, 0], [5, 0], [5, 5]]]}", unclosed),
            kFails);
  EXPECT_EQ(Check(qeltVettorPolylineClosesOnSelf, u"{paths: [[[0, 0], [5, 0], [5, 5], [0, 0]]]}",
                  unclosed),
            kPasses);
  EXPECT_EQ(Check(qeltVettorPolylineClosesOnSelf, u"{paths: [[[0, 0], [5, 0], [5, 5], [0, 0]]]}",
                  {{u"searchgoal", u"closed"}}),
            kFails);
}

TEST_F(CheckScripts, DuplicateVerticesAreMeasuredGeodeticallyInTheGeodeticSet) {
  // Two vertices count as duplicates when their distance is within the tolerance, so kPasses means
  // that they lie farther apart. Only the spatial reference and the tolerance vary between the
  // paired calls.
  const auto check = [&](TextView path, int32_t wkid, TextView tolerance) {
    return Check(qeltVettorDuplicateVertex,
                 u"{paths: [" + path + u"], spatialReference: {wkid: " +
                     FromUtf8(std::to_string(wkid)) + u"}}",
                 {{u"tolerance", tolerance}, {u"unit", u"meter"}});
  };
  // Half a degree is some 55 km on the ellipsoid, and half a unit in the plane.
  EXPECT_EQ(check(u"[[0, 0], [0.5, 0]]", 4326, u"1000"), kPasses);
  // Measured in the plane, the distance is 0.5 m, well within 1000 m, so the same coordinates that
  // passed in degrees now fail.
  EXPECT_EQ(check(u"[[0, 0], [0.5, 0]]", 27700, u"1000"), kFails);
  // At 60 degrees north 2000 m of the web map are some 1000 m on the ground.
  EXPECT_EQ(check(u"[[0, 8399737.89], [2000, 8399737.89]]", 3857, u"1500"), kFails);
  // The same coordinates in a UTM zone are measured in the plane: 2000 m exceeds 1500 m. In the
  // web map the scale of cos 60 = 0.5 leaves about 1000 m, which is why the line above fails.
  EXPECT_EQ(check(u"[[0, 8399737.89], [2000, 8399737.89]]", 32633, u"1500"), kPasses);
  // Units other than metres are converted.
  const std::vector<NamedValue> decimetre = {{u"tolerance", u"1"}, {u"unit", u"decimeter"}};
  // One decimetre is 0.1 m. The gap of 0.25 is wider and passes, while 0.05 is narrower and fails;
  // without a spatial reference the coordinates are compared as metres.
  EXPECT_EQ(Check(qeltVettorDuplicateVertex, u"{paths: [[[0, 0], [0, 0.25]]]}", decimetre),
            kPasses);
  EXPECT_EQ(Check(qeltVettorDuplicateVertex, u"{paths: [[[0, 0], [0, 0.05]]]}", decimetre), kFails);
}

// Builds the parameters of a rule that compares a measure with one limit. The prefix forms the
// names, so "vertexcount" yields "vertexcountvaluelimit"; extra parameters come in through `more`,
// which is taken by value and leaves the caller's list alone.
const std::vector<NamedValue> Goal(TextView prefix, TextView goal, TextView limit,
                                   std::vector<NamedValue> more = {}) {
  more.push_back({u"evaluationgoal", goal});
  more.push_back({String(prefix) + u"valuelimit", limit});
  more.push_back({String(prefix) + u"lowerlimit", u"-1"});
  more.push_back({String(prefix) + u"upperlimit", u"-1"});
  return more;
}

TEST_F(CheckScripts, PolygonAreaAndPerimeter) {
  // The closing brace of the object is left off on purpose: each use appends either the brace or a
  // spatial reference followed by it.
  const TextView box = u"{rings: [[[0, 0], [0, 2], [2, 2], [2, 0], [0, 0]]]";
  const auto area = [](TextView goal, TextView limit, TextView geometry) {
    return Goal(
        u"polygonevaluation", goal, limit,
        {{u"polygonevaluationtype", u"evaluatearea"}, {u"polygonevaluationgeometry", geometry}});
  };
  // The planar area is 2 x 2 = 4. It is less than 10, which is the error, but not less than 3,
  // which passes. With wkid 4326 the same numbers give an area far above 10, so the check passes
  // there.
  EXPECT_EQ(Check(qeltVettorPolygonPerimeterArea, String(box) + u"}",
                  area(u"is less than", u"10", u"polygon")),
            kFails);
  EXPECT_EQ(Check(qeltVettorPolygonPerimeterArea, String(box) + u"}",
                  area(u"is less than", u"3", u"polygon")),
            kPasses);
  // A square degree is about 12 300 square kilometres on the ellipsoid.
  EXPECT_EQ(
      Check(qeltVettorPolygonPerimeterArea, String(box) + u", spatialReference: {wkid: 4326}}",
            area(u"is less than", u"10", u"polygon")),
      kPasses);
  // Each side is 2 long, while the whole perimeter is 8. The goal "is equal to 2" can therefore be
  // met only when the segments are measured one by one.
  const auto segments = Goal(u"polygonevaluation", u"is equal to", u"2",
                             {{u"polygonevaluationtype", u"evaluateperimeter"},
                              {u"polygonevaluationgeometry", u"segments"}});
  EXPECT_EQ(Check(qeltVettorPolygonPerimeterArea, String(box) + u"}", segments), kFails);
  // An area of segments is no measure: the script returns nothing.
  EXPECT_TRUE(Check(qeltVettorPolygonPerimeterArea, String(box) + u"}",
                    area(u"is less than", u"10", u"segments"))
                  .IsEmpty());
}

TEST_F(CheckScripts, VertexCountLeavesOutTheClosingVertex) {
  // A ring repeats its first point at the end. The five listed points of the square count as 4,
  // which is not more than 4; the six of the next shape count as 5 and fail.
  const auto moreThan4 = Goal(u"vertexcount", u"is greater than", u"4");
  EXPECT_EQ(Check(qeltVettorVertexCount, u"{rings: [[[0, 0], [0, 2], [2, 2], [2, 0], [0, 0]]]}",
                  moreThan4),
            kPasses);
  EXPECT_EQ(Check(qeltVettorVertexCount,
                  u"{rings: [[[0, 0], [0, 2], [1, 3], [2, 2], [2, 0], [0, 0]]]}", moreThan4),
            kFails);
}

TEST_F(CheckScripts, PolylineLength) {
  // The geometry parameter picks what is measured against the limit of 4: the whole line, each
  // part or each segment.
  const auto longer = [](TextView geometry) {
    return Goal(u"polylineevaluation", u"is greater than", u"4",
                {{u"polylineevaluationgeometry", geometry}});
  };
  EXPECT_EQ(Check(qeltVettorPolylineLength, u"{paths: [[[0, 0], [3, 4]]]}", longer(u"polyline")),
            kFails);
  // Each part is 3 long, so none exceeds 4.
  EXPECT_EQ(Check(qeltVettorPolylineLength, u"{paths: [[[0, 0], [3, 0]], [[0, 1], [3, 1]]]}",
                  longer(u"parts")),
            kPasses);
  // The same two parts add up to 6 when the line is measured as a whole, and 6 > 4 is the error.
  EXPECT_EQ(Check(qeltVettorPolylineLength, u"{paths: [[[0, 0], [3, 0]], [[0, 1], [3, 1]]]}",
                  longer(u"polyline")),
            kFails);
  // A thousandth of a degree is about 111 m on the ellipsoid.
  EXPECT_EQ(Check(qeltVettorPolylineLength,
                  u"{paths: [[[0, 0], [0, 0.001]]], spatialReference: {wkid: 4326}}",
                  longer(u"segments")),
            kFails);
  // Without a spatial reference the length is taken in the plane as 0.001, so the coordinates that
  // failed above as degrees pass here.
  EXPECT_EQ(
      Check(qeltVettorPolylineLength, u"{paths: [[[0, 0], [0, 0.001]]]}", longer(u"segments")),
      kPasses);
}

TEST_F(CheckScripts, MeasureInTheUnitOfTheRule) {
  // Two vertices a metre apart in a system of metres are some 3.28 feet apart.
  const auto vertices = [&](TextView tolerance) {
    return Check(qeltVettorDuplicateVertex,
                 u"{paths: [[[0, 0], [1, 0]]], spatialReference: {wkid: 32633}}",
                 {{u"tolerance", tolerance}, {u"unit", u"feet"}});
  };
  // The distance has to be converted to the unit of the tolerance, or the tolerance to metres:
  // 3.28 ft lies outside 3 ft but within 4 ft. Left unconverted, 1 would be within both.
  EXPECT_EQ(vertices(u"3"), kPasses);
  EXPECT_EQ(vertices(u"4"), kFails);

  // A line of 3000 US feet, in a system of US feet, is 914.4 m long.
  const TextView line = u"{paths: [[[0, 0], [3000, 0]]], spatialReference: {wkid: 2263}}";
  const auto longer = [](TextView limit, TextView unit) {
    return Goal(u"polylineevaluation", u"is greater than", limit,
                {{u"polylineevaluationgeometry", u"polyline"}, {u"unit", unit}});
  };
  // 914.4 m is 0.9144 km, which is more than 0.9 and less than 1. In US feet the length comes back
  // as 3000, tested from both sides with 2999 and 3001.
  EXPECT_EQ(Check(qeltVettorPolylineLength, line, longer(u"0.9", u"kilometers")), kFails);
  EXPECT_EQ(Check(qeltVettorPolylineLength, line, longer(u"1", u"kilometers")), kPasses);
  EXPECT_EQ(Check(qeltVettorPolylineLength, line, longer(u"2999", u"us foot")), kFails);
  EXPECT_EQ(Check(qeltVettorPolylineLength, line, longer(u"3001", u"us foot")), kPasses);

  // A square of 200 m is 4 hectares.
  const TextView square =
      u"{rings: [[[0, 0], [0, 200], [200, 200], [200, 0], [0, 0]]], spatialReference: {wkid: "
      u"32633}}";
  // The unit of an area goes under its own name, "areaunit", whereas lengths and tolerances use
  // "unit".
  const auto larger = [](TextView limit) {
    return Goal(u"polygonevaluation", u"is greater than", limit,
                {{u"polygonevaluationtype", u"evaluatearea"},
                 {u"polygonevaluationgeometry", u"polygon"},
                 {u"areaunit", u"hectares"}});
  };
  // 200 x 200 is 40,000 square metres, and at 10,000 to the hectare that makes 4: more than 3
  // fails, more than 5 does not apply.
  EXPECT_EQ(Check(qeltVettorPolygonPerimeterArea, square, larger(u"3")), kFails);
  EXPECT_EQ(Check(qeltVettorPolygonPerimeterArea, square, larger(u"5")), kPasses);
}

TEST_F(CheckScripts, Monotonicity) {
  // Takes the vertices of one path as x, y, z triples and selects Z as the value that is followed
  // along the line.
  const auto check = [&](TextView zs, std::vector<NamedValue> more) {
    more.push_back({u"monotonicityevaluationtype", u"evaluatez"});
    return Check(qeltVettorMonotonicity, u"{hasZ: true, paths: [" + zs + u"]}", more);
  };
  // Each direction setting names what is an error. Heights 9, 5, 1 fall and fail; 1, 5, 9 rise and
  // pass.
  const std::vector<NamedValue> falling = {{u"monotonicitydirection", u"decreasingvalueaserror"}};
  EXPECT_EQ(check(u"[[0, 0, 9], [1, 0, 5], [2, 0, 1]]", falling), kFails);
  EXPECT_EQ(check(u"[[0, 0, 1], [1, 0, 5], [2, 0, 9]]", falling), kPasses);
  // No direction is an error by itself here, but a change of direction is: 1, 7, 5, 9 rises, falls
  // and rises again, while 1, 5, 9 keeps rising.
  const std::vector<NamedValue> strictly = {{u"monotonicitydirection", u"noneaserror"},
                                            {u"nonmonotonicaserror", u"true"}};
  EXPECT_EQ(check(u"[[0, 0, 1], [1, 0, 7], [2, 0, 5], [3, 0, 9]]", strictly), kFails);
  EXPECT_EQ(check(u"[[0, 0, 1], [1, 0, 5], [2, 0, 9]]", strictly), kPasses);
  // Equal neighbouring heights, 3 and 3, are a separate kind of error with a switch of its own,
  // and no direction needs to be given for it.
  EXPECT_EQ(check(u"[[0, 0, 3], [1, 0, 3]]", {{u"levelvaluesaserror", u"true"}}), kFails);
  // Calls Check directly because the lambda would add "evaluatez". With nothing chosen to
  // evaluate, the script rejects the feature even though its heights rise steadily.
  EXPECT_EQ(Check(qeltVettorMonotonicity, u"{hasZ: true, paths: [[[0, 0, 1], [1, 0, 2]]]}",
                  {{u"monotonicityevaluationtype", u"evaluatenone"}}),
            kFails);
}

TEST_F(CheckScripts, AnUnknownSpatialRelationPassesEveryFeature) {
  // Check binds no "$datastore", so the script reaches this answer without being able to open the
  // class "Others".
  EXPECT_EQ(Check(qeltVettorSpatialRelation, u"{paths: [[[0, 0], [1, 1]]]}",
                  {{u"spatialrelation", u"near"}, {u"featurestocompare", u"Others"}}),
            kPasses);
}

// Adds real, stored feature classes to the base fixture, for scripts that search for other
// features. CheckAmong lets a script search the feature's own class, and CheckAgainst lets it open
// a class by name.
class NeighbourScripts : public CheckScripts {
 protected:
  /// A feature class of the workspace, with a text field "Kind".
  IFeatureClassPtr MakeClass(TextView name, qeltGeometryType type, int32_t wkid = 32633) {
    IFeatureClassPtr made;
    EXPECT_EQ(workspace_.Features()->CreateFeatureClass(
                  name,
                  MakeFields({MakeOIDField(u"OBJECTID"),
                              MakeGeometryField(u"Shape", type, MakeSpatialReference(wkid)),
                              MakeField(u"Kind", qeltFieldTypeString)}),
                  nullptr, nullptr, qeltFTSimple, u"Shape", {}, &made),
              S_OK);
    return made;
  }

  /// Stores a feature, its shape given as a script writes it; gives its id.
  int64_t Add(IFeatureClass* features, TextView json, TextView kind) {
    // Shape runs a script in the shared engine, so rows have to be added before a check script is
    // loaded, not between loading and running it.
    IFeaturePtr feature;
    EXPECT_EQ(features->CreateFeature(&feature), S_OK);
    if (!feature) return -1;
    EXPECT_EQ(feature->putref_Shape(Shape(json)), S_OK);
    EXPECT_EQ(PutValueNamed(feature, u"Kind", Variant(kind)), S_OK);
    // Store writes the row to the class, where the queries of a script can find it.
    EXPECT_EQ(feature->Store(), S_OK);
    int64_t oid = -1;
    feature->get_OID(&oid);
    return oid;
  }

  IFeaturePtr Fetch(IFeatureClass* features, int64_t oid) {
    IFeaturePtr feature;
    EXPECT_EQ(features->GetFeature(oid, &feature), S_OK);
    return feature;
  }

  /// Whether the feature of `oid` passes the check of `type` among the features of its class.
  Variant CheckAmong(qeltVettorRuleType type, IFeatureClass* features, int64_t oid) {
    // The ignored names are the fields left out when two features are compared. Object ids differ
    // from row to row, so without this no two features would count as alike; what is left to
    // compare is "Kind".
    return RunCheck(type, {{u"$feature", Fetch(features, oid)},
                           {u"$featureSet", IUnknownPtr(features)},
                           {u"$ruleparameters",
                            MakePropertySet({{u"ignoreSystemAttributes", u"objectid, shape"}})}});
  }

  /// Whether the feature of `oid` passes the spatial relation check against the class `others`.
  Variant CheckAgainst(IFeatureClass* features, int64_t oid, std::vector<NamedValue> parameters,
                       TextView others = u"Wells") {
    // The script receives the other class by name and looks it up in "$datastore", so the name has
    // to match one given to MakeClass in the same test.
    parameters.push_back({u"featurestocompare", others});
    return RunCheck(qeltVettorSpatialRelation, {{u"$feature", Fetch(features, oid)},
                                                {u"$datastore", IUnknownPtr(workspace_.Get())},
                                                {u"$ruleparameters", ParametersOf(parameters)}});
  }

  // Writes a rectangle as script text. The corners run clockwise from the lower left and return to
  // it, which makes a closed outer ring.
  static String Box(double left, double bottom, double right, double top, int32_t wkid = 32633) {
    const auto text = [](double value) {
      // The default stream format keeps six significant digits, enough for 0.001 or 32633. A
      // larger coordinate such as 8399737.89 would be rounded to 8.39974e+06.
      std::ostringstream written;
      written << value;
      return FromUtf8(written.str());
    };
    return u"{rings: [[[" + text(left) + u", " + text(bottom) + u"], [" + text(left) + u", " +
           text(top) + u"], [" + text(right) + u", " + text(top) + u"], [" + text(right) + u", " +
           text(bottom) + u"], [" + text(left) + u", " + text(bottom) +
           u"]]], spatialReference: {wkid: " + text(wkid) + u"}}";
  }

  // Belongs to one test, like the engine, so class names can be used again in other tests. It is
  // constructed after engine_ and destroyed before it.
  TempWorkspace workspace_;
};

TEST_F(NeighbourScripts, AdjacentPolygonsWithEqualValuesFail) {
  // The boxes stand in a row: field 0 to 1, field 1 to 2, wood 2 to 3, then a gap before the wood
  // at 5. A boundary is unnecessary when the polygons on both sides of it have the same values.
  const IFeatureClassPtr fields = MakeClass(u"Fields", qeltGeometryPolygon);
  const int64_t first = Add(fields, Box(0, 0, 1, 1), u"field");
  Add(fields, Box(1, 0, 2, 1), u"field");
  const int64_t wood = Add(fields, Box(2, 0, 3, 1), u"wood");
  const int64_t alone = Add(fields, Box(5, 0, 6, 1), u"wood");
  // Meeting at a corner only is no shared boundary.
  const int64_t corner = Add(fields, Box(-1, 1, 0, 2), u"field");
  // Shares the edge x = 1 with another "field".
  EXPECT_EQ(CheckAmong(qeltVettorUnnecessaryPolygonBoundary, fields, first), kFails);
  // Shares the edge x = 2, but with a polygon of another kind.
  EXPECT_EQ(CheckAmong(qeltVettorUnnecessaryPolygonBoundary, fields, wood), kPasses);
  // Has the same kind as the other wood but no edge in common with it.
  EXPECT_EQ(CheckAmong(qeltVettorUnnecessaryPolygonBoundary, fields, alone), kPasses);
  EXPECT_EQ(CheckAmong(qeltVettorUnnecessaryPolygonBoundary, fields, corner), kPasses);
}

TEST_F(NeighbourScripts, ALineTouchingOneLikeLineFails) {
  const IFeatureClassPtr roads = MakeClass(u"Roads", qeltGeometryPolyline);
  const TextView utm = u"spatialReference: {wkid: 32633}";
  const int64_t first = Add(roads, u"{paths: [[[0, 0], [1, 0]]], " + String(utm) + u"}", u"road");
  const int64_t second = Add(roads, u"{paths: [[[1, 0], [2, 0]]], " + String(utm) + u"}", u"road");
  const int64_t path = Add(roads, u"{paths: [[[2, 0], [3, 0]]], " + String(utm) + u"}", u"path");
  Add(roads, u"{paths: [[[2, 0], [2, 5]]], " + String(utm) + u"}", u"road");
  EXPECT_EQ(CheckAmong(qeltVettorUnnecessaryNode, roads, first), kFails);    // touches 2 alone
  EXPECT_EQ(CheckAmong(qeltVettorUnnecessaryNode, roads, second), kPasses);  // touches three
  EXPECT_EQ(CheckAmong(qeltVettorUnnecessaryNode, roads, path), kPasses);    // touches 2 and 4
  // A rule without parameters has no "$ruleparameters": nothing is ignored, and the ids differ.
  EXPECT_EQ(RunCheck(qeltVettorUnnecessaryNode,
                     {{u"$feature", Fetch(roads, first)}, {u"$featureSet", IUnknownPtr(roads)}}),
            kPasses);
}

TEST_F(NeighbourScripts, AFeatureSetKeepsEveryFilterPutOnIt) {
  const IFeatureClassPtr wells = MakeClass(u"Wells", qeltGeometryPoint);
  // The wells stand at x = 0 to 9 on y = 0 and alternate between "even" and "odd", so both a place
  // and a clause can pick a known subset.
  for (int x = 0; x < 10; ++x) {
    Add(wells, u"{x: " + FromUtf8(std::to_string(x)) + u", y: 0, spatialReference: {wkid: 32633}}",
        x % 2 ? u"odd" : u"even");
  }
  // Returns the result code instead of checking it, because some of the scripts below are expected
  // to fail. Cases whose result is read afterwards use ASSERT, so that no stale value is compared.
  const auto run = [&](TextView script, Variant& result) {
    IUnknownPtr set;
    EXPECT_EQ(engine_->LoadScript(script), S_OK) << ToUtf8(Error());
    EXPECT_EQ(engine_->CreateValue(wells, &set), S_OK);
    EXPECT_EQ(engine_->SetVariable(u"$featureSet", set), S_OK);
    return engine_->Execute(10, &result);
  };
  // The wells from 0 to 5 that also lie within 3 to 9, and of those the odd ones.
  Variant result;
  ASSERT_EQ(run(u"function box(a, b) { return Geometry({rings: [[[a, -1], [a, 1], [b, 1], [b, -1], "
                u"[a, -1]]], spatialReference: {wkid: 32633}}) }\n"
                u"var both = Within(Intersects($featureSet, box(-0.5, 5.5)), box(2.5, 9.5));\n"
                u"var odd = Filter(both, \"Kind = 'odd'\");\n"
                u"return [Count(both), Count(odd), Features(odd).map(function (f) {\n"
                u"  return Geometry(f).x }).join(' ')].join()",
                result),
            S_OK)
      << ToUtf8(Error());
  // Both boxes together leave the wells 3, 4 and 5, hence 3; the odd ones among them are 3 and 5,
  // hence 2 and "3 5". If the second filter replaced the first, the count would be 7.
  EXPECT_EQ(result, Variant(u"3,2,3 5"));
  // A clause that would close the parenthesis of the one before it is refused.
  EXPECT_EQ(run(u"return Count(Filter(Filter($featureSet, \"Kind = 'odd'\"), '1 = 1) OR (1 = 1'))",
                result),
            E_FAIL);
  // A comment mark would hide whatever follows the clause in the combined condition, so it is
  // refused as well.
  EXPECT_EQ(run(u"return Count(Filter($featureSet, \"Kind = 'odd' -- )\"))", result), E_FAIL);
  // Parentheses inside a quoted value are plain text and must not be mistaken for unbalanced ones.
  // No well has the kind ")(", so the five odd ones remain.
  ASSERT_EQ(run(u"return Count(Filter($featureSet, \"Kind = ')(' OR Kind = 'odd'\"))", result),
            S_OK)
      << ToUtf8(Error());
  EXPECT_EQ(result, Variant(int32_t{5}));
}

TEST_F(NeighbourScripts, ASpatialRelationCountsTheFeaturesOfTheOtherClass) {
  const IFeatureClassPtr lots = MakeClass(u"Lots", qeltGeometryPolygon);
  const int64_t lot = Add(lots, Box(0, 0, 2, 2), u"lot");
  const IFeatureClassPtr wells = MakeClass(u"Wells", qeltGeometryPoint);
  Add(wells, u"{x: 9, y: 9, spatialReference: {wkid: 32633}}", u"well");
  // Lies 0.5 m east of the lot's edge at x = 2; the tolerances below are chosen around that gap.
  // The other well is too far away to matter.
  Add(wells, u"{x: 2.5, y: 1, spatialReference: {wkid: 32633}}", u"well");

  // A tolerance of -1 asks for the bare relation, without widening the lot.
  const std::vector<NamedValue> intersects = {
      {u"spatialrelation", u"intersects"}, {u"tolerance", u"-1"}, {u"unit", u""}};
  // No well lies on the lot; one is half a unit away.
  EXPECT_EQ(CheckAgainst(lots, lot, intersects), kPasses);
  // A copy, so that the plain relation stays as it was. Inversion turns the outcome round: finding
  // no related well is now the error.
  auto inverted = intersects;
  inverted.push_back({u"invertrelation", u"true"});
  EXPECT_EQ(CheckAgainst(lots, lot, inverted), kFails);
  EXPECT_EQ(CheckAgainst(
                lots, lot,
                {{u"spatialrelation", u"intersects"}, {u"tolerance", u"1"}, {u"unit", u"meter"}}),
            kFails);
  // US feet are turned into metres: 1 ft does not reach the well, 2 ft do.
  for (const auto& [feet, outcome] : {std::pair(u"1", kPasses), std::pair(u"2", kFails)}) {
    // 1 ft is about 0.305 m and falls short of the gap of 0.5 m; 2 ft is about 0.61 m and reaches
    // the well.
    EXPECT_EQ(CheckAgainst(
                  lots, lot,
                  {{u"spatialrelation", u"intersects"}, {u"tolerance", feet}, {u"unit", u"US ft"}}),
              outcome)
        << ToUtf8(feet);
  }
  // Contains, and a relation given by its pattern ("the well lies in the lot's interior").
  EXPECT_EQ(CheckAgainst(lots, lot, {{u"spatialrelation", u"contains"}}), kPasses);
  // Reaches to x = 3 and so has the well at (2.5, 1) inside. It also covers the first lot, which
  // does not count because the comparison is with "Wells".
  const int64_t big = Add(lots, Box(0, 0, 3, 3), u"lot");
  EXPECT_EQ(CheckAgainst(lots, big, {{u"spatialrelation", u"contains"}}), kFails);
  // The first place of the pattern asks that the two interiors meet, and the stars leave the other
  // eight places open.
  EXPECT_EQ(CheckAgainst(lots, big,
                         {{u"spatialrelation", u"relation"}, {u"customrelation", u"T********"}}),
            kFails);
  EXPECT_EQ(CheckAgainst(lots, lot,
                         {{u"spatialrelation", u"relation"}, {u"customrelation", u"T********"}}),
            kPasses);
}

TEST_F(NeighbourScripts, ABufferInTheGeodeticSetIsMeasuredInMetresOnTheEllipsoid) {
  // A lot of a thousandth of a degree at the equator, and a well some 111 m east of it.
  const IFeatureClassPtr lots = MakeClass(u"Lots", qeltGeometryPolygon, 4326);
  // The lot ends at x = 0.001 degrees and the well lies at 0.002, level with the middle of that
  // edge, so the shortest way between them runs due east.
  const int64_t lot = Add(lots, Box(0, 0, 0.001, 0.001, 4326), u"lot");
  const IFeatureClassPtr wells = MakeClass(u"Wells", qeltGeometryPoint, 4326);
  Add(wells, u"{x: 0.002, y: 0.0005, spatialReference: {wkid: 4326}}", u"well");
  const auto within = [&](TextView metres) {
    return CheckAgainst(
        lots, lot,
        {{u"spatialrelation", u"intersects"}, {u"tolerance", metres}, {u"unit", u"meter"}});
  };
  // A planar buffer of 100 would take in the well by far; in metres it does not.
  EXPECT_EQ(within(u"100"), kPasses);
  // The gap of about 111 m lies between the two tolerances, which shows that the number is read as
  // metres and not as degrees.
  EXPECT_EQ(within(u"120"), kFails);
}

TEST_F(NeighbourScripts, APrimaryThatIsItsOwnSecondaryLeavesItselfOut) {
  // The lots are compared with each other: a lot always intersects itself.
  const IFeatureClassPtr lots = MakeClass(u"Lots", qeltGeometryPolygon);
  const int64_t lone = Add(lots, Box(0, 0, 1, 1), u"lot");
  // Overlaps the next lot in the square from 6 to 7, so it has a real partner besides itself,
  // while the lone lot has none.
  const int64_t overlapped = Add(lots, Box(5, 5, 7, 7), u"lot");
  Add(lots, Box(6, 6, 8, 8), u"lot");
  const auto check = [&](int64_t oid, TextView relation, TextView itself) {
    std::vector<NamedValue> parameters = {{u"spatialrelation", relation},
                                          {u"tolerance", u"-1"},
                                          {u"unit", u""},
                                          {u"customrelation", u"T********"}};
    // Added only when a text is given, so the tests can tell a parameter that is absent from one
    // that says "false".
    if (!itself.empty()) parameters.push_back({u"primaryissecondary", itself});
    return CheckAgainst(lots, oid, parameters, u"Lots");
  };
  // The lot finds itself in its own class, and that alone is enough to break the rule. Saying
  // "false" has the same effect as leaving the parameter out.
  EXPECT_EQ(check(lone, u"intersects", u""), kFails);
  EXPECT_EQ(check(lone, u"intersects", u"false"), kFails);
  EXPECT_EQ(check(lone, u"intersects", u"true"), kPasses);
  // Leaving itself out does not hide the other lot that it overlaps.
  EXPECT_EQ(check(overlapped, u"intersects", u"true"), kFails);
  // A polygon lies within itself and contains itself, so these two relations need the same
  // exception as "intersects".
  EXPECT_EQ(check(lone, u"within", u""), kFails);
  EXPECT_EQ(check(lone, u"within", u"true"), kPasses);
  EXPECT_EQ(check(lone, u"contains", u"true"), kPasses);
  // Only those three leave the feature out.
  EXPECT_EQ(check(lone, u"relation", u"true"), kFails);
}

}  // namespace
}  // namespace morvath
