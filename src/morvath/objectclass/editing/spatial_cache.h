#pragma once

#include "morvath/model/editing/spatial_cache.h"

namespace morvath {

/// The features of one extent, kept in memory.
struct ClassSpatialCache {
  IClassFeatureCachePtr features;  ///< made by the first fill
  bool active = false;
};

}  // namespace morvath
