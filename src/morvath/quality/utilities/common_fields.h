#pragma once

// The fields that data-quality rules compare: those with attribute domains, and those that two
// tables have in common.

#include <unordered_map>
#include <utility>
#include <vector>

#include "morvath/platform/com/hresult.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/quality/utilities/attribute_comparison.h"

namespace morvath {

struct ITable;

/// By a key of the caller's, a text of its own and the pairs of names that two lists share.
using VettorCommonFieldsMap =
    std::unordered_map<String, std::pair<String, VettorAttributeComparisonHelper::FieldPairs>>;

namespace VettorUtilities {

/// Appends, lower-cased and each once, the names of the table's fields that have a domain, of
/// their own or for one of the table's subtypes. Nothing is added when the table's workspace keeps
/// no domains. E_INVALIDARG for a null table.
HRESULT GetDomainFieldNames(ITable* table, std::vector<String>& names);

/// Sets the text of the map's entry for `key` to `value`, and appends to its pairs each name that
/// both lists hold, paired with itself, in ascending order. Both lists are sorted in place.
void AppendToCommonFieldsMap(const String& key, std::vector<String>& firstNames,
                             const String& value, std::vector<String>& secondNames,
                             VettorCommonFieldsMap& map);

/// Appends a comparison of the two tables, without aliases, that pairs each field name both lists
/// hold with itself, in ascending order; also when they hold none in common. Both lists are
/// lower-cased and sorted in place.
void AppendToAttributeComparisonHelperCollection(
    const String& primaryTable, std::vector<String>& primaryFields, const String& secondaryTable,
    std::vector<String>& secondaryFields, std::vector<VettorAttributeComparisonHelper>& helpers);

/// The same with an alias for each table.
void GetCommonFieldNames(const String& primaryTable, const String& primaryAlias,
                         std::vector<String>& primaryFields, const String& secondaryTable,
                         const String& secondaryAlias, std::vector<String>& secondaryFields,
                         std::vector<VettorAttributeComparisonHelper>& helpers);

}  // namespace VettorUtilities
}  // namespace morvath
