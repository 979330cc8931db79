/*
 * Rewrites where-clause text by scanning it as SQL and copying the untouched stretches around each
 * replacement into a new string. Most of the work runs on a list of tokens that hold offsets into
 * the clause, while whole-name replacement scans the units directly. String literals are stepped
 * over as wholes in both. Date comparisons are found by the tokens next to an operator, and their
 * literals pass through the date normalizer, whose empty answer means that the text stays. No
 * state is kept between calls.
 */
#include "morvath/quality/manager/clause_text.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/sqlite/sql_names.h"

namespace morvath::VettorClauseText {
namespace {

// The dot counts as part of a name here, so `T.OWNER` is one name to `ReplaceWholeName`. `Tokens`
// excludes it by hand and splits the same text into `T`, `.` and `OWNER`. Every unit above 0x7F
// counts as a name unit.
bool IsNameUnit(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || IsAsciiDigit(c) || c == u'_' ||
         c == u'$' || c == u'.' || c > 0x7F;
}

/// The end of the string literal that begins at `start` (one past its closing quote).
size_t EndOfLiteral(TextView text, size_t start) {
  size_t i = start + 1;
  while (i < text.size()) {
    if (text[i] == u'\'') {
      // Two quotes in a row stand for one quote inside the literal: `'it''s'` is a single literal
      // of seven units.
      if (i + 1 < text.size() && text[i + 1] == u'\'') {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  // A literal that is never closed runs to the end of the text.
  return text.size();
}

enum class TokenKind { kName, kQuotedName, kLiteral, kNumber, kSymbol, kSpace };

struct Token {
  TokenKind kind;
  size_t begin;
  size_t end;
};

// The tokens cover the text in order and without gaps, blanks included, so callers can copy by
// offsets. For example, `a.b>=1.5` gives `a`, `.`, `b`, `>=` and `1.5`.
std::vector<Token> Tokens(TextView text) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    const size_t begin = i;
    if (c == u'\'') {
      i = EndOfLiteral(text, i);
      tokens.push_back({TokenKind::kLiteral, begin, i});
    } else if (c == u'"' || c == u'[' || c == u'`') {
      const char16_t closing = c == u'[' ? u']' : c;
      ++i;
      while (i < text.size()) {
        if (text[i] == closing) {
          // A doubled closing mark stays inside the name for `"` and the backtick; a name in
          // brackets ends at its first `]`.
          if (closing != u']' && i + 1 < text.size() && text[i + 1] == closing) {
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
      tokens.push_back({TokenKind::kQuotedName, begin, i});
    } else if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
      while (i < text.size() &&
             (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\r' || text[i] == u'\n')) {
        ++i;
      }
      tokens.push_back({TokenKind::kSpace, begin, i});
    } else if (IsAsciiDigit(c)) {
      while (i < text.size() && (IsAsciiDigit(text[i]) || text[i] == u'.')) ++i;
      tokens.push_back({TokenKind::kNumber, begin, i});
    } else if (IsNameUnit(c) && c != u'.') {
      while (i < text.size() && IsNameUnit(text[i]) && text[i] != u'.') ++i;
      tokens.push_back({TokenKind::kName, begin, i});
    } else {
      // Two-unit comparison operators are one token.
      ++i;
      if (i < text.size() && ((c == u'<' && (text[i] == u'=' || text[i] == u'>')) ||
                              (c == u'>' && text[i] == u'=') || (c == u'!' && text[i] == u'='))) {
        ++i;
      }
      tokens.push_back({TokenKind::kSymbol, begin, i});
    }
  }
  return tokens;
}

bool IsComparison(TextView symbol) {
  return symbol == u"=" || symbol == u"<>" || symbol == u"!=" || symbol == u"<" ||
         symbol == u"<=" || symbol == u">" || symbol == u">=";
}

bool IsDateKeyword(TextView word) {
  return EqualsNoCase(word, u"date") || EqualsNoCase(word, u"time") ||
         EqualsNoCase(word, u"timestamp");
}

/// Reads up to `maxDigits` digits at `i`; nothing when there are none.
std::optional<int32_t> ReadNumber(TextView text, size_t& i, size_t maxDigits) {
  // Stops after `maxDigits` even when more digits follow, and leaves `i` on the first unit not
  // read. The limit also keeps `value` from overflowing: the callers ask for at most four digits.
  size_t count = 0;
  int32_t value = 0;
  while (i < text.size() && count < maxDigits && IsAsciiDigit(text[i])) {
    value = value * 10 + (text[i] - u'0');
    ++i;
    ++count;
  }
  if (count == 0) return std::nullopt;
  return value;
}

}  // namespace

bool ReplaceWholeName(String& clause, TextView name, TextView replacement) {
  // An empty name would match without moving `i` forward, and the loop would not end.
  if (name.empty()) return false;
  bool replaced = false;
  String result;
  size_t i = 0;
  while (i < clause.size()) {
    if (clause[i] == u'\'') {
      const size_t end = EndOfLiteral(clause, i);
      result.append(clause, i, end - i);
      i = end;
      continue;
    }
    // The neighbours are looked up in `clause`, not in `result`, so replaced text is never scanned
    // again. With the name `OWNER`, the clause `T.OWNER = 1 AND owner = 2` changes only in its
    // second half, because the dot binds the first one to `T`.
    const bool boundedBefore = i == 0 || (!IsNameUnit(clause[i - 1]) && clause[i - 1] != u'"');
    if (boundedBefore && i + name.size() <= clause.size() &&
        EqualsNoCase(TextView(clause).substr(i, name.size()), name)) {
      const size_t after = i + name.size();
      // A parenthesis right after the name makes it a function call, which keeps its name.
      const bool boundedAfter =
          after == clause.size() ||
          (!IsNameUnit(clause[after]) && clause[after] != u'"' && clause[after] != u'(');
      if (boundedAfter) {
        result.append(replacement);
        i = after;
        replaced = true;
        continue;
      }
    }
    result.push_back(clause[i]);
    ++i;
  }
  clause = std::move(result);
  return replaced;
}

// `a = 1 OR b = 2` gives true and `(a = 1 OR b = 2) AND c = 3` gives false, since the OR there
// stands at depth 1. A quoted `"or"` is a name of another token kind and does not count.
bool HasTopLevelOr(TextView clause) {
  int32_t depth = 0;
  for (const Token& token : Tokens(clause)) {
    const TextView text = clause.substr(token.begin, token.end - token.begin);
    if (token.kind == TokenKind::kSymbol) {
      if (text == u"(") ++depth;
      if (text == u")") --depth;
    } else if (token.kind == TokenKind::kName && depth == 0 && EqualsNoCase(text, u"or")) {
      return true;
    }
  }
  return false;
}

// AND binds tighter than OR, so a clause with a bare OR would change its meaning once another
// condition is joined to it with AND.
String GroupedForAnd(TextView clause) {
  return HasTopLevelOr(clause) ? u"(" + String(clause) + u")" : String(clause);
}

// Turns `D > TO_DATE('2021-03-04', 'x')` into `D > '2021-03-04'`. `copied` is the offset up to
// which the source is already in `result`; tokens before it belong to a call that has been dealt
// with and are skipped.
void UnwrapToDateCalls(String& clause) {
  const std::vector<Token> tokens = Tokens(clause);
  String result;
  size_t copied = 0;
  for (size_t t = 0; t < tokens.size(); ++t) {
    const Token& token = tokens[t];
    if (token.kind != TokenKind::kName || token.begin < copied ||
        !EqualsNoCase(TextView(clause).substr(token.begin, token.end - token.begin), u"to_date")) {
      continue;
    }
    // One step is enough, because `Tokens` joins a run of blanks into one token.
    size_t open = t + 1;
    if (open < tokens.size() && tokens[open].kind == TokenKind::kSpace) ++open;
    if (open >= tokens.size() || clause[tokens[open].begin] != u'(' ||
        tokens[open].kind != TokenKind::kSymbol) {
      continue;
    }
    // The first argument ends at the first comma of the call's own level; the call at its own
    // closing parenthesis.
    int32_t depth = 0;
    size_t argumentEnd = std::string::npos;
    size_t close = std::string::npos;
    for (size_t k = open; k < tokens.size(); ++k) {
      if (tokens[k].kind != TokenKind::kSymbol) continue;
      const char16_t c = clause[tokens[k].begin];
      if (c == u'(') ++depth;
      // In `TO_DATE(f(a, b), 'x')` the comma inside `f` is met at depth 2 and passed over, so the
      // argument is `f(a, b)`.
      if (c == u',' && depth == 1 && argumentEnd == std::string::npos)
        argumentEnd = tokens[k].begin;
      if (c == u')' && --depth == 0) {
        close = k;
        break;
      }
    }
    // A call without its closing parenthesis stays as written.
    if (close == std::string::npos) continue;
    if (argumentEnd == std::string::npos) argumentEnd = tokens[close].begin;
    String argument = clause.substr(tokens[open].end, argumentEnd - tokens[open].end);
    argument.Trim();
    result.append(clause, copied, token.begin - copied);
    // The outer loop skips everything inside this call, so calls nested in its argument are
    // unwrapped here.
    UnwrapToDateCalls(argument);
    result.append(argument);
    copied = tokens[close].end;
  }
  result.append(clause, copied, clause.size() - copied);
  clause = std::move(result);
}

// Reads the text from left to right and gives up with an empty string at the first part that does
// not fit. `2021/3/4 1:05 PM` becomes `2021-03-04 13:05:00`; a date without a time gets
// `00:00:00`.
String NormalizeDateText(TextView text) {
  size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  const auto year = ReadNumber(text, i, 4);
  if (!year || i >= text.size() || (text[i] != u'-' && text[i] != u'/')) return {};
  // The same separator must follow the month, so `2021-03/04` is refused.
  const char16_t separator = text[i++];
  const auto month = ReadNumber(text, i, 2);
  if (!month || i >= text.size() || text[i] != separator) return {};
  ++i;
  const auto day = ReadNumber(text, i, 2);
  if (!day || *month < 1 || *month > 12 || *day < 1 || *day > 31) return {};
  int32_t hour = 0, minute = 0, second = 0, milliseconds = 0;
  size_t j = i;
  while (j < text.size() && (text[j] == u' ' || text[j] == u'T')) ++j;
  if (j < text.size() && IsAsciiDigit(text[j])) {
    i = j;
    const auto h = ReadNumber(text, i, 2);
    if (!h || i >= text.size() || text[i] != u':') return {};
    ++i;
    const auto m = ReadNumber(text, i, 2);
    if (!m) return {};
    hour = *h;
    minute = *m;
    if (i < text.size() && text[i] == u':') {
      ++i;
      const auto s = ReadNumber(text, i, 2);
      if (!s) return {};
      second = *s;
      if (i < text.size() && text[i] == u'.') {
        ++i;
        // `.25` adds 2 * 100 and 5 * 10, which makes 250. After the third digit the scale is 0, so
        // further digits are read but add nothing: the fraction is cut, not rounded.
        int32_t scale = 100;
        while (i < text.size() && IsAsciiDigit(text[i])) {
          milliseconds += (text[i] - u'0') * scale;
          scale /= 10;
          ++i;
        }
      }
    }
    while (i < text.size() && text[i] == u' ') ++i;
    if (i + 1 < text.size() && (text[i + 1] == u'M' || text[i + 1] == u'm')) {
      const bool am = text[i] == u'A' || text[i] == u'a';
      const bool pm = text[i] == u'P' || text[i] == u'p';
      if (!am && !pm) return {};
      // With a marker the hour is on the 12-hour clock: 12 AM becomes 0, 12 PM stays 12 and 1 PM
      // becomes 13. The 24-hour range is checked after this step.
      if (hour < 1 || hour > 12) return {};
      if (am && hour == 12) hour = 0;
      if (pm && hour != 12) hour += 12;
      i += 2;
    }
    if (hour > 23 || minute > 59 || second > 59) return {};
  } else {
    i = j;
  }
  while (i < text.size() && text[i] == u' ') ++i;
  // Anything left over makes the whole text no date, rather than a date with a tail.
  if (i != text.size()) return {};
  // The parts are padded to fixed widths, so comparing two such texts unit by unit orders them by
  // time.
  String date = Format(u"%04d-%02d-%02d %02d:%02d:%02d", *year, *month, *day, hour, minute, second);
  if (milliseconds) date += Format(u".%03d", milliseconds);
  return date;
}

// Turns `CREATED >= DATE '2021/3/4'` into `CREATED >= '2021-03-04 00:00:00'`. The values are first
// collected as token positions and then replaced in one pass, so the offsets stay valid while the
// clause is read.
void RewriteDateComparisons(String& clause, const std::vector<String>& dateColumns) {
  const std::vector<Token> all = Tokens(clause);
  std::vector<Token> tokens;  // without the blanks
  // Without the blanks, the operands of an operator are simply the tokens at `k - 1` and `k + 1`;
  // the offsets still point into the full clause.
  for (const Token& token : all) {
    if (token.kind != TokenKind::kSpace) tokens.push_back(token);
  }
  const auto text = [&](const Token& token) {
    return TextView(clause).substr(token.begin, token.end - token.begin);
  };
  const auto isDateColumn = [&](const Token& token) {
    if (token.kind != TokenKind::kName && token.kind != TokenKind::kQuotedName) return false;
    const String name = sqlite::UnquoteName(text(token));
    for (const String& column : dateColumns) {
      // A listed column may be qualified, while the token beside an operator holds one part of a
      // name at most, so the bare form is compared too.
      if (EqualsNoCase(column, name) || EqualsNoCase(sqlite::BareName(column), name)) return true;
    }
    return false;
  };
  // (first token of the keyword or literal, the literal) for each value to rewrite.
  std::vector<std::pair<size_t, size_t>> values;
  const auto valueAt = [&](size_t k) -> std::optional<std::pair<size_t, size_t>> {
    if (k < tokens.size() && tokens[k].kind == TokenKind::kLiteral) return std::pair{k, k};
    if (k + 1 < tokens.size() && tokens[k].kind == TokenKind::kName &&
        IsDateKeyword(text(tokens[k])) && tokens[k + 1].kind == TokenKind::kLiteral) {
      return std::pair{k, k + 1};
    }
    return std::nullopt;
  };
  for (size_t k = 0; k + 1 < tokens.size(); ++k) {
    if (tokens[k].kind != TokenKind::kSymbol || !IsComparison(text(tokens[k])) || k == 0) continue;
    if (isDateColumn(tokens[k - 1])) {
      if (const auto value = valueAt(k + 1)) values.push_back(*value);
    } else if (isDateColumn(tokens[k + 1])) {
      // The value stands before the operator: a literal, maybe with its keyword before it.
      if (tokens[k - 1].kind == TokenKind::kLiteral) {
        size_t first = k - 1;
        if (first > 0 && tokens[first - 1].kind == TokenKind::kName &&
            IsDateKeyword(text(tokens[first - 1]))) {
          --first;
        }
        values.emplace_back(first, k - 1);
      }
    }
  }
  if (values.empty()) return;
  String result;
  size_t copied = 0;
  for (const auto& [first, literal] : values) {
    const TextView quoted = text(tokens[literal]);
    String inner(quoted.substr(1, quoted.size() >= 2 ? quoted.size() - 2 : 0));
    const String date = NormalizeDateText(inner);
    // `copied` does not move here, so the literal and its keyword go out unchanged with the next
    // stretch.
    if (date.empty()) continue;
    result.append(clause, copied, tokens[first].begin - copied);
    result += u"'" + date + u"'";
    copied = tokens[literal].end;
  }
  result.append(clause, copied, clause.size() - copied);
  clause = std::move(result);
}

}  // namespace morvath::VettorClauseText
