/*
 * Keeps the object ids chosen from one table and runs searches and updates on that table limited
 * to them. Initialising stores the target and a new id set, then connects a listener to the events
 * of the table and of its workspace, so that a deleted row also leaves the selection. Filling from
 * a filter runs a search and collects the id of each row the cursor yields. Queries on the
 * selection go to the table with a copy of the filter that carries the ids, and combining or
 * selecting again makes a new object on the same target. One of the Init methods has to run first,
 * since the id set and the target are null until then.
 */
#include "morvath/inmemory/class/in_memory_selection_set.h"

#include <limits>
#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/connections.h"
#include "morvath/platform/com/safe_array.h"
#include "morvath/platform/framework/errors/conversion_log.h"

namespace morvath {

/// Passes the events it hears on to its set while the set lives.
class SelectionListener final : public Implements<IObjectClassEvents, IWorkspaceEditEvents> {
 public:
  explicit SelectionListener(InMemorySelectionSet* set) : set_(set) {}
  // Afterwards the handlers that would call the set return S_OK instead, so an event source that
  // still has a reference to the listener cannot reach a destroyed set.
  void Forget() { set_ = nullptr; }

  HRESULT OnCreate(IObject*) override { return S_OK; }
  HRESULT OnDelete(IObject* object) override { return set_ ? set_->OnDelete(object) : S_OK; }
  HRESULT OnChange(IObject*) override { return S_OK; }
  HRESULT OnStartEditing(VARIANT_BOOL) override { return S_OK; }
  HRESULT OnStopEditing(VARIANT_BOOL save) override {
    return set_ ? set_->OnStopEditing(save) : S_OK;
  }
  HRESULT OnStartEditOperation() override { return S_OK; }
  HRESULT OnAbortEditOperation() override { return S_OK; }
  HRESULT OnStopEditOperation() override { return S_OK; }
  HRESULT OnUndoEditOperation() override { return set_ ? set_->OnUndoEditOperation() : S_OK; }
  HRESULT OnRedoEditOperation() override { return S_OK; }

 private:
  // The set holds the listener, so a counted reference back would be a cycle that keeps both
  // alive. The set has to call Forget before it goes.
  InMemorySelectionSet* set_;  // not held
};

namespace {

/// The point of `source` for the events of `iid`; null when it raises none.
IConnectionPointPtr PointOf(IUnknown* source, const GUID& iid) {
  const ComPtr<IConnectionPointContainer> container(source);
  IConnectionPointPtr point;
  // A source without connection points and one that lacks this event give the same null, which
  // Listen takes as nothing to connect to.
  if (!container || FAILED(container->FindConnectionPoint(iid, &point))) return nullptr;
  return point;
}

}  // namespace

InMemorySelectionSet::~InMemorySelectionSet() { StopListening(); }

// Reads target_, so that has to be set first. A source without the wanted events is no error; a
// failed Advise is, and a connection made before it stays recorded in the members for
// StopListening to undo.
HRESULT InMemorySelectionSet::Listen() {
  const auto listener = MakeObject<SelectionListener>(this);
  listener_ = listener.Get();
  // listener_ is a plain pointer and the local reference ends with this method, so this member
  // keeps the listener alive even when neither source accepts it.
  listenerHeld_ = IObjectClassEventsPtr(listener->AsUnknown());
  classEvents_ = PointOf(target_, IObjectClassEvents::kId);
  if (classEvents_) {
    RETURN_IF_FAILED(
        classEvents_->Advise(static_cast<IObjectClassEvents*>(listener_), &classCookie_));
  }
  const IWorkspacePtr workspace = ObjectOf(IDatasetPtr(target_), &IDataset::get_Workspace);
  workspaceEvents_ = PointOf(workspace, IWorkspaceEditEvents::kId);
  if (workspaceEvents_) {
    RETURN_IF_FAILED(
        workspaceEvents_->Advise(static_cast<IWorkspaceEditEvents*>(listener_), &workspaceCookie_));
  }
  return S_OK;
}

// Can be called at any time, also twice or before Listen: the null pointers and zero cookies make
// each step a no-op. Forget comes first, while listenerHeld_ still keeps the listener alive, so an
// event raised during Unadvise no longer reaches the set.
void InMemorySelectionSet::StopListening() {
  if (listener_) listener_->Forget();
  if (classEvents_ && classCookie_) classEvents_->Unadvise(classCookie_);
  if (workspaceEvents_ && workspaceCookie_) workspaceEvents_->Unadvise(workspaceCookie_);
  classEvents_.Reset();
  workspaceEvents_.Reset();
  classCookie_ = workspaceCookie_ = 0;
  listenerHeld_.Reset();
  listener_ = nullptr;
}

// ---- filling

HRESULT InMemorySelectionSet::InitEmpty(ITable* target) {
  if (!target) return E_POINTER;
  // The connections to an earlier target have to end before Listen overwrites their connection
  // points and cookies.
  StopListening();
  target_ = target;
  ids_ = MakeFIDSet();
  if (!ids_) return REGDB_E_CLASSNOTREG;
  return Listen();
}

HRESULT InMemorySelectionSet::Init(ITable* target, IQueryFilter* filter, qeltSelectionType,
                                   qeltSelectionOption option, IWorkspace* workspace) {
  if (!target) return E_POINTER;
  if (option == qeltSelectionOptionEmpty) return InitEmpty(target);
  IQueryFilterPtr idsOnly = filter ? nullptr : MakeQueryFilter();
  // The field list is changed below, so the work is done on a clone and the caller's filter stays
  // as it was.
  if (filter) RETURN_IF_FAILED(CloneObject(filter, &idsOnly));
  if (!idsOnly) return REGDB_E_CLASSNOTREG;
  // InitFromCursor asks each row for its object id alone, so no other field needs to be fetched.
  // For the same reason a recycling cursor will do.
  RETURN_IF_FAILED(idsOnly->put_SubFields(TextOf(target, &ITable::get_OIDFieldName)));
  ICursorPtr cursor;
  RETURN_IF_FAILED(target->Search(idsOnly, VARIANT_TRUE, &cursor));
  return InitFromCursor(target, cursor, option, workspace);
}

HRESULT InMemorySelectionSet::InitFromCursor(ITable* target, ICursor* cursor,
                                             qeltSelectionOption option, IWorkspace*) {
  // Runs before the cursor is checked, so a null cursor returns E_POINTER with the former
  // selection already replaced by an empty one.
  RETURN_IF_FAILED(InitEmpty(target));
  if (option == qeltSelectionOptionEmpty) return S_OK;
  if (!cursor) return E_POINTER;
  return ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    int64_t oid = -1;
    RETURN_IF_FAILED(row->get_OID(&oid));
    RETURN_IF_FAILED(ids_->Add(oid));
    // Ends the loop after the first row: a cursor over 7, 9 and 12 leaves just 7 in the set.
    return option == qeltSelectionOptionOnlyOne ? kStopLoop : S_OK;
  });
}

// ---- ISelectionSet64

HRESULT InMemorySelectionSet::get_FullName(IName** name) { return NotImplemented(name); }

HRESULT InMemorySelectionSet::get_Target(ITable** table) { return Answer(table, target_); }

HRESULT InMemorySelectionSet::get_Count(int64_t* count) {
  RETURN_IF_FAILED(ClearOut(count));
  return ids_ ? ids_->Count(count) : E_UNEXPECTED;
}

HRESULT InMemorySelectionSet::Add(int64_t oid) {
  if (!ids_) return E_UNEXPECTED;
  RETURN_IF_FAILED(ids_->Add(oid));
  return S_OK;
}

HRESULT InMemorySelectionSet::AddList(int64_t count, const int64_t* oids) {
  if (count < 0) return E_INVALIDARG;
  if (count > 0 && !oids) return E_POINTER;
  // Ids are added one by one without rollback: if the third of 4, 5 and 6 fails, 4 and 5 stay
  // selected. RemoveList likewise keeps the removals made before a failure.
  for (int64_t i = 0; i < count; ++i) RETURN_IF_FAILED(Add(oids[i]));
  return S_OK;
}

HRESULT InMemorySelectionSet::RemoveList(int64_t count, const int64_t* oids) {
  if (count < 0) return E_INVALIDARG;
  if (count > 0 && !oids) return E_POINTER;
  if (!ids_) return E_UNEXPECTED;
  for (int64_t i = 0; i < count; ++i) RETURN_IF_FAILED(ids_->Delete(oids[i]));
  return S_OK;
}

HRESULT InMemorySelectionSet::WithIds(IFIDSet* ids, ISelectionSet** result) {
  const auto made = MakeObject<InMemorySelectionSet>();
  RETURN_IF_FAILED(made->InitEmpty(target_));
  // Replaces the empty set that InitEmpty made. InitEmpty is still needed for the target and the
  // event connections.
  made->ids_ = ids;
  return Answer(result, ISelectionSetPtr(made->AsUnknown()));
}

// Both selections are taken to be of the same table, as the result gets this set's target. With 1,
// 2, 3 here and 2, 3, 4 in the other, the union is 1 to 4, the intersection 2 and 3, and the
// symmetric difference 1 and 4. Difference is the one operation where it matters which set is the
// receiver, here this one.
HRESULT InMemorySelectionSet::Combine(ISelectionSet* other, qeltSetOperation operation,
                                      ISelectionSet** result) {
  RETURN_IF_FAILED(ClearOut(result));
  if (!other) return E_POINTER;
  if (!ids_) return E_UNEXPECTED;
  std::vector<int64_t> theirs;
  IEnumIDsPtr members;
  // The other selection is read through its interface and not cast to this class, so another
  // implementation can be combined too.
  RETURN_IF_FAILED(other->get_IDs(&members));
  RETURN_IF_FAILED(ForEach(members, [&](int64_t id) { theirs.push_back(id); }));
  const IFIDSetPtr theirSet = MakeFIDSet(theirs);
  if (!theirSet) return E_OUTOFMEMORY;
  const IFIDSetOperatorPtr ours(ids_);
  if (!ours) return E_NOINTERFACE;
  IFIDSetPtr combined;
  switch (operation) {
    case qeltSetUnion:
      RETURN_IF_FAILED(ours->Union(theirSet, &combined));
      break;
    case qeltSetIntersection:
      RETURN_IF_FAILED(ours->Intersect(theirSet, &combined));
      break;
    case qeltSetDifference:
      RETURN_IF_FAILED(ours->Difference(theirSet, &combined));
      break;
    case qeltSetSymDifference:
      RETURN_IF_FAILED(ours->SymmetricDifference(theirSet, &combined));
      break;
    default:
      return E_INVALIDARG;
  }
  return WithIds(combined, result);
}

// Puts the selection's ids on a clone of the filter, or on a new filter when there is none. The
// clone keeps the caller's other conditions, so they apply together with the ids.
HRESULT InMemorySelectionSet::Narrowed(IQueryFilter* filter, IQueryFilterPtr& narrowed) {
  narrowed = filter ? nullptr : MakeQueryFilter();
  if (filter) RETURN_IF_FAILED(CloneObject(filter, &narrowed));
  const IQueryFilterIDSetPtr limit(narrowed);
  if (!limit) return narrowed ? E_NOINTERFACE : REGDB_E_CLASSNOTREG;
  IFIDSetPtr ids = ids_;
  // An id set the filter already carries must go on limiting the result, so it is intersected and
  // not replaced: selected 1, 2, 3 and a filter with 2, 3, 4 give 2 and 3.
  if (const IFIDSetPtr earlier = ObjectOf(limit, &IQueryFilterIDSet::get_FIDSet)) {
    const IFIDSetOperatorPtr ours(ids_);
    if (!ours) return E_NOINTERFACE;
    RETURN_IF_FAILED(ours->Intersect(earlier, &ids));
  }
  return limit->putref_FIDSet(ids);
}

HRESULT InMemorySelectionSet::Search(IQueryFilter* filter, VARIANT_BOOL recycling,
                                     ICursor** cursor) {
  RETURN_IF_FAILED(ClearOut(cursor));
  if (!target_) return E_UNEXPECTED;
  IQueryFilterPtr narrowed;
  RETURN_IF_FAILED(Narrowed(filter, narrowed));
  return target_->Search(narrowed, recycling, cursor);
}

HRESULT InMemorySelectionSet::Update(IQueryFilter* filter, VARIANT_BOOL recycling,
                                     ICursor** cursor) {
  RETURN_IF_FAILED(ClearOut(cursor));
  if (!target_) return E_UNEXPECTED;
  IQueryFilterPtr narrowed;
  RETURN_IF_FAILED(Narrowed(filter, narrowed));
  return target_->Update(narrowed, recycling, cursor);
}

HRESULT InMemorySelectionSet::Select(IQueryFilter* filter, qeltSelectionType,
                                     qeltSelectionOption option, IWorkspace* workspace,
                                     ISelectionSet** selection) {
  RETURN_IF_FAILED(ClearOut(selection));
  if (!target_) return E_UNEXPECTED;
  const auto made = MakeObject<InMemorySelectionSet>();
  if (option == qeltSelectionOptionEmpty) {
    RETURN_IF_FAILED(made->InitEmpty(target_));
  } else {
    ICursorPtr cursor;
    // Goes through this set's own Search and not the table's, so the new selection can hold only
    // ids that are selected here.
    RETURN_IF_FAILED(Search(filter, VARIANT_TRUE, &cursor));
    RETURN_IF_FAILED(made->InitFromCursor(target_, cursor, option, workspace));
  }
  return Answer(selection, ISelectionSetPtr(made->AsUnknown()));
}

// Rebuilds the set from the rows the target still returns for its ids: with 3, 5 and 8 selected
// and rows for 3 and 8 alone, 5 drops out.
HRESULT InMemorySelectionSet::Refresh() {
  if (!ids_ || !target_) return E_UNEXPECTED;
  std::vector<int64_t> ids;
  RETURN_IF_FAILED(ReadAll(ids_, ids));
  // Up to 2147483647 ids are accepted; a larger selection is logged and refused before anything in
  // it changes.
  if (ids.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    LogCountConversionError(static_cast<int64_t>(ids.size()));
    return kErrorObjectIdOverflow;
  }
  if (ids.empty()) return S_OK;
  ICursorPtr rows;
  RETURN_IF_FAILED(target_->GetRows(BorrowedArray(std::span(ids)), VARIANT_TRUE, &rows));
  // Emptied only once the cursor is open, so a failing GetRows leaves the selection whole. The ids
  // to ask for were copied to the vector beforehand. A failure while reading the rows leaves just
  // the ids added up to then.
  RETURN_IF_FAILED(ids_->SetEmpty());
  return ForEachRow(rows, [&](IRow* row) -> HRESULT {
    int64_t oid = -1;
    RETURN_IF_FAILED(row->get_OID(&oid));
    return ids_->Add(oid);
  });
}

HRESULT InMemorySelectionSet::get_IDs(IEnumIDs** ids) {
  RETURN_IF_FAILED(ClearOut(ids));
  return ids_ ? ids_->get_IDs(ids) : E_UNEXPECTED;
}

// ---- IFIDSetSelectionImpl

HRESULT InMemorySelectionSet::get_HasFIDSet(VARIANT_BOOL* hasSet) { return Answer(hasSet, true); }
HRESULT InMemorySelectionSet::get_FIDSet(IFIDSet** ids) { return Answer(ids, ids_); }
HRESULT InMemorySelectionSet::get_HasKeysetTable(VARIANT_BOOL* hasTable) {
  return Answer(hasTable, false);
}

// ---- IObjectClassEvents

HRESULT InMemorySelectionSet::OnDelete(IObject* object) {
  // Events can concern rows that were never selected, so the id is passed to Delete without a look
  // at whether it is in the set. A null object or a set not yet initialised is ignored with
  // success.
  if (!object || !ids_) return S_OK;
  int64_t oid = -1;
  RETURN_IF_FAILED(object->get_OID(&oid));
  return ids_->Delete(oid);
}

}  // namespace morvath
