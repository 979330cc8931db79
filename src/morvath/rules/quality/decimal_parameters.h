#pragma once

// The check parameters of data-quality rules that hold decimal numbers, and their repair.

#include <cstdint>
#include <span>

#include "morvath/model/enums/rule_types.h"
#include "morvath/platform/com/text_view.h"

namespace morvath {

struct IPropertySet;

/// One check parameter of a rule type that holds a decimal number.
struct DoubleCheckParameterName {
  qeltVettorRuleType ruleType;
  TextView name;
};

/// The decimal-valued check parameters of each data-quality rule type, those of one type in the
/// order in which they are repaired. A type missing here has none.
extern const std::span<const DoubleCheckParameterName> c_DoubleCheckParameterNames;

namespace VettorUtilities {

/// Makes the decimal-valued parameters of the rule type that "VettorRuleType" names read with a
/// decimal point: the last "," of each such text becomes ".". A parameter that is missing or holds
/// no text is left alone, and so are parameters without a rule type that converts to a number.
/// Null parameters are nothing to repair.
void UpdateDoubleCheckParameters(IPropertySet* parameters);

}  // namespace VettorUtilities
}  // namespace morvath
