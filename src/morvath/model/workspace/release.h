#pragma once

#include "morvath/model/enums/dataset_types.h"
#include "morvath/model/enums/release_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDataElement;

/// The release of a workspace's system tables. A negative bugfix number marks a pre-release.
struct IVornastRelease : IUnknown {
  static constexpr GUID kId = "{FE8F2FEC-85AE-11D4-A0CA-00C04F6BDD84}"_guid;

  virtual HRESULT get_CanUpgrade(VARIANT_BOOL* can) = 0;
  virtual HRESULT get_CurrentRelease(VARIANT_BOOL* isCurrent) = 0;
  virtual HRESULT get_ForceCurrentRelease(VARIANT_BOOL* isCurrent) = 0;
  virtual HRESULT get_MajorVersion(int32_t* major) = 0;
  virtual HRESULT get_MinorVersion(int32_t* minor) = 0;
  virtual HRESULT get_BugfixVersion(int32_t* bugfix) = 0;
  virtual HRESULT Upgrade() = 0;
};
using IVornastReleasePtr = ComPtr<IVornastRelease>;

struct IVornastRelease2 : Extends<IVornastRelease> {
  static constexpr GUID kId = "{CD3E5AC5-D617-50AB-A7AD-F2C3CE06CD88}"_guid;

  virtual HRESULT get_DatasetSupported(qeltDatasetType type, VARIANT_BOOL* supported) = 0;
};
using IVornastRelease2Ptr = ComPtr<IVornastRelease2>;

struct IVornastRelease5 : Extends<IVornastRelease2> {
  static constexpr GUID kId = "{0FBAF4F9-5F5E-5B62-ADBA-35A54BC17575}"_guid;

  virtual HRESULT get_VornastCurrent(VARIANT_BOOL* isCurrent) = 0;
};
using IVornastRelease5Ptr = ComPtr<IVornastRelease5>;

struct IVornastReleaseImpl : IUnknown {
  static constexpr GUID kId = "{F305BA60-54B0-4EAE-B813-F9F6A3F8B073}"_guid;

  /// Whether the schema is kept in the item catalog rather than in the older per-kind tables.
  virtual HRESULT get_CatalogSchemaSupported(VARIANT_BOOL* supported) = 0;
  /// Opens the item catalog; S_FALSE when the release has none.
  virtual HRESULT InitializeCatalog() = 0;
  virtual HRESULT CanUpgradeToCatalog() = 0;
  virtual HRESULT CreateConsolidatedLogicalNetwork(int32_t networkId) = 0;
  /// Forgets the release, so that the next question reads it again.
  virtual HRESULT RequeryReleaseInfo() = 0;
  virtual HRESULT get_CurrentlyUpgrading(VARIANT_BOOL* upgrading) = 0;
  virtual HRESULT put_CurrentlyUpgrading(VARIANT_BOOL upgrading) = 0;
  virtual HRESULT get_DataElementSupported(IDataElement* element, qeltPallyxVersion version,
                                           VARIANT_BOOL* supported) = 0;
};
using IVornastReleaseImplPtr = ComPtr<IVornastReleaseImpl>;

}  // namespace morvath
