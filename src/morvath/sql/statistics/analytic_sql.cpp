// The window functions of an analytic request.

#include "morvath/model/classes/feature_class.h"
#include "morvath/model/queries/sql_check.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/sql/functions/window.h"
#include "morvath/sql/parser/sql_parse.h"
#include "morvath/sql/statistics/clause_sanitizer.h"
#include "morvath/sql/statistics/query_helpers.h"
#include "morvath/sql/statistics/statistic_types.h"
#include "morvath/sql/statistics/statistics_session.h"

namespace morvath {
namespace {

/// " ROWS BETWEEN ... AND ...", " RANGE ...", or nothing; E_FAIL for an unknown bound.
HRESULT FrameOf(const AnalyticRequestPart& part, String& frame) {
  frame.clear();
  // 0 means no frame, 2 means RANGE, and any other value is written as ROWS.
  if (part.frameUnits == 0) return S_OK;
  frame = part.frameUnits == 2 ? u" RANGE " : u" ROWS ";
  const String start =
      KivCoreUtil::ConvertWindowFrameBoundTypeToString(part.frameStart, part.frameStartOffset);
  // `frame` already holds the units keyword here, so after a failure its text is incomplete and
  // the caller must stop.
  if (start.empty()) return E_FAIL;
  // A single bound is written without BETWEEN, and the end bound is then not looked at.
  if (!part.frameBetween) {
    frame.append(start);
    return S_OK;
  }
  const String end =
      KivCoreUtil::ConvertWindowFrameBoundTypeToString(part.frameEnd, part.frameEndOffset);
  if (end.empty()) return E_FAIL;
  frame.append(u" BETWEEN ").append(start).append(u" AND ").append(end);
  return S_OK;
}

}  // namespace

// Appends one windowed expression with its alias to `selectList` for each part of the request; the
// list is not cleared first. The comma goes in before a part is built, so a failure can leave the
// list ending in a separator, and the text must then be thrown away. A request without parts
// leaves the list as it was.
HRESULT StatisticsSession::BuildAnalyticSelectList(ITable* table, AnalyticRequest request,
                                                   StatisticsValidator validator,
                                                   KivCoreUtil::StringMap& referenced,
                                                   String& selectList, String& outputName,
                                                   bool& countOnly, bool& exceedsLimit) {
  if (!table) return E_FAIL;
  const IWorkspacePtr workspace = WorkspaceOf(table);
  if (!workspace) return E_FAIL;
  const bool oracle = IsOracleDataset(IDatasetPtr(table));
  // Partitions are sanitised against this empty list and orderings against `outputNames`. Where
  // names are validated, a statistic's output name can therefore excuse a column in ORDER BY but
  // not in PARTITION BY.
  const std::vector<String> noOutputNames;
  const std::vector<String> outputNames = OutputNamesOf(&request.parts);
  const auto sanitize = [&](StatisticsClause kind, const String& text,
                            const std::vector<String>& names) {
    return SanitizeClause(kind, text, workspace, table, validate_, validator, names, &referenced);
  };

  int32_t counter = 0;
  for (const AnalyticRequestPart& part : request.parts) {
    if (!selectList.empty()) selectList.append(u", ");
    String field;
    RETURN_IF_FAILED(StatisticFieldOf(table, workspace, part.onStatisticField, part.statisticType,
                                      request.parts.size(), false, validator, referenced, field,
                                      countOnly, exceedsLimit));
    const std::optional<qeltSQLFunctionName> function = FunctionOfStatistic(part.statisticType);
    String functionName;
    SqlParse::GetFunctionName(*function, functionName);
    RETURN_IF_FAILED(ReplaceShapeMeasureFields(table, field));

    String expression;
    const bool percentile = IsPercentile(part.statisticType);
    if (exceedsLimit) {
      expression = u"1";
      functionName = u"Exceedslimit";
    } else if (percentile) {
      // The ordering inside WITHIN GROUP is caller text, and passes the sanitiser as any other.
      const String ordered = part.orderBy.empty()
                                 ? String()
                                 : sanitize(StatisticsClause::kOrderBy, part.orderBy, outputNames);
      // WITHIN GROUP needs an ordering. A missing one and a refused one both arrive here as empty
      // text and fail the whole request.
      if (ordered.empty()) return E_FAIL;
      expression = Format(u"%s(%lf) WITHIN GROUP (ORDER BY %s)", functionName, part.percentileValue,
                          ordered);
      const ISQLClauseCheckPtr checker(checker_);
      if (!checker) return E_FAIL;
      BString checked;
      // The checker reads the call with its WITHIN GROUP part before OVER( is added, and its
      // rewritten text replaces the one formatted above.
      RETURN_IF_FAILED(checker->CheckClause(workspace, table, expression, SqlClauseKind::kSelect,
                                            nullptr, &checked));
      expression = checked.View();
    } else if (part.statisticType == kStatisticLag || part.statisticType == kStatisticLead) {
      // The offset is the second argument: field POP with offset 2 gives (POP,2) after the
      // function name.
      expression = Format(u"%s(%s,%d)", functionName, field, part.lagLeadOffset);
    } else {
      if (oracle && IFeatureClassPtr(table)) {
        RETURN_IF_FAILED(ReplaceShapeMeasureFieldsForDatabase(table, field));
      }
      expression = Format(u"%s(%s)", functionName, field);
    }

    // A refused partition or ordering leaves its keyword alone in the window, which the driver's
    // check of the whole select list then refuses.
    expression.append(u" OVER(");
    if (!part.partitionBy.empty()) {
      String partition = sanitize(StatisticsClause::kSelect, part.partitionBy, noOutputNames);
      RETURN_IF_FAILED(ReplaceShapeMeasureFields(table, partition));
      expression.append(u"PARTITION BY ").append(partition);
    }
    // A percentile's ordering already stands in WITHIN GROUP, so it isn't written a second time in
    // the window.
    if (!part.orderBy.empty() && !percentile) {
      String order = sanitize(StatisticsClause::kOrderBy, part.orderBy, outputNames);
      RETURN_IF_FAILED(ReplaceShapeMeasureFields(table, order));
      expression.append(u" ORDER BY ").append(order);
    }
    String frame;
    // SQL takes the parts of a window in the order partition, ordering, frame, so the frame goes
    // last.
    RETURN_IF_FAILED(FrameOf(part, frame));
    expression.append(frame).append(u")");
    // The cast goes round the finished window call, since OVER must directly follow the function
    // call. COUNT gives a NUMBER in Oracle, and INTEGER there is NUMBER(38).
    if (oracle && *function == qeltSQL_COUNT) {
      expression = Format(u"CAST(%s AS INTEGER)", expression);
    }
    String alias;
    RETURN_IF_FAILED(AliasOf(workspace, part.outStatisticFieldName, functionName, counter,
                             countOnly || exceedsLimit, alias, outputName));
    selectList.append(expression).append(alias);
    ++counter;
  }
  return S_OK;
}

// Empties `referenced`, `whereClause` and `orderBy` before filling them, but appends to whatever
// `selectList` holds. After a failure the outputs can be partly filled.
HRESULT StatisticsSession::BuildAnalyticSQL(ITable* table, const AnalyticRequest& request,
                                            StatisticsValidator validator, String& selectList,
                                            String& whereClause, String& orderBy,
                                            KivCoreUtil::StringMap& referenced) {
  referenced.RemoveAll();
  if (!table) return E_FAIL;
  const IWorkspacePtr workspace = WorkspaceOf(table);
  if (!workspace) return E_FAIL;
  whereClause.clear();
  orderBy.clear();
  String outputName;
  bool countOnly = false, exceedsLimit = false;
  RETURN_IF_FAILED(BuildAnalyticSelectList(table, request, validator, referenced, selectList,
                                           outputName, countOnly, exceedsLimit));
  if (!request.whereClause.empty()) {
    const ISQLClauseCheckPtr checker(checker_);
    if (!checker) return E_FAIL;
    BString checked;
    RETURN_IF_FAILED(checker->CheckClause(workspace, table, request.whereClause,
                                          SqlClauseKind::kWhere, nullptr, &checked));
    // The keyword is added only to a checked text, so a request without a condition leaves
    // `whereClause` empty rather than a lone keyword.
    whereClause = u"where " + String(checked.View());
  }
  if (!request.orderBy.empty()) {
    const String ordered =
        SanitizeClause(StatisticsClause::kOrderBy, request.orderBy, workspace, table, validate_,
                       validator, OutputNamesOf(&request.parts), &referenced);
    // A refused ordering inside a window leaves its keyword for a later check to refuse; a refused
    // one here stops the build at once.
    if (ordered.empty()) return E_FAIL;
    orderBy = u"ORDER BY " + ordered;
  }
  return S_OK;
}

}  // namespace morvath
