#pragma once

// The state of one parse, shared by the files that hold the rules of SqlParse.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "morvath/sql/parser/sql_parse.h"
#include "morvath/sql/text/cursor.h"
#include "morvath/sql/tree/node.h"

namespace morvath {

struct SqlParse::Progress {
  /// What came of reading a value expression.
  struct Operand {
    SqlCursor::Mark start;
    SqlCursor::Mark end;
    ReturnCode result;
    SqlNodePtr node;
    int32_t deepest;
  };

  int32_t depth = 0;
  /// The lowest level of what the innermost rule has built so far.
  int32_t deepest = 0;
  /// Once set, every rule fails, so that no other alternative is tried.
  bool tooDeep = false;

  /// A "(" may open a condition or an operand, and is tried as a condition first. The left side of
  /// the predicate that failed then waits here for the second attempt, which keeps parsing linear.
  std::optional<Operand> leftOver;
  /// How often the word CASE was taken for a column.
  int32_t columnsNamedCase = 0;
};

/// Counts one level of nesting for as long as a rule runs.
class SqlParse::Level {
 public:
  explicit Level(Progress& progress) : progress_(progress), deepestOutside_(progress.deepest) {
    progress.deepest = progress.depth++;
    Deepen();
  }
  Level(const Level&) = delete;
  Level& operator=(const Level&) = delete;
  ~Level() {
    --progress_.depth;
    progress_.deepest = std::max(progress_.deepest, deepestOutside_);
  }

  /// Counts a node that is put on top of all that the rule has built.
  void Deepen() { progress_.tooDeep |= ++progress_.deepest > kMaxDepth; }
  bool TooDeep() const { return progress_.tooDeep; }

 private:
  Progress& progress_;
  const int32_t deepestOutside_;
};

/// Reads one or more items, separated by commas, each by `parse(item)`.
template <class Items, class Rule>
SqlReturnCode ParseCommaList(SqlCursor& in, Items& items, Rule parse) {
  do {
    if (auto failure = parse(items.emplace_back())) return failure;
  } while (in.TakeSymbol(u","));
  return eSuccess;
}

/// Puts a new node into `owner`, and gives it to the rule that fills it.
template <class Node, class Owner, class... Arguments>
Node& Emplace(Owner& owner, Arguments&&... arguments) {
  owner = std::make_unique<Node>(std::forward<Arguments>(arguments)...);
  return static_cast<Node&>(*owner);
}

inline SqlReturnCode CloseParenthesis(SqlCursor& in) {
  return in.TakeSymbol(u")") ? eSuccess : eSyntaxError;
}

/// The result of a rule whose construct may be absent.
inline SqlReturnCode UnlessAbsent(SqlReturnCode result) {
  return result == eNoMatch ? eSuccess : result;
}

}  // namespace morvath
