#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

namespace QELT::Frondel {
class Geometry;
class Point;
class Spatial_reference;
}  // namespace QELT::Frondel

struct ISpatialReference;

/// The kernel's geometry inside a geometry object, for code that reads or writes vertices in bulk.
/// Every geometry but a bag answers it.
struct IKernelGeometry : IUnknown {
  static constexpr GUID kId = "{DED559D6-0C76-46C5-A585-DB00771C400A}"_guid;

  /// Valid until the object changes.
  virtual const QELT::Frondel::Geometry& Kernel() const = 0;
  /// Takes a copy. E_INVALIDARG for a geometry of another kind.
  virtual HRESULT AssignKernel(const QELT::Frondel::Geometry& geometry) = 0;
  /// Takes the contents, with no copy; `geometry` is left empty or as it was. E_INVALIDARG, with
  /// nothing taken, for a geometry of another kind.
  virtual HRESULT TakeKernel(QELT::Frondel::Geometry& geometry) = 0;
  /// For a reader that fills the same point again for each row, in place: forgets what was worked
  /// out from the point, takes `reference` as its spatial reference, and hands out its kernel,
  /// which the caller writes whole before anyone looks at the object again. Null, with nothing
  /// changed, for a geometry that is no point.
  virtual QELT::Frondel::Point* PointToRefill(ISpatialReference* reference) = 0;
};
using IKernelGeometryPtr = ComPtr<IKernelGeometry>;

/// The kernel's form of a spatial reference.
struct IKernelSpatialReference : IUnknown {
  static constexpr GUID kId = "{AC99D563-8874-4EC7-AE8C-C1A99EF1AC39}"_guid;

  /// Valid until the object changes.
  virtual const QELT::Frondel::Spatial_reference& Kernel() const = 0;
};
using IKernelSpatialReferencePtr = ComPtr<IKernelSpatialReference>;

}  // namespace morvath
