#pragma once

// Changing the case of a text, replacing in it without regard to case, and cutting it into tokens.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::KivCoreUtil {

// The simple mappings, unit by unit: surrogates stay as they are and the length never changes.
inline void ToUpperIcu(String& text) { text.MakeUpper(); }
inline void ToLowerIcu(String& text) { text.MakeLower(); }

inline char32_t ToUpperIcu(char32_t codePoint) { return UpperCase(codePoint); }
inline char32_t ToLowerIcu(char32_t codePoint) { return LowerCase(codePoint); }

/// Character traits under which the ASCII letters match in either case.
struct ci_char_traits : std::char_traits<char16_t> {
  static constexpr bool eq(char16_t a, char16_t b) { return AsciiUpper(a) == AsciiUpper(b); }
  static constexpr bool lt(char16_t a, char16_t b) { return AsciiUpper(a) < AsciiUpper(b); }
  static int compare(const char16_t* a, const char16_t* b, size_t count);
  static const char16_t* find(const char16_t* text, size_t count, char16_t sought);
};
using ci_string = std::basic_string<char16_t, ci_char_traits>;

/// Replaces up to `maxCount` matches (all when negative) from left to right, ignoring ASCII case.
/// What was inserted is not searched again. An empty search text matches nothing.
void FindReplace(ci_string& text, const ci_string& sought, const ci_string& replacement,
                 int32_t maxCount = -1);
void FindReplace(String& text, TextView sought, TextView replacement, int32_t maxCount = -1);

/// Cuts the text at each delimiter outside quotes. Quotes are dropped, and a doubled one stands for
/// itself. An empty text is one empty token.
std::vector<String> Tokenize(TextView text, char16_t delimiter, char16_t quote, bool trim,
                             bool skipEmpty);

}  // namespace morvath::KivCoreUtil
