/*
 * Turns rule parameters into text, goal codes and strict integers for the checks. A parameter that
 * can't be had becomes empty text, and the goal lookup receives it like any other phrase.
 */
#include "morvath/quality/checks/evaluation_parameters.h"

#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/text/number_text.h"
#include "morvath/quality/checks/base_check.h"
#include "morvath/quality/utilities/evaluation_goals.h"
#include "morvath/quality/utilities/rule_parameters.h"

namespace morvath::VettorEvaluation {
namespace {

bool IsDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

}  // namespace

String ParameterText(IGPAttributeRule* rule, TextView name) {
  BString text;
  if (FAILED(VettorUtilities::GetRuleParameterText(rule, name, &text))) return {};
  return String(text.View());
}

int32_t ReadGoal(IGPAttributeRule* rule) {
  return VettorUtilities::GetEvaluationGoalFromString(ParameterText(rule, u"evaluationgoal"));
}

int32_t StrictInt32(TextView text) {
  TextView digits = text;
  if (!digits.empty() && (digits.front() == u'+' || digits.front() == u'-')) {
    digits.remove_prefix(1);
  }
  // The number parser allows white space around the number; a limit may have none.
  const bool plain = !digits.empty() && IsDigit(digits.front()) && IsDigit(digits.back());
  // `text.front()` is read only when `plain` holds, which rules out empty text. "+12" is parsed as
  // "12" and "-12" with its sign, while "+ 5" and "12 " fail the digit test and throw.
  const auto value = plain ? ParseInt32(text.front() == u'+' ? digits : text) : std::nullopt;
  if (!value) throw VettorCheckException("a limit is not an integer");
  return *value;
}

}  // namespace morvath::VettorEvaluation
