#include "morvath/rules/quality/check_scripts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/services.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/geometry_operators.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/queries/spatial_filter.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/scripting/script_engine.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/services/service_locator.h"
#include "support/mock_workspace.h"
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

    return RunCheck(type, {{u"$feature", feature}, {u"$ruleparameters", ParametersOf(parameters)}});
  }

  static IPropertySetPtr ParametersOf(const std::vector<NamedValue>& parameters) {
    const IPropertySetPtr set = MakePropertySet();
    for (const auto& [name, value] : parameters) set->SetProperty(name, value);
    return set;
  }

  /// Runs the constraint script of `type` with each object bound to its variable.
  Variant RunCheck(qeltVettorRuleType type,
                   const std::vector<std::pair<TextView, IUnknownPtr>>& bindings) {
    BString script;
    EXPECT_EQ(GetVettorTamzoScriptExpression(type, qeltARTConstraint, &script), S_OK);
    EXPECT_EQ(engine_->LoadScript(script.View()), S_OK) << ToUtf8(Error());
    for (const auto& [name, object] : bindings) {
      IUnknownPtr value;
      EXPECT_EQ(engine_->CreateValue(object, &value), S_OK) << ToUtf8(name);
      EXPECT_EQ(engine_->SetVariable(name, value), S_OK);
    }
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

/// A feature class in memory whose search relates the filter's geometry to each shape by brute
/// force, for the scripts that read the other features of their class: the storage module does not
/// keep feature classes yet.
class SearchedFeatures final : public StubClass {
 public:
  using StubClass::StubClass;

  void Add(int64_t oid, IGeometry* shape, TextView kind) {
    Fetch(oid);
    stored[oid][1] = Variant(shape);
    stored[oid][2] = Variant(kind);
  }

  HRESULT SearchBasic(IQueryFilter* filter, VARIANT_BOOL, ICursor** cursor) override {
    std::vector<IRowPtr> rows;
    for (const auto& [oid, values] : stored) {
      if (Matches(filter, values[1])) rows.push_back(Fetch(oid));
    }
    return Answer(cursor, ICursorPtr(MakeObject<ListCursor>(std::move(rows))));
  }

  HRESULT RowCountBasic(IQueryFilter* filter, int64_t* count) override {
    *count = std::ranges::count_if(stored,
                                   [&](const auto& row) { return Matches(filter, row.second[1]); });
    return S_OK;
  }

 private:
  static bool Matches(IQueryFilter* filter, const Variant& shape) {
    const ISpatialFilterPtr spatial(filter);
    if (!spatial) return true;
    IGeometryPtr query;
    qeltSpatialRelEnum relation = qeltSpatialRelUndefined;
    BString pattern;
    spatial->get_Geometry(&query);
    spatial->get_SpatialRel(&relation);
    spatial->get_SpatialRelDescription(&pattern);
    const IRelationalOperatorPtr relate(query);
    const IGeometryPtr other = ObjectOf<IGeometry>(shape);
    VARIANT_BOOL holds = VARIANT_FALSE;
    switch (relation) {
      case qeltSpatialRelIntersects:
        relate->Disjoint(other, &holds);
        return holds == VARIANT_FALSE;
      case qeltSpatialRelTouches:
        relate->Touches(other, &holds);
        break;
      case qeltSpatialRelRelation:
        relate->Relation(other, pattern.View(), &holds);
        break;
      default:
        ADD_FAILURE() << "relation " << relation;
    }
    return holds != VARIANT_FALSE;
  }
};

class NeighbourScripts : public CheckScripts {
 protected:
  /// Whether the feature of `oid` passes the check of `type` among the features of the class.
  Variant CheckAmong(qeltVettorRuleType type, int64_t oid) {
    return RunCheck(type, {{u"$feature", features_->Fetch(oid)},
                           {u"$featureSet", IUnknownPtr(static_cast<ITable*>(features_.Get()))},
                           {u"$ruleparameters",
                            MakePropertySet({{u"ignoreSystemAttributes", u"objectid, shape"}})}});
  }

  ComPtr<SearchedFeatures> MakeClass(qeltGeometryType type) {
    return MakeObject<SearchedFeatures>(
        MakeFields({MakeOIDField(u"OBJECTID"), MakeGeometryField(u"Shape", type, nullptr),
                    MakeField(u"Kind", qeltFieldTypeString)}));
  }

  ComPtr<SearchedFeatures> features_;
};

TEST_F(NeighbourScripts, AdjacentPolygonsWithEqualValuesFail) {
  features_ = MakeClass(qeltGeometryPolygon);
  const auto box = [&](int32_t x) {
    const String left = FromUtf8(std::to_string(x));
    const String right = FromUtf8(std::to_string(x + 1));
    return Shape(u"{rings: [[[" + left + u", 0], [" + left + u", 1], [" + right + u", 1], [" +
                 right + u", 0], [" + left + u", 0]]]}");
  };
  features_->Add(1, box(0), u"field");
  features_->Add(2, box(1), u"field");
  features_->Add(3, box(2), u"wood");
  features_->Add(4, box(5), u"wood");
  EXPECT_EQ(CheckAmong(qeltVettorUnnecessaryPolygonBoundary, 1), kFails);   // 2 is a field too
  EXPECT_EQ(CheckAmong(qeltVettorUnnecessaryPolygonBoundary, 3), kPasses);  // 2 is no wood
  EXPECT_EQ(CheckAmong(qeltVettorUnnecessaryPolygonBoundary, 4), kPasses);  // alone
}

TEST_F(NeighbourScripts, ALineTouchingOneLikeLineFails) {
  features_ = MakeClass(qeltGeometryPolyline);
  features_->Add(1, Shape(u"{paths: [[[0, 0], [1, 0]]]}"), u"road");
  features_->Add(2, Shape(u"{paths: [[[1, 0], [2, 0]]]}"), u"road");
  features_->Add(3, Shape(u"{paths: [[[2, 0], [3, 0]]]}"), u"path");
  features_->Add(4, Shape(u"{paths: [[[2, 0], [2, 5]]]}"), u"road");
  EXPECT_EQ(CheckAmong(qeltVettorUnnecessaryNode, 1), kFails);   // touches 2 alone, a road too
  EXPECT_EQ(CheckAmong(qeltVettorUnnecessaryNode, 2), kPasses);  // touches three
  EXPECT_EQ(CheckAmong(qeltVettorUnnecessaryNode, 3), kPasses);  // touches 2 and 4
}

TEST_F(NeighbourScripts, ASpatialRelationCountsTheFeaturesOfTheOtherClass) {
  features_ = MakeClass(qeltGeometryPolygon);
  features_->Add(1, Shape(u"{rings: [[[0, 0], [0, 2], [2, 2], [2, 0], [0, 0]]]}"), u"lot");
  const auto wells = MakeClass(qeltGeometryPoint);
  wells->Add(1, Shape(u"{x: 9, y: 9}"), u"well");
  wells->Add(2, Shape(u"{x: 2.5, y: 1}"), u"well");
  const auto workspace = MakeObject<testing::NiceMock<MockWorkspace>>();
  ON_CALL(*workspace, OpenTable(testing::_, testing::_))
      .WillByDefault([&](TextView name, ITable** table) {
        return name == u"Wells" ? Answer(table, ITablePtr(static_cast<ITable*>(wells.Get())))
                                : E_FAIL;
      });

  const auto check = [&](std::vector<NamedValue> parameters) {
    parameters.push_back({u"featurestocompare", u"Wells"});
    return RunCheck(qeltVettorSpatialRelation,
                    {{u"$feature", features_->Fetch(1)},
                     {u"$datastore", IUnknownPtr(static_cast<IWorkspace*>(workspace.Get()))},
                     {u"$ruleparameters", ParametersOf(parameters)}});
  };
  // No well lies on the lot; one is half a unit away.
  EXPECT_EQ(check({{u"spatialrelation", u"intersects"}, {u"tolerance", u"-1"}, {u"unit", u""}}),
            kPasses);
  EXPECT_EQ(check({{u"spatialrelation", u"intersects"},
                   {u"tolerance", u"-1"},
                   {u"unit", u""},
                   {u"invertrelation", u"true"}}),
            kFails);
  EXPECT_EQ(check({{u"spatialrelation", u"intersects"}, {u"tolerance", u"1"}, {u"unit", u"meter"}}),
            kFails);
}

}  // namespace
}  // namespace morvath
