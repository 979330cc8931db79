#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"update mode";

}  // namespace

HRESULT FdbClass::IsBeingUpdated(VARIANT_BOOL* updating) {
  return Answer(updating, editState_->beingUpdated);
}

HRESULT FdbClass::StartUpdating() { return NotBuiltYet(kArea); }

HRESULT FdbClass::FlushUpdates() { return NotBuiltYet(kArea); }

HRESULT FdbClass::StopUpdating() { return NotBuiltYet(kArea); }

}  // namespace morvath
