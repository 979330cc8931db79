// The rules on events against their routes, run over a workspace of dated, measured routes with
// planted faults: each planted fault is found, with its message and its shape, and every other
// (event, rule) pair passes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>

#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/linearref/eventchecks/event_check_helpers.h"
#include "morvath/linearref/eventchecks/invalid_event_checks.h"
#include "morvath/linearref/queries/string_utils.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/datetime_helper.h"
#include "morvath/quality/engine/check_factory.h"
#include "support/lrs_events.h"
#include "support/quality_engine.h"

namespace morvath {
namespace {

using VettorLocationReferencing::EventOverlap;
using VettorLocationReferencing::FindOverlapPieces;
using VettorLocationReferencing::RouteEvent;
using VettorLocationReferencing::RouteEventGroup;
using VettorLocationReferencing::RouteSpan;

// Builds the same "rule id|error number|message" text as Errors(), so expected and filed errors
// compare as plain strings.
std::string Row(int32_t rule, int32_t number, const String& message) {
  return ToUtf8(Format(u"%d|%d|%s", rule, number, message));
}

class InvalidEvents : public LrsEventWorkspace {
 protected:
  explicit InvalidEvents(bool wideIds = false) : LrsEventWorkspace(false, wideIds) {
    // R1 is missing from 2005 to 2007; R2 runs from 1990 on.
    Route(u"R1", 0, 100, Year(2000), Year(2005));
    // The two versions of R1 take the first two object ids and R2 the third, which is why the
    // tests below name R2 by the id 3.
    Route(u"R1", 0, 100, Year(2007), 0);
    Route(u"R2", 0, 50, Year(1990), 0);
  }

  /// A rule of the type on the events, compared with the routes.
  int32_t Rule(int32_t type, TextView tolerance = u"0") {
    // The returned rule id is the one that errors and passes carry, so the tests use it to tell
    // the rules apart. The tolerance goes in as text, which lets a test hand over one that is no
    // number.
    return AddEventRule(events_, type,
                        {{u"featurestocompare", Variant(u"Routes")},
                         {u"eventfromrouteid", Variant(u"RouteId")},
                         {u"eventtorouteid", Variant(u"")},
                         {u"eventfrommeasure", Variant(u"FromM")},
                         {u"eventtomeasure", Variant(u"ToM")},
                         {u"eventfromdate", Variant(u"FromDate")},
                         {u"eventtodate", Variant(u"ToDate")},
                         {u"routeid", Variant(u"RouteId")},
                         {u"routefromdate", Variant(u"FromDate")},
                         {u"routetodate", Variant(u"ToDate")},
                         {u"tolerance", Variant(tolerance)}});
  }

  HRESULT Run() {
    // The check is asked for by the orphan type alone, yet one run evaluates the rules of all
    // three types. This method hides the base's Run, hence the qualified call.
    const HRESULT result = LrsEventWorkspace::Run(qeltVettorOrphanEvents, u"Pavement");
    // The cast fails if the factory built some other check for the type. EXPECT is used because a
    // fatal ASSERT returns without a value and would not compile in a function that returns one.
    EXPECT_TRUE(dynamic_cast<VettorInvalidEventChecks*>(check_.get()));
    return result;
  }

  /// The three rules, and an event for each of their faults and two sound ones.
  struct Planted {
    // The ids of the rules, as errors and passes carry them.
    int32_t orphans, overlaps, measures;
    // The object ids of the events, in the order in which Plant inserts them.
    int64_t acrossTheGap, nowhere, beyond, under, sound, withinTolerance;
  };
  Planted Plant() {
    Planted p;
    p.orphans = Rule(qeltVettorOrphanEvents);
    p.overlaps = Rule(qeltVettorEventOverlaps);
    // The other two rules keep a tolerance of 0; the half unit here is what lets the last event
    // pass.
    p.measures = Rule(qeltVettorInvalidEventMeasures, u"0.5");
    p.acrossTheGap = Event(u"R1", 10, 20, Year(2001), 0);  // R1 is missing from 2005 to 2007
    // R9 does not exist, so this event lacks a route for its whole period, 2001 to 2003.
    p.nowhere = Event(u"R9", 1, 2, Year(2001), Year(2003));
    p.beyond = Event(u"R2", 40, 60, Year(2000), 0);  // beyond R2's end at 50
    p.under = Event(u"R2", 30, 45, Year(2000), 0);   // overlaps the one before
    // Ends at 10, clear of the stretches from 30 to 45 and from 40 to 60, so it overlaps neither
    // of the two events before it.
    p.sound = Event(u"R2", 0, 10, Year(2000), 0);
    // Ends 0.4 beyond R2's end at 50, inside the tolerance of 0.5. Its measures cross those of the
    // events above, but it ends in 1999 and they begin in 2000, so they share no time and no
    // overlap arises.
    p.withinTolerance = Event(u"R2", 10.2, 50.4, Year(1995), Year(1999));
    return p;
  }

  /// object id -> "rule id|error number|message" of every error filed.
  std::multimap<int64_t, std::string> Errors() const {
    // A multimap, because one event can fail several rules or one rule in several periods.
    std::multimap<int64_t, std::string> found;
    const auto dataset = errors_.find(u"Pavement");
    // A dataset without errors may have no entry at all; the empty result lets tests count or
    // compare without a special case.
    if (dataset == errors_.end()) return found;
    for (const auto& [globalId, entry] : dataset->second) {
      for (const auto& error : entry.errors) {
        found.emplace(entry.objectId,
                      ToUtf8(Format(u"%d|%d|%s", error.ruleId, error.errorNumber, error.message)));
      }
    }
    return found;
  }

  /// (object id, rule id) of every pass.
  std::set<std::pair<int64_t, int32_t>> Passes() const {
    std::set<std::pair<int64_t, int32_t>> found;
    const auto dataset = passed_.find(u"Pavement");
    if (dataset == passed_.end()) return found;
    for (const auto& [globalId, entry] : dataset->second) {
      // An entry lists the rules that its event passed; a set of pairs makes the comparison
      // independent of the order in which they were filed.
      for (const int32_t rule : entry.ruleIds) found.emplace(entry.objectId, rule);
    }
    return found;
  }

  // Returns the first error of the event under the rule. The reference points into errors_, so it
  // holds only as long as that entry stays in place.
  const VettorCheckError& ErrorOf(int64_t objectId, int32_t rule) const {
    for (const auto& [globalId, entry] : errors_.at(u"Pavement")) {
      for (const auto& error : entry.errors) {
        if (entry.objectId == objectId && error.ruleId == rule) return error;
      }
    }
    // Throwing fails the test at the missing error, where returning a reference to nothing would
    // be undefined.
    throw std::out_of_range("no such error");
  }
};

TEST_F(InvalidEvents, FindEachPlantedFaultOfTheThreeRulesAndPassTheRest) {
  const Planted p = Plant();
  ASSERT_OK(Run());

  const String present = u"present time";
  // The end of the period is passed as text because an open one reads "present time" rather than a
  // date.
  const auto orphan = [&](int64_t id, TextView route, DATE from, TextView to) {
    return Row(p.orphans, 899,
               Format(u"Event (%d) has no associated route (Routes) (%s) during time "
                      u"period %s to %s.",
                      id, route, EventDateText(from), to));
  };
  // The event across the gap is reported for the gap alone, 2005 to 2007, not for its whole
  // period. The overlap is listed under the smaller of its two object ids, and the loop below
  // brings the filed one into the same form.
  const std::multimap<int64_t, std::string> expected = {
      {p.acrossTheGap, orphan(p.acrossTheGap, u"R1", Year(2005), EventDateText(Year(2007)))},
      {p.nowhere, orphan(p.nowhere, u"R9", Year(2001), EventDateText(Year(2003)))},
      {p.beyond,
       Row(p.measures, 903,
           Format(u"To Measure greater than route (Routes) (%d) maximum measure (50) - %s to %s.",
                  int64_t{3}, EventDateText(Year(2000)), present))},
      {std::min(p.beyond, p.under),
       Row(p.overlaps, 909,
           Format(u"Overlap on Routes(R2) between measures 40.000000 and 45.000000 - %s to %s for "
                  u"events ObjectIDs([%d,%d]).",
                  EventDateText(Year(2000)), present, std::min(p.beyond, p.under),
                  std::max(p.beyond, p.under)))}};
  // Which of the two overlapping events carries the error, and which it names first, follows the
  // query's row order; the message names both.
  auto found = Errors();
  for (auto& [id, error] : found) {
    // The bar belongs to the prefix: without it, rule 1 would also match the errors of a rule 10.
    if (error.starts_with(std::to_string(p.overlaps) + "|")) {
      auto node = found.extract(found.find(id));
      node.key() = std::min(p.beyond, p.under);
      const std::string reversed =
          ToUtf8(Format(u"[%d,%d]", std::max(p.beyond, p.under), std::min(p.beyond, p.under)));
      // If the larger id comes first, as in "[4,3]", the pair is rewritten as "[3,4]"; a pair
      // already in ascending order is not found here and stays as it is.
      if (const size_t at = node.mapped().find(reversed); at != std::string::npos) {
        node.mapped().replace(
            at, reversed.size(),
            ToUtf8(Format(u"[%d,%d]", std::min(p.beyond, p.under), std::max(p.beyond, p.under))));
      }
      // Insertion puts the node behind entries with the same key, and multimaps are compared entry
      // by entry, so expected lists the measure error of p.beyond ahead of the overlap.
      found.insert(std::move(node));
      break;
    }
  }
  EXPECT_EQ(found, expected);

  // The shapes: the event's line for an orphan, its far end for a measure, and the stretch of the
  // route between the overlap's measures.
  EXPECT_EQ(PathsOf(ErrorOf(p.nowhere, p.orphans).geometry.Get()),
            (std::vector<Points>{{{1, 0}, {2, 0}}}));
  const IPointPtr end(ErrorOf(p.beyond, p.measures).geometry);
  // The pointer is null if the geometry is no point, so this also checks the kind of shape before
  // it is read.
  ASSERT_TRUE(end);
  double x = 0, y = 0;
  end->QueryCoords(&x, &y);
  // The point lies at the event's own end, 60, not at the route's end, 50.
  EXPECT_EQ(x, 60);
  for (const auto& [globalId, entry] : errors_.at(u"Pavement")) {
    for (const auto& error : entry.errors) {
      if (error.ruleId != p.overlaps) continue;
      EXPECT_EQ(PathsOf(error.geometry.Get()), (std::vector<Points>{{{40, 0}, {45, 0}}}));
    }
  }

  std::set<std::pair<int64_t, int32_t>> passes;
  // Starts from the full product of 6 events and 3 rules, 18 pairs, and takes out the 5 that
  // failed, so 13 passes must be filed, no more and no fewer.
  for (const int64_t id :
       {p.acrossTheGap, p.nowhere, p.beyond, p.under, p.sound, p.withinTolerance}) {
    for (const int32_t rule : {p.orphans, p.overlaps, p.measures}) passes.emplace(id, rule);
  }
  // Both events of the overlap lose their pass for that rule, although the error is filed under
  // just one of them.
  for (const auto& pair : {std::pair{p.acrossTheGap, p.orphans},
                           {p.nowhere, p.orphans},
                           {p.beyond, p.measures},
                           {p.beyond, p.overlaps},
                           {p.under, p.overlaps}}) {
    passes.erase(pair);
  }
  EXPECT_EQ(Passes(), passes);
  // One check object answers for the three rule types, and its name joins theirs with commas.
  EXPECT_EQ(dynamic_cast<VettorInvalidEventChecks&>(*check_).CheckName(),
            u"Find Orphan Event,Find Event Overlap,Find Invalid Event Measures");
}

// A route whose versions meet leaves no stretch without it; one whose versions part leaves the
// stretch between them, also for an event that begins with the route.
TEST_F(InvalidEvents, ReportEachPeriodOfAnEventThatNoVersionOfItsRouteCovers) {
  Route(u"R3", 0, 10, Year(2000), Year(2005));
  // Begins in the very year in which the version before ends, so the two cover 2000 onwards
  // without a gap.
  Route(u"R3", 0, 10, Year(2005), 0);
  const int32_t orphans = Rule(qeltVettorOrphanEvents);
  const int64_t covered = Event(u"R3", 1, 2, Year(2000), 0);
  // Begins with R1 in 2000 and has no end, so it runs through the gap from 2005 to 2007 and on
  // into the second version: one error, for the gap.
  const int64_t spanning = Event(u"R1", 1, 2, Year(2000), 0);
  ASSERT_OK(Run());
  const auto found = Errors();
  EXPECT_EQ(found.count(covered), 0u);
  ASSERT_EQ(found.count(spanning), 1u);
  EXPECT_EQ(
      found.find(spanning)->second,
      Row(orphans, 899,
          Format(u"Event (%d) has no associated route (Routes) (R1) during time period %s to %s.",
                 spanning, EventDateText(Year(2005)), EventDateText(Year(2007)))));
  EXPECT_TRUE(Passes().contains({covered, orphans}));
}

class WideIdEvents : public InvalidEvents {
 protected:
  // The flag reaches the workspace base, which must know of the wide ids before the tables are
  // filled.
  WideIdEvents() : InvalidEvents(true) {}
};

// Events and a route whose object ids lie beyond 32 bits are checked, reported and passed under
// their own ids.
TEST_F(WideIdEvents, CheckAndReportEventsAndRoutesUnderTheirOwnIds) {
  const Planted p = Plant();
  // Cut to 32 bits, these ids would turn into small ones that look plausible: (1 << 33) + 1
  // becomes 1, (1 << 32) + 5 becomes 5. The first, 2147483648, is one more than a signed 32-bit
  // integer holds.
  const int64_t nowhere = int64_t{1} << 31, beyond = (int64_t{1} << 33) + 1,
                under = (int64_t{1} << 32) + 5, sound = (int64_t{1} << 36) + 2,
                route = (int64_t{1} << 34) + 9;
  // The rows change their ids after planting and before the run. From here on the members of p for
  // the renumbered events are stale, and the local names must be used instead; p.acrossTheGap
  // keeps its id.
  Renumber(u"Pavement", p.nowhere, nowhere);
  Renumber(u"Pavement", p.beyond, beyond);
  Renumber(u"Pavement", p.under, under);
  Renumber(u"Pavement", p.sound, sound);
  Renumber(u"Routes", 3, route);  // R2
  ASSERT_OK(Run());

  const auto found = Errors();
  // Collapses the errors to the events that have any, since p.beyond can hold both a measure error
  // and the overlap.
  std::set<int64_t> failed;
  for (const auto& [id, error] : found) failed.insert(id);
  ASSERT_EQ(found.count(nowhere), 1u);
  EXPECT_NE(found.find(nowhere)->second.find(ToUtf8(Format(u"Event (%lld) has no", nowhere))),
            std::string::npos);
  const auto measure = std::find_if(found.begin(), found.end(), [&](const auto& entry) {
    return entry.second.starts_with(std::to_string(p.measures) + "|");
  });
  ASSERT_NE(measure, found.end());
  EXPECT_EQ(measure->first, beyond);
  // The message names the route by its object id too, so that id must survive in full width as
  // well.
  EXPECT_NE(measure->second.find(ToUtf8(Format(u"(Routes) (%lld) maximum measure (50)", route))),
            std::string::npos);
  const auto overlap = std::find_if(found.begin(), found.end(), [&](const auto& entry) {
    return entry.second.starts_with(std::to_string(p.overlaps) + "|");
  });
  ASSERT_NE(overlap, found.end());
  // The overlap is filed under one of its two events.
  EXPECT_TRUE(overlap->first == beyond || overlap->first == under) << overlap->first;
  // If the overlap is filed under beyond, the set merges the two equal ids and holds three events;
  // otherwise it holds four.
  std::set<int64_t> expected{p.acrossTheGap, nowhere, beyond, overlap->first};
  EXPECT_EQ(failed, expected);
  // The order of the two ids in the message follows the query, so either one is accepted.
  const bool ordered =
      overlap->second.find(ToUtf8(Format(u"[%lld,%lld]", beyond, under))) != std::string::npos;
  EXPECT_TRUE(ordered || overlap->second.find(ToUtf8(Format(u"[%lld,%lld]", under, beyond))) !=
                             std::string::npos)
      << overlap->second;

  const auto passes = Passes();
  for (const int32_t rule : {p.orphans, p.overlaps, p.measures}) {
    EXPECT_TRUE(passes.contains({sound, rule})) << rule;
  }
  // The event at 30 to 45 stays within R2's 50, and the one at 40 to 60 does have a route: failing
  // one rule must not cost an event its pass for another.
  EXPECT_TRUE(passes.contains({under, p.measures}));
  EXPECT_TRUE(passes.contains({beyond, p.orphans}));
  EXPECT_FALSE(passes.contains({nowhere, p.orphans}));
}

// The same planted faults through the engine: each is written as an error row with its shape, and
// the sound events are marked validated without errors.
TEST_F(InvalidEvents, WriteEachPlantedFaultThroughTheEngine) {
  const Planted p = Plant();
  ASSERT_OK(EvaluateInEngine({IDatasetPtr(routes_), IDatasetPtr(events_)}));

  std::string rows;
  // The object table is asked for a constant 0 in place of the shape test. A row found there would
  // end in "|0" and so match none of the expected rows, which end in "|1".
  for (const auto& [table, shape] : {std::pair{"KIV_ValidationPointErrors", "Shape IS NOT NULL"},
                                     {"KIV_ValidationLineErrors", "Shape IS NOT NULL"},
                                     {"KIV_ValidationPolygonErrors", "Shape IS NOT NULL"},
                                     {"KIV_ValidationObjectErrors", "0"}}) {
    const std::string found = workspace_.PlainSql(
        std::string("SELECT FeatureObjectID, RuleID, ErrorNumber, ") + shape + " FROM " + table +
        " WHERE ErrorStatus = 1 ORDER BY FeatureObjectID, RuleID");
    // Tables without rows are skipped, so that no blank line is later read as a row.
    if (!found.empty()) rows += (rows.empty() ? "" : "\n") + found;
  }
  const auto row = [](int64_t id, int32_t rule, int32_t number) {
    return ToUtf8(Format(u"%d|%d|%d|1", id, rule, number));
  };
  // The overlap is filed under one of its two events, which one the query's order decides.
  std::set<std::string> expected = {row(p.acrossTheGap, p.orphans, 899),
                                    row(p.nowhere, p.orphans, 899), row(p.beyond, p.measures, 903)};
  std::set<std::string> found;
  for (size_t at = 0; at < rows.size();) {
    // The last row has no line break after it: find then returns npos, which is cut to the text's
    // length, and the next start lies past the end and stops the loop.
    const size_t end = std::min(rows.find('\n', at), rows.size());
    found.insert(rows.substr(at, end - at));
    at = end + 1;
  }
  // Takes the event that the rows name. If neither carries the overlap, the row of p.under is
  // expected, and the comparison below fails.
  const std::string overlap = found.contains(row(p.beyond, p.overlaps, 909))
                                  ? row(p.beyond, p.overlaps, 909)
                                  : row(p.under, p.overlaps, 909);
  expected.insert(overlap);
  EXPECT_EQ(found, expected);
  // Validated with errors (1) or without (0). The other event of the overlap carries no error row
  // of its own, so the engine marks it as validated without errors, unless it is the one whose
  // measure is beyond its route.
  std::string clean = std::to_string(p.sound) + "\n" + std::to_string(p.withinTolerance);
  if (overlap == row(p.beyond, p.overlaps, 909)) {
    // Plant inserts p.under before the two sound events, so its smaller id goes first, matching
    // the query's ascending order.
    clean = std::to_string(p.under) + "\n" + clean;
  }
  // Just the two low bits of the status count: a status of 5 would be read as 1, since 5 & 3 is 1.
  EXPECT_EQ(workspace_.PlainSql("SELECT OBJECTID FROM Pavement WHERE VALIDATIONSTATUS & 3 <> 1 "
                                "ORDER BY OBJECTID"),
            clean);

  // The shapes written, taken back into the events' coordinates: the event's line for an orphan,
  // its far end for a measure, and the route's stretch for the overlap.
  std::map<std::pair<int64_t, int32_t>, std::string> shapes;
  for (const char16_t* table : {u"KIV_ValidationPointErrors", u"KIV_ValidationLineErrors"}) {
    IFeatureClassPtr written;
    ASSERT_OK(workspace_.Features()->OpenFeatureClass(table, &written));
    int32_t objectField = -1, ruleField = -1;
    // The columns are looked up by name in each table, because their positions need not agree
    // between the point and the line table.
    ASSERT_OK(ITablePtr(written)->FindField(u"FeatureObjectID", &objectField));
    ASSERT_OK(ITablePtr(written)->FindField(u"RuleID", &ruleField));
    IFeatureCursorPtr rows;
    ASSERT_OK(written->Search(nullptr, VARIANT_FALSE, &rows));
    IFeaturePtr feature;
    while (rows->NextFeature(&feature) == S_OK && feature) {
      Variant objectId, ruleId;
      ASSERT_OK(feature->get_Value(objectField, &objectId));
      ASSERT_OK(feature->get_Value(ruleField, &ruleId));
      IGeometryPtr shape;
      // A copy is projected, so the shape held by the row stays as it was written.
      ASSERT_OK(feature->get_ShapeCopy(&shape));
      ASSERT_OK(shape->Project(MakeSpatialReference(3857)));
      std::string text;
      const auto add = [&](double x, double y) {
        // Projecting there and back leaves tiny residues. A value such as -0.0001 would print as
        // "-0.000" and fail the text comparison, so anything below half of the last printed digit
        // becomes a plain 0.
        text += ToUtf8(
            Format(u"(%.3f %.3f)", std::abs(x) < 5e-4 ? 0.0 : x, std::abs(y) < 5e-4 ? 0.0 : y));
      };
      // Points come from the measure rule, paths from the other two; asking the shape for the
      // point interface tells them apart.
      if (const IPointPtr point{shape}) {
        double x = 0, y = 0;
        point->QueryCoords(&x, &y);
        add(x, y);
      } else {
        for (const Points& path : PathsOf(shape.Get())) {
          for (const WKSPoint& vertex : path) add(vertex.X, vertex.Y);
        }
      }
      Variant asBig;
      // The ids are converted before they are read, because llVal and lVal are valid only if the
      // variant really holds that type.
      ASSERT_OK(VariantChangeType(&asBig, objectId, VT_I8));
      Variant asRule;
      ASSERT_OK(VariantChangeType(&asRule, ruleId, VT_I4));
      shapes[{asBig.llVal, asRule.lVal}] = text;
      // Lets go of the row before NextFeature fills the pointer again.
      feature = nullptr;
    }
  }
  const int64_t overlapped = overlap == row(p.beyond, p.overlaps, 909) ? p.beyond : p.under;
  // An orphan's shape is the whole line of the event, 10 to 20, even though the route is missing
  // for just part of its time. The overlap's shape is cut to the shared stretch, 40 to 45.
  EXPECT_EQ(shapes, (std::map<std::pair<int64_t, int32_t>, std::string>{
                        {{p.acrossTheGap, p.orphans}, "(10.000 0.000)(20.000 0.000)"},
                        {{p.nowhere, p.orphans}, "(1.000 0.000)(2.000 0.000)"},
                        {{p.beyond, p.measures}, "(60.000 0.000)"},
                        {{overlapped, p.overlaps}, "(40.000 0.000)(45.000 0.000)"}}));
}

// Routes of random versions, some open at either end, some meeting, some apart, and events over
// them, some from the earliest time: each period of an event that no version of its route covers
// is one error, as a walk over the years finds it.
TEST_F(InvalidEvents, ReportTheUncoveredPeriodsOfEventsOverRandomRouteVersions) {
  const int32_t orphans = Rule(qeltVettorOrphanEvents);
  // A fixed seed gives the same sequence on every run, so a failure can be repeated.
  std::mt19937 random(50);
  const auto pick = [&](int32_t low, int32_t high) {
    // Both bounds are included: pick(0, 3) == 0 is true in one case out of four.
    return std::uniform_int_distribution<int32_t>(low, high)(random);
  };
  constexpr int32_t kEarliest = 1900, kLatest = 9999;  // the years of a null from and to date
  // The earliest year becomes 0, which is stored as an open start.
  const auto date = [](int32_t year) { return year == kEarliest ? 0 : Year(year); };
  std::multimap<int64_t, std::string> expected;
  std::set<int64_t> events;
  for (int32_t k = 0; k < 60; ++k) {
    const String routeId = Format(u"V%d", k);
    std::vector<std::pair<int32_t, int32_t>> versions;
    int32_t at = 1998 + pick(0, 2);
    // A route may get no version at all; its events are then without a route for their whole
    // period.
    const int32_t count = pick(0, 3);
    for (int32_t v = 0; v < count; ++v) {
      // Only the first version can have an open start and only the last an open end, so the
      // versions stay in order and never overlap.
      const int32_t from = v == 0 && pick(0, 3) == 0 ? kEarliest : at;
      const int32_t to = v + 1 == count && pick(0, 3) == 0 ? kLatest : at + 1 + pick(0, 3);
      versions.emplace_back(from, to);
      Route(routeId, 0, 100, date(from), to == kLatest ? 0 : Year(to));
      // The next version begins 0 to 2 years later: 0 makes the two meet without a gap, 1 or 2
      // leaves one.
      at = to + pick(0, 2);
    }
    for (int32_t e = 0; e < 2; ++e) {
      const int32_t from = pick(0, 5) == 0 ? kEarliest : 1997 + pick(0, 15);
      // An event with an open start is measured from 1997 here, so it ends between 1998 and 2006
      // and still reaches the years in which versions begin. The end always lies after the start.
      const int32_t to = pick(0, 3) == 0 ? kLatest : std::max(from, 1997) + 1 + pick(0, 8);
      const int64_t id = Event(routeId, 1, 2, date(from), to == kLatest ? 0 : Year(to));
      events.insert(id);
      int32_t gapFrom = -1;
      // The step from 1900 to 1990 skips years in which nothing changes, since no dated version
      // begins before 1998. The end year itself is visited too, so that a gap still open there
      // gets closed.
      for (int32_t year = from; year <= to; year = year == kEarliest ? 1990 : year + 1) {
        // A version holds from its first year up to, but not including, its last, and the same
        // goes for the event.
        const bool covered = year < to && std::ranges::any_of(versions, [&](const auto& version) {
                               return version.first <= year && year < version.second;
                             });
        if (!covered && year < to && gapFrom < 0) gapFrom = year;
        // With versions 1998 to 2000 and 2001 to 2004 and an event from 1999 to 2006, a gap opens
        // at 2000 and closes at the covered year 2001; another opens at 2004 and closes at the
        // event's end, 2006. That makes two errors.
        if ((covered || year == to) && gapFrom >= 0) {
          const String toText =
              year == kLatest ? String(u"present time") : EventDateText(Year(year));
          expected.emplace(id, Row(orphans, 899,
                                   Format(u"Event (%d) has no associated route (Routes) (%s) "
                                          u"during time period %s to %s.",
                                          id, routeId, EventDateText(date(gapFrom)), toText)));
          gapFrom = -1;
        }
      }
    }
  }
  ASSERT_OK(Run());
  std::multimap<int64_t, std::string> found;
  for (const auto& [id, error] : Errors()) {
    if (events.contains(id)) found.emplace(id, error);
  }
  // Errors of the same event are compared in the order in which they were filed, so its periods
  // must come out in order of time, as the walk adds them.
  EXPECT_EQ(found, expected);
}

TEST_F(InvalidEvents, RefuseAToleranceThatIsNoNumberWithTheChecksFailureText) {
  const int32_t rule = Rule(qeltVettorInvalidEventMeasures, u"abc");
  // With a usable tolerance this event would be an error, as its 60 lies beyond R2's 50. That
  // errors_ stays empty shows that nothing was judged before the refusal.
  Event(u"R2", 40, 60, Year(2000), 0);
  const LoggedMessages log;
  EXPECT_EQ(Run(), E_FAIL);
  EXPECT_TRUE(
      log.Has(Format(u"error executing Find Invalid Event Measures checks for : the "
                     u"tolerance of rule %d is no number",
                     rule)));
  EXPECT_TRUE(errors_.empty());
}

TEST_F(InvalidEvents, FailTheRunForARouteDatasetWithoutANetwork) {
  const auto rule = MakeQualityRule(u"Lost", {{u"VettorRuleType", Variant(u"32")},
                                              {u"featurestocompare", Variant(u"Elsewhere")}});
  // The rule goes straight into the list, without the field names that AddEventRule is given
  // elsewhere: the run has to fail on the dataset it names.
  rules_.push_back(rule);
  EXPECT_EQ(Run(), E_FAIL);
}

// A query whose rows fail part way is no answer: each rule's run returns the failure, the
// overlaps as E_FAIL, rather than judge the events by the rows read before it.
TEST_F(InvalidEvents, FailARunWhoseRowsFailPartWay) {
  const Planted p = Plant();
  // A complete run comes first, because it creates check_, whose methods are then called one by
  // one below.
  ASSERT_OK(Run());
  auto& check = dynamic_cast<VettorInvalidEventChecks&>(*check_);
  const auto lrs = VettorLocationReferencing::VettorLrs::LoadFromWorkspace(
      IFeatureWorkspacePtr(manager_.Workspace()), nullptr);
  VettorInvalidEventChecks::Network* network =
      VettorInvalidEventChecks::FindNetwork(lrs, u"Routes");
  ASSERT_TRUE(network);
  VettorInvalidEventChecks::EventTable* table = check.FindEventTable(network, u"Pavement");
  ASSERT_TRUE(table);
  // The name is kept because failing() overwrites LocalTableName with a subquery; a second call
  // that built on the changed name would nest one subquery in another.
  const String staged = table->LocalTableName;
  // Does by hand what has to precede a rule's query: reads the rule's parameters, binds its fields
  // to the network and the event table, and then swaps the table for one that breaks.
  const auto failing = [&](int32_t ruleKey) {
    InvalidEventRuleParameters parameters;
    for (const auto& rule : rules_) {
      InvalidEventRuleParameters read;
      ASSERT_OK(VettorInvalidEventChecks::ReadRuleParameters(rule.Get(), read));
      if (read.ruleKey == ruleKey) parameters = read;
    }
    network->Name = String(manager_.GetSQLiteTableName(BString(u"Routes")).View());
    BindRouteFields(parameters, *network);
    table->TableName = staged;
    BindEventFields(parameters, *table,
                    manager_.FindDataManagerRecord(BString(u"Pavement"))->getDataset());
    // Every row but the first overflows as it is read.
    table->LocalTableName = Format(
        u"(SELECT * FROM %s WHERE CASE WHEN OBJECTID = %d THEN 1 ELSE "
        u"abs(-9223372036854775807 - 1) END > 0)",
        staged, p.beyond);
  };
  VettorErrorResults errors;
  const BString routes(u"Routes"), events(u"Pavement");
  failing(p.measures);
  EXPECT_TRUE(
      FAILED(check.FindInvalidEventMeasures(p.measures, routes, events, network, table, errors)));
  // The fields are bound anew for each rule, so this has to come before each of the calls.
  failing(p.orphans);
  EXPECT_TRUE(FAILED(check.FindOrphanEvents(p.orphans, routes, events, network, table, errors)));
  failing(p.overlaps);
  EXPECT_EQ(check.FindEventOverlap(p.overlaps, routes, events, network, table, errors), E_FAIL);
}

// The routes' network lists no event table of the routes themselves.
TEST_F(InvalidEvents, FailTheRunForAnEventDatasetThatTheNetworkDoesNotList) {
  // The rule is put on the routes as if they were events, so its network is found but the lookup
  // of the event table in it is not.
  AddEventRule(routes_, qeltVettorOrphanEvents,
               {{u"featurestocompare", Variant(u"Routes")},
                {u"eventfromrouteid", Variant(u"RouteId")},
                {u"routeid", Variant(u"RouteId")}});
  const LoggedMessages log;
  EXPECT_EQ(LrsEventWorkspace::Run(qeltVettorOrphanEvents, u"Routes"), E_FAIL);
  // The closing line belongs to a run that got through, so a failed one must not log it.
  EXPECT_FALSE(log.Has(u"Find Orphan Event Checks Executed(TEST)"));
}

TEST_F(InvalidEvents, LoadTheDefinitionsAndSayBothLinesWithoutRules) {
  const LoggedMessages log;
  EXPECT_OK(Run());
  // The names of the checks stand between the two words; without rules there are none, which
  // leaves two spaces here and a leading one in the line below.
  EXPECT_TRUE(log.Has(u"Started executing  Checks"));
  EXPECT_TRUE(log.Has(u" Checks Executed(TEST)"));
}

TEST(InvalidEventRules, ReadTheToleranceInTheClassicNotationAndTheRuleTypeAsANumber) {
  const struct {
    const char16_t* tolerance;  // null for none
    // Text that is no number reads as NaN and not as an error, and leaves the refusal to the run;
    // a missing tolerance reads as 0.
    double value;
  } cases[] = {{u"0.5", 0.5}, {u"abc", std::numeric_limits<double>::quiet_NaN()}, {nullptr, 0}};
  for (const auto& [tolerance, value] : cases) {
    // The third key differs from the second by one letter and holds another value, so the field
    // shows which of the two was read.
    std::vector<NamedValue> parameters = {{u"VettorRuleType", Variant(u"35")},
                                          {u"routefromdate", Variant(u"Plain")},
                                          {u"routetfromdate", Variant(u"Other")}};
    if (tolerance) parameters.emplace_back(u"tolerance", Variant(tolerance));
    InvalidEventRuleParameters read;
    ASSERT_OK(VettorInvalidEventChecks::ReadRuleParameters(
        MakeQualityRule(u"Measures", parameters).Get(), read));
    // NaN equals nothing, itself included, so EXPECT_EQ could never hold for it.
    if (std::isnan(value)) {
      EXPECT_TRUE(std::isnan(read.tolerance));
    } else {
      EXPECT_EQ(read.tolerance, value);
    }
    EXPECT_EQ(read.ruleType, 35);
    EXPECT_EQ(read.routeFromDateField, u"Plain") << "these rules spell the key plainly";
  }
  InvalidEventRuleParameters none;
  // A null rule is turned down with an error code, not dereferenced.
  EXPECT_EQ(VettorInvalidEventChecks::ReadRuleParameters(nullptr, none), E_INVALIDARG);
}

class LineEvents : public LrsEventWorkspace {
 protected:
  // The base's first flag, false for InvalidEvents, is true here and sets up routes that belong to
  // lines.
  LineEvents() : LrsEventWorkspace(true) {}

  /// A rule of the type on the events that run from a route of a line to another.
  int32_t Rule(int32_t type) {
    // Unlike the rule of InvalidEvents, this one names a field for the to-route, so an event's two
    // measures can lie on different routes.
    return AddEventRule(events_, type,
                        {{u"featurestocompare", Variant(u"Routes")},
                         {u"eventfromrouteid", Variant(u"RouteId")},
                         {u"eventtorouteid", Variant(u"ToRouteId")},
                         {u"eventfrommeasure", Variant(u"FromM")},
                         {u"eventtomeasure", Variant(u"ToM")},
                         {u"eventfromdate", Variant(u"FromDate")},
                         {u"eventtodate", Variant(u"ToDate")},
                         {u"routeid", Variant(u"RouteId")},
                         {u"routefromdate", Variant(u"FromDate")},
                         {u"routetodate", Variant(u"ToDate")},
                         {u"tolerance", Variant(u"0")}});
  }
};

// An event from one route of a line to another covers the rest of the first and the start of the
// last, and nothing of the line's other routes; its two measures belong to different routes.
TEST_F(LineEvents, OverlapOnlyOnTheShareOfTheLineThatAnEventCovers) {
  LineRoute(u"R1", 0, 100, u"L", 1);
  LineRoute(u"R2", 0, 100, u"L", 2);
  LineRoute(u"R3", 0, 100, u"L", 3);
  const int32_t rule = Rule(qeltVettorEventOverlaps);
  LineEvent(u"R1", 30, u"R2", 20);  // R1 from 30 on, R2 up to 20
  LineEvent(u"R1", 25, u"R1", 40);
  LineEvent(u"R2", 10, u"R2", 50);
  // Alone on R3. The first event ends on R2, so it must not reach this one, which is therefore the
  // single pass expected below.
  const int64_t onThird = LineEvent(u"R3", 10, u"R3", 50);
  ASSERT_OK(Run(qeltVettorEventOverlaps, u"Pavement"));
  std::set<std::string> stretches;
  for (const auto& [globalId, entry] : errors_.at(u"Pavement")) {
    for (const auto& error : entry.errors) {
      EXPECT_EQ(error.ruleId, rule);
      EXPECT_EQ(error.errorNumber, 908) << "on a line network";
      const String& text = error.message;
      // Cuts the message before its period and object ids, which leaves the route and the
      // measures. The set then merges errors that differ in nothing else.
      stretches.insert(ToUtf8(text.substr(0, text.find(u" - "))));
    }
  }
  // On R1, 30 to the end meets 25 to 40 and they share 30 to 40. On R2, the start up to 20 meets
  // 10 to 50 and they share 10 to 20.
  EXPECT_EQ(stretches, (std::set<std::string>{
                           "Overlap on Routes(R1) between measures 30.000000 and 40.000000",
                           "Overlap on Routes(R2) between measures 10.000000 and 20.000000"}));
  std::set<int64_t> passes;
  for (const auto& [globalId, entry] : passed_.at(u"Pavement")) passes.insert(entry.objectId);
  EXPECT_EQ(passes, std::set<int64_t>{onThird});
}

// On a line each place from an event's from-route to its to-route, read in line order whichever
// way the event runs, must be covered; a place is named by its route, and an event with a route
// that names none is an orphan over its whole span.
TEST_F(LineEvents, ReportThePeriodsOfAnEventWithoutARouteOfItsLine) {
  const auto route = [&](TextView id, int32_t order, DATE from, DATE to) {
    LineRoute(id, 0, 100, u"L", order, from, to);
  };
  route(u"R1", 1, Year(2000), 0);
  route(u"R2", 2, 0, Year(2003));
  // Takes over where the first version of R2 ends, so place 2 of the line is covered without a
  // break until 2005 and is empty afterwards.
  route(u"R2", 2, Year(2003), Year(2005));
  route(u"R3", 3, Year(2000), 0);
  const int32_t rule = Rule(qeltVettorOrphanEvents);
  const auto event = [&](TextView from, TextView to, DATE fromDate, DATE toDate) {
    // The counter keeps the event ids distinct, and a date of 0 is stored as null, an open end.
    // The measures do not matter to this rule, so they are the same for every event.
    return InsertRow(ITablePtr(events_), {{u"EventId", Variant(Format(u"E%d", ++eventsMade_))},
                                          {u"RouteId", Variant(from)},
                                          {u"ToRouteId", Variant(to)},
                                          {u"FromM", Variant(10.0)},
                                          {u"ToM", Variant(20.0)},
                                          {u"FromDate", DateOrNull(fromDate)},
                                          {u"ToDate", DateOrNull(toDate)},
                                          {u"Shape", Variant(MeasuredLine(10, 20))}});
  };
  // R1 and R3 cover the whole period, but R2, which lies between them, ends in 2005: one error,
  // under R2, from 2005 to the present.
  const int64_t across = event(u"R1", u"R3", Year(2001), 0);
  // Runs against the line and ends in 2004, while R2 is still there, so no error is due.
  const int64_t backwards = event(u"R3", u"R1", Year(2001), Year(2004));
  const int64_t lost = event(u"R1", u"R9", Year(2001), Year(2002));
  // R2 has an open start and covers 1999, but R1 begins in 2000, so the year 1999 to 2000 is
  // reported under R1.
  const int64_t early = event(u"R1", u"R2", Year(1999), Year(2004));
  ASSERT_OK(Run(qeltVettorOrphanEvents, u"Pavement"));
  const auto text = [&](int64_t id, TextView routeId, DATE from, TextView to) {
    return ToUtf8(
        Format(u"%d|Event (%d) has no associated route (Routes) (%s) during time period "
               u"%s to %s.",
               rule, id, routeId, EventDateText(from), to));
  };
  std::multimap<int64_t, std::string> found;
  for (const auto& [globalId, entry] : errors_.at(u"Pavement")) {
    for (const auto& error : entry.errors) {
      found.emplace(entry.objectId, ToUtf8(Format(u"%d|%s", error.ruleId, error.message)));
    }
  }
  EXPECT_EQ(found, (std::multimap<int64_t, std::string>{
                       {across, text(across, u"R2", Year(2005), u"present time")},
                       {lost, text(lost, u"R9", Year(2001), EventDateText(Year(2002)))},
                       {early, text(early, u"R1", Year(1999), EventDateText(Year(2000)))}}));
  EXPECT_FALSE(found.contains(backwards));
}

TEST(OverlapPieces, CutEventsAtEveryBreakpointAndReportTheSharedPieces) {
  constexpr double kOpen = std::numeric_limits<double>::max();
  // The smallest positive normal double, not the lowest value: it lies just above 0 and so before
  // the small dates, 1 to 9, that are used below.
  constexpr double kEver = std::numeric_limits<double>::min();
  const auto group = [](std::vector<std::tuple<double, double, double, double>> events) {
    RouteEventGroup g;
    g.routeOid = 1;
    // One route version, valid for all time, with measures from 0 to 20; events that reach further
    // are clipped to it.
    g.spans.push_back({kEver, kOpen, 0, 20, {}, {}, nullptr});
    int64_t id = 0;
    for (const auto& [fromM, toM, from, to] : events) {
      // Events are numbered from 1 in the order given, so the first value of an expected piece is
      // the event's place in the list.
      g.events.push_back({++id,
                          BString(Format(u"e%d", id)),
                          BString(u""),
                          {from, to, fromM, toM, {}, {}, nullptr}});
    }
    return g;
  };
  const auto run = [&](double tolerance,
                       std::vector<std::tuple<double, double, double, double>> e) {
    std::vector<RouteEventGroup> groups{group(e)};
    std::vector<EventOverlap> overlaps;
    FindOverlapPieces(tolerance, std::move(groups), overlaps);
    std::vector<std::tuple<int64_t, double, double, double, double>> pieces;
    for (const auto& o : overlaps) {
      pieces.emplace_back(o.eventOid, o.fromMeasure, o.toMeasure, o.fromDate, o.toDate);
    }
    return pieces;
  };
  using Pieces = std::vector<std::tuple<int64_t, double, double, double, double>>;
  // The bounds 0, 5, 10 and 15 cut the events into stretches. Two events share the one from 5 to
  // 10, and it is reported once for each of them.
  EXPECT_EQ(run(0, {{0, 10, kEver, kOpen}, {5, 15, kEver, kOpen}}),
            (Pieces{{1, 5, 10, kEver, kOpen}, {2, 5, 10, kEver, kOpen}}));
  // The ends 10 and 10.3 lie closer together than the tolerance of 0.5 and count as one
  // breakpoint, 10. The third event is therefore reported up to 10, and no sliver from 10 to 10.3
  // appears.
  EXPECT_EQ(run(0.5, {{0, 10, kEver, kOpen}, {5, 15, kEver, kOpen}, {0, 10.3, kEver, kOpen}}),
            (Pieces{{1, 0, 5, kEver, kOpen},
                    {3, 0, 5, kEver, kOpen},
                    {1, 5, 10, kEver, kOpen},
                    {2, 5, 10, kEver, kOpen},
                    {3, 5, 10, kEver, kOpen}}));
  // The pieces come stretch by stretch, and by event within a stretch. From 0 to 5 the first event
  // is alone, and from 15 to 20 the third, so neither stretch is reported.
  EXPECT_EQ(run(0, {{0, 10, kEver, kOpen}, {5, 15, kEver, kOpen}, {7, 20, kEver, kOpen}}),
            (Pieces{{1, 5, 7, kEver, kOpen},
                    {2, 5, 7, kEver, kOpen},
                    {1, 7, 10, kEver, kOpen},
                    {2, 7, 10, kEver, kOpen},
                    {3, 7, 10, kEver, kOpen},
                    {2, 10, 15, kEver, kOpen},
                    {3, 10, 15, kEver, kOpen}}));
  EXPECT_TRUE(run(0, {{0, 10, kEver, kOpen}, {10, 20, kEver, kOpen}}).empty()) << "touching";
  EXPECT_TRUE(run(0, {{0, 10, 1, 5}, {0, 10, 5, 9}}).empty()) << "touching in time";
  // The same cutting applies to time: 1 to 6 and 5 to 9 share 5 to 6.
  EXPECT_EQ(run(0, {{0, 10, 1, 6}, {0, 10, 5, 9}}), (Pieces{{1, 0, 10, 5, 6}, {2, 0, 10, 5, 6}}));
  EXPECT_TRUE(run(0, {{5, 5, kEver, kOpen}, {0, 10, kEver, kOpen}}).empty()) << "a point";
  // The two events share 18 to 30, but the route ends at 20, so 18 to 20 remains.
  EXPECT_EQ(run(0, {{15, 30, kEver, kOpen}, {18, 40, kEver, kOpen}}),
            (Pieces{{1, 18, 20, kEver, kOpen}, {2, 18, 20, kEver, kOpen}}))
      << "clipped to the route";
}

}  // namespace
}  // namespace morvath
