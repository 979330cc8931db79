#pragma once

// Reading the dictionaries and arrays that rule scripts return.

#include <optional>
#include <vector>

#include "morvath/core/values/property_sets.h"
#include "morvath/model/enums/field_types.h"
#include "morvath/platform/framework/text/message.h"

namespace morvath::AttributeRuleUtil {

inline constexpr Message kGrammarIssue{
    1427,
    u"The dictionary return script that represents edits may have a grammar issue such as missing "
    u"brackets in the '%s' array or dictionary."};

/// The value under `key`, found without regard to case.
std::optional<Variant> FindKey(const std::vector<NamedValue>& entries, TextView key);

/// The fields whose values come from a script as date objects.
bool IsDateField(qeltFieldType type);

}  // namespace morvath::AttributeRuleUtil
