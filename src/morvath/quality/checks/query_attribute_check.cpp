/*
 * Lets the store's own row selection do the test: `AddRule` joins a rule's expression onto its
 * where clause, and a feature later read for that rule counts as its error. `Execute` goes through
 * the filed datasets one after another and hands them to `CheckDataset`, which reads the selected
 * features, records the failures and then passes the awaiting rows that have none. The expressions
 * must therefore be joined before the first read. A `DatasetFailure` thrown on the way ends in the
 * handler of `Execute`, so one dataset's trouble doesn't stop the others.
 */
#include "morvath/quality/checks/query_attribute_check.h"

#include "morvath/model/class_ids/collections.h"
#include "morvath/model/enums/rule_types.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/quality/checks/check_run.h"
#include "morvath/quality/engine/check_factory.h"
#include "morvath/quality/manager/data_manager.h"
#include "morvath/quality/utilities/check_logging.h"
#include "morvath/quality/utilities/rule_parameters.h"

namespace morvath {
namespace {

const VettorCheckRegistration<VettorQueryAttributeCheck> kRegistration{{qeltVettorQueryAttribute}};

/// The parameter's text; none when it is missing or no text.
std::optional<String> TextParameter(IGPAttributeRule* rule, TextView name) {
  const Variant value = VettorUtilities::GetRuleParameter(rule, name);
  if (value.vt != VT_BSTR) return std::nullopt;
  // The text is copied out because the Variant that owns the BSTR ends with this function.
  return String(BstrView(value.bstrVal));
}

/// A failure that abandons the dataset being checked.
struct DatasetFailure {};

void ThrowIfFailed(HRESULT result) {
  if (FAILED(result)) throw DatasetFailure{};
}

}  // namespace

bool VettorQueryAttributeCheck::AddRule(const String& datasetName, IGPAttributeRule* rule) {
  if (!rule || datasetName.empty()) return false;
  const auto expression = TextParameter(rule, u"queryexpression");
  int32_t ruleId = -1;
  rule->get_ID(&ruleId);
  // An empty expression is refused like a missing one: it would narrow nothing, while the check
  // takes the rows selected for errors.
  if (!expression || expression->empty()) {
    VettorUtilities::AddLogMessage(
        Format(u"The query attribute rule %d has no query expression. Rule will be skipped",
               ruleId),
        SteadyMilliseconds());
    return false;
  }
  rules_[datasetName].push_back(rule);
  const auto record =
      dataManager_ ? dataManager_->FindDataManagerRecord(BString(datasetName)) : nullptr;
  if (!record) return false;
  record->AppendToWhereClauseForRule(ruleId, BString(*expression));
  return true;
}

HRESULT VettorQueryAttributeCheck::Execute(VettorErrorResults& errors,
                                           VettorCompositeResults& composites,
                                           VettorPassedResults& passed) {
  const int64_t start = SteadyMilliseconds();
  // The list made here is dropped at once; it only tries out the class before a dataset is begun.
  if (!CreateObject<ILongArray>(kLongArrayClass)) return E_FAIL;
  VettorCheckRecorder recorder(errors, composites, passed);
  for (const auto& [name, rules] : rules_) {
    try {
      CheckDataset(name, rules, recorder);
    } catch (...) {
      // What was recorded before the throw stays. If the third of five features has a shape that
      // can't be converted, the failures of the first two remain and no row of the dataset is
      // passed.
      VettorUtilities::AddLogMessage(
          Format(u"Failed Executing Query Attribute Checks for Feature Class %s.", name), start);
    }
  }
  VettorUtilities::AddLogMessage(u"Query Attribute Checks Executed.", start);
  return S_OK;
}

void VettorQueryAttributeCheck::CheckDataset(const String& name, const RuleList& rules,
                                             VettorCheckRecorder& recorder) {
  kept_.clear();
  kept_.reserve(rules.size());
  const auto ruleIds = CreateObject<ILongArray>(kLongArrayClass);
  if (!ruleIds || !dataManager_) throw DatasetFailure{};
  VettorDataManager::RuleExpressions filters;
  for (IGPAttributeRule* rule : rules) {
    const VettorCheckRuleInfo info = GetRuleInfo(rule);
    kept_.push_back({info.compositeRuleId, info.isComposite,
                     TextParameter(rule, u"queryexpression").value_or(String()), info.errorMessage,
                     info.errorNumber, info.ruleId});
    ruleIds->Add(info.ruleId);
    // A rule without a filter is listed with an empty one, so that the rows staged for the
    // filters of the others are all rows awaiting validation.
    filters[info.ruleId] = BString(TextParameter(rule, u"InputFilters").value_or(String()));
  }
  VettorFeatureCollection features;
  VettorRuleIndex index;
  ThrowIfFailed(dataManager_->ReadFeatures(name.c_str(), ruleIds.Get(), features, index,
                                           BString(kVettorPrimaryRole)));
  std::vector<VettorRuleRowKey> awaiting;
  // Both reads come before the first result, so a dataset whose rows can't be read leaves none
  // behind.
  ThrowIfFailed(dataManager_->ReadDRTFeatures(BString(name), ruleIds.Get(), filters, awaiting));

  // Every feature read for a rule is one that its expression selected.
  for (const auto& feature : features.features) {
    const auto* ruleIdsOfFeature = RuleIdsOfFeature(index, *feature);
    if (!ruleIdsOfFeature) continue;
    IGeometryPtr geometry;
    // Made once for the feature and shared by the failures of all its rules.
    ThrowIfFailed(MakeFeatureErrorGeometry(*feature, features.spatialReference.Get(), geometry));
    for (const VettorQueryAttributeRule& rule : kept_) {
      // With rules 4 and 7 filed and a feature selected by 7 alone, rule 4 is skipped here.
      if (!ruleIdsOfFeature->contains(rule.ruleId)) continue;
      recorder.RecordFailure(name, feature->globalId, static_cast<int64_t>(feature->objectId),
                             {rule.compositeRuleId, rule.isComposite, rule.errorMessage,
                              rule.errorNumber, rule.ruleId},
                             geometry.Get());
    }
  }
  // The rows awaiting validation that a rule reads pass it unless it flagged them.
  for (const VettorRuleRowKey& row : awaiting) {
    // Relies on the loop above having finished, since the recorder is asked for its failures. A
    // row awaiting rules 4 and 7 that failed 7 is passed for 4 alone.
    if (recorder.HasFailed(name, row.globalId, row.ruleId)) continue;
    recorder.RecordPassed(name, row.globalId, row.objectId, row.ruleId);
  }
}

}  // namespace morvath
