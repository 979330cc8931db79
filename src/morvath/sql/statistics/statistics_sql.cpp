// The aggregate query of a statistics request.

#include "morvath/core/names/text_editing.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/sql/statistics/clause_sanitizer.h"
#include "morvath/sql/statistics/query_helpers.h"
#include "morvath/sql/statistics/statistic_types.h"
#include "morvath/sql/statistics/statistics_session.h"
#include "morvath/sql/workspace/kiv_format_helper.h"

namespace morvath {
namespace {

/// Percentiles written as window functions, for a database that needs OVER after them.
bool IsWindowMode(IWorkspace* workspace, ITable* table, const StatisticsRequest& request) {
  // A single percentile switches the whole query, so a SUM beside it is written as a window
  // function too. The database is asked only if there is a percentile. Both builders below call
  // this with the same request and so agree on the mode.
  const bool hasPercentile = std::ranges::any_of(
      request.parts,
      [](const StatisticsRequestPart& part) { return IsPercentile(part.statisticType); });
  return hasPercentile && KivSqlFormatHelper(workspace, table).NeedsOverForPercentile();
}

bool IsOracleFeatureClass(ITable* table) {
  // Both rewriting of shape fields and its error path are skipped for tables that fail this test.
  return IsOracleDataset(IDatasetPtr(table)) && IFeatureClassPtr(table);
}

/// A percentile's direction: empty, ASC or DESC, in any case and with blanks around it.
HRESULT PercentileOrderOf(const String& text, String& direction) {
  const size_t start = text.find_first_not_of(u" \t");
  const size_t end = text.find_last_not_of(u" \t");
  // Text of blanks only has no first character to find and becomes empty, which is accepted as no
  // direction. " desc " becomes "DESC".
  const String trimmed = start == String::npos ? String() : text.substr(start, end - start + 1);
  if (trimmed.empty() || EqualsNoCase(trimmed, u"ASC") || EqualsNoCase(trimmed, u"DESC")) {
    direction = ToUpper(trimmed);
    return S_OK;
  }
  return E_INVALIDARG;
}

/// The grouping items in front of the statistics; an expression gets the alias ExprN.
String GroupingItems(const String& groupByList, bool validate) {
  std::vector<String> items = SplitTopLevelList(groupByList);
  String joined;
  for (size_t index = 0; index < items.size(); ++index) {
    // Without validation the sanitiser put every column in parentheses, so the first counts not.
    const size_t from = validate ? 0 : 1;
    String item = items[index];
    if (item.size() > from && item.find(u'(', from) != String::npos) {
      // The number is the item's place in the list, counted from 1: in "STATE, UPPER(NAME)" the
      // second item becomes "UPPER(NAME) AS Expr2". Plain columns don't use up a number of their
      // own but still move the count on.
      item = Format(u"%s AS %s%d", item, u"Expr", static_cast<int32_t>(index + 1));
    }
    if (index > 0) joined.push_back(u',');
    joined.append(item);
  }
  return joined;
}

}  // namespace

HRESULT StatisticsSession::BuildStatisticsSQL(ITable* table, const StatisticsRequest& request,
                                              StatisticsValidator validator, String& selectList,
                                              String& groupBy, String& having, String& orderBy,
                                              KivCoreUtil::StringMap& referenced, bool& countOnly,
                                              bool& exceedsLimit, String& outputName) {
  // The outputs are reset here because the select list builder only appends to its text and only
  // ever sets countOnly to true. The exceedsLimit flag is not reset, so the caller must start it
  // as false.
  referenced.RemoveAll();
  countOnly = false;
  if (!table) return E_FAIL;
  const IWorkspacePtr workspace = WorkspaceOf(table);
  if (!workspace) return E_FAIL;
  selectList.clear();
  groupBy.clear();
  having.clear();
  orderBy.clear();

  const bool windowMode = IsWindowMode(workspace, table, request);
  const std::vector<String> outputNames = OutputNamesOf(&request.parts);
  const auto sanitize = [&](StatisticsClause kind, const String& text) {
    return SanitizeClause(kind, text, workspace, table, validate_, validator, outputNames,
                          &referenced);
  };
  String groupByList;
  if (!request.groupByFields.empty()) {
    groupByList = sanitize(StatisticsClause::kGroupBy, request.groupByFields);
  }
  // Runs after the GROUP BY list was sanitised; both add the columns they use to the same map.
  RETURN_IF_FAILED(BuildStatisticsSelectList(table, request, validator, referenced, selectList,
                                             outputName, countOnly, exceedsLimit));
  if (!request.groupByFields.empty()) {
    // A grouping that was asked for but came out empty fails the query, since dropping it would
    // give one row for the whole table.
    if (groupByList.empty()) return E_FAIL;
    if (!windowMode) {
      if (IsOracleFeatureClass(table)) {
        // Done after sanitising, so the sanitiser sees the field name and not the database's
        // expression. The rewritten list then serves both GROUP BY and the select list, which
        // keeps the two in agreement.
        RETURN_IF_FAILED(ReplaceShapeMeasureFieldsForDatabase(table, groupByList));
      }
      groupBy = u"GROUP BY " + groupByList;
    }
    // The grouping items come first, as in "STATE, COUNT(*) AS COUNT_EXPR0".
    selectList = Format(u"%s, %s", GroupingItems(groupByList, validate_), selectList);
  }
  // Window functions return a value for each input row, and there is no GROUP BY in this mode.
  // DISTINCT folds the repeats: 50 rows over 3 states, partitioned by state, come back as 3 rows.
  if (windowMode) selectList = Format(u"DISTINCT %s", selectList);

  const auto clause = [&](StatisticsClause kind, const String& text, TextView keyword,
                          String& out) -> HRESULT {
    if (text.empty()) return S_OK;
    String sanitized = sanitize(kind, text);
    // An empty request text means no clause, but text that is emptied by the sanitiser is an
    // error. Leaving out a HAVING without notice would return groups that the caller wanted
    // excluded.
    if (sanitized.empty()) return E_FAIL;
    if (IsOracleFeatureClass(table)) {
      RETURN_IF_FAILED(ReplaceShapeMeasureFieldsForDatabase(table, sanitized));
    }
    out = keyword + sanitized;
    return S_OK;
  };
  RETURN_IF_FAILED(clause(StatisticsClause::kHaving, request.havingClause, u"HAVING ", having));
  return clause(StatisticsClause::kOrderBy, request.orderBy, u"ORDER BY ", orderBy);
}

HRESULT StatisticsSession::BuildStatisticsSelectList(ITable* table, StatisticsRequest request,
                                                     StatisticsValidator validator,
                                                     KivCoreUtil::StringMap& referenced,
                                                     String& selectList, String& outputName,
                                                     bool& countOnly, bool& exceedsLimit) {
  if (!table) return E_FAIL;
  const IWorkspacePtr workspace = WorkspaceOf(table);
  if (!workspace) return E_FAIL;
  const ISQLSyntaxPtr syntax(workspace);
  const bool windowMode = IsWindowMode(workspace, table, request);
  const std::vector<String> noOutputNames;
  const auto sanitize = [&](StatisticsClause kind, const String& text,
                            const std::vector<String>& outputNames) {
    return SanitizeClause(kind, text, workspace, table, validate_, validator, outputNames,
                          &referenced);
  };
  String partitionList;
  if (!request.groupByFields.empty()) {
    // The grouping is sanitised again here because window mode repeats it inside each OVER clause.
    partitionList =
        sanitize(StatisticsClause::kGroupBy, request.groupByFields, OutputNamesOf(&request.parts));
  }

  int32_t counter = 0;
  for (const StatisticsRequestPart& part : request.parts) {
    // Tests the text and not the counter, so a list that already holds something is continued with
    // a comma.
    if (!selectList.empty()) selectList.append(u", ");
    String field;
    // Must succeed before the function is used below: it refuses a type without a function, which
    // is what makes dereferencing the optional valid.
    RETURN_IF_FAILED(StatisticFieldOf(table, workspace, part.onStatisticField, part.statisticType,
                                      request.parts.size(), request.distinctValues, validator,
                                      referenced, field, countOnly, exceedsLimit));
    const std::optional<qeltSQLFunctionName> function = FunctionOfStatistic(part.statisticType);

    BString functionText;
    if (syntax) syntax->GetFunctionName(*function, &functionText);
    String functionName(functionText.View());

    String expression;
    if (exceedsLimit) {
      // The field plays no part in this answer: the column is the constant 1, named
      // Exceedslimit_EXPR0 if it is the first part and has no output name.
      expression = u"1";
      functionName = u"Exceedslimit";
    } else if (IsPercentile(part.statisticType)) {
      String direction;
      RETURN_IF_FAILED(PercentileOrderOf(part.percentileOrder, direction));
      // A fraction of 0.5 over POP with DESC gives "PERCENTILE_CONT(0.500000) WITHIN GROUP (ORDER
      // BY POP DESC)". An empty direction leaves the order to the database's default.
      expression = Format(u"%s(%lf) WITHIN GROUP (ORDER BY %s %s)", functionName,
                          part.percentileValue, field, direction);
      ISQLClauseCheckPtr checker(checker_);
      if (!checker) return E_FAIL;
      BString checked;
      // The field was sanitised alone; this check covers the assembled expression, and the text it
      // returns is the one used.
      RETURN_IF_FAILED(checker->CheckClause(workspace, table, expression, SqlClauseKind::kSelect,
                                            nullptr, &checked));
      expression = checked.View();
    } else {
      if (IsOracleFeatureClass(table)) {
        RETURN_IF_FAILED(ReplaceShapeMeasureFieldsForDatabase(table, field));
      }
      // For an average over POP the field already reads "POP * 1.0", giving "AVG(POP * 1.0)", or
      // "AVG(DISTINCT POP * 1.0)" for distinct values.
      expression = request.distinctValues ? Format(u"%s(DISTINCT %s)", functionName, field)
                                          : Format(u"%s(%s)", functionName, field);
    }
    if (windowMode) {
      expression.append(u" over (");
      // Without grouping the parentheses stay empty, and "over ()" takes all rows as one
      // partition.
      if (!request.groupByFields.empty()) {
        if (partitionList.empty()) return E_FAIL;
        expression.append(u"Partition by ").append(partitionList);
      }
      expression.append(u")");
    }
    // Comes after the OVER clause, so that the cast encloses the whole window function, as in
    // "CAST(COUNT(*) over () AS INTEGER)". The test also holds for an exceeds-limit statistic,
    // whose function in the table is COUNT.
    if (IsOracleDataset(IDatasetPtr(table)) && *function == qeltSQL_COUNT) {
      expression = Format(u"CAST(%s AS INTEGER)", expression);
    }
    String alias;
    // The output name is filled only for a single-value answer; otherwise it keeps what the caller
    // passed in.
    RETURN_IF_FAILED(AliasOf(workspace, part.outStatisticFieldName, functionName, counter,
                             countOnly || exceedsLimit, alias, outputName));
    selectList.append(expression).append(alias);
    ++counter;
  }
  return S_OK;
}

HRESULT StatisticsSession::StatisticFieldOf(ITable* table, IWorkspace* workspace,
                                            const String& field, int32_t type, size_t partCount,
                                            bool distinct, const StatisticsValidator& validator,
                                            KivCoreUtil::StringMap& referenced, String& expression,
                                            bool& countOnly, bool& exceedsLimit) {
  const bool optional = IsFieldOptional(type);
  // An unknown type counts as needing a field, so with an empty field it fails here with E_FAIL;
  // with a usable field it reaches the E_INVALIDARG below.
  if (field.empty() && !optional) return E_FAIL;
  const String prepared = PrepareStatisticField(table, workspace, field);
  // The field is sanitised even for a row count that then replaces it with "*", so a column that
  // is refused still fails the request and a column that is used is still recorded.
  expression = prepared.empty() ? String()
                                : SanitizeClause(StatisticsClause::kSelect, prepared, workspace,
                                                 table, validate_, validator, {}, &referenced);
  if (expression.empty() && !optional) return E_FAIL;
  if (!FunctionOfStatistic(type)) return E_INVALIDARG;
  // A count of distinct values counts the field's values, never rows.
  if (type == kStatisticCount && countRows_ && !distinct) expression = u"*";
  // A COUNT beside other statistics isn't a single value, so it leaves the flag alone.
  if (type == kStatisticCount && partCount == 1) countOnly = true;
  // Makes the average fractional on databases that average integers as integers: 1 and 2 give 1.5
  // and not 1.
  if (type == kStatisticAvg) expression.append(u" * 1.0");
  if (type == kStatisticExceedsLimit) exceedsLimit = true;
  return S_OK;
}

HRESULT StatisticsSession::AliasOf(IWorkspace* workspace, const String& outputName,
                                   const String& functionName, int32_t counter, bool singleValue,
                                   String& alias, String& singleName) {
  if (outputName.empty()) {
    // The counter starts at 0, so an unnamed SUM in second place becomes "SUM_EXPR1". The leading
    // blank lets the caller append the alias straight to the expression.
    alias = Format(u" AS %s_EXPR%d", functionName, counter);
    if (singleValue) singleName = Format(u"%s_EXPR%d", functionName, counter);
    return S_OK;
  }
  if (!nameChecker_) return E_FAIL;
  // The checker is given the workspace first, so that the name is validated for that database. A
  // refused name fails the whole statement and is not replaced by a generated one.
  RETURN_IF_FAILED(nameChecker_->putref_ValidateWorkspace(workspace));
  RETURN_IF_FAILED(nameChecker_->ValidateFieldName(outputName));
  alias = Format(u" AS %s", outputName);
  if (singleValue) singleName = outputName;
  return S_OK;
}

}  // namespace morvath
