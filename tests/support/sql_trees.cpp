/*
 * Parses a clause or an expression, types its columns by their first letters and runs the semantic
 * check on the result. The types are set between the two steps, so that the check already sees
 * them. The tree is handed back only when both steps succeed.
 */
#include "support/sql_trees.h"

#include <utility>

#include "morvath/sql/parser/sql_parse.h"

namespace morvath {
namespace {

// Each key is a set of letters, not a prefix. The letters are lower case because the initial is
// lowered before the lookup, and none occurs twice, so at most one type fits.
constexpr std::pair<TextView, qeltFieldType> kTypesByInitial[] = {
    {u"ij", qeltFieldTypeInteger}, {u"b", qeltFieldTypeBigInteger},
    {u"o", qeltFieldTypeOID},      {u"f", qeltFieldTypeSingle},
    {u"xy", qeltFieldTypeDouble},  {u"st", qeltFieldTypeString},
    {u"d", qeltFieldTypeDate},     {u"e", qeltFieldTypeDateOnly},
    {u"h", qeltFieldTypeTimeOnly}, {u"z", qeltFieldTypeTimestampOffset},
    {u"g", qeltFieldTypeGeometry}};

// `root` is a reference, so it shows the tree that the parse, itself an argument of the same call,
// has filled in.
template <class Root>
std::unique_ptr<Root> Check(SqlReturnCode code, std::unique_ptr<Root>& root,
                            SqlReturnCode* result) {
  if (code == eSuccess) {
    SetTypesByInitial(root->symbolTable.get());
    code = root->SemanticCheck();
  }
  if (result) *result = code;
  return code == eSuccess ? std::move(root) : nullptr;
}

}  // namespace

void SetTypesByInitial(SqlSymbolTable* table) {
  // A null table is left alone; a column's name must not be empty.
  for (int32_t i = 0; table && i < table->GetColumnCount(); ++i) {
    const char16_t initial = AsciiLower(table->ColumnAt(i)->name.front());
    for (const auto& [initials, type] : kTypesByInitial) {
      if (Contains(initials, initial)) table->SetColumnType(i, type, 10);
    }
  }
}

std::vector<Variant> RowFor(const SqlSymbolTable& table, const NamedValues& values) {
  std::vector<Variant> row(table.GetColumnCount());
  for (const auto& [name, value] : values) {
    // A name without a column is skipped, and of two values for one column the later stays.
    if (const SqlNodeColumn* column = table.LookupColumn(name, {})) row[column->index] = value;
  }
  return row;
}

std::unique_ptr<SqlNodeWhere> CheckedWhere(TextView text, SqlReturnCode* result) {
  std::unique_ptr<SqlNodeWhere> where;
  return Check(SqlParse().ParseWhereClause(text, where), where, result);
}

std::unique_ptr<SqlExpression> CheckedExpression(TextView text, SqlReturnCode* result) {
  std::unique_ptr<SqlExpression> expression;
  return Check(SqlParse().ParseExpression(text, expression), expression, result);
}

}  // namespace morvath
