#pragma once

#include <cstdint>
#include <vector>

#include "morvath/platform/com/automation.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/sql/tree/node.h"

// Checks of SQL that callers supply, and the rewriting of the session user in a where clause.

namespace morvath {

struct IFields;
struct IQueryFilter;
struct ISQLCheck;
struct ITable;
struct IWorkspace;

namespace KivCoreUtil {

enum SqlInputTypeEnum : int32_t {
  eSqlInputExpressionSyntax = 0,  ///< a value expression; its columns are not looked up
  eSqlInputExpression = 1,
  eSqlInputWhereClause = 2,
  eSqlInputStatement = 3,  ///< any other value too; only the select list of a SELECT is looked up
};

/// kErrorSqlInvalidColumn, with `column` set, for the first column that the fields lack; the
/// parser's mapped code for text that does not parse.
HRESULT ParseSqlInput(TextView text, SqlInputTypeEnum type, IFields* fields, String& column);

/// Strict SQL-92 validation holds inside a server unless its "standardizedQueries" property says
/// false; outside a server the check object's lenient one holds.
HRESULT EnforceSQL92Validation(bool* strict);

/// Strictly, `validated` receives the clause translated for the workspace, appended; leniently, a
/// copy of it. An empty clause is S_OK at once, and `validated` is not touched.
HRESULT ValidateWhereClause(IWorkspace* workspace, const String& whereClause, String& validated);
/// The same with the mode given, through `check` or a new check object.
HRESULT ValidateWhereClauseEx(bool strict, ISQLCheck* check, ITable* table, TextView whereClause,
                              String& validated);
/// Strictly, the filter's where clause is replaced by its translation.
HRESULT ValidateQueryFilter(IWorkspace* workspace, IQueryFilter* filter);

/// Puts a string literal of `userName` into each slot that FindCurrentUserNodes listed.
void ReplaceCurrentUserWithLoggedInUser(TextView userName, const std::vector<SqlNodePtr*>& nodes);
/// Writes each CURRENT_USER of the clause as a literal of `userName`, so that the clause no longer
/// depends on the database session's user. Without `rewrite`, and for a clause without
/// CURRENT_USER, `result` becomes the clause as given. A clause that does not parse is
/// kErrorInvalidSql, or with `tolerateFailure` given back as it is.
HRESULT TranslateWhereClauseContainingCurrentUser(bool tolerateFailure, bool rewrite,
                                                  TextView whereClause, TextView userName,
                                                  String& result);

}  // namespace KivCoreUtil
}  // namespace morvath
