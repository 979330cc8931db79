/*
 * Decides whether one row satisfies a parsed where clause by walking its node tree recursively
 * from EvaluateExpression. A node's result is written into the node itself (number, text, object
 * and null flag), where its parent reads it, so one query object can work on only one row at a
 * time. Truth is held as 1 or 0 and null as a flag beside it, which gives AND, OR and NOT their
 * third value. Text results are views into the row, the literals or the slots of functionResults_,
 * so these must stay unchanged while nodes are read. Lists made up of literals are sorted at their
 * first evaluation and searched from then on. On failure false travels up through the callers,
 * with Fail recording the code in status_.
 */
#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <new>
#include <optional>

#include "morvath/core/values/timestamps.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/platform/framework/time/datetime_format.h"
#include "morvath/platform/framework/time/datetime_helper.h"
#include "morvath/platform/framework/time/ole_date.h"
#include "morvath/sql/simple/sql_query.h"
#include "morvath/sql/tree/node.h"

// The evaluation of the simple where-clause engine on one row.

namespace morvath {
namespace {

/// Half a millisecond, in days.
constexpr double kDateTolerance = 5.787037037037037e-9;

/// -1, 0 or 1 by code units, where blanks at the end of the longer text make no difference; any
/// other character there decides by its distance from a blank. Stored text and SQL never depend
/// on the process's locale, so no locale takes part.
int32_t ComparePadded(TextView a, TextView b) {
  // The rest of the function relies on a being the longer text, so the operands are swapped and
  // the sign turned round.
  if (a.size() < b.size()) return -ComparePadded(b, a);
  const int32_t head = a.substr(0, b.size()).compare(b);
  if (head != 0) return head < 0 ? -1 : 1;
  // The search starts behind the shared head. "ab  " against "ab" finds nothing and is equal,
  // while "ab" followed by a tab (9, below the blank's 32) sorts before "ab".
  const size_t other = a.find_first_not_of(u' ', b.size());
  if (other == TextView::npos) return 0;
  return a[other] < u' ' ? -1 : 1;
}

// The second test keeps out digits, signs and other characters without case, which the lower-case
// mapping also leaves unchanged.
bool IsLower(char16_t c) { return LowerCase(c) == c && UpperCase(c) != c; }

// Without regard to case, two different characters match only if one is lower case and its upper
// form is exactly the other. Two different lower-case letters that share an upper form do not
// match.
bool SameLetter(char16_t text, char16_t pattern, bool caseSensitive) {
  if (text == pattern) return true;
  if (caseSensitive) return false;
  return (IsLower(text) && UpperCase(text) == pattern) ||
         (IsLower(pattern) && UpperCase(pattern) == text);
}

/// One step of a LIKE pattern.
struct PatternStep {
  // kAnyOne takes exactly one character and kAnyRun any number including none; unit and exact
  // matter only for kLiteral.
  enum Kind { kLiteral, kAnyOne, kAnyRun } kind;
  char16_t unit = 0;
  bool exact = false;  ///< an escaped character, which regards case
};

/// Null for a pattern that ends in its escape character, which nothing matches.
std::optional<std::vector<PatternStep>> CompilePattern(TextView pattern, char16_t escape) {
  std::vector<PatternStep> steps;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char16_t c = pattern[i];
    // An escape of 0 means that there is none. The test comes before those for the wildcards, so
    // "%" or "_" can itself serve as the escape character. With "!" as escape, "a!%b%" becomes the
    // literal a, an exact "%", the literal b and a run.
    if (escape && c == escape) {
      if (i + 1 == pattern.size()) return std::nullopt;
      // The increment consumes the escaped character too, so the loop does not read it again as a
      // wildcard or as another escape.
      steps.push_back({PatternStep::kLiteral, pattern[++i], true});
    } else if (c == u'%') {
      steps.push_back({PatternStep::kAnyRun});
    } else if (c == u'_') {
      steps.push_back({PatternStep::kAnyOne});
    } else {
      steps.push_back({PatternStep::kLiteral, c});
    }
  }
  return steps;
}

// Turns a pointer and a length into a view. A length of -3 means text up to its terminator and -1
// means empty text; any other negative length, or a null pointer with a positive length, has no
// reading and gives nullopt.
std::optional<TextView> Measured(const char16_t* text, int32_t length) {
  if (length == -3) return text ? TextView(text) : TextView();
  if (length == -1) return TextView();
  if (length < 0 || (!text && length > 0)) return std::nullopt;
  return TextView(text, static_cast<size_t>(length));
}

// Drops the fraction, so -2.7 gives -2. On failure result keeps the value it had, and some callers
// rely on that by setting it to 0 first.
bool ToInt32(double value, int32_t& result) {
  const double truncated = std::trunc(value);
  // Written as a negated range test so that NaN, for which both comparisons are false, is refused
  // before the cast.
  if (!(truncated >= INT32_MIN && truncated <= INT32_MAX)) return false;
  result = static_cast<int32_t>(truncated);
  return true;
}

/// The date by which a value is compared: for a timestamp with offset, its instant.
double ComparedDate(const SqlQuery::SqlNode& node) {
  if (!node.isObject) return node.number;
  const ITimestampOffsetPtr timestamp(node.object);
  // The stored number stands as the answer if the object turns out not to be a timestamp with
  // offset.
  double date = node.number;
  if (timestamp) timestamp->get_UtcDateTime(&date);
  return date;
}

bool IsIn(SqlOperator op) { return op == eOpIn || op == eOpNotIn; }

// These kinds have the same value on every row, which is what allows a list of them to be kept
// after its first evaluation.
bool IsLiteralKind(SqlQuery::NodeType kind) {
  return kind == SqlQuery::eStringNode || kind == SqlQuery::eNumberNode ||
         kind == SqlQuery::eDateNode || kind == SqlQuery::eNullNode;
}

TextView WithoutTrailingBlanks(TextView text) {
  // For text of blanks only the search gives npos, and adding 1 wraps to 0, so the result is empty
  // as wanted.
  return text.substr(0, text.find_last_not_of(u' ') + 1);
}

// The counterpart of ComparedDate: the date and time as read on the timestamp's own clock.
// Arithmetic, EXTRACT and CAST use this one, comparisons use the UTC instant.
double LocalDate(const SqlQuery::SqlNode& node) {
  if (!node.isObject) return node.number;
  const ITimestampOffsetPtr timestamp(node.object);
  double date = node.number;
  if (timestamp) timestamp->get_DateTime(&date);
  return date;
}

// The offset in minutes, or 0 for a plain date.
int16_t OffsetOf(const SqlQuery::SqlNode& node) {
  int16_t minutes = 0;
  const ITimestampOffsetPtr timestamp(node.object);
  if (node.isObject && timestamp) timestamp->get_Offset(&minutes);
  return minutes;
}

// Clears the null flag and drops any object left from the row before. A caller that wants an
// object on the node must therefore assign it after this call.
void SetNumber(SqlQuery::SqlNode& node, double value) {
  node.isNull = false;
  node.isObject = false;
  node.object = nullptr;
  node.number = value;
}

void SetNull(SqlQuery::SqlNode& node) {
  // The 0 matters: a condition that ends up null then reads as not met. The flag is set last
  // because SetNumber clears it.
  SetNumber(node, 0);
  node.isNull = true;
}

/// Compares a column's number with a number as written, which is what most where clauses do,
/// straight: the answer and the operands' state are those that the general way gives. False,
/// with nothing done, for a comparison of any other form or a value that is no plain number.
bool CompareColumnToNumber(const std::vector<Variant>& values, SqlQuery::SqlNode& node,
                           SqlQuery::SqlNode& left, SqlQuery::SqlNode& right) {
  // A position outside the row is also left to the general way, which reports it as
  // eMissingValues.
  if (left.kind != SqlQuery::eColumnNode || right.kind != SqlQuery::eNumberNode ||
      left.dataType != SqlQuery::eDataNumeric || right.dataType != SqlQuery::eDataNumeric ||
      left.position < 0 || static_cast<size_t>(left.position) >= values.size()) {
    return false;
  }
  // The kinds of number that the general way reads as numbers; a null or any other goes its way.
  const VARIANT& value = values[left.position];
  if (value.vt != VT_I2 && value.vt != VT_I4 && value.vt != VT_R4 && value.vt != VT_R8) {
    return false;
  }
  if (node.op < eOpEqual || node.op > eOpGreater) return false;  // the six comparisons
  // The literal is read rather than right.number, since the right node has not been evaluated on
  // this path.
  const double a = ToDouble(value).value_or(0), b = right.literal;
  const bool result = SqlQuery::Holds(static_cast<SqlOperator>(node.op), a, b);
  SetNumber(left, a);
  SetNumber(right, b);
  SetNumber(node, result ? 1 : 0);
  return true;
}

}  // namespace

// Matches the whole text against a LIKE pattern, with lengths as Measured takes them. False also
// answers a length that cannot be read and a pattern that CompilePattern refuses.
bool SqlQuery::PatternMatch(const char16_t* text, int32_t textLength, const char16_t* pattern,
                            int32_t patternLength, bool caseSensitive, char16_t escape) {
  const auto subject = Measured(text, textLength);
  const auto written = Measured(pattern, patternLength);
  if (!subject || !written) return false;
  const auto steps = CompilePattern(*written, escape);
  if (!steps) return false;

  // Each "%" is tried at the shortest run first; on a mismatch only the last "%" takes one more
  // character, which finds a match whenever there is one, in time linear for each "%".
  const TextView s = *subject;
  size_t at = 0, step = 0;
  size_t runStep = SIZE_MAX, runAt = 0;
  while (at < s.size()) {
    if (step < steps->size()) {
      const PatternStep& next = (*steps)[step];
      if (next.kind == PatternStep::kAnyRun) {
        // A later "%" replaces the earlier one as the place to come back to; the run starts out
        // empty.
        runStep = step++;
        runAt = at;
        continue;
      }
      const bool matches =
          next.kind == PatternStep::kAnyOne ||
          (next.exact ? s[at] == next.unit : SameLetter(s[at], next.unit, caseSensitive));
      if (matches) {
        ++at;
        ++step;
        continue;
      }
    }
    // Reached on a mismatch and also when the steps are used up while text remains. With no "%" so
    // far, nothing can be shifted.
    if (runStep == SIZE_MAX) return false;
    // For "aab" and "%ab", a matches at 0 but b fails at 1, so the run grows to one character;
    // matching then resumes at 1 and succeeds.
    step = runStep + 1;
    at = ++runAt;
  }
  while (step < steps->size() && (*steps)[step].kind == PatternStep::kAnyRun) ++step;
  // The text is used up here. Runs can match nothing, but any other step left over still needs a
  // character.
  return step == steps->size();
}

// Returns the code so that callers can record it and give up in one statement, as in "return
// Fail(code), false".
SqlQuery::ReturnCode SqlQuery::Fail(ReturnCode code) {
  status_ = code;
  return code;
}

bool SqlQuery::EvaluateExpression(BaseArray<Variant*>& values) {
  std::vector<Variant> row;
  // A null pointer becomes an empty variant, which EvaluateColumn reads as a null value.
  for (Variant* value : values) row.push_back(value ? *value : Variant());
  return EvaluateExpression(row);
}

// True if the row meets the condition. False covers a condition that is false or null as well as
// an evaluation that failed. Values beyond the known columns are accepted.
bool SqlQuery::EvaluateExpression(std::vector<Variant>& values) {
  if (!nodes_) return false;
  if (values.size() < columns_.size()) {
    status_ = eMissingValues;
    return false;
  }
  const SqlNode* root = ToNode(rootIndex_);
  if (!root) return false;
  // A root without a condition below it accepts the row.
  if (root->left == NO_SQLNODE) return true;
  SqlNode* condition = ToNode(root->left);
  if (!EvaluateNode(values, condition)) return false;
  return condition->number != 0;
}

// The parser limits the nesting, so this recursion is bounded; value lists are walked in a loop.
bool SqlQuery::EvaluateNode(std::vector<Variant>& values, SqlNode* node) {
  // Taking null here lets callers pass on the result of ToNode unchecked for a required child.
  if (!node) return Fail(eBadNode), false;
  bool done = false;
  switch (node->kind) {
    case eStringNode:
      node->isNull = false;
      node->isObject = false;
      // For a string literal position selects the stored text, whereas for a column it is the
      // index into the row.
      node->text = ToString(node->position);
      done = true;
      break;
    case eNumberNode:
      SetNumber(*node, node->literal);
      done = true;
      break;
    case eDateNode:
      SetNumber(*node, node->literal);
      // SetNumber has just dropped the object, so the literal's own one is put back at each
      // evaluation, after that call.
      if (node->literalObject) {
        node->object = node->literalObject;
        node->isObject = true;
      }
      done = true;
      break;
    case eNullNode:
      SetNull(*node);
      done = true;
      break;
    case eColumnNode:
      done = EvaluateColumn(values, *node);
      break;
    case eValueListNode: {
      // Literals keep the values of their first evaluation, so a list of them is read once.
      if (const LiteralList* literals = LiteralListOf(*node)) {
        // The elements are not visited again; the head node needs only its null flag, which the
        // comparison looks at.
        SetNumber(*node, 0);
        node->isNull = literals->holdsNull;
        done = true;
        break;
      }
      bool anyNull = false;
      bool literalsOnly = true;
      // The list is a chain: left holds an element and right leads to the next entry, with the
      // node itself as the first entry.
      for (SqlNode* entry = node; entry; entry = ToNode(entry->right)) {
        SqlNode* element = ToNode(entry->left);
        if (!EvaluateNode(values, element)) return false;
        anyNull |= element->isNull;
        literalsOnly &= IsLiteralKind(element->kind);
      }
      SetNumber(*node, 0);
      node->isNull = anyNull;
      // This must follow the loop, because KeepLiteralList reads the values that the loop has just
      // put into the elements.
      if (literalsOnly) KeepLiteralList(*node);
      done = true;
      break;
    }
    case eBooleanNode:
      done = EvaluateBoolean(values, *node);
      break;
    case eComparisonNode:
      done = EvaluateComparison(values, *node);
      break;
    case eExpressionNode:
      done = EvaluateArithmetic(values, *node);
      break;
    case eFunctionNode:
      done = EvaluateFunction(values, *node);
      break;
    default:
      return Fail(eBadNode), false;
  }
  // A node that succeeds sets the status again, so a code from an earlier row does not linger.
  if (done) status_ = eSuccess;
  return done;
}

// Loads a row value into the node. Null is accepted for a column of any type; numbers, dates and
// text of the kinds named below must agree with the type the node was given.
bool SqlQuery::EvaluateColumn(std::vector<Variant>& values, SqlNode& node) {
  if (node.position < 0 || static_cast<size_t>(node.position) >= values.size()) {
    return Fail(eMissingValues), false;
  }
  const Variant& value = values[node.position];
  const auto require = [&](DataType type) {
    if (node.dataType == type) return true;
    Fail(eSemanticError);
    return false;
  };
  node.isObject = false;
  node.object = nullptr;
  switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL:
      SetNull(node);
      return true;
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
      if (!require(eDataNumeric)) return false;
      SetNumber(node, value.AsDouble());
      return true;
    case VT_DATE:
      if (!require(eDataDatetime)) return false;
      SetNumber(node, value.date);
      return true;
    case VT_BSTR:
      if (!require(eDataString)) return false;
      node.isNull = false;
      // This is a view of the row's own string, not a copy, so the value must not change until the
      // evaluation is over.
      node.text = BstrView(value.bstrVal);
      return true;
    case VT_UNKNOWN: {
      if (!require(eDataDatetime)) return false;
      const ITimestampOffsetPtr timestamp(value.punkVal);
      if (!timestamp) return Fail(eSemanticError), false;
      // The number holds the local date, and the object is kept beside it so that comparisons can
      // ask for the UTC instant. SetNumber comes first as it would drop the object.
      SetNumber(node, 0);
      timestamp->get_DateTime(&node.number);
      node.object = IUnknownPtr(value.punkVal);
      node.isObject = true;
      return true;
    }
    default: {
      const auto number = ToDouble(value);
      if (!number) return Fail(eSemanticError), false;
      SetNumber(node, *number);
      return true;
    }
  }
}

// Three-valued logic, where null means unknown. NOT of null stays null; AND and OR give null only
// when neither side settles the answer.
bool SqlQuery::EvaluateBoolean(std::vector<Variant>& values, SqlNode& node) {
  SqlNode* left = ToNode(node.left);
  if (!EvaluateNode(values, left)) return false;
  if (node.op == eOpNot) {
    if (left->isNull) {
      SetNull(node);
    } else {
      SetNumber(node, left->number == 0 ? 1 : 0);
    }
    return true;
  }
  if (node.op != eOpAnd && node.op != eOpOr) return Fail(eBadNode), false;
  // A false left side settles AND and a true one settles OR. The right side is then not evaluated
  // at all, so its node keeps its former state and an error in it does not show.
  const bool decided = !left->isNull && (node.op == eOpAnd ? left->number == 0 : left->number != 0);
  if (decided) {
    SetNumber(node, node.op == eOpAnd ? 0 : 1);
    return true;
  }
  SqlNode* right = ToNode(node.right);
  if (!EvaluateNode(values, right)) return false;
  // The left side did not decide, so it is null or neutral, and a null on the right leaves the
  // answer unknown.
  if (right->isNull) {
    SetNull(node);
  } else if ((right->number == 0) == (node.op == eOpAnd)) {
    SetNumber(node, node.op == eOpAnd ? 0 : 1);
  } else {
    // The right side is neutral here, so the answer is the left one, null included: NULL OR false
    // stays null.
    SetNumber(node, left->number);
    node.isNull = left->isNull;
  }
  return true;
}

// Compares two values or looks for one in a list. The direct path for a column and a number is
// tried first; otherwise both sides are evaluated before nulls, types and values are considered in
// that order.
bool SqlQuery::EvaluateComparison(std::vector<Variant>& values, SqlNode& node) {
  SqlNode* left = ToNode(node.left);
  SqlNode* right = ToNode(node.right);
  if (left && right && CompareColumnToNumber(values, node, *left, *right)) {
    status_ = eSuccess;
    return true;
  }
  if (!EvaluateNode(values, left) || !EvaluateNode(values, right)) return false;
  const bool list = node.op == eOpIn || node.op == eOpNotIn;

  // A right side written as NULL makes this a null test with a definite answer: eOpEqual gives 1
  // for a null left side, any other operator gives 1 for one that has a value.
  if (right->kind == eNullNode && (left->isNull || right->isNull)) {
    const bool isNull = left->isNull;
    SetNumber(node, (node.op == eOpEqual ? isNull : !isNull) ? 1 : 0);
    return true;
  }
  if (left->isNull || right->isNull) {
    // A null inside the list does not make the answer null when the left side has a value. The
    // search below goes on and passes over it, so 3 NOT IN (1, NULL) gives 1.
    if (!list || !left->isNull) {
      if (!list) {
        SetNull(node);
        return true;
      }
    } else {
      bool holdsNull = false;
      if (const LiteralList* literals = LiteralListOf(*right)) {
        holdsNull = literals->holdsNull;
      } else {
        for (SqlNode* entry = right; entry; entry = ToNode(entry->right)) {
          holdsNull |= ToNode(entry->left)->isNull;
        }
      }
      // A null on the left counts as found if the list holds a null: NULL IN (1, NULL) gives 1,
      // NULL IN (1, 2) gives 0, and NULL NOT IN (1, 2) gives 1.
      SetNumber(node, holdsNull == (node.op == eOpIn) ? 1 : 0);
      return true;
    }
  }
  if (left->dataType != right->dataType) {
    SetNumber(node, 0);
    return false;
  }
  bool result = false;
  if (!CompareValues(node, *left, *right, result)) return false;
  // CompareValues answers NOT IN and NOT LIKE as if they were IN and LIKE; the negation happens
  // only here.
  if (node.op == eOpNotIn || node.op == eOpNotLike) result = !result;
  SetNumber(node, result ? 1 : 0);
  return true;
}

// Finds the sorted copy of a list, or null if none has been kept. The key is the node's index in
// nodes_, so the argument must be an element of that array, and kept lists are good only while the
// nodes keep their places.
const SqlQuery::LiteralList* SqlQuery::LiteralListOf(const SqlNode& list) const {
  if (literalLists_.empty() || list.kind != eValueListNode || !nodes_) return nullptr;
  const auto found = literalLists_.find(static_cast<int32_t>(&list - nodes_->data()));
  return found == literalLists_.end() ? nullptr : &found->second;
}

// Stores a sorted copy of an evaluated list for binary search. Nulls are reduced to a flag, and
// dates are stored as UTC instants, the form in which they are compared.
void SqlQuery::KeepLiteralList(const SqlNode& list) {
  try {
    LiteralList literals;
    for (const SqlNode* entry = &list; entry; entry = ToNode(entry->right)) {
      const SqlNode& element = *ToNode(entry->left);
      if (element.isNull) {
        literals.holdsNull = true;
      } else if (element.dataType == eDataString) {
        // Blanks at the end are cut here and from the sought text alike, so an exact search agrees
        // with the equality of ComparePadded.
        literals.texts.push_back(WithoutTrailingBlanks(element.text));
      } else if (element.dataType == eDataDatetime) {
        // NaN is equal to nothing and has no place in a sorted order, so the number branch below
        // leaves it out.
        literals.numbers.push_back(ComparedDate(element));
      } else if (!std::isnan(element.number)) {
        literals.numbers.push_back(element.number);
      }
    }
    std::ranges::sort(literals.numbers);
    std::ranges::sort(literals.texts);
    // The list is entered only once it is complete and sorted, so running out of memory earlier
    // leaves no partial entry behind.
    literalLists_.insert_or_assign(static_cast<int32_t>(&list - nodes_->data()),
                                   std::move(literals));
  } catch (const std::bad_alloc&) {
    // Without the sorted copy the list is walked, as before.
  }
}

// Expects a value that is not null and of the list's type. It does not negate for NOT IN.
bool SqlQuery::IsInLiteralList(const LiteralList& list, const SqlNode& value) const {
  if (value.dataType == eDataString) {
    return std::ranges::binary_search(list.texts, WithoutTrailingBlanks(value.text));
  }
  const bool isDate = value.dataType == eDataDatetime;
  const double number = isDate ? ComparedDate(value) : value.number;
  // A NaN would upset the ordering on which the binary searches rest.
  if (std::isnan(number)) return false;
  if (!isDate) return std::ranges::binary_search(list.numbers, number);
  // A date in the list within the tolerance is the nearest one on one side or the other.
  const auto near = [number](double date) { return std::fabs(number - date) <= kDateTolerance; };
  // For the dates 10.0 and 20.0 and the value 10.000000003, the bound is 20.0, which is too far
  // away, but the one before it differs by 3e-9 and matches.
  const auto above = std::ranges::lower_bound(list.numbers, number);
  return (above != list.numbers.end() && near(*above)) ||
         (above != list.numbers.begin() && near(*std::prev(above)));
}

// Compares by the left side's type; the caller has made sure that both types agree and has dealt
// with nulls outside lists.
bool SqlQuery::CompareValues(SqlNode& node, SqlNode& left, SqlNode& right, bool& result) {
  // Walks the chain for lists without a sorted copy, such as those with a column or a function
  // among their elements. Null elements match nothing.
  const auto anyElement = [&](auto equal) {
    for (SqlNode* entry = &right; entry; entry = ToNode(entry->right)) {
      const SqlNode& element = *ToNode(entry->left);
      if (!element.isNull && equal(element)) return true;
    }
    return false;
  };
  const SqlOperator op = static_cast<SqlOperator>(node.op);
  switch (left.dataType) {
    case eDataNumeric:
      if (op == eOpLike || op == eOpNotLike) return Fail(eBadNode), false;
      if (const LiteralList* literals = LiteralListOf(right); literals && IsIn(op)) {
        result = IsInLiteralList(*literals, left);
      } else if (op == eOpIn || op == eOpNotIn) {
        result = anyElement([&](const SqlNode& e) { return e.number == left.number; });
      } else if (op == eOpEqual) {
        result = left.number == right.number;
      } else if (op == eOpNotEqual) {
        result = left.number != right.number;
      } else {
        result = Holds(op, left.number, right.number);
      }
      return true;
    case eDataDatetime: {
      if (op == eOpLike || op == eOpNotLike) return Fail(eBadNode), false;
      const double a = ComparedDate(left);
      // Equality allows for the rounding of day fractions held in doubles, and IN uses the same
      // tolerance on both of its paths.
      const auto near = [a](double b) { return std::fabs(a - b) <= kDateTolerance; };
      if (const LiteralList* literals = LiteralListOf(right); literals && IsIn(op)) {
        result = IsInLiteralList(*literals, left);
      } else if (op == eOpIn || op == eOpNotIn) {
        result = anyElement([&](const SqlNode& e) { return near(ComparedDate(e)); });
      } else if (op == eOpEqual) {
        result = near(ComparedDate(right));
      } else if (op == eOpNotEqual) {
        result = !near(ComparedDate(right));
      } else {
        // Order is decided on milliseconds, with both sides put through the same conversion,
        // rather than on the raw day fractions.
        result = Holds(op, DatetimeHelper::MillisecondsSinceDay111000(a),
                       DatetimeHelper::MillisecondsSinceDay111000(ComparedDate(right)));
      }
      return true;
    }
    case eDataString:
      if (op == eOpLike || op == eOpNotLike) {
        // LIKE regards case and counts blanks at the end, unlike "=": a text "ab " equals "ab" but
        // is not LIKE "ab".
        result = PatternMatch(left.text.data(), static_cast<int32_t>(left.text.size()),
                              right.text.data(), static_cast<int32_t>(right.text.size()), true,
                              node.escape);
      } else if (const LiteralList* literals = LiteralListOf(right); literals && IsIn(op)) {
        result = IsInLiteralList(*literals, left);
      } else if (op == eOpIn || op == eOpNotIn) {
        result =
            anyElement([&](const SqlNode& e) { return ComparePadded(left.text, e.text) == 0; });
      } else if (op == eOpEqual) {
        result = ComparePadded(left.text, right.text) == 0;
      } else if (op == eOpNotEqual) {
        result = ComparePadded(left.text, right.text) != 0;
      } else {
        // The three-way result stands in for the left operand and 0 for the right, so "a" < "b" is
        // tested as -1 < 0.
        result = Holds(op, ComparePadded(left.text, right.text), 0);
      }
      return true;
    default:
      return Fail(eNoColumnType), false;
  }
}

// Computes on numbers and dates, where a date is a count of days. A null operand gives null, and a
// null on the left leaves the right side unevaluated.
bool SqlQuery::EvaluateArithmetic(std::vector<Variant>& values, SqlNode& node) {
  SqlNode* left = ToNode(node.left);
  if (!EvaluateNode(values, left)) return false;
  if (left->isNull) {
    SetNull(node);
    return true;
  }
  SqlNode* right = ToNode(node.right);
  // Negation has a single operand, so the right side is required and evaluated only for the other
  // operators.
  if (node.op != eOpNegate) {
    if (!right) return Fail(eBadNode), false;
    if (!EvaluateNode(values, right)) return false;
    if (right->isNull) {
      SetNull(node);
      return true;
    }
  }
  if (node.dataType != eDataNumeric && node.dataType != eDataDatetime) {
    return Fail(eNoColumnType), false;
  }
  // Shifts a timestamp on its own clock and keeps its offset, so adding 0.5 moves it twelve hours
  // later. The object is attached after SetNumber, which would clear it.
  const auto moved = [&](const SqlNode& timestamp, double days) {
    const ITimestampOffsetPtr result =
        MakeTimestampOffset(LocalDate(timestamp) + days, OffsetOf(timestamp));
    if (!result) return Fail(eSemanticError), false;
    SetNumber(node, LocalDate(timestamp) + days);
    node.object = IUnknownPtr(result.Get());
    node.isObject = true;
    return true;
  };
  switch (node.op) {
    case eOpNegate:
      SetNumber(node, -left->number);
      return true;
    case eOpAdd:
      if (left->isObject && !right->isObject) return moved(*left, right->number);
      if (right->isObject && !left->isObject) return moved(*right, left->number);
      // Left for plain numbers and dates, as a timestamp with a plain operand has been handled by
      // the two lines above.
      SetNumber(node, ComparedDate(*left) + ComparedDate(*right));
      return true;
    case eOpSubtract:
      if (left->isObject && right->dataType == eDataNumeric) return moved(*left, -right->number);
      // Two instants differ by the days between them.
      SetNumber(node, ComparedDate(*left) - ComparedDate(*right));
      return true;
    case eOpMultiply:
      SetNumber(node, left->number * right->number);
      return true;
    case eOpDivide:
      // The division is in floating point: 7 / 2 gives 3.5, and a zero divisor gives infinity or
      // NaN rather than an error.
      SetNumber(node, left->number / right->number);
      return true;
    default:
      return Fail(eBadNode), false;
  }
}

// Moves a text result into the slot reserved for this node and points the node at it. The string
// thus outlives the function that built it, until the same slot is written again.
bool SqlQuery::SetTextResult(SqlNode& node, String text) {
  if (node.resultSlot < 0 || static_cast<size_t>(node.resultSlot) >= functionResults_.size()) {
    return Fail(eBadNode), false;
  }
  String& slot = functionResults_[node.resultSlot];
  try {
    slot = std::move(text);
  } catch (const std::bad_alloc&) {
    return Fail(eOutOfMemory), false;
  }
  node.isNull = false;
  node.isObject = false;
  node.text = slot;
  return true;
}

bool SqlQuery::EvaluateFunction(std::vector<Variant>& values, SqlNode& node) {
  // In a function node op is an index into FunctionDefs, not an operator.
  const FunctionDef& function = FunctionDefs[node.op];
  // Three is the limit for argumentCount; a definition with more arguments needs a larger array
  // here.
  SqlNode* arguments[3] = {};
  for (int32_t i = 0; i < function.argumentCount; ++i) {
    arguments[i] = ToNode(node.arguments[i]);
    if (!arguments[i]) return Fail(eBadNode), false;
    if (!EvaluateNode(values, arguments[i])) return false;
    // A function of a null is null, and the arguments after it are not needed.
    if (arguments[i]->isNull) {
      SetNull(node);
      return true;
    }
  }
  const auto number = [&](int32_t i) { return arguments[i]->number; };
  const auto result = [&](double value) {
    SetNumber(node, value);
    return true;
  };
  // The size of one unit at the given number of decimals: 2 gives 0.01 and -1 gives 10. If the
  // digits do not fit an int32_t, n stays 0 and the unit is 1.
  const auto power = [&](double digits) {
    int32_t n = 0;
    ToInt32(digits, n);
    return std::pow(10.0, -n);
  };
  switch (function.id) {
    case qeltSQL_ABS:
      return result(std::fabs(number(0)));
    case qeltSQL_ACOS:
      return result(std::acos(number(0)));
    case qeltSQL_ASIN:
      return result(std::asin(number(0)));
    case qeltSQL_ATAN:
      return result(std::atan(number(0)));
    case qeltSQL_CEILING:
      return result(std::ceil(number(0)));
    case qeltSQL_COS:
      return result(std::cos(number(0)));
    case qeltSQL_COSH:
      return result(std::cosh(number(0)));
    case qeltSQL_FLOOR:
      return result(std::floor(number(0)));
    case qeltSQL_LOG:
      return result(std::log(number(0)));
    case qeltSQL_LOG10:
      return result(std::log10(number(0)));
    case qeltSQL_SIN:
      return result(std::sin(number(0)));
    case qeltSQL_SINH:
      return result(std::sinh(number(0)));
    case qeltSQL_TAN:
      return result(std::tan(number(0)));
    case qeltSQL_TANH:
      return result(std::tanh(number(0)));
    case qeltSQL_POWER:
      return result(std::pow(number(0), number(1)));
    case qeltSQL_MOD: {
      int32_t a = 0, b = 0;
      // Both operands lose their fractions first. A zero divisor or a value outside the int32_t
      // range makes the result null instead of an error.
      if (!ToInt32(number(0), a) || !ToInt32(number(1), b) || b == 0) {
        SetNull(node);
        return true;
      }
      // INT32_MIN % -1 overflows in C++, so the divisor -1 is answered directly with its remainder
      // of 0. Otherwise the sign follows the dividend: -7 and 3 give -1.
      return result(b == -1 ? 0 : a % b);
    }
    case qeltSQL_ROUND: {
      const double p = power(number(1));
      const double q = number(0) / p;
      // Halves go away from zero: -2.5 at 0 digits becomes ceil(-3.0), which is -3. With -2 digits
      // the unit is 100, so 1234 becomes 12.34, then 12, then 1200.
      return result((number(0) > 0 ? std::floor(q + 0.5) : std::ceil(q - 0.5)) * p);
    }
    case qeltSQL_TRUNCATE: {
      const double p = power(number(1));
      const double q = number(0) / p;
      // Rounds towards zero: -1.29 at one digit becomes -12.9 units, then -12, which is -1.2.
      return result((number(0) > 0 ? std::floor(q) : std::ceil(q)) * p);
    }
    case qeltSQL_SIGN:
      return result(number(0) < 0 ? -1.0 : number(0) > 0 ? 1.0 : 0.0);
    case qeltSQL_CHAR_LENGTH:
      // Counts UTF-16 code units, blanks at the end included, so a surrogate pair counts as two.
      return result(static_cast<double>(arguments[0]->text.size()));
    case qeltSQL_POSITION: {
      const TextView sought = arguments[0]->text;
      // Positions count from 1 and 0 means not found. Empty text is taken to stand at 1, whatever
      // is searched.
      if (sought.empty()) return result(1);
      const size_t found = arguments[1]->text.find(sought);
      return result(found == TextView::npos ? 0 : static_cast<double>(found + 1));
    }
    case qeltSQL_CURRENT_DATE:
      return result(std::floor(LocalNow()));
    case qeltSQL_CURRENT_TIME: {
      const DATE now = LocalNow();
      return result(now - std::floor(now));
    }
    case qeltSQL_CURRENT_TIMESTAMP:
      // Cuts the time to whole seconds by counting in units of 1/86400 of a day.
      return result(std::floor(LocalNow() * 86400.0) / 86400.0);
    case qeltSQL_EXTRACT:
      return ComputeExtract(node, *arguments[0]);
    case qeltSQL_CAST:
      return ComputeCast(node, *arguments[0]);
    default:
      return ComputeText(node, function, arguments);
  }
}

// Handles the functions whose result is text. The arguments have been evaluated and are not null,
// as EvaluateFunction has answered nulls already.
bool SqlQuery::ComputeText(SqlNode& node, const FunctionDef& function, SqlNode* const* arguments) {
  const auto text = [&](int32_t i) { return arguments[i]->text; };
  switch (function.id) {
    case qeltSQL_CONCAT:
      return SetTextResult(node, String(text(0)) + String(text(1)));
    case qeltSQL_LOWER:
      return SetTextResult(node, ToLower(text(0)));
    case qeltSQL_UPPER:
      return SetTextResult(node, ToUpper(text(0)));
    case qeltSQL_SUBSTRING: {
      int32_t start = 0, length = 0;
      // A number too large for int32_t leaves 0 behind; for the length this means an empty result.
      ToInt32(arguments[1]->number, start);
      ToInt32(arguments[2]->number, length);
      const String whole(text(0));
      // Before the first character the text starts at the first; no length is no text.
      const int64_t first = int64_t{start} - 1;
      if (length <= 0 || first >= whole.GetLength()) return SetTextResult(node, String());
      const int32_t from = static_cast<int32_t>(std::max<int64_t>(first, 0));
      return SetTextResult(node, whole.Mid(from, length));
    }
    case qeltSQL_TRIM: {
      TextView subject = text(1);
      // The characters to trim come first and the subject second. Only the first character counts,
      // and if there is none the subject stays whole.
      const TextView characters = text(0);
      if (!characters.empty()) {
        const char16_t c = characters[0];
        // A part of 1 trims the front only, 2 the end only, and any other value both: trimming x
        // from "xxaxx" with part 1 gives "axx".
        if (node.part != 2) {
          while (!subject.empty() && subject.front() == c) subject.remove_prefix(1);
        }
        if (node.part != 1) {
          while (!subject.empty() && subject.back() == c) subject.remove_suffix(1);
        }
      }
      return SetTextResult(node, String(subject));
    }
    default:
      return Fail(eBadNode), false;
  }
}

bool SqlQuery::ComputeExtract(SqlNode& node, SqlNode& source) {
  // The order matches the values of node.part, and the two time zone fields must stay last for the
  // range test below.
  enum { kYear, kMonth, kDay, kHour, kMinute, kSecond, kTimezoneHour, kTimezoneMinute };
  int16_t offsetHours = 0, offsetMinutes = 0;
  if (node.part >= kTimezoneHour) {
    const ITimestampOffsetPtr timestamp(source.object);
    if (!source.isObject || !timestamp) return false;
    timestamp->GetOffsetParts(&offsetHours, &offsetMinutes);
  }
  SYSTEMTIME fields = {};
  // Fields are read from the local date, so the hour is that of the timestamp's own clock and not
  // of UTC.
  if (!DatetimeFormat::VariantDateToSystemTimeWithMilliseconds(LocalDate(source), &fields)) {
    return Fail(eSemanticError), false;
  }
  double value = 0;
  switch (node.part) {
    case kYear:
      value = fields.wYear;
      break;
    case kMonth:
      value = fields.wMonth;
      break;
    case kDay:
      value = fields.wDay;
      break;
    case kHour:
      value = fields.wHour;
      break;
    case kMinute:
      value = fields.wMinute;
      break;
    case kSecond:
      // Seconds carry their fraction: 12 seconds and 250 milliseconds give 12.25.
      value = fields.wSecond + fields.wMilliseconds / 1000.0;
      break;
    case kTimezoneHour:
      value = offsetHours;
      break;
    case kTimezoneMinute:
      value = offsetMinutes;
      break;
    default:
      return Fail(eBadNode), false;
  }
  SetNumber(node, value);
  return true;
}

// Converts by the source's type first and then by node.part, the target. Null sources do not
// arrive here, since EvaluateFunction has already made the result null.
bool SqlQuery::ComputeCast(SqlNode& node, SqlNode& source) {
  enum { kNumeric, kCharacter, kDate };
  const auto failed = [&] { return Fail(eSemanticError), false; };
  switch (source.dataType) {
    case eDataUnknown:
      node.isNull = source.isNull;
      node.number = source.number;
      node.text = source.text;
      return true;
    case eDataNumeric:
      if (node.part == kNumeric) break;
      if (node.part == kDate) {
        // A number becomes a date without changing its value, so the only thing to check is that
        // it lies in the valid range.
        if (!IsValidDate(source.number)) return failed();
        break;
      }
      {
        // Reached for the character target only, as the other two have left the switch by now.
        Variant text(source.number);
        if (FAILED(text.TryChangeType(VT_BSTR))) return failed();
        return SetTextResult(node, String(BstrView(text.bstrVal)));
      }
    case eDataDatetime: {
      const double date = LocalDate(source);
      if (node.part != kCharacter) {
        // The local day count serves both the numeric and the date target. SetNumber drops the
        // object, so the offset does not survive the cast.
        SetNumber(node, date);
        return true;
      }
      // Dates outside these bounds yield a fixed mark as their text, so the row is still evaluated
      // and no error arises.
      if (date <= -657435.0 || date >= 2958466.0) return SetTextResult(node, u"<?>");
      if (date < -109205.0) {
        BString text;
        if (FAILED(VarBstrFromDate(date, LOCALE_INVARIANT, VAR_DATEVALUEONLY, &text))) {
          return failed();
        }
        return SetTextResult(node, String(text.View()));
      }
      SYSTEMTIME fields = {};
      if (!VariantTimeToSystemTime(date, &fields)) return failed();
      return SetTextResult(node, DatetimeFormat::VariantDateToDateString(date, LOCALE_INVARIANT));
    }
    case eDataString: {
      // The text is copied into this node's own slot instead of sharing the view of its source.
      if (node.part == kCharacter) return SetTextResult(node, String(source.text));
      if (node.part == kNumeric) {
        Variant text(String(source.text));
        if (FAILED(text.TryChangeType(VT_R8))) return failed();
        SetNumber(node, text.dblVal);
        return true;
      }
      DATE date = 0;
      // The invariant locale keeps the reading of dates independent of the user's settings. Text
      // that is no date ends the evaluation with eSemanticError.
      if (FAILED(VarDateFromStr(source.text, LOCALE_INVARIANT, VAR_DATEVALUEONLY, &date))) {
        return failed();
      }
      SetNumber(node, date);
      return true;
    }
  }
  // Only numeric sources with a numeric or date target get here; the double is passed on as it is.
  SetNumber(node, source.number);
  return true;
}

}  // namespace morvath
