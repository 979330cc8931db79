#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

/// How the caller of a query wants its shapes reshaped before they are written.
struct IGeometryResultOptions : IUnknown {
  static constexpr GUID kId = "{F13FEAFE-6478-40E8-ACD3-0BC6F1382EA6}"_guid;

  virtual HRESULT get_DensifyGeometries(VARIANT_BOOL* densify) = 0;
  virtual HRESULT get_MaximumSegmentLength(double* length) = 0;
  virtual HRESULT get_MaximumDeviation(double* deviation) = 0;
  virtual HRESULT get_GeneralizeGeometries(VARIANT_BOOL* generalize) = 0;
  virtual HRESULT get_MaximumAllowableOffset(double* offset) = 0;
};
using IGeometryResultOptionsPtr = ComPtr<IGeometryResultOptions>;

/// Result options that may also fix the number of decimals of a coordinate.
struct IGeometryResultPrecision : IUnknown {
  static constexpr GUID kId = "{E5BE6C6E-948E-437F-8612-050AAD7FF6DD}"_guid;

  /// S_FALSE when none is fixed.
  virtual HRESULT get_GeometryPrecision(int32_t* decimals) = 0;
};
using IGeometryResultPrecisionPtr = ComPtr<IGeometryResultPrecision>;

}  // namespace morvath
