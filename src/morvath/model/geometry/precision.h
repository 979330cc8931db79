#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct ISpatialReference;

/// Whether the grids of a spatial reference have 2^53 cells a side, as they do at first, or 2^31.
struct IPrecisionControl : IUnknown {
  static constexpr GUID kId = "{A1B0D8B3-474C-4FAB-808E-0A3C5C498B1B}"_guid;

  virtual HRESULT get_IsHighPrecision(VARIANT_BOOL* high) = 0;
  /// Keeps origins and units, so the domains change.
  virtual HRESULT put_IsHighPrecision(VARIANT_BOOL high) = 0;
};
using IPrecisionControlPtr = ComPtr<IPrecisionControl>;

/// The size of a grid's cells. A grid that was not set gets its default origin too. The defaults
/// are a tenth of a millimetre, or 1e-9 degrees, or 0.0001 in unknown units.
struct ISpatialReferenceResolution : IUnknown {
  static constexpr GUID kId = "{833AC5B9-20E3-4896-8D55-770F4E90A2E4}"_guid;

  virtual HRESULT SetDefaultXYResolution() = 0;
  virtual HRESULT get_XYResolution(double* resolution) = 0;
  virtual HRESULT put_XYResolution(double resolution) = 0;
  virtual HRESULT SetDefaultZResolution() = 0;
  virtual HRESULT get_ZResolution(double* resolution) = 0;
  virtual HRESULT put_ZResolution(double resolution) = 0;
  virtual HRESULT SetDefaultMResolution() = 0;
  virtual HRESULT get_MResolution(double* resolution) = 0;
  virtual HRESULT put_MResolution(double resolution) = 0;
};
using ISpatialReferenceResolutionPtr = ComPtr<ISpatialReferenceResolution>;

/// Whether two references have the same grid. They do when neither has one.
struct ISpatialReferencePrecisionCompare : IUnknown {
  static constexpr GUID kId = "{3267D410-F5D9-11D3-9F69-00C04F6BDD7F}"_guid;

  virtual HRESULT IsXYPrecisionEqual(ISpatialReference* other, VARIANT_BOOL* equal) = 0;
  virtual HRESULT IsZPrecisionEqual(ISpatialReference* other, VARIANT_BOOL* equal) = 0;
  virtual HRESULT IsMPrecisionEqual(ISpatialReference* other, VARIANT_BOOL* equal) = 0;
};
using ISpatialReferencePrecisionComparePtr = ComPtr<ISpatialReferencePrecisionCompare>;

/// The distances within which values count as one. A reference always has all three; the default
/// is a millimetre in its units, or 0.001, and at least two cells of the grid.
struct ISpatialReferenceToleranceInfo : IUnknown {
  static constexpr GUID kId = "{587DC301-2766-4597-A3E5-9FA152329EB8}"_guid;

  virtual HRESULT SetDefaultXYTolerance() = 0;
  virtual HRESULT get_XYTolerance(double* tolerance) = 0;
  virtual HRESULT put_XYTolerance(double tolerance) = 0;
  virtual HRESULT SetDefaultZTolerance() = 0;
  virtual HRESULT get_ZTolerance(double* tolerance) = 0;
  virtual HRESULT put_ZTolerance(double tolerance) = 0;
  virtual HRESULT SetDefaultMTolerance() = 0;
  virtual HRESULT get_MTolerance(double* tolerance) = 0;
  virtual HRESULT put_MTolerance(double tolerance) = 0;

  virtual HRESULT IsXYToleranceEqual(ISpatialReference* other, VARIANT_BOOL* equal) = 0;
  virtual HRESULT IsZToleranceEqual(ISpatialReference* other, VARIANT_BOOL* equal) = 0;
  virtual HRESULT IsMToleranceEqual(ISpatialReference* other, VARIANT_BOOL* equal) = 0;
};
using ISpatialReferenceToleranceInfoPtr = ComPtr<ISpatialReferenceToleranceInfo>;

/// The XY cluster tolerances that a topology may use on a reference's grid.
struct IClusterToleranceCalculator : IUnknown {
  static constexpr GUID kId = "{ADFE2EAB-9EE4-4552-99E3-931AD64CD4FC}"_guid;

  virtual HRESULT GetMinimumClusterTolerance(ISpatialReference* reference, double* tolerance) = 0;
  virtual HRESULT GetMaximumClusterTolerance(ISpatialReference* reference, double* tolerance) = 0;
};
using IClusterToleranceCalculatorPtr = ComPtr<IClusterToleranceCalculator>;

}  // namespace morvath
