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
inline constexpr Message kMissingKeyword{1426,
                                         u"Missing keyword '%s' in the '%s' array or dictionary."};

/// The value under `key`, found without regard to case.
std::optional<Variant> FindKey(const std::vector<NamedValue>& entries, TextView key);

/// The entries of a script's dictionary; none for null.
std::vector<NamedValue> EntriesOf(IPropertySet* set);

/// The elements of a script's array. An array of other than VARIANTs has none that are usable:
/// each counts as empty, so that none is taken for a dictionary.
std::vector<Variant> ElementsOfArray(const VARIANT& array);

/// The fields whose values come from a script as date objects.
bool IsDateField(qeltFieldType type);

}  // namespace morvath::AttributeRuleUtil
