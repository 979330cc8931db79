#pragma once

// Catalog paths: the names from the root folder down to an item, with backslashes between them. A
// component may begin with its kind, as in "FD=Water".

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IWorkspace;

namespace KivCatalogUtil {

HRESULT GetRootFolder(IWorkspace* workspace, BSTR* name);

/// Empty for a workspace without an item catalog.
HRESULT GetRootFolderPath(IWorkspace* workspace, BSTR* path);

/// The item's bare name, behind that of its feature dataset when it is in one.
void MakeStandardPath(TextView path, BSTR* standardPath);

/// The name keeps its kind.
void ParseCatalogPath(TextView path, BSTR* parentPath, BSTR* name);

HRESULT ExtractRelativePath(TextView fullPath, TextView basePath, BSTR* relativePath);

/// Whether renaming an item would meet another of that name or path.
HRESULT GetNewPhysicalNameAndPathExists(IWorkspace* workspace, const GUID& itemType,
                                        TextView currentName, TextView newName,
                                        VARIANT_BOOL* isTaken);

}  // namespace KivCatalogUtil
}  // namespace morvath
