/*
 * Copies a script's dictionaries and arrays into vectors, which callers then search by name
 * without regard to case.
 */
#include "morvath/rules/evaluation/script_dictionaries.h"

#include "morvath/platform/com/safe_array.h"

namespace morvath::AttributeRuleUtil {

// A linear search: of two names that differ only in case, the first wins.
std::optional<Variant> FindKey(const std::vector<NamedValue>& entries, TextView key) {
  for (const auto& [name, value] : entries) {
    if (CompareNoCase(name, key) == 0) return value;
  }
  return std::nullopt;
}

std::vector<NamedValue> EntriesOf(IPropertySet* set) {
  std::vector<NamedValue> entries;
  ReadAll(set, entries);
  return entries;
}

std::vector<Variant> ElementsOfArray(const VARIANT& array) {
  const SafeArray locked(array);
  const auto elements = locked.Elements<VARIANT>();
  std::vector<Variant> copies(elements.begin(), elements.end());
  // An array of three longs becomes three empty Variants, so a caller still sees three elements.
  if (copies.empty()) copies.resize(locked.size());
  return copies;
}

bool IsDateField(qeltFieldType type) {
  return type == qeltFieldTypeDate || type == qeltFieldTypeDateOnly ||
         type == qeltFieldTypeTimeOnly || type == qeltFieldTypeTimestampOffset;
}

}  // namespace morvath::AttributeRuleUtil
