#include "morvath/core/queries/where_clauses.h"

#include <vector>

#include "morvath/core/queries/sql_literals.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/format.h"

namespace morvath::KivCoreUtil {

namespace {

String Combine(const std::unordered_set<String>& clauses, TextView conjunction) {
  std::vector<String> terms;
  for (const String& clause : clauses) {
    if (!clause.empty()) terms.push_back(Format(u"(%s)", clause));
  }
  return Join(terms, conjunction);
}

}  // namespace

HRESULT GetInClauseWithStrings(TextView fieldName, std::span<const String> values, TextView prefix,
                               BSTR* clause) {
  if (values.empty()) return S_FALSE;

  std::vector<String> literals;
  for (const String& value : values) literals.push_back(prefix + StringLiteral(value));
  return Answer(clause, Format(values.size() == 1 ? u"%s = %s" : u"%s IN ( %s ) ", fieldName,
                               Join(literals, u", ")));
}

HRESULT CombineWhereClausesByANDCondition(const std::unordered_set<String>& clauses,
                                          BSTR* combined) {
  return Answer(combined, Combine(clauses, u" AND "));
}

HRESULT CombineWhereClausesByORCondition(const std::unordered_set<String>& clauses,
                                         BSTR* combined) {
  return Answer(combined, clauses.contains(String()) ? String() : Combine(clauses, u" OR "));
}

}  // namespace morvath::KivCoreUtil
