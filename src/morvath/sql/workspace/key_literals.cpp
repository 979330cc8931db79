/*
 * Writes a key as an SQL literal for one field type, or returns false to refuse it. The
 * constructor formats two sample dates to learn the shapes of the workspace's date literals;
 * FromText compares date keys with those shapes, while FromValue has its dates formatted directly.
 * Numbers are parsed or converted and then written anew, so the caller's own spelling of a number
 * never reaches the SQL.
 */
#include "morvath/sql/workspace/key_literals.h"

#include <cmath>
#include <optional>

#include "morvath/core/queries/sql_literals.h"
#include "morvath/platform/framework/text/number_text.h"

namespace morvath {
namespace {

bool IsIntegerKeyType(qeltFieldType type) {
  return type == qeltFieldTypeSmallInteger || type == qeltFieldTypeInteger ||
         type == qeltFieldTypeOID || type == qeltFieldTypeBigInteger;
}

bool IsRealKeyType(qeltFieldType type) {
  return type == qeltFieldTypeSingle || type == qeltFieldTypeDouble;
}

/// The literal of a number read in the invariant locale; false for anything else.
bool NumberLiteral(TextView key, String& literal) {
  const TextView text = Trim(key);
  // Whole numbers are tried first because a double would round large ones: 9007199254740993 would
  // turn into 9007199254740992 and name another row.
  if (const auto integer = ParseInt64(text)) {
    literal = NumberToText(*integer);
    return true;
  }
  const auto real = ParseDouble(text);
  // Infinity and NaN can't be written as a numeric literal.
  if (!real || !std::isfinite(*real)) return false;
  literal = NumberToText(*real);
  return true;
}

// 2020-11-22 and 1999-01-05 both become 0000-00-00, while 2020-1-5 becomes 0000-0-0 and so differs
// from them.
String ShapeOf(TextView text) {
  String shape(text);
  for (char16_t& unit : shape) {
    if (IsAsciiDigit(unit)) unit = u'0';
  }
  return shape;
}

}  // namespace

bool IsTextKeyType(qeltFieldType type) {
  return type == qeltFieldTypeString || type == qeltFieldTypeGUID || type == qeltFieldTypeGlobalID;
}

KeyLiteralWriter::KeyLiteralWriter(qeltFieldType keyType, WorkspaceDateFormatHelper dates)
    : keyType_(keyType), dates_(std::move(dates)) {
  // Two dates whose every part has two digits: one at midnight, which may be written without its
  // time, and one with a time.
  constexpr double kMidnight = 44157.0;      // 2020-11-22
  constexpr double kAfternoon = 44157.5724;  // 2020-11-22 13:44:15
  String literal;
  if (dates_.FormatDate(kMidnight, literal)) dateShape_ = ShapeOf(literal);
  if (dates_.FormatDate(kAfternoon, literal)) timestampShape_ = ShapeOf(literal);
}

bool KeyLiteralWriter::IsDateLiteral(TextView key) const {
  const String shape = ShapeOf(key);
  // A shape is empty when its sample date could not be formatted. Without the test for that, an
  // empty key would match it.
  return (!dateShape_.empty() && shape == dateShape_) ||
         (!timestampShape_.empty() && shape == timestampShape_);
}

bool KeyLiteralWriter::FromText(TextView key, String& literal) const {
  literal.clear();
  if (IsTextKeyType(keyType_)) {
    literal = StringLiteral(key);
    return true;
  }
  if (IsIntegerKeyType(keyType_) || IsRealKeyType(keyType_)) return NumberLiteral(key, literal);
  if (keyType_ == qeltFieldTypeDate && IsDateLiteral(key)) {
    literal = String(key);
    return true;
  }
  return false;
}

bool KeyLiteralWriter::FromValue(const VARIANT& key, String& literal) const {
  literal.clear();
  if (key.vt == VT_EMPTY || key.vt == VT_NULL) return false;
  if (IsTextKeyType(keyType_)) {
    const auto text =
        key.vt == VT_R8 ? std::optional<String>(NumberToText(key.dblVal)) : ToText(key);
    if (!text) return false;
    literal = StringLiteral(*text);
    return true;
  }
  if (IsIntegerKeyType(keyType_) || IsRealKeyType(keyType_)) {
    // Text takes the same path as in FromText, so both entry points give the same literal.
    if (key.vt == VT_BSTR) return NumberLiteral(TextOf(key), literal);
    // A floating value for an integer field is written through double, which keeps its fraction:
    // 2.5 stays 2.5 and equals no integer key. Other values go through ToInt64, which keeps the
    // digits that a double would lose.
    const bool integral = IsIntegerKeyType(keyType_) && key.vt != VT_R4 && key.vt != VT_R8;
    if (integral) {
      const auto number = ToInt64(key);
      if (number) literal = NumberToText(*number);
      return number.has_value();
    }
    const auto number = ToDouble(key);
    if (!number || !std::isfinite(*number)) return false;
    literal = NumberToText(*number);
    return true;
  }
  if (keyType_ == qeltFieldTypeDate) {
    const auto date = ToDate(key);
    return date && dates_.FormatDate(*date, literal);
  }
  return false;
}

}  // namespace morvath
