#include "morvath/objectclass/rules/subtypes.h"

#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"subtypes";

}  // namespace

HRESULT FdbClass::get_HasSubtype(VARIANT_BOOL* hasSubtype) {
  RETURN_IF_FAILED(Answer(hasSubtype, fields_->subtype.Exists()));
  return *hasSubtype ? S_OK : S_FALSE;
}

HRESULT FdbClass::get_SubtypeFieldName(BSTR* name) {
  if (!name) return E_POINTER;
  return fields_->subtype.name.empty() ? S_FALSE : Answer(name, fields_->subtype.name);
}

HRESULT FdbClass::get_SubtypeFieldIndex(int32_t* index) {
  RETURN_IF_FAILED(Answer(index, fields_->subtype.index));
  return *index != -1 ? S_OK : S_FALSE;
}

HRESULT FdbClass::put_SubtypeFieldName(TextView) { return NotBuiltYet(kArea); }

HRESULT FdbClass::get_SubtypeName(int32_t, BSTR*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::get_Subtypes(IEnumSubtype**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::get_SubtypeCount(int32_t*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::GetSubtypeInfo(int32_t*, VARIANT_BOOL*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::IsValidSubtype(int32_t, VARIANT_BOOL*) { return NotBuiltYet(kArea); }

}  // namespace morvath
