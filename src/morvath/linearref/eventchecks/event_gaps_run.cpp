/*
 * Runs the event gap rules, grouped by route dataset, and records routes as failed or passed.
 * Execute loads the linear-referencing systems once, then reads a dataset's routes and compared
 * events through the data manager before it touches its rules. For a rule, BindLrsTables points
 * the network and event table at the SQLite tables, SpellAsColumns settles the column names, and
 * the resulting query goes to FindGaps. The network and event table objects are shared by the
 * whole run and rewritten for each rule, so binding must come before the query is built.
 */
#include <algorithm>
#include <optional>

#include "morvath/core/names/name_comparison.h"
#include "morvath/linearref/eventchecks/event_check_helpers.h"
#include "morvath/linearref/eventchecks/event_gaps_check.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/enums/rule_types.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/quality/checks/check_run.h"
#include "morvath/quality/engine/check_factory.h"
#include "morvath/quality/manager/data_manager.h"
#include "morvath/quality/utilities/check_logging.h"
#include "morvath/quality/utilities/event_rule_queries.h"
#include "morvath/quality/utilities/route_measures_table.h"

namespace morvath {
namespace {

using VettorLocationReferencing::VettorLrs;
using VettorLocationReferencing::VettorLrsEventTable;
using VettorLocationReferencing::VettorLrsList;
using VettorLocationReferencing::VettorLrsNetwork;

// Constructed at static initialization, this ties the check to its rule type without a call from
// elsewhere.
const VettorCheckRegistration<VettorFindEventGapsCheck> kRegistered{{qeltVettorEventGaps}};

/// The name after its last ".".
TextView Unqualified(TextView name) {
  // A name such as db.owner.Roads gives Roads; a name without a dot is returned whole.
  const size_t dot = name.rfind(u'.');
  return dot == TextView::npos ? name : name.substr(dot + 1);
}

HRESULT NewLongArray(ILongArrayPtr& array) {
  IClassFactoryPtr factory;
  RETURN_IF_FAILED(CoGetClassObject(kLongArrayClass, &factory));
  return factory->CreateInstance(nullptr, ILongArray::kId, reinterpret_cast<void**>(&array));
}

/// Rewrites each name as the staged table spells the column that it names, ignoring case; the
/// names from the rule go into the query's text, so one that names no column is refused.
HRESULT SpellAsColumns(const VettorDataManager& dataManager, TextView table,
                       std::initializer_list<String*> names) {
  std::vector<VettorLocationReferencing::VettorColumnDescription> columns;
  RETURN_IF_FAILED(dataManager.GetTableInfo(table, columns));
  for (String* name : names) {
    if (name->empty()) continue;  // the metadata gave none; the query then has no such column
    const auto found = std::ranges::find_if(columns, [&](const auto& column) {
      return CompareNoCase(std::get<1>(column).View(), *name) == 0;
    });
    // The names are rewritten one by one, so those before the refused one already have the table's
    // spelling when this returns.
    if (found == columns.end()) return E_INVALIDARG;
    *name = String(std::get<1>(*found).View());
  }
  return S_OK;
}

}  // namespace

HRESULT VettorFindEventGapsCheck::ReadRouteAndEventFeatures(
    const String& routeDataset, const std::vector<VettorEventGapRule>& rules,
    VettorFeatureCollection& features, VettorRuleIndex& index) {
  ILongArrayPtr ruleIds;
  RETURN_IF_FAILED(NewLongArray(ruleIds));
  std::vector<std::pair<String, int32_t>> compared;  // in the order first named
  for (const VettorEventGapRule& rule : rules) {
    ruleIds->Add(rule.ruleId);
    // A dataset named by several rules is read once, under the id of the first rule that names it:
    // rules 7 and 9 on the same events leave one entry with 7.
    if (std::ranges::find(compared, rule.featuresToCompare, &std::pair<String, int32_t>::first) ==
        compared.end()) {
      compared.emplace_back(rule.featuresToCompare, rule.ruleId);
    }
  }
  // The routes are read with the ids of all the dataset's rules together; the index then tells
  // which rule selected which object.
  RETURN_IF_FAILED(dataManager_->ReadFeatures(routeDataset.c_str(), ruleIds.Get(), features, index,
                                              BString(kVettorPrimaryRole)));
  RETURN_IF_FAILED(VettorUtilities::CreateIntermediateRouteTable(
      dataManager_->DatabasePath(), dataManager_->GetSQLiteTableName(BString(routeDataset)).View(),
      {}));
  for (const auto& [dataset, ruleId] : compared) {
    ruleIds->RemoveAll();
    ruleIds->Add(ruleId);
    // The collections are dropped after the read. What the run needs from it is the SQLite table
    // of the events, which the queries select from by name.
    VettorFeatureCollection scratch;
    VettorRuleIndex scratchIndex;
    RETURN_IF_FAILED(dataManager_->ReadFeatures(dataset.c_str(), ruleIds.Get(), scratch,
                                                scratchIndex, BString(kVettorSecondaryRole)));
  }
  return S_OK;
}

// Finds the network whose feature class is the route dataset and, inside it, the event table of
// the compared dataset, ignoring case and qualifiers. Either output stays null when nothing
// matches, and the caller must test both. The pointers belong to the loaded systems and are valid
// as long as the list is.
void VettorFindEventGapsCheck::BindLrsTables(const VettorLrsList& lrs,
                                             const VettorEventGapRule& rule,
                                             const String& routeDataset, VettorLrsNetwork*& network,
                                             VettorLrsEventTable*& eventTable) {
  network = nullptr;
  eventTable = nullptr;
  const TextView routes = Unqualified(routeDataset);
  const TextView events = Unqualified(rule.featuresToCompare);
  for (const auto& system : lrs) {
    VettorLrsNetwork* found = nullptr;
    for (const auto& candidate : system->Networks) {
      if (CompareNoCase(candidate->PersistedFeatureClassName, routes) == 0) {
        found = candidate.get();
        break;
      }
    }
    if (!found) continue;
    // From here on the network goes by its SQLite table name; Execute derives the intermediate
    // route table's name from it.
    found->Name = String(dataManager_->GetSQLiteTableName(BString(routeDataset)).View());
    BindRouteFields(rule, *found);
    network = found;
    for (const auto& table : found->EventTables) {
      if (CompareNoCase(table->FeatureClassName, events) != 0) continue;
      table->TableName =
          String(dataManager_->GetSQLiteTableName(BString(rule.featuresToCompare)).View());
      const auto record = dataManager_->FindDataManagerRecord(BString(rule.featuresToCompare));
      // Without a record the fields are bound with a null dataset.
      BindEventFields(rule, *table, record ? record->getDataset() : nullptr);
      eventTable = table.get();
      break;
    }
  }
}

HRESULT VettorFindEventGapsCheck::Execute(VettorErrorResults& errors, VettorCompositeResults&,
                                          VettorPassedResults& passed) {
  const int64_t start = SteadyMilliseconds();
  VettorUtilities::AddLogMessage(u"Started executing Find Event Gaps Checks", start);
  if (!dataManager_) return E_FAIL;
  IClassFactoryPtr arrays;
  RETURN_IF_FAILED(CoGetClassObject(kLongArrayClass, &arrays));
  VettorLrsList lrs;
  try {
    lrs = VettorLrs::LoadFromWorkspace(IFeatureWorkspacePtr(dataManager_->Workspace()), nullptr);
  } catch (HRESULT code) {
    // The results of the other checks stay; this one's rules can't run.
    for (const auto& [dataset, rules] : ruleList_) {
      VettorUtilities::AddLogMessage(
          Format(u"Find Event Gaps Checks: the linear-referencing systems of %s could not be "
                 u"loaded (0x%08X)",
                 dataset, static_cast<uint32_t>(code)),
          start);
    }
    return code;
  }
  for (const auto& [routeDataset, rules] : ruleList_) {
    VettorFeatureCollection features;
    VettorRuleIndex index;
    RETURN_IF_FAILED(ReadRouteAndEventFeatures(routeDataset, rules, features, index));
    // No entry for the class means that no rule selected a route, so there is nothing to report
    // for this dataset.
    const auto selected = index.find(static_cast<int32_t>(features.classId));
    if (selected == index.end()) continue;
    for (const VettorEventGapRule& rule : rules) {
      VettorLrsNetwork* network = nullptr;
      VettorLrsEventTable* eventTable = nullptr;
      BindLrsTables(lrs, rule, routeDataset, network, eventTable);
      if (!network || !eventTable) return E_INVALIDARG;
      const String staged(dataManager_->GetSQLiteTableName(BString(rule.featuresToCompare)).View());
      const auto record = dataManager_->FindDataManagerRecord(BString(rule.featuresToCompare));
      if (!record) return E_INVALIDARG;
      const String extended(record->getExtendedTableName().View());
      // The route columns are looked up in the intermediate route table, not in the dataset's own,
      // so ReadRouteAndEventFeatures must have created it by now.
      RETURN_IF_FAILED(SpellAsColumns(*dataManager_,
                                      VettorUtilities::IntermediateRouteTableName(network->Name),
                                      {&network->PersistedFeatureClassRouteIdFieldName,
                                       &network->FromDateFieldName, &network->ToDateFieldName}));
      RETURN_IF_FAILED(
          SpellAsColumns(*dataManager_, staged,
                         {&eventTable->RouteIdFieldName, &eventTable->ToRouteIdFieldName,
                          &eventTable->FromMeasureFieldName, &eventTable->ToMeasureFieldName,
                          &eventTable->FromDateFieldName, &eventTable->ToDateFieldName,
                          &eventTable->EventIdFieldName}));
      // The dataset's rows are spread over two tables, so the query reads from a subselect that
      // joins them. A filter has to stand in both halves: with A = 1 it becomes SELECT * FROM
      // staged WHERE A = 1 UNION ALL SELECT * FROM extended WHERE A = 1, in parentheses.
      if (rule.eventFilter.empty()) {
        eventTable->LocalTableName =
            u"(SELECT * FROM " + staged + u" UNION ALL SELECT * FROM " + extended + u")";
      } else {
        // A copy, because the date rewriting changes the text in place and the rule must stay as
        // it was read.
        String filter = rule.eventFilter;
        record->SanitizeDateTimeQueries(filter);
        eventTable->LocalTableName = u"(SELECT * FROM " + staged + u" WHERE " + filter +
                                     u" UNION ALL SELECT * FROM " + extended + u" WHERE " + filter +
                                     u")";
      }
      VettorUtilities::VettorEventRuleQueries queries;
      RETURN_IF_FAILED(VettorUtilities::CreateEventRuleQueries(qeltVettorEventGaps, eventTable,
                                                               network, rule.tolerance, queries));
      // Guards the use of the first query below.
      if (queries.empty()) return E_FAIL;
      // The first set holds the routes that this rule selected; FindGaps is given the second to
      // fill with the routes it came across.
      std::unordered_set<int64_t> toValidate, seen;
      for (const auto& [objectId, ruleIds] : selected->second) {
        if (ruleIds.contains(rule.ruleId)) toValidate.insert(static_cast<int64_t>(objectId));
      }
      std::optional<RouteLines> lines;
      // Line networks need the routes of each line loaded first; for other networks FindGaps gets
      // a null pointer.
      if (network->IsLineNetwork()) {
        RETURN_IF_FAILED(lines.emplace().Load(*dataManager_, *network));
      }
      VettorEventGaps gaps;
      RETURN_IF_FAILED(FindGaps(queries.begin()->second, toValidate, seen, gaps, rule.tolerance,
                                lines ? &*lines : nullptr));
      for (const auto& feature : features.features) {
        const auto objectId = static_cast<int64_t>(feature->objectId);
        // A route that the rule did not select, or that the query did not come across, is recorded
        // neither as failed nor as passed.
        if (!toValidate.contains(objectId) || !seen.contains(objectId)) continue;
        const auto found = gaps.find(objectId);
        if (found != gaps.end() && !found->second.empty()) {
          IGeometryPtr geometry;
          RETURN_IF_FAILED(CreateGapGeometry(found->second, *feature, geometry));
          // CreateGapGeometry sets no spatial reference on the shape, so it takes the one of the
          // routes here.
          if (FAILED(geometry->putref_SpatialReference(features.spatialReference.Get()))) {
            return E_FAIL;
          }
          String message;
          BuildGapMessage(message, *feature, found->second, routeDataset, rule.featuresToCompare);
          // The entry is keyed by the route's global id, so errors of several rules on one route
          // collect in the same entry.
          auto& entry = errors[routeDataset][feature->globalId];
          entry.objectId = objectId;
          AppendCheckError(entry.errors, rule.ruleId, rule.errorNumber, message, geometry.Get());
        } else {
          auto& entry = passed[routeDataset][feature->globalId];
          entry.objectId = objectId;
          entry.ruleIds.insert(rule.ruleId);
        }
      }
    }
  }
  VettorUtilities::AddLogMessage(u"Find Event Gaps Checks Executed", start);
  return S_OK;
}

}  // namespace morvath
