#include "morvath/rules/quality/check_scripts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/services.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/scripting/script_engine.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/services/service_locator.h"
#include "support/stub_class.h"

namespace morvath {
namespace {

using AttributeRuleUtil::GetVettorTamzoScriptExpression;

class CheckScripts : public testing::Test {
 protected:
  /// A geometry that a script makes from the members of `json`.
  IGeometryPtr Shape(TextView json) {
    Variant made;
    EXPECT_EQ(engine_->LoadScript(u"return Geometry(" + json + u")"), S_OK);
    EXPECT_EQ(engine_->Execute(10, &made), S_OK) << ToUtf8(json) << ": " << ToUtf8(Error());
    return ObjectOf<IGeometry>(made);
  }

  /// Whether the constraint script of `type` lets a feature of that shape pass.
  Variant Check(qeltVettorRuleType type, TextView json, const std::vector<NamedValue>& parameters) {
    const IGeometryPtr shape = Shape(json);
    if (!shape) return Variant();
    qeltGeometryType shapeType = qeltGeometryNull;
    shape->get_GeometryType(&shapeType);
    ISpatialReferencePtr reference;
    shape->get_SpatialReference(&reference);
    const auto hasZ = ComPtr<IZAware>(shape);
    VARIANT_BOOL zAware = VARIANT_FALSE;
    VARIANT_BOOL mAware = VARIANT_FALSE;
    if (hasZ) hasZ->get_ZAware(&zAware);
    if (const ComPtr<IMAware> hasM(shape); hasM) hasM->get_MAware(&mAware);
    const auto features = MakeObject<StubClass>(
        MakeFields({MakeOIDField(u"OBJECTID"),
                    MakeGeometryField(u"Shape", shapeType, reference, zAware != VARIANT_FALSE,
                                      mAware != VARIANT_FALSE)}));
    const IFeaturePtr feature(features->Fetch(1));
    EXPECT_TRUE(feature);
    if (!feature) return Variant();
    EXPECT_EQ(feature->putref_Shape(shape), S_OK);

    BString script;
    EXPECT_EQ(GetVettorTamzoScriptExpression(type, qeltARTConstraint, &script), S_OK);
    EXPECT_EQ(engine_->LoadScript(script.View()), S_OK) << ToUtf8(Error());
    IUnknownPtr featureValue;
    IUnknownPtr parameterValue;
    EXPECT_EQ(engine_->CreateValue(feature, &featureValue), S_OK);
    EXPECT_EQ(engine_->CreateValue(MakePropertySet(), &parameterValue), S_OK);
    const IPropertySetPtr set = MakePropertySet();
    for (const auto& [name, value] : parameters) set->SetProperty(name, value);
    EXPECT_EQ(engine_->CreateValue(set, &parameterValue), S_OK);
    EXPECT_EQ(engine_->SetVariable(u"$feature", featureValue), S_OK);
    EXPECT_EQ(engine_->SetVariable(u"$ruleparameters", parameterValue), S_OK);
    Variant result;
    EXPECT_EQ(engine_->Execute(10, &result), S_OK) << ToUtf8(Error());
    return result;
  }

  String Error() {
    BString message;
    engine_->GetLastErrorMessage(&message);
    return String(message.View());
  }

  ITamzoScriptEnginePtr engine_ = [] {
    ITamzoScriptEnginePtr engine;
    MivCore::FindService<ITamzoEngineFactory>(kTamzoEngineFactoryService)->CreateEngine(0, &engine);
    return engine;
  }();
};

const Variant kPasses(true);
const Variant kFails(false);

TEST_F(CheckScripts, AreHandedOutByRuleType) {
  BString script;
  EXPECT_EQ(GetVettorTamzoScriptExpression(qeltVettorCutbacks, qeltARTCalculation, &script), S_OK);
  EXPECT_NE(script.View().find(u"minimumangle"), TextView::npos);
  EXPECT_EQ(GetVettorTamzoScriptExpression(qeltVettorCutbacks, qeltARTValidation, &script), S_OK);
  EXPECT_EQ(script.View(), u"return true;");
  EXPECT_EQ(GetVettorTamzoScriptExpression(qeltVettorDomain, qeltARTConstraint, &script), S_OK);
  EXPECT_EQ(script.View(), u"");
  EXPECT_EQ(GetVettorTamzoScriptExpression(static_cast<qeltVettorRuleType>(99), qeltARTConstraint,
                                           &script),
            E_INVALIDARG);
  EXPECT_EQ(GetVettorTamzoScriptExpression(qeltVettorCutbacks, qeltARTConstraint, nullptr),
            E_POINTER);
}

TEST_F(CheckScripts, Cutbacks) {
  const std::vector<NamedValue> minimum10 = {{u"minimumangle", u"10"}};
  // Out along x and back at 5 degrees; then at 30 degrees.
  EXPECT_EQ(Check(qeltVettorCutbacks, u"{paths: [[[0, 0], [10, 0], [0, 0.8748866]]]}", minimum10),
            kFails);
  EXPECT_EQ(Check(qeltVettorCutbacks, u"{paths: [[[0, 0], [10, 0], [1.339746, 5]]]}", minimum10),
            kPasses);
}

TEST_F(CheckScripts, PartCountLeavesOutHoles) {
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
  EXPECT_EQ(Check(qeltVettorPartCount,
                  u"{rings: [[[0, 0], [0, 9], [9, 9], [9, 0], [0, 0]],"
                  u"         [[1, 1], [2, 1], [2, 2], [1, 2], [1, 1]]]}",
                  moreThanOne),
            kPasses);
}

TEST_F(CheckScripts, ClosesOnItself) {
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
  const auto check = [&](TextView path, int32_t wkid, TextView tolerance) {
    return Check(qeltVettorDuplicateVertex,
                 u"{paths: [" + path + u"], spatialReference: {wkid: " +
                     FromUtf8(std::to_string(wkid)) + u"}}",
                 {{u"tolerance", tolerance}, {u"unit", u"meter"}});
  };
  // Half a degree is some 55 km on the ellipsoid, and half a unit in the plane.
  EXPECT_EQ(check(u"[[0, 0], [0.5, 0]]", 4326, u"1000"), kPasses);
  EXPECT_EQ(check(u"[[0, 0], [0.5, 0]]", 27700, u"1000"), kFails);
  // At 60 degrees north 2000 m of the web map are some 1000 m on the ground.
  EXPECT_EQ(check(u"[[0, 8399737.89], [2000, 8399737.89]]", 3857, u"1500"), kFails);
  EXPECT_EQ(check(u"[[0, 8399737.89], [2000, 8399737.89]]", 32633, u"1500"), kPasses);
  // Units other than metres are converted.
  const std::vector<NamedValue> decimetre = {{u"tolerance", u"1"}, {u"unit", u"decimeter"}};
  EXPECT_EQ(Check(qeltVettorDuplicateVertex, u"{paths: [[[0, 0], [0, 0.25]]]}", decimetre),
            kPasses);
  EXPECT_EQ(Check(qeltVettorDuplicateVertex, u"{paths: [[[0, 0], [0, 0.05]]]}", decimetre), kFails);
}

const std::vector<NamedValue> Goal(TextView prefix, TextView goal, TextView limit,
                                   std::vector<NamedValue> more = {}) {
  more.push_back({u"evaluationgoal", goal});
  more.push_back({String(prefix) + u"valuelimit", limit});
  more.push_back({String(prefix) + u"lowerlimit", u"-1"});
  more.push_back({String(prefix) + u"upperlimit", u"-1"});
  return more;
}

TEST_F(CheckScripts, PolygonAreaAndPerimeter) {
  const TextView box = u"{rings: [[[0, 0], [0, 2], [2, 2], [2, 0], [0, 0]]]";
  const auto area = [](TextView goal, TextView limit, TextView geometry) {
    return Goal(
        u"polygonevaluation", goal, limit,
        {{u"polygonevaluationtype", u"evaluatearea"}, {u"polygonevaluationgeometry", geometry}});
  };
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
  const auto moreThan4 = Goal(u"vertexcount", u"is greater than", u"4");
  EXPECT_EQ(Check(qeltVettorVertexCount, u"{rings: [[[0, 0], [0, 2], [2, 2], [2, 0], [0, 0]]]}",
                  moreThan4),
            kPasses);
  EXPECT_EQ(Check(qeltVettorVertexCount,
                  u"{rings: [[[0, 0], [0, 2], [1, 3], [2, 2], [2, 0], [0, 0]]]}", moreThan4),
            kFails);
}

TEST_F(CheckScripts, PolylineLength) {
  const auto longer = [](TextView geometry) {
    return Goal(u"polylineevaluation", u"is greater than", u"4",
                {{u"polylineevaluationgeometry", geometry}});
  };
  EXPECT_EQ(Check(qeltVettorPolylineLength, u"{paths: [[[0, 0], [3, 4]]]}", longer(u"polyline")),
            kFails);
  EXPECT_EQ(Check(qeltVettorPolylineLength, u"{paths: [[[0, 0], [3, 0]], [[0, 1], [3, 1]]]}",
                  longer(u"parts")),
            kPasses);
  EXPECT_EQ(Check(qeltVettorPolylineLength, u"{paths: [[[0, 0], [3, 0]], [[0, 1], [3, 1]]]}",
                  longer(u"polyline")),
            kFails);
  // A thousandth of a degree is about 111 m on the ellipsoid.
  EXPECT_EQ(Check(qeltVettorPolylineLength,
                  u"{paths: [[[0, 0], [0, 0.001]]], spatialReference: {wkid: 4326}}",
                  longer(u"segments")),
            kFails);
  EXPECT_EQ(
      Check(qeltVettorPolylineLength, u"{paths: [[[0, 0], [0, 0.001]]]}", longer(u"segments")),
      kPasses);
}

TEST_F(CheckScripts, Monotonicity) {
  const auto check = [&](TextView zs, std::vector<NamedValue> more) {
    more.push_back({u"monotonicityevaluationtype", u"evaluatez"});
    return Check(qeltVettorMonotonicity, u"{hasZ: true, paths: [" + zs + u"]}", more);
  };
  const std::vector<NamedValue> falling = {{u"monotonicitydirection", u"decreasingvalueaserror"}};
  EXPECT_EQ(check(u"[[0, 0, 9], [1, 0, 5], [2, 0, 1]]", falling), kFails);
  EXPECT_EQ(check(u"[[0, 0, 1], [1, 0, 5], [2, 0, 9]]", falling), kPasses);
  const std::vector<NamedValue> strictly = {{u"monotonicitydirection", u"noneaserror"},
                                            {u"nonmonotonicaserror", u"true"}};
  EXPECT_EQ(check(u"[[0, 0, 1], [1, 0, 7], [2, 0, 5], [3, 0, 9]]", strictly), kFails);
  EXPECT_EQ(check(u"[[0, 0, 1], [1, 0, 5], [2, 0, 9]]", strictly), kPasses);
  EXPECT_EQ(check(u"[[0, 0, 3], [1, 0, 3]]", {{u"levelvaluesaserror", u"true"}}), kFails);
  EXPECT_EQ(Check(qeltVettorMonotonicity, u"{hasZ: true, paths: [[[0, 0, 1], [1, 0, 2]]]}",
                  {{u"monotonicityevaluationtype", u"evaluatenone"}}),
            kFails);
}

TEST_F(CheckScripts, AnUnknownSpatialRelationPassesEveryFeature) {
  EXPECT_EQ(Check(qeltVettorSpatialRelation, u"{paths: [[[0, 0], [1, 1]]]}",
                  {{u"spatialrelation", u"near"}, {u"featurestocompare", u"Others"}}),
            kPasses);
}

}  // namespace
}  // namespace morvath
