#pragma once

#include <string>
#include <vector>

#include "morvath/storage/sqlite/engine/sql_text.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"

namespace morvath::sqlite {

/// A SELECT whose clauses have been accepted.
struct Query {
  std::string columns;
  std::string tables;
  Selection selection;
};

/// A cursor over any query. Each field is named by its alias, or else as it was asked for.
///
/// A column of a table, and the MIN or MAX of one, has that column's type. The values of any other
/// expression each come in the type that suits them, and its field has the type of the first.
HRESULT OpenQueryCursor(SqliteWorkspace& workspace, const Query& query, bool recycling,
                        ICursor** cursor);

/// The columns of a query's result, as a cursor over it would describe its fields, each with the
/// table that it comes from (empty for an expression). The query is compiled and not run.
HRESULT DescribeQueryColumns(SqliteWorkspace& workspace, const Query& query, Columns& columns,
                             std::vector<String>& originTables);

}  // namespace morvath::sqlite
