// The check of overlapping events over a staged network, against SQLite called directly: the
// same route and event rows read and copied in one transaction, joined, swept for stretches that
// two events share, and those written out in the same transaction.

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/linearref/eventchecks/invalid_event_checks.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/geometry/curve.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/rows/feature.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/frondel/multi_path.h"
#include "morvath/quality/engine/check_factory.h"
#include "morvath/quality/manager/data_manager.h"
#include "support/bare_sqlite.h"
#include "support/comparison.h"
#include "support/lrs_metadata.h"
#include "support/quality_rules.h"
#include "support/quality_staging.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// Builds one synthetic road network and puts the same overlap question to it in two ways. A
// Network draws its events from a fixed random sequence, stores them in two classes and keeps the
// rule; CheckByUs and CheckDirectly then read it without changing its rows, so repeated runs see
// equal data. Each call of either function reads and copies the rows afresh, so that work counts
// beside the check itself. The comparisons at the end set the library against SQLite, and the
// library against itself at a tenth of the size.
constexpr int kRuns = 3;
constexpr int32_t kEventsPerRoute = 10;
constexpr int32_t kFew = 20'000;
constexpr int32_t kMany = 200'000;

// The x of each vertex equals its measure, so a stretch from 12 to 15 runs from x = 12 to x = 15
// along y = 0. Routes built this way lie on top of one another, and the route id, not the place,
// tells their events apart.
IGeometryPtr MeasuredLine(double m0, double m1) {
  Frondel::Polyline line;
  line.set_description({.has_m = true});
  line.start_path(Frondel::Vertex{{m0, 0}, Frondel::kNaN, m0});
  line.line_to(Frondel::Vertex{{m1, 0}, Frondel::kNaN, m1});
  IGeometryPtr geometry;
  RequireOk(WrapKernel(qeltGeometryPolyline, line, nullptr, &geometry));
  return geometry;
}

/// Routes measured 0 to 100 with ten events each, of random stretches, undated, of which about
/// one in four shares a stretch with another; and an overlap rule on the events.
struct Network {
  // Works from the classes to the network description, the rule and last the rows, so that the
  // rows go into classes that already carry both.
  explicit Network(int32_t events) : events(events) {
    routes = Class(u"Routes", {MakeField(u"RouteId", qeltFieldTypeString, {.length = 20}),
                               MakeField(u"FromDate", qeltFieldTypeDate),
                               MakeField(u"ToDate", qeltFieldTypeDate)});
    pavement =
        Class(u"Pavement",
              {MakeField(u"EventId", qeltFieldTypeString, {.length = 20}),
               MakeField(u"RouteId", qeltFieldTypeString, {.length = 20}),
               MakeField(u"FromM", qeltFieldTypeDouble), MakeField(u"ToM", qeltFieldTypeDouble),
               MakeField(u"FromDate", qeltFieldTypeDate), MakeField(u"ToDate", qeltFieldTypeDate)});
    // The class and field names in this text repeat those of the two classes above, and the rule's
    // parameters below repeat them again. A renamed field has to change in all three places, and
    // in CheckDirectly, which asks for columns by name.
    AddLrsSystem(
        workspace, NewGuid(), u"Roads",
        u"<Network NetworkId='1' Name='Roads' PersistedFeatureClassName='Routes' "
        u"PersistedFeatureClassRouteIdFieldName='RouteId' FromDateFieldName='FromDate' "
        u"ToDateFieldName='ToDate'><EventTables><EventTable Name='Pavement' "
        u"FeatureClassName='Pavement' EventIdFieldName='EventId' RouteIdFieldName='RouteId' "
        u"FromMeasureFieldName='FromM' ToMeasureFieldName='ToM' FromDateFieldName='FromDate' "
        u"ToDateFieldName='ToDate'/></EventTables></Network>");
    const auto rule = MakeQualityRule(u"Overlaps", {{u"VettorRuleType", Variant(u"34")},
                                                    {u"featurestocompare", Variant(u"Routes")},
                                                    {u"eventfromrouteid", Variant(u"RouteId")},
                                                    {u"eventtorouteid", Variant(u"")},
                                                    {u"eventfrommeasure", Variant(u"FromM")},
                                                    {u"eventtomeasure", Variant(u"ToM")},
                                                    {u"eventfromdate", Variant(u"FromDate")},
                                                    {u"eventtodate", Variant(u"ToDate")},
                                                    {u"routeid", Variant(u"RouteId")},
                                                    {u"routefromdate", Variant(u"FromDate")},
                                                    {u"routetodate", Variant(u"ToDate")},
                                                    {u"tolerance", Variant(u"0")},
                                                    {u"unused", Variant(u"x")}});
    RequireOk(IAttributeRulesPtr(pavement)->AddAttributeRule(rule, &ruleId));
    // The local variable hides the member of the same name, hence the explicit this. CheckByUs
    // later hands this object to the check.
    this->rule = rule;
    Fill();
  }

  // Takes the fields by value because it extends the list at both ends. The three common fields go
  // in front, so RouteId of Routes moves from position 0 to 3; Insert therefore finds columns by
  // name.
  IFeatureClassPtr Class(TextView name, std::vector<IFieldPtr> fields) {
    fields.insert(fields.begin(),
                  {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
                   MakeField(u"Editor", qeltFieldTypeString, {.length = 40})});
    fields.push_back(
        MakeGeometryField(u"Shape", qeltGeometryPolyline, MakeSpatialReference(3857), false, true));
    return CreateTrackedClass(workspace, name, fields);
  }

  // One buffer serves every row: each pass overwrites the listed columns and the shape. Columns
  // that are not listed, such as the dates, are not set here at all. The functions in values and
  // shape receive the row number, counted from 0.
  void Insert(const IFeatureClassPtr& features,
              const std::vector<std::pair<TextView, std::function<Variant(int32_t)>>>& values,
              int32_t count, const std::function<IGeometryPtr(int32_t)>& shape) {
    IFeatureBufferPtr buffer;
    IFeatureCursorPtr cursor;
    RequireOk(features->CreateFeatureBuffer(&buffer));
    RequireOk(features->Insert(VARIANT_TRUE, &cursor));
    std::vector<int32_t> indexes;
    // Positions are looked up once, ahead of the row loop, and indexes[k] belongs to values[k], so
    // both lists must keep the same order.
    for (const auto& [name, value] : values) {
      int32_t index = -1;
      ITablePtr(features)->FindField(name, &index);
      indexes.push_back(index);
    }
    for (int32_t i = 0; i < count; ++i) {
      for (size_t k = 0; k < values.size(); ++k) buffer->put_Value(indexes[k], values[k].second(i));
      RequireOk(buffer->putref_Shape(shape(i)));
      Variant id;
      RequireOk(cursor->InsertFeature(buffer, &id));
    }
    RequireOk(cursor->Flush());
  }

  // Routes and events both take their key from here, since the join in CheckDirectly matches the
  // two texts exactly.
  static String RouteName(int32_t route) { return FromUtf8("R" + std::to_string(route)); }

  void Fill() {
    // The division drops a remainder, so the event count should be a multiple of ten. 200,000
    // events give routes R0 to R19999; 25 would give two routes and leave events 20 to 24 naming
    // an R2 that does not exist.
    const int32_t routeCount = events / kEventsPerRoute;
    const IGeometryPtr route = MeasuredLine(0, 100);
    Insert(routes, {{u"RouteId", [](int32_t i) { return Variant(RouteName(i)); }}}, routeCount,
           [&](int32_t) { return route; });
    // The fixed seed gives the same stretches on each run, and the smaller network's stretches
    // equal the first 20,000 of the larger one.
    std::mt19937 random(34);
    // The stretches are drawn before any event is inserted, because FromM, ToM and the shape of a
    // row must all come from the same draw.
    for (int32_t i = 0; i < events; ++i) {
      const double from =
          10 * (i % kEventsPerRoute) + std::uniform_int_distribution<int>(0, 3)(random);
      const double length = 6 + std::uniform_int_distribution<int>(0, 6)(random);
      // Event i starts 0 to 3 into its own slot of ten and is 6 to 12 long. Event 19 may start at
      // 93 with length 12, and its end of 105 is cut to 100, where the route ends. Slot k ends by
      // 10k + 15 and slot k + 2 starts at 10k + 20 or later, so only neighbouring events can
      // overlap and no place is covered by more than two.
      stretches.emplace_back(from, std::min(100.0, from + length));
    }
    Insert(pavement,
           {{u"EventId", [](int32_t i) { return Variant(FromUtf8("E" + std::to_string(i))); }},
            {u"RouteId", [](int32_t i) { return Variant(RouteName(i / kEventsPerRoute)); }},
            {u"FromM", [&](int32_t i) { return Variant(stretches[i].first); }},
            {u"ToM", [&](int32_t i) { return Variant(stretches[i].second); }}},
           events,
           [&](int32_t i) { return MeasuredLine(stretches[i].first, stretches[i].second); });
  }

  TempWorkspace workspace;
  IFeatureClassPtr routes, pavement;
  IGPAttributeRulePtr rule;
  int32_t ruleId = -1;
  int32_t events;
  std::vector<std::pair<double, double>> stretches;
};

/// Stages the network and runs the overlap check; the number of errors filed.
uint64_t CheckByUs(const Network& network) {
  // Declared ahead of the check, which holds a pointer to it, so that it is destroyed after the
  // check.
  VettorDataManager manager;
  StageClasses(manager, {network.routes, network.pavement}, MakeEnvelope({-1e7, -1e7, 1e7, 1e7}));
  const auto check = VettorCheckFactory::MakeCheck(qeltVettorEventOverlaps, &manager, nullptr);
  Require(check && check->AddRule(u"Pavement", network.rule.Get()), "the rule");
  VettorErrorResults errors;
  VettorCompositeResults composites;
  VettorPassedResults passed;
  RequireOk(check->Execute(errors, composites, passed));
  return CountErrors(errors);
}

/// Reads both classes, copies the columns the check needs in one transaction, joins them and
/// writes, per route, each stretch between neighbouring event ends that two or more events cover.
uint64_t CheckDirectly(const Network& network, const std::string& path) {
  BareSqlite database(path);
  // Set before BEGIN, as SQLite does not change these modes inside a transaction. Without a
  // journal there is no rollback, which suits tables that are rebuilt on each call.
  database.Execute("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF");
  // The same file serves each run, so the tables of the run before are dropped first.
  database.Execute(
      "DROP TABLE IF EXISTS routes; DROP TABLE IF EXISTS events; DROP TABLE IF EXISTS overlaps;"
      "CREATE TABLE routes (oid INTEGER PRIMARY KEY, routeid TEXT, mmin REAL, mmax REAL);"
      "CREATE TABLE events (oid INTEGER PRIMARY KEY, routeid TEXT, fromm REAL, tom REAL);"
      "CREATE TABLE overlaps (routeoid INTEGER, fromm REAL, tom REAL, events INTEGER)");
  database.Execute("BEGIN");
  {
    const auto insert = database.Prepare("INSERT INTO routes VALUES (?,?,?,?)");
    const auto filter = CreateObject<IQueryFilter>(kQueryFilterClass);
    filter->put_SubFields(u"OBJECTID, RouteId, Shape");
    IFeatureCursorPtr cursor;
    RequireOk(network.routes->Search(filter, VARIANT_TRUE, &cursor));
    int32_t routeId = -1;
    cursor->FindField(u"RouteId", &routeId);
    for (IFeaturePtr feature; cursor->NextFeature(&feature) == S_OK && feature; feature = nullptr) {
      int64_t id = 0;
      feature->get_OID(&id);
      Variant name;
      feature->get_Value(routeId, &name);
      IGeometryPtr shape;
      feature->get_Shape(&shape);
      double low = 0, high = 0;
      const IMeasureRangePtr measures(shape);
      measures->get_MMin(&low);
      measures->get_MMax(&high);
      const std::string text = ToUtf8(BstrView(name.bstrVal));
      sqlite3_bind_int64(insert.get(), 1, id);
      // SQLITE_TRANSIENT makes SQLite copy the text, so the binding does not point at a string
      // that ends with this pass.
      sqlite3_bind_text(insert.get(), 2, text.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(insert.get(), 3, low);
      sqlite3_bind_double(insert.get(), 4, high);
      database.Run(insert.get());
    }
  }
  {
    const auto insert = database.Prepare("INSERT INTO events VALUES (?,?,?,?)");
    const auto filter = CreateObject<IQueryFilter>(kQueryFilterClass);
    filter->put_SubFields(u"OBJECTID, RouteId, FromM, ToM");
    ICursorPtr cursor;
    RequireOk(ITablePtr(network.pavement)->Search(filter, VARIANT_TRUE, &cursor));
    int32_t fields[3];
    const TextView names[] = {u"RouteId", u"FromM", u"ToM"};
    for (int k = 0; k < 3; ++k) cursor->FindField(names[k], &fields[k]);
    for (IRowPtr row; cursor->NextRow(&row) == S_OK && row; row = nullptr) {
      int64_t id = 0;
      row->get_OID(&id);
      Variant values[3];
      for (int k = 0; k < 3; ++k) row->get_Value(fields[k], &values[k]);
      const std::string text = ToUtf8(BstrView(values[0].bstrVal));
      sqlite3_bind_int64(insert.get(), 1, id);
      sqlite3_bind_text(insert.get(), 2, text.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(insert.get(), 3, values[1].dblVal);
      sqlite3_bind_double(insert.get(), 4, values[2].dblVal);
      database.Run(insert.get());
    }
  }
  // The index is built after the rows are in, which costs less than updating it on each insert.
  database.Execute("CREATE INDEX events_route ON events (routeid)");
  // The order by route id keeps each route's events together, which the loop below relies on to
  // know when a route is complete.
  const auto rows = database.Prepare(
      "SELECT r.oid, r.mmin, r.mmax, e.fromm, e.tom FROM routes r JOIN events e ON "
      "e.routeid = r.routeid ORDER BY r.oid");
  const auto output = database.Prepare("INSERT INTO overlaps VALUES (?,?,?,?)");
  uint64_t count = 0;
  // No stored route has this id, so the first row counts as a change of route and sweeps an empty
  // list, which writes nothing.
  int64_t route = -1;
  std::vector<std::pair<double, int>> ends;  // +1 at a start, -1 at an end
  // Walks the sorted ends of one route, keeping the number of events that cover the place. Events
  // 3 to 15 and 12 to 20 give the counts 1, 2, 1, so 12 to 15 is written. Pairs sort by position
  // and then by sign, so at equal positions an end comes before a start: 0 to 10 and 10 to 18
  // never reach 2 and do not overlap.
  const auto sweep = [&] {
    std::ranges::sort(ends);
    int covering = 0;
    // Written as i + 1 < size because size() - 1 would wrap round on an empty list.
    for (size_t i = 0; i + 1 < ends.size(); ++i) {
      covering += ends[i].second;
      // Ends at the same position leave a stretch of no length, which is passed over while the
      // count still moves on.
      if (covering >= 2 && ends[i + 1].first > ends[i].first) {
        sqlite3_bind_int64(output.get(), 1, route);
        sqlite3_bind_double(output.get(), 2, ends[i].first);
        sqlite3_bind_double(output.get(), 3, ends[i + 1].first);
        sqlite3_bind_int(output.get(), 4, covering);
        database.Run(output.get());
        ++count;
      }
    }
    ends.clear();
  };
  while (sqlite3_step(rows.get()) == SQLITE_ROW) {
    const int64_t oid = sqlite3_column_int64(rows.get(), 0);
    if (oid != route) {
      sweep();
      route = oid;
    }
    // Each event is clipped to the measures of its route. One that lies wholly outside, or has no
    // length, ends with low >= high and is left out.
    const double low =
        std::max(sqlite3_column_double(rows.get(), 1), sqlite3_column_double(rows.get(), 3));
    const double high =
        std::min(sqlite3_column_double(rows.get(), 2), sqlite3_column_double(rows.get(), 4));
    if (low < high) {
      ends.emplace_back(low, 1);
      ends.emplace_back(high, -1);
    }
  }
  // No change of route follows the last one, so its events are swept here; without this call its
  // overlaps would be lost.
  sweep();
  database.Execute("COMMIT");
  return count;
}

const bool kEventOverlap = RegisterComparison("event-overlap", 3.0, [](Comparison& run) {
  const Network network(kMany);
  const std::string path = ToUtf8(network.workspace.Folder() / u"yardstick.db");
  for (int i = 0; i < kRuns; ++i) {
    run.Ours([&] { return CheckByUs(network); });
    run.Yardstick([&] { return CheckDirectly(network, path); });
  }
});

// Ours at 200,000 events against ours at 20,000, per event.
const bool kEventGrowth = RegisterComparison("event-growth", 1.3, [](Comparison& run) {
  // Both networks are filled before the runs, outside the lambdas.
  const Network many(kMany);
  const Network few(kFew);
  // The error counts of the two sizes differ, so each lambda returns whether its count repeats the
  // first one, which gives both sides the same answer, true.
  const uint64_t manyErrors = CheckByUs(many), fewErrors = CheckByUs(few);
  for (int i = 0; i < kRuns; ++i) {
    run.Ours([&] { return CheckByUs(many) == manyErrors; }, kMany);
    run.Yardstick([&] { return CheckByUs(few) == fewErrors; }, kFew);
  }
});

}  // namespace
}  // namespace morvath
