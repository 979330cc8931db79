/*
 * Builds SQL where clauses as text: value lists for one field, and AND or OR combinations of
 * finished clauses. The list functions meet in WriteInClause, which picks the = or the IN form;
 * GUIDs pass through the header's template and then the string path, so they end up as quoted
 * literals. The combining functions take an empty clause as true for every row, which AND can drop
 * and OR can't.
 */
#include "morvath/core/queries/where_clauses.h"

#include "morvath/core/queries/sql_literals.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/number_text.h"

namespace morvath::KivCoreUtil {
namespace {

// Callers must rule out an empty list first: with no values the loop writes nothing, and the text
// would be the field name and a stray bracket.
template <class Value, class Append>
HRESULT WriteInClause(TextView fieldName, std::span<const Value> values, Append append,
                      BSTR* clause) {
  const bool single = values.size() == 1;
  String text = fieldName;
  const char16_t* before = single ? u" = " : u" IN ( ";
  for (const Value& value : values) {
    // For 7 and 8 the first pass adds " IN ( 7" and the second ", 8"; a lone 7 gets " = 7" and no
    // closing bracket.
    append(text.append(before), value);
    before = u", ";
  }
  if (!single) text.append(u" ) ");
  return Answer(clause, text);
}

template <class Id>
HRESULT WriteIdClause(TextView fieldName, std::span<const Id> ids, BSTR* clause) {
  if (!clause) return E_POINTER;
  if (ids.empty()) {
    Answer(clause, u"");
    return S_FALSE;
  }
  const auto append = [](std::u16string& text, Id id) { AppendNumber(text, id); };
  return WriteInClause(fieldName, ids, append, clause);
}

/// Whether two clauses differ at most in the case of letters outside quotes.
bool IsSameClause(TextView a, TextView b) {
  if (a.size() != b.size() || !EqualsNoCase(a, b)) return false;
  char16_t closing = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (closing) {
      // Inside quotes case counts, so NAME = 'a' matches name = 'a' but not NAME = 'A'. A doubled
      // quote closes the literal and at once reopens it, which keeps the check in force.
      if (a[i] != b[i]) return false;
      if (a[i] == closing) closing = 0;
    } else if (Contains(u"'\"`[", a[i])) {
      closing = a[i] == u'[' ? u']' : a[i];
    }
  }
  return true;
}

// The set has no fixed order, so code that compares the combined text can't count on the order of
// the terms.
String Combine(const std::unordered_set<String>& clauses, TextView conjunction) {
  std::vector<String> terms;
  for (const String& clause : clauses) {
    if (!clause.empty()) terms.push_back(Format(u"(%s)", clause));
  }
  return Join(terms, conjunction);
}

}  // namespace

HRESULT GetInClauseWithObjectIDs(TextView fieldName, std::span<const int32_t> ids, BSTR* clause) {
  return WriteIdClause(fieldName, ids, clause);
}

HRESULT GetInClauseWithObjectIDs(TextView fieldName, std::span<const int64_t> ids, BSTR* clause) {
  return WriteIdClause(fieldName, ids, clause);
}

HRESULT GetInClauseWithStrings(TextView fieldName, std::span<const String> values, TextView prefix,
                               BSTR* clause) {
  if (values.empty()) return S_FALSE;
  const auto append = [prefix](std::u16string& text, const String& value) {
    text.append(prefix).append(StringLiteral(value));
  };
  return WriteInClause(fieldName, values, append, clause);
}

HRESULT GetInClauseWithGlobalIDs(TextView fieldName, std::span<const GUID> ids, BSTR* clause) {
  return GetInClauseWithGlobalIDs(fieldName, ids.begin(), ids.end(), clause);
}

HRESULT GetInClauseWithGlobalIDs(TextView fieldName, std::span<const String> ids, BSTR* clause) {
  return GetInClauseWithStrings(fieldName, ids, {}, clause);
}

HRESULT CombineWhereClausesByANDCondition(TextView first, TextView second, BSTR* combined) {
  if (first.empty()) return Answer(combined, String(second));
  if (second.empty() || IsSameClause(first, second)) return Answer(combined, first);
  return Answer(combined, Format(u"(%s) AND (%s)", first, second));
}

HRESULT CombineWhereClausesByORCondition(TextView first, TextView second, BSTR* combined) {
  // An empty side meets every row, so the OR does too; returning the other side would narrow the
  // result.
  if (first.empty() || second.empty()) return Answer(combined, u"");
  if (IsSameClause(first, second)) return Answer(combined, first);
  return Answer(combined, Format(u"(%s) OR (%s)", first, second));
}

HRESULT CombineWhereClausesByANDCondition(const std::unordered_set<String>& clauses,
                                          BSTR* combined) {
  return Answer(combined, Combine(clauses, u" AND "));
}

HRESULT CombineWhereClausesByORCondition(const std::unordered_set<String>& clauses,
                                         BSTR* combined) {
  // Combine skips empty clauses, so an empty member has to settle the answer before it is called.
  return Answer(combined, clauses.contains(String()) ? String() : Combine(clauses, u" OR "));
}

}  // namespace morvath::KivCoreUtil
