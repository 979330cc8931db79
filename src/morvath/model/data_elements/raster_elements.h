/*
 * Describes raster elements with two independent interfaces, one naming a catalog's raster field
 * and one holding a dataset's band count and a reference to its storage definition.
 */
#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

/// How a storage module is to keep a raster; its content is that module's business.
struct IRasterStorageDef : IUnknown {
  // With no methods beyond those of IUnknown, this lets a holder pass the definition on or query
  // it for another interface, not read settings.
  static constexpr GUID kId = "{47F057F0-82C0-4579-A78F-91356E0BF804}"_guid;
};
using IRasterStorageDefPtr = ComPtr<IRasterStorageDef>;

struct IDERasterCatalog : IUnknown {
  static constexpr GUID kId = "{8F9C9DC8-9AB1-49ED-B1CC-C6FBFDE09567}"_guid;

  virtual HRESULT get_RasterFieldName(BSTR* name) = 0;
  virtual HRESULT put_RasterFieldName(TextView name) = 0;
};
using IDERasterCatalogPtr = ComPtr<IDERasterCatalog>;

struct IDERasterDataset : IUnknown {
  static constexpr GUID kId = "{533C75E5-7CA0-40B5-9B20-5F6C1D4B4019}"_guid;

  virtual HRESULT get_BandCount(int32_t* count) = 0;
  virtual HRESULT put_BandCount(int32_t count) = 0;
  virtual HRESULT get_StorageDef(IRasterStorageDef** definition) = 0;
  virtual HRESULT putref_StorageDef(IRasterStorageDef* definition) = 0;
};
using IDERasterDatasetPtr = ComPtr<IDERasterDataset>;

}  // namespace morvath
