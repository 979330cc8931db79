/*
 * Runs quality rules that compare features with their neighbours through the service's rule
 * functions and reads the outcome from the error tables of the workspace. Each test plants shapes
 * with known defects, adds the rules, evaluates, and compares the open errors with expected lines.
 * It then repairs the shapes or attributes, sets the status of the rows again by SQL, and
 * evaluates a second time, when no open error and no status bit may remain. Errors go to the table
 * that fits their own shape, so a defect between polygons can appear among the line errors.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/model/rows/feature.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/rules/quality/service_rules.h"
#include "support/quality_checks.h"
#include "support/quality_parameters.h"

namespace morvath {
namespace {

using AttributeRuleUtil::VettorErrorCounts;
using AttributeRuleUtil::VettorRulesByDataset;

/// Parcels in a SQLite workspace, validated as the validation service validates them, with rules
/// that relate the parcels to each other.
class RelationChecksRun : public CheckFixture {
 protected:
  RelationChecksRun() : CheckFixture(qeltGeometryPolygon, u"Parcels") {}

  // Collects the rules first and evaluates them second: the collecting call fills the staged
  // datasets, the rules and the engine-only names that the evaluation takes. With no argument it
  // evaluates the parcels alone, so a test with rules on another class must pass that class
  // itself.
  HRESULT Evaluate(std::vector<IDatasetPtr> datasets = {}) {
    if (datasets.empty()) datasets.push_back(IDatasetPtr(features_));
    std::vector<IDatasetPtr> staged;
    VettorRulesByDataset rules;
    std::set<String> engineOnly;
    RETURN_IF_FAILED(
        AttributeRuleUtil::CollectDatasetsWithVettorRules(datasets, staged, rules, engineOnly));
    VettorErrorCounts counts;
    std::set<GUID> evaluated;
    int32_t errorCount = 0;
    // The envelope reaches far beyond the planted coordinates, so no feature is left out for its
    // position. The counts and the evaluated set are dropped, since the tests judge by the stored
    // rows.
    return AttributeRuleUtil::EvaluateVettorAORulesInService(MakeEnvelope({-1e7, -1e7, 1e7, 1e7}),
                                                             nullptr, staged, rules, engineOnly,
                                                             counts, evaluated, &errorCount);
  }

  /// The open errors as "feature|rule|number" lines, from the table of each error's shape.
  std::string OpenErrors(const char* table = "KIV_ValidationPolygonErrors") const {
    // Sorts by rule before feature, so expected text is grouped by rule, in the order in which the
    // rules were added.
    return workspace_.PlainSql(std::string("SELECT FeatureObjectID, RuleID, ErrorNumber FROM ") +
                               table + " WHERE ErrorStatus = 1 ORDER BY RuleID, FeatureObjectID");
  }

  // Passes the parameters on as they are, so the caller must include VettorRuleType. The name
  // doubles as the error message.
  int32_t Rule(TextView name, std::vector<NamedValue> parameters, int32_t number) {
    return AddRule(MakeQualityRule(name, parameters, number, name));
  }

  // Replaces the whole shape with the given box; it does not shift the old one by an offset.
  void Move(int64_t id, const WKSEnvelope& box) { Reshape(features_, id, MakeBox(box)); }

  // Takes the feature class as an argument so that it serves the roads of the second test as well
  // as the parcels. It must return void for ASSERT_OK, and a failure here does not stop the
  // calling test.
  static void Reshape(IFeatureClass* features, int64_t id, IGeometry* shape) {
    IFeaturePtr feature;
    ASSERT_OK(features->GetFeature(id, &feature));
    ASSERT_OK(feature->putref_Shape(shape));
    ASSERT_OK(feature->Store());
  }
};

// The pairs of parcels stand far apart from each other, so each defect involves just the two
// parcels planted for it.
TEST_F(RelationChecksRun, FindOnePlantedDefectPerRuleTypeAndPassTheRepairedFeatures) {
  const int64_t original = Plant(MakeBox({0, 0, 10, 10}));
  const int64_t duplicate = Plant(MakeBox({0, 0, 10, 10}));
  // West and east share the edge x = 110 from y = 0 to y = 10 and have no area in common.
  const int64_t west = Plant(MakeBox({100, 0, 110, 10}));
  const int64_t east = Plant(MakeBox({110, 0, 120, 10}));
  // These two overlap between x = 209.9 and x = 210, a strip 0.1 wide and 10 high. That strip is
  // the defect of two rules: an overlap, and a sliver.
  const int64_t under = Plant(MakeBox({200, 0, 210, 10}));
  const int64_t over = Plant(MakeBox({209.9, 0, 220, 10}));
  // A parcel that touches no other and must not appear under any rule.
  Plant(MakeBox({400, 0, 410, 10}));

  const int32_t duplicates = Rule(u"Duplicates",
                                  {{u"VettorRuleType", Variant(u"1")},
                                   {u"featurestocompare", Variant(u"Parcels")},
                                   {u"ignoreattributes", Variant(u"Editor")},
                                   {u"comparefilters", Variant(u"")},
                                   {u"unread", Variant(u"")}},
                                  11);
  // The two identical boxes do not count here: shapes overlap only when each also has some area
  // outside the other. West and east share just an edge, so under and over are the one pair left.
  const int32_t overlapping = Rule(u"Overlapping",
                                   {{u"VettorRuleType", Variant(u"3")},
                                    {u"featurestocompare", Variant(u"Parcels")},
                                    {u"spatialrelation", Variant(u"overlaps")},
                                    {u"tolerance", Variant(u"0")},
                                    {u"unit", Variant(u"")},
                                    {u"invertRelation", Variant(u"false")},
                                    {u"attributecomparison", Variant(u"")},
                                    {u"customrelation", Variant(u"")},
                                    {u"comparefilters", Variant(u"")}},
                                   12);
  // The pair is reported once, on west, and as a line, because the error's shape is the shared
  // edge.
  const int32_t boundaries = Rule(u"Boundaries",
                                  {{u"VettorRuleType", Variant(u"18")},
                                   {u"ignoreattributes", Variant(u"Editor")},
                                   {u"comparefilters", Variant(u"")}},
                                  13);
  // A maxpolygonarea of 0 does not keep the strip from being reported, although the strip has an
  // area of 1.
  const int32_t slivers = Rule(u"Slivers",
                               {{u"VettorRuleType", Variant(u"25")},
                                {u"thinnessratio", Variant(u"0.1")},
                                {u"maxpolygonarea", Variant(u"0")},
                                {u"areaunit", Variant(u"square-meters")},
                                {u"featurestocompare", Variant(u"Parcels")},
                                {u"comparefilters", Variant(u"")},
                                {u"unread", Variant(u"")}},
                               14);
  ASSERT_OK(Evaluate());

  const std::string rows = OpenErrors();
  const auto row = [](int64_t feature, int32_t rule, int number) {
    return std::to_string(feature) + "|" + std::to_string(rule) + "|" + std::to_string(number);
  };
  // The text ends in a line break so that the sliver row can be appended. That row comes last
  // because its rule was added last and the query sorts by rule.
  const std::string expected = row(original, duplicates, 11) + "\n" +
                               row(duplicate, duplicates, 11) + "\n" + row(under, overlapping, 12) +
                               "\n" + row(over, overlapping, 12) + "\n";
  EXPECT_EQ(OpenErrors("KIV_ValidationLineErrors"), row(west, boundaries, 13))
      << "the shared boundary is a line";
  // The strip is charged to whichever of its two parcels the walk of their cluster meets first.
  ASSERT_TRUE(rows == expected + row(under, slivers, 14) ||
              rows == expected + row(over, slivers, 14))
      << rows;

  // Moving one parcel of each pair repairs both. East now starts at 130, clear of west's edge at
  // 110, and over starts at 230, clear of under's edge at 210.
  Move(duplicate, {600, 0, 610, 10});
  Move(east, {130, 0, 140, 10});
  Move(over, {230, 0, 240, 10});
  // Original, west and under were not edited but hold open errors, so the status is set for the
  // whole table and not just for the moved rows.
  workspace_.PlainSql("UPDATE Parcels SET VALIDATIONSTATUS = 3");
  ASSERT_OK(Evaluate());
  EXPECT_EQ(OpenErrors(), "");
  EXPECT_EQ(OpenErrors("KIV_ValidationLineErrors"), "");
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Parcels WHERE VALIDATIONSTATUS <> 0"), "0");
}

// Rules on two classes are evaluated together: four on roads, some of them compared with parcels,
// and one on the parcels themselves. Each planted road breaks one rule, and the expected text has
// one line per road rule.
TEST_F(RelationChecksRun, FindTheDefectsOfLinesAndThinGapsAndPassTheRepairedFeatures) {
  IFeatureClassPtr roads;
  ASSERT_OK(workspace_.Features()->CreateFeatureClass(
      u"Roads",
      MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
                  MakeField(u"Editor", qeltFieldTypeString, {.length = 255}),
                  MakeField(u"Kind", qeltFieldTypeString, {.length = 20}),
                  MakeGeometryField(u"Shape", qeltGeometryPolyline, MakeSpatialReference(3857))}),
      nullptr, nullptr, qeltFTSimple, u"Shape", {}, &roads));
  ASSERT_OK(IClassSchemaEdit4Ptr(roads)->put_EditorFieldName(u"Editor"));
  // Every road starts with Kind a, so two roads that meet do not differ in that attribute, which
  // is what makes the node between west and east unnecessary.
  const auto road = [&](const Points& points) {
    return InsertRow(ITablePtr(roads), {{u"Shape", Variant(IGeometryPtr(MakeLine(points)))},
                                        {u"Kind", Variant(u"a")}});
  };
  // The type serves as error number too, so a number in the expected lines, such as 26, names the
  // rule type directly.
  const auto roadRule = [&](int32_t type, std::vector<NamedValue> parameters) {
    const String name = Format(u"Rule%d", type);
    int32_t id = -1;
    EXPECT_OK(IAttributeRulesPtr(roads)->AddAttributeRule(
        MakeQualityRule(name, QualityParameters(type, parameters), type, name), &id));
    return id;
  };

  // Two roads that meet only each other, end to end: an unnecessary node.
  const int64_t west = road({{0, 0}, {10, 0}});
  const int64_t east = road({{10, 0}, {20, 0}});
  // A road that crosses a parcel, and a stub that ends half a metre short of it: a dangle.
  road({{100, 0}, {120, 0}});
  // Its lower end lies 0.5 above the road along y = 0, and its upper end at (110, 10) touches the
  // parcel that starts at y = 10.
  const int64_t stub = road({{110, 0.5}, {110, 10}});
  // A road through two parcels, four points where it meets them: too many.
  const int64_t through = road({{200, 50}, {450, 50}});
  // A road that meets nothing.
  const int64_t alone = road({{600, 600}, {610, 600}});
  Plant(MakeBox({115, -5, 125, 5}));
  Plant(MakeBox({105, 10, 115, 20}));
  Plant(MakeBox({250, 0, 300, 100}));
  Plant(MakeBox({350, 0, 400, 100}));
  // Four parcels round a gap half a metre wide.
  const int64_t left = Plant(MakeBox({0, 200, 100, 300}));
  // The gap runs from x = 100 to 100.5 and from y = 200 to 300. The top and bottom parcels span
  // its full width and close it, so it is a hole between parcels and not open space.
  const int64_t right = Plant(MakeBox({100.5, 200, 200, 300}));
  const int64_t top = Plant(MakeBox({0, 300, 200, 350}));
  const int64_t bottom = Plant(MakeBox({0, 150, 200, 200}));

  const int32_t nodes = roadRule(19, {{u"ignoreattributes", Variant(u"Editor")}});
  // With a tolerance of 1 m, the stub's end at 0.5 m from the road is near without being
  // connected, and that is what the rule reports.
  const int32_t dangles = roadRule(26, {{u"featurestocompare", Variant(u"Roads")},
                                        {u"tolerance", Variant(u"1")},
                                        {u"unit", Variant(u"meter")}});
  const int32_t disjoint = roadRule(27, {{u"featurestocompare", Variant(u"Parcels")}});
  // The count must exceed 2 to be an error: four points are reported, while exactly two pass, as
  // the repair below relies on.
  const int32_t counted = roadRule(28, {{u"featurestocompare", Variant(u"Parcels")},
                                        {u"evaluationgoal", Variant(u"is greater than")},
                                        {u"intersectioncountvaluelimit", Variant(u"2")},
                                        {u"intersectioncountupperlimit", Variant(u"0")},
                                        {u"intersectioncountlowerlimit", Variant(u"0")}});
  const int32_t gaps =
      AddRule(MakeQualityRule(u"Gaps",
                              QualityParameters(29, {{u"thinnessratio", Variant(u"0.1")},
                                                     {u"maxpolygonarea", Variant(u"0")},
                                                     {u"areaunit", Variant(u"square-meters")},
                                                     {u"featurestocompare", Variant(u"Parcels")}}),
                              29, u"Gaps"));
  // Both classes have rules of their own, so both are passed; the default of Evaluate would cover
  // the parcels alone.
  const std::vector<IDatasetPtr> datasets{IDatasetPtr(features_), IDatasetPtr(roads)};
  ASSERT_OK(Evaluate(datasets));

  const auto row = [](int64_t feature, int32_t rule, int number) {
    return std::to_string(feature) + "|" + std::to_string(rule) + "|" + std::to_string(number);
  };
  EXPECT_EQ(OpenErrors("KIV_ValidationLineErrors"),
            row(west, nodes, 19) + "\n" + row(stub, dangles, 26) + "\n" + row(alone, disjoint, 27) +
                "\n" + row(through, counted, 28))
      << "the east road passes the rule of nodes: the node is reported once";
  EXPECT_EQ(OpenErrors(), row(left, gaps, 29) + "\n" + row(right, gaps, 29) + "\n" +
                              row(top, gaps, 29) + "\n" + row(bottom, gaps, 29))
      << "the gap is charged to each parcel that touches it";

  // The node is repaired through an attribute, not a shape: with Kind b on one side and a on the
  // other, the point at (10, 0) separates two different roads.
  IFeaturePtr repaired;
  ASSERT_OK(roads->GetFeature(east, &repaired));
  int32_t kind = -1;
  ASSERT_OK(ITablePtr(roads)->FindField(u"Kind", &kind));
  ASSERT_OK(repaired->put_Value(kind, Variant(u"b")));
  ASSERT_OK(repaired->Store());
  // The stub passes by ending further away, not by joining: its end is now 5 m from the road,
  // beyond the tolerance of 1.
  Reshape(roads, stub, MakeLine({{110, 5}, {110, 10}}));
  // Ending at x = 320, the road meets edges at 250 and 300 only. That makes two points, which is
  // not greater than the limit of 2.
  Reshape(roads, through, MakeLine({{200, 50}, {320, 50}}));
  // The line at x = 395 enters the parcel that spans 350 to 400 at y = 0, so it is no longer apart
  // from the parcels.
  Reshape(roads, alone, MakeLine({{395, -10}, {395, 10}}));
  // Starting at x = 100, the right parcel now shares an edge with the left one, and the gap is
  // gone for all four parcels around it.
  Move(right, {100, 200, 200, 300});
  // West, left, top and bottom have open errors but were not edited, so both tables are marked in
  // full before the second evaluation.
  workspace_.PlainSql("UPDATE Roads SET VALIDATIONSTATUS = 3");
  workspace_.PlainSql("UPDATE Parcels SET VALIDATIONSTATUS = 3");
  ASSERT_OK(Evaluate(datasets));
  EXPECT_EQ(OpenErrors("KIV_ValidationLineErrors"), "");
  EXPECT_EQ(OpenErrors(), "");
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Roads WHERE VALIDATIONSTATUS <> 0"), "0");
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Parcels WHERE VALIDATIONSTATUS <> 0"), "0");
}

}  // namespace
}  // namespace morvath
