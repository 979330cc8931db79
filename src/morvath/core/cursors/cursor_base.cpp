/*
 * Decides whether a shape or a feature meets a query's spatial filter. Setup settles the output
 * reference first, because binding then brings the filter's geometry into it and takes its
 * envelope. A test goes from the feature to its shape and on to the relation with the bound
 * geometry. The tests change no member, so one setup serves any number of rows.
 */
#include "morvath/core/cursors/cursor_base.h"

#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/geometry/spatial_relations.h"
#include "morvath/core/queries/filter_analysis.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/rows/feature.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {

HRESULT CursorBase::SetupSpatialReference(IQueryFilter* filter, IFeatureClass* featureClass) {
  classReference_.Reset();
  outputReference_.Reset();
  if (const IGeoDatasetPtr dataset{featureClass})
    RETURN_IF_FAILED(dataset->get_SpatialReference(&classReference_));
  // A failure here isn't passed on: whatever leaves the output reference null falls back to the
  // class's.
  if (filter) filter->get_OutputSpatialReference({}, &outputReference_);
  if (!outputReference_) outputReference_ = classReference_;
  return S_OK;
}

HRESULT CursorBase::SetupSpatialFilter(IQueryFilter* filter, bool testIndexRelation) {
  // The early returns below bind nothing, so a geometry left from a previous setup would go on
  // filtering.
  testShapes_ = false;
  queryGeometry_.Reset();
  spatialFilter_ = ISpatialFilterPtr(filter);
  relation_ = ValueOf(spatialFilter_, &ISpatialFilter::get_SpatialRel);
  if (relation_ == qeltSpatialRelRelation) {
    const String pattern = TextOf(spatialFilter_, &ISpatialFilter::get_SpatialRelDescription);
    // A relation by pattern has nothing to test without its pattern. Returning before a geometry
    // is bound makes every shape pass.
    if (pattern.empty()) {
      relation_ = qeltSpatialRelUndefined;
      return S_OK;
    }
    relationText_ = Format(u"RELATE(G1, G2, '%s')", pattern);
  }

  const IGeometryPtr geometry = ObjectOf(spatialFilter_, &ISpatialFilter::get_Geometry);
  if (!geometry) return S_OK;
  testShapes_ = relation_ == qeltSpatialRelIndexIntersects ? testIndexRelation
                                                           : relation_ != qeltSpatialRelUndefined;
  return BindGeometry(geometry);
}

HRESULT CursorBase::BindGeometry(IGeometryPtr geometry) {
  const ISpatialReferencePtr reference = ObjectOf(geometry, &IGeometry::get_SpatialReference);
  if (!reference) {
    RETURN_IF_FAILED(geometry->putref_SpatialReference(outputReference_));
  } else if (outputReference_ && !HaveSameCoordinateSystem(reference, outputReference_)) {
    // `Project` changes the geometry in place, so one that the filter doesn't own is cloned first,
    // or its other users would see its coordinates move. `shared` holds the source while the clone
    // is written to `geometry`.
    if (!FlagOf(spatialFilter_, &ISpatialFilter::get_OwnsGeometry)) {
      const IGeometryPtr shared = geometry;
      RETURN_IF_FAILED(CloneObject(shared, &geometry));
    }
    RETURN_IF_FAILED(geometry->Project(outputReference_));
  }

  // Comes after the projection, so that the envelope is in the output reference, like the shapes
  // tested against it.
  queryGeometry_ = IRelationalOperatorPtr(geometry);
  if (!queryGeometry_) return kErrorSpatialFilterInvalidGeometry;
  return geometry->QueryWKSEnvelope(&queryEnvelope_);
}

/// A relation that no operation answers, other than the envelope's, lets every shape through.
HRESULT CursorBase::Relate(IGeometry* shape, VARIANT_BOOL* holds) const {
  // For these two relations overlapping envelopes are the whole test, so a shape can pass without
  // touching the query geometry.
  if (relation_ == qeltSpatialRelEnvelopeIntersects || relation_ == qeltSpatialRelIndexIntersects) {
    WKSEnvelope envelope;
    RETURN_IF_FAILED(shape->QueryWKSEnvelope(&envelope));
    return Answer(holds, queryEnvelope_.Intersects(envelope));
  }
  bool related = false;
  const HRESULT tested =
      TestSpatialRelation(*queryGeometry_, relation_, shape, relationText_, related);
  RETURN_IF_FAILED(tested);
  return Answer(holds, tested == S_FALSE || related);
}

HRESULT CursorBase::TestShape(IGeometry* shape, bool* passes) const {
  // The answer starts as true without a bound geometry and as false with one, so a null shape met
  // by a real filter gives S_OK and doesn't pass.
  RETURN_IF_FAILED(Answer(passes, !queryGeometry_));
  if (!queryGeometry_ || !shape) return S_OK;
  VARIANT_BOOL holds = VARIANT_FALSE;
  RETURN_IF_FAILED(Relate(shape, &holds));
  return Answer(passes, holds == VARIANT_TRUE);
}

bool CursorBase::ShapePassesFilter(IGeometry* shape) const {
  bool passes = false;
  return SUCCEEDED(TestShape(shape, &passes)) && passes;
}

bool CursorBase::RowPassesFilter(IFeature* feature) const {
  // A missing shape is turned away here, because `ShapePassesFilter` would let it through when no
  // geometry is bound.
  const IGeometryPtr shape = ObjectOf(feature, &IFeature::get_Shape);
  return shape && ShapePassesFilter(shape);
}

bool CursorBase::CanUseSpatialFilter(ISpatialFilter* filter) {
  if (!filter) return false;
  if (ValueOf(filter, &ISpatialFilter::get_SpatialRel) != qeltSpatialRelRelation) return true;
  return FdaCoreUtil::PatternRequiresIntersection(
      TextOf(filter, &ISpatialFilter::get_SpatialRelDescription));
}

}  // namespace morvath
