/*
 * Tests names against sets of forbidden characters, and replaces what the SQLite-based storage
 * can't take. The tests share IsValidName and differ in the sets they pass and in whether a bad
 * name gives true or false. The replacement works in place and keeps the length of the name.
 */
#include "morvath/core/names/name_validity.h"

#include <algorithm>

#include "morvath/platform/com/bstring.h"

namespace morvath::KivCoreUtil {
namespace {

constexpr TextView kPunctuation = u"!\"#$%&'()*+,-./:;<=>?@[\\]^`{|}~";

/// The blank is refused too, but only at the start.
constexpr TextView kNotInVersionNames =
    u"\\\".';\t\n\v\f\r\x85\xA0\u1680\u180E\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008"
    u"\u2009\u200A\u2028\u2029\u202F\u205F\u3000";

bool IsHighSurrogate(char16_t unit) { return (unit & 0xFC00) == 0xD800; }
bool IsLowSurrogate(char16_t unit) { return (unit & 0xFC00) == 0xDC00; }

/// The code point that the unit at `index` is, or is one half of.
int32_t CodePointAround(TextView text, size_t index) {
  const size_t first = index > 0 && IsLowSurrogate(text[index]) ? index - 1 : index;
  const bool isPair =
      IsHighSurrogate(text[first]) && first + 1 < text.size() && IsLowSurrogate(text[first + 1]);
  if (!isPair) return text[index];
  // For the pair D83D DE00 this is 0x10000 + 0xF400 + 0x200, which gives 0x1F600.
  return 0x10000 + ((text[first] & 0x3FF) << 10) + (text[first + 1] & 0x3FF);
}

}  // namespace

bool IsValidName(TextView name, TextView invalidCharacters, TextView invalidStartingCharacters) {
  return !name.empty() && !Contains(invalidStartingCharacters, name.front()) &&
         name.find_first_of(invalidCharacters) == TextView::npos;
}

bool HasInvalidChars(TextView name, TextView invalidCharacters) {
  // A set from the caller replaces the default altogether, so control characters are then refused
  // only if the set holds them.
  if (!invalidCharacters.empty()) return !IsValidName(name, invalidCharacters, {});
  return !IsValidName(name, kPunctuation, {}) ||
         std::ranges::any_of(name, [](char16_t unit) { return unit < u' '; });
}

bool HasInvalidVersionNameChars(TextView name) {
  return !IsValidName(name, kNotInVersionNames, u" ");
}

void PreValidateNameWithSQLiteWYXLogic(std::u16string& name) {
  const size_t length = WYX_wstrlen(name.c_str());
  for (size_t i = 0; i < length; ++i) {
    const char16_t unit = name[i];
    // Both halves of a pair are judged by its code point, so a letter outside the basic plane
    // stays whole, while U+1F600 becomes two underscores. Units from 0x010E to 0x7F0E stay even
    // when they are no letters, as the dash U+2014 does.
    const bool stays = WYX_wisalnum(CodePointAround(name, i)) ||
                       (unit >= 0x010E && unit <= 0x7F0E) || Contains(u"_$.", unit);
    if (!stays) name[i] = u'_';
  }
}

bool WYX_wisalnum(int32_t codePoint) {
  return (codePoint >= 0xE000 && codePoint <= 0xF8FF) || IsLetterOrDigit(codePoint);
}

// A null BSTR is a valid empty string in COM, so the pointer is tested before the first unit is
// read.
String ToWideString(BSTR text) { return text && *text ? BstrView(text) : TextView(); }

}  // namespace morvath::KivCoreUtil
