// The repositories of the linear-referencing tables over routes that the data manager has staged
// in a real local store.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/linearref/repositories/lrs_repositories.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/geometry/curve.h"
#include "morvath/model/names/validation_names.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/datetime_helper.h"
#include "morvath/platform/frondel/multi_path.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/lrs_metadata.h"
#include "support/temp_workspace.h"

namespace morvath::VettorLocationReferencing {
namespace {

// Dates here are OLE automation day counts, in which 0 stands for an open end of a period. Both
// constants are far from 0, so neither can be taken for an open date.
const double k2020 = DatetimeHelper::ToOADate(2020, 1, 1, 0, 0, 0, 0);
const double k2021 = DatetimeHelper::ToOADate(2021, 1, 1, 0, 0, 0, 0);

// Builds one straight segment from (0, 0) to (10, 0) whose measures run from `from` to `to`, so
// routes differ in their measures and not in their place. Route A, with 100 and 200, gains 10 in
// measure for each unit of length.
IGeometryPtr MeasuredRoute(double from, double to) {
  Frondel::Polyline kernel;
  kernel.set_description({.has_m = true});
  kernel.add_segment({{{0, 0}, 0, from}, {{10, 0}, 0, to}}, true);
  IGeometryPtr route;
  // A fatal assertion cannot stand in a function that returns a value, so a failed conversion is
  // recorded and the function still returns.
  EXPECT_OK(WrapKernel(qeltGeometryPolyline, kernel, nullptr, &route));
  return route;
}

/// A run that stages a line network's routes: each route's line, order, period and measures.
class StagedRepositories : public testing::Test {
 protected:
  // Expectations are used because googletest's fatal assertions do not compile in a constructor.
  // The routes are chosen so that L1 has two routes with different lifetimes, one line id holds a
  // quote, and one route has a reversed period.
  StagedRepositories() {
    EXPECT_OK(workspace_.Features()->CreateFeatureClass(
        u"Routes",
        MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
                    MakeField(c_fnValidationStatus, qeltFieldTypeInteger),
                    MakeField(u"RouteId", qeltFieldTypeString, {.length = 50}),
                    MakeField(u"LineId", qeltFieldTypeString, {.length = 50}),
                    MakeField(u"LineName", qeltFieldTypeString, {.length = 50}),
                    MakeField(u"LineOrder", qeltFieldTypeInteger),
                    MakeField(u"FromDate", qeltFieldTypeDate),
                    MakeField(u"ToDate", qeltFieldTypeDate),
                    MakeField(u"Editor", qeltFieldTypeString, {.length = 255}),
                    MakeGeometryField(u"Shape", qeltGeometryPolyline, MakeSpatialReference(4326),
                                      false, true)}),
        nullptr, nullptr, qeltFTSimple, u"Shape", {}, &routes_));
    EXPECT_OK(IClassSchemaEdit4Ptr(routes_)->put_EditorFieldName(u"Editor"));
    // A is added before B but has the higher order, so a result that lists B first shows sorting
    // by LineOrder and not by insertion.
    AddRoute(u"A", u"L1", 2, k2020, 0, 100, 200);
    AddRoute(u"B", u"L1", 1, 0, 0, 0, 100);
    // The apostrophe would end an SQL string literal early if the id went into a clause unescaped.
    // The tests that query by line id therefore cover quoting as well.
    AddRoute(u"C", u"O'Hara", 1, k2020, k2021, 5, 15);
    AddRoute(u"D", u"L2", 1, k2021, k2020, 0, 1);  // ends before it starts

    auto network = std::make_unique<VettorLrsNetwork>();
    // The id differs from the network's position in the list, which is 0, so a lookup by index
    // instead of by id would not find it.
    network->NetworkId = 3;
    network->PersistedFeatureClassName = u"Routes";
    network->PersistedFeatureClassRouteIdFieldName = u"RouteId";
    network->LineIdFieldName = u"LineId";
    network->LineNameFieldName = u"LineName";
    network->LineOrderFieldName = u"LineOrder";
    network->FromDateFieldName = u"FromDate";
    network->ToDateFieldName = u"ToDate";
    auto events = std::make_unique<VettorLrsEventTable>();
    // The name is qualified here while the class is staged as plain Routes, so binding the event
    // table to its staged copy has to cope with the qualifier.
    events->FeatureClassName = u"db.owner.Routes";
    network->EventTables.push_back(std::move(events));
    lrs_.Networks.push_back(std::move(network));
  }

  // Inserts one route row. A date of 0 means an open end, and the line id doubles as the line
  // name.
  void AddRoute(TextView id, TextView line, int32_t order, double from, double to, double mFrom,
                double mTo) {
    std::vector<NamedValue> values{{u"RouteId", Variant(id)},
                                   {u"LineId", Variant(line)},
                                   {u"LineName", Variant(line)},
                                   {u"LineOrder", Variant(order)},
                                   {u"Shape", Variant(MeasuredRoute(mFrom, mTo))}};
    // An open date is left out of the values so that its column stays null, which is what the time
    // slice tests with "is null". Writing 0 would store a real date.
    if (from != 0) values.emplace_back(u"FromDate", Variant::Date(from));
    if (to != 0) values.emplace_back(u"ToDate", Variant::Date(to));
    const int64_t objectId = InsertRow(ITablePtr(routes_), values);
    // The status is set by plain SQL after the insert, because the row is addressed by the object
    // id that the insert returns.
    workspace_.PlainSql("UPDATE Routes SET VALIDATIONSTATUS = 2 WHERE OBJECTID = " +
                        std::to_string(objectId));
  }

  /// The rule through which the run stages the routes, which reads all their fields.
  void AddRule() {
    const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
    rule->put_Name(u"Routes");
    rule->put_Type(qeltARTValidation);
    rule->put_Batch(VARIANT_TRUE);
    rule->put_Category(9);
    rule->put_ScriptExpression(u"return true");
    rule->put_ErrorNumber(1);
    rule->put_ErrorMessage(u"Bad");
    rule->put_Severity(2);
    // The filters have to name each column that the repositories read later, since this is how the
    // run learns what to stage. They are joined with OR so that no route is filtered out:
    // LineOrder > -1 alone admits the orders 1 and 2. Editor is left out on purpose of the tests
    // that need a column which exists in the class but is not staged.
    rule->putref_CheckParameters(MakePropertySet(
        {{u"VettorRuleType", Variant(u"0")},
         {u"InputFilters", Variant(u"RouteId <> 'x' OR LineId <> 'x' OR LineName <> 'x' OR "
                                   u"LineOrder > -1 OR FromDate IS NULL OR ToDate IS NULL")},
         {u"unused", Variant(u"x")}}));
    // The id assigned to the rule lands in rule_, which Stage passes on to the data manager.
    ASSERT_OK(IAttributeRulesPtr(routes_)->AddAttributeRule(rule, &rule_));
  }

  /// Stages the routes; those of `routes` for a class opened elsewhere.
  void Stage(IFeatureClass* routes = nullptr) {
    // A test may add the rule itself before it calls this, so the rule is added just once per
    // fixture; rule_ stays -1 until then.
    if (rule_ < 0) AddRule();
    const auto datasets = CreateObject<IArray>(kArrayClass);
    datasets->Add(routes != nullptr ? routes : routes_.Get());
    // The extent encloses the routes, which run along y = 0 from x = 0 to x = 10, with a margin on
    // every side.
    ASSERT_OK(manager_.Initialize(datasets, nullptr, MakeEnvelope({-1, -1, 20, 20})));
    const auto ids = CreateObject<ILongArray>(kLongArrayClass);
    ids->Add(rule_);
    VettorFeatureCollection features;
    VettorRuleIndex index;
    // The collection and the index are dropped on return. What the tests go on to use is the
    // staged table, which they reach through manager_.
    ASSERT_OK(manager_.ReadFeatures(u"Routes", ids, features, index, BString(u"primary")));
    lrs_.DataManager = &manager_;
  }

  // Declared first and so destroyed last: members go in reverse order, which keeps the workspace
  // alive while the manager, the system and the class are released.
  TempWorkspace workspace_;
  IFeatureClassPtr routes_;
  VettorLrs lrs_;
  VettorDataManager manager_;
  // The id of the staging rule, or -1 while none has been added.
  int32_t rule_ = -1;
};

// Checks the value of a thrown HRESULT, which EXPECT_THROW cannot do because it compares the type
// alone. An exception of another type is not caught here and fails the test through googletest.
#define EXPECT_THROW_HRESULT(statement, expected) \
  try {                                           \
    statement;                                    \
    ADD_FAILURE() << "nothing thrown";            \
  } catch (HRESULT thrown) {                      \
    EXPECT_EQ(thrown, expected);                  \
  }

/// Each route's id, with the measures of its shape and its period.
struct ReadRoute {
  String id;
  double mMin, mMax, from, to;
  bool operator==(const ReadRoute&) const = default;
};

// Keys the rows by route id so that comparisons do not depend on the order in which the query
// returns them. Rows with the same id would collapse into one, so callers that care also check the
// count.
std::map<String, ReadRoute> ById(const std::vector<std::unique_ptr<VettorLrsNetworkRoute>>& rows) {
  std::map<String, ReadRoute> routes;
  for (const auto& row : rows) {
    // NaN compares unequal even to itself, so a route read without a measured shape can never
    // match an expected entry.
    double mMin = NAN, mMax = NAN;
    if (const IMeasureRangePtr range{row->Shape}) {
      range->get_MMin(&mMin);
      range->get_MMax(&mMax);
    }
    routes[row->RouteId] = {row->RouteId, mMin, mMax, row->FromDate, row->ToDate};
  }
  return routes;
}

// Follows one view date through the whole read: the clause that the repository builds, the rows
// that pass it, and the typed fields and shapes made from them.
TEST_F(StagedRepositories, ReadTheRoutesOfAMomentWithTheirMeasuredShapes) {
  Stage();
  const double view = DatetimeHelper::ToOADate(2020, 6, 1, 12, 0, 0, 0);
  VettorLrsNetworkRouteRepository repository(&manager_, &lrs_, 3, false, view, {});
  EXPECT_EQ(repository.TableName, u"Routes");
  EXPECT_EQ(repository.GeometryType, static_cast<uint32_t>(qeltGeometryPolyline));
  EXPECT_TRUE(repository.SpatialReference);

  String where = u"RouteId <> 'none'";
  // The clause is passed by reference and comes back with the time slice added. C passes because
  // 2020-01-01 <= 2020-06-01 12:00 < 2021-01-01, B because both its dates are null, and A because
  // it has started and has no end.
  const auto rows = repository.Query(where, {}, true);
  // A period includes its start and excludes its end. The parentheses around the caller's clause
  // keep an OR inside it from letting rows past the time slice.
  EXPECT_EQ(where,
            u"(RouteId <> 'none') AND ((FromDate is null or FromDate <= '2020-06-01 12:00:00') and "
            u"(ToDate is null or ToDate > '2020-06-01 12:00:00'))");
  // D begins in 2021, after the view date.
  const std::map<String, ReadRoute> expected{{u"A", {u"A", 100, 200, k2020, 0}},
                                             {u"B", {u"B", 0, 100, 0, 0}},
                                             {u"C", {u"C", 5, 15, k2020, k2021}}};
  EXPECT_EQ(ById(rows), expected);
  for (const auto& row : rows) {
    EXPECT_GT(row->ObjectId, 0);
    EXPECT_EQ((*row->Values)[0].vt, VT_I8) << "the object id keeps its 64 bits";
    EXPECT_FALSE(row->LineOrderIsNull);
    EXPECT_EQ(row->LineId, row->RouteId == u"C" ? u"O'Hara" : u"L1");
  }

  // Without the time slice every route is read, and the clause is left as it was.
  String all;
  // The four rows include D, whose reversed period could not pass the slice at any view date.
  EXPECT_EQ(repository.Query(all, {}, false).size(), 4u);
  EXPECT_TRUE(all.empty());
  // Held by value, the same.
  EXPECT_EQ(repository.QueryValues(u"LineId = 'L1'", {}).size(), 2u);
  // The row on which a caller's own cursor stands.
  std::shared_ptr<VettorSelectCursor> cursor;
  ASSERT_OK(manager_.SelectRows(u"Routes", cursor, u"RouteId = 'C'", {}));
  // The cursor has to be moved onto a row before ReadRow is called, since ReadRow converts the row
  // on which it stands.
  ASSERT_EQ(cursor->Next(), S_OK);
  const auto row = repository.ReadRow(cursor);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->RouteId, u"C");
  EXPECT_EQ(row->ToDate, k2021);
}

// Reads the same wide id along three paths: whole rows, requested columns, and a caller's cursor.
// Each could narrow the value in a place of its own.
TEST_F(StagedRepositories, KeepObjectIdsBeyond32Bits) {
  Stage();
  // This is 1099511627783. Its low 32 bits are just 7, so a narrowed id would still look plausible
  // but would not match.
  const int64_t wide = (int64_t{1} << 40) + 7;
  // The id is changed in the local store after staging, so the row that the repository reads holds
  // it whatever the source class assigned.
  ASSERT_OK(manager_.ExecuteSql(
      BString(Format(u"UPDATE Routes SET OBJECTID = %lld WHERE RouteId = 'A'", wide))));
  VettorLrsNetworkRouteRepository repository(&manager_, &lrs_, 3, false, 0, {});
  // The fallback is spelled as int64_t because the two returns of a lambda must deduce the same
  // type. At -1 it cannot equal the wide id, so a missing route A fails the comparison.
  const auto idOfA = [](const auto& rows) {
    for (const auto& row : rows) {
      if (row->RouteId == u"A") return row->ObjectId;
    }
    return int64_t{-1};
  };
  String all;
  EXPECT_EQ(idOfA(repository.Query(all, {}, false)), wide) << "read whole";
  String some;
  EXPECT_EQ(idOfA(repository.Query(some, {u"objectid", u"RouteId"}, false)), wide)
      << "read by name";
  std::shared_ptr<VettorSelectCursor> cursor;
  ASSERT_OK(manager_.SelectRows(u"Routes", cursor, u"RouteId = 'A'", {}));
  ASSERT_EQ(cursor->Next(), S_OK);
  const auto row = repository.ReadRow(cursor);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->ObjectId, wide);
}

TEST_F(StagedRepositories, TakeRequestedNamesOnlyAsColumnsOfTheStagedTable) {
  Stage();
  VettorLrsNetworkRouteRepository repository(&manager_, &lrs_, 3, false, 0, {});
  // A name in another case reads the column of that name.
  String where = u"LineId = 'L1'";
  // The shape is asked for as geometry, although the feature class calls the field Shape.
  const auto rows = repository.Query(where, {u"routeid", u"LINEORDER", u"geometry"}, false);
  ASSERT_EQ(rows.size(), 2u);
  for (const auto& row : rows) {
    EXPECT_EQ(row->LineOrder, row->RouteId == u"A" ? 2 : 1);
    EXPECT_TRUE(row->Shape);
    // Fields that were not requested keep their defaults, 0 for a date and an empty string for the
    // line id, so a caller cannot tell them from an open date or an empty value.
    EXPECT_TRUE(row->FromDate == 0 && row->LineId.empty()) << "only what was asked for";
  }
  // The time slice names the date columns as they are staged.
  lrs_.Networks[0]->FromDateFieldName = u"fromdate";
  VettorLrsNetworkRouteRepository lowered(&manager_, &lrs_, 3, false, k2021, {});
  String sliced;
  // With 2021-01-01 as the view date A and B remain. C ends on that day, which its period
  // excludes; D starts on it, but its end in 2020 has already passed.
  EXPECT_EQ(lowered.Query(sliced, {u"RouteId"}, true).size(), 2u);
  // The search respects case, so it finds the configured spelling alone and not the staged one.
  EXPECT_EQ(sliced.find(u"fromdate"), String::npos) << ToUtf8(sliced);
  EXPECT_NE(sliced.find(u"(FromDate is null or FromDate <= '2021-01-01 00:00:00')"), String::npos);

  // Any other name goes into no statement.
  for (const String name : {u"NoSuchField", u"RouteId FROM Routes --", u""}) {
    String clause;
    SCOPED_TRACE(ToUtf8(name));
    // One unknown name refuses the whole request, even beside a valid one; it is not skipped.
    EXPECT_THROW_HRESULT(repository.Query(clause, {u"RouteId", name}, false), E_FAIL);
    EXPECT_THROW_HRESULT(repository.QueryValues({}, {name}), E_FAIL);
  }
}

// A step that fails must not look like the end of the rows, or a caller would take a partial or
// empty result for a complete one.
TEST_F(StagedRepositories, ThrowWhenTheQueryFailsRatherThanEndTheRows) {
  Stage();
  VettorLrsNetworkRouteRepository repository(&manager_, &lrs_, 3, true, 0, {});
  // The statement prepares, and fails on its first step: an integer overflow.
  String overflow = u"abs(-9223372036854775807 - 1) > 0";
  EXPECT_THROW_HRESULT(repository.Query(overflow, {}, false), E_FAIL);
  EXPECT_THROW_HRESULT(repository.QueryValues(overflow, {}), E_FAIL);
  // This one is not even valid SQL, so the failure comes earlier, when the statement is prepared.
  String broken = u"no such column = 1";
  EXPECT_THROW_HRESULT(repository.Query(broken, {}, false), E_FAIL);

  // A table that is not staged, or no table at all.
  const VettorLrsEventTable events;
  VettorLrsLineEventRepository unstaged(&manager_, u"Nowhere", events, false, 0);
  String none;
  EXPECT_THROW_HRESULT(unstaged.Query(none, {}, false), E_FAIL);
  lrs_.UseLocalStore = false;
  // A repository without a table name can still be constructed; the missing name becomes an error
  // when it is queried.
  VettorLrsCenterlineSequenceRepository unnamed(&manager_, &lrs_, false, 0, {});
  EXPECT_TRUE(unnamed.TableName.empty());
  EXPECT_THROW_HRESULT(unnamed.Query(none, {}, false), E_FAIL);
  // A null cursor yields a null row, not an exception.
  EXPECT_EQ(unnamed.ReadRow(nullptr), nullptr);
}

// L1 is cut where A starts: B is alone until 2020, and B and A share the open period after it.
// Entries come grouped by line id, each line's periods in order of time.
TEST_F(StagedRepositories, CutEachLinesHistoryIntoTheRoutesOfItsPeriods) {
  Stage();
  VettorLrsNetworkRouteRepository repository(&manager_, &lrs_, 3, false, 0, {});
  // Elsewhere is the id of no stored route. It must add no entry and cause no error.
  const std::unordered_map<String, int32_t> lines{
      {u"L1", 0}, {u"O'Hara", 0}, {u"L2", 0}, {u"Elsewhere", 0}};
  // The vector starts out filled to show that the call replaces its contents instead of appending
  // to them.
  std::vector<LineRouteSlice> entries{{u"stale", 0, 0, {}}};
  ASSERT_OK(repository.QueryLineRoutes(lines, entries));
  auto routesOf = [](const LineRouteSlice& slice) {
    std::vector<String> ids;
    for (const auto& route : slice.Routes) ids.push_back(route.RouteId);
    return ids;
  };
  // L2's only route ends before it starts.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].LineId, u"L1");
  EXPECT_EQ(std::make_pair(entries[0].FromDate, entries[0].ToDate), std::make_pair(0.0, k2020));
  EXPECT_EQ(routesOf(entries[0]), std::vector<String>{u"B"});
  EXPECT_EQ(std::make_pair(entries[1].FromDate, entries[1].ToDate), std::make_pair(k2020, 0.0));
  EXPECT_EQ(routesOf(entries[1]), (std::vector<String>{u"B", u"A"}));
  EXPECT_EQ(entries[2].LineId, u"O'Hara");
  EXPECT_EQ(std::make_pair(entries[2].FromDate, entries[2].ToDate), std::make_pair(k2020, k2021));

  // Lines beyond one batch of ids are read in more than one query.
  std::unordered_map<String, int32_t> many{{u"L1", 0}};
  // Adds N0 to N19999 next to L1, for 20001 ids in all. An unordered map gives no fixed order, so
  // L1 may fall into any batch, and the two entries it yields must survive whichever batch holds
  // it.
  for (int32_t index = 0; many.size() < 20001; ++index) many[Format(u"N%d", index)] = 0;
  ASSERT_OK(repository.QueryLineRoutes(many, entries));
  EXPECT_EQ(entries.size(), 2u);

  // A line field that was not staged goes into no clause.
  lrs_.Networks[0]->LineIdFieldName = u"Editor";
  VettorLrsNetworkRouteRepository unstaged(&manager_, &lrs_, 3, false, 0, {});
  EXPECT_THROW_HRESULT(unstaged.QueryLineRoutes(lines, entries), E_FAIL);
  // Restored so that the next case differs from a working network in its line name field alone.
  lrs_.Networks[0]->LineIdFieldName = u"LineId";

  // A network whose routes form no lines reads nothing.
  lrs_.Networks[0]->LineNameFieldName.clear();
  VettorLrsNetworkRouteRepository unlined(&manager_, &lrs_, 3, false, 0, {});
  ASSERT_OK(unlined.QueryLineRoutes(lines, entries));
  EXPECT_TRUE(entries.empty());
}

TEST_F(StagedRepositories, ReadLineEventsAndBindTheEventTablesToTheirStagedCopies) {
  Stage();
  // Cleared first, so that the flag found set afterwards must come from ApplyDataManager.
  lrs_.UseLocalStore = false;
  lrs_.ApplyDataManager();
  EXPECT_TRUE(lrs_.UseLocalStore);
  const auto& events = *lrs_.Networks[0]->EventTables[0];
  // The event table is configured as db.owner.Routes, yet it gets the local name that the manager
  // gives for plain Routes.
  EXPECT_EQ(events.LocalTableName, String(manager_.GetSQLiteTableName(BString(u"Routes")).View()));
  EXPECT_FALSE(events.LocalTableName.empty());

  // Treats the route table as an event table, with the line name as event id, so no second class
  // has to be staged.
  VettorLrsEventTable table;
  table.RouteIdFieldName = u"RouteId";
  table.EventIdFieldName = u"LineName";
  table.FromDateFieldName = u"FromDate";
  table.ToDateFieldName = u"ToDate";
  VettorLrsLineEventRepository repository(&manager_, u"Routes", table, false, k2021);
  String where;
  // ToDate is not among the requested columns, but the time slice still tests it: otherwise C,
  // which ends on the view date, would be returned.
  auto rows = repository.Query(where, {u"RouteId", u"LineName", u"FromDate"}, true);
  ASSERT_EQ(rows.size(), 2u) << "A and B; C ends and D begins on the view date";
  for (const auto& row : rows) {
    EXPECT_EQ(row->EventId, u"L1");
    // The table definition names no measure field. The measure is then NaN and not 0, which would
    // be a valid measure.
    EXPECT_TRUE(std::isnan(row->FromMeasure));
  }
}

// Runs the path from stored metadata to line slices: load the system, open its route class, stage
// that class, bind the system to the manager, then query. The order matters, as the repository
// reads tables that staging creates.
TEST_F(StagedRepositories, ReadTheRoutesOfASystemLoadedFromItsMetadataOverItsOwnWorkspace) {
  const GUID id = NewGuid();
  // Network 3 stands second in the list, so its id and its position differ, and its class name
  // carries a qualifier that opening and staging have to resolve.
  AddLrsSystem(workspace_, id, u"Rails",
               u"<Network NetworkId='1' Name='Roads' PersistedFeatureClassName='Roads' "
               u"PersistedFeatureClassRouteIdFieldName='RouteId'/>"
               u"<Network NetworkId='3' Name='Lines' PersistedFeatureClassName='main.Routes' "
               u"PersistedFeatureClassRouteIdFieldName='RouteId' FromDateFieldName='FromDate' "
               u"ToDateFieldName='ToDate' LineIdFieldName='LineId' LineNameFieldName='LineName' "
               u"LineOrderFieldName='LineOrder'/>");
  // The rule goes onto the class before the system opens it again, so that the reopened class
  // carries it. Stage then finds rule_ set and does not add a second one.
  AddRule();
  const VettorLrsList loaded = VettorLrs::LoadFromWorkspace(workspace_.Features(), nullptr);
  ASSERT_EQ(loaded.size(), 1u);
  VettorLrs& lrs = *loaded[0];
  ASSERT_EQ(lrs.Networks.size(), 2u);
  // The route class, opened again in a workspace of the system's own, is what the run stages.
  const IFeatureClassPtr reopened = lrs.OpenNetworkFeatureClass(*lrs.Networks[1]);
  ASSERT_TRUE(reopened);
  // COM defines identity by the IUnknown pointer, so both sides are converted before they are
  // compared. They must be different objects for the test to cover a class opened elsewhere.
  EXPECT_NE(IUnknownPtr(reopened), IUnknownPtr(routes_));
  Stage(reopened);
  lrs.DataManager = &manager_;
  lrs.ApplyDataManager();

  VettorLrsNetworkRouteRepository repository(&manager_, &lrs, 3, false, 0, {});
  String where;
  const auto rows = repository.Query(where, {}, false);
  const auto routes = ById(rows);
  ASSERT_EQ(routes.size(), 4u);
  // Each shape keeps the measures stored.
  EXPECT_EQ(std::make_pair(routes.at(u"A").mMin, routes.at(u"A").mMax), std::make_pair(100., 200.));
  EXPECT_EQ(std::make_pair(routes.at(u"C").mMin, routes.at(u"C").mMax), std::make_pair(5., 15.));

  std::unordered_map<String, int32_t> lines;
  // Several routes share a line, and the map reduces them to one key per line.
  for (const auto& row : rows) lines[row->LineId] = 0;
  std::vector<LineRouteSlice> entries;
  ASSERT_OK(repository.QueryLineRoutes(lines, entries));
  // The slices in which each valid route takes part tile its lifetime, one after another.
  for (const auto& row : rows) {
    // Skips D, which has no lifetime to tile. An open end, held as 0, has to be ruled out first,
    // or a route with a start and no end would seem to end before it starts.
    if (row->FromDate != 0 && row->ToDate != 0 && row->ToDate <= row->FromDate) continue;
    // For B this collects (0, 2020) and (2020, 0): the first start and the last end are its own
    // open dates, and the two periods meet in 2020.
    std::vector<std::pair<double, double>> periods;
    for (const auto& entry : entries) {
      if (entry.LineId != row->LineId) continue;
      for (const auto& route : entry.Routes) {
        if (route.RouteId == row->RouteId) periods.emplace_back(entry.FromDate, entry.ToDate);
      }
    }
    SCOPED_TRACE(ToUtf8(row->RouteId));
    // Fatal, because front and back of an empty vector are undefined.
    ASSERT_FALSE(periods.empty());
    EXPECT_EQ(periods.front().first, row->FromDate);
    EXPECT_EQ(periods.back().second, row->ToDate);
    for (size_t index = 1; index < periods.size(); ++index) {
      EXPECT_EQ(periods[index].first, periods[index - 1].second);
    }
  }
}

// Needs no staging and no data manager: the repository is given its table name, and its fields are
// matched against those of the source class.
TEST_F(StagedRepositories, MatchTheirFieldsAgainstTheSourceTable) {
  VettorLrsNetworkRouteRepository repository(nullptr, &lrs_, 3, false, 0, u"Routes");
  IFieldsPtr fields;
  ASSERT_OK(routes_->get_Fields(&fields));
  // A second reference is handed over because ResolveTableFields clears the one it receives, while
  // the test still needs the fields for its own lookup.
  IFieldsPtr handed = fields;
  // Replaced before the fields are resolved, to show that a name the table lacks ends with index
  // -1 and does not stop the others from being matched.
  repository.LineNameField = VettorLrsFieldInfo(u"NoSuchField");
  repository.ResolveTableFields(handed);
  EXPECT_FALSE(handed) << "the reference handed over is let go of";
  int32_t index = -1;
  ASSERT_OK(fields->FindField(u"LineOrder", &index));
  EXPECT_EQ(repository.LineOrderField.Index, index);
  EXPECT_EQ(repository.LineOrderField.FieldType, qeltFieldTypeInteger);
  EXPECT_TRUE(repository.FromDateField.IsNullable);
  EXPECT_EQ(repository.FromDateField.FieldType, qeltFieldTypeDate);
  EXPECT_EQ(repository.LineNameField.Index, -1);
}

// Constructors check their definitions and throw, so these cases need neither a manager nor a
// store.
TEST(LrsRepositories, RefuseDefinitionsThatDoNotFit) {
  VettorLrs lrs;
  EXPECT_THROW(VettorLrsCenterlineRepository(nullptr, nullptr, 0, {}), std::invalid_argument);
  // Caught by hand because the message is compared too. The system has no networks yet, so the
  // lookup of id 1 fails.
  try {
    VettorLrsNetworkRouteRepository(nullptr, &lrs, 1, false, 0, u"Routes");
    ADD_FAILURE();
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "Cannot find LRS network with provided ID.");
  }
  auto network = std::make_unique<VettorLrsNetwork>();
  // The same id is now found, which moves the failure on to the next check, the missing route id
  // field.
  network->NetworkId = 1;
  lrs.Networks.push_back(std::move(network));
  try {
    VettorLrsNetworkRouteRepository(nullptr, &lrs, 1, false, 0, u"Routes");
    ADD_FAILURE();
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(),
                 "LRS network is not configured properly. Route ID field is not specified.");
  }
  VettorLrsEventTable points;
  points.IsPointEvent = true;
  // The empty table name is refused before the event kind is looked at. Since invalid_argument is
  // itself a logic_error, it is the message below that tells the two refusals apart.
  EXPECT_THROW(VettorLrsLineEventRepository(nullptr, {}, points, false, 0), std::invalid_argument);
  try {
    VettorLrsLineEventRepository(nullptr, u"Events", points, false, 0);
    ADD_FAILURE();
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "Cannot create LineEvent repository for point events");
  }

  // The system's own tables, under the names with which they are staged.
  lrs.DatabaseQualifierPrefix = u"db.owner.";
  lrs.CenterlineSequenceTableName = u"other.CenterlineSequence";
  lrs.CenterlineFCName = u"Centerline";
  EXPECT_EQ(VettorLrsCenterlineSequenceRepository(nullptr, &lrs, false, 0, {}).TableName,
            u"db.owner.CenterlineSequence");
  EXPECT_EQ(VettorLrsCenterlineRepository(nullptr, &lrs, 0, {}).TableName, u"db.owner.Centerline");
  EXPECT_EQ(VettorLrsCenterlineRepository(nullptr, &lrs, 0, u"Mine").TableName, u"Mine");
}

}  // namespace
}  // namespace morvath::VettorLocationReferencing
