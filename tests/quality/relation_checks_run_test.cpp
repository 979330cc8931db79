#include <gtest/gtest.h>

#include <set>
#include <string>

#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/model/rows/feature.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/rules/quality/service_rules.h"
#include "support/quality_checks.h"

namespace morvath {
namespace {

using AttributeRuleUtil::VettorErrorCounts;
using AttributeRuleUtil::VettorRulesByDataset;

/// Parcels in a SQLite workspace, validated as the validation service validates them, with rules
/// that relate the parcels to each other.
class RelationChecksRun : public CheckFixture {
 protected:
  RelationChecksRun() : CheckFixture(qeltGeometryPolygon, u"Parcels") {}

  HRESULT Evaluate() {
    std::vector<IDatasetPtr> datasets{IDatasetPtr(features_)}, staged;
    VettorRulesByDataset rules;
    std::set<String> engineOnly;
    RETURN_IF_FAILED(
        AttributeRuleUtil::CollectDatasetsWithVettorRules(datasets, staged, rules, engineOnly));
    VettorErrorCounts counts;
    std::set<GUID> evaluated;
    int32_t errorCount = 0;
    return AttributeRuleUtil::EvaluateVettorAORulesInService(MakeEnvelope({-1e7, -1e7, 1e7, 1e7}),
                                                             nullptr, staged, rules, engineOnly,
                                                             counts, evaluated, &errorCount);
  }

  /// The open errors as "feature|rule|number" lines, from the table of each error's shape.
  std::string OpenErrors(const char* table = "KIV_ValidationPolygonErrors") const {
    return workspace_.PlainSql(std::string("SELECT FeatureObjectID, RuleID, ErrorNumber FROM ") +
                               table + " WHERE ErrorStatus = 1 ORDER BY RuleID, FeatureObjectID");
  }

  int32_t Rule(TextView name, std::vector<NamedValue> parameters, int32_t number) {
    return AddRule(MakeQualityRule(name, parameters, number, name));
  }

  void Move(int64_t id, const WKSEnvelope& box) {
    IFeaturePtr feature;
    ASSERT_OK(features_->GetFeature(id, &feature));
    ASSERT_OK(feature->putref_Shape(MakeBox(box)));
    ASSERT_OK(feature->Store());
  }
};

TEST_F(RelationChecksRun, FindOnePlantedDefectPerRuleTypeAndPassTheRepairedFeatures) {
  const int64_t original = Plant(MakeBox({0, 0, 10, 10}));
  const int64_t duplicate = Plant(MakeBox({0, 0, 10, 10}));
  const int64_t west = Plant(MakeBox({100, 0, 110, 10}));
  const int64_t east = Plant(MakeBox({110, 0, 120, 10}));
  const int64_t under = Plant(MakeBox({200, 0, 210, 10}));
  const int64_t over = Plant(MakeBox({209.9, 0, 220, 10}));
  Plant(MakeBox({400, 0, 410, 10}));

  const int32_t duplicates = Rule(u"Duplicates",
                                  {{u"VettorRuleType", Variant(u"1")},
                                   {u"featurestocompare", Variant(u"Parcels")},
                                   {u"ignoreattributes", Variant(u"Editor")},
                                   {u"comparefilters", Variant(u"")},
                                   {u"unread", Variant(u"")}},
                                  11);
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
  const int32_t boundaries = Rule(u"Boundaries",
                                  {{u"VettorRuleType", Variant(u"18")},
                                   {u"ignoreattributes", Variant(u"Editor")},
                                   {u"comparefilters", Variant(u"")}},
                                  13);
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
  const std::string expected = row(original, duplicates, 11) + "\n" +
                               row(duplicate, duplicates, 11) + "\n" + row(under, overlapping, 12) +
                               "\n" + row(over, overlapping, 12) + "\n";
  EXPECT_EQ(OpenErrors("KIV_ValidationLineErrors"), row(west, boundaries, 13))
      << "the shared boundary is a line";
  // The strip is charged to whichever of its two parcels the walk of their cluster meets first.
  ASSERT_TRUE(rows == expected + row(under, slivers, 14) ||
              rows == expected + row(over, slivers, 14))
      << rows;

  Move(duplicate, {600, 0, 610, 10});
  Move(east, {130, 0, 140, 10});
  Move(over, {230, 0, 240, 10});
  workspace_.PlainSql("UPDATE Parcels SET VALIDATIONSTATUS = 3");
  ASSERT_OK(Evaluate());
  EXPECT_EQ(OpenErrors(), "");
  EXPECT_EQ(OpenErrors("KIV_ValidationLineErrors"), "");
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Parcels WHERE VALIDATIONSTATUS <> 0"), "0");
}

}  // namespace
}  // namespace morvath
