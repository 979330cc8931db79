#pragma once

#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/geometry/wks.h"
#include "morvath/model/schema/fields.h"

namespace morvath {

/// What the shape field of an in-memory feature class describes, with the empty shape of its type
/// that the class's features start from. A table's has a null geometry type and no reference.
class ClassShape {
 public:
  ClassShape() = default;
  ClassShape(const ClassShape&) = delete;
  ClassShape& operator=(const ClassShape&) = delete;

  /// Reads the field's geometry definition: its type, which must not be null (E_UNEXPECTED), its
  /// Z and M awareness, and its spatial reference, or an unknown coordinate system when it has
  /// none; the reference gets the default resolution and tolerance of each axis that the class
  /// carries and the reference has no precision for. E_INVALIDARG for a field that is no geometry
  /// field or has no definition.
  HRESULT Take(IField* field);
  /// The empty shape of the type, in the reference; none for a type that has no empty shape.
  HRESULT MakeTemplate();

  qeltGeometryType GeometryType() const { return geometryType_; }
  bool ZAware() const { return zAware_; }
  bool MAware() const { return mAware_; }
  ISpatialReference* Reference() const { return reference_; }
  IGeometry* Template() const { return template_; }
  /// Takes `reference` as the shapes', the template's too.
  HRESULT Relabel(ISpatialReference* reference);

  /// The grid of the shapes' compressed form: the reference's precision on each axis that the
  /// class carries, a unit grid from 0 on the others. kErrorNoXYPrecision, kErrorNoMPrecision or
  /// kErrorNoZPrecision, chained, for an axis whose precision the reference lacks.
  HRESULT CompressionGrid(CoordRef& grid) const;

 private:
  qeltGeometryType geometryType_ = qeltGeometryNull;
  bool zAware_ = false;
  bool mAware_ = false;
  ISpatialReferencePtr reference_;
  IGeometryPtr template_;
};

}  // namespace morvath
