#include "morvath/objectclass/editing/pending_changes.h"

#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"pending changes";

}  // namespace

HRESULT PendingChanges::FlushChanges() {
  const ClassEditState& state = owner_.EditState();
  if (!state.beingEdited && !state.beingUpdated) return S_FALSE;
  return NotBuiltYet(kArea);
}

HRESULT FdbClass::RemoveFromDeletedList(int64_t) { return NotBuiltYet(kArea); }

}  // namespace morvath
