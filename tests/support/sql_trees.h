#pragma once

// Parse trees for tests, over one fixed set of columns.

#include <memory>
#include <optional>
#include <vector>

#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/sql/return_code.h"
#include "morvath/sql/tree/roots.h"

namespace morvath {

/// A column's first letter tells its type: `i` and `j` integer, `b` big integer, `o` object id,
/// `f` single, `x` and `y` double, `s` and `t` text, `d` date, `e` date only, `h` time only, `z`
/// timestamp with offset, `g` geometry. Any other column stays without a type.
void SetTypesByInitial(SqlSymbolTable* table);

struct NamedValue {
  TextView name;
  Variant value;
};
using NamedValues = std::vector<NamedValue>;

/// The values in the order of the table. A column that is not named is null.
std::vector<Variant> RowFor(const SqlSymbolTable& table, const NamedValues& values);

// Parsed, typed and checked. Null, with the reason in `result`, when any of that fails.
std::unique_ptr<SqlNodeWhere> CheckedWhere(TextView text, SqlReturnCode* result = nullptr);
std::unique_ptr<SqlExpression> CheckedExpression(TextView text, SqlReturnCode* result = nullptr);

/// A node or a statement as SQL with qualified names; nothing when the write fails.
template <class Tree>
std::optional<String> Written(const Tree& tree, SqlFormatHelper* helper = nullptr) {
  String text;
  if (!tree.Write(text, true, helper)) return std::nullopt;
  return text;
}

}  // namespace morvath
