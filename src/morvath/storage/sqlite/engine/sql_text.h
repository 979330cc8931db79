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

/// A parameter of a condition that a caller prepares once and runs with many values.
struct ParameterMarker {
  /// What the caller binds it by: its place from 1 as text ("1"), or its name (":globalID").
  std::string name;
  /// The column that the condition compares it with ("GLOBALID = ?"); empty when there is none.
  std::string column;
};

/// Takes a caller's condition whose parameters are marked by place ("?") or by name (":name"),
/// not both. Each marker becomes SQLite's "?N", numbered in the order of `markers` from
/// `firstNumber`; a name that comes again keeps its number. Anything else that could reach beyond
/// the condition is refused as `AcceptCondition` refuses it.
HRESULT AcceptParameterizedCondition(TextView clause, int firstNumber, std::string& accepted,
                                     std::vector<ParameterMarker>& markers);

/// The clauses that choose, group and order the rows of a query.
class Selection {
 public:
  /// Adds a caller's condition. An ORDER BY or GROUP BY at its end becomes the start of the tail.
  /// The timestamps with offset of `instantColumns` are compared as instants.
  HRESULT AddWhereClause(TextView clause, std::span<const std::string> instantColumns = {});
  /// The same for a condition with parameters, as `AcceptParameterizedCondition` takes it.
  HRESULT AddParameterizedWhereClause(TextView clause, int firstNumber,
                                      std::span<const std::string> instantColumns,
                                      std::vector<ParameterMarker>& markers);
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
  /// Whether it chooses every row, in no order of its own: there is no condition or clause at all.
  bool ChoosesEveryRow() const { return condition_.empty() && IsOnlyCondition(); }
  /// " WHERE ...", or nothing.
  std::string Where() const { return condition_.empty() ? "" : " WHERE " + condition_; }
  /// The where clauses that callers gave, as they gave them.
  const std::vector<String>& GivenClauses() const { return givenClauses_; }

 private:
  void AddAcceptedWhereClause(TextView clause, const std::string& text,
                              std::span<const std::string> instantColumns);

  std::vector<String> givenClauses_;
  std::string prefix_;
  std::string condition_;
  std::string tail_;
  std::string page_;
};

}  // namespace morvath::sqlite
