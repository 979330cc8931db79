/*
 * Describes the functions of the language in one constant table, a row for each with its name, id,
 * result and argument slots. SqlNodeFunction keeps a reference to its row and reads from it what
 * to check and how to evaluate. Rows are found by name or by id, and pointers to them stay valid
 * for the whole run. The kind of a function is not in the table: it follows from where its id lies
 * in the enum, so the order of that enum matters here.
 */
#include "morvath/sql/functions/function_table.h"

#include <algorithm>

namespace morvath {
namespace {

using Result = SqlFunction::Result;
constexpr Result kDouble{eDataNumeric, qeltFieldTypeDouble, 8};
constexpr Result kInteger{eDataNumeric, qeltFieldTypeInteger, 4};
constexpr Result kBigInteger{eDataNumeric, qeltFieldTypeBigInteger, 8};
// Only CURRENT_USER keeps the length of 255, because DeriveTypes gives the other text functions
// the types of an argument. The data type matters for them all: Evaluate goes by it to
// ComputeText.
constexpr Result kString{eDataString, qeltFieldTypeString, 255};
constexpr Result kDateOnly{eDataDatetime, qeltFieldTypeDateOnly, 8};
constexpr Result kTimeOnly{eDataDatetime, qeltFieldTypeTimeOnly, 8};
constexpr Result kTimestamp{eDataDatetime, qeltFieldTypeDate, 8};
// DeriveTypes finds the types for MIN, MAX, CAST, NULLIF and COALESCE. FIRST_VALUE, LAST_VALUE,
// LEAD and LAG have no case there and stay eDataUnknown.
constexpr Result kByArguments{eDataUnknown, qeltFieldTypeUnknown, 0};

using Slot = SqlFunctionSlot;
// Spares the argument the comparison of types, but not its own semantic check.
constexpr Slot kAny{eDataUnknown};
constexpr Slot kNumber{eDataNumeric};
constexpr Slot kText{eDataString};
constexpr Slot kDate{eDataDatetime};
constexpr Slot kGeometry{eDataGeometry};
// CheckSlot passes over such a slot. As the last slot it is the OVER clause; the ordering of a
// percentile stands before the last and so can't be null.
constexpr Slot kClause{eDataNone};

// Works on a copy, so kNumber and the other constants can be used again without a separator.
constexpr Slot After(const char16_t* separator, Slot slot) {
  slot.separator = separator;
  return slot;
}

// Only an OVER slot may be null because of this. For other slots it means that the text may leave
// the argument out, while the node still needs something in its place.
constexpr Slot Optional(Slot slot) {
  slot.required = false;
  return slot;
}

constexpr Slot kNextNumber = After(u",", kNumber);
constexpr Slot kOver = Optional(kClause);

// The count comes from the arguments, so it can't disagree with the slots. More than kMaxSlots of
// them don't compile, and unused places keep their defaults, which loops up to slotCount don't
// reach.
template <class... Slots>
constexpr SqlFunction Row(TextView name, qeltSQLFunctionName id, Result result, Slots... slots) {
  return {name, id, result, sizeof...(slots), {slots...}};
}

// The order of the rows is free, but that of the slots is not: evaluation and DeriveTypes read
// them by index, such as the text of TRIM in slot 2 and the date of EXTRACT in slot 1. A new
// function also needs a case in the evaluation if it is to be computed here.
constexpr SqlFunction kFunctions[] = {
    Row(u"ABS", qeltSQL_ABS, kDouble, kNumber),
    Row(u"ACOS", qeltSQL_ACOS, kDouble, kNumber),
    Row(u"ASIN", qeltSQL_ASIN, kDouble, kNumber),
    Row(u"ATAN", qeltSQL_ATAN, kDouble, kNumber),
    Row(u"CEILING", qeltSQL_CEILING, kDouble, kNumber),
    Row(u"COS", qeltSQL_COS, kDouble, kNumber),
    Row(u"COSH", qeltSQL_COSH, kDouble, kNumber),
    Row(u"FLOOR", qeltSQL_FLOOR, kDouble, kNumber),
    Row(u"LOG", qeltSQL_LOG, kDouble, kNumber),
    Row(u"LOG10", qeltSQL_LOG10, kDouble, kNumber),
    Row(u"MOD", qeltSQL_MOD, kDouble, kNumber, kNextNumber),
    Row(u"POWER", qeltSQL_POWER, kDouble, kNumber, kNextNumber),
    Row(u"ROUND", qeltSQL_ROUND, kDouble, kNumber, kNextNumber),
    Row(u"SIGN", qeltSQL_SIGN, kDouble, kNumber),
    Row(u"SIN", qeltSQL_SIN, kDouble, kNumber),
    Row(u"SINH", qeltSQL_SINH, kDouble, kNumber),
    Row(u"TAN", qeltSQL_TAN, kDouble, kNumber),
    Row(u"TANH", qeltSQL_TANH, kDouble, kNumber),
    Row(u"TRUNCATE", qeltSQL_TRUNCATE, kDouble, kNumber, kNextNumber),
    Row(u"CHAR_LENGTH", qeltSQL_CHAR_LENGTH, kInteger, kText),
    Row(u"CONCAT", qeltSQL_CONCAT, kString, kText, After(u",", kText)),
    Row(u"CURRENT_USER", qeltSQL_CURRENT_USER, kString),
    Row(u"LOWER", qeltSQL_LOWER, kString, kText),
    Row(u"POSITION", qeltSQL_POSITION, kInteger, kText, After(u"IN", kText)),
    Row(u"SUBSTRING", qeltSQL_SUBSTRING, kString, kText, After(u"FROM", kNumber),
        Optional(After(u"FOR", kNumber))),
    Row(u"TRIM", qeltSQL_TRIM, kString, kNumber, Optional(kText), After(u"FROM", kText)),
    Row(u"UPPER", qeltSQL_UPPER, kString, kText),
    Row(u"CURRENT_DATE", qeltSQL_CURRENT_DATE, kDateOnly),
    Row(u"CURRENT_TIME", qeltSQL_CURRENT_TIME, kTimeOnly),
    Row(u"CURRENT_TIMESTAMP", qeltSQL_CURRENT_TIMESTAMP, kTimestamp),
    Row(u"EXTRACT", qeltSQL_EXTRACT, kDouble, kNumber, After(u"FROM", kDate)),
    Row(u"CAST", qeltSQL_CAST, kByArguments, kAny, After(u"AS", kAny)),
    Row(u"COUNT", qeltSQL_COUNT, kInteger, kAny, Optional(kNumber), kOver),
    Row(u"SUM", qeltSQL_SUM, kDouble, kNumber, kOver),
    Row(u"AVG", qeltSQL_AVG, kDouble, kNumber, kOver),
    Row(u"MAX", qeltSQL_MAX, kByArguments, kAny, kOver),
    Row(u"MIN", qeltSQL_MIN, kByArguments, kAny, kOver),
    Row(u"STDDEV", qeltSQL_STDDEV, kDouble, kNumber, kOver),
    Row(u"STDDEV_SAMP", qeltSQL_STDDEV_SAMP, kDouble, kNumber, kOver),
    Row(u"STDDEV_POP", qeltSQL_STDDEV_POP, kDouble, kNumber, kOver),
    Row(u"VAR", qeltSQL_VAR, kDouble, kNumber, kOver),
    Row(u"VAR_SAMP", qeltSQL_VAR_SAMP, kDouble, kNumber, kOver),
    Row(u"VAR_POP", qeltSQL_VAR_POP, kDouble, kNumber, kOver),
    Row(u"PERCENTILE_CONT", qeltSQL_PERCENTILE_CONT, kDouble, kNumber, kClause, kOver),
    Row(u"PERCENTILE_DISC", qeltSQL_PERCENTILE_DISC, kDouble, kNumber, kClause, kOver),
    Row(u"REGR_SLOPE", qeltSQL_REGR_SLOPE, kDouble, kNumber, kNextNumber, kOver),
    Row(u"REGR_INTERCEPT", qeltSQL_REGR_INTERCEPT, kDouble, kNumber, kNextNumber, kOver),
    Row(u"REGR_R2", qeltSQL_REGR_R2, kDouble, kNumber, kNextNumber, kOver),
    Row(u"CUME_DIST", qeltSQL_CUME_DIST, kDouble, kClause),
    Row(u"FIRST_VALUE", qeltSQL_FIRST_VALUE, kByArguments, kAny, kClause),
    Row(u"LAST_VALUE", qeltSQL_LAST_VALUE, kByArguments, kAny, kClause),
    Row(u"LEAD", qeltSQL_LEAD, kByArguments, kAny, Optional(kNextNumber), kClause),
    Row(u"LAG", qeltSQL_LAG, kByArguments, kAny, Optional(kNextNumber), kClause),
    Row(u"PERCENT_RANK", qeltSQL_PERCENT_RANK, kDouble, kClause),
    Row(u"RANK", qeltSQL_RANK, kBigInteger, kClause),
    Row(u"ROW_NUMBER", qeltSQL_ROW_NUMBER, kBigInteger, kClause),
    Row(u"NTILE", qeltSQL_NTILE, kBigInteger, kNumber, kClause),
    Row(u"DENSE_RANK", qeltSQL_DENSE_RANK, kBigInteger, kClause),
    Row(u"NULLIF", qeltSQL_NULLIF, kByArguments, kAny, After(u",", kAny)),
    Row(u"COALESCE", qeltSQL_COALESCE, kByArguments, kAny),
    Row(u"ST_NumPoints", qeltSQL_ST_NUMPOINTS, kInteger, kGeometry),
    Row(u"ST_LENGTH", qeltSQL_ST_LENGTH, kDouble, kGeometry),
    Row(u"ST_AREA", qeltSQL_ST_AREA, kDouble, kGeometry),
};

// Turns the end position of a failed search into null, so that callers never see a pointer past
// the table.
const SqlFunction* NullAtEnd(const SqlFunction* row) {
  return row == std::end(kFunctions) ? nullptr : row;
}

}  // namespace

bool SqlFunction::IsSetFunction() const {
  // Three runs of the enum, with both ends included. An id added inside a run becomes a set
  // function, which SemanticCheck refuses unless its `having` flag is set.
  return (id >= qeltSQL_MIN && id <= qeltSQL_STDDEV) ||
         (id >= qeltSQL_VAR_SAMP && id <= qeltSQL_PERCENTILE_DISC) ||
         (id >= qeltSQL_REGR_SLOPE && id <= qeltSQL_REGR_R2);
}

bool SqlFunction::IsWindowFunction() const {
  return id >= qeltSQL_CUME_DIST && id <= qeltSQL_ROW_NUMBER;
}

bool SqlFunction::IsSpatialFunction() const {
  // The upper end is open: whatever lies from ST_LENGTH up to just before CUME_DIST counts as
  // spatial, and CUME_DIST itself begins the window functions.
  return id >= qeltSQL_ST_LENGTH && id < qeltSQL_CUME_DIST;
}

std::span<const SqlFunction> SqlFunctions() { return kFunctions; }

const SqlFunction* FindSqlFunction(TextView name) {
  return NullAtEnd(std::ranges::find_if(kFunctions, [name](const SqlFunction& row) {
    // Sizes are compared first, so only names of equal length are compared letter by letter, and
    // "log" can't match LOG10.
    return row.name.size() == name.size() && EqualsNoCase(row.name, name);
  }));
}

const SqlFunction* FindSqlFunction(qeltSQLFunctionName id) {
  // Compares the id member of each row in turn, so a lookup costs a walk through the table.
  return NullAtEnd(std::ranges::find(kFunctions, id, &SqlFunction::id));
}

}  // namespace morvath
