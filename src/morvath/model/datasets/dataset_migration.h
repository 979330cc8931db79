#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

/// Moves the member classes of a network or topology to another form of storage.
struct IDatasetMigration : IUnknown {
  static constexpr GUID kId = "{F4A2CF41-BA35-5FFC-8D00-026842CE2875}"_guid;

  virtual HRESULT MigrateGeometryStorage(TextView configKeyword) = 0;
  virtual HRESULT MigrateAttributeStorage(TextView configKeyword) = 0;
  virtual HRESULT MigrateRasterStorage(TextView configKeyword) = 0;
  /// Widens the object ids to 64 bits.
  virtual HRESULT MigrateObjectID() = 0;
};
using IDatasetMigrationPtr = ComPtr<IDatasetMigration>;

}  // namespace morvath
