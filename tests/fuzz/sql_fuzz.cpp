// Any text gives a tree or a result code, and what a tree writes reads back as the same tree.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

#include "morvath/sql/parser/query_builder_parse.h"
#include "morvath/sql/statements/select.h"
#include "morvath/sql/statements/statement.h"
#include "support/sql_trees.h"

namespace morvath {
namespace {

/// Whether a name may be written in a form that the lexer doesn't read: a lone "*".
bool HasUnreadableName(TextView text) { return Contains(text, u"\"*\"") || Contains(text, u"`*`"); }

template <class Tree>
void RoundTrip(SqlParse& parser, SqlReturnCode (SqlParse::*parse)(TextView, std::unique_ptr<Tree>&),
               TextView text) {
  std::unique_ptr<Tree> tree;
  if (((parser.*parse)(text, tree) == eSuccess) != (tree != nullptr)) std::abort();
  if (!tree) return;
  const std::optional<String> written = Written(*tree);
  tree->SemanticCheck();
  if (!written || HasUnreadableName(text)) return;

  // The parentheses that writing adds may pass the limit of nesting.
  const SqlReturnCode result = (parser.*parse)(*written, tree);
  if (result == eSemanticError && written->size() > SqlParse::kMaxDepth / 2) return;
  if (result != eSuccess || Written(*tree) != written) std::abort();
}

/// Nothing when the clause can't be used.
std::optional<bool> Selects(TextView clause) {
  const auto where = CheckedWhere(clause);
  if (!where) return std::nullopt;
  return where->Evaluate(RowFor(*where->symbolTable, {{u"i", 3},
                                                      {u"x", -0.5},
                                                      {u"s", u"ab"},
                                                      {u"d", Variant::Date(44148.5)},
                                                      {u"z", Variant::Date(1)}}));
}

void KeepsItsMeaning(TextView clause) {
  const std::optional<bool> selected = Selects(clause);
  // The clock moves on, and a DATE or TIME literal writes only its own half of a moment.
  if (!selected || ContainsNoCase(clause, u"DATE") || ContainsNoCase(clause, u"TIME")) return;
  const auto again = Selects(Written(*CheckedWhere(clause)).value_or(String()));
  if (again && again != selected) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const String text = FromUtf8({reinterpret_cast<const char*>(data), size});
  SqlParse parser;
  RoundTrip(parser, &SqlParse::ParseSqlStatement, text);
  RoundTrip(parser, &SqlParse::ParseWhereClause, text);
  RoundTrip(parser, &SqlParse::ParseSelectList, text);
  KeepsItsMeaning(text);

  std::unique_ptr<SqlSelectStatement> query;
  if (QueryBuilderSqlParse().ParseSelectStatement(text, query) == eSuccess) Written(*query);
  return 0;
}

}  // namespace morvath
