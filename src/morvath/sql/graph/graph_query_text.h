#pragma once

// Text for the two graph query languages: reserved words, string literals and graph ids.

#include <cstdint>

#include "morvath/model/values/enum_bstr.h"
#include "morvath/platform/com/automation.h"
#include "morvath/platform/com/hresult.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::KGKivUtil {

/// How a date becomes text: "2020-11-13 12:34:56.789", or "2020-11-13T12:34:56.789Z".
enum class VariantChangeTypeFormat : int32_t { kSql = 0, kIso = 1 };

/// The words that a graph query may not use as plain names: those of our SQL and of both graph
/// languages, once each, in the order of their UTF-16 code units.
HRESULT GetKeywords(IEnumBSTR** keywords);

/// Converts as the invariant locale does, except a date to text, which takes `format`. Dates
/// outside the range that can be written become "<?>".
HRESULT VariantChangeTypeWithFormat(VARIANT* target, const VARIANT* source, uint16_t flags,
                                    VARTYPE type, VariantChangeTypeFormat format);

/// The text of [begin, end) for a quoted literal: a backslash before each quote, apostrophe and
/// backslash. An empty or reversed range, or a null end, gives the empty text.
String EscapeLiteralStringForCypher(const char16_t* begin, const char16_t* end);
/// The same for the SQL dialect of graphs, which doubles apostrophes and nothing else.
String EscapeLiteralStringForKG_SQL(const char16_t* begin, const char16_t* end);

/// Replaces `text` with the id as text. A failed conversion is returned and leaves it as it was.
HRESULT id_to_string(const VARIANT& id, String& text);
/// Appends a text id as a quoted literal; any other id replaces `text` as id_to_string does.
HRESULT id_to_sql_expression(const VARIANT& id, String& text);

}  // namespace morvath::KGKivUtil
