#pragma once

// Writing statements. All SQL inside the module is UTF-8.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morvath/platform/com/hresult.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/sqlite/sql_names.h"

namespace morvath::sqlite {

/// The entries of a select list, split at the commas outside parentheses and quotes.
std::vector<std::string_view> SplitList(std::string_view list);

/// Appends `item` to a list, after `separator` unless the list is empty.
void AppendItem(std::string& list, std::string_view item, std::string_view separator = ", ");

/// Takes a piece of a statement from a caller, without its comments at either end. A piece that
/// could reach beyond its place is refused: one with a semicolon, a parameter, or a parenthesis,
/// quotation or comment that it does not close.
HRESULT AcceptClause(TextView clause, std::string& accepted);
/// The same for a condition, which is also refused when it holds a common table expression.
HRESULT AcceptCondition(TextView clause, std::string& accepted);

/// The clauses that choose, group and order the rows of a query.
class Selection {
 public:
  /// Adds a caller's condition. An ORDER BY or GROUP BY at its end becomes the start of the tail.
  /// The timestamps with offset of `instantColumns` are compared as instants.
  HRESULT AddWhereClause(TextView clause, std::span<const std::string> instantColumns = {});
  HRESULT AddPostfixClause(TextView clause);
  HRESULT SetPrefixClause(TextView clause) { return AcceptClause(clause, prefix_); }
  /// Adds a condition of the module's own.
  void AddCondition(std::string_view condition);
  /// A negative count sets no limit.
  void SetPage(int64_t offset, int64_t count);

  std::string Select(std::string_view columns, std::string_view tables) const;

  /// Whether each row of the result is one row of the table: nothing is grouped or made distinct.
  bool KeepsRowsApart() const;
  /// Whether only some of the rows are asked for, by an offset or a count.
  bool IsPaged() const { return !page_.empty(); }
  /// Whether the condition is all there is.
  bool IsOnlyCondition() const { return prefix_.empty() && tail_.empty() && page_.empty(); }
  /// " WHERE ...", or nothing.
  std::string Where() const { return condition_.empty() ? "" : " WHERE " + condition_; }
  /// The where clauses that callers gave, as they gave them.
  const std::vector<String>& GivenClauses() const { return givenClauses_; }

 private:
  std::vector<String> givenClauses_;
  std::string prefix_;
  std::string condition_;
  std::string tail_;
  std::string page_;
};

}  // namespace morvath::sqlite
