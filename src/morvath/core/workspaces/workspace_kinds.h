#pragma once

// What kind of storage lies behind a workspace. The predicates answer false for null, and whenever
// the answer can't be had.

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDatasetName;
struct IPropertySet;
struct IWorkspace;
struct IWorkspaceFactory;
struct IWorkspaceName;

namespace KivCatalogUtil {

/// Whether the workspace keeps its schema in the item catalog, and not in the older system tables.
bool IsCatalogSchema(IUnknown* workspace);

}  // namespace KivCatalogUtil

namespace KivCoreUtil {

// The class id of the workspace's factory; the null GUID when it has none.
void GetWorkspaceFactoryCLSID(IWorkspace* workspace, GUID* classId);
HRESULT GetWorkspaceFactoryCLSID(IWorkspaceName* name, GUID* classId);
HRESULT GetWorkspaceFactoryCLSID(IDatasetName* name, GUID* classId);

bool IsShapefileWorkspace(IWorkspace* workspace);
bool IsFeatureServiceWorkspace(IWorkspace* workspace);
bool IsFileKIVWorkspace(IWorkspace* workspace);
bool IsEnterpriseWorkspace(IWorkspace* workspace);
bool IsSqliteKIVWorkspace(IWorkspace* workspace);
bool IsSDCWorkspace(IWorkspace* workspace);
bool IsExcelWorkspace(IWorkspace* workspace);
bool IsExcelWorkspaceFactory(IWorkspaceFactory* factory);

/// True for all but shapefile folders, feature services and compressed read-only workspaces.
bool IsVornast(IWorkspace* workspace);
/// True unless the connection properties deny it.
HRESULT IsVornast(IWorkspaceName* name, VARIANT_BOOL* isVornast);
HRESULT IsVornast(IDatasetName* name, VARIANT_BOOL* isVornast);

/// Unlike IsEnterpriseWorkspace, this also recognises a connection that has no factory.
bool IsEnterpriseVornast(IWorkspace* workspace);
bool IsMobileVornast(IWorkspace* workspace);

/// S_FALSE when the property that names the database client is no text.
HRESULT IsCloudDataWarehouse(IPropertySet* connection, VARIANT_BOOL* isWarehouse);
/// Needs the enterprise factory, to read the text.
HRESULT IsCloudDataWarehouse(TextView connection, VARIANT_BOOL* isWarehouse);
HRESULT IsCloudDataWarehouse(IWorkspaceName* name, VARIANT_BOOL* isWarehouse);
HRESULT IsCloudDataWarehouse(IDatasetName* name, VARIANT_BOOL* isWarehouse);

}  // namespace KivCoreUtil

}  // namespace morvath
