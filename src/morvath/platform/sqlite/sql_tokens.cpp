/*
 * Cuts SQL text into tokens that are views into it, so the text must outlive them. At each
 * position `GapLength` is asked first, and `FirstToken` reads a token only where there is no gap.
 * Both look at `text[0]`, so the loops call them only while text remains.
 */
#include "morvath/platform/sqlite/sql_tokens.h"

#include <algorithm>

namespace morvath::sqlite {
namespace {

constexpr size_t kNowhere = std::string_view::npos;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool StartsWord(char c) {
  // Any byte of a UTF-8 sequence beyond ASCII has its high bit set and counts as part of a word.
  return (Upper(c) >= 'A' && Upper(c) <= 'Z') || IsDigit(c) || c == '_' || (c & 0x80) != 0;
}

/// The length of the quotation at the start of `text`, in which a doubled quote stands for one.
size_t QuotationLength(std::string_view text) {
  const char closing = text[0] == '[' ? ']' : text[0];
  size_t end = text.find(closing, 1);
  // A closing quote followed by its twin is skipped with it. In `'it''s'` the quote at 3 has a
  // twin at 4, the search goes on from 5 and finds 6, and the length is 7.
  while (closing != ']' && end != kNowhere && end + 1 < text.size() && text[end + 1] == closing) {
    end = text.find(closing, end + 2);
  }
  return end == kNowhere ? kNowhere : end + 1;
}

Token FirstToken(std::string_view text) {
  const char first = text[0];
  if (StartsWord(first)) {
    // A dollar sign may continue a word but not start one.
    const auto end = std::ranges::find_if(text, [](char c) { return !StartsWord(c) && c != '$'; });
    return {Token::Kind::kWord, {text.begin(), end}};
  }
  // `GapLength` has already taken every comment that ends, so one seen here runs to the end of the
  // text.
  if (text.starts_with("/*")) return {Token::Kind::kUnclosed, text};
  if (first != '\'' && first != '"' && first != '`' && first != '[') {
    return {Token::Kind::kSymbol, text.substr(0, 1)};
  }
  const size_t length = QuotationLength(text);
  if (length == kNowhere) return {Token::Kind::kUnclosed, text};
  return {first == '\'' ? Token::Kind::kText : Token::Kind::kQuotedName, text.substr(0, length)};
}

/// The length of the blank or the whole comment at the start of `text`; 0 when there is none.
size_t GapLength(std::string_view text) {
  if (IsBlank(text[0])) return 1;
  // The line break is left for the next pass, which takes it as a blank. Without one, the comment
  // reaches to the end of the text.
  if (text.starts_with("--")) return std::min(text.find('\n'), text.size());
  const size_t end = text.starts_with("/*") ? text.find("*/", 2) : kNowhere;
  return end == kNowhere ? 0 : end + 2;
}

}  // namespace

bool Token::Is(std::string_view word) const {
  // Only the token's own letters are raised, and only ASCII ones.
  return kind == Kind::kWord && std::ranges::equal(text, word, {}, Upper);
}

bool Token::IsAnyOf(std::initializer_list<std::string_view> words) const {
  return std::ranges::any_of(words, [this](std::string_view word) { return Is(word); });
}

bool Token::IsName() const {
  // Keywords pass as names too; a word that starts with a digit does not.
  return kind == Kind::kQuotedName || (kind == Kind::kWord && !IsDigit(text[0]));
}

Tokens Tokenize(std::string_view sql) {
  Tokens tokens;
  while (!sql.empty()) {
    size_t length = GapLength(sql);
    // A token is at least one character long, so the loop always moves forward.
    if (length == 0) length = tokens.emplace_back(FirstToken(sql)).text.size();
    sql.remove_prefix(length);
  }
  return tokens;
}

std::optional<Token> FirstTokenOf(std::string_view sql) {
  while (!sql.empty()) {
    const size_t gap = GapLength(sql);
    if (gap == 0) return FirstToken(sql);
    sql.remove_prefix(gap);
  }
  return std::nullopt;
}

size_t EndOfColumnName(const Tokens& tokens, size_t first) {
  if (first >= tokens.size() || !tokens[first].IsName()) return first;
  // Each further step needs both a dot and a name. For `a.b.c` the end goes from 1 to 3 to 5; for
  // `a.*` it stays at 1, before the dot.
  size_t end = first + 1;
  while (end + 1 < tokens.size() && tokens[end].Is('.') && tokens[end + 1].IsName()) end += 2;
  return end;
}

}  // namespace morvath::sqlite
