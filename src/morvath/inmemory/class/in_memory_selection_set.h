#pragma once

#include <cstdint>

#include "morvath/model/classes/table.h"
#include "morvath/model/editing/class_events.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/model/workspace/extension_events.h"
#include "morvath/platform/com/connections.h"
#include "morvath/platform/com/implements.h"

namespace morvath {

class SelectionListener;

/// The selection set of an in-memory class: ids of rows of one table. It keeps itself current: a
/// row deleted through the table leaves it at once, and when an edit session stops or an edit
/// operation is undone, the ids whose rows are gone drop out. It hears the table's object events
/// and its workspace's edit events when they raise them.
class InMemorySelectionSet final
    : public Implements<ISelectionSet64, ISelectionSetInit, IFIDSetSelectionImpl,
                        IObjectClassEvents, IWorkspaceEditEvents> {
 public:
  ~InMemorySelectionSet() override;
  const char16_t* GetClassNameW() const override { return u"InMemorySelectionSet"; }

  // ---- ISelectionSetInit: the selection type is not consulted.
  HRESULT InitEmpty(ITable* target) override;
  HRESULT Init(ITable* target, IQueryFilter* filter, qeltSelectionType type,
               qeltSelectionOption option, IWorkspace* workspace) override;
  HRESULT InitFromCursor(ITable* target, ICursor* cursor, qeltSelectionOption option,
                         IWorkspace* workspace) override;

  // ---- ISelectionSet64
  HRESULT get_FullName(IName** name) override;
  HRESULT get_Target(ITable** table) override;
  HRESULT MakePermanent() override { return E_NOTIMPL; }
  HRESULT get_Count(int64_t* count) override;
  HRESULT Add(int64_t oid) override;
  HRESULT AddList(int64_t count, const int64_t* oids) override;
  HRESULT RemoveList(int64_t count, const int64_t* oids) override;
  HRESULT Combine(ISelectionSet* other, qeltSetOperation operation,
                  ISelectionSet** result) override;
  HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override;
  HRESULT Update(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override;
  HRESULT Select(IQueryFilter* filter, qeltSelectionType type, qeltSelectionOption option,
                 IWorkspace* workspace, ISelectionSet** selection) override;
  /// Keeps only the ids whose rows still exist.
  HRESULT Refresh() override;
  HRESULT get_IDs(IEnumIDs** ids) override;

  // ---- IFIDSetSelectionImpl
  HRESULT get_HasFIDSet(VARIANT_BOOL* hasSet) override;
  HRESULT get_FIDSet(IFIDSet** ids) override;
  HRESULT get_HasKeysetTable(VARIANT_BOOL* hasTable) override;

  // ---- IObjectClassEvents: a deleted object leaves the set.
  HRESULT OnCreate(IObject*) override { return S_OK; }
  HRESULT OnDelete(IObject* object) override;
  HRESULT OnChange(IObject*) override { return S_OK; }

  // ---- IWorkspaceEditEvents: stopping and undoing refresh the set.
  HRESULT OnStartEditing(VARIANT_BOOL) override { return S_OK; }
  HRESULT OnStopEditing(VARIANT_BOOL) override { return Refresh(); }
  HRESULT OnStartEditOperation() override { return S_OK; }
  HRESULT OnAbortEditOperation() override { return S_OK; }
  HRESULT OnStopEditOperation() override { return S_OK; }
  HRESULT OnUndoEditOperation() override { return Refresh(); }
  HRESULT OnRedoEditOperation() override { return S_OK; }

 private:
  /// A new set on the same table holding `ids`.
  HRESULT WithIds(IFIDSet* ids, ISelectionSet** result);
  /// A copy of the filter, or a new one, that selects no row outside the set.
  HRESULT Narrowed(IQueryFilter* filter, IQueryFilterPtr& narrowed);
  HRESULT Listen();
  void StopListening();

  ITablePtr target_;
  IFIDSetPtr ids_;
  // Connected to the table's and the workspace's events; they hold it, and it does not hold the
  // set, so that the set and its table do not keep each other alive.
  IObjectClassEventsPtr listenerHeld_;
  SelectionListener* listener_ = nullptr;
  IConnectionPointPtr classEvents_;
  IConnectionPointPtr workspaceEvents_;
  uint32_t classCookie_ = 0;
  uint32_t workspaceCookie_ = 0;
};

}  // namespace morvath
