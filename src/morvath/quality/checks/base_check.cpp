/*
 * Runs data-quality rules over staged features, one dataset at a time. `Execute` sets up the
 * recorder and calls `CheckDataset` for each dataset, which keeps the rules, reads the features
 * and hands them to `TestFeatures`. The derived check tests each feature and reports through the
 * `Record` methods, which need the recorder and dataset name that are set only during `Execute`.
 * An error in one feature only lists that feature, while an error in reading rules or features
 * abandons the dataset.
 */
#include "morvath/quality/checks/base_check.h"

#include <exception>

#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/quality/manager/data_manager.h"
#include "morvath/quality/utilities/check_logging.h"
#include "morvath/quality/utilities/composite_rules.h"
#include "morvath/quality/utilities/rule_parameters.h"

namespace morvath {
namespace {

constexpr size_t kMostFailedIdsListed = 21;

}  // namespace

bool VettorBaseCheck::AddRule(const String& datasetName, IGPAttributeRule* rule) {
  if (!rule || datasetName.empty()) return false;
  // The first rule of a dataset creates its list. No reference is taken on the rule.
  rules_[datasetName].push_back(rule);
  return true;
}

VettorCheckRuleInfo VettorBaseCheck::GetRuleInfo(IGPAttributeRule* rule) {
  VettorCheckRuleInfo info;
  if (!rule) return info;
  rule->get_ID(&info.ruleId);
  // The number goes through a local, so that a failed call can't disturb the start value in
  // `info`.
  int32_t number = -1;
  if (SUCCEEDED(rule->get_ErrorNumber(&number))) info.errorNumber = number;
  BString message;
  if (SUCCEEDED(rule->get_ErrorMessage(&message))) info.errorMessage = String(message.View());
  const IPropertySetPtr parameters = VettorUtilities::GetRuleParameters(rule);
  info.isComposite = VettorUtilities::IsCompositeRule(parameters.Get());
  info.compositeRuleId = VettorUtilities::GetCompositeRuleID(parameters.Get());
  return info;
}

void VettorBaseCheck::SetValidationEnvelope(IEnvelope* envelope) {
  // Null is ignored, so an envelope once set can be replaced but not cleared here.
  if (!envelope || envelope == validationEnvelope_.Get()) return;
  validationEnvelope_ = envelope;
}

String FailedFeaturesMessage(const std::vector<int64_t>& objectIds) {
  String message = u"Following features failed to be validated: ";
  for (size_t i = 0; i < objectIds.size(); ++i) {
    AppendFormat(message, u"%d", objectIds[i]);
    if (i + 1 < objectIds.size()) message += u", ";
    // The limit is tested after the id is written. Of 30 ids the first 21 are listed, then the
    // dots, and the other 9 are left out.
    if (i + 1 == kMostFailedIdsListed) {
      message += u"...";
      break;
    }
  }
  return message;
}

HRESULT VettorFeatureCheck::Execute(VettorErrorResults& errors, VettorCompositeResults& composites,
                                    VettorPassedResults& passed) {
  startMilliseconds_ = SteadyMilliseconds();
  // The array is dropped at once: this only finds out whether the class can be created, before
  // anything is recorded. `CheckDataset` makes its own for each dataset.
  if (!CreateObject<ILongArray>(kLongArrayClass)) return E_FAIL;
  recorder_.emplace(errors, composites, passed);
  for (const auto& [name, rules] : rules_) CheckDataset(name, rules);
  recorder_.reset();
  // The pointer refers to a key of `rules_`, so it is not kept beyond the loop.
  datasetName_ = nullptr;
  VettorUtilities::AddLogMessage(ClosingText(), startMilliseconds_);
  return S_OK;
}

const String& VettorFeatureCheck::DatasetName() const {
  // The result is a reference, so the empty name needs a lifetime of its own.
  static const String kNone;
  return datasetName_ ? *datasetName_ : kNone;
}

void VettorFeatureCheck::BeginFeatures(VettorFeatureCollection& features) {
  spatialReference_ = features.spatialReference;
}

void VettorFeatureCheck::CheckDataset(const String& name, const RuleList& rules) {
  datasetName_ = &name;
  std::vector<int64_t> failed;
  try {
    VettorFeatureCollection features;
    VettorRuleIndex index;
    const auto ruleIds = CreateObject<ILongArray>(kLongArrayClass);
    if (!ruleIds || !dataManager_) throw VettorCheckException("no rule ids or data manager");
    // What was kept for the last dataset must go before the first `KeepRule`, or its rules would
    // be tested against these features too.
    BeginDataset();
    for (IGPAttributeRule* rule : rules) {
      const VettorCheckRuleInfo info = GetRuleInfo(rule);
      KeepRule(rule, info);
      // The ids collected here tell the data manager which rules to read features for, so every
      // rule is kept before the read.
      ruleIds->Add(info.ruleId);
    }
    if (FAILED(dataManager_->ReadFeatures(name.c_str(), ruleIds.Get(), features, index,
                                          BString(kVettorPrimaryRole)))) {
      throw VettorCheckException("the staged features could not be read");
    }
    // This must come before the tests, as converted error shapes take the spatial reference that
    // it stores.
    BeginFeatures(features);
    TestFeatures(features, index, nullptr, failed);
    if (TestsFeaturesWithoutGeometry()) {
      std::unordered_set<uint64_t> tested;
      tested.reserve(features.features.size());
      // The ids are gathered before the collection is cleared for reuse. They include features
      // whose test failed, so none of those is tried or listed a second time. `BeginFeatures` is
      // not called again, and the second pass works with the spatial reference of the first.
      for (const auto& feature : features.features) tested.insert(feature->objectId);
      features.Clear();
      index.clear();
      if (FAILED(dataManager_->ReadNullGeometryFeatures(BString(name), ruleIds.Get(), features,
                                                        index, BString(kVettorPrimaryRole)))) {
        throw VettorCheckException("the staged features without geometry could not be read");
      }
      TestFeatures(features, index, &tested, failed);
    }
  } catch (const std::exception&) {
    // The dataset is abandoned; which of its features could not be tested no longer matters.
    VettorUtilities::AddLogMessage(Format(FailureText(), name), startMilliseconds_);
    // `Execute` goes on with the next dataset.
    return;
  }
  if (!failed.empty())
    VettorUtilities::AddLogMessage(FailedFeaturesMessage(failed), startMilliseconds_);
}

void VettorFeatureCheck::TestFeatures(VettorFeatureCollection& features,
                                      const VettorRuleIndex& index,
                                      const std::unordered_set<uint64_t>* skipped,
                                      std::vector<int64_t>& failed) {
  for (const auto& feature : features.features) {
    // A skipped feature is not counted as failed.
    if (skipped && skipped->contains(feature->objectId)) continue;
    // A feature that the index holds no ids for can't be tested, and is listed with the failed
    // ones.
    const auto* ruleIds = RuleIdsOfFeature(index, *feature);
    bool tested = false;
    if (ruleIds) {
      try {
        // Exceptions stop at the feature. Even a `VettorCheckException` thrown from a test fails
        // just this one, whereas from `KeepRule` it abandons the dataset.
        tested = SUCCEEDED(TestFeature(*feature, *ruleIds));
      } catch (const std::exception&) {
        tested = false;
      }
    }
    if (!tested) failed.push_back(static_cast<int64_t>(feature->objectId));
  }
}

HRESULT VettorFeatureCheck::ConvertErrorGeometry(
    const Frondel::Smart_ptr<Frondel::Geometry>& kernel, IGeometryPtr& geometry) {
  // Cleared first and set only at the end, so that after a failure the caller holds null and not a
  // shape without its spatial reference.
  geometry = nullptr;
  if (!kernel) return S_OK;
  IGeometryPtr made;
  // A success code without an object counts as a failure too.
  if (FAILED(FrondelConverter::FrondelToGeometry(kernel, &made)) || !made) return E_FAIL;
  if (FAILED(made->putref_SpatialReference(spatialReference_.Get()))) return E_FAIL;
  geometry = std::move(made);
  return S_OK;
}

void VettorFeatureCheck::RecordPassed(const VettorFeature& feature,
                                      const VettorCheckRuleInfo& rule) {
  recorder_->RecordPassed(*datasetName_, feature.globalId, static_cast<int64_t>(feature.objectId),
                          rule.ruleId);
}

HRESULT VettorFeatureCheck::RecordFailure(
    VettorFeature& feature, const VettorCheckRuleInfo& rule,
    const Frondel::Smart_ptr<Frondel::Geometry>& errorGeometry,
    const std::optional<String>& message) {
  IGeometryPtr converted;
  // For a composite rule the error shape is not used, so it is not converted, and a shape that
  // can't be converted does no harm there.
  if (!rule.isComposite) RETURN_IF_FAILED(ConvertErrorGeometry(errorGeometry, converted));
  return RecordConvertedFailure(feature, rule, converted, message);
}

HRESULT VettorFeatureCheck::RecordConvertedFailure(VettorFeature& feature,
                                                   const VettorCheckRuleInfo& rule,
                                                   const IGeometryPtr& errorGeometry,
                                                   const std::optional<String>& message) {
  const auto objectId = static_cast<int64_t>(feature.objectId);
  if (!rule.isComposite) {
    recorder_->RecordFailure(*datasetName_, feature.globalId, objectId, rule, errorGeometry.Get(),
                             message);
    return S_OK;
  }
  // A composite node holds the feature's whole shape, made once, when the node is.
  IGeometryPtr whole;
  if (!recorder_->HasCompositeNode(*datasetName_, feature.globalId)) {
    // A failed conversion returns before anything is recorded for this rule, and the code makes
    // `TestFeatures` list the feature as failed.
    RETURN_IF_FAILED(ConvertErrorGeometry(feature.GetGeometry(), whole));
  }
  // `whole` is null when the feature already has its node. Neither the caller's error shape nor
  // its message is passed on for a composite rule.
  recorder_->RecordFailure(*datasetName_, feature.globalId, objectId, rule, whole.Get());
  return S_OK;
}

void VettorFeatureCheck::RecordFailureWithShape(VettorFeature& feature,
                                                const VettorCheckRuleInfo& rule,
                                                const IGeometryPtr& shape, const String& message) {
  // Shape and message go to the recorder whether or not the rule is composite, which sets this
  // apart from `RecordConvertedFailure`.
  recorder_->RecordFailure(*datasetName_, feature.globalId, static_cast<int64_t>(feature.objectId),
                           rule, shape.Get(), message);
}

}  // namespace morvath
