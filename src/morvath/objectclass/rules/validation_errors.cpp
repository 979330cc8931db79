#include "morvath/objectclass/rules/validation_errors.h"

#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {

HRESULT ClassValidationErrors::DeleteErrorFeaturesBySourceFeature(IRow*) {
  return NotBuiltYet(u"validation errors");
}

}  // namespace morvath
