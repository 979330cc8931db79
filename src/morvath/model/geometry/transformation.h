#pragma once

#include <span>

#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/geometry/wks.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct ILine;
struct IPoint;
struct ISpatialReference;

/// A mapping of the plane onto itself.
struct ITransformation : IUnknown {
  static constexpr GUID kId = "{06DD7C74-CC50-4047-B5F9-996BCC19B078}"_guid;

  virtual HRESULT TransformPoints(qeltTransformDirection direction, std::span<WKSPoint> points) = 0;
};
using ITransformationPtr = ComPtr<ITransformation>;

/// A mapping that keeps lines straight. It starts as the identity, and each step is applied after
/// those before it.
struct IAffineTransformation2D : Extends<ITransformation> {
  static constexpr GUID kId = "{6F2CF924-7E00-11D0-82F4-0000F8034032}"_guid;

  virtual HRESULT Move(double dx, double dy) = 0;
  /// About the origin of the coordinates.
  virtual HRESULT Scale(double sx, double sy) = 0;
  /// About the origin of the coordinates, in radians counter-clockwise.
  virtual HRESULT Rotate(double angle) = 0;
};
using IAffineTransformation2DPtr = ComPtr<IAffineTransformation2D>;

/// The way from the longitudes and latitudes of one datum to those of another. It also answers
/// `IWellKnownText`.
struct IGeoTransformation : Extends<ITransformation> {
  static constexpr GUID kId = "{9273BB60-C611-11D2-BD08-0000F875BCCE}"_guid;

  virtual HRESULT get_Name(BSTR* name) = 0;
  /// The well-known id; 0 when it has none.
  virtual HRESULT get_FactoryCode(int32_t* code) = 0;
  virtual HRESULT GetSpatialReferences(ISpatialReference** from, ISpatialReference** to) = 0;
};
using IGeoTransformationPtr = ComPtr<IGeoTransformation>;

struct IArrayOfGeoTransformation : IUnknown {
  static constexpr GUID kId = "{7FF1D358-CE3A-4DE2-9422-C0E574C1FEDA}"_guid;

  virtual HRESULT get_Count(int32_t* count) = 0;
  virtual HRESULT get_Element(int32_t index, IGeoTransformation** transformation) = 0;
  virtual HRESULT Add(IGeoTransformation* transformation) = 0;
};
using IArrayOfGeoTransformationPtr = ComPtr<IArrayOfGeoTransformation>;

/// Changes a geometry in place. Curves stay curves under every affine change. An envelope becomes
/// the extent of its changed corners.
struct ITransform2D : IUnknown {
  static constexpr GUID kId = "{B04EFECE-5A1A-4C7A-8877-D068AB9F908C}"_guid;

  virtual HRESULT Move(double dx, double dy) = 0;
  virtual HRESULT MoveVector(ILine* vector) = 0;
  /// In radians counter-clockwise.
  virtual HRESULT Rotate(IPoint* origin, double angle) = 0;
  virtual HRESULT Scale(IPoint* origin, double sx, double sy) = 0;
  virtual HRESULT Transform(qeltTransformDirection direction, ITransformation* transformation) = 0;
};
using ITransform2DPtr = ComPtr<ITransform2D>;

}  // namespace morvath
