#pragma once

// Where clauses from their pieces. An empty clause is one that every row meets.

#include <span>
#include <unordered_set>

#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/string.h"

namespace morvath::KivCoreUtil {

/// "field = 'a'" or "field IN ( 'a', 'b' ) ", with `prefix` before each literal. S_FALSE without
/// values.
HRESULT GetInClauseWithStrings(TextView fieldName, std::span<const String> values, TextView prefix,
                               BSTR* clause);

HRESULT CombineWhereClausesByANDCondition(const std::unordered_set<String>& clauses,
                                          BSTR* combined);
HRESULT CombineWhereClausesByORCondition(const std::unordered_set<String>& clauses, BSTR* combined);

}  // namespace morvath::KivCoreUtil
