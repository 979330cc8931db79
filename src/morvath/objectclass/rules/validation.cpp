#include "morvath/objectclass/rules/validation.h"

#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"validation rules";

}  // namespace

HRESULT ClassValidation::InitValidator() { return NotBuiltYet(kArea); }

HRESULT FdbClass::ResetValidationRules() {
  validation_->validator.Reset();
  return S_OK;
}

HRESULT FdbClass::get_Rules(IEnumRule**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::get_RulesByField(TextView, IEnumRule**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::get_RulesBySubtypeCode(int32_t, IEnumRule**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::AddRule(IRule*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::DeleteRule(IRule*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::Validate(IQueryFilter*, IWorkspace*, ISelectionSet**) {
  return NotBuiltYet(kArea);
}

HRESULT FdbClass::ValidateSelection(ISelectionSet*, IWorkspace*, ISelectionSet**) {
  return NotBuiltYet(kArea);
}

HRESULT FdbClass::ValidateSet(ISet*, ISet**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::AlterRule(IRule*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::Init(IWorkspace*, ITable*, int32_t) { return NotBuiltYet(kArea); }

HRESULT FdbClass::AddPhantomAttributeRule(IAttributeRule*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::DeletePhantomAttributeRule(TextView) { return NotBuiltYet(kArea); }

HRESULT FdbClass::get_PhantomAttributeRules(IEnumRule**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::AddRuleToCache(IAttributeRule*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::DeleteRulesBySubtype(int32_t) { return NotBuiltYet(kArea); }

HRESULT FdbClass::CanConnect(int32_t, int32_t, int32_t, VARIANT_BOOL*) {
  return NotBuiltYet(kArea);
}

HRESULT FdbClass::GetInvalidRulesForRow(IRow*, IEnumRule**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::GetInvalidRulesForRowByField(IRow*, TextView, IEnumRule**) {
  return NotBuiltYet(kArea);
}

HRESULT FdbClass::ValidateRow(IRow*, BSTR*, VARIANT_BOOL*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::ValidateField(IRow*, TextView, BSTR*, VARIANT_BOOL*) {
  return NotBuiltYet(kArea);
}

}  // namespace morvath
