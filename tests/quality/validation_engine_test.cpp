/*
 * Runs the validation engine against a SQLite workspace and reads with SQL what it left there:
 * error rows, validation status and counts. A test plants features and adds rules first, then
 * loads or evaluates, since the engine reads the rules when it loads them. The fixtures build on
 * each other: one validates through the service's entry, one adds a class of lines and calls the
 * engine's loading and running directly, one feeds single write-back steps with results made by
 * hand, and one plants geometry defects in features of their own. Status, phase and category are
 * compared as the plain numbers stored in the tables.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/names/validation_names.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/streams/version_support.h"
#include "morvath/model/workspace/workspace_services.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/quality/engine/check_factory.h"
#include "morvath/quality/engine/validation_engine.h"
#include "morvath/quality/utilities/composite_rules.h"
#include "morvath/quality/utilities/rule_parameters.h"
#include "morvath/rules/quality/service_rules.h"
#include "morvath/rules/validation_error_tables.h"
#include "morvath/workspace/fdb_workspace.h"
#include "support/quality_checks.h"
#include "support/refused_attribute_rules.h"
#include "support/stub_dataset.h"
#include "support/temp_folder.h"

namespace morvath {
namespace {

using AttributeRuleUtil::VettorErrorCounts;
using AttributeRuleUtil::VettorRulesByDataset;

// Parameters of a part count or vertex count rule. The names of the limits depend on the type:
// part count gives "partcountvaluelimit", and a different type gives "vertexcountvaluelimit". The
// values are texts, the numbers included, so a test can also pass a limit that does not parse.
std::vector<NamedValue> CountRule(int32_t type, TextView goal, TextView value) {
  const String stem = type == qeltVettorPartCount ? u"partcount" : u"vertexcount";
  return {{u"VettorRuleType", Variant(Format(u"%d", type))},
          {u"evaluationgoal", Variant(goal)},
          {stem + u"valuelimit", Variant(value)},
          {stem + u"lowerlimit", Variant(String(u"0"))},
          {stem + u"upperlimit", Variant(String(u"0"))},
          {u"unused", Variant(String(u"x"))}};
}

// Turns the parameters of a rule into those of a composite's member. Rules given the same
// compositeId belong together. The vector is taken by value, so the caller's list stays without
// the three additions.
std::vector<NamedValue> Member(std::vector<NamedValue> parameters, int32_t compositeId) {
  parameters.push_back({u"iscompositerule", Variant(String(u"1"))});
  parameters.push_back({u"compositeruleid", Variant(Format(u"%d", compositeId))});
  parameters.push_back({u"compositerulename", Variant(String(u"Both"))});
  return parameters;
}

/// Checks for two rule types that no check of the library runs: one can't begin, one raises.
class RefusingCheck final : public VettorBaseCheck {
 public:
  HRESULT Execute(VettorErrorResults&, VettorCompositeResults&, VettorPassedResults&) override {
    return E_FAIL;
  }
};
class RaisingCheck final : public VettorBaseCheck {
 public:
  HRESULT Execute(VettorErrorResults&, VettorCompositeResults&, VettorPassedResults&) override {
    throw std::runtime_error("broken");
  }
};
// The registrations are static objects, so both types have a check before a test starts. Tests
// bring rules of these types in through WithRulesOfItsOwn, because the class itself would not take
// them.
constexpr int32_t kRefusingType = 1001, kRaisingType = 1002;
const VettorCheckRegistration<RefusingCheck> kRefusing{{kRefusingType}};
const VettorCheckRegistration<RaisingCheck> kRaising{{kRaisingType}};

/// Polygons in a SQLite workspace, validated through the service's entry to the engine.
class EngineRuns : public CheckFixture {
 protected:
  EngineRuns() : CheckFixture(qeltGeometryPolygon, u"Parcels") {}

  /// A square of side 1 at (x, 0), and beside it a second when `parts` is 2.
  int64_t PlantParcel(double x, int parts = 1) {
    // The ring repeats its first point to close. The second ring lies one unit above the first and
    // does not touch it, so it makes a second part and not a hole.
    std::vector<Points> rings = {{{x, 0}, {x, 1}, {x + 1, 1}, {x + 1, 0}, {x, 0}}};
    if (parts == 2) rings.push_back({{x, 2}, {x, 3}, {x + 1, 3}, {x + 1, 2}, {x, 2}});
    return Plant(MakePolygonOfRings(rings));
  }

  /// Validates the datasets, the polygons when none are named, as the validation service does.
  HRESULT Evaluate(std::vector<IDatasetPtr> datasets = {}) {
    if (datasets.empty()) datasets.emplace_back(features_);
    std::vector<IDatasetPtr> staged;
    VettorRulesByDataset rules;
    std::set<String> engineOnly;
    // Collecting fills the staged datasets, the rules by dataset and the names for the engine,
    // which the evaluation below then takes together. If it fails, the counters keep the values of
    // the run before.
    const HRESULT collected =
        AttributeRuleUtil::CollectDatasetsWithVettorRules(datasets, staged, rules, engineOnly);
    if (FAILED(collected)) return collected;
    // Several tests evaluate more than once, so the results are emptied first and describe the
    // latest run alone.
    counts_.clear();
    evaluated_.clear();
    errorCount_ = 0;
    // The extent reaches far beyond the planted features, so none is left out for its position.
    return AttributeRuleUtil::EvaluateVettorAORulesInService(MakeEnvelope({-1e7, -1e7, 1e7, 1e7}),
                                                             nullptr, staged, rules, engineOnly,
                                                             counts_, evaluated_, &errorCount_);
  }

  // Columns come back joined by "|" and rows by line breaks, with no break at the end; a null
  // reads "NULL" and a query without rows gives an empty text. Statements that change the tables
  // go through here too.
  std::string Sql(const std::string& sql) const { return workspace_.PlainSql(sql); }

  /// Object id, rule id, error number, message, status and phase of each stored error.
  std::string ErrorRows(const char* table = "KIV_ValidationPolygonErrors") const {
    return Sql(std::string("SELECT FeatureObjectID, RuleID, ErrorNumber, ErrorMessage, "
                           "ErrorStatus, ErrorPhase, IsException FROM ") +
               table + " ORDER BY FeatureObjectID, RuleID, ObjectID");
  }

  /// The id that the class gave the composite rule of the member.
  int32_t CompositeIdOf(TextView member) {
    // Tests pass a composite id of their own choosing, such as 50, but the error rows carry the id
    // held by the stored rule. It is therefore read back from the parameters of the member after
    // the rule was added.
    IGPAttributeRulePtr rule;
    EXPECT_OK(IAttributeRulesPtr(features_)->get_AttributeRuleByName(member, &rule));
    return VettorUtilities::GetCompositeRuleID(VettorUtilities::GetRuleParameters(rule));
  }

  std::string Statuses() const {
    return Sql("SELECT OBJECTID, VALIDATIONSTATUS FROM Parcels ORDER BY OBJECTID");
  }

  // Errors by dataset name.
  VettorErrorCounts counts_;
  // Global ids of the features that were validated. As a set it holds a feature once, however many
  // rules looked at it.
  std::set<GUID> evaluated_;
  int32_t errorCount_ = 0;
};

// The pair has 2 parts and 8 vertices, the single square 1 part and 4 vertices, as the closing
// point of a ring is not counted. So the pair fails "parts > 1", "vertices > 4" and both members
// of the composite (2 > 1 and 8 > 5), which makes three errors, and the single square fails
// nothing.
TEST_F(EngineRuns, WriteTheErrorsOfEachRuleAndOfACompositeAndTheStatusOfEachFeature) {
  const int64_t single = PlantParcel(0), pair = PlantParcel(10, 2);
  const int32_t parts = AddRule(MakeQualityRule(
      u"Parts", CountRule(qeltVettorPartCount, u"is greater than", u"1"), 21, u"Many parts"));
  const int32_t vertices = AddRule(MakeQualityRule(
      u"Vertices", CountRule(qeltVettorVertexCount, u"is greater than", u"4"), 22, u"Many"));
  AddRule(MakeQualityRule(u"MemberA",
                          Member(CountRule(qeltVettorPartCount, u"is greater than", u"1"), 50), 31,
                          u"Both"));
  AddRule(MakeQualityRule(u"MemberB",
                          Member(CountRule(qeltVettorVertexCount, u"is greater than", u"5"), 50),
                          31, u"Both"));
  LoggedMessages log;
  ASSERT_OK(Evaluate());
  EXPECT_TRUE(log.Has(u"Added composite Errors to error collection"));

  // Each row ends in status 1, phase 2 and no exception, the state of a newly found error. The
  // rows are sorted by rule id, so the composite's id is expected to follow those of the two plain
  // rules.
  const std::string expected =
      ToUtf8(Format(u"%d|%d|21|Many parts|1|2|0\n%d|%d|22|Many|1|2|0\n%d|%d|31|Both|1|2|0", pair,
                    parts, pair, vertices, pair, CompositeIdOf(u"MemberA")));
  EXPECT_EQ(ErrorRows(), expected);
  EXPECT_EQ(ErrorRows("KIV_ValidationObjectErrors"), "");
  EXPECT_EQ(Sql("SELECT count(*) FROM KIV_ValidationPolygonErrors WHERE Shape IS NULL"), "0");
  // Status 0 stands for a validated feature without errors and 1 for one with errors.
  EXPECT_EQ(Statuses(), ToUtf8(Format(u"%d|0\n%d|1", single, pair)));
  EXPECT_EQ(errorCount_, 3);
  EXPECT_EQ(evaluated_.size(), 2u);
}

TEST_F(EngineRuns, ARerunAddsNoRowsAndClosesTheErrorsOfFixedFeaturesButNotAnException) {
  // More features than one search lists, and more closed errors than one clause may join.
  constexpr int kFeatures = 1600, kFixed = 1500;
  std::vector<int64_t> ids;
  // Squares of side 1 at a distance of 3 never touch, and both parts of each make one error per
  // feature.
  for (int i = 0; i < kFeatures; ++i) ids.push_back(PlantParcel(3.0 * i, 2));
  const int32_t parts = AddRule(MakeQualityRule(
      u"Parts", CountRule(qeltVettorPartCount, u"is greater than", u"1"), 21, u"Many parts"));
  ASSERT_OK(Evaluate());
  const std::string openCount =
      "SELECT count(*) FROM KIV_ValidationPolygonErrors WHERE ErrorStatus = 1 AND ErrorPhase = 2";
  ASSERT_EQ(Sql(openCount), std::to_string(kFeatures));
  // The whole table is kept as text, so the comparison after the second run covers every column,
  // not just the count.
  const std::string firstRows = Sql("SELECT * FROM KIV_ValidationPolygonErrors ORDER BY ObjectID");

  // Only the features that await validation are validated again.
  const std::string awaitAll = "UPDATE Parcels SET VALIDATIONSTATUS = 3";
  // Sets each feature back to awaiting validation; without it the next run would have nothing to
  // do. It has to be repeated ahead of every further run.
  Sql(awaitAll);
  ASSERT_OK(Evaluate());
  EXPECT_EQ(Sql("SELECT * FROM KIV_ValidationPolygonErrors ORDER BY ObjectID"), firstRows)
      << "an error found again leaves its row as it was";
  // The count tells the errors that the run found, not the rows it wrote: 1600 again, although no
  // row changed.
  EXPECT_EQ(errorCount_, kFeatures);

  for (int i = 0; i < kFixed; ++i) {
    IFeaturePtr feature;
    ASSERT_OK(features_->GetFeature(ids[i], &feature));
    // One box replaces the two parts, so the part count falls to 1 and the rule passes.
    ASSERT_OK(feature->putref_Shape(MakeBox({3.0 * i, 0, 3.0 * i + 1, 1})));
    ASSERT_OK(feature->Store());
  }
  // The first feature that was not fixed. It still has two parts, so the check finds its error
  // again and the write-back meets a row marked as an exception.
  const int64_t excepted = ids[kFixed];
  Sql("UPDATE KIV_ValidationPolygonErrors SET IsException = 1, ErrorStatus = 9 "
      "WHERE FeatureObjectID = " +
      std::to_string(excepted));
  Sql(awaitAll);
  ASSERT_OK(Evaluate());

  EXPECT_EQ(Sql("SELECT count(*) FROM KIV_ValidationPolygonErrors"), std::to_string(kFeatures));
  // Object ids rise in the order of planting, so this bound selects the 1500 fixed features. Their
  // rows stay in the table and are closed with status 4, phase 6 and the automatic notes.
  EXPECT_EQ(Sql("SELECT count(*) FROM KIV_ValidationPolygonErrors WHERE ErrorStatus = 4 AND "
                "ErrorPhase = 6 AND IsException = 0 AND CorrectionNotes = 'Auto-Resolved' AND "
                "VerificationNotes = 'Auto-Verified' AND FeatureObjectID <= " +
                std::to_string(ids[kFixed - 1])),
            std::to_string(kFixed));
  EXPECT_EQ(Sql("SELECT IsException, ErrorStatus, ErrorPhase FROM KIV_ValidationPolygonErrors "
                "WHERE FeatureObjectID = " +
                std::to_string(excepted)),
            "1|9|2");
  // 1600 features less 1500 fixed and 1 exception leave 99 open errors.
  EXPECT_EQ(Sql(openCount), std::to_string(kFeatures - kFixed - 1));
  EXPECT_EQ(Sql("SELECT count(*) FROM KIV_ValidationPolygonErrors WHERE RuleID <> " +
                std::to_string(parts)),
            "0");
  // The three groups are 1500 features without errors, 99 with errors and the exception, which
  // still has the 3 that was set before the run.
  EXPECT_EQ(Sql("SELECT VALIDATIONSTATUS, count(*) FROM Parcels GROUP BY VALIDATIONSTATUS"),
            ToUtf8(Format(u"0|%d\n1|%d\n3|1", kFixed, kFeatures - kFixed - 1)))
      << "a feature whose only error is an exception is left as it was";
  EXPECT_EQ(errorCount_, kFeatures - kFixed) << "exceptions count too";
  // 99 open errors and the exception make 100 entries for the class, while all 1600 features count
  // as evaluated.
  EXPECT_EQ(counts_[u"Parcels"].size(), static_cast<size_t>(kFeatures - kFixed));
  EXPECT_EQ(evaluated_.size(), static_cast<size_t>(kFeatures));
}

TEST_F(EngineRuns, ARuleWhoseParametersAreWrongCostsOnlyItsOwnResults) {
  const int64_t pair = PlantParcel(0, 2);
  // "2.5" is no limit for a count of parts, so the part count check gives up on the class when it
  // runs. The vertex count rule beside it is sound and must still deliver its error.
  AddRule(MakeQualityRule(u"Parts", CountRule(qeltVettorPartCount, u"is greater than", u"2.5"), 21,
                          u"Many parts"));
  const int32_t vertices = AddRule(MakeQualityRule(
      u"Vertices", CountRule(qeltVettorVertexCount, u"is greater than", u"4"), 22, u"Many"));
  LoggedMessages log;
  ASSERT_OK(Evaluate());
  EXPECT_TRUE(log.Has(u"Failed Executing Part Count Checks for Feature Class Parcels."));
  EXPECT_FALSE(log.Has(u"Added composite Errors to error collection"))
      << "no composite failed, so no step turns composite failures into errors";
  // The run goes through to its last step in spite of the failed check, and reports success.
  EXPECT_TRUE(log.Has(u"Completed Checks execution"));
  EXPECT_TRUE(log.Has(u"Completed updating validation status"));
  EXPECT_EQ(ErrorRows(), ToUtf8(Format(u"%d|%d|22|Many|1|2|0", pair, vertices)));
}

TEST_F(EngineRuns, RunInTheWorkspacesValidationServiceAndCountWhatTheyFound) {
  PlantParcel(0);
  const int64_t pair = PlantParcel(10, 2);
  const int32_t parts = AddRule(MakeQualityRule(
      u"Parts", CountRule(qeltVettorPartCount, u"is greater than", u"1"), 21, u"Many parts"));
  // The validation service is called on the concrete workspace class, so the test needs the
  // FdbWorkspace behind the interface.
  auto* base = dynamic_cast<FdbWorkspace*>(workspace_.Get());
  ASSERT_TRUE(base);
  IPropertySetPtr report;
  // Asks for validation rules only and gives no selection. The report then counts both parcels as
  // evaluated rows, and the one error of the parcel with two parts.
  ASSERT_OK(base->EvaluateAttributeRulesInValidationService(
      VARIANT_FALSE, MakeLongArray(std::vector<int32_t>{qeltARTValidation}), nullptr, nullptr,
      nullptr, VARIANT_FALSE, nullptr, &report));
  EXPECT_EQ(PropertyOf(report, u"rowsEvaluated").AsInt32(), 2);
  EXPECT_EQ(PropertyOf(report, u"errorsIdentified").AsInt32(), 1);
  EXPECT_EQ(ErrorRows(), ToUtf8(Format(u"%d|%d|21|Many parts|1|2|0", pair, parts)));
  // The first parcel planted in the new class has object id 1.
  EXPECT_EQ(Statuses(), ToUtf8(Format(u"1|0\n%d|1", pair)));
}

/// The engine loaded over the polygons and a second class of lines.
class EngineLoading : public EngineRuns {
 protected:
  // A second class that has the GlobalID field which loading demands. Its lines have no Z values.
  // Constructors can't use the ASSERT macros, which return from the function, so failures here are
  // recorded and construction goes on.
  EngineLoading() {
    EXPECT_OK(workspace_.Features()->CreateFeatureClass(
        u"Roads",
        MakeFields(
            {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
             MakeField(u"Editor", qeltFieldTypeString, {.length = 255}),
             MakeGeometryField(u"Shape", qeltGeometryPolyline, MakeSpatialReference(3857), false)}),
        nullptr, nullptr, qeltFTSimple, u"Shape", {}, &roads_));
    EXPECT_OK(IClassSchemaEdit4Ptr(roads_)->put_EditorFieldName(u"Editor"));
  }

  // Loads into the engine of the fixture, with the same wide extent as Evaluate. No check runs
  // yet, so tests can look at the loaded rules alone.
  HRESULT Load(std::vector<IDatasetPtr> datasets) {
    return engine_.LoadRules(datasets, MakeEnvelope({-1e7, -1e7, 1e7, 1e7}), nullptr);
  }

  IFeatureClassPtr roads_;
  VettorValidationEngine engine_;
};

TEST_F(EngineLoading, MakesOneCheckPerRuleTypeAndFilesCompositeMembersAfterTheRest) {
  const int32_t parcelParts =
      AddRule(MakeQualityRule(u"Parts", CountRule(qeltVettorPartCount, u"is greater than", u"1")));
  int32_t roadParts = -1;
  // The rule goes to the roads directly, because AddRule adds to the polygons.
  ASSERT_OK(IAttributeRulesPtr(roads_)->AddAttributeRule(
      MakeQualityRule(u"RoadParts", CountRule(qeltVettorPartCount, u"is greater than", u"1")),
      &roadParts));
  const int32_t member = AddRule(MakeQualityRule(
      u"Member", Member(CountRule(qeltVettorVertexCount, u"is greater than", u"5"), 50)));
  auto scripted =
      MakeQualityRule(u"Scripted", CountRule(qeltVettorVertexCount, u"is less than", u"3"));
  // Category -1 makes this a script rule. It has a vertex count type like the member above, so if
  // it were loaded the vertex count check would hold two rules instead of one.
  scripted->put_Category(-1);
  AddRule(scripted);

  // The polygons are listed twice on purpose; their rule must still appear once.
  ASSERT_OK(Load({IDatasetPtr(features_), IDatasetPtr(roads_), IDatasetPtr(features_)}));
  const auto& checks = engine_.GetChecks();
  ASSERT_EQ(checks.size(), 2u) << "one check per type, and none for a script";
  // A check holds its rules by class name, so one part count check serves both the parcels and the
  // roads.
  const auto& partRules = checks.at(qeltVettorPartCount)->Rules();
  ASSERT_EQ(partRules.size(), 2u);
  ASSERT_EQ(partRules.at(u"Parcels").size(), 1u) << "the class listed twice is read once";
  EXPECT_EQ(ValueOf(partRules.at(u"Parcels")[0], &IGPAttributeRule::get_ID, -1), parcelParts);
  EXPECT_EQ(ValueOf(partRules.at(u"Roads")[0], &IGPAttributeRule::get_ID, -1), roadParts);
  const auto& vertexRules = checks.at(qeltVettorVertexCount)->Rules().at(u"Parcels");
  ASSERT_EQ(vertexRules.size(), 1u);
  EXPECT_EQ(ValueOf(vertexRules[0], &IGPAttributeRule::get_ID, -1), member);
  const int32_t composite = CompositeIdOf(u"Member");
  // Composite rules are filed by class name, then composite id, then the ids of the members. This
  // composite has a single member.
  EXPECT_EQ(engine_.GetCompositeRules().at(u"Parcels").at(composite), std::vector<int32_t>{member});
  EXPECT_GE(engine_.ErrorFieldIndexes().isException, 0);
}

/// The class as the engine sees it, with rules among its enabled validation rules that the class
/// itself would not take: their types have no check of the library.
class WithRulesOfItsOwn final
    : public RefusesAttributeRules<RefusesDataset<Implements<IDataset, IAttributeRules>>> {
 public:
  // Keeps the real class and the rules to add. The extra rules never pass through the class, so
  // the test has to set their ids itself.
  WithRulesOfItsOwn(IDataset* inner, std::vector<IGPAttributeRulePtr> extra)
      : inner_(inner), extra_(std::move(extra)) {}

  HRESULT get_Name(BSTR* name) override { return inner_->get_Name(name); }
  HRESULT get_Type(qeltDatasetType* type) override { return inner_->get_Type(type); }
  HRESULT get_Workspace(IWorkspace** workspace) override {
    return inner_->get_Workspace(workspace);
  }

  /// The class's own, then the others.
  HRESULT get_EnabledAttributeRulesByType(qeltAttributeRuleType type, VARIANT_BOOL batch,
                                          IEnumRule** rules) override {
    // The class answers first, and a failure goes back to the caller before anything is returned.
    // The extra rules then follow whatever type or batch flag was asked for.
    IEnumRulePtr own;
    RETURN_IF_FAILED(
        IAttributeRulesPtr(inner_)->get_EnabledAttributeRulesByType(type, batch, &own));
    std::vector<IRulePtr> all;
    RETURN_IF_FAILED(ForEach(own, [&](IRule* rule) { all.emplace_back(rule); }));
    for (const auto& rule : extra_) all.emplace_back(rule);
    return Answer(rules, MakeObject<SimpleEnumerator2<IEnumRule, IRule>>(std::move(all)));
  }

  /// Everything else is the class's.
  HRESULT InternalQueryInterface(const GUID& iid, void** object) override {
    // The wrapper's own interfaces come first, so a query for the attribute rules reaches the
    // method above and not that of the class. An interface passed on belongs to the inner class:
    // whoever queries onward from it gets the class's own rules, without the extra ones.
    const HRESULT own = RefusesDataset::InternalQueryInterface(iid, object);
    return SUCCEEDED(own) ? own : inner_->QueryInterface(iid, object);
  }

 private:
  IDatasetPtr inner_;
  std::vector<IGPAttributeRulePtr> extra_;
};

/// A rule that tells the engine that the release which runs the checks does not support it. It
/// answers only what the engine reads of a rule before it asks that.
class UnsupportedRule final : public Implements<IGPAttributeRule, IRule, IDocumentVersionSupport> {
 public:
  // The id can't be set through the wrapper, so the inner rule needs its id before it is wrapped.
  explicit UnsupportedRule(IGPAttributeRule* inner) : inner_(inner) {}

  HRESULT get_ID(int32_t* id) override { return inner_->get_ID(id); }
  HRESULT put_ID(int32_t) override { return E_NOTIMPL; }
  HRESULT get_Name(BSTR* name) override { return inner_->get_Name(name); }
  HRESULT put_Name(TextView) override { return E_NOTIMPL; }
  HRESULT get_Type(qeltAttributeRuleType*) override { return E_NOTIMPL; }
  HRESULT put_Type(qeltAttributeRuleType) override { return E_NOTIMPL; }
  HRESULT get_EvaluationOrder(int32_t*) override { return E_NOTIMPL; }
  HRESULT put_EvaluationOrder(int32_t) override { return E_NOTIMPL; }
  HRESULT get_FieldName(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_FieldName(TextView) override { return E_NOTIMPL; }
  HRESULT get_SubtypeCode(int32_t*) override { return E_NOTIMPL; }
  HRESULT put_SubtypeCode(int32_t) override { return E_NOTIMPL; }
  HRESULT get_Description(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Description(TextView) override { return E_NOTIMPL; }
  HRESULT get_ErrorNumber(int32_t*) override { return E_NOTIMPL; }
  HRESULT put_ErrorNumber(int32_t) override { return E_NOTIMPL; }
  HRESULT get_ErrorMessage(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_ErrorMessage(TextView) override { return E_NOTIMPL; }
  HRESULT get_UserEditable(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_UserEditable(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_IsEnabled(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_IsEnabled(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_ExcludeFromClientEvaluation(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_ExcludeFromClientEvaluation(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_ScriptExpression(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_ScriptExpression(TextView) override { return E_NOTIMPL; }
  HRESULT get_ScriptExpressionWithIds(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_ScriptExpressionWithIds(TextView) override { return E_NOTIMPL; }
  HRESULT get_TriggeringEvent(qeltAttributeRuleTriggeringEvent, VARIANT_BOOL*) override {
    return E_NOTIMPL;
  }
  HRESULT put_TriggeringEvent(qeltAttributeRuleTriggeringEvent, VARIANT_BOOL) override {
    return E_NOTIMPL;
  }
  // The check type and the membership in a composite stand among the parameters. The engine needs
  // them from a refused rule too, to know which other members it has to skip.
  HRESULT get_CheckParameters(IPropertySet** parameters) override {
    return inner_->get_CheckParameters(parameters);
  }
  HRESULT putref_CheckParameters(IPropertySet*) override { return E_NOTIMPL; }
  HRESULT get_Category(int32_t* category) override { return inner_->get_Category(category); }
  HRESULT put_Category(int32_t) override { return E_NOTIMPL; }
  HRESULT get_Severity(int32_t*) override { return E_NOTIMPL; }
  HRESULT put_Severity(int32_t) override { return E_NOTIMPL; }
  HRESULT get_Tags(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Tags(TextView) override { return E_NOTIMPL; }
  HRESULT get_Batch(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_Batch(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_RequiredVersion(qeltVornastVersion*) override { return E_NOTIMPL; }
  HRESULT put_RequiredVersion(qeltVornastVersion) override { return E_NOTIMPL; }
  HRESULT get_CreationTime(VARIANT*) override { return E_NOTIMPL; }
  HRESULT put_CreationTime(const VARIANT&) override { return E_NOTIMPL; }
  // The get_Type of IRule, told apart from that of the attribute rule above by the type of its
  // argument.
  HRESULT get_Type(qeltRuleType*) override { return E_NOTIMPL; }
  HRESULT get_Helpstring(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Helpstring(TextView) override { return E_NOTIMPL; }

  // "Not supported" is an answer and not an error: the call succeeds and says no, for whichever
  // version is asked.
  HRESULT IsSupportedAtVersion(qeltPallyxVersion, VARIANT_BOOL* supported) override {
    *supported = VARIANT_FALSE;
    return S_OK;
  }
  HRESULT ConvertToSupportedObject(qeltPallyxVersion, IUnknown**) override { return E_NOTIMPL; }

 private:
  IGPAttributeRulePtr inner_;
};

TEST_F(EngineLoading, SkipsARuleThatIsNotSupportedAndEveryMemberOfItsComposite) {
  // These rules are not added to a class, so each gets a fixed id by hand. All members share
  // composite 50.
  const auto member = [](TextView name, int32_t type, int32_t id) {
    auto rule = MakeQualityRule(name, Member(CountRule(type, u"is greater than", u"1"), 50));
    rule->put_ID(id);
    return rule;
  };
  const auto unsupported = [](const IGPAttributeRulePtr& rule) {
    return IGPAttributeRulePtr(MakeObject<UnsupportedRule>(rule.Get()));
  };
  // A plain rule outside any composite, so refusing it must touch no other rule.
  auto cutbacks = MakeQualityRule(u"Cutbacks", {{u"VettorRuleType", Variant(String(u"0"))},
                                                {u"minimumangle", Variant(String(u"5"))}});
  cutbacks->put_ID(9003);
  const std::vector<IGPAttributeRulePtr> rules{
      member(u"Supported", qeltVettorVertexCount, 9001),
      unsupported(member(u"Refused", qeltVettorPartCount, 9002)),
      unsupported(cutbacks),
  };
  // No rule is added to the class in this test, so the error tables that loading needs are made
  // explicitly.
  ASSERT_OK(AttributeRuleUtil::CreateValidationErrorTables(workspace_.Features(), false));
  LoggedMessages log;
  ASSERT_OK(
      Load({IDatasetPtr(MakeObject<WithRulesOfItsOwn>(IDatasetPtr(features_).Get(), rules))}));
  const auto& checks = engine_.GetChecks();
  EXPECT_FALSE(checks.contains(qeltVettorCutbacks));
  EXPECT_FALSE(checks.contains(qeltVettorPartCount));
  // The vertex count check exists, because its rule is supported and was read first. The rule is
  // gone from it again, since the refused member of composite 50 takes its fellow members along.
  ASSERT_TRUE(checks.contains(qeltVettorVertexCount));
  EXPECT_TRUE(checks.at(qeltVettorVertexCount)->Rules().empty())
      << "a composite rule with a member that is not supported runs none of its members";
  EXPECT_TRUE(log.Has(u"The rule Refused is not supported by this release and is skipped."));
  EXPECT_TRUE(log.Has(u"The rule Cutbacks is not supported by this release and is skipped."));
  // The supported member does not run either, but the message names only rules that are refused
  // themselves.
  EXPECT_FALSE(log.Has(u"The rule Supported is not supported by this release and is skipped."));
}

TEST_F(EngineLoading, ACheckThatFailsOrRaisesCostsOnlyItsOwnResults) {
  const int64_t pair = PlantParcel(0, 2);
  const int32_t parts = AddRule(MakeQualityRule(
      u"Parts", CountRule(qeltVettorPartCount, u"is greater than", u"1"), 21, u"Many parts"));
  std::vector<IGPAttributeRulePtr> others;
  // One rule for each of the two failing checks, with the type doubling as the rule id.
  for (const int32_t type : {kRefusingType, kRaisingType}) {
    others.push_back(MakeQualityRule(Format(u"Type%d", type),
                                     {{u"VettorRuleType", Variant(Format(u"%d", type))}}));
    others.back()->put_ID(type);
  }
  ASSERT_OK(
      Load({IDatasetPtr(MakeObject<WithRulesOfItsOwn>(IDatasetPtr(features_).Get(), others))}));
  ASSERT_EQ(engine_.GetChecks().size(), 3u);

  LoggedMessages log;
  // For each dataset the rule's id, type, name, description and severity. The write-back copies
  // description and severity into the error rows, and an error whose rule is not listed here is
  // not written.
  const VettorValidationEngine::RuleDescriptions descriptions{
      {u"Parcels", {{parts, qeltARTValidation, u"Parts", u"About parts", 2}}}};
  VettorErrorResults errors;
  VettorPassedResults passed;
  VettorValidationEngine::EvaluatedFeatures evaluated;
  int32_t count = 0;
  // Running covers the checks and the write-back. It succeeds although one check returned a
  // failure and another raised, and the error of the part count check is stored as usual.
  ASSERT_OK(engine_.RunChecks(MakeEnvelope({-1e7, -1e7, 1e7, 1e7}), nullptr, descriptions,
                              {u"Parcels"}, evaluated, &count, errors, passed));
  EXPECT_TRUE(log.Has(u"Executing Check : Error "));
  EXPECT_TRUE(log.Has(u"Exception encountered while executing the check"));
  EXPECT_TRUE(log.Has(u"Completed updating features evaluated"));
  EXPECT_EQ(ErrorRows(), ToUtf8(Format(u"%d|%d|21|Many parts|1|2|0", pair, parts)));
  EXPECT_EQ(Statuses(), ToUtf8(Format(u"%d|1", pair)));
  EXPECT_EQ(count, 1);
}

TEST_F(EngineLoading, ADatasetThatACheckAbandonsCostsOnlyThatDatasetsResults) {
  PlantParcel(0, 2);
  // "x" is not a number, so the part count check drops the parcels. The same check also holds the
  // rule of the roads, which makes this a matter of one dataset within a check and not of two
  // separate checks.
  AddRule(MakeQualityRule(u"Parts", CountRule(qeltVettorPartCount, u"is greater than", u"x"), 21,
                          u"Many parts"));
  // Two lines apart from each other: 2 parts against a limit of 1.
  const int64_t road = InsertRow(
      ITablePtr(roads_),
      {{u"Shape", Variant(IGeometryPtr(MakeLines({{{0, 0}, {1, 0}}, {{2, 0}, {3, 0}}})))}});
  int32_t roadParts = -1;
  ASSERT_OK(IAttributeRulesPtr(roads_)->AddAttributeRule(
      MakeQualityRule(u"RoadParts", CountRule(qeltVettorPartCount, u"is greater than", u"1"), 22,
                      u"Split road"),
      &roadParts));
  LoggedMessages log;
  ASSERT_OK(Evaluate({IDatasetPtr(features_), IDatasetPtr(roads_)}));
  EXPECT_TRUE(log.Has(u"Failed Executing Part Count Checks for Feature Class Parcels."));
  EXPECT_EQ(ErrorRows("KIV_ValidationPolygonErrors"), "");
  EXPECT_EQ(ErrorRows("KIV_ValidationLineErrors"),
            ToUtf8(Format(u"%d|%d|22|Split road|1|2|0", road, roadParts)));
}

TEST_F(EngineLoading, RefusesWhatItCantLoad) {
  std::vector<IDatasetPtr> none;
  // An empty list of datasets is refused, and so is a missing extent in the second call.
  EXPECT_EQ(engine_.LoadRules(none, MakeEnvelope({0, 0, 1, 1}), nullptr), E_INVALIDARG);
  std::vector<IDatasetPtr> parcels{IDatasetPtr(features_)};
  EXPECT_EQ(engine_.LoadRules(parcels, nullptr, nullptr), E_INVALIDARG);

  IFeatureClassPtr plain;
  // The class has an object id and a shape but no GlobalID field, by which error rows refer to
  // their feature.
  ASSERT_OK(workspace_.Features()->CreateFeatureClass(
      u"Plain",
      MakeFields({MakeOIDField(u"OBJECTID"), MakeGeometryField(u"Shape", qeltGeometryPoint,
                                                               MakeSpatialReference(3857), false)}),
      nullptr, nullptr, qeltFTSimple, u"Shape", {}, &plain));
  AddRule(MakeQualityRule(u"Parts", CountRule(qeltVettorPartCount, u"is greater than", u"1")));
  LoggedMessages log;
  VettorValidationEngine engine;
  std::vector<IDatasetPtr> withPlain{IDatasetPtr(features_), IDatasetPtr(plain)};
  // The parcels could be loaded on their own, but one table without the field refuses the whole
  // load, and the log names the table.
  EXPECT_EQ(engine.LoadRules(withPlain, MakeEnvelope({-1e7, -1e7, 1e7, 1e7}), nullptr),
            kErrorTableNoGlobalIdField);
  EXPECT_TRUE(log.Has(u"The table Plain does not have a Global ID Field."));
}

TEST_F(EngineLoading, FailsWhenTheDatasetsCantBeStaged) {
  AddRule(MakeQualityRule(u"Parts", CountRule(qeltVettorPartCount, u"is greater than", u"1")));
  // No folder for the local store: neither of the private ones can be made, and none can be made
  // in the working folder either.
  const ScopedEnvironment noTemp("TMPDIR", u"/dev/null/temp");
  const ScopedEnvironment noCache("XDG_CACHE_HOME", u"/dev/null/cache");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path("/proc");
  const HRESULT loaded = Load({IDatasetPtr(features_)});
  // The working folder belongs to the whole process, so it is set back before the first
  // expectation is checked.
  std::filesystem::current_path(before);
  EXPECT_EQ(loaded, E_FAIL) << "the staging's failure, not a run that found nothing";
  EXPECT_TRUE(engine_.GetChecks().empty());
}

TEST_F(EngineLoading, AWriteBackStepThatFailsEndsTheRunBeforeTheNextStep) {
  // Both parcels are planted before the run, so a status step that ran by mistake would have
  // something to change.
  PlantParcel(0);
  const int64_t pair = PlantParcel(10, 2);
  AddRule(MakeQualityRule(u"Parts", CountRule(qeltVettorPartCount, u"is greater than", u"1")));
  // The point error table is gone, so the collecting step can't search it.
  features_ = nullptr;
  // The table is dropped between closing and reopening, so the reopened workspace meets a database
  // without it. The class is then fetched anew, as the earlier pointer belonged to the closed
  // workspace.
  workspace_.Close();
  Sql("DROP TABLE KIV_ValidationPointErrors");
  workspace_.Reopen();
  ASSERT_OK(workspace_.Features()->OpenFeatureClass(u"Parcels", &features_));
  LoggedMessages log;
  EXPECT_TRUE(FAILED(Evaluate()));
  // The log fixes the point where the run stopped: the checks were finished, collecting the errors
  // to close was not, and the later steps never began.
  EXPECT_TRUE(log.Has(u"Completed Checks execution"));
  EXPECT_FALSE(log.Has(u"Completed Collecting no longer invalid vettor features"));
  EXPECT_FALSE(log.Has(u"Completed updating vettor features with error"));
  EXPECT_EQ(ErrorRows("KIV_ValidationObjectErrors") + ErrorRows(), "") << "no error was written";
  EXPECT_EQ(Statuses(), ToUtf8(Format(u"1|2\n%d|2", pair))) << "no feature was marked";
  EXPECT_TRUE(evaluated_.empty());
}

TEST_F(EngineLoading, NeedsEveryFieldOfTheErrorRowsButStatusPhaseAndException) {
  const int32_t parts =
      AddRule(MakeQualityRule(u"Parts", CountRule(qeltVettorPartCount, u"is greater than", u"1")));
  // An object error table of an older make, without the fields of status, phase and exception.
  features_ = nullptr;
  workspace_.Close();
  // The columns go while the workspace is closed, and the load further down then finds the table
  // without them.
  for (const char* field : {"IsException", "ErrorStatus", "ErrorPhase"}) {
    Sql(std::string("ALTER TABLE KIV_ValidationObjectErrors DROP COLUMN ") + field);
  }
  workspace_.Reopen();
  ASSERT_OK(workspace_.Features()->OpenFeatureClass(u"Parcels", &features_));
  const int64_t parcel = PlantParcel(0);
  ASSERT_OK(Load({IDatasetPtr(features_)}));
  // An index of -1 tells the later steps that the table lacks the field, so they have to leave it
  // out of what they read and write.
  EXPECT_EQ(engine_.ErrorFieldIndexes().isException, -1);
  EXPECT_EQ(engine_.ErrorFieldIndexes().errorStatus, -1);
  EXPECT_EQ(engine_.ErrorFieldIndexes().errorPhase, -1);

  const GUID globalId = NewGuid();
  VettorErrorResults errors;
  // Errors are filed by dataset name and the global id of the feature. The entry also carries the
  // object id, which the row stores beside it.
  VettorErrorEntry& entry = errors[u"Parcels"][globalId];
  entry.objectId = parcel;
  AppendCheckError(entry.errors, parts, 7, u"Bad", nullptr);
  const VettorValidationEngine::RuleDescriptions descriptions{
      {u"Parcels", {{parts, qeltARTValidation, u"Parts", u"About parts", 2}}}};
  VettorExceptionResults exceptions;
  ASSERT_OK(engine_.WriteFeatureErrors(workspace_, descriptions, errors, exceptions));
  const std::string rows =
      "SELECT FeatureObjectID, RuleID, ErrorNumber, ErrorMessage, "
      "RuleDescription, Severity, CorrectionNotes FROM "
      "KIV_ValidationObjectErrors";
  EXPECT_EQ(Sql(rows), ToUtf8(Format(u"%d|%d|7|Bad|About parts|2|NULL", parcel, parts)));
  // The same error again must find the first row by feature and rule and add no second one.
  ASSERT_OK(engine_.WriteFeatureErrors(workspace_, descriptions, errors, exceptions));
  EXPECT_EQ(Sql("SELECT count(*) FROM KIV_ValidationObjectErrors"), "1")
      << "a row without status and phase reads as open";
  EXPECT_TRUE(exceptions.empty());

  // Errors to close are grouped by the kind of error table; each names its rule and the global id
  // as text.
  VettorValidationEngine::ErrorsNoLongerInvalid resolved;
  resolved[qeltVETObject].push_back({parts, GuidToText(globalId)});
  ASSERT_OK(engine_.UpdateErrorPhaseNoLongerInvalid(workspace_, resolved));
  // The correction note is written even where the table has no status or phase to set.
  EXPECT_EQ(Sql(rows), ToUtf8(Format(u"%d|%d|7|Bad|About parts|2|Auto-Resolved", parcel, parts)));

  features_ = nullptr;
  workspace_.Close();
  // Severity belongs to the required fields, so this time loading fails instead of going on with
  // an index of -1.
  Sql("ALTER TABLE KIV_ValidationObjectErrors DROP COLUMN Severity");
  workspace_.Reopen();
  ASSERT_OK(workspace_.Features()->OpenFeatureClass(u"Parcels", &features_));
  VettorValidationEngine engine;
  std::vector<IDatasetPtr> parcels{IDatasetPtr(features_)};
  EXPECT_EQ(engine.LoadRules(parcels, MakeEnvelope({-1e7, -1e7, 1e7, 1e7}), nullptr),
            kErrorFieldNotFound);
}

/// The steps of the write-back, each on errors made by hand, over a loaded engine.
class WriteBack : public EngineLoading {
 protected:
  // The order matters. The tables with review fields come first, so that loading reads the field
  // positions of these tables. The rule and the parcel come before the load as well, and the
  // descriptions last, as they need the id that the rule was given.
  explicit WriteBack(bool withReviewFields = false) {
    if (withReviewFields) {
      EXPECT_OK(AttributeRuleUtil::CreateValidationErrorTables(workspace_.Features(), true));
    }
    rule_ = AddRule(
        MakeQualityRule(u"Parts", CountRule(qeltVettorPartCount, u"is greater than", u"1")));
    parcel_ = PlantParcel(0);
    EXPECT_OK(Load({IDatasetPtr(features_)}));
    descriptions_[u"Parcels"] = {{rule_, qeltARTValidation, u"Parts", u"About parts", 2}};
  }

  /// One error of the feature under the rule.
  void Write(const GUID& feature, IGeometry* shape, int32_t errorNumber = 7,
             TextView message = u"Bad") {
    // Every error carries the object id of the one parcel, whatever global id is passed, so rows
    // of different features differ by global id. The exceptions are emptied first and afterwards
    // hold those of this write alone.
    VettorErrorResults errors;
    VettorErrorEntry& entry = errors[u"Parcels"][feature];
    entry.objectId = parcel_;
    AppendCheckError(entry.errors, rule_, errorNumber, String(message), shape);
    exceptions_.clear();
    // A failed assertion here leaves this helper only; the calling test goes on.
    ASSERT_OK(engine_.WriteFeatureErrors(workspace_, descriptions_, errors, exceptions_));
  }

  /// Error number and message of the rows of each table, object, point, line and polygon.
  std::string Tables() const {
    // A table without rows reads "NULL", because group_concat over no rows is null. Several rows
    // would be joined by commas, so an unwanted second row changes the text.
    std::string all;
    for (const char* table : {"Object", "Point", "Line", "Polygon"}) {
      all += std::string(table) + ":" +
             Sql(std::string("SELECT group_concat(ErrorNumber || ' ' || ErrorMessage, ',') FROM "
                             "KIV_Validation") +
                 table + "Errors") +
             ";";
    }
    return all;
  }

  int32_t rule_ = -1;
  int64_t parcel_ = 0;
  VettorValidationEngine::RuleDescriptions descriptions_;
  VettorExceptionResults exceptions_;
};

// A row is sought by feature and rule in the table that fits the shape, and an object row of the
// same feature and rule is taken as well. Only when neither exists is a new row added. A
// multipoint goes to the object table.
TEST_F(WriteBack, FilesEachErrorInTheTableOfItsShapeAndMatchesRowsOnlyOfTheirOwnShape) {
  const GUID first = NewGuid(), second = NewGuid();
  Write(first, MakeBox({0, 0, 1, 1}));
  Write(second, MakeMultipoint({{0, 0}, {1, 1}}));
  EXPECT_EQ(Tables(), "Object:7 Bad;Point:NULL;Line:NULL;Polygon:7 Bad;")
      << "a multipoint has no table of its own";
  EXPECT_EQ(Sql("SELECT count(*) FROM KIV_ValidationPolygonErrors WHERE Shape IS NOT NULL"), "1");

  // The same feature and rule, now with a point: the polygon row is not given a point.
  Write(first, MakePoint(0.5, 0.5), 8, u"Worse");
  EXPECT_EQ(Tables(), "Object:7 Bad;Point:8 Worse;Line:NULL;Polygon:7 Bad;");

  // A polygon error of a feature with an object row of the rule updates that row.
  Write(second, MakeBox({0, 0, 2, 2}), 9, u"Wide");
  EXPECT_EQ(Tables(), "Object:9 Wide;Point:8 Worse;Line:NULL;Polygon:7 Bad;");
}

TEST_F(WriteBack, GivesTheShapeBackToARowThatLostIt) {
  const GUID feature = NewGuid();
  Write(feature, MakeBox({0, 0, 1, 1}));
  Sql("UPDATE KIV_ValidationPolygonErrors SET Shape = NULL");
  // The row without a shape is still recognized as the row of this error. It gets its shape back,
  // and no second row appears.
  Write(feature, MakeBox({0, 0, 1, 1}));
  EXPECT_EQ(Tables(), "Object:NULL;Point:NULL;Line:NULL;Polygon:7 Bad;");
  EXPECT_EQ(Sql("SELECT count(*) FROM KIV_ValidationPolygonErrors WHERE Shape IS NOT NULL"), "1");
}

TEST_F(WriteBack, ReopensAClosedRowAndKeepsAnException) {
  const GUID feature = NewGuid();
  // Without a shape the error goes to the object table.
  Write(feature, nullptr);
  const std::string row =
      "SELECT ErrorStatus, ErrorPhase, IsException, CorrectionNotes FROM "
      "KIV_ValidationObjectErrors";
  // Puts the row into the state of a closed error, with a note as a person might have left it.
  Sql("UPDATE KIV_ValidationObjectErrors SET ErrorStatus = 4, ErrorPhase = 6, "
      "CorrectionNotes = 'Fixed'");
  Write(feature, nullptr);
  EXPECT_EQ(Sql(row), "1|2|0|Fixed") << "open again, its notes kept";
  EXPECT_TRUE(exceptions_.empty());

  Sql("UPDATE KIV_ValidationObjectErrors SET ErrorStatus = 9, IsException = 1");
  // The message differs from the stored one only in case, and that is enough for an update. Status
  // 9 and the exception mark stay, and the feature with its rule is reported among the exceptions.
  Write(feature, nullptr, 7, u"bad");
  EXPECT_EQ(Sql(row), "9|2|1|Fixed");
  EXPECT_EQ(Sql("SELECT ErrorMessage FROM KIV_ValidationObjectErrors"), "bad");
  ASSERT_TRUE(exceptions_.contains(u"Parcels"));
  EXPECT_EQ(exceptions_.at(u"Parcels").at(feature).ruleIds,
            (std::unordered_set<int32_t, VettorRuleIdHash>{rule_}));

  // Without descriptions for the dataset the rule is unknown to the write-back. The new feature's
  // error is dropped without a failure, and the one earlier row remains.
  descriptions_[u"Parcels"].clear();
  Write(NewGuid(), nullptr);
  EXPECT_EQ(Sql("SELECT count(*) FROM KIV_ValidationObjectErrors"), "1")
      << "an error of a rule without description is not written";
}

/// Error tables with the fields of visual review.
class ReviewedWriteBack : public WriteBack {
 protected:
  ReviewedWriteBack() : WriteBack(true) {}
};

// The category follows from the error number: 999 gives 9, 1000 gives 12 and 1003 gives 11. Each
// error has a feature of its own, so three rows are written instead of one being updated three
// times.
TEST_F(ReviewedWriteBack, WritesTheCategoryOfTheErrorNumberWhereTheTableHasIt) {
  VettorErrorResults errors;
  for (const int32_t number : {999, 1000, 1003}) {
    VettorErrorEntry& entry = errors[u"Parcels"][NewGuid()];
    entry.objectId = number;
    AppendCheckError(entry.errors, rule_, number, u"Bad", nullptr);
  }
  ASSERT_OK(engine_.WriteFeatureErrors(workspace_, descriptions_, errors, exceptions_));
  EXPECT_EQ(Sql("SELECT ErrorNumber, Category FROM KIV_ValidationObjectErrors ORDER BY 1"),
            "999|9\n1000|12\n1003|11");
}

TEST_F(ReviewedWriteBack, DatesTheClosingOfAnErrorWhereTheTableHasTheDates) {
  const GUID feature = NewGuid();
  Write(feature, nullptr);
  VettorValidationEngine::ErrorsNoLongerInvalid resolved;
  resolved[qeltVETObject].push_back({rule_, GuidToText(feature)});
  ASSERT_OK(engine_.UpdateErrorPhaseNoLongerInvalid(workspace_, resolved));
  // The comparisons yield 1 for true: the correction date is set, and the verification carries the
  // same moment.
  EXPECT_EQ(Sql("SELECT ErrorStatus, ErrorPhase, CorrectionDate IS NOT NULL, "
                "VerificationDate = CorrectionDate FROM KIV_ValidationObjectErrors"),
            "4|6|1|1");
}

TEST_F(ReviewedWriteBack, KeepsTheErrorFlagOfAPassedFeatureWithAnOpenVisualReviewError) {
  // Three parcels that await validation, each with a stored error of visual review (category 11):
  // one open, one accepted, one an exception. Each passed a rule other than the error's.
  const int64_t open = parcel_, accepted = PlantParcel(10), excepted = PlantParcel(20);
  const GUID openId = NewGuid(), acceptedId = NewGuid(), exceptedId = NewGuid();
  // Number 1003 puts the three errors into category 11, as the test of the categories shows.
  for (const GUID& feature : {openId, acceptedId, exceptedId}) Write(feature, nullptr, 1003);
  const auto where = [](const GUID& feature) {
    return " WHERE FeatureGlobalID = '" + ToUtf8(GuidToText(feature)) + "'";
  };
  Sql("UPDATE KIV_ValidationObjectErrors SET ErrorStatus = 4" + where(acceptedId));
  Sql("UPDATE KIV_ValidationObjectErrors SET IsException = 1" + where(exceptedId));
  ASSERT_EQ(Sql("SELECT count(*) FROM KIV_ValidationObjectErrors WHERE Category = 11"), "3");
  // The parcels have to await validation for the status step to take them up.
  Sql("UPDATE Parcels SET VALIDATIONSTATUS = 3");
  VettorPassedResults passed;
  // The passed rule is not the rule of the stored error, so nothing may be closed. What remains to
  // decide is only whether the open review error keeps the feature's error flag.
  passed[u"Parcels"][openId] = {open, {rule_ + 100}};
  passed[u"Parcels"][acceptedId] = {accepted, {rule_ + 100}};
  passed[u"Parcels"][exceptedId] = {excepted, {rule_ + 100}};

  VettorValidationEngine::ErrorsNoLongerInvalid resolved;
  std::vector<GUID> underReview;
  ASSERT_OK(engine_.CollectErrorsNoLongerInvalid(workspace_, passed, resolved, underReview));
  EXPECT_TRUE(underReview.empty()) << "without a visual review rule the category is not read";

  // Category 11 on a rule makes the engine look for open review errors. The rule is read at load
  // time, hence the second engine.
  auto review = MakeQualityRule(u"Review", {});
  review->put_Category(11);
  AddRule(review);
  VettorValidationEngine engine;
  std::vector<IDatasetPtr> parcels{IDatasetPtr(features_)};
  ASSERT_OK(engine.LoadRules(parcels, MakeEnvelope({-1e7, -1e7, 1e7, 1e7}), nullptr));
  ASSERT_OK(engine.CollectErrorsNoLongerInvalid(workspace_, passed, resolved, underReview));
  // The accepted error has status 4 and the excepted one is marked as an exception, so only the
  // first feature is still under review.
  EXPECT_EQ(underReview, std::vector<GUID>{openId});
  EXPECT_TRUE(resolved.empty());

  int32_t count = 0;
  // No errors are passed in, so the count stays 0 even though the first feature ends with status
  // 1.
  ASSERT_OK(engine.UpdateValidationStatus({u"Parcels"}, {}, passed, {}, {}, &count, underReview));
  EXPECT_EQ(Statuses(), ToUtf8(Format(u"%d|1\n%d|0\n%d|0", open, accepted, excepted)))
      << "validated; only the feature under open review keeps its errors";
  EXPECT_EQ(count, 0);
}

// Three features have the same error. One passed its rule, one passed a different rule, and one
// does not appear among the results. Only the first gives grounds for closing its error; the
// absence of a result is not a pass.
TEST_F(WriteBack, ClosesTheErrorsOfPassedRulesAndOfCompositesWithAPassedMember) {
  const GUID passing = NewGuid(), failing = NewGuid(), unseen = NewGuid();
  for (const GUID& feature : {passing, failing, unseen}) Write(feature, nullptr);
  VettorPassedResults passed;
  passed[u"Parcels"][passing] = {parcel_, {rule_}};
  passed[u"Parcels"][failing] = {parcel_, {rule_ + 100}};
  VettorValidationEngine::ErrorsNoLongerInvalid resolved;
  std::vector<GUID> underReview;
  ASSERT_OK(engine_.CollectErrorsNoLongerInvalid(workspace_, passed, resolved, underReview));
  ASSERT_EQ(resolved.size(), 1u);
  ASSERT_EQ(resolved.at(qeltVETObject).size(), 1u);
  EXPECT_EQ(resolved.at(qeltVETObject)[0].ruleId, rule_);
  // Parsed back and compared as a value, so the spelling of the text doesn't matter.
  EXPECT_EQ(ParseGuid(resolved.at(qeltVETObject)[0].globalId), passing);
  EXPECT_TRUE(underReview.empty());

  ASSERT_OK(engine_.UpdateErrorPhaseNoLongerInvalid(workspace_, resolved));
  // Sorting by falling status puts the closed row first. In the two open rows both technicians are
  // null, and comparing null with null gives null, not 1.
  EXPECT_EQ(Sql("SELECT ErrorStatus, ErrorPhase, IsException, CorrectionNotes, VerificationNotes, "
                "CorrectionTechnician = VerificationTechnician FROM KIV_ValidationObjectErrors "
                "ORDER BY ErrorStatus DESC"),
            "4|6|0|Auto-Resolved|Auto-Verified|1\n1|2|0|NULL|NULL|NULL\n1|2|0|NULL|NULL|NULL");
}

TEST_F(WriteBack, MakesCompositeErrorsOnlyWhenEveryMemberFailed) {
  const int32_t composite = AddRule(MakeQualityRule(
      u"Member", Member(CountRule(qeltVettorVertexCount, u"is greater than", u"5"), 50)));
  // The engine of the fixture was loaded before this member existed, so a new one is needed that
  // knows the composite.
  VettorValidationEngine engine;
  std::vector<IDatasetPtr> parcels{IDatasetPtr(features_)};
  ASSERT_OK(engine.LoadRules(parcels, MakeEnvelope({-1e7, -1e7, 1e7, 1e7}), nullptr));
  const int32_t compositeId = CompositeIdOf(u"Member");
  VettorCompositeResults composites;
  const GUID all = NewGuid(), some = NewGuid();
  // The composite has one member, the rule added above; 17 is not one of its members. The list
  // {member, 17} covers the composite and makes an error, while {17} lacks the member and makes
  // none.
  composites[u"Parcels"][all].failures.push_back({{composite, 17}, u"Both", 31, compositeId});
  composites[u"Parcels"][some].failures.push_back({{17}, u"Both", 31, compositeId});
  VettorErrorResults errors;
  ASSERT_OK(engine.AddCompositeErrors(errors, composites));
  ASSERT_EQ(errors[u"Parcels"].size(), 1u);
  // The error carries the id and number of the composite, not those of the member that failed.
  const VettorCheckError& error = errors[u"Parcels"].at(all).errors.at(0);
  EXPECT_EQ(error.ruleId, compositeId);
  EXPECT_EQ(error.errorNumber, 31);
  EXPECT_EQ(composites[u"Parcels"][all].failures[0].failedRuleIds,
            (std::vector<int32_t>{std::min(17, composite), std::max(17, composite)}))
      << "sorted in place";

  // The engine was loaded without a dataset of this name, and the lookup of its composites throws
  // instead of passing over it.
  composites[u"Elsewhere"][all].failures.push_back({{composite}, u"Both", 31, compositeId});
  EXPECT_THROW(engine.AddCompositeErrors(errors, composites), std::out_of_range);
}

TEST_F(WriteBack, EndsTheStatusStepWithAStoreThatFails) {
  VettorErrorResults errors;
  VettorErrorEntry& entry = errors[u"Parcels"][NewGuid()];
  entry.objectId = parcel_;
  AppendCheckError(entry.errors, rule_, 7, u"Bad", nullptr);
  int32_t count = 0;
  ASSERT_OK(engine_.UpdateValidationStatus({u"Parcels"}, errors, {}, {}, {}, &count, {}));
  EXPECT_EQ(count, 1);
  // Only the two lowest bits are compared; other bits of the status may be set without failing the
  // test.
  EXPECT_EQ(Sql("SELECT VALIDATIONSTATUS & 3 FROM Parcels"), "1") << "validated, with errors";

  // The trigger makes the database refuse each update of a parcel, so the status can't be stored.
  Sql("CREATE TRIGGER Refuse BEFORE UPDATE ON Parcels BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_TRUE(FAILED(engine_.UpdateValidationStatus({u"Parcels"}, errors, {}, {}, {}, &count, {})));
  // The count goes on from the 1 of the first call, and the error is counted before its feature is
  // stored. A failed step therefore leaves the count raised.
  EXPECT_EQ(count, 2);
  // The trigger is still in place, so this call succeeds only because it stores nothing. The
  // dataset of the errors is not in the list, and the count stays at 2.
  EXPECT_OK(engine_.UpdateValidationStatus({u"Other"}, errors, {}, {}, {}, &count, {}))
      << "a dataset that the run did not name is passed over";
  EXPECT_EQ(count, 2);
}

/// A rule of every check that tests a feature against its own geometry, over the polygons and a
/// class of pipes with Z values, each defect planted in a feature of its own.
class EveryGeometryCheck : public EngineRuns {
 protected:
  EveryGeometryCheck() {
    EXPECT_OK(workspace_.Features()->CreateFeatureClass(
        u"Pipes",
        MakeFields(
            {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
             MakeField(u"Editor", qeltFieldTypeString, {.length = 255}),
             MakeGeometryField(u"Shape", qeltGeometryPolyline, MakeSpatialReference(3857), true)}),
        nullptr, nullptr, qeltFTSimple, u"Shape", {}, &pipes_));
    EXPECT_OK(IClassSchemaEdit4Ptr(pipes_)->put_EditorFieldName(u"Editor"));
  }

  /// A pipe along y = 0 of paths of (x, z) vertices; the segment that starts at vertex `arcAt`,
  /// when one is given, bends to the side.
  int64_t PlantPipe(const std::vector<std::vector<std::pair<double, double>>>& paths,
                    int32_t arcAt = -1) {
    const auto line = Profile(paths);
    // The vertex index runs over all paths together. For the bent pipe, 1 picks the segment from x
    // = 5010 to 5020, and the arc passes through (5015, 2). The vertex after it must exist, so the
    // last one can't be given.
    if (arcAt >= 0) {
      const Frondel::Point_2D from = line->get_xy(arcAt), to = line->get_xy(arcAt + 1);
      line->set_curve(arcAt, Frondel::Curve::circular_arc({(from.x + to.x) / 2, 2}));
    }
    IGeometryPtr geometry;
    EXPECT_OK(WrapKernel(qeltGeometryPolyline, *line, nullptr, &geometry));
    return InsertRow(ITablePtr(pipes_), {{u"Shape", Variant(geometry)}});
  }

  int32_t AddPipeRule(TextView name, std::vector<NamedValue> parameters, int32_t number,
                      TextView message) {
    parameters.push_back({u"unused", Variant(String(u"x"))});
    int32_t id = -1;
    // The rule goes to the pipes, while AddRule serves the polygons.
    EXPECT_OK(IAttributeRulesPtr(pipes_)->AddAttributeRule(
        MakeQualityRule(name, parameters, number, message), &id));
    return id;
  }

  /// The shape of the first row of the error table of the kind for the feature of the class.
  IGeometryPtr ErrorShape(qeltValidationErrorType kind, IObjectClass* errorsOf, int64_t feature) {
    ITablePtr table;
    EXPECT_OK(IWorkspaceValidationPtr(workspace_.Get())->get_ErrorTable(kind, &table));
    // Both classes share the error tables and their object ids overlap, so the class id is needed
    // to tell a pipe's row from a parcel's.
    const int32_t classId = ValueOf(errorsOf, &IObjectClass::get_ObjectClassID, -1);
    ICursorPtr cursor;
    EXPECT_OK(table->Search(
        MakeQueryFilter(Format(u"FeatureClassID = %d AND FeatureObjectID = %d", classId, feature)),
        VARIANT_FALSE, &cursor));
    IRowPtr row;
    EXPECT_OK(cursor->NextRow(&row));
    // Null when the feature has no row, which the caller asserts against.
    return row ? ObjectOf(IFeaturePtr(row), &IFeature::get_Shape) : nullptr;
  }

  /// Feature, error number and message, and the number of vertices of the stored shape, of each
  /// row of the error table of the kind, for features of the class.
  std::set<std::string> Found(qeltValidationErrorType kind, IObjectClass* errorsOf) {
    ITablePtr table;
    EXPECT_OK(IWorkspaceValidationPtr(workspace_.Get())->get_ErrorTable(kind, &table));
    const int32_t classId = ValueOf(errorsOf, &IObjectClass::get_ObjectClassID, -1);
    // As a set the rows compare without regard to order, but two rows with equal text collapse
    // into one.
    std::set<std::string> found;
    ICursorPtr cursor;
    EXPECT_OK(table->Search(MakeQueryFilter(Format(u"FeatureClassID = %d", classId)), VARIANT_FALSE,
                            &cursor));
    EXPECT_OK(ForEachRow(cursor, [&](IRow* row) {
      auto text = [&](TextView field) {
        int32_t index = -1;
        table->FindField(field, &index);
        Variant value;
        row->get_Value(index, &value);
        return ToUtf8(ToText(value).value_or(u"NULL"));
      };
      std::string shape;
      // Rows of the object table have no shape, so their text ends with the message. Elsewhere a
      // row without a shape reads "none", which keeps a lost shape from passing unnoticed.
      if (kind != qeltVETObject) {
        const IGeometryPtr stored = ObjectOf(IFeaturePtr(row), &IFeature::get_Shape);
        shape = stored ? " " + std::to_string(VerticesOf(stored).size()) : " none";
      }
      found.insert(text(c_fnValidationErrorsFeatureObjectID) + " " +
                   text(c_fnValidationErrorsErrorNumber) + " " +
                   text(c_fnValidationErrorsErrorMessage) + shape);
    }));
    return found;
  }

  IFeatureClassPtr pipes_;
};

TEST_F(EveryGeometryCheck, FindExactlyThePlantedDefectsAndMarkEveryFeature) {
  using Rows = std::set<std::string>;
  // Each pipe lies in a stretch of x of its own, and the pairs are x and z. The first one breaks
  // no rule: one path, 3 vertices, z rising by 1 at a time.
  const int64_t cleanPipe = PlantPipe({{{0, 1}, {10, 2}, {20, 3}}});
  // The first two vertices are 0.005 apart, within the tolerance of 0.01.
  const int64_t doubled = PlantPipe({{{100, 1}, {100.005, 1}, {110, 1}}});
  // Runs to 210 and straight back to 205, a turn far sharper than the minimum angle of 5.
  const int64_t turned = PlantPipe({{{200, 1}, {210, 1}, {205, 1}}});
  const int64_t twoParts = PlantPipe({{{300, 1}, {310, 1}}, {{320, 1}, {330, 1}}});
  // z jumps by 50 between two vertices, over the limit of 10, yet stays below the 100 of the
  // elevation rule.
  const int64_t steep = PlantPipe({{{400, 0}, {410, 50}}});
  const int64_t high = PlantPipe({{{500, 150}, {510, 150}}});
  // 1400 long against a limit of 1000.
  const int64_t longPipe = PlantPipe({{{600, 1}, {2000, 1}}});
  // Breaks several rules at once: two paths, 5 vertices, and a second path that returns to its
  // start and so is closed and turns back on itself.
  const int64_t loop = PlantPipe({{{3000, 1}, {3010, 1}}, {{3020, 1}, {3030, 1}, {3020, 1}}});
  // z falls by 4 at each step, which is decreasing but stays under the steepness limit of 10.
  const int64_t falling = PlantPipe({{{4000, 9}, {4010, 5}, {4020, 1}}});
  const int64_t bent = PlantPipe({{{5000, 1}, {5010, 1}, {5020, 1}}}, /*arcAt=*/1);
  AddPipeRule(
      u"Cutbacks",
      {{u"VettorRuleType", Variant(String(u"0"))}, {u"minimumangle", Variant(String(u"5"))}}, 1,
      u"Cutback");
  AddPipeRule(u"Doubled",
              {{u"VettorRuleType", Variant(String(u"8"))},
               {u"tolerance", Variant(String(u"0.01"))},
               {u"unit", Variant(String(u"meter"))}},
              2, u"Doubled");
  AddPipeRule(u"Parts", CountRule(qeltVettorPartCount, u"is greater than", u"1"), 3, u"Parts");
  AddPipeRule(u"Steep",
              {{u"VettorRuleType", Variant(String(u"30"))},
               {u"tolerance", Variant(String(u"10"))},
               {u"unit", Variant(String(u"meter"))}},
              4, u"Steep");
  AddPipeRule(u"High",
              {{u"VettorRuleType", Variant(String(u"22"))},
               {u"evaluationgoal", Variant(String(u"is greater than"))},
               {u"elevationvaluelimit", Variant(String(u"100"))},
               {u"elevationlowerlimit", Variant(String(u""))},
               {u"elevationupperlimit", Variant(String(u""))},
               {u"unit", Variant(String(u"meter"))}},
              5, u"High");
  AddPipeRule(u"Long",
              {{u"VettorRuleType", Variant(String(u"15"))},
               {u"polylineevaluationgeometry", Variant(String(u"polyline"))},
               {u"evaluationgoal", Variant(String(u"is greater than"))},
               {u"polylineevaluationvaluelimit", Variant(String(u"1000"))},
               {u"polylineevaluationupperlimit", Variant(String(u"0"))},
               {u"polylineevaluationlowerlimit", Variant(String(u"0"))},
               {u"unit", Variant(String(u"meter"))}},
              6, u"Long");
  AddPipeRule(u"Curved", {{u"VettorRuleType", Variant(String(u"17"))}}, 7, u"Curved");
  // The check reports a number and message of its own: the row expected below reads "803 From/To
  // Z-values are decreasing.", and not the 10 and "Downhill" given here.
  AddPipeRule(u"Downhill",
              {{u"VettorRuleType", Variant(String(u"5"))},
               {u"monotonicityevaluationtype", Variant(String(u"evaluatez"))},
               {u"monotonicitydirection", Variant(String(u"decreasingvalueaserror"))},
               {u"levelvaluesaserror", Variant(String(u"false"))},
               {u"nonmonotonicaserror", Variant(String(u"false"))},
               {u"ignoreduplicatemeasure", Variant(String(u"false"))},
               {u"islrsroute", Variant(String(u"false"))},
               {u"calibrationoffset", Variant(String(u"0"))}},
              10, u"Downhill");
  AddPipeRule(
      u"Closed",
      {{u"VettorRuleType", Variant(String(u"16"))}, {u"searchgoal", Variant(String(u"Closed"))}}, 8,
      u"Closed");
  // The two members share composite 50 and fail together on more than one part and at least 4
  // vertices. The pipe of two parts has 2 and 4, the loop 2 and 5. The pipes with one part pass
  // the first member, so the composite makes no error for them.
  AddPipeRule(u"Many", Member(CountRule(qeltVettorPartCount, u"is greater than", u"1"), 50), 9,
              u"Both");
  AddPipeRule(u"Vertices",
              Member(CountRule(qeltVettorVertexCount, u"is greater than or equal to", u"4"), 50), 9,
              u"Both");

  const int64_t square = PlantParcel(0);
  // 100 by 0.05 gives an area of 5, under the sliver limit of 10. The plain square is smaller
  // still, with an area of 1, but compact, so the thinness ratio has to tell the two apart.
  const int64_t strip = Plant(MakeBox({20, 0, 120, 0.05}));
  // The second ring runs the opposite way round and cuts a hole of 3 by 3 into the square of 9 by
  // 9.
  const int64_t holed = Plant(MakePolygonOfRings(
      {{{0, 20}, {0, 29}, {9, 29}, {9, 20}}, {{3, 23}, {6, 23}, {6, 26}, {3, 26}}}));
  // An area of 10000 against a limit of 5000.
  const int64_t large = Plant(MakeBox({200, 200, 300, 300}));
  // The edges cross in the middle, at (405, 5).
  const int64_t bowTie = Plant(MakePolygon({{400, 0}, {410, 10}, {410, 0}, {400, 10}}));
  // A row without any geometry. Its error has no shape to file it by and is expected in the object
  // table.
  const int64_t shapeless = InsertRow(ITablePtr(features_), {});
  const auto parcelRule = [&](TextView name, std::vector<NamedValue> parameters, int32_t number,
                              TextView message) {
    parameters.push_back({u"unused", Variant(String(u"x"))});
    return AddRule(MakeQualityRule(name, parameters, number, message));
  };
  parcelRule(u"Sliver",
             {{u"VettorRuleType", Variant(String(u"24"))},
              {u"thinnessratio", Variant(String(u"0.3"))},
              {u"maxpolygonarea", Variant(String(u"10"))},
              {u"areaunit", Variant(String(u"square-meters"))}},
             11, u"Sliver");
  parcelRule(u"Holes", {{u"VettorRuleType", Variant(String(u"37"))}}, 12, u"Holes");
  parcelRule(u"Area",
             {{u"VettorRuleType", Variant(String(u"13"))},
              {u"polygonevaluationtype", Variant(String(u"evaluatearea"))},
              {u"polygonevaluationgeometry", Variant(String(u"polygon"))},
              {u"evaluationgoal", Variant(String(u"is greater than"))},
              {u"polygonevaluationvaluelimit", Variant(String(u"5000"))},
              {u"polygonevaluationupperlimit", Variant(String(u"0"))},
              {u"polygonevaluationlowerlimit", Variant(String(u"0"))},
              {u"unit", Variant(String(u"meter"))},
              {u"areaunit", Variant(String(u"square-meters"))}},
             13, u"Large");
  parcelRule(u"Geometry", {{u"VettorRuleType", Variant(String(u"6"))}}, 14, u"Geometry");

  // Both classes go through one run, so the results also show that rules of one class don't reach
  // the other.
  ASSERT_OK(Evaluate({IDatasetPtr(pipes_), IDatasetPtr(features_)}));

  auto row = [](int64_t feature, const char* rest) { return std::to_string(feature) + " " + rest; };
  // The error of the bent pipe is its arc alone, which the write-back stores projected into the
  // error table's reference, as a chain of short lines.
  Rows lines = Found(qeltVETLine, IObjectClassPtr(pipes_));
  // The number of vertices in the stored arc depends on how it is broken into short lines, so this
  // row is found by its beginning, taken out of the exact comparison and checked by its extent.
  const auto arc = std::ranges::find_if(
      lines, [&](const std::string& line) { return line.starts_with(row(bent, "7 Curved ")); });
  // Asserted before the erasing, since erasing the end iterator is undefined.
  ASSERT_NE(arc, lines.end());
  lines.erase(arc);
  const IGeometryPtr arcShape = ErrorShape(qeltVETLine, IObjectClassPtr(pipes_), bent);
  ASSERT_TRUE(arcShape);
  // Back into the reference of the pipes, so that the extent can be compared with the planted
  // coordinates.
  ASSERT_OK(arcShape->Project(MakeSpatialReference(3857)));
  EXPECT_NEAR(ExtentOf(arcShape).XMin, 5010, 1e-3);
  EXPECT_NEAR(ExtentOf(arcShape).XMax, 5020, 1e-3);
  EXPECT_NEAR(ExtentOf(arcShape).YMax, 2, 1e-3) << "through the arc's middle";
  // The last number is the count of stored vertices and shows how much of the feature an error
  // covers. The cutback of the loop keeps 3 vertices of its 5, while its other errors keep the
  // whole pipe. The set must match exactly, so a rule that fires on a wrong pipe fails here too.
  EXPECT_EQ(lines,
            (Rows{row(doubled, "2 Doubled 3"), row(turned, "1 Cutback 3"),
                  row(twoParts, "3 Parts 4"), row(twoParts, "9 Both 4"), row(steep, "4 Steep 2"),
                  row(high, "5 High 2"), row(longPipe, "6 Long 2"), row(loop, "3 Parts 5"),
                  row(loop, "8 Closed 5"), row(loop, "9 Both 5"), row(loop, "1 Cutback 3"),
                  row(falling, "803 From/To Z-values are decreasing. 3")}));
  // The last number counts the closing point: a box has 5. The error of the holed polygon also has
  // 5, the hole alone, where both rings together would give 10.
  EXPECT_EQ(Found(qeltVETPolygon, IObjectClassPtr(features_)),
            (Rows{row(strip, "11 Sliver 5"), row(holed, "12 Holes 5"), row(large, "13 Large 5"),
                  row(bowTie, "14 Feature geometry is not simple (self-intersecting) 8"),
                  // Read as its rings stand, the bow tie has no area and a ring that is a hole.
                  row(bowTie, "11 Sliver 5"), row(bowTie, "12 Holes 8")}));
  EXPECT_EQ(
      Found(qeltVETObject, IObjectClassPtr(features_)),
      (Rows{row(shapeless, "14 Feature geometry has nothing in the SHAPE field (Shape = null)")}));
  // The errors of the pipes are all lines, so no row may stand in the point or object table.
  for (const auto kind : {qeltVETPoint, qeltVETObject}) {
    EXPECT_EQ(Found(kind, IObjectClassPtr(pipes_)), Rows{});
  }
  EXPECT_EQ(Found(qeltVETPoint, IObjectClassPtr(features_)), Rows{});
  EXPECT_EQ(Sql("SELECT OBJECTID, VALIDATIONSTATUS FROM Pipes ORDER BY OBJECTID"),
            ToUtf8(Format(u"%d|0\n%d|1\n%d|1\n%d|1\n%d|1\n%d|1\n%d|1\n%d|1\n%d|1\n%d|1", cleanPipe,
                          doubled, turned, twoParts, steep, high, longPipe, loop, falling, bent)));
  EXPECT_EQ(Statuses(), ToUtf8(Format(u"%d|0\n%d|1\n%d|1\n%d|1\n%d|1\n%d|1", square, strip, holed,
                                      large, bowTie, shapeless)));
}

TEST_F(EveryGeometryCheck, ReportTheGapOfEachPathThatDoesNotClose) {
  // The path ends on its first vertex, at the same x and z, and so has no gap to report. Both
  // paths of the next pipe end away from their start.
  const int64_t ring = PlantPipe({{{0, 1}, {10, 2}, {0, 1}}});
  const int64_t open = PlantPipe({{{100, 1}, {110, 2}}, {{120, 3}, {130, 4}, {140, 5}}});
  AddPipeRule(u"Unclosed", {{u"VettorRuleType", Variant(String(u"23"))}}, 15, u"Open");
  ASSERT_OK(Evaluate({IDatasetPtr(pipes_)}));
  // One line of two vertices across the gap of each of the two paths.
  EXPECT_EQ(Found(qeltVETLine, IObjectClassPtr(pipes_)),
            std::set<std::string>{std::to_string(open) + " 15 Open 4"});
  EXPECT_EQ(Sql("SELECT OBJECTID, VALIDATIONSTATUS FROM Pipes ORDER BY OBJECTID"),
            ToUtf8(Format(u"%d|0\n%d|1", ring, open)));
}

}  // namespace
}  // namespace morvath
