#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"deleting and renaming classes";

}  // namespace

HRESULT FdbClass::Delete() { return NotBuiltYet(kArea); }

HRESULT FdbClass::Rename(TextView) { return NotBuiltYet(kArea); }

HRESULT FdbClass::DeleteInMemoryInstance() { return NotBuiltYet(kArea); }

}  // namespace morvath
