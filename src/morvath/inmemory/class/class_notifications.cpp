// What an in-memory class tells of its rows: the notifications of one row, the messages to each
// row of a batch, and the batch writes that the editing machinery calls after moving, rotating or
// changing a set of rows.

#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/inmemory/class/in_memory_class.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/rows/row_messages.h"

namespace morvath {
namespace {

/// Visits every member of the set; a failing reset, or a failing visit, answers E_FAIL.
template <class Visit>
HRESULT EachMember(ISet* rows, Visit visit) {
  if (!rows) return E_POINTER;
  if (FAILED(rows->Reset())) return E_FAIL;
  // A visit's success codes, S_FALSE among them, become S_OK before ForEach sees them, so a visit
  // can only go on or fail.
  const HRESULT result = ForEach(
      rows, [&](IUnknown* member) -> HRESULT { return FAILED(visit(member)) ? E_FAIL : S_OK; });
  return FAILED(result) ? E_FAIL : S_OK;
}

}  // namespace

// ---- one row

HRESULT InMemoryClassBase::SendCreateNotifications(IRow* row) {
  const IObjectPtr object(row);
  // A row that is no IObject has nobody to tell, which counts as success and not as an error.
  if (!object) return S_OK;
  // The overload that takes an IObject is reached by asking the whole object for the interface, so
  // the class built on this base decides what is sent.
  const ITableNotifImplPtr notify(AsUnknown());
  return notify ? notify->SendCreateNotifications(object) : E_NOINTERFACE;
}

HRESULT InMemoryClassBase::SendChangeNotifications(IRow* row) {
  const IObjectPtr object(row);
  if (!object) return S_OK;
  const ITableNotifImplPtr notify(AsUnknown());
  return notify ? notify->SendChangeNotifications(object) : E_NOINTERFACE;
}

HRESULT InMemoryClassBase::SendDeleteNotifications(IRow* row) {
  const IObjectPtr object(row);
  return object ? NotifyObjectDeleted(object) : S_OK;
}

// ---- the messages of a batch

HRESULT InMemoryClassBase::SendOnChangedMessages(ISet* rows) {
  return EachMember(rows, [](IUnknown* member) -> HRESULT {
    const IRowMessageSinkPtr sink(member);
    return sink ? sink->OnRowChanged() : S_OK;
  });
}

HRESULT InMemoryClassBase::SendWriteMessages(ISet* rows) {
  return EachMember(rows, [](IUnknown* member) -> HRESULT {
    const IRowInternalPtr row(member);
    return row ? row->NotifyWritten() : S_OK;
  });
}

HRESULT InMemoryClassBase::SendOnDeleteMessages(ISet* rows) {
  return EachMember(rows, [&](IUnknown* member) -> HRESULT {
    // The row hears first, then the class's listeners, and its shape joins the invalid area last.
    // A failure in either of the first two ends the visit before the shape is added.
    if (const IRowMessageSinkPtr sink(member); sink) RETURN_IF_FAILED(sink->OnRowDeleted());
    if (const IObjectPtr object(member); object) RETURN_IF_FAILED(NotifyObjectDeleted(object));
    if (const IFeaturePtr feature(member); feature && invalidArea_) {
      invalidArea_->Add(ObjectOf(feature, &IFeature::get_Shape));  // whatever it answers
    }
    return S_OK;
  });
}

// ---- batch writes

HRESULT InMemoryClassBase::RemoveDeletedRows(ISet* rows) {
  if (!rows) return E_POINTER;
  // The messages go out while the records are still in the store, so a listener can still read the
  // row. When one fails, RemoveRows isn't called and the records stay.
  if (FAILED(SendOnDeleteMessages(rows))) return kErrorOnDeleteMessageFailed;
  return FAILED(RemoveRows(rows)) ? E_FAIL : S_OK;
}

HRESULT InMemoryClassBase::WriteMovedRows(ISet* features, ILine* moveVector) {
  if (!features || !moveVector) return E_POINTER;
  // The order is fixed: the records are written first, so that whoever is told afterwards reads
  // the new values, then come the rows' own messages, the notification of the whole set and the
  // word that the rows are written. An error from a later step doesn't mean that the records are
  // unwritten.
  if (FAILED(WriteRows(features))) return E_FAIL;
  if (FAILED(SendOnChangedMessages(features))) return kErrorOnChangedMessageFailed;
  const ITableNotifImplPtr notify(AsUnknown());
  // A class without the interface answers the same error as one whose notification fails.
  if (!notify || FAILED(notify->SendSetMoveNotifications(features, moveVector))) {
    return kErrorMoveRelatedFailed;
  }
  if (FAILED(SendWriteMessages(features))) return E_FAIL;
  // Reached only when every step has succeeded; after a failure get_InvalidArea still answers the
  // area gathered so far.
  invalidArea_.Reset();
  return S_OK;
}

HRESULT InMemoryClassBase::WriteRotatedRows(ISet* features, IPoint* origin, double angle) {
  if (!features || !origin) return E_POINTER;
  if (FAILED(WriteRows(features))) return E_FAIL;
  if (FAILED(SendOnChangedMessages(features))) return kErrorOnChangedMessageFailed;
  const ITableNotifImplPtr notify(AsUnknown());
  // The same steps as for a move, with the origin and angle handed to the notification in place of
  // the vector.
  if (!notify || FAILED(notify->SendSetRotateNotifications(features, origin, angle))) {
    return kErrorRotateRelatedFailed;
  }
  if (FAILED(SendWriteMessages(features))) return E_FAIL;
  invalidArea_.Reset();
  return S_OK;
}

HRESULT InMemoryClassBase::WriteChangedRows(ISet* rows) {
  if (!rows) return E_POINTER;
  // Unlike the moved and rotated writes, every failing step here answers plain E_FAIL, and the
  // invalid area is kept.
  if (FAILED(WriteRows(rows))) return E_FAIL;
  if (FAILED(SendOnChangedMessages(rows))) return E_FAIL;
  const ITableNotifImplPtr notify(AsUnknown());
  if (!notify || FAILED(notify->SendSetChangeNotifications(rows))) return E_FAIL;
  return FAILED(SendWriteMessages(rows)) ? E_FAIL : S_OK;
}

// ---- the invalid area

HRESULT InMemoryClassBase::get_InvalidArea(IInvalidArea** area) {
  return Answer(area, invalidArea_);
}

HRESULT InMemoryClassBase::putref_InvalidArea(IInvalidArea* area) {
  // Null is accepted and ends the gathering: SendOnDeleteMessages then adds no shapes.
  invalidArea_ = area;
  return S_OK;
}

// ---- the class that needs no behaviour of its own

HRESULT InMemoryClass::Tell(IObject* object, HRESULT (IObjectClassEvents::*event)(IObject*)) {
  if (!object) return E_POINTER;
  // The extension hears the event before the sinks, and its failure keeps the event from them. The
  // member pointer picks the event for both: NotifyObjectDeleted passes OnDelete, so extension and
  // sinks alike get OnDelete.
  if (const IObjectClassEventsPtr events(Extension()); events) {
    RETURN_IF_FAILED((events.Get()->*event)(object));
  }
  return ForEachSink<IObjectClassEvents>(
      [&](IObjectClassEvents& sink) { return (sink.*event)(object); });
}

HRESULT InMemoryClass::TellEach(ISet* objects) {
  if (!objects) return E_POINTER;
  // Listeners are told object by object: a set of three moved objects gives three rounds of
  // OnChange.
  return ForEachMember<IObject>(
      objects, [&](IObject* object) { return Tell(object, &IObjectClassEvents::OnChange); });
}

HRESULT InMemoryClass::NotifyObjectDeleted(IObject* object) {
  return Tell(object, &IObjectClassEvents::OnDelete);
}
HRESULT InMemoryClass::SendCreateNotifications(IObject* object) {
  return Tell(object, &IObjectClassEvents::OnCreate);
}
HRESULT InMemoryClass::SendChangeNotifications(IObject* object) {
  return Tell(object, &IObjectClassEvents::OnChange);
}
HRESULT InMemoryClass::SendMoveNotifications(IObject* object, ILine*) {
  // The events have no form for a move or a rotation, so both arrive as a plain change, without
  // the vector or the angle.
  return Tell(object, &IObjectClassEvents::OnChange);
}
HRESULT InMemoryClass::SendRotateNotifications(IObject* object, IPoint*, double) {
  return Tell(object, &IObjectClassEvents::OnChange);
}
HRESULT InMemoryClass::SendSetChangeNotifications(ISet* objects) { return TellEach(objects); }
HRESULT InMemoryClass::SendSetMoveNotifications(ISet* objects, ILine*) { return TellEach(objects); }
HRESULT InMemoryClass::SendSetRotateNotifications(ISet* objects, IPoint*, double) {
  return TellEach(objects);
}

}  // namespace morvath
