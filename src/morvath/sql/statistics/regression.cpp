// Linear regression between two fields.

#include "morvath/core/names/text_editing.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/queries/statistics_query.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/sql/statistics/query_helpers.h"
#include "morvath/sql/statistics/record_sets.h"
#include "morvath/sql/statistics/statistics_session.h"

namespace morvath {
namespace {

/// The database kind whose decimals are written BIGDECIMAL.
constexpr int32_t kBigDecimalDatabase = 12;

// Least squares in SQL. Rows with a null in either field are dropped first, so COUNT(*) and the
// sums cover the same pairs. For (1,2), (2,3), (3,5) the slope is (3*23 - 6*10) / (3*14 - 36) =
// 1.5, the intercept 10/3 - 1.5*2 = 0.33, and R2 about 0.96. The last step joins the one-row slope
// and intercept to every pair, and AVG gives each back unchanged inside an aggregate query.
constexpr char16_t kBigDecimalTemplate[] =
    u"  WITH some_table AS (SELECT cast({field1} as BIGDECIMAL) AS x, cast({field2} as BIGDECIMAL) "
    u"AS y FROM(SELECT * From ({table}) a) b where (({field1}) IS NOT NULL) AND (({field2}) IS NOT "
    u"NULL) {where}), regression_slope as (SELECT Cast ((({COUNT}(*) * {SUM}(x * y)) - ({SUM}(x) * "
    u"{SUM}(y))) / (({COUNT}(*) * {SUM}({POWER}(x, 2))) - {POWER}({SUM}(x), 2)) as BIGDECIMAL) as "
    u"slope FROM some_table pd ), regression_inercept as (SELECT cast({AVG}(y)-(({COUNT}(*) * "
    u"{SUM}(x * y)) - ({SUM}(x) * {SUM}(y))) / (({COUNT}(*) * {SUM}({POWER}(x, 2))) - "
    u"{POWER}({SUM}(x), 2)) * {AVG}(x) as BIGDECIMAL) as intercept FROM some_table pd), "
    u"regression_R2 as (SELECT cast(({AVG}(intercept)* {SUM}(y) + {AVG}(slope) * {SUM}(x * y) - "
    u"{SUM}(y)* {SUM}(y) / {COUNT}(*)) / ({SUM}(y * y) - {SUM}(y)* {SUM}(y) / {COUNT}(*)) as "
    u"BIGDECIMAL) as R2 FROM regression_slope, regression_inercept, some_table) SELECT slope, "
    u"intercept, R2 from regression_slope, regression_inercept, regression_R2";

// The same computation with DOUBLE PRECISION inputs and the column names listed after some_table.
// Slope, intercept and R2 are each cast to DECIMAL(38, 10), which keeps ten digits after the
// point.
constexpr char16_t kDoubleTemplate[] =
    u"  WITH some_table(x, y) AS (SELECT cast({field1} as DOUBLE PRECISION) , cast({field2} as "
    u"DOUBLE PRECISION)  FROM(SELECT * From ({table}) a) b where (({field1}) IS NOT NULL) AND "
    u"(({field2}) IS NOT NULL) {where}), regression_slope as (SELECT Cast ((({COUNT}(*) * {SUM}(x "
    u"* y)) - ({SUM}(x) * {SUM}(y))) / (({COUNT}(*) * {SUM}({POWER}(x, 2))) - {POWER}({SUM}(x), "
    u"2)) as DECIMAL(38, 10)) as slope FROM some_table pd ), regression_inercept as (SELECT "
    u"cast({AVG}(y)-(({COUNT}(*) * {SUM}(x * y)) - ({SUM}(x) * {SUM}(y))) / (({COUNT}(*) * "
    u"{SUM}({POWER}(x, 2))) - {POWER}({SUM}(x), 2)) * {AVG}(x) as DECIMAL(38, 10)) as intercept "
    u"FROM some_table pd), regression_R2 as (SELECT cast(({AVG}(intercept)* {SUM}(y) + "
    u"{AVG}(slope) * {SUM}(x * y) - {SUM}(y)* {SUM}(y) / {COUNT}(*)) / ({SUM}(y * y) - {SUM}(y)* "
    u"{SUM}(y) / {COUNT}(*)) as DECIMAL(38, 10)) as R2 FROM regression_slope, regression_inercept, "
    u"some_table) SELECT slope, intercept, R2 from regression_slope, regression_inercept, "
    u"regression_R2";

}  // namespace

// Fills in the field and function placeholders only. {table} and {where} still stand in the
// returned text, so it can't be run as plain SQL; QueryRegression passes it with the filter to
// QueryStatement.
String StatisticsSession::BuildRegressionSQL(ITable* table, const String& xField,
                                             const String& yField) {
  if (!table) return {};
  IWorkspacePtr workspace;
  if (const IDatasetPtr dataset(table); dataset) dataset->get_Workspace(&workspace);
  // Stays 0 when the workspace gives no connection information, which selects the double template.
  int32_t kind = 0;
  if (const IDatabaseConnectionInfoPtr connection(workspace); connection) {
    connection->get_ConnectionDBMS(&kind);
  }
  String statement = kind == kBigDecimalDatabase ? kBigDecimalTemplate : kDoubleTemplate;
  KivCoreUtil::FindReplace(statement, u"{field1}", xField);
  KivCoreUtil::FindReplace(statement, u"{field2}", yField);

  const ISQLSyntaxPtr syntax(workspace);
  // Function names are asked of the workspace's SQL syntax, since databases may spell them
  // differently. The braces keep a placeholder such as {SUM} from matching other text in the
  // statement.
  constexpr std::pair<TextView, qeltSQLFunctionName> kFunctions[] = {{u"{AVG}", qeltSQL_AVG},
                                                                     {u"{COUNT}", qeltSQL_COUNT},
                                                                     {u"{SUM}", qeltSQL_SUM},
                                                                     {u"{POWER}", qeltSQL_POWER}};
  for (const auto& [placeholder, function] : kFunctions) {
    BString name;
    if (syntax) syntax->GetFunctionName(function, &name);
    KivCoreUtil::FindReplace(statement, placeholder, name.View());
  }
  return statement;
}

// Returns slope, intercept and R2 as the columns of the record set. A spatial filter gets no
// treatment of its own here: support is always asked for as an attribute query.
HRESULT StatisticsSession::QueryRegression(ITable* table, String xField, String yField,
                                           IQueryFilter* filter, IRecordSet** recordSet) {
  if (!table || !recordSet) return E_INVALIDARG;
  const StatisticsSupportLevel level = GetStatisticsSupport(table, StatisticsQueryAttribute);
  StatisticsHook hook;
  RETURN_IF_FAILED(GetStatisticsHook(table, level, hook));
  const IRecordSetInitPtr result = CreateRecordSet();
  // Also covers a record set that could not be made, because a null `result` gives a null `fill`.
  const IRecordSetFillPtr fill(result);
  if (!fill) return E_OUTOFMEMORY;

  IWorkspacePtr workspace;
  if (const IDatasetPtr dataset(table); dataset) dataset->get_Workspace(&workspace);
  ITablePtr source;
  GetTablesAndName(table, level, &source, nullptr, nullptr);
  // Done before the statement runs, so that it reads the table's version. The version is turned
  // back through `fill`, the same record set that takes the rows below.
  AlignQueryVersion(source, fill, workspace);

  if (!checker_) return E_FAIL;
  // Both fields are pasted into the statement as text, so they are checked before
  // BuildRegressionSQL uses them.
  RETURN_IF_FAILED(checker_->CheckSubFields(xField));
  RETURN_IF_FAILED(checker_->CheckSubFields(yField));
  if (filter)
    RETURN_IF_FAILED(checker_->CheckWhereClause(TextOf(filter, &IQueryFilter::get_WhereClause)));
  const String statement = BuildRegressionSQL(table, xField, yField);

  // Regression needs a hook table that takes whole statements, so another kind of hook ends in
  // E_NOINTERFACE.
  const INestedTableQueryPtr nested(hook.hookTable);
  if (!nested) return E_NOINTERFACE;
  ICursorPtr cursor;
  RETURN_IF_FAILED(nested->QueryStatement(statement, filter, &cursor));
  IFieldsPtr fields;
  RETURN_IF_FAILED(cursor->get_Fields(&fields));
  // The columns come from the cursor itself, so the record set takes the names and types that the
  // statement produced.
  RETURN_IF_FAILED(fill->FillFromCursor(cursor, fields));
  return result->QueryInterface(IRecordSet::kId, reinterpret_cast<void**>(recordSet));
}

}  // namespace morvath
