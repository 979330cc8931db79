/*
 * Checks, evaluates and writes the predicates of a condition and the NOT, AND and OR that join
 * them. A comparison first settles the types of its operands, and later picks a set of comparison
 * rules by data type, which one shared template applies to the operator. Results follow
 * three-valued logic, with a null value standing for UNKNOWN, while a false return means that
 * evaluation itself failed. LIKE and SIMILAR TO go through a compiled pattern that is kept between
 * evaluations. Operands have to pass the semantic check before they are evaluated, since
 * evaluation trusts their types and the shape of lists.
 */
#include "morvath/sql/tree/conditions.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

#include "morvath/core/queries/sql_literals.h"
#include "morvath/platform/framework/time/datetime_helper.h"
#include "morvath/sql/dialect/writer.h"
#include "morvath/sql/parser/sql_parse.h"
#include "morvath/sql/text/like_pattern.h"
#include "morvath/sql/text/similar_pattern.h"
#include "morvath/sql/tree/type_rules.h"
#include "morvath/sql/tree/value_list.h"

namespace morvath {
namespace {

/// Null for an operator that makes no comparison.
const char16_t* ComparisonText(SqlOperator op) {
  // Being in this table is also what makes an operator valid for a comparison: the check and the
  // writer refuse one that is not. IN has no space after it because its bracket follows directly.
  static constexpr std::pair<SqlOperator, const char16_t*> kTexts[] = {
      {eOpEqual, u"="},
      {eOpNotEqual, u"<>"},
      {eOpLessOrEqual, u"<="},
      {eOpLess, u"<"},
      {eOpGreaterOrEqual, u">="},
      {eOpGreater, u">"},
      {eOpLike, u" LIKE "},
      {eOpNotLike, u" NOT LIKE "},
      {eOpIn, u" IN"},
      {eOpNotIn, u" NOT IN"},
      {eOpBetween, u" BETWEEN "},
      {eOpNotBetween, u" NOT BETWEEN "},
      {eOpSimilarTo, u" SIMILAR TO "},
      {eOpNotSimilarTo, u" NOT SIMILAR TO "},
      {eOpIsNull, u" IS NULL"},
      {eOpIsNotNull, u" IS NOT NULL"},
  };
  for (const auto& [candidate, text] : kTexts) {
    if (candidate == op) return text;
  }
  return nullptr;
}

bool IsConnective(SqlOperator op) { return op == eOpNot || op == eOpAnd || op == eOpOr; }
bool IsLike(SqlOperator op) { return op == eOpLike || op == eOpNotLike; }
bool IsSimilarTo(SqlOperator op) { return op == eOpSimilarTo || op == eOpNotSimilarTo; }
bool IsIn(SqlOperator op) { return op == eOpIn || op == eOpNotIn; }
bool IsBetween(SqlOperator op) { return op == eOpBetween || op == eOpNotBetween; }
bool IsNullTest(SqlOperator op) { return op == eOpIsNull || op == eOpIsNotNull; }

// Nodes that take over the data type of the other side instead of having to match it.
bool TakesAnyType(const SqlNode& node) {
  return node.nodeType == eNodeNull || node.nodeType == eNodeParameter;
}

// The cast is unchecked, so it may be used only on the right operand of IN or BETWEEN, which is a
// value list.
const SqlNodeValues& AsList(const SqlNode& node) { return static_cast<const SqlNodeValues&>(node); }

// The ways to compare values. Each tells how two are ordered, whether they are equal, and whether
// one is in a list.

struct IntegerRules {
  std::strong_ordering Order(const SqlValue& a, const SqlValue& b) const {
    // Values are held as doubles even for integer types. Both are cut to 64 bits before they are
    // compared, so no tolerance is needed.
    return SqlTruncate<int64_t>(a.number) <=> SqlTruncate<int64_t>(b.number);
  }
  bool Equal(const SqlValue& a, const SqlValue& b) const { return Order(a, b) == 0; }
  bool In(const SqlValue& a, const SqlNodeValues& list) const { return list.HasInteger(a.number); }
};

struct DoubleRules {
  std::partial_ordering Order(const SqlValue& a, const SqlValue& b) const {
    // Near equality is tested first, so that all operators agree: when two values are nearly
    // equal, <= and >= hold and < and > don't, even if one number is slightly smaller.
    return Equal(a, b) ? std::partial_ordering::equivalent : a.number <=> b.number;
  }
  bool Equal(const SqlValue& a, const SqlValue& b) const {
    return SqlNearlyEqual(a.number, b.number, epsilon);
  }
  bool In(const SqlValue& a, const SqlNodeValues& list) const {
    return list.HasNumber(a.number, epsilon);
  }

  double epsilon;
};

struct DateRules {
  std::strong_ordering Order(const SqlValue& a, const SqlValue& b) const {
    // The order goes by milliseconds. The tolerance has a part only in Equal and In.
    return DatetimeHelper::MillisecondsSinceDay111000(a.number) <=>
           DatetimeHelper::MillisecondsSinceDay111000(b.number);
  }
  bool Equal(const SqlValue& a, const SqlValue& b) const {
    return std::abs(a.number - b.number) <= epsilon;
  }
  bool In(const SqlValue& a, const SqlNodeValues& list) const {
    return list.HasDate(a.number, epsilon);
  }

  double epsilon;
};

struct TextRules {
  std::strong_ordering Order(const SqlValue& a, const SqlValue& b) const {
    // Turns the sign of the comparison result into an ordering, which Decide can test like those
    // of the other rules.
    return SqlParse::lstrcmp_pad(a.text, b.text) <=> 0;
  }
  bool Equal(const SqlValue& a, const SqlValue& b) const { return Order(a, b) == 0; }
  bool In(const SqlValue& a, const SqlNodeValues& list) const { return list.HasText(a.text); }
};

/// Sets the value of a comparison whose operands are not null. False for an operator that needs
/// more than these rules.
template <class Rules>
bool Decide(SqlNodeComparison& node, const Rules& rules) {
  const SqlValue& a = node.left->value;
  const SqlValue& b = node.right->value;
  bool truth = false;
  switch (node.op) {
    case eOpEqual:
    case eOpNotEqual:
      // Comparing with the operator test negates the result for the NOT form. For <> on equal
      // values this is true == false, so FALSE. IN and BETWEEN below do the same.
      truth = rules.Equal(a, b) == (node.op == eOpEqual);
      break;
    case eOpLessOrEqual:
      truth = rules.Order(a, b) <= 0;
      break;
    case eOpLess:
      truth = rules.Order(a, b) < 0;
      break;
    case eOpGreaterOrEqual:
      truth = rules.Order(a, b) >= 0;
      break;
    case eOpGreater:
      truth = rules.Order(a, b) > 0;
      break;
    case eOpIn:
    case eOpNotIn:
      truth = rules.In(a, AsList(*node.right)) == (node.op == eOpIn);
      break;
    case eOpBetween:
    case eOpNotBetween: {
      // The list must hold at least two elements. Both ends count as within: 5 BETWEEN 5 AND 9 is
      // TRUE, but 5 BETWEEN 9 AND 5 is FALSE because the bounds are not swapped.
      const SqlNodeList& bounds = AsList(*node.right).elements;
      const bool within =
          rules.Order(a, bounds[0]->value) >= 0 && rules.Order(a, bounds[1]->value) <= 0;
      truth = within == (node.op == eOpBetween);
      break;
    }
    default:
      return false;
  }
  node.value.SetTruth(truth);
  return true;
}

}  // namespace

SqlNodeBoolean::SqlNodeBoolean(SqlOperator op, SqlNodePtr left, SqlNodePtr right)
    : SqlOperatorNode(eNodeBoolean, eDataBoolean, op, std::move(left), std::move(right)) {}

SqlReturnCode SqlNodeBoolean::SemanticCheck(SqlSymbolTable& table, bool having) {
  if (!IsConnective(op)) return eSemanticError;
  if (auto failure = CheckOperands(table, having)) return failure;
  // NOT has no right operand, so a missing one is accepted here.
  const bool fits = left->dataType == eDataBoolean && (!right || right->dataType == eDataBoolean);
  return fits ? eSuccess : eSemanticError;
}

bool SqlNodeBoolean::Evaluate(SqlSymbolTable& table) {
  if (!IsConnective(op) || !left->Evaluate(table)) return false;
  const SqlValue& a = left->value;
  if (op == eOpNot) {
    // NOT of UNKNOWN stays UNKNOWN, which is why the null flag is copied after the truth is set.
    // An extracted comparison evaluates to TRUE, and the second test makes the NOT above it TRUE
    // as well instead of FALSE.
    value.SetTruth(a.IsFalse() || IsExtractedComparison(*left));
    value.isNull = a.isNull;
    return true;
  }

  // TRUE settles an OR and FALSE an AND, whatever the other side is.
  const bool settling = op == eOpOr;
  const auto settles = [settling](const SqlValue& side) {
    return settling ? side.IsTrue() : side.IsFalse();
  };
  // The right side is evaluated only if the left one leaves the result open. When it is skipped,
  // its value may be left over from an earlier row, and the next test does not look at it because
  // the left side already settles.
  if (!settles(a) && !right->Evaluate(table)) return false;
  // The settling test has to come before the null test. NULL AND FALSE is FALSE because the right
  // side settles it, whereas FALSE OR NULL has no TRUE side and becomes NULL.
  if (settles(a) || settles(right->value)) {
    value.SetTruth(settling);
  } else if (a.isNull || right->value.isNull) {
    value.SetNull();
  } else {
    value.SetTruth(!settling);
  }
  return true;
}

bool SqlNodeBoolean::Write(String& out, bool qualify, SqlFormatHelper* helper) const {
  if (!IsConnective(op)) return false;
  SqlWriter writer(out, qualify, helper);
  // The parentheses are written regardless of the operands, so the nesting of the tree survives
  // without any precedence rules, as in (a AND (b OR c)).
  writer.Text(op == eOpNot ? u"NOT(" : u"(").Part(left);
  if (op != eOpNot) writer.Text(op == eOpAnd ? u" AND " : u" OR ").Part(right);
  return writer.Text(u")").Succeeded();
}

// The source text is stored beside the compiled form so that a changed operand can be noticed.
struct SqlNodeComparison::Pattern {
  String text;
  std::variant<SimilarPattern, LikePattern> compiled;
};

SqlNodeComparison::SqlNodeComparison(SqlOperator op, SqlNodePtr left, SqlNodePtr right,
                                     char16_t escape)
    : SqlOperatorNode(eNodeComparison, eDataBoolean, op, std::move(left), std::move(right)),
      escape(escape) {}

// Defined here, where Pattern is complete, because the unique_ptr in the header can't delete a
// type that is only declared.
SqlNodeComparison::~SqlNodeComparison() = default;

SqlReturnCode SqlNodeComparison::SemanticCheck(SqlSymbolTable& table, bool having) {
  if (!ComparisonText(op)) return eSemanticError;
  // CompiledPattern does not compare the text of a string literal again, so a pattern from before
  // this check has to be dropped here.
  pattern_.reset();
  if (auto failure = CheckOperands(table, having)) return failure;
  return DatatypeCheck();
}

SqlReturnCode SqlNodeComparison::DatatypeCheck() {
  // Only the left type matters for a null test. An unknown type is accepted, unlike in the other
  // comparisons.
  if (IsNullTest(op)) {
    const bool hasValue = left->dataType != eDataBoolean && left->dataType != eDataNone;
    return hasValue ? eSuccess : eSemanticError;
  }

  // The left side adopts first, then the right. In a comparison of a parameter with a number the
  // parameter becomes numeric; if neither side brings a type, both stay unknown and the check
  // below fails.
  if (TakesAnyType(*left)) left->dataType = right->dataType;
  const bool mayBeUntyped =
      right->nodeType == eNodeValues || right->nodeType == eNodeScalarSubquery;
  if (TakesAnyType(*right) || (mayBeUntyped && right->dataType == eDataUnknown)) {
    right->dataType = left->dataType;
  }

  if (left->dataType == eDataUnknown || right->dataType == eDataUnknown) return eUnknownDataType;
  if (left->dataType != right->dataType) return eSemanticError;
  if ((IsLike(op) || IsSimilarTo(op)) && left->dataType != eDataString) return eSemanticError;
  // Compiling now makes a malformed pattern fail the check instead of the evaluation. std::get
  // fits because CompiledPattern builds a SimilarPattern for every operator other than the two
  // LIKE ones.
  if (IsSimilarTo(op) && !std::get<SimilarPattern>(CompiledPattern().compiled).IsValid()) {
    return eSemanticError;
  }
  return eSuccess;
}

const SqlNodeComparison::Pattern& SqlNodeComparison::CompiledPattern() {
  const TextView text = right->value.text;
  // A string literal is compiled once and its text taken as fixed. For other operands the text is
  // compared at each use, and the pattern is rebuilt only when it differs.
  if (!pattern_ || (right->nodeType != eNodeString && text.compare(pattern_->text) != 0)) {
    pattern_ = std::make_unique<Pattern>(IsLike(op) ? Pattern{text, LikePattern(text, true, escape)}
                                                    : Pattern{text, SimilarPattern(text)});
  }
  return *pattern_;
}

bool SqlNodeComparison::Evaluate(SqlSymbolTable& table) {
  // The operands are not touched, so their values may be out of date after this.
  if (extracted) {
    value.SetTruth(true);
    return true;
  }
  if (!left->Evaluate(table) || (!right->IsLiteral() && !right->Evaluate(table))) return false;

  const bool leftIsNull = left->value.isNull;
  const bool rightIsNull = right->value.isNull;
  if (IsNullTest(op)) {
    // IS NOT NULL on a value that is present gives false == false, which is TRUE.
    value.SetTruth(leftIsNull == (op == eOpIsNull));
  } else if (IsIn(op) && leftIsNull) {
    // IN is never UNKNOWN: a null is in a list that holds a null.
    value.SetTruth(rightIsNull == (op == eOpIn));
  } else if (!IsIn(op) && (leftIsNull || rightIsNull)) {
    value.SetNull();
  } else {
    // Here the left side is not null. For IN the list may still hold a null, but the outcome is
    // TRUE or FALSE, not UNKNOWN.
    return CompareValues();
  }
  return true;
}

inline bool SqlNodeComparison::CompareValues() {
  // Set first, so that a failure below leaves FALSE and not the result of an earlier row.
  value.SetTruth(false);
  // The types are compared again because evaluating a column takes its data type anew from the
  // symbol table.
  if (left->dataType != right->dataType) return false;

  const auto epsilon = [this] { return std::max(left->Epsilon(), right->Epsilon()); };
  switch (left->dataType) {
    case eDataNumeric:
      // Both sides must be integers for the exact rules. An integer against a double is compared
      // with the larger tolerance of the two.
      return IsSqlIntegerType(left->fieldType) && IsSqlIntegerType(right->fieldType)
                 ? Decide(*this, IntegerRules())
                 : Decide(*this, DoubleRules{epsilon()});
    case eDataDatetime:
      return Decide(*this, DateRules{epsilon()});
    case eDataString:
      if (!IsLike(op) && !IsSimilarTo(op)) return Decide(*this, TextRules());
      value.SetTruth(MatchesPattern() == (op == eOpLike || op == eOpSimilarTo));
      return true;
    default:
      return false;
  }
}

bool SqlNodeComparison::MatchesPattern() {
  // Both kinds of pattern offer Matches, so one visitor serves LIKE and SIMILAR TO.
  return std::visit([this](const auto& pattern) { return pattern.Matches(left->value.text); },
                    CompiledPattern().compiled);
}

bool SqlNodeComparison::Write(String& out, bool qualify, SqlFormatHelper* helper) const {
  SqlWriter writer(out, qualify, helper);
  writer.Part(left);
  const char16_t* text = ComparisonText(op);
  if (!text) return false;
  writer.Text(text);

  if (IsBetween(op)) {
    const SqlNodeList& bounds = AsList(*right).elements;
    writer.Part(bounds[0]).Text(u" AND ").Part(bounds[1]);
  } else if (IsIn(op)) {
    // A list stands in square brackets in openCypher and in parentheses in SQL.
    const bool brackets = DialectOf(helper).IsWritingOpenCypher();
    writer.Text(brackets ? u"[" : u"(").Part(right).Text(brackets ? u"]" : u")");
  } else if (!IsNullTest(op)) {
    writer.Part(right);
  }
  // The escape character is written as a string literal of length one, and left out when it is 0.
  if (IsLike(op) && escape) writer.Text(u" ESCAPE ").Text(StringLiteral({&escape, 1}));
  return writer.Succeeded();
}

}  // namespace morvath
