// The simple where-clause engine takes any text: it parses it or names what is wrong, and a clause
// that it takes can be typed, evaluated and have a comparison pulled out and put back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/sql/simple/sql_query.h"

namespace morvath {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const String text = FromUtf8({reinterpret_cast<const char*>(data), size});
  SqlQuery query(text);
  StringArray columns;
  query.QueryExpressionColumns(columns);
  BaseArray<SqlQuery::DataType> guessed;
  query.QueryColumnTypes(guessed);

  // A column's first letter chooses its type and its value.
  std::vector<qeltFieldType> types;
  std::vector<Variant> row;
  for (const String& column : columns) {
    switch (column.empty() ? u'?' : column[0] | 0x20) {
      case u's':
        types.push_back(qeltFieldTypeString);
        row.emplace_back(u"ab ");
        break;
      case u'd':
        types.push_back(qeltFieldTypeDate);
        row.push_back(Variant::Date(44148.5));
        break;
      case u'n':
        types.push_back(qeltFieldTypeDouble);
        row.emplace_back();
        break;
      default:
        types.push_back(qeltFieldTypeDouble);
        row.emplace_back(3.0);
        break;
    }
  }
  if (!query.SetColumnTypes(types)) std::abort();
  const bool selected = query.EvaluateExpression(row);

  String column;
  bool descending = false;
  query.IsOrdered(column, descending);
  query.ColumnHasNullTest(u"a");
  if (columns.empty()) return 0;
  SqlSubClause* sub = query.ExtractSubClause(columns[0]);
  if (!sub) return 0;
  sub->GetClauseType();
  sub->GetVariantType();
  BaseArray<Variant*> values;
  sub->GetValueList(values);
  for (Variant* value : values) delete value;
  query.EvaluateExpression(row);
  query.ReleaseSubClause(sub);
  // The clock moves on between two readings.
  const bool clock = ContainsNoCase(text, u"CURRENT");
  if (query.EvaluateExpression(row) != selected && !clock) std::abort();
  return 0;
}

}  // namespace morvath
