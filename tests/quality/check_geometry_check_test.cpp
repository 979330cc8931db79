#include <gtest/gtest.h>

#include "morvath/model/geometry/curve.h"
#include "morvath/model/geometry/geometry_operators.h"
#include "morvath/platform/frondel/shapes/shape_buffer.h"
#include "morvath/quality/checks/check_geometry_check.h"
#include "support/quality_checks.h"

namespace morvath {
namespace {

std::vector<NamedValue> GeometryRule() {
  return {{u"VettorRuleType", Variant(u"6")}, {u"unused", Variant(u"x")}};
}

std::vector<NamedValue> GeometryMember(TextView composite) {
  auto parameters = GeometryRule();
  parameters.push_back({u"iscompositerule", Variant(u"true")});
  parameters.push_back({u"compositeruleid", Variant(u"-1")});
  parameters.push_back({u"compositerulename", Variant(composite)});
  return parameters;
}

TEST(CheckGeometry, GivesTheTextOfEachSimplicityReasonThatHasOne) {
  const struct {
    int32_t code;
    const char16_t* text;
  } cases[] = {{1, u"contains discontinuous parts"},
               {2, u""},
               {3, u"empty z-values"},
               {4, u"short segment"},
               {5, u"contains discontinuous parts"},
               {6, u"self-intersecting"},
               {7, u"self-intersecting"},
               {8, u"incorrect segment orientation"},
               {9, u""},
               {10, u""},
               {11, u"unclosed polygon"},
               {12, u""}};
  for (const auto& [code, text] : cases) {
    EXPECT_EQ(VettorCheckGeometryCheck::ReasonText(code), text) << code;
  }
}

VettorFeature Staged(qeltGeometryType type, const Frondel::Geometry* shape) {
  return VettorFeature(1, 1, GUID{1}, type,
                       shape ? std::make_unique<Frondel::Byte_buffer>(
                                   Frondel::Operator_export_to_qelt_shape::local()->execute(*shape))
                             : nullptr,
                       VettorEnvelope());
}

TEST(CheckGeometry, FindsWhatIsWrongWithAFeaturesShape) {
  Frondel::Polygon empty;
  Frondel::Polygon bowTie;
  bowTie.start_path(0, 0);
  for (const auto& [x, y] : {std::pair{10, 10}, {10, 0}, {0, 10}, {0, 0}}) bowTie.line_to(x, y);
  Frondel::Polyline crossing;  // a line may cross itself
  crossing.start_path(0, 0);
  for (const auto& [x, y] : {std::pair{10, 10}, {10, 0}, {0, 10}}) crossing.line_to(x, y);
  struct {
    VettorFeature feature;
    HRESULT result;
    const char16_t* message;
    bool shape;
  } cases[] = {
      {Staged(qeltGeometryNull, nullptr), S_OK,
       u"Feature geometry has nothing in the SHAPE field (Shape = null)", false},
      {Staged(qeltGeometryPolygon, &empty), S_OK, u"Feature geometry is empty", false},
      {Staged(qeltGeometryPolygon, &bowTie), S_OK,
       u"Feature geometry is not simple (self-intersecting)", true},
      {Staged(qeltGeometryPolyline, &crossing), S_OK, u"", true},
      {Staged(qeltGeometryPolyline, nullptr), E_FAIL, u"", false},  // no shape's bytes
  };
  const VettorCheckGeometryCheck check;
  for (auto& [feature, result, message, shape] : cases) {
    String found;
    IGeometryPtr geometry;
    EXPECT_EQ(check.CheckFeature(feature, found, geometry), result) << ToUtf8(message);
    EXPECT_EQ(found, message);
    if (SUCCEEDED(result)) {
      EXPECT_EQ(geometry != nullptr, shape) << ToUtf8(message);
    }
  }
}

class GeometryRuns : public CheckFixture {
 protected:
  GeometryRuns() : CheckFixture(qeltGeometryPolygon, u"Parcels") {}

  std::map<int64_t, const VettorCheckError*> FirstErrors() {
    std::map<int64_t, const VettorCheckError*> found;
    for (const auto& [id, entry] : ByObjectId(errors_)) found[id] = &entry->errors.at(0);
    return found;
  }
};

TEST_F(GeometryRuns, ReportEachFindingWithTheChecksOwnMessage) {
  const int64_t square = Plant(MakeBox({0, 0, 10, 10}));
  const int64_t holed = Plant(
      MakePolygonOfRings({{{0, 0}, {0, 9}, {9, 9}, {9, 0}}, {{3, 3}, {6, 3}, {6, 6}, {3, 6}}}));
  // A bow tie, whose rings the kernel can't orient without untangling them.
  const int64_t bowTie = Plant(MakePolygon({{0, 0}, {10, 10}, {10, 0}, {0, 10}}));
  const int64_t none = InsertRow(ITablePtr(features_), {});
  const auto first = MakeQualityRule(u"First", GeometryRule(), 5, u"Rule's own");
  const auto second = MakeQualityRule(u"Second", GeometryRule(), 6, u"Other");
  AddRule(first);
  AddRule(second);
  Stage();
  VettorCheckGeometryCheck check;
  LoggedMessages log;
  Run(check, {first, second});

  const auto passed = ByObjectId(passed_);
  EXPECT_EQ(passed.size(), 2u);
  EXPECT_TRUE(passed.contains(square));
  EXPECT_TRUE(passed.contains(holed));
  const auto errors = ByObjectId(errors_);
  ASSERT_EQ(errors.size(), 2u);

  const auto& crossed = errors.at(bowTie)->errors;
  ASSERT_EQ(crossed.size(), 2u) << "once for each rule";
  EXPECT_EQ(crossed[0].message, u"Feature geometry is not simple (self-intersecting)");
  EXPECT_EQ(crossed[0].errorNumber, 5);
  EXPECT_EQ(crossed[1].errorNumber, 6);
  EXPECT_EQ(crossed[1].message, crossed[0].message);
  EXPECT_EQ(crossed[1].geometry.Get(), crossed[0].geometry.Get()) << "one shape for both";
  ASSERT_TRUE(crossed[0].geometry);
  VARIANT_BOOL simple = VARIANT_FALSE;
  ASSERT_OK(ITopologicalOperatorPtr(crossed[0].geometry)->get_IsSimple(&simple));
  EXPECT_TRUE(simple) << "the error shape is the geometry simplified";
  double area = 0;
  ASSERT_OK(IAreaPtr(crossed[0].geometry)->get_Area(&area));
  EXPECT_NEAR(area, 50, 1e-6) << "the two triangles of the bow tie";
  ISpatialReferencePtr reference;
  ASSERT_OK(crossed[0].geometry->get_SpatialReference(&reference));
  EXPECT_TRUE(reference);

  const auto& missing = errors.at(none)->errors;
  ASSERT_EQ(missing.size(), 2u);
  EXPECT_EQ(missing[0].message, u"Feature geometry has nothing in the SHAPE field (Shape = null)");
  EXPECT_FALSE(missing[0].geometry);
  EXPECT_TRUE(log.Has(u"Geometry Checks Executed"));
}

TEST_F(GeometryRuns, RecordTheFindingsShapeForACompositeMember) {
  const int64_t bowTie = Plant(MakePolygon({{0, 0}, {10, 10}, {10, 0}, {0, 10}}));
  const int64_t none = InsertRow(ITablePtr(features_), {});
  const auto member = MakeQualityRule(u"Member", GeometryMember(u"Both"), 9, u"Member's");
  AddRule(member);
  Stage();
  VettorCheckGeometryCheck check;
  Run(check, {member});
  EXPECT_TRUE(ByObjectId(errors_).empty());
  const auto composites = ByObjectId(composites_);
  ASSERT_EQ(composites.size(), 2u);
  EXPECT_EQ(composites.at(bowTie)->failures.at(0).errorMessage, u"Member's");
  ASSERT_TRUE(composites.at(bowTie)->geometry);
  double area = 0;
  ASSERT_OK(IAreaPtr(composites.at(bowTie)->geometry)->get_Area(&area));
  EXPECT_NEAR(area, 50, 1e-6) << "the finding's shape, not the feature's";
  EXPECT_FALSE(composites.at(none)->geometry);
}

}  // namespace
}  // namespace morvath
