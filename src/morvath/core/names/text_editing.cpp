#include "morvath/core/names/text_editing.h"

#include <string_view>
#include <utility>

namespace morvath::KivCoreUtil {
namespace {

using CaselessView = std::basic_string_view<char16_t, ci_char_traits>;

template <class Text>
void ReplaceMatches(Text& text, CaselessView sought, CaselessView replacement, int32_t maxCount) {
  if (sought.empty()) return;

  Text result;
  CaselessView rest(text.data(), text.size());
  for (int64_t count = 0; count != maxCount; ++count) {
    const size_t match = rest.find(sought);
    if (match == rest.npos) break;
    result.append(rest.data(), match).append(replacement.data(), replacement.size());
    rest.remove_prefix(match + sought.size());
  }
  if (rest.size() != text.size()) text.swap(result.append(rest.data(), rest.size()));
}

}  // namespace

int ci_char_traits::compare(const char16_t* a, const char16_t* b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (!eq(a[i], b[i])) return lt(a[i], b[i]) ? -1 : 1;
  }
  return 0;
}

const char16_t* ci_char_traits::find(const char16_t* text, size_t count, char16_t sought) {
  for (size_t i = 0; i < count; ++i) {
    if (eq(text[i], sought)) return text + i;
  }
  return nullptr;
}

void FindReplace(ci_string& text, const ci_string& sought, const ci_string& replacement,
                 int32_t maxCount) {
  ReplaceMatches(text, sought, replacement, maxCount);
}

void FindReplace(String& text, TextView sought, TextView replacement, int32_t maxCount) {
  ReplaceMatches(text, {sought.data(), sought.size()}, {replacement.data(), replacement.size()},
                 maxCount);
}

std::vector<String> Tokenize(TextView text, char16_t delimiter, char16_t quote, bool trim,
                             bool skipEmpty) {
  std::vector<String> tokens;
  String token;
  const auto finishToken = [&] {
    if (trim) token.Trim();
    if (!skipEmpty || !token.empty()) tokens.push_back(std::exchange(token, {}));
  };

  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit == quote && i + 1 < text.size() && text[i + 1] == quote) {
      token += text[++i];
    } else if (unit == quote) {
      quoted = !quoted;
    } else if (unit != delimiter || quoted) {
      token += unit;
    } else {
      finishToken();
    }
  }
  finishToken();
  return tokens;
}

}  // namespace morvath::KivCoreUtil
