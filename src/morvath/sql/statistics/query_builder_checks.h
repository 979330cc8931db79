#pragma once

#include <map>

#include "morvath/platform/com/interface.h"
#include "morvath/platform/com/safe_array.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/sql/tree/node.h"

namespace morvath {

struct IArray;
struct ITable;
class SqlSelectStatement;

/// Column texts as written in a clause, to the names to show or look up instead.
using QueryNameMap = std::map<String, String>;

/// The conditions of a where clause as a table that a query-building tool can show: one row per
/// record, with six columns (kind, connector, column, predicate bit, value, escape). S_OK with a
/// null array for an empty clause; S_FALSE for a clause of a shape that the table can't hold;
/// 0x80040207 for one that doesn't parse. The caller owns the array.
HRESULT ParseQuery(TextView whereClause, const QueryNameMap& nameMap, SAFEARRAY** result);

/// S_OK when the clause parses and its symbol table is built; S_FALSE when not.
HRESULT ValidateQuery(TextView whereClause);

/// S_OK when every column of the clause is a field of the table, directly or through the map.
HRESULT ValidateColumns(ITable* table, TextView whereClause, const QueryNameMap& nameMap);

/// S_OK when every column of the clause is a field of one of the tables.
HRESULT ValidateColumnsForAggregate(IArray* tables, TextView whereClause);

// The comparisons that a query-building tool writes: a column against a value.

/// The operator that reads the same with the operands swapped: "<" for ">", and so on.
int32_t MirroredOperator(int32_t op);
/// Whether a node of the kind may stand against the column.
bool IsValueNode(NodeType type);
/// Whether a value list's subquery is one that such a tool writes: SELECT TOP 10 without
/// conditions, grouping or order.
bool IsAcceptedSubquery(const SqlSelectStatement* subquery);

}  // namespace morvath
