/*
 * Supplies the text that graph queries need: the list of reserved words, variants turned to text,
 * escaped string literals, and ids written as text or as SQL expressions. An id that is already
 * text is used directly, and any other goes through VariantChangeTypeWithFormat. That function
 * formats dates itself where the calendar fields can hold them and leaves everything else to the
 * invariant locale's conversion. An SQL expression adds quotes and escaping to text ids only.
 */
#include "morvath/sql/graph/graph_query_text.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "morvath/core/enumerators/enum_bstr.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/locale/locale_id.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/datetime_format.h"
#include "morvath/platform/framework/time/ole_date.h"
#include "morvath/sql/text/lexer.h"

namespace morvath::KGKivUtil {
namespace {

// The order here doesn't matter and words may repeat those of the other lists, as REMOVE and
// RETURN do, since GetKeywords sorts them and drops duplicates.
constexpr TextView kFirstGraphLanguageWords[] = {
    u"AGGREGATE", u"ALL",     u"AND",      u"ANY",
    u"COLLECT",   u"DESC",    u"DISTINCT", u"FALSE",
    u"FILTER",    u"FOR",     u"GRAPH",    u"IN",
    u"INBOUND",   u"INSERT",  u"INTO",     u"K_SHORTEST_PATHS",
    u"LET",       u"LIKE",    u"LIMIT",    u"NONE",
    u"NOT",       u"NULL",    u"OR",       u"OUTBOUND",
    u"REMOVE",    u"REPLACE", u"RETURN",   u"SHORTEST_PATH",
    u"SORT",      u"TRUE",    u"UPDATE",   u"UPSERT",
    u"WITH"};

constexpr TextView kSecondGraphLanguageWords[] = {
    u"CALL",      u"DETACH",    u"FOREACH",    u"LOAD",   u"MATCH",      u"MERGE",    u"OPTIONAL",
    u"REMOVE",    u"RETURN",    u"START",      u"UNION",  u"UNWIND",     u"SKIP",     u"YIELD",
    u"ASC",       u"ASCENDING", u"ASSERT",     u"CSV",    u"DESCENDING", u"ON",       u"CASE",
    u"ELSE",      u"END",       u"THEN",       u"WHEN",   u"AS",         u"CONTAINS", u"ENDS",
    u"STARTS",    u"XOR",       u"CONSTRAINT", u"EXISTS", u"INDEX",      u"NODE",     u"KEY",
    u"UNIQUE",    u"JOIN",      u"PERIODIC",   u"COMMIT", u"SCAN",       u"USING",    u"DO",
    u"MANDATORY", u"OF",        u"REQUIRE",    u"SCALAR"};

// The range of dates that can be written at all, and the first that the calendar fields hold.
constexpr DATE kFirstWritableDate = -657435.0;
// The last day that can be written is 2958465, which is 31 December 9999; its times of day run up
// to just below this bound.
constexpr DATE kPastLastWritableDate = 2958466.0;
// This is 1 January 1601, counted in days from 30 December 1899, which is day 0. The years of a
// SYSTEMTIME begin there.
constexpr DATE kFirstCalendarDate = -109205.0;
constexpr TextView kUnwritableDate = u"<?>";

// Both bounds are themselves unwritable. Below zero the fraction of an OLE date still counts
// forward within its day, so -657434.75 is 18:00 on the first writable day, 1 January 100, and
// passes.
bool IsUnwritable(DATE date) { return date <= kFirstWritableDate || date >= kPastLastWritableDate; }

// Makes the copy before it clears the target. A failed allocation therefore leaves the target as
// it was, and the target may be the same variant as the source of a conversion. The target owns
// the new string.
HRESULT AnswerText(VARIANT* target, TextView text) {
  BSTR copy = nullptr;
  try {
    copy = SysAllocString(text);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  VariantClear(target);
  target->vt = VT_BSTR;
  target->bstrVal = copy;
  return S_OK;
}

/// The conversion of the invariant locale, which writes a date as its short date and time.
HRESULT ChangeTypeInvariant(VARIANT* target, const VARIANT* source, uint16_t flags, VARTYPE type) {
  if (!target || !source) return E_INVALIDARG;
  const bool dateToText = source->vt == VT_DATE && type == VT_BSTR;
  // Only the way from date to text is limited to writable dates; a date on its way to a number,
  // for instance, is converted whatever its value.
  if (dateToText && IsUnwritable(source->date)) return AnswerText(target, kUnwritableDate);
  // The platform converts everything that isn't a date to text, and also dates too early for the
  // calendar fields.
  if (!dateToText || source->date < kFirstCalendarDate)
    return VariantChangeTypeEx(target, *source, LOCALE_INVARIANT, flags, type);

  SYSTEMTIME fields;
  // Only the success of this call matters here, as the text is made from the date itself.
  if (!VariantTimeToSystemTime(source->date, &fields)) return E_FAIL;
  return AnswerText(target,
                    DatetimeFormat::VariantDateToDisplayString(source->date, LOCALE_INVARIANT));
}

// Copies the range and puts an escape character before each character that needs one: it's becomes
// it\'s with `backslashes` and it''s without.
String EscapeRange(const char16_t* begin, const char16_t* end, bool backslashes) {
  String escaped;
  if (!begin || !end || end <= begin) return escaped;
  // This is the length without escapes, so the text grows further only when something is escaped.
  escaped.reserve(static_cast<size_t>(end - begin));
  for (const char16_t* at = begin; at != end; ++at) {
    if (backslashes && (*at == u'"' || *at == u'\'' || *at == u'\\')) escaped += u'\\';
    if (!backslashes && *at == u'\'') escaped += u'\'';
    escaped += *at;
  }
  return escaped;
}

}  // namespace

HRESULT GetKeywords(IEnumBSTR** keywords) {
  // The out parameter is cleared first, so a caller sees no stale pointer if a later step fails.
  RETURN_IF_FAILED(ClearOut(keywords));
  std::vector<String> words;
  for (const TextView word : SqlLex::Keywords()) words.emplace_back(word);
  for (const TextView word : kFirstGraphLanguageWords) words.emplace_back(word);
  for (const TextView word : kSecondGraphLanguageWords) words.emplace_back(word);
  // The sort must come before std::unique, which removes only equal neighbours.
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  return Answer(keywords, MakeObject<EnumBSTR>(std::move(words)));
}

HRESULT VariantChangeTypeWithFormat(VARIANT* target, const VARIANT* source, uint16_t flags,
                                    VARTYPE type, VariantChangeTypeFormat format) {
  if (!target || !source) return E_INVALIDARG;
  // `format` matters only from date to text; all other pairs of types ignore it.
  if (source->vt != VT_DATE || type != VT_BSTR)
    return ChangeTypeInvariant(target, source, flags, type);

  const DATE date = source->date;
  if (IsUnwritable(date)) return AnswerText(target, kUnwritableDate);
  // Dates before 1601 are still written, but in the invariant locale's form, so `format` has no
  // effect on them.
  if (date < kFirstCalendarDate) return ChangeTypeInvariant(target, source, flags, type);

  SYSTEMTIME f;
  if (!DatetimeFormat::VariantDateToSystemTimeWithMilliseconds(date, &f)) return E_FAIL;
  // The Z is a fixed letter, and no time zone is applied to the fields. The year needs no padding,
  // because only the years 1601 to 9999 get this far, while 7 milliseconds are written as 007.
  const TextView pattern = format == VariantChangeTypeFormat::kIso
                               ? TextView(u"%d-%02d-%02dT%02d:%02d:%02d.%03dZ")
                               : TextView(u"%d-%02d-%02d %02d:%02d:%02d.%03d");
  return AnswerText(target, Format(pattern, f.wYear, f.wMonth, f.wDay, f.wHour, f.wMinute,
                                   f.wSecond, f.wMilliseconds));
}

String EscapeLiteralStringForCypher(const char16_t* begin, const char16_t* end) {
  return EscapeRange(begin, end, true);
}

String EscapeLiteralStringForKG_SQL(const char16_t* begin, const char16_t* end) {
  return EscapeRange(begin, end, false);
}

HRESULT id_to_string(const VARIANT& id, String& text) {
  if (id.vt == VT_BSTR) {
    // A text id is taken as it stands, without quotes or escapes.
    text = BstrView(id.bstrVal);
    return S_OK;
  }
  Variant converted;
  RETURN_IF_FAILED(
      VariantChangeTypeWithFormat(&converted, &id, 0, VT_BSTR, VariantChangeTypeFormat::kSql));
  // `text` is assigned only after the conversion has succeeded, which is what keeps it unchanged
  // on failure.
  if (converted.vt == VT_BSTR) text = BstrView(converted.bstrVal);
  return S_OK;
}

HRESULT id_to_sql_expression(const VARIANT& id, String& text) {
  if (id.vt != VT_BSTR) return id_to_string(id, text);
  const TextView value = BstrView(id.bstrVal);
  // The literal is added to what `text` already holds: with "x = " in it, the id it's gives x =
  // 'it''s'.
  text += u'\'';
  text += EscapeLiteralStringForKG_SQL(value.data(), value.data() + value.size());
  text += u'\'';
  return S_OK;
}

}  // namespace morvath::KGKivUtil
