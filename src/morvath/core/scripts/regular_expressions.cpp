#include "morvath/core/scripts/regular_expressions.h"

#include <string>

#include "morvath/platform/framework/case_folding.h"

namespace morvath::VettorLocationReferencing::StringUtils {
namespace {

/// The standard expressions read wide characters, which hold whole code points here.
std::wstring WideOf(const String& text) {
  std::wstring wide;
  wide.reserve(text.size());
  const char16_t* position = text.data();
  const char16_t* const end = position + text.size();
  for (char32_t codePoint = 0; position < end;) {
    if (!DecodeCodePoint(position, end, codePoint)) codePoint = 0xFFFD;
    wide.push_back(static_cast<wchar_t>(codePoint));
  }
  return wide;
}

}  // namespace

CompiledRegex GenerateRegex(const String& pattern) {
  try {
    return {std::wregex(WideOf(pattern), std::regex_constants::ECMAScript), {}};
  } catch (const std::regex_error& error) {
    return {std::wregex(), FromUtf8(error.what())};
  }
}

bool MatchesRegex(const std::wregex& expression, const String& text) {
  // An expression that was never compiled matches nothing.
  try {
    return std::regex_match(WideOf(text), expression);
  } catch (const std::regex_error&) {
    return false;
  }
}

}  // namespace morvath::VettorLocationReferencing::StringUtils
