// Running the checks of a loaded engine, and the last step of the write-back: the validation
// status of the features that the run validated.

#include <exception>
#include <stdexcept>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/quality/engine/validation_engine.h"
#include "morvath/quality/utilities/check_logging.h"

namespace morvath {
namespace {

/// The features of the list get validation required false, and has-error `hasErrors` unless that
/// is left as it is. Each row is stored at once; the first store that fails ends the step.
HRESULT SetValidationFlags(IFeatureWorkspace* workspace, const String& datasetName,
                           const std::vector<int64_t>& objectIds, std::optional<bool> hasErrors) {
  // An empty list ends here, before the table is opened, so a dataset with nothing to flag costs
  // nothing and can't fail.
  if (objectIds.empty()) return S_OK;
  ITablePtr table;
  if (FAILED(workspace->OpenTable(datasetName, &table)) || !table) return E_FAIL;
  ISelectionSetPtr selection;
  RETURN_IF_FAILED(table->Select(nullptr, qeltSelectionTypeIDSet, qeltSelectionOptionEmpty, nullptr,
                                 &selection));
  if (!selection) return E_POINTER;
  RETURN_IF_FAILED(selection->AddList(static_cast<int64_t>(objectIds.size()), objectIds.data()));
  ICursorPtr cursor;
  RETURN_IF_FAILED(selection->Search(nullptr, VARIANT_FALSE, &cursor));
  // The rows are reached through a selection filled with object ids, so no where clause has to
  // hold a list that may be long.
  return ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    const IRowInternalPtr flags(row);
    // A row without the internal interface has no flags to set here and is stored the ordinary
    // way.
    if (!flags) return row->Store();
    flags->put_ValidationRequired(VARIANT_FALSE);
    // An empty `hasErrors` leaves the has-error flag as stored, while validation required is still
    // cleared. That is how features with an open review are handled.
    if (hasErrors) flags->put_HasValidationErrors(*hasErrors ? VARIANT_TRUE : VARIANT_FALSE);
    return flags->StoreInternal(VARIANT_TRUE);
  });
}

/// Whether a new error of the feature is of a rule that is not a stored exception on it.
bool HasErrorBeyondExceptions(const VettorErrorEntry& entry, const VettorExceptionEntry* stored) {
  // With no exception entry for the feature, its errors count in full.
  if (!stored) return true;
  for (const VettorCheckError& error : entry.errors) {
    // One rule outside the stored exceptions is enough. With new errors of rules 5 and 7 and a
    // stored exception for 5 only, 7 decides and the result is true; with exceptions for both it
    // is false.
    if (!stored->ruleIds.contains(error.ruleId)) return true;
  }
  return false;
}

}  // namespace

// Must run after the error rows are written, because `exceptions` is filled by that step. Passed
// features are flagged first and failed ones second, so a feature found in both results ends with
// has-error true; the reverse order would clear it.
HRESULT VettorValidationEngine::UpdateValidationStatus(
    const DatasetNames& datasetNames, const VettorErrorResults& errors,
    const VettorPassedResults& passed, const VettorExceptionResults& exceptions,
    const EvaluatedFeatures&, int32_t* errorCount, const std::vector<GUID>& openReviewFeatures) {
  const IFeatureWorkspacePtr tables(workspace_);
  if (!tables) return E_FAIL;
  // The list holds one id per open review row, so a feature can occur in it several times; the set
  // drops the repeats and makes the lookup below quick.
  const std::unordered_set<GUID, VettorGuidHash> openReview(openReviewFeatures.begin(),
                                                            openReviewFeatures.end());
  for (const auto& [name, features] : passed) {
    if (!datasetNames.contains(name)) continue;
    std::vector<int64_t> clean, underReview;
    // A feature that passed its rules but still has an open visual review error must not be marked
    // free of errors, so it goes into a list of its own.
    for (const auto& [globalId, entry] : features) {
      (openReview.contains(globalId) ? underReview : clean).push_back(entry.objectId);
    }
    RETURN_IF_FAILED(SetValidationFlags(tables, name, clean, false));
    RETURN_IF_FAILED(SetValidationFlags(tables, name, underReview, std::nullopt));
  }
  for (const auto& [name, features] : errors) {
    if (!datasetNames.contains(name)) continue;
    const auto storedExceptions = exceptions.find(name);
    std::vector<int64_t> withErrors;
    for (const auto& [globalId, entry] : features) {
      // The count adds to what the caller's variable already holds. It includes errors that are
      // stored exceptions, but not those of datasets outside `datasetNames`.
      if (errorCount) *errorCount += static_cast<int32_t>(entry.errors.size());
      const VettorExceptionEntry* stored = nullptr;
      if (storedExceptions != exceptions.end()) {
        const auto found = storedExceptions->second.find(globalId);
        if (found != storedExceptions->second.end()) stored = &found->second;
      }
      // A feature whose new errors are all stored exceptions is left out of the list, so this loop
      // changes neither of its flags.
      if (HasErrorBeyondExceptions(entry, stored)) withErrors.push_back(entry.objectId);
    }
    RETURN_IF_FAILED(SetValidationFlags(tables, name, withErrors, true));
  }
  return S_OK;
}

// Runs the checks, then the write-back in a fixed order: collect stored errors that no longer
// hold, add composite errors, close the collected rows, write the new errors, set the flags, and
// record the evaluated features. Each step uses results of earlier ones, and a step that fails
// ends the run with what was written before it still in place.
HRESULT VettorValidationEngine::RunChecks(IEnvelope* envelope, IArray* selection,
                                          const RuleDescriptions& descriptions,
                                          const DatasetNames& datasetNames,
                                          EvaluatedFeatures& evaluated, int32_t* errorCount,
                                          VettorErrorResults& errors, VettorPassedResults& passed) {
  if (!envelope && !selection) return E_INVALIDARG;
  const int64_t start = SteadyMilliseconds();
  VettorCompositeResults composites;
  for (const auto& [ruleType, held] : checks_) {
    // The copy holds a share in the check, which keeps the object alive for the whole of its
    // `Execute`.
    const std::shared_ptr<VettorBaseCheck> check = held;
    // A check that fails or throws a standard exception is logged and the next one still runs.
    // Results it had already added to the shared containers stay there and are written back with
    // the rest.
    try {
      if (FAILED(check->Execute(errors, composites, passed))) {
        VettorUtilities::AddLogMessage(u"Executing Check : Error ", start);
      }
    } catch (const std::exception&) {
      VettorUtilities::AddLogMessage(u"Exception encountered while executing the check", start);
    }
  }
  VettorUtilities::AddLogMessage(u"Completed Checks execution", start);

  int64_t step = SteadyMilliseconds();
  ErrorsNoLongerInvalid noLongerInvalid;
  std::vector<GUID> openReviewFeatures;
  // Reads the stored rows while they still have the status from before this run; the later steps
  // rewrite statuses, which would change what counts as an open review.
  RETURN_IF_FAILED(
      CollectErrorsNoLongerInvalid(workspace_, passed, noLongerInvalid, openReviewFeatures));
  VettorUtilities::AddLogMessage(u"Completed Collecting no longer invalid vettor features", step);

  if (!composites.empty()) {
    step = SteadyMilliseconds();
    // The composite results come from the rules that this engine loaded, so a composite rule that
    // it does not know is a fault of the run, not of the data.
    try {
      // Composite errors join the ordinary ones here, ahead of the write step, so that they are
      // matched, inserted and counted like them.
      RETURN_IF_FAILED(AddCompositeErrors(errors, composites));
    } catch (const std::out_of_range&) {
      return E_UNEXPECTED;
    }
    VettorUtilities::AddLogMessage(u"Added composite Errors to error collection", step);
  }

  step = SteadyMilliseconds();
  // Closing comes before writing. If a rule both passed and failed on one feature, the write step
  // finds the closed row and reopens it; the other way round, a current error would end up closed.
  RETURN_IF_FAILED(UpdateErrorPhaseNoLongerInvalid(workspace_, noLongerInvalid));
  VettorUtilities::AddLogMessage(
      u"Completed updating error phase for no longer invalid vettor features", step);

  step = SteadyMilliseconds();
  VettorExceptionResults exceptions;
  RETURN_IF_FAILED(WriteFeatureErrors(workspace_, descriptions, errors, exceptions));
  VettorUtilities::AddLogMessage(u"Completed updating vettor features with error", step);

  step = SteadyMilliseconds();
  const HRESULT status = UpdateValidationStatus(datasetNames, errors, passed, exceptions, evaluated,
                                                errorCount, openReviewFeatures);
  if (FAILED(status)) return status;
  VettorUtilities::AddLogMessage(u"Completed updating validation status", step);

  step = SteadyMilliseconds();
  // The ids are added whether or not the dataset is in `datasetNames`; inserting an id again
  // changes nothing.
  for (const auto& [name, features] : errors) {
    for (const auto& [globalId, entry] : features) evaluated.insert(globalId);
  }
  for (const auto& [name, features] : passed) {
    for (const auto& [globalId, entry] : features) evaluated.insert(globalId);
  }
  VettorUtilities::AddLogMessage(u"Completed updating features evaluated", step);

  // A store that can't be closed leaves its file behind; the run's results stand.
  return SUCCEEDED(dataManager_.Shutdown()) ? S_OK : status;
}

}  // namespace morvath
