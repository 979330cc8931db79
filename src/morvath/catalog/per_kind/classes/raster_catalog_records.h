#pragma once

// The rows of KIV_RasterCatalogs, which make a class with a raster field a raster catalog.

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IWorkspace;
struct IWorkspaceName;

namespace KivCoreUtil {

HRESULT WriteRasterCatalogsRecord(IWorkspace* workspace, int32_t classId, TextView rasterField,
                                  bool isRasterDataset);
/// E_FAIL when the class has no row. `rasterField` may be null.
HRESULT ReadRasterCatalogsRecord(IWorkspace* workspace, int32_t classId, BSTR* rasterField,
                                 bool* isRasterDataset);
HRESULT DeleteRasterCatalogsRecord(IWorkspace* workspace, int32_t classId);

/// The folder for a file workspace's raster data: commondata/raster_data, beside the workspace when
/// a commondata folder is there, and otherwise one level up. It is only named, and not made.
HRESULT CreateImageDirectory(IWorkspaceName* workspaceName, BSTR* folder);

}  // namespace KivCoreUtil

}  // namespace morvath
