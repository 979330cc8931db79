/*
 * Tests the SQL that finds events at odds with their routes, against a SQLite store in a temporary
 * folder. Data passes through two steps: CreateIntermediateRouteTable copies a route table to one
 * with the suffix _withMValues and adds each route's first and last measure, and
 * CreateEventRuleQueries fills query templates that read that copy. The copy must therefore exist
 * before a query is run, and some tests write it by hand to control its rows. Results are compared
 * with planted cases, with a brute-force count over random dates and with a small line worked out
 * by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "morvath/model/errors/sql.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/number_text.h"
#include "morvath/platform/frondel/multi_path.h"
#include "morvath/platform/frondel/shapes/shape_buffer.h"
#include "morvath/quality/store/local_store.h"
#include "morvath/quality/utilities/event_rule_queries.h"
#include "morvath/quality/utilities/route_measures_table.h"
#include "support/errors.h"
#include "support/temp_folder.h"

namespace morvath {
namespace {

using namespace VettorUtilities;
using namespace VettorLocationReferencing;
using Kind = VettorLRSEventRuleErrorType;
namespace F = Frondel;

// 1099511627776 doesn't fit in 32 bits, so an id cut short on its way through the copy would show.
// It is also the largest id, which puts R3 last wherever rows are sorted by objectid.
constexpr int64_t kBigObjectId = int64_t{1} << 40;

// One row of the Routes table. Several rows may share a routeId: each is then the route during one
// span of dates.
struct Route {
  int64_t objectId;
  const char16_t* routeId;
  // These are not columns of Routes. They go only into the M values of the geometry, so the
  // measures in the copied table must have been read from the shape.
  double fromM, toM;
  const char16_t* from;
  const char16_t* to;  // null for none
  const char16_t* line;
  int64_t order;  // 0 for none
};

// The middle vertex has the mean of the two measures, for example 150 for 100 to 200, so that
// taking a wrong vertex as the first or last gives a wrong number. Z is NaN because the
// description asks for M alone.
std::shared_ptr<BlobBuffer> MeasuredLine(double fromM, double toM) {
  F::Polyline line;
  line.set_description({.has_m = true});
  line.start_path(F::Vertex{{0, 0}, F::kNaN, fromM});
  line.line_to(F::Vertex{{5, 0}, F::kNaN, (fromM + toM) / 2});
  line.line_to(F::Vertex{{10, 0}, F::kNaN, toM});
  const F::Byte_buffer shape = F::Operator_export_to_qelt_shape::local()->execute(line);
  return std::make_shared<BlobBuffer>(shape.bytes().data(), static_cast<int32_t>(shape.size()));
}

class EventQueries : public testing::Test {
 protected:
  // Uses EXPECT throughout, as GoogleTest's ASSERT macros can't be used in a constructor. After a
  // failed step the set-up goes on, so the first failure reported is the one to look at.
  EventQueries() {
    EXPECT_OK(store_.OpenDatabase(path_));
    EXPECT_OK(store_.ExecuteSQL(
        u"CREATE TABLE Routes (objectid INTEGER PRIMARY KEY NOT NULL, GLOBALID VARCHAR(38), "
        u"minX REAL, minY REAL, maxX REAL, maxY REAL, geometryType INTEGER, geometry BLOB, "
        u"ROUTE_ID VARCHAR(20), FROM_DATE TEXT, TO_DATE TEXT, LINE_ID VARCHAR(20), "
        u"LINE_ORDER INTEGER, NOTE MEDIUMTEXT)"));
    // R1 and R2 follow each other on line L1, with measures 0 to 100 and 100 to 200. R3 exists
    // only from 2010 on. R4 has three rows, which leave it without a route from 2004 to 2006 and
    // from 2008 to 2009.
    const Route routes[] = {
        {1, u"R1", 0, 100, u"2000-01-01 00:00:00", nullptr, u"L1", 1},
        {2, u"R2", 100, 200, u"2000-01-01 00:00:00", nullptr, u"L1", 2},
        {kBigObjectId, u"R3", 0, 50, u"2010-01-01 00:00:00", nullptr, u"L2", 0},
        {4, u"R4", 0, 10, u"2000-01-01 00:00:00", u"2004-01-01 00:00:00", u"L3", 1},
        {5, u"R4", 0, 10, u"2006-01-01 00:00:00", u"2008-01-01 00:00:00", u"L3", 1},
        {6, u"R4", 0, 10, u"2009-01-01 00:00:00", nullptr, u"L3", 1},
    };
    std::shared_ptr<VettorInsertCursor> insert;
    EXPECT_OK(store_.CreateInsertCursor(u"Routes", insert));
    for (const Route& route : routes) {
      EXPECT_OK(insert->BindInteger64(0, route.objectId));
      EXPECT_OK(insert->BindString(1, u"{00000000-0000-0000-0000-000000000001}"));
      for (int32_t i = 2; i < 6; ++i) EXPECT_OK(insert->BindDouble(i, i));
      EXPECT_OK(insert->BindInteger(6, 3));
      EXPECT_OK(insert->BindBlob(7, MeasuredLine(route.fromM, route.toM)));
      EXPECT_OK(insert->BindString(8, route.routeId));
      EXPECT_OK(insert->BindString(9, route.from));
      EXPECT_OK(insert->BindString(10, route.to));
      EXPECT_OK(insert->BindString(11, route.line));
      // An order of 0 is left unbound so that the column becomes NULL. R3 comes after R2, which
      // bound 2, so this relies on no value staying bound after InsertRow.
      if (route.order) {
        EXPECT_OK(insert->BindInteger64(12, route.order));
      }
      EXPECT_OK(insert->BindString(13, u"left out"));
      EXPECT_OK(insert->InsertRow());
    }
    EXPECT_OK(store_.ExecuteSQL(
        u"CREATE TABLE Events (objectid INTEGER PRIMARY KEY, GLOBALID VARCHAR(38), geometry BLOB, "
        u"EVENT_ID TEXT, ROUTE_ID TEXT, TO_ROUTE_ID TEXT, FROM_DATE TEXT, TO_DATE TEXT, "
        u"FROM_M REAL, TO_M REAL)"));
    // Most events break one thing: e2 names a route that doesn't exist, e3 begins before its route
    // does, e4 and e8 begin below measure 0, e6 ends past 100, e7 lies wholly past the end of R2,
    // and e10 and e11 begin before R4. By contrast e1 is in order and e5 ends only 0.3 past its
    // route, within the tolerance of 0.5 used below.
    for (const char16_t* row : {
             u"(1, 'g1', NULL, 'e1', 'R1', 'R1', '2005-01-01 00:00:00', NULL, 0, 50)",
             u"(2, 'g2', NULL, 'e2', 'R9', 'R9', '2005-01-01 00:00:00', NULL, 0, 5)",
             u"(3, 'g3', NULL, 'e3', 'R3', 'R3', '2005-01-01 00:00:00', NULL, 10, 20)",
             u"(4, 'g4', NULL, 'e4', 'R1', 'R1', '2005-01-01 00:00:00', NULL, -5, 50)",
             u"(5, 'g5', NULL, 'e5', 'R1', 'R1', '2005-01-01 00:00:00', NULL, 20, 100.3)",
             u"(6, 'g6', NULL, 'e6', 'R1', 'R1', '2005-01-01 00:00:00', NULL, 20, 103)",
             u"(7, 'g7', NULL, 'e7', 'R2', 'R2', '2005-01-01 00:00:00', NULL, 250, 260)",
             u"(8, 'g8', NULL, 'e8', 'R1', 'R1', '2005-01-01 00:00:00', NULL, -10, -2)",
             u"(10, 'g10', NULL, 'e10', 'R4', 'R4', '1999-01-01 00:00:00', NULL, 1, 2)",
             u"(11, 'g11', NULL, 'e11', 'R4', 'R4', '1998-01-01 00:00:00', NULL, 3, 4)",
         }) {
      EXPECT_OK(store_.ExecuteSQL(String(u"INSERT INTO Events VALUES ") + row));
    }
    // The condition WHERE 0 selects no rows, so only the columns are taken over. SQLite doesn't
    // carry a primary key across in this form, so objectid is a plain column in Spans.
    EXPECT_OK(store_.ExecuteSQL(u"CREATE TABLE Spans AS SELECT * FROM Events WHERE 0"));
    // These events run from one route to another. The last measure of R2 is 200, so s1 is within
    // the tolerance and s2 is 10 past the end, while s3 ends on a route that doesn't exist.
    for (const char16_t* row : {
             u"(21, 'g21', NULL, 's1', 'R1', 'R2', '2005-01-01 00:00:00', NULL, 50, 200.3)",
             u"(22, 'g22', NULL, 's2', 'R1', 'R2', '2005-01-01 00:00:00', NULL, 50, 210)",
             u"(23, 'g23', NULL, 's3', 'R1', 'R9', '2005-01-01 00:00:00', NULL, 50, 60)",
         }) {
      EXPECT_OK(store_.ExecuteSQL(String(u"INSERT INTO Spans VALUES ") + row));
    }
    EXPECT_OK(store_.ExecuteSQL(
        u"CREATE TABLE Points (objectid INTEGER PRIMARY KEY, GLOBALID VARCHAR(38), geometry BLOB, "
        u"EVENT_ID TEXT, ROUTE_ID TEXT, FROM_DATE TEXT, TO_DATE TEXT, MEASURE REAL)"));
    for (const char16_t* row : {
             u"(31, 'g31', NULL, 'p1', 'R1', '2005-01-01 00:00:00', NULL, 50)",
             u"(32, 'g32', NULL, 'p2', 'R1', '2005-01-01 00:00:00', NULL, -3)",
             u"(33, 'g33', NULL, 'p3', 'R2', '2005-01-01 00:00:00', NULL, 201)",
         }) {
      EXPECT_OK(store_.ExecuteSQL(String(u"INSERT INTO Points VALUES ") + row));
    }

    // Both descriptions name the same table. Only lines_ has the line fields, and the tests expect
    // other kinds of queries for it, such as EventGapsOnLines in place of EventGaps.
    network_.Name = u"Routes";
    network_.PersistedFeatureClassRouteIdFieldName = u"ROUTE_ID";
    network_.FromDateFieldName = u"FROM_DATE";
    network_.ToDateFieldName = u"TO_DATE";
    lines_.Name = u"Routes";
    lines_.PersistedFeatureClassRouteIdFieldName = u"ROUTE_ID";
    lines_.FromDateFieldName = u"FROM_DATE";
    lines_.ToDateFieldName = u"TO_DATE";
    lines_.LineIdFieldName = u"LINE_ID";
    lines_.LineNameFieldName = u"LINE_ID";
    lines_.LineOrderFieldName = u"LINE_ORDER";
    // Sets what the three tables have in common. The assignments after the loop override it, so
    // they must stay there: Points has its measure in MEASURE and has no column FROM_M.
    for (VettorLrsEventTable* table : {&events_, &spans_, &points_}) {
      table->ObjectIdFieldName = u"objectid";
      table->EventIdFieldName = u"EVENT_ID";
      table->RouteIdFieldName = u"ROUTE_ID";
      table->FromDateFieldName = u"FROM_DATE";
      table->ToDateFieldName = u"TO_DATE";
      table->FromMeasureFieldName = u"FROM_M";
      table->ToMeasureFieldName = u"TO_M";
    }
    events_.LocalTableName = u"Events";
    spans_.LocalTableName = u"Spans";
    spans_.ToRouteIdFieldName = u"TO_ROUTE_ID";
    points_.LocalTableName = u"Points";
    points_.IsPointEvent = true;
    points_.FromMeasureFieldName = u"MEASURE";
  }

  /// The rows of a query, each as its values by column name.
  std::vector<std::map<String, String>> Run(const String& sql) {
    // Values come back as text, with the word NULL for a null. Two columns of the same name would
    // fall together, the later one winning, so queries need distinct column names.
    std::shared_ptr<VettorSelectCursor> cursor;
    const HRESULT selected = store_.Select(sql, cursor);
    EXPECT_OK(selected) << ToUtf8(sql);
    std::vector<std::map<String, String>> rows;
    if (FAILED(selected)) return rows;
    std::vector<String> names;
    cursor->GetColumnNames(names);
    HRESULT stepped;
    // Next returns S_OK for a row and S_FALSE after the last one. Another result ends the loop as
    // well, and the check below it keeps a query that broke off from passing for a short answer.
    while ((stepped = cursor->Next()) == S_OK) {
      auto& row = rows.emplace_back();
      for (int32_t i = 0; i < static_cast<int32_t>(names.size()); ++i) {
        VettorColumnType type = VettorColumnType::kNull;
        // The type is asked for before the text, because in SQLite the type of a column is
        // undefined once its value has been converted.
        EXPECT_OK(cursor->GetColumnType(i, &type));
        BString text;
        EXPECT_OK(cursor->GetString(i, &text));
        row[names[i]] = type == VettorColumnType::kNull ? String(u"NULL") : String(text.View());
      }
    }
    EXPECT_EQ(stepped, S_FALSE) << ToUtf8(sql);
    return rows;
  }

  std::map<Kind, std::set<String>> EventsFound(qeltVettorRuleType type,
                                               const VettorLrsEventTable& table,
                                               const VettorLrsNetwork& network) {
    // Fills and runs each query for the rule type with a tolerance of 0.5.
    VettorEventRuleQueries queries;
    EXPECT_OK(CreateEventRuleQueries(type, &table, &network, 0.5, queries));
    std::map<Kind, std::set<String>> found;
    for (const auto& [kind, sql] : queries) {
      // Makes the entry before the rows are read, so a query without hits leaves an empty set. The
      // number of entries is thus the number of queries, and at() works for a kind that found
      // nothing.
      auto& ids = found[kind];
      for (const auto& row : Run(sql)) {
        // The id column is called event_eventid in some templates and eventId in others. If
        // neither is there, at() throws and the test fails.
        const auto id = row.find(u"event_eventid");
        ids.insert(id != row.end() ? id->second : row.at(u"eventId"));
      }
    }
    return found;
  }

  // The path is built from the folder, so the folder must be declared first. In the reverse order
  // of destruction the store then goes before the folder that holds its file.
  TempFolder folder_;
  String path_ = folder_ / u"store.kiv";
  VettorSQLiteWrapper store_;
  VettorLrsNetwork network_, lines_;
  VettorLrsEventTable events_, spans_, points_;
};

TEST_F(EventQueries, TheRouteTableCarriesEachRoutesFirstAndLastMeasureOnce) {
  ASSERT_OK(CreateIntermediateRouteTable(path_, u"Routes", {{u"Extra", u"TEXT"}}));
  ASSERT_OK(CreateIntermediateRouteTable(path_, u"Routes", {{u"Extra", u"TEXT"}}))
      << "each event check asks again";
  std::vector<std::pair<String, String>> fields;
  ASSERT_OK(store_.GetFields(u"Routes_withMValues", fields));
  // The 14 columns of Routes, the two measures and the extra one. NOTE is among them, though its
  // values are not carried over.
  ASSERT_EQ(fields.size(), 17u);
  EXPECT_EQ(fields[14].first, u"RouteFromMeasure");
  EXPECT_EQ(fields[15].first, u"RouteToMeasure");
  EXPECT_EQ(fields[16], (std::pair<String, String>{u"Extra", u"TEXT"}));
  const auto rows =
      Run(u"SELECT objectid, ROUTE_ID, RouteFromMeasure, RouteToMeasure, LINE_ORDER, "
          u"NOTE, Extra, length(geometry) > 0 FROM Routes_withMValues ORDER BY objectid");
  // Still six rows after two calls, so the second one added nothing. Sorted by objectid they are
  // 1, 2, 4, 5, 6 and the big one, which makes rows[1] R2 and rows[5] R3.
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[1].at(u"RouteFromMeasure"), u"100.0");
  EXPECT_EQ(rows[1].at(u"RouteToMeasure"), u"200.0");
  EXPECT_EQ(rows[5].at(u"objectid"), NumberToText(kBigObjectId)) << "64 bits";
  EXPECT_EQ(rows[5].at(u"LINE_ORDER"), u"NULL") << "NULL stays NULL";
  EXPECT_EQ(rows[0].at(u"NOTE"), u"NULL") << "a type that is not copied";
  EXPECT_EQ(rows[0].at(u"Extra"), u"NULL");
  EXPECT_EQ(rows[0].at(u"length(geometry) > 0"), u"1");
}

TEST_F(EventQueries, AFailedCopyLeavesNoTable) {
  ASSERT_OK(store_.ExecuteSQL(u"CREATE TABLE Broken AS SELECT * FROM Routes"));
  // Two bytes are too short to be a shape. The damaged row is not the first, so the copy can fail
  // with a row already written, and even then no table may be left for a later caller to take as
  // complete.
  ASSERT_OK(store_.ExecuteSQL(u"UPDATE Broken SET geometry = x'0500' WHERE objectid = 2"));
  EXPECT_TRUE(FAILED(CreateIntermediateRouteTable(path_, u"Broken", {})));
  VARIANT_BOOL exists = VARIANT_TRUE;
  ASSERT_OK(store_.TableExists(u"Broken_withMValues", &exists));
  EXPECT_FALSE(exists);
}

TEST_F(EventQueries, AFailureToReadTheRoutesPartWayIsReturned) {
  // Routes over many pages, one of which is then damaged, so that reading them fails part way.
  ASSERT_OK(store_.ExecuteSQL(u"CREATE TABLE Long AS SELECT * FROM Routes WHERE 0"));
  std::shared_ptr<VettorInsertCursor> insert;
  ASSERT_OK(store_.CreateInsertCursor(u"Long", insert));
  const String filler(1500, u'x');
  // The filler alone comes to 450,000 characters. With pages of 4096 bytes about two rows fit on a
  // page, which gives some 150 pages, enough for the distance that is asserted below. The columns
  // not bound here stay NULL.
  for (int64_t id = 1; id <= 300; ++id) {
    ASSERT_OK(insert->BindInteger64(0, id));
    ASSERT_OK(insert->BindBlob(7, MeasuredLine(0, 10)));
    ASSERT_OK(insert->BindString(13, filler.c_str()));
    ASSERT_OK(insert->InsertRow());
  }
  // SQLite won't close a database that still has an unfinished statement, so the insert cursor has
  // to go before CloseDatabase.
  insert.reset();
  const auto number = [&](const char16_t* sql) {
    // Each of these queries returns one row with one column, so the first entry of the first row
    // is the number.
    return std::stoll(ToUtf8(Run(sql).at(0).begin()->second));
  };
  const int64_t root = number(u"SELECT rootpage FROM sqlite_master WHERE name = 'Long'");
  const int64_t last = number(u"SELECT * FROM pragma_page_count()");
  const int64_t pageSize = number(u"SELECT * FROM pragma_page_size()");
  ASSERT_GT(last - root, 100);
  // The file is changed behind the store's back, so the store must be closed first. Otherwise
  // pages held in memory could hide the damage.
  ASSERT_OK(store_.CloseDatabase());
  {
    // The block ends the life of the stream, which writes out and closes the file before the copy
    // opens it.
    std::fstream file(ToUtf8(path_), std::ios::in | std::ios::out | std::ios::binary);
    // The pages of the table lie after its root; take a leaf two thirds of the way through.
    for (int64_t page = root + (last - root) * 2 / 3; page <= last; ++page) {
      // SQLite counts pages from 1, so page 3 begins at twice the page size.
      const std::streamoff at = (page - 1) * pageSize;
      file.seekg(at);
      char type = 0;
      file.read(&type, 1);
      // Looks for the first table leaf from that point on, which SQLite marks with this byte at
      // the start of the page, and passes over pages of other types.
      if (type != 0x0D) continue;
      file.seekp(at);
      // Overwrites the start of the page header only. The leaves before it stay readable, so the
      // error comes up in the middle of the scan and not when the database is opened.
      file.write("\x42\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8);
      break;
    }
    ASSERT_TRUE(file.good());
  }

  // The routes read before the failure are no answer: their events would be found orphans.
  EXPECT_EQ(CreateIntermediateRouteTable(path_, u"Long", {}), kErrorStatementFailed);
}

TEST_F(EventQueries, FindThePlantedOrphansAndBadMeasures) {
  ASSERT_OK(CreateIntermediateRouteTable(path_, u"Routes", {}));
  // Only the route and its dates make an orphan, not the measures: e7 and e8 lie off their routes
  // by measure but are not listed.
  const auto orphans = EventsFound(qeltVettorOrphanEvents, events_, network_);
  EXPECT_EQ(orphans.at(Kind::OrphanEvents), (std::set<String>{u"e2", u"e3", u"e10", u"e11"}));

  // Each of two events on one route has the route's gap between its rows.
  VettorEventRuleQueries queries;
  ASSERT_OK(CreateEventRuleQueries(qeltVettorOrphanEvents, &events_, &network_, 0.5, queries));
  std::set<String> withGap;
  for (const auto& row : Run(queries.at(Kind::OrphanEvents))) {
    // From the end of R4's first row to the start of its second. Both e10 and e11 are open-ended
    // and begin before R4, so each must get this stretch of its own.
    if (row.at(u"fromdate") == u"2004-01-01 00:00:00" &&
        row.at(u"todate") == u"2006-01-01 00:00:00") {
      withGap.insert(row.at(u"event_eventid"));
    }
    // The stretch runs from the event's own start to the start of the route. R3 is open-ended from
    // 2010 on, so there is no second one.
    if (row.at(u"event_eventid") == u"e3") {
      EXPECT_EQ(row.at(u"fromdate"), u"2005-01-01 00:00:00");
      EXPECT_EQ(row.at(u"todate"), u"2010-01-01 00:00:00");
    }
  }
  EXPECT_EQ(withGap, (std::set<String>{u"e10", u"e11"}));

  // With the tolerance of 0.5, R1 accepts measures from -0.5 to 100.5 and R2 from 99.5 to 200.5.
  // The two ends of an event are judged apart, so e7 and e8 each appear for both. The missing
  // route of e2 gives no measures to compare, so e2 is in none of the sets.
  const auto measures = EventsFound(qeltVettorInvalidEventMeasures, events_, network_);
  EXPECT_EQ(measures.at(Kind::FromMeasureBeforeRouteStart), (std::set<String>{u"e4", u"e8"}));
  EXPECT_EQ(measures.at(Kind::FromMeasureAfterRouteEnd), (std::set<String>{u"e7"}));
  EXPECT_EQ(measures.at(Kind::ToMeasureBeforeRouteStart), (std::set<String>{u"e8"}));
  EXPECT_EQ(measures.at(Kind::ToMeasureAfterRouteEnd), (std::set<String>{u"e6", u"e7"}));

  const auto points = EventsFound(qeltVettorInvalidEventMeasures, points_, network_);
  // A point has a single measure, so there are no queries for a to measure, although points_ still
  // names a TO_M field that its table lacks.
  EXPECT_EQ(points.size(), 2u);
  EXPECT_EQ(points.at(Kind::FromMeasureBeforeRouteStart), (std::set<String>{u"p2"}));
  EXPECT_EQ(points.at(Kind::FromMeasureAfterRouteEnd), (std::set<String>{u"p3"}));

  const auto spans = EventsFound(qeltVettorInvalidEventMeasures, spans_, lines_);
  EXPECT_EQ(spans.at(Kind::FromMeasureBeforeRouteStart), std::set<String>{});
  EXPECT_EQ(spans.at(Kind::FromMeasureAfterRouteEnd), std::set<String>{});
  EXPECT_EQ(spans.at(Kind::ToMeasureBeforeRouteStart), std::set<String>{});
  EXPECT_EQ(spans.at(Kind::ToMeasureAfterRouteEnd), (std::set<String>{u"s2"}))
      << "an event that ends within the tolerance of its route's end is no error";
  // The from route of s3 exists, but its to route R9 doesn't, and that alone makes it an orphan.
  EXPECT_TRUE(
      EventsFound(qeltVettorOrphanEvents, spans_, lines_).at(Kind::OrphanEvents).contains(u"s3"));

  // The gap and overlap rows: each route with each of its events.
  const std::set<String> onRoutes{u"e1", u"e3", u"e4", u"e5", u"e6", u"e7", u"e8", u"e10", u"e11"};
  // These rows are raw material rather than findings, as e1 is among them although nothing is
  // wrong with it. Only e2 is absent, since its route has no row to pair with.
  EXPECT_EQ(EventsFound(qeltVettorEventGaps, events_, network_).at(Kind::EventGaps), onRoutes);
  EXPECT_EQ(EventsFound(qeltVettorEventOverlaps, events_, network_).at(Kind::EventOverlaps),
            onRoutes);
  EXPECT_FALSE(EventsFound(qeltVettorEventGaps, spans_, lines_).at(Kind::EventGapsOnLines).empty());
  EXPECT_FALSE(
      EventsFound(qeltVettorEventOverlaps, spans_, lines_).at(Kind::EventOverlapsOnLines).empty());
}

// Random route rows and events against a count of each event's uncovered years. Route rows begin
// and end in even years and events in odd ones, so that no bound of an event meets one of a row.
TEST_F(EventQueries, FindEveryStretchOfAnEventWithoutItsRoute) {
  // A fixed seed makes a failure repeatable. The standard fixes the sequence of mt19937 but not
  // that of the distributions, so another standard library may draw other cases.
  std::mt19937 random(50);
  // Years with four digits make the texts sort in the order of their dates, which the comparisons
  // in SQL rely on.
  const auto year = [](int value) { return Format(u"%04d-01-01 00:00:00", value); };
  // Stands for an open end. It is greater than any year here, so the sweep needs no special case,
  // and it is written to the tables as NULL.
  constexpr int kOpen = 1 << 30;
  std::map<int, std::vector<std::pair<int, int>>> rows;  // by route, in order of their years
  // Written directly under the suffixed name that the queries read, without geometry or measures,
  // since this test is about dates only.
  ASSERT_OK(
      store_.ExecuteSQL(u"CREATE TABLE Slices_withMValues (objectid INTEGER PRIMARY KEY, "
                        u"ROUTE_ID TEXT, FROM_DATE TEXT, TO_DATE TEXT)"));
  for (int route = 0; route < 20; ++route) {
    int at = 1990 + 2 * std::uniform_int_distribution<int>(0, 5)(random);
    const int count = std::uniform_int_distribution<int>(0, 4)(random);
    for (int k = 0; k < count; ++k) {
      // Rows of a route come in ascending order and never overlap. An offset of 0 makes a row
      // begin where the one before ended, which leaves no gap between them. Only the last row can
      // be open, and a count of 0 leaves the route without rows.
      const int from = at + 2 * std::uniform_int_distribution<int>(0, 3)(random);
      const bool open = k == count - 1 && random() % 2 == 0;
      const int to = open ? kOpen : from + 2 * std::uniform_int_distribution<int>(1, 4)(random);
      rows[route].emplace_back(from, to);
      ASSERT_OK(store_.ExecuteSQL(Format(
          u"INSERT INTO Slices_withMValues (ROUTE_ID, FROM_DATE, TO_DATE) VALUES ('R%d', '%s', %s)",
          route, year(from), open ? String(u"NULL") : u"'" + year(to) + u"'")));
      at = to;
    }
  }
  ASSERT_OK(store_.ExecuteSQL(u"CREATE TABLE Spells AS SELECT * FROM Events WHERE 0"));
  std::set<std::string> expected;
  for (int event = 0; event < 400; ++event) {
    // For the routes 20 and 21, as for a route that drew no rows, the whole event is expected as
    // one stretch.
    const int route = std::uniform_int_distribution<int>(0, 21)(random);  // 20 and 21 don't exist
    const int from = 1987 + 2 * std::uniform_int_distribution<int>(0, 20)(random);
    const bool open = random() % 3 == 0;
    const int to = open ? kOpen : from + 2 * std::uniform_int_distribution<int>(1, 10)(random);
    ASSERT_OK(store_.ExecuteSQL(Format(
        u"INSERT INTO Spells (objectid, EVENT_ID, ROUTE_ID, FROM_DATE, TO_DATE) "
        u"VALUES (%d, 'e%d', 'R%d', '%s', %s)",
        event + 1, event, route, year(from), open ? String(u"NULL") : u"'" + year(to) + u"'")));
    // The stretches of [from, to] that no row of the route meets.
    int uncoveredFrom = from;
    // The lambda holds uncoveredFrom by reference, so each call starts at the point the sweep has
    // reached.
    const auto add = [&](int end) {
      expected.insert("e" + std::to_string(event) + " " + ToUtf8(year(uncoveredFrom)) + " " +
                      (end == kOpen ? std::string("NULL") : ToUtf8(year(end))));
    };
    // Sweeps through the rows in order of time. For an event from 1989 to 2001 and rows 1990 to
    // 1994 and 1996 to 2010 it adds 1989 to 1990, then 1994 to 1996, and moves on to 2010. That is
    // past the end of the event, so nothing is added after the loop.
    for (const auto& [rowFrom, rowTo] : rows[route]) {
      if (rowTo < uncoveredFrom || rowFrom > to) continue;
      if (rowFrom > uncoveredFrom) add(rowFrom);
      uncoveredFrom = std::max(uncoveredFrom, rowTo);
    }
    if (uncoveredFrom < to) add(to);
  }
  network_.Name = u"Slices";
  events_.LocalTableName = u"Spells";
  VettorEventRuleQueries queries;
  ASSERT_OK(CreateEventRuleQueries(qeltVettorOrphanEvents, &events_, &network_, 0, queries));
  const auto rowsFound = Run(queries.at(Kind::OrphanEvents));
  std::set<std::string> found;
  for (const auto& row : rowsFound) {
    found.insert(ToUtf8(row.at(u"event_eventid")) + " " + ToUtf8(row.at(u"fromdate")) + " " +
                 ToUtf8(row.at(u"todate")));
  }
  // Guards against draws that leave almost nothing to find, with which the comparison would prove
  // little.
  EXPECT_GT(expected.size(), 100u);
  EXPECT_EQ(found.size(), rowsFound.size()) << "each stretch once";
  std::vector<std::string> missing, extra;
  // set_difference needs sorted input, which std::set gives.
  std::ranges::set_difference(expected, found, std::back_inserter(missing));
  std::ranges::set_difference(found, expected, std::back_inserter(extra));
  // GoogleTest evaluates the streamed text only when the expectation fails, so front() is not
  // called on an empty vector.
  EXPECT_TRUE(missing.empty()) << missing.size() << " missing, first " << missing.front();
  EXPECT_TRUE(extra.empty()) << extra.size() << " extra, first " << extra.front();
}

// The same for events that run from a route to a later one of its line: each route between them
// has its own stretches.
TEST_F(EventQueries, FindEveryStretchOfAnEventWithoutARouteOfItsLine) {
  std::mt19937 random(51);
  const auto year = [](int value) { return Format(u"%04d-01-01 00:00:00", value); };
  constexpr int kOpen = 1 << 30;
  std::map<int, std::vector<std::pair<int, int>>> rows;  // by route, in order of their years
  ASSERT_OK(
      store_.ExecuteSQL(u"CREATE TABLE Slices_withMValues (objectid INTEGER PRIMARY KEY, "
                        u"ROUTE_ID TEXT, FROM_DATE TEXT, TO_DATE TEXT, LINE_ID TEXT, "
                        u"LINE_ORDER INTEGER)"));
  constexpr int kLines = 5, kRoutesOfALine = 4;
  // Routes are numbered across the lines, four to a line: route 6 is the third route of L1, with
  // order 3. Each route has at least one row here, because its place in the line is known only
  // from its rows.
  for (int route = 0; route < kLines * kRoutesOfALine; ++route) {
    int at = 1990 + 2 * std::uniform_int_distribution<int>(0, 5)(random);
    const int count = std::uniform_int_distribution<int>(1, 4)(random);
    for (int k = 0; k < count; ++k) {
      const int from = at + 2 * std::uniform_int_distribution<int>(0, 3)(random);
      const bool open = k == count - 1 && random() % 2 == 0;
      const int to = open ? kOpen : from + 2 * std::uniform_int_distribution<int>(1, 4)(random);
      rows[route].emplace_back(from, to);
      ASSERT_OK(store_.ExecuteSQL(Format(
          u"INSERT INTO Slices_withMValues (ROUTE_ID, FROM_DATE, TO_DATE, LINE_ID, LINE_ORDER) "
          u"VALUES ('R%d', '%s', %s, 'L%d', %d)",
          route, year(from), open ? String(u"NULL") : u"'" + year(to) + u"'",
          route / kRoutesOfALine, route % kRoutesOfALine + 1)));
      at = to;
    }
  }
  ASSERT_OK(store_.ExecuteSQL(u"CREATE TABLE Spells AS SELECT * FROM Events WHERE 0"));
  std::set<std::string> expected;
  for (int event = 0; event < 400; ++event) {
    const int line = std::uniform_int_distribution<int>(0, kLines - 1)(random);
    const int first = std::uniform_int_distribution<int>(0, kRoutesOfALine - 1)(random);
    const int last = std::uniform_int_distribution<int>(first, kRoutesOfALine - 1)(random);
    // Sixteen of the 400 events get the to-route R999. With no end on the line, no routes in
    // between can be told, and the whole event is expected as a single stretch.
    const bool lost = event % 25 == 0;  // a to-route that doesn't exist
    const int from = 1987 + 2 * std::uniform_int_distribution<int>(0, 20)(random);
    const bool open = random() % 3 == 0;
    const int to = open ? kOpen : from + 2 * std::uniform_int_distribution<int>(1, 10)(random);
    ASSERT_OK(store_.ExecuteSQL(Format(
        u"INSERT INTO Spells (objectid, EVENT_ID, ROUTE_ID, TO_ROUTE_ID, FROM_DATE, TO_DATE) "
        u"VALUES (%d, 'e%d', 'R%d', 'R%d', '%s', %s)",
        event + 1, event, line * kRoutesOfALine + first, lost ? 999 : line * kRoutesOfALine + last,
        year(from), open ? String(u"NULL") : u"'" + year(to) + u"'")));
    const auto add = [&](int begin, int end) {
      expected.insert("e" + std::to_string(event) + " " + ToUtf8(year(begin)) + " " +
                      (end == kOpen ? std::string("NULL") : ToUtf8(year(end))));
    };
    if (lost) {
      add(from, to);
      continue;
    }
    // Each route from the first to the last is swept on its own, so a date that one route covers
    // can still be missing on the next.
    for (int route = line * kRoutesOfALine + first; route <= line * kRoutesOfALine + last;
         ++route) {
      int uncoveredFrom = from;
      for (const auto& [rowFrom, rowTo] : rows[route]) {
        if (rowTo < uncoveredFrom || rowFrom > to) continue;
        if (rowFrom > uncoveredFrom) add(uncoveredFrom, rowFrom);
        uncoveredFrom = std::max(uncoveredFrom, rowTo);
      }
      if (uncoveredFrom < to) add(uncoveredFrom, to);
    }
  }
  lines_.Name = u"Slices";
  spans_.LocalTableName = u"Spells";
  VettorEventRuleQueries queries;
  ASSERT_OK(CreateEventRuleQueries(qeltVettorOrphanEvents, &spans_, &lines_, 0, queries));
  std::set<std::string> found;
  // The text of a stretch doesn't name its route, and two routes of a line can lack the same
  // dates. Such rows fall together in both sets, so the number of rows is not compared here as it
  // is in the test before.
  for (const auto& row : Run(queries.at(Kind::OrphanEvents))) {
    found.insert(ToUtf8(row.at(u"event_eventid")) + " " + ToUtf8(row.at(u"fromdate")) + " " +
                 ToUtf8(row.at(u"todate")));
  }
  EXPECT_GT(expected.size(), 100u);
  std::vector<std::string> missing, extra;
  std::ranges::set_difference(expected, found, std::back_inserter(missing));
  std::ranges::set_difference(found, expected, std::back_inserter(extra));
  EXPECT_TRUE(missing.empty()) << missing.size() << " missing, first " << missing.front();
  EXPECT_TRUE(extra.empty()) << extra.size() << " extra, first " << extra.front();
}

TEST_F(EventQueries, FillEveryPlaceholderAndQuoteNames) {
  // The map is filled in place: a template already there for a kind is kept and only has its
  // placeholders replaced. The tolerance of -3 becomes 0, and the suffix goes inside the quotes
  // with the name.
  VettorEventRuleQueries queries{{Kind::EventGaps, u"SELECT <tolerance> FROM <routeTableName>"}};
  VettorLrsNetwork odd;
  odd.Name = u"My Routes";
  ASSERT_OK(CreateEventRuleQueries(qeltVettorEventGaps, &events_, &odd, -3, queries));
  EXPECT_EQ(queries.size(), 1u) << "a query that the caller put there stays";
  EXPECT_EQ(queries.at(Kind::EventGaps), u"SELECT 0 FROM \"My Routes_withMValues\"");
  for (const auto type : {qeltVettorOrphanEvents, qeltVettorEventGaps, qeltVettorEventOverlaps,
                          qeltVettorInvalidEventMeasures}) {
    for (const VettorLrsNetwork* network : {&network_, &lines_}) {
      for (const VettorLrsEventTable* table : {&events_, &spans_, &points_}) {
        VettorEventRuleQueries filled;
        ASSERT_OK(CreateEventRuleQueries(type, table, network, 0.25, filled));
        for (const auto& [kind, sql] : filled) {
          // A query may well contain < as an operator, so only together with the end of a field
          // placeholder does it count as one left unfilled.
          EXPECT_FALSE(Contains(sql, u'<') && Contains(sql, u"Field>")) << ToUtf8(sql);
          EXPECT_FALSE(Contains(sql, u"<tolerance>"));
        }
      }
    }
  }
  VettorEventRuleQueries none;
  // A rule type that has no event queries is no error and adds nothing.
  EXPECT_OK(CreateEventRuleQueries(qeltVettorCutbacks, &events_, &network_, 1, none));
  EXPECT_TRUE(none.empty());
  // A null table and a tolerance that is not finite are refused, whereas the negative tolerance
  // above is accepted.
  EXPECT_EQ(CreateEventRuleQueries(qeltVettorEventGaps, nullptr, &network_, 1, none), E_INVALIDARG);
  EXPECT_EQ(CreateEventRuleQueries(qeltVettorEventGaps, &events_, &network_,
                                   std::numeric_limits<double>::quiet_NaN(), none),
            E_INVALIDARG);
  EXPECT_EQ(CreateEventRuleQueries(qeltVettorEventGaps, &events_, &network_,
                                   std::numeric_limits<double>::infinity(), none),
            E_INVALIDARG);
}

/// Each row of a query as the values of some of its columns, joined by blanks.
std::multiset<std::string> Rows(const std::vector<std::map<String, String>>& rows,
                                std::initializer_list<const char16_t*> columns) {
  // A multiset keeps equal rows apart, so a row that a query returns twice makes a comparison
  // fail.
  std::multiset<std::string> found;
  for (const auto& row : rows) {
    std::string text;
    for (const char16_t* column : columns) {
      if (!text.empty()) text += ' ';
      text += ToUtf8(row.at(column));
    }
    found.insert(text);
  }
  return found;
}

// Two routes of one line: RA (measures 0 to 100) has no row from 2004 to 2006, RB (0 to 50) has
// existed since 2000. Each kind of event table holds two events: one from 2002 on, open-ended,
// and one from 1998 to 2003, which begins before its route.
TEST_F(EventQueries, EveryTemplateGivesWhatAHandCountOfATwoRouteLineGives) {
  // The rows have no geometry, so the measures are set by the CASE instead of being read from
  // shapes. With a tolerance of 0.5, RA ends at 100.5 and RB at 50.5, which puts a1 and c1 past
  // the end of RA, b1 past the end of RB, and a2, b2 and c2 before the start of RB.
  for (const char16_t* sql : {
           u"CREATE TABLE Line AS SELECT * FROM Routes WHERE 0",
           u"INSERT INTO Line (objectid, GLOBALID, geometry, ROUTE_ID, FROM_DATE, TO_DATE, "
           u"LINE_ID, LINE_ORDER) VALUES "
           u"(1, 'r1', NULL, 'RA', '2000-01-01 00:00:00', '2004-01-01 00:00:00', 'L1', 1), "
           u"(2, 'r2', NULL, 'RA', '2006-01-01 00:00:00', NULL, 'L1', 1), "
           u"(3, 'r3', NULL, 'RB', '2000-01-01 00:00:00', NULL, 'L1', 2)",
           u"CREATE TABLE Line_withMValues AS SELECT *, 0.0 RouteFromMeasure, "
           u"CASE ROUTE_ID WHEN 'RA' THEN 100.0 ELSE 50.0 END RouteToMeasure FROM Line",
           u"CREATE TABLE Two AS SELECT * FROM Events WHERE 0",
           u"INSERT INTO Two VALUES "
           u"(11, 'g11', NULL, 'a1', 'RA', NULL, '2002-01-01 00:00:00', NULL, 101, 120), "
           u"(12, 'g12', NULL, 'a2', 'RB', NULL, '1998-01-01 00:00:00', '2003-01-01 00:00:00', "
           u"-2, -1)",
           u"CREATE TABLE TwoSpans AS SELECT * FROM Events WHERE 0",
           u"INSERT INTO TwoSpans VALUES "
           u"(21, 'g21', NULL, 'b1', 'RA', 'RB', '2002-01-01 00:00:00', NULL, 60, 70), "
           u"(22, 'g22', NULL, 'b2', 'RB', 'RB', '1998-01-01 00:00:00', '2003-01-01 00:00:00', "
           u"-2, -1)",
           u"CREATE TABLE TwoPoints AS SELECT * FROM Points WHERE 0",
           u"INSERT INTO TwoPoints VALUES "
           u"(31, 'g31', NULL, 'c1', 'RA', '2002-01-01 00:00:00', NULL, 101), "
           u"(32, 'g32', NULL, 'c2', 'RB', '1998-01-01 00:00:00', '2003-01-01 00:00:00', -2)",
       }) {
    ASSERT_OK(store_.ExecuteSQL(sql)) << ToUtf8(sql);
  }
  network_.Name = lines_.Name = u"Line";
  events_.LocalTableName = u"Two";
  spans_.LocalTableName = u"TwoSpans";
  points_.LocalTableName = u"TwoPoints";
  const auto fill = [&](qeltVettorRuleType type, const VettorLrsEventTable& table,
                        const VettorLrsNetwork& network) {
    VettorEventRuleQueries queries;
    EXPECT_OK(CreateEventRuleQueries(type, &table, &network, 0.5, queries));
    return queries;
  };
  using Set = std::multiset<std::string>;
  // Gives each query an entry even if it finds nothing, so the expected maps must name exactly the
  // kinds that exist for the table.
  const auto measures = [&](const VettorLrsEventTable& table, const VettorLrsNetwork& network) {
    std::map<Kind, Set> found;
    for (const auto& [kind, sql] : fill(qeltVettorInvalidEventMeasures, table, network)) {
      found[kind] = Rows(Run(sql), {u"event_eventid", u"route_oid"});
    }
    return found;
  };
  const auto orphans = [&](const VettorLrsEventTable& table, const VettorLrsNetwork& network) {
    const auto queries = fill(qeltVettorOrphanEvents, table, network);
    EXPECT_EQ(queries.size(), 1u);
    return Rows(Run(queries.at(Kind::OrphanEvents)),
                {u"event_eventid", u"route_routeid", u"fromdate", u"todate"});
  };
  // The gap and overlap templates name their columns differently, so the caller passes the names
  // to read.
  const auto pairs = [&](qeltVettorRuleType type, Kind kind, const VettorLrsEventTable& table,
                         const VettorLrsNetwork& network, const char16_t* route,
                         const char16_t* event) {
    const auto queries = fill(type, table, network);
    EXPECT_EQ(queries.size(), 1u);
    return Rows(Run(queries.at(kind)), {route, event});
  };

  // Events of the routes themselves.
  EXPECT_EQ(orphans(events_, network_), (Set{"a1 RA 2004-01-01 00:00:00 2006-01-01 00:00:00",
                                             "a2 RB 1998-01-01 00:00:00 2000-01-01 00:00:00"}));
  // The measures are compared with each row of the route whose dates meet the event's: both rows
  // of RA for a1 (for its to measure, only the open one, as that template's dates say).
  EXPECT_EQ(measures(events_, network_),
            (std::map<Kind, Set>{{Kind::FromMeasureBeforeRouteStart, {"a2 3"}},
                                 {Kind::FromMeasureAfterRouteEnd, {"a1 1", "a1 2"}},
                                 {Kind::ToMeasureBeforeRouteStart, {"a2 3"}},
                                 {Kind::ToMeasureAfterRouteEnd, {"a1 2"}}}));
  // Event a1 appears twice because RA has two rows that its dates meet. The numbers are object ids
  // of route rows, not of routes.
  EXPECT_EQ(pairs(qeltVettorEventGaps, Kind::EventGaps, events_, network_, u"routeOid", u"eventId"),
            (Set{"1 a1", "2 a1", "3 a2"}));
  EXPECT_EQ(pairs(qeltVettorEventOverlaps, Kind::EventOverlaps, events_, network_, u"route_oid",
                  u"event_eventid"),
            (Set{"1 a1", "2 a1", "3 a2"}));

  // Events from a route to a route of the line: b1 from RA to RB, b2 on RB alone.
  EXPECT_EQ(orphans(spans_, lines_), (Set{"b1 RA 2004-01-01 00:00:00 2006-01-01 00:00:00",
                                          "b2 RB 1998-01-01 00:00:00 2000-01-01 00:00:00"}));
  // The from measure is compared with the from route's start and the to route's end, and so is
  // the to measure.
  EXPECT_EQ(measures(spans_, lines_),
            (std::map<Kind, Set>{{Kind::FromMeasureBeforeRouteStart, {"b2 3"}},
                                 {Kind::FromMeasureAfterRouteEnd, {"b1 3"}},
                                 {Kind::ToMeasureBeforeRouteStart, {"b2 3"}},
                                 {Kind::ToMeasureAfterRouteEnd, {"b1 3"}}}));
  // The gap rows keep the routes between the event's from and to routes; the overlap rows pair
  // the event with every route of its line.
  EXPECT_EQ(
      pairs(qeltVettorEventGaps, Kind::EventGapsOnLines, spans_, lines_, u"routeOid", u"eventId"),
      (Set{"1 b1", "2 b1", "3 b1", "3 b2"}));
  // Neither the from and to routes nor the dates narrow these rows: b2 lies on RB and ended in
  // 2003, yet it is paired with row 2 of RA, which begins in 2006.
  EXPECT_EQ(pairs(qeltVettorEventOverlaps, Kind::EventOverlapsOnLines, spans_, lines_, u"route_oid",
                  u"event_eventid"),
            (Set{"1 b1", "2 b1", "3 b1", "1 b2", "2 b2", "3 b2"}));

  // Once RA's second row has closed, a1, which now begins before RA, lacks a route before RA's
  // first row, between its rows and after its last.
  ASSERT_OK(store_.ExecuteSQL(
      u"UPDATE Line_withMValues SET TO_DATE = '2008-01-01 00:00:00' WHERE objectid = 2"));
  ASSERT_OK(
      store_.ExecuteSQL(u"UPDATE Two SET FROM_DATE = '1999-01-01 00:00:00' WHERE EVENT_ID = 'a1'"));
  // RA now has rows for 2000 to 2004 and 2006 to 2008. The open event from 1999 on lacks it three
  // times, and the last stretch has no end, so its todate is NULL. Nothing changes for a2, which
  // is on RB.
  EXPECT_EQ(orphans(events_, network_),
            (Set{"a1 RA 1999-01-01 00:00:00 2000-01-01 00:00:00",
                 "a1 RA 2004-01-01 00:00:00 2006-01-01 00:00:00", "a1 RA 2008-01-01 00:00:00 NULL",
                 "a2 RB 1998-01-01 00:00:00 2000-01-01 00:00:00"}));
  ASSERT_OK(
      store_.ExecuteSQL(u"UPDATE Two SET FROM_DATE = '2009-01-01 00:00:00' WHERE "
                        u"EVENT_ID = 'a1'"));
  EXPECT_EQ(orphans(events_, network_), (Set{"a1 RA 2009-01-01 00:00:00 NULL",
                                             "a2 RB 1998-01-01 00:00:00 2000-01-01 00:00:00"}))
      << "an open event that begins after its route has ended lacks it for all its dates";

  // Point events, on either kind of network.
  for (const VettorLrsNetwork* network : {&network_, &lines_}) {
    // A point lies on one route, so the line fields make no difference. At 101, c1 is past the
    // 100.5 allowed on RA and is reported for both of its rows, and c2 at -2 is before the start
    // of RB.
    EXPECT_EQ(measures(points_, *network),
              (std::map<Kind, Set>{{Kind::FromMeasureBeforeRouteStart, {"c2 3"}},
                                   {Kind::FromMeasureAfterRouteEnd, {"c1 1", "c1 2"}}}));
  }
}

}  // namespace
}  // namespace morvath
