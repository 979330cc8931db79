#pragma once

#include "morvath/model/enums/geometry_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct ISpatialReference;

/// What a geometry field holds, and the grids of its spatial index.
struct IGeometryDef : IUnknown {
  static constexpr GUID kId = "{439A0D50-3915-11D1-9CA7-0000F8780619}"_guid;

  virtual HRESULT get_GeometryType(qeltGeometryType* type) = 0;
  virtual HRESULT get_HasZ(VARIANT_BOOL* hasZ) = 0;
  virtual HRESULT get_HasM(VARIANT_BOOL* hasM) = 0;
  /// Null when none was given.
  virtual HRESULT get_SpatialReference(ISpatialReference** reference) = 0;
  virtual HRESULT get_AvgNumPoints(int32_t* count) = 0;
  virtual HRESULT get_GridCount(int32_t* count) = 0;
  virtual HRESULT get_GridSize(int32_t index, double* size) = 0;
};
using IGeometryDefPtr = ComPtr<IGeometryDef>;

struct IGeometryDefEdit : Extends<IGeometryDef> {
  static constexpr GUID kId = "{439A0D51-3915-11D1-9CA7-0000F8780619}"_guid;

  virtual HRESULT put_GeometryType(qeltGeometryType type) = 0;
  virtual HRESULT put_HasZ(VARIANT_BOOL hasZ) = 0;
  virtual HRESULT put_HasM(VARIANT_BOOL hasM) = 0;
  virtual HRESULT putref_SpatialReference(ISpatialReference* reference) = 0;
  virtual HRESULT put_AvgNumPoints(int32_t count) = 0;
  /// At most three. Added grids have size 0.
  virtual HRESULT put_GridCount(int32_t count) = 0;
  virtual HRESULT put_GridSize(int32_t index, double size) = 0;
};
using IGeometryDefEditPtr = ComPtr<IGeometryDefEdit>;

/// What a raster field holds. Supplied by storage modules that keep rasters.
struct IRasterDef : IUnknown {
  static constexpr GUID kId = "{349FA406-F737-4C80-9281-7C75031758C8}"_guid;

  /// True when the field's table is one raster dataset and not a catalog of rasters.
  virtual HRESULT get_IsRasterDataset(VARIANT_BOOL* isRasterDataset) = 0;
  virtual HRESULT put_IsRasterDataset(VARIANT_BOOL isRasterDataset) = 0;
  virtual HRESULT putref_SpatialReference(ISpatialReference* reference) = 0;
};
using IRasterDefPtr = ComPtr<IRasterDef>;

}  // namespace morvath
