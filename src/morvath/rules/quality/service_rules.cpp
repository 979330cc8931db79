/*
 * Prepares and runs data-quality validation for a service request. The selection is read from the
 * request's JSON; the datasets are searched for enabled object-check rules, and the tables that
 * those rules read are found among the datasets of the request or, for a many-to-many
 * relationship, in the workspace. What this stages and records is then handed to the validation
 * engine, whose errors are counted by dataset and row. Evaluation takes the outputs of the
 * collecting step, so that step must come first and succeed.
 */
#include "morvath/rules/quality/service_rules.h"
#include "morvath/quality/utilities/check_logging.h"

#include <algorithm>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/errors/attribute_rules.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/quality/engine/validation_engine.h"
#include "morvath/quality/utilities/composite_rules.h"
#include "morvath/rules/quality/quality_rules.h"
#include "morvath/rules/quality/quality_utilities.h"

namespace morvath::AttributeRuleUtil {
namespace {

// Holds a single name for some check types and a comma-separated list for others; ReferencesOf
// tells which.
constexpr TextView kFeaturesToCompare = u"featurestocompare";
constexpr TextView kSelectedOverlayEventNames = u"SelectedOverlayEventNames";
constexpr TextView kRelationshipClass = u"relationshipclass";

/// Where a check of each type that reads other datasets finds their names.
enum class References { kNone, kOne, kList, kOverlayEvents, kRelationship };

// A type that is not listed counts as reading no other dataset, and its rule is run without a test
// that its data is there. A new check that reads another table therefore needs a case here. Type
// 25 takes the whole parameter as one name, while type 26 splits it at the commas.
References ReferencesOf(int32_t type) {
  switch (type) {
    case 1:
    case 3:
    case 10:
    case 25:
    case 28:
    case 29:
    case 32:
    case 33:
    case 34:
    case 35:
    case 36:
      return References::kOne;
    case 26:
    case 27:
      return References::kList;
    case 7:
      return References::kOverlayEvents;
    case 31:
      return References::kRelationship;
    default:
      return References::kNone;
  }
}

std::vector<String> SplitNames(TextView list) {
  std::vector<String> names;
  size_t start = 0;
  while (start <= list.size()) {
    // The search gives npos after the last comma, and min turns that into the end of the list.
    // "a,,b" gives "a" and "b", since empty parts are dropped, and an empty list gives no names.
    const size_t comma = std::min(list.find(u',', start), list.size());
    String name(list.substr(start, comma - start));
    if (!name.empty()) names.push_back(std::move(name));
    start = comma + 1;
  }
  return names;
}

/// A name that a rule reads, with the datasets whose rules read it.
struct Reference {
  // The dataset that has the rule, not the one that is read; the log message names it.
  String referringDataset;
  // Becomes true once a dataset of the request supplies the name; a name still false at the end
  // fails the request.
  bool read = false;
};

/// What the walk over the datasets gathers besides its outputs.
struct Collection {
  // Taken from the first dataset that the walk visits, then used for the others too.
  IWorkspacePtr workspace;
  std::vector<String> referencedNames;          ///< each once, without regard to case
  std::multimap<String, Reference> references;  ///< by the lower-cased referenced name
  // Pairs of a relationship table and the dataset whose rule reads it, kept for the log until the
  // walk is over.
  std::vector<std::pair<String, String>> relationshipWarnings;
  // The caller's own list, held by reference, so that staging writes straight into the output.
  std::vector<IDatasetPtr>& staged;
  std::set<String> stagedNames;

  void Stage(IDataset* dataset, const String& name) {
    // The set lets a name through once, so a dataset with several rules, or one that is also read
    // by others, is staged a single time.
    if (stagedNames.insert(name).second) staged.push_back(IDatasetPtr(dataset));
  }

  /// `read` for a table that is staged already, which no input dataset need supply.
  void Refer(const String& name, const String& datasetName, bool read = false) {
    if (name.empty()) return;
    // The name list keeps the first spelling only, while the multimap gets an entry for each
    // reading rule. If Streets reads "Roads" and Parcels reads "ROADS", there is one name,
    // "Roads", and two entries under "roads".
    const bool known = std::ranges::any_of(
        referencedNames, [&](const String& held) { return CompareNoCase(held, name) == 0; });
    if (!known) referencedNames.push_back(name);
    references.emplace(ToLower(name), Reference{datasetName, read});
  }
};

String TextParameter(IPropertySet* parameters, TextView key) {
  return String(TextOf(PropertyOf(parameters, key)));
}

/// The names that a rule of `type` reads, from its parameters. A many-to-many relationship table
/// that the rule reads is staged itself.
HRESULT GatherReferences(Collection& collection, IDataset* dataset, const String& datasetName,
                         int32_t type, IPropertySet* parameters, bool& skipRule) {
  skipRule = false;
  switch (ReferencesOf(type)) {
    case References::kNone:
      return S_OK;
    case References::kOne:
      collection.Refer(TextParameter(parameters, kFeaturesToCompare), datasetName);
      return S_OK;
    case References::kList:
      for (const String& name : SplitNames(TextParameter(parameters, kFeaturesToCompare))) {
        collection.Refer(name, datasetName);
      }
      return S_OK;
    case References::kOverlayEvents:
      for (const String& name : SplitNames(TextParameter(parameters, kSelectedOverlayEventNames))) {
        collection.Refer(name, datasetName);
      }
      return S_OK;
    case References::kRelationship:
      // The relationship case needs more steps than a lookup of names, so it goes on below the
      // switch.
      break;
  }
  const String relationshipName = TextParameter(parameters, kRelationshipClass);
  if (relationshipName.empty()) return S_OK;
  NameMap<VettorUtilities::RelationshipClassNames> relationships;
  RETURN_IF_FAILED(
      VettorUtilities::CollectRelationshipClassNames(IObjectClassPtr(dataset), relationships));
  const auto found = relationships.find(relationshipName);
  // A relationship in which the class takes no part adds no reference, and the rule is kept.
  if (found == relationships.end()) return S_OK;
  const bool manyToMany = found->second.cardinality == qeltRelCardinalityManyToMany;
  // Only a many-to-many relationship has a table of its own to load. For the other cardinalities
  // no table is opened here, and the name has to be among the datasets of the request.
  if (manyToMany) {
    const IFeatureWorkspacePtr tables(collection.workspace);
    if (!tables) return E_NOINTERFACE;
    ITablePtr table;
    RETURN_IF_FAILED(tables->OpenTable(relationshipName, &table));
    // A negative index means that the table has no GlobalID field. That costs only this rule,
    // which is skipped with a warning; the same lack in a referenced dataset of the request fails
    // the whole request.
    if (ValueOf(IClassImplPtr(table), &IClassImpl::get_GlobalIDFieldIndex, -1) < 0) {
      collection.relationshipWarnings.emplace_back(relationshipName, datasetName);
      skipRule = true;
      return S_OK;
    }
    collection.Stage(IDatasetPtr(table), relationshipName);
  }
  // The relationship table of a many-to-many class is read from the workspace, not from among the
  // datasets of the request.
  collection.Refer(relationshipName, datasetName, manyToMany);
  if (!found->second.relatedClassNames.empty()) {
    // The front name is the class at the other end, which the check has to read as well.
    collection.Refer(found->second.relatedClassNames.front(), datasetName);
  }
  return S_OK;
}

/// The record of an object-check rule.
VettorRuleRecord RecordOf(IGPAttributeRule* rule, IPropertySet* parameters) {
  VettorRuleRecord record{ValueOf(rule, &IGPAttributeRule::get_ID, -1), qeltARTValidation,
                          NameOf(rule), TextOf(rule, &IGPAttributeRule::get_Description),
                          ValueOf(rule, &IGPAttributeRule::get_Severity, 0)};
  // A part of a composite rule is reported under the id and name of the composite; description and
  // severity stay those of the rule itself.
  if (VettorUtilities::IsCompositeRule(parameters)) {
    record.ruleId = VettorUtilities::GetCompositeRuleID(parameters);
    record.ruleName = VettorUtilities::GetCompositeRuleName(parameters);
  }
  return record;
}

// Sorts the enabled rules of one dataset. Object checks (category 9) become records, visual review
// rules (11 and 12) are passed over, and a rule of another type or category shows that the dataset
// does not have engine rules alone. A dataset without enabled rules also ends up in `engineOnly`,
// as nothing speaks against it.
HRESULT CollectRulesOf(Collection& collection, IDataset* dataset, VettorRulesByDataset& rules,
                       std::set<String>& engineOnly) {
  const String name = NameOf(dataset);
  if (!collection.workspace && FAILED(dataset->get_Workspace(&collection.workspace))) return E_FAIL;
  const IAttributeRulesPtr attributeRules(dataset);
  if (!attributeRules) return E_NOINTERFACE;
  IEnumRulePtr all;
  RETURN_IF_FAILED(attributeRules->get_AttributeRulesByEvaluationOrder(&all));
  bool onlyEngineRules = true;
  std::vector<VettorRuleRecord> records;
  RETURN_IF_FAILED(ForEach(all, [&](IRule* plain) -> HRESULT {
    const IGPAttributeRulePtr rule(plain);
    if (!rule || !FlagOf(rule, &IGPAttributeRule::get_IsEnabled)) return S_OK;
    const int32_t category = ValueOf(rule, &IGPAttributeRule::get_Category, -1);
    if (ValueOf(rule, &IGPAttributeRule::get_Type) != qeltARTValidation) {
      onlyEngineRules = false;
      return S_OK;
    }
    if (category == 11 || category == 12) return S_OK;
    if (category != 9) {
      onlyEngineRules = false;
      return S_OK;
    }
    qeltVettorRuleType type = qeltVettorInvalid;
    // The result is not looked at: when the call fails, the type stays qeltVettorInvalid and the
    // rule goes on with that.
    GetVettorRuleType(rule, &type);
    const IPropertySetPtr parameters = ObjectOf(rule, &IGPAttributeRule::get_CheckParameters);
    bool skip = false;
    RETURN_IF_FAILED(GatherReferences(collection, dataset, name, type, parameters, skip));
    // A skipped rule leaves neither a record nor a staged dataset, and it does not change the
    // engine-only flag.
    if (skip) return S_OK;
    records.push_back(RecordOf(rule, parameters));
    // Staging happens here and not once per dataset, so that a dataset gets in only by a rule that
    // will run or by being read by another's rule.
    collection.Stage(dataset, name);
    return S_OK;
  }));
  if (onlyEngineRules) engineOnly.insert(name);
  // Datasets without records get no key, so the keys of the map are the datasets with checks to
  // run.
  if (!records.empty()) rules[name] = std::move(records);
  return S_OK;
}

}  // namespace

// Reads the "selection" array, whose entries name a class by "id" and its rows by "objectIds" or
// "globalIds". {"id": 3, "objectIds": [5, 7]} appends (3, {5, 7}) to `objectIds`. Entries for the
// same class are not merged. Entries read before a failure stay in the outputs, so these should be
// used only on success.
HRESULT DeserializeJSONSelection(IJSONObject* request, SelectedObjectIds& objectIds,
                                 SelectedGlobalIds& globalIds) {
  if (!request) return E_INVALIDARG;
  VARIANT_BOOL present = VARIANT_FALSE;
  RETURN_IF_FAILED(request->MemberExists(u"selection", &present));
  IJSONArrayPtr selection;
  if (request->TryGetArray(u"selection", &selection) != S_OK || !selection) {
    // Leaving the selection out is allowed and selects nothing; a member that is there but is not
    // an array is an error.
    return present
               ? FdaCoreUtil::ChainError(kErrorInvalidSelection, IAttributeRules::kId, u"selection")
               : S_OK;
  }
  const int32_t count = ValueOf(selection, &IJSONArray::get_Count, 0);
  for (int32_t i = 0; i < count; ++i) {
    IJSONObjectPtr entry;
    int32_t classId = 0;
    if (selection->TryGetObject(i, &entry) != S_OK || !entry ||
        entry->TryGetInteger(u"id", &classId) != S_OK) {
      return kErrorInvalidJson;
    }
    IJSONArrayPtr ids;
    // Object ids take precedence: "globalIds" is looked at only when there is no "objectIds"
    // array. An entry with neither is refused.
    const bool byObjectId = entry->TryGetArray(u"objectIds", &ids) == S_OK && ids;
    if (!byObjectId && (entry->TryGetArray(u"globalIds", &ids) != S_OK || !ids)) {
      return kErrorInvalidJson;
    }
    const int32_t idCount = ValueOf(ids, &IJSONArray::get_Count, 0);
    std::vector<int64_t> numbers;
    std::vector<String> texts;
    for (int32_t k = 0; k < idCount; ++k) {
      Variant value;
      RETURN_IF_FAILED(ids->get_Value(k, &value));
      if (byObjectId) {
        // Each id is read as a 32-bit integer.
        const auto id = value.vt == VT_BSTR ? std::nullopt : ToInt32(value);
        // An id written as text is refused even if it spells a number, and so is a value that
        // ToInt32 cannot convert.
        if (!id) return kErrorInvalidJson;
        numbers.push_back(*id);
      } else {
        if (value.vt != VT_BSTR) return kErrorInvalidJson;
        texts.emplace_back(TextOf(value));
      }
    }
    // An entry with an empty list of ids is kept too, as the class with no rows.
    if (byObjectId) {
      objectIds.emplace_back(classId, std::move(numbers));
    } else {
      globalIds.emplace_back(classId, std::move(texts));
    }
  }
  return S_OK;
}

// Works in two passes. The first gathers the rules and the names they read from all datasets; only
// then can the second look for those names, since a rule of the last dataset may read the first.
// Relationship warnings are logged in between and do not fail the call.
HRESULT CollectDatasetsWithVettorRules(const std::vector<IDatasetPtr>& datasets,
                                       std::vector<IDatasetPtr>& staged,
                                       VettorRulesByDataset& rules, std::set<String>& engineOnly) {
  const int64_t start = SteadyMilliseconds();
  Collection collection{.staged = staged};
  for (const IDatasetPtr& dataset : datasets) {
    if (dataset) RETURN_IF_FAILED(CollectRulesOf(collection, dataset, rules, engineOnly));
  }
  for (const auto& [table, dataset] : collection.relationshipWarnings) {
    VettorUtilities::AddLogMessage(
        Format(u"Execution warning: the %s (many-to-many) relationship table in %s does not "
               u"contain a GlobalID field. This rule will be skipped.",
               table, dataset),
        start);
  }
  // A missing GlobalID field matters only for datasets that rules read, so without references the
  // checks below have nothing to test.
  if (collection.referencedNames.empty()) return S_OK;

  std::vector<String> withoutGlobalIds;
  for (const IDatasetPtr& dataset : datasets) {
    const String name = NameOf(dataset);
    if (std::ranges::find(collection.referencedNames, name) == collection.referencedNames.end()) {
      continue;
    }
    // A dataset that is only read by others' rules is staged here; it may have no rules of its
    // own.
    collection.Stage(dataset, name);
    if (ValueOf(IClassImplPtr(dataset), &IClassImpl::get_GlobalIDFieldIndex, -1) < 0) {
      withoutGlobalIds.push_back(name);
    }
    const auto [first, last] = collection.references.equal_range(ToLower(name));
    // One dataset satisfies all the rules that read it, so the whole range under its key is
    // marked.
    for (auto it = first; it != last; ++it) it->second.read = true;
  }
  // The names are gathered first so that a single message lists them all. This failure comes
  // before the test for unread names, whose messages are then not logged.
  if (!withoutGlobalIds.empty()) {
    String message = u"Execution failed: the following tables don't contain a global Id field:";
    for (const String& name : withoutGlobalIds) message += u" " + name;
    VettorUtilities::AddLogMessage(message + u".", start);
    return FdaCoreUtil::ChainError(kErrorFieldNotFound, IWorkspace::kId);
  }
  bool unread = false;
  for (const auto& [name, reference] : collection.references) {
    // The loop does not stop at the first unread name: each gets its message with the dataset
    // whose rule asked for it, and the call fails afterwards.
    if (reference.read) continue;
    // The lower-cased key stands in for the name, which differs from it only in case.
    const auto spelled = std::ranges::find_if(collection.referencedNames, [&](const String& held) {
      return CompareNoCase(held, name) == 0;
    });
    // The search finds a name, because Refer adds to the multimap only names that the list holds
    // in some spelling; that allows the dereference.
    VettorUtilities::AddLogMessage(Format(u"Execution failed: unable to read data for %s in %s",
                                          *spelled, reference.referringDataset),
                                   start);
    unread = true;
  }
  return unread ? FdaCoreUtil::ChainError(kErrorRuleDataUnreadable, IWorkspace::kId) : S_OK;
}

// Loads the staged datasets into the engine, runs the checks and reduces the errors to numbers.
// The rules must be loaded before the checks run, and a failure of either step returns before
// `counts` is touched.
HRESULT EvaluateVettorAORulesInService(IEnvelope* envelope, IArray* selections,
                                       const std::vector<IDatasetPtr>& staged,
                                       const VettorRulesByDataset& rules,
                                       const std::set<String>& engineOnly,
                                       VettorErrorCounts& counts, std::set<GUID>& rowsEvaluated,
                                       int32_t* evaluated) {
  VettorValidationEngine engine;
  // The engine is given a copy, since the caller's list is const.
  std::vector<IDatasetPtr> datasets = staged;
  RETURN_IF_FAILED(engine.LoadRules(datasets, envelope, selections));
  VettorErrorResults errors;
  VettorPassedResults passed;
  RETURN_IF_FAILED(engine.RunChecks(envelope, selections, rules, engineOnly, rowsEvaluated,
                                    evaluated, errors, passed));
  for (const auto& [name, features] : errors) {
    // The lookup creates the dataset's entry, so a dataset that the engine reports without rows
    // still appears in the counts.
    auto& dataset = counts[name];
    for (const auto& [globalId, entry] : features) {
      // Adds to what the caller's map already holds: 2 errors counted earlier and 3 found now make
      // 5. Start with an empty map to count a single run.
      dataset[globalId] += static_cast<int32_t>(entry.errors.size());
    }
  }
  return S_OK;
}

}  // namespace morvath::AttributeRuleUtil
