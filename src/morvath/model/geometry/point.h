#pragma once

#include "morvath/model/geometry/geometry.h"

namespace morvath {

/// A point is empty until it has an X and a Y. A value that it lacks reads as NaN.
struct IPoint : Extends<IGeometry> {
  static constexpr GUID kId = "{1B077915-38C5-11D0-92D2-00805F7C28B0}"_guid;

  virtual HRESULT QueryCoords(double* x, double* y) = 0;
  virtual HRESULT PutCoords(double x, double y) = 0;
  virtual HRESULT get_X(double* x) = 0;
  virtual HRESULT get_Y(double* y) = 0;
  virtual HRESULT get_Z(double* z) = 0;
  virtual HRESULT put_Z(double z) = 0;
  virtual HRESULT get_M(double* m) = 0;
  virtual HRESULT put_M(double m) = 0;
  virtual HRESULT get_ID(int32_t* id) = 0;
  virtual HRESULT put_ID(int32_t id) = 0;
};
using IPointPtr = ComPtr<IPoint>;

/// Marks a multipoint, whose points are reached through `IPointCollection`.
struct IMultipoint : Extends<IGeometry> {
  static constexpr GUID kId = "{032277B2-5704-11D1-8352-0000F8775BE9}"_guid;
};
using IMultipointPtr = ComPtr<IMultipoint>;

/// A direction in space.
struct IVector3D : IUnknown {
  static constexpr GUID kId = "{B3FA5971-ADA3-11D2-9FAE-00C04F8ECE3D}"_guid;

  virtual HRESULT QueryComponents(double* x, double* y, double* z) = 0;
  virtual HRESULT SetComponents(double x, double y, double z) = 0;
};
using IVector3DPtr = ComPtr<IVector3D>;

}  // namespace morvath
