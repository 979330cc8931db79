#pragma once

#include <cstdint>

#include "morvath/model/geometry/geometry_environment.h"

namespace morvath {

/// Sets whether projecting converts Z values, for as long as it lives, and then puts back the
/// setting it found. A copy restores the same setting when it ends.
class AutoSetTransformZsInProjectForThisScope {
 public:
  explicit AutoSetTransformZsInProjectForThisScope(int16_t transform);
  ~AutoSetTransformZsInProjectForThisScope();
  AutoSetTransformZsInProjectForThisScope(const AutoSetTransformZsInProjectForThisScope&) = default;
  AutoSetTransformZsInProjectForThisScope& operator=(
      const AutoSetTransformZsInProjectForThisScope&) = default;

 private:
  IGeometryEnvironmentPtr environment_;
  VARIANT_BOOL saved_ = VARIANT_FALSE;
};

}  // namespace morvath
