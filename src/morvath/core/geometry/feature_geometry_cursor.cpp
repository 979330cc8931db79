#include "morvath/core/geometry/feature_geometry_cursor.h"

#include "morvath/core/geometry/kernel_calls.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/rows/feature.h"

namespace morvath {

Frondel::Smart_ptr<Frondel::Geometry> FeatureGeometryCursor::next() {
  while (features_) {
    IFeaturePtr feature;
    const HRESULT result = features_->NextFeature(&feature);
    ThrowIfFailed(result);
    if (result != S_OK || !feature) break;

    IGeometryPtr shape;
    ThrowIfFailed(feature->get_Shape(&shape));
    if (!shape) continue;

    geometryId_ = kNoObjectId;
    if (FlagOf(feature, &IFeature::get_HasOID)) ThrowIfFailed(feature->get_OID(&geometryId_));
    return GeometryToFrondel(shape, /*keepCurves=*/true);
  }
  return nullptr;
}

}  // namespace morvath
