/*
 * Tests whether a search pattern compiles, and escapes such a pattern inside the JSON text of a
 * check's parameters.
 */
#include "morvath/rules/quality/regular_expression_checks.h"

#include "morvath/core/scripts/regular_expressions.h"
#include "morvath/platform/framework/text/json_text.h"

namespace morvath::AttributeRuleUtil {

bool IsRegexValid(const char16_t* pattern) {
  if (!pattern) return false;
  // The second part of the result carries the error text, so an empty one means that the pattern
  // compiled.
  return VettorLocationReferencing::StringUtils::GenerateRegex(pattern).second.empty();
}

bool EscapeRegularExpressionSearchGoal(String& parameters) {
  constexpr TextView kSearchGoalName = u"\"searchgoal\",";
  const size_t name = parameters.find(kSearchGoalName);
  if (name == parameters.npos) return false;
  // The extra 1 steps over the opening quote of the value, so the list must have no blank after
  // the comma. In ["searchgoal","\d+","x"] the name is found at 1 and the goal starts at 1 + 13 +
  // 1 = 15.
  const size_t start = name + kSearchGoalName.size() + 1;
  const size_t end = parameters.find(u"\",\"", start);
  if (end == parameters.npos) return false;

  const TextView goal = TextView(parameters).substr(start, end - start);
  if (goal.empty() || !JSONStringNeedsEscaping(goal)) return false;
  parameters.replace(start, end - start, escapeJSONString(goal));
  return true;
}

}  // namespace morvath::AttributeRuleUtil
