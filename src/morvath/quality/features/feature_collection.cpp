/*
 * Keeps its own copies of staged features and updates the extent and byte total with each one
 * added. Copy construction goes through AddFeature, and assignment builds on copy construction.
 */
#include "morvath/quality/features/feature_collection.h"

#include <limits>

namespace morvath {

VettorFeatureCollection::VettorFeatureCollection(const VettorFeatureCollection& other)
    : extent(other.extent),
      spatialReference(other.spatialReference),
      geometryType(other.geometryType),
      classId(other.classId) {
  // The first feature added overwrites the bounds copied above, so those last only when the source
  // has no features.
  features.reserve(other.features.size());
  for (const auto& feature : other.features) AddFeature(feature.get());
}

VettorFeatureCollection& VettorFeatureCollection::operator=(const VettorFeatureCollection& other) {
  if (this == &other) return *this;
  // Built before anything here changes, so a copy that throws leaves this collection as it was.
  // After the swap, `copy` frees the old features.
  VettorFeatureCollection copy(other);
  features.swap(copy.features);
  // The source's own figures, not those of the copy: a collection that the data manager filled
  // keeps neither, and its copy must not start to.
  shapeByteTotal = other.shapeByteTotal;
  extent = other.extent;
  spatialReference = other.spatialReference;
  geometryType = other.geometryType;
  classId = other.classId;
  return *this;
}

void VettorFeatureCollection::AddFeature(const VettorFeature* feature) {
  if (!feature) return;
  features.push_back(std::make_unique<VettorFeature>(*feature));
  if (classId == 0) classId = feature->classId;
  // Tested after the append, so 1 means the first feature. It must set the bounds outright,
  // because ExpandToInclude can't widen NaN.
  if (features.size() == 1) {
    extent.xmin = feature->envelope.xmin;
    extent.ymin = feature->envelope.ymin;
    extent.xmax = feature->envelope.xmax;
    extent.ymax = feature->envelope.ymax;
    extent.tolerance = feature->envelope.tolerance;
  } else {
    extent.ExpandToInclude(feature->envelope);
  }
  if (feature->shape) shapeByteTotal += static_cast<int32_t>(feature->shape->size());
}

void VettorFeatureCollection::Clear() {
  features.clear();
  shapeByteTotal = 0;
  extent.xmin = extent.ymin = extent.xmax = extent.ymax = std::numeric_limits<double>::quiet_NaN();
}

}  // namespace morvath
