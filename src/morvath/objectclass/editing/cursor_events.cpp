#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"cursor events";

}  // namespace

HRESULT FdbClass::FireOnCursorStart() { return NotBuiltYet(kArea); }

HRESULT FdbClass::FireOnCursorEnd() { return NotBuiltYet(kArea); }

HRESULT FdbClass::FireOnCursorFlush() { return NotBuiltYet(kArea); }

HRESULT FdbClass::FireOnCursorInsert(IRowBuffer*, int64_t) { return NotBuiltYet(kArea); }

HRESULT FdbClass::FireOnCursorDelete(IEnvelope*, int64_t) { return NotBuiltYet(kArea); }

HRESULT FdbClass::FireOnCursorUpdate(IRowBuffer*, int64_t) { return NotBuiltYet(kArea); }

HRESULT FdbClass::FireOnPreCursorInsert(IRowBuffer*, int64_t) { return NotBuiltYet(kArea); }

HRESULT FdbClass::FireOnPreCursorDelete(IEnvelope*, int64_t) { return NotBuiltYet(kArea); }

HRESULT FdbClass::FireOnPreCursorUpdate(IRowBuffer*, int64_t) { return NotBuiltYet(kArea); }

}  // namespace morvath
