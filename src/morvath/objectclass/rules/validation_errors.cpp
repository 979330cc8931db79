#include "morvath/objectclass/rules/validation_errors.h"

#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/rules/attribute_rule_set.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {

HRESULT ClassValidationErrors::DeleteErrorFeaturesBySourceFeature(IRow*) {
  return NotBuiltYet(u"validation errors");
}

HRESULT ClassValidationErrors::DeleteErrorFeaturesByTable() {
  return owner_.AttributeRules().HasNoRules() ? S_OK : NotBuiltYet(u"validation errors");
}

}  // namespace morvath
