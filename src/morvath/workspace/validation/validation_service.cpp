// Running the batch rules of a whole workspace: the calculation and validation rules of every
// class that takes part, each class in an edit operation of its own, and the errors that no
// longer hold deleted at the end.

#include <algorithm>
#include <vector>

#include "morvath/core/guards/auto_edit_session.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/datasets/class_containers.h"
#include "morvath/model/errors/attribute_rules.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/rules/quality/quality_rules.h"
#include "morvath/rules/quality/service_rules.h"
#include "morvath/rules/validation_error_tables.h"
#include "morvath/rules/validation_status.h"
#include "morvath/rules/version_changes.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {
namespace {

/// The error table of a class's rows; none for a shape that has no table.
std::optional<qeltValidationErrorType> ErrorTypeOf(IDataset* dataset) {
  // A dataset without the feature-class interface counts as a plain table and gets qeltVETObject.
  // An empty optional can come from the shape lookup alone; EvaluateClass turns it into
  // kErrorInvalidGeometry, which ends the run.
  const IFeatureClassPtr features(dataset);
  if (!features) return qeltVETObject;
  return AttributeRuleUtil::ValidationErrorTypeOfShape(
      ValueOf(features, &IFeatureClass::get_ShapeType));
}

/// Owns the edit operation that it opened, and aborts it when the run is given up.
class EditOperation {
 public:
  explicit EditOperation(IWorkspaceEdit2* edit) : edit_(edit) {}

  // An operation that is already open is joined: owned_ stays false, and Abandon and Close then do
  // nothing to it.
  HRESULT Open() {
    if (!edit_) return E_NOINTERFACE;
    VARIANT_BOOL open = VARIANT_FALSE;
    RETURN_IF_FAILED(edit_->get_IsInEditOperation(&open));
    if (open) return S_OK;
    RETURN_IF_FAILED(edit_->StartEditOperation());
    owned_ = true;
    return S_OK;
  }

  /// Gives the run up with `failure`.
  HRESULT Abandon(HRESULT failure) {
    // The result of the abort is dropped, so the caller sees the failure that led to it.
    if (owned_) edit_->AbortEditOperation();
    return failure;
  }

  /// Keeps what one dataset did, and opens the operation of the next.
  HRESULT Next(const std::function<HRESULT()>& afterDataset) {
    // Once the stop succeeds, no operation is open while afterDataset runs. If the callback fails,
    // its error is returned and no new operation is started.
    RETURN_IF_FAILED(edit_->StopEditOperation());
    if (afterDataset) RETURN_IF_FAILED(afterDataset());
    return edit_->StartEditOperation();
  }

  HRESULT Close() { return owned_ ? edit_->StopEditOperation() : S_OK; }

 private:
  IWorkspaceEdit2Ptr edit_;
  bool owned_ = false;
};

/// The rule types that a run takes: calculation and validation, at least one.
HRESULT ReadRuleTypes(ILongArray* ruleTypes, std::vector<int32_t>& types) {
  // The caller's order and any repeats are kept, because EvaluateClasses makes one pass for each
  // entry.
  RETURN_IF_FAILED(ReadAll(ruleTypes, types));
  if (types.empty()) return kErrorRuleTypeNotAllowed;
  for (const int32_t type : types) {
    if (type != qeltARTCalculation && type != qeltARTValidation) return kErrorRuleTypeNotAllowed;
  }
  return S_OK;
}

/// Whether the class has enabled batch rules of either type.
HRESULT HasBatchRules(IAttributeRulesImpl& rules, bool& has) {
  // Both types are asked about, whichever pass is running, so a class with calculation rules alone
  // can still reach EvaluateBatch in the validation pass.
  VARIANT_BOOL validation = VARIANT_FALSE, calculation = VARIANT_FALSE;
  RETURN_IF_FAILED(
      rules.get_HasEnabledAttributeRulesByType(qeltARTValidation, VARIANT_TRUE, &validation));
  RETURN_IF_FAILED(
      rules.get_HasEnabledAttributeRulesByType(qeltARTCalculation, VARIANT_TRUE, &calculation));
  has = validation || calculation;
  return S_OK;
}

}  // namespace

/// One run of the validation service: what it gathers and counts, dropped at its end. Each step
/// that fails once the edit operation is open gives the operation up itself.
class FdbWorkspace::ValidationServiceRun {
 public:
  // The steps must run in the order CombineSelections, GatherDatasets, EvaluateQualityRules,
  // EvaluateClasses, RemoveStaleErrors, Report, because the later ones read members that the
  // earlier ones fill. The workspace is held by reference and must outlive the run.
  ValidationServiceRun(FdbWorkspace& workspace, std::vector<int32_t> types,
                       VARIANT_BOOL changesInVersion)
      : workspace_(workspace),
        self_(static_cast<IWorkspace*>(&workspace)),
        types_(std::move(types)),
        changesInVersion_(changesInVersion) {}

  /// The selections of the run, with the rows changed in the version when it asks for those.
  HRESULT CombineSelections(IEnvelope* envelope, IArray* selections, IVersion* version,
                            IStringArray* datasetNames) {
    envelope_ = envelope;
    RETURN_IF_FAILED(AttributeRuleUtil::CombineSelectionSetWithChangesInVersion(
        selections, changesInVersion_, version, envelope, datasetNames, &combined_));
    noSelection_ = CountOf(combined_) == 0;
    // The whole extent applies when neither an envelope nor a selection narrows the run. With a
    // null envelope and three selections, wholeExtent_ is false and EvaluationExtent returns the
    // null envelope, so the selections set the limit.
    wholeExtent_ = (!envelope || FlagOf(envelope, &IEnvelope::get_IsEmpty)) && noSelection_;
    return S_OK;
  }

  /// Whether only the changes in the version were asked for, and there are none.
  bool HasNothingToDo() const { return changesInVersion_ && noSelection_; }

  /// The named tables, or else every table and feature class, those in feature datasets too.
  HRESULT GatherDatasets(IStringArray* datasetNames) {
    unionExtent_ = CreateObject<IEnvelope>(kEnvelopeClass);
    if (!unionExtent_) return E_OUTOFMEMORY;
    if (datasetNames) {
      std::vector<String> names;
      // An empty list of names gathers nothing, unlike a null one, which gathers everything. A
      // name that cannot be opened ends the run, and a name given twice is taken twice.
      RETURN_IF_FAILED(ReadAll(datasetNames, names));
      for (const String& name : names) {
        ITablePtr table;
        RETURN_IF_FAILED(workspace_.OpenTable(name, &table));
        RETURN_IF_FAILED(Take(IDatasetPtr(table), true));
      }
      return S_OK;
    }
    for (const auto type : {qeltDTTable, qeltDTFeatureClass, qeltDTFeatureDataset}) {
      IEnumDatasetPtr datasets;
      RETURN_IF_FAILED(workspace_.get_Datasets(type, &datasets));
      RETURN_IF_FAILED(ForEach(datasets, [&](IDataset* dataset) -> HRESULT {
        if (type != qeltDTFeatureDataset) return Take(dataset, true);
        // A feature dataset is not taken itself. Its classes are, without the UpdateExtent call
        // that the other datasets get.
        IEnumFeatureClassPtr members;
        const IFeatureClassContainerPtr container(dataset);
        if (container) RETURN_IF_FAILED(container->get_Classes(&members));
        return ForEach(members,
                       [&](IFeatureClass* member) { return Take(IDatasetPtr(member), false); });
      }));
    }
    return S_OK;
  }

  /// The data-quality rules of all the datasets, evaluated together by their engine.
  HRESULT EvaluateQualityRules(EditOperation& operation) {
    bool hasQualityRules = false;
    // The search stops at the first dataset with such a rule, because one hit already calls for
    // collecting over all of them.
    if (std::ranges::find(types_, qeltARTValidation) != types_.end()) {
      for (const IDatasetPtr& dataset : datasets_) {
        const HRESULT asked = AttributeRuleUtil::HasDataVettorRule(dataset, &hasQualityRules);
        if (FAILED(asked)) return operation.Abandon(asked);
        if (hasQualityRules) break;
      }
    }
    if (!hasQualityRules) return S_OK;
    // The names gathered here tell EvaluateClass which classes to leave to the engine's result, so
    // this step has to come before EvaluateClasses.
    const HRESULT collected = AttributeRuleUtil::CollectDatasetsWithVettorRules(
        datasets_, qualityDatasets_, qualityRules_, qualityDatasetNames_);
    if (FAILED(collected)) return operation.Abandon(collected);
    if (qualityDatasets_.empty()) return S_OK;
    int32_t evaluated = 0;
    const HRESULT engine = AttributeRuleUtil::EvaluateVettorAORulesInService(
        EvaluationExtent(), combined_, qualityDatasets_, qualityRules_, qualityDatasetNames_,
        countsByDataset_, rowsEvaluated_, &evaluated);
    return FAILED(engine) ? operation.Abandon(engine) : S_OK;
  }

  /// The rules of each type in each class, each class in an edit operation of its own.
  HRESULT EvaluateClasses(EditOperation& operation, const std::function<HRESULT()>& afterDataset) {
    // The type is the outer loop: with calculation listed before validation, the calculation pass
    // is through all classes before the first is validated. A class can therefore go through two
    // edit operations.
    for (const int32_t type : types_) {
      for (const IDatasetPtr& dataset : datasets_) {
        RETURN_IF_FAILED(EvaluateClass(operation, static_cast<qeltAttributeRuleType>(type), dataset,
                                       afterDataset));
      }
    }
    return S_OK;
  }

  /// Deletes the errors that no longer hold. Errors reported as cleaned must be gone: a deletion
  /// that was not kept ends the run.
  HRESULT RemoveStaleErrors(EditOperation& operation) {
    // The deletions for all classes share the operation that the last Next started, or the one
    // from Open if no class got as far as Next.
    const HRESULT removed =
        workspace_.RemoveErrorsNoLongerInvalid(errorsToRemove_, &errorsCleaned_);
    if (FAILED(removed)) return operation.Abandon(removed);
    const HRESULT closed = operation.Close();
    return FAILED(closed) ? operation.Abandon(closed) : S_OK;
  }

  HRESULT Report(int64_t start, IPropertySet** result) const {
    const auto report = CreateObject<IPropertySet>(kPropertySetClass);
    if (!report) return E_OUTOFMEMORY;
    // Whole seconds, cut off rather than rounded: 2999 milliseconds give 2. Dividing before the
    // cast means that seconds are narrowed, not milliseconds.
    const int32_t seconds = static_cast<int32_t>((SteadyMilliseconds() - start) / 1000);
    // rowsEvaluated_ is a set, so a GUID added in both the calculation and the validation pass
    // counts once, while errorsIdentified_ is a running sum over the passes.
    const std::pair<TextView, int32_t> values[] = {
        {u"rowsEvaluated", static_cast<int32_t>(rowsEvaluated_.size())},
        {u"errorsIdentified", errorsIdentified_},
        {u"errorsCleaned", errorsCleaned_},
        {u"elapsedTimeInSec", seconds},
    };
    for (const auto& [key, value] : values) {
      RETURN_IF_FAILED(report->SetProperty(key, Variant(value)));
    }
    return Answer(result, report);
  }

 private:
  // The union is complete once GatherDatasets has finished. The pointer is borrowed from the run
  // or from its caller and must not be released.
  IEnvelope* EvaluationExtent() const { return wholeExtent_ ? unionExtent_.Get() : envelope_; }

  HRESULT Take(IDataset* dataset, bool updateExtent) {
    // The refresh comes before UnionExtent below, so that the union reads the updated extent.
    if (updateExtent) {
      if (const IFeatureClassManagePtr manage{dataset}) RETURN_IF_FAILED(manage->UpdateExtent());
    }
    // Other dataset types are kept out of the union, because UnionExtent answers E_INVALIDARG for
    // anything without IGeoDataset and that would end the run.
    if (wholeExtent_ && ValueOf(dataset, &IDataset::get_Type) == qeltDTFeatureClass) {
      RETURN_IF_FAILED(workspace_.UnionExtent(dataset, unionExtent_));
    }
    datasets_.emplace_back(dataset);
    return S_OK;
  }

  /// The rules of one type in one class. A class whose validation the data-quality engine did
  /// counts the errors that it found.
  HRESULT EvaluateClass(EditOperation& operation, qeltAttributeRuleType type, IDataset* dataset,
                        const std::function<HRESULT()>& afterDataset) {
    const IAttributeRulesImplPtr rules(dataset);
    const IAttributeRulesCppPtr batch(dataset);
    // Each return of S_OK before Next leaves the current operation open for the following class,
    // so a skipped class causes no afterDataset call.
    if (!rules || !batch) return S_OK;
    const String name = NameOf(dataset);
    // The batch is not run for such a class; the engine's counts are summed instead. Counts of 2
    // and 3 under two global ids add 5 to errorsIdentified_. The calculation pass goes on below as
    // for other classes.
    if (type == qeltARTValidation && qualityDatasetNames_.contains(name)) {
      for (const auto& [globalId, count] : countsByDataset_[name]) errorsIdentified_ += count;
      return S_OK;
    }
    bool hasRules = false;
    if (const HRESULT asked = HasBatchRules(*rules, hasRules); FAILED(asked)) {
      return operation.Abandon(asked);
    }
    if (!hasRules) return S_OK;

    ISelectionSetPtr selection;
    if (!noSelection_) {
      // When the run has selections but none for this class, the call succeeds with a null
      // selection and the class is skipped. Past this block, a null selection means that the run
      // has none at all.
      const HRESULT found = workspace_.GetSelectionSet(combined_, dataset, &selection);
      if (FAILED(found)) return operation.Abandon(found);
      if (!selection) return S_OK;
    }
    // Asked after the checks above, so a shape without an error table stops the run only when its
    // class has enabled rules and is not ruled out by the selections.
    const auto errorType = ErrorTypeOf(dataset);
    if (!errorType) return operation.Abandon(kErrorInvalidGeometry);

    int32_t errors = 0;
    const HRESULT evaluated =
        EvaluateBatch(*batch, type, selection, countsByDataset_[name], *errorType, errors);
    if (FAILED(evaluated)) return operation.Abandon(evaluated);
    // All classes share statusEdits_, and EvaluateBatch has already written it. Without the clear,
    // these statuses would be written again with those of the next class.
    statusEdits_.clear();
    errorsIdentified_ += errors;
    // A later Abandon aborts the operation that Next starts, not the one this class worked in.
    return operation.Next(afterDataset);
  }

  /// Runs the class's batch rules, keeps the errors that no longer hold, and writes the rows'
  /// validation status.
  HRESULT EvaluateBatch(IAttributeRulesCpp& batch, qeltAttributeRuleType type,
                        ISelectionSet* selection, const KnownErrorCounts& counts,
                        qeltValidationErrorType errorType, int32_t& errors) {
    // The batch works on a copy, which replaces the entry after success, so a failed call leaves
    // the entry as it was. Classes of one error type share an entry: two plain tables both use
    // qeltVETObject, and the second starts from what the first left.
    ResolvedErrors resolved = errorsToRemove_[errorType];
    RETURN_IF_FAILED(batch.EvaluateBatchAttributeRulesInClass(
        type, EvaluationExtent(), selection, changesInVersion_, counts, resolved, statusEdits_,
        rowsEvaluated_, &errors));
    if (!resolved.empty()) errorsToRemove_[errorType] = std::move(resolved);
    // Written in the same edit operation as the results of the rules, so that both are kept or
    // aborted together.
    return AttributeRuleUtil::UpdateValidationStatusOfFeatures(self_, statusEdits_, nullptr,
                                                               nullptr, qeltARTENone, nullptr);
  }

  FdbWorkspace& workspace_;
  const IWorkspacePtr self_;
  const std::vector<int32_t> types_;
  const VARIANT_BOOL changesInVersion_;

  // Borrowed from the caller, and may be null.
  IEnvelope* envelope_ = nullptr;
  IArrayPtr combined_;
  bool noSelection_ = false;
  bool wholeExtent_ = false;

  std::vector<IDatasetPtr> datasets_;
  IEnvelopePtr unionExtent_;
  ErrorsToRemove errorsToRemove_;
  // Looked up by class name. EvaluateClass sums the counts for a validation that the engine did
  // and otherwise passes them to the batch.
  AttributeRuleUtil::VettorErrorCounts countsByDataset_;
  StatusUpdates statusEdits_;
  std::set<GUID> rowsEvaluated_;
  std::vector<IDatasetPtr> qualityDatasets_;
  AttributeRuleUtil::VettorRulesByDataset qualityRules_;
  std::set<String> qualityDatasetNames_;
  int32_t errorsIdentified_ = 0;
  int32_t errorsCleaned_ = 0;
};

HRESULT FdbWorkspace::EvaluateAttributeRulesInValidationService(
    VARIANT_BOOL reserved, ILongArray* ruleTypes, IEnvelope* envelope, IArray* selections,
    IStringArray* datasetNames, VARIANT_BOOL changesInVersion, IVersion* version,
    IPropertySet** result) {
  // The braces give an empty callback. Next tests for it, since calling an empty std::function
  // throws std::bad_function_call.
  return EvaluateAttributeRulesInValidationServiceWithServiceEdits(
      reserved, ruleTypes, envelope, selections, datasetNames, changesInVersion, version, {},
      result);
}

HRESULT FdbWorkspace::EvaluateAttributeRulesInValidationServiceWithServiceEdits(
    VARIANT_BOOL, ILongArray* ruleTypes, IEnvelope* envelope, IArray* selections,
    IStringArray* datasetNames, VARIANT_BOOL changesInVersion, IVersion* version,
    const std::function<HRESULT()>& afterDataset, IPropertySet** result) {
  const int64_t start = SteadyMilliseconds();
  const IWorkspacePtr self(static_cast<IWorkspace*>(this));
  const bool enterprise = KivCoreUtil::IsEnterpriseVornast(self);
  // An enterprise workspace must have its datasets named; elsewhere a null list stands for all of
  // them.
  if (!ruleTypes || !result || (enterprise && !datasetNames)) return E_POINTER;
  *result = nullptr;
  std::vector<int32_t> types;
  RETURN_IF_FAILED(ReadRuleTypes(ruleTypes, types));

  ValidationServiceRun run(*this, std::move(types), changesInVersion);
  RETURN_IF_FAILED(run.CombineSelections(envelope, selections, version, datasetNames));
  // This is success with a null result, so callers must test the pointer before they read the
  // report.
  if (run.HasNothingToDo()) return S_OK;

  KivCoreUtil::AutoEditSession session{IWorkspaceEditPtr(self)};
  if (!restrictedDeletion_) RETURN_IF_FAILED(session.Start(false, qeltMESMVersioned, false));
  // Done before the operation opens, so a dataset that cannot be opened needs no Abandon.
  RETURN_IF_FAILED(run.GatherDatasets(datasetNames));

  EditOperation operation{IWorkspaceEdit2Ptr(self)};
  RETURN_IF_FAILED(operation.Open());
  RETURN_IF_FAILED(run.EvaluateQualityRules(operation));
  RETURN_IF_FAILED(run.EvaluateClasses(operation, afterDataset));
  RETURN_IF_FAILED(run.RemoveStaleErrors(operation));
  if (session.Started()) RETURN_IF_FAILED(session.Stop(true));
  return run.Report(start, result);
}

// Matches by dataset ID, not by object identity, and takes the first match. No match is S_OK with
// a null selection. The caller owns the reference that QueryInterface adds.
HRESULT FdbWorkspace::GetSelectionSet(IArray* selections, IDataset* dataset,
                                      ISelectionSet** selection) {
  if (!selections || !dataset) return E_INVALIDARG;
  if (!selection) return E_POINTER;
  *selection = nullptr;
  const IDatasetImplPtr identified(dataset);
  if (!identified) return E_NOINTERFACE;
  int32_t id = -1;
  RETURN_IF_FAILED(identified->get_ID(&id));
  HRESULT answer = S_OK;
  RETURN_IF_FAILED(
      ForEachElement<ISelectionSet>(selections, [&](ISelectionSet* candidate) -> HRESULT {
        const IDatasetImplPtr target(ObjectOf(candidate, &ISelectionSet::get_Target));
        // The fallback -2 differs from the -1 that id starts with, so a target whose ID cannot be
        // read does not match a dataset whose ID is -1.
        if (!target || ValueOf(target, &IDatasetImpl::get_ID, -2) != id) return S_OK;
        // The outcome travels in `answer`, because the lambda's own return value is needed to stop
        // the loop.
        answer = candidate->QueryInterface(ISelectionSet::kId, reinterpret_cast<void**>(selection));
        return kStopLoop;
      }));
  return answer;
}

// Grows `extent` by the dataset's own extent. A missing own extent is accepted while `extent` has
// no spatial reference, and is E_INVALIDARG once it has one.
HRESULT FdbWorkspace::UnionExtent(IDataset* dataset, IEnvelope* extent) {
  const IGeoDatasetPtr geographic(dataset);
  if (!geographic || !extent) return E_INVALIDARG;
  IEnvelopePtr own;
  RETURN_IF_FAILED(geographic->get_Extent(&own));
  const ISpatialReferencePtr target = ObjectOf(extent, &IEnvelope::get_SpatialReference);
  if (!target) return own ? extent->Union(own) : S_OK;
  if (!own) return E_INVALIDARG;
  const ISpatialReferencePtr source = ObjectOf(own, &IEnvelope::get_SpatialReference);
  VARIANT_BOOL same = VARIANT_FALSE;
  // A comparison that fails counts as a difference and leads to projection. Without a reference on
  // the source, the coordinates are joined as they stand.
  if (source && IClonePtr(source) &&
      (FAILED(IClonePtr(source)->IsEqual(IClonePtr(target), &same)) || !same)) {
    RETURN_IF_FAILED(own->Project(target));
  }
  return extent->Union(own);
}

}  // namespace morvath
