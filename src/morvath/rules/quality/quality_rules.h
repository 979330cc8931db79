#pragma once

// Which data-quality checks a class's rules make, as the validation service and the error tables
// ask it.

#include <cstdint>
#include <set>

#include "morvath/model/enums/rule_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDataset;
struct IGPAttributeRule;
struct IWorkspace;

namespace AttributeRuleUtil {

/// "VettorRuleType" of the check parameters, read from text; qeltVettorInvalid when it is missing
/// or not text. E_INVALIDARG for a rule without check parameters.
HRESULT GetVettorRuleType(IGPAttributeRule* rule, qeltVettorRuleType* type);

/// Whether an enabled rule of the dataset is a data-quality rule.
HRESULT HasDataVettorRule(IDataset* dataset, bool* hasRule);

/// Adds to `ruleIds` the enabled object-check and visual-review rules of the class with the id,
/// and tells whether it has one.
HRESULT CollectDataVettorRules(IWorkspace* workspace, int32_t classId, std::set<int32_t>& ruleIds,
                               bool* hasRules);

}  // namespace AttributeRuleUtil
}  // namespace morvath
