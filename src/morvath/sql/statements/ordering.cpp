/*
 * Checks, evaluates and writes sort keys and the ORDER BY and GROUP BY lists. A sort key hands the
 * work to the expression it wraps and then takes over its types or value. The two lists check
 * against their own symbol table, so BuildSymbolTable must have run before SemanticCheck.
 */
#include "morvath/sql/statements/ordering.h"

#include "morvath/sql/dialect/writer.h"

namespace morvath {

SqlReturnCode SqlNodeSortSpecification::BuildSymbolTable(SqlSymbolTable& table, bool having) {
  return key->BuildSymbolTable(table, having);
}

SqlReturnCode SqlNodeSortSpecification::SemanticCheck(SqlSymbolTable& table, bool having) {
  const SqlReturnCode result = key->SemanticCheck(table, having);
  // The types are copied even when the check fails, so the caller gets both them and the failure.
  CopyTypes(*key);
  return result;
}

bool SqlNodeSortSpecification::Evaluate(SqlSymbolTable& table) {
  return key->Evaluate(table) && TakeValue(*key);
}

bool SqlNodeSortSpecification::Write(String& out, bool qualify, SqlFormatHelper* helper) const {
  SqlWriter writer(out, qualify, helper);
  writer.Part(key);
  if (!collation.empty()) writer.Text(u" COLLATE ").Name(collation);
  // The direction is written even when it is the default, so a plain key ends in ASC.
  return writer.Text(ascending ? u" ASC" : u" DESC").Succeeded();
}

bool SqlNodeSortSpecification::GetColumnName(String& out) const {
  return AppendResultName(*key, out);
}

SqlReturnCode SqlNodeOrderBy::SemanticCheck() {
  if (!symbolTable) return eSymbolTableError;
  SqlReturnCode result = eSuccess;
  // A failure does not end the loop, so later keys still get their types.
  for (const auto& key : items) result = key->SemanticCheck(*symbolTable, true);
  return result;
}

bool SqlNodeOrderBy::Write(String& out, bool qualify, SqlFormatHelper* helper) const {
  return SqlWriter(out, qualify, helper).Text(u" ORDER BY ").List(items).Succeeded();
}

SqlReturnCode SqlNodeGroupBy::SemanticCheck() {
  if (!symbolTable) return eSymbolTableError;
  for (const auto& item : items) item->SemanticCheck(*symbolTable, true);
  return eSuccess;
}

bool SqlNodeGroupBy::Write(String& out, bool qualify, SqlFormatHelper* helper) const {
  return SqlWriter(out, qualify, helper).Text(u" GROUP BY ").List(items).Succeeded();
}

}  // namespace morvath
