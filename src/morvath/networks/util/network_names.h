#pragma once

// The names that a network, its sources and its tables take in a workspace.

#include "morvath/model/enums/dataset_types.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IWorkspace;

namespace UtilityNetworkUtil {

/// The name as the workspace qualifies it; unchanged in workspaces that qualify nothing
/// (shapefiles, feature services, compressed read-only files).
HRESULT QualifyUtilityNetworkName(IWorkspace* workspace, TextView name, BSTR* qualifiedName);

/// `tableName` with the database and owner of `referenceName`.
HRESULT GetQualifiedTableName(IWorkspace* workspace, TextView referenceName, TextView tableName,
                              BSTR* qualifiedName);

/// The name, or the name with "_1", "_2" and so on when it is taken, cut to keep within 30
/// characters. Empty when the workspace can't tell whether a name is taken.
String MakeUniqueNetworkSourceName(IWorkspace* workspace, TextView name, qeltDatasetType type);

/// The workspace's category followed by " Network Dataset".
void GetCategory(IWorkspace* workspace, BSTR* category);

/// S_FALSE when there is no such table.
HRESULT DeleteTable(IWorkspace* workspace, std::string_view name);

}  // namespace UtilityNetworkUtil
}  // namespace morvath
