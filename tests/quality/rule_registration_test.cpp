/*
 * Exercises how a data manager turns the rules of its classes into what each dataset record holds:
 * clauses for the source and for the staging store, the fields to read, and whether the rows serve
 * as primary or secondary input. The tests add rules to classes in a temporary workspace and then
 * initialize the manager, which registers them on the rule's own dataset and on the datasets it is
 * compared with. After that they look into the records found by name. A derived fixture adds a
 * linear-referencing system for the rules on routes and events. The last group tests the text
 * functions that rewrite clauses, without a workspace.
 */
#include <gtest/gtest.h>

#include <map>

#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/names/validation_names.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/quality/manager/clause_text.h"
#include "morvath/quality/manager/data_manager.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/lrs_metadata.h"
#include "support/quality_rules.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// The elements are plain IUnknown pointers, so the same helper can take feature classes, tables
// and selection sets.
IArrayPtr ArrayOf(std::initializer_list<IUnknown*> elements) {
  const auto array = CreateObject<IArray>(kArrayClass);
  for (IUnknown* element : elements) array->Add(element);
  return array;
}

// Returns the clause in the form meant for the store. The text is copied into a String, since the
// BString ends with the function.
String Clause(const VettorDataManagerRecord& record, int32_t ruleId) {
  BString clause;
  EXPECT_OK(record.GetWhereClauseForRule(ruleId, clause));
  return String(clause.View());
}

// An unregistered rule and a rule without fields both give an empty list. The order of
// registration is kept, and the tests compare whole lists with it.
std::vector<String> FieldNames(const VettorDataManagerRecord& record, int32_t ruleId) {
  std::vector<String> names;
  const auto fields = record.GetRuleFields();
  if (const auto found = fields.find(ruleId); found != fields.end()) {
    for (const auto& field : found->second) names.push_back(field.name);
  }
  return names;
}

// Each test gets a new workspace with Parcels and Owners, but a manager that is not yet
// initialized. Rules must be on the classes before Start, because that is when the manager reads
// them; a rule that comes later has to be registered on a record by hand.
class RuleRegistration : public testing::Test {
 protected:
  RuleRegistration() {
    // The shape field is called Footprint so that its area field, Footprint_Area, differs from the
    // staged name Shape_Area; with a field called Shape the renaming would not show. A constructor
    // can't use the ASSERT macros, hence EXPECT_OK.
    EXPECT_OK(workspace_.Features()->CreateFeatureClass(
        u"Parcels",
        MakeFields(
            {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
             MakeField(u"Name", qeltFieldTypeString, {.length = 50}),
             MakeField(u"Built", qeltFieldTypeDate),
             MakeField(u"OWNER_KEY", qeltFieldTypeString, {.length = 16}),
             MakeField(u"Editor", qeltFieldTypeString, {.length = 255}),
             MakeGeometryField(u"Footprint", qeltGeometryPolygon, MakeSpatialReference(4326))}),
        nullptr, nullptr, qeltFTSimple, u"Footprint", {}, &parcels_));
    owners_ = workspace_.CreateTable(
        u"Owners",
        {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
         MakeField(u"OKEY", qeltFieldTypeString, {.length = 16}),
         MakeField(u"Owner", qeltFieldTypeString, {.length = 50}),
         MakeField(u"Editor", qeltFieldTypeString, {.length = 255})},
        kObjectClass);
    // In the workspace, but not in the run.
    workspace_.CreateTable(u"Roads", {MakeOIDField(u"OBJECTID")});
    EXPECT_OK(IClassSchemaEdit4Ptr(parcels_)->put_EditorFieldName(u"Editor"));
    EXPECT_OK(IClassSchemaEdit4Ptr(owners_)->put_EditorFieldName(u"Editor"));
  }

  /// A rule carries as many parameters as its check has, or the class refuses it.
  int32_t AddRule(ITable* table, TextView name, std::vector<NamedValue> parameters) {
    const std::map<int32_t, size_t> counts{{0, 3}, {1, 5},  {2, 3},   {3, 8},
                                           {7, 9}, {31, 8}, {32, 13}, {33, 13}};
    // The type is read from the first parameter, so callers must put VettorRuleType there, as
    // text. A type that the map lacks throws out of at().
    const int32_t type = String(BstrView(parameters[0].second.bstrVal)).AsLong();
    // The current size goes into the name, which keeps the fillers distinct: a rule of type 2 with
    // one parameter gets unused1 and unused2. A rule that already has enough parameters is left as
    // it is.
    while (parameters.size() < counts.at(type)) {
      parameters.emplace_back(Format(u"unused%d", static_cast<int32_t>(parameters.size())),
                              Variant(u"x"));
    }
    const auto rule = MakeQualityRule(name, parameters);
    int32_t id = -1;
    const HRESULT added = IAttributeRulesPtr(table)->AddAttributeRule(rule, &id);
    EXPECT_OK(added) << TakeErrorText();
    return id;
  }

  HRESULT Start() {
    // Roads is not passed, which is what makes a rule that names it refer to a dataset outside the
    // run. The null stands for no selections.
    return manager_.Initialize(ArrayOf({parcels_, owners_}), nullptr, MakeEnvelope({0, 0, 10, 10}));
  }
  VettorDataManagerRecord& Record(TextView name) {
    // The result is dereferenced at once, so the name must belong to a dataset of the run.
    return *manager_.FindDataManagerRecord(BString(name));
  }

  // Members are destroyed in reverse order, so the manager and the class pointers are released
  // before the workspace that they refer to.
  TempWorkspace workspace_;
  IFeatureClassPtr parcels_;
  ITablePtr owners_;
  VettorDataManager manager_;
};

TEST_F(RuleRegistration, KeepsEachRulesFiltersForTheSourceAndForTheStore) {
  const ITablePtr parcels(parcels_);
  // The filter has a keyword inside a literal and a date with slashes, single digits and a
  // twelve-hour time. The literal must survive, while the date becomes '2021-03-04 15:15:00' with
  // the keyword TIMESTAMP gone.
  const int32_t dated =
      AddRule(parcels, u"Dated",
              {{u"VettorRuleType", Variant(u"0")},
               {u"InputFilters", Variant(u"Name = 'TO_DATE' OR Built >= TIMESTAMP "
                                         u"'2021/3/4 3:15 PM'")}});
  const int32_t plain = AddRule(parcels, u"Plain", {{u"VettorRuleType", Variant(u"2")}});
  ASSERT_OK(Start());
  const auto& record = Record(u"Parcels");

  EXPECT_EQ(String(record.m_WhereClauses.at(dated).View()),
            u"Name = 'TO_DATE' OR Built >= TIMESTAMP '2021/3/4 3:15 PM'")
      << "the source keeps its own text";
  EXPECT_EQ(Clause(record, dated), u"Name = 'TO_DATE' OR Built >= '2021-03-04 15:15:00'");
  EXPECT_EQ(FieldNames(record, dated), (std::vector<String>{u"Name", u"Built"}));
  EXPECT_EQ(Clause(record, plain), u"");
  // A clause that needs no change for the store has no sanitized entry, so a missing entry is
  // normal and not an error. The rule without a filter still adds to the count of primary rules.
  EXPECT_FALSE(record.m_SanitizedWhereClauses.contains(plain));
  EXPECT_EQ(record.m_PrimaryRuleCount, 2);

  // A rule as an import could bring it, with a filter on a field that the dataset lacks.
  auto broken = MakeQualityRule(
      u"Broken", {{u"VettorRuleType", Variant(u"0")}, {u"InputFilters", Variant(u"Nowhere = 1")}});
  // The rule is never added to the class, which would assign an id, so it gets one by hand and
  // goes straight to the record.
  broken->put_ID(900);
  ASSERT_OK(Record(u"Parcels").RegisterRule(broken, true, false, false));
  EXPECT_EQ(Clause(record, 900), u"1 <> 1") << "a filter on a missing field selects nothing";
  EXPECT_EQ(record.m_PrimaryRuleCount, 3) << "and the rule still counts";

  // One flag starts as true and two as false, while the result must have one false and two true. A
  // call that left them alone would therefore fail.
  ResourceReadCharacteristics read{true, false, false};
  ASSERT_OK(record.GetResourceReadCharacteristicsForRule(dated, read, BString(u"primary")));
  EXPECT_FALSE(read.UseSecondaryFilter);
  EXPECT_TRUE(read.DirtyFeaturesOnly);
  EXPECT_TRUE(read.ReadsFeatures);

  // A clause put in place of one with dates takes the store's form with it.
  auto& changed = Record(u"Parcels");
  ASSERT_OK(changed.AppendToWhereClauseForRule(dated, BString(u"Nowhere = 2")));
  EXPECT_EQ(Clause(changed, dated), u"1 <> 1");
  // The first clause is stored bare because there is nothing to join it to. The second append puts
  // both in parentheses, so that an OR in either of them couldn't take in a part of the other.
  ASSERT_OK(changed.AppendToWhereClauseForRule(plain, BString(u"Name = 'b'")));
  EXPECT_EQ(Clause(changed, plain), u"Name = 'b'");
  ASSERT_OK(changed.AppendToWhereClauseForRule(plain, BString(u"Name = 'c'")));
  EXPECT_EQ(Clause(changed, plain), u"(Name = 'b') AND (Name = 'c')");
  BString none;
  // Zero is refused as a rule id with an error, and not answered with an empty clause, which would
  // mean a rule without a filter.
  EXPECT_EQ(changed.GetWhereClauseForRule(0, none), E_INVALIDARG);

  // Registered again with a filter that can't be used, a rule keeps nothing of its old one.
  const auto registerAgain = [&](bool primary, const char16_t* parameter, const char16_t* text) {
    auto rule =
        MakeQualityRule(u"Again", {{u"VettorRuleType", Variant(u"1")}, {parameter, Variant(text)}});
    // The fixed id makes each call a new registration of the same rule, so whatever the earlier
    // call stored under 901 must be replaced or removed.
    rule->put_ID(901);
    return changed.RegisterRule(rule, primary, false, false);
  };
  // This first filter is valid and has a date, so it leaves both a source clause and a store form
  // behind; a date without a time becomes midnight. The next call then has something old to clear.
  ASSERT_OK(registerAgain(true, u"InputFilters", u"Built >= date '2021-01-01'"));
  EXPECT_EQ(Clause(changed, 901), u"Built >= '2021-01-01 00:00:00'");
  ASSERT_OK(registerAgain(true, u"InputFilters", u"Nowhere = 1"));
  EXPECT_EQ(Clause(changed, 901), u"1 <> 1");
  BString secondary;
  ASSERT_OK(registerAgain(false, u"comparefilters", u"Built >= date '2021-01-01'"));
  ASSERT_OK(changed.GetSecondaryWhereClauseForRule(901, secondary));
  EXPECT_EQ(secondary, u"Built >= '2021-01-01 00:00:00'");
  // A secondary filter that can't be used ends differently from a primary one: the clause becomes
  // empty and lets every compared row in, whereas the primary one becomes 1 <> 1 and selects none.
  ASSERT_OK(registerAgain(false, u"comparefilters", u"Nowhere = 1"));
  BString ignored;
  ASSERT_OK(changed.GetSecondaryWhereClauseForRule(901, ignored));
  EXPECT_EQ(ignored, u"") << "no secondary filtering, and not the old one";
}

TEST_F(RuleRegistration, RegistersComparedDatasetsAsSecondaryAndSkipsMissingOnes) {
  const ITablePtr parcels(parcels_);
  // The parameter says owners and the class is called Owners, so the dataset is found regardless
  // of case, as is the differently spelled one of the next rule.
  const int32_t compared = AddRule(parcels, u"Compared",
                                   {{u"VettorRuleType", Variant(u"1")},
                                    {u"featurestocompare", Variant(u"owners")},
                                    {u"comparefilters", Variant(u"Owner = 'x'")}});
  // The same dataset under another spelling: its rules must not be dropped for the first one's.
  const int32_t shouted = AddRule(parcels, u"Shouted",
                                  {{u"VettorRuleType", Variant(u"1")},
                                   {u"featurestocompare", Variant(u"OWNERS")},
                                   {u"comparefilters", Variant(u"OKEY = 'y'")}});
  const int32_t missing =
      AddRule(parcels, u"Missing",
              {{u"VettorRuleType", Variant(u"1")}, {u"featurestocompare", Variant(u"Roads")}});
  // The list is split at commas, blanks around a name don't matter, and names are matched without
  // regard to case. The field is then kept as name, in lower case, not in the spelling of the
  // dataset.
  const int32_t synced = AddRule(
      parcels, u"Synced",
      {{u"VettorRuleType", Variant(u"2")}, {u"compareattributes", Variant(u"NAME, footprint")}});
  ASSERT_OK(Start());
  const auto& parcelsRecord = Record(u"Parcels");
  const auto& ownersRecord = Record(u"Owners");

  EXPECT_TRUE(parcelsRecord.m_WhereClauses.contains(compared));
  EXPECT_FALSE(parcelsRecord.m_WhereClauses.contains(missing))
      << "a rule that reads a dataset outside the run is left out";
  EXPECT_TRUE(parcelsRecord.m_WhereClauses.contains(synced)) << "and the others go on";
  EXPECT_EQ(FieldNames(parcelsRecord, synced), (std::vector<String>{u"name"}))
      << "the shape is never synced as an attribute";

  ResourceReadCharacteristics read;
  ASSERT_OK(
      ownersRecord.GetResourceReadCharacteristicsForRule(compared, read, BString(u"secondary")));
  EXPECT_TRUE(read.UseSecondaryFilter);
  // The compared rows are not limited to changed ones, since a changed parcel must also be
  // compared with owners that stayed the same.
  EXPECT_FALSE(read.DirtyFeaturesOnly);
  BString secondary;
  ASSERT_OK(ownersRecord.GetSecondaryWhereClauseForRule(compared, secondary));
  EXPECT_EQ(secondary, u"Owner = 'x'");
  EXPECT_EQ(FieldNames(ownersRecord, compared), (std::vector<String>{u"Owner"}));
  // Both rules read the same dataset, yet each keeps its own filter and fields under its id: the
  // first has Owner, this one OKEY.
  ASSERT_OK(ownersRecord.GetSecondaryWhereClauseForRule(shouted, secondary));
  EXPECT_EQ(secondary, u"OKEY = 'y'");
  EXPECT_EQ(FieldNames(ownersRecord, shouted), (std::vector<String>{u"OKEY"}));
}

TEST_F(RuleRegistration, ListsARelationshipRuleUnderTheClassAtTheOtherEnd) {
  IRelationshipClassPtr holdings;
  ASSERT_OK(workspace_.Features()->CreateRelationshipClass(
      u"Holdings", IObjectClassPtr(owners_), IObjectClassPtr(parcels_), u"owns", u"owned by",
      qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE, nullptr,
      u"OKEY", {}, u"OWNER_KEY", {}, &holdings));
  // The rule's dataset is the destination: the origin must be staged whole, or every parcel
  // would look orphaned.
  const int32_t related =
      AddRule(ITablePtr(parcels_), u"Related",
              {{u"VettorRuleType", Variant(u"31")}, {u"relationshipclass", Variant(u"holdings")}});
  ASSERT_OK(Start());
  const auto cache = Record(u"Parcels").GetRelationshipClassCache();
  ASSERT_EQ(cache.size(), 1u);
  const auto& info = cache.at(u"Holdings");
  // The rule names the relationship class as holdings, and the cache has it under its real name.
  // The role is seen from Parcels, the destination, while the keys are described from the origin:
  // OKEY in Owners, OWNER_KEY in Parcels.
  EXPECT_EQ(info.Role, qeltRelRoleDestination);
  EXPECT_EQ(info.OriginClassName, u"Owners");
  EXPECT_EQ(info.OriginPrimaryKey, u"OKEY");
  EXPECT_EQ(info.OriginForeignKey, u"OWNER_KEY");
  EXPECT_EQ(info.Cardinality, qeltRelCardinalityOneToMany);
  // These are the cardinality rules of the relationship class itself, of which none were added;
  // the attribute rule of type 31 is not among them.
  EXPECT_TRUE(info.Rules.empty());

  ResourceReadCharacteristics read;
  ASSERT_OK(Record(u"Owners").GetResourceReadCharacteristicsForRule(related, read,
                                                                    BString(u"secondary")));
  EXPECT_FALSE(read.DirtyFeaturesOnly);
  // One rule leaves an entry in two records: a secondary one at the other end of the relationship
  // and a primary one in the dataset that has the rule.
  EXPECT_TRUE(Record(u"Owners").m_SecondaryWhereClauses.contains(related));
  EXPECT_TRUE(Record(u"Parcels").m_WhereClauses.contains(related));
}

TEST_F(RuleRegistration, ChoosesTheSourceRowsThatSomeRuleNeeds) {
  AddRule(ITablePtr(parcels_), u"Any", {{u"VettorRuleType", Variant(u"0")}});
  ASSERT_OK(Start());
  BString clause;
  // Owners has no rule in this test, so the call ends with an error instead of a clause that would
  // refer to an absent field.
  EXPECT_EQ(Record(u"Owners").GetSyncWhereClause({}, &clause), kErrorFieldNotFound)
      << "no rule gave it a validation status";
  EXPECT_EQ(Record(u"Parcels").GetSyncWhereClause({}, nullptr), E_POINTER);
  auto& record = Record(u"Parcels");
  // Start has filled the maps from the rule added above. They are emptied and set by hand so that
  // the whole text can be compared. A, SUBT and E are not fields of Parcels, which does not matter
  // because the clauses are just joined here.
  record.m_WhereClauses.clear();
  record.m_SubtypeWhereClauses.clear();
  record.m_WhereClauses[1] = BString(u"A = 1");
  record.m_SubtypeWhereClauses[1] = BString(u"SUBT = 3");
  ASSERT_OK(record.GetSyncWhereClause(u"E = 1", &clause));
  // The rule's clause and its subtype clause form ((A = 1) AND SUBT = 3), another pair encloses
  // the rules' conditions, and the caller's condition follows with AND.
  EXPECT_EQ(clause, u"(((A = 1) AND SUBT = 3)) AND (E = 1)");
  // The rules' conditions add up, so one rule that reads everything makes the others' filters
  // pointless: the whole part for the rules drops out, and the caller's condition stays.
  record.m_SecondaryWhereClauses[2] = BString();
  ASSERT_OK(record.GetSyncWhereClause(u"E = 1", &clause));
  EXPECT_EQ(clause, u"E = 1") << "a compared-with rule without filter needs every row";
  record.m_SecondaryWhereClauses.clear();
  record.AddNullGeometryRule(1);
  // The second call with the same id changes nothing, so a rule may be reported more than once
  // without being counted twice.
  record.AddNullGeometryRule(1);
  EXPECT_EQ(record.m_NullGeometryRuleIds.size(), 1u);
  ASSERT_OK(record.GetNullGeometrySyncWhereClause({}, &clause));
  BString area, length;
  ASSERT_OK(record.GetAreaAndLengthFieldNames(&area, &length));
  // The expected text depends on the class. Without an area or length field the clause is the one
  // of the rules as before; with one of them it has to contain a test for a missing shape.
  if (area.empty() && length.empty()) {
    EXPECT_EQ(clause, u"(((A = 1) AND SUBT = 3))");
  } else {
    EXPECT_NE(clause.View().find(u"Footprint IS NULL"), TextView::npos) << clause;
  }
}

TEST_F(RuleRegistration, ReadsTheAreaFieldUnderItsStagedName) {
  const ITablePtr parcels(parcels_);
  // The filter joins a renamed field to a date comparison, so both rewritings have to work on the
  // same clause: the field gets its staged name and the date literal its stored form.
  const int32_t sized = AddRule(parcels, u"Sized",
                                {{u"VettorRuleType", Variant(u"0")},
                                 {u"InputFilters", Variant(u"Footprint_Area > 0.5 AND "
                                                           u"Built >= date '2021-01-01'")}});
  // The field is written in lower case, and its name also occurs as a literal. The first must be
  // renamed and the second kept, or the comparison with Name would look for other text.
  const int32_t named = AddRule(parcels, u"Named",
                                {{u"VettorRuleType", Variant(u"0")},
                                 {u"InputFilters", Variant(u"Name = 'Footprint_Area' OR "
                                                           u"footprint_area > 0.5")}});
  ASSERT_OK(Start());
  auto& record = Record(u"Parcels");
  BString area, length;
  ASSERT_OK(record.GetAreaAndLengthFieldNames(&area, &length));
  ASSERT_EQ(area, u"Footprint_Area") << "the class's own area field";
  EXPECT_EQ(Clause(record, sized), u"Shape_Area > 0.5 AND Built >= '2021-01-01 00:00:00'")
      << "the staged name is looked up as the dataset's field, and the date rewritten";
  EXPECT_EQ(Clause(record, named), u"Name = 'Footprint_Area' OR Shape_Area > 0.5")
      << "a renamed clause is kept for the store even without dates; a literal stays";
  // The way back from the staged name to the dataset's own, needed wherever the source itself is
  // read.
  EXPECT_EQ(record.GetRealShapeFieldName(u"Shape_Area"), u"Footprint_Area");
  int32_t areaIndex = -1;
  ASSERT_OK(parcels->FindField(u"Footprint_Area", &areaIndex));
  const auto fields = record.GetRuleFields().at(sized);
  ASSERT_FALSE(fields.empty());
  // The field has the staged name but the index of the dataset's own field, so a value is read
  // from Footprint_Area and written as Shape_Area. The index must not be looked up by the staged
  // name, which the dataset lacks.
  EXPECT_EQ(fields[0].name, u"Shape_Area");
  EXPECT_EQ(fields[0].index, areaIndex);

  // Staged under that name, and read through it.
  const int64_t id = InsertRow(
      parcels, {{u"Built", Variant::Date(44348)}, {u"Footprint", Variant(MakeBox({0, 0, 1, 1}))}});
  // The boxes have areas of 1 and 0.25, of which just the first is above 0.5. Both rows have the
  // date 44348, which is 1 June 2021 and so after the filter's date; the area alone decides.
  InsertRow(parcels,
            {{u"Built", Variant::Date(44348)}, {u"Footprint", Variant(MakeBox({0, 0, 0.5, 0.5}))}});
  // Both rows get the same status by plain SQL, past the object model, so the status can't be what
  // tells them apart in the read.
  workspace_.PlainSql("UPDATE Parcels SET VALIDATIONSTATUS = 2");
  VettorFeatureCollection features;
  VettorRuleIndex index;
  const auto rules = CreateObject<ILongArray>(kLongArrayClass);
  rules->Add(sized);
  // The features are asked for as primary input of the one rule, which applies the rewritten
  // clause to the staged rows. It would fail if the store had no column called Shape_Area.
  ASSERT_OK(manager_.ReadFeatures(u"Parcels", rules, features, index, BString(u"primary")));
  ASSERT_EQ(features.features.size(), 1u);
  EXPECT_EQ(features.features[0]->objectId, static_cast<uint64_t>(id));
}

/// A linear-referencing system whose network's routes are Routes, with the events Pavement.
class EventRuleRegistration : public RuleRegistration {
 protected:
  // The base constructor has already made Parcels and Owners. The classes here must exist under
  // the names that the metadata below gives, because the system refers to them and to their fields
  // by text.
  EventRuleRegistration() {
    EXPECT_OK(workspace_.Features()->CreateFeatureClass(
        u"Routes",
        MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
                    MakeField(u"RouteId", qeltFieldTypeString, {.length = 20}),
                    MakeField(u"FromDate", qeltFieldTypeDate),
                    MakeField(u"ToDate", qeltFieldTypeDate),
                    MakeField(u"Editor", qeltFieldTypeString, {.length = 255}),
                    MakeGeometryField(u"Shape", qeltGeometryPolyline, MakeSpatialReference(4326),
                                      false, true)}),
        nullptr, nullptr, qeltFTSimple, u"Shape", {}, &routes_));
    pavement_ = workspace_.CreateTable(
        u"Pavement",
        {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
         MakeField(u"EventId", qeltFieldTypeString, {.length = 20}),
         MakeField(u"RouteId", qeltFieldTypeString, {.length = 20}),
         MakeField(u"FromM", qeltFieldTypeDouble), MakeField(u"ToM", qeltFieldTypeDouble),
         MakeField(u"FromDate", qeltFieldTypeDate), MakeField(u"ToDate", qeltFieldTypeDate),
         MakeField(u"Editor", qeltFieldTypeString, {.length = 255})},
        kObjectClass);
    EXPECT_OK(IClassSchemaEdit4Ptr(routes_)->put_EditorFieldName(u"Editor"));
    EXPECT_OK(IClassSchemaEdit4Ptr(pavement_)->put_EditorFieldName(u"Editor"));
    // Two of the three events share a route, and its id contains an apostrophe. A list of route
    // ids built from them must drop the repetition and double the quote.
    InsertRow(pavement_, {{u"RouteId", Variant(u"O'Hara")}});
    InsertRow(pavement_, {{u"RouteId", Variant(u"B")}});
    InsertRow(pavement_, {{u"RouteId", Variant(u"O'Hara")}});
    AddLrsSystem(
        workspace_, NewGuid(), u"Roads",
        u"<Network NetworkId='1' Name='Roads' PersistedFeatureClassName='Routes' "
        u"PersistedFeatureClassRouteIdFieldName='RouteId' FromDateFieldName='FromDate' "
        u"ToDateFieldName='ToDate'><EventTables><EventTable Name='Pavement' "
        u"FeatureClassName='Pavement' EventIdFieldName='EventId' RouteIdFieldName='RouteId' "
        u"FromMeasureFieldName='FromM' ToMeasureFieldName='ToM' FromDateFieldName='FromDate' "
        u"ToDateFieldName='ToDate'/></EventTables></Network>");
  }

  /// The parameters of an event rule that compares the events with the routes.
  static std::vector<NamedValue> EventParameters(int32_t type, TextView compared) {
    // These are ten parameters, and AddRule fills them up to the thirteen that types 32 and 33
    // need. The event id field is not among them, so a rule that reads it must have taken it from
    // the metadata.
    return {{u"VettorRuleType", Variant(Format(u"%d", type))},
            {u"featurestocompare", Variant(compared)},
            {u"eventfromrouteid", Variant(u"RouteId")},
            {u"eventfrommeasure", Variant(u"FromM")},
            {u"eventtomeasure", Variant(u"ToM")},
            {u"eventfromdate", Variant(u"FromDate")},
            {u"eventtodate", Variant(u"ToDate")},
            {u"routeid", Variant(u"RouteId")},
            {u"routefromdate", Variant(u"FromDate")},
            {u"routetodate", Variant(u"ToDate")}};
  }

  IFeatureClassPtr routes_;
  ITablePtr pavement_;
};

TEST_F(EventRuleRegistration, GivesEachEventRuleItsEventAndRouteFields) {
  // The two rules look at the same pair of datasets from opposite sides: this one belongs to
  // Routes and compares with Pavement, the next belongs to Pavement and compares with Routes.
  const int32_t gaps = AddRule(ITablePtr(routes_), u"Gaps", EventParameters(33, u"Pavement"));
  const int32_t orphans = AddRule(pavement_, u"Orphans", EventParameters(32, u"Routes"));
  // The overlay of events belongs to a route class, and stages the centerlines with the routes.
  IFeatureClassPtr centerlines;
  ASSERT_OK(workspace_.Features()->CreateFeatureClass(
      u"Centerline",
      MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
                  MakeField(u"CenterlineId", qeltFieldTypeString, {.length = 38}),
                  MakeGeometryField(u"Shape", qeltGeometryPolyline, MakeSpatialReference(4326))}),
      nullptr, nullptr, qeltFTSimple, u"Shape", {}, &centerlines));
  // This table and Centerline are not passed to Initialize below. The manager has to find them in
  // the workspace when it registers the overlay rule.
  workspace_.CreateTable(
      u"CenterlineSequence",
      {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
       MakeField(u"CenterlineId", qeltFieldTypeString, {.length = 38}),
       MakeField(u"NetworkId", qeltFieldTypeInteger),
       MakeField(u"RouteId", qeltFieldTypeString, {.length = 20}),
       MakeField(u"FromDate", qeltFieldTypeDate), MakeField(u"ToDate", qeltFieldTypeDate)},
      kObjectClass);
  // The order of the names counts: Pavement becomes secondary0 and Owners secondary1 in the calls
  // below.
  const int32_t overlaid = AddRule(ITablePtr(routes_), u"Overlaid",
                                   {{u"VettorRuleType", Variant(u"7")},
                                    {u"SelectedOverlayEventNames", Variant(u"Pavement, Owners")}});
  // On the events it finds no network.
  const int32_t overlay = AddRule(
      pavement_, u"Overlay",
      {{u"VettorRuleType", Variant(u"7")}, {u"SelectedOverlayEventNames", Variant(u"Owners")}});
  ISelectionSetPtr selected;
  // Selects two of the three events, both on the route O'Hara. The quote is doubled because the
  // filter is SQL text.
  ASSERT_OK(pavement_->Select(MakeQueryFilter(u"RouteId = 'O''Hara'"), qeltSelectionTypeIDSet,
                              qeltSelectionOptionNormal, nullptr, &selected));
  // The selection is the first and single element, although Pavement comes second among the
  // classes, so the manager can't match selections to classes by position.
  const auto selections = ArrayOf({selected});
  ASSERT_OK(manager_.Initialize(ArrayOf({routes_, pavement_, owners_}), selections,
                                MakeEnvelope({0, 0, 10, 10})));
  auto& routes = Record(u"Routes");
  auto& events = Record(u"Pavement");

  // EventId comes from the metadata and not from a parameter. The order is the one of
  // registration, with the to-measure after the dates, and the comparison is sensitive to it.
  const std::vector<String> eventFields{u"EventId",  u"RouteId", u"FromM",
                                        u"FromDate", u"ToDate",  u"ToM"};
  const std::vector<String> routeFields{u"RouteId", u"FromDate", u"ToDate"};
  // A rule gives the event fields to the event record and the route fields to the route record,
  // whichever of the two datasets it belongs to.
  EXPECT_EQ(FieldNames(events, gaps), eventFields);
  EXPECT_EQ(FieldNames(routes, gaps), routeFields);
  EXPECT_EQ(FieldNames(events, orphans), eventFields);
  EXPECT_EQ(FieldNames(routes, orphans), routeFields);
  EXPECT_TRUE(routes.m_WhereClauses.contains(gaps)) << "registered on the rule's own dataset";
  EXPECT_TRUE(events.m_WhereClauses.contains(orphans));

  ResourceReadCharacteristics read;
  ASSERT_OK(events.GetResourceReadCharacteristicsForRule(gaps, read, BString(u"secondary")));
  EXPECT_TRUE(read.UseSecondaryFilter);
  EXPECT_FALSE(read.ReadsFeatures) << "the gap check reads the staged events by SQL";
  // Although the gap rule doesn't read the events as features, its id is entered in this list of
  // the event record.
  EXPECT_NE(std::ranges::find(events.m_AdditionalFeatureRuleIds, gaps),
            events.m_AdditionalFeatureRuleIds.end());
  ASSERT_OK(routes.GetResourceReadCharacteristicsForRule(orphans, read, BString(u"secondary")));
  EXPECT_TRUE(read.UseSecondaryFilter);
  EXPECT_TRUE(read.ReadsFeatures);
  // The selected events name O'Hara twice, and the clause has it once, with the quote doubled.
  // Route B belongs to the event outside the selection and stays out.
  BString secondary;
  ASSERT_OK(routes.GetSecondaryWhereClauseForRule(orphans, secondary));
  EXPECT_EQ(secondary, u"RouteId IN ('O''Hara')") << "only the routes of the selected events";

  EXPECT_TRUE(routes.m_WhereClauses.contains(overlaid));
  // The related records belong to the route record and not to the list of datasets passed in.
  // Their order is fixed, with the centerlines first, and the lines below rely on it.
  const auto related = routes.GetRelatedRecords();
  ASSERT_EQ(related.size(), 2u);
  EXPECT_EQ(related[0]->getDatasetName(), u"Centerline") << "made for the run";
  EXPECT_EQ(FieldNames(*related[0], overlaid), (std::vector<String>{u"CenterlineId"}));
  EXPECT_EQ(related[1]->getDatasetName(), u"CenterlineSequence");
  EXPECT_EQ(
      FieldNames(*related[1], overlaid),
      (std::vector<String>{u"CenterlineId", u"FromDate", u"ToDate", u"NetworkId", u"RouteId"}));
  // In its own record the centerline class is primary input for the overlay rule, and it is read
  // whole: a changed route may depend on centerlines that did not change.
  ASSERT_OK(related[0]->GetResourceReadCharacteristicsForRule(overlaid, read, BString(u"primary")));
  EXPECT_TRUE(read.ReadsFeatures);
  EXPECT_FALSE(read.DirtyFeaturesOnly);
  // The number in the purpose is the position in SelectedOverlayEventNames, so this asks for
  // Pavement and the call after it for Owners.
  ASSERT_OK(events.GetResourceReadCharacteristicsForRule(overlaid, read, BString(u"secondary0")));
  EXPECT_TRUE(read.UseSecondaryFilter);
  EXPECT_FALSE(read.ReadsFeatures);
  ASSERT_OK(Record(u"Owners").GetResourceReadCharacteristicsForRule(overlaid, read,
                                                                    BString(u"secondary1")));
  EXPECT_TRUE(read.UseSecondaryFilter);

  // The metadata has Routes as the network's class, while this rule sits on the event table. It is
  // left out of its own record's clauses, yet the event dataset that it names, Owners, still has
  // an entry for it.
  EXPECT_FALSE(events.m_WhereClauses.contains(overlay)) << "no network has Pavement for routes";
  ASSERT_OK(events.GetResourceReadCharacteristicsForRule(overlay, read, BString(u"primary")));
  EXPECT_FALSE(read.ReadsFeatures);
  ASSERT_OK(Record(u"Owners").GetResourceReadCharacteristicsForRule(overlay, read,
                                                                    BString(u"secondary0")));
  EXPECT_TRUE(read.UseSecondaryFilter) << "its event dataset is still told of it";
  EXPECT_TRUE(Record(u"Owners").m_SecondaryWhereClauses.contains(overlay))
      << "and registered in the third pass";
}

TEST_F(RuleRegistration, ReadsTheRouteAndEventFieldsThatTheSystemNames) {
  // One system of a line network with one event table.
  AddLrsSystem(
      workspace_, NewGuid(), u"Roads",
      u"<Network NetworkId='1' Name='Lines' PersistedFeatureClassName='Routes' "
      u"PersistedFeatureClassRouteIdFieldName='RouteId' FromDateFieldName='FromDate' "
      u"ToDateFieldName='ToDate' LineIdFieldName='LineId' LineNameFieldName='LineName' "
      u"LineOrderFieldName='LineOrder'><EventTables><EventTable Name='Pavement' "
      u"FeatureClassName='Pavement' RouteIdFieldName='RouteId' ToRouteIdFieldName='ToRouteId' "
      u"FromMeasureFieldName='FromM' ToMeasureFieldName='ToM' FromDateFieldName='FromDate' "
      u"ToDateFieldName='ToDate'/></EventTables></Network>");
  // All fields but the first two are text, measures and dates included, because this test looks at
  // the names of the fields and not at their values.
  const auto table = [&](TextView name, std::vector<TextView> fieldNames) {
    std::vector<IFieldPtr> fields{MakeOIDField(u"OBJECTID"),
                                  MakeField(u"GlobalID", qeltFieldTypeGlobalID)};
    for (const TextView field : fieldNames) {
      fields.push_back(MakeField(field, qeltFieldTypeString, {.length = 20}));
    }
    return workspace_.CreateTable(name, fields, kObjectClass);
  };
  const ITablePtr routes = table(u"Routes", {u"RouteId", u"FromDate", u"ToDate", u"LineId",
                                             u"LineName", u"LineOrder", u"Surface"});
  const ITablePtr pavement = table(
      u"Pavement", {u"RouteId", u"ToRouteId", u"FromM", u"ToM", u"FromDate", u"ToDate", u"Kind"});

  // The record is used without a manager here, so the fields come straight from the metadata and
  // from the list passed in.
  VettorDataManagerRecord routeRecord;
  ASSERT_OK(routeRecord.Initialize(u"Routes", nullptr, IDatasetPtr(routes), nullptr));
  // Of the five entries one adds a field. Routes.Surface is new, routes.RouteId is there already
  // from the network, and Other.Kind belongs to another dataset. The unqualified Surface and the
  // entry with an empty qualifier add nothing, so Surface appears once.
  ASSERT_OK(routeRecord.AddLinearReferencingFieldsForRule(
      u"Routes.Surface,routes.RouteId,Other.Kind,Surface,.Surface", 1, true, true));
  EXPECT_EQ(FieldNames(routeRecord, 1),
            (std::vector<String>{u"RouteId", u"FromDate", u"ToDate", u"LineName", u"LineId",
                                 u"LineOrder", u"Surface"}))
      << "the network's fields, then the listed ones of this dataset not taken already";

  VettorDataManagerRecord eventRecord;
  ASSERT_OK(eventRecord.Initialize(u"Pavement", nullptr, IDatasetPtr(pavement), nullptr));
  // FromM is already among the event's fields and is not added again, RouteId is added a second
  // time, and Kind is new. A consumer of this list must therefore accept a name that occurs twice,
  // unlike in the route record above.
  ASSERT_OK(eventRecord.AddLinearReferencingFieldsForRule(
      u"Pavement.FromM,Pavement.RouteId,Pavement.Kind", 2, false, false));
  EXPECT_EQ(FieldNames(eventRecord, 2),
            (std::vector<String>{u"RouteId", u"FromM", u"ToM", u"FromDate", u"ToDate", u"ToRouteId",
                                 u"RouteId", u"Kind"}))
      << "a line network's events add their to-route field; only the measures are not repeated";
  // A field that this dataset should have and lacks is an error, whereas an entry for another
  // dataset was passed over without one.
  EXPECT_EQ(eventRecord.AddLinearReferencingFieldsForRule(u"Pavement.Nowhere", 3, false, false),
            E_FAIL);
}

TEST(ClauseText, RenamesWholeNamesOutsideLiterals) {
  // The name has to stand alone: neither the longer SHAPE.AREA2 nor X.SHAPE.AREA, which has
  // another qualifier, is a match, and text in quotes is left alone. Case is ignored, and a name
  // may contain dots and parentheses as in Shape.STArea().
  const struct {
    const char16_t* clause;
    const char16_t* name;
    const char16_t* expected;
  } cases[] = {
      {u"shape.area > 100", u"SHAPE.AREA", u"Shape_Area > 100"},
      {u"SHAPE.AREA2 > 1 AND X.SHAPE.AREA = 2", u"SHAPE.AREA",
       u"SHAPE.AREA2 > 1 AND X.SHAPE.AREA = 2"},
      {u"Name = 'shape.area' OR shape.area = 0", u"SHAPE.AREA",
       u"Name = 'shape.area' OR Shape_Area = 0"},
      {u"Shape.STArea() > 5", u"Shape.STArea()", u"Shape_Area > 5"},
  };
  for (const auto& [clause, name, expected] : cases) {
    // The functions change the text in place, so each case works on a copy of its own.
    String text(clause);
    VettorClauseText::ReplaceWholeName(text, name, u"Shape_Area");
    EXPECT_EQ(text, expected) << ToUtf8(clause);
  }
}

TEST(ClauseText, UnwrapsOnlyRealToDateCalls) {
  // TO_DATE counts as a call when a parenthesis follows and it is neither part of a longer name
  // nor inside quotes. The nested case loses both calls and the format 'x', but the parentheses of
  // (1) belong to no call and stay.
  const struct {
    const char16_t* clause;
    const char16_t* expected;
  } cases[] = {
      {u"D = TO_DATE('2021-03-04 10:00:00', 'YYYY-MM-DD HH24:MI:SS')",
       u"D = '2021-03-04 10:00:00'"},
      {u"D = to_date('2021-03-04')", u"D = '2021-03-04'"},
      {u"TO_DATE_X = 1 AND Name = 'TO_DATE(' ", u"TO_DATE_X = 1 AND Name = 'TO_DATE(' "},
      {u"TO_DATE = 3", u"TO_DATE = 3"},
      {u"D > TO_DATE(TO_DATE('2021-01-01'), 'x') AND E = (1)", u"D > '2021-01-01' AND E = (1)"},
  };
  for (const auto& [clause, expected] : cases) {
    String text(clause);
    VettorDataManagerRecord::RemoveTO_DATEKeyword(text);
    EXPECT_EQ(text, expected) << ToUtf8(clause);
  }
}

TEST(ClauseText, WritesDateLiteralsAsTheStoreKeepsThem) {
  // In twelve-hour times 12 AM becomes 00, and an afternoon hour gets 12 added, so 03:15 PM is
  // 15:15. A fraction is filled up to three digits, .25 to .250. Text that is no valid date, as
  // with month 13, gives an empty result.
  const struct {
    const char16_t* text;
    const char16_t* date;
  } dates[] = {
      {u"2021-03-04", u"2021-03-04 00:00:00"},
      {u"2021/3/4 10:05", u"2021-03-04 10:05:00"},
      {u"2021-03-04 12:05:00 AM", u"2021-03-04 00:05:00"},
      {u"2021-03-04 03:15:00 pm", u"2021-03-04 15:15:00"},
      {u"2021-03-04T10:00:00.25", u"2021-03-04 10:00:00.250"},
      {u"2021-13-04", u""},
      {u"yesterday", u""},
  };
  for (const auto& [text, date] : dates) {
    EXPECT_EQ(VettorClauseText::NormalizeDateText(text), date) << ToUtf8(text);
  }
  // The date may stand on either side of the comparison, and the field may be quoted and in
  // another case than in the list. The literal compared with Name looks like a date but stays,
  // because Name isn't listed as a date field.
  String clause =
      u"\"built\"=date '2021/03/04' OR timestamp '2021-03-05 1:00:00 PM' < Built OR "
      u"Name = '2021-01-01'";
  VettorClauseText::RewriteDateComparisons(clause, {u"Built"});
  EXPECT_EQ(clause,
            u"\"built\"='2021-03-04 00:00:00' OR '2021-03-05 13:00:00' < Built OR "
            u"Name = '2021-01-01'");
}

TEST(ClauseText, RewritesOnlyTheLiteralsOfTheComparisonsField) {
  String clause = u"DATE1 = timestamp '2021/03/04 10:00:00' AND \"Date2\" = date '2021/03/05'";
  std::vector<QueryBuilderClause> comparisons;
  ASSERT_OK(VettorUtilities::ExtractWhereClauseComparisons(clause, comparisons));
  ASSERT_EQ(comparisons.size(), 2u);
  // The first call treats DATE1 and leaves the keyword and slashes of Date2. Both comparisons were
  // extracted before it shortened the clause, and the second must still find its place in the
  // changed text.
  VettorDataManagerRecord::RemoveDateTimeDatabaseKeywords(clause, comparisons[0]);
  EXPECT_EQ(clause, u"DATE1 = '2021-03-04 10:00:00' AND \"Date2\" = date '2021/03/05'");
  VettorDataManagerRecord::RemoveDateTimeDatabaseKeywords(clause, comparisons[1]);
  EXPECT_EQ(clause, u"DATE1 = '2021-03-04 10:00:00' AND \"Date2\" = '2021-03-05 00:00:00'");
}

TEST(ClauseText, TurnsOneTwelveHourTimeIntoATwentyFourHourTime) {
  // One call converts one time: of two PM times in a clause the second keeps its suffix. Noon
  // stays 12 and midnight becomes 00. The hour is taken from two digits, so 3:15:00 PM is left
  // entirely alone, suffix included.
  const struct {
    const char16_t* text;
    const char16_t* expected;
  } cases[] = {
      {u"'2021-03-04 03:15:00 PM'", u"'2021-03-04 15:15:00'"},
      {u"'2021-03-04 12:05:00 AM'", u"'2021-03-04 00:05:00'"},
      {u"'2021-03-04 12:05:00 PM'", u"'2021-03-04 12:05:00'"},
      {u"'2021-03-04 03:15:00 PM' OR D = '2021-03-05 04:00:00 PM'",
       u"'2021-03-04 15:15:00' OR D = '2021-03-05 04:00:00 PM'"},
      {u"'2021-03-04 3:15:00 PM'", u"'2021-03-04 3:15:00 PM'"},  // no two digits of an hour
      {u"'2021-03-04 10:00:00'", u"'2021-03-04 10:00:00'"},
  };
  for (const auto& [text, expected] : cases) {
    String changed(text);
    VettorDataManagerRecord::RemoveAMPMFromDateTimeQuery(changed);
    EXPECT_EQ(changed, expected) << ToUtf8(text);
  }
  String date = u"'2021/03/04'";
  // Changes the slashes to hyphens and nothing else; the quotes around the literal stay.
  VettorDataManagerRecord::ReplaceDateSeparator(date);
  EXPECT_EQ(date, u"'2021-03-04'");
}

TEST(ClauseText, GroupsAClauseWithATopLevelOr) {
  // AND binds more tightly than OR, so with C = 3 appended the bare clause would mean A = 1 OR (B
  // = 2 AND C = 3). An OR that is already in parentheses or inside a literal can't be torn apart
  // and gets no extra pair.
  EXPECT_EQ(VettorClauseText::GroupedForAnd(u"A = 1 OR B = 2"), u"(A = 1 OR B = 2)");
  EXPECT_EQ(VettorClauseText::GroupedForAnd(u"(A = 1 OR B = 2) AND C = 3"),
            u"(A = 1 OR B = 2) AND C = 3");
  EXPECT_EQ(VettorClauseText::GroupedForAnd(u"Name = 'x OR y'"), u"Name = 'x OR y'");
}

}  // namespace
}  // namespace morvath
