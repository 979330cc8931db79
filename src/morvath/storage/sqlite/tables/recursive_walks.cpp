#include "morvath/storage/sqlite/tables/recursive_walks.h"

#include <algorithm>
#include "morvath/core/queries/sql_literals.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/values/value_arrays.h"

#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/storage/sqlite/engine/sql_text.h"

namespace morvath::sqlite {
namespace {

constexpr std::string_view kEvenStatus =
    "STATUS IN (0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40, 42, "
    "44, 46, 48, 50, 52, 54, 56, 58, 60, 62)";

/// The column's name as a statement writes it; an unknown field is refused.
HRESULT ColumnName(const TableSchema& schema, TextView field, std::string& quoted) {
  const int32_t index = IndexOfColumn(schema.columns, field);
  if (index < 0) return E_INVALIDARG;
  quoted = QuoteName(schema.columns[index].name);
  return S_OK;
}

/// The start values as a list of literals: each must be a GUID, and is written in the form in
/// which the module stores GUIDs.
HRESULT StartList(IStringArray* values, std::string& list) {
  const int32_t count = CountOf(values);
  if (count == 0) return E_INVALIDARG;
  for (int32_t index = 0; index < count; ++index) {
    BString text;
    RETURN_IF_FAILED(values->get_Element(index, &text));
    const auto id = ParseGuid(text);
    if (!id) return E_INVALIDARG;
    AppendItem(list, ToUtf8(StringLiteral(GuidToText(*id))), ",");
  }
  return S_OK;
}

/// "AND (clause)" for a caller's clause that stays within its place; nothing for an empty one.
HRESULT AndClause(TextView clause, std::string& condition) {
  std::string accepted;
  RETURN_IF_FAILED(AcceptCondition(clause, accepted));
  if (!accepted.empty()) condition += " AND (" + accepted + ")";
  return S_OK;
}

/// The rows of the walk: those whose start field holds a start value, then those whose join field
/// holds the next field of a row found before. UNION keeps each (row, next value) pair once, so a
/// cycle ends the walk.
HRESULT WalkCondition(IRecursiveQueryDef* walk, const TableSchema& schema, std::string& condition) {
  const std::string table = QuoteName(schema.name);
  std::string start, next, join, globalId;
  RETURN_IF_FAILED(
      ColumnName(schema, TextOf(walk, &IRecursiveQueryDef::get_StartFieldName), start));
  RETURN_IF_FAILED(ColumnName(schema, TextOf(walk, &IRecursiveQueryDef::get_NextFieldName), next));
  RETURN_IF_FAILED(ColumnName(schema, TextOf(walk, &IRecursiveQueryDef::get_JoinFieldName), join));
  const auto globalIdColumn =
      std::ranges::find(schema.columns, qeltFieldTypeGlobalID, &Column::type);
  if (globalIdColumn == schema.columns.end()) return E_INVALIDARG;
  globalId = QuoteName(globalIdColumn->name);
  std::string starts;
  RETURN_IF_FAILED(StartList(ObjectOf(walk, &IRecursiveQueryDef::get_StartValues), starts));

  const bool evenOnly = FlagOf(walk, &IRecursiveQueryDef::get_EvenStatusOnly);
  std::string seed = "SELECT " + table + "." + globalId + ", " + table + "." + next + " FROM " +
                     table + " WHERE " + table + "." + start + " IN (" + starts + ")";
  RETURN_IF_FAILED(AndClause(TextOf(walk, &IRecursiveQueryDef::get_StartWhereClause), seed));
  std::string step = "SELECT " + table + "." + globalId + ", " + table + "." + next + " FROM " +
                     table + " JOIN walk ON " + table + "." + join + " = walk.reached WHERE 1";
  RETURN_IF_FAILED(AndClause(TextOf(walk, &IRecursiveQueryDef::get_RecursiveWhereClause), step));
  if (evenOnly) {
    seed += " AND " + table + "." + std::string(kEvenStatus);
    step += " AND " + table + "." + std::string(kEvenStatus);
  }
  condition = globalId + " IN (WITH RECURSIVE walk(row, reached) AS (" + seed + " UNION " + step +
              ") SELECT row FROM walk)";
  return AndClause(TextOf(walk, &IRecursiveQueryDef::get_ResultWhereClause), condition);
}

}  // namespace

HRESULT AddFilterDefinitions(IQueryFilter* filter, const TableSchema& schema,
                             Selection& selection) {
  const IFilterDefsPtr definitions =
      ObjectOf(IQueryFilterDefinitionPtr(filter), &IQueryFilterDefinition::get_FilterDefs);
  const int32_t count = CountOf(definitions);
  for (int32_t index = 0; index < count; ++index) {
    IFilterDefPtr definition;
    RETURN_IF_FAILED(definitions->get_Element(index, &definition));
    const IRecursiveQueryDefPtr walk(definition);
    if (!walk) return kErrorNotSupported;
    std::string condition;
    RETURN_IF_FAILED(WalkCondition(walk, schema, condition));
    selection.AddCondition(condition);
  }
  return S_OK;
}

}  // namespace morvath::sqlite
