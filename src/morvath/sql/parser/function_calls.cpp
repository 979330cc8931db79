// The rules for function calls and their OVER clauses.

#include <span>
#include <utility>

#include "morvath/sql/functions/function.h"
#include "morvath/sql/functions/window.h"
#include "morvath/sql/parser/progress.h"
#include "morvath/sql/statements/definitions.h"
#include "morvath/sql/tree/literals.h"
#include "morvath/sql/tree/value_list.h"

namespace morvath {
namespace {

// Reads a function call by the table entry of its function, whose slots say what separates the
// arguments and which of them may be left out. ParseFunction finds the entry, ParseArguments walks
// its slots, and ParseArgument picks the rule for a function and slot, falling back to a plain
// expression. Options written as words become numeric nodes, so that they fill a slot like other
// arguments. An OVER clause has a slot of its own, which is read after the closing parenthesis.
SqlReturnCode SetNumber(SqlNodePtr& slot, double number) {
  Emplace<SqlNodeNumeric>(slot, number);
  return eSuccess;
}

/// Reads one of `words`, and stores its place in that list.
SqlReturnCode ParseChoice(SqlCursor& in, std::span<const char16_t* const> words, SqlNodePtr& slot) {
  for (size_t i = 0; i < words.size(); ++i) {
    // The second word of a list is stored as 1, so reordering a list changes the numbers in the
    // tree.
    if (in.TakeWord(words[i])) return SetNumber(slot, static_cast<double>(i));
  }
  return eSyntaxError;
}

// A slot with a null separator needs nothing in front of it, and nothing is taken. Otherwise a
// comma does as well as the slot's own word.
bool TakeSeparator(SqlCursor& in, const SqlFunctionSlot& slot) {
  return !slot.separator || in.TakeSymbol(u",") || in.TakeWord(slot.separator);
}

bool ParseBound(SqlCursor& in, SqlNodeWindowFrame::Bound& bound) {
  if (in.TakeWords(u"CURRENT", u"ROW")) {
    bound.type = eBoundCurrentRow;
    return true;
  }
  const bool unbounded = in.TakeWord(u"UNBOUNDED");
  if (!unbounded && !in.TakeInteger(bound.offset)) return false;
  if (in.TakeWord(u"PRECEDING")) {
    bound.type = unbounded ? eBoundUnboundedPreceding : eBoundPreceding;
    return true;
  }
  // The type is set before the word is checked, so a bound is only usable if this returns true.
  bound.type = unbounded ? eBoundUnboundedFollowing : eBoundFollowing;
  return in.TakeWord(u"FOLLOWING");
}

}  // namespace

SqlReturnCode SqlParse::ParseFunction(SqlCursor& in, SqlNodePtr& node) {
  if (in.Peek().kind != SqlTokenKind::kIdentifier) return eSyntaxError;
  const SqlFunction* function = FindSqlFunction(in.Take().spelling);
  if (!function) return eSyntaxError;

  auto& call = Emplace<SqlNodeFunction>(node, *function);
  if (in.TakeSymbol(u"(")) return ParseArguments(in, call);
  // A name without parentheses is a call only if the function has no slots at all.
  return function->slotCount == 0 ? eSuccess : eSyntaxError;
}

SqlReturnCode SqlParse::ParseArguments(SqlCursor& in, SqlNodeFunction& call) {
  const SqlFunction& function = call.function;
  size_t slot = 0;
  // The OVER slot ends this loop early, because its clause stands behind the ")" that closes the
  // arguments.
  for (; slot < function.slotCount && !function.IsOverSlot(slot); ++slot) {
    if (auto failure = ParseArgument(in, call, slot)) return failure;
  }
  if (auto failure = CloseParenthesis(in)) return failure;
  if (slot == function.slotCount) return eSuccess;

  const SqlCursor::Mark start = in.Here();
  const ReturnCode over = ParseOver(in, call.arguments[slot]);
  if (over == eSuccess || function.slots[slot].required) return over;
  // An optional OVER clause that could not be read is undone completely, so that the caller sees
  // the tokens after the ")" as if it had not been tried.
  call.arguments[slot].reset();
  in.MoveTo(start);
  return eSuccess;
}

SqlReturnCode SqlParse::ParseArgument(SqlCursor& in, SqlNodeFunction& call, size_t slot) {
  SqlNodePtr& argument = call.arguments[slot];
  const SqlFunctionSlot& form = call.function.slots[slot];
  if (!TakeSeparator(in, form)) {
    if (form.required) return eSyntaxError;
    // An optional argument that is left out still gets a number, so later code finds a node in its
    // slot.
    return SetNumber(argument,
                     call.FunctionName() == qeltSQL_SUBSTRING ? kSqlRestOfText : kSqlAdjacentRow);
  }

  switch (call.FunctionName()) {
    case qeltSQL_COALESCE: {
      // The rule fills an owner of its own node type, so the list is built in a local and then
      // moved into the general slot. All values share this one slot.
      Owned<SqlNodeValues> list;
      const ReturnCode result = ParseValueList(in, list);
      argument = std::move(list);
      return result;
    }
    case qeltSQL_COUNT:
      // Reading slot 0 fills slot 1 as well, so nothing is left to read there.
      return slot == 0 ? ParseCountArguments(in, call) : eSuccess;
    case qeltSQL_EXTRACT:
      if (slot == 0) return ParseChoice(in, kSqlDateParts, argument);
      break;
    case qeltSQL_TRIM:
      if (slot == 0) return ParseChoice(in, kSqlTrimKinds, argument);
      // Without a character to trim, a space is meant. FROM is only looked at here, and stays in
      // the text for what is read next.
      if (slot == 1 && in.Peek().IsWord(u"FROM")) {
        Emplace<SqlNodeString>(argument, u" ");
        return eSuccess;
      }
      break;
    case qeltSQL_CAST:
      if (slot == 1) {
        Owned<SqlNodeDataType> type;
        const ReturnCode result = ParseDataType(in, type);
        argument = std::move(type);
        return result;
      }
      break;
    case qeltSQL_SUM:
    case qeltSQL_AVG:
    case qeltSQL_MIN:
    case qeltSQL_MAX:
    case qeltSQL_STDDEV:
    case qeltSQL_STDDEV_SAMP:
    case qeltSQL_STDDEV_POP:
    case qeltSQL_VAR:
    case qeltSQL_VAR_SAMP:
    case qeltSQL_VAR_POP:
      // The quantifier is kept on the call and not in a slot. The argument itself is then read as
      // an expression below.
      call.distinct = ParseSetQuantifier(in);
      break;
    default:
      if (slot == 1 && call.function.IsPercentile()) return ParseWithinGroup(in, argument);
  }
  return ParseExpression(in, argument);
}

// Fills both slots of COUNT: the counted expression in 0 and the quantifier in 1. "COUNT(DISTINCT
// x)" gives x and kSqlCountDistinct, while "COUNT(*)" gives kSqlEveryRow and 0. DISTINCT together
// with "*" is refused.
SqlReturnCode SqlParse::ParseCountArguments(SqlCursor& in, SqlNodeFunction& call) {
  const bool distinct = ParseSetQuantifier(in);
  SetNumber(call.arguments[1], distinct ? kSqlCountDistinct : 0);
  if (!in.TakeSymbol(u"*")) return ParseExpression(in, call.arguments[0]);
  return distinct ? eSyntaxError : SetNumber(call.arguments[0], kSqlEveryRow);
}

SqlReturnCode SqlParse::ParseWithinGroup(SqlCursor& in, SqlNodePtr& node) {
  // The first ")" ends the argument before it, as in "(0.5) WITHIN GROUP (ORDER BY x)". The last
  // ")" is left for ParseArguments, which closes the call with it.
  if (!in.TakeSymbol(u")") || !in.TakeWords(u"WITHIN", u"GROUP") || !in.TakeSymbol(u"(")) {
    return eSyntaxError;
  }
  Owned<SqlNodeOrderBy> orderBy;
  if (auto failure = ParseOrderBy(in, orderBy)) return failure;
  // A percentile is taken over one sort key, so a longer list is refused.
  if (orderBy->items.size() != 1) return eSyntaxError;
  node = std::move(orderBy);
  return eSuccess;
}

// The three parts may each be absent, so "OVER ()" is accepted and leaves them unset. Their order
// is fixed: partition, sort order, frame.
SqlReturnCode SqlParse::ParseOver(SqlCursor& in, SqlNodePtr& node) {
  if (!in.TakeWord(u"OVER") || !in.TakeSymbol(u"(")) return eSyntaxError;
  auto& over = Emplace<SqlNodeOver>(node);
  if (in.TakeWord(u"PARTITION")) {
    if (!in.TakeWord(u"BY")) return eSyntaxError;
    if (auto failure = ParseColumns(in, over.partition)) return failure;
  }
  // Once ORDER is seen, any failure becomes eSyntaxError, so an eNoMatch from inside the clause
  // cannot pass for an absent one.
  if (in.Peek().IsWord(u"ORDER") && ParseOrderBy(in, over.orderBy) != eSuccess) return eSyntaxError;
  if (auto failure = UnlessAbsent(ParseWindowFrame(in, over.frame))) return failure;
  return CloseParenthesis(in);
}

SqlReturnCode SqlParse::ParseWindowFrame(SqlCursor& in, Owned<SqlNodeWindowFrame>& frame) {
  const bool rows = in.TakeWord(u"ROWS");
  if (!rows && !in.TakeWord(u"RANGE")) return eNoMatch;

  Emplace<SqlNodeWindowFrame>(frame);
  frame->unit = rows ? SqlNodeWindowFrame::Unit::kRows : SqlNodeWindowFrame::Unit::kRange;
  frame->between = in.TakeWord(u"BETWEEN");
  if (!ParseBound(in, frame->start)) return eSyntaxError;
  // Without BETWEEN there is no end, and the start must be a type up to eBoundCurrentRow. The
  // comparison depends on the order in which the bound types are declared.
  const bool complete = frame->between ? in.TakeWord(u"AND") && ParseBound(in, frame->end)
                                       : frame->start.type <= eBoundCurrentRow;
  return complete ? eSuccess : eSyntaxError;
}

}  // namespace morvath
