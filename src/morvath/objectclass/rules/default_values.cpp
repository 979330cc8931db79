#include "morvath/objectclass/rules/default_values.h"

#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"default values";

}  // namespace

HRESULT FdbClass::get_DefaultSubtypeCode(int32_t*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::put_DefaultSubtypeCode(int32_t) { return NotBuiltYet(kArea); }

HRESULT FdbClass::get_DefaultValue(int32_t, TextView, VARIANT*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::put_DefaultValue(int32_t, TextView, const VARIANT&) { return NotBuiltYet(kArea); }

HRESULT FdbClass::AlterDefaultValue(TextView, const VARIANT&) { return NotBuiltYet(kArea); }

}  // namespace morvath
