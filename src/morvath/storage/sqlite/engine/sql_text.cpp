#include "morvath/storage/sqlite/engine/sql_text.h"

#include <algorithm>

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
  int depth = 0;
  for (const Token& token : tokens) {
    if (depth == 0) visit(token);
    depth += token.Is('(') - token.Is(')');
  }
}

bool StaysInItsPlace(const Tokens& tokens) {
  constexpr std::string_view kForbidden("\0;?:@$#", 7);
  int depth = 0;
  for (const Token& token : tokens) {
    depth += token.Is('(') - token.Is(')');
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

HRESULT Accept(TextView clause, bool isCondition, std::string& accepted) {
  const std::string text = ToUtf8(clause);
  const Tokens tokens = Tokenize(text);
  if (!StaysInItsPlace(tokens) || (isCondition && HoldsTableExpression(tokens))) {
    return FdaCoreUtil::ChainError(kErrorInvalidSql, IWorkspace::kId,
                                   Format(u"This is not one complete clause: %.200s", clause));
  }
  accepted = tokens.empty() ? "" : TextBetween(tokens.front(), tokens.back());
  return S_OK;
}

}  // namespace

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
  if (!text.empty()) givenClauses_.emplace_back(clause);
  size_t tailStart = text.size();
  ForEachOuterToken(Tokenize(text), [&](const Token& token) {
    if (token.IsAnyOf({"ORDER", "GROUP"})) {
      tailStart = std::min<size_t>(tailStart, token.text.data() - text.data());
    }
  });
  if (tailStart > 0) {
    AddCondition(
        CompareTimestampsAsInstants(std::string_view(text).substr(0, tailStart), instantColumns));
  }
  if (tailStart < text.size()) tail_.insert(0, " " + text.substr(tailStart));
  return S_OK;
}

HRESULT Selection::AddPostfixClause(TextView clause) {
  std::string text;
  RETURN_IF_FAILED(AcceptClause(clause, text));
  if (!text.empty()) tail_ += " " + text;
  return S_OK;
}

void Selection::AddCondition(std::string_view condition) {
  AppendItem(condition_, "(", " AND ");
  condition_.append(condition).push_back(')');
}

void Selection::SetPage(int64_t offset, int64_t count) {
  page_.clear();
  if (offset <= 0 && count < 0) return;
  page_ = " LIMIT " + std::to_string(count) + " OFFSET " + std::to_string(offset);
}

std::string Selection::Select(std::string_view columns, std::string_view tables) const {
  std::string sql = "SELECT ";
  if (!prefix_.empty()) sql += prefix_ + ' ';
  return sql.append(columns).append(" FROM ").append(tables) + Where() + tail_ + page_;
}

bool Selection::KeepsRowsApart() const {
  bool combines = !prefix_.empty();
  ForEachOuterToken(Tokenize(tail_), [&](const Token& token) {
    combines |= token.IsAnyOf({"GROUP", "HAVING", "UNION", "INTERSECT", "EXCEPT"});
  });
  return !combines;
}

}  // namespace morvath::sqlite
