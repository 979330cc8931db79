#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IFeatureClass;
struct IName;

/// The value of a raster field.
struct IRasterValue : IUnknown {
  static constexpr GUID kId = "{6B2D0243-7100-4E3F-AA02-5EC12DAF6980}"_guid;

  virtual HRESULT get_RasterDatasetName(IName** name) = 0;
};
using IRasterValuePtr = ComPtr<IRasterValue>;

struct IRasterDatasetName : IUnknown {
  static constexpr GUID kId = "{5F9195B9-D40D-4015-B0BE-153D0D8E2C75}"_guid;

  virtual HRESULT get_RasterPath(BSTR* path) = 0;
};
using IRasterDatasetNamePtr = ComPtr<IRasterDatasetName>;

/// Marks the name of one band of a raster dataset; the band's own full name is the raster
/// dataset's.
struct IRasterBandName : IUnknown {
  static constexpr GUID kId = "{BC25E11E-168B-11D2-8D25-0000F8780535}"_guid;
};
using IRasterBandNamePtr = ComPtr<IRasterBandName>;

struct IRasterContainer : IUnknown {
  static constexpr GUID kId = "{0207EF00-7FEB-4CBC-8292-1B0F21E849D8}"_guid;

  /// The feature class that lists the container's rasters.
  virtual HRESULT get_CatalogClass(IFeatureClass** featureClass) = 0;
};
using IRasterContainerPtr = ComPtr<IRasterContainer>;

}  // namespace morvath
