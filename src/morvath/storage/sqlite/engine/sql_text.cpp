/*
 * Checks clauses written by callers and assembles them into one SELECT. A clause is cut into
 * tokens and accepted if its parentheses close within it and no semicolon or parameter sign stands
 * among its symbols, so that it can't reach into the SQL around it. Parameters pass through a path
 * of their own, which numbers them anew and lists them as markers. Accepted conditions are joined
 * with AND, while an outer ORDER or GROUP and what follows it moves to the tail behind them.
 * Tokens point into the text they were cut from, which must outlive them.
 */
#include "morvath/storage/sqlite/engine/sql_text.h"

#include <algorithm>
#include <charconv>

#include "morvath/core/errors/chain_error.h"
#include "morvath/model/errors/sql.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/sqlite/sql_tokens.h"
#include "morvath/storage/sqlite/engine/statement_rewriting.h"

namespace morvath::sqlite {
namespace {

/// Calls `visit` for each token that stands outside all parentheses.
template <class Visit>
void ForEachOuterToken(const Tokens& tokens, Visit visit) {
  // The depth changes after the visit, so an outer "(" is itself visited but its ")" is not: "a,
  // f(b, c)" gives a, the comma, f and "(".
  int depth = 0;
  for (const Token& token : tokens) {
    if (depth == 0) visit(token);
    depth += token.Is('(') - token.Is(')');
  }
}

bool StaysInItsPlace(const Tokens& tokens) {
  // The length is given because the list begins with a zero character, at which a plain literal
  // would end.
  constexpr std::string_view kForbidden("\0;?:@$#", 7);
  int depth = 0;
  for (const Token& token : tokens) {
    depth += token.Is('(') - token.Is(')');
    // Checked at each token, not just at the end: "a) OR (b" has as many openings as closings, yet
    // would close a parenthesis of the statement around it. An unclosed token would swallow what
    // follows the clause.
    if (depth < 0 || token.kind == Token::Kind::kUnclosed) return false;
    if (token.kind == Token::Kind::kSymbol && kForbidden.find(token.text) != kForbidden.npos) {
      return false;
    }
  }
  return depth == 0;
}

/// A condition has no use for a common table expression, through which it could recurse without
/// end; only a whole statement may hold one.
bool HoldsTableExpression(const Tokens& tokens) {
  return std::ranges::any_of(tokens, [](const Token& token) { return token.Is("WITH"); });
}

HRESULT RefuseClause(TextView clause) {
  return FdaCoreUtil::ChainError(kErrorInvalidSql, IWorkspace::kId,
                                 Format(u"This is not one complete clause: %.200s", clause));
}

HRESULT Accept(TextView clause, bool isCondition, std::string& accepted) {
  // Most filters leave most clauses empty.
  if (clause.empty()) {
    accepted.clear();
    return S_OK;
  }
  const std::string text = ToUtf8(clause);
  const Tokens tokens = Tokenize(text);
  if (!StaysInItsPlace(tokens) || (isCondition && HoldsTableExpression(tokens))) {
    return RefuseClause(clause);
  }
  // Whatever stands before the first token or after the last is left out; a clause without tokens
  // becomes empty.
  accepted = tokens.empty() ? "" : TextBetween(tokens.front(), tokens.back());
  return S_OK;
}

bool IsComparison(const Token& token) {
  return token.Is('=') || token.Is('<') || token.Is('>') || token.Is('!');
}

/// The column named just before the comparison that precedes the token at `marker`, if any.
std::string ComparedColumn(const Tokens& tokens, size_t marker) {
  // Steps back over at most two signs, since ">=" is two tokens. In "T.C >= ?" the marker is token
  // 5, `first` becomes 3 and `start` goes from 2 to 0; the result is "C", without its qualifier.
  size_t first = marker;
  while (first > 0 && marker - first < 2 && IsComparison(tokens[first - 1])) --first;
  if (first == marker || first == 0) return {};
  size_t start = first - 1;
  while (start >= 2 && tokens[start - 1].Is('.') && tokens[start - 2].IsName()) start -= 2;
  // The name must reach exactly to the comparison.
  if (EndOfColumnName(tokens, start) != first) return {};
  return std::string(tokens[first - 1].text);
}

}  // namespace

// Rewrites each marker as a numbered parameter, counting from `firstNumber` in order of first
// appearance. With 3, "A = :x AND B = :y OR C = :x" becomes "A = ?3 AND B = ?4 OR C = ?3", with
// two markers.
HRESULT AcceptParameterizedCondition(TextView clause, int firstNumber, std::string& accepted,
                                     std::vector<ParameterMarker>& markers) {
  accepted.clear();
  markers.clear();
  const std::string text = ToUtf8(clause);
  const Tokens tokens = Tokenize(text);
  const auto joined = [&](size_t i) {  // the token after i, written without a gap
    return i + 1 < tokens.size() && tokens[i + 1].kind == Token::Kind::kWord &&
           tokens[i + 1].text.data() == tokens[i].text.data() + 1;
  };
  // The tokens other than accepted markers. `StaysInItsPlace` refuses parameter signs, so it is
  // given these, and a stray ":" or "@" still fails.
  Tokens rest;
  std::string written;
  const char* copiedTo = tokens.empty() ? nullptr : tokens.front().text.data();
  bool byPlace = false, byName = false;
  int highestPlace = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    const bool named = token.Is(':') && joined(i) && tokens[i + 1].IsName();
    const bool numbered = token.Is('?') && joined(i) && !tokens[i + 1].IsName();
    if (!token.Is('?') && !named) {
      rest.push_back(token);
      continue;
    }
    (named ? byName : byPlace) = true;
    std::string name;
    if (named) {
      name = ":" + std::string(tokens[i + 1].text);
    } else {
      // A bare "?" takes the place after the highest so far: after "?5" it is 6.
      int place = highestPlace + 1;
      if (numbered) {
        const std::string_view digits = tokens[i + 1].text;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), place);
        // Refuses a number too large for an int, one with other characters behind its digits, and
        // places outside 1 to 999.
        if (error != std::errc() || end != digits.data() + digits.size() || place < 1 ||
            place > 999) {
          return RefuseClause(clause);
        }
      }
      highestPlace = std::max(highestPlace, place);
      name = std::to_string(place);
    }
    auto found = std::ranges::find(markers, name, &ParameterMarker::name);
    if (found == markers.end()) {
      markers.push_back({name, ComparedColumn(tokens, i)});
      // Adding a marker can move the vector's storage, so the iterator is taken afresh before the
      // number is computed from it.
      found = markers.end() - 1;
    }
    written.append(copiedTo, token.text.data());
    written += "?" + std::to_string(firstNumber + (found - markers.begin()));
    // A named or numbered marker spans two tokens; the second is skipped here so that the loop
    // doesn't see it again.
    const Token& last = named || numbered ? tokens[++i] : token;
    copiedTo = last.text.data() + last.text.size();
  }
  // Places and names can't be mixed in one clause.
  if ((byPlace && byName) || !StaysInItsPlace(rest) || HoldsTableExpression(rest)) {
    markers.clear();
    return RefuseClause(clause);
  }
  if (copiedTo) written.append(copiedTo, tokens.back().text.data() + tokens.back().text.size());
  accepted = std::move(written);
  return S_OK;
}

// Splits at outer commas: "A, f(B, C)" gives two items. Empty items are dropped, and the items are
// views into `list`, which must outlast them.
std::vector<std::string_view> SplitList(std::string_view list) {
  const Tokens tokens = Tokenize(list);
  std::vector<std::string_view> items;
  const Token* first = tokens.data();
  const auto endItemBefore = [&](const Token* end) {
    if (end != first) items.push_back(TextBetween(*first, end[-1]));
  };
  ForEachOuterToken(tokens, [&](const Token& token) {
    if (!token.Is(',')) return;
    endItemBefore(&token);
    first = &token + 1;
  });
  endItemBefore(tokens.data() + tokens.size());
  return items;
}

void AppendItem(std::string& list, std::string_view item, std::string_view separator) {
  if (!list.empty()) list += separator;
  list += item;
}

HRESULT AcceptClause(TextView clause, std::string& accepted) {
  return Accept(clause, false, accepted);
}

HRESULT AcceptCondition(TextView clause, std::string& accepted) {
  return Accept(clause, true, accepted);
}

HRESULT Selection::AddWhereClause(TextView clause, std::span<const std::string> instantColumns) {
  std::string text;
  RETURN_IF_FAILED(AcceptCondition(clause, text));
  AddAcceptedWhereClause(clause, text, instantColumns);
  return S_OK;
}

HRESULT Selection::AddParameterizedWhereClause(TextView clause, int firstNumber,
                                               std::span<const std::string> instantColumns,
                                               std::vector<ParameterMarker>& markers) {
  std::string text;
  RETURN_IF_FAILED(AcceptParameterizedCondition(clause, firstNumber, text, markers));
  AddAcceptedWhereClause(clause, text, instantColumns);
  return S_OK;
}

void Selection::AddAcceptedWhereClause(TextView clause, const std::string& text,
                                       std::span<const std::string> instantColumns) {
  // Kept as the caller wrote it, for `PointAtGivenClause` to quote.
  if (!text.empty()) givenClauses_.emplace_back(clause);
  size_t tailStart = text.size();
  ForEachOuterToken(Tokenize(text), [&](const Token& token) {
    if (token.IsAnyOf({"ORDER", "GROUP"})) {
      // The earliest outer keyword wins: in "A = 1 ORDER BY B" the tail starts at 6. An ORDER
      // inside parentheses stays with the condition.
      tailStart = std::min<size_t>(tailStart, token.text.data() - text.data());
    }
  });
  if (tailStart > 0) {
    AddCondition(
        CompareTimestampsAsInstants(std::string_view(text).substr(0, tailStart), instantColumns));
  }
  // Put in front, so that it precedes postfix clauses added earlier.
  if (tailStart < text.size()) tail_.insert(0, " " + text.substr(tailStart));
}

HRESULT Selection::AddPostfixClause(TextView clause) {
  std::string text;
  RETURN_IF_FAILED(AcceptClause(clause, text));
  if (!text.empty()) tail_ += " " + text;
  return S_OK;
}

// The parentheses keep an OR inside its condition: "A OR B" and "C" give "(A OR B) AND (C)".
void Selection::AddCondition(std::string_view condition) {
  AppendItem(condition_, "(", " AND ");
  condition_.append(condition).push_back(')');
}

void Selection::SetPage(int64_t offset, int64_t count) {
  page_.clear();
  // A negative count means no limit, as in SQLite, where OFFSET still needs a LIMIT before it:
  // offset 20 with count -1 gives " LIMIT -1 OFFSET 20". A count of 0 is kept and selects nothing.
  if (offset <= 0 && count < 0) return;
  page_ = " LIMIT " + std::to_string(count) + " OFFSET " + std::to_string(offset);
}

std::string Selection::Select(std::string_view columns, std::string_view tables) const {
  std::string sql = "SELECT ";
  if (!prefix_.empty()) sql += prefix_ + ' ';
  return sql.append(columns).append(" FROM ").append(tables) + Where() + tail_ + page_;
}

// Any prefix counts as combining rows, whatever it says; in the tail, only keywords outside
// parentheses do.
bool Selection::KeepsRowsApart() const {
  bool combines = !prefix_.empty();
  ForEachOuterToken(Tokenize(tail_), [&](const Token& token) {
    combines |= token.IsAnyOf({"GROUP", "HAVING", "UNION", "INTERSECT", "EXCEPT"});
  });
  return !combines;
}

}  // namespace morvath::sqlite
