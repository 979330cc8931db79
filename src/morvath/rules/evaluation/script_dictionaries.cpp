#include "morvath/rules/evaluation/script_dictionaries.h"

namespace morvath::AttributeRuleUtil {

std::optional<Variant> FindKey(const std::vector<NamedValue>& entries, TextView key) {
  for (const auto& [name, value] : entries) {
    if (CompareNoCase(name, key) == 0) return value;
  }
  return std::nullopt;
}

bool IsDateField(qeltFieldType type) {
  return type == qeltFieldTypeDate || type == qeltFieldTypeDateOnly ||
         type == qeltFieldTypeTimeOnly || type == qeltFieldTypeTimestampOffset;
}

}  // namespace morvath::AttributeRuleUtil
