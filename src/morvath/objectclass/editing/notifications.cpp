#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"notifications of edits";

}  // namespace

HRESULT FdbClass::SendCreateNotifications(IObject*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::SendChangeNotifications(IObject*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::SendMoveNotifications(IObject*, ILine*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::SendRotateNotifications(IObject*, IPoint*, double) { return NotBuiltYet(kArea); }

HRESULT FdbClass::SendSetChangeNotifications(ISet*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::SendSetMoveNotifications(ISet*, ILine*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::SendSetRotateNotifications(ISet*, IPoint*, double) { return NotBuiltYet(kArea); }

HRESULT FdbClass::SendCreateNotifications(IRow*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::SendChangeNotifications(IRow*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::SendDeleteNotifications(IRow*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::AddToChangeSet(IRow*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::RemoveFromChangeSet(IRow*) { return NotBuiltYet(kArea); }

}  // namespace morvath
