/*
 * Runs statistics, window functions and regressions over a join of parcels and zones, and opens
 * SQL statements as read-only tables. JoinStatistics fills both tables in a temporary SQLite
 * workspace and wraps them in a ParcelZones, which describes the join to the session. The session
 * then computes either through a hook on the real tables or, when both sides are BranchTables, as
 * a query definition that finds the tables by name. Expected figures for the join are worked out
 * apart from the session, from kParcels and kTaxes or with plain SQL.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/queries/query_descriptions.h"
#include "morvath/model/queries/spatial_filter.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/record_set.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/model/versions/versioned_object.h"
#include "morvath/model/workspace/storage_kinds.h"
#include "morvath/sql/statistics/query_helpers.h"
#include "morvath/sql/statistics/statistics_session.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/record_sets.h"
#include "support/stub_class.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

struct Parcel {
  const char16_t* zone;
  double value;
  double x;
  double y;
};

// Parcels 1 and 5 lie in the box (0, 0) to (4, 4). Zone C has no row of its own.
const Parcel kParcels[] = {{u"A", 1.5, 1, 1}, {u"B", 2.5, 6, 6}, {u"A", 4.0, 7, 1},
                           {u"C", 8.0, 9, 9}, {u"B", 3.5, 2, 3}, {u"A", 7.0, 8, 8}};
// The missing zone C is what tells an outer join from an inner one, and a null sum from zero.
const std::map<String, double> kTaxes = {{u"A", 10}, {u"B", 20}};

const StatisticsValidator kAnyColumn = [](const char16_t*) { return true; };

// A value without a number, such as null, becomes -1. Taxes and counts here are not negative, so
// -1 can stand for null in the comparisons.
double AsDouble(const Variant& value) { return ToDouble(value).value_or(-1); }

/// Each line's values, as plain SQL gives them.
std::vector<std::vector<std::string>> CellsOf(const std::string& lines) {
  std::vector<std::vector<std::string>> cells;
  std::istringstream rows(lines);
  for (std::string line; std::getline(rows, line);) {
    std::istringstream values(line);
    auto& row = cells.emplace_back();
    for (std::string value; std::getline(values, value, '|');) row.push_back(value);
  }
  return cells;
}

/// The rows' values as plain SQL writes text, whole numbers and nulls.
std::vector<std::vector<std::string>> CellsOf(const ValueRows& rows) {
  // Null is told apart first, then text from numbers. Fractions are cut off, so 2.5 would be
  // written as 2; figures compared this way should be whole.
  std::vector<std::vector<std::string>> cells;
  for (const std::vector<Variant>& row : rows) {
    auto& values = cells.emplace_back();
    for (const Variant& value : row) {
      const std::optional<double> number = ToDouble(value);
      values.push_back(value.IsNull() ? "NULL"
                       : !number      ? ToUtf8(ToText(value).value_or(u""))
                                      : std::to_string(static_cast<int64_t>(*number)));
    }
  }
  return cells;
}

/// The parcels joined with their zones, as the object model would present the join: an outer join
/// unless told otherwise.
class ParcelZones : public Implements<StubClass, IRelQueryTable, IRelQueryTableInfo> {
 public:
  // The join declares an object-id field and no other, so columns such as Zones.Tax have to be
  // found through the two tables it answers with.
  ParcelZones(IWorkspace* workspace, ITable* parcels, ITable* zones, IRelationshipClass* keys,
              bool* destroyed = nullptr, bool inner = false)
      : Implements(MakeFields({MakeOIDField(u"OBJECTID")})),
        parcels_(parcels),
        zones_(zones),
        keys_(keys),
        destroyed_(destroyed),
        inner_(inner) {
    this->workspace = workspace;
  }
  // The flag lets a test see when the last reference to the join goes. The bool must outlive the
  // join.
  ~ParcelZones() override {
    if (destroyed_) *destroyed_ = true;
  }

  HRESULT get_SourceTable(ITable** table) override { return Answer(table, parcels_); }
  HRESULT get_DestinationTable(ITable** table) override { return Answer(table, zones_); }
  HRESULT get_RelationshipClass(IRelationshipClass** keys) override { return Answer(keys, keys_); }
  HRESULT get_IsInnerJoin(VARIANT_BOOL* inner) override { return Answer(inner, inner_); }

 private:
  const ITablePtr parcels_, zones_;
  const IRelationshipClassPtr keys_;
  bool* destroyed_;
  const bool inner_;
};

/// The names of the two tables, of the parcels' id, zone and value fields and of the zones' code
/// and tax fields.
struct JoinNames {
  // The initialisers go by position, so the order of these members gives each name its role. One
  // word may serve two roles, as when a table and a field share it.
  const char16_t* parcels;
  const char16_t* zones;
  const char16_t* parcelId;
  const char16_t* zone;
  const char16_t* value;
  const char16_t* code;
  const char16_t* tax;
};

constexpr JoinNames kPlainNames = {u"Parcels", u"Zones", u"OBJECTID", u"Zone",
                                   u"Val",     u"Code",  u"Tax"};

// Each test gets new tables, built in SetUp under the names passed to the constructor. A derived
// fixture can rename them and keep the same rows and join.
class JoinStatistics : public testing::Test {
 protected:
  explicit JoinStatistics(const JoinNames& names = kPlainNames) : names_(names) {}

  void SetUp() override {
    parcels_ = workspace_.CreatePointClass(
        names_.parcels,
        {MakeOIDField(names_.parcelId), MakeField(names_.zone, qeltFieldTypeString),
         MakeField(names_.value, qeltFieldTypeDouble)},
        reference_);
    // Features are stored in the order of kParcels, so the entry at index i gets object id i + 1.
    // Tests that speak of parcel 1 or 5, or match rows to the array by index, rely on it.
    for (const Parcel& parcel : kParcels) {
      IFeaturePtr feature;
      ASSERT_OK(parcels_->CreateFeature(&feature));
      ASSERT_OK(PutValueNamed(feature, names_.zone, Variant(parcel.zone)));
      ASSERT_OK(PutValueNamed(feature, names_.value, Variant(parcel.value)));
      ASSERT_OK(feature->putref_Shape(MakePoint(parcel.x, parcel.y, reference_)));
      ASSERT_OK(feature->Store());
    }
    zones_ = workspace_.CreateTable(
        names_.zones,
        {MakeOIDField(u"OBJECTID"), MakeField(names_.code, qeltFieldTypeString),
         MakeField(names_.tax, qeltFieldTypeDouble)},
        kObjectClass);
    for (const auto& [code, tax] : kTaxes) {
      InsertRow(zones_, {{names_.code, code}, {names_.tax, tax}});
    }
    // Links the parcels' zone field to the zones' code field; both tables must exist by now.
    ASSERT_OK(workspace_.Features()->CreateRelationshipClass(
        u"ParcelZone", IObjectClassPtr(parcels_), IObjectClassPtr(zones_), u"lies in", u"holds",
        qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE, nullptr,
        names_.zone, {}, names_.code, {}, &keys_));
    join_ =
        ITablePtr(MakeObject<ParcelZones>(workspace_.Get(), ITablePtr(parcels_), zones_, keys_));
  }

  // Runs the request and reads back its rows, over the fixture's join when none is given. ASSERT
  // macros need a void function, so failures are noted with EXPECT, and a missing record set ends
  // the call with no rows.
  ValueRows Query(const StatisticsRequest& request, IQueryFilter* filter = nullptr,
                  StatisticsSession* session = nullptr, ITable* join = nullptr) const {
    StatisticsSession own;
    IRecordSetPtr records;
    EXPECT_OK(
        (session ? *session : own)
            .QueryStatistics(join ? join : join_.Get(), request, filter, kAnyColumn, &records));
    if (!records) return {};
    ICursorPtr cursor;
    EXPECT_OK(records->get_Cursor(VARIANT_FALSE, &cursor));
    return ReadRows(cursor);
  }

  /// The sum of the zones' taxes and the count of the parcels, by zone, from the rows themselves.
  static std::map<String, std::pair<double, int>> ByZone(bool (*keep)(const Parcel&)) {
    // A zone with no tax adds 0 to the sum but still counts its parcel. Over all parcels this
    // gives A 30 and 3, B 40 and 2, C 0 and 1.
    std::map<String, std::pair<double, int>> zones;
    for (const Parcel& parcel : kParcels) {
      if (!keep(parcel)) continue;
      auto& [taxes, count] = zones[parcel.zone];
      const auto tax = kTaxes.find(parcel.zone);
      taxes += tax == kTaxes.end() ? 0 : tax->second;
      ++count;
    }
    return zones;
  }

  const JoinNames names_;
  // Members are destroyed in reverse order, so the tables, keys and join declared below are
  // released before the workspace they belong to.
  TempWorkspace workspace_;
  const ISpatialReferencePtr reference_ = MakeSpatialReference(4326);
  IFeatureClassPtr parcels_;
  ITablePtr zones_;
  IRelationshipClassPtr keys_;
  ITablePtr join_;
};

TEST_F(JoinStatistics, ComputeOverTheRowsOfBothTables) {
  ASSERT_EQ(StatisticsSession::GetStatisticsSupport(join_, StatisticsQueryAttribute),
            StatisticsSupportQueryClass);
  StatisticsRequest request;
  // The result has the group-by field first and then the parts in order: zone, taxes, parcels.
  request.parts = {{u"Zones.Tax", kStatisticSum, u"taxes"},
                   {u"Parcels.OBJECTID", kStatisticCount, u"parcels"}};
  request.groupByFields = u"Parcels.Zone";
  request.orderBy = u"Parcels.Zone";

  // A null tax does not pass the test > 10, so that case keeps just zone B, with 40 and 2. The box
  // leaves parcels 1 and 5, so A has 10 and 1, and B has 20 and 1.
  const struct {
    const char16_t* where;
    bool inBox;
    bool (*keep)(const Parcel&);
  } cases[] = {
      {u"", false, [](const Parcel&) { return true; }},
      {u"Zones.Tax > 10", false, [](const Parcel& p) { return String(p.zone) == u"B"; }},
      // A literal that spells a column is no column.
      {u"'Parcels.Zone' LIKE 'Parcels.%'", false, [](const Parcel&) { return true; }},
      {u"", true, [](const Parcel& p) { return p.x <= 4 && p.y <= 4; }},
  };
  for (const auto& [where, inBox, keep] : cases) {
    IQueryFilterPtr filter =
        inBox ? IQueryFilterPtr(MakeSpatialFilter(MakeBox({0, 0, 4, 4}, reference_)))
              : MakeQueryFilter(where);
    const ValueRows rows = Query(request, filter);
    const auto expected = ByZone(keep);
    ASSERT_EQ(rows.size(), expected.size()) << ToUtf8(where);
    // The map runs in zone order, as orderBy asks of the rows, so one index can follow both.
    size_t at = 0;
    for (const auto& [zone, sums] : expected) {
      EXPECT_EQ(rows[at][0], Variant(zone)) << ToUtf8(where);
      // Zone C has no tax: its sum is null.
      EXPECT_EQ(AsDouble(rows[at][1]), kTaxes.contains(zone) ? sums.first : -1) << ToUtf8(where);
      EXPECT_EQ(AsDouble(rows[at][2]), sums.second) << ToUtf8(where);
      ++at;
    }
  }
}

TEST_F(JoinStatistics, ComputeWindowFunctionsOverTheJoin) {
  AnalyticRequest analytic;
  // Partitioning by zone gives each parcel the sum of its zone without merging rows: the three A
  // parcels show 30, the two B parcels 40 and the C parcel null.
  analytic.parts = {{.onStatisticField = u"Zones.Tax",
                     .statisticType = kStatisticSum,
                     .outStatisticFieldName = u"zoneTaxes",
                     .partitionBy = u"Parcels.Zone"}};
  analytic.orderBy = u"Parcels.OBJECTID";
  IRecordSetPtr records;
  ASSERT_OK(StatisticsSession().QueryAnalytic(join_, analytic, StatisticsRequest(),
                                              MakeQueryFilter({}, u"Parcels.OBJECTID"), kAnyColumn,
                                              &records));
  ICursorPtr cursor;
  ASSERT_OK(records->get_Cursor(VARIANT_FALSE, &cursor));
  const ValueRows rows = ReadRows(cursor);
  ASSERT_EQ(rows.size(), std::size(kParcels));
  const auto zones = ByZone([](const Parcel&) { return true; });
  // Ordering by object id makes row i the entry at index i of kParcels. The window value is the
  // last column.
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& [taxes, count] = zones.at(kParcels[i].zone);
    EXPECT_EQ(AsDouble(rows[i].back()), kTaxes.contains(kParcels[i].zone) ? taxes : -1) << i;
  }
}

TEST_F(JoinStatistics, ComputeStatisticsOverTheWindowRowsThatTheFilterChooses) {
  AnalyticRequest analytic;
  // Numbering by falling value gives parcels 4, 6, 3, 5, 2, 1, so n <= 5 drops parcel 1. The
  // numbers are given before the box is applied: numbered inside the small box, parcels 5 and 1
  // would be 1 and 2, both would pass, and the sum would be 30 instead of 20.
  analytic.parts = {{.onStatisticField = u"",
                     .statisticType = kStatisticRowNumber,
                     .outStatisticFieldName = u"n",
                     .orderBy = u"Parcels.Val DESC"}};
  analytic.whereClause = u"n <= 5";  // all but parcel 1
  analytic.withStatistics = true;
  StatisticsRequest request;
  request.parts = {{u"Zones.Tax", kStatisticSum, u"taxes"}};
  // The big box holds all six parcels. Without parcel 1 the sum is 10 + 10 + 20 + 20 = 60, with
  // zone C adding nothing.
  const struct {
    WKSEnvelope box;
    double taxes;
  } cases[] = {
      {{0, 0, 4, 4}, kTaxes.at(u"B")},  // parcels 1 and 5
      {{0, 0, 9, 9}, 2 * kTaxes.at(u"A") + 2 * kTaxes.at(u"B")},
  };
  for (const auto& test : cases) {
    const ISpatialFilterPtr filter = MakeSpatialFilter(MakeBox(test.box, reference_));
    // The sub fields do not name Parcels.Val, by which the window orders, and the numbering must
    // still come out right.
    ASSERT_OK(filter->put_SubFields(u"Zones.Tax"));
    IRecordSetPtr records;
    ASSERT_OK(
        StatisticsSession().QueryAnalytic(join_, analytic, request, filter, kAnyColumn, &records));
    ICursorPtr cursor;
    ASSERT_OK(records->get_Cursor(VARIANT_FALSE, &cursor));
    EXPECT_EQ(ReadRows(cursor), (ValueRows{{test.taxes}}));
  }
}

/// A table of the workspace whose statistics run as query definitions, under the table's name.
class BranchTable : public Implements<StubClass, IBranchTable> {
 public:
  // The object holds no rows itself. The name has to be that of a filled table in the workspace,
  // since the query definition reads it by name.
  BranchTable(IWorkspace* owner, TextView name)
      : Implements(MakeFields({MakeOIDField(u"OBJECTID")})) {
    workspace = owner;
    SetName(name);
  }

  // This answer is what turns the session from a query class to a query definition.
  HRESULT get_IsBranchVersioned(VARIANT_BOOL* value) override { return Answer(value, true); }
};

TEST_F(JoinStatistics, RunAsAQueryDefinitionOverAnInnerOrOuterJoin) {
  StatisticsRequest request;
  request.parts = {{u"Zones.Tax", kStatisticSum, u"taxes"},
                   {u"Parcels.Val", kStatisticCount, u"parcels"}};
  // An outer join keeps the parcel of zone C, which has no tax; an inner join drops it.
  const struct {
    // Zone C adds no tax, so the sum is the same for both joins: 70 without a condition and 60
    // with one. The count tells them apart: 6 against 5, then 5 against 4.
    bool inner;
    const char16_t* where;
    bool (*keep)(const Parcel&);
  } cases[] = {
      {false, u"", [](const Parcel&) { return true; }},
      {true, u"", [](const Parcel& p) { return kTaxes.contains(p.zone); }},
      {false, u"Parcels.Val > 2", [](const Parcel& p) { return p.value > 2; }},
      {true, u"Parcels.Val > 2",
       [](const Parcel& p) { return kTaxes.contains(p.zone) && p.value > 2; }},
  };
  for (const auto& test : cases) {
    const ITablePtr join(MakeObject<ParcelZones>(
        workspace_.Get(), ITablePtr(MakeObject<BranchTable>(workspace_.Get(), u"Parcels")),
        ITablePtr(MakeObject<BranchTable>(workspace_.Get(), u"Zones")), keys_, nullptr,
        test.inner));
    ASSERT_EQ(StatisticsSession::GetStatisticsSupport(join, StatisticsQueryAttribute),
              StatisticsSupportQueryDef);
    double taxes = 0;
    int32_t parcels = 0;
    for (const Parcel& parcel : kParcels) {
      if (!test.keep(parcel)) continue;
      ++parcels;
      if (const auto tax = kTaxes.find(parcel.zone); tax != kTaxes.end()) taxes += tax->second;
    }
    EXPECT_EQ(Query(request, MakeQueryFilter(test.where), nullptr, join),
              (ValueRows{{taxes, parcels}}))
        << test.inner << " " << ToUtf8(test.where);
  }
}

// The fields of a regression are named as the join's hook names its columns.
TEST_F(JoinStatistics, FitARegressionLineThroughTheRowsInTheBox) {
  // Least squares over the joined rows in the box. Parcels 4 and 6 have x above 7 and drop out;
  // parcel 3 lies on the edge at x = 7 and counts. With parcels 1, 2, 3 and 5, n = 4, sx = 11.5,
  // sy = 60, sxx = 36.75 and sxy = 175, which gives a slope of 10 / 14.75, about 0.678.
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (const Parcel& parcel : kParcels) {
    const auto tax = kTaxes.find(parcel.zone);
    if (tax == kTaxes.end() || parcel.x > 7) continue;
    const double x = parcel.value, y = tax->second;
    n += 1, sx += x, sy += y, sxx += x * x, sxy += x * y;
  }
  const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  IRecordSetPtr records;
  ASSERT_OK(StatisticsSession().QueryRegression(
      join_, u"b_Val", u"c_Tax", MakeSpatialFilter(MakeBox({0, 0, 7, 9}, reference_)), &records));
  ICursorPtr cursor;
  ASSERT_OK(records->get_Cursor(VARIANT_FALSE, &cursor));
  const ValueRows rows = ReadRows(cursor);
  ASSERT_EQ(rows.size(), 1u);
  // The line comes back as one row, slope first and then intercept, about 13.05.
  EXPECT_NEAR(AsDouble(rows[0][0]), slope, 1e-9);
  EXPECT_NEAR(AsDouble(rows[0][1]), sy / n - slope * sx / n, 1e-9);
}

TEST_F(JoinStatistics, KeepTheJoinThatTheirHookWasBuiltFor) {
  // Declared before the session and the join, because the join's destructor writes to it.
  bool destroyed = false;
  StatisticsRequest request;
  request.parts = {{u"Zones.Tax", kStatisticMax, u"highest"}};
  {
    StatisticsSession session;
    {
      // Leaving this scope drops the test's own reference, so the join lives on only if the
      // session holds one.
      const ITablePtr join(MakeObject<ParcelZones>(workspace_.Get(), ITablePtr(parcels_), zones_,
                                                   keys_, &destroyed));
      IRecordSetPtr records;
      ASSERT_OK(session.QueryStatistics(join, request, nullptr, kAnyColumn, &records));
    }
    // No other table can be given the address of the join while the session keeps its hook.
    EXPECT_FALSE(destroyed);
  }
  EXPECT_TRUE(destroyed);
}

TEST(QueryClasses, OpenAStatementAsATableThatCanOnlyBeRead) {
  TempWorkspace workspace;
  const ITablePtr roads = workspace.CreateTable(
      u"Roads", {MakeOIDField(u"OBJECTID"), MakeField(u"Lanes", qeltFieldTypeInteger)},
      kObjectClass);
  // Roads 1, 2 and 3 get 2, 4 and 6 lanes, so Wide is 4, 8 and 12.
  for (const int32_t lanes : {2, 4, 6}) InsertRow(roads, {{u"Lanes", lanes}});
  const IQueryClassWorkspacePtr queries(workspace.Get());
  ASSERT_TRUE(queries);

  IUnknownPtr described;
  ASSERT_OK(
      queries->GetQueryDescription(u"SELECT OBJECTID, Lanes * 2 AS Wide FROM Roads", &described));
  const IQueryDescriptionPtr description(described);
  ASSERT_TRUE(description);
  EXPECT_OK(description->put_ObjectIdColumn(u"OBJECTID"));
  EXPECT_TRUE(FAILED(description->put_ObjectIdColumn(u"Missing")));
  // The statement yields no shapes, so the shape column is empty and a geometry type is refused.
  BString shapes;
  EXPECT_OK(description->get_ShapeColumn(&shapes));
  EXPECT_EQ(shapes, u"");
  EXPECT_EQ(description->put_GeometryType(qeltGeometryAny), E_INVALIDARG);

  BString name;
  // The name is made fit for a table: the main. prefix goes, spaces become underscores and a Q is
  // put before the leading digit.
  ASSERT_OK(queries->CheckDatasetName(u"main.2 wide roads", description, &name));
  EXPECT_EQ(name, u"Q2_wide_roads");
  ITablePtr wide;
  ASSERT_OK(queries->OpenQueryClass(name.View(), description, &wide));
  IRowPtr row;
  ASSERT_OK(wide->GetRow(2, &row));
  EXPECT_EQ(AsDouble(ValueNamed(row, u"Wide")), 8);
  int64_t count = 0;
  ASSERT_OK(wide->RowCount(MakeQueryFilter(u"Wide > 4"), &count));
  EXPECT_EQ(count, 2);
  ICursorPtr inserter;
  EXPECT_TRUE(FAILED(wide->Insert(VARIANT_TRUE, &inserter)));

  // Only a query can be described, and only one.
  for (const char16_t* statement :
       {u"DELETE FROM Roads", u"SELECT 1; DELETE FROM Roads", u"SELECT * FROM Missing", u""}) {
    IUnknownPtr refused;
    EXPECT_TRUE(FAILED(queries->GetQueryDescription(statement, &refused))) << ToUtf8(statement);
    EXPECT_FALSE(refused);
  }
  // All three roads are still there, so neither DELETE was run while its statement was being
  // checked.
  ASSERT_OK(roads->RowCount(nullptr, &count));
  EXPECT_EQ(count, 3);
}

TEST(QueryClasses, DescribeTheColumnsOfATable) {
  TempWorkspace workspace;
  workspace.CreateTable(u"Roads",
                        {MakeOIDField(u"OBJECTID"),
                         MakeField(u"Name", qeltFieldTypeString, {.length = 40, .nullable = false}),
                         MakeField(u"Width", qeltFieldTypeDouble)},
                        kObjectClass);
  const IQueryClassWorkspacePtr queries(workspace.Get());
  // The arrays run in parallel with one entry per column, so index 1 is Name in sizes and nullable
  // alike.
  IStringArrayPtr names, types;
  IVariantArrayPtr nullable;
  ILongArrayPtr sizes, precisions, scales;
  ASSERT_OK(queries->GetColumns(u"Roads", &names, &types, &nullable, &sizes, &precisions, &scales));
  std::vector<String> found;
  ASSERT_OK(ReadAll(names, found));
  EXPECT_EQ(found, (std::vector<String>{u"OBJECTID", u"Name", u"Width"}));
  int32_t size = 0;
  ASSERT_OK(sizes->get_Element(1, &size));
  EXPECT_EQ(size, 40);
  Variant isNullable;
  ASSERT_OK(nullable->get_Element(1, &isNullable));
  EXPECT_EQ(isNullable, Variant(false));
  // The arrays are still full from the first call. A failed call must clear names rather than
  // leave the old list.
  EXPECT_EQ(
      queries->GetColumns(u"Missing", &names, &types, &nullable, &sizes, &precisions, &scales),
      kErrorTableNotFound);
  EXPECT_FALSE(names);
}

// SQL reads each of these names as a word of its own: the tables, the join's keys, a field of each
// table and the parcels' object-id field.
class JoinStatisticsOverReservedNames : public JoinStatistics {
 protected:
  // The names go by position: Group is both the parcels' table and its zone field, Order both the
  // zones' table and the parcels' id, Select the value, Where the code and From the tax.
  JoinStatisticsOverReservedNames()
      : JoinStatistics({u"Group", u"Order", u"Order", u"Group", u"Select", u"Where", u"From"}) {}
};

// The figures are the ones plain SQL computes.
TEST_F(JoinStatisticsOverReservedNames, ComputeWhatPlainSqlComputesOverTheJoin) {
  // The join of the tables themselves runs through a hook; the join of two tables of the same
  // names whose statistics run as query definitions runs as one.
  const ITablePtr joins[] = {
      join_,
      ITablePtr(MakeObject<ParcelZones>(
          workspace_.Get(), ITablePtr(MakeObject<BranchTable>(workspace_.Get(), u"Group")),
          ITablePtr(MakeObject<BranchTable>(workspace_.Get(), u"Order")), keys_)),
  };
  // The text in plain ends the reference query and must say the same as groupBy and where, with p
  // for the parcels and z for the zones. The condition keeps parcels 1, 2 and 5: the first for its
  // value of 1.5, the others for their tax of 20. Their sum is 50 and their count 3.
  const struct {
    const char16_t* groupBy;
    const char16_t* where;
    const char* plain;
  } cases[] = {
      {u"", u"", ""},
      {u"\"Group\".\"Group\"", u"", " GROUP BY p.\"Group\" ORDER BY p.\"Group\""},
      {u"", u"\"Order\".\"From\" > 10 OR \"Group\".\"Select\" < 2",
       " WHERE z.\"From\" > 10 OR p.\"Select\" < 2"},
      // SQLite reads a name between backquotes as one between double quotes.
      {u"`Group`.`Group`", u"`Order`.`From` > 10 OR `Group`.`Select` < 2",
       " WHERE z.\"From\" > 10 OR p.\"Select\" < 2 GROUP BY p.\"Group\" ORDER BY p.\"Group\""},
  };
  for (const auto& test : cases) {
    StatisticsRequest request;
    request.parts = {{u"\"Order\".\"From\"", kStatisticSum, u"taxes"},
                     {u"\"Group\".\"Select\"", kStatisticCount, u"parcels"}};
    request.groupByFields = test.groupBy;
    request.orderBy = test.groupBy;
    // The left join matches the outer join of ParcelZones, with zone C kept and its tax null. The
    // cast drops the decimal point that SQLite writes for a sum of doubles, so the text fits the
    // whole numbers of CellsOf.
    const auto expected = CellsOf(
        workspace_.PlainSql(std::string("SELECT ") + (*test.groupBy ? "p.\"Group\", " : "") +
                            "CAST(SUM(z.\"From\") AS INTEGER), COUNT(p.\"Select\") FROM "
                            "\"Group\" p LEFT JOIN \"Order\" z ON p.\"Group\" = "
                            "z.\"Where\"" +
                            test.plain));
    for (const ITablePtr& join : joins) {
      IRecordSetPtr records;
      ASSERT_OK(StatisticsSession().QueryStatistics(join, request, MakeQueryFilter(test.where),
                                                    kAnyColumn, &records))
          << ToUtf8(test.groupBy) << ToUtf8(test.where);
      ICursorPtr cursor;
      ASSERT_OK(records->get_Cursor(VARIANT_FALSE, &cursor));
      EXPECT_EQ(CellsOf(ReadRows(cursor)), expected) << ToUtf8(test.groupBy) << ToUtf8(test.where);
    }
  }

  // The ids of the parcels in a box, for a query definition's where clause.
  BString where;
  // The parcels' id field is named Order here, so the clause has to be written in a form that
  // plain SQL accepts.
  ASSERT_OK(BuildObjectIdWhereClause(MakeSpatialFilter(MakeBox({0, 0, 4, 4}, reference_)), parcels_,
                                     where));
  EXPECT_EQ(workspace_.PlainSql("SELECT \"Order\" FROM \"Group\" WHERE " + ToUtf8(where.View())),
            "1\n5");
}

}  // namespace
}  // namespace morvath
