/*
 * Collects event rules and runs each against the routes its parameters name. AddRule reads a
 * rule's parameters and files them by rule key, with an index by route dataset and event dataset
 * beside them. Execute then loads the linear-referencing systems, stages the data, walks that
 * index, resolves each dataset pair to a network and an event table, binds the rule's names to
 * both, and hands over to the finder for the rule type. The rules must therefore be added before
 * Execute, and staging must succeed before a query runs. The finders share one error map, from
 * which the passed features are worked out at the end.
 */
#include "morvath/linearref/eventchecks/invalid_event_checks.h"

#include <array>
#include <cmath>
#include <exception>

#include "morvath/core/names/name_comparison.h"
#include "morvath/linearref/eventchecks/event_check_helpers.h"
#include "morvath/linearref/eventchecks/result_columns.h"
#include "morvath/linearref/queries/string_utils.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/enums/rule_types.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/quality/engine/check_factory.h"
#include "morvath/quality/manager/data_manager.h"
#include "morvath/quality/utilities/check_logging.h"
#include "morvath/quality/utilities/rule_parameters.h"

namespace morvath {
namespace {

using VettorLocationReferencing::VettorLrs;
using VettorLocationReferencing::VettorLrsList;

// Built during static initialization, so no call is needed to register the class. A further rule
// type needs an entry here, a name in RuleTypeName and a case in the switch of Execute.
const VettorCheckRegistration<VettorInvalidEventChecks> kRegistered{
    {qeltVettorOrphanEvents, qeltVettorEventOverlaps, qeltVettorInvalidEventMeasures}};

/// The names of the rule types in the check's name.
TextView RuleTypeName(int32_t ruleType) {
  switch (ruleType) {
    case qeltVettorOrphanEvents:
      return u"Find Orphan Event";
    case qeltVettorEventOverlaps:
      return u"Find Event Overlap";
    case qeltVettorInvalidEventMeasures:
      return u"Find Invalid Event Measures";
    default:
      return {};
  }
}

/// The name after its last ".".
TextView Unqualified(TextView name) {
  // "db.owner.Routes" gives "Routes", and a name without a dot comes back whole. The result is a
  // view into the caller's characters, so it must not outlive them.
  const size_t dot = name.rfind(u'.');
  return dot == TextView::npos ? name : name.substr(dot + 1);
}

}  // namespace

void FileEventError(VettorErrorResults& errors, const String& dataset, const GUID& globalId,
                    int64_t objectId, VettorCheckError error) {
  auto [entry, created] = errors[dataset].try_emplace(globalId);
  // An entry that already holds errors keeps its object id, so later errors under the same global
  // id are listed under the first event's id.
  if (created || entry->second.errors.empty()) entry->second.objectId = objectId;
  entry->second.errors.push_back(std::move(error));
}

VettorInvalidEventChecks::VettorInvalidEventChecks() {
  // A constructor can't return an HRESULT, so a failure here shows up later, when staging needs
  // the factory.
  CoGetClassObject(kLongArrayClass, &arrayFactory);
}

VettorInvalidEventChecks::~VettorInvalidEventChecks() = default;

bool VettorInvalidEventChecks::AddRule(const String& datasetName, IGPAttributeRule* rule) {
  if (!rule || datasetName.empty()) return false;
  InvalidEventRuleParameters parameters;
  if (FAILED(ReadRuleParameters(rule, parameters))) return false;
  AddCheckName(parameters.ruleType);
  ruleParameters.try_emplace(parameters.ruleKey, parameters);
  // Rules 7 (type 32) and 9 (type 35) of event dataset E against route dataset R give
  // ruleIndex[R][E] = {(7, 32), (9, 35)}. Execute looks the keys up in ruleParameters, so both
  // maps have to be filled together.
  ruleIndex[parameters.routeDataset][datasetName].emplace_back(parameters.ruleKey,
                                                               parameters.ruleType);
  return true;
}

HRESULT VettorInvalidEventChecks::ReadRuleParameters(IGPAttributeRule* rule,
                                                     InvalidEventRuleParameters& parameters) {
  const VettorCheckRuleInfo info = GetRuleInfo(rule);
  parameters.ruleName = info.errorMessage;
  // The names shift here: ruleId takes the error number, while the rule's own id becomes ruleKey.
  // Lookups and filed results go by ruleKey.
  parameters.ruleId = info.errorNumber;
  parameters.ruleKey = info.ruleId;
  const IPropertySetPtr set = VettorUtilities::GetRuleParameters(rule);
  if (!set) return E_INVALIDARG;
  // Pairs each parameter key with the member it fills, so that one loop reads them all. The array
  // size must match the number of rows: with a larger size the spare rows would hold null member
  // pointers, which the loop would write through.
  const std::array<std::pair<TextView, String InvalidEventRuleParameters::*>, 10> fields = {{
      {u"eventfromrouteid", &InvalidEventRuleParameters::eventFromRouteIdField},
      {u"eventtorouteid", &InvalidEventRuleParameters::eventToRouteIdField},
      {u"eventfrommeasure", &InvalidEventRuleParameters::eventFromMeasureField},
      {u"eventtomeasure", &InvalidEventRuleParameters::eventToMeasureField},
      {u"eventfromdate", &InvalidEventRuleParameters::eventFromDateField},
      {u"eventtodate", &InvalidEventRuleParameters::eventToDateField},
      {u"featurestocompare", &InvalidEventRuleParameters::routeDataset},
      {u"routeid", &InvalidEventRuleParameters::routeIdField},
      {u"routefromdate", &InvalidEventRuleParameters::routeFromDateField},
      {u"routetodate", &InvalidEventRuleParameters::routeToDateField},
  }};
  for (const auto& [key, field] : fields) parameters.*field = RuleTextParameter(set.Get(), key);
  const String tolerance = RuleTextParameter(set.Get(), u"tolerance");
  // A missing tolerance means 0. Whatever the conversion yields is stored as it is; Execute
  // refuses a value that isn't finite before it builds a query.
  parameters.tolerance =
      tolerance.empty()
          ? 0.0
          : VettorLocationReferencing::StringUtils::VariantToDouble(Variant(TextView(tolerance)));
  Variant type = VettorUtilities::GetRuleParameter(rule, u"VettorRuleType");
  Variant asInteger;
  // A type that can't be converted becomes 0, which matches no rule type: the rule is still filed,
  // but it adds no name and runs no finder.
  parameters.ruleType = SUCCEEDED(VariantChangeType(&asInteger, type, VT_I4)) ? asInteger.lVal : 0;
  return S_OK;
}

void VettorInvalidEventChecks::AddCheckName(int32_t ruleType) {
  // Types 32, 35 and 32 again give "Find Orphan Event,Find Invalid Event Measures". The type is
  // recorded before its name is looked up, so an unnamed type is also handled just once.
  if (!ruleTypesSeen.insert(ruleType).second) return;
  const TextView name = RuleTypeName(ruleType);
  if (name.empty()) return;
  if (!checkName.empty()) checkName += u",";
  checkName += name;
}

VettorInvalidEventChecks::Network* VettorInvalidEventChecks::FindNetwork(const VettorLrsList& lrs,
                                                                         TextView routeDataset) {
  // Only the dataset's name loses its qualifiers; the network's stored name is compared as it
  // stands. The pointer returned belongs to the list, which must outlive it.
  const TextView name = Unqualified(routeDataset);
  for (const auto& system : lrs) {
    for (const auto& network : system->Networks) {
      if (CompareNoCase(network->PersistedFeatureClassName, name) == 0) return network.get();
    }
  }
  return nullptr;
}

VettorInvalidEventChecks::EventTable* VettorInvalidEventChecks::FindEventTable(
    Network* network, TextView eventDataset) const {
  if (!network) return nullptr;
  const TextView name = Unqualified(eventDataset);
  for (const auto& table : network->EventTables) {
    if (CompareNoCase(table->FeatureClassName, name) != 0) continue;
    // The lookup takes the full dataset name, not the shortened one used for matching. The result
    // is written into the shared table object, and Execute fails when it is empty.
    table->LocalTableName = String(dataManager_->GetSQLiteTableName(BString(eventDataset)).View());
    return table.get();
  }
  return nullptr;
}

IGeometryPtr VettorInvalidEventChecks::CreateGeometryFromBlob(BlobBufferPtr shape,
                                                              ISpatialReference* reference,
                                                              int32_t geometryType) {
  if (!shape) return nullptr;
  // Every type other than a point is built as a polyline.
  const IGeometryPtr geometry =
      CreateObject<IGeometry>(geometryType == qeltGeometryPoint ? kPointClass : kPolylineClass);
  // This is a second interface of the same object, so the import fills the geometry that is
  // returned.
  const IShapeBufferPtr import(geometry);
  if (!import || FAILED(import->ImportFromShape(kShapeImportDefault, shape->Size(), shape->Bytes(),
                                                nullptr))) {
    return nullptr;
  }
  if (FAILED(geometry->putref_SpatialReference(reference))) return nullptr;
  return geometry;
}

bool VettorInvalidEventChecks::IsSelected(const SelectedObjects& selected, int64_t eventOid,
                                          int32_t ruleKey) {
  // Staged rows serve several rules, so an event counts only if this rule key is in its set.
  // Object ids are signed in the rows but unsigned as keys, hence the cast.
  const auto object = selected.find(static_cast<uint64_t>(eventOid));
  return object != selected.end() && object->second.contains(ruleKey);
}

HRESULT VettorInvalidEventChecks::ReadShape(const EventQueryColumns& columns,
                                            const VettorSelectCursor& cursor, const char16_t* alias,
                                            ISpatialReference* reference, int32_t geometryType,
                                            IGeometryPtr& geometry) {
  BlobBufferPtr shape;
  RETURN_IF_FAILED(columns.Blob(cursor, alias, shape));
  geometry = CreateGeometryFromBlob(shape, reference, geometryType);
  // A selected event whose bytes give no geometry ends the rule's rows through ForEachSelectedRow,
  // and so fails the rule.
  return geometry ? S_OK : E_FAIL;
}

HRESULT VettorInvalidEventChecks::Execute(VettorErrorResults& errors, VettorCompositeResults&,
                                          VettorPassedResults& passed) {
  const int64_t start = SteadyMilliseconds();
  VettorUtilities::AddLogMessage(Format(u"Started executing %s Checks", checkName), start);
  if (!dataManager_) return E_FAIL;
  try {
    // Owns the networks and event tables that the loops below hold as raw pointers, so it has to
    // live until the last rule has run.
    VettorLrsList lrs;
    try {
      lrs = VettorLrs::LoadFromWorkspace(IFeatureWorkspacePtr(dataManager_->Workspace()), nullptr);
    } catch (HRESULT) {
      return E_FAIL;
    }
    if (FAILED(StageEventData(lrs))) return E_FAIL;
    for (const auto& [routeDataset, events] : ruleIndex) {
      Network* network = FindNetwork(lrs, routeDataset);
      // Any early return leaves the errors filed so far in place, but no feature is reported as
      // passed.
      if (!network) return E_FAIL;
      const BString routeName(routeDataset);
      for (const auto& [eventDataset, rules] : events) {
        EventTable* table = FindEventTable(network, eventDataset);
        if (!table) return E_FAIL;
        const BString eventName(eventDataset);
        const auto record = dataManager_->FindDataManagerRecord(eventName);
        if (!record || table->LocalTableName.empty()) return E_FAIL;
        for (const auto& [ruleKey, ruleType] : rules) {
          const InvalidEventRuleParameters& rule = ruleParameters.at(ruleKey);
          if (!std::isfinite(rule.tolerance)) {
            // No query can be built with it; the rule can't be run.
            VettorUtilities::AddLogMessage(
                Format(u"error executing %s checks for : %s", checkName,
                       Format(u"the tolerance of rule %d is no number", ruleKey)),
                start);
            return E_FAIL;
          }
          // Rules share the network and table objects, so names and fields are bound afresh before
          // each run; otherwise a query would use the previous rule's fields. The name set here is
          // also the route table name shown in measure messages.
          network->Name = String(dataManager_->GetSQLiteTableName(routeName).View());
          BindRouteFields(rule, *network);
          table->TableName = table->LocalTableName;
          BindEventFields(rule, *table, record->getDataset());
          HRESULT result = S_OK;
          switch (ruleType) {
            case qeltVettorInvalidEventMeasures:
              result =
                  FindInvalidEventMeasures(ruleKey, routeName, eventName, network, table, errors);
              break;
            case qeltVettorOrphanEvents:
              result = FindOrphanEvents(ruleKey, routeName, eventName, network, table, errors);
              break;
            case qeltVettorEventOverlaps:
              result = FindEventOverlap(ruleKey, routeName, eventName, network, table, errors);
              break;
            // An unknown type leaves the result at S_OK, so it is skipped without stopping the
            // other rules.
            default:
              break;
          }
          if (FAILED(result)) return E_FAIL;
        }
      }
    }
    // Has to follow the last rule: a selected pair without an error counts as passed, so running
    // it earlier would pass features not yet checked.
    CollectPassedFeatures(errors, passed);
  } catch (const std::exception& error) {
    VettorUtilities::AddLogMessage(
        Format(u"error executing %s checks for : %s", checkName, FromUtf8(error.what())), start);
  } catch (HRESULT) {
    // A date that the message texts can't write, or a failure that the loaders threw.
    return E_FAIL;
  }
  VettorUtilities::AddLogMessage(Format(u"%s Checks Executed(TEST)", checkName), start);
  return S_OK;
}

}  // namespace morvath
