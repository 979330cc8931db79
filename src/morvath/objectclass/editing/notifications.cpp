// Telling a class's extension, its listeners and the related objects of an edit, and the change
// set through which rows being written stay findable.

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/class_extension.h"
#include "morvath/model/classes/feature_class_internals.h"
#include "morvath/model/editing/class_events.h"
#include "morvath/model/relationships/relationship.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/relationships/relationship_class_impl.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/rows/row_messages.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/editing/object_pool.h"
#include "morvath/objectclass/editing/refusable_writes.h"
#include "morvath/objectclass/editing/row_events.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/objectclass/rules/attribute_rule_set.h"
#include "morvath/objectclass/schema/class_extensions.h"
#include "morvath/objectclass/schema/editor_tracking.h"
#include "morvath/objectclass/schema/membership.h"
#include "morvath/objectclass/schema/relationship_lists.h"
#include "morvath/objectclass/schema/spatial_properties.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

using ObjectEvent = HRESULT (IObjectClassEvents::*)(IObject*);
using RowEvent = HRESULT (*)(FdbClass&, qeltDataChangePhaseEnum, IRow*);

/// The extension first, when it listens, then the sinks of the class.
HRESULT TellListeners(FdbClass& table, ObjectEvent event, IObject* object) {
  if (const IObjectClassEventsPtr extension{table.Extensions().extension}) {
    RETURN_IF_FAILED((*extension.*event)(object));
  }
  return RelayToSinks<IObjectClassEvents>(
      table, [&](IObjectClassEvents& sink) { return (sink.*event)(object); });
}

/// One kind of edit, as the related objects are told of it.
struct Edit {
  bool create = false;
  bool move = false;
  bool rotate = false;
  bool transform = false;
  ILine* moveVector = nullptr;
  IPoint* origin = nullptr;
  double angle = 0;
  ITransformation* transformation = nullptr;
};

/// The set of objects that one cascade of messages has reached, held by the workspace, so that no
/// object hears of one change twice. The call that began the cascade ends it, on every way out.
class Cascade {
 public:
  Cascade() = default;
  Cascade(const Cascade&) = delete;
  ~Cascade() {
    if (began_) guard_->ClearNotificationContext();
  }

  /// Begins a cascade with `objects` when none runs. The call that begins it walks with the new
  /// set in hand, as the later ones do: an object that it tells hears no more of the change from a
  /// cascade that the related objects set off, it tells no object again that such a cascade told
  /// first, and the objects that it began with count as told.
  HRESULT Begin(FdbClass& table, ISet* objects) {
    RETURN_IF_FAILED(table.GetWorkspaceAs(&guard_));
    if (!guard_) return S_OK;
    RETURN_IF_FAILED(guard_->get_NotificationSet(&messaged_));
    if (messaged_) return S_OK;
    VARIANT_BOOL began = VARIANT_FALSE;
    RETURN_IF_FAILED(guard_->CreateNotificationContext(objects, &began));
    began_ = began != VARIANT_FALSE;
    return guard_->get_NotificationSet(&messaged_);
  }

  /// Whether `object` is still to be messaged; it then counts as messaged. A row counts as
  /// messaged also when another object of the same row is: outside an edit session each fetch of
  /// a row makes an object of its own, and a cycle of related rows would go round for ever.
  HRESULT Admit(IUnknown* object, bool& admitted) {
    admitted = true;
    if (!messaged_) return S_OK;
    VARIANT_BOOL found = VARIANT_FALSE;
    RETURN_IF_FAILED(messaged_->Find(object, &found));
    const std::optional<RowKey> key = KeyOf(object);
    if (!found && key) {
      RETURN_IF_FAILED(IndexRows());
      found = ToVariantBool(rows_.contains(*key));
    }
    if (found) {
      admitted = false;
      return S_OK;
    }
    RETURN_IF_FAILED(messaged_->Add(object));
    if (indexedCount_ >= 0) {
      ++indexedCount_;
      if (key) rows_.insert(*key);
    }
    return S_OK;
  }

  bool HasSet() const { return messaged_ != nullptr; }

 private:
  /// A row by its table, compared and never reached through, and its id.
  using RowKey = std::pair<const IUnknown*, int64_t>;

  static std::optional<RowKey> KeyOf(IUnknown* object) {
    const IRowPtr row(object);
    ITablePtr table;
    int64_t id = -1;
    if (!row || FAILED(row->get_Table(&table)) || !table || FAILED(row->get_OID(&id))) {
      return std::nullopt;
    }
    return RowKey{IdentityOf(table), id};
  }

  /// The rows of the cascade's set, read when an object is first not found in it, and again
  /// when the set has grown since: the cascades that the related objects set off as they hear
  /// share the workspace's set, and add to it.
  HRESULT IndexRows() {
    int32_t count = 0;
    RETURN_IF_FAILED(messaged_->get_Count(&count));
    if (count == indexedCount_) return S_OK;
    rows_.clear();
    RETURN_IF_FAILED(ForEach(messaged_, [&](IUnknown* member) -> HRESULT {
      if (const std::optional<RowKey> key = KeyOf(member)) rows_.insert(*key);
      return S_OK;
    }));
    indexedCount_ = count;
    return S_OK;
  }

  IWorkspaceNotificationPtr guard_;
  ISetPtr messaged_;
  std::set<RowKey> rows_;
  int32_t indexedCount_ = -1;  ///< the size of the set that `rows_` was read from; -1 unread
  bool began_ = false;
};

/// The related objects that a walk along a relationship class reaches. The relationship class's
/// queries take an object of a class related to itself as an origin, and find its destinations;
/// the origins of which it is a destination are found by its id.
enum class Reach {
  kFarEnd,   ///< the objects at the other end, found as the relationship class finds them
  kOrigins,  ///< of a class related to itself, the origins of the object
  kBoth,     ///< of a class related to itself, its destinations and its origins
};

/// A relationship class along which this class's messages go, with what is at its other end.
struct Walked {
  IRelationshipClass* relationshipClass;
  IObjectClass* other;
  IUnknown* extension;  ///< of the other class; may be null
  Reach reach = Reach::kFarEnd;
};

/// The class at the other end of `relationshipClass`, which is held while `table` is edited.
HRESULT OpenFarEnd(FdbClass& table, IRelationshipClass* relationshipClass, bool fromOrigin,
                   IObjectClassPtr& other) {
  const auto open = [&] {
    return fromOrigin ? relationshipClass->get_DestinationClass(&other)
                      : relationshipClass->get_OriginClass(&other);
  };
  ClassEditState& state = table.EditState();
  if (!state.beingEdited) return open();
  auto& farEnds = state.farEnds;
  const auto held = std::ranges::find_if(farEnds, [&](const auto& entry) {
    return entry.first.Get() == relationshipClass || IsSameObject(entry.first, relationshipClass);
  });
  // A class deleted meanwhile is asked for again, which fails as the open would have.
  if (held != farEnds.end() &&
      !FlagOf(IDatasetImplPtr(held->second), &IDatasetImpl::get_IsDeleted)) {
    other = held->second;
    return S_OK;
  }
  RETURN_IF_FAILED(open());
  if (held != farEnds.end()) {
    held->second = other;
  } else {
    farEnds.emplace_back(relationshipClass, other);
  }
  return S_OK;
}

/// Whether the other class takes this one's invalid area while it hears of an edit.
enum class Lending { kArea, kNothing };

/// Visits the relationship classes whose messages go from this class to the other end. A walk
/// that only looks at the other ends, and tells no one, lends them nothing.
template <class Visit>
HRESULT WalkRelationshipClasses(FdbClass& table, Visit visit, Lending lending = Lending::kArea) {
  const RelationshipLists& lists = table.Relationships();
  // Taken first, as what a visit sets off may change the lists.
  std::vector<IRelationshipClassPtr> existing = lists.Existing();
  const auto atOrigin = lists.InRole(qeltRelRoleOrigin);
  std::vector<bool> fromOrigins;
  fromOrigins.reserve(existing.size());
  for (const IRelationshipClassPtr& relationshipClass : existing) {
    fromOrigins.push_back(std::ranges::any_of(
        atOrigin, [&](const IRelationshipClassPtr& known) { return known == relationshipClass; }));
  }

  for (size_t index = 0; index < existing.size(); ++index) {
    IRelationshipClass* relationshipClass = existing[index];
    if (!relationshipClass) continue;
    const bool fromOrigin = fromOrigins[index];
    qeltRelNotification direction = qeltRelNotificationNone;
    RETURN_IF_FAILED(relationshipClass->get_Notification(&direction));
    if (direction == qeltRelNotificationNone) continue;
    const bool forward =
        direction == qeltRelNotificationForward || direction == qeltRelNotificationBoth;
    const bool backward =
        direction == qeltRelNotificationBackward || direction == qeltRelNotificationBoth;
    if (!fromOrigin && !backward) continue;
    IObjectClassPtr other;
    RETURN_IF_FAILED(OpenFarEnd(table, relationshipClass, fromOrigin, other));
    // A class related to itself is at both ends, and is listed as the origin: its messages go
    // each way that the relationship class sends them, along it once.
    const bool reflexive =
        fromOrigin && backward && other && IsSameObject(other, table.AsUnknown());
    if (fromOrigin && !forward && !reflexive) continue;
    Reach reach = Reach::kFarEnd;
    if (reflexive) reach = forward ? Reach::kBoth : Reach::kOrigins;
    // The other class draws what this one invalidates, while it hears of the edit. Its own area,
    // which a caller may have lent it, is given back afterwards; a class related to itself keeps
    // its area throughout.
    IFeatureClassDrawImplPtr drawn;
    if (lending == Lending::kArea) drawn = IFeatureClassDrawImplPtr(other);
    if (drawn && IsSameObject(drawn, table.AsUnknown())) drawn = nullptr;
    IInvalidAreaPtr held;
    if (drawn) {
      drawn->get_InvalidArea(&held);  // fails when the class has none
      RETURN_IF_FAILED(drawn->putref_InvalidArea(table.Spatial().invalidArea));
    }
    const HRESULT result = [&]() -> HRESULT {
      IUnknownPtr extension;
      if (other) RETURN_IF_FAILED(other->get_Extension(&extension));
      return visit(Walked{relationshipClass, other, extension, reach});
    }();
    if (drawn) drawn->putref_InvalidArea(held);
    RETURN_IF_FAILED(result);
    if (result == kStopLoop) return S_OK;
  }
  return S_OK;
}

/// Asks the other class's extension whether the edit of one object is to be told.
HRESULT ConfirmObject(const Walked& walked, IObject* object, const Edit& edit, bool& send) {
  send = true;
  const IRelatedMessageFilterPtr filter(walked.extension);
  if (!filter) return S_OK;
  VARIANT_BOOL answer = VARIANT_TRUE;
  if (edit.move) {
    RETURN_IF_FAILED(
        filter->ConfirmMove(walked.relationshipClass, object, edit.moveVector, &answer));
  } else if (edit.rotate) {
    RETURN_IF_FAILED(
        filter->ConfirmRotate(walked.relationshipClass, object, edit.origin, edit.angle, &answer));
  } else {
    RETURN_IF_FAILED(filter->ConfirmChange(walked.relationshipClass, object, &answer));
  }
  send = answer != VARIANT_FALSE;
  return S_OK;
}

HRESULT TellRelatedObject(const Walked& walked, IObject* object, IObject* related,
                          const Edit& edit) {
  const IRelatedObjectMessageSinkPtr sink(related);
  if (!sink) return S_OK;
  IRelationshipClass* relationshipClass = walked.relationshipClass;
  if (edit.transform) {
    const IRelatedObjectTransformSinkPtr transformed(related);
    return transformed
               ? transformed->OnRelatedTransformed(relationshipClass, object, edit.transformation)
               : S_OK;
  }
  if (edit.move) {
    RETURN_IF_FAILED(sink->OnRelatedMoved(relationshipClass, object, edit.moveVector));
  } else if (edit.rotate) {
    RETURN_IF_FAILED(sink->OnRelatedRotated(relationshipClass, object, edit.origin, edit.angle));
  } else {
    RETURN_IF_FAILED(sink->OnRelatedChanged(relationshipClass, object));
  }
  const IRelatedClassMessageSinkPtr classSink(walked.extension);
  if (!classSink) return S_OK;
  if (edit.move) {
    return classSink->OnRelatedMoved(relationshipClass, object, edit.moveVector, related);
  }
  if (edit.rotate) {
    return classSink->OnRelatedRotated(relationshipClass, object, edit.origin, edit.angle, related);
  }
  return classSink->OnRelatedChanged(relationshipClass, object, related);
}

HRESULT NewSet(ISetPtr& set) {
  return SUCCEEDED(CreateObject(kSetClass, &set)) && set ? S_OK : REGDB_E_CLASSNOTREG;
}

/// Visits the origins of which the objects of `ids` are destinations, along a relationship class
/// whose class is related to itself.
HRESULT ForEachOrigin(IRelationshipClass* relationshipClass, IFIDSet* ids,
                      const std::function<HRESULT(IRow*)>& visit) {
  const IRelationshipClassImpl2Ptr byIds(relationshipClass);
  if (!byIds || !ids) return E_NOINTERFACE;
  ICursorPtr origins;
  RETURN_IF_FAILED(
      byIds->GetObjectsRelatedToObjectIds(ids, qeltRelRoleDestination, VARIANT_FALSE, &origins));
  return origins ? ForEachRow(origins, visit) : S_OK;
}

/// The ids of the rows of a set, as far as they have ids.
HRESULT IdsOf(ISet* rows, std::set<int64_t>& ids) {
  RETURN_IF_FAILED(ForEachMember<IRow>(rows, [&](IRow* row) -> HRESULT {
    int64_t id = -1;
    if (SUCCEEDED(row->get_OID(&id)) && id >= 0) ids.insert(id);
    return S_OK;
  }));
  return rows->Reset();
}

/// The objects related to `objects` that the walk reaches, each once: a member of a set or an
/// object of its own.
HRESULT RelatedObjects(const Walked& walked, IUnknown* objects, ISetPtr& related) {
  const ISetPtr set(objects);
  const IObjectPtr object(objects);
  if (walked.reach != Reach::kOrigins) {
    RETURN_IF_FAILED(set ? walked.relationshipClass->GetObjectsRelatedToObjectSet(set, &related)
                         : walked.relationshipClass->GetObjectsRelatedToObject(object, &related));
  }
  if (walked.reach == Reach::kFarEnd) return S_OK;
  if (!related) RETURN_IF_FAILED(NewSet(related));
  std::set<int64_t> sources, found;
  if (set) {
    RETURN_IF_FAILED(IdsOf(set, sources));
  } else if (int64_t id = -1; object && SUCCEEDED(object->get_OID(&id)) && id >= 0) {
    sources.insert(id);
  }
  if (sources.empty()) return S_OK;
  RETURN_IF_FAILED(IdsOf(related, found));
  RETURN_IF_FAILED(ForEachOrigin(walked.relationshipClass, MakeFIDSet(sources), [&](IRow* origin) {
    return found.insert(ValueOf(origin, &IRow::get_OID)).second ? related->Add(origin) : S_OK;
  }));
  return related->Reset();
}

using RowPairs = std::vector<std::pair<IRowPtr, IRowPtr>>;

/// Each changed object with each object related to it that the walk reaches, once; an object with
/// none of the far end's is paired with null, as the relationship class pairs it.
HRESULT MatchingPairs(const Walked& walked, ISet* objects, RowPairs& pairs) {
  if (walked.reach != Reach::kOrigins) {
    IRelClassEnumRowPairsPtr matched;
    RETURN_IF_FAILED(walked.relationshipClass->GetObjectsMatchingObjectSet(objects, &matched));
    if (matched) {
      RETURN_IF_FAILED(matched->Reset());
      for (;;) {
        IRowPtr changed, related;
        const HRESULT next = matched->Next(&changed, &related);
        if (FAILED(next)) return next;
        if (next != S_OK) break;
        pairs.emplace_back(std::move(changed), std::move(related));
      }
    }
  }
  if (walked.reach == Reach::kFarEnd) return S_OK;
  std::set<std::pair<int64_t, int64_t>> paired;
  for (const auto& [changed, related] : pairs) {
    if (related) paired.emplace(ValueOf(changed, &IRow::get_OID), ValueOf(related, &IRow::get_OID));
  }
  RETURN_IF_FAILED(ForEachMember<IRow>(objects, [&](IRow* changed) -> HRESULT {
    const int64_t id = ValueOf(changed, &IRow::get_OID, int64_t{-1});
    if (id < 0) return S_OK;
    return ForEachOrigin(walked.relationshipClass, MakeFIDSet({id}), [&](IRow* origin) {
      if (paired.emplace(id, ValueOf(origin, &IRow::get_OID)).second) {
        pairs.emplace_back(changed, origin);
      }
      return S_OK;
    });
  }));
  return objects->Reset();
}

HRESULT Announce(FdbClass& table, IObject* object, RowEvent fire, ObjectEvent event,
                 const Edit* related) {
  if (!object) return E_POINTER;
  RETURN_IF_FAILED(fire(table, qeltDataChangeBefore, object));
  RETURN_IF_FAILED(TellListeners(table, event, object));
  if (related) {
    RETURN_IF_FAILED(table.NotifyObjectsRelatedToObject(
        object, related->create, related->move, related->rotate, related->transform,
        related->moveVector, related->origin, related->angle, related->transformation));
  }
  return fire(table, qeltDataChangeAfter, object);
}

template <class Event>
HRESULT RelayToRelationshipSinks(FdbClass& table, Event event, IRelationship* relationship) {
  if (!relationship) return E_POINTER;
  return RelayToSinks<IRelationshipEvents>(
      table, [&](IRelationshipEvents& sink) { return (sink.*event)(relationship); });
}

/// The set forms: the update events around the class's listeners and the related objects.
template <class TellRelated>
HRESULT AnnounceSet(FdbClass& table, ISet* objects, TellRelated tellRelated) {
  if (!objects) return E_POINTER;
  RETURN_IF_FAILED(objects->Reset());
  RETURN_IF_FAILED(FireOnUpdateEvents(table, qeltDataChangeBefore, objects));
  RETURN_IF_FAILED(table.FireOnChangeEvents(objects));
  RETURN_IF_FAILED(tellRelated());
  return FireOnUpdateEvents(table, qeltDataChangeAfter, objects);
}

}  // namespace

// ---- The change set

HRESULT FdbClass::AddToChangeSet(IRow* row) {
  if (!row) return E_POINTER;
  IIndexedObjectSet* changeSet = pool_->ChangeSet();
  if (!changeSet) return S_OK;  // without a pool no fetch looks for the row
  int64_t oid = 0;
  RETURN_IF_FAILED(row->get_OID(&oid));
  IUnknownPtr held;
  RETURN_IF_FAILED(changeSet->Find(oid, &held));
  if (held) return S_FALSE;
  return changeSet->Add(oid, row);
}

HRESULT FdbClass::RemoveFromChangeSet(IRow* row) {
  if (!row) return E_POINTER;
  IIndexedObjectSet* changeSet = pool_->ChangeSet();
  if (!changeSet) return S_OK;
  int64_t oid = 0;
  RETURN_IF_FAILED(row->get_OID(&oid));
  return changeSet->Remove(oid);
}

HRESULT FdbClass::AddToChangeSet(ISet* rows, std::vector<IRowPtr>* added) {
  if (!rows) return E_POINTER;
  RETURN_IF_FAILED(rows->Reset());
  RETURN_IF_FAILED(ForEachMember<IRow>(rows, [&](IRow* row) -> HRESULT {
    const HRESULT result = AddToChangeSet(row);
    if (FAILED(result)) return result;
    if (result == S_OK && added) added->emplace_back(row);
    return S_OK;
  }));
  return rows->Reset();
}

HRESULT FdbClass::RemoveFromChangeSet(const std::vector<IRowPtr>& rows) {
  HRESULT result = S_OK;
  for (const IRowPtr& row : rows) {
    if (const HRESULT removed = RemoveFromChangeSet(row); FAILED(removed) && SUCCEEDED(result)) {
      result = removed;
    }
  }
  return result;
}

HRESULT FdbClass::RemoveFromChangeSet(ISet* rows) {
  if (!rows) return E_POINTER;
  RETURN_IF_FAILED(rows->Reset());
  RETURN_IF_FAILED(ForEachMember<IRow>(rows, [&](IRow* row) -> HRESULT {
    const HRESULT removed = RemoveFromChangeSet(row);
    return FAILED(removed) ? removed : S_OK;
  }));
  return rows->Reset();
}

// ---- One object

HRESULT FdbClass::SendCreateNotifications(IObject* object) {
  const Edit created{.create = true};
  return Announce(*this, object, FireOnCreateEvent, &IObjectClassEvents::OnCreate, &created);
}

HRESULT FdbClass::SendChangeNotifications(IObject* object) {
  const Edit changed;
  return Announce(*this, object, FireOnUpdateEvent, &IObjectClassEvents::OnChange, &changed);
}

HRESULT FdbClass::SendMoveNotifications(IObject* object, ILine* moveVector) {
  const Edit moved{.move = true, .moveVector = moveVector};
  return Announce(*this, object, FireOnUpdateEvent, &IObjectClassEvents::OnChange, &moved);
}

HRESULT FdbClass::SendRotateNotifications(IObject* object, IPoint* origin, double angle) {
  const Edit rotated{.rotate = true, .origin = origin, .angle = angle};
  return Announce(*this, object, FireOnUpdateEvent, &IObjectClassEvents::OnChange, &rotated);
}

HRESULT FdbClass::SendDeleteNotifications(IObject* object) {
  return Announce(*this, object, FireOnDeleteEvent, &IObjectClassEvents::OnDelete, nullptr);
}

// ---- One row, which is an object or a relationship

// A row's store tells its listeners first. One that searches the class writes what waits, the
// row itself too when its last store waits, with the values that a refusal then takes back.

namespace {

[[gnu::cold]] HRESULT CheckValuesOf(IRow* row, HRESULT notified) {
  const IRowBufferStatePtr values(row);
  const HRESULT checked = values ? values->CheckValues() : S_OK;
  return FAILED(checked) ? checked : notified;
}

/// The store checks the row's values once its listeners are told, and refuses it for them. When a
/// search of a listener wrote the row meanwhile, they are checked here, within the span that takes
/// back what the search wrote: a listener may have given the row a value after its search. Inline,
/// since every store asks it.
[[gnu::always_inline]] inline HRESULT CheckValuesWrittenWithin(const RefusableWrite& refusable,
                                                               IRow* row, HRESULT notified) {
  if (FAILED(notified) || !refusable.HasWritten()) [[likely]] {
    return notified;
  }
  return CheckValuesOf(row, notified);
}

}  // namespace

HRESULT FdbClass::SendCreateNotifications(IRow* row) {
  RefusableWrite refusable(*this, row);
  if (const IObjectPtr object{row}) {
    return refusable.End(CheckValuesWrittenWithin(refusable, row, SendCreateNotifications(object)));
  }
  if (const IRelationshipPtr relationship{row}) {
    return refusable.End(
        CheckValuesWrittenWithin(refusable, row, SendCreateNotifications(relationship)));
  }
  return S_OK;
}

HRESULT FdbClass::SendChangeNotifications(IRow* row) {
  RefusableWrite refusable(*this, row);
  if (const IObjectPtr object{row}) {
    return refusable.End(CheckValuesWrittenWithin(refusable, row, SendChangeNotifications(object)));
  }
  if (const IRelationshipPtr relationship{row}) {
    return refusable.End(
        CheckValuesWrittenWithin(refusable, row, SendChangeNotifications(relationship)));
  }
  return S_OK;
}

HRESULT FdbClass::SendDeleteNotifications(IRow* row) {
  if (const IObjectPtr object{row}) return SendDeleteNotifications(object);
  if (const IRelationshipPtr relationship{row}) return SendDeleteNotifications(relationship);
  return S_OK;
}

HRESULT FdbClass::SendCreateNotifications(IRelationship* relationship) {
  return RelayToRelationshipSinks(*this, &IRelationshipEvents::OnRelationshipCreated, relationship);
}

HRESULT FdbClass::SendDeleteNotifications(IRelationship* relationship) {
  return RelayToRelationshipSinks(*this, &IRelationshipEvents::OnRelationshipDeleted, relationship);
}

HRESULT FdbClass::SendChangeNotifications(IRelationship* relationship) {
  if (!relationship) return E_POINTER;
  if (tracking_->RecordEditorTrackingData()) {
    Variant time;
    Variant editor;
    RETURN_IF_FAILED(tracking_->GetEditorTrackingTimeAndEditor(time, editor));
    const IRowBufferImplPtr buffer(relationship);
    if (!buffer) return E_POINTER;
    RETURN_IF_FAILED(tracking_->UpdateEditorTrackingData(buffer, false, editor, time));
  }
  return RelayToRelationshipSinks(*this, &IRelationshipEvents::OnRelationshipChanged, relationship);
}

// ---- Sets

HRESULT FdbClass::FireOnChangeEvents(ISet* objects) {
  if (!objects) return E_POINTER;
  RETURN_IF_FAILED(objects->Reset());
  RETURN_IF_FAILED(ForEachMember<IObject>(objects, [&](IObject* object) {
    return TellListeners(*this, &IObjectClassEvents::OnChange, object);
  }));
  return objects->Reset();
}

HRESULT FdbClass::SendSetChangeNotifications(ISet* objects) {
  return AnnounceSet(*this, objects,
                     [&] { return NotifyObjectsRelatedToChangedObjectSet(objects); });
}

HRESULT FdbClass::SendSetMoveNotifications(ISet* objects, ILine* moveVector) {
  return AnnounceSet(*this, objects, [&] {
    return NotifyObjectsRelatedToObjectSet(objects, false, true, false, false, moveVector, nullptr,
                                           0, nullptr);
  });
}

HRESULT FdbClass::SendSetRotateNotifications(ISet* objects, IPoint* origin, double angle) {
  return AnnounceSet(*this, objects, [&] {
    return NotifyObjectsRelatedToObjectSet(objects, false, false, true, false, nullptr, origin,
                                           angle, nullptr);
  });
}

HRESULT FdbClass::SendSetTransformNotifications(ISet* objects, ITransformation* transformation) {
  return AnnounceSet(*this, objects, [&] {
    return NotifyObjectsRelatedToObjectSet(objects, false, false, false, true, nullptr, nullptr, 0,
                                           transformation);
  });
}

// ---- Related objects

HRESULT FdbClass::NotifyObjectsRelatedToObject(IObject* object, bool create, bool move, bool rotate,
                                               bool transform, ILine* moveVector, IPoint* origin,
                                               double angle, ITransformation* transformation) {
  if (!object) return E_POINTER;
  // Without relationship classes there is no one to message, and a cascade would change nothing.
  if (!IsVornAst() || relationships_->IsEmpty()) return S_OK;
  const Edit edit{create, move, rotate, transform, moveVector, origin, angle, transformation};
  ISetPtr start;
  RETURN_IF_FAILED(NewSet(start));
  RETURN_IF_FAILED(start->Add(object));
  Cascade cascade;
  RETURN_IF_FAILED(cascade.Begin(*this, start));

  return WalkRelationshipClasses(*this, [&](const Walked& walked) -> HRESULT {
    if (edit.create) {
      const IRelatedObjectCreationSinkPtr sink(walked.extension);
      if (!sink || WithholdsCreationFrom(walked.extension)) return S_OK;
      return sink->OnRelatedObjectCreated(walked.relationshipClass, object);
    }
    bool send = true;
    RETURN_IF_FAILED(ConfirmObject(walked, object, edit, send));
    if (!send) return S_OK;
    ISetPtr related;
    RETURN_IF_FAILED(RelatedObjects(walked, object, related));
    return ForEach(related, [&](IUnknown* member) -> HRESULT {
      bool admitted = true;
      RETURN_IF_FAILED(cascade.Admit(member, admitted));
      const IObjectPtr relatedObject(member);
      if (!admitted || !relatedObject) return S_OK;
      return TellRelatedObject(walked, object, relatedObject, edit);
    });
  });
}

// ---- New rows that no one hears of

namespace {

bool HasSinks(const FdbClass& table, const GUID& events) {
  const ConnectionPoint* point = table.ConnectionPointFor(events);
  return point && point->HasSinks();
}

/// The rules of a class that lists none, though enabled, evaluate nothing.
bool HasNoRulesOnEdits(const FdbClass& table) {
  const AttributeRuleSet& rules = table.AttributeRules();
  return !rules.enabled || rules.HasNoRules();
}

/// Whether the class's own store of a new row does no more than write it: the row is of the plain
/// kind, has no shape to settle, and no extension, rule, editor tracking, controller or sink of the
/// class takes part. A sink of the cursor events would hear of the inserts, and of a flush, at
/// other times than it hears of rows that wait. Its rows wait in the pending lists, as those of an
/// insert cursor's buffer wait in no list: either way they reach storage through its insert cursor.
bool StoresNewRowsPlainly(const FdbClass& table) {
  const ClassEditState& state = table.EditState();
  const ClassIdentity& identity = table.Identity();
  const ClassMembership& membership = table.Membership();
  const FieldCache& fields = table.Fields();
  const bool plainRows =
      identity.instanceClassId == kObjectClass || identity.instanceClassId == kRowClass;
  return state.beingEdited && !state.sessionWriter && plainRows && !fields.shape.Exists() &&
         !fields.subtype.Exists() && !table.Extensions().extension && HasNoRulesOnEdits(table) &&
         !table.Tracking().enabled && !membership.topology && membership.topologyId < 1 &&
         membership.networkId < 1 && !HasSinks(table, IInternalRowEvents::kId) &&
         !HasSinks(table, IObjectClassEvents::kId) && !table.CursorEventsPoint().HasSinks();
}

}  // namespace

HRESULT FdbClass::get_CanInsertFromBuffer(IRowBuffer* buffer, VARIANT_BOOL* can) {
  if (!can) return E_POINTER;
  *can = VARIANT_FALSE;
  const IRowBufferStatePtr values(buffer);
  if (!values || !StoresNewRowsPlainly(*this)) return S_OK;
  // Storage matches the buffer's fields to the class's by name and writes a field that the buffer
  // lacks as null, where a row of the class's own would hold its default; and the buffer's own
  // checks are those of its fields. So only a buffer with the class's fields as they are now.
  IFieldsPtr bufferFields;
  if (FAILED(buffer->get_Fields(&bufferFields)) || !bufferFields ||
      bufferFields.Get() != Fields().all.Get()) {
    return S_OK;
  }
  if (FAILED(editState_->CheckUpdateEnvironment()) || FAILED(values->CheckValues())) return S_OK;

  // A new row is told to the classes at the far end as its store would walk to them; only an
  // extension there that hears of creations makes the walk tell anyone.
  bool heard = false;
  if (IsVornAst() && !relationships_->IsEmpty()) {
    const HRESULT walked = WalkRelationshipClasses(
        *this,
        [&](const Walked& walked) -> HRESULT {
          const IRelatedObjectCreationSinkPtr sink(walked.extension);
          heard = heard || (sink && !WithholdsCreationFrom(walked.extension));
          return S_OK;
        },
        Lending::kNothing);
    if (FAILED(walked)) return S_OK;
  }
  *can = ToVariantBool(!heard);
  return S_OK;
}

bool FdbClass::WithholdsCreationFrom(IUnknown* extension) const {
  if (!withholdCreationMessages_) return false;
  GUID classId{};
  const IClassIDPtr identified(extension);
  return identified && SUCCEEDED(identified->GetCLSID(&classId)) &&
         classId == kUnnotifiedExtensionClass;
}

HRESULT FdbClass::NotifyObjectsRelatedToObjectSet(ISet* objects, bool create, bool move,
                                                  bool rotate, bool transform, ILine* moveVector,
                                                  IPoint* origin, double angle,
                                                  ITransformation* transformation) {
  (void)create;
  if (!move && !rotate && !transform) return E_FAIL;
  if (!objects) return E_POINTER;
  RETURN_IF_FAILED(objects->Reset());
  if (relationships_->IsEmpty()) return S_OK;
  Cascade cascade;
  RETURN_IF_FAILED(cascade.Begin(*this, objects));

  return WalkRelationshipClasses(*this, [&](const Walked& walked) -> HRESULT {
    IRelationshipClass* relationshipClass = walked.relationshipClass;
    if (const IRelatedMessageFilterPtr filter{walked.extension}) {
      VARIANT_BOOL send = VARIANT_TRUE;
      if (move) {
        RETURN_IF_FAILED(filter->ConfirmSetMove(relationshipClass, objects, moveVector, &send));
      } else {
        // A transformation is confirmed as a rotation about no point.
        RETURN_IF_FAILED(filter->ConfirmSetRotate(
            relationshipClass, objects, rotate ? origin : nullptr, rotate ? angle : 0, &send));
      }
      if (!send) return S_OK;
    }
    ISetPtr related;
    RETURN_IF_FAILED(RelatedObjects(walked, objects, related));
    ISetPtr admitted;
    RETURN_IF_FAILED(NewSet(admitted));
    RETURN_IF_FAILED(ForEachMember<IRow>(related, [&](IRow* row) -> HRESULT {
      bool isNew = true;
      RETURN_IF_FAILED(cascade.Admit(row, isNew));
      return isNew ? admitted->Add(row) : S_OK;
    }));
    if (ValueOf(admitted, &ISet::get_Count) == 0) return S_OK;

    RETURN_IF_FAILED(admitted->Reset());
    IUnknownPtr first;
    RETURN_IF_FAILED(admitted->Next(&first));
    RETURN_IF_FAILED(admitted->Reset());
    // The first related object speaks for the set; one that can't hear it is passed over.
    const IRelatedObjectMessageSinkPtr receiver(first);
    const IRelatedClassMessageSinkPtr classSink(walked.extension);
    if (transform) {
      const IRelatedObjectTransformSinkPtr transformed(first);
      return transformed ? transformed->OnRelatedSetTransformed(relationshipClass, admitted,
                                                                objects, transformation)
                         : S_OK;
    }
    if (move) {
      if (receiver) {
        RETURN_IF_FAILED(
            receiver->OnRelatedSetMoved(relationshipClass, admitted, objects, moveVector));
      }
      return classSink
                 ? classSink->OnRelatedSetMoved(relationshipClass, admitted, objects, moveVector)
                 : S_OK;
    }
    if (receiver) {
      RETURN_IF_FAILED(
          receiver->OnRelatedSetRotated(relationshipClass, admitted, objects, origin, angle));
    }
    return classSink
               ? classSink->OnRelatedSetRotated(relationshipClass, admitted, objects, origin, angle)
               : S_OK;
  });
}

HRESULT FdbClass::NotifyObjectsRelatedToChangedObjectSet(ISet* objects) {
  if (!objects) return E_POINTER;
  RETURN_IF_FAILED(objects->Reset());
  if (relationships_->IsEmpty()) return S_OK;
  Cascade cascade;
  RETURN_IF_FAILED(cascade.Begin(*this, objects));

  return WalkRelationshipClasses(*this, [&](const Walked& walked) -> HRESULT {
    IRelationshipClass* relationshipClass = walked.relationshipClass;
    RowPairs pairs;
    RETURN_IF_FAILED(MatchingPairs(walked, objects, pairs));
    const auto forEachPair = [&](auto visit) -> HRESULT {
      for (const auto& [changed, related] : pairs) RETURN_IF_FAILED(visit(changed, related));
      return S_OK;
    };
    bool anyNew = false;
    RETURN_IF_FAILED(forEachPair([&](IRow*, IRow* related) -> HRESULT {
      bool admitted = true;
      if (related) RETURN_IF_FAILED(cascade.Admit(related, admitted));
      anyNew = anyNew || admitted;
      return S_OK;
    }));
    if (cascade.HasSet() && !anyNew) return S_OK;

    const IRelatedMessageFilterPtr filter(walked.extension);
    return forEachPair([&](IRow* changed, IRow* related) -> HRESULT {
      const IObjectPtr changedObject(changed);
      if (filter) {
        VARIANT_BOOL send = VARIANT_TRUE;
        RETURN_IF_FAILED(filter->ConfirmChange(relationshipClass, changedObject, &send));
        if (!send) return S_OK;
      }
      if (const IChangedRowInfoPtr info{changed}) {
        const IFeaturePtr relatedFeature(related);
        if (relatedFeature &&
            ValueOf(relatedFeature, &IFeature::get_FeatureType) == qeltFTAnnotation &&
            !FlagOf(info, &IChangedRowInfo::get_ChangeFlag)) {
          return S_OK;
        }
      }
      const IRelatedObjectMessageSinkPtr sink(related);
      return sink ? sink->OnRelatedChanged(relationshipClass, changedObject) : S_OK;
    });
  });
}

HRESULT FdbClass::ExtractRowsForThisClass(ISet* rows, ISet** ownRows, bool remove) {
  RETURN_IF_FAILED(ClearOut(ownRows));
  if (!rows) return E_POINTER;
  RETURN_IF_FAILED(rows->Reset());
  ISetPtr own;
  RETURN_IF_FAILED(NewSet(own));
  std::vector<IRowPtr> taken;
  RETURN_IF_FAILED(ForEachMember<IRow>(rows, [&](IRow* row) -> HRESULT {
    ITablePtr table;
    RETURN_IF_FAILED(row->get_Table(&table));
    if (!table) return E_FAIL;
    if (!IsSameObject(table, AsUnknown())) return S_OK;
    RETURN_IF_FAILED(own->Add(row));
    if (remove) taken.emplace_back(row);
    return S_OK;
  }));
  // Taken out after the walk, which moves the set's own cursor.
  for (const IRowPtr& row : taken) RETURN_IF_FAILED(rows->Remove(row));
  return Answer(ownRows, own);
}

}  // namespace morvath
