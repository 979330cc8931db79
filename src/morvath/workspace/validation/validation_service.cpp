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
  const IFeatureClassPtr features(dataset);
  if (!features) return qeltVETObject;
  return AttributeRuleUtil::ValidationErrorTypeOfShape(
      ValueOf(features, &IFeatureClass::get_ShapeType));
}

/// What a run gathers and counts, dropped at its end.
struct Run {
  std::vector<IDatasetPtr> datasets;
  IEnvelopePtr unionExtent;
  FdbWorkspace::ErrorsToRemove errorsToRemove;
  AttributeRuleUtil::VettorErrorCounts countsByDataset;
  StatusUpdates statusEdits;
  std::set<GUID> rowsEvaluated;
  std::vector<IDatasetPtr> qualityDatasets;
  AttributeRuleUtil::VettorRulesByDataset qualityRules;
  std::set<String> qualityDatasetNames;
  int32_t errorsIdentified = 0;
  int32_t errorsCleaned = 0;
};

/// Owns the edit operation that it opened, and aborts it when the run is given up.
class EditOperation {
 public:
  explicit EditOperation(IWorkspaceEdit2* edit) : edit_(edit) {}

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
    if (owned_) edit_->AbortEditOperation();
    return failure;
  }

  /// Keeps what one dataset did, and opens the operation of the next.
  HRESULT Next(const std::function<HRESULT()>& afterDataset) {
    RETURN_IF_FAILED(edit_->StopEditOperation());
    if (afterDataset) RETURN_IF_FAILED(afterDataset());
    return edit_->StartEditOperation();
  }

  HRESULT Close() { return owned_ ? edit_->StopEditOperation() : S_OK; }

 private:
  IWorkspaceEdit2Ptr edit_;
  bool owned_ = false;
};

}  // namespace

HRESULT FdbWorkspace::EvaluateAttributeRulesInValidationService(
    VARIANT_BOOL reserved, ILongArray* ruleTypes, IEnvelope* envelope, IArray* selections,
    IStringArray* datasetNames, VARIANT_BOOL changesInVersion, IVersion* version,
    IPropertySet** result) {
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
  if (!ruleTypes || !result || (enterprise && !datasetNames)) return E_POINTER;
  *result = nullptr;
  std::vector<int32_t> types;
  RETURN_IF_FAILED(ReadAll(ruleTypes, types));
  if (types.empty()) return kErrorRuleTypeNotAllowed;
  for (const int32_t type : types) {
    if (type != qeltARTCalculation && type != qeltARTValidation) return kErrorRuleTypeNotAllowed;
  }

  const bool noEnvelope = !envelope || FlagOf(envelope, &IEnvelope::get_IsEmpty);
  IArrayPtr combined;
  RETURN_IF_FAILED(AttributeRuleUtil::CombineSelectionSetWithChangesInVersion(
      selections, changesInVersion, version, envelope, datasetNames, &combined));
  const bool noSelection = CountOf(combined) == 0;
  const bool wholeExtent = noEnvelope && noSelection;
  if (changesInVersion && noSelection) return S_OK;

  KivCoreUtil::AutoEditSession session{IWorkspaceEditPtr(self)};
  if (!restrictedDeletion_) RETURN_IF_FAILED(session.Start(false, qeltMESMVersioned, false));

  Run run;
  run.unionExtent = CreateObject<IEnvelope>(kEnvelopeClass);
  if (!run.unionExtent) return E_OUTOFMEMORY;
  const auto take = [&](IDataset* dataset, bool updateExtent) -> HRESULT {
    if (updateExtent) {
      if (const IFeatureClassManagePtr manage{dataset}) RETURN_IF_FAILED(manage->UpdateExtent());
    }
    if (wholeExtent && ValueOf(dataset, &IDataset::get_Type) == qeltDTFeatureClass) {
      RETURN_IF_FAILED(UnionExtent(dataset, run.unionExtent));
    }
    run.datasets.emplace_back(dataset);
    return S_OK;
  };
  if (datasetNames) {
    std::vector<String> names;
    RETURN_IF_FAILED(ReadAll(datasetNames, names));
    for (const String& name : names) {
      ITablePtr table;
      RETURN_IF_FAILED(OpenTable(name, &table));
      RETURN_IF_FAILED(take(IDatasetPtr(table), true));
    }
  } else {
    for (const auto type : {qeltDTTable, qeltDTFeatureClass, qeltDTFeatureDataset}) {
      IEnumDatasetPtr datasets;
      RETURN_IF_FAILED(get_Datasets(type, &datasets));
      RETURN_IF_FAILED(ForEach(datasets, [&](IDataset* dataset) -> HRESULT {
        if (type != qeltDTFeatureDataset) return take(dataset, true);
        IEnumFeatureClassPtr members;
        const IFeatureClassContainerPtr container(dataset);
        if (container) RETURN_IF_FAILED(container->get_Classes(&members));
        return ForEach(members,
                       [&](IFeatureClass* member) { return take(IDatasetPtr(member), false); });
      }));
    }
  }
  IEnvelope* evaluationExtent = wholeExtent ? run.unionExtent.Get() : envelope;

  EditOperation operation{IWorkspaceEdit2Ptr(self)};
  RETURN_IF_FAILED(operation.Open());

  bool hasQualityRules = false;
  if (std::ranges::find(types, qeltARTValidation) != types.end()) {
    for (const IDatasetPtr& dataset : run.datasets) {
      const HRESULT asked = AttributeRuleUtil::HasDataVettorRule(dataset, &hasQualityRules);
      if (FAILED(asked)) return operation.Abandon(asked);
      if (hasQualityRules) break;
    }
  }
  if (hasQualityRules) {
    const HRESULT collected = AttributeRuleUtil::CollectDatasetsWithVettorRules(
        run.datasets, run.qualityDatasets, run.qualityRules, run.qualityDatasetNames);
    if (FAILED(collected)) return operation.Abandon(collected);
    if (!run.qualityDatasets.empty()) {
      int32_t evaluated = 0;
      const HRESULT engine = AttributeRuleUtil::EvaluateVettorAORulesInService(
          evaluationExtent, combined, run.qualityDatasets, run.qualityRules,
          run.qualityDatasetNames, run.countsByDataset, run.rowsEvaluated, &evaluated);
      if (FAILED(engine)) return operation.Abandon(engine);
    }
  }

  for (const int32_t typeValue : types) {
    const auto type = static_cast<qeltAttributeRuleType>(typeValue);
    for (const IDatasetPtr& dataset : run.datasets) {
      const IAttributeRulesImplPtr rules(dataset);
      const IAttributeRulesCppPtr batch(dataset);
      if (!rules || !batch) continue;
      const String name = NameOf(dataset);
      if (type == qeltARTValidation && run.qualityDatasetNames.contains(name)) {
        for (const auto& [globalId, count] : run.countsByDataset[name])
          run.errorsIdentified += count;
        continue;
      }
      VARIANT_BOOL validation = VARIANT_FALSE, calculation = VARIANT_FALSE;
      HRESULT asked =
          rules->get_HasEnabledAttributeRulesByType(qeltARTValidation, VARIANT_TRUE, &validation);
      if (SUCCEEDED(asked)) {
        asked = rules->get_HasEnabledAttributeRulesByType(qeltARTCalculation, VARIANT_TRUE,
                                                          &calculation);
      }
      if (FAILED(asked)) return operation.Abandon(asked);
      if (!validation && !calculation) continue;

      ISelectionSetPtr selection;
      if (!noSelection) {
        const HRESULT found = GetSelectionSet(combined, dataset, &selection);
        if (FAILED(found)) return operation.Abandon(found);
        if (!selection) continue;
      }
      const auto errorType = ErrorTypeOf(dataset);
      if (!errorType) return operation.Abandon(kErrorInvalidGeometry);

      ResolvedErrors resolved = run.errorsToRemove[*errorType];
      int32_t errors = 0;
      HRESULT evaluated = batch->EvaluateBatchAttributeRulesInClass(
          type, evaluationExtent, selection, changesInVersion, run.countsByDataset[name], resolved,
          run.statusEdits, run.rowsEvaluated, &errors);
      if (SUCCEEDED(evaluated) && !resolved.empty()) {
        run.errorsToRemove[*errorType] = std::move(resolved);
      }
      if (SUCCEEDED(evaluated)) {
        evaluated = AttributeRuleUtil::UpdateValidationStatusOfFeatures(
            self, run.statusEdits, nullptr, nullptr, qeltARTENone, nullptr);
      }
      if (FAILED(evaluated)) return operation.Abandon(evaluated);
      run.statusEdits.clear();
      run.errorsIdentified += errors;
      RETURN_IF_FAILED(operation.Next(afterDataset));
    }
  }

  const HRESULT removed = RemoveErrorsNoLongerInvalid(run.errorsToRemove, &run.errorsCleaned);
  if (FAILED(removed)) return operation.Abandon(removed);
  // Errors reported as cleaned must be gone: a deletion that was not kept ends the run.
  if (const HRESULT closed = operation.Close(); FAILED(closed)) return operation.Abandon(closed);
  if (session.Started()) RETURN_IF_FAILED(session.Stop(true));

  const auto report = CreateObject<IPropertySet>(kPropertySetClass);
  if (!report) return E_OUTOFMEMORY;
  const int32_t seconds = static_cast<int32_t>((SteadyMilliseconds() - start) / 1000);
  const std::pair<TextView, int32_t> values[] = {
      {u"rowsEvaluated", static_cast<int32_t>(run.rowsEvaluated.size())},
      {u"errorsIdentified", run.errorsIdentified},
      {u"errorsCleaned", run.errorsCleaned},
      {u"elapsedTimeInSec", seconds},
  };
  for (const auto& [key, value] : values)
    RETURN_IF_FAILED(report->SetProperty(key, Variant(value)));
  return Answer(result, report);
}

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
        if (!target || ValueOf(target, &IDatasetImpl::get_ID, -2) != id) return S_OK;
        answer = candidate->QueryInterface(ISelectionSet::kId, reinterpret_cast<void**>(selection));
        return kStopLoop;
      }));
  return answer;
}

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
  if (source && IClonePtr(source) &&
      (FAILED(IClonePtr(source)->IsEqual(IClonePtr(target), &same)) || !same)) {
    RETURN_IF_FAILED(own->Project(target));
  }
  return extent->Union(own);
}

}  // namespace morvath
