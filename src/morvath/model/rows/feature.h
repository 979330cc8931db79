#pragma once

#include "morvath/model/enums/dataset_types.h"
#include "morvath/model/rows/row.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IEnvelope;
struct IGeometry;
struct ILine;
struct IPoint;
struct ISet;
struct ISpatialReference;
struct ITransformation;

/// A row buffer of a feature class.
struct IFeatureBuffer : Extends<IRowBuffer> {
  static constexpr GUID kId = "{956A4E53-2482-11D1-89D8-006097AFF44E}"_guid;

  /// The buffer's own geometry, not a copy; null for a null shape.
  virtual HRESULT get_Shape(IGeometry** shape) = 0;
  virtual HRESULT putref_Shape(IGeometry* shape) = 0;
};
using IFeatureBufferPtr = ComPtr<IFeatureBuffer>;

/// An object with a shape.
struct IFeature : Extends<IObject> {
  static constexpr GUID kId = "{D4803EE9-79F4-11D0-97FC-0080C7F79481}"_guid;

  /// The feature's own geometry; null for a null shape. To edit a shape, change a copy and put
  /// that, so that the feature still knows the original.
  virtual HRESULT get_Shape(IGeometry** shape) = 0;
  virtual HRESULT get_ShapeCopy(IGeometry** shape) = 0;
  virtual HRESULT putref_Shape(IGeometry* shape) = 0;
  /// A new envelope around the shape; an empty one for a null shape.
  virtual HRESULT get_Extent(IEnvelope** extent) = 0;
  virtual HRESULT get_FeatureType(qeltFeatureType* type) = 0;
};
using IFeaturePtr = ComPtr<IFeature>;

/// Tells whether the shape changed since the feature was fetched or last stored.
struct IFeatureChanges : IUnknown {
  static constexpr GUID kId = "{022F7463-69FA-11D3-9FD0-00C04F6BDD84}"_guid;

  virtual HRESULT get_ShapeChanged(VARIANT_BOOL* changed) = 0;
  virtual HRESULT get_OriginalShape(IGeometry** shape) = 0;
};
using IFeatureChangesPtr = ComPtr<IFeatureChanges>;

/// Brings a feature's shape into another spatial reference, without that counting as an edit.
struct IFeatureProject : IUnknown {
  static constexpr GUID kId = "{0AD74A92-B396-4819-AC73-BB6CCC5CA326}"_guid;

  virtual HRESULT Project(ISpatialReference* spatialReference) = 0;
};
using IFeatureProjectPtr = ComPtr<IFeatureProject>;

/// Moves or rotates a set of features of the feature's class, and stores them.
struct IFeatureSetEdit : IUnknown {
  static constexpr GUID kId = "{E6D46CC8-6A5D-4401-AD28-B6BAD83AC400}"_guid;

  /// Moves by the offset from the line's start to its end.
  virtual HRESULT MoveSet(ISet* features, ILine* moveVector) = 0;
  /// The angle is in radians, counterclockwise.
  virtual HRESULT RotateSet(ISet* features, IPoint* origin, double angle) = 0;
};
using IFeatureSetEditPtr = ComPtr<IFeatureSetEdit>;

/// Transforms a set of features of the feature's class, and stores them.
struct IFeatureSetTransform : IUnknown {
  static constexpr GUID kId = "{07C4DD64-A247-4849-96FF-F788634AF4B8}"_guid;

  virtual HRESULT TransformSet(ISet* features, ITransformation* transformation) = 0;
};
using IFeatureSetTransformPtr = ComPtr<IFeatureSetTransform>;

}  // namespace morvath
