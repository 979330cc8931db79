// The check of event gaps: the stretches of each route that no event covers, period by period,
// over a staged workspace of dated, measured routes and over hand-made rows of its query.

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <set>
#include <tuple>

#include "morvath/linearref/eventchecks/event_check_helpers.h"
#include "morvath/linearref/eventchecks/event_gaps_check.h"
#include "support/lrs_events.h"

namespace morvath {
namespace {

/// Routes with rules of event gaps compared with the pavement.
class EventGaps : public LrsEventWorkspace {
 protected:
  explicit EventGaps(bool lines = false, bool wideIds = false)
      : LrsEventWorkspace(lines, wideIds) {}

  int32_t Rule(TextView tolerance = u"0", TextView filter = u"", TextView toRoute = u"") {
    std::vector<NamedValue> parameters = {
        {u"routeid", Variant(u"RouteId")},          {u"routetfromdate", Variant(u"FromDate")},
        {u"routetodate", Variant(u"ToDate")},       {u"featurestocompare", Variant(u"Pavement")},
        {u"eventfromrouteid", Variant(u"RouteId")}, {u"eventtorouteid", Variant(toRoute)},
        {u"eventfrommeasure", Variant(u"FromM")},   {u"eventtomeasure", Variant(u"ToM")},
        {u"eventfromdate", Variant(u"FromDate")},   {u"eventtodate", Variant(u"ToDate")},
        {u"tolerance", Variant(tolerance)}};
    if (!filter.empty()) parameters.emplace_back(u"eventfilter", Variant(filter));
    return AddEventRule(routes_, qeltVettorEventGaps, parameters);
  }

  /// A rule as `Rule` makes it, with the one parameter set to the name.
  int32_t RuleNaming(TextView key, TextView name) {
    std::vector<NamedValue> parameters = {
        {u"routeid", Variant(u"RouteId")},          {u"routetfromdate", Variant(u"FromDate")},
        {u"routetodate", Variant(u"ToDate")},       {u"featurestocompare", Variant(u"Pavement")},
        {u"eventfromrouteid", Variant(u"RouteId")}, {u"eventfrommeasure", Variant(u"FromM")},
        {u"eventtomeasure", Variant(u"ToM")},       {u"eventfromdate", Variant(u"FromDate")},
        {u"eventtodate", Variant(u"ToDate")}};
    for (auto& [parameter, value] : parameters) {
      if (parameter == key) value = Variant(name);
    }
    return AddEventRule(routes_, qeltVettorEventGaps, parameters);
  }

  VettorFindEventGapsCheck& Check() { return dynamic_cast<VettorFindEventGapsCheck&>(*check_); }
};

/// A measured line through the points (x, 0) with the measures x.
IGeometryPtr MeasuredPath(std::vector<double> xs) {
  Frondel::Polyline line;
  line.set_description({.has_m = true});
  for (size_t i = 0; i < xs.size(); ++i) {
    const Frondel::Vertex vertex{{xs[i], 0}, Frondel::kNaN, xs[i]};
    if (i == 0) {
      line.start_path(vertex);
    } else {
      line.line_to(vertex);
    }
  }
  IGeometryPtr geometry;
  EXPECT_OK(WrapKernel(qeltGeometryPolyline, line, nullptr, &geometry));
  return geometry;
}

/// A date as the messages show it.
String Shown(DATE date) {
  BString text;
  DateToLocaleText(date, 0, 0, &text);
  return String(text.View());
}

TEST_F(EventGaps, ReportTheHoleInTheEventsWithItsMessageAndTheRouteCutAtItsMeasures) {
  const int32_t rule = Rule(u"0.5");
  const int64_t holed = Route(u"R1", 0, 100, Year(2000), 0, MeasuredPath({0, 50, 100}));
  const int64_t covered = Route(u"R2", 0, 50, Year(2000), 0);
  const int64_t late = Route(u"R3", 0, 100, Year(2000), Year(2010));
  Event(u"R1", 0, 30, Year(2000), 0);
  Event(u"R1", 60, 100.2, Year(2000), 0);  // within the tolerance of the route's end
  Event(u"R2", 0, 50, Year(1995), 0);
  Event(u"R3", 0, 100, Year(2005), 0);
  ASSERT_OK(Run(qeltVettorEventGaps, u"Routes"));

  std::map<int64_t, const VettorErrorEntry*> failed;
  for (const auto& [globalId, entry] : errors_.at(u"Routes")) failed[entry.objectId] = &entry;
  ASSERT_EQ(failed.size(), 2u);
  const VettorCheckError& hole = failed.at(holed)->errors.at(0);
  EXPECT_EQ(hole.message,
            Format(u"Event gap (Pavement) on Routes (ObjectID - %d) between measures 30.000000 "
                   u"and 60.000000 during time period %s to present time.",
                   holed, Shown(Year(2000))));
  EXPECT_EQ(hole.ruleId, rule);
  EXPECT_EQ(PathsOf(hole.geometry.Get()), (std::vector<Points>{{{30, 0}, {50, 0}, {60, 0}}}))
      << "one path across the vertex at 50";
  const VettorCheckError& early = failed.at(late)->errors.at(0);
  EXPECT_NE(early.message.find(u"between measures 0.000000 and 100.000000"), String::npos);
  EXPECT_EQ(PathsOf(early.geometry.Get()), (std::vector<Points>{{{0, 0}, {100, 0}}}));
  std::set<int64_t> passes;
  for (const auto& [globalId, entry] : passed_.at(u"Routes")) {
    if (entry.ruleIds.contains(rule)) passes.insert(entry.objectId);
  }
  EXPECT_EQ(passes, std::set<int64_t>{covered});
}

/// Object id -> the stretches of the gaps filed for it.
std::map<int64_t, std::vector<std::string>> GapsFiled(const VettorErrorResults& errors) {
  std::map<int64_t, std::vector<std::string>> found;
  if (!errors.contains(u"Routes")) return found;
  for (const auto& [globalId, entry] : errors.at(u"Routes")) {
    for (const auto& error : entry.errors) {
      const String& text = error.message;
      const size_t from = text.find(u"between measures");
      found[entry.objectId].push_back(ToUtf8(text.substr(from, text.find(u" during") - from)));
    }
  }
  return found;
}

std::set<int64_t> PassedFor(const VettorPassedResults& passed, int32_t rule) {
  std::set<int64_t> found;
  if (!passed.contains(u"Routes")) return found;
  for (const auto& [globalId, entry] : passed.at(u"Routes")) {
    if (entry.ruleIds.contains(rule)) found.insert(entry.objectId);
  }
  return found;
}

class WideIdGaps : public EventGaps {
 protected:
  WideIdGaps() : EventGaps(false, true) {}
};

TEST_F(WideIdGaps, CheckAndReportRoutesUnderObjectIdsBeyond32Bits) {
  const int32_t rule = Rule();
  const int64_t holed = Route(u"R1", 0, 100, 0, 0);
  const int64_t covered = Route(u"R2", 0, 50, 0, 0);
  Event(u"R1", 0, 30, 0, 0);
  Event(u"R2", 0, 50, 0, 0);
  const int64_t wideHoled = (int64_t{1} << 35) + 1, wideCovered = int64_t{1} << 31;
  Renumber(u"Routes", holed, wideHoled);
  Renumber(u"Routes", covered, wideCovered);
  ASSERT_OK(Run(qeltVettorEventGaps, u"Routes"));
  EXPECT_EQ(GapsFiled(errors_), (std::map<int64_t, std::vector<std::string>>{
                                    {wideHoled, {"between measures 30.000000 and 100.000000"}}}));
  const VettorErrorEntry& entry = errors_.at(u"Routes").begin()->second;
  EXPECT_NE(entry.errors.at(0).message.find(Format(u"(ObjectID - %lld)", wideHoled)), String::npos);
  EXPECT_EQ(PassedFor(passed_, rule), std::set<int64_t>{wideCovered});
}

class LineGaps : public EventGaps {
 protected:
  LineGaps() : EventGaps(true) {}

  /// The event E1 since 2000, from the middle of R1 to the middle of R3.
  void EventFromR1ToR3() {
    InsertRow(ITablePtr(events_), {{u"EventId", Variant(u"E1")},
                                   {u"RouteId", Variant(u"R1")},
                                   {u"ToRouteId", Variant(u"R3")},
                                   {u"FromM", Variant(50.0)},
                                   {u"ToM", Variant(50.0)},
                                   {u"FromDate", Variant::Date(Year(2000))},
                                   {u"Shape", Variant(MeasuredLine(0, 100))}});
  }

  /// Object id -> its first message from "between" on: the stretches and periods of its gaps.
  std::map<int64_t, std::string> DatedGapsFiled() const {
    std::map<int64_t, std::string> found;
    for (const auto& [globalId, entry] : errors_.at(u"Routes")) {
      const String& text = entry.errors.at(0).message;
      found[entry.objectId] = ToUtf8(text.substr(text.find(u"between")));
    }
    return found;
  }

  /// A gap from `low` to `high` during the period from `from` to `to`, 0 for the present time, as
  /// the messages tell it.
  static std::string Gap(int32_t low, int32_t high, DATE from, DATE to) {
    return ToUtf8(Format(u"between measures %d.000000 and %d.000000 during time period %s to %s",
                         low, high, Shown(from), to == 0 ? String(u"present time") : Shown(to)));
  }
};

// An event from one route of a line to another covers the rest of the first route, the routes
// between and the start of the last, and nothing else of them.
TEST_F(LineGaps, PlaceEachEventOnTheRoutesOfItsLineBeforeFindingTheirGaps) {
  const int32_t rule = Rule(u"0", u"", u"ToRouteId");
  const int64_t r1 = LineRoute(u"R1", 0, 100, u"L", 1);
  const int64_t r2 = LineRoute(u"R2", 0, 100, u"L", 2);
  const int64_t r3 = LineRoute(u"R3", 0, 100, u"L", 3);
  const int64_t r4 = LineRoute(u"R4", 0, 100, u"L", 4);
  LineEvent(u"R1", 0, u"R1", 10);
  LineEvent(u"R1", 30, u"R2", 20);  // R1 from 30 on, R2 up to 20
  LineEvent(u"R4", 60, u"R2", 50);  // against the line's order: R2 from 50, R3 whole, R4 to 60
  ASSERT_OK(Run(qeltVettorEventGaps, u"Routes"));
  EXPECT_EQ(GapsFiled(errors_), (std::map<int64_t, std::vector<std::string>>{
                                    {r1, {"between measures 10.000000 and 30.000000"}},
                                    {r2, {"between measures 20.000000 and 50.000000"}},
                                    {r4, {"between measures 60.000000 and 100.000000"}}}));
  EXPECT_EQ(PassedFor(passed_, rule), std::set<int64_t>{r3});
}

// R3 moves from the end of the line to its front in 2005: from then on the event from R1 to R3
// runs against the line's order, covers the start of R1 and the end of R3, and nothing of R2.
TEST_F(LineGaps, LayAnEventAsItsRoutesLieOnTheLineAtEachTime) {
  Rule(u"0", u"", u"ToRouteId");
  const int64_t r1 = LineRoute(u"R1", 0, 100, u"L", 1, Year(2000), 0);
  const int64_t r2 = LineRoute(u"R2", 0, 100, u"L", 2, Year(2000), 0);
  const int64_t lastUntil2005 = LineRoute(u"R3", 0, 100, u"L", 3, Year(2000), Year(2005));
  const int64_t firstFrom2005 = LineRoute(u"R3", 0, 100, u"L", 0, Year(2005), 0);
  EventFromR1ToR3();
  ASSERT_OK(Run(qeltVettorEventGaps, u"Routes"));
  EXPECT_EQ(DatedGapsFiled(),
            (std::map<int64_t, std::string>{
                {r1, Gap(0, 50, Year(2000), Year(2005)) + ", " + Gap(50, 100, Year(2005), 0) + "."},
                {r2, Gap(0, 100, Year(2005), 0) + "."},
                {lastUntil2005, Gap(50, 100, Year(2000), Year(2005)) + "."},
                {firstFrom2005, Gap(0, 50, Year(2005), 0) + "."}}));
}

// R1 leaves the line for another in 2005: the event from R1 to R3 then lies on no line, and the
// rows of both lines are checked.
TEST_F(LineGaps, CheckTheRowsOfEveryLineThatAnEventsRoutesLieOn) {
  Rule(u"0", u"", u"ToRouteId");
  const int64_t onL = LineRoute(u"R1", 0, 100, u"L", 1, Year(2000), Year(2005));
  const int64_t onM = LineRoute(u"R1", 0, 100, u"M", 1, Year(2005), 0);
  const int64_t r2 = LineRoute(u"R2", 0, 100, u"L", 2, Year(2000), 0);
  const int64_t r3 = LineRoute(u"R3", 0, 100, u"L", 3, Year(2000), 0);
  EventFromR1ToR3();
  ASSERT_OK(Run(qeltVettorEventGaps, u"Routes"));
  EXPECT_EQ(DatedGapsFiled(),
            (std::map<int64_t, std::string>{{onL, Gap(0, 50, Year(2000), Year(2005)) + "."},
                                            {onM, Gap(0, 100, Year(2005), 0) + "."},
                                            {r2, Gap(0, 100, Year(2005), 0) + "."},
                                            {r3, Gap(50, 100, Year(2000), Year(2005)) + ", " +
                                                     Gap(0, 100, Year(2005), 0) + "."}}));
}

// An event of a line's table that names no to-route lies on its from-route alone.
TEST_F(LineGaps, LayAnEventWithoutAToRouteOnItsOwnRoute) {
  Rule(u"0", u"", u"ToRouteId");
  const int64_t r1 = LineRoute(u"R1", 0, 100, u"L", 1);
  LineRoute(u"R2", 0, 100, u"L", 2);
  LineEvent(u"R1", 0, u"", 40);
  LineEvent(u"R2", 0, u"R2", 100);
  ASSERT_OK(Run(qeltVettorEventGaps, u"Routes"));
  EXPECT_EQ(GapsFiled(errors_), (std::map<int64_t, std::vector<std::string>>{
                                    {r1, {"between measures 40.000000 and 100.000000"}}}));
}

// The gaps of one route in its periods, one after the other in one text; the shape is the route
// where any of them lies.
TEST_F(EventGaps, ListEveryGapOfARouteInOneMessage) {
  Rule();
  const int64_t route = Route(u"R1", 0, 100, Year(2000), 0);
  Event(u"R1", 0, 30, Year(2000), 0);
  Event(u"R1", 60, 100, Year(2000), Year(2005));
  ASSERT_OK(Run(qeltVettorEventGaps, u"Routes"));
  const VettorErrorEntry& entry = errors_.at(u"Routes").begin()->second;
  EXPECT_EQ(entry.objectId, route);
  ASSERT_EQ(entry.errors.size(), 1u);
  const auto shown = [](DATE date) {
    BString text;
    DateToLocaleText(date, 0, 0, &text);
    return String(text.View());
  };
  EXPECT_EQ(entry.errors[0].message,
            Format(u"Event gap (Pavement) on Routes (ObjectID - %d) between measures 30.000000 and "
                   u"60.000000 during time period %s to %s, between measures 30.000000 and "
                   u"100.000000 during time period %s to present time.",
                   route, shown(Year(2000)), shown(Year(2005)), shown(Year(2005))));
  EXPECT_EQ(PathsOf(entry.errors[0].geometry.Get()), (std::vector<Points>{{{30, 0}, {100, 0}}}));
}

// The definitions are read after staging; when they can't be, the check says so for each route
// dataset and fails with the reader's code, and the other checks' results stay.
TEST_F(EventGaps, FailWithTheCodeOfDefinitionsThatCantBeLoaded) {
  Rule();
  Route(u"R1", 0, 100, 0, 0);
  const auto datasets = CreateObject<IArray>(kArrayClass);
  datasets->Add(routes_);
  datasets->Add(events_);
  ASSERT_OK(manager_.Initialize(datasets, nullptr, MakeEnvelope({-1e7, -1e7, 1e7, 1e7})));
  workspace_.PlainSql("UPDATE Lrs_Metadata SET Metadata = X'3C4C72733E3C3C'");
  check_ = VettorCheckFactory::MakeCheck(qeltVettorEventGaps, &manager_, nullptr);
  ASSERT_TRUE(check_->AddRule(u"Routes", rules_[0].Get()));
  errors_[u"Elsewhere"][GUID{}].objectId = 7;
  const LoggedMessages log;
  const HRESULT result = check_->Execute(errors_, composites_, passed_);
  EXPECT_TRUE(FAILED(result));
  EXPECT_TRUE(
      log.Has(Format(u"Find Event Gaps Checks: the linear-referencing systems of Routes "
                     u"could not be loaded (0x%08X)",
                     static_cast<uint32_t>(result))));
  EXPECT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(passed_.empty());
}

// The rule's field names go into the query's text: each must name a column of its staged table,
// whatever its case, and is then written as the table spells it.
TEST_F(EventGaps, TakeFieldNamesInAnyCaseOfTheirColumns) {
  const int32_t rule = RuleNaming(u"eventfrommeasure", u"fromm");
  RuleNaming(u"routeid", u"ROUTEID");
  const int64_t route = Route(u"R1", 0, 100, 0, 0);
  Event(u"R1", 0, 40, 0, 0);
  ASSERT_OK(Run(qeltVettorEventGaps, u"Routes"));
  const VettorErrorEntry& entry = errors_.at(u"Routes").begin()->second;
  EXPECT_EQ(entry.objectId, route);
  ASSERT_EQ(entry.errors.size(), 2u);
  EXPECT_EQ(entry.errors[0].ruleId, rule);
  for (const auto& error : entry.errors) {
    EXPECT_NE(error.message.find(u"between measures 40.000000 and 100.000000"), String::npos);
  }
}

TEST_F(EventGaps, RefuseAnEventFieldNameThatIsNoColumn) {
  RuleNaming(u"eventfrommeasure", u"FromM + 0");
  Route(u"R1", 0, 100, 0, 0);
  EXPECT_EQ(Run(qeltVettorEventGaps, u"Routes"), E_INVALIDARG);
  EXPECT_TRUE(errors_.empty() && passed_.empty());
}

TEST_F(EventGaps, RefuseARouteFieldNameThatIsNoColumn) {
  RuleNaming(u"routetodate", u"ToDate IS NULL OR ToDate");
  Route(u"R1", 0, 100, 0, 0);
  EXPECT_EQ(Run(qeltVettorEventGaps, u"Routes"), E_INVALIDARG);
  EXPECT_TRUE(errors_.empty() && passed_.empty());
}

// A rule that names no event class can't stage its events, and the run ends before any rule of
// its route dataset.
TEST_F(EventGaps, FailARuleThatNamesNoEventClass) {
  AddEventRule(routes_, qeltVettorEventGaps,
               {{u"routeid", Variant(u"RouteId")}, {u"eventfrommeasure", Variant(u"FromM")}});
  Rule();
  Route(u"R1", 0, 100, 0, 0);
  EXPECT_EQ(Run(qeltVettorEventGaps, u"Routes"), E_INVALIDARG);
  EXPECT_TRUE(errors_.empty() && passed_.empty());
}

TEST_F(EventGaps, SayBothLinesWithoutRules) {
  const LoggedMessages log;
  EXPECT_OK(Run(qeltVettorEventGaps, u"Routes"));
  EXPECT_TRUE(log.Has(u"Started executing Find Event Gaps Checks"));
  EXPECT_TRUE(log.Has(u"Find Event Gaps Checks Executed"));
}

// The rule as the check is given it: a class would write a decimal comma as a point when the rule
// is added.
TEST(EventGapRules, LeaveOutARuleWhoseToleranceIsNoNumber) {
  VettorFindEventGapsCheck check;
  const auto rule = [](TextView tolerance) {
    return MakeQualityRule(u"Gaps", {{u"VettorRuleType", Variant(u"33")},
                                     {u"tolerance", Variant(tolerance)},
                                     {u"routefromdate", Variant(u"Plain")},
                                     {u"routetfromdate", Variant(u"FromDate")}});
  };
  for (const char16_t* tolerance : {u"1,5", u"1.5m", u"1e", u"1e+", u"nan", u"inf"}) {
    EXPECT_FALSE(check.AddRule(u"Routes", rule(tolerance).Get())) << ToUtf8(tolerance);
  }
  for (const char16_t* tolerance : {u"1.5", u"-2", u"1e-3", u"2.5E+1"}) {
    EXPECT_TRUE(check.AddRule(u"Routes", rule(tolerance).Get())) << ToUtf8(tolerance);
  }
  const auto& kept = check.RuleList().at(u"Routes");
  ASSERT_EQ(kept.size(), 4u);
  EXPECT_EQ(kept[0].tolerance, 1.5);
  EXPECT_EQ(kept[3].tolerance, 25);
  EXPECT_EQ(kept[0].routeFromDateField, u"FromDate") << "read under its own key first";
  EXPECT_FALSE(check.AddRule(u"", rule(u"1").Get()));
  EXPECT_FALSE(check.AddRule(u"Routes", nullptr));
}

/// Rows of the gap query, made by hand: (route object id, route id, route from, route to, route
/// from measure, route to measure, event id, event from, event to, event from m, event to m).
class GapRows : public EventGaps {
 protected:
  GapRows() {
    Route(u"R", 0, 1, 0, 0);
    EXPECT_OK(LrsEventWorkspace::Run(qeltVettorEventGaps, u"Routes"));
    check_ = VettorCheckFactory::MakeCheck(qeltVettorEventGaps, &manager_, nullptr);
  }

  using Gap = std::tuple<int64_t, double, double, double, double>;

  std::vector<Gap> Gaps(const String& rows, double tolerance,
                        const std::unordered_set<int64_t>& validated = {1, 2}) {
    std::unordered_set<int64_t> seen;
    VettorEventGaps gaps;
    EXPECT_OK(Check().FindGaps(u"SELECT * FROM (" + rows + u")", validated, seen, gaps, tolerance));
    std::vector<Gap> found;
    for (const int64_t id : {1, 2}) {
      if (!gaps.contains(id)) continue;
      for (const auto& g : gaps.at(id)) {
        found.emplace_back(g.routeObjectId, g.low, g.high, g.fromDate, g.toDate);
      }
    }
    seen_ = seen;
    return found;
  }

  static String Row(int64_t id, const char* from, const char* to, double m0, double m1,
                    const char* event = "NULL", const char* eventFrom = "NULL",
                    const char* eventTo = "NULL", double e0 = 0, double e1 = 0) {
    return Format(u"SELECT %d, 'R', %s, %s, %f, %f, %s, %s, %s, %f, %f", id, FromUtf8(from),
                  FromUtf8(to), m0, m1, FromUtf8(event), FromUtf8(eventFrom), FromUtf8(eventTo), e0,
                  e1);
  }

  std::unordered_set<int64_t> seen_;
};

TEST_F(GapRows, FollowEachUncoveredStretchThroughTime) {
  const DATE d2000 = Year(2000), d2005 = Year(2005);
  const char* y2000 = "'2000-01-01 00:00:00'";
  const char* y2005 = "'2005-01-01 00:00:00'";
  const struct {
    String rows;
    double tolerance;
    std::vector<Gap> gaps;
  } cases[] = {
      {Row(1, y2000, y2005, 0, 100), 0, {{1, 0, 100, d2000, d2005}}},
      {Row(1, "NULL", "NULL", 0, 100, "'e'", y2000, "NULL", 0, 100), 0, {{1, 0, 100, 0, d2000}}},
      {Row(1, "NULL", "NULL", 0, 100, "'e'", "NULL", "NULL", 0, 50) + u" UNION ALL " +
           Row(1, "NULL", "NULL", 0, 100, "'f'", "NULL", "NULL", 50.5, 100),
       1,
       {}},
      {Row(1, "NULL", "NULL", 0, 100, "'e'", "NULL", "NULL", 0, 50) + u" UNION ALL " +
           Row(1, "NULL", "NULL", 0, 100, "'f'", "NULL", "NULL", 50.5, 100),
       0.25,
       {{1, 50, 50.5, 0, 0}}},
      {Row(1, "NULL", "NULL", 0, 100, "'e'", "NULL", "NULL", 50, 50),
       1,
       {{1, 0, 50, 0, 0}, {1, 50, 100, 0, 0}}},
      {Row(1, "NULL", "NULL", 0, 10) + u" UNION ALL " + Row(1, "NULL", "NULL", 10, 20),
       0,
       {{1, 0, 20, 0, 0}}},
      {Row(1, "NULL", "NULL", 100, 0, "'e'", "NULL", "NULL", 0, 40), 0, {{1, 40, 100, 0, 0}}},
      {Row(1, "NULL", "NULL", 0, 100, "NULL", "NULL", "NULL", 0, 100), 0, {{1, 0, 100, 0, 0}}},
      {Row(1, y2000, "NULL", 0, 100, "'e'", y2005, "NULL", 0, 60) + u" UNION ALL " +
           Row(3, "NULL", "NULL", 0, 5),
       0,
       {{1, 0, 100, d2000, d2005}, {1, 60, 100, d2005, 0}}},
  };
  for (const auto& [rows, tolerance, gaps] : cases) {
    EXPECT_EQ(Gaps(rows, tolerance), gaps) << ToUtf8(rows);
  }
  EXPECT_FALSE(seen_.contains(3)) << "a route that the rule doesn't validate is not seen";
}

TEST_F(GapRows, FailOnTooFewColumnsAndOnAFailingStepRatherThanEndTheRows) {
  std::unordered_set<int64_t> seen;
  VettorEventGaps gaps;
  EXPECT_EQ(Check().FindGaps(u"SELECT 1, 'R', NULL, NULL, 0", {1}, seen, gaps, 0), E_INVALIDARG);
  EXPECT_TRUE(gaps.empty());
  // The second row's value overflows as it is stepped to: the first row's route must not be
  // reported as a gap that the rows after it might have covered.
  const String failing =
      u"SELECT id, 'R', NULL, NULL, 0.0, 10.0, CASE WHEN id = 1 THEN NULL ELSE "
      u"abs(-9223372036854775807 - 1) END, NULL, NULL, 0.0, 10.0 FROM (SELECT 1 id UNION ALL "
      u"SELECT 2) ORDER BY id";
  EXPECT_TRUE(FAILED(Check().FindGaps(failing, {1, 2}, seen, gaps, 0)));
  EXPECT_TRUE(gaps.empty());
}

TEST(SegmentGapParameters, CutAReversedSegmentFromItsEnd) {
  const Frondel::Segment down(Frondel::Vertex{{0, 0}, Frondel::kNaN, 100},
                              Frondel::Vertex{{10, 0}, Frondel::kNaN, 0});
  EXPECT_EQ(GetSegmentGapParameters(down, {{0, 25}}),
            (std::vector<std::pair<double, double>>{{0.75, 1}}));
  const Frondel::Segment up(Frondel::Vertex{{0, 0}, Frondel::kNaN, 0},
                            Frondel::Vertex{{10, 0}, Frondel::kNaN, 100});
  EXPECT_EQ(GetSegmentGapParameters(up, {{-5, 10}, {40, 50}, {90, 200}}),
            (std::vector<std::pair<double, double>>{{0, 0.1}, {0.4, 0.5}, {0.9, 1}}));
  EXPECT_EQ(GetSegmentGapParameters(up, {{-5, 200}}),
            (std::vector<std::pair<double, double>>{{0, 1}}));
}

}  // namespace
}  // namespace morvath
