/*
 * Turns caller text for a statistics query into text to put in the statement, or into an empty
 * string that means refusal. SanitizeClause has the SQL checker read the text and list its
 * columns. It then either tests those names and keeps the checker's rewriting, or keeps the
 * caller's text and wraps the names through ParenthesizeName. OutputNamesOf supplies the statistic
 * names that pass without the validator's consent.
 */
#include "morvath/sql/statistics/clause_sanitizer.h"
#include "morvath/model/workspace/workspace.h"

#include <algorithm>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/names/name_rewriting.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/queries/sql_check.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {
namespace {

struct ClauseKindInfo {
  TextView keyword;
  SqlClauseKind checkerKind;
};

// Indexed by the value of StatisticsClause, so the rows must keep its order. The blank that ends a
// keyword counts in the comparison and in the erase of SanitizeClause.
constexpr ClauseKindInfo kClauseKinds[] = {
    {u"SELECT ", SqlClauseKind::kSelect},
    {u"GROUP BY ", SqlClauseKind::kGroupBy},
    {u"HAVING ", SqlClauseKind::kHaving},
    {u"ORDER BY ", SqlClauseKind::kOrderBy},
};

template <class Part>
std::vector<String> NamesOf(const std::vector<Part>* parts) {
  std::vector<String> names;
  if (!parts) return names;
  for (const Part& part : *parts) {
    if (!part.outStatisticFieldName.empty()) names.push_back(part.outStatisticFieldName);
  }
  return names;
}

bool IsOutputName(const std::vector<String>& outputNames, TextView name) {
  return std::ranges::any_of(outputNames,
                             [name](const String& output) { return EqualsNoCase(output, name); });
}

String TrimLeadingBlanks(TextView text) {
  const size_t start = text.find_first_not_of(u' ');
  return start == TextView::npos ? String() : String(text.substr(start));
}

}  // namespace

std::vector<String> OutputNamesOf(const std::vector<StatisticsRequestPart>* parts) {
  return NamesOf(parts);
}

std::vector<String> OutputNamesOf(const std::vector<AnalyticRequestPart>* parts) {
  return NamesOf(parts);
}

String SanitizeClause(StatisticsClause kind, const String& clause, IWorkspace* workspace,
                      ITable* table, bool validate, const StatisticsValidator& validator,
                      const std::vector<String>& outputNames, KivCoreUtil::StringMap* referenced) {
  const ClauseKindInfo& info = kClauseKinds[static_cast<int32_t>(kind)];
  const bool addKeyword = kind != StatisticsClause::kSelect && !clause.starts_with(info.keyword);
  // The checker gets the keyword that the caller left out: an ordering POP is read as ORDER BY
  // POP.
  const String checked = addKeyword ? info.keyword + clause : clause;

  // Without a validator nothing can be allowed; a checker that can't be made refuses every clause.
  if (validate && !validator) return {};
  const ISQLClauseCheckPtr checker = CreateObject<ISQLClauseCheck>(kSQLCheckClass);
  if (!checker) return {};
  IStringArrayPtr columns;
  BString rewritten;
  const HRESULT checkResult =
      checker->CheckClause(workspace, table, checked, info.checkerKind, &columns, &rewritten);
  // A clause that the checker can't read is refused whether names are validated or not: put in
  // parentheses, it could still close them and reach beyond its place in the statement.
  if (FAILED(checkResult)) {
    FdaCoreUtil::ChainError(checkResult, IUnknown::kId);
    return {};
  }
  if (!columns) return {};
  String candidate = validate ? TrimLeadingBlanks(rewritten.View()) : checked;
  // Takes off the added keyword but leaves its last blank: ORDER BY POP loses 8 characters, not 9,
  // and keeps a blank before POP. The erase counts from the start of the text, hence the trimming
  // of the rewriting above.
  if (addKeyword) candidate.erase(0, std::min(candidate.size(), info.keyword.size() - 1));

  int32_t count = 0;
  columns->get_Count(&count);
  for (int32_t index = 0; index < count; ++index) {
    BString name;
    if (FAILED(columns->get_Element(index, &name))) return {};
    const String column(name.View());
    if (validate) {
      // One refused column refuses the whole clause, though the columns before it stay in
      // `referenced`.
      if (!validator(column.c_str()) && !IsOutputName(outputNames, column)) return {};
    } else {
      candidate = ParenthesizeName(candidate, column);
    }
    if (referenced) referenced->Insert(column, column);
  }
  return candidate;
}

String ParenthesizeName(const String& clause, const String& name) {
  const String wrapped = Format(u"(%s)", name);
  if (clause.size() >= 2 && clause.ends_with(u"()")) {
    String result = clause;
    // A plain search that minds case: with the name POP, the clause POP + F() becomes (POP) + F().
    const size_t found = result.find(name);
    if (found != String::npos) result.replace(found, name.size(), wrapped);
    return result;
  }
  return ReplaceWholeWord(clause, name, wrapped);
}

String ReplaceWholeWord(TextView text, TextView name, TextView replacement) {
  return KivCoreUtil::ReplaceIdentifier(text, name, replacement);
}

std::vector<String> SplitTopLevelList(TextView list) {
  std::vector<String> items;
  bool quoted = false;
  int32_t depth = 0;
  size_t start = 0;
  for (size_t at = 0; at < list.size(); ++at) {
    const char16_t unit = list[at];
    // A doubled quote inside a literal flips the flag twice and so changes nothing.
    if (unit == u'\'') quoted = !quoted;
    if (unit == u'(') ++depth;
    // The depth stops at 0, so a stray closing parenthesis doesn't hide the commas after it.
    if (unit == u')' && depth > 0) --depth;
    if (unit == u',' && depth == 0 && !quoted) {
      items.push_back(TrimLeadingBlanks(list.substr(start, at - start)));
      start = at + 1;
    }
  }
  // What follows the last comma is an item too: A, F(B,C), 'x,y' gives the three items A, F(B,C)
  // and 'x,y', and a comma at the end adds an empty one.
  items.push_back(TrimLeadingBlanks(list.substr(start)));
  return items;
}

}  // namespace morvath
