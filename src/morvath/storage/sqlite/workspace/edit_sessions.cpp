// Edit sessions: one transaction, with operations that can be aborted, undone and redone.

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "morvath/core/values/getters.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/editing/dataset_edit.h"
#include "morvath/model/errors/editing.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/editing/object_pool.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/storage/sqlite/editing/edit_journal.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"
#include "morvath/storage/sqlite/tables/sqlite_table.h"
#include "morvath/workspace/open_datasets.h"

namespace morvath::sqlite {
namespace {

bool IsInFeatureDataset(IUnknown* table) {
  const IDAGChildPtr child(table);
  IUnknownPtr parent;
  return child && SUCCEEDED(child->get_Parent(&parent)) && IFeatureDatasetPtr(parent);
}

/// Each open class and feature dataset, held, so that a step may open and close others. A member
/// of a feature dataset is left out: its dataset leads it through the session.
std::vector<IDatasetEditImplPtr> EditedClasses(FdbWorkspace& workspace) {
  std::vector<IDatasetEditImplPtr> classes;
  for (const auto& [name, table] : workspace.Registries().tables.All()) {
    if (IsInFeatureDataset(table)) continue;
    if (IDatasetEditImplPtr edited{table}) classes.push_back(std::move(edited));
  }
  for (const auto& [name, dataset] : workspace.Registries().featureDatasets.All()) {
    if (IDatasetEditImplPtr edited{dataset}) classes.push_back(std::move(edited));
  }
  return classes;
}

}  // namespace

HRESULT SqliteWorkspace::ForEachEditedClass(HRESULT (IDatasetEditImpl::*step)()) {
  for (const IDatasetEditImplPtr& edited : EditedClasses(*this)) {
    RETURN_IF_FAILED((*edited.*step)());
  }
  return S_OK;
}

HRESULT SqliteWorkspace::TellEachEditedClass(HRESULT (IDatasetEditImpl::*step)()) {
  // The file has already changed: a class that fails must not keep the others from following.
  HRESULT result = S_OK;
  for (const IDatasetEditImplPtr& edited : EditedClasses(*this)) {
    const HRESULT told = (*edited.*step)();
    if (SUCCEEDED(result) && FAILED(told)) result = told;
  }
  return result;
}

HRESULT SqliteWorkspace::CheckEditing(bool inOperation) const {
  if (!journal_) return kErrorNotEditing;
  if (journal_->InOperation() != inOperation) {
    return inOperation ? kErrorNoEditOperation : kErrorEditOperationInProgress;
  }
  return S_OK;
}

HRESULT SqliteWorkspace::JoinEditSession(IDatasetEditImpl& table) {
  return journal_ ? table.StartEditing(withUndoRedo_) : S_OK;
}

bool SqliteWorkspace::EditSessionUsesTable(TextView name) {
  return journal_ && journal_->Tracks(name);
}

HRESULT SqliteWorkspace::IsBeingEdited(VARIANT_BOOL* editing) {
  return Answer(editing, journal_ != nullptr);
}

HRESULT SqliteWorkspace::get_IsInEditOperation(VARIANT_BOOL* inOperation) {
  return Answer(inOperation, journal_ && journal_->InOperation());
}

// The tables of the copies of the classes open are made before the session's transaction begins,
// so that none is made within it, or taken from those that the connection kept from its last
// session. A class opened later has its tables made at its first write, unless they were kept.
// One whose tables can't be made now has them made so too, where a failure is told.
void SqliteWorkspace::MakeJournalTablesAhead(EditJournal& journal) {
  std::vector<String> tables;
  for (const auto& [name, table] : Registries().tables.All()) {
    if (const SqliteTable* const open = ImplementationOf<SqliteTable>(table)) {
      tables.emplace_back(open->StoredName());
    }
  }
  IErrorInfoPtr failure;
  GetErrorInfo(0, &failure);
  journal.MakeTablesAhead(tables);
  SetErrorInfo(0, failure);
}

HRESULT SqliteWorkspace::StartEditing(VARIANT_BOOL withUndoRedo) {
  if (journal_) return kErrorEditSessionInProgress;
  RETURN_IF_FAILED(RefuseWithinRefusableWrite());
  // The session must own its transaction: a caller's would commit or roll back its edits.
  if (database_.InTransaction()) return kErrorNotAllowedWhileEditing;
  // Rows that a class in update mode keeps pending were stored before the session, as before a
  // transaction: they are written first, so that a session whose edits are discarded can't take
  // them.
  RETURN_IF_FAILED(FlushPendingRows());
  RETURN_IF_FAILED(database_.Flush());
  RETURN_IF_FAILED(EditJournal::MakeMarks(database_));
  auto journal = std::make_unique<EditJournal>(database_, journalTables_);
  MakeJournalTablesAhead(*journal);
  if (const HRESULT begun = database_.Begin(); FAILED(begun)) {
    journal->Discard(false);
    return begun;
  }
  journal_ = std::move(journal);
  withUndoRedo_ = withUndoRedo;
  const HRESULT result = [&] {
    RETURN_IF_FAILED(journal_->EmptyLeftovers());
    RETURN_IF_FAILED(journal_->ReadSchemaAtStart());
    RETURN_IF_FAILED(journal_->UseFileAsStart());
    RETURN_IF_FAILED(journal_->SetUndoRedo(withUndoRedo));
    database_.SetJournal(journal_.get());
    for (const IDatasetEditImplPtr& edited : EditedClasses(*this)) {
      RETURN_IF_FAILED(edited->StartEditing(withUndoRedo));
    }
    return S_OK;
  }();
  if (FAILED(result)) {
    EndEditSession(false);
    return result;
  }
  OnStartEditing(withUndoRedo);
  FollowTriggeredDeletions();
  return S_OK;
}

HRESULT SqliteWorkspace::StopEditing(VARIANT_BOOL saveEdits) {
  if (!journal_) return kErrorNotEditing;
  RETURN_IF_FAILED(RefuseWithinRefusableWrite());
  if (saveEdits) {
    // An operation still open is saved with the session.
    if (journal_->InOperation()) RETURN_IF_FAILED(StopEditOperation());
    RETURN_IF_FAILED(ForEachEditedClass(&IDatasetEditImpl::FlushEdits));
    RETURN_IF_FAILED(database_.Commit());
  }
  RETURN_IF_FAILED(EndEditSession(saveEdits));
  OnStopEditing(saveEdits);
  return S_OK;
}

namespace {

/// The ids of `written`, ascending, whose rows the pool holds; with `changedLeftOut` not those of
/// rows with changes not yet stored.
// An operation writes few of the rows held, most often: each of its ids is looked for in the pool.
// Where it wrote more than the pool holds, the held ids are sorted and met with them.
std::vector<int64_t> HeldAmong(ObjectPool& pool, const std::vector<int64_t>& written,
                               int64_t heldAtMost, bool changedLeftOut) {
  std::vector<int64_t> both;
  if (std::ssize(written) <= heldAtMost) {
    for (const int64_t oid : written) {
      IRowPtr row;
      if (pool.Find(oid, nullptr, &row) == S_OK && row) both.push_back(oid);
    }
  } else {
    std::ranges::set_intersection(pool.HeldIds(), written, std::back_inserter(both));
  }
  if (changedLeftOut) {
    std::erase_if(both, [&](int64_t oid) {
      IRowPtr row;
      return pool.Find(oid, nullptr, &row) == S_OK && row &&
             FlagOf(IRowChangeStatePtr(row), &IRowChangeState::get_HasChanges);
    });
  }
  return both;
}

}  // namespace

// The journal knows what the session and its operation wrote, until the rollback takes its copies
// too: the ids of the rows that the classes still hold among them are read first. A class that
// can't learn them leaves its rows as they are. An operation that keeps no copies of its own is
// answered for by the whole session, whose earlier operations the abort does not take back: a held
// row with changes not yet stored keeps them.
void SqliteWorkspace::ReadAgainAfterSessionRollback(bool withinOperation) {
  if (!journal_) return;
  const bool sessionWide = withinOperation && !journal_->KeepsOperationCopies();
  IErrorInfoPtr failure;
  GetErrorInfo(0, &failure);
  for (const auto& [name, table] : Registries().tables.All()) {
    SqliteTable* const open = ImplementationOf<SqliteTable>(table);
    if (!open || !open->EditState().beingEdited || !open->ObjectPoolingEnabled()) continue;
    ObjectPool& pool = open->Pool();
    const int64_t heldAtMost = pool.HeldCountAtMost();
    std::vector<int64_t> written;
    if (heldAtMost == 0 ||
        FAILED(journal_->WrittenIds(open->StoredName(), withinOperation, written))) {
      continue;
    }
    const std::vector<int64_t> both = HeldAmong(pool, written, heldAtMost, sessionWide);
    pool.ReadAgainAfterRollback(both);
  }
  SetErrorInfo(0, failure);
}

HRESULT SqliteWorkspace::EndEditSession(bool saved) {
  if (!saved) ReadAgainAfterSessionRollback(false);
  EditJournal::GivenIds given;
  const HRESULT read = saved ? S_OK : EditJournal::ReadGivenIds(database_, given);
  const HRESULT rolledBack = saved ? S_OK : database_.Rollback();
  if (!saved && SUCCEEDED(read) && SUCCEEDED(rolledBack))
    EditJournal::KeepGivenIds(database_, given);
  database_.SetJournal(nullptr);
  HRESULT result = S_OK;
  for (const IDatasetEditImplPtr& edited : EditedClasses(*this)) {
    // Members are told TRUE as the object model writes it, -1.
    const HRESULT stopped = edited->StopEditing(ToVariantBool(saved));
    if (SUCCEEDED(result) && FAILED(stopped)) result = stopped;
  }
  if (!saved) ForgetRowsOfRollback();
  journal_->Discard(saved);
  journal_.reset();
  FollowTriggeredDeletions();
  return FAILED(rolledBack) ? rolledBack : result;
}

HRESULT SqliteWorkspace::StartEditOperation() {
  RETURN_IF_FAILED(CheckEditing(false));
  // Within a write that may still be refused, the operation lies within the write's steps.
  RETURN_IF_FAILED(BeginStepsOfRefusableWrites());
  RETURN_IF_FAILED(ForEachEditedClass(&IDatasetEditImpl::FlushEdits));
  // A class that the session could not edit, in update mode, still keeps its stored rows pending:
  // they go in now, so that the operation holds exactly what was stored within it.
  RETURN_IF_FAILED(FlushPendingRows());
  RETURN_IF_FAILED(journal_->StartOperation());
  const HRESULT result = ForEachEditedClass(&IDatasetEditImpl::StartEditOperation);
  if (FAILED(result)) {
    journal_->AbortOperation();
    return result;
  }
  OnStartEditOperation();
  return S_OK;
}

HRESULT SqliteWorkspace::StopEditOperation() {
  RETURN_IF_FAILED(CheckEditing(true));
  // An operation that began before a write that may still be refused ends within it only with the
  // write: its steps, begun now, tell it.
  RETURN_IF_FAILED(BeginStepsOfRefusableWrites());
  if (journal_->OperationOutlastsStep()) return kErrorWithinRefusableWrite;
  RETURN_IF_FAILED(ForEachEditedClass(&IDatasetEditImpl::StopEditOperation_FlushChanges));
  RETURN_IF_FAILED(FlushPendingRows());
  RETURN_IF_FAILED(ForEachEditedClass(&IDatasetEditImpl::StopEditOperation));
  RETURN_IF_FAILED(journal_->StopOperation());
  OnStopEditOperation();
  return S_OK;
}

HRESULT SqliteWorkspace::AbortEditOperation() {
  RETURN_IF_FAILED(CheckEditing(true));
  RETURN_IF_FAILED(BeginStepsOfRefusableWrites());
  if (journal_->OperationOutlastsStep()) return kErrorWithinRefusableWrite;
  // The rows that the classes hold back belong to the operation, so they go unwritten. What the
  // operation changed in memory goes back with its savepoint, a field of a class too.
  ReadAgainAfterSessionRollback(true);
  RETURN_IF_FAILED(journal_->AbortOperation());
  const HRESULT told = TellEachEditedClass(&IDatasetEditImpl::AbortEditOperation);
  ForgetRowsOfRollback();
  OnAbortEditOperation();
  return told;
}

HRESULT SqliteWorkspace::HasUndos(VARIANT_BOOL* hasUndos) {
  return Answer(hasUndos, journal_ && !journal_->InOperation() && journal_->HasUndos());
}

HRESULT SqliteWorkspace::HasRedos(VARIANT_BOOL* hasRedos) {
  RETURN_IF_FAILED(ClearOut(hasRedos));
  if (!journal_ || journal_->InOperation()) return S_OK;
  // A change still pending outside any operation takes the redos away once it is written, a row
  // of a class that the session could not edit too.
  RETURN_IF_FAILED(ForEachEditedClass(&IDatasetEditImpl::FlushEdits));
  RETURN_IF_FAILED(FlushPendingRows());
  return Answer(hasRedos, journal_->HasRedos());
}

HRESULT SqliteWorkspace::UndoEditOperation() {
  return MoveThroughJournal({&EditJournal::HasUndos, kErrorNothingToUndo, &EditJournal::Undo,
                             &IDatasetEditImpl::UndoEditOperation,
                             &SqliteWorkspace::OnUndoEditOperation});
}

HRESULT SqliteWorkspace::RedoEditOperation() {
  return MoveThroughJournal({&EditJournal::HasRedos, kErrorNothingToRedo, &EditJournal::Redo,
                             &IDatasetEditImpl::RedoEditOperation,
                             &SqliteWorkspace::OnRedoEditOperation});
}

HRESULT SqliteWorkspace::MoveThroughJournal(const JournalMove& move) {
  RETURN_IF_FAILED(CheckEditing(false));
  // Within a write that may still be refused, the undo or the redo lies within the write's steps,
  // and its refusal takes it back, in storage and in the journal.
  RETURN_IF_FAILED(BeginStepsOfRefusableWrites());
  // Rows written only now may be changes that leave nothing to redo.
  RETURN_IF_FAILED(ForEachEditedClass(&IDatasetEditImpl::FlushEdits));
  RETURN_IF_FAILED(FlushPendingRows());
  if (!((*journal_).*move.isPossible)()) return move.nothingToMove;
  RETURN_IF_FAILED(((*journal_).*move.restore)());
  const HRESULT told = TellEachEditedClass(move.tellClass);
  // A class that the session could not edit still wrote its rows within it, and holds them.
  ForgetRowsOfRollback();
  (this->*move.tellExtensions)();
  return told;
}

HRESULT SqliteWorkspace::EnableUndoRedo() {
  if (!journal_) return kErrorNotEditing;
  RETURN_IF_FAILED(journal_->SetUndoRedo(true));
  // A class that joins the session later is told what the session keeps now.
  withUndoRedo_ = VARIANT_TRUE;
  return ForEachEditedClass(&IDatasetEditImpl::EnableUndoRedo);
}

HRESULT SqliteWorkspace::DisableUndoRedo() {
  if (!journal_) return kErrorNotEditing;
  std::vector<std::pair<SqliteTable*, std::vector<int64_t>>> written;
  if (journal_->KeepsOperationCopies()) written = WrittenInOperation();
  RETURN_IF_FAILED(journal_->SetUndoRedo(false));
  withUndoRedo_ = VARIANT_FALSE;
  // From now on the open operation keeps no copies of its own, and its abort is answered for by
  // the whole session: each class notes what the operation wrote until now, as its flushes note
  // what they write after.
  // They are noted as written now: a take-back of a step open now takes the switch back too, and
  // the copies with it, which answer for all of them again.
  for (const auto& [open, ids] : written) open->Pool().NoteWrittenInOperation(ids, stepsBegun_);
  return ForEachEditedClass(&IDatasetEditImpl::DisableUndoRedo);
}

// A class that goes on noting the writes of each operation while the journal keeps copies of them
// again only reads more rows again at an abort; one that stops while the journal keeps none would
// leave a row that its update cursor wrote saying so after the abort took the write back. Each is
// told as a caller's switch tells it, within the open operation too.
void SqliteWorkspace::KeepUndoAsJournalDoes() {
  const VARIANT_BOOL kept = ToVariantBool(journal_->UndoRedoEnabled());
  if (kept == withUndoRedo_) [[likely]]
    return;
  withUndoRedo_ = kept;
  TellEachEditedClass(kept == VARIANT_TRUE ? &IDatasetEditImpl::EnableUndoRedo
                                           : &IDatasetEditImpl::DisableUndoRedo);
}

// A class whose ids can't be read keeps its rows as they are after an abort.
std::vector<std::pair<SqliteTable*, std::vector<int64_t>>> SqliteWorkspace::WrittenInOperation() {
  std::vector<std::pair<SqliteTable*, std::vector<int64_t>>> written;
  IErrorInfoPtr failure;
  GetErrorInfo(0, &failure);
  for (const auto& [name, table] : Registries().tables.All()) {
    SqliteTable* const open = ImplementationOf<SqliteTable>(table);
    if (!open || !open->EditState().beingEdited || !open->ObjectPoolingEnabled()) continue;
    std::vector<int64_t> ids;
    if (SUCCEEDED(journal_->WrittenIds(open->StoredName(), true, ids)) && !ids.empty()) {
      written.emplace_back(open, std::move(ids));
    }
  }
  SetErrorInfo(0, failure);
  return written;
}

HRESULT SqliteWorkspace::get_RunsStatisticsAsQueryDefinitions(VARIANT_BOOL* queryDefinitions) {
  return Answer(queryDefinitions, false);
}

HRESULT SqliteWorkspace::HasEdits(VARIANT_BOOL* hasEdits) {
  RETURN_IF_FAILED(ClearOut(hasEdits));
  if (!journal_) return S_OK;
  // The rows of a class that the session could not edit are edits of the session as well.
  RETURN_IF_FAILED(ForEachEditedClass(&IDatasetEditImpl::FlushEdits));
  RETURN_IF_FAILED(FlushPendingRows());
  bool changed = false;
  RETURN_IF_FAILED(journal_->HasChanges(changed));
  return Answer(hasEdits, changed);
}

}  // namespace morvath::sqlite
