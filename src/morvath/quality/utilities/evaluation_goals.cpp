/*
 * Maps goal phrases to codes and tests a measured value against the goal of a code. A caller turns
 * the phrase into a code once and can then test many values; the -1 of an unknown phrase falls to
 * the default case and is never met.
 */
#include "morvath/quality/utilities/evaluation_goals.h"

#include <algorithm>

namespace morvath {
namespace {

constexpr VettorEvaluationGoal kGoals[] = {
    {0, u"is less than"},
    {1, u"is less than or equal to"},
    {2, u"is greater than"},
    {3, u"is greater than or equal to"},
    {4, u"is equal to"},
    {5, u"is not equal to"},
    {6, u"is between (including bounds)"},
    {7, u"is between (excluding bounds)"},
    {8, u"is not between (including bounds)"},
    {9, u"is not between (excluding bounds)"},
};

}  // namespace

std::span<const VettorEvaluationGoal> VettorUtilities::EvaluationGoals() { return kGoals; }

int32_t VettorUtilities::GetEvaluationGoalFromString(TextView phrase) {
  const auto goal = std::ranges::find(kGoals, phrase, &VettorEvaluationGoal::phrase);
  return goal == std::end(kGoals) ? -1 : goal->code;
}

bool VettorUtilities::ValueMeetsEvaluationGoal(double v, const double* limits, int32_t code,
                                               double t) {
  if (!limits) return false;
  // All three limits are read whatever the code, so the array must hold three values even for a
  // goal that uses one.
  const double limit = limits[0], lower = limits[1], upper = limits[2];
  switch (code) {
    case 0:
      return v < limit + t;
    case 1:
      return v <= limit + t;
    case 2:
      return v > limit - t;
    case 3:
      return v >= limit - t;
    case 4:
      return limit - t <= v && v <= limit + t;
    case 5:
      // The exact opposite of code 4 for ordinary numbers: with limit 10 and tolerance 0.5, 10.5
      // is equal and 10.6 is not.
      return v < limit - t || v > limit + t;
    case 6:
      return lower - t <= v && v <= upper + t;
    case 7:
      return lower - t < v && v < upper + t;
    case 8:
      // The tolerance moves the bounds inwards here. With bounds 10 and 20 and tolerance 1, values
      // below 11 or above 19 pass, so 10.5 meets both this goal and code 6.
      return v < lower + t || v > upper - t;
    case 9:
      return v <= lower + t || v >= upper - t;
    default:
      return false;
  }
}

}  // namespace morvath
