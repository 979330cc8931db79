/*
 * Derives the types of arithmetic and concatenation, computes their values and writes them as SQL.
 * The check first decides which data type the operands give together, then the exact field type
 * and length. Evaluation relies on those types to tell plain numbers from dates, which are also
 * held as numbers, counted in days. A null operand makes the result null.
 */
#include "morvath/sql/tree/expression.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "morvath/platform/framework/time/datetime_helper.h"
#include "morvath/sql/dialect/writer.h"
#include "morvath/sql/tree/type_rules.h"

namespace morvath {
namespace {

bool IsExpressionOperator(SqlOperator op) {
  // Relies on the order of the enumeration: the unary minus and the four arithmetic operators have
  // to lie between eOpNegate and eOpDivide.
  return (op >= eOpNegate && op <= eOpDivide) || op == eOpConcatenate;
}

bool IsOperator(const SqlNode& node, SqlOperator op) {
  return node.nodeType == eNodeExpression && static_cast<const SqlNodeExpression&>(node).op == op;
}

/// The data type of a result; nothing when the operands don't fit. An operand of unknown type fits
/// wherever some type would.
std::optional<DataType> ResultType(SqlOperator op, DataType left, DataType right) {
  const auto fits = [op](DataType type) {
    if (type == eDataUnknown) return true;
    if (op == eOpConcatenate) return type == eDataString;
    return type == eDataNumeric || (type == eDataDatetime && (op == eOpAdd || op == eOpSubtract));
  };
  if (!fits(left) || !fits(right)) return std::nullopt;
  if (left == eDataUnknown || right == eDataUnknown) return eDataUnknown;
  // From here both types are known. Without a date on the right the left type wins, so date +
  // number is a date. With one, number + date is a date and date - date a number, while date +
  // date and number - date have no result.
  if (right != eDataDatetime) return left;
  if (op == eOpAdd && left == eDataNumeric) return eDataDatetime;
  if (op == eOpSubtract && left == eDataDatetime) return eDataNumeric;
  return std::nullopt;
}

/// A result has the first of these types that an operand has, and otherwise is a double.
constexpr std::pair<qeltFieldType, int32_t> kWidestFirst[] = {
    {qeltFieldTypeDouble, 8},  {qeltFieldTypeSingle, 4},       {qeltFieldTypeBigInteger, 8},
    {qeltFieldTypeInteger, 4}, {qeltFieldTypeSmallInteger, 2},
};

void AdoptTypeIfNull(SqlNode& node, const SqlNode& other) {
  // A literal NULL takes the type of the other operand, so that NULL + 1 is checked as a numeric
  // sum.
  if (node.nodeType == eNodeNull) node.SetTypes(other.dataType, other.fieldType);
}

bool NeedsDateCast(const SqlNode& operand) {
  return operand.nodeType == eNodeDatetime ||
         (operand.nodeType == eNodeColumn && operand.fieldType == qeltFieldTypeDate);
}

void WriteOperand(SqlWriter& writer, const SqlNodePtr& operand, bool enclose) {
  // The cast brings its own parentheses, so enclose is not needed in this branch.
  if (NeedsDateCast(*operand) && writer.Dialect().NeedsDateTimeCast()) {
    writer.Text(u"CAST(").Part(operand).Text(u" as DATETIME)");
  } else {
    writer.Text(enclose ? u"(" : u"").Part(operand).Text(enclose ? u")" : u"");
  }
}

void WriteOperator(SqlWriter& writer, SqlOperator op) {
  static constexpr const char16_t* kSymbols[] = {u"+", u"-", u"*", u"/"};
  if (op != eOpConcatenate) {
    // Add, subtract, multiply and divide must be consecutive and in this order: eOpMultiply -
    // eOpAdd is 2, which picks "*".
    writer.Text(kSymbols[op - eOpAdd]);
  } else if (String symbol; writer.Dialect().GetOperator(qeltSQLOperatorConcatenate, symbol)) {
    writer.Text(u" ").Text(symbol);
  } else {
    writer.Fail();
  }
}

}  // namespace

SqlNodeExpression::SqlNodeExpression(SqlOperator op, SqlNodePtr left, SqlNodePtr right)
    : SqlOperatorNode(eNodeExpression, eDataUnknown, op, std::move(left), std::move(right)) {}

SqlReturnCode SqlNodeExpression::SemanticCheck(SqlSymbolTable& table, bool having) {
  if (!IsExpressionOperator(op)) return eSemanticError;
  if (auto failure = CheckOperands(table, having)) return failure;
  if (auto failure = DatatypeCheck()) return failure;
  // The type check lets an unknown operand pass with an unknown result, and it is refused only
  // here.
  return dataType == eDataUnknown ? eUnknownDataType : eSuccess;
}

SqlReturnCode SqlNodeExpression::DatatypeCheck() {
  if (!left || (!right && op != eOpNegate)) return eSymbolTableError;
  if (right) {
    AdoptTypeIfNull(*left, *right);
    AdoptTypeIfNull(*right, *left);
  }
  // A unary minus passes its operand's type twice, so only a numeric or an unknown one fits.
  const auto result = ResultType(op, left->dataType, right ? right->dataType : left->dataType);
  if (!result) return eSemanticError;

  if (op == eOpNegate) {
    CopyTypes(*left);
  } else if (op == eOpConcatenate) {
    SetTypes(*result, qeltFieldTypeString, SqlJoinedLength(left->length, right->length));
  } else {
    return DeriveArithmeticTypes(*result);
  }
  return eSuccess;
}

SqlReturnCode SqlNodeExpression::DeriveArithmeticTypes(DataType result) {
  // The starting point, which stays for the difference of two dates and for numbers of no listed
  // type.
  SetTypes(result, qeltFieldTypeDouble, 8);
  const bool leftIsDate = left->dataType == eDataDatetime;
  const bool rightIsDate = right->dataType == eDataDatetime;
  if (leftIsDate && rightIsDate) {
    // A left side that is only a date or only a time needs a right side of the same field type. A
    // full timestamp on the left may take any of them.
    const bool partial =
        left->fieldType == qeltFieldTypeDateOnly || left->fieldType == qeltFieldTypeTimeOnly;
    return partial && left->fieldType != right->fieldType ? eSemanticError : eSuccess;
  }
  if (leftIsDate || rightIsDate) {
    // A date moved by a number keeps its own field type, whichever side it stands on.
    const qeltFieldType type = (leftIsDate ? left : right)->fieldType;
    SetTypes(result, type, type == qeltFieldTypeTimestampOffset ? 0 : 8);
    return eSuccess;
  }
  // The first type that either operand has decides: integer with small integer gives an integer of
  // 4 bytes, and single with big integer gives a single.
  for (const auto& [type, size] : kWidestFirst) {
    if (left->fieldType != type && right->fieldType != type) continue;
    SetTypes(result, type, size);
    break;
  }
  return eSuccess;
}

bool SqlNodeExpression::Evaluate(SqlSymbolTable& table) {
  if (!left || (!right && op != eOpNegate) || !left->Evaluate(table)) return false;
  const SqlValue& a = left->value;
  // A null on the left already settles the result, so the right side is not evaluated then.
  if (!a.isNull && right && !right->Evaluate(table)) return false;
  if (a.isNull || (right && right->value.isNull)) {
    value.SetNull();
    return true;
  }

  switch (op) {
    case eOpNegate:
      value.SetNumber(-a.number);
      return true;
    case eOpAdd:
      return Add();
    case eOpSubtract:
      return Subtract();
    case eOpMultiply:
      value.SetNumber(a.number * right->value.number);
      return true;
    case eOpDivide:
      // The division is done in doubles even for integer operands: 7 / 2 gives 3.5.
      value.SetNumber(a.number / right->value.number);
      return true;
    case eOpConcatenate:
      // The text is built in a member so that its characters outlive this call. The next
      // evaluation overwrites them.
      concatenation_.assign(a.text).append(right->value.text);
      value.SetText(concatenation_);
      return true;
    default:
      return false;
  }
}

bool SqlNodeExpression::Add() {
  // The date may stand on either side; the other operand is the number of days.
  if (left->dataType == eDataDatetime) return MoveDate(*left, right->value.number);
  if (right->dataType == eDataDatetime) return MoveDate(*right, left->value.number);
  value.SetNumber(left->value.number + right->value.number);
  return true;
}

bool SqlNodeExpression::Subtract() {
  const double subtrahend = right->value.number;
  if (left->dataType == eDataDatetime && right->dataType != eDataDatetime) {
    return MoveDate(*left, -subtrahend);
  }
  // Between dates without a time only whole days count: 45010 - 45000.5 gives 10.
  const bool wholeDays = left->fieldType == qeltFieldTypeDateOnly;
  value.SetNumber(left->value.number - (wholeDays ? std::trunc(subtrahend) : subtrahend));
  return true;
}

bool SqlNodeExpression::MoveDate(const SqlNode& date, double days) {
  using namespace DatetimeHelper;
  const double start = date.value.number;
  switch (date.fieldType) {
    case qeltFieldTypeTimestampOffset:
      // The days are added to the local time and the offset is kept. This is the one branch that
      // can fail.
      return value.SetTimestamp(date.value.LocalDate() + days, date.value.OffsetMinutes());
    // Only the fraction of the days moves a time, which wraps around midnight: 0.25 (06:00) less
    // half a day is 0.25 - 0.5 + 1 = 0.75, or 18:00.
    case qeltFieldTypeTimeOnly:
      // The extra day keeps the sum positive, where its fraction is the time of day.
      value.SetNumber(TimeOfDay(start + (days - std::trunc(days)) + 1, false));
      return true;
    case qeltFieldTypeDateOnly:
      // Both parts are cut to whole days, so adding 1.9 days moves the date by one.
      value.SetNumber(std::trunc(start + std::trunc(days)));
      return true;
    default:
      value.SetNumber(RoundOrTruncate(start + days, RoundOrTruncateType::kKeepMilliseconds));
      return true;
  }
}

double SqlNodeExpression::Epsilon() const {
  // The result is as coarse as its coarser operand.
  return std::max(left->Epsilon(), right ? right->Epsilon() : 0);
}

bool SqlNodeExpression::Write(String& out, bool qualify, SqlFormatHelper* helper) const {
  if (!IsExpressionOperator(op) || !left || (!right && op != eOpNegate)) return false;

  // Concatenation and the unary minus write no parentheses of their own, so they are given some
  // wherever they would otherwise read differently.
  SqlWriter writer(out, qualify, helper);
  const bool leftConcatenates = IsOperator(*left, eOpConcatenate);
  if (op == eOpNegate) {
    const bool enclose = leftConcatenates || IsOperator(*left, eOpNegate);
    // The space before the minus keeps it apart from a preceding one: a - -b would otherwise come
    // out with "--", which starts a comment in SQL.
    return writer.Text(enclose ? u" -(" : u" -").Part(left).Text(enclose ? u")" : u"").Succeeded();
  }

  const bool arithmetic = op != eOpConcatenate;
  // Arithmetic is enclosed even at the top level, so a - (b - c) is written as (a-(b-c)) and keeps
  // its grouping.
  writer.Text(arithmetic ? u"(" : u"");
  WriteOperand(writer, left, leftConcatenates && (op == eOpMultiply || op == eOpDivide));
  WriteOperator(writer, op);
  WriteOperand(writer, right, arithmetic && IsOperator(*right, eOpConcatenate));
  return writer.Text(arithmetic ? u")" : u"").Succeeded();
}

}  // namespace morvath
