/*
 * Exercises the helpers that quality checks use to read their settings: the parameters of a rule,
 * the members of composite rules, unit names and conversions, the choice of rules to run on a
 * table, and the logging of elapsed time. Rule builds the attribute rule that the parameter and
 * selection tests share, and Cutbacks supplies a parameter set for it. The unit tests first pin
 * names and codes to factors and then use those units to convert lengths and areas into the units
 * of a spatial reference. Failures are reported in different ways, by HRESULT, null unit, -1,
 * empty value or exception, and the tests fix which function uses which.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/platform/services/event_log.h"
#include "morvath/quality/utilities/check_logging.h"
#include "morvath/quality/utilities/composite_rules.h"
#include "morvath/quality/utilities/rule_parameters.h"
#include "morvath/quality/utilities/units.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using namespace VettorUtilities;
namespace F = Frondel;

// Callers vary the name, category and parameters; everything else is the same for all rules, so a
// difference in outcome comes from those three. Without parameters the rule gets a null property
// set.
IGPAttributeRulePtr Rule(TextView name, int32_t category, IPropertySet* parameters = nullptr) {
  const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
  rule->put_Name(name);
  rule->put_Type(qeltARTValidation);
  rule->put_Batch(VARIANT_TRUE);
  rule->put_Category(category);
  rule->put_ScriptExpression(u"return true");
  rule->put_ErrorNumber(9);
  rule->put_ErrorMessage(u"Bad");
  rule->put_Severity(2);
  rule->putref_CheckParameters(parameters);
  return rule;
}

TEST(RuleParameters, ReadAsTextOrRefusedWhenMissing) {
  // Four stored forms are covered: text, a number, empty text and null. The first two can be read
  // as text, the number 3 as "3"; the other two count as missing although the names are in the
  // set.
  const auto rule = Rule(u"R", 9,
                         MakePropertySet({{u"tolerance", Variant(u"0.5")},
                                          {u"count", Variant(3)},
                                          {u"empty", Variant(u"")},
                                          {u"none", Variant::Null()}}));
  BString text;
  EXPECT_OK(GetRuleParameterText(rule, u"tolerance", &text));
  EXPECT_EQ(text.View(), u"0.5");
  EXPECT_OK(GetRuleParameterText(rule, u"count", &text));
  EXPECT_EQ(text.View(), u"3");
  for (const TextView name : {u"empty", u"none"}) {
    EXPECT_EQ(GetRuleParameterText(rule, name, &text), kErrorPropertyNotFound) << ToUtf8(name);
    // The variable still held "3" from the read of count, so this also shows that a refused read
    // clears its output instead of leaving the previous value there.
    EXPECT_TRUE(text.empty());
  }
  EXPECT_TRUE(FAILED(GetRuleParameterText(rule, u"absent", &text))) << "the set refuses it";
  EXPECT_TRUE(text.empty());
  // This variant of the getter keeps the stored type and has no error code: a missing name and a
  // null rule both come back as VT_EMPTY, so the caller has to test the type.
  EXPECT_EQ(GetRuleParameter(rule, u"count").AsInt32(), 3);
  EXPECT_EQ(GetRuleParameter(rule, u"absent").vt, VT_EMPTY);
  EXPECT_EQ(GetRuleParameter(nullptr, u"count").vt, VT_EMPTY);
  EXPECT_EQ(StringToGuid(u"{00A5CB41-52DA-11D0-A8F2-00608C85EDE5}"),
            "{00A5CB41-52DA-11D0-A8F2-00608C85EDE5}"_guid);
  // Text that is no GUID gives the zero GUID and no error, which a caller can detect just by
  // comparing with GUID{}.
  EXPECT_EQ(StringToGuid(u"nonsense"), GUID{});
}

TEST(RuleParameters, CompositeMembersTellTheirRule) {
  // Both members may be stored as text: "1" counts as true and "7" is converted to the number 7.
  EXPECT_EQ(GetCompositeRuleID(MakePropertySet(
                {{kIsCompositeRule, Variant(u"1")}, {kCompositeRuleId, Variant(u"7")}})),
            7);
  // The flag decides before the id is used: with a false flag the result is -1, although an id of
  // 7 is there.
  EXPECT_EQ(GetCompositeRuleID(MakePropertySet(
                {{kIsCompositeRule, Variant(false)}, {kCompositeRuleId, Variant(7)}})),
            -1);
  EXPECT_FALSE(IsCompositeRule(MakePropertySet({{kIsCompositeRule, Variant(u"0")}})));
  // A name stored as a number is not converted to "3" but treated as no name, unlike the id above,
  // which may be text or a number.
  EXPECT_EQ(GetCompositeRuleName(MakePropertySet({{kCompositeRuleName, Variant(3)}})), u"");
}

TEST(Units, NamesGiveTheUnitsOfTheirPublishedFactors) {
  // Several spellings may lead to one code, as "us ft" and "foot_us" do. A point is 1/72 inch,
  // hence 0.0254 / 72. The US foot, 1200 / 3937 = 0.3048006..., differs from 0.3048 by about two
  // parts in a million, so the tolerance must be much finer than that.
  const struct {
    const char16_t* name;
    int32_t code;
    double meters;
  } linear[] = {
      {u"inches", 109008, 0.0254},
      {u"points", 109016, 0.0254 / 72},
      {u"feet", 9002, 0.3048},
      {u"us ft", 9003, 1200.0 / 3937},
      {u"foot_us", 9003, 1200.0 / 3937},
      {u"yards", 9096, 0.9144},
      {u"miles", 9093, 1609.344},
      {u"nautical_miles", 9030, 1852},
      {u"millimeters", 1025, 0.001},
      {u"centimeters", 1033, 0.01},
      {u"meter", 9001, 1},
      {u"kilometers", 9036, 1000},
      {u"decimeter", 109005, 0.1},
  };
  const auto meter = F::Unit::create(F::Unit::kMeter);
  for (const auto& [name, code, meters] : linear) {
    const auto unit = GetLinearUnit(name);
    ASSERT_TRUE(unit) << ToUtf8(name);
    EXPECT_EQ(unit->get_code(), code);
    // The tolerance is relative, so a point of about 0.00035 m is held to the same precision as a
    // nautical mile of 1852 m.
    EXPECT_NEAR(F::Unit::convert_units(1, *unit, *meter), meters, meters * 1e-12) << ToUtf8(name);
  }
  // The lookup takes an angular name as well, so a unit that comes back isn't proof of a length.
  // Names are case-sensitive here: "meter" is found and "Meter" gives null.
  EXPECT_EQ(GetLinearUnit(u"degrees")->get_code(), 9102);
  EXPECT_FALSE(GetLinearUnit(u"Meter"));

  // The area lookup gives plain length names their squared meaning: "feet" is 0.3048 * 0.3048 =
  // 0.09290304 square metres, and "kilometer" is 1e6.
  const struct {
    const char16_t* name;
    int32_t code;
    double squareMeters;
  } areas[] = {
      {u"ha", 109401, 1e4},
      {u"acre", 109402, 4046.8564224},
      {u"feet", 109405, 0.09290304},
      {u"square-feet-us", 109406, (1200.0 / 3937) * (1200.0 / 3937)},
      {u"squaremiles", 109439, 2589988.110336},
      {u"kilometer", 109414, 1e6},
  };
  const auto squareMeter = F::Unit::create(109404);
  for (const auto& [name, code, squareMeters] : areas) {
    const auto unit = GetAreaUnit(name);
    ASSERT_TRUE(unit) << ToUtf8(name);
    EXPECT_EQ(unit->get_code(), code);
    EXPECT_NEAR(F::Unit::convert_units(1, *unit, *squareMeter), squareMeters, squareMeters * 1e-12);
  }
  // A name that the linear lookup could well accept may have no area unit; the result is then null
  // and must be tested before use.
  EXPECT_FALSE(GetAreaUnit(u"inch"));
}

TEST(Units, EveryCodeHasItsPublishedFactor) {
  // The kind decides what the factor measures. The angular ones derive from the degree, pi / 180:
  // a sixtieth of it is pi / 10800, a sixtieth of that pi / 648000.
  const struct {
    int32_t code;
    F::Unit::Kind kind;
    double factor;  // metres, radians or square metres, as EPSG and the kernel's own table give it
  } units[] = {
      {9001, F::Unit::Kind::linear, 1},
      {9002, F::Unit::Kind::linear, 0.3048},
      {9003, F::Unit::Kind::linear, 1200.0 / 3937},
      {9005, F::Unit::Kind::linear, 0.3047972654},
      {9014, F::Unit::Kind::linear, 1.8288},
      {9030, F::Unit::Kind::linear, 1852},
      {9036, F::Unit::Kind::linear, 1000},
      {9037, F::Unit::Kind::linear, 0.9143917962},
      {9093, F::Unit::Kind::linear, 1609.344},
      {9096, F::Unit::Kind::linear, 0.9144},
      {9097, F::Unit::Kind::linear, 20.1168},
      {9098, F::Unit::Kind::linear, 0.201168},
      {1025, F::Unit::Kind::linear, 0.001},
      {1033, F::Unit::Kind::linear, 0.01},
      {109005, F::Unit::Kind::linear, 0.1},
      {109006, F::Unit::Kind::linear, 0.01},
      {109007, F::Unit::Kind::linear, 0.001},
      {109008, F::Unit::Kind::linear, 0.0254},
      {109016, F::Unit::Kind::linear, 0.0254 / 72},
      {9101, F::Unit::Kind::angular, 1},
      {9102, F::Unit::Kind::angular, std::numbers::pi / 180},
      {9103, F::Unit::Kind::angular, std::numbers::pi / 10800},
      {9104, F::Unit::Kind::angular, std::numbers::pi / 648000},
      {9105, F::Unit::Kind::angular, std::numbers::pi / 200},
      {109401, F::Unit::Kind::area, 1e4},
      {109402, F::Unit::Kind::area, 4046.8564224},
      {109404, F::Unit::Kind::area, 1},
      {109405, F::Unit::Kind::area, 0.09290304},
      {109414, F::Unit::Kind::area, 1e6},
      {109439, F::Unit::Kind::area, 2589988.110336},
      {109442, F::Unit::Kind::area, 0.83612736},
  };
  const auto metre = F::Unit::create(9001);
  for (const auto& [code, kind, factor] : units) {
    const auto unit = F::Unit::create(code);
    EXPECT_EQ(unit->get_kind(), kind) << code;
    EXPECT_NEAR(unit->get_factor(), factor, factor * 1e-12) << code;
    if (kind == F::Unit::Kind::linear) {
      EXPECT_NEAR(F::Unit::convert_units(2, *unit, *metre), 2 * factor, factor * 1e-12) << code;
      // An area unit made from a linear one has the square of its factor: for 9002 that is 0.3048
      // * 0.3048 = 0.09290304, the factor listed for 109405.
      const auto area = F::Area_unit::create_from_linear_unit(*unit);
      EXPECT_NEAR(area->get_factor(), factor * factor, factor * factor * 1e-12) << code;
    }
  }
  EXPECT_THROW(F::Unit::create(4326), std::exception) << "a coordinate system, not a unit";
  // A length can't become an angle: units of different kinds throw, so the result never passes for
  // a converted number.
  EXPECT_THROW(F::Unit::convert_units(1, *metre, *F::Unit::create(9102)), std::exception);
}

TEST(Units, ConvertIntoTheUnitsOfASpatialReference) {
  const auto geographic = F::Spatial_reference::create(4326);
  const auto feet = F::Spatial_reference::create(
      "PROJCS[\"Feet\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\","
      "6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
      "PROJECTION[\"Mercator\"],PARAMETER[\"False_Easting\",0.0],PARAMETER[\"False_Northing\",0.0],"
      "PARAMETER[\"Central_Meridian\",0.0],PARAMETER[\"Standard_Parallel_1\",0.0],"
      "UNIT[\"Foot\",0.3048]]");
  const auto meter = GetLinearUnit(u"meter");
  // No position is passed, so one factor serves every latitude: 1000 m give about 0.008993
  // degrees, or some 111.195 km to a degree. The last argument asks for the conversion of a Z
  // value.
  EXPECT_DOUBLE_EQ(ConvertToSpatialReferenceUnits(geographic, meter, 1000, false),
                   0.008993220460755659);
  EXPECT_DOUBLE_EQ(ConvertToSpatialReferenceUnits(feet, meter, 1000, false), 1000 / 0.3048);
  EXPECT_DOUBLE_EQ(ConvertToSpatialReferenceUnits(feet, meter, 1000, true), 1000 / 0.3048)
      << "without a vertical system Z is in the projected unit";
  // An area takes the factor of each of its two dimensions: 1 square kilometre is 1e6 square
  // metres, multiplied twice by the degrees per metre. In feet, a hectare becomes 1e4 /
  // 0.09290304, about 107639.
  EXPECT_DOUBLE_EQ(
      ConvertToSpatialReferenceAreaUnits(geographic, GetAreaUnit(u"square-kilometer"), 1),
      1e6 * kDegreesPerMeter * kDegreesPerMeter);
  EXPECT_DOUBLE_EQ(ConvertToSpatialReferenceAreaUnits(feet, GetAreaUnit(u"ha"), 1),
                   1e4 / (0.3048 * 0.3048));
  // A null unit throws, and so does an area unit passed as a length. GetLinearUnit and GetAreaUnit
  // return null for unknown names, so that null ends here as an exception.
  EXPECT_THROW(ConvertToSpatialReferenceUnits(feet, nullptr, 1, false), std::exception);
  EXPECT_THROW(ConvertToSpatialReferenceUnits(feet, GetAreaUnit(u"ha"), 1, false), std::exception);
}

TEST(Units, ConvertDistancesByTheObjectModelsCodes) {
  const auto geographic = MakeSpatialReference(4326);
  const auto mercator = MakeSpatialReference(3857);
  // EPSG 4326 is geographic and gives 1, 3857 is projected and gives 2; a null reference gives 0
  // without an error.
  EXPECT_EQ(GetCoordinateSystemKind(geographic), 1);
  EXPECT_EQ(GetCoordinateSystemKind(mercator), 2);
  EXPECT_EQ(GetCoordinateSystemKind(nullptr), 0);
  // A distance of 0 and a null reference both give -1.0, a marker and not a length. Callers must
  // test for it before they use the result as a tolerance or width.
  EXPECT_EQ(ConvertDistanceToSpatialReferenceUnits(0, qeltMeters, mercator), -1.0);
  EXPECT_EQ(ConvertDistanceToSpatialReferenceUnits(5, qeltMeters, nullptr), -1.0);
  // The unit code 0 leaves the distance as it is. With a real unit it is converted: 1000 feet are
  // 304.8 metres, the unit of 3857.
  EXPECT_EQ(ConvertDistanceToSpatialReferenceUnits(5, 0, mercator), 5);
  EXPECT_DOUBLE_EQ(ConvertDistanceToSpatialReferenceUnits(1000, qeltFeet, mercator), 304.8);
  const double degrees = ConvertDistanceToSpatialReferenceUnits(1000, qeltMeters, geographic);
  // The range admits the usual lengths of a degree: 1000 m at 111 to 112 km per degree fall near
  // 0.009.
  EXPECT_GT(degrees, 0.0089);
  EXPECT_LT(degrees, 0.0091);
}

IPropertySetPtr Cutbacks() {
  return MakePropertySet({{u"VettorRuleType", Variant(u"0")},
                          {u"minimumangle", Variant(u"10")},
                          {u"unit", Variant(u"degrees")}});
}

TEST(CheckRules, AreTheEnabledCompiledValidationRulesOfATable) {
  TempWorkspace workspace;
  IFeatureClassPtr wells;
  ASSERT_OK(workspace.Features()->CreateFeatureClass(
      u"Wells",
      MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
                  MakeField(u"Editor", qeltFieldTypeString, {.length = 255}),
                  MakeGeometryField(u"Shape", qeltGeometryPolyline, MakeSpatialReference(4326))}),
      nullptr, nullptr, qeltFTSimple, u"Shape", {}, &wells));
  const ITablePtr table(wells);
  ASSERT_OK(IClassSchemaEdit4Ptr(table)->put_EditorFieldName(u"Editor"));
  IArrayPtr rules;
  // A table without rules gives an empty array and success, so the caller can read the count
  // without testing for null.
  ASSERT_OK(GetEnabledVettorRules(table, &rules));
  EXPECT_EQ(ValueOf(rules, &IArray::get_Count), 0);

  const IAttributeRulesPtr attributeRules(table);
  int32_t id = -1;
  // The three rules have equal parameters, so their fate depends on the rest: Scripted drops out
  // by its category 6, Off because it is disabled, and Compiled remains.
  ASSERT_OK(attributeRules->AddAttributeRule(Rule(u"Compiled", 9, Cutbacks()), &id));
  ASSERT_OK(attributeRules->AddAttributeRule(Rule(u"Scripted", 6, Cutbacks()), &id));
  ASSERT_OK(attributeRules->AddAttributeRule(Rule(u"Off", 9, Cutbacks()), &id));
  ASSERT_OK(attributeRules->DisableAttributeRule(u"Off"));
  ASSERT_OK(GetEnabledVettorRules(table, &rules));
  ASSERT_EQ(ValueOf(rules, &IArray::get_Count), 1);
  IUnknownPtr first;
  ASSERT_OK(rules->get_Element(0, &first));
  EXPECT_EQ(NameOf(IGPAttributeRulePtr(first)), u"Compiled");
  // The two null arguments have different codes: E_INVALIDARG for the table, E_POINTER for the
  // place of the result.
  EXPECT_EQ(GetEnabledVettorRules(nullptr, &rules), E_INVALIDARG);
  EXPECT_EQ(GetEnabledVettorRules(table, nullptr), E_POINTER);
}

TEST(CheckLogging, WritesTheTimeSinceTheStartUnderItsSource) {
  std::vector<std::pair<String, int64_t>> events;
  // Events of other categories are skipped, because other code may log while the listener is
  // active. The vector is declared first and so outlives the listener that writes to it by
  // reference.
  const EventLog::Listener listener(EventLog::kInformation, [&](const EventLog::Event& event) {
    if (event.category == u"VettorGapOrOverlapIsSliverCheck::Execute") {
      events.emplace_back(event.message, event.elapsedMilliseconds);
    }
  });
  // The start is set 250 ms back instead of waiting. The clock runs on until the message is
  // written, so the logged time is 250 or a little more, never exactly predictable.
  AddLogMessageWithSource(u"Checked", u"VettorGapOrOverlapIsSliverCheck::Execute",
                          SteadyMilliseconds() - 250);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, u"Checked");
  EXPECT_GE(events[0].second, 250);
}

}  // namespace
}  // namespace morvath
