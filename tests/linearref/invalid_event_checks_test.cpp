// The rules on events against their routes, run over a workspace of dated, measured routes with
// planted faults: each planted fault is found, with its message and its shape, and every other
// (event, rule) pair passes.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/linearref/eventchecks/invalid_event_checks.h"
#include "morvath/linearref/queries/string_utils.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/geometry/point.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/datetime_helper.h"
#include "morvath/quality/engine/check_factory.h"
#include "support/lrs_metadata.h"
#include "support/quality_checks.h"

namespace morvath {
namespace {

using VettorLocationReferencing::EventOverlap;
using VettorLocationReferencing::FindOverlapPieces;
using VettorLocationReferencing::RouteEvent;
using VettorLocationReferencing::RouteEventGroup;
using VettorLocationReferencing::RouteSpan;

DATE Year(int32_t year) { return DatetimeHelper::ToOADate(year, 1, 1, 0, 0, 0, 0); }

std::string Row(int32_t rule, int32_t number, const String& message) {
  return ToUtf8(Format(u"%d|%d|%s", rule, number, message));
}

String DateText(DATE date) {
  return String(BString::Adopt(VettorLocationReferencing::StringUtils::DateToText(date)).View());
}

/// A measured line along y = 0 from x = m0 to x = m1, whose measures are its x.
IGeometryPtr MeasuredLine(double m0, double m1) {
  Frondel::Polyline line;
  line.set_description({.has_m = true});
  line.start_path(Frondel::Vertex{{m0, 0}, Frondel::kNaN, m0});
  line.line_to(Frondel::Vertex{{m1, 0}, Frondel::kNaN, m1});
  IGeometryPtr geometry;
  EXPECT_OK(WrapKernel(qeltGeometryPolyline, line, nullptr, &geometry));
  return geometry;
}

class InvalidEvents : public testing::Test {
 protected:
  InvalidEvents() {
    routes_ = Class(u"Routes", {MakeField(u"RouteId", qeltFieldTypeString, {.length = 20}),
                                MakeField(u"FromDate", qeltFieldTypeDate),
                                MakeField(u"ToDate", qeltFieldTypeDate)});
    events_ =
        Class(u"Pavement",
              {MakeField(u"EventId", qeltFieldTypeString, {.length = 20}),
               MakeField(u"RouteId", qeltFieldTypeString, {.length = 20}),
               MakeField(u"FromM", qeltFieldTypeDouble), MakeField(u"ToM", qeltFieldTypeDouble),
               MakeField(u"FromDate", qeltFieldTypeDate), MakeField(u"ToDate", qeltFieldTypeDate)});
    AddLrsSystem(
        workspace_, NewGuid(), u"Roads",
        u"<Network NetworkId='1' Name='Roads' PersistedFeatureClassName='Routes' "
        u"PersistedFeatureClassRouteIdFieldName='RouteId' FromDateFieldName='FromDate' "
        u"ToDateFieldName='ToDate'><EventTables><EventTable Name='Pavement' "
        u"FeatureClassName='Pavement' EventIdFieldName='EventId' RouteIdFieldName='RouteId' "
        u"FromMeasureFieldName='FromM' ToMeasureFieldName='ToM' FromDateFieldName='FromDate' "
        u"ToDateFieldName='ToDate'/></EventTables></Network>");
    // R1 is missing from 2005 to 2007; R2 runs from 1990 on.
    Route(u"R1", 0, 100, Year(2000), Year(2005));
    Route(u"R1", 0, 100, Year(2007), 0);
    Route(u"R2", 0, 50, Year(1990), 0);
  }

  IFeatureClassPtr Class(TextView name, std::vector<IFieldPtr> fields) {
    fields.insert(fields.begin(),
                  {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
                   MakeField(u"Editor", qeltFieldTypeString, {.length = 255})});
    fields.push_back(
        MakeGeometryField(u"Shape", qeltGeometryPolyline, MakeSpatialReference(3857), false, true));
    IFeatureClassPtr features;
    EXPECT_OK(workspace_.Features()->CreateFeatureClass(name, MakeFields(fields), nullptr, nullptr,
                                                        qeltFTSimple, u"Shape", {}, &features));
    EXPECT_OK(IClassSchemaEdit4Ptr(features)->put_EditorFieldName(u"Editor"));
    return features;
  }

  static Variant DateOrNull(DATE date) { return date == 0 ? Variant::Null() : Variant::Date(date); }

  int64_t Route(TextView id, double m0, double m1, DATE from, DATE to) {
    return InsertRow(ITablePtr(routes_), {{u"RouteId", Variant(id)},
                                          {u"FromDate", DateOrNull(from)},
                                          {u"ToDate", DateOrNull(to)},
                                          {u"Shape", Variant(MeasuredLine(m0, m1))}});
  }

  int64_t Event(TextView route, double fromM, double toM, DATE from, DATE to) {
    return InsertRow(ITablePtr(events_), {{u"EventId", Variant(Format(u"E%d", ++events_made_))},
                                          {u"RouteId", Variant(route)},
                                          {u"FromM", Variant(fromM)},
                                          {u"ToM", Variant(toM)},
                                          {u"FromDate", DateOrNull(from)},
                                          {u"ToDate", DateOrNull(to)},
                                          {u"Shape", Variant(MeasuredLine(fromM, toM))}});
  }

  /// A rule of the type on the events, compared with the routes, as a class takes it.
  int32_t Rule(int32_t type, TextView tolerance = u"0") {
    const auto rule = MakeQualityRule(Format(u"Rule%d", type),
                                      {{u"VettorRuleType", Variant(Format(u"%d", type))},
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
                                       {u"tolerance", Variant(tolerance)},
                                       {u"unused", Variant(u"x")}},
                                      type, u"Bad event");
    int32_t id = -1;
    EXPECT_OK(IAttributeRulesPtr(events_)->AddAttributeRule(rule, &id)) << TakeErrorText();
    rules_.push_back(rule);
    return id;
  }

  /// Stages both classes and runs one check, made by the engine's factory, over every rule.
  HRESULT Run() {
    const auto datasets = CreateObject<IArray>(kArrayClass);
    datasets->Add(routes_);
    datasets->Add(events_);
    EXPECT_OK(manager_.Initialize(datasets, nullptr, MakeEnvelope({-1e7, -1e7, 1e7, 1e7})));
    check_ = VettorCheckFactory::MakeCheck(qeltVettorOrphanEvents, &manager_, nullptr);
    EXPECT_TRUE(dynamic_cast<VettorInvalidEventChecks*>(check_.get()));
    for (const auto& rule : rules_) EXPECT_TRUE(check_->AddRule(u"Pavement", rule.Get()));
    return check_->Execute(errors_, composites_, passed_);
  }

  /// object id -> "rule id|error number|message" of every error filed.
  std::multimap<int64_t, std::string> Errors() const {
    std::multimap<int64_t, std::string> found;
    const auto dataset = errors_.find(u"Pavement");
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
      for (const int32_t rule : entry.ruleIds) found.emplace(entry.objectId, rule);
    }
    return found;
  }

  const VettorCheckError& ErrorOf(int64_t objectId, int32_t rule) const {
    for (const auto& [globalId, entry] : errors_.at(u"Pavement")) {
      for (const auto& error : entry.errors) {
        if (entry.objectId == objectId && error.ruleId == rule) return error;
      }
    }
    throw std::out_of_range("no such error");
  }

  TempWorkspace workspace_;
  IFeatureClassPtr routes_, events_;
  std::vector<IGPAttributeRulePtr> rules_;
  int events_made_ = 0;
  VettorDataManager manager_;
  std::shared_ptr<VettorBaseCheck> check_;
  VettorErrorResults errors_;
  VettorCompositeResults composites_;
  VettorPassedResults passed_;
};

TEST_F(InvalidEvents, FindEachPlantedFaultOfTheThreeRulesAndPassTheRest) {
  const int32_t orphans = Rule(qeltVettorOrphanEvents);
  const int32_t overlaps = Rule(qeltVettorEventOverlaps);
  const int32_t measures = Rule(qeltVettorInvalidEventMeasures, u"0.5");
  const int64_t acrossTheGap = Event(u"R1", 10, 20, Year(2001), 0);
  const int64_t nowhere = Event(u"R9", 1, 2, Year(2001), Year(2003));
  const int64_t beyond = Event(u"R2", 40, 60, Year(2000), 0);
  const int64_t under = Event(u"R2", 30, 45, Year(2000), 0);
  const int64_t sound = Event(u"R2", 0, 10, Year(2000), 0);
  const int64_t withinTolerance = Event(u"R2", 10.2, 50.4, Year(1995), Year(1999));
  ASSERT_OK(Run());

  const String present = u"present time";
  const auto orphan = [&](int64_t id, TextView route, DATE from, TextView to) {
    return Row(orphans, 899,
               Format(u"Event (%d) has no associated route (Routes) (%s) during time "
                      u"period %s to %s.",
                      id, route, DateText(from), to));
  };
  const std::multimap<int64_t, std::string> expected = {
      {acrossTheGap, orphan(acrossTheGap, u"R1", Year(2005), DateText(Year(2007)))},
      {nowhere, orphan(nowhere, u"R9", Year(2001), DateText(Year(2003)))},
      {beyond,
       Row(measures, 903,
           Format(u"To Measure greater than route (Routes) (%d) maximum measure (50) - %s to %s.",
                  int64_t{3}, DateText(Year(2000)), present))},
      {std::min(beyond, under),
       Row(overlaps, 909,
           Format(u"Overlap on Routes(R2) between measures 40.000000 and 45.000000 - %s to %s for "
                  u"events ObjectIDs([%d,%d]).",
                  DateText(Year(2000)), present, std::min(beyond, under),
                  std::max(beyond, under)))}};
  // Which of the two overlapping events carries the error, and which it names first, follows the
  // query's row order; the message names both.
  auto found = Errors();
  for (auto& [id, error] : found) {
    if (error.starts_with(std::to_string(overlaps) + "|")) {
      auto node = found.extract(found.find(id));
      node.key() = std::min(beyond, under);
      const std::string reversed =
          ToUtf8(Format(u"[%d,%d]", std::max(beyond, under), std::min(beyond, under)));
      if (const size_t at = node.mapped().find(reversed); at != std::string::npos) {
        node.mapped().replace(
            at, reversed.size(),
            ToUtf8(Format(u"[%d,%d]", std::min(beyond, under), std::max(beyond, under))));
      }
      found.insert(std::move(node));
      break;
    }
  }
  EXPECT_EQ(found, expected);

  // The shapes: the event's line for an orphan, its far end for a measure, and the stretch of the
  // route between the overlap's measures.
  EXPECT_EQ(PathsOf(ErrorOf(nowhere, orphans).geometry.Get()),
            (std::vector<Points>{{{1, 0}, {2, 0}}}));
  const IPointPtr end(ErrorOf(beyond, measures).geometry);
  ASSERT_TRUE(end);
  double x = 0, y = 0;
  end->QueryCoords(&x, &y);
  EXPECT_EQ(x, 60);
  for (const auto& [globalId, entry] : errors_.at(u"Pavement")) {
    for (const auto& error : entry.errors) {
      if (error.ruleId != overlaps) continue;
      EXPECT_EQ(PathsOf(error.geometry.Get()), (std::vector<Points>{{{40, 0}, {45, 0}}}));
    }
  }

  std::set<std::pair<int64_t, int32_t>> passes;
  for (const int64_t id : {acrossTheGap, nowhere, beyond, under, sound, withinTolerance}) {
    for (const int32_t rule : {orphans, overlaps, measures}) passes.emplace(id, rule);
  }
  for (const auto& pair : {std::pair{acrossTheGap, orphans},
                           {nowhere, orphans},
                           {beyond, measures},
                           {beyond, overlaps},
                           {under, overlaps}}) {
    passes.erase(pair);
  }
  EXPECT_EQ(Passes(), passes);
  EXPECT_EQ(dynamic_cast<VettorInvalidEventChecks&>(*check_).CheckName(),
            u"Find Orphan Event,Find Event Overlap,Find Invalid Event Measures");
}

// A route whose versions meet leaves no stretch without it; one whose versions part leaves the
// stretch between them, also for an event that begins with the route.
TEST_F(InvalidEvents, ReportEachPeriodOfAnEventThatNoVersionOfItsRouteCovers) {
  Route(u"R3", 0, 10, Year(2000), Year(2005));
  Route(u"R3", 0, 10, Year(2005), 0);
  const int32_t orphans = Rule(qeltVettorOrphanEvents);
  const int64_t covered = Event(u"R3", 1, 2, Year(2000), 0);
  const int64_t spanning = Event(u"R1", 1, 2, Year(2000), 0);
  ASSERT_OK(Run());
  const auto found = Errors();
  EXPECT_EQ(found.count(covered), 0u);
  ASSERT_EQ(found.count(spanning), 1u);
  EXPECT_EQ(
      found.find(spanning)->second,
      Row(orphans, 899,
          Format(u"Event (%d) has no associated route (Routes) (R1) during time period %s to %s.",
                 spanning, DateText(Year(2005)), DateText(Year(2007)))));
  EXPECT_TRUE(Passes().contains({covered, orphans}));
}

TEST_F(InvalidEvents, FailTheRunForARouteDatasetWithoutANetwork) {
  const auto rule = MakeQualityRule(u"Lost", {{u"VettorRuleType", Variant(u"32")},
                                              {u"featurestocompare", Variant(u"Elsewhere")}});
  rules_.push_back(rule);
  EXPECT_EQ(Run(), E_FAIL);
}

TEST(OverlapPieces, CutEventsAtEveryBreakpointAndReportTheSharedPieces) {
  constexpr double kOpen = std::numeric_limits<double>::max();
  constexpr double kEver = std::numeric_limits<double>::min();
  const auto group = [](std::vector<std::tuple<double, double, double, double>> events) {
    RouteEventGroup g;
    g.routeOid = 1;
    g.spans.push_back({kEver, kOpen, 0, 20, {}, {}, nullptr});
    int64_t id = 0;
    for (const auto& [fromM, toM, from, to] : events) {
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
  EXPECT_EQ(run(0, {{0, 10, kEver, kOpen}, {5, 15, kEver, kOpen}}),
            (Pieces{{1, 5, 10, kEver, kOpen}, {2, 5, 10, kEver, kOpen}}));
  EXPECT_EQ(run(0.5, {{0, 10, kEver, kOpen}, {5, 15, kEver, kOpen}, {0, 10.3, kEver, kOpen}}),
            (Pieces{{1, 0, 5, kEver, kOpen},
                    {3, 0, 5, kEver, kOpen},
                    {1, 5, 10, kEver, kOpen},
                    {2, 5, 10, kEver, kOpen},
                    {3, 5, 10, kEver, kOpen}}));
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
  EXPECT_EQ(run(0, {{0, 10, 1, 6}, {0, 10, 5, 9}}), (Pieces{{1, 0, 10, 5, 6}, {2, 0, 10, 5, 6}}));
  EXPECT_TRUE(run(0, {{5, 5, kEver, kOpen}, {0, 10, kEver, kOpen}}).empty()) << "a point";
  EXPECT_EQ(run(0, {{15, 30, kEver, kOpen}, {18, 40, kEver, kOpen}}),
            (Pieces{{1, 18, 20, kEver, kOpen}, {2, 18, 20, kEver, kOpen}}))
      << "clipped to the route";
}

}  // namespace
}  // namespace morvath
