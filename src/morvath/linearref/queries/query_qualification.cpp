#include "morvath/linearref/queries/query_qualification.h"

#include <vector>

#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/quality/utilities/where_clause_comparisons.h"

namespace morvath::VettorLocationReferencing::QueryUtils {
namespace {

bool IsNameUnit(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         c == u'_' || c == u'.' || c > 0x7F;
}

bool SameIgnoringCase(char16_t a, char16_t b) { return a == b || UpperCase(a) == UpperCase(b); }

/// Whether the text is a name, as the SQL writer writes a column: plain parts joined by dots, or a
/// quoted identifier. Literals (quoted text, numbers, dates, NULL) are not.
bool IsColumnText(TextView text) {
  if (text.empty()) return false;
  if (text.front() == u'"') return text.size() > 1 && text.back() == u'"';
  const char16_t first = text.front();
  if (!(first == u'_' || first > 0x7F || (first >= u'a' && first <= u'z') ||
        (first >= u'A' && first <= u'Z'))) {
    return false;
  }
  for (const char16_t unit : text) {
    if (!IsNameUnit(unit)) return false;
  }
  for (const TextView keyword : {u"NULL", u"TRUE", u"FALSE"}) {
    if (EqualsNoCase(text, keyword)) return false;
  }
  return true;
}

/// For each unit of the clause, whether it lies inside quotes, a string literal or a quoted name,
/// after the opening quote: a quoted column begins at its quote.
std::vector<bool> QuotedUnits(const String& clause) {
  std::vector<bool> quoted(clause.size(), false);
  char16_t open = 0;
  for (size_t at = 0; at < clause.size(); ++at) {
    const char16_t unit = clause[at];
    if (open) {
      quoted[at] = true;
      // A doubled quote stands for one and keeps the quotes open.
      if (unit == open) {
        if (at + 1 < clause.size() && clause[at + 1] == open) {
          quoted[++at] = true;
        } else {
          open = 0;
        }
      }
    } else if (unit == u'\'' || unit == u'"') {
      open = unit;
    }
  }
  return quoted;
}

/// Whether `sought` stands at `at`, compared without regard to case.
bool StandsAt(const String& clause, size_t at, TextView sought) {
  if (at + sought.size() > clause.size()) return false;
  for (size_t index = 0; index < sought.size(); ++index) {
    if (!SameIgnoringCase(clause[at + index], sought[index])) return false;
  }
  return true;
}

/// Replaces each occurrence of the comparison's text that begins a name outside quotes and ends
/// where the name or number it ends with ends. The value keeps the clause's own text.
void QualifyComparison(String& clause, const QueryBuilderClause& comparison, const String& first,
                       const String& second) {
  const TextView operatorText = VettorUtilities::GetSqlOperatorString(comparison.comparison);
  const String plain = comparison.field + u" " + operatorText + u" " + comparison.value;
  const String head = first + u"." + comparison.field + u" " + operatorText + u" ";
  const bool qualifyValue = !second.empty() && IsColumnText(comparison.value);
  const std::vector<bool> quoted = QuotedUnits(clause);

  String result;
  size_t copied = 0;
  for (size_t at = 0; at < clause.size();) {
    const size_t end = at + plain.size();
    const bool found =
        !quoted[at] && (at == 0 || !IsNameUnit(clause[at - 1])) && StandsAt(clause, at, plain) &&
        (end == clause.size() || !IsNameUnit(clause[end - 1]) || !IsNameUnit(clause[end]));
    if (!found) {
      ++at;
      continue;
    }
    result.append(clause, copied, at - copied);
    const size_t valueAt = end - comparison.value.size();
    result += head;
    if (qualifyValue) result += second + u".";
    result.append(clause, valueAt, comparison.value.size());
    copied = at = end;
  }
  if (copied == 0) return;
  result.append(clause, copied);
  clause = std::move(result);
}

HRESULT Qualify(const String& first, const String& second, String& clause) {
  if (clause.size() < 2) return S_OK;
  std::vector<QueryBuilderClause> comparisons;
  if (FAILED(VettorUtilities::ExtractWhereClauseComparisons(clause, comparisons))) return E_FAIL;
  String qualified = clause;
  std::vector<String> done;
  for (const auto& comparison : comparisons) {
    // A comparison that repeats an earlier one was qualified with it.
    const String plain = comparison.field + u" " +
                         VettorUtilities::GetSqlOperatorString(comparison.comparison) + u" " +
                         comparison.value;
    bool repeated = false;
    for (const String& earlier : done) repeated = repeated || EqualsNoCase(earlier, plain);
    if (repeated) continue;
    done.push_back(plain);
    QualifyComparison(qualified, comparison, first, second);
  }
  clause = std::move(qualified);
  return S_OK;
}

}  // namespace

HRESULT QualifyQuery(const String& tableName, String& whereClause) {
  return Qualify(tableName, String(), whereClause);
}

HRESULT QualifyAttributeComparisonQuery(const String& firstTable, const String& secondTable,
                                        String& whereClause) {
  return Qualify(firstTable, secondTable, whereClause);
}

}  // namespace morvath::VettorLocationReferencing::QueryUtils
