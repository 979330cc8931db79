#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"altering fields";

}  // namespace

HRESULT FdbClass::AlterFieldEditable(TextView, VARIANT_BOOL) { return NotBuiltYet(kArea); }

HRESULT FdbClass::AlterFieldRequired(TextView, VARIANT_BOOL) { return NotBuiltYet(kArea); }

HRESULT FdbClass::MigrateDateFieldToHighPrecision(TextView) { return NotBuiltYet(kArea); }

}  // namespace morvath
