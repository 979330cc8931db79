/*
 * Finds the rows of one dataset that match rows of another by joining their staged tables in
 * SQLite, and records a pass or a failure for each feature a rule applies to. AddRule files the
 * rules by dataset and compared dataset, and their parameters by rule id. Execute reads the
 * primary features once for all rules of a dataset, then the compared datasets, and only then runs
 * the joins. CheckRule builds and runs one rule's join, and ReportMatches sets the returned object
 * ids against the features read earlier.
 */
#include "morvath/quality/checks/table_to_table_check.h"

#include <array>
#include <stdexcept>

#include "morvath/linearref/queries/join_table_queries.h"
#include "morvath/linearref/queries/query_qualification.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/enums/rule_types.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/platform/sqlite/sql_names.h"
#include "morvath/quality/engine/check_factory.h"
#include "morvath/quality/manager/data_manager.h"
#include "morvath/quality/utilities/check_logging.h"
#include "morvath/quality/utilities/messages.h"
#include "morvath/quality/utilities/rule_parameters.h"

namespace morvath {
namespace {

namespace QueryUtils = VettorLocationReferencing::QueryUtils;

const VettorCheckRegistration<VettorTableToTableCheck> kRegistration{{qeltVettorTableToTable}};

constexpr Message kMatchesQuery{3505, u"Attribute value(s) match query (%0)."};
constexpr Message kMatchesNoQuery{3514, u"Attribute value(s) do not match query (%0)."};
constexpr std::array kMessages{kMatchesQuery, kMatchesNoQuery};
// The initializer is what counts: it registers both texts before the check is used, and nothing
// reads the flag afterwards.
[[maybe_unused]] const bool kMessagesRegistered = VettorUtilities::RegisterMessages(kMessages);

constexpr int32_t kComparisonErrorNumber = 258;
constexpr char16_t kPrefix[] = u"Error executing Table to Table check for : ";

// Gives an empty string for a null set, a missing property or a value that is not a string; a
// number is not converted.
String NonEmptyText(IPropertySet* parameters, TextView name) {
  Variant value;
  if (!parameters || FAILED(parameters->GetProperty(name, &value)) || value.vt != VT_BSTR) {
    return String();
  }
  return String(BstrView(value.bstrVal));
}

String Quoted(TextView name) { return FromUtf8(sqlite::QuoteName(name)); }

}  // namespace

// Without parameters the record comes back with its defaults, ruleId -1 among them. AddRule then
// files it under -1, and CheckRule, looking under the rule's own id, passes over the rule.
VettorTableToTableRule VettorTableToTableCheck::ReadParameters(IGPAttributeRule* rule) {
  VettorTableToTableRule record;
  const IPropertySetPtr parameters = VettorUtilities::GetRuleParameters(rule);
  if (!parameters) return record;
  const VettorCheckRuleInfo info = GetRuleInfo(rule);
  record.compositeRuleId = info.compositeRuleId;
  record.isComposite = info.isComposite;
  record.errorMessage = info.errorMessage;
  record.errorNumber = info.errorNumber;
  record.ruleId = info.ruleId;
  record.secondaryName = NonEmptyText(parameters, u"featurestocompare");
  record.attributeComparison = NonEmptyText(parameters, u"attributecomparison");
  Variant invert, converted;
  // The property may be stored as a number or text, so it is converted: an integer 1 becomes true.
  // A missing or empty property, or one that cannot be converted, leaves the relation as it is.
  record.invert = SUCCEEDED(parameters->GetProperty(u"invertRelation", &invert)) &&
                  invert.vt != VT_EMPTY &&
                  SUCCEEDED(VariantChangeType(&converted, invert, VT_BOOL)) &&
                  converted.boolVal != VARIANT_FALSE;
  return record;
}

bool VettorTableToTableCheck::AddRule(const String& datasetName, IGPAttributeRule* rule) {
  if (!rule || datasetName.empty()) return false;
  VettorTableToTableRule record = ReadParameters(rule);
  // Copied before the record is moved into parameters_, since the name is needed for the grouping
  // below.
  const String secondary = record.secondaryName;
  parameters_.try_emplace(record.ruleId, std::move(record));
  auto primary =
      std::ranges::find_if(groups_, [&](const auto& group) { return group.first == datasetName; });
  // A linear search over a vector keeps the datasets in the order added, which a hash map would
  // not. The iterator is taken from insert because the insertion may invalidate the old one.
  if (primary == groups_.end()) primary = groups_.insert(groups_.end(), {datasetName, {}});
  auto compared = std::ranges::find_if(primary->second,
                                       [&](const auto& group) { return group.first == secondary; });
  if (compared == primary->second.end()) {
    compared = primary->second.insert(primary->second.end(), {secondary, {}});
  }
  // Stored as a bare pointer without a reference of its own, so the rule must outlive the last
  // Execute.
  compared->second.push_back(rule);
  return true;
}

// Chooses the text by invert and puts the qualified comparison in place of %0. The qualification
// works on a copy, so the rule's stored comparison stays as it was for the join.
HRESULT VettorTableToTableCheck::FormatComparisonMessage(const String& comparison,
                                                         const String& primaryName,
                                                         const String& secondaryName, bool invert,
                                                         int32_t& errorNumber, String& message) {
  String qualified = comparison;
  QueryUtils::QualifyAttributeComparisonQuery(primaryName, secondaryName, qualified);
  BString text;
  VettorUtilities::FormatIndexedMessage(invert ? kMatchesNoQuery.text : kMatchesQuery.text,
                                        {{0, BString(qualified)}}, &text, nullptr);
  message = String(text.View());
  errorNumber = kComparisonErrorNumber;
  return S_OK;
}

// Failures take two ways out. An exception is logged and the next primary dataset is tried; a
// failed HRESULT from CheckRule is returned at once, which leaves later rules and datasets
// unchecked.
HRESULT VettorTableToTableCheck::Execute(VettorErrorResults& errors,
                                         VettorCompositeResults& composites,
                                         VettorPassedResults& passed) {
  const int64_t start = SteadyMilliseconds();
  if (!dataManager_) return E_FAIL;
  VettorCheckRecorder recorder(errors, composites, passed);
  for (const auto& [primaryName, secondaries] : groups_) {
    try {
      std::vector<int32_t> ruleIds;
      for (const auto& [secondaryName, rules] : secondaries) {
        for (IGPAttributeRule* rule : rules) {
          int32_t id = -1;
          rule->get_ID(&id);
          // Collects the ids over all compared datasets, so the primary features are read once.
          // The index from that read later tells which rules apply to a feature.
          ruleIds.push_back(id);
        }
      }
      if (!CreateObject<ILongArray>(kLongArrayClass)) return E_FAIL;
      const int64_t t1 = SteadyMilliseconds();
      VettorFeatureCollection features;
      VettorRuleIndex index;
      if (FAILED(ReadRuleFeatures(dataManager_, primaryName, ruleIds, features, index,
                                  kVettorPrimaryRole))) {
        VettorUtilities::AddLogMessage(u"Failed to read features. aborting..", t1);
        // Caught by the outer catch (...), which logs it as an unknown failure and lets the loop
        // go on with the next primary dataset.
        throw std::runtime_error("the primary features could not be read");
      }
      VettorUtilities::AddLogMessage(u"Read primary features for " + primaryName, t1);
      const int64_t t2 = SteadyMilliseconds();
      // Reading the compared features brings their staged table up to date; they are not kept.
      for (const auto& [secondaryName, rules] : secondaries) {
        try {
          VettorUtilities::AddLogMessage(u"Read reference features for " + secondaryName, t2);
          VettorFeatureCollection compared;
          VettorRuleIndex comparedIndex;
          if (FAILED(ReadRuleFeatures(dataManager_, secondaryName, ruleIds, compared, comparedIndex,
                                      kVettorSecondaryRole))) {
            VettorUtilities::AddLogMessage(
                u"Failed to read reference features. skipping.. " + secondaryName, t2);
            // An int matches neither of the typed handlers, so it lands in catch (...), and the
            // next compared dataset is read.
            throw 0;
          }
        } catch (const std::runtime_error& error) {
          VettorUtilities::AddLogMessage(kPrefix + secondaryName + FromUtf8(error.what()), t2);
        } catch (const std::exception& error) {
          VettorUtilities::AddLogMessage(kPrefix + secondaryName + u" : " + FromUtf8(error.what()),
                                         t2);
        } catch (...) {
          VettorUtilities::AddLogMessage(kPrefix + secondaryName + u": Unknown Failure", t2);
        }
      }
      // A second loop, so that the joins start only after each compared dataset has had its read.
      for (const auto& [secondaryName, rules] : secondaries) {
        for (IGPAttributeRule* rule : rules) {
          RETURN_IF_FAILED(
              CheckRule(primaryName, secondaryName, rule, features, index, recorder, start));
        }
      }
    } catch (...) {
      VettorUtilities::AddLogMessage(kPrefix + primaryName + u": Unknown Failure", start);
    }
  }
  VettorUtilities::AddLogMessage(u"Table to Table Attribute Checks Executed.", start);
  return S_OK;
}

// Builds the filter from the rule's where clause and subtype clause, joins the two staged tables
// on the attribute comparison and collects the object ids returned. Leaving early with S_OK
// records neither a pass nor a failure for the rule.
HRESULT VettorTableToTableCheck::CheckRule(const String& primaryName, const String& secondaryName,
                                           IGPAttributeRule* rule,
                                           VettorFeatureCollection& features,
                                           const VettorRuleIndex& index,
                                           VettorCheckRecorder& recorder,
                                           int64_t startMilliseconds) {
  int32_t ruleId = -1;
  rule->get_ID(&ruleId);
  const auto found = parameters_.find(ruleId);
  if (found == parameters_.end()) return S_OK;
  const VettorTableToTableRule& parameters = found->second;
  int32_t subtypeCode = -1;
  // -1 means no subtype, and the subtype clause is then left out of the filter.
  if (FAILED(rule->get_SubtypeCode(&subtypeCode))) subtypeCode = -1;

  const String primaryTable(dataManager_->GetSQLiteTableName(BString(primaryName)).View());
  const String secondaryTable(dataManager_->GetSQLiteTableName(BString(secondaryName)).View());
  // A table joined to itself would compare each row with itself under one name.
  if (secondaryTable.empty() || EqualsNoCase(primaryTable, secondaryTable)) {
    VettorUtilities::AddLogMessage(
        kPrefix + primaryName + u" : " +
            (secondaryTable.empty() ? u"no staged dataset to compare with"
                                    : u"a dataset can't be compared with itself"),
        startMilliseconds);
    return S_OK;
  }
  const auto record = dataManager_->FindDataManagerRecord(BString(primaryName));
  if (!record) return S_OK;
  // The same quoted text qualifies the filter, keys the join map and prefixes the selected
  // columns, so these must not be given different spellings.
  const String quotedPrimary = Quoted(primaryTable);
  String filter;
  BString where;
  if (SUCCEEDED(record->GetWhereClauseForRule(ruleId, where)) && !where.empty()) {
    String clause(where.View());
    // Both tables are in the statement, and a bare column name that occurs in both would be
    // ambiguous.
    QueryUtils::QualifyQuery(quotedPrimary, clause);
    // The brackets keep an OR inside the clause together. "A = 1 OR B = 2" with the subtype clause
    // "S = 3" becomes "(A = 1 OR B = 2) AND (S = 3)"; without them AND would bind to B = 2 alone.
    filter = u"(" + clause + u")";
  }
  BString subtype;
  if (subtypeCode != -1 && SUCCEEDED(record->GetSubtypeWhereClauseForRule(ruleId, &subtype)) &&
      !subtype.empty()) {
    String clause(subtype.View());
    QueryUtils::QualifyQuery(quotedPrimary, clause);
    filter = filter.empty() ? clause : filter + u" AND (" + clause + u")";
  }
  // The staged Global ID column bears the name of the dataset's Global ID field.
  QueryUtils::ConditionJoinMap joins{
      {quotedPrimary, {Quoted(secondaryTable), parameters.attributeComparison}}};
  // The select list puts the object id first and the Global ID second, the positions read from the
  // cursor below.
  const String query = QueryUtils::CreateJoinTableQueryFromDefQuery(
      quotedPrimary,
      {{quotedPrimary, u"objectid"}, {quotedPrimary, Quoted(record->m_GlobalIDFieldName)}}, joins,
      filter, QueryUtils::kJoinTableQueryKind);
  std::shared_ptr<VettorSelectCursor> cursor;
  RETURN_IF_FAILED(dataManager_->Select(BString(query), cursor));
  Matches matches;
  for (;;) {
    const HRESULT step = cursor->Next();
    if (step == S_FALSE) break;
    // A failing step ends the run before anything is reported for this rule. Going on with part of
    // the matches would give wrong verdicts for the rows not reached.
    RETURN_IF_FAILED(step);
    int64_t objectId = -1;
    BString globalId;
    cursor->GetInteger64(0, &objectId);
    cursor->GetString(1, &globalId);
    // A row that joins several rows of the other dataset comes back several times but keeps one
    // entry, so it is reported once.
    matches[objectId] = VettorUtilities::StringToGuid(globalId.View());
  }
  int32_t errorNumber = -1;
  String message;
  FormatComparisonMessage(parameters.attributeComparison, primaryName, secondaryName,
                          parameters.invert, errorNumber, message);
  return ReportMatches(primaryName, features, index, parameters, matches, errorNumber, message,
                       recorder);
}

// Goes through the features, not the matches, because passes are recorded too and an inverted rule
// looks for features that have no match.
HRESULT VettorTableToTableCheck::ReportMatches(
    const String& primaryName, VettorFeatureCollection& features, const VettorRuleIndex& index,
    const VettorTableToTableRule& rule, const Matches& matches, int32_t errorNumber,
    const String& message, VettorCheckRecorder& recorder) {
  for (const auto& feature : features.features) {
    // Only the features read for this rule are judged by it: one that another rule selected is
    // outside this rule's filter and subtype.
    const auto* applying = RuleIdsOfFeature(index, *feature);
    if (!applying || !applying->contains(rule.ruleId)) continue;
    const auto objectId = static_cast<int64_t>(feature->objectId);
    // Invert swaps the verdict: a match is an error when invert is false (true != false) and a
    // pass when it is true (true != true); a feature without a match is an error only with invert.
    const bool error = matches.contains(objectId) != rule.invert;
    if (!error) {
      recorder.RecordPassed(primaryName, feature->globalId, objectId, rule.ruleId);
      continue;
    }
    IGeometryPtr geometry;
    // The geometry is made for failures only. If that fails, the features after this one get no
    // entry for the rule, and the error goes up through CheckRule to end the run.
    RETURN_IF_FAILED(MakeFeatureErrorGeometry(*feature, features.spatialReference.Get(), geometry));
    // A composite entry carries the rule's own text and number; an error, the comparison's.
    VettorCheckRuleInfo info{rule.compositeRuleId, rule.isComposite, rule.errorMessage,
                             rule.isComposite ? rule.errorNumber : errorNumber, rule.ruleId};
    recorder.RecordFailure(primaryName, feature->globalId, objectId, info, geometry.Get(), message);
  }
  return S_OK;
}

}  // namespace morvath
