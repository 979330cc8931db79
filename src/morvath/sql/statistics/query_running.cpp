// Running statistics and analytic queries.

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/queries/spatial_filter.h"
#include "morvath/model/queries/statistic_descriptions.h"
#include "morvath/model/queries/statistics_query.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/record_set.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/query_def.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/sql/parser/sql_parse.h"
#include "morvath/sql/statistics/clause_sanitizer.h"
#include "morvath/sql/statistics/query_helpers.h"
#include "morvath/sql/statistics/record_sets.h"
#include "morvath/sql/statistics/statistics_session.h"
#include "morvath/sql/tree/roots.h"
#include "morvath/sql/tree/symbol_table.h"

namespace morvath {
namespace {

/// The SQL of one query, as the builders made it.
struct QueryPieces {
  // Select list of the statistics. It goes to the database unless the query is analytic without
  // statistics over it.
  String statisticsList;
  // This clause and the next two include their own keywords, because Postfix only joins them with
  // blanks.
  String groupBy;
  String having;
  String statisticsOrderBy;
  // Starts as the subfields of the caller's filter. BuildAnalyticSelectList then receives that
  // text together with the window parts.
  String analyticList;
  // Holds the keyword "where" as well as the condition, and stays empty when the request has none.
  // Only QueryNested receives it.
  String analyticWhere;
  String analyticOrderBy;
  String outputName;
  // Column names that the clauses mention. UpdateQueryFilter takes them along with the hook's name
  // map, so each clause has to add its names before that call.
  KivCoreUtil::StringMap referenced;
  bool countOnly = false;
  // Makes Fill answer 1 or 0 for "has a row" instead of copying the rows of the cursor.
  bool exceedsLimit = false;

  /// GROUP BY, HAVING and ORDER BY, each after a blank.
  String Postfix() const {
    String postfix;
    for (const String* piece : {&groupBy, &having, &statisticsOrderBy}) {
      // Empty pieces are skipped so that no stray blanks appear: "GROUP BY A", no HAVING and
      // "ORDER BY A" give "GROUP BY A ORDER BY A".
      if (piece->empty()) continue;
      if (!postfix.empty()) postfix.push_back(u' ');
      postfix.append(*piece);
    }
    return postfix;
  }
};

/// The filter that the query runs with: a copy of the caller's, or a new one.
HRESULT CopyFilter(IQueryFilter* filter, IQueryFilterPtr& copy) {
  // A missing filter becomes a fresh one, so the callers can set subfields and clauses without
  // testing for null. With a filter given, those changes land on the clone and the caller's object
  // keeps its own.
  if (!filter) {
    copy = MakeQueryFilter();
    return copy ? S_OK : E_OUTOFMEMORY;
  }
  const IClonePtr original(filter);
  if (!original) return E_NOINTERFACE;
  IClonePtr clone;
  RETURN_IF_FAILED(original->Clone(&clone));
  copy = IQueryFilterPtr(clone);
  return copy ? S_OK : E_NOINTERFACE;
}

/// Shapes are not tested again after the database has chosen the rows.
HRESULT ForbidGeometryPostFilter(IQueryFilter* filter) {
  const IQueryFilterPropertiesPtr properties(filter);
  // A filter that takes no properties is left as it is, and that counts as success.
  if (!properties) return S_OK;
  const IPropertySetPtr set = CreateObject<IPropertySet>(kPropertySetClass);
  if (!set) return E_OUTOFMEMORY;
  RETURN_IF_FAILED(set->SetProperty(u"AllowGeometryPostFilter", Variant(int16_t{0})));
  return properties->putref_Properties(set);
}

/// Adds the columns that a where clause names; a clause that doesn't parse adds none.
void AddWhereColumns(const String& whereText, KivCoreUtil::StringMap& referenced) {
  std::unique_ptr<SqlNodeWhere> where;
  // The parse serves only to collect names, so its failure is no error here. The same text still
  // goes through CheckWhereClause before the query runs.
  if (SqlParse().ParseWhereClause(whereText, where) != eSuccess || !where || !where->symbolTable) {
    return;
  }
  std::vector<String> names;
  where->symbolTable->GetQualifiedColumnNames(names);
  for (const String& name : names) referenced.Insert(name, name);
}

HRESULT SetPostfix(IQueryFilter* filter, const String& postfix) {
  const IQueryFilterDefinitionPtr clauses(filter);
  // Without the interface an empty postfix loses nothing, but a non-empty one has to fail, or the
  // query would run ungrouped or unordered.
  if (!clauses) return postfix.empty() ? S_OK : E_NOINTERFACE;
  return clauses->put_PostfixClause(postfix);
}

// Callers must go on with `result` and not with `recordSet`: when the limit is exceeded, the
// answer is a newly made record set and the one passed in is left unfilled.
HRESULT Fill(IRecordSetInit* recordSet, ICursor* cursor, bool exceedsLimit,
             const String& outputName, IRecordSetInitPtr& result) {
  if (exceedsLimit) return MakeSingleValueRecordSet(cursor, outputName, result);
  IFieldsPtr fields;
  RETURN_IF_FAILED(cursor->get_Fields(&fields));
  const IRecordSetFillPtr fill(recordSet);
  if (!fill) return E_NOINTERFACE;
  RETURN_IF_FAILED(fill->FillFromCursor(cursor, fields));
  result = recordSet;
  return S_OK;
}

}  // namespace

HRESULT StatisticsSession::QueryStatistics(ITable* table, const StatisticsRequest& request,
                                           IQueryFilter* filter,
                                           const StatisticsValidator& validator,
                                           IRecordSet** recordSet) {
  // The default AnalyticRequest stands for "no window parts", and it is the empty `parts` that
  // selects the plain statistics path.
  return QueryAnalyticStatistics(table, AnalyticRequest(), request, filter, validator, recordSet);
}

HRESULT StatisticsSession::QueryAnalytic(ITable* table, const AnalyticRequest& analytic,
                                         const StatisticsRequest& request, IQueryFilter* filter,
                                         const StatisticsValidator& validator,
                                         IRecordSet** recordSet) {
  return QueryAnalyticStatistics(table, analytic, request, filter, validator, recordSet);
}

// Builds the SQL pieces first, checks them all, and only then runs them by the way that the
// support level allows: a query definition, or the query class behind the table's hook. Plain and
// analytic requests share this path, and `analyticQuery` tells them apart.
HRESULT StatisticsSession::QueryAnalyticStatistics(ITable* table, const AnalyticRequest& analytic,
                                                   const StatisticsRequest& request,
                                                   IQueryFilter* filter,
                                                   const StatisticsValidator& validator,
                                                   IRecordSet** recordSet) {
  if (!table || !recordSet) return E_INVALIDARG;
  // A table that computes statistics itself is asked before any workspace is looked up, so it
  // needs none. The description is made from the statistics request alone, which is why window
  // parts are refused here.
  if (const ITableStatisticsPtr statistics(table); statistics) {
    if (!analytic.parts.empty()) return E_NOTIMPL;
    const IStatisticsRequestDescriptionPtr described = DescribeStatisticsRequest(request);
    if (!described) return E_OUTOFMEMORY;
    return statistics->QueryStatistics(described, filter, recordSet);
  }
  const IDatasetPtr dataset(table);
  IWorkspacePtr workspace;
  if (dataset) dataset->get_Workspace(&workspace);
  if (!workspace) return E_INVALIDARG;
  if (!checker_) return E_FAIL;

  // A null filter, or one without the spatial interface, counts as an attribute query.
  const StatisticsQueryType type =
      ISpatialFilterPtr(filter) ? StatisticsQuerySpatial : StatisticsQueryAttribute;
  const StatisticsSupportLevel level = GetStatisticsSupport(table, type);
  ITablePtr source, self;
  BString name;
  // `source` is the table that the SQL is built against, while `table` may be a join over it. Both
  // are needed later, since RunQueryDef reads the join from `table`.
  GetTablesAndName(table, level, &source, &self, &name);
  IRecordSetInitPtr result = CreateRecordSet();
  if (!result) return E_OUTOFMEMORY;

  QueryPieces pieces;
  const bool analyticQuery = !analytic.parts.empty();
  const auto buildStatistics = [&] {
    return BuildStatisticsSQL(source, request, validator, pieces.statisticsList, pieces.groupBy,
                              pieces.having, pieces.statisticsOrderBy, pieces.referenced,
                              pieces.countOnly, pieces.exceedsLimit, pieces.outputName);
  };
  if (!analyticQuery) {
    RETURN_IF_FAILED(buildStatistics());
  } else {
    // The caller's own columns come first, so they are returned next to the window expressions.
    if (filter) pieces.analyticList = TextOf(filter, &IQueryFilter::get_SubFields);
    const IDatasetPtr sourceDataset(source);
    IWorkspacePtr sourceWorkspace;
    if (sourceDataset) sourceDataset->get_Workspace(&sourceWorkspace);
    if (!sourceWorkspace) return E_FAIL;
    String unusedName;
    bool unusedCount = false, unusedLimit = false;
    // The name, count and limit results matter only for plain statistics. Keeping them out of
    // `pieces` leaves its flags to BuildStatisticsSQL.
    RETURN_IF_FAILED(BuildAnalyticSelectList(source, analytic, validator, pieces.referenced,
                                             pieces.analyticList, unusedName, unusedCount,
                                             unusedLimit));
    if (!analytic.whereClause.empty()) pieces.analyticWhere = u"where " + analytic.whereClause;
    if (!analytic.orderBy.empty()) {
      const String ordered =
          SanitizeClause(StatisticsClause::kOrderBy, analytic.orderBy, sourceWorkspace, source,
                         validate_, validator, OutputNamesOf(&analytic.parts), &pieces.referenced);
      // The request did have an ordering, so an empty result means that it was not accepted.
      // Failing here keeps the query from silently running unordered.
      if (ordered.empty()) return E_FAIL;
      pieces.analyticOrderBy = u"ORDER BY " + ordered;
    }
    if (analytic.withStatistics) {
      // The builder starts its own table of names, and the window's names are needed as well.
      String unusedOrder;
      KivCoreUtil::StringMap statisticsNames;
      // The statistics' ordering goes to `unusedOrder`, so `pieces.statisticsOrderBy` stays empty
      // and Postfix yields GROUP BY and HAVING alone for the outer query.
      RETURN_IF_FAILED(BuildStatisticsSQL(
          source, request, validator, pieces.statisticsList, pieces.groupBy, pieces.having,
          unusedOrder, statisticsNames, pieces.countOnly, pieces.exceedsLimit, pieces.outputName));
      for (const auto& entry : statisticsNames.Entries()) {
        pieces.referenced.Insert(entry.key, entry.value);
      }
    }
  }

  BString whereText(filter ? TextOf(filter, &IQueryFilter::get_WhereClause) : String());
  IQueryFilterPtr copy;
  RETURN_IF_FAILED(CopyFilter(filter, copy));
  RETURN_IF_FAILED(ForbidGeometryPostFilter(copy));
  // Only the query class path translates names through `referenced`; a query definition gets the
  // where text as it stands.
  if (level == StatisticsSupportQueryClass && !whereText.empty()) {
    AddWhereColumns(String(whereText.View()), pieces.referenced);
  }
  const String postfix = pieces.Postfix();

  // Every text is checked before either branch below runs it. Postfix and ordering go through the
  // where clause check, and pieces that this kind of query doesn't use are simply empty.
  RETURN_IF_FAILED(checker_->CheckSubFields(pieces.analyticList));
  RETURN_IF_FAILED(checker_->CheckSubFields(pieces.statisticsList));
  RETURN_IF_FAILED(checker_->CheckWhereClause(whereText.View()));
  RETURN_IF_FAILED(checker_->CheckWhereClause(postfix));
  RETURN_IF_FAILED(checker_->CheckWhereClause(pieces.analyticOrderBy));
  RETURN_IF_FAILED(checker_->CheckWhereClause(analytic.whereClause));
  const String& subFields = analyticQuery ? pieces.analyticList : pieces.statisticsList;

  IRecordSetInitPtr answer;
  if (level == StatisticsSupportQueryDef) {
    // A count of distinct values, or of a field's values, is no count of the features.
    const bool countsRows = pieces.countOnly && countRows_ && !request.distinctValues;
    // `subFields` and the postfix have to be of the same kind: window list with window ordering,
    // or statistics list with grouping.
    RETURN_IF_FAILED(RunQueryDef(
        workspace, source, table, countsRows, pieces.exceedsLimit, pieces.outputName, subFields,
        whereText, analyticQuery ? pieces.analyticOrderBy : postfix, copy, result, answer));
  } else if (level == StatisticsSupportQueryClass) {
    StatisticsHook hook;
    RETURN_IF_FAILED(GetStatisticsHook(table, level, hook));
    // Tells what the outermost query selects. With window parts alone it is the window list; with
    // statistics over them it is the statistics list, and the window list moves to the inner
    // filter below.
    const bool statisticsOver = !analyticQuery || analytic.withStatistics;
    RETURN_IF_FAILED(
        copy->put_SubFields(statisticsOver ? pieces.statisticsList : pieces.analyticList));
    RETURN_IF_FAILED(SetPostfix(copy, statisticsOver ? postfix : pieces.analyticOrderBy));
    // Comes after the subfields and the postfix are set, so that the filter passed in already
    // holds the clauses whose names are to be mapped.
    RETURN_IF_FAILED(UpdateQueryFilter(copy, hook.nameMap, pieces.referenced));
    // Has to come before the query, which must read the right version. The record set is passed
    // because filling it is what turns the version back.
    AlignQueryVersion(source, IRecordSetFillPtr(result), workspace);

    ICursorPtr cursor;
    if (!analyticQuery) {
      const ITableStatisticsQueryPtr statistics(hook.hookTable);
      if (!statistics) return E_NOINTERFACE;
      RETURN_IF_FAILED(statistics->QueryStatistics(copy, &cursor));
    } else {
      const INestedTableQueryPtr nested(hook.hookTable);
      if (!nested) return E_NOINTERFACE;
      if (!analytic.withStatistics) {
        // A single level: `copy` carries the window list itself, and null says that there is no
        // query around it.
        RETURN_IF_FAILED(nested->QueryNested(copy, nullptr, pieces.analyticWhere, &cursor));
      } else {
        // Two levels: `inner` computes the window columns and `copy`, passed second, computes the
        // statistics over them. Both need their names mapped, hence the second UpdateQueryFilter.
        const IQueryFilterPtr inner = MakeQueryFilter({}, pieces.analyticList);
        if (!inner) return E_OUTOFMEMORY;
        RETURN_IF_FAILED(SetPostfix(inner, pieces.analyticOrderBy));
        RETURN_IF_FAILED(UpdateQueryFilter(inner, hook.nameMap, pieces.referenced));
        RETURN_IF_FAILED(nested->QueryNested(inner, copy, pieces.analyticWhere, &cursor));
      }
    }
    RETURN_IF_FAILED(Fill(result, cursor, pieces.exceedsLimit, pieces.outputName, answer));
  } else {
    return E_NOTIMPL;
  }
  // QueryInterface hands the caller a reference of its own, so the record set outlives `answer`.
  return answer->QueryInterface(IRecordSet::kId, reinterpret_cast<void**>(recordSet));
}

// Runs the pieces as a query definition. `whereText` is taken by value because the join condition
// and the ids of a spatial search are added to it on the way.
HRESULT StatisticsSession::RunQueryDef(IWorkspace* workspace, ITable* source, ITable* table,
                                       bool countsRows, bool exceedsLimit, const String& outputName,
                                       const String& subFields, BString whereText,
                                       const String& postfix, IQueryFilter* filter,
                                       IRecordSetInit* recordSet, IRecordSetInitPtr& answer) {
  const IFeatureWorkspacePtr features(workspace);
  IQueryDefPtr query;
  if (features) features->CreateQueryDef(&query);
  if (!query) return E_UNEXPECTED;

  // The tables as the SQL of their workspace spells their names, a reserved word delimited.
  String tables = SqlTableNameOf(source);
  const IRelQueryTablePtr join(table);
  if (join) {
    ITablePtr destination;
    RETURN_IF_FAILED(join->get_DestinationTable(&destination));
    const String destinationName = SqlTableNameOf(destination);
    const String condition = BuildJoinCondition(join, false);
    // Stays false when the join can't tell its kind, so such a join is run as a left join and
    // keeps the source rows without a match.
    VARIANT_BOOL inner = VARIANT_FALSE;
    if (const IRelQueryTableInfoPtr info(join); info) info->get_IsInnerJoin(&inner);
    if (!inner) {
      // The condition belongs in ON here. In the where clause it would drop the source rows that
      // have no match.
      tables = Format(u"%s LEFT JOIN %s ON %s", tables, destinationName, condition);
    } else {
      tables = Format(u"%s, %s", tables, destinationName);
      // The parentheses keep an OR in the caller's text together: "X = 1 OR X = 2" becomes "(X = 1
      // OR X = 2) AND (A.K = B.K)". Without them the join condition would bind to the second half
      // only.
      whereText = whereText.empty()
                      ? BString(condition)
                      : BString(Format(u"(%s) AND (%s)", whereText.View(), condition));
    }
  }
  RETURN_IF_FAILED(query->put_Tables(tables));
  RETURN_IF_FAILED(query->put_SubFields(subFields));

  const IFeatureClassPtr featureClass(source);
  const ISpatialFilterPtr spatial(filter);
  qeltSpatialRelEnum relation = qeltSpatialRelUndefined;
  if (spatial) spatial->get_SpatialRel(&relation);
  // The feature class can count by itself only when the shape is the sole restriction. A join, a
  // where clause or a postfix could change the number or the rows of the answer, so any of them
  // leads to the full query.
  const bool countsFeatures = countsRows && !join && whereText.empty() && postfix.empty() &&
                              featureClass && relation != qeltSpatialRelUndefined;
  if (countsFeatures) {
    ISpatialFilterPtr copy;
    RETURN_IF_FAILED(CloneSpatialFilter(filter, &copy));
    RETURN_IF_FAILED(copy->put_WhereClause(u""));
    int64_t count = 0;
    RETURN_IF_FAILED(featureClass->FeatureCount(copy, &count));
    RETURN_IF_FAILED(FillSingleValue(recordSet, outputName, count));
    answer = recordSet;
    return S_OK;
  }
  // The database may hold the spatial selection itself; else its ids join the where clause.
  ISelectionSetPtr selection;
  // S_FALSE is no failure: without a spatial relation the selection stays null, the text test
  // below fails, and BuildObjectIdWhereClause then leaves the clause alone.
  RETURN_IF_FAILED(SelectBySpatialFilter(spatial, featureClass, &selection));
  if (const ISelectionTextPtr text(selection); text) {
    BString selectionText;
    RETURN_IF_FAILED(text->get_SelectionText(&selectionText));
    const IQueryDefSelectionPtr selected(query);
    if (!selected) return E_UNEXPECTED;
    // The selection travels beside the where clause, so no list of ids has to be written into the
    // SQL.
    RETURN_IF_FAILED(selected->put_SelectionText(selectionText.View()));
  } else {
    RETURN_IF_FAILED(BuildObjectIdWhereClause(spatial, featureClass, whereText));
  }
  // Set only now, because the inner join and the id list may both have extended the text.
  RETURN_IF_FAILED(query->put_WhereClause(whereText.View()));
  if (const IQueryDef2Ptr clauses(query); clauses) {
    RETURN_IF_FAILED(clauses->put_PostfixClause(postfix));
  } else if (!postfix.empty()) {
    // A query definition that can't carry the postfix must not run without it, as the grouping or
    // the ordering would be lost.
    return E_NOINTERFACE;
  }

  ICursorPtr cursor;
  RETURN_IF_FAILED(query->Evaluate(&cursor));
  return Fill(recordSet, cursor, exceedsLimit, outputName, answer);
}

}  // namespace morvath
