// The event-on-event check and the dynamic segmentation under it, over a workspace of measured,
// dated routes of two networks with event tables on each, staged by the real data manager.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/linearref/dynseg/dynseg_builder.h"
#include "morvath/linearref/dynseg/dynseg_table.h"
#include "morvath/linearref/dynseg/event_cache.h"
#include "morvath/linearref/dynseg/route_cache.h"
#include "morvath/linearref/eventchecks/event_on_event_check.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/datetime_helper.h"
#include "morvath/quality/engine/check_factory.h"
#include "support/lrs_events.h"
#include "support/lrs_metadata.h"
#include "support/quality_checks.h"

namespace morvath {
namespace {

namespace Lrs = VettorLocationReferencing;

// Zero stands for an open bound throughout these tests, so it is stored as Null and not as the
// date whose serial number is 0.
Variant DateOrNull(DATE date) { return date == 0 ? Variant::Null() : Variant::Date(date); }

// The name serves as event table, table and feature class name alike. The measure, route and date
// field names are fixed here and must stay equal to the columns that `EventClass` makes, since
// nothing else ties the definition to the table.
String EventTable(TextView name, TextView idField, TextView attribute) {
  (void)attribute;
  return Format(
      u"<EventTable Name='%s' TableName='%s' FeatureClassName='%s' EventIdFieldName='%s' "
      u"RouteIdFieldName='RouteId' FromMeasureFieldName='FromM' ToMeasureFieldName='ToM' "
      u"FromDateFieldName='FromDate' ToDateFieldName='ToDate'/>",
      name, name, name, idField);
}

// `events` is set into the element as it stands, so it may be any number of `EventTable` texts
// joined together. `id` is the number that centerline sequence rows refer to; it is not the
// network's place in the loaded system.
String Network(int32_t id, TextView name, const String& events) {
  return Format(
      u"<Network NetworkId='%d' Name='%s' PersistedFeatureClassName='%s' "
      u"PersistedFeatureClassRouteIdFieldName='RouteId' FromDateFieldName='FromDate' "
      u"ToDateFieldName='ToDate'><EventTables>%s</EventTables></Network>",
      id, name, name, events);
}

/// Two networks: Roads with the event tables Pavement and Speed, Trails with Surface; and the
/// system's centerline tables, which staging opens with the routes.
class EventOnEvent : public testing::Test {
 protected:
  // The classes are made before the metadata that names them. The networks are listed with ids 1,
  // 2 and 3 and are addressed elsewhere by their places 0, 1 and 2, so a network added in front
  // would shift `Request`, `OtherNetworkRequest` and the tests that index `Networks`.
  EventOnEvent() {
    const std::vector<IFieldPtr> routeFields{
        MakeField(u"RouteId", qeltFieldTypeString, {.length = 20}),
        MakeField(u"FromDate", qeltFieldTypeDate), MakeField(u"ToDate", qeltFieldTypeDate)};
    roads_ = Class(u"Roads", routeFields);
    // The Global ID column of the staged trails bears this name.
    trails_ = Class(u"Trails", routeFields, u"TrailGuid");
    pavement_ = EventClass(u"Pavement", u"PavId", u"Type", qeltFieldTypeString);
    speed_ = EventClass(u"Speed", u"SpdId", u"MaxSpeed", qeltFieldTypeInteger);
    surface_ = EventClass(u"Surface", u"SurId", u"Kind", qeltFieldTypeString);
    Class(u"Centerline", {MakeField(u"CenterlineId", qeltFieldTypeGUID)});
    // One row ties a centerline to one route of one network. Two routes share ground when rows
    // with the same CenterlineId name them both; that is the link over which events pass from one
    // network to another.
    workspace_.CreateTable(
        u"CenterlineSequence",
        {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
         MakeField(u"CenterlineId", qeltFieldTypeGUID),
         MakeField(u"NetworkId", qeltFieldTypeInteger),
         MakeField(u"RouteId", qeltFieldTypeString, {.length = 20}),
         MakeField(u"FromDate", qeltFieldTypeDate), MakeField(u"ToDate", qeltFieldTypeDate)});
    // Unlike the other route classes, these routes belong to lines: LineOrder gives a route's
    // place within its LineId, so an event may start on one route and end on another further
    // along.
    rails_ = Class(u"Rails", {MakeField(u"RouteId", qeltFieldTypeString, {.length = 20}),
                              MakeField(u"LineId", qeltFieldTypeString, {.length = 20}),
                              MakeField(u"LineName", qeltFieldTypeString, {.length = 20}),
                              MakeField(u"LineOrder", qeltFieldTypeInteger),
                              MakeField(u"FromDate", qeltFieldTypeDate),
                              MakeField(u"ToDate", qeltFieldTypeDate)});
    // The attribute column of this class is the route on which an event ends. The definition below
    // names it as ToRouteIdFieldName, so FromM is a measure on RouteId and ToM one on ToRouteId.
    cargo_ = EventClass(u"Cargo", u"CargoId", u"ToRouteId", qeltFieldTypeString);
    // The third network is written out in full because `Network` and `EventTable` produce neither
    // the line fields nor a ToRouteIdFieldName.
    AddLrsSystem(
        workspace_, NewGuid(), u"Ways",
        Network(1, u"Roads",
                EventTable(u"Pavement", u"PavId", u"Type") +
                    EventTable(u"Speed", u"SpdId", u"MaxSpeed")) +
            Network(2, u"Trails", EventTable(u"Surface", u"SurId", u"Kind")) +
            u"<Network NetworkId='3' Name='Rails' PersistedFeatureClassName='Rails' "
            u"PersistedFeatureClassRouteIdFieldName='RouteId' FromDateFieldName='FromDate' "
            u"ToDateFieldName='ToDate' LineIdFieldName='LineId' LineNameFieldName='LineName' "
            u"LineOrderFieldName='LineOrder'><EventTables><EventTable Name='Cargo' "
            u"TableName='Cargo' FeatureClassName='Cargo' EventIdFieldName='CargoId' "
            u"RouteIdFieldName='RouteId' ToRouteIdFieldName='ToRouteId' "
            u"FromMeasureFieldName='FromM' "
            u"ToMeasureFieldName='ToM' FromDateFieldName='FromDate' ToDateFieldName='ToDate'/>"
            u"</EventTables></Network>");
  }

  // Puts the object id, global id and editor columns in front of the given fields and the shape
  // behind them. The list is taken by value because it is extended here, which lets the
  // constructor pass `routeFields` twice.
  IFeatureClassPtr Class(TextView name, std::vector<IFieldPtr> fields,
                         TextView globalId = u"GlobalID") {
    fields.insert(fields.begin(),
                  {MakeOIDField(u"OBJECTID"), MakeField(globalId, qeltFieldTypeGlobalID),
                   MakeField(u"Editor", qeltFieldTypeString, {.length = 255})});
    fields.push_back(
        MakeGeometryField(u"Shape", qeltGeometryPolyline, MakeSpatialReference(3857), false, true));
    IFeatureClassPtr features;
    EXPECT_OK(workspace_.Features()->CreateFeatureClass(name, MakeFields(fields), nullptr, nullptr,
                                                        qeltFTSimple, u"Shape", {}, &features));
    // Names the column inserted above as the class's editor field, so that column must be there
    // under this very name.
    EXPECT_OK(IClassSchemaEdit4Ptr(features)->put_EditorFieldName(u"Editor"));
    return features;
  }

  // The column order is free, as rows are inserted by name, but the names must match those in
  // `EventTable`. `type` is that of the attribute, the one column in which the event classes
  // differ besides their id field.
  IFeatureClassPtr EventClass(TextView name, TextView idField, TextView attribute,
                              qeltFieldType type) {
    return Class(
        name, {MakeField(idField, qeltFieldTypeString, {.length = 20}),
               MakeField(u"RouteId", qeltFieldTypeString, {.length = 20}),
               MakeField(u"FromM", qeltFieldTypeDouble), MakeField(u"ToM", qeltFieldTypeDouble),
               MakeField(u"FromDate", qeltFieldTypeDate), MakeField(u"ToDate", qeltFieldTypeDate),
               MakeField(attribute, type)});
  }

  // The line is as long as its measures: a route of length 100 has the measures 0 to 100, so a
  // stretch from 40 to 60 has a shape of length 20. The result is the object id, which the tests
  // need to build the expected entries.
  int64_t Route(const IFeatureClassPtr& routes, TextView id, double length, DATE from = 0,
                DATE to = 0) {
    return InsertRow(ITablePtr(routes), {{u"RouteId", Variant(id)},
                                         {u"FromDate", DateOrNull(from)},
                                         {u"ToDate", DateOrNull(to)},
                                         {u"Shape", Variant(MeasuredLine(0, length))}});
  }

  // `fromM` may be greater than `toM` for an event entered against its route. The shape starts at
  // 0 whatever `fromM` is, so it is no picture of the stretch: the event from 60 to 100 gets a
  // line from 0 to 100. Expected results follow the measure columns.
  void Event(const IFeatureClassPtr& events, TextView idField, TextView id, TextView attribute,
             Variant value, TextView route, double fromM, double toM, DATE from = 0, DATE to = 0) {
    InsertRow(ITablePtr(events), {{idField, Variant(id)},
                                  {u"RouteId", Variant(route)},
                                  {u"FromM", Variant(fromM)},
                                  {u"ToM", Variant(toM)},
                                  {u"FromDate", DateOrNull(from)},
                                  {u"ToDate", DateOrNull(to)},
                                  {attribute, std::move(value)},
                                  {u"Shape", Variant(MeasuredLine(0, toM))}});
  }

  /// An event-on-event rule on the routes.
  int32_t Rule(const IFeatureClassPtr& routes, TextView overlays, TextView goal, TextView fields,
               bool invert = false, TextView composite = u"") {
    // Stays empty for a single rule, so that its parameters don't hold the composite keys at all,
    // rather than holding them with empty values.
    std::vector<NamedValue> compositeKeys;
    if (!composite.empty()) {
      compositeKeys = {{u"iscompositerule", Variant(u"true")},
                       {u"compositeruleid", Variant(u"-1")},
                       {u"compositerulename", Variant(composite)}};
    }
    // The number of rules so far makes the name unique: Overlay0, Overlay1 and so on. The 7 and
    // the text at the end are the rule's own error number and message, which come back in the
    // entries of a failed composite.
    auto rule = MakeQualityRule(Format(u"Overlay%zu", rules_.size()),
                                {{u"VettorRuleType", Variant(u"7")},
                                 {u"SelectedOverlayEventNames", Variant(overlays)},
                                 {u"searchgoal", Variant(goal)},
                                 {u"QueryFullyQualifiedFields", Variant(fields)},
                                 {u"invertRelation", Variant(invert ? u"1" : u"0")},
                                 {u"RouteID", Variant(u"RouteId")},
                                 {u"RouteFromDate", Variant(u"FromDate")},
                                 {u"RouteToDate", Variant(u"ToDate")},
                                 {u"unused", Variant(u"x")}},
                                7, u"Overlay");
    for (const auto& [key, value] : compositeKeys) {
      IPropertySetPtr parameters;
      rule->get_CheckParameters(&parameters);
      parameters->SetProperty(key, value);
    }
    // Adds the rule to the class, which gives it its id. The tests expect this id in errors and
    // passes, so the rule must be complete, composite keys included, before this call.
    int32_t id = -1;
    EXPECT_OK(IAttributeRulesPtr(routes)->AddAttributeRule(rule, &id)) << TakeErrorText();
    // Keeps the dataset's name next to the rule because the check takes rules by name. The order
    // of the calls matters too: `Stage` uses the first rule kept here.
    rules_.push_back({NameOf(routes), rule});
    return id;
  }

  static String NameOf(const IFeatureClassPtr& features) {
    BString name;
    IDatasetPtr(features)->get_Name(&name);
    return String(name.View());
  }

  // Call it after the rows and rules are in place and before `Stage` or a check. A failed
  // assertion in here ends this method but not the test that called it, so later failures may have
  // their cause here.
  void Initialize() {
    const auto datasets = CreateObject<IArray>(kArrayClass);
    for (const auto& features : {roads_, trails_, pavement_, speed_, surface_, rails_, cargo_}) {
      datasets->Add(features);
    }
    ASSERT_OK(manager_.Initialize(datasets, nullptr, MakeEnvelope({-1e7, -1e7, 1e7, 1e7})));
  }

  /// Stages the datasets in the roles in which the rule reads them.
  void Stage(const std::vector<std::pair<const char16_t*, const char16_t*>>& roles) {
    // Stages every dataset for the id of the first rule, whichever class that rule is on. At least
    // one call of `Rule` must therefore come first. Routes take the role "primary" and overlays
    // "secondary0", "secondary1" in the order in which the rule names them.
    int32_t ruleId = -1;
    rules_[0].second->get_ID(&ruleId);
    for (const auto& [name, role] : roles) {
      VettorFeatureCollection features;
      VettorRuleIndex index;
      ASSERT_OK(ReadRuleFeatures(&manager_, name, {ruleId}, features, index, role));
    }
  }

  /// The system, bound to the local store.
  Lrs::VettorLrs& System() {
    // Loads the definitions anew on each call, so a change to the stored metadata shows in the
    // next request. The new list replaces the one before, and a request holds plain pointers into
    // it: finish with one request before making another.
    systems_ =
        Lrs::VettorLrs::LoadFromWorkspace(IFeatureWorkspacePtr(manager_.Workspace()), nullptr);
    EXPECT_EQ(systems_.size(), 1u);
    // Must be set before `ApplyDataManager`, which gets no argument and has to find the manager in
    // the system.
    systems_[0]->DataManager = &manager_;
    systems_[0]->ApplyDataManager();
    return *systems_[0];
  }

  /// A request to lay the own event tables over the roads.
  Lrs::DynSegRequest Request(const std::vector<const char16_t*>& tables) {
    // Takes the first network, Roads, and writes to a table named "overlay". The tolerances keep
    // their defaults, which `OtherNetworkRequest` replaces.
    Lrs::VettorLrs& lrs = System();
    Lrs::DynSegRequest request;
    request.dataManager = &manager_;
    request.routeTableName = u"Roads";
    request.outputTableName = u"overlay";
    request.lrs = &lrs;
    request.network = lrs.Networks[0].get();
    for (const char16_t* name : tables) {
      Lrs::EventFeatureClassLrsProperties table;
      table.name = name;
      table.lrs = &lrs;
      table.network = request.network;
      for (const auto& events : request.network->EventTables) {
        // Stays null when the network lists no table of this name. The request is still handed
        // out, so that a test can see what the build makes of such an overlay.
        if (events->TableName == name) table.eventTable = events.get();
      }
      table.status = Lrs::kOwnEventTable;
      request.eventTables.push_back(table);
    }
    return request;
  }

  /// A request to lay over the roads the event table of another network, the network at that
  /// place in the system.
  Lrs::DynSegRequest OtherNetworkRequest(TextView table, size_t network) {
    // Starts from a request without own tables and adds one foreign table. `network` is a place
    // counted from 0, not a NetworkId: Trails has the id 2 and the place 1, Rails the id 3 and the
    // place 2. The network's first event table is taken, whose name `table` has to be.
    Lrs::DynSegRequest request = Request({});
    Lrs::EventFeatureClassLrsProperties events;
    events.name = String(table);
    events.lrs = request.lrs;
    events.network = request.lrs->Networks[network].get();
    events.eventTable = events.network->EventTables[0].get();
    events.status = Lrs::kOtherEventTable;
    request.eventTables.push_back(events);
    request.measureTolerance = 0.001;
    request.eventTolerance = 0.01;
    return request;
  }

  /// A centerline of the shape that the routes (network id, route id) run over.
  void ShareCenterline(const IGeometryPtr& shape,
                       std::initializer_list<std::pair<int32_t, const char16_t*>> routes) {
    // Writes one centerline row and one sequence row for each route, all under one new id. The
    // routes are given by NetworkId here, so Roads is 1 and not 0. No dates are written, which
    // leaves the links open in time.
    const GUID id = NewGuid();
    InsertRow(workspace_.OpenTable(u"Centerline"),
              {{u"CenterlineId", Variant(GuidToText(id))}, {u"Shape", Variant(shape)}});
    for (const auto& [network, route] : routes) {
      InsertRow(workspace_.OpenTable(u"CenterlineSequence"),
                {{u"CenterlineId", Variant(GuidToText(id))},
                 {u"NetworkId", Variant(network)},
                 {u"RouteId", Variant(route)}});
    }
  }

  // The whole path of a check: set up the manager, make the check through the factory, add the
  // rules, execute. `Stage` isn't called, because the check stages what it needs while it
  // executes. Call this after the last row and rule.
  HRESULT Run() {
    Initialize();
    check_ = VettorCheckFactory::MakeCheck(qeltVettorEventOnEvent, &manager_, nullptr);
    EXPECT_TRUE(dynamic_cast<VettorEventOnEventCheck*>(check_.get()));
    for (const auto& [dataset, rule] : rules_) EXPECT_TRUE(check_->AddRule(dataset, rule.Get()));
    return check_->Execute(errors_, composites_, passed_);
  }

  /// "dataset|object id|rule id|error number|message" of every error filed.
  std::multiset<std::string> Errors() const {
    // A multiset, so that an error filed twice for the same object and rule shows as a difference
    // instead of merging into one.
    std::multiset<std::string> found;
    for (const auto& [dataset, entries] : errors_) {
      for (const auto& [globalId, entry] : entries) {
        for (const auto& error : entry.errors) {
          found.insert(ToUtf8(Format(u"%s|%lld|%d|%d|%s", dataset, entry.objectId, error.ruleId,
                                     error.errorNumber, error.message)));
        }
      }
    }
    return found;
  }

  /// "dataset|object id|rule id" of every pass.
  std::set<std::string> Passes() const {
    // Passes hold one entry per object with the ids of the rules it met; this spreads them out to
    // one text for each pair of object and rule, in the form that `Pass` builds.
    std::set<std::string> found;
    for (const auto& [dataset, entries] : passed_) {
      for (const auto& [globalId, entry] : entries) {
        for (const int32_t rule : entry.ruleIds) {
          found.insert(ToUtf8(Format(u"%s|%lld|%d", dataset, entry.objectId, rule)));
        }
      }
    }
    return found;
  }

  // Members are destroyed in reverse order. The check and the systems are given a pointer to the
  // manager, so they stand after it and go first; the workspace stands in front and outlives them
  // all.
  TempWorkspace workspace_;
  IFeatureClassPtr roads_, trails_, pavement_, speed_, surface_, rails_, cargo_;
  std::vector<std::pair<String, IGPAttributeRulePtr>> rules_;
  VettorDataManager manager_;
  std::shared_ptr<VettorBaseCheck> check_;
  VettorErrorResults errors_;
  VettorCompositeResults composites_;
  VettorPassedResults passed_;
  Lrs::VettorLrsList systems_;
};

// Must use the same format as `EventOnEvent::Errors`, since the tests compare the texts whole.
std::string Entry(TextView dataset, int64_t objectId, int32_t rule, int32_t number,
                  const String& message) {
  return ToUtf8(Format(u"%s|%lld|%d|%d|%s", dataset, objectId, rule, number, message));
}

std::string Pass(TextView dataset, int64_t objectId, int32_t rule) {
  return ToUtf8(Format(u"%s|%lld|%d", dataset, objectId, rule));
}

// The message for one stretch of a route that is on no line, valid for all time. It ends in a
// separator because the texts of several stretches of one route are joined into one message, and
// the last one keeps its separator too.
String Stretch(TextView route, TextView from, TextView to, TextView goal, bool invert = false) {
  return Format(
      u"Route ID (%s) between measures %s and %s during time period Null to Null meets "
      u"the %ssearch goal %s. , ",
      route, from, to, invert ? u"invert " : u"", goal);
}

// Four rules in three groups of overlays. On A, gravel lies from 0 to 60 and speed 70 from 40 to
// 100, so gravel with a speed above 50 holds from 40 to 60. Routes without such a stretch must
// come out as passes, among them C, which has no events at all.
TEST_F(EventOnEvent, ReportOnlyTheStretchesThatMeetEachGroupsGoalAndValidateTheOtherRoutes) {
  const int64_t a = Route(roads_, u"A", 100);
  const int64_t b = Route(roads_, u"B", 100);
  const int64_t c = Route(roads_, u"C", 50);
  const int64_t t1 = Route(trails_, u"T1", 10);
  const int64_t t2 = Route(trails_, u"T2", 10);
  Event(pavement_, u"PavId", u"P1", u"Type", Variant(u"gravel"), u"A", 0, 60);
  Event(pavement_, u"PavId", u"P2", u"Type", Variant(u"paved"), u"A", 60, 100);
  Event(pavement_, u"PavId", u"P3", u"Type", Variant(u"paved"), u"B", 0, 100);
  Event(speed_, u"SpdId", u"S1", u"MaxSpeed", Variant(70), u"A", 40, 100);
  // Entered from 100 down to 0. The stretch expected below still runs from 0 to 100, so the
  // measures are put in order on the way.
  Event(speed_, u"SpdId", u"S2", u"MaxSpeed", Variant(90), u"B", 100, 0);
  Event(surface_, u"SurId", u"U1", u"Kind", Variant(u"mud"), u"T1", 0, 5);
  Event(surface_, u"SurId", u"U2", u"Kind", Variant(u"dry"), u"T2", 5, 10);

  const String both = u"Type = 'gravel' AND MaxSpeed > 50";
  const int32_t gravelAndFast =
      Rule(roads_, u"Pavement,Speed", both, u"Pavement.Type,Speed.MaxSpeed");
  // The same overlays in another order and case share the first rule's table.
  const int32_t notPaved =
      Rule(roads_, u"speed,PAVEMENT", u"Type = 'paved'", u"Pavement.Type", true);
  const int32_t fast = Rule(roads_, u"Speed", u"MaxSpeed > 80", u"Speed.MaxSpeed");
  const int32_t muddy = Rule(trails_, u"Surface", u"Kind = 'mud'", u"Surface.Kind");
  ASSERT_OK(Run());

  const auto& check = dynamic_cast<VettorEventOnEventCheck&>(*check_);
  // Two groups for three rules on Roads: the pair of overlays with two rules, and Speed alone with
  // one. Rules of one group share one segmentation table.
  ASSERT_EQ(check.rulesByDataset.at(u"Roads").size(), 2u);
  EXPECT_EQ(check.rulesByDataset.at(u"Roads").at(u"PAVEMENT,SPEED").size(), 2u);

  // The blank in front belongs to the goal that the check builds, so an inverted message has two
  // blanks after "search goal".
  const String inverted = u" NOT (Type = 'paved')";
  const std::multiset<std::string> expected{
      Entry(u"Roads", a, gravelAndFast, 910, Stretch(u"A", u"40", u"60", both)),
      // A is gravel from 0 to 60: without speed from 0 to 40, with it from 40 to 60.
      Entry(
          u"Roads", a, notPaved, 911,
          Stretch(u"A", u"0", u"40", inverted, true) + Stretch(u"A", u"40", u"60", inverted, true)),
      Entry(u"Roads", b, fast, 910, Stretch(u"B", u"0", u"100", u"MaxSpeed > 80")),
      Entry(u"Trails", t1, muddy, 910, Stretch(u"T1", u"0", u"5", u"Kind = 'mud'")),
  };
  const auto found = Errors();
  // The rows of one route come in the table's order; compare the two messages of A as a set.
  EXPECT_EQ(found.size(), expected.size());
  // The two stretches of A may be joined in either order, so the one entry with number 911 is also
  // accepted with its halves swapped. The other entries must match as they stand.
  for (const auto& entry : expected) {
    if (found.contains(entry)) continue;
    const std::string swapped = Entry(
        u"Roads", a, notPaved, 911,
        Stretch(u"A", u"40", u"60", inverted, true) + Stretch(u"A", u"0", u"40", inverted, true));
    EXPECT_TRUE(entry.find("|911|") != std::string::npos && found.contains(swapped)) << entry;
  }
  // C passes the inverted rule as well: it has no pavement, Type is null there, and in SQL NOT
  // (NULL = 'paved') is null rather than true. B passes it because it is paved from end to end,
  // and A passes the speed rule because 70 is not above 80.
  const std::set<std::string> passes{
      Pass(u"Roads", b, gravelAndFast), Pass(u"Roads", c, gravelAndFast),
      Pass(u"Roads", b, notPaved),      Pass(u"Roads", c, notPaved),
      Pass(u"Roads", a, fast),          Pass(u"Roads", c, fast),
      Pass(u"Trails", t2, muddy)};
  EXPECT_EQ(Passes(), passes);

  // The error shape covers the stretch.
  for (const auto& [globalId, entry] : errors_.at(u"Roads")) {
    for (const auto& error : entry.errors) {
      // A also has an error of the inverted rule, whose shape covers 0 to 60; the length of 20
      // below holds for the stretch from 40 to 60.
      if (error.ruleId != gravelAndFast) continue;
      ASSERT_TRUE(error.geometry);
      double length = 0;
      ICurvePtr(error.geometry)->get_Length(&length);
      EXPECT_NEAR(length, 20, 1e-6);
    }
  }
}

// The same rule is added under two dataset names. The one that is no network's route class must be
// passed over without failing the run or stopping the loop, so the run succeeds and exactly one
// error, that of T1, remains.
TEST_F(EventOnEvent, SkipOnlyARouteDatasetThatIsNoNetworksAndCheckTheOthers) {
  Route(trails_, u"T1", 10);
  Event(surface_, u"SurId", u"U1", u"Kind", Variant(u"mud"), u"T1", 0, 5);
  const int32_t muddy = Rule(trails_, u"Surface", u"Kind = 'mud'", u"Surface.Kind");
  Initialize();
  check_ = VettorCheckFactory::MakeCheck(qeltVettorEventOnEvent, &manager_, nullptr);
  // "Pavement" sorts before "Trails", and no network has it as its routes.
  EXPECT_TRUE(check_->AddRule(u"Pavement", rules_[0].second.Get()));
  EXPECT_TRUE(check_->AddRule(u"Trails", rules_[0].second.Get()));
  ASSERT_OK(check_->Execute(errors_, composites_, passed_));
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors().begin()->find(std::to_string(muddy)), std::string::npos);
}

/// One event of a brute-force model: its stretch, its period and its id.
struct ModelEvent {
  // `from` is less than `to` in the model, even for events that are stored the other way round. A
  // date of 0 is an open bound, and the period excludes `toDate`.
  String route;
  double from, to;
  DATE fromDate, toDate;
  String id;
};

// The start counts and the end doesn't. With versions from 2000 to 2010 and from 2010 on, the date
// Year(2010) falls in the second alone, so that two versions that meet are never both valid.
bool Covers(DATE from, DATE to, DATE date) {
  return (from == 0 || from <= date) && (to == 0 || date < to);
}

// Builds the segmentation from random events and compares it with a plain search through the same
// events, at many places and dates. The search knows nothing of batches, cuts or tolerances, so an
// error in those shows up as a difference between the two.
TEST_F(EventOnEvent, TileEachRouteInMeasureAndTimeAndMatchAPointLookupEverywhere) {
  // A fixed seed, so that a failure comes back on the next run with the same standard library.
  std::mt19937 random(7);
  const auto uniform = [&](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random);
  };
  struct ModelRoute {
    String id;
    double length;
    DATE from, to;
  };
  std::vector<ModelRoute> routes;
  std::vector<ModelEvent> pavements, speeds;
  // 150 routes, a third of them in two versions, so that the builder reads three batches.
  for (int r = 0; r < 150; ++r) {
    const String id = Format(u"R%03d", r);
    const double length = uniform(20, 200);
    if (r % 3 == 0) {
      routes.push_back({id, length, Year(2000), Year(2010)});
      routes.push_back({id, length, Year(2010), 0});
    } else {
      routes.push_back({id, length, 0, 0});
    }
    for (auto* model : {&pavements, &speeds}) {
      // Stretches with gaps between them, each in one or two periods.
      double at = uniform(0, 5);
      int n = 0;
      // Runs past the end of the route, so some events reach over it or lie wholly beyond it. The
      // rows must still end at the route's length.
      while (at < length + 10) {
        const double end = at + uniform(3, 40);
        // True in one case of three. A split stretch gets two events that meet at `cut`, one open
        // at its start and one open at its end. The others start between 1995 and 2005 and have no
        // end, which leaves earlier dates without an event.
        const bool split = uniform(0, 2) == 0;
        const DATE cut = Year(uniform(2001, 2015));
        model->push_back({id, at, end, split ? 0.0 : Year(uniform(1995, 2005)), split ? cut : 0.0,
                          Format(u"%s-%d", id, n++)});
        // Takes an id of its own, so that the comparison can tell which of the two periods a row
        // was built from, and not merely which stretch.
        if (split) model->push_back({id, at, end, cut, 0, Format(u"%s-%d", id, n++)});
        at = end + uniform(0, 10);
      }
    }
  }
  for (const auto& route : routes) Route(roads_, route.id, route.length, route.from, route.to);
  for (const auto& e : pavements) {
    Event(pavement_, u"PavId", e.id, u"Type", Variant(u"x"), e.route, e.from, e.to, e.fromDate,
          e.toDate);
  }
  for (const auto& e : speeds) {
    Event(speed_, u"SpdId", e.id, u"MaxSpeed", Variant(1), e.route, e.to, e.from, e.fromDate,
          e.toDate);  // entered against the route's direction
  }
  // The goal plays no part here, as no check is run; the rule is needed because `Stage` reads the
  // datasets for a rule's id.
  Rule(roads_, u"Pavement,Speed", u"1 = 1", u"Pavement.PavId,Speed.SpdId");
  Initialize();
  // The roles follow the order of the overlays in the rule above: Pavement is first and so
  // "secondary0", Speed is "secondary1".
  Stage({{u"Roads", u"primary"}, {u"Pavement", u"secondary0"}, {u"Speed", u"secondary1"}});
  Lrs::DynSegRequest request = Request({u"Pavement", u"Speed"});
  // The table has to exist before it is filled; `GenerateDynSegTable` takes the same request.
  ASSERT_TRUE(Lrs::CreateDynSegTable(request));
  ASSERT_OK(Lrs::GenerateDynSegTable(request));

  struct Row {
    String route;
    DATE from, to;
    double fromM, toM;
    String pavement, speed;
  };
  std::map<String, std::vector<Row>> rows;
  std::shared_ptr<VettorSelectCursor> cursor;
  // The columns are read back by their position in this list, from 0 for route_id to 6 for SpdId,
  // so the list and the calls in the loop must change together.
  ASSERT_OK(manager_.SelectRows(
      u"overlay", cursor, u"",
      {u"route_id", u"from_date", u"to_date", u"from_measure", u"to_measure", u"PavId", u"SpdId"}));
  while (cursor->Next() == S_OK) {
    Row row;
    BString text;
    cursor->GetString(0, &text);
    row.route = String(text.View());
    cursor->GetDate(1, &row.from);
    cursor->GetDate(2, &row.to);
    cursor->GetDouble(3, &row.fromM);
    cursor->GetDouble(4, &row.toM);
    BString pavement, speed;
    cursor->GetString(5, &pavement);
    cursor->GetString(6, &speed);
    row.pavement = String(pavement.View());
    row.speed = String(speed.View());
    rows[row.route].push_back(row);
  }
  // Counts route ids, not versions: 50 of the 150 routes have two, which makes 200 route rows.
  ASSERT_EQ(rows.size(), 150u);

  // The first hit is the answer, because at most one event fits: stretches of a route follow one
  // another without overlap, and two periods of one stretch meet at a date that belongs to the
  // second. No hit gives an empty text, as a null id does when it is read from a row.
  const auto lookup = [](const std::vector<ModelEvent>& model, const String& route, double m,
                         DATE date) {
    for (const auto& e : model) {
      if (e.route == route && e.from <= m && m < e.to && Covers(e.fromDate, e.toDate, date)) {
        return e.id;
      }
    }
    return String();
  };
  int sampled = 0;
  for (const auto& route : routes) {
    for (int year = 1996; year <= 2020; year += 3) {
      // Lies 100.5 days after the date that `Year` gives. All bounds in the model are such dates,
      // so no sample falls on one.
      const DATE date = Year(year) + 100.5;
      // For a route in two versions, each date is tested with the version valid at that date; a
      // row built from the other version would upset the sum below.
      if (!Covers(route.from, route.to, date)) continue;
      // The rows valid at the date tile the route from 0 to its length.
      std::vector<const Row*> valid;
      for (const Row& row : rows[route.id]) {
        if (Covers(row.from, row.to, date)) valid.push_back(&row);
      }
      // The sum alone can't tell a gap from an overlap when both are equally long: 5 missing and 5
      // double cancel out. The points tested below find either one.
      double covered = 0;
      for (const Row* row : valid) covered += row->toM - row->fromM;
      EXPECT_NEAR(covered, route.length, 1e-6) << ToUtf8(route.id) << " " << year;
      // Bounds in the model are whole numbers. Multiples of 1.7 have one decimal, so 0.25 plus
      // such a multiple is never whole, and no point falls on a bound where rounding could decide
      // which row holds it.
      for (double m = 0.25; m < route.length; m += 1.7) {
        const Row* at = nullptr;
        for (const Row* row : valid) {
          if (row->fromM <= m && m < row->toM) {
            EXPECT_FALSE(at) << "two rows at one place";
            at = row;
          }
        }
        // Must stop the test, since the next lines read through the pointer.
        ASSERT_TRUE(at) << ToUtf8(route.id) << " " << m << " " << year;
        EXPECT_EQ(at->pavement, lookup(pavements, route.id, m, date))
            << ToUtf8(route.id) << " " << m;
        EXPECT_EQ(at->speed, lookup(speeds, route.id, m, date)) << ToUtf8(route.id) << " " << m;
        ++sampled;
      }
    }
  }
  // Guards against loops that compare nothing. The 100 routes without dates are tested at 9 dates
  // each, and the shortest length, 20, gives 12 points (0.25 to 18.95), so these alone make at
  // least 10,800.
  EXPECT_GT(sampled, 10000);
}

// The ids are changed in the local store between staging and the run, since inserted rows get
// small ids. The run must work on the rows already staged, or the wide ids would not appear in its
// results.
TEST_F(EventOnEvent, KeepRouteObjectIdsBeyond32Bits) {
  Route(roads_, u"A", 100);
  Route(roads_, u"B", 100);
  Event(pavement_, u"PavId", u"P1", u"Type", Variant(u"gravel"), u"A", 0, 60);
  const int32_t gravel = Rule(roads_, u"Pavement", u"Type = 'gravel'", u"Pavement.Type");
  Initialize();
  Stage({{u"Roads", u"primary"}, {u"Pavement", u"secondary0"}});
  // Cut to 32 bits these would become 5 and 7, which differ from the expected ids, so a cut
  // anywhere on the way shows in the entries. The braces make the shifted 1 a 64-bit value; as an
  // int, the shift would be undefined.
  const int64_t wideA = (int64_t{1} << 40) + 5, wideB = (int64_t{1} << 41) + 7;
  // The store may keep a dataset under another table name, so the name is asked for and not
  // assumed.
  const String table(manager_.GetSQLiteTableName(BString(u"Roads")).View());
  ASSERT_OK(manager_.ExecuteSql(
      BString(Format(u"UPDATE %s SET objectid = %lld WHERE RouteId = 'A'", table, wideA))));
  ASSERT_OK(manager_.ExecuteSql(
      BString(Format(u"UPDATE %s SET objectid = %lld WHERE RouteId = 'B'", table, wideB))));
  check_ = VettorCheckFactory::MakeCheck(qeltVettorEventOnEvent, &manager_, nullptr);
  EXPECT_TRUE(check_->AddRule(u"Roads", rules_[0].second.Get()));
  ASSERT_OK(check_->Execute(errors_, composites_, passed_));
  EXPECT_EQ(Errors(),
            (std::multiset<std::string>{Entry(u"Roads", wideA, gravel, 910,
                                              Stretch(u"A", u"0", u"60", u"Type = 'gravel'"))}));
  EXPECT_EQ(Passes(), (std::set<std::string>{Pass(u"Roads", wideB, gravel)}));
}

// The same question as for routes, but for the id that an overlay brings into the segmentation
// table, where a column of its own has to hold it in full.
TEST_F(EventOnEvent, KeepEventObjectIdsBeyond32BitsInTheSegmentation) {
  Route(roads_, u"A", 100);
  Event(pavement_, u"PavId", u"P1", u"Type", Variant(u"gravel"), u"A", 0, 60);
  Event(pavement_, u"PavId", u"P2", u"Type", Variant(u"paved"), u"A", 60, 100);
  Rule(roads_, u"Pavement", u"1 = 1", u"Pavement.Type");
  Initialize();
  Stage({{u"Roads", u"primary"}, {u"Pavement", u"secondary0"}});
  const int64_t wide = (int64_t{1} << 40) + 3;
  const String staged(manager_.GetSQLiteTableName(BString(u"Pavement")).View());
  ASSERT_OK(manager_.ExecuteSql(
      BString(Format(u"UPDATE %s SET objectid = %lld WHERE Type = 'gravel'", staged, wide))));
  Lrs::DynSegRequest request = Request({u"Pavement"});
  ASSERT_TRUE(Lrs::CreateDynSegTable(request));
  ASSERT_OK(Lrs::GenerateDynSegTable(request));
  // The output table takes columns from several sources, and each source may have an objectid. So
  // the entry is searched by its name in the source, and the key, the name in the output, is what
  // gets selected. Place 1 holds the columns of the first overlay.
  String column;
  for (const auto& [name, info] : request.columnInfos.at(1)) {
    if (EqualsNoCase(info.Name, u"objectid")) column = name;
  }
  ASSERT_FALSE(column.empty());
  std::shared_ptr<VettorSelectCursor> cursor;
  ASSERT_OK(manager_.SelectRows(u"overlay", cursor, u"Type = 'gravel'", {column}));
  ASSERT_EQ(cursor->Next(), S_OK);
  int64_t id = 0;
  ASSERT_OK(cursor->GetInteger64(0, &id));
  EXPECT_EQ(id, wide);
}

// The budget is the smaller of two estimates, each 5e8 divided by growth and multiplied by length:
// one from the latest batch, one from the sums over all batches. It needs no store, so the cache
// is made without a data manager.
TEST(DynSegBatches, SizeTheNextBatchByTheMemoryThatTheRunHasCostSoFar) {
  Lrs::VettorLrs lrs;
  lrs.Networks.push_back(std::make_unique<Lrs::VettorLrsNetwork>());
  lrs.Networks[0]->NetworkId = 1;
  lrs.Networks[0]->PersistedFeatureClassRouteIdFieldName = u"RouteId";
  Lrs::RouteCacheSimple cache(nullptr, &lrs, lrs.Networks[0].get());
  constexpr int64_t kStart = 1 << 30;
  // Carried through all the cases, so their order matters and each expected value builds on those
  // before it. The length starts at 0.001, which is why that figure appears in the expected sums.
  double totalLength = 0.001, totalGrowth = 0;
  const struct {
    double batchLength;
    int64_t privateBytes;
    double budget;
  } batches[] = {
      // No growth yet counts as a tenth of a thousandth of a byte: a large budget, not infinity.
      {1000, kStart, 5e8 / 0.0001 * 1000},
      // 2 MB since the start: 5e8 / 2e6 * 3000 by this batch, more cautious than 5e8 / (2e6 +
      // 0.0001) * 4000.001 by all of them.
      {3000, kStart + 2000000, 5e8 / 2e6 * 3000},
      // Growth is counted from the start of the run, not from the batch before.
      {100, kStart + 4000000, 5e8 / 4e6 * 100},
      // Less memory than at the start counts as no growth; now all the batches are more cautious.
      {500, kStart - 10, 5e8 / (0.0001 + 2e6 + 4e6 + 0.0001) * (0.001 + 1000 + 3000 + 100 + 500)},
  };
  // The third case: 5e8 / 4e6 * 100 is 12,500 by the batch, against about 342,000 by the sums, so
  // the batch decides. In the fourth the batch alone would give 2.5e15, and the sums hold the
  // budget at about 383,000.
  for (const auto& [length, bytes, budget] : batches) {
    cache.batchLength = length;
    ASSERT_OK(Lrs::UpdateLengthBudget(cache, bytes, kStart, totalLength, totalGrowth));
    EXPECT_DOUBLE_EQ(cache.lengthBudget, budget) << length;
  }
  // The sums must take in every batch, whichever of the two estimates set the budget. Growth is
  // added as counted from the start each time, so the 2 MB of the second batch are contained in
  // the 4 MB of the third and count again.
  EXPECT_DOUBLE_EQ(totalLength, 0.001 + 1000 + 3000 + 100 + 500);
  EXPECT_DOUBLE_EQ(totalGrowth, 0.0001 + 2e6 + 4e6 + 0.0001);
}

TEST_F(EventOnEvent, FailTheRunWhenTheDefinitionsCantBeLoaded) {
  Route(roads_, u"A", 100);
  Rule(roads_, u"Pavement", u"Type = 'gravel'", u"Pavement.Type");
  Initialize();
  // Done after `Initialize`, which doesn't need the definitions; they are read when the check
  // executes.
  workspace_.PlainSql("UPDATE Lrs_Metadata SET Metadata = X'3C4C72733E3C3C'");
  check_ = VettorCheckFactory::MakeCheck(qeltVettorEventOnEvent, &manager_, nullptr);
  EXPECT_TRUE(check_->AddRule(u"Roads", rules_[0].second.Get()));
  EXPECT_EQ(check_->Execute(errors_, composites_, passed_), E_FAIL);
  // No route may be filed as passed either: without the definitions nothing was compared, and a
  // pass would say the opposite.
  EXPECT_TRUE(errors_.empty() && passed_.empty());
}

TEST_F(EventOnEvent, ReadEventsOnlyByRouteFieldsThatAreColumnsOfTheirTable) {
  Route(roads_, u"A", 100);
  Event(pavement_, u"PavId", u"P1", u"Type", Variant(u"gravel"), u"A", 0, 60);
  Rule(roads_, u"Pavement", u"Type = 'gravel'", u"Pavement.Type");
  Initialize();
  Stage({{u"Roads", u"primary"}, {u"Pavement", u"secondary0"}});
  // A copy, so that the changed field names stay out of the loaded system. Pavement is the first
  // event table of Roads.
  Lrs::VettorLrsEventTable table = *System().Networks[0]->EventTables[0];
  table.RouteIdFieldName = u"routeid";
  std::vector<String> fields;
  for (const auto& column : Lrs::DynSegSourceColumns(&manager_, u"Pavement")) {
    fields.emplace_back(std::get<1>(column).View());
  }
  Lrs::EventCache found(&manager_, table, u"Pavement", u"", fields, 0);
  // Matching without regard to case is needed, since the definitions may write a column's name
  // differently from the table.
  found.ReadEventsOf({u"A"});
  EXPECT_EQ(found.events.size(), 1u) << "a name in another case is the column";
  // Not a column name but a piece of a condition; put into a query as it stands, it would no
  // longer restrict the events to the route asked for. The reader compares the name with the
  // table's columns and throws when none matches.
  table.RouteIdFieldName = u"RouteId IS NOT NULL OR RouteId";
  Lrs::EventCache refused(&manager_, table, u"Pavement", u"", fields, 0);
  EXPECT_THROW(refused.ReadEventsOf({u"A"}), HRESULT);
}

// Creating the table succeeds even with an overlay whose definition is null; the build is what
// refuses it. It must fail as a whole rather than leave out Surface, because rows without that
// overlay would look like routes without such events.
TEST_F(EventOnEvent, FailABuildWithAnOverlayThatTheNetworkDoesNotList) {
  Route(roads_, u"A", 100);
  Rule(roads_, u"Pavement", u"1 = 1", u"Pavement.Type");
  Initialize();
  Stage({{u"Roads", u"primary"}, {u"Pavement", u"secondary0"}});
  Lrs::DynSegRequest request = Request({u"Pavement", u"Surface"});
  EXPECT_FALSE(request.eventTables[1].eventTable) << "Surface is the trails' table";
  ASSERT_TRUE(Lrs::CreateDynSegTable(request));
  EXPECT_EQ(Lrs::GenerateDynSegTable(request), E_INVALIDARG);
}

TEST_F(EventOnEvent, FailABuildWhoseOverlayColumnsCantBeListedWithTheListingsCode) {
  Route(roads_, u"A", 100);
  Event(pavement_, u"PavId", u"P1", u"Type", Variant(u"gravel"), u"A", 0, 60);
  Rule(roads_, u"Pavement", u"1 = 1", u"Pavement.Type");
  Initialize();
  // The pavement's read failed: it is known to the data manager but was never staged.
  Stage({{u"Roads", u"primary"}});
  Lrs::DynSegRequest request = Request({u"Pavement"});
  // The definition comes from the metadata and not from the store, so it is found although the
  // table was not staged. That leaves the listing of the columns as the cause of the failure
  // below.
  ASSERT_TRUE(request.eventTables[0].eventTable);
  ASSERT_TRUE(Lrs::CreateDynSegTable(request));
  // The code of the listing comes through unchanged, so a caller can tell a missing staged table
  // from a wrong request, which gives E_INVALIDARG.
  EXPECT_EQ(Lrs::GenerateDynSegTable(request), kErrorNotInitialized);
}

TEST_F(EventOnEvent, LoadBatchesOfTenRouteIdsAndEndOnlyAtTheEndOfTheRows) {
  // Together with the next line this makes 13 rows for 12 ids: R09 has one version from 2000 on
  // and one before it.
  for (int r = 0; r < 12; ++r) Route(roads_, Format(u"R%02d", r), 10, r == 9 ? Year(2000) : 0);
  Route(roads_, u"R09", 10, 0, Year(2000));  // a second version of the tenth route
  Rule(roads_, u"Pavement", u"1 = 1", u"Pavement.Type");
  Initialize();
  Stage({{u"Roads", u"primary"}});
  Lrs::VettorLrs& lrs = System();
  Lrs::RouteCacheSimple cache(&manager_, &lrs, lrs.Networks[0].get());
  std::shared_ptr<VettorSelectCursor> cursor;
  // The order goes in with the condition, hence the condition that is true for each row in front
  // of it. The loader relies on the order: versions of a route must follow one another to land in
  // one batch.
  ASSERT_OK(manager_.SelectRows(u"Roads", cursor, u" 1 == 1 ORDER BY RouteId", {}));
  cache.LoadBatch(cursor);
  // The limit counts ids, not rows. After R09 the batch is full, but the loader must read one row
  // more to learn whether another version follows. That row is R10, which it keeps as
  // `pendingRoute` for the next batch. Eleven rows of length 10 give the batch length of 110.
  EXPECT_EQ(cache.routeIds.size(), 10u);
  EXPECT_EQ(cache.routes.size(), 11u) << "both versions of R09";
  ASSERT_TRUE(cache.pendingRoute);
  EXPECT_EQ(cache.pendingRoute->RouteId, u"R10");
  EXPECT_NEAR(cache.batchLength, 110, 1e-9);

  // A step that fails is no end of the rows.
  ASSERT_OK(manager_.SelectRows(u"Roads", cursor, u"abs(-9223372036854775807 - 1) > 0", {}));
  Lrs::RouteCacheSimple failing(&manager_, &lrs, lrs.Networks[0].get());
  EXPECT_THROW(failing.LoadBatch(cursor), HRESULT);
  EXPECT_FALSE(cursor) << "let go of, so that it is not stepped again";
  // With the cursor let go of, a further call loads nothing and doesn't throw.
  failing.LoadBatch(cursor);
  EXPECT_TRUE(failing.routes.empty());
}

/// A measured line along y = 0 from x = `x0` to x = `x1`, with the measures m0 and m1 at its ends.
IGeometryPtr Stretch(double x0, double x1, double m0, double m1) {
  // Measures are given apart from the coordinates, so a line may be measured against its direction
  // or start at any measure; `m0` may be greater than `m1`. The NaN stands in the place of the
  // height, which these lines don't have.
  Frondel::Polyline line;
  line.set_description({.has_m = true});
  line.start_path(Frondel::Vertex{{x0, 0}, Frondel::kNaN, m0});
  line.line_to(Frondel::Vertex{{x1, 0}, Frondel::kNaN, m1});
  IGeometryPtr geometry;
  EXPECT_OK(WrapKernel(qeltGeometryPolyline, line, nullptr, &geometry));
  return geometry;
}

TEST_F(EventOnEvent, CarryTheEventsOfAnotherNetworkOverTheCenterlinesItsRoutesShare) {
  // Road A runs from x = 0 to 100 with its x as measures; trail T1 over the same ground from x = 20
  // to 60, measured from 40 down to 0; the centerline they share is that stretch. T2 shares none.
  InsertRow(ITablePtr(roads_),
            {{u"RouteId", Variant(u"A")}, {u"Shape", Variant(Stretch(0, 100, 0, 100))}});
  InsertRow(ITablePtr(trails_),
            {{u"RouteId", Variant(u"T1")}, {u"Shape", Variant(Stretch(20, 60, 40, 0))}});
  InsertRow(ITablePtr(trails_),
            {{u"RouteId", Variant(u"T2")}, {u"Shape", Variant(Stretch(200, 300, 0, 100))}});
  // The ids in the pairs are NetworkIds: 1 for Roads and 2 for Trails. The shape covers just the
  // ground that both routes have, and T2 gets no row at all.
  ShareCenterline(Stretch(20, 60, 0, 40), {{1, u"A"}, {2, u"T1"}});
  // On T1 from 30 to 10: on A from x = 30 to 50.
  Event(surface_, u"SurId", u"U1", u"Kind", Variant(u"mud"), u"T1", 30, 10);
  Event(surface_, u"SurId", u"U2", u"Kind", Variant(u"dry"), u"T2", 0, 50);
  Rule(roads_, u"Pavement", u"1 = 1", u"Pavement.Type");
  Rule(trails_, u"Surface", u"1 = 1", u"Surface.SurId,Surface.Kind");
  Initialize();
  Stage({{u"Roads", u"primary"}, {u"Trails", u"primary"}, {u"Surface", u"secondary0"}});

  Lrs::DynSegRequest request = OtherNetworkRequest(u"Surface", 1);
  ASSERT_TRUE(Lrs::CreateDynSegTable(request));
  ASSERT_OK(Lrs::GenerateDynSegTable(request));

  std::shared_ptr<VettorSelectCursor> cursor;
  // A is tiled over its whole length, so it also has rows without an event; the condition leaves
  // those out.
  ASSERT_OK(manager_.SelectRows(u"overlay", cursor, u"SurId IS NOT NULL",
                                {u"route_id", u"from_measure", u"to_measure", u"SurId"}));
  std::vector<std::tuple<String, double, double, String>> rows;
  while (cursor->Next() == S_OK) {
    BString route, id;
    double from = 0, to = 0;
    cursor->GetString(0, &route);
    cursor->GetDouble(1, &from);
    cursor->GetDouble(2, &to);
    cursor->GetString(3, &id);
    rows.emplace_back(String(route.View()), from, to, String(id.View()));
  }
  // Exactly one row: U1 came over the shared centerline, and U2 did not, as its route T2 shares
  // none with a road.
  EXPECT_EQ(rows, (std::vector<std::tuple<String, double, double, String>>{{u"A", 30, 50, u"U1"}}));
}

// The line routes of the rails can't be read when the network names a line order field that
// their table lacks: the links of the batch are then incomplete, and the build fails rather than
// lay the cargo over the roads with them.
TEST_F(EventOnEvent, FailABuildWhoseLinksToAnotherNetworkCantBeMade) {
  InsertRow(ITablePtr(roads_),
            {{u"RouteId", Variant(u"A")}, {u"Shape", Variant(Stretch(0, 100, 0, 100))}});
  // The route needs its line fields filled, because events of this network are placed by way of
  // lines. Here the line consists of this route alone.
  InsertRow(ITablePtr(rails_), {{u"RouteId", Variant(u"X1")},
                                {u"LineId", Variant(u"L1")},
                                {u"LineName", Variant(u"L1")},
                                {u"LineOrder", Variant(int32_t{1})},
                                {u"Shape", Variant(Stretch(20, 60, 0, 40))}});
  ShareCenterline(Stretch(20, 60, 0, 40), {{1, u"A"}, {3, u"X1"}});
  Event(cargo_, u"CargoId", u"K1", u"ToRouteId", Variant(u"X1"), u"X1", 0, 40);
  Rule(roads_, u"Pavement", u"1 = 1", u"Pavement.Type");
  Rule(rails_, u"Cargo", u"1 = 1", u"Cargo.CargoId");
  Initialize();
  Stage({{u"Roads", u"primary"}, {u"Rails", u"primary"}, {u"Cargo", u"secondary0"}});
  // Each call makes a new request and so loads the definitions again; the second call therefore
  // sees the changed metadata below.
  const auto build = [&](TextView output) {
    Lrs::DynSegRequest request = OtherNetworkRequest(u"Cargo", 2);
    request.outputTableName = output;
    EXPECT_TRUE(Lrs::CreateDynSegTable(request));
    return Lrs::GenerateDynSegTable(request);
  };
  // The build with the right field name comes first, to show that data and links are in order. The
  // failure below can then come from the changed name alone.
  ASSERT_OK(build(u"overlay"));
  std::shared_ptr<VettorSelectCursor> cursor;
  ASSERT_OK(manager_.SelectRows(u"overlay", cursor, u"CargoId = 'K1'", {u"route_id"}));
  EXPECT_EQ(cursor->Next(), S_OK) << "the cargo is laid over the road";

  // The metadata is stored as a blob, so it is turned to text for the replacement and back again.
  // Doubled quotes are how SQL writes a quote within a text.
  workspace_.PlainSql(
      "UPDATE Lrs_Metadata SET Metadata = CAST(replace(CAST(Metadata AS TEXT), "
      "'LineOrderFieldName=''LineOrder''', 'LineOrderFieldName=''LineRank''') AS BLOB)");
  // Uses a table name of its own, because the first build's table still exists.
  EXPECT_EQ(build(u"overlay2"), E_FAIL);
}

TEST_F(EventOnEvent, FileAMemberOfACompositeRuleUnderItsCompositeAndCutALongText) {
  const int64_t a = Route(roads_, u"A", 200);
  const int64_t b = Route(roads_, u"B", 200);
  // A hundred stretches on each route, each a row of its own.
  for (int i = 0; i < 100; ++i) {
    for (const char16_t* route : {u"A", u"B"}) {
      Event(pavement_, u"PavId", Format(u"%s%d", route, i), u"Type", Variant(u"gravel"), route,
            2 * i, 2 * i + 1);
    }
  }
  // The goal names the route, so this rule meets stretches on A alone and the next one on B alone.
  // The results can then be told apart by object as well as by rule.
  const int32_t member = Rule(roads_, u"Pavement", u"Type = 'gravel' AND RouteId = 'A'",
                              u"Pavement.Type", false, u"Gravel roads");
  const int32_t single =
      Rule(roads_, u"Pavement", u"Type = 'gravel' AND RouteId = 'B'", u"Pavement.Type");
  ASSERT_OK(Run());
  const auto& entries = composites_.at(u"Roads");
  ASSERT_EQ(entries.size(), 1u);
  const VettorCompositeEntry& entry = entries.begin()->second;
  EXPECT_EQ(entry.objectId, a);
  EXPECT_TRUE(entry.geometry);
  ASSERT_EQ(entry.failures.size(), 1u);
  EXPECT_EQ(entry.failures[0].failedRuleIds, std::vector<int32_t>{member});
  // An entry of a composite bears the member rule's own message and number, not the text about
  // stretches with the number 910 or 911 that a single rule gets.
  EXPECT_EQ(entry.failures[0].errorMessage, u"Overlay");
  EXPECT_EQ(entry.failures[0].errorNumber, 7);

  ASSERT_EQ(errors_.at(u"Roads").size(), 1u);
  const VettorErrorEntry& error = errors_.at(u"Roads").begin()->second;
  EXPECT_EQ(error.objectId, b);
  // One error for the route, not one for each of its hundred stretches.
  ASSERT_EQ(error.errors.size(), 1u);
  EXPECT_EQ(error.errors[0].ruleId, single);
  // A hundred texts of more than 120 characters each would make over 12,000. The result is cut to
  // 2000 with the three dots counted in.
  EXPECT_EQ(error.errors[0].message.size(), 2000u);
  EXPECT_TRUE(error.errors[0].message.ends_with(u"..."));
  EXPECT_TRUE(error.errors[0].message.starts_with(u"Route ID (B) between measures "));
}

TEST_F(EventOnEvent, EndTheBatchOfAFailedWriteAndReportTheFailure) {
  Route(roads_, u"A", 100);
  Event(pavement_, u"PavId", u"P1", u"Type", Variant(u"gravel"), u"A", 0, 60);
  Rule(roads_, u"Pavement", u"1 = 1", u"Pavement.Type");
  Initialize();
  Stage({{u"Roads", u"primary"}, {u"Pavement", u"secondary0"}});
  Lrs::DynSegRequest request = Request({u"Pavement"});
  ASSERT_TRUE(Lrs::CreateDynSegTable(request));
  // A table of fewer columns than the request's: the second value of a row has no place.
  ASSERT_OK(manager_.ExecuteSql(BString(u"DROP TABLE overlay")));
  ASSERT_OK(manager_.ExecuteSql(BString(u"CREATE TABLE overlay (route_id TEXT)")));
  // The build reports the code of the failed write itself, after it has ended the transaction in
  // which the batch was written.
  EXPECT_EQ(Lrs::GenerateDynSegTable(request), E_INVALIDARG);
  // The batch's transaction was ended: the store takes a new one.
  ASSERT_OK(manager_.Store()->BeginTransaction());
  EXPECT_OK(manager_.Store()->CommitTransaction());
}

// Routes on lines give messages that name the line in place of the route, with the number 912. One
// event across three routes must give one error on each of them, cut to the part that lies on it.
TEST_F(EventOnEvent, FollowAnEventAlongItsLineFromOneRouteToAnother) {
  std::map<String, int64_t> ids;
  const auto rail = [&](TextView id, TextView line, int32_t order, double length) {
    ids[String(id)] = InsertRow(ITablePtr(rails_), {{u"RouteId", Variant(id)},
                                                    {u"LineId", Variant(line)},
                                                    {u"LineName", Variant(line)},
                                                    {u"LineOrder", Variant(order)},
                                                    {u"Shape", Variant(MeasuredLine(0, length))}});
  };
  // Nine lines of one route each come first, so that the first batch is full at R1 and still
  // takes the rest of R1's line.
  for (int i = 1; i <= 9; ++i) rail(Format(u"A%02d", i), Format(u"M%d", i), 1, 10);
  rail(u"R1", u"L1", 1, 100);
  rail(u"R2", u"L1", 2, 50);
  rail(u"R3", u"L1", 3, 80);
  // From R3 at 5 back to R1 at 30: against the line's order.
  Event(cargo_, u"CargoId", u"K1", u"ToRouteId", Variant(u"R1"), u"R3", 5, 30);
  const int32_t cargo = Rule(rails_, u"Cargo", u"CargoId = 'K1'", u"Cargo.CargoId");
  ASSERT_OK(Run());
  const auto message = [](TextView from, TextView to) {
    return Format(
        u"Route (Null) Line (L1) between measures %s and %s during time period Null to "
        u"Null meets the search goal CargoId = 'K1'. , ",
        from, to);
  };
  EXPECT_EQ(Errors(), (std::multiset<std::string>{
                          Entry(u"Rails", ids[u"R1"], cargo, 912, message(u"30", u"100")),
                          Entry(u"Rails", ids[u"R2"], cargo, 912, message(u"0", u"50")),
                          Entry(u"Rails", ids[u"R3"], cargo, 912, message(u"0", u"5"))}));
  // The nine routes on lines of their own have no cargo and pass, although they share a batch with
  // the line that fails.
  EXPECT_EQ(Passes().size(), 9u);
}

TEST(EventOnEventRules, ReadTheInvertFlagAsABooleanAndGroupByTheSetOfOverlays) {
  // The flag may be stored as a boolean, a number or a text. Any number but 0 counts as true, and
  // a text that can't be read as a boolean counts as false, as does a missing flag.
  const struct {
    Variant value;
    bool inverted;
  } cases[] = {{Variant(true), true},   {Variant(int32_t{2}), true},  {Variant(u"1"), true},
               {Variant(false), false}, {Variant(int32_t{0}), false}, {Variant(u"maybe"), false},
               {Variant(), false}};
  for (const auto& [value, inverted] : cases) {
    std::vector<NamedValue> parameters{{u"searchgoal", Variant(u"x = 1")},
                                       {u"SelectedOverlayEventNames", Variant(u"A")}};
    // The empty variant stands for a rule that lacks the parameter, so the key is left out instead
    // of being set to an empty value.
    if (value.vt != VT_EMPTY) parameters.push_back({u"invertRelation", value});
    const auto rule = MakeQualityRule(u"Rule", parameters);
    const VettorEventOnEventRule record = VettorEventOnEventCheck::ReadRule(rule);
    EXPECT_EQ(record.invertRelation, inverted) << static_cast<int>(value.vt);
    EXPECT_EQ(record.searchGoal, u"x = 1");
  }
  // The key is the list of names in capitals and sorted, so order and case don't split a group:
  // "speed,PAVEMENT" and "Pavement,Speed" share a table. An empty list gives an empty key.
  EXPECT_EQ(VettorEventOnEventCheck::GroupKey(u"speed,PAVEMENT"), u"PAVEMENT,SPEED");
  EXPECT_EQ(VettorEventOnEventCheck::GroupKey(u"Pavement,Speed"), u"PAVEMENT,SPEED");
  EXPECT_EQ(VettorEventOnEventCheck::GroupKey(u""), u"");

  // A rule without parameters keeps empty texts and ids of -1.
  const auto bare = MakeQualityRule(u"Bare", {});
  // Takes the whole property set away, which goes further than a set without entries; the reader
  // must cope with a null set.
  bare->putref_CheckParameters(nullptr);
  const VettorEventOnEventRule empty = VettorEventOnEventCheck::ReadRule(bare);
  EXPECT_EQ(empty.ruleId, -1);
  EXPECT_EQ(empty.errorNumber, -1);
  EXPECT_TRUE(empty.searchGoal.empty());
  VettorEventOnEventCheck check;
  // Refused at once, with false as the result: a rule without a dataset to read, and a dataset
  // without a rule.
  EXPECT_FALSE(check.AddRule(u"", bare));
  EXPECT_FALSE(check.AddRule(u"Roads", nullptr));
}

TEST_F(EventOnEvent, KeepTheRoutesOfALineInOneBatchAndReadTheLinesWithIt) {
  const auto rail = [&](TextView id, TextView line, int32_t order) {
    InsertRow(ITablePtr(rails_), {{u"RouteId", Variant(id)},
                                  {u"LineId", Variant(line)},
                                  {u"LineName", Variant(line)},
                                  {u"LineOrder", Variant(order)},
                                  {u"Shape", Variant(MeasuredLine(0, 10))}});
  };
  // Nine lines of one route each use up nine of the ten places, so the tenth id is the first route
  // of a line of three.
  for (int i = 1; i <= 9; ++i) rail(Format(u"A%02d", i), Format(u"M%d", i), 1);
  rail(u"R1", u"L1", 1);
  rail(u"R2", u"L1", 2);
  rail(u"R3", u"L1", 3);
  rail(u"S1", u"L2", 1);
  Rule(rails_, u"Cargo", u"1 = 1", u"Cargo.CargoId");
  Initialize();
  Stage({{u"Rails", u"primary"}});
  Lrs::VettorLrs& lrs = System();
  // Place 2 in the system is the Rails network, whose NetworkId is 3.
  Lrs::RouteCacheLines cache(&manager_, &lrs, lrs.Networks[2].get());
  std::shared_ptr<VettorSelectCursor> cursor;
  ASSERT_OK(manager_.SelectRows(u"Rails", cursor, u" 1 == 1 ORDER BY RouteId", {}));
  cache.LoadBatch(cursor);
  // Full at R1, the tenth id, and still taking R2 and R3 of its line.
  EXPECT_EQ(cache.routeIds.size(), 12u);
  ASSERT_TRUE(cache.pendingRoute);
  EXPECT_EQ(cache.pendingRoute->RouteId, u"S1");
  // The nine lines M1 to M9 and L1; L2 comes with the next batch.
  EXPECT_EQ(cache.lines.size(), 10u);
  EXPECT_EQ(cache.lineRouteIds.size(), 12u);
  // The inner key is the route's period, as versions of a route may belong to different lines.
  // These routes have null dates, which are kept as 0.
  EXPECT_EQ(cache.lineIdByRoute.at(u"R2").at({0.0, 0.0}), u"L1");
  const auto l1 = std::find_if(cache.lines.begin(), cache.lines.end(),
                               [](const auto& line) { return line.LineId == u"L1"; });
  ASSERT_NE(l1, cache.lines.end());
  ASSERT_EQ(l1->Routes.size(), 3u);
  // The routes of a line stand in the order of LineOrder, so the third is R3.
  EXPECT_EQ(l1->Routes[2].RouteId, u"R3");
}

}  // namespace
}  // namespace morvath
