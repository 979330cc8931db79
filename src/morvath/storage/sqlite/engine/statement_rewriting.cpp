#include "morvath/storage/sqlite/engine/statement_rewriting.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/framework/time/datetime_format.h"
#include "morvath/platform/sqlite/sql_tokens.h"
#include "morvath/storage/sqlite/engine/functions.h"

namespace morvath::sqlite {
namespace {

/// Changes to a statement, each tied to one of its tokens.
class Edits {
 public:
  struct Edit {
    std::string before;
    std::string text;
    std::string after;
  };

  explicit Edits(const Tokens& tokens) : tokens_(tokens) {}

  Edit& At(size_t index) {
    return edits_.try_emplace(index, Edit{{}, std::string(tokens_[index].text), {}}).first->second;
  }

  std::string ApplyTo(std::string_view sql) const {
    std::string result;
    const char* copied = sql.data();
    for (const auto& [index, edit] : edits_) {
      const std::string_view token = tokens_[index].text;
      result.append(copied, token.data()).append(edit.before).append(edit.text).append(edit.after);
      copied = token.data() + token.size();
    }
    return result.append(copied, sql.data() + sql.size());
  }

 private:
  const Tokens& tokens_;
  std::map<size_t, Edit> edits_;
};

// ---- Names compared without case

bool NamesSystemTable(const Token& token) {
  return token.kind == Token::Kind::kWord && Token{token.kind, token.text.substr(0, 4)}.Is("KIV_");
}

/// Whether the tokens from `first` to `last` are a whole term of a condition.
bool IsWholeTerm(const Tokens& tokens, size_t first, size_t last) {
  const Token& before = tokens[first - 1];
  if (!before.Is('(') && !before.IsAnyOf({"WHERE", "ON", "AND", "OR"})) return false;
  return last + 1 == tokens.size() || tokens[last + 1].Is(')') ||
         tokens[last + 1].IsAnyOf({"AND", "OR", "ORDER", "GROUP"});
}

/// Puts the lookup of the folded key before a term `UPPER(column) = 'TEXT'` that starts at `first`.
void AddFoldedLookup(const Tokens& tokens, size_t first, Edits& edits) {
  const size_t close = EndOfColumnName(tokens, first + 2);
  const size_t last = close + 2;
  if (close == first + 2 || last >= tokens.size() || !tokens[close].Is(')') ||
      !tokens[close + 1].Is('=') || tokens[last].kind != Token::Kind::kText ||
      !IsWholeTerm(tokens, first, last)) {
    return;
  }
  // Both keys are needed even for ASCII text: a few other letters have an ASCII upper case.
  const std::string text(tokens[last].text);
  edits.At(first).before += "(" + FoldedKeyOf(TextBetween(tokens[first + 2], tokens[close - 1])) +
                            " IN (" + text + ", length(" + text + ")) AND ";
  edits.At(last).after += ")";
}

// ---- Standard functions and literals

/// Turns `EXTRACT(YEAR FROM`, which starts at `first`, into `EXTRACT('YEAR',`.
void RewriteExtract(const Tokens& tokens, size_t first, Edits& edits) {
  const size_t part = first + 2;
  if (part + 1 >= tokens.size() || tokens[part].kind != Token::Kind::kWord ||
      !tokens[part + 1].Is("FROM"))
    return;
  edits.At(part).text = "'" + std::string(tokens[part].text) + "'";
  edits.At(part + 1).text = ",";
}

/// The parenthesis that closes the one at `open`; the end of the tokens when none does.
size_t ClosingParenthesis(const Tokens& tokens, size_t open) {
  int32_t depth = 0;
  for (size_t i = open; i < tokens.size(); ++i) {
    if (tokens[i].Is('(')) ++depth;
    if (tokens[i].Is(')') && --depth == 0) return i;
  }
  return tokens.size();
}

/// Turns `f(args) WITHIN GROUP (ORDER BY value [ASC|DESC])`, whose WITHIN is at `within`, into
/// `f(args, value, descending)`. An ordering by more than one value is left for SQLite to refuse.
void RewriteWithinGroup(const Tokens& tokens, size_t within, Edits& edits) {
  const size_t open = within + 2;
  if (open + 2 >= tokens.size() || !tokens[within - 1].Is(')') || !tokens[within + 1].Is("GROUP") ||
      !tokens[open].Is('(') || !tokens[open + 1].Is("ORDER") || !tokens[open + 2].Is("BY")) {
    return;
  }
  const size_t close = ClosingParenthesis(tokens, open);
  if (close == tokens.size()) return;
  size_t last = close - 1;
  const bool descending = tokens[last].Is("DESC");
  if (descending || tokens[last].Is("ASC")) --last;
  if (last <= open + 2) return;
  int32_t depth = 0;
  for (size_t i = open + 3; i <= last; ++i) {
    if (tokens[i].Is('(')) ++depth;
    if (tokens[i].Is(')')) --depth;
    if (tokens[i].Is(',') && depth == 0) return;
  }
  edits.At(within - 1).text = ",";
  for (size_t i = within; i <= open + 2; ++i) edits.At(i).text = "";
  if (last + 1 < close) edits.At(last + 1).text = "";
  edits.At(close).text = descending ? ", 1)" : ", 0)";
}

/// The current date, time or timestamp is the local one, in the stored form, as the dates that
/// are stored are local readings. SQLite's own are in UTC. Empty parentheses after it go.
void RewriteCurrentMoment(const Tokens& tokens, size_t at, Edits& edits) {
  const Token& token = tokens[at];
  edits.At(at).text = token.Is("CURRENT_DATE")   ? "julianday('now', 'localtime', 'start of day')"
                      : token.Is("CURRENT_TIME") ? "time('now', 'localtime')"
                                                 : "julianday(datetime('now', 'localtime'))";
  if (at + 2 < tokens.size() && tokens[at + 1].Is('(') && tokens[at + 2].Is(')')) {
    edits.At(at + 1).text = "";
    edits.At(at + 2).text = "";
  }
}

/// The text of a date literal in the form that julianday reads: the language takes every spelling
/// of a date that the date conversion reads (such as 2020/11/13 or 13 Nov 2020), julianday only ISO
/// 8601. A text that does not read as a date, or that has an offset, is left as it stands.
std::string JulianDayText(std::string_view literal) {
  if (literal.size() < 2) return std::string(literal);
  const std::string_view inside = literal.substr(1, literal.size() - 2);
  const auto parsed = DatetimeFormat::DateStringToVariantDate(FromUtf8(inside));
  if (!parsed || parsed->hasOffset) return std::string(literal);
  const String iso = DatetimeFormat::VariantDateToDateStringISO(parsed->date);
  return "'" + ToUtf8(DatetimeFormat::ISODateStringToDateString(iso)) + "'";
}

void RewriteFunctionsAndLiterals(const Tokens& tokens, Edits& edits) {
  const bool onSystemTable = std::ranges::any_of(tokens, NamesSystemTable);
  for (size_t i = 1; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    if (token.Is("WITHIN")) {
      RewriteWithinGroup(tokens, i, edits);
    } else if (token.IsAnyOf({"CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP"})) {
      RewriteCurrentMoment(tokens, i, edits);
    } else if (i + 1 == tokens.size()) {
      break;
    } else if (tokens[i + 1].Is('(')) {
      if (token.Is("EXTRACT")) RewriteExtract(tokens, i, edits);
      if (token.Is("LOWER")) edits.At(i).text = kLowerFunction;
      if (token.Is("UPPER")) edits.At(i).text = kUpperFunction;
      if (token.Is("UPPER") && onSystemTable) AddFoldedLookup(tokens, i, edits);
    } else if (tokens[i + 1].kind == Token::Kind::kText) {
      if (token.Is("TIME")) edits.At(i).text = "";
      if (token.IsAnyOf({"DATE", "TIMESTAMP"})) {
        edits.At(i).text = "julianday(";
        edits.At(i + 1).text = JulianDayText(tokens[i + 1].text);
        edits.At(i + 1).after += ")";
      }
    }
  }
}

// ---- Long chains

/// The positions of the operators in one unbroken chain of OR, or of AND.
using Chain = std::vector<size_t>;

/// Puts the terms between the operators in groups of a hundred, those in groups again, and so on.
/// The first and the last term stay outside, so it does not matter where they begin and end.
void EndChain(Chain& chain, Edits& edits) {
  constexpr size_t kGroup = 100;
  for (size_t span = kGroup; span < chain.size(); span *= kGroup) {
    for (size_t first = 0; first + span < chain.size(); first += span) {
      edits.At(chain[first]).after += " (";
      edits.At(chain[first + span]).before += ") ";
    }
  }
  chain.clear();
}

/// What is open inside one pair of parentheses, or one CASE.
struct Level {
  Chain ors;
  Chain ands;
  bool inBetween = false;
  bool isCase = false;
};

bool EndsExpression(const Token& token) {
  return token.Is(',') || token.IsAnyOf({"SELECT", "FROM", "WHERE", "ON", "JOIN", "GROUP", "HAVING",
                                         "ORDER", "LIMIT", "WHEN", "THEN", "ELSE", "RETURNING"});
}

void GroupLongChains(const Tokens& tokens, Edits& edits) {
  std::vector<Level> levels(1);
  const auto endChains = [&] {
    EndChain(levels.back().ands, edits);
    EndChain(levels.back().ors, edits);
  };
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    Level& level = levels.back();
    if (token.Is('(') || token.Is("CASE")) {
      levels.emplace_back().isCase = !token.Is('(');
    } else if (level.isCase ? token.Is("END") : token.Is(')') && levels.size() > 1) {
      endChains();
      levels.pop_back();
    } else if (token.Is("BETWEEN")) {
      level.inBetween = true;
    } else if (token.Is("AND")) {
      if (!std::exchange(level.inBetween, false)) level.ands.push_back(i);
    } else if (token.Is("OR")) {
      EndChain(level.ands, edits);
      level.ors.push_back(i);
    } else if (EndsExpression(token)) {
      endChains();
    }
  }
  endChains();
}

// ---- Timestamps with offset

std::string UpperAscii(std::string text) {
  std::ranges::transform(text, text.begin(), [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  });
  return text;
}

/// The name that a name token stands for, in upper case.
std::string UpperNameOf(const Token& token) {
  std::string_view text = token.text;
  std::string name;
  if (token.kind == Token::Kind::kQuotedName && text.size() >= 2) {
    const char close = text.back();
    text = text.substr(1, text.size() - 2);
    for (size_t i = 0; i < text.size(); ++i) {
      name.push_back(text[i]);
      if (text[i] == close && i + 1 < text.size() && text[i + 1] == close) ++i;
    }
  } else {
    name = text;
  }
  return UpperAscii(std::move(name));
}

bool IsComparisonSymbol(const Token& token) {
  return token.Is('=') || token.Is('<') || token.Is('>') || token.Is('!');
}

void ReadAsInstant(size_t first, size_t last, Edits& edits) {
  edits.At(first).before += "julianday(";
  edits.At(last).after += ")";
}

/// A standard DATE, TIME or TIMESTAMP literal is left to its own rewriting.
void ReadTextAsInstant(const Tokens& tokens, size_t index, Edits& edits) {
  const bool isStandard = index > 0 && tokens[index - 1].IsAnyOf({"DATE", "TIME", "TIMESTAMP"});
  if (index < tokens.size() && tokens[index].kind == Token::Kind::kText && !isStandard) {
    ReadAsInstant(index, index, edits);
  }
}

/// Reads the text literals that the column ending before `next` is compared with as instants.
/// False when the column is not compared there.
bool ReadOperandsAfter(const Tokens& tokens, size_t next, Edits& edits) {
  if (next < tokens.size() && tokens[next].Is("NOT")) ++next;
  if (next >= tokens.size()) return false;
  if (IsComparisonSymbol(tokens[next])) {
    while (next < tokens.size() && IsComparisonSymbol(tokens[next])) ++next;
    ReadTextAsInstant(tokens, next, edits);
    return true;
  }
  if (tokens[next].Is("BETWEEN")) {
    ReadTextAsInstant(tokens, next + 1, edits);
    if (next + 2 < tokens.size() && tokens[next + 2].Is("AND")) {
      ReadTextAsInstant(tokens, next + 3, edits);
    }
    return true;
  }
  if (tokens[next].Is("IN")) {
    if (next + 1 >= tokens.size() || !tokens[next + 1].Is('(')) return true;
    // Each element that is one text literal.
    int32_t depth = 0;
    size_t element = next + 2;
    for (size_t i = element; i < tokens.size(); ++i) {
      if (tokens[i].Is('(')) ++depth;
      const bool closes = tokens[i].Is(')') && depth-- == 0;
      if (!closes && !(tokens[i].Is(',') && depth == 0)) continue;
      if (i == element + 1) ReadTextAsInstant(tokens, element, edits);
      if (closes) break;
      element = i + 1;
    }
    return true;
  }
  return false;
}

/// Reads the text literal that the column starting after `previous` is compared with as an
/// instant. False when the column is not compared there.
bool ReadOperandBefore(const Tokens& tokens, size_t previous, Edits& edits) {
  if (!IsComparisonSymbol(tokens[previous])) return false;
  while (previous > 0 && IsComparisonSymbol(tokens[previous])) --previous;
  ReadTextAsInstant(tokens, previous, edits);
  return true;
}

}  // namespace

std::string CompareTimestampsAsInstants(std::string_view condition,
                                        std::span<const std::string> columns) {
  if (columns.empty()) return std::string(condition);
  std::vector<std::string> names;
  for (const std::string& column : columns) names.push_back(UpperAscii(column));
  const Tokens tokens = Tokenize(condition);
  Edits edits(tokens);
  for (size_t first = 0; first < tokens.size(); ++first) {
    if (!tokens[first].IsName() || (first > 0 && tokens[first - 1].Is('.'))) continue;
    const size_t end = EndOfColumnName(tokens, first);
    if (std::ranges::find(names, UpperNameOf(tokens[end - 1])) == names.end()) continue;
    if (end < tokens.size() && tokens[end].Is('(')) continue;  // a function of that name
    const bool isCompared = ReadOperandsAfter(tokens, end, edits) ||
                            (first > 0 && ReadOperandBefore(tokens, first - 1, edits));
    if (isCompared) ReadAsInstant(first, end - 1, edits);
  }
  return edits.ApplyTo(condition);
}

std::string RewriteStatement(std::string_view sql) {
  const Tokens tokens = Tokenize(sql);
  if (tokens.empty() || !tokens[0].IsAnyOf({"SELECT", "WITH", "INSERT", "UPDATE", "DELETE"})) {
    return std::string(sql);
  }
  Edits edits(tokens);
  RewriteFunctionsAndLiterals(tokens, edits);
  GroupLongChains(tokens, edits);
  return edits.ApplyTo(sql);
}

std::string FoldedKeyOf(std::string_view column) {
  const std::string name(column);
  return "(CASE WHEN length(" + name + ") = length(CAST(" + name + " AS BLOB)) THEN " + name +
         " || '' ELSE length(" + name + ") END) COLLATE NOCASE";
}

}  // namespace morvath::sqlite
