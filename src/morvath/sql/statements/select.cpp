/*
 * Prepares, checks and writes a SELECT. BuildSymbolTable must run before SemanticCheck, because
 * the select list, GROUP BY and ORDER BY report eSymbolTableError until their tables are built.
 * Both passes visit the select list, derived tables, WHERE, grouping and ORDER BY in that order,
 * and stop at the first failure they do not forgive. Writing is split into a head and a body so
 * that the TOP form can put its limit between them.
 */
#include "morvath/sql/statements/select.h"

#include <algorithm>

#include "morvath/sql/dialect/writer.h"

namespace morvath {
namespace {

// Runs one pass, given as a member pointer, over the subqueries among the table references. The
// node type is tested first because the cast relies on it; other references are passed over.
SqlReturnCode ForEachDerivedTable(const SqlNodeTables& tables,
                                  SqlReturnCode (SqlNodeTableSubquery::*pass)()) {
  for (const auto& reference : tables.references) {
    if (reference->nodeType != eNodeTableSubquery) continue;
    if (auto failure = (static_cast<SqlNodeTableSubquery&>(*reference).*pass)()) return failure;
  }
  return eSuccess;
}

template <class Clause>
SqlReturnCode BuildIfPresent(const std::unique_ptr<Clause>& clause) {
  return clause ? clause->BuildSymbolTable() : eSuccess;
}

template <class Clause>
SqlReturnCode CheckIfPresent(const std::unique_ptr<Clause>& clause) {
  return clause ? clause->SemanticCheck() : eSuccess;
}

}  // namespace

SqlReturnCode SqlSelectStatement::BuildSymbolTable() {
  if (!selectList || !tables) return eSyntaxError;
  if (auto failure = selectList->BuildSymbolTable()) return failure;
  if (auto failure = ForEachDerivedTable(*tables, &SqlNodeTableSubquery::BuildSymbolTable)) {
    return failure;
  }
  if (auto failure = BuildIfPresent(where)) return failure;
  if (groupBy) {
    if (auto failure = groupBy->BuildSymbolTable()) return failure;
    if (auto failure = BuildIfPresent(having)) return failure;
  }
  return BuildIfPresent(orderBy);
}

SqlReturnCode SqlSelectStatement::SemanticCheck() {
  if (!selectList || !tables) return eSymbolTableError;
  if (auto failure = selectList->SemanticCheck()) return failure;
  if (auto failure = ForEachDerivedTable(*tables, &SqlNodeTableSubquery::SemanticCheck)) {
    return failure;
  }
  if (auto failure = CheckIfPresent(where)) return failure;
  if (auto failure = CheckGrouping()) return failure;
  // A key may be an alias, whose type nobody sets.
  const SqlReturnCode ordering = CheckIfPresent(orderBy);
  return ordering == eUnknownDataType ? eSuccess : ordering;
}

SqlReturnCode SqlSelectStatement::CheckGrouping() {
  if (groupBy) {
    if (auto failure = groupBy->SemanticCheck()) return failure;
    return CheckIfPresent(having);
  }
  // Without GROUP BY, set functions cannot stand beside other items. COUNT(*) with MAX(a) passes,
  // COUNT(*) with a plain column a fails, and a list without set functions is not mixed.
  const bool mixed = selectList->HasSetFunction() &&
                     !std::ranges::all_of(selectList->items, &SqlNodeSelectSublist::IsSetFunction);
  return mixed ? eSemanticError : eSuccess;
}

bool SqlSelectStatement::Write(String& out, bool qualify, SqlFormatHelper* helper) const {
  SqlWriter writer(out, qualify, helper);
  WriteHead(writer);
  return WriteBody(writer);
}

void SqlSelectStatement::WriteHead(SqlWriter& writer) const {
  writer.Text(distinct ? u"SELECT DISTINCT " : u"SELECT ");
}

bool SqlSelectStatement::WriteBody(SqlWriter& writer) const {
  writer.Part(selectList).Text(u" FROM ").Part(tables).Optional(u" WHERE ", where);
  // GROUP BY and ORDER BY get an empty prefix because they write their own keywords with a leading
  // blank.
  writer.Optional(u"", groupBy).Optional(u" HAVING ", having).Optional(u"", orderBy);
  return writer.Succeeded();
}

bool SqlSelectTopStatement::Write(String& out, bool qualify, SqlFormatHelper* helper) const {
  SqlWriter writer(out, qualify, helper);
  WriteHead(writer);
  // The head already ends in a blank and the limit brings its own, so 10 with percent gives SELECT
  // TOP 10 PERCENT before the list.
  writer.Optional(u"TOP ", top, percent ? u" PERCENT " : u" ");
  return WriteBody(writer);
}

}  // namespace morvath
