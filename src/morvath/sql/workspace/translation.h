#pragma once

#include <vector>

#include "morvath/platform/com/automation.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/sql/tree/node.h"

// Pieces of the library's SQL, written against a table's fields, made ready for the table's
// database. Each parses the piece, refuses subqueries and the session user, types the columns from
// the table's fields, checks the piece, and writes it in the workspace's dialect.
//
// The table may be null: then nothing is typed or checked. Every member but TranslateHaving appends
// to `result`. `columns`, which may be null, receives the names that the piece refers to. Answers
// E_POINTER without a workspace and kErrorInvalidSql for every refusal, after which `columns` is
// not written.

namespace morvath {

struct IStringArray;
struct ITable;
struct IWorkspace;

namespace KivCoreUtil {

HRESULT TranslateWhereClause(IWorkspace* workspace, ITable* table, const String& text,
                             String& result, IStringArray** columns);
/// `result` becomes "HAVING " and the condition.
HRESULT TranslateHaving(IWorkspace* workspace, ITable* table, const String& text, String& result,
                        IStringArray** columns);
HRESULT TranslateOrderBy(IWorkspace* workspace, ITable* table, const String& text, String& result,
                         IStringArray** columns);
HRESULT TranslateGroupBy(IWorkspace* workspace, ITable* table, const String& text, String& result,
                         IStringArray** columns);
HRESULT TranslateExpression(IWorkspace* workspace, ITable* table, const String& text,
                            String& result, IStringArray** columns);
/// The names are listed once each, in the order of a hash table rather than of the text.
HRESULT TranslateSelectList(IWorkspace* workspace, ITable* table, const String& text,
                            String& result, IStringArray** columns);

/// Appends every slot under `slot`, the slot too, that holds a CURRENT_USER call, so that the call
/// can be replaced in place. The list is never cleared.
void FindCurrentUserNodes(SqlNodePtr& slot, std::vector<SqlNodePtr*>& nodes);
/// The same below a node that no slot holds, such as the root of a tree.
void FindCurrentUserNodesBelow(SqlNode& node, std::vector<SqlNodePtr*>& nodes);

/// Whether a name denotes the area or the length that a feature class derives from its shape.
bool IsGeometryAttributeOfClass(ITable* table, TextView columnName);

}  // namespace KivCoreUtil
}  // namespace morvath
