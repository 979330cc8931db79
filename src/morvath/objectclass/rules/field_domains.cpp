#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"field domains";

}  // namespace

HRESULT FdbClass::get_Domain(int32_t, TextView, IDomain**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::putref_Domain(int32_t, TextView, IDomain*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::putref_Domain2(int32_t, TextView, IDomain*, VARIANT_BOOL) {
  return NotBuiltYet(kArea);
}

HRESULT FdbClass::SetDomain(int32_t, TextView, IDomain*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::SetDomain2(int32_t, TextView, IDomain*, VARIANT_BOOL) {
  return NotBuiltYet(kArea);
}

HRESULT FdbClass::AlterDomain(TextView, IDomain*) { return NotBuiltYet(kArea); }

}  // namespace morvath
