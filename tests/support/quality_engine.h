#pragma once

// Running the data-quality engine over datasets as the validation service runs it.

#include <vector>

#include "morvath/model/schema/rules.h"
#include "morvath/quality/engine/validation_engine.h"
#include "morvath/rules/quality/service_rules.h"
#include "support/quality_checks.h"

namespace morvath {

/// Loads the rules of the datasets into a new engine and runs its checks, with the rules
/// described as the validation service describes them; the engine writes the error rows.
inline HRESULT EvaluateInEngine(std::vector<IDatasetPtr> datasets) {
  VettorValidationEngine engine;
  const IEnvelopePtr envelope = MakeEnvelope({-1e7, -1e7, 1e7, 1e7});
  RETURN_IF_FAILED(engine.LoadRules(datasets, envelope, nullptr));
  VettorValidationEngine::RuleDescriptions descriptions;
  VettorValidationEngine::DatasetNames engineOnly;
  for (const IDatasetPtr& dataset : datasets) {
    BString name;
    dataset->get_Name(&name);
    IEnumRulePtr rules;
    if (const IAttributeRulesPtr held{dataset}) {
      RETURN_IF_FAILED(held->get_AttributeRulesByEvaluationOrder(&rules));
    }
    if (!rules) continue;
    engineOnly.insert(String(name.View()));
    IRulePtr plain;
    while (rules->Next(&plain) == S_OK && plain) {
      const IGPAttributeRulePtr rule(plain);
      AttributeRuleUtil::VettorRuleRecord record;
      rule->get_ID(&record.ruleId);
      BString ruleName;
      rule->get_Name(&ruleName);
      record.ruleName = String(ruleName.View());
      rule->get_Severity(&record.severity);
      descriptions[String(name.View())].push_back(record);
      plain = nullptr;
    }
  }
  VettorValidationEngine::EvaluatedFeatures evaluated;
  int32_t errorCount = 0;
  VettorErrorResults errors;
  VettorPassedResults passed;
  return engine.RunChecks(envelope, nullptr, descriptions, engineOnly, evaluated, &errorCount,
                          errors, passed);
}

}  // namespace morvath
