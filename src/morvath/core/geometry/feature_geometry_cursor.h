#pragma once

#include <cstdint>

#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/values/progress.h"
#include "morvath/platform/frondel/geometry_cursor.h"

namespace morvath {

/// Feeds the shapes of a feature cursor to an operator of the geometry kernel. Features without a
/// shape are passed over.
class FeatureGeometryCursor final : public Frondel::Geometry_cursor {
 public:
  /// The geometry id of a feature whose class has no object ids.
  static constexpr int64_t kNoObjectId = -2;

  /// Either may be null. The progressor is held, but told nothing.
  FeatureGeometryCursor(IFeatureCursor* features, IProgressor* progressor)
      : features_(features), progressor_(progressor) {}

  /// Throws a ResultException when the features can't be read, so that no operator answers for only
  /// some of them. `CallKernel` turns it back into the failure.
  Frondel::Smart_ptr<Frondel::Geometry> next() override;
  /// The object id of the feature that was read last.
  int64_t get_geometry_ID() const override { return geometryId_; }

  static HRESULT FrondelToGeometry(const Frondel::Smart_ptr<Frondel::Geometry>& kernel,
                                   IGeometry** geometry) {
    return FrondelConverter::FrondelToGeometry(kernel, geometry);
  }

  static Frondel::Smart_ptr<Frondel::Spatial_reference> SpatialReferenceToSpatialReferenceX(
      ISpatialReference* reference) {
    return FrondelConverter::SpatialReferenceToSpatialReferenceX(reference);
  }

 private:
  static Frondel::Smart_ptr<Frondel::Geometry> GeometryToFrondel(IGeometry* geometry,
                                                                 bool keepCurves) {
    return FrondelConverter::GeometryToFrondel(geometry, keepCurves, /*dropVertexValues=*/false);
  }

  IFeatureCursorPtr features_;
  int64_t geometryId_ = -1;
  IProgressorPtr progressor_;
};

}  // namespace morvath
