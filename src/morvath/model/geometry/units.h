#pragma once

#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/geometry/spatial_reference.h"

namespace morvath {

struct IUnit : Extends<ISpatialReferenceInfo> {
  static constexpr GUID kId = "{0AE02580-1DD2-11B2-BF4A-08002022F573}"_guid;

  /// The size of the unit in metres, radians or square metres.
  virtual HRESULT get_ConversionFactor(double* factor) = 0;
};
using IUnitPtr = ComPtr<IUnit>;

struct ILinearUnit : Extends<IUnit> {
  static constexpr GUID kId = "{74AD43F1-D31C-11D1-BC9B-0000F875BCCE}"_guid;

  virtual HRESULT get_MetersPerUnit(double* meters) = 0;
};
using ILinearUnitPtr = ComPtr<ILinearUnit>;

struct IAngularUnit : Extends<IUnit> {
  static constexpr GUID kId = "{25476C3B-D678-4A3D-A6A3-CFACC8D13972}"_guid;

  virtual HRESULT get_RadiansPerUnit(double* radians) = 0;
};
using IAngularUnitPtr = ComPtr<IAngularUnit>;

struct IUnitConverter : IUnknown {
  static constexpr GUID kId = "{1F3FBCA9-6611-4567-88E4-E0FA8B6FB26D}"_guid;

  /// A degree counts as its length on a great circle. Unknown units leave the value as it is.
  virtual HRESULT ConvertUnits(double value, qeltUnits from, qeltUnits to, double* converted) = 0;
};
using IUnitConverterPtr = ComPtr<IUnitConverter>;

/// From where, and which way round, a direction is measured.
enum qeltDirectionType : int32_t {
  qeltDirectionNorthAzimuth = 1,  ///< clockwise from north
  qeltDirectionSouthAzimuth = 2,  ///< clockwise from south
  qeltDirectionPolar = 3,         ///< counter-clockwise from east
};

enum qeltDirectionUnits : int32_t {
  qeltDirectionDegrees = 2,
  qeltDirectionRadians = 9101,
};

/// Holds a direction and gives it back in another convention, as less than a full turn.
struct IAngularConverter : IUnknown {
  static constexpr GUID kId = "{1B64B6B4-1434-4172-8666-BBF83E5C467B}"_guid;

  virtual HRESULT SetAngle(double angle, qeltDirectionType type, qeltDirectionUnits units) = 0;
  virtual HRESULT GetAngle(qeltDirectionType type, qeltDirectionUnits units, double* angle) = 0;
};
using IAngularConverterPtr = ComPtr<IAngularConverter>;

}  // namespace morvath
