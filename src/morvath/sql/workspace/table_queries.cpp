#include "morvath/sql/workspace/table_queries.h"

#include <memory>
#include <vector>

#include "morvath/core/queries/query_names.h"
#include "morvath/sql/parser/sql_parse.h"
#include "morvath/sql/statements/select.h"

namespace morvath::FdaCoreUtil {

BString IsDBTableBased(IWorkspace* workspace, TextView statement) {
  std::unique_ptr<SqlStatement> parsed;
  if (SqlParse().ParseSqlStatement(statement, parsed) != eSuccess) return {};
  if (parsed->statementType != eStatementSelect) return {};

  const auto& select = static_cast<const SqlSelectStatement&>(*parsed);
  std::vector<String> tables;
  if (!select.selectList->selectAll || select.where || !select.tables->GetTables(tables) ||
      tables.size() != 1 || select.tables->references.front()->nodeType != eNodeTable) {
    return {};
  }
  BString name;
  return SUCCEEDED(GetQueryTableName(workspace, tables[0], &name)) ? name : BString(tables[0]);
}

}  // namespace morvath::FdaCoreUtil
