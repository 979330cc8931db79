/*
 * Escapes text for JSON: NeedsEscape picks the units, and a short escape is preferred to a numeric
 * one.
 */
#include "morvath/platform/framework/text/json_text.h"

#include <algorithm>
#include <string_view>

#include "morvath/platform/framework/text/format.h"

namespace morvath {
namespace {

// The two strings run in parallel: the unit at an index here is written as the letter at that
// index below.
constexpr std::u16string_view kWithShortEscape = u"\"\\\b\f\n\r\t";
constexpr std::u16string_view kShortEscapes = u"\"\\bfnrt";

bool NeedsEscape(char16_t unit) { return unit < u' ' || unit == u'"' || unit == u'\\'; }

}  // namespace

bool JSONStringNeedsEscaping(TextView text) { return std::ranges::any_of(text, NeedsEscape); }

String escapeJSONString(TextView text) {
  String escaped;
  escaped.reserve(text.size());
  for (const char16_t unit : text) {
    if (!NeedsEscape(unit)) {
      escaped += unit;
    } else if (const size_t index = kWithShortEscape.find(unit); index != kWithShortEscape.npos) {
      escaped += {u'\\', kShortEscapes[index]};
    } else {
      AppendFormat(escaped, u"\\u%04x", unit);
    }
  }
  return escaped;
}

}  // namespace morvath
