#pragma once

// The check parameters of data-quality rules that hold decimal numbers, and their repair.

#include <cstdint>
#include <optional>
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

/// The number that the whole text holds, read with a decimal point and whatever the locale: an
/// optional sign, digits and an exponent, or "nan" (with or without a payload in parentheses),
/// "inf" or "infinity", in either case. None for any other text, the empty one too.
std::optional<double> StringToDouble(TextView text);

}  // namespace VettorUtilities
}  // namespace morvath
