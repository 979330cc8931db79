#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/quality/features/staged_feature.h"

namespace morvath {

/// The staged features of one dataset, in the order in which they were added, with their common
/// extent and spatial reference. `AddFeature` and copying keep the extent and the byte total; the
/// data manager appends to `features` directly and sets neither.
class VettorFeatureCollection {
 public:
  VettorFeatureCollection() = default;
  /// Copies the source's extent, spatial reference, geometry type and class id, and then adds a
  /// copy of each of its features as `AddFeature` does.
  VettorFeatureCollection(const VettorFeatureCollection& other);
  VettorFeatureCollection(VettorFeatureCollection&&) noexcept = default;
  /// Copies of the source's features, with the source's byte total and extent as they stand.
  VettorFeatureCollection& operator=(const VettorFeatureCollection& other);
  VettorFeatureCollection& operator=(VettorFeatureCollection&&) noexcept = default;

  /// Appends a copy of the feature, without its geometry, and widens the extent by its envelope:
  /// the first feature sets the extent and its tolerance. A collection without a class id takes
  /// the feature's. A null feature is nothing to add.
  void AddFeature(const VettorFeature* feature);
  /// Drops every feature and empties the extent. The extent's tolerance, the spatial reference,
  /// the geometry type and the class id stay.
  void Clear();

  std::vector<std::unique_ptr<VettorFeature>> features;
  /// The sizes of the shapes of the features that `AddFeature` added.
  int32_t shapeByteTotal = 0;
  VettorEnvelope extent;
  ISpatialReferencePtr spatialReference;
  qeltGeometryType geometryType = qeltGeometryNull;
  uint64_t classId = 0;
};

}  // namespace morvath
