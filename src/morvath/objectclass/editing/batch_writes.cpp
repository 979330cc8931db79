#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"writing rows in batches";

}  // namespace

HRESULT FdbClass::InsertArray(std::vector<IRowPtr>&) { return NotBuiltYet(kArea); }

HRESULT FdbClass::UpdateArray(std::vector<IRowPtr>&, bool) { return NotBuiltYet(kArea); }

HRESULT FdbClass::UpdateArray(IRow* const*, size_t, bool) { return NotBuiltYet(kArea); }

}  // namespace morvath
