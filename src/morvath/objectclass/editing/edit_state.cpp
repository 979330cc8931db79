#include "morvath/objectclass/editing/edit_state.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/queries/where_clauses.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/datasets/class_containers.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/errors/editing.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/naming/class_names.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/row_hold.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/schema/indexes.h"
#include "morvath/model/scripting/script_engine.h"
#include "morvath/model/versions/versioned_object.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/objectclass/editing/object_pool.h"
#include "morvath/objectclass/editing/pending_changes.h"
#include "morvath/objectclass/editing/spatial_cache.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/capabilities.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/safe_array.h"
#include "morvath/rules/scripting/engine_pool.h"

namespace morvath {
namespace {

/// Whether a one-field index on a field of this type is the system's own, not the user's.
bool IsSystemIndexType(qeltFieldType type) {
  return type == qeltFieldTypeOID || type == qeltFieldTypeGeometry || type == qeltFieldTypeBlob ||
         type == qeltFieldTypeGlobalID;
}

void DropSpatialCache(FdbClass& table) {
  ClassSpatialCache& cache = table.SpatialCache();
  if (cache.features) cache.features->Clear();
  cache.active = false;
}

/// What every operation that takes back edits does to the rows the class holds. Within a session
/// they stay known, for the later steps that take their ids away or bring them back.
void DiscardHeldRows(FdbClass& table) {
  DropSpatialCache(table);
  table.Pool().LetGoOfRows();
}

/// The ids that the last undo or redo took away from storage, and those that it wrote.
struct StepIds {
  std::vector<int64_t> deleted;
  std::vector<int64_t> updated;
};

HRESULT ReadStepIds(ILastUndoRedoInfo& info, StepIds& ids) {
  const auto read = [&](auto count, auto list, std::vector<int64_t>& into) -> HRESULT {
    int64_t size = 0;
    RETURN_IF_FAILED((info.*count)(&size));
    into.resize(static_cast<size_t>(std::max<int64_t>(size, 0)));
    return into.empty() ? S_OK : (info.*list)(size, into.data());
  };
  RETURN_IF_FAILED(
      read(&ILastUndoRedoInfo::GetDeleteCount, &ILastUndoRedoInfo::GetDeleteOIDS, ids.deleted));
  return read(&ILastUndoRedoInfo::GetUpdateCount, &ILastUndoRedoInfo::GetUpdateOIDS, ids.updated);
}

/// Tells each row whose deletion the session wrote whether storage holds it now that a step took
/// the deletion back or brought it again: one that storage holds is not deleted, one that it does
/// not hold is, a row made in what was taken back too. A row that has since become another's is
/// left alone. A row that is no longer deleted goes into `broughtBack`, to be read again.
void TellRow(const ObjectPool::DeletedRow& deleted, bool held, std::vector<IRowPtr>& broughtBack) {
  if (ValueOf(deleted.row, &IRow::get_OID, -1) != deleted.oid) return;
  if (held) {
    if (const IRowHoldPtr hold{deleted.row}) hold->TakeBackDeletion();
    broughtBack.push_back(deleted.row);
  } else if (const IRowInternalPtr state{deleted.row}) {
    state->NotifyDeleted();
  }
}

/// A row whose deletion a step took back is as the step left it in storage: a store of it written
/// before the deletion, within what an abort, a discard or an undo took back, is gone too. It left
/// the pool as its deletion was written, so no other road reads it again.
void ReadAgain(FdbClass& table, const std::vector<IRowPtr>& broughtBack) {
  if (broughtBack.empty()) return;
  SayWhatStorageHolds(table, broughtBack);
  for (const IRowPtr& row : broughtBack) {
    if (const IRowChangeStatePtr changes{row}) changes->ClearChangeState();
  }
}

/// Which of the rows' ids storage holds.
HRESULT ReadHeldIds(FdbClass& table, const std::vector<ObjectPool::DeletedRow>& rows,
                    std::unordered_set<int64_t>& held) {
  std::vector<int64_t> ids;
  ids.reserve(rows.size());
  for (const ObjectPool::DeletedRow& row : rows) ids.push_back(row.oid);
  std::ranges::sort(ids);
  ids.erase(std::ranges::unique(ids).begin(), ids.end());
  return ForEachStoredRow(table, ids, table.Fields().OidQueryName(), [&](IRow* stored) {
    held.insert(ValueOf(stored, &IRow::get_OID, -1));
    return S_OK;
  });
}

/// An object of an id that a step took away, which was no deletion written: one that the pool
/// hands out, or a row made at once. It says it is deleted, and is noted as a deletion written,
/// so that the step that brings the id back tells it so.
void TellTakenAway(ObjectPool& pool, const ObjectPool::DeletedRow& row) {
  if (ValueOf(row.row, &IRow::get_OID, -1) != row.oid) return;
  pool.NoteDeletionWritten(row.row, false);
  if (const IRowInternalPtr state{row.row}) state->NotifyDeleted();
}

/// Adds to `rows` those of `others` that it does not hold.
void AddOthers(std::vector<ObjectPool::DeletedRow>& rows,
               std::vector<ObjectPool::DeletedRow> others) {
  std::unordered_set<IRow*> known;
  for (const ObjectPool::DeletedRow& row : rows) known.insert(row.row.Get());
  for (ObjectPool::DeletedRow& other : others) {
    if (known.insert(other.row.Get()).second) rows.push_back(std::move(other));
  }
}

/// The rows made at once that are alive, by their ids.
std::vector<ObjectPool::DeletedRow> RowsMadeAtOnceOf(FdbClass& table) {
  std::vector<ObjectPool::DeletedRow> rows;
  for (IRowPtr& row : table.EditState().madeAtOnce.Rows()) {
    const int64_t oid = ValueOf(row, &IRow::get_OID, -1);
    if (oid >= 0) rows.push_back({oid, std::move(row)});
  }
  return rows;
}

/// Drops from `rows` those whose insert still waits: storage holds none of them yet, and none was
/// taken away from it.
void LeaveOutWaitingNewRows(FdbClass& table, std::vector<ObjectPool::DeletedRow>& rows) {
  const PendingChanges& pending = table.Pending();
  if (pending.Count(PendingChanges::kNew) == 0 || rows.empty()) return;
  std::unordered_set<IRow*> waiting;
  for (const IRowPtr& row : pending.Queued(PendingChanges::kNew)) {
    if (row) waiting.insert(row.Get());
  }
  std::erase_if(rows,
                [&](const ObjectPool::DeletedRow& row) { return waiting.contains(row.row.Get()); });
}

/// As storage answers, after a step that no edit-session object describes or a discarded session:
/// the rows whose deletion the session wrote (`noted`), and those that the pool hands out, or held
/// before an earlier step let go of them, and the rows made at once, which the step may have taken
/// away: after a step all of them, after a discard those from `othersFrom` on, the lowest id whose
/// insert it took back, none when it took none. Of the latter, one in no storage says it is
/// deleted, with no change, and after a step is noted as a deletion written; one whose insert
/// waits, as a step taken back put it among the waiting rows again, is left as it is. The pool is
/// read before it is emptied. Storage that can't be asked fails the telling only where deletions
/// were written: the other rows are left as they say. With `othersReadAgain`, as after a discard
/// that may have taken back what no one noted of any row, those that storage holds are read again,
/// but for their changes not yet written.
HRESULT TellWhatStorageHoldsAfter(FdbClass& table, const std::vector<ObjectPool::DeletedRow>& noted,
                                  bool step, std::optional<int64_t> othersFrom = std::nullopt,
                                  bool othersReadAgain = false) {
  ObjectPool& pool = table.Pool();
  std::vector<ObjectPool::DeletedRow> others;
  if (step || othersFrom) {
    const int64_t from = step ? std::numeric_limits<int64_t>::min() : *othersFrom;
    const auto before = [from](const ObjectPool::DeletedRow& row) { return row.oid < from; };
    others = pool.PooledFrom(from);
    if (pool.HasRowsHeldBefore()) [[unlikely]] {
      std::vector<ObjectPool::DeletedRow> held = pool.HeldBefore();
      std::erase_if(held, before);
      AddOthers(others, std::move(held));
    }
    if (!table.EditState().madeAtOnce.IsEmpty()) {
      std::vector<ObjectPool::DeletedRow> made = RowsMadeAtOnceOf(table);
      std::erase_if(made, before);
      AddOthers(others, std::move(made));
    }
    LeaveOutWaitingNewRows(table, others);
  }
  if (noted.empty() && others.empty()) return S_OK;
  std::vector<ObjectPool::DeletedRow> asked = noted;
  AddOthers(asked, others);
  std::unordered_set<int64_t> held;
  if (const HRESULT read = ReadHeldIds(table, asked, held); FAILED(read)) {
    return noted.empty() ? S_OK : read;
  }
  std::unordered_set<IRow*> told;
  std::vector<IRowPtr> broughtBack;
  for (const ObjectPool::DeletedRow& row : noted) {
    told.insert(row.row.Get());
    TellRow(row, held.contains(row.oid), broughtBack);
  }
  std::vector<IRowPtr> heldOthers;
  for (const ObjectPool::DeletedRow& row : others) {
    if (told.contains(row.row.Get())) continue;
    if (held.contains(row.oid)) {
      if (othersReadAgain && ValueOf(row.row, &IRow::get_OID, -1) == row.oid) {
        heldOthers.push_back(row.row);
      }
      continue;
    }
    if (step) {
      TellTakenAway(pool, row);
      continue;
    }
    if (ValueOf(row.row, &IRow::get_OID, -1) != row.oid) continue;
    if (const IRowChangeStatePtr changes{row.row}) changes->ClearChangeState();
    TellRow(row, false, broughtBack);
  }
  ReadAgain(table, broughtBack);
  if (!heldOthers.empty()) SayWhatStorageHolds(table, heldOthers, true);
  return S_OK;
}

/// As the class's edit-session object describes the undo or redo that it followed, or, when it
/// describes none, as storage answers. Of an id that the step took away, every object that was
/// noted, that the pool holds or held before an earlier step let go of it, or that was made at
/// once says it is deleted; of one that it brought back, every object noted says it is not.
HRESULT TellDeletionsOfStep(FdbClass& table, IClassEditSession* session) {
  ObjectPool& pool = table.Pool();
  const ILastUndoRedoInfoPtr info(session);
  if (!info || !FlagOf(info, &ILastUndoRedoInfo::GetUndoRedoInfoActive)) {
    pool.NoteInsertedInTransaction(std::numeric_limits<int64_t>::min());
    return TellWhatStorageHoldsAfter(table, pool.DeletionsWritten(), true);
  }
  StepIds ids;
  RETURN_IF_FAILED(ReadStepIds(*info, ids));
  // A rollback of a step that holds this one takes away again the rows that it made.
  if (!ids.updated.empty()) pool.NoteInsertedInTransaction(std::ranges::min(ids.updated));
  std::unordered_multimap<int64_t, IRowPtr> madeOfId;
  if (!ids.deleted.empty() && !table.EditState().madeAtOnce.IsEmpty()) {
    for (ObjectPool::DeletedRow& made : RowsMadeAtOnceOf(table)) {
      madeOfId.emplace(made.oid, std::move(made.row));
    }
  }
  std::vector<IRowPtr> broughtBack;
  for (const int64_t oid : ids.deleted) {
    for (IRowPtr& row : pool.DeletionsWrittenOf(oid)) {
      TellRow({oid, std::move(row)}, false, broughtBack);
    }
    IRowPtr pooled;
    if (pool.Find(oid, nullptr, &pooled) == S_OK && pooled) TellTakenAway(pool, {oid, pooled});
    if (pool.HasRowsHeldBefore()) [[unlikely]] {
      // A row that waits is pooled again as the pool lets go of the others.
      for (IRowPtr& held : pool.HeldBeforeOf(oid)) {
        if (held.Get() != pooled.Get()) TellTakenAway(pool, {oid, std::move(held)});
      }
    }
    const auto [first, last] = madeOfId.equal_range(oid);
    for (auto made = first; made != last; ++made) TellTakenAway(pool, {oid, made->second});
  }
  if (!pool.HasDeletionsWritten()) [[likely]]
    return S_OK;
  for (const int64_t oid : ids.updated) {
    for (IRowPtr& row : pool.DeletionsWrittenOf(oid)) {
      TellRow({oid, std::move(row)}, true, broughtBack);
    }
  }
  ReadAgain(table, broughtBack);
  return S_OK;
}

}  // namespace

HRESULT TellDeletionsAsStorageHolds(FdbClass& table) { return TellDeletionsOfStep(table, nullptr); }

namespace {

/// The caches of expressions go stale at the end of an operation, and with its abort.
HRESULT ClearEngineCaches(FdbClass& table) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(table.get_Workspace(&workspace));
  // A workspace that keeps no engines has no caches of them.
  if (const IWorkspaceEnginePoolPtr engines{workspace};
      engines && engines->IsTamzoEnginePoolInitialized()) {
    engines->GetTamzoEnginePool()->ClearCache();
  }
  return S_OK;
}

HRESULT CreateEditSessionObject(FdbClass& table, IClassEditSession** session) {
  IWorkspacePtr workspace;
  table.get_Workspace(&workspace);
  VARIANT_BOOL isDirectory = VARIANT_FALSE;
  if (!workspace || FAILED(workspace->IsDirectory(&isDirectory))) isDirectory = VARIANT_FALSE;
  const GUID& classId = isDirectory ? kDirectoryEditSessionClass : kDatabaseEditSessionClass;
  return SUCCEEDED(CreateObject(classId, session)) && *session ? S_OK
                                                               : kErrorEditSessionUnavailable;
}

}  // namespace

bool ClassEditState::IsValidUpdateEnvironment(HRESULT* refusal) const {
  const auto verdict = [&](HRESULT reason) {
    if (refusal) *refusal = reason;
    return reason == S_OK;
  };
  if (!beingEdited && owner_.Capabilities().editSessionRequired) {
    return verdict(kErrorClassRequiresEditSession);
  }

  VARIANT_BOOL registered = VARIANT_FALSE;
  VARIANT_BOOL movesEdits = VARIANT_FALSE;
  if (const IVersionedObjectPtr versioned{&owner_}) {
    versioned->GetRegistrationInfo(&registered, &movesEdits);
  }
  if (registered != VARIANT_TRUE) return verdict(S_OK);
  if (!beingEdited) return verdict(kErrorClassRequiresEditSession);

  IWorkspaceMultiuserEditPtr workspace;
  owner_.GetWorkspaceAs(&workspace);
  const auto mode = ValueOf(workspace, &IWorkspaceMultiuserEdit::get_MultiuserEditSessionMode);
  return verdict(mode == qeltMESMNonVersioned ? kErrorNonVersionedEditNotAllowed : S_OK);
}

HRESULT ClassEditState::CheckUpdateEnvironment() const {
  HRESULT refusal = S_OK;
  return IsValidUpdateEnvironment(&refusal) ? S_OK : owner_.Refuse(refusal, IObjectClass::kId);
}

bool ClassEditState::IsEditOperationInProgress() const {
  IWorkspaceEdit2Ptr workspace;
  owner_.GetWorkspaceAs(&workspace);
  return FlagOf(workspace, &IWorkspaceEdit::IsBeingEdited) &&
         FlagOf(workspace, &IWorkspaceEdit2::get_IsInEditOperation);
}

HRESULT FdbClass::get_CanUndo(VARIANT_BOOL* canUndo) { return Answer(canUndo, SupportsEdit()); }

HRESULT FdbClass::get_CanRedo(VARIANT_BOOL* canRedo) { return Answer(canRedo, SupportsEdit()); }

HRESULT FdbClass::IsBeingEdited(VARIANT_BOOL* editing) {
  return Answer(editing, editState_->beingEdited);
}

HRESULT FdbClass::IsBeingEdited(VARIANT_BOOL* editing, HRESULT* reasonNotEditable) {
  RETURN_IF_FAILED(IsBeingEdited(editing));
  return Answer(reasonNotEditable, editState_->reasonNotEditable);
}

HRESULT FdbClass::put_ReasonNotEditable(HRESULT reason) {
  if (editState_->reasonNotEditable == S_OK) editState_->reasonNotEditable = reason;
  return S_OK;
}

// ---- Starting and stopping

bool FdbClass::HasUniqUserIndex() {
  IIndexesPtr indexes;
  if (FAILED(get_Indexes(&indexes)) || !indexes) return false;
  const int32_t count = ValueOf(indexes, &IIndexes::get_IndexCount);
  for (int32_t i = 0; i < count; ++i) {
    IIndexPtr index;
    if (FAILED(indexes->get_Index(i, &index)) || !index) continue;
    if (!FlagOf(index, &IIndex::get_IsUnique)) continue;
    const IFieldsPtr indexed = ObjectOf(index, &IIndex::get_Fields);
    if (FieldCountOf(indexed) != 1) return true;
    const IFieldPtr field = FieldAt(indexed, 0);
    const IFieldPtr own = FieldNamed(fields_->all, TextOf(field, &IField::get_Name));
    if (!IsSystemIndexType(TypeOf(own ? own : field))) return true;
  }
  return false;
}

HRESULT FdbClass::ProbeDatasetComponentsForDeepOpen() {
  const IFeatureDatasetExtensionContainerPtr components(Parent());
  if (!components) return S_OK;
  IFeatureClassNamePtr name;
  {
    INamePtr fullName;
    RETURN_IF_FAILED(get_FullName(&fullName));
    name = IFeatureClassNamePtr(fullName);
  }
  int32_t count = 0;
  RETURN_IF_FAILED(components->get_ExtensionCount(&count));
  return ForEachIndex(count, [&](int32_t i) -> HRESULT {
    IFeatureDatasetExtensionPtr component;
    RETURN_IF_FAILED(components->get_Extension(i, &component));
    const IFeatureDatasetExtensionImplPtr served(component);
    if (!served) return S_OK;
    VARIANT_BOOL covers = VARIANT_FALSE;
    RETURN_IF_FAILED(served->get_CoversDataset(qeltDTFeatureClass, identity_.name, &covers));
    VARIANT_BOOL deep = VARIANT_FALSE;
    if (covers) RETURN_IF_FAILED(served->get_NeedsDeepOpen(&deep));
    if (!deep) return S_OK;
    IDatasetPtr opened;
    RETURN_IF_FAILED(served->FindDatasetOfClass(qeltDTFeatureClass, name, &opened));
    const IFeatureClassContainerPtr members(opened);
    const int32_t memberCount = ValueOf(members, &IFeatureClassContainer::get_ClassCount);
    return ForEachIndex(memberCount, [&](int32_t member) {
      IFeatureClassPtr featureClass;
      return members->get_Class(member, &featureClass);
    });
  });
}

HRESULT FdbClass::SetupStartEditing() {
  if (!ObjectPoolingEnabled()) RETURN_IF_FAILED(pool_->ResetObjectPool());
  RETURN_IF_FAILED(CacheEditorTrackingInfo());
  editState_->beingEdited = true;
  return S_OK;
}

HRESULT FdbClass::StartEditing(VARIANT_BOOL withUndoRedo) {
  ClassEditState& state = *editState_;
  if (state.beingEdited) return S_OK;
  state.reasonNotEditable = S_OK;
  const auto refuse = [&](HRESULT reason) {
    state.reasonNotEditable = reason;
    return S_FALSE;
  };
  VARIANT_BOOL hasOid = VARIANT_FALSE;
  RETURN_IF_FAILED(get_HasOID(&hasOid));
  if (!hasOid) return refuse(kErrorTableNoObjectIdField);
  if (!SupportsEdit()) return S_FALSE;
  VARIANT_BOOL canEdit = VARIANT_FALSE;
  RETURN_IF_FAILED(get_CanEdit(&canEdit));
  if (!canEdit) return refuse(kErrorNoPermission);
  if (IsVornAst() && HasUniqUserIndex()) return refuse(kErrorEditWithUniqueIndex);

  IClassEditSessionPtr session;
  RETURN_IF_FAILED(CreateEditSessionObject(*this, &session));
  // The object's refusal to bind is a reason, as that of the class would be.
  const HRESULT bound = session->InitEditSession(this);
  if (bound == kErrorDuplicateKeyField) return refuse(bound);
  RETURN_IF_FAILED(bound);
  RETURN_IF_FAILED(session->StartEditing(withUndoRedo));
  state.withUndo = withUndoRedo != VARIANT_FALSE;
  state.undoToldInOperation = state.IsEditOperationInProgress();
  state.session = session;
  state.sessionTable = ITablePtr(session);
  if (!IsVornAst()) state.sessionWriter = ITableWritePtr(session);

  const HRESULT result = [&] {
    if (FlagOf(this, &IFeatureClassImpl2::get_EditingSupervisedByDatasetComponent)) {
      RETURN_IF_FAILED(ProbeDatasetComponentsForDeepOpen());
    }
    return SetupStartEditing();
  }();
  if (FAILED(result)) {
    // A class that is not edited must not keep a session that no StopEditing would end.
    session->StopEditing(VARIANT_FALSE);
    state.session.Reset();
    state.sessionTable.Reset();
    state.sessionWriter.Reset();
    state.beingEdited = false;
    return result;
  }
  return S_OK;
}

HRESULT FdbClass::StopEditing(VARIANT_BOOL saveEdits) {
  ClassEditState& state = *editState_;
  if (!state.beingEdited) return S_FALSE;
  if (saveEdits) {
    RETURN_IF_FAILED(pending_->FlushChanges());
    RETURN_IF_FAILED(pool_->GarbageCollectObjectPool());
  }
  const HRESULT stopped = state.session ? state.session->StopEditing(saveEdits) : S_OK;
  RETURN_IF_FAILED(stopped);
  state.session.Reset();
  state.sessionTable.Reset();
  state.sessionWriter.Reset();
  state.beingEdited = false;
  state.farEnds.clear();
  state.loggedInOperation.clear();
  pending_->ClearFlushed();
  // The rows whose deletion a discarded session wrote are as storage holds them again, and so are
  // those that the class holds of the rows that it inserted.
  const std::vector<ObjectPool::DeletedRow> deletionsWritten =
      saveEdits ? std::vector<ObjectPool::DeletedRow>() : pool_->DeletionsWritten();
  pool_->ForgetDeletionsWritten();
  pool_->ForgetWrittenInOperation();
  pool_->ForgetWrittenInSteps();
  if (!saveEdits) {
    // The rows whose insert the discard took back are asked about once, with the rest.
    const std::optional<int64_t> insertedFrom = pool_->TakeLowestIdRolledBack();
    const bool anyRows = pool_->TakeAnyRowsRolledBack();
    pending_->TakeBackChanges();
    const HRESULT told =
        TellWhatStorageHoldsAfter(*this, deletionsWritten, false, insertedFrom, anyRows);
    pool_->ForgetRowsHeldBefore();
    RETURN_IF_FAILED(DiscardCachedObjects());
    RETURN_IF_FAILED(told);
  } else {
    pool_->ForgetRowsHeldBefore();
    if (!ObjectPoolingEnabled()) RETURN_IF_FAILED(pool_->ResetObjectPool());
  }
  return stopped;
}

HRESULT FdbClass::FlushEdits() {
  if (!editState_->beingEdited) return S_FALSE;
  RETURN_IF_FAILED(pending_->FlushChanges());
  RETURN_IF_FAILED(pool_->GarbageCollectObjectPool());
  return S_OK;
}

HRESULT FdbClass::StopEditOperation_FlushChanges() { return FlushEdits(); }

// ---- Operations

HRESULT FdbClass::StartEditOperation() {
  if (!editState_->beingEdited) return S_FALSE;
  editState_->loggedInOperation.clear();
  editState_->undoToldInOperation = false;
  pool_->ForgetDeletionsWrittenInOperation();
  pool_->ForgetWrittenInOperation();
  return editState_->session ? editState_->session->StartEditOperation() : S_OK;
}

HRESULT FdbClass::StopEditOperation() {
  if (!editState_->beingEdited) return S_FALSE;
  RETURN_IF_FAILED(ClearEngineCaches(*this));
  RETURN_IF_FAILED(InvalidateCursors(qeltCursorInvalidatedByEditOperation));
  RETURN_IF_FAILED(editState_->session ? editState_->session->StopEditOperation() : S_OK);
  editState_->loggedInOperation.clear();
  // What the operation wrote stands, until an undo.
  pool_->ForgetDeletionsWrittenInOperation();
  pool_->ForgetWrittenInOperation();
  return S_OK;
}

HRESULT FdbClass::AbortEditOperation() {
  if (!editState_->beingEdited) return S_FALSE;
  // The rows held and pending belong to the operation taken back: whatever fails here, none of
  // them may reach a later flush.
  HRESULT result = ClearEngineCaches(*this);
  const auto keepFirstFailure = [&](HRESULT next) {
    if (SUCCEEDED(result) && FAILED(next)) result = next;
  };
  keepFirstFailure(InvalidateCursors(qeltCursorInvalidatedByEditOperation));
  if (editState_->session) keepFirstFailure(editState_->session->AbortEditOperation());
  const std::vector<ObjectPool::DeletedRow> deletionsWritten =
      pool_->TakeDeletionsWrittenInOperation();
  // The rows that the operation wrote, which the caller may still hold, are found in the pool
  // before it lets go of them; those that only the spatial cache held go first. Those that its
  // flushes wrote while the session kept no copies of its own are read again, with changes made
  // since or not.
  pool_->ReadAgainAfterRollback(pool_->TakeWrittenInOperation());
  DropSpatialCache(*this);
  pending_->TakeBackChanges();
  DiscardHeldRows(*this);
  if (SUCCEEDED(result) && !deletionsWritten.empty()) {
    keepFirstFailure(TellWhatStorageHolds(*this, deletionsWritten, true));
  }
  // The originals logged within the operation are no part of it: the log leaves the session as
  // it was, and the rows as the session found them are the same after the abort.
  const std::vector<int64_t> logged = std::exchange(editState_->loggedInOperation, {});
  if (SUCCEEDED(result) && !logged.empty() && editState_->session) {
    const IFIDSetPtr ids = MakeFIDSet(logged);
    keepFirstFailure(ids ? LogOriginalsOf(IEditSessionChangesPtr(editState_->session), ids)
                         : REGDB_E_CLASSNOTREG);
  }
  return FAILED(result) ? result : S_OK;
}

HRESULT FdbClass::UndoEditOperation() {
  if (!editState_->beingEdited) return S_FALSE;
  if (!editState_->session) {
    const HRESULT told = TellDeletionsOfStep(*this, nullptr);
    DiscardHeldRows(*this);
    return told;
  }
  return BringCachedObjectsUpToDate(editState_->session->UndoEditOperation());
}

HRESULT FdbClass::RedoEditOperation() {
  if (!editState_->beingEdited) return S_FALSE;
  if (!editState_->session) {
    const HRESULT told = TellDeletionsOfStep(*this, nullptr);
    DiscardHeldRows(*this);
    return told;
  }
  return BringCachedObjectsUpToDate(editState_->session->RedoEditOperation());
}

HRESULT FdbClass::BringCachedObjectsUpToDate(HRESULT undone) {
  // Rows held as they were before the step would disagree with the file: when the object can't
  // tell which rows changed, or they can't be brought up to date, all of them go. The rows whose
  // deletion the step took back or brought again are told so before.
  if (FAILED(undone)) {
    // Storage holds what the step left there all the same.
    TellDeletionsOfStep(*this, nullptr);
    DiscardHeldRows(*this);
    return undone;
  }
  const HRESULT told = TellDeletionsOfStep(*this, editState_->session);
  if (!Supports<ILastUndoRedoInfo>(editState_->session)) {
    DiscardHeldRows(*this);
    return told;
  }
  const HRESULT synced = SyncCachedObjects();
  if (FAILED(synced)) DiscardHeldRows(*this);
  return FAILED(told) ? told : synced;
}

HRESULT FdbClass::HasUndos(VARIANT_BOOL* hasUndos) {
  RETURN_IF_FAILED(ClearOut(hasUndos));
  if (editState_->session) return editState_->session->HasUndos(hasUndos);
  return Answer(hasUndos, editState_->beingEdited);
}

HRESULT FdbClass::HasRedos(VARIANT_BOOL* hasRedos) {
  RETURN_IF_FAILED(ClearOut(hasRedos));
  if (editState_->session) return editState_->session->HasRedos(hasRedos);
  return Answer(hasRedos, editState_->beingEdited);
}

HRESULT FdbClass::DisableUndoRedo() {
  if (!editState_->beingEdited) return S_FALSE;
  editState_->withUndo = false;
  editState_->undoToldInOperation =
      editState_->undoToldInOperation || editState_->IsEditOperationInProgress();
  return editState_->session ? editState_->session->DisableUndoRedo() : S_OK;
}

HRESULT FdbClass::EnableUndoRedo() {
  if (!editState_->beingEdited) return S_FALSE;
  editState_->withUndo = true;
  editState_->undoToldInOperation =
      editState_->undoToldInOperation || editState_->IsEditOperationInProgress();
  return editState_->session ? editState_->session->EnableUndoRedo() : S_OK;
}

// ---- The rows held after an undo or redo

HRESULT FdbClass::DiscardCachedObjects() {
  DiscardHeldRows(*this);
  return S_OK;
}

HRESULT FdbClass::SyncCachedObjects() {
  ClassSpatialCache& cache = *spatialCache_;
  if (!cache.features || !FlagOf(cache.features, &IClassFeatureCache::get_IsFull)) {
    return DiscardCachedObjects();
  }
  const ILastUndoRedoInfoPtr info(editState_->session);
  VARIANT_BOOL active = VARIANT_FALSE;
  RETURN_IF_FAILED(info->GetUndoRedoInfoActive(&active));
  if (!active) return S_OK;

  const auto forget = [&](int64_t oid) -> HRESULT {
    IRowPtr row;
    if (pool_->Find(oid, nullptr, &row) != S_OK) return S_OK;
    if (const IFeaturePtr feature{row}; feature && identity_.isFeatureClass) {
      RETURN_IF_FAILED(cache.features->DeleteFeature(feature));
    }
    // A row that the step took away or brought back was told so, and stays noted for the next.
    return pool_->Unpool(row);
  };

  StepIds ids;
  RETURN_IF_FAILED(ReadStepIds(*info, ids));
  for (const int64_t oid : ids.deleted) RETURN_IF_FAILED(forget(oid));
  for (const int64_t oid : ids.updated) RETURN_IF_FAILED(forget(oid));
  if (!identity_.isFeatureClass || ids.updated.empty()) return S_OK;

  ICursorPtr cursor;
  RETURN_IF_FAILED(GetRows(BorrowedArray(std::span(ids.updated)), VARIANT_FALSE, &cursor));
  return ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    const IFeaturePtr feature{row};
    return feature ? cache.features->AddFeature(feature) : S_OK;
  });
}

HRESULT FdbClass::DatabaseStateChanged() {
  DiscardHeldRows(*this);
  return S_OK;
}

// ---- What the edit session tells of the last undo or redo

namespace {

/// The object's answer, or none: then the class has none either.
ILastUndoRedoInfoPtr UndoRedoInfoOf(const ClassEditState& state) {
  return ILastUndoRedoInfoPtr(state.session);
}

}  // namespace

HRESULT FdbClass::GetUndoRedoInfoActive(VARIANT_BOOL* active) {
  RETURN_IF_FAILED(ClearOut(active));
  const ILastUndoRedoInfoPtr info = UndoRedoInfoOf(*editState_);
  return info ? info->GetUndoRedoInfoActive(active) : kErrorNotEditing;
}

HRESULT FdbClass::GetDeleteCount(int64_t* count) {
  RETURN_IF_FAILED(ClearOut(count));
  const ILastUndoRedoInfoPtr info = UndoRedoInfoOf(*editState_);
  return info ? info->GetDeleteCount(count) : kErrorNotEditing;
}

HRESULT FdbClass::GetDeleteOIDS(int64_t count, int64_t* oids) {
  const ILastUndoRedoInfoPtr info = UndoRedoInfoOf(*editState_);
  return info ? info->GetDeleteOIDS(count, oids) : kErrorNotEditing;
}

HRESULT FdbClass::GetUpdateCount(int64_t* count) {
  RETURN_IF_FAILED(ClearOut(count));
  const ILastUndoRedoInfoPtr info = UndoRedoInfoOf(*editState_);
  return info ? info->GetUpdateCount(count) : kErrorNotEditing;
}

HRESULT FdbClass::GetUpdateOIDS(int64_t count, int64_t* oids) {
  const ILastUndoRedoInfoPtr info = UndoRedoInfoOf(*editState_);
  return info ? info->GetUpdateOIDS(count, oids) : kErrorNotEditing;
}

HRESULT TellWhatStorageHolds(FdbClass& table, const std::vector<ObjectPool::DeletedRow>& rows,
                             bool deletionsWritten) {
  std::unordered_set<int64_t> held;
  RETURN_IF_FAILED(ReadHeldIds(table, rows, held));
  std::vector<IRowPtr> broughtBack;
  for (const ObjectPool::DeletedRow& row : rows) TellRow(row, held.contains(row.oid), broughtBack);
  if (deletionsWritten) ReadAgain(table, broughtBack);
  return S_OK;
}

HRESULT ForEachStoredRow(FdbClass& table, std::span<const int64_t> ids, TextView subFields,
                         const std::function<HRESULT(IRow*)>& each) {
  const TextView idField = table.Fields().OidQueryName();
  constexpr size_t kIdsAtOnce = 100;
  for (size_t first = 0; first < ids.size(); first += kIdsAtOnce) {
    BString clause;
    RETURN_IF_FAILED(KivCoreUtil::GetInClauseWithObjectIDs(
        idField, ids.subspan(first, std::min(kIdsAtOnce, ids.size() - first)), &clause));
    const IQueryFilterPtr filter = MakeQueryFilter(clause, subFields);
    if (!filter) return E_OUTOFMEMORY;
    ICursorPtr cursor;
    RETURN_IF_FAILED(table.SearchBasic(filter, VARIANT_TRUE, &cursor));
    RETURN_IF_FAILED(ForEachRow(cursor, each));
  }
  return S_OK;
}

}  // namespace morvath
