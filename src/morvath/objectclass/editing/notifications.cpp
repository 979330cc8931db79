// Telling a class's extension, its listeners and the related objects of an edit.

#include "morvath/model/editing/class_events.h"
#include "morvath/model/relationships/relationship.h"
#include "morvath/objectclass/editing/row_events.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/schema/class_extensions.h"
#include "morvath/objectclass/schema/relationship_lists.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"notifications of related objects";

using ObjectEvent = HRESULT (IObjectClassEvents::*)(IObject*);
using RowEvent = HRESULT (*)(FdbClass&, qeltDataChangePhaseEnum, IRow*);

HRESULT TellListeners(FdbClass& table, ObjectEvent event, IObject* object) {
  if (const IObjectClassEventsPtr extension{table.Extensions().extension}) {
    RETURN_IF_FAILED((*extension.*event)(object));
  }
  return RelayToSinks<IObjectClassEvents>(
      table, [&](IObjectClassEvents& sink) { return (sink.*event)(object); });
}

HRESULT Announce(FdbClass& table, IObject* object, RowEvent fire, ObjectEvent event) {
  if (!object) return E_POINTER;
  RETURN_IF_FAILED(fire(table, qeltDataChangeBefore, object));
  RETURN_IF_FAILED(TellListeners(table, event, object));
  const bool concernsRelated = event != &IObjectClassEvents::OnDelete && table.IsVornAst();
  if (concernsRelated && !table.Relationships().IsEmpty()) return NotBuiltYet(kArea);
  return fire(table, qeltDataChangeAfter, object);
}

HRESULT AnnounceRow(FdbClass& table, IRow* row, RowEvent fire, ObjectEvent event) {
  if (const IObjectPtr object{row}) return Announce(table, object, fire, event);
  return Supports<IRelationship>(row) ? NotBuiltYet(kArea) : S_OK;
}

}  // namespace

HRESULT FdbClass::SendCreateNotifications(IObject* object) {
  return Announce(*this, object, FireOnCreateEvent, &IObjectClassEvents::OnCreate);
}

HRESULT FdbClass::SendChangeNotifications(IObject* object) {
  return Announce(*this, object, FireOnUpdateEvent, &IObjectClassEvents::OnChange);
}

HRESULT FdbClass::SendCreateNotifications(IRow* row) {
  return AnnounceRow(*this, row, FireOnCreateEvent, &IObjectClassEvents::OnCreate);
}

HRESULT FdbClass::SendChangeNotifications(IRow* row) {
  return AnnounceRow(*this, row, FireOnUpdateEvent, &IObjectClassEvents::OnChange);
}

HRESULT FdbClass::SendDeleteNotifications(IRow* row) {
  return AnnounceRow(*this, row, FireOnDeleteEvent, &IObjectClassEvents::OnDelete);
}

HRESULT FdbClass::SendMoveNotifications(IObject*, ILine*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::SendRotateNotifications(IObject*, IPoint*, double) { return NotBuiltYet(kArea); }

HRESULT FdbClass::SendSetChangeNotifications(ISet*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::SendSetMoveNotifications(ISet*, ILine*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::SendSetRotateNotifications(ISet*, IPoint*, double) { return NotBuiltYet(kArea); }

HRESULT FdbClass::AddToChangeSet(IRow*) { return NotBuiltYet(u"change set"); }

HRESULT FdbClass::RemoveFromChangeSet(IRow*) { return NotBuiltYet(u"change set"); }

}  // namespace morvath
