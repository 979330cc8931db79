#pragma once

#include <map>
#include <vector>

#include "morvath/core/containers/dynamic_string_hash.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/queries/sql_check.h"
#include "morvath/model/queries/statistic_descriptions.h"
#include "morvath/model/rows/record_set.h"
#include "morvath/model/schema/field_checker.h"
#include "morvath/model/versions/version.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/sql/statistics/statistics_request.h"

namespace morvath {

struct IQueryFilter;
struct IRecordSet;
struct IRelQueryTable;
struct IWorkspace;

/// Answers summary statistics, window functions and linear regressions over the rows of one table,
/// each as a record set. It reads no rows itself: it builds SQL for the table's storage and lets
/// the database compute the answer.
///
/// One thread at a time: queries at support level 2 keep the hook they build for each table.
class StatisticsSession {
 public:
  /// Orders the names of a hook's columns without regard to case.
  struct StringLess {
    bool operator()(const String& a, const String& b) const;
  };

  /// The aliases of a join's columns in a hook's SELECT, by the upper-cased qualified name.
  using NameMap = std::map<String, BString, StringLess>;

  /// What a query at level 2 runs against.
  struct StatisticsHook {
    /// A query class over the table, or the table itself when it answers statistics queries.
    ITablePtr hookTable;
    NameMap nameMap;
    /// The version in which the source table was seen when the hook was built.
    IVersionPtr sourceVersion;
  };

  /// `validate`: only columns that the caller's validator accepts may be used. `countRows`: a COUNT
  /// counts rows, unless its values are distinct.
  explicit StatisticsSession(bool validate = true, bool countRows = true);

  static StatisticsSupportLevel GetStatisticsSupport(ITable* table, StatisticsQueryType type);

  /// The table that holds the rows (the source of a join), the table itself, and the name under
  /// which SQL reads the rows. Writes nothing for a null table.
  static void GetTablesAndName(ITable* table, StatisticsSupportLevel level, ITable** source,
                               ITable** self, BSTR* name);

  /// `filter` may be null; the record set is written only on success.
  HRESULT QueryStatistics(ITable* table, const StatisticsRequest& request, IQueryFilter* filter,
                          const StatisticsValidator& validator, IRecordSet** recordSet);
  HRESULT QueryAnalytic(ITable* table, const AnalyticRequest& analytic,
                        const StatisticsRequest& request, IQueryFilter* filter,
                        const StatisticsValidator& validator, IRecordSet** recordSet);
  HRESULT QueryAnalyticStatistics(ITable* table, const AnalyticRequest& analytic,
                                  const StatisticsRequest& request, IQueryFilter* filter,
                                  const StatisticsValidator& validator, IRecordSet** recordSet);

  /// One row with the columns slope, intercept and R2 of y = slope * x + intercept, over the rows
  /// where neither field is null. Only tables at support level 2.
  HRESULT QueryRegression(ITable* table, String xField, String yField, IQueryFilter* filter,
                          IRecordSet** recordSet);

  /// The statistics as the output statistics of a REST request; null for null.
  static IJSONArrayPtr ToRESTOutStatistics(IStatisticDescriptions* descriptions);

  static String SanitizeOrderByClause(const String& clause, IWorkspace* workspace, bool validate,
                                      const StatisticsValidator& validator,
                                      const std::vector<StatisticsRequestPart>* parts,
                                      KivCoreUtil::StringMap* referenced, ITable* table);
  static String SanitizeSelectList(const String& list, IWorkspace* workspace, bool validate,
                                   const StatisticsValidator& validator,
                                   const std::vector<AnalyticRequestPart>* parts,
                                   KivCoreUtil::StringMap* referenced, ITable* table);

  /// The pieces of an aggregate query: select list and GROUP BY, HAVING and ORDER BY clauses with
  /// their keywords. `countOnly`: the request is a single COUNT. `exceedsLimit`, which the caller
  /// starts false, is set by an exceeds-limit statistic. `outputName` names a single-value answer.
  HRESULT BuildStatisticsSQL(ITable* table, const StatisticsRequest& request,
                             StatisticsValidator validator, String& selectList, String& groupBy,
                             String& having, String& orderBy, KivCoreUtil::StringMap& referenced,
                             bool& countOnly, bool& exceedsLimit, String& outputName);

  /// Appends the window functions of the request to `selectList`.
  HRESULT BuildAnalyticSelectList(ITable* table, AnalyticRequest request,
                                  StatisticsValidator validator, KivCoreUtil::StringMap& referenced,
                                  String& selectList, String& outputName, bool& countOnly,
                                  bool& exceedsLimit);

  /// The window functions with the request's where text ("where ...") and ORDER BY clause.
  HRESULT BuildAnalyticSQL(ITable* table, const AnalyticRequest& request,
                           StatisticsValidator validator, String& selectList, String& whereClause,
                           String& orderBy, KivCoreUtil::StringMap& referenced);

  /// The statement of a regression, with "{table}" and "{where}" left for the hook table to fill.
  static String BuildRegressionSQL(ITable* table, const String& xField, const String& yField);

 private:
  /// A table held by the hook cache, ordered by address. The reference keeps the address from
  /// being taken by another table while the entry lives.
  struct TableKey {
    ITablePtr table;
    bool operator<(const TableKey& other) const { return table.Get() < other.table.Get(); }
  };

  HRESULT BuildStatisticsSelectList(ITable* table, StatisticsRequest request,
                                    StatisticsValidator validator,
                                    KivCoreUtil::StringMap& referenced, String& selectList,
                                    String& outputName, bool& countOnly, bool& exceedsLimit);
  /// The field expression of a statistic, sanitised, and what its type tells of the answer.
  HRESULT StatisticFieldOf(ITable* table, IWorkspace* workspace, const String& field, int32_t type,
                           size_t partCount, bool distinct, const StatisticsValidator& validator,
                           KivCoreUtil::StringMap& referenced, String& expression, bool& countOnly,
                           bool& exceedsLimit);
  /// The alias of an output column; the name checker must accept a given output name.
  HRESULT AliasOf(IWorkspace* workspace, const String& outputName, const String& functionName,
                  int32_t counter, bool singleValue, String& alias, String& singleName);

  HRESULT GetStatisticsHook(ITable* table, StatisticsSupportLevel level, StatisticsHook& hook);
  static HRESULT BuildStatisticsHook(ITable* table, StatisticsSupportLevel level,
                                     StatisticsHook& hook);
  static String BuildHookSelectList(ITable* table, bool castObjectIds, const char16_t* alias,
                                    NameMap* nameMap, IFields* fields, bool includeGeometry);
  static String BuildHookQueryForJoin(IRelQueryTable* join, NameMap& nameMap, IFields** fields);
  static HRESULT UpdateQueryFilter(IQueryFilter* filter, const NameMap& nameMap,
                                   const KivCoreUtil::StringMap& referenced);

  /// Runs the query as a query definition of the workspace. `countsRows`: a single count of the
  /// features, which the feature class answers itself when only a spatial filter restricts them.
  HRESULT RunQueryDef(IWorkspace* workspace, ITable* source, ITable* table, bool countsRows,
                      bool exceedsLimit, const String& outputName, const String& subFields,
                      BString whereText, const String& postfix, IQueryFilter* filter,
                      IRecordSetInit* recordSet, IRecordSetInitPtr& answer);

  std::map<TableKey, StatisticsHook> hooks_;
  ISQLCheckPtr checker_;
  IFieldChecker2Ptr nameChecker_;
  bool validate_;
  bool countRows_;
};

}  // namespace morvath
