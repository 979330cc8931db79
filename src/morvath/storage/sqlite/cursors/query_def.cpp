/*
 * Keeps the clauses of a query as plain text and makes a Query of them only when a cursor or the
 * text of the SELECT is asked for. The setters store what they are given unchecked, so a clause
 * that isn't accepted fails at evaluation and not when it is put. Both ways out go through
 * MakeQuery, which reads the clauses afresh at each call, so a later change to one affects only
 * what is evaluated after it.
 */
#include "morvath/model/workspace/query_def.h"

#include "morvath/platform/sqlite/sql_tokens.h"
#include "morvath/storage/sqlite/cursors/query_cursor.h"

namespace morvath::sqlite {
namespace {

class QueryDef final : public Implements<IQueryDef2> {
 public:
  explicit QueryDef(SqliteWorkspace& workspace) : workspace_(&workspace) {}

  HRESULT get_Tables(BSTR* tables) override { return Answer(tables, tables_); }
  HRESULT put_Tables(TextView tables) override { return Set(tables_, tables); }
  HRESULT get_SubFields(BSTR* subFields) override { return Answer(subFields, subFields_); }
  HRESULT put_SubFields(TextView subFields) override { return Set(subFields_, subFields); }
  HRESULT get_WhereClause(BSTR* clause) override { return Answer(clause, where_); }
  HRESULT put_WhereClause(TextView clause) override { return Set(where_, clause); }
  HRESULT get_PrefixClause(BSTR* clause) override { return Answer(clause, prefix_); }
  HRESULT put_PrefixClause(TextView clause) override { return Set(prefix_, clause); }
  HRESULT get_PostfixClause(BSTR* clause) override { return Answer(clause, postfix_); }
  HRESULT put_PostfixClause(TextView clause) override { return Set(postfix_, clause); }

  HRESULT Evaluate(ICursor** cursor) override { return Evaluate2(VARIANT_FALSE, cursor); }

  HRESULT Evaluate2(VARIANT_BOOL recycling, ICursor** cursor) override {
    RETURN_IF_FAILED(ClearOut(cursor));
    Query query;
    RETURN_IF_FAILED(MakeQuery(query));
    return OpenQueryCursor(*workspace_, query, recycling, cursor);
  }

  /// The query that the clauses make, each of them accepted as a piece of it.
  HRESULT MakeQuery(Query& query) const {
    RETURN_IF_FAILED(AcceptClause(subFields_, query.columns));
    RETURN_IF_FAILED(AcceptClause(tables_, query.tables));
    RETURN_IF_FAILED(query.selection.SetPrefixClause(prefix_));
    // Needs the tables accepted above: their names tell which columns of the where clause hold
    // timestamps with offset.
    RETURN_IF_FAILED(query.selection.AddWhereClause(where_, InstantColumns(query.tables)));
    RETURN_IF_FAILED(query.selection.AddPostfixClause(postfix_));
    // Sub-fields put as an empty text ask for every column, as the initial "*" does.
    if (query.columns.empty()) query.columns = "*";
    return S_OK;
  }

 private:
  /// The columns of timestamps with offset of the tables that `tables` names.
  std::vector<std::string> InstantColumns(std::string_view tables) const {
    std::vector<std::string> names;
    // Every name in the clause is tried as a table, so an alias or another word that names none is
    // passed over.
    for (const Token& token : Tokenize(tables)) {
      if (!token.IsName()) continue;
      // A quoted name loses its first and last character: the ten characters of "my roads" with
      // its quotes become the eight between them.
      const std::string_view text = token.kind == Token::Kind::kQuotedName
                                        ? token.text.substr(1, token.text.size() - 2)
                                        : token.text;
      const String name = FromUtf8(text);
      bool isTable = false;
      TableSchema schema;
      // A table that can't be looked up or described adds no columns here, and the query goes on
      // without them.
      if (FAILED(workspace_->Tables().Contains(name, isTable)) || !isTable ||
          FAILED(workspace_->Tables().Describe(name, schema))) {
        continue;
      }
      AddInstantColumnNames(schema.columns, names);
    }
    return names;
  }

  static HRESULT Set(String& clause, TextView text) {
    clause = text;
    return S_OK;
  }

  // Counted, so the workspace outlives each query definition made from it.
  const ComPtr<SqliteWorkspace> workspace_;
  String tables_;
  String subFields_ = u"*";
  String where_;
  String prefix_;
  String postfix_;
};

}  // namespace

HRESULT SqliteWorkspace::CreateQueryDef(IQueryDef** queryDef) {
  return Answer(queryDef, MakeObject<QueryDef>(*this));
}

HRESULT SqliteWorkspace::StatementOfQueryDef(IQueryDef* queryDef, String* statement) {
  if (!statement) return E_POINTER;
  // Only an object of the class above has clauses to read this way; any other implementation of
  // the interface is refused.
  const auto* ours = ImplementationOf<QueryDef>(queryDef);
  if (!ours) return E_INVALIDARG;
  Query query;
  // The caller's text is assigned only after this succeeds, so a refused clause leaves it as it
  // was.
  RETURN_IF_FAILED(ours->MakeQuery(query));
  *statement = FromUtf8(query.selection.Select(query.columns, query.tables));
  return S_OK;
}

}  // namespace morvath::sqlite
