#include "morvath/model/queries/sql_check.h"

#include <memory>
#include <vector>

#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/errors/sql.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/sql/parser/sql_parse.h"
#include "morvath/sql/statements/ordering.h"
#include "morvath/sql/statements/select_list.h"
#include "morvath/sql/text/cursor.h"
#include "morvath/sql/tree/roots.h"
#include "morvath/sql/workspace/translation.h"

// Outside a server this is the only guard on the clauses that callers pass in, so it accepts
// nothing but one well-formed clause of the kind asked for: no second statement, no comment, no
// quote left open, and no NUL, after which a database would read something else than was checked.

namespace morvath {
namespace {

/// One clause of a where text: the condition, or a GROUP BY, HAVING or ORDER BY after it.
struct Segment {
  SqlClauseKind kind;
  TextView text;
};

bool IsBlank(TextView text) { return text.find_first_not_of(u" \t\r\n\f\v") == TextView::npos; }

SqlClauseKind PostfixKindAt(const SqlCursor& in) {
  const SqlToken& token = in.Peek();
  if (token.IsWord(u"GROUP")) return SqlClauseKind::kGroupBy;
  if (token.IsWord(u"HAVING")) return SqlClauseKind::kHaving;
  if (token.IsWord(u"ORDER")) return SqlClauseKind::kOrderBy;
  return SqlClauseKind::kWhere;
}

/// Where a clause stands in a where text: the condition, then GROUP BY, HAVING and ORDER BY.
int32_t RankOf(SqlClauseKind kind) {
  switch (kind) {
    case SqlClauseKind::kGroupBy:
      return 1;
    case SqlClauseKind::kHaving:
      return 2;
    case SqlClauseKind::kOrderBy:
      return 3;
    default:
      return 0;
  }
}

/// Reads every token of the text. Fails on what no token can start with (such as an open quote),
/// on "--" and "/*", and on anything after a semicolon. A where text is also cut where a GROUP BY,
/// HAVING or ORDER BY begins outside parentheses; each may come once, and in that order.
HRESULT ScanClause(TextView text, SqlClauseKind kind, std::vector<Segment>& segments) {
  if (text.find(u'\0') != TextView::npos) return kErrorInvalidSql;
  const bool split = kind == SqlClauseKind::kWhere;
  SqlCursor in(text);
  const char16_t* start = text.data();
  int32_t depth = 0;
  while (!in.AtEnd()) {
    const SqlToken& token = in.Peek();
    if (token.kind == SqlTokenKind::kInvalid) return kErrorInvalidSql;
    if (split && depth == 0 && PostfixKindAt(in) != SqlClauseKind::kWhere) {
      const SqlClauseKind next = PostfixKindAt(in);
      if (RankOf(next) <= RankOf(kind)) return kErrorInvalidSql;
      const char16_t* here = token.spelling.data();
      segments.push_back({kind, TextView(start, static_cast<size_t>(here - start))});
      kind = next;
      start = here;
    }
    if (token.IsSymbol(u"(")) ++depth;
    if (token.IsSymbol(u")")) --depth;
    const SqlToken taken = in.Take();
    const TextView after = in.Rest();
    const bool comment = (taken.IsSymbol(u"-") && after.starts_with(u'-')) ||
                         (taken.IsSymbol(u"/") && after.starts_with(u'*'));
    if (comment) return kErrorInvalidSql;
  }
  TextView rest = in.Rest();
  const size_t semicolon = rest.find(u';');
  if (semicolon != TextView::npos) {
    if (!IsBlank(rest.substr(semicolon + 1))) return kErrorInvalidSql;
    rest = rest.substr(0, semicolon);
    // A semicolon may end a clause; alone it is none.
    if (IsBlank(text.substr(0, static_cast<size_t>(rest.data() - text.data()) + rest.size()))) {
      return kErrorInvalidSql;
    }
  }
  if (!IsBlank(rest)) return kErrorInvalidSql;
  const char16_t* end = rest.data() + rest.size();
  segments.push_back({kind, TextView(start, static_cast<size_t>(end - start))});
  return S_OK;
}

template <class Tree>
HRESULT Parsed(SqlReturnCode code, const std::unique_ptr<Tree>& tree) {
  return code == eSuccess && tree ? S_OK : kErrorInvalidSql;
}

/// Parses one clause whole, and lists the names it refers to.
HRESULT ParseSegment(const Segment& segment, std::vector<String>& names) {
  SqlParse parser;
  const auto list = [&names](const auto& tree) {
    std::vector<String> found;
    if (tree->symbolTable) tree->symbolTable->GetQualifiedColumnNames(found);
    names.insert(names.end(), found.begin(), found.end());
    return S_OK;
  };
  switch (segment.kind) {
    case SqlClauseKind::kWhere: {
      if (IsBlank(segment.text)) return S_OK;
      std::unique_ptr<SqlNodeWhere> where;
      RETURN_IF_FAILED(Parsed(parser.ParseWhereClause(segment.text, where), where));
      return list(where);
    }
    case SqlClauseKind::kHaving: {
      std::unique_ptr<SqlNodeWhere> having;
      RETURN_IF_FAILED(Parsed(parser.ParseHavingClause(segment.text, having), having));
      return list(having);
    }
    case SqlClauseKind::kGroupBy: {
      std::unique_ptr<SqlNodeGroupBy> groupBy;
      RETURN_IF_FAILED(Parsed(parser.ParseGroupByClause(segment.text, groupBy), groupBy));
      return list(groupBy);
    }
    case SqlClauseKind::kOrderBy: {
      std::unique_ptr<SqlNodeOrderBy> orderBy;
      RETURN_IF_FAILED(Parsed(parser.ParseOrderByClause(segment.text, orderBy), orderBy));
      return list(orderBy);
    }
    case SqlClauseKind::kSelect: {
      std::unique_ptr<SqlNodeSelectList> selectList;
      RETURN_IF_FAILED(Parsed(parser.ParseSelectList(segment.text, selectList), selectList));
      return list(selectList);
    }
  }
  return E_INVALIDARG;
}

using Translator = HRESULT (*)(IWorkspace*, ITable*, const String&, String&, IStringArray**);

Translator TranslatorOf(SqlClauseKind kind) {
  switch (kind) {
    case SqlClauseKind::kWhere:
      return KivCoreUtil::TranslateWhereClause;
    case SqlClauseKind::kHaving:
      return KivCoreUtil::TranslateHaving;
    case SqlClauseKind::kGroupBy:
      return KivCoreUtil::TranslateGroupBy;
    case SqlClauseKind::kOrderBy:
      return KivCoreUtil::TranslateOrderBy;
    case SqlClauseKind::kSelect:
      return KivCoreUtil::TranslateSelectList;
  }
  return nullptr;
}

/// Rewrites one clause for the workspace's database, and lists the names it refers to.
HRESULT TranslateSegment(IWorkspace* workspace, ITable* table, const Segment& segment,
                         String& rewritten, std::vector<String>& names) {
  if (segment.kind == SqlClauseKind::kWhere && IsBlank(segment.text)) return S_OK;
  String text;
  IStringArrayPtr columns;
  RETURN_IF_FAILED(
      TranslatorOf(segment.kind)(workspace, table, String(segment.text), text, &columns));
  if (!rewritten.empty() && !text.starts_with(u' ')) rewritten.append(u" ");
  rewritten.append(text);
  return ReadAll(columns, names);
}

bool IsKnownKind(SqlClauseKind kind) { return TranslatorOf(kind) != nullptr; }

class SQLCheck final : public Implements<ISQLCheck, ISQLClauseCheck> {
 public:
  HRESULT CheckSubFields(TextView subFields) override {
    return Check(subFields, SqlClauseKind::kSelect, nullptr);
  }

  /// Also takes a GROUP BY, HAVING or ORDER BY, alone or after the condition.
  HRESULT CheckWhereClause(TextView whereClause) override {
    return Check(whereClause, SqlClauseKind::kWhere, nullptr);
  }

  /// Without a workspace the clause comes back as it was given.
  HRESULT CheckClause(IWorkspace* workspace, ITable* table, TextView clause, SqlClauseKind kind,
                      IStringArray** columns, BSTR* rewritten) override {
    if (columns) *columns = nullptr;
    if (rewritten) *rewritten = nullptr;
    if (!IsKnownKind(kind)) return E_INVALIDARG;
    std::vector<Segment> segments;
    std::vector<String> names;
    RETURN_IF_FAILED(Check(clause, kind, &segments));
    String text;
    if (!workspace) {
      text = clause;
      for (const Segment& segment : segments) RETURN_IF_FAILED(ParseSegment(segment, names));
    } else {
      for (const Segment& segment : segments) {
        RETURN_IF_FAILED(TranslateSegment(workspace, table, segment, text, names));
      }
    }
    if (columns) {
      IStringArrayPtr list = MakeStringArray(names);
      if (!list) return E_OUTOFMEMORY;
      *columns = list.Detach();
    }
    return rewritten ? Answer(rewritten, text) : S_OK;
  }

 private:
  static HRESULT Check(TextView text, SqlClauseKind kind, std::vector<Segment>* kept) {
    std::vector<Segment> segments;
    if (IsBlank(text)) {
      if (kept) kept->clear();
      return S_OK;
    }
    RETURN_IF_FAILED(ScanClause(text, kind, segments));
    std::vector<String> names;
    for (const Segment& segment : segments) RETURN_IF_FAILED(ParseSegment(segment, names));
    if (kept) *kept = std::move(segments);
    return S_OK;
  }
};

const auto kRegistered = RegisterClass<SQLCheck>(kSQLCheckClass);

}  // namespace
}  // namespace morvath
