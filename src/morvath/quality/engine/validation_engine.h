#pragma once

// The data-quality validation engine: it stages the datasets of a run, makes one check per rule
// type for the enabled data-quality rules, lets every check test the staged features, and writes
// what they found back into the workspace's error tables and the features' validation status.

#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/enums/rule_types.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/quality/checks/base_check.h"
#include "morvath/quality/checks/check_results.h"
#include "morvath/quality/manager/data_manager.h"
#include "morvath/rules/quality/service_rules.h"

namespace morvath {

struct ITable;

/// The positions of the error-row fields that the write-back reads and writes, in one error table;
/// -1 for a field that the table lacks. The four error tables share their field order.
struct VettorErrorFieldIndexes {
  int32_t errorNumber = 0;
  int32_t errorMessage = 0;
  int32_t featureClassId = 0;
  int32_t featureObjectId = 0;
  int32_t featureGlobalId = 0;
  int32_t ruleId = 0;
  int32_t ruleType = 0;
  int32_t ruleName = 0;
  int32_t ruleDescription = 0;
  int32_t severity = 0;
  int32_t errorStatus = 0;
  int32_t errorPhase = 0;
  int32_t correctionNotes = 0;
  int32_t verificationNotes = 0;
  int32_t correctionTechnician = 0;
  int32_t verificationTechnician = 0;
  int32_t isException = 0;
};

/// A stored error that the run found no longer to hold: its rule id and the global id of its
/// feature as the row gave it.
struct VettorResolvedError {
  int32_t ruleId = -1;
  String globalId;
};

/// A stored exception that a new error met: the feature's object id and the rules.
struct VettorExceptionEntry {
  int64_t objectId = 0;
  std::unordered_set<int32_t, VettorRuleIdHash> ruleIds;
};
using VettorExceptionResults = VettorResultsByDataset<VettorExceptionEntry>;

class VettorValidationEngine {
 public:
  using RuleDescriptions = AttributeRuleUtil::VettorRulesByDataset;
  using DatasetNames = std::set<String>;
  using EvaluatedFeatures = std::set<GUID>;
  /// By error table, in the order in which the rows were read.
  using ErrorsNoLongerInvalid =
      std::unordered_map<qeltValidationErrorType, std::vector<VettorResolvedError>>;
  /// Composite rule id -> the ids of its member rules, by dataset name.
  using CompositeRules =
      std::unordered_map<String, std::unordered_map<int32_t, std::vector<int32_t>>, VettorNameHash>;
  using Checks = std::unordered_map<int32_t, std::shared_ptr<VettorBaseCheck>, VettorRuleIdHash>;

  VettorValidationEngine();
  VettorValidationEngine(const VettorValidationEngine&) = delete;
  VettorValidationEngine& operator=(const VettorValidationEngine&) = delete;
  virtual ~VettorValidationEngine();

  /// Stages the distinct datasets, makes the checks of their enabled data-quality rules and hands
  /// each rule to its check, and reads what the write-back needs of the object error table.
  /// E_INVALIDARG without datasets, or without both an envelope and a selection; the failure of
  /// staging; 0x80040363 for a dataset without a global id field; E_POINTER for a workspace
  /// without error tables; 0x80040653 when the object error table lacks a field that the rows
  /// need. Checks made and rules filed before a failure stay.
  virtual HRESULT LoadRules(std::vector<IDatasetPtr>& datasets, IEnvelope* envelope,
                            IArray* selection);
  /// Executes every check, then writes the results back step by step, fills `evaluated` with the
  /// global id of every feature with errors or passes, and shuts the data manager down. A check
  /// that fails costs only its own results; a write-back step that fails ends the run with its
  /// code, and what the steps before it wrote stays.
  virtual HRESULT RunChecks(IEnvelope* envelope, IArray* selection,
                            const RuleDescriptions& descriptions, const DatasetNames& datasetNames,
                            EvaluatedFeatures& evaluated, int32_t* errorCount,
                            VettorErrorResults& errors, VettorPassedResults& passed);

  // The steps of the write-back, in the order in which the run calls them.

  /// The stored errors whose rule, or one of whose composite's member rules, the feature passed in
  /// this run; and the features with an open error of a visual review rule, once per such row.
  HRESULT CollectErrorsNoLongerInvalid(IWorkspace* workspace, const VettorPassedResults& passed,
                                       ErrorsNoLongerInvalid& noLongerInvalid,
                                       std::vector<GUID>& openReviewFeatures);
  /// An error of the composite rule for each composite failure in which every member failed.
  /// Sorts the member lists and the failed rule ids in place. Throws `std::out_of_range` for a
  /// composite rule that no rule loaded.
  HRESULT AddCompositeErrors(VettorErrorResults& errors, VettorCompositeResults& composites);
  /// Closes the errors: accepted and verified, with notes, technicians and, where the table has
  /// the fields, dates. E_FAIL when a row can't be stored.
  HRESULT UpdateErrorPhaseNoLongerInvalid(IWorkspace* workspace,
                                          const ErrorsNoLongerInvalid& noLongerInvalid);
  /// Updates the stored rows that the errors match and inserts the others, each in the table of
  /// its shape; reports the stored exceptions that the errors met.
  HRESULT WriteFeatureErrors(IWorkspace* workspace, const RuleDescriptions& descriptions,
                             const VettorErrorResults& errors, VettorExceptionResults& exceptions);
  /// Marks the validated features of the run's datasets as validated, with or without errors, and
  /// adds their errors to `errorCount`. E_FAIL when a dataset's table can't be opened; the first
  /// failure of a selection, a search or a store.
  HRESULT UpdateValidationStatus(const DatasetNames& datasetNames, const VettorErrorResults& errors,
                                 const VettorPassedResults& passed,
                                 const VettorExceptionResults& exceptions,
                                 const EvaluatedFeatures& evaluated, int32_t* errorCount,
                                 const std::vector<GUID>& openReviewFeatures);

  /// A copy of the errors of each listed feature that `errors` holds.
  static void SelectFeatureErrors(VettorResultsByGlobalId<VettorErrorEntry>& selected,
                                  const VettorResultsByGlobalId<VettorErrorEntry>& errors,
                                  std::span<const GUID> globalIds);

  const Checks& GetChecks() const { return checks_; }
  const CompositeRules& GetCompositeRules() const { return compositeRules_; }
  const VettorErrorFieldIndexes& ErrorFieldIndexes() const { return fields_; }
  VettorDataManager& DataManager() { return dataManager_; }
  IWorkspace* Workspace() const { return workspace_.Get(); }

 private:
  /// A composite member, handed to its check once all rules of its dataset were read.
  struct PendingMember {
    IGPAttributeRulePtr rule;
    int32_t ruleType = qeltVettorInvalid;
  };
  struct PendingComposite {
    std::vector<PendingMember> members;
    bool unsupported = false;
  };

  HRESULT LoadDatasetRules(IDataset* dataset, int64_t start);
  HRESULT FileRule(IGPAttributeRule* rule, const String& datasetName,
                   std::vector<std::pair<int32_t, PendingComposite>>& pending, int64_t start);
  /// The check of the rule type, made on first need; null for a type that no check runs.
  VettorBaseCheck* CheckOf(int32_t ruleType);
  HRESULT ReadErrorFieldIndexes(ITable* errorTable);

  Checks checks_;
  CompositeRules compositeRules_;
  VettorDataManager dataManager_;
  IWorkspacePtr workspace_;
  VettorErrorFieldIndexes fields_;
  BString userName_;
  bool visualReviewRuleSeen_ = false;
  IEnvelopePtr validationEnvelope_;
  /// The rules filed with the checks, which hold them by plain pointer.
  std::vector<IGPAttributeRulePtr> filedRules_;
};

}  // namespace morvath
