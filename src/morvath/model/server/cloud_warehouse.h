#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IStringArray;

/// Supplied by a host as the service kCloudWarehouseService.
struct ICloudWarehouseService : IUnknown {
  static constexpr GUID kId = "{0E4F7A21-B93D-4C58-A6F0-58D1C27E94B3}"_guid;

  /// Texts of the form "KEY=value".
  virtual HRESULT GetConnectionProperties(TextView connection, IStringArray** properties) = 0;
  /// `outcome` is what the warehouse made of the file.
  virtual HRESULT LoadParquetFile(TextView authenticationMode, TextView password, TextView database,
                                  TextView user, TextView name, TextView path,
                                  HRESULT* outcome) = 0;
};
using ICloudWarehouseServicePtr = ComPtr<ICloudWarehouseService>;

}  // namespace morvath
