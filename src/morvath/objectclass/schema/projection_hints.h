#pragma once

#include <vector>

#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/geometry/transformation.h"

namespace morvath {

/// How the data of a class are best projected from one coordinate system to another.
struct ProjectionHint {
  ISpatialReferencePtr source;
  ISpatialReferencePtr target;
  int32_t hint = qeltProjectionHintUnknown;
  qeltTransformDirection direction = qeltTransformForward;
  IGeoTransformationPtr transformation;  ///< may be null
};

/// The few hints that a class used last. They hold for its present extent only.
class ProjectionHints {
 public:
  /// Null when there is none. One that is found counts as just used.
  ProjectionHint* Find(ICoordinateSystemCompare& source, ICoordinateSystemCompare* target);
  /// Drops the one that was used longest ago when there is no room.
  ProjectionHint& Add(ProjectionHint hint);
  void ReleaseProjectionHints() { hints_.clear(); }

 private:
  std::vector<ProjectionHint> hints_;  // the most recently used first
};

}  // namespace morvath
