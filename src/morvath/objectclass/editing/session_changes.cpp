#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"changes of an edit session";

}  // namespace

HRESULT FdbClass::GetChangedRowsFIDs(qeltEditDataChangesType, VARIANT_BOOL, VARIANT_BOOL,
                                     VARIANT_BOOL, IPropertySet**) {
  return NotBuiltYet(kArea);
}

HRESULT FdbClass::get_HasChanges(qeltEditDataChangesType, VARIANT_BOOL*) {
  return NotBuiltYet(kArea);
}

HRESULT FdbClass::GetReadonlyBaseTableRow(int64_t, ICursor**, IRow**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::SearchBaseTableUnPooled(IQueryFilter*, VARIANT_BOOL, ICursor**) {
  return NotBuiltYet(kArea);
}

}  // namespace morvath
