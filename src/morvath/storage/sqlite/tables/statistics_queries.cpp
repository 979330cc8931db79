// Aggregates and window functions that the database computes over a table's rows.

#include "morvath/core/values/getters.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/queries/spatial_filter.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/platform/sqlite/statement.h"
#include "morvath/storage/sqlite/cursors/query_cursor.h"
#include "morvath/storage/sqlite/engine/database.h"
#include "morvath/storage/sqlite/engine/sql_text.h"
#include "morvath/storage/sqlite/tables/sqlite_table.h"

namespace morvath::sqlite {
namespace {

constexpr std::string_view kWhereKeyword = "where ";
/// The column under which a nested query's inner rows carry their row id.
constexpr std::string_view kChosenRowId = "morvath_chosen_row";

/// The condition of a "where ..." text; the keyword may be in any case.
HRESULT ConditionOf(TextView whereText, std::string& condition) {
  RETURN_IF_FAILED(AcceptCondition(whereText, condition));
  const size_t start = condition.find_first_not_of(' ');
  if (start == std::string::npos) {
    condition.clear();
    return S_OK;
  }
  condition.erase(0, start);
  const bool hasKeyword = condition.size() > kWhereKeyword.size() &&
                          std::equal(kWhereKeyword.begin(), kWhereKeyword.end(), condition.begin(),
                                     [](char a, char b) { return a == (b | 0x20) || a == b; });
  if (!hasKeyword) return E_INVALIDARG;
  condition.erase(0, kWhereKeyword.size());
  return S_OK;
}

HRESULT ReplaceAll(std::string& text, std::string_view sought, std::string_view replacement) {
  for (size_t at = text.find(sought); at != std::string::npos;
       at = text.find(sought, at + replacement.size())) {
    text.replace(at, sought.size(), replacement);
  }
  return S_OK;
}

/// The columns of a nested query's inner rows, by name, without the row id that they carry.
HRESULT ColumnsBesideChosenRowId(Database& database, const std::string& innerSelect,
                                 std::string& columns) {
  Statement statement;
  RETURN_IF_FAILED(database.Prepare("SELECT * FROM (" + innerSelect + ")", statement));
  columns.clear();
  for (int column = 0; column < statement.ColumnCount(); ++column) {
    const std::string_view name = statement.ColumnName(column);
    if (name != kChosenRowId) AppendItem(columns, QuoteName(FromUtf8(name)));
  }
  return S_OK;
}

}  // namespace

HRESULT SqliteTable::SelectOf(IQueryFilter* filter, std::string_view columns, std::string& select,
                              std::string_view extra) {
  Request request;
  RETURN_IF_FAILED(Plan(filter, request));
  // A selection that needs bound values reads rows one by one; none is planned without readsRows.
  if (!request.parameters.empty()) return E_UNEXPECTED;
  std::string list = columns.empty() ? SelectList(request) : std::string(columns);
  if (list.empty()) list = "*";
  if (!extra.empty()) AppendItem(list, extra);
  select = request.selection.Select(list, RowSource());
  return S_OK;
}

HRESULT SqliteTable::RowIdsChosenBy(IQueryFilter* filter, std::string& select) {
  select.clear();
  if (!filter) return S_OK;
  const String where = TextOf(filter, &IQueryFilter::get_WhereClause);
  IGeometryPtr shape;
  if (const ISpatialFilterPtr spatial{filter}) RETURN_IF_FAILED(spatial->get_Geometry(&shape));
  if (where.find_first_not_of(u' ') == String::npos && !shape) return S_OK;

  // How the filter orders or pages its rows belongs to the query that it is given to.
  IQueryFilterPtr chooser;
  RETURN_IF_FAILED(CopyChoosingRows(filter, u"", chooser));
  return SelectOf(chooser, "_rowid_", select);
}

HRESULT SqliteTable::QueryStatistics(IQueryFilter* filter, ICursor** cursor) {
  return Search(filter, VARIANT_FALSE, cursor);
}

HRESULT SqliteTable::QueryNested(IQueryFilter* inner, IQueryFilter* outer, TextView whereText,
                                 ICursor** cursor) {
  RETURN_IF_FAILED(ClearOut(cursor));
  RETURN_IF_FAILED(CheckExists());
  if (!inner) return E_POINTER;
  Query query;
  std::string condition;
  RETURN_IF_FAILED(ConditionOf(whereText, condition));
  if (!outer) {
    // The inner ordering orders the result, so it moves out of the nested select.
    const IQueryFilterDefinitionPtr clauses(inner);
    const String postfix =
        clauses ? TextOf(clauses, &IQueryFilterDefinition::get_PostfixClause) : String();
    if (clauses) RETURN_IF_FAILED(clauses->put_PostfixClause(u""));
    std::string innerSelect;
    const HRESULT planned = SelectOf(inner, {}, innerSelect);
    if (clauses) clauses->put_PostfixClause(postfix);
    RETURN_IF_FAILED(planned);
    query.columns = "*";
    query.tables = "(" + innerSelect + ")";
    if (!condition.empty()) query.selection.AddCondition(condition);
    RETURN_IF_FAILED(query.selection.AddPostfixClause(postfix));
    return OpenQueryCursor(*workspace_, query, false, cursor);
  }
  // The outer filter chooses among the rows of the table, by their values and their shapes, so
  // each row of the inner query brings along its row id to be chosen by. The windows of the inner
  // query still see every row.
  std::string chosen;
  if (RowSourceHasRowIds()) RETURN_IF_FAILED(RowIdsChosenBy(outer, chosen));
  std::string innerSelect;
  RETURN_IF_FAILED(SelectOf(inner, {}, innerSelect,
                            chosen.empty() ? "" : "_rowid_ AS " + std::string(kChosenRowId)));
  if (!chosen.empty()) {
    // The row id serves the choosing only: the rows that are chosen show the inner columns alone.
    std::string kept;
    RETURN_IF_FAILED(ColumnsBesideChosenRowId(Db(), innerSelect, kept));
    innerSelect = "SELECT " + kept + " FROM (" + innerSelect + ") WHERE " +
                  std::string(kChosenRowId) + " IN (" + chosen + ")";
  }
  RETURN_IF_FAILED(AcceptClause(TextOf(outer, &IQueryFilter::get_SubFields), query.columns));
  if (query.columns.empty()) query.columns = "*";
  query.tables = "(" + innerSelect + ")";
  if (!condition.empty()) query.selection.AddCondition(condition);
  if (chosen.empty()) {
    RETURN_IF_FAILED(query.selection.AddWhereClause(TextOf(outer, &IQueryFilter::get_WhereClause)));
  }
  if (const IQueryFilterDefinitionPtr clauses{outer}) {
    RETURN_IF_FAILED(query.selection.AddPostfixClause(
        TextOf(clauses, &IQueryFilterDefinition::get_PostfixClause)));
  }
  return OpenQueryCursor(*workspace_, query, false, cursor);
}

HRESULT SqliteTable::QueryStatement(TextView statement, IQueryFilter* filter, ICursor** cursor) {
  RETURN_IF_FAILED(ClearOut(cursor));
  RETURN_IF_FAILED(CheckExists());
  std::string text;
  RETURN_IF_FAILED(AcceptClause(statement, text));
  // The rows that the filter selects are the table, so no further condition is needed.
  std::string rows;
  RETURN_IF_FAILED(SelectOf(filter, "*", rows));
  RETURN_IF_FAILED(ReplaceAll(text, "{table}", rows));
  RETURN_IF_FAILED(ReplaceAll(text, "{where}", ""));
  // A statement that begins with WITH still reads as a table of its own.
  Query query;
  query.columns = "*";
  query.tables = "(" + text + ")";
  return OpenQueryCursor(*workspace_, query, false, cursor);
}

}  // namespace morvath::sqlite
