#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"attribute rules";

}  // namespace

HRESULT FdbClass::AddAttributeRule(IGPAttributeRule*, int32_t*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::AddAttributeRuleEx(IGPAttributeRule*, VARIANT_BOOL, int32_t*) {
  return NotBuiltYet(kArea);
}

HRESULT FdbClass::DeleteAttributeRule(TextView) { return NotBuiltYet(kArea); }

HRESULT FdbClass::AlterAttributeRule(IGPAttributeRule*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::ReorderAttributeRule(TextView, int32_t) { return NotBuiltYet(kArea); }

HRESULT FdbClass::EnableAttributeRule(TextView) { return NotBuiltYet(kArea); }

HRESULT FdbClass::DisableAttributeRule(TextView) { return NotBuiltYet(kArea); }

}  // namespace morvath
