#pragma once

#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/geometry_operators.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/geometry/wks.h"
#include "morvath/model/queries/spatial_filter.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IFeature;
struct IFeatureClass;

/// The part of a cursor that tests rows against a spatial filter. Set up the spatial references
/// first, then the filter; shapes are tested in the output spatial reference.
class CursorBase {
 public:
  virtual ~CursorBase() = default;

 protected:
  /// Either may be null.
  HRESULT SetupSpatialReference(IQueryFilter* filter, IFeatureClass* featureClass);
  /// `testIndexRelation` says that the rows found by the index still need their envelopes tested.
  HRESULT SetupSpatialFilter(IQueryFilter* filter, bool testIndexRelation);

  /// Without a bound filter every shape passes, even a null one. A test that fails counts as
  /// false; `TestShape` tells the failure.
  bool ShapePassesFilter(IGeometry* shape) const;
  HRESULT TestShape(IGeometry* shape, bool* passes) const;
  /// A feature without a shape never passes.
  bool RowPassesFilter(IFeature* feature) const;

  /// Whether a spatial index can find the candidates, which it can't for what is disjoint.
  static bool CanUseSpatialFilter(ISpatialFilter* filter);

  ISpatialReferencePtr classReference_;
  ISpatialReferencePtr outputReference_;
  ISpatialFilterPtr spatialFilter_;
  bool testShapes_ = false;  ///< whether the rows must be tested
  qeltSpatialRelEnum relation_ = qeltSpatialRelUndefined;
  IRelationalOperatorPtr queryGeometry_;  ///< null when no spatial test applies
  WKSEnvelope queryEnvelope_;

 private:
  HRESULT BindGeometry(IGeometryPtr geometry);
  HRESULT Relate(IGeometry* shape, VARIANT_BOOL* holds) const;

  String relationText_;
};

}  // namespace morvath
