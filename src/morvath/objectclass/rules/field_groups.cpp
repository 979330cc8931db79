#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"field groups";

}  // namespace

HRESULT FdbClass::FindFieldGroup(TextView, IFieldGroup**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::get_FieldGroups(IEnumFieldGroup**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::AddFieldGroup(IFieldGroup*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::AddFieldToFieldGroup(TextView, TextView, int32_t) { return NotBuiltYet(kArea); }

HRESULT FdbClass::RemoveFieldFromFieldGroup(TextView, TextView) { return NotBuiltYet(kArea); }

HRESULT FdbClass::DeleteFieldGroup(TextView) { return NotBuiltYet(kArea); }

}  // namespace morvath
