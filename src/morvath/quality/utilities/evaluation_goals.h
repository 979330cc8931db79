#pragma once

// The goals against which the data-quality checks evaluate a measured count, length, area or
// elevation. A goal phrase of a rule's parameters names a comparison; its code selects the test.

#include <cstdint>
#include <span>

#include "morvath/platform/com/text_view.h"

namespace morvath {

/// A goal's code and the phrase that a rule gives for it.
struct VettorEvaluationGoal {
  int32_t code;
  TextView phrase;
};

namespace VettorUtilities {

/// The ten goals, by code 0 to 9: "is less than" to "is not between (excluding bounds)".
std::span<const VettorEvaluationGoal> EvaluationGoals();

/// The code of the goal phrase, matched exactly; -1 for a phrase that names no goal, which no value
/// meets.
int32_t GetEvaluationGoalFromString(TextView phrase);

/// Whether the value meets the goal of `code`. `limits` holds the value limit, the lower limit and
/// the upper limit, in that order; codes 0 to 5 compare with the first, 6 to 9 with the other two.
/// The tolerance widens the region that meets the goal, except for "is not equal to", which asks
/// for a difference beyond it. Any comparison with NaN fails, and any other code is never met.
bool ValueMeetsEvaluationGoal(double value, const double* limits, int32_t code, double tolerance);

}  // namespace VettorUtilities
}  // namespace morvath
