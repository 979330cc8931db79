#pragma once

// From a name to its stored form or its id, and back, in any system table whose rows are named
// datasets. `tableName` is one of the `c_tn` constants. Each lookup answers S_FALSE when there is
// no such row, or no such table.

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IFeatureWorkspace;
struct IWorkspace;

namespace KivCoreUtil {

/// The stored, qualified name, found without regard to case; with S_FALSE, the name as it was
/// given. A null column stands for the usual one, and `id` may be null.
HRESULT GetKivObjectInfo(IFeatureWorkspace* workspace, TextView tableName, TextView databaseColumn,
                         TextView ownerColumn, TextView nameColumn, TextView idColumn,
                         TextView objectName, BSTR* name, int32_t* id = nullptr);
HRESULT GetKivObjectName(IFeatureWorkspace* workspace, TextView tableName, TextView objectName,
                         BSTR* name);
HRESULT GetKivObjectName(IFeatureWorkspace* workspace, TextView tableName, TextView databaseColumn,
                         TextView ownerColumn, TextView nameColumn, TextView objectName,
                         BSTR* name);

/// With an item catalog the table's name is not used.
HRESULT GetKivObjectNameFromID(IWorkspace* workspace, TextView tableName, int32_t id, BSTR* name);

/// Matches without regard to case. `id` is left as it is unless the row is found.
HRESULT GetKivObjectID(IWorkspace* workspace, TextView tableName, TextView objectName, int32_t* id);

/// Matches the exact case. -1 for an object outside any feature dataset.
HRESULT GetKivObjectFeatureDatasetID(IWorkspace* workspace, TextView tableName, TextView objectName,
                                     int32_t* datasetId);
HRESULT GetObjectClassFeatureDatasetID(IWorkspace* workspace, TextView className,
                                       int32_t* datasetId);

}  // namespace KivCoreUtil

}  // namespace morvath
