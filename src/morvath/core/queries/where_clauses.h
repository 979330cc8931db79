#pragma once

#include <cstdint>
#include <span>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/string.h"

// Where clauses from their pieces. An empty clause is one that every row meets.

namespace morvath::KivCoreUtil {

// These write "field = 7" for one value and "field IN ( 7, 8 ) " for several, however many. Without
// values they answer S_FALSE.

/// Without ids the clause is empty.
HRESULT GetInClauseWithObjectIDs(TextView fieldName, std::span<const int32_t> ids, BSTR* clause);
HRESULT GetInClauseWithObjectIDs(TextView fieldName, std::span<const int64_t> ids, BSTR* clause);

/// `prefix` stands before each literal. Without values `clause` is left alone.
HRESULT GetInClauseWithStrings(TextView fieldName, std::span<const String> values, TextView prefix,
                               BSTR* clause);

/// GUIDs are written in braces, and texts as they are. Without ids `clause` is left alone.
HRESULT GetInClauseWithGlobalIDs(TextView fieldName, std::span<const GUID> ids, BSTR* clause);
HRESULT GetInClauseWithGlobalIDs(TextView fieldName, std::span<const String> ids, BSTR* clause);

/// The same for a range of GUIDs, of texts, or of the entries of a map from GUIDs to any record.
template <class Iterator>
HRESULT GetInClauseWithGlobalIDs(TextView fieldName, Iterator first, Iterator last, BSTR* clause) {
  std::vector<String> ids;
  for (; first != last; ++first) {
    if constexpr (requires { first->first; }) {
      ids.push_back(GuidToText(first->first));
    } else if constexpr (std::is_convertible_v<decltype(*first), const GUID&>) {
      ids.push_back(GuidToText(*first));
    } else {
      ids.emplace_back(*first);
    }
  }
  return GetInClauseWithGlobalIDs(fieldName, ids, clause);
}

// The second clause is dropped when it only repeats the first.
HRESULT CombineWhereClausesByANDCondition(TextView first, TextView second, BSTR* combined);
HRESULT CombineWhereClausesByORCondition(TextView first, TextView second, BSTR* combined);

HRESULT CombineWhereClausesByANDCondition(const std::unordered_set<String>& clauses,
                                          BSTR* combined);
HRESULT CombineWhereClausesByORCondition(const std::unordered_set<String>& clauses, BSTR* combined);

}  // namespace morvath::KivCoreUtil
