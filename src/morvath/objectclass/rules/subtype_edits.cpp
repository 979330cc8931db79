#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"subtypes";

}  // namespace

HRESULT FdbClass::AddSubtype(int32_t, TextView) { return NotBuiltYet(kArea); }

HRESULT FdbClass::AddSubtype2(int32_t, TextView, VARIANT_BOOL) { return NotBuiltYet(kArea); }

HRESULT FdbClass::DeleteSubtype(int32_t) { return NotBuiltYet(kArea); }

HRESULT FdbClass::SetSubtypes(IArray*) { return NotBuiltYet(kArea); }

}  // namespace morvath
