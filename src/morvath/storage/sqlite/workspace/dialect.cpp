// The SQL dialect of the workspace.

#include <algorithm>
#include <span>

#include "morvath/core/enumerators/enum_bstr.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/values/timestamp_offset.h"
#include "morvath/platform/sqlite/sql_names.h"
#include "morvath/storage/sqlite/engine/sql_text.h"
#include "morvath/storage/sqlite/engine/stored_dates.h"
#include "morvath/storage/sqlite/schema/names.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"

namespace morvath::sqlite {
namespace {

// Pairs each function with the name written into SQL, which GetFunctionName reads through LookUp.
// Some names differ from the enumerator: the natural logarithm must be LN, because LOG with one
// argument is base 10 in SQLite, and a character count is LENGTH. A function left out here is
// reported as S_FALSE, not as an error.
constexpr std::pair<qeltSQLFunctionName, TextView> kFunctionNames[] = {
    {qeltSQL_MIN, u"MIN"},
    {qeltSQL_MAX, u"MAX"},
    {qeltSQL_COUNT, u"COUNT"},
    {qeltSQL_SUM, u"SUM"},
    {qeltSQL_AVG, u"AVG"},
    {qeltSQL_VAR, u"VAR"},
    {qeltSQL_STDDEV, u"STDDEV"},
    {qeltSQL_PERCENTILE_CONT, u"PERCENTILE_CONT"},
    {qeltSQL_PERCENTILE_DISC, u"PERCENTILE_DISC"},
    {qeltSQL_REGR_SLOPE, u"REGR_SLOPE"},
    {qeltSQL_REGR_INTERCEPT, u"REGR_INTERCEPT"},
    {qeltSQL_REGR_R2, u"REGR_R2"},
    {qeltSQL_CONCAT, u"CONCAT"},
    {qeltSQL_LOWER, u"LOWER"},
    {qeltSQL_UPPER, u"UPPER"},
    {qeltSQL_SUBSTRING, u"SUBSTR"},
    {qeltSQL_TRIM, u"TRIM"},
    {qeltSQL_CHAR_LENGTH, u"LENGTH"},
    {qeltSQL_POSITION, u"POSITION"},
    {qeltSQL_ABS, u"ABS"},
    {qeltSQL_SIGN, u"SIGN"},
    {qeltSQL_CEILING, u"CEILING"},
    {qeltSQL_FLOOR, u"FLOOR"},
    {qeltSQL_ROUND, u"ROUND"},
    {qeltSQL_TRUNCATE, u"TRUNCATE"},
    {qeltSQL_MOD, u"MOD"},
    {qeltSQL_POWER, u"POWER"},
    {qeltSQL_LOG, u"LN"},
    {qeltSQL_LOG10, u"LOG10"},
    {qeltSQL_SIN, u"SIN"},
    {qeltSQL_COS, u"COS"},
    {qeltSQL_TAN, u"TAN"},
    {qeltSQL_ASIN, u"ASIN"},
    {qeltSQL_ACOS, u"ACOS"},
    {qeltSQL_ATAN, u"ATAN"},
    {qeltSQL_SINH, u"SINH"},
    {qeltSQL_COSH, u"COSH"},
    {qeltSQL_TANH, u"TANH"},
    {qeltSQL_EXTRACT, u"EXTRACT"},
    {qeltSQL_CURRENT_DATE, u"CURRENT_DATE"},
    {qeltSQL_CURRENT_TIME, u"CURRENT_TIME"},
    {qeltSQL_CURRENT_TIMESTAMP, u"CURRENT_TIMESTAMP"},
    {qeltSQL_CAST, u"CAST"},
    {qeltSQL_COALESCE, u"COALESCE"},
    {qeltSQL_NULLIF, u"NULLIF"},
    {qeltSQL_CUME_DIST, u"CUME_DIST"},
    {qeltSQL_FIRST_VALUE, u"FIRST_VALUE"},
    {qeltSQL_LAST_VALUE, u"LAST_VALUE"},
    {qeltSQL_LEAD, u"LEAD"},
    {qeltSQL_LAG, u"LAG"},
    {qeltSQL_RANK, u"RANK"},
    {qeltSQL_DENSE_RANK, u"DENSE_RANK"},
    {qeltSQL_PERCENT_RANK, u"PERCENT_RANK"},
    {qeltSQL_NTILE, u"NTILE"},
    {qeltSQL_ROW_NUMBER, u"ROW_NUMBER"},
};

// The two wildcards are those of LIKE. The same double quote opens and closes a delimited
// identifier, so both kinds have an entry.
constexpr std::pair<qeltSQLSpecialCharacters, TextView> kSpecialCharacters[] = {
    {qeltSQL_WildcardManyMatch, u"%"},
    {qeltSQL_WildcardSingleMatch, u"_"},
    {qeltSQL_DelimitedIdentifierPrefix, u"\""},
    {qeltSQL_DelimitedIdentifierSuffix, u"\""},
};

constexpr std::pair<qeltSQLOperator, TextView> kOperators[] = {{qeltSQLOperatorConcatenate, u"||"}};

/// Every other question about the dialect is answered with no.
constexpr qeltSQLInfo kTraits[] = {
    qeltSQLInfoPositionRequiresCommas,
    qeltSQLInfoSubstringRequiresCommas,
    qeltSQLInfoCorrelationNameAllowsASKeyword,
    qeltSQLInfoNeedsWithinGroupForPercentile,
};

/// Every predicate but SIMILAR TO.
constexpr int32_t kPredicates = qeltSQL_IsNotNull * 2 - 1;

// Searches a table from the front and answers the text of the first entry with that key. The table
// is taken by reference to an array, so its length is deduced and new entries need no count kept
// beside them.
template <class Key, size_t kCount>
HRESULT LookUp(const std::pair<Key, TextView> (&table)[kCount], Key key, BSTR* text) {
  RETURN_IF_FAILED(ClearOut(text));
  const auto found = std::ranges::find(table, key, &std::pair<Key, TextView>::first);
  // S_FALSE counts as success under SUCCEEDED, so a caller has to compare with S_OK to learn that
  // the key has no entry; the text then stays cleared.
  return found == std::end(table) ? S_FALSE : Answer(text, found->second);
}

/// Hands out the parts of a name to `outs`, which stand for its last ones. Only the last is needed.
HRESULT ParseName(TextView fullName, std::initializer_list<BSTR*> outs) {
  // The results are dropped on purpose: a null pointer for an earlier part does not end the call,
  // and only the last one is insisted on below.
  for (BSTR* out : outs) ClearOut(out);
  if (!outs.end()[-1]) return E_POINTER;
  const std::vector<String> parts = SplitQualifiedName(fullName);
  // More parts than slots cannot be placed, so a four-part name is an error for ParseTableName but
  // fits ParseColumnName.
  if (parts.size() > outs.size() || parts.back().empty()) return kErrorTableInvalidName;

  // Parts are aligned to the right. With the slots database, owner and table, the two parts of
  // "a.b" start at the second slot: a becomes the owner, b the table, and the database stays
  // cleared.
  const auto* out = outs.end() - parts.size();
  for (const String& part : parts) {
    if (!part.empty()) Answer(*out, part);
    // An empty part is not written but still uses up its slot; otherwise the parts after it would
    // land one place too early.
    ++out;
  }
  return S_OK;
}

/// Empty for a value that has no such literal.
std::string DateLiteral(const VARIANT& value, qeltSQLDatetimeType type) {
  // An object with an offset is settled entirely in this branch. It can be written only as a
  // timestamp, and as plain quoted text that carries the offset, without JULIANDAY.
  if (const auto timestamp = ObjectOf<ITimestampOffset>(value)) {
    DATE localTime = 0;
    int16_t offset = 0;
    const bool isRead =
        SUCCEEDED(timestamp->get_DateTime(&localTime)) && SUCCEEDED(timestamp->get_Offset(&offset));
    if (!isRead || !IsValidDate(localTime) || type != qeltSQLDatetimeTimestamp) return {};
    return "'" + TimestampOffsetText(localTime, offset) + "'";
  }
  // The type is tested first because the date member of the VARIANT holds a date only under
  // VT_DATE.
  if (value.vt != VT_DATE || !IsValidDate(value.date)) return {};
  // A time is compared as text, while dates and timestamps below go through JULIANDAY, which
  // yields a number in SQLite.
  if (type == qeltSQLDatetimeTime) return "'" + TimeText(value.date) + "'";
  if (type == qeltSQLDatetimeDate) return "JULIANDAY('" + DateText(value.date) + "')";
  return type == qeltSQLDatetimeTimestamp ? "JULIANDAY('" + TimestampText(value.date) + "')" : "";
}

}  // namespace

// ---- Names

HRESULT SqliteWorkspace::QualifyTableName(TextView, TextView, TextView table, BSTR* fullName) {
  // Database and owner are ignored, so a table's qualified name is the table name alone.
  return Answer(fullName, table.empty() ? TextView() : table);
}

HRESULT SqliteWorkspace::QualifyColumnName(TextView table, TextView column, BSTR* fullName) {
  RETURN_IF_FAILED(ClearOut(fullName));
  if (column.empty()) return kErrorFieldInvalidName;
  // The parts are joined as given, without quoting: "t" and "c" give "t.c", and an empty table
  // gives just "c".
  return Answer(fullName, table.empty() ? String(column) : table + u'.' + column);
}

HRESULT SqliteWorkspace::ParseTableName(TextView fullName, BSTR* database, BSTR* owner,
                                        BSTR* table) {
  return ParseName(fullName, {database, owner, table});
}

HRESULT SqliteWorkspace::ParseColumnName(TextView fullName, BSTR* database, BSTR* owner,
                                         BSTR* table, BSTR* column) {
  return ParseName(fullName, {database, owner, table, column});
}

HRESULT SqliteWorkspace::GetSystemTableName(TextView baseName, BSTR* name) {
  return Answer(name, baseName);
}

HRESULT SqliteWorkspace::GetFullyQualifiedName(TextView name, BSTR* qualifiedName) {
  return Answer(qualifiedName, BareName(name));
}

HRESULT SqliteWorkspace::IsConnectedUser(TextView, VARIANT_BOOL* isConnectedUser) {
  return Answer(isConnectedUser, true);  // there are no owners to tell apart
}

HRESULT SqliteWorkspace::GetKeywords(IEnumBSTR** keywords) {
  return Answer(keywords, MakeObject<EnumBSTR>(std::span<const String>(Keywords())));
}

HRESULT SqliteWorkspace::GetInvalidCharacters(BSTR* characters) {
  return Answer(characters, kInvalidCharacters);
}

HRESULT SqliteWorkspace::GetInvalidStartingCharacters(BSTR* characters) {
  // Includes the characters that are invalid anywhere, so this set alone is enough to check a
  // first character.
  return Answer(characters, kInvalidCharacters + kInvalidFirstCharacters);
}

HRESULT SqliteWorkspace::GetIdentifierCase(VARIANT_BOOL* caseSensitive) {
  return Answer(caseSensitive, false);
}

// Quoting an identifier does not make it case-sensitive in SQLite.
HRESULT SqliteWorkspace::GetDelimitedIdentifierCase(VARIANT_BOOL* caseSensitive) {
  return Answer(caseSensitive, false);
}

// ---- Expressions

HRESULT SqliteWorkspace::GetStringComparisonCase(VARIANT_BOOL* caseSensitive) {
  // SQLite's default collation compares bytes, so 'A' = 'a' is false.
  return Answer(caseSensitive, true);
}

HRESULT SqliteWorkspace::GetUpperCaseFunction(BSTR* name) {
  return GetFunctionName(qeltSQL_UPPER, name);
}

HRESULT SqliteWorkspace::GetFunctionName(qeltSQLFunctionName function, BSTR* name) {
  return LookUp(kFunctionNames, function, name);
}

HRESULT SqliteWorkspace::GetSpecialCharacter(qeltSQLSpecialCharacters kind, BSTR* character) {
  return LookUp(kSpecialCharacters, kind, character);
}

HRESULT SqliteWorkspace::GetOperator(qeltSQLOperator op, BSTR* text) {
  return LookUp(kOperators, op, text);
}

HRESULT SqliteWorkspace::GetSupportedPredicates(int32_t* predicates) {
  return Answer(predicates, kPredicates);
}

HRESULT SqliteWorkspace::GetSupportedClauses(int32_t* clauses) { return Answer(clauses, 0); }

HRESULT SqliteWorkspace::GetSQLInfo(qeltSQLInfo info, VARIANT* answer) {
  // This question is answered with a null value instead of a yes or no, so it must be caught
  // before the count below, which would answer false.
  if (info == qeltSQLInfoNationalStringPrefix) return Answer(answer, Variant::Null());
  return Answer(answer, std::ranges::count(kTraits, info) > 0);
}

HRESULT SqliteWorkspace::FormatDatetime(const VARIANT& date, qeltSQLDatetimeType type,
                                        BSTR* literal) {
  return FormatVariantAsDatetime(date, type, literal);
}

HRESULT SqliteWorkspace::FormatVariantAsDatetime(const VARIANT& value, qeltSQLDatetimeType type,
                                                 BSTR* literal) {
  RETURN_IF_FAILED(ClearOut(literal));
  const std::string text = DateLiteral(value, type);
  // Empty text can stand for failure because every real literal has at least its quotes.
  return text.empty() ? E_INVALIDARG : Answer(literal, FromUtf8(text));
}

}  // namespace morvath::sqlite
