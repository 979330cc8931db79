// How the data manager tells each record which rules read it, in which role and with which
// fields.

#include <set>
#include <stdexcept>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/linearref/definition/lrs.h"
#include "morvath/linearref/queries/string_utils.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/quality/manager/data_manager.h"
#include "morvath/quality/utilities/check_logging.h"
#include "morvath/quality/utilities/quality_names.h"
#include "morvath/quality/utilities/rule_parameters.h"

namespace morvath {
namespace {

using VettorLocationReferencing::VettorLrs;
using VettorLocationReferencing::VettorLrsEventTable;
using VettorLocationReferencing::VettorLrsList;
using VettorLocationReferencing::VettorLrsNetwork;

// The first flag is true for secondary roles and false for primary ones. Dirty rows alone would
// not do here, since a changed row may have to be compared with an unchanged one.
constexpr ResourceReadCharacteristics kCompared{true, false, true};

// A missing type, or one that can't be converted, becomes 0, which the switches below treat like
// any unlisted type: dirty rows only and a plain registration. The text "7" converts to 7.
int32_t RuleType(IGPAttributeRule* rule) {
  const Variant type = VettorUtilities::GetRuleParameter(rule, u"VettorRuleType");
  Variant converted;
  if (FAILED(VariantChangeType(&converted, type, VT_I4))) return 0;
  return converted.lVal;
}

/// A parameter read as a variant: its text when it holds one, else empty.
String VariantText(IGPAttributeRule* rule, TextView name) {
  // Missing and empty look the same to the caller. Text below keeps them apart, which HandleEvents
  // needs to recognise an incomplete rule.
  const Variant value = VettorUtilities::GetRuleParameter(rule, name);
  return value.vt == VT_BSTR ? String(BstrView(value.bstrVal)) : String();
}

/// A parameter read as text; nothing when it is missing or has no text.
std::optional<String> Text(IGPAttributeRule* rule, TextView name) {
  BString text;
  if (FAILED(VettorUtilities::GetRuleParameterText(rule, name, &text))) return std::nullopt;
  return String(text.View());
}

/// Whether a rule of the type needs only the rows that await validation.
bool ReadsDirtyRowsOnly(int32_t type) {
  // A type that must also see unchanged rows has to be listed here, or it gets dirty rows only.
  // The types with their own case in Handle are all listed except 6; 11 and 36 are listed too,
  // although Handle just registers them.
  switch (type) {
    case 1:
    case 3:
    case 7:
    case 10:
    case 11:
    case 18:
    case 19:
    case 25:
    case 26:
    case 27:
    case 28:
    case 29:
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
    case 36:
      return false;
    default:
      return true;
  }
}

// Loading may throw, so both callers wrap this in a catch.
VettorLrsList LoadSystems(IWorkspace* workspace) {
  return VettorLrs::LoadFromWorkspace(IFeatureWorkspacePtr(workspace), nullptr);
}

}  // namespace

/// The rules of one dataset while the records are being told of them.
class VettorDataManager::RuleRegistration {
 public:
  // The dataset must not be null. Its full name finds the record and the unqualified one matches
  // networks; if the name can't be parsed, the full name serves for both.
  RuleRegistration(VettorDataManager& manager, IDataset* dataset, IArray* selectionSets,
                   SecondaryUses& secondaryUses)
      : manager_(manager), dataset_(dataset), selectionSets_(selectionSets), uses_(secondaryUses) {
    dataset->get_Name(&name_);
    const auto parser = CreateObject<IDatasetNameParser>(kServerNameParserClass);
    if (!parser || FAILED(parser->GetUnqualifiedName(name_.View(), &unqualifiedName_))) {
      unqualifiedName_ = name_;
    }
    record_ = manager.FindDataManagerRecord(name_);
  }

  // Handles the rules one at a time through members that are set anew for each. A handler returns
  // no status, so a rule that is skipped doesn't stop the ones after it.
  HRESULT Run() {
    IArrayPtr rules;
    if (FAILED(VettorUtilities::GetEnabledVettorRules(ITablePtr(dataset_), &rules)) || !rules) {
      return E_FAIL;
    }
    int32_t count = 0;
    if (FAILED(rules->get_Count(&count))) return E_FAIL;
    for (int32_t i = 0; i < count; ++i) {
      IUnknownPtr element;
      rules->get_Element(i, &element);
      const IGPAttributeRulePtr rule(element);
      if (!rule) continue;
      rule_ = rule;
      ruleId_ = -1;
      rule->get_ID(&ruleId_);
      type_ = RuleType(rule);
      const bool dirty = ReadsDirtyRowsOnly(type_);
      // Set before Handle, because HandleEventOnEvent replaces it, and passed to the record
      // afterwards.
      primary_ = {false, dirty, true};
      Handle();
      if (record_) {
        record_->SetResourceReadCharacteristicsForRule(
            ruleId_, BString(u"primary"),
            {false, primary_.DirtyFeaturesOnly, primary_.ReadsFeatures});
      }
    }
    return S_OK;
  }

 private:
  /// The record of a name that the rule gives, or null after logging that there is none, in
  /// which case the rule is not registered.
  VettorDataManagerRecordPtr RecordNamed(TextView name) {
    auto record = manager_.FindDataManagerRecord(BString(name));
    if (!record) {
      BString ruleName;
      rule_->get_Name(&ruleName);
      VettorUtilities::AddLogMessage(
          Format(u"Skipping the rule %s: the dataset %s that it reads is not part of the run",
                 ruleName, String(name)),
          SteadyMilliseconds());
    }
    return record;
  }

  // Collects the rules that will read a dataset as the compared side, for RegisterSecondaryUses to
  // apply later. Names are matched exactly, so two spellings of one dataset make two entries.
  void List(TextView name) {
    for (auto& [listed, rules] : uses_) {
      if (listed == name) {
        rules.push_back(rule_);
        return;
      }
    }
    uses_.push_back({String(name), {rule_}});
  }
  void Register() { record_->RegisterRule(rule_, true, false, false); }

  // Without a record for the dataset there is nothing to register on. Types without a case of
  // their own need just the primary registration.
  void Handle() {
    if (!record_) return;
    switch (type_) {
      case 1:
      case 3:
      case 10:
      case 25:
      case 28:
      case 29:
        return HandleCompared();
      case 6:
        Register();
        record_->AddNullGeometryRule(ruleId_);
        return;
      case 7:
        return HandleEventOnEvent();
      case 18:
      case 19:
        return HandleSelfCompared();
      case 26:
      case 27:
        return HandleDanglesAndDisjoint();
      case 31:
        return HandleRelationship();
      case 32:
      case 33:
      case 34:
      case 35:
        return HandleEvents();
      default:
        Register();
    }
  }

  // The compared record is found first, so a missing one leaves neither a listing nor a
  // registration behind. Its filter and fields are not added here but later, through the list.
  void HandleCompared() {
    const String compared = VariantText(rule_, u"featurestocompare");
    const auto other = RecordNamed(compared);
    if (!other) return;
    List(compared);
    Register();
    other->SetResourceReadCharacteristicsForRule(ruleId_, BString(u"secondary"), kCompared);
    if (type_ != 3) return;
    const Variant invert = VettorUtilities::GetRuleParameter(rule_, u"invertRelation");
    Variant flag;
    // An absent parameter is an empty variant, which converts to false, so the request is made
    // just for rules that ask for the inverted relation.
    if (SUCCEEDED(VariantChangeTypeEx(&flag, invert, 0x400, 0, VT_BOOL)) && flag.boolVal) {
      other->AddAdditionalFeaturesRequest(ruleId_, String(name_.View()));
    }
  }

  // The dataset is compared with itself, so its primary filter also becomes its secondary one.
  // Register has to come first, since it stores the two clauses read here. "A = 1 OR B = 2" with
  // "Kind = 3" gives "(A = 1 OR B = 2) AND Kind = 3".
  void HandleSelfCompared() {
    Register();
    BString subtype;
    record_->GetSubtypeWhereClauseForRule(ruleId_, &subtype);
    BString where;
    record_->GetWhereClauseForRule(ruleId_, where);
    String clause;
    if (!where.empty()) clause = u"(" + String(where.View()) + u")";
    if (!where.empty() && !subtype.empty()) clause += u" AND ";
    if (!subtype.empty()) clause += String(subtype.View());
    record_->SetSecondaryWhereClauseForRule(ruleId_, BString(clause));
  }

  void HandleDanglesAndDisjoint() {
    const std::vector<String> compared =
        VettorUtilities::SplitNameList(VariantText(rule_, u"featurestocompare"));
    std::vector<VettorDataManagerRecordPtr> others;
    // All names are resolved before anything is stored, so one missing dataset skips the whole
    // rule. The records keep the order of the names, and the loop at the end pairs them by index.
    for (const String& name : compared) {
      auto other = RecordNamed(name);
      if (!other) return;
      others.push_back(std::move(other));
    }
    Register();
    // The dataset is also a compared side of its own rule, next to those that the parameter names.
    List(name_.View());
    const auto compare = [&](VettorDataManagerRecord& record) {
      record.SetResourceReadCharacteristicsForRule(ruleId_, BString(u"secondary"), kCompared);
      if (type_ == 27) record.AddAdditionalFeaturesRequest(ruleId_, String(name_.View()));
    };
    compare(*record_);
    for (size_t i = 0; i < compared.size(); ++i) {
      List(compared[i]);
      compare(*others[i]);
    }
  }

  void HandleRelationship() {
    // A local copy that has to outlive the loop, because info and key point into it.
    const auto cache = record_->GetRelationshipClassCache();
    const String relationshipClass = VariantText(rule_, u"relationshipclass");
    // Found first, so that a rule whose related dataset is not in the run is not registered.
    const VettorRelationshipClassInfo* info = nullptr;
    const String* key = nullptr;
    for (const auto& [name, entry] : cache) {
      if (EqualsNoCase(name, relationshipClass)) {
        info = &entry;
        key = &name;
        break;
      }
    }
    VettorDataManagerRecordPtr other, middle;
    // A relationship class that isn't in the cache is no reason to skip the rule: it gets the
    // plain registration at the end.
    if (info) {
      // The class at the other end: the dataset may be either.
      const String& otherName =
          info->Role == qeltRelRoleDestination ? info->OriginClassName : info->DestinationClassName;
      other = RecordNamed(otherName);
      if (!other) return;
      // A many-to-many relationship keeps its pairs in a table of its own, named by the
      // relationship class, so that table needs a record as well.
      if (info->Cardinality == qeltRelCardinalityManyToMany) {
        middle = RecordNamed(*key);
        if (!middle) return;
      }
      Register();
      List(otherName);
      other->SetResourceReadCharacteristicsForRule(ruleId_, BString(u"secondary"), kCompared);
      if (middle) {
        List(*key);
        middle->SetResourceReadCharacteristicsForRule(ruleId_, BString(u"secondary"), kCompared);
      }
      return;
    }
    Register();
  }

  // Needs the overlay events, the network of this route class and its centerline tables. An
  // exception on the way, or no matching network, ends in the log message instead of a
  // registration.
  void HandleEventOnEvent() {
    // Run passes this on after Handle returns, so the route class is not read for features in its
    // primary role.
    primary_ = {false, false, false};
    const int64_t start = SteadyMilliseconds();
    bool found = false;
    try {
      const std::vector<String> events =
          VettorUtilities::SplitNameList(VariantText(rule_, u"SelectedOverlayEventNames"));
      for (size_t i = 0; i < events.size(); ++i) {
        const auto event = RecordNamed(events[i]);
        if (!event) return;
        List(events[i]);
        // A record without an open dataset is checked by opening the class. The opened object
        // isn't kept; a failure goes to the catch below and the rule is skipped.
        if (!event->m_Dataset) {
          IFeatureClassPtr opened;
          const IFeatureWorkspacePtr features(manager_.m_Workspace);
          if (!features || FAILED(features->OpenFeatureClass(events[i], &opened))) {
            throw std::runtime_error("event dataset");
          }
        }
        // The role carries the position of the event, so the third one listed is secondary2.
        event->SetResourceReadCharacteristicsForRule(
            ruleId_, BString(u"secondary" + FromUtf8(std::to_string(i))), {true, false, false});
      }
      for (const auto& system : LoadSystems(manager_.m_Workspace)) {
        const VettorLrsNetwork* network = nullptr;
        for (const auto& candidate : system->Networks) {
          if (EqualsNoCase(candidate->PersistedFeatureClassName, unqualifiedName_.View())) {
            network = candidate.get();
            break;
          }
        }
        if (!network) continue;
        found = true;
        const auto routes = system->OpenNetworkFeatureClass(*network);
        BString routeName;
        if (const IDatasetPtr routeDataset{routes}) routeDataset->get_Name(&routeName);
        // The match above used the unqualified name, which classes of different owners can share,
        // so the full name of the opened class decides.
        if (!EqualsNoCase(routeName.View(), name_.View())) continue;
        // Related records left by an earlier rule are removed. RegisterRule loops over this list,
        // so it must hold the two centerline tables alone by the time it is called below.
        record_->ClearRelatedRecords();
        const auto centerline = system->OpenCenterlineFeatureClass();
        const auto sequence = system->OpenCenterlineSequence();
        const auto& names = system->FieldNames;
        AddCenterlineRecord(IDatasetPtr(centerline), {names.Centerline.CenterlineId});
        const auto& sequenceNames = names.CenterlineSequence;
        AddCenterlineRecord(IDatasetPtr(sequence),
                            {sequenceNames.CenterlineId, sequenceNames.FromDate,
                             sequenceNames.ToDate, sequenceNames.NetworkId, sequenceNames.RouteId});
        break;
      }
    } catch (...) {
      found = false;
    }
    if (found) {
      // The third argument also reaches AddLinearReferencingFieldsForRule as routeSide, which
      // makes it add the route fields of the network rather than look for event fields.
      record_->RegisterRule(rule_, true, true, false);
      return;
    }
    BString ruleName;
    rule_->get_Name(&ruleName);
    VettorUtilities::AddLogMessage(
        Format(u"Skipping the initialization of rule: %s because location referencing information "
               u"is missing for the dataset",
               ruleName),
        start);
  }

  // Reuses the record of the table or creates one, so that several rules share it. A new record
  // gets its unique local name before it joins m_Records. A null dataset throws, which the
  // caller's catch turns into a skipped rule.
  void AddCenterlineRecord(IDataset* dataset, const std::vector<String>& fields) {
    if (!dataset) throw std::runtime_error("centerline");
    BString name;
    dataset->get_Name(&name);
    auto record = manager_.FindDataManagerRecord(name);
    if (!record) {
      record = std::make_shared<VettorDataManagerRecord>();
      record->Initialize(name.View(), nullptr, dataset, nullptr);
      manager_.MakeLocalTableNameUnique(*record);
      manager_.m_Records.emplace(String(name.View()), record);
    }
    record->AddFieldsForRule(ruleId_, fields);
    record_->AddRelatedRecord(record);
    record->SetResourceReadCharacteristicsForRule(ruleId_, BString(u"primary"),
                                                  {false, false, true});
  }

  // Type 33 swaps the sides: this dataset is then the network and the compared one holds the
  // events; for the other types it is the reverse. The network, the event table and the needed
  // parameters are all checked before anything is stored, so an incomplete rule leaves no trace.
  void HandleEvents() {
    const auto compared = Text(rule_, u"featurestocompare");
    if (!compared) return;
    const bool gaps = type_ == 33;
    const String networkName = gaps ? String(name_.View()) : *compared;
    const String eventName = gaps ? *compared : String(name_.View());
    VettorLrsList systems;
    try {
      systems = LoadSystems(manager_.m_Workspace);
    } catch (...) {
      return;
    }
    const VettorLrsNetwork* network = nullptr;
    const VettorLrsEventTable* events = nullptr;
    // The rule gives qualified names, so the names held by the system are qualified before the
    // comparison. The search ends at the first matching network, even if the event table isn't
    // among its own.
    for (const auto& system : systems) {
      for (const auto& candidate : system->Networks) {
        if (!EqualsNoCase(system->QualifyTableName(candidate->PersistedFeatureClassName),
                          networkName)) {
          continue;
        }
        network = candidate.get();
        for (const auto& table : candidate->EventTables) {
          if (EqualsNoCase(system->QualifyTableName(table->FeatureClassName), eventName)) {
            events = table.get();
            break;
          }
        }
        break;
      }
      if (network) break;
    }
    if (!network || !events) return;

    const auto fromRouteId = Text(rule_, u"eventfromrouteid");
    const auto fromMeasure = Text(rule_, u"eventfrommeasure");
    const auto fromDate = Text(rule_, u"eventfromdate");
    const auto toDate = Text(rule_, u"eventtodate");
    const auto routeId = Text(rule_, u"routeid");
    auto routeFromDate = Text(rule_, u"routetfromdate");
    // The parameter is accepted under either spelling, the one above taking precedence.
    if (!routeFromDate) routeFromDate = Text(rule_, u"routefromdate");
    const auto routeToDate = Text(rule_, u"routetodate");
    if (!fromRouteId || !fromMeasure || !fromDate || !toDate || !routeId || !routeFromDate ||
        !routeToDate) {
      return;
    }
    std::optional<String> toMeasure;
    // Point events have a single measure, so just the other events must name a second one.
    if (!events->IsPointEvent) {
      toMeasure = Text(rule_, u"eventtomeasure");
      if (!toMeasure) return;
    }
    const bool lines = network->IsLineNetwork();
    String toRouteId;
    if (lines) toRouteId = Text(rule_, u"eventtorouteid").value_or(String());
    // An event can run from one route to another just on a line network, and then the line id and
    // order of the routes are needed too.
    const bool acrossRoutes = lines && !toRouteId.empty();

    const auto other = RecordNamed(*compared);
    if (!other) return;
    const auto& eventRecord = gaps ? other : record_;
    const auto& networkRecord = gaps ? record_ : other;
    std::vector<String> eventFields{events->EventIdFieldName, *fromRouteId, *fromMeasure, *fromDate,
                                    *toDate};
    if (toMeasure) eventFields.push_back(*toMeasure);
    if (acrossRoutes) eventFields.push_back(toRouteId);
    eventRecord->AddFieldsForRule(ruleId_, eventFields);
    std::vector<String> routeFields{*routeId, *routeFromDate, *routeToDate};
    if (acrossRoutes) {
      routeFields.push_back(network->LineIdFieldName);
      routeFields.push_back(network->LineOrderFieldName);
    }
    networkRecord->AddFieldsForRule(ruleId_, routeFields);
    Register();

    // Listing the events lets the later pass apply the rule's compare filter to them. The other
    // types don't list the routes, because that registration would reset the secondary clause that
    // FilterRoutesBySelection sets.
    if (gaps) {
      eventRecord->AddAdditionalFeaturesRequest(ruleId_, String(name_.View()));
      List(*compared);
      eventRecord->SetResourceReadCharacteristicsForRule(ruleId_, BString(u"secondary"),
                                                         {true, false, false});
      return;
    }
    if (!FilterRoutesBySelection(*networkRecord, *fromRouteId, toRouteId, acrossRoutes, *routeId)) {
      return;
    }
    networkRecord->SetResourceReadCharacteristicsForRule(ruleId_, BString(u"secondary"), kCompared);
  }

  /// Limits the routes to those of the selected events. False when a field of the events can't
  /// be found in their rows.
  bool FilterRoutesBySelection(VettorDataManagerRecord& networkRecord, const String& fromRouteId,
                               const String& toRouteId, bool acrossRoutes, const String& routeId) {
    ISelectionSetPtr selection;
    if (selectionSets_) {
      VettorDataManager::FindSelectionSetForDataset(selectionSets_, dataset_, &selection);
    }
    // Without a selection, or when it can't be searched, the routes stay unlimited and the rule
    // goes on.
    if (!selection) return true;
    const auto filter = CreateObject<IQueryFilter>(kQueryFilterClass);
    if (!filter) return true;
    filter->AddField(fromRouteId);
    if (acrossRoutes) filter->AddField(toRouteId);
    ICursorPtr cursor;
    if (selection->Search(filter, VARIANT_TRUE, &cursor) != S_OK || !cursor) return true;
    // The second index stays -1 unless events span routes, and the row loop passes over negative
    // indexes.
    int32_t fromIndex = -1, toIndex = -1;
    if (FAILED(cursor->FindField(fromRouteId, &fromIndex))) return false;
    if (acrossRoutes && FAILED(cursor->FindField(toRouteId, &toIndex))) return false;
    // A set holds each route once, however many selected events lie on it, and keeps the clause in
    // a fixed order.
    std::set<String> routes;
    ForEachRow(cursor, [&](IRow* row) -> HRESULT {
      for (const int32_t index : {fromIndex, toIndex}) {
        if (index < 0) continue;
        Variant value;
        RETURN_IF_FAILED(row->get_Value(index, &value));
        routes.insert(VettorLocationReferencing::StringUtils::VariantToString(value));
      }
      return S_OK;
    });
    // An IN list without values is not valid SQL, so no clause is set and the routes stay
    // unlimited.
    if (routes.empty()) return true;
    String clause = routeId + u" IN (";
    bool first = true;
    for (const String& route : routes) {
      String quoted(route);
      // Doubling the quote keeps it inside the literal: O'Hare becomes 'O''Hare'. For the routes
      // 10 and 20 the clause reads RouteId IN ('10','20') if the field is RouteId.
      quoted.Replace(u"'", u"''");
      clause += (first ? u"'" : u",'") + quoted + u"'";
      first = false;
    }
    clause += u")";
    networkRecord.SetSecondaryWhereClauseForRule(ruleId_, BString(clause));
    return true;
  }

  VettorDataManager& manager_;
  // Not owned, like the selection sets below. The object lives just for the one Run call in
  // RegisterRulesOfDataset, so the caller's pointers outlast it.
  IDataset* dataset_;
  IArray* selectionSets_;
  // Belongs to the caller, so the listings remain after this object is gone.
  SecondaryUses& uses_;
  BString name_;
  BString unqualifiedName_;
  VettorDataManagerRecordPtr record_;
  IGPAttributeRulePtr rule_;
  int32_t ruleId_ = -1;
  int32_t type_ = 0;
  ResourceReadCharacteristics primary_;
};

// Registers the dataset's rules in their primary role and adds to secondaryUses the datasets that
// they compare with.
HRESULT VettorDataManager::RegisterRulesOfDataset(IDataset* dataset, IArray* selectionSets,
                                                  SecondaryUses& secondaryUses) {
  return RuleRegistration(*this, dataset, selectionSets, secondaryUses).Run();
}

// Applies the listings to one dataset, so the rules that compare with it must already have been
// through RegisterRulesOfDataset. Registering in the secondary role stores each rule's compare
// filter and compared-side fields on the record, replacing a secondary clause already held for
// that rule.
void VettorDataManager::RegisterSecondaryUses(IDataset* dataset,
                                              const SecondaryUses& secondaryUses) {
  if (!dataset) return;
  BString name;
  dataset->get_Name(&name);
  const auto record = FindDataManagerRecord(name);
  if (!record) return;
  // Every spelling of the name under which rules were listed: the first alone would drop the
  // rules listed under the others.
  for (const auto& [listed, rules] : secondaryUses) {
    if (!EqualsNoCase(listed, name.View())) continue;
    for (const auto& rule : rules) record->RegisterRule(rule, false, false, false);
  }
}

}  // namespace morvath
