/*
 * Turns the enabled validation rules of a set of datasets into checks that are ready to run. The
 * datasets are reduced to one per name and staged in the data manager, then each one's rules are
 * read and handed to the check of their rule type, which is made on first need and shared between
 * datasets. Members of composite rules wait until their dataset has been read to the end, because
 * one unsupported member drops the whole composite. Last come the field positions of the object
 * error table and the user name. What was filed stays in the engine when a later step fails.
 */
#include "morvath/quality/engine/validation_engine.h"

#include <unordered_set>

#include "morvath/core/server/user_identity.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/enums/release_types.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/names/validation_names.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/streams/version_support.h"
#include "morvath/model/workspace/workspace_services.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/quality/engine/check_factory.h"
#include "morvath/quality/utilities/check_logging.h"
#include "morvath/quality/utilities/composite_rules.h"
#include "morvath/quality/utilities/rule_parameters.h"
#include "morvath/rules/quality/quality_rules.h"

namespace morvath {
namespace {

/// The kind of a data-quality rule that runs as a compiled check, and of a visual review rule.
constexpr int32_t kCompiledCheckCategory = 9;
constexpr int32_t kVisualReviewCategory = 11;

/// A data-quality rule runs only when it tells that it is supported at this product version.
constexpr auto kCheckedProductVersion = static_cast<qeltPallyxVersion>(14);

/// The field of the error rows, and where its position goes.
struct ErrorField {
  const char16_t* name;
  int32_t VettorErrorFieldIndexes::*index;
  /// Whether the loading can go without it.
  bool optional;
};

// A position in VettorErrorFieldIndexes that has no row here keeps its initial 0, which looks like
// a real column, instead of becoming -1.
constexpr ErrorField kErrorFields[] = {
    {c_fnValidationErrorsErrorNumber, &VettorErrorFieldIndexes::errorNumber, false},
    {c_fnValidationErrorsErrorMessage, &VettorErrorFieldIndexes::errorMessage, false},
    {c_fnValidationErrorsFeatureClassID, &VettorErrorFieldIndexes::featureClassId, false},
    {c_fnValidationErrorsFeatureObjectID, &VettorErrorFieldIndexes::featureObjectId, false},
    {c_fnValidationErrorsFeatureGlobalID, &VettorErrorFieldIndexes::featureGlobalId, false},
    {c_fnValidationErrorsRuleID, &VettorErrorFieldIndexes::ruleId, false},
    {c_fnValidationErrorsRuleType, &VettorErrorFieldIndexes::ruleType, false},
    {c_fnValidationErrorsRuleName, &VettorErrorFieldIndexes::ruleName, false},
    {c_fnValidationErrorsRuleDescription, &VettorErrorFieldIndexes::ruleDescription, false},
    {c_fnValidationErrorsSeverity, &VettorErrorFieldIndexes::severity, false},
    {c_fnValidationErrorsErrorStatus, &VettorErrorFieldIndexes::errorStatus, true},
    {c_fnValidationErrorsErrorPhase, &VettorErrorFieldIndexes::errorPhase, true},
    {c_fnValidationErrorsCorrectionNotes, &VettorErrorFieldIndexes::correctionNotes, false},
    {c_fnValidationErrorsVerificationNotes, &VettorErrorFieldIndexes::verificationNotes, false},
    {c_fnValidationErrorsCorrectionTechnician, &VettorErrorFieldIndexes::correctionTechnician,
     false},
    {c_fnValidationErrorsVerificationTechnician, &VettorErrorFieldIndexes::verificationTechnician,
     false},
    {c_fnValidationErrorsIsException, &VettorErrorFieldIndexes::isException, true},
};

/// The position of the dataset's global id field; -1 without one.
int32_t GlobalIdFieldOf(IDataset* dataset) {
  if (!FlagOf(IClassExPtr(dataset), &IClassEx::get_HasGlobalID)) return -1;
  return ValueOf(IClassImplPtr(dataset), &IClassImpl::get_GlobalIDFieldIndex, -1);
}

/// Whether the rule says it is supported at the product version that runs the checks. A rule
/// that can't be asked is.
bool IsSupported(IGPAttributeRule* rule) {
  const IDocumentVersionSupportPtr support(rule);
  if (!support) return true;
  VARIANT_BOOL supported = VARIANT_TRUE;
  // A failed query counts as support too, so only a successful answer of VARIANT_FALSE excludes a
  // rule.
  if (FAILED(support->IsSupportedAtVersion(kCheckedProductVersion, &supported))) return true;
  return supported != VARIANT_FALSE;
}

void LogMissingGlobalId(const String& name, int64_t start) {
  VettorUtilities::AddLogMessage(Format(u"The table %s does not have a Global ID Field.", name),
                                 start);
}

}  // namespace

VettorValidationEngine::VettorValidationEngine() = default;

// The remaining members go in reverse order of declaration: filedRules_ and dataManager_ before
// checks_. A check's destructor must therefore not follow its rule pointers or use the data
// manager.
VettorValidationEngine::~VettorValidationEngine() {
  userName_.Reset();
  workspace_ = nullptr;
}

// The order of steps matters: staging comes before any rule is read, and the error table can be
// asked for only after the dataset loop, because LoadDatasetRules sets workspace_.
HRESULT VettorValidationEngine::LoadRules(std::vector<IDatasetPtr>& datasets, IEnvelope* envelope,
                                          IArray* selection) {
  const int64_t start = SteadyMilliseconds();
  if (datasets.empty() || (!envelope && !selection)) return E_INVALIDARG;
  // Stored before the rules are read, because CheckOf passes it to each check that it makes.
  validationEnvelope_ = envelope;

  const auto distinct = CreateObject<IArray>(kArrayClass);
  if (!distinct) return E_POINTER;
  std::unordered_set<String, VettorNameHash> names;
  for (const IDatasetPtr& dataset : datasets) {
    // insert tells whether the name is new, so A, B, A leaves A and B, in that order. The null
    // test comes first because the name is read from the dataset.
    if (!dataset || !names.insert(NameOf(dataset)).second) continue;
    RETURN_IF_FAILED(distinct->Add(dataset));
  }

  const HRESULT staged = dataManager_.Initialize(distinct, selection, envelope);
  if (FAILED(staged)) {
    // A dataset without a global id field is told as such, whatever the staging made of it.
    for (const IDatasetPtr& dataset : datasets) {
      // This walks the caller's list, not the distinct one, so null entries have to be passed over
      // again. The first dataset without the field ends the search and is the one logged.
      if (dataset && GlobalIdFieldOf(dataset) < 0) {
        LogMissingGlobalId(NameOf(dataset), start);
        return kErrorTableNoGlobalIdField;
      }
    }
    return staged;
  }

  RETURN_IF_FAILED(ForEachElement<IDataset>(
      distinct, [&](IDataset* dataset) { return LoadDatasetRules(dataset, start); }));

  const IWorkspaceValidationPtr validation(workspace_);
  if (!validation) return E_POINTER;
  ITablePtr objectErrors;
  RETURN_IF_FAILED(validation->get_ErrorTable(qeltVETObject, &objectErrors));
  if (!objectErrors) return E_POINTER;
  RETURN_IF_FAILED(ReadErrorFieldIndexes(objectErrors));
  // Drops the name of an earlier load, so that a failed lookup can't leave it in place.
  userName_.Reset();
  return KivCoreUtil::GetLoggedInUsername(objectErrors, &userName_);
}

HRESULT VettorValidationEngine::LoadDatasetRules(IDataset* dataset, int64_t start) {
  // The first dataset gives the workspace for the whole engine; the error table and its field
  // positions are later read from this one.
  if (!workspace_) RETURN_IF_FAILED(dataset->get_Workspace(&workspace_));
  const int32_t globalIdField = GlobalIdFieldOf(dataset);
  const String name = NameOf(dataset);
  // Tested before any rule is filed, so this dataset adds none, while the rules of the datasets
  // before it stay with their checks.
  if (globalIdField < 0) {
    LogMissingGlobalId(name, start);
    return kErrorTableNoGlobalIdField;
  }
  const IAttributeRulesPtr attributeRules(dataset);
  if (!attributeRules) return E_NOINTERFACE;
  IEnumRulePtr rules;
  RETURN_IF_FAILED(
      attributeRules->get_EnabledAttributeRulesByType(qeltARTValidation, VARIANT_TRUE, &rules));

  // Composite rule id -> its members, in the order in which the composites were first met.
  std::vector<std::pair<int32_t, PendingComposite>> pending;
  // An entry that isn't an attribute rule is passed over with S_OK and doesn't fail the load.
  RETURN_IF_FAILED(ForEach(rules, [&](IRule* plain) {
    const IGPAttributeRulePtr rule(plain);
    return rule ? FileRule(rule, name, pending, start) : S_OK;
  }));

  // This has to wait for the end of the enumeration. If composite 7 has a supported rule 1 and
  // then an unsupported rule 2, rule 1 is already pending when rule 2 marks the composite, and
  // neither may reach a check.
  for (auto& [compositeId, composite] : pending) {
    if (composite.unsupported) continue;
    for (const PendingMember& member : composite.members) {
      VettorBaseCheck* check = CheckOf(member.ruleType);
      if (!check) continue;
      check->AddRule(name, member.rule);
      // The references in `pending` end with this function, so the engine takes its own for the
      // pointer that the check keeps.
      filedRules_.push_back(member.rule);
    }
  }
  return S_OK;
}

// Sorts one rule: another category is ignored, a plain rule goes to its check at once, and a
// composite member goes into `pending` for LoadDatasetRules to hand over. Each path returns S_OK,
// so a rule that can't be used doesn't stop the others.
HRESULT VettorValidationEngine::FileRule(IGPAttributeRule* rule, const String& datasetName,
                                         std::vector<std::pair<int32_t, PendingComposite>>& pending,
                                         int64_t start) {
  const int32_t category = ValueOf(rule, &IGPAttributeRule::get_Category, -1);
  // Noted before the category test below, which turns these rules away. One such rule in any
  // dataset sets the flag for the whole engine.
  if (category == kVisualReviewCategory) visualReviewRuleSeen_ = true;
  if (category != kCompiledCheckCategory) return S_OK;

  const IPropertySetPtr parameters = VettorUtilities::GetRuleParameters(rule);
  const bool isMember = VettorUtilities::IsCompositeRule(parameters);
  const int32_t compositeId = VettorUtilities::GetCompositeRuleID(parameters);
  // Finds the composite's entry or appends one, so ids 7, 3, 7 give two entries, 7 and then 3. A
  // later append can move the entries, so the returned reference must be used at once.
  auto compositeOf = [&]() -> PendingComposite& {
    for (auto& [id, composite] : pending) {
      if (id == compositeId) return composite;
    }
    return pending.emplace_back(compositeId, PendingComposite{}).second;
  };

  if (!IsSupported(rule)) {
    VettorUtilities::AddLogMessage(
        Format(u"The rule %s is not supported by this release and is skipped.", NameOf(rule)),
        start);
    // The entry is made even if this is the first member met, so supported members that follow
    // join a composite that is already marked.
    if (isMember) compositeOf().unsupported = true;
    return S_OK;
  }

  // Starts as invalid because the outcome of the lookup isn't tested; a type that stays unset goes
  // to CheckOf as qeltVettorInvalid.
  qeltVettorRuleType ruleType = qeltVettorInvalid;
  AttributeRuleUtil::GetVettorRuleType(rule, &ruleType);
  if (isMember) {
    // Written before the composite's fate is known, so the ids of supported members stay here even
    // if LoadDatasetRules later skips the composite.
    compositeRules_[datasetName][compositeId].push_back(
        ValueOf(rule, &IGPAttributeRule::get_ID, -1));
    compositeOf().members.push_back({IGPAttributeRulePtr(rule), ruleType});
  }
  // Also asked for a member, whose check is thus made now although the rule is handed over later;
  // if the composite is dropped, that check can be left without rules.
  VettorBaseCheck* check = CheckOf(ruleType);
  if (check && !isMember) {
    check->AddRule(datasetName, rule);
    filedRules_.emplace_back(rule);
  }
  return S_OK;
}

// The map owns the check, so the plain pointer stays good while later types are added. A type
// without a check isn't remembered, and the factory is asked again next time.
VettorBaseCheck* VettorValidationEngine::CheckOf(int32_t ruleType) {
  if (const auto found = checks_.find(ruleType); found != checks_.end()) {
    return found->second.get();
  }
  auto check = VettorCheckFactory::MakeCheck(ruleType, &dataManager_, validationEnvelope_);
  if (!check) return nullptr;
  return checks_.emplace(ruleType, std::move(check)).first->second.get();
}

HRESULT VettorValidationEngine::ReadErrorFieldIndexes(ITable* errorTable) {
  bool missing = false;
  // A missing field doesn't end the loop, so every listed position is set even when the result is
  // a failure. Without errorStatus the load succeeds with -1 there; without severity it returns
  // kErrorFieldNotFound.
  for (const ErrorField& field : kErrorFields) {
    int32_t& index = fields_.*field.index;
    index = -1;
    if (FAILED(errorTable->FindField(field.name, &index))) index = -1;
    if (index < 0 && !field.optional) missing = true;
  }
  return missing ? kErrorFieldNotFound : S_OK;
}

}  // namespace morvath
