/*
 * Converts names to and from the spelling that SQL statements use, and asks SQLite for its
 * reserved words and version. `BareName` unquotes the last part that `SplitQualifiedName` gives,
 * so the splitter leaves the quotes in place. Both rely on `ClosingQuoteOf`, which answers zero
 * for a character that opens no quotation.
 */
#include "morvath/platform/sqlite/sql_names.h"

#include <sqlite3.h>

#include <algorithm>

namespace morvath::sqlite {
namespace {

char16_t ClosingQuoteOf(char16_t c) {
  return c == u'[' ? u']' : c == u'"' || c == u'`' ? c : u'\0';
}

}  // namespace

std::string QuoteName(TextView name) {
  const auto isPlain = [](char16_t c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == u'_'; };
  std::string bare = ToUtf8(name);
  // The test for empty must come before `name[0]` is read. An empty name fails it and comes out as
  // a pair of quotes.
  if (!name.empty() && !IsAsciiDigit(name[0]) && std::ranges::all_of(name, isPlain) &&
      !sqlite3_keyword_check(bare.data(), static_cast<int>(bare.size()))) {
    return bare;
  }
  String escaped(name);
  escaped.Replace(u"\"", u"\"\"");
  return '"' + ToUtf8(escaped) + '"';
}

String UnquoteName(TextView name) {
  const char16_t quote = name.size() < 2 ? u'\0' : ClosingQuoteOf(name.front());
  if (!quote || name.back() != quote) return name;
  String inner(name.substr(1, name.size() - 2));
  // A closing bracket has no doubled form, so only the other quotes are halved.
  if (quote != u']') inner.Replace(String(2, quote), String(1, quote));
  return inner;
}

std::vector<String> SplitQualifiedName(TextView name) {
  // Starting with one part means that even an empty name gives a part, which `BareName` needs for
  // `back()`.
  std::vector<String> parts(1);
  char16_t closing = 0;
  for (const char16_t c : Trim(name)) {
    if (c == u'.' && !closing) {
      parts.emplace_back();
      continue;
    }
    parts.back().push_back(c);
    // A doubled quote closes the quotation and reopens it at once, so dots after it still count as
    // quoted: `m."a"".b"` gives `m` and `"a"".b"`.
    if (!closing) {
      closing = ClosingQuoteOf(c);
    } else if (c == closing) {
      closing = 0;
    }
  }
  return parts;
}

String BareName(TextView name) { return UnquoteName(SplitQualifiedName(name).back()); }

const std::vector<String>& Keywords() {
  static const std::vector<String> kWords = [] {
    std::vector<String> words;
    for (int i = 0; i < sqlite3_keyword_count(); ++i) {
      const char* word = nullptr;
      int length = 0;
      sqlite3_keyword_name(i, &word, &length);
      // SQLite does not end the word with a zero, so the length has to go with it.
      words.push_back(FromUtf8({word, static_cast<size_t>(length)}));
    }
    return words;
  }();
  return kWords;
}

String EngineVersion() { return FromUtf8(sqlite3_libversion()); }

}  // namespace morvath::sqlite
