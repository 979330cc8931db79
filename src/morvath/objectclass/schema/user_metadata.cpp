#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"metadata documents of classes";

}  // namespace

HRESULT FdbClass::get_Metadata(IPropertySet**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::put_Metadata(IPropertySet*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::Synchronize(qeltMetadataSyncAction, int32_t) { return NotBuiltYet(kArea); }

HRESULT FdbClass::get_CanEditMetadata(VARIANT_BOOL*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::get_NativeType(INativeType**) { return NotBuiltYet(kArea); }

}  // namespace morvath
