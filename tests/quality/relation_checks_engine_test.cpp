// The checks of attributes, tables and SQL, and of Z at crossings, run by the validation engine
// over a SQLite workspace: each planted defect is written to the error tables, and after repair
// each repaired feature passes.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/quality/engine/validation_engine.h"
#include "morvath/rules/quality/service_rules.h"
#include "support/domains.h"
#include "support/quality_checks.h"
#include "support/quality_engine.h"
#include "support/quality_parameters.h"
#include "support/quality_parcels.h"

namespace morvath {
namespace {

// Rules, rows and repairs go through the workspace's object interfaces, while results are read
// back with plain SQL, so the assertions see what was stored and not what a call reported.
class RelationChecksInTheEngine : public QualityParcels {
 protected:
  std::vector<IDatasetPtr> Datasets() const {
    return {IDatasetPtr(parcels_), IDatasetPtr(owners_)};
  }

  // The rule type also forms the rule's name, as in Rule31 for type 31. If adding the rule fails,
  // the id stays -1, and the test goes on because EXPECT_OK, unlike ASSERT_OK, may stand in a
  // function that returns a value.
  int32_t Rule(IFeatureClass* features, int32_t type, std::vector<NamedValue> parameters,
               int32_t number, TextView message) {
    const auto rule = MakeQualityRule(Format(u"Rule%d", type), QualityParameters(type, parameters),
                                      number, message);
    int32_t id = -1;
    EXPECT_OK(IAttributeRulesPtr(features)->AddAttributeRule(rule, &id)) << TakeErrorText();
    return id;
  }

  /// A sound parcel, but for the values given.
  int64_t Parcel(double x, std::vector<NamedValue> values = {}) {
    // CODE is built from x, so parcels at different whole x values get different codes (C1, C2 and
    // so on) and do not trip the uniqueness rule by accident. OWNER_KEY is k1, which needs an
    // owner with that key in the table.
    std::vector<NamedValue> row{
        {u"NAME", Variant(u"Alpha")},   {u"CODE", Variant(Format(u"C%d", static_cast<int32_t>(x)))},
        {u"SIZE", Variant(1)},          {u"KIND", Variant(1)},
        {u"OWNER_KEY", Variant(u"k1")}, {u"Shape", Variant(IGeometryPtr(MakePoint(x, 1)))}};
    // An override replaces a default of exactly the same name. A name that is not in the row above
    // is passed over silently, so a new field needs a default here first.
    for (const auto& [name, value] : values) {
      for (auto& [field, old] : row) {
        if (field == name) old = value;
      }
    }
    return InsertRow(ITablePtr(parcels_), row);
  }

  HRESULT Evaluate(std::vector<IDatasetPtr> datasets) { return EvaluateInEngine(datasets); }

  /// Object id, rule id, error number and message of each open error, and whether it has a shape.
  std::string OpenErrors(const char* table) const {
    // The last column is SQLite's 1 or 0 for the shape test. Sorting by feature first means the
    // expected text lists errors in the order in which the parcels were inserted.
    return workspace_.PlainSql(std::string("SELECT FeatureObjectID, RuleID, ErrorNumber, "
                                           "ErrorMessage, Shape IS NOT NULL FROM ") +
                               table + " WHERE ErrorStatus = 1 ORDER BY FeatureObjectID, RuleID");
  }

  // It returns void because the ASSERT macros need that. A failed step therefore ends this helper
  // alone, and the calling test continues.
  void Update(IFeatureClass* features, int64_t id, TextView field, const Variant& value) {
    IFeaturePtr feature;
    ASSERT_OK(features->GetFeature(id, &feature));
    int32_t index = -1;
    ASSERT_OK(ITablePtr(features)->FindField(field, &index));
    ASSERT_OK(feature->put_Value(index, value));
    ASSERT_OK(feature->Store());
  }
};

// Eight rows carry one defect each, in the columns that one rule reads, so every expected error
// can be traced to a single rule. One sound row shows that the seven rules stay quiet on good
// data.
TEST_F(RelationChecksInTheEngine, WriteEachPlantedDefectAndPassItOnceRepaired) {
  const int32_t query =
      Rule(parcels_, 2, {{u"queryexpression", Variant(u"NAME = 'Flagged'")}}, 2, u"Flagged parcel");
  // The message holds two placeholders, which the engine fills from the search goal: the expected
  // error reads "NAME is not [A-Za-z]+".
  const int32_t pattern = Rule(parcels_, 9, {{u"searchgoal", Variant(u"NAME 9 [A-Za-z]+")}}, 9,
                               u"<Field name> is not <Regular Expression>");
  // From here on the rules carry the message "Own", which appears in none of the expected errors:
  // for these types the engine writes its own text, and for most of them its own number too, such
  // as 258 here in place of 10.
  const int32_t table = Rule(parcels_, 10,
                             {{u"featurestocompare", Variant(u"Owners")},
                              {u"attributecomparison", Variant(u"CODE = OKEY")}},
                             10, u"Own");
  const int32_t unique = Rule(parcels_, 11, {{u"compareattributes", Variant(u"CODE")}}, 11, u"Own");
  // KIND is left out of the domain check so that the parcel with KIND 7 is reported by the subtype
  // rule and not by this one as well.
  const int32_t domain = Rule(parcels_, 20, {{u"ignoreattributes", Variant(u"KIND")}}, 20, u"Own");
  const int32_t subtype = Rule(parcels_, 21, {}, 21, u"Own");
  const int32_t related =
      Rule(parcels_, 31,
           {{u"relationshipclass", Variant(u"Holdings")}, {u"orphanornull", Variant(u"true")}}, 31,
           u"Own");
  // This one owner serves two rules: its key satisfies the default OWNER_KEY of the parcels, and
  // it is the value that the planted CODE k1 must not match.
  InsertRow(owners_, {{u"OKEY", Variant(u"k1")}});
  const int64_t sound = Parcel(1);
  const int64_t flagged = Parcel(2, {{u"NAME", Variant(u"Flagged")}});
  // The value x1 contains a letter, yet it is reported, so the pattern has to cover the whole
  // value and not just a part of it.
  const int64_t digits = Parcel(3, {{u"NAME", Variant(u"x1")}});
  const int64_t matching = Parcel(4, {{u"CODE", Variant(u"k1")}});
  // Both holders of DUP are reported, so this one defect gives two rows in the error table.
  const int64_t first = Parcel(5, {{u"CODE", Variant(u"DUP")}});
  const int64_t second = Parcel(6, {{u"CODE", Variant(u"DUP")}});
  const int64_t sized = Parcel(7, {{u"SIZE", Variant(9)}});
  const int64_t kinded = Parcel(8, {{u"KIND", Variant(7)}});
  const int64_t orphan = Parcel(9, {{u"OWNER_KEY", Variant(u"k9")}});
  ASSERT_OK(Evaluate(Datasets()));

  // Builds one line in the column order of OpenErrors. The closing 1 says that the error row has a
  // shape.
  const auto row = [](int64_t id, int32_t rule, int32_t number, TextView message) {
    return ToUtf8(Format(u"%d|%d|%d|%s|1\n", id, rule, number, message));
  };
  std::string expected =
      row(flagged, query, 2, u"Flagged parcel") +
      row(digits, pattern, 9, u"NAME is not [A-Za-z]+") +
      row(matching, table, 258, u"Attribute value(s) match query (Parcels.CODE = Owners.OKEY).") +
      row(first, unique, 277, u"Field value is not unique (code,DUP).") +
      row(second, unique, 277, u"Field value is not unique (code,DUP).") +
      row(sized, domain, 20, u"One or more domain values are invalid:size,validationstatus") +
      row(kinded, subtype, 210, u"Invalid Subtype value:KIND") +
      row(orphan, related, 282, u"Orphan destination key");
  // Each built line ends in a line break, but the query result has none after its last row.
  expected.pop_back();
  EXPECT_EQ(OpenErrors("KIV_ValidationPointErrors"), expected);
  // The flags of validation: the sound parcel is validated without errors, the others with.
  EXPECT_EQ(workspace_.PlainSql("SELECT OBJECTID, VALIDATIONSTATUS & 3 FROM Parcels WHERE "
                                "VALIDATIONSTATUS & 3 <> 1"),
            std::to_string(sound) + "|0");

  Update(parcels_, flagged, u"NAME", Variant(u"Beta"));
  Update(parcels_, digits, u"NAME", Variant(u"Gamma"));
  Update(parcels_, matching, u"CODE", Variant(u"C4"));
  // Changing one of the two duplicates is enough, since the other is then the sole holder of DUP.
  // C4 and C6 are the codes these parcels would have had by default.
  Update(parcels_, second, u"CODE", Variant(u"C6"));
  Update(parcels_, sized, u"SIZE", Variant(2));
  Update(parcels_, kinded, u"KIND", Variant(2));
  Update(parcels_, orphan, u"OWNER_KEY", Variant(u"k1"));
  // Sets both low status bits in all parcels, also in those that were not edited, such as the
  // sound one and the first duplicate. The zero expected at the end must then come from the second
  // evaluation.
  workspace_.PlainSql("UPDATE Parcels SET VALIDATIONSTATUS = 3");
  ASSERT_OK(Evaluate(Datasets()));
  EXPECT_EQ(OpenErrors("KIV_ValidationPointErrors"), "");
  // Repaired errors stay in the table with another status instead of being deleted: the eight rows
  // written by the first evaluation are all still there.
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM KIV_ValidationPointErrors WHERE "
                                "ErrorStatus = 4"),
            "8");
  // DISTINCT folds equal values into one row, so a lone 0 proves that no parcel kept any status
  // bit.
  EXPECT_EQ(workspace_.PlainSql("SELECT DISTINCT VALIDATIONSTATUS FROM Parcels"), "0");
}

// The rule reports a crossing whose height difference lies within its bounds, here 0 to 0.5 m. The
// test therefore repairs the data by moving the lines further apart in Z, not by bringing them
// together.
TEST_F(RelationChecksInTheEngine, WriteALineWhoseZDiffersAtACrossingUntilTheZIsRepaired) {
  IFeatureClassPtr roads, bridges;
  // The loop keeps the address of each pointer, so that creating the class fills the variables
  // declared above.
  for (auto [name, target] : {std::pair{u"Roads", &roads}, std::pair{u"Bridges", &bridges}}) {
    ASSERT_OK(workspace_.Features()->CreateFeatureClass(
        name,
        MakeFields(
            {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
             MakeField(u"Editor", qeltFieldTypeString, {.length = 255}),
             MakeGeometryField(u"Shape", qeltGeometryPolyline, MakeSpatialReference(3857), true)}),
        nullptr, nullptr, qeltFTSimple, u"Shape", {}, target));
    ASSERT_OK(IClassSchemaEdit4Ptr(*target)->put_EditorFieldName(u"Editor"));
  }
  const int32_t rule = Rule(roads, 36,
                            {{u"featurestocompare", Variant(u"Bridges")},
                             {u"spatialrelation", Variant(u"crosses")},
                             {u"lowertolerancebounds", Variant(u"0")},
                             {u"uppertolerancebounds", Variant(u"0.5")},
                             {u"unit", Variant(u"meter")}},
                            36, u"Level crossing");
  // Gives both vertices the same Z, so the height at the crossing is simply z, wherever along the
  // line it falls.
  const auto line = [](double x0, double y0, double x1, double y1, double z) {
    Frondel::Polyline kernel;
    kernel.set_description({.has_z = true});
    kernel.start_path(Frondel::Vertex{{x0, y0}, z});
    kernel.line_to(Frondel::Vertex{{x1, y1}, z});
    IGeometryPtr geometry;
    EXPECT_OK(WrapKernel(qeltGeometryPolyline, kernel, nullptr, &geometry));
    return Variant(geometry);
  };
  const int64_t crossing = InsertRow(ITablePtr(roads), {{u"Shape", line(0, 0, 10, 0, 10)}});
  // The lines cross at (5, 0), with the road at 10 and the bridge at 10.2. The difference of 0.2
  // lies within 0 to 0.5 and is an error. It is charged to the road, whose class holds the rule.
  const int64_t bridge = InsertRow(ITablePtr(bridges), {{u"Shape", line(5, -5, 5, 5, 10.2)}});
  ASSERT_OK(Evaluate({IDatasetPtr(roads), IDatasetPtr(bridges)}));
  EXPECT_EQ(OpenErrors("KIV_ValidationLineErrors"),
            ToUtf8(Format(u"%d|%d|36|Level crossing|1", crossing, rule)));

  // At 16 the bridge is 6 m above the road, beyond the upper bound of 0.5. X and Y are unchanged,
  // so only the Z can make the rule pass.
  Update(bridges, bridge, u"Shape", line(5, -5, 5, 5, 16));
  // The edit touched the bridge, but the rule and its open error belong to the road, so the road's
  // status is set directly.
  workspace_.PlainSql("UPDATE Roads SET VALIDATIONSTATUS = 3");
  ASSERT_OK(Evaluate({IDatasetPtr(roads), IDatasetPtr(bridges)}));
  EXPECT_EQ(OpenErrors("KIV_ValidationLineErrors"), "") << "the lines still cross, 6 m apart";
  EXPECT_EQ(workspace_.PlainSql("SELECT VALIDATIONSTATUS FROM Roads"), "0");
}

}  // namespace
}  // namespace morvath
