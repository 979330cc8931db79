#pragma once

#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/text/string.h"

// The names of tables and fields as they must be spelt in the SQL of a workspace.

namespace morvath {

struct ILongArray;
struct ISQLSyntax;
struct IStringArray;
struct IUnknown;
struct IVariantArray;
struct IWorkspace;

namespace FdaCoreUtil {

/// Puts one part of a name between the dialect's delimiters, doubling the closing ones inside it.
/// A name that is properly delimited already stays. S_FALSE without a syntax or delimiters.
HRESULT AddDelimitersToIdentifier(ISQLSyntax* syntax, String& name);
/// Delimits one part of a name if the database would misread it.
HRESULT CheckQueryFieldName(ISQLSyntax* syntax, String& name, bool checkReservedWords);
/// The same, with the reserved-word check, for a field's name as the database stores it: any
/// delimiters at its ends are its own characters, so it is delimited around them.
HRESULT CheckStoredFieldName(ISQLSyntax* syntax, String& name);

/// The name of a field of `table` as the SQL of the table's workspace must spell it: bare where
/// the database reads it as it stands, else between the dialect's delimiters. As given when the
/// table's workspace does not describe its SQL.
String QueryFieldNameOf(IUnknown* table, TextView fieldName);
/// The name of `table` itself as the SQL of its workspace must spell it, each part of it as
/// `QueryFieldNameOf` spells a field's name. As it stands when the workspace does not describe its
/// SQL or can't take the name apart.
String QueryTableNameOf(IUnknown* table);

/// Takes a missing database and owner from the connection. A table whose name starts with "%" is
/// a query, and comes back as it is.
HRESULT GetQueryTableName(IWorkspace* workspace, TextView tableName, BSTR* queryName);
HRESULT GetQueryFieldName(IWorkspace* workspace, TextView fieldName, BSTR* queryName);

/// The statement that selects every column of a known type. The arrays describe all columns.
HRESULT GetQueryAndColumnsFromTableName(IWorkspace* workspace, TextView tableName, BSTR* query,
                                        IStringArray** names, IStringArray** typeNames,
                                        IVariantArray** nullable, ILongArray** sizes,
                                        ILongArray** precisions, ILongArray** scales);
HRESULT GetQueryFromTableName(IWorkspace* workspace, TextView tableName, BSTR* query);

}  // namespace FdaCoreUtil
}  // namespace morvath
