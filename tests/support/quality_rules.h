#pragma once

// A data-quality rule as the engine takes it: an enabled batch validation rule of the object-check
// category, whose check parameters say what it checks.

#include <vector>

#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {

/// A data-quality rule, not yet added to a class.
inline IGPAttributeRulePtr MakeQualityRule(TextView name, const std::vector<NamedValue>& parameters,
                                           int32_t errorNumber = 1, TextView message = u"Bad") {
  const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
  rule->put_Name(name);
  rule->put_Type(qeltARTValidation);
  rule->put_Batch(VARIANT_TRUE);
  rule->put_Category(9);
  rule->put_ScriptExpression(u"return true");
  rule->put_ErrorNumber(errorNumber);
  rule->put_ErrorMessage(message);
  rule->put_Severity(2);
  const auto set = MakePropertySet({});
  for (const auto& [key, value] : parameters) set->SetProperty(key, value);
  rule->putref_CheckParameters(set);
  return rule;
}

}  // namespace morvath
