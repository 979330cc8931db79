/*
 * Turns a query into a read cursor, or into a bare description of its result columns. Both entry
 * points prepare the statement first, then pair the text of the select list with the columns that
 * the prepared statement reports, since neither tells enough alone: the text gives aliases and
 * qualifiers, the statement gives origin tables and declared types. The cursor then takes over the
 * statement, settles types still unknown from the first row, and finds fields by the names
 * gathered earlier. Description has to end before the statement is handed to the cursor, as the
 * describer holds a reference to it.
 */
#include "morvath/storage/sqlite/cursors/query_cursor.h"

#include <algorithm>

#include "morvath/model/class_ids/rows.h"
#include "morvath/platform/sqlite/sql_tokens.h"
#include "morvath/storage/sqlite/cursors/sqlite_cursor.h"
#include "morvath/storage/sqlite/schema/values.h"

namespace morvath::sqlite {
namespace {

/// A column of the result with the names that it is found by.
struct ResultColumn {
  Column column;
  /// What was asked for, without its alias.
  String asked;
  // The name after its qualifier, made from the alias if there is one; for an expression without
  // an alias, its whole text.
  String bareName;
  String table;
  /// What stood before its name in the query; empty for none.
  String qualifier;
};

using ResultColumns = std::vector<ResultColumn>;

String TextOf(const Tokens& tokens) { return FromUtf8(TextBetween(tokens.front(), tokens.back())); }

// The part just before the last one, so `main.roads.name` gives `roads`, and a name of one part
// gives an empty string.
String QualifierOf(TextView name) {
  const std::vector<String> parts = SplitQualifiedName(name);
  return parts.size() > 1 ? UnquoteName(parts[parts.size() - 2]) : String();
}

/// Works out the names and types of a query's columns.
class ColumnDescriber {
 public:
  ColumnDescriber(SqliteWorkspace& workspace, const Query& query, const Statement& statement)
      : workspace_(workspace), query_(query), statement_(statement) {}

  HRESULT Describe(ResultColumns& columns) {
    const std::vector<std::string_view> items = SplitList(query_.columns);
    for (const std::string_view item : items) {
      Tokens tokens = Tokenize(item);
      // DISTINCT or ALL stands before the first item and belongs to the whole list; left in place,
      // it would become part of that column's name.
      if (tokens.size() > 1 && tokens[0].IsAnyOf({"DISTINCT", "ALL"})) tokens.erase(tokens.begin());
      // Only an item that ends in a star is expanded: `COUNT(*)` ends in a parenthesis and is one
      // column.
      RETURN_IF_FAILED(tokens.back().Is('*') ? DescribeStar(tokens, items.size() == 1)
                                             : DescribeItem(std::move(tokens)));
    }
    // A prefix clause may have brought columns of its own.
    if (std::ssize(columns_) != statement_.ColumnCount()) return E_INVALIDARG;
    columns = std::move(columns_);
    return S_OK;
  }

 private:
  int Next() const { return static_cast<int>(columns_.size()); }

  /// Compiles, and never runs, a query for other columns of the same tables.
  HRESULT Probe(std::string_view columns, Statement& probe) const {
    return workspace_.Db().Prepare(Selection().Select(columns, query_.tables), probe);
  }

  // The declared type settles most columns. The table's schema is looked up only for a declared
  // type of exactly INTEGER, which may be the id, or for shapes; if the table isn't listed or
  // lacks the column, the declared type stands.
  HRESULT ColumnAt(const ColumnOrigin& origin, Column& column) const {
    const String table = FromUtf8(origin.table);
    const String name = FromUtf8(origin.column);
    column = ColumnOfDeclaredType(name, origin.declaredType);
    if (origin.declaredType != "INTEGER" && !column.shapes) return S_OK;

    // Only the table knows that a column is its id, and how its shapes are stored.
    bool isListed = false;
    RETURN_IF_FAILED(workspace_.Tables().Contains(table, isListed));
    TableSchema schema;
    if (isListed) RETURN_IF_FAILED(workspace_.DescribeTable(table, schema));
    const int32_t found = IndexOfColumn(schema.columns, name);
    if (found >= 0) column = schema.columns[found];
    column.nullable = true;  // as in an outer join
    const bool hasShapes = found >= 0 && column.type == qeltFieldTypeGeometry;
    return hasShapes ? workspace_.DescribeStoredShapes(schema.name, column) : S_OK;
  }

  // Describes the result column at position `Next()`, so calls must follow the order of the
  // result, one for each column. The name is set after `ColumnAt`, which replaces the whole
  // column.
  HRESULT AddNext(String name, String asked, String qualifier) {
    const ColumnOrigin origin = statement_.OriginOf(Next());
    ResultColumn result{
        {}, std::move(asked), BareName(name), FromUtf8(origin.table), std::move(qualifier)};
    RETURN_IF_FAILED(ColumnAt(origin, result.column));
    result.column.name = std::move(name);
    columns_.push_back(std::move(result));
    return S_OK;
  }

  HRESULT DescribeStar(const Tokens& tokens, bool isOnlyItem) {
    const String star = TextOf(tokens);
    Statement probe;
    // A star among other items doesn't tell how many columns it covers, so it is compiled alone to
    // count them. For `a.*, b.x` with three columns in `a`, the star takes positions 0 to 2 and
    // `b.x` is then described at 3.
    if (!isOnlyItem) RETURN_IF_FAILED(Probe(ToUtf8(star), probe));
    const int first = Next();
    const int end = isOnlyItem ? statement_.ColumnCount() : first + probe.ColumnCount();
    bool spansTables = false;
    for (int i = first; i < end; ++i) {
      spansTables |= statement_.OriginOf(i).table != statement_.OriginOf(first).table;
    }

    const String qualifier = QualifierOf(star);
    while (Next() < end) {
      // A star over a join of `roads` and `towns` gives `roads.id` and `towns.id`, which keeps
      // equal names apart; over one table it gives plain `id`. A qualifier written in the query
      // goes before the table's name.
      const String table = spansTables ? FromUtf8(statement_.OriginOf(Next()).table) : String();
      const String& prefix = qualifier.empty() ? table : qualifier;
      const String bare = FromUtf8(statement_.ColumnName(Next()));
      const String name = prefix.empty() ? bare : String(prefix + u'.' + bare);
      RETURN_IF_FAILED(AddNext(name, name, qualifier));
    }
    return S_OK;
  }

  /// Takes the alias, with or without AS, off the end of an item; empty when there is none.
  String TakeAlias(Tokens& tokens) const {
    const size_t count = tokens.size();
    // In `roads.name` the last token is a name too, but the dot before it makes it part of the
    // column's name.
    if (count < 2 || !tokens.back().IsName() || tokens[count - 2].Is('.')) return {};
    const String last = UnquoteName(FromUtf8(tokens.back().text));
    // The statement's own column name confirms the alias: `a + b` also ends in a name, yet its
    // column isn't called `b`.
    if (last != FromUtf8(statement_.ColumnName(Next()))) return {};
    tokens.resize(count - (count > 2 && tokens[count - 2].Is("AS") ? 2 : 1));
    return last;
  }

  HRESULT DescribeItem(Tokens tokens) {
    const String alias = TakeAlias(tokens);
    const String asked = TextOf(tokens);
    const bool isColumn = EndOfColumnName(tokens, 0) == tokens.size();
    const String name = !alias.empty() ? alias : tokens.size() == 1 ? UnquoteName(asked) : asked;
    RETURN_IF_FAILED(AddNext(name, asked, isColumn ? QualifierOf(asked) : String()));
    // An expression may hold dots, as `a.x + 1` does, and must not be cut at them like a qualified
    // name.
    if (!isColumn && alias.empty()) columns_.back().bareName = asked;

    // The result of an aggregate has no origin column, so a lone MIN or MAX of a plain column
    // borrows that column's type. `MAX(a.b)` qualifies; `MIN(a, b)` and `MAX(a + 1)` don't, as the
    // column name must reach up to the closing parenthesis.
    const bool isExtreme = tokens[0].IsAnyOf({"MIN", "MAX"}) && tokens.size() > 3 &&
                           tokens[1].Is('(') && EndOfColumnName(tokens, 2) == tokens.size() - 1;
    return isExtreme ? TakeTypeFrom(TextBetween(tokens[2], tokens[tokens.size() - 2])) : S_OK;
  }

  HRESULT TakeTypeFrom(std::string_view columnName) {
    Statement probe;
    RETURN_IF_FAILED(Probe(columnName, probe));
    Column& column = columns_.back().column;
    const String name = column.name;
    RETURN_IF_FAILED(ColumnAt(probe.OriginOf(0), column));
    column.name = name;
    // The lowest or highest id is a plain number here. Left as an id, it could be taken by
    // `QueryCursor::Open` for the id of the row.
    if (column.type == qeltFieldTypeOID) {
      column = {name, column.Has64BitIds() ? qeltFieldTypeBigInteger : qeltFieldTypeInteger};
    }
    return S_OK;
  }

  SqliteWorkspace& workspace_;
  const Query& query_;
  const Statement& statement_;
  // The columns described so far; their count is the position of the next one in the statement.
  ResultColumns columns_;
};

// The base starts with no fields and no sources; `Open` fills them in, so it must succeed before
// the cursor is handed out.
class QueryCursor final : public ReadCursor {
 public:
  QueryCursor(SqliteWorkspace& workspace, ResultColumns columns, bool recycling)
      : ReadCursor(workspace, {}, std::vector<Source>(), recycling), columns_(std::move(columns)) {}

  HRESULT Open(Statement statement) {
    RETURN_IF_FAILED(reader_.Open(std::move(statement)));
    const StoredRow first = reader_.Peek();
    Columns described;
    std::vector<Source> sources;
    for (const ResultColumn& result : columns_) {
      const auto index = static_cast<int32_t>(described.size());
      sources.push_back({result.column, index});
      Column& column = described.emplace_back(result.column);
      // Columns without a known type, such as computed ones, go by the value in the first row;
      // with no rows they stay unknown.
      if (column.type == qeltFieldTypeUnknown && !first.empty()) {
        column.type = NaturalTypeOf(first[index]);
      }
      // In a join that returns several id columns, the first one serves as the row's id.
      if (column.type == qeltFieldTypeOID && shape_.indexes.oid < 0) shape_.indexes.oid = index;
    }
    sources_ = std::make_shared<const std::vector<Source>>(std::move(sources));
    shape_.rowClassId = kRowClass;
    return MakeFieldsOf(described, &shape_.fields);
  }

  HRESULT FindField(TextView name, int32_t* index) override {
    name = Trim(name);
    const String bare = BareName(name);
    const String qualifier = QualifierOf(name);
    const auto isMeant = [&](const ResultColumn& c) {
      return EqualsNoCase(c.bareName, bare) &&
             (qualifier.empty() || EqualsNoCase(c.qualifier, qualifier) ||
              EqualsNoCase(c.table, qualifier));
    };
    // The passes go from the exact name to the loosest, so a looser match never hides a closer
    // one. For `SELECT r.name FROM roads r`, `r.name` is found by the first, and `name` or
    // `roads.name` by the last. With `AS n` added, `r.name` is found by the second pass. Among
    // equal matches the leftmost column wins, and -1 means none.
    int32_t found = IndexWhere([&](const auto& c) { return EqualsNoCase(c.column.name, name); });
    if (found < 0) found = IndexWhere([&](const auto& c) { return EqualsNoCase(c.asked, name); });
    if (found < 0) found = IndexWhere(isMeant);
    return Answer(index, found);
  }

 private:
  template <class Predicate>
  int32_t IndexWhere(Predicate matches) const {
    const auto found = std::ranges::find_if(columns_, matches);
    return found == columns_.end() ? -1 : static_cast<int32_t>(found - columns_.begin());
  }

  const ResultColumns columns_;
};

}  // namespace

HRESULT OpenQueryCursor(SqliteWorkspace& workspace, const Query& query, bool recycling,
                        ICursor** cursor) {
  RETURN_IF_FAILED(ClearOut(cursor));
  Statement statement;
  RETURN_IF_FAILED(workspace.Db().PointAtGivenClause(
      query.selection, workspace.Db().PrepareAfresh(
                           query.selection.Select(query.columns, query.tables), statement)));
  ResultColumns columns;
  RETURN_IF_FAILED(ColumnDescriber(workspace, query, statement).Describe(columns));

  const auto opened = MakeObject<QueryCursor>(workspace, std::move(columns), recycling);
  RETURN_IF_FAILED(opened->Open(std::move(statement)));
  return Answer(cursor, opened);
}

// Reads no row, so a computed column may stay of unknown type here although a cursor on the same
// query would give it one. The two lists run in parallel, and both are left empty on failure.
HRESULT DescribeQueryColumns(SqliteWorkspace& workspace, const Query& query, Columns& columns,
                             std::vector<String>& originTables) {
  columns.clear();
  originTables.clear();
  Statement statement;
  RETURN_IF_FAILED(workspace.Db().PointAtGivenClause(
      query.selection, workspace.Db().PrepareAfresh(
                           query.selection.Select(query.columns, query.tables), statement)));
  ResultColumns described;
  RETURN_IF_FAILED(ColumnDescriber(workspace, query, statement).Describe(described));
  for (ResultColumn& result : described) {
    columns.push_back(std::move(result.column));
    originTables.push_back(std::move(result.table));
  }
  return S_OK;
}

}  // namespace morvath::sqlite
