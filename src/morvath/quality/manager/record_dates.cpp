// Date and time literals of rule filters, rewritten for the local store, which keeps dates as
// text.

#include <algorithm>

#include "morvath/model/schema/field.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/sqlite/sql_names.h"
#include "morvath/quality/manager/clause_text.h"
#include "morvath/quality/manager/data_manager_record.h"
#include "morvath/quality/utilities/where_clause_comparisons.h"
#include "morvath/sql/parser/sql_parse.h"
#include "morvath/sql/tree/roots.h"
#include "morvath/sql/tree/symbol_table.h"

namespace morvath {

// Rewrites date parts of a filter clause in place, so that they suit dates kept as text.
// SanitizeDateTimeQueries drives the work: it has TO_DATE calls unwrapped, parses the clause,
// finds which of its columns are date fields, and then has the comparisons on those columns
// rewritten. The clause is both input and result, so a failure can leave it already changed.
void VettorDataManagerRecord::RemoveTO_DATEKeyword(String& clause) {
  VettorClauseText::UnwrapToDateCalls(clause);
}

void VettorDataManagerRecord::ReplaceDateSeparator(String& text) { text.Replace(u'/', u'-'); }

// Turns a 12-hour time into a 24-hour one by overwriting its two hour digits, so the text keeps
// its length until the marker is cut. For example, '2020-01-02 03:04:05 PM' becomes '2020-01-02
// 15:04:05', while 12 AM becomes 00 and 12 PM stays 12.
void VettorDataManagerRecord::RemoveAMPMFromDateTimeQuery(String& text) {
  bool pm = false;
  int32_t marker = text.Find(u"AM");
  if (marker < 0) {
    marker = text.Find(u"PM");
    pm = true;
  }
  if (marker <= 0) return;
  // Walks back from the marker over blanks and then over the time itself, stopping at the blank or
  // quote before it; the hour starts just after that.
  int32_t i = marker - 1;
  while (i >= 0 && text[i] == u' ') --i;
  while (i >= 0 && text[i] != u' ' && text[i] != u'\'') --i;
  const int32_t hourAt = i + 1;
  // A time without two digits for its hour is left as it is.
  if (hourAt + 1 >= marker || !IsAsciiDigit(text[hourAt]) || !IsAsciiDigit(text[hourAt + 1])) {
    return;
  }
  int32_t hour = (text[hourAt] - u'0') * 10 + (text[hourAt + 1] - u'0');
  if (!pm && hour == 12) hour = 0;
  if (pm && hour != 12) hour += 12;
  // An hour such as 13 with PM would come to 25, so the text is left alone.
  if (hour > 23) return;
  text[hourAt] = static_cast<char16_t>(u'0' + hour / 10);
  text[hourAt + 1] = static_cast<char16_t>(u'0' + hour % 10);
  const int32_t spaced = text.Find(pm ? u" PM" : u" AM");
  if (spaced >= 0) text.erase(spaced, 3);
}

HRESULT VettorDataManagerRecord::SanitizeDateTimeQueries(String& clause) const {
  RemoveTO_DATEKeyword(clause);
  SqlParse::Owned<SqlNodeWhere> where;
  if (SqlParse().ParseWhereClause(clause, where) != eSuccess || !where || !where->symbolTable) {
    return E_FAIL;
  }
  std::vector<String> columns;
  if (!where->symbolTable->GetColumnNames(columns)) return E_FAIL;
  const IFieldsPtr fields = Fields();
  if (!fields) return E_FAIL;
  std::vector<String> dateColumns;
  for (const String& column : columns) {
    // A staged area or length column stands for the dataset's own field.
    const String real = GetRealShapeFieldName(column);
    const auto field = FindRuleField(fields, real.empty() ? column : real, column);
    if (!field) return E_FAIL;
    if (field->type == qeltFieldTypeDate) dateColumns.push_back(column);
  }
  // S_FALSE still passes a SUCCEEDED test; it tells the caller that no date column was found.
  if (dateColumns.empty()) return S_FALSE;
  std::vector<QueryBuilderClause> comparisons;
  if (FAILED(VettorUtilities::ExtractWhereClauseComparisons(clause, comparisons))) return E_FAIL;
  for (const QueryBuilderClause& comparison : comparisons) {
    const String field = sqlite::UnquoteName(comparison.field);
    if (std::ranges::any_of(dateColumns, [&](const String& column) {
          return EqualsNoCase(column, field) ||
                 EqualsNoCase(sqlite::BareName(column), sqlite::BareName(field));
        })) {
      RemoveDateTimeDatabaseKeywords(clause, comparison);
    }
  }
  return S_OK;
}

void VettorDataManagerRecord::RemoveDateTimeDatabaseKeywords(String& clause,
                                                             const QueryBuilderClause& comparison) {
  // Only the field of the comparison is used, so the rewrite goes by column, not by this one
  // literal.
  VettorClauseText::RewriteDateComparisons(clause, {sqlite::UnquoteName(comparison.field)});
}

}  // namespace morvath
