// The rules for tables and joins.

#include <utility>
#include <vector>

#include "morvath/sql/parser/progress.h"
#include "morvath/sql/statements/select.h"

namespace morvath {
namespace {

// Reads a FROM list into a flat row of references with the joins between them. ParseTables runs
// the loop: a table name or subquery, its alias, the ON condition of the join before it, and then
// the next join operator, whose absence ends the list. Parentheses remembers which brackets are
// open, and turns those that change the join order into marks on the references.
constexpr struct {
  const char16_t* word;
  SqlJoinKind kind;
  // Whether OUTER may stand between this word and JOIN.
  bool outer;
} kJoinPrefixes[] = {
    {u"CROSS", SqlJoinKind::kCross, false},   {u"INNER", SqlJoinKind::kInner, false},
    {u"LEFT", SqlJoinKind::kLeftOuter, true}, {u"RIGHT", SqlJoinKind::kRightOuter, true},
    {u"FULL", SqlJoinKind::kFullOuter, true},
};

/// The open parentheses of a FROM list. The list itself is flat, so those that change the order of
/// its joins are noted on its references.
class Parentheses {
 public:
  explicit Parentheses(SqlNodeTables& tables) : references_(tables.references) {}

  bool AnyOpen() const { return !firstReferences_.empty(); }

  /// Takes a "(" that stands before the next reference.
  void Open(SqlCursor& in) {
    // One call takes at most one "(". ParseTables calls this twice before the first reference and
    // once before each later one, so a later reference opens at most one group and a bool can note
    // it.
    if (in.TakeSymbol(u"(")) firstReferences_.push_back(references_.size());
  }

  /// Takes every ")" that closes one, and adds the groups that this ends to `closedGroups`.
  void Close(SqlCursor& in, int32_t& closedGroups) {
    for (; AnyOpen() && in.TakeSymbol(u")"); firstReferences_.pop_back()) {
      const size_t first = firstReferences_.back();
      // A group that starts at the first reference is joined first anyway, and a single reference
      // has no joins to reorder. In "a, (b JOIN c)" the "(" is noted at 1 and the ")" finds 3
      // references, so b opens a group and c closes it.
      if (first == 0 || first + 1 == references_.size()) continue;
      references_[first]->opensGroup = true;
      ++closedGroups;
    }
  }

 private:
  std::vector<std::unique_ptr<SqlNodeTableReference>>& references_;
  std::vector<size_t> firstReferences_;
};

}  // namespace

SqlReturnCode SqlParse::ParseTables(SqlCursor& in, Owned<SqlNodeTables>& tables) {
  Parentheses parentheses(Emplace<SqlNodeTables>(tables));
  parentheses.Open(in);
  for (;;) {
    parentheses.Open(in);
    auto& reference = tables->references.emplace_back();
    if (auto failure = ParseTableReference(in, parentheses.AnyOpen(), reference)) return failure;
    // The ")" of a subquery stands before its alias, but in "(a AS x)" it comes after, so both
    // places are tried.
    parentheses.Close(in, reference->groupsClosedBeforeCondition);
    if (auto failure = UnlessAbsent(ParseAs(in, reference->correlationName))) return failure;
    parentheses.Close(in, reference->groupsClosedBeforeCondition);

    // The first reference has no join before it. For a later one, the last join is the operator
    // that the previous round appended.
    if (!tables->joins.empty()) {
      if (auto failure = ParseJoinCondition(in, *tables->joins.back())) return failure;
      parentheses.Close(in, reference->groupsClosedAfterCondition);
    }

    const ReturnCode joined = ParseJoinOperator(in, *tables);
    // Without a further operator the list is over, which is an error while a "(" is still open.
    if (joined == eNoMatch) return parentheses.AnyOpen() ? eSyntaxError : eSuccess;
    if (joined != eSuccess) return joined;
  }
}

SqlReturnCode SqlParse::ParseTableReference(SqlCursor& in, bool inParentheses,
                                            Owned<SqlNodeTableReference>& reference) {
  const SqlCursor::Mark start = in.Here();
  if (Owned<SqlNodeTable> table; ParseTable(in, table) == eSuccess) {
    reference = std::move(table);
    return eSuccess;
  }
  if (!inParentheses) return eSyntaxError;

  // ParseTable may have taken tokens before it failed.
  in.MoveTo(start);
  const Level level(*progress_);
  if (level.TooDeep()) return eSemanticError;
  if (auto failure = ParseSelect(in, Emplace<SqlNodeTableSubquery>(reference).subquery)) {
    return failure;
  }
  // The ")" is only looked at here, because Parentheses::Close must take it to match the "(" that
  // it noted.
  return in.Peek().IsSymbol(u")") ? eSuccess : eSyntaxError;
}

SqlReturnCode SqlParse::ParseTable(SqlCursor& in, Owned<SqlNodeTable>& table) {
  constexpr size_t kMaxParts = 3;
  std::vector<SqlNamePart> parts;
  do {
    const SqlToken token = in.Take();
    if (!token.IsIdentifier()) return eSyntaxError;
    parts.push_back({token.Text(), token.Quote()});
  } while (in.TakeSymbol(u".") && parts.size() < kMaxParts);
  Emplace<SqlNodeTable>(table, parts);
  return eSuccess;
}

SqlReturnCode SqlParse::ParseJoinOperator(SqlCursor& in, SqlNodeTables& tables) {
  const auto append = [&](SqlJoinKind kind) {
    tables.joins.push_back(std::make_unique<SqlNodeJoinOperator>(kind));
    return eSuccess;
  };
  if (in.TakeSymbol(u",")) return append(SqlJoinKind::kComma);
  if (in.TakeWord(u"JOIN")) return append(SqlJoinKind::kInner);
  for (const auto& [word, kind, outer] : kJoinPrefixes) {
    if (!in.TakeWord(word)) continue;
    if (outer) in.TakeWord(u"OUTER");
    // The prefix is already taken, so a missing JOIN is an error and not eNoMatch.
    return in.TakeWord(u"JOIN") ? append(kind) : eSyntaxError;
  }
  return eNoMatch;
}

SqlReturnCode SqlParse::ParseJoinCondition(SqlCursor& in, SqlNodeJoinOperator& join) {
  // This relies on the order of SqlJoinKind: kinds below kInner take no ON. For the others ON may
  // be missing, and the condition then stays unset.
  if (join.kind < SqlJoinKind::kInner || !in.TakeWord(u"ON")) return eSuccess;
  return ParseSearchCondition(in, Emplace<SqlNodeWhere>(join.condition).root);
}

}  // namespace morvath
