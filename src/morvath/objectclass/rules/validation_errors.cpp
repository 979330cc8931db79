#include "morvath/objectclass/rules/validation_errors.h"

#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/rules/attribute_rule_set.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

/// Whether some rule of the class writes validation errors: a validation rule or a batch
/// calculation rule. Without one the class has no error rows.
HRESULT WritesErrors(FdbClass& table, bool& writes) {
  writes = false;
  if (table.AttributeRules().HasNoRules()) return S_OK;
  RETURN_IF_FAILED(table.AttributeRules().EnsureLoaded());
  writes = !table.AttributeRules().OfType(qeltARTValidation, VARIANT_TRUE, false).empty() ||
           !table.AttributeRules().OfType(qeltARTCalculation, VARIANT_TRUE, false).empty();
  return S_OK;
}

}  // namespace

HRESULT ClassValidationErrors::DeleteErrorFeaturesBySourceFeature(IRow*) {
  bool writes = false;
  RETURN_IF_FAILED(WritesErrors(owner_, writes));
  return writes ? NotBuiltYet(u"validation errors") : S_OK;
}

HRESULT ClassValidationErrors::DeleteErrorFeaturesByTable() {
  bool writes = false;
  RETURN_IF_FAILED(WritesErrors(owner_, writes));
  return writes ? NotBuiltYet(u"validation errors") : S_OK;
}

}  // namespace morvath
