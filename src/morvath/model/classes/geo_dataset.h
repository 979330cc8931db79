#pragma once

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDoubleArray;
struct IEnvelope;
struct ISpatialReference;

/// A dataset with a place on the map.
struct IGeoDataset : IUnknown {
  static constexpr GUID kId = "{34C20004-4D3C-11D0-92D8-00805F7C28B0}"_guid;

  virtual HRESULT get_SpatialReference(ISpatialReference** spatialReference) = 0;
  /// A new envelope around the data; empty when there is none.
  virtual HRESULT get_Extent(IEnvelope** extent) = 0;
};
using IGeoDatasetPtr = ComPtr<IGeoDataset>;

struct IGeoDatasetSchemaEdit : IUnknown {
  static constexpr GUID kId = "{E339118E-EA89-42F9-838A-9AAC95652B44}"_guid;

  virtual HRESULT get_CanAlterSpatialReference(VARIANT_BOOL* canAlter) = 0;
  /// Relabels the coordinates; it does not project them.
  virtual HRESULT AlterSpatialReference(ISpatialReference* spatialReference) = 0;
};
using IGeoDatasetSchemaEditPtr = ComPtr<IGeoDatasetSchemaEdit>;

struct IGeoDatasetSchemaEdit2 : Extends<IGeoDatasetSchemaEdit> {
  static constexpr GUID kId = "{6B267C02-28CC-11D3-9F67-00C04F6BDF0C}"_guid;

  virtual HRESULT get_CanAlterGeodataXform(VARIANT_BOOL* canAlter) = 0;
  virtual HRESULT AlterGeodataXform(IUnknown* transform) = 0;
  /// Turns a spatial reference of low precision into one of high precision.
  virtual HRESULT AlterResolution(double xyResolution, double zResolution, double mResolution) = 0;
  /// Up to `count` resolutions that `AlterResolution` can take.
  virtual HRESULT ConstructResolutions(ISpatialReference* spatialReference, int32_t count,
                                       int32_t* actualCount, IDoubleArray** xyResolutions,
                                       IDoubleArray** zResolutions,
                                       IDoubleArray** mResolutions) = 0;
};
using IGeoDatasetSchemaEdit2Ptr = ComPtr<IGeoDatasetSchemaEdit2>;

}  // namespace morvath
