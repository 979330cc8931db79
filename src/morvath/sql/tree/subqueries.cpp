/*
 * Lets EXISTS and a subquery used as a value stand in an expression tree, though nothing here runs
 * them. The tree is built and checked first, which gives a value subquery the types of its single
 * column. The caller then hands its answer to SetValue, and a scalar subquery keeps it as a
 * literal for Evaluate to read. CheckValueSubquery does the same check for the subquery of a value
 * list.
 */
#include "morvath/sql/tree/subqueries.h"

#include <utility>

#include "morvath/model/values/timestamp_offset.h"
#include "morvath/sql/dialect/writer.h"
#include "morvath/sql/statements/select.h"
#include "morvath/sql/tree/literals.h"
#include "morvath/sql/tree/type_rules.h"

namespace morvath {
namespace {

/// The caller often knows nothing of a subquery's tables, so unknown types pass.
SqlReturnCode CheckSubquery(SqlSelectStatement& subquery) {
  const SqlReturnCode result = subquery.SemanticCheck();
  return result == eUnknownDataType ? eSuccess : result;
}

}  // namespace

// The column count is checked before items[0] is used, and a star is refused because it can stand
// for several columns. CopyTypes follows the check of the subquery, so that it takes the types as
// the check left them.
SqlReturnCode CheckValueSubquery(SqlSelectStatement& subquery, SqlNode& node) {
  const auto& items = subquery.selectList->items;
  if (items.size() != 1 || IsStarColumn(*items[0]->item)) return eSyntaxError;
  if (auto failure = CheckSubquery(subquery)) return failure;
  node.CopyTypes(*items[0]);
  return eSuccess;
}

SqlNodeExists::SqlNodeExists(std::unique_ptr<SqlSelectStatement> subquery)
    : SqlNode(eNodeExists, eDataBoolean), subquery(std::move(subquery)) {}

// Defined here, where SqlSelectStatement is complete, as unique_ptr needs to delete it.
SqlNodeExists::~SqlNodeExists() = default;

SqlReturnCode SqlNodeExists::BuildSymbolTable(SqlSymbolTable&, bool) {
  return subquery ? subquery->BuildSymbolTable() : eSymbolTableError;
}

SqlReturnCode SqlNodeExists::SemanticCheck(SqlSymbolTable&, bool) {
  return subquery ? CheckSubquery(*subquery) : eSymbolTableError;
}

bool SqlNodeExists::Write(String& out, bool qualify, SqlFormatHelper* helper) const {
  return SqlWriter(out, qualify, helper).Text(u"EXISTS(").Part(subquery).Text(u")").Succeeded();
}

bool SqlNodeExists::SetValue(const VARIANT& found) {
  value.SetTruth(found.boolVal != VARIANT_FALSE);
  return true;
}

SqlNodeScalarSubquery::SqlNodeScalarSubquery(std::unique_ptr<SqlSelectStatement> subquery)
    : SqlNode(eNodeScalarSubquery, eDataUnknown), subquery(std::move(subquery)) {}

SqlNodeScalarSubquery::~SqlNodeScalarSubquery() = default;

SqlReturnCode SqlNodeScalarSubquery::BuildSymbolTable(SqlSymbolTable&, bool) {
  return subquery ? subquery->BuildSymbolTable() : eSymbolTableError;
}

SqlReturnCode SqlNodeScalarSubquery::SemanticCheck(SqlSymbolTable&, bool) {
  return subquery ? CheckValueSubquery(*subquery, *this) : eSymbolTableError;
}

bool SqlNodeScalarSubquery::Evaluate(SqlSymbolTable&) {
  // A null result passes whatever the data type; any other needs a numeric, date or text type.
  if (result && (result->value.isNull || IsScalar(dataType))) return TakeValue(*result);
  value.SetNull();
  return false;
}

bool SqlNodeScalarSubquery::Write(String& out, bool qualify, SqlFormatHelper* helper) const {
  return SqlWriter(out, qualify, helper).Text(u"(").Part(subquery).Text(u")").Succeeded();
}

bool SqlNodeScalarSubquery::SetValue(const VARIANT& answer) {
  // Cleared before the earlier result is replaced, so that nothing of it stays in the node.
  value = {};
  const auto timestamp = ObjectOf<ITimestampOffset>(answer);
  result = timestamp ? std::make_unique<SqlNodeDatetime>(timestamp.Get()) : MakeSqlLiteral(answer);
  // A null has no type to offer, so the type from the check stays.
  if (result && !result->value.isNull) dataType = result->dataType;
  return result != nullptr;
}

}  // namespace morvath
