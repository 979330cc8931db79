/*
 * Prepares the data the event checks query, and afterwards works out which events passed.
 * StageEventData registers the fields of each rule, reads the events and then the routes of every
 * route dataset, and builds the intermediate route table. CollectPassedFeatures runs after the
 * checks, since it subtracts their errors from the selection. The two share the selection and the
 * global ids by class and object id.
 */
#include <utility>

#include "morvath/linearref/eventchecks/invalid_event_checks.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/quality/checks/check_run.h"
#include "morvath/quality/manager/data_manager.h"
#include "morvath/quality/utilities/check_logging.h"
#include "morvath/quality/utilities/route_measures_table.h"

namespace morvath {
namespace {

void Log(TextView text, const String& dataset) {
  VettorUtilities::AddLogMessage(String(text) + dataset, SteadyMilliseconds());
}

// Clears the list first, so a failure never leaves the caller with an earlier one. A null factory
// is refused with E_FAIL.
HRESULT NewList(IClassFactory* factory, ILongArrayPtr& list) {
  list = nullptr;
  if (!factory) return E_FAIL;
  return factory->CreateInstance(nullptr, ILongArray::kId, reinterpret_cast<void**>(&list));
}

}  // namespace

// Stops at the first failure and leaves what was staged until then in place. The fields of all
// rules on an event dataset are registered before its features are read, and the routes are read
// last, once every event dataset has added its rules to the route list.
HRESULT VettorInvalidEventChecks::StageEventData(
    const VettorLocationReferencing::VettorLrsList& lrs) {
  for (const auto& [routeDataset, events] : ruleIndex) {
    // Collects the rules of all event datasets on this route dataset, while the event list is made
    // anew for each of them.
    ILongArrayPtr routeList;
    RETURN_IF_FAILED(NewList(arrayFactory.Get(), routeList));
    Network* network = FindNetwork(lrs, routeDataset);
    if (!network) return E_FAIL;
    for (const auto& [eventDataset, rules] : events) {
      const BString eventName(eventDataset);
      const int32_t classId = dataManager_->GetDatasetClassId(eventName);
      ILongArrayPtr eventList;
      RETURN_IF_FAILED(NewList(arrayFactory.Get(), eventList));
      EventTable* table = FindEventTable(network, eventDataset);
      if (!table) return E_FAIL;
      for (const auto& [ruleKey, ruleType] : rules) {
        routeList->Add(ruleKey);
        eventList->Add(ruleKey);
        const InvalidEventRuleParameters& rule = ruleParameters.at(ruleKey);
        // An event can end on another route only on a line network and only when the rule names a
        // field for that route.
        const bool acrossRoutes = network->IsLineNetwork() && !rule.eventToRouteIdField.empty();
        const auto eventRecord = dataManager_->FindDataManagerRecord(eventName);
        if (!eventRecord) return E_FAIL;
        std::vector<String> eventFields = {table->EventIdFieldName, rule.eventFromRouteIdField,
                                           rule.eventFromMeasureField, rule.eventFromDateField,
                                           rule.eventToDateField};
        // A point event has no end measure. It asks for five fields on a plain network, and a line
        // event that may cross routes asks for seven.
        if (!table->IsPointEvent) eventFields.push_back(rule.eventToMeasureField);
        if (acrossRoutes) eventFields.push_back(rule.eventToRouteIdField);
        RETURN_IF_FAILED(eventRecord->AddFieldsForRule(ruleKey, eventFields));
        const auto routeRecord = dataManager_->FindDataManagerRecord(BString(rule.routeDataset));
        if (!routeRecord) return E_FAIL;
        std::vector<String> routeFields = {rule.routeIdField, rule.routeFromDateField,
                                           rule.routeToDateField};
        // The line id and the order in the line are needed only where an event may run from one
        // route into the next.
        if (acrossRoutes) {
          routeFields.push_back(network->LineIdFieldName);
          routeFields.push_back(network->LineOrderFieldName);
        }
        RETURN_IF_FAILED(routeRecord->AddFieldsForRule(ruleKey, routeFields));
      }
      Log(u"Reading event feature data..", eventDataset);
      VettorFeatureCollection features;
      if (FAILED(dataManager_->ReadFeatures(eventDataset.c_str(), eventList.Get(), features,
                                            selection, BString(kVettorPrimaryRole)))) {
        Log(u"Failed to read feature class..", eventDataset);
        return E_FAIL;
      }
      // An event dataset may stand under several route datasets; the ids of its class are taken
      // from the first read only.
      if (!globalIds.contains(classId)) {
        auto& ids = globalIds[classId];
        for (const auto& feature : features.features) {
          ids.try_emplace(feature->objectId, feature->globalId);
        }
      }
    }
    Log(u"Reading route feature data..", routeDataset);
    VettorFeatureCollection routes;
    // The routes are read into a throwaway index, so that they don't enter the selection, whose
    // objects CollectPassedFeatures would count as passed.
    VettorRuleIndex scratch;
    if (FAILED(dataManager_->ReadFeatures(routeDataset.c_str(), routeList.Get(), routes, scratch,
                                          BString(kVettorSecondaryRole)))) {
      Log(u"Failed to read route feature class..", routeDataset);
      return E_FAIL;
    }
    Log(u"Creating intermediate route table..", routeDataset);
    const BString routeTable = dataManager_->GetSQLiteTableName(BString(routeDataset));
    if (FAILED(VettorUtilities::CreateIntermediateRouteTable(dataManager_->DatabasePath(),
                                                             routeTable.View(), {}))) {
      Log(u"Failed to create intermediate route table..", routeDataset);
      return E_FAIL;
    }
  }
  return S_OK;
}

// Adds each selected pair of object and rule that has no error. A pair fails in one of two ways:
// an error of that rule is filed under the object's global id, or the object is in the rule's list
// of ids in error.
void VettorInvalidEventChecks::CollectPassedFeatures(const VettorErrorResults& errors,
                                                     VettorPassedResults& passed) {
  VettorDataManager::RecordMap records;
  dataManager_->GetDataManagerRecords(records);
  // The events in error of each rule, as a set, so that each pair is looked up at once.
  std::unordered_map<int32_t, std::unordered_set<int64_t>> inErrorSets;
  for (const auto& [ruleKey, objectIds] : objectIdsInError) {
    inErrorSets[ruleKey].insert(objectIds.begin(), objectIds.end());
  }
  for (const auto& [classId, objects] : selection) {
    // Stays empty when no record has this class id, and the results are then filed under an empty
    // name.
    String dataset;
    for (const auto& [name, record] : records) {
      if (record->getDatasetID() == classId) {
        dataset = String(record->getDatasetName().View());
        break;
      }
    }
    // Throws for a class whose global ids were not staged, so StageEventData has to come first.
    const auto& ids = globalIds.at(classId);
    const auto datasetErrors = errors.find(dataset);
    for (const auto& [objectId, ruleKeys] : objects) {
      const GUID& globalId = ids.at(objectId);
      for (const int32_t ruleKey : ruleKeys) {
        ruleParameters.at(ruleKey);
        if (!errors.empty()) {
          bool failed = false;
          if (datasetErrors != errors.end()) {
            const auto entry = datasetErrors->second.find(globalId);
            if (entry != datasetErrors->second.end()) {
              for (const VettorCheckError& error : entry->second.errors) {
                // Errors are matched by rule: an event with an error of rule 5 can still pass rule
                // 7.
                if (error.ruleId == ruleKey) failed = true;
              }
            }
          }
          // Catches events in error without an entry of their own. For an overlap of 4 and 9 the
          // error is filed under one of them, and the other is found only here.
          if (const auto inError = inErrorSets.find(ruleKey);
              inError != inErrorSets.end() &&
              inError->second.contains(static_cast<int64_t>(objectId))) {
            failed = true;
          }
          if (failed) continue;
        }
        // The entry is created by the first rule passed and shared by later ones, so an event that
        // passes three rules has one entry with three rule ids.
        auto& entry = passed[dataset][globalId];
        entry.objectId = static_cast<int64_t>(objectId);
        entry.ruleIds.insert(ruleKey);
      }
    }
  }
}

}  // namespace morvath
