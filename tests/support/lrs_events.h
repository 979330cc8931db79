#pragma once

// A workspace of dated, measured routes and of line events on them, described by a
// linear-referencing system, with data-quality rules on either class, staged by a real data
// manager for the event checks to read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/linearref/queries/string_utils.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/datetime_helper.h"
#include "morvath/quality/engine/check_factory.h"
#include "support/lrs_metadata.h"
#include "support/quality_checks.h"

namespace morvath {

inline DATE Year(int32_t year) { return DatetimeHelper::ToOADate(year, 1, 1, 0, 0, 0, 0); }

/// The check's text of a date.
inline String EventDateText(DATE date) {
  return String(BString::Adopt(VettorLocationReferencing::StringUtils::DateToText(date)).View());
}

/// A measured line along y = 0 from x = m0 to x = m1, whose measures are its x.
inline IGeometryPtr MeasuredLine(double m0, double m1) {
  Frondel::Polyline line;
  line.set_description({.has_m = true});
  line.start_path(Frondel::Vertex{{m0, 0}, Frondel::kNaN, m0});
  line.line_to(Frondel::Vertex{{m1, 0}, Frondel::kNaN, m1});
  IGeometryPtr geometry;
  EXPECT_OK(WrapKernel(qeltGeometryPolyline, line, nullptr, &geometry));
  return geometry;
}

/// "Routes" (RouteId, FromDate, ToDate) and "Pavement" (EventId, RouteId, FromM, ToM, FromDate,
/// ToDate), both measured polylines, as the network "Roads" and its event table.
class LrsEventWorkspace : public testing::Test {
 protected:
  /// With `lines`, the routes also have "LineId", "LineName" and "LineOrder", the events
  /// "ToRouteId", and the network groups its routes into lines. With `wideIds` both classes take
  /// object ids of 64 bits.
  explicit LrsEventWorkspace(bool lines = false, bool wideIds = false) : wideIds_(wideIds) {
    std::vector<IFieldPtr> routeFields = {
        MakeField(u"RouteId", qeltFieldTypeString, {.length = 20}),
        MakeField(u"FromDate", qeltFieldTypeDate), MakeField(u"ToDate", qeltFieldTypeDate)};
    std::vector<IFieldPtr> eventFields = {
        MakeField(u"EventId", qeltFieldTypeString, {.length = 20}),
        MakeField(u"RouteId", qeltFieldTypeString, {.length = 20}),
        MakeField(u"FromM", qeltFieldTypeDouble),
        MakeField(u"ToM", qeltFieldTypeDouble),
        MakeField(u"FromDate", qeltFieldTypeDate),
        MakeField(u"ToDate", qeltFieldTypeDate)};
    if (lines) {
      routeFields.push_back(MakeField(u"LineId", qeltFieldTypeString, {.length = 20}));
      routeFields.push_back(MakeField(u"LineName", qeltFieldTypeString, {.length = 20}));
      routeFields.push_back(MakeField(u"LineOrder", qeltFieldTypeInteger));
      eventFields.push_back(MakeField(u"ToRouteId", qeltFieldTypeString, {.length = 20}));
    }
    routes_ = Class(u"Routes", routeFields);
    events_ = Class(u"Pavement", eventFields);
    const String lineNames = lines ? String(
                                         u"LineIdFieldName='LineId' LineNameFieldName='LineName' "
                                         u"LineOrderFieldName='LineOrder' ")
                                   : String();
    const String toRoute = lines ? String(u"ToRouteIdFieldName='ToRouteId' ") : String();
    AddLrsSystem(workspace_, NewGuid(), u"Roads",
                 u"<Network NetworkId='1' Name='Roads' PersistedFeatureClassName='Routes' "
                 u"PersistedFeatureClassRouteIdFieldName='RouteId' FromDateFieldName='FromDate' " +
                     lineNames +
                     u"ToDateFieldName='ToDate'><EventTables><EventTable Name='Pavement' "
                     u"FeatureClassName='Pavement' EventIdFieldName='EventId' "
                     u"RouteIdFieldName='RouteId' " +
                     toRoute +
                     u"FromMeasureFieldName='FromM' ToMeasureFieldName='ToM' "
                     u"FromDateFieldName='FromDate' ToDateFieldName='ToDate'/></EventTables>"
                     u"</Network>");
  }

  IFeatureClassPtr Class(TextView name, std::vector<IFieldPtr> fields) {
    fields.insert(fields.begin(), {MakeOIDField(u"OBJECTID", wideIds_ ? 8 : 4),
                                   MakeField(u"GlobalID", qeltFieldTypeGlobalID),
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

  int64_t Route(TextView id, double m0, double m1, DATE from, DATE to,
                IGeometryPtr shape = nullptr) {
    return InsertRow(ITablePtr(routes_),
                     {{u"RouteId", Variant(id)},
                      {u"FromDate", DateOrNull(from)},
                      {u"ToDate", DateOrNull(to)},
                      {u"Shape", Variant(shape ? shape : MeasuredLine(m0, m1))}});
  }

  /// A route of the line at its place, undated unless dates are given.
  int64_t LineRoute(TextView id, double m0, double m1, TextView line, int32_t order, DATE from = 0,
                    DATE to = 0) {
    return InsertRow(ITablePtr(routes_), {{u"RouteId", Variant(id)},
                                          {u"LineId", Variant(line)},
                                          {u"LineName", Variant(line)},
                                          {u"LineOrder", Variant(order)},
                                          {u"FromDate", DateOrNull(from)},
                                          {u"ToDate", DateOrNull(to)},
                                          {u"Shape", Variant(MeasuredLine(m0, m1))}});
  }

  /// An undated event from a measure on one route to a measure on another.
  int64_t LineEvent(TextView route, double fromM, TextView toRoute, double toM) {
    return InsertRow(
        ITablePtr(events_),
        {{u"EventId", Variant(Format(u"E%d", ++eventsMade_))},
         {u"RouteId", Variant(route)},
         {u"ToRouteId", Variant(toRoute)},
         {u"FromM", Variant(fromM)},
         {u"ToM", Variant(toM)},
         {u"Shape", Variant(MeasuredLine(std::min(fromM, toM), std::max(fromM, toM)))}});
  }

  int64_t Event(TextView route, double fromM, double toM, DATE from, DATE to) {
    return InsertRow(ITablePtr(events_), {{u"EventId", Variant(Format(u"E%d", ++eventsMade_))},
                                          {u"RouteId", Variant(route)},
                                          {u"FromM", Variant(fromM)},
                                          {u"ToM", Variant(toM)},
                                          {u"FromDate", DateOrNull(from)},
                                          {u"ToDate", DateOrNull(to)},
                                          {u"Shape", Variant(MeasuredLine(fromM, toM))}});
  }

  /// Gives a row of the class another object id, in its table and in its shape index.
  void Renumber(TextView table, int64_t from, int64_t to) {
    const std::string name = ToUtf8(table);
    const std::string ids = std::to_string(to) + " WHERE ";
    workspace_.PlainSql("UPDATE \"" + name + "\" SET OBJECTID = " + ids +
                        "OBJECTID = " + std::to_string(from) + "; UPDATE \"" + name +
                        "$shapes\" SET id = " + ids + "id = " + std::to_string(from));
  }

  /// Adds a rule of the type with the parameters to the class, padded to the count that a class
  /// takes for the event rules; its id.
  int32_t AddEventRule(IFeatureClass* features, int32_t type, std::vector<NamedValue> parameters) {
    parameters.insert(parameters.begin(), {u"VettorRuleType", Variant(Format(u"%d", type))});
    while (parameters.size() < 13) {
      parameters.emplace_back(Format(u"unused%d", static_cast<int32_t>(parameters.size())),
                              Variant(u"x"));
    }
    const auto rule =
        MakeQualityRule(Format(u"Rule%d", ++rulesMade_), parameters, type, u"Bad event");
    int32_t id = -1;
    EXPECT_OK(IAttributeRulesPtr(features)->AddAttributeRule(rule, &id)) << TakeErrorText();
    rules_.push_back(rule);
    return id;
  }

  /// Stages both classes and runs one check of the rule type, made by the engine's factory, over
  /// every rule added, filed under the dataset.
  HRESULT Run(int32_t ruleType, TextView dataset) {
    const auto datasets = CreateObject<IArray>(kArrayClass);
    datasets->Add(routes_);
    datasets->Add(events_);
    EXPECT_OK(manager_.Initialize(datasets, nullptr, MakeEnvelope({-1e7, -1e7, 1e7, 1e7})));
    check_ = VettorCheckFactory::MakeCheck(ruleType, &manager_, nullptr);
    if (!check_) return E_NOTIMPL;
    for (const auto& rule : rules_) EXPECT_TRUE(check_->AddRule(String(dataset), rule.Get()));
    return check_->Execute(errors_, composites_, passed_);
  }

  bool wideIds_ = false;
  TempWorkspace workspace_;
  IFeatureClassPtr routes_, events_;
  std::vector<IGPAttributeRulePtr> rules_;
  int eventsMade_ = 0;
  int rulesMade_ = 0;
  VettorDataManager manager_;
  std::shared_ptr<VettorBaseCheck> check_;
  VettorErrorResults errors_;
  VettorCompositeResults composites_;
  VettorPassedResults passed_;
};

}  // namespace morvath
