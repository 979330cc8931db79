/*
 * Checks, evaluates and names the items of a select list, and tells what kind of function each one
 * is. An item wraps one expression and takes over its types or value after checking or evaluating
 * it. The function tests go through Call, which gives null unless the expression itself is a
 * function, so one nested in a larger expression is not seen. SemanticCheck needs the list's own
 * symbol table, while Evaluate uses the one it is handed.
 */
#include "morvath/sql/statements/select_list.h"

#include <algorithm>

#include "morvath/sql/dialect/writer.h"
#include "morvath/sql/functions/function.h"

namespace morvath {

SqlReturnCode SqlNodeSelectSublist::BuildSymbolTable(SqlSymbolTable& table, bool) {
  // The caller's flag is ignored: a derived column is always built with true.
  return IsDerivedColumn() ? item->BuildSymbolTable(table, true) : eSuccess;
}

SqlReturnCode SqlNodeSelectSublist::SemanticCheck(SqlSymbolTable& table, bool) {
  if (!IsDerivedColumn()) return eSuccess;
  if (auto failure = item->SemanticCheck(table, true)) return failure;
  CopyTypes(*item);
  return eSuccess;
}

bool SqlNodeSelectSublist::Evaluate(SqlSymbolTable& table) {
  if (!item->Evaluate(table)) return false;
  // SemanticCheck copies no types for an item that is not a derived column, so the field type is
  // taken here.
  fieldType = item->fieldType;
  return TakeValue(*item);
}

bool SqlNodeSelectSublist::Write(String& out, bool qualify, SqlFormatHelper* helper) const {
  SqlWriter writer(out, qualify, helper);
  writer.Part(item);
  if (!alias.empty()) writer.Text(u" AS ").Name(alias);
  return writer.Succeeded();
}

bool SqlNodeSelectSublist::GetColumnName(String& out) const {
  // An alias replaces what out holds, while a result name is appended to it. Pass an empty string
  // to get the name alone in both cases.
  if (alias.empty()) return AppendResultName(*item, out);
  out = alias;
  return true;
}

bool SqlNodeSelectSublist::GetColumnType(qeltFieldType& type, int32_t& columnLength) const {
  // Read from the item, since the wrapper may not have copied its types.
  type = item->fieldType;
  columnLength = item->length;
  return true;
}

const SqlNodeFunction* SqlNodeSelectSublist::Call() const {
  return item->nodeType == eNodeFunction ? static_cast<SqlNodeFunction*>(item.get()) : nullptr;
}

bool SqlNodeSelectSublist::IsSetFunction() const { return Call() && Call()->IsSetFunction(); }

bool SqlNodeSelectSublist::IsSpatialFunction() const {
  return Call() && Call()->IsSpatialFunction();
}

bool SqlNodeSelectSublist::IsWindowFunction() const { return Call() && Call()->IsWindowFunction(); }

bool SqlNodeSelectSublist::IsCountStar() const {
  // Any first argument but a column counts as the star, so COUNT(1) qualifies and COUNT(a) does
  // not. The earlier tests ensure that arguments is read only for COUNT, which must have one.
  return Call() && Call()->FunctionName() == qeltSQL_COUNT &&
         Call()->arguments[0]->nodeType != eNodeColumn;
}

bool SqlNodeSelectSublist::IsCountDistinctFunction() const {
  return Call() && Call()->IsCountDistinct();
}

bool SqlNodeSelectSublist::IsPercentileFunction() const {
  return Call() && Call()->function.IsPercentile();
}

SqlReturnCode SqlNodeSelectList::SemanticCheck() {
  return symbolTable ? CheckEach(items, *symbolTable, true) : eSymbolTableError;
}

bool SqlNodeSelectList::Evaluate(SqlSymbolTable& table) {
  // One failing item fails the whole list; an empty list succeeds.
  return std::ranges::all_of(items, [&](const auto& item) { return item->Evaluate(table); });
}

bool SqlNodeSelectList::Write(String& out, bool qualify, SqlFormatHelper* helper) const {
  return SqlWriter(out, qualify, helper).List(items).Succeeded();
}

bool SqlNodeSelectList::HasDerivedColumn() const {
  return std::ranges::any_of(items, &SqlNodeSelectSublist::IsDerivedColumn);
}

bool SqlNodeSelectList::HasSetFunction() const {
  return std::ranges::any_of(items, &SqlNodeSelectSublist::IsSetFunction);
}

}  // namespace morvath
