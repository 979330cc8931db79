/*
 * Swaps in a new setting on the geometry environment and swaps the old one back at scope end.
 */
#include "morvath/serialize/json/transform_zs_scope.h"

#include "morvath/model/class_ids/geometry.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {

AutoSetTransformZsInProjectForThisScope::AutoSetTransformZsInProjectForThisScope(int16_t transform)
    : environment_(CreateObject<IGeometryEnvironment>(kGeometryEnvironmentClass)) {
  if (!environment_) return;
  // The get must come first: after the put it would save the new value, and the destructor would
  // restore that.
  if (FAILED(environment_->get_TransformZsInProject(&saved_)) ||
      FAILED(environment_->put_TransformZsInProject(transform))) {
    environment_ = nullptr;  // nothing to put back
  }
}

AutoSetTransformZsInProjectForThisScope::~AutoSetTransformZsInProjectForThisScope() {
  if (environment_) environment_->put_TransformZsInProject(saved_);
}

}  // namespace morvath
