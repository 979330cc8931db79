#pragma once

// The parameters that the evaluate checks share: the goal that describes an error, and limits
// read as strict numbers.

#include <cstdint>

#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::VettorEvaluation {

/// The rule's parameter as text; empty when it is missing or can't be had as text.
String ParameterText(IGPAttributeRule* rule, TextView name);

/// The goal code of the rule's "evaluationgoal" phrase; -1, which no value meets, for a phrase
/// that names no goal.
int32_t ReadGoal(IGPAttributeRule* rule);

/// The whole text as a decimal integer with an optional sign, within 32 bits. Anything else, white
/// space and the empty text included, throws `VettorCheckException`.
int32_t StrictInt32(TextView text);

}  // namespace morvath::VettorEvaluation
