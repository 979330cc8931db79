#pragma once

// Names of fields and tables, as the data-quality rules give them and as another workspace knows
// them.

#include <vector>

#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IArray;
struct IFields;
struct ITable;
struct IWorkspace;

namespace VettorUtilities {

/// The names of a list separated by `separator`, trimmed; empty ones are left out.
std::vector<String> SplitNameList(TextView list, char16_t separator = u',');

/// Whether the fields have one of that name. False for null fields or an empty name.
bool FieldExists(IFields* fields, TextView name);

/// Whether one of the field infos of a table's definition has that name, without regard to case.
/// Elements that are no field infos are passed over.
bool ContainsItemNamed(IArray* fieldInfos, TextView name);

/// Appends each field name of the table once, lower-cased. E_INVALIDARG for a null table.
HRESULT GetLowerCaseFieldNames(ITable* table, std::vector<String>& names);

/// The database and owner with which the connected user's tables are qualified, each followed by
/// "."; empty for a workspace that is no connection to a database server.
HRESULT GetDatabaseQualifierPrefix(IWorkspace* workspace, String& prefix);

/// The bare table name behind the qualifier prefix of the workspace.
HRESULT ReQualifyTableName(TextView name, IWorkspace* workspace, String& qualified);

/// The bare class name behind the connected database and user of the workspace, as far as it
/// tells them; the bare name alone otherwise.
String ReQualifyFeatureClassNameEx(TextView name, IWorkspace* workspace);

/// The table and field of a qualified field name, behind the qualifier prefix of the workspace.
HRESULT ReQualifyFieldName(TextView name, IWorkspace* workspace, String& qualified);

}  // namespace VettorUtilities
}  // namespace morvath
