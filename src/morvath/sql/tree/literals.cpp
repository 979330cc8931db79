/*
 * Builds the leaves of a parse tree and writes them back as SQL. The constructor of a literal sets
 * its types and its value, which then serve for every row, since no literal here computes anything
 * on evaluation. A parameter differs: it gets its number from the symbol table and its value
 * later. Literals can also be made straight from a VARIANT.
 */
#include "morvath/sql/tree/literals.h"

#include <cmath>

#include "morvath/core/queries/sql_literals.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/number_text.h"
#include "morvath/sql/dialect/writer.h"
#include "morvath/sql/text/spelling.h"
#include "morvath/sql/tree/symbol_table.h"
#include "morvath/sql/tree/type_rules.h"

namespace morvath {
namespace {

qeltFieldType FieldTypeOf(qeltSQLDatetimeType kind) {
  if (kind == qeltSQLDatetimeDate) return qeltFieldTypeDateOnly;
  return kind == qeltSQLDatetimeTime ? qeltFieldTypeTimeOnly : qeltFieldTypeDate;
}

}  // namespace

SqlNodeString::SqlNodeString(TextView text, bool national)
    : SqlNode(eNodeString, eDataString, qeltFieldTypeString, static_cast<int32_t>(text.size())),
      national(national),
      text_(text) {
  // The value only borrows its text, so it must point to the member and not to the argument, whose
  // buffer belongs to the caller.
  value.SetText(text_);
}

bool SqlNodeString::Write(String& out, bool, SqlFormatHelper* helper) const {
  if (String prefix; national && DialectOf(helper).NationalStringPrefix(prefix)) out += prefix;
  out += StringLiteral(text_);
  return true;
}

SqlNodeInteger::SqlNodeInteger(int32_t number)
    : SqlNode(eNodeNumber, eDataNumeric, qeltFieldTypeInteger, 4) {
  value.SetNumber(number);
}

bool SqlNodeInteger::Write(String& out, bool, SqlFormatHelper*) const {
  // The space keeps a negative number apart from a minus before it; "--5" would start an SQL
  // comment.
  AppendFormat(out, u" %lld", SqlTruncate<int64_t>(value.number));
  return true;
}

SqlNodeNumeric::SqlNodeNumeric(double number, TextView text)
    : SqlNode(eNodeNumber, eDataNumeric, qeltFieldTypeDouble, 8), text(text) {
  value.SetNumber(number);
}

bool SqlNodeNumeric::Write(String& out, bool qualify, SqlFormatHelper* helper) const {
  // Infinity and NaN have no SQL text, so they can be written only if the text they were read from
  // was kept.
  if (text.empty() && !std::isfinite(value.number)) return false;
  return SqlWriter(out, qualify, helper)
      .Text(text.empty() ? NumberToText(value.number) : text)
      .Succeeded();
}

double SqlNodeNumeric::Epsilon() const { return SqlEpsilonOf(fieldType); }

// Number and text change sign together, because Write prefers the text while evaluation uses the
// number.
void SqlNodeNumeric::Negate() {
  value.number = -value.number;
  if (!text.empty()) text = WithOppositeSign(text);
}

SqlNodeDatetime::SqlNodeDatetime(DATE date, qeltSQLDatetimeType kind)
    : SqlNode(eNodeDatetime, eDataDatetime, FieldTypeOf(kind), 8), kind(kind) {
  value.SetNumber(date);
}

SqlNodeDatetime::SqlNodeDatetime(qeltSQLDatetimeType kind, DATE date, TextView text, bool hasOffset,
                                 int16_t offsetMinutes)
    : SqlNodeDatetime(date, kind) {
  this->text = text;
  this->hasOffset = hasOffset;
  this->offsetMinutes = offsetMinutes;
  // A date or time keeps its offset in the fields alone. For a timestamp the value becomes an
  // object, and its number changes from the local date to the reading in UTC.
  if (kind == qeltSQLDatetimeTimestamp && hasOffset) {
    fieldType = qeltFieldTypeTimestampOffset;
    value.SetTimestamp(date, offsetMinutes);
  }
}

// The delegated constructor sets a plain timestamp of date 0; SetObject then replaces that value,
// and the offset is read back from the object.
SqlNodeDatetime::SqlNodeDatetime(IUnknown* timestamp) : SqlNodeDatetime() {
  fieldType = qeltFieldTypeTimestampOffset;
  value.SetObject(timestamp);
  hasOffset = true;
  offsetMinutes = value.OffsetMinutes();
}

void SqlNodeDatetime::Negate() {
  // Subtracting from 0 keeps a zero date at plain 0, where a unary minus would give negative zero.
  value.number = 0 - value.number;
  negated = !negated;
}

bool SqlNodeDatetime::Write(String& out, bool qualify, SqlFormatHelper* helper) const {
  // A negated date of 1.25 holds -1.25, so the sign is taken off again, 1.25 is formatted, and the
  // minus goes before the literal.
  const Variant date = fieldType == qeltFieldTypeTimestampOffset
                           ? Variant(value.object)
                           : Variant::Date(negated ? 0 - value.number : value.number);
  String literal;
  if (!DialectOf(helper).FormatVariantAsDatetime(date, kind, literal)) return false;
  return SqlWriter(out, qualify, helper).Text(negated ? u"-" + literal : literal).Succeeded();
}

double SqlNodeDatetime::Epsilon() const { return kSqlDateEpsilon; }

bool SqlNodeNull::Write(String& out, bool, SqlFormatHelper*) const {
  out += u"NULL";
  return true;
}

SqlReturnCode SqlNodeParameter::BuildSymbolTable(SqlSymbolTable& table, bool) {
  // A parameter is entered once, however often the build and the check come by, so its number
  // stays the same.
  if (index < 0) index = table.InsertParameter(this);
  return eSuccess;
}

SqlReturnCode SqlNodeParameter::SemanticCheck(SqlSymbolTable& table, bool having) {
  return BuildSymbolTable(table, having);
}

bool SqlNodeParameter::Write(String& out, bool, SqlFormatHelper*) const {
  out += u'?';
  return true;
}

void SqlNodeParameter::KeepText(TextView text) {
  text_ = text;
  value.SetText(text_);
}

SqlNodePtr MakeSqlLiteral(const VARIANT& value) {
  switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL:
      return std::make_unique<SqlNodeNull>();
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_R4:
    case VT_R8:
      // Whole numbers also become doubles here, with no text kept.
      return std::make_unique<SqlNodeNumeric>(ToDouble(value).value_or(0));
    case VT_DATE:
      return std::make_unique<SqlNodeDatetime>(value.date);
    case VT_BSTR:
      return std::make_unique<SqlNodeString>(TextOf(value));
    default:
      return nullptr;
  }
}

}  // namespace morvath
