#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IRasterDataset;

/// The rasters of a workspace whose storage module keeps them, opened by name.
struct IRasterWorkspaceEx : IUnknown {
  static constexpr GUID kId = "{9B5E3F21-47C8-4D6A-8E12-C0A7F4B6D835}"_guid;

  virtual HRESULT OpenRasterDataset(TextView name, IRasterDataset** dataset) = 0;
  /// The catalog is a table of rasters.
  virtual HRESULT OpenRasterCatalog(TextView name, IUnknown** catalog) = 0;
};
using IRasterWorkspaceExPtr = ComPtr<IRasterWorkspaceEx>;

/// The full name of a raster dataset, which leads to the object class that stores its cells.
struct IRasterDatasetStorageName : IUnknown {
  static constexpr GUID kId = "{E2A46C97-1B3D-4F58-9C70-5D8B2E61A4F0}"_guid;

  virtual HRESULT OpenStorageClass(IUnknown** objectClass) = 0;
};
using IRasterDatasetStorageNamePtr = ComPtr<IRasterDatasetStorageName>;

}  // namespace morvath
