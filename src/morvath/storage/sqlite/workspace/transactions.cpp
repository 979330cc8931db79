// Statements, transactions and schema locks.

#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <unordered_set>
#include <utility>
#include <vector>

#include "morvath/core/values/getters.h"
#include "morvath/model/errors/editing.h"
#include "morvath/model/rows/row_hold.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/editing/object_pool.h"
#include "morvath/objectclass/editing/pending_changes.h"
#include "morvath/objectclass/editing/refusable_writes.h"
#include "morvath/objectclass/editing/spatial_cache.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/sqlite/sql_tokens.h"
#include "morvath/storage/sqlite/cursors/sqlite_cursor.h"
#include "morvath/storage/sqlite/editing/edit_journal.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"
#include "morvath/storage/sqlite/tables/sqlite_table.h"
#include "morvath/workspace/open_datasets.h"

namespace morvath::sqlite {
namespace {

/// Whether the row's last store waits to be written: no rollback took it back, as no flush wrote
/// it.
bool StoreWaits(const IRowPtr& row) {
  const IRowHoldPtr hold{row};
  HeldRow held;
  return hold && SUCCEEDED(hold->HoldRow(&held)) && held.waits;
}

}  // namespace

HRESULT SqliteWorkspace::ExecuteSQL(TextView statement) {
  if (statement.IsNull()) return E_POINTER;
  const std::string sql = ToUtf8(statement);
  if (const std::optional<HRESULT> handled = ExecuteTransactionStatement(sql)) return *handled;
  // Within a write that may still be refused, as a listener's, the statement goes with the write,
  // as a cursor's write does: the write's step begins first, so that a refusal takes it back.
  RETURN_IF_FAILED(BeginStepsOfRefusableWrites());
  if (!journal_) {
    const int64_t rowsBefore = database_.TotalChangedRowCount();
    const int64_t schemaBefore = database_.LocalSchemaChanges();
    TableUse use;
    const HRESULT executed = database_.Execute(sql, &use);
    if (database_.TotalChangedRowCount() != rowsBefore ||
        database_.LocalSchemaChanges() != schemaBefore) {
      NoteRowsThatAStatementMayHaveInserted(use);
      TellUpdatedClassesOfStatement(use);
    }
    // A trigger or a foreign key made or dropped, or keys enforced or not, change what a write
    // may delete beside.
    FollowTriggeredDeletions();
    return executed;
  }
  // Within an edit session the statement's changes are kept with the session's, beside the
  // journal's copies; outside an operation they take the place of what was undone, as the
  // session's own changes do.
  // A statement that fails takes back what it did, unless a conflict or a trigger failed it without
  // taking it back, which keeps what it changed before. SQLite's counts can't tell which: they
  // count what the triggers of an aborted statement wrote, and miss what a trigger's statement
  // that failed so had changed. The rows themselves tell, as the connection watches them while a
  // statement that may write runs.
  // What its triggers write is the statement's too, of which the journal keeps no copies.
  // A table that the statement renames is known by its page, which the rename leaves it.
  EditJournal::TableRoots roots;
  if (const std::optional<Token> first = FirstTokenOf(sql); first && first->Is("ALTER")) {
    RETURN_IF_FAILED(journal_->ReadTableRoots(roots));
  }
  const int64_t rowsBefore = database_.TotalChangedRowCount();
  const int64_t schemaBefore = database_.LocalSchemaChanges();
  const bool keysBefore = database_.EnforcesForeignKeys();
  bool watched = false;
  TableUse use;
  const HRESULT executed = database_.WithoutKeepingTriggeredRows(
      [&] { return database_.ExecuteWatchingRows(sql, watched, &use); });
  const bool wrote = SUCCEEDED(executed) ? database_.TotalChangedRowCount() != rowsBefore ||
                                               database_.LocalSchemaChanges() != schemaBefore
                                         : watched && database_.WatchedChangesStand();
  database_.StopWatchingRows();
  if (database_.TotalChangedRowCount() != rowsBefore ||
      database_.LocalSchemaChanges() != schemaBefore) {
    NoteRowsThatAStatementMayHaveInserted(use);
    TellUpdatedClassesOfStatement(use);
  }
  // A trigger or a foreign key made or dropped changes what the session's writes may write beside,
  // and a column added, dropped or renamed what the copies of its table must hold.
  const bool schemaChanged = database_.LocalSchemaChanges() != schemaBefore;
  HRESULT followed = schemaChanged ? journal_->FollowTriggers() : S_OK;
  std::vector<EditJournal::Renamed> renamed;
  if (schemaChanged && SUCCEEDED(followed)) {
    followed = journal_->FollowColumnsOfEveryTable(use, roots, renamed);
  }
  // The workspace keeps the put-back, which must hold no reference to it.
  for (EditJournal::Renamed& rename : renamed) {
    PutBackOnRollback(static_cast<IWorkspace*>(this), [this, rename = std::move(rename)] {
      if (journal_) journal_->TakeBackRename(rename);
    });
  }
  // Within the session's transaction only this connection changes the schema; keys are enforced
  // or not as before, unless the transaction was lost meanwhile.
  if (schemaChanged || database_.EnforcesForeignKeys() != keysBefore ||
      !database_.InTransaction()) {
    FollowTriggeredDeletions();
  }
  if (!wrote) return FAILED(executed) ? executed : followed;
  const HRESULT noted = journal_->NoteWriteBeside();
  return FAILED(executed) ? executed : FAILED(noted) ? noted : followed;
}

HRESULT SqliteWorkspace::get_InTransaction(VARIANT_BOOL* inTransaction) {
  return Answer(inTransaction, database_.InTransaction());
}

// Outside an edit session a class may keep stored and deleted rows pending (in update mode), and
// rows it has handed out in its pool. A transaction holds the rows stored within it: those pending
// before it are written first, so that its rollback can't take them, those pending at its end are
// written with its commit, and with its rollback they are dropped, and the rows held with them.

HRESULT SqliteWorkspace::StartTransaction() {
  // Within a write that may still be refused, what the caller writes goes with the write, in its
  // step, begun now, inside whatever transaction is open around the write: the caller owns no
  // transaction, and S_FALSE says so.
  RETURN_IF_FAILED(BeginStepsOfRefusableWrites());
  if (!journal_ && !database_.InTransaction()) RETURN_IF_FAILED(FlushPendingRows());
  return database_.Begin();
}

// The transaction of an edit session ends only with the session.
HRESULT SqliteWorkspace::CommitTransaction() {
  if (journal_) return S_FALSE;
  RETURN_IF_FAILED(RefuseWithinRefusableWrite());
  if (database_.InTransaction()) RETURN_IF_FAILED(FlushPendingRows());
  return database_.Commit();
}

HRESULT SqliteWorkspace::AbortTransaction() {
  if (journal_) return S_FALSE;
  RETURN_IF_FAILED(RefuseWithinRefusableWrite());
  const bool wasOpen = database_.InTransaction();
  // As an abort of an edit operation, that of a transaction gives out no id again that it gave.
  EditJournal::GivenIds given;
  const HRESULT read = wasOpen ? EditJournal::ReadGivenIds(database_, given) : S_OK;
  const HRESULT rolledBack = database_.Rollback();
  if (!wasOpen || database_.InTransaction()) return rolledBack;
  if (SUCCEEDED(read)) EditJournal::KeepGivenIds(database_, given);
  ForgetRowsOfRollback();
  return rolledBack;
}

// What a listener stores as one class is written, in a class written before it, waits as well:
// the classes are written again until none keeps rows waiting, as each class's own flush writes
// what is queued meanwhile. The writing is one flush of every class: the sinks of a class are told
// once in it, within a writing begun by a listener too, and a class written again is written as in
// a flush inside a flush, without telling them again. Listeners that store into each other's class
// whenever they are told are told once each, and the writing ends. The listeners of the cursors
// are told at every row written, and the rounds have a bound.
HRESULT SqliteWorkspace::FlushPendingRows() {
  ++writingPendingRows_;
  const HRESULT written = WritePendingRowsOfEveryClass();
  if (--writingPendingRows_ == 0) toldOfWriting_.clear();
  return written;
}

// Past the last round the writing fails, leaving waiting what still waits, as when a flush fails:
// the step or the transaction that it comes before is not begun, so that no rollback of it can
// take rows stored before it, and the next flush writes them.
HRESULT SqliteWorkspace::WritePendingRowsOfEveryClass() {
  bool wrote = true;
  for (int round = 0; wrote && round < PendingChanges::kRoundsOfWritingAtMost; ++round) {
    wrote = false;
    for (const auto& [name, table] : Registries().tables.All()) {
      FdbClass* const owner = ImplementationOf<FdbClass>(table);
      if (!owner || owner->Pending().IsEmpty()) continue;
      PendingChanges& pending = owner->Pending();
      const HRESULT flushed = toldOfWriting_.insert(owner).second
                                  ? pending.FlushChanges()
                                  : pending.FlushChangesToldBefore();
      RETURN_IF_FAILED(flushed);
      owner->Pool().GarbageCollectObjectPool();
      // A class that is neither edited nor updated writes nothing, and is passed over.
      wrote = wrote || flushed == S_OK;
    }
  }
  if (!wrote || !SomeClassKeepsRowsWaiting()) return S_OK;
  return PendingChanges::RefuseWritingWithoutEnd(IWorkspace::kId);
}

bool SqliteWorkspace::SomeClassKeepsRowsWaiting() {
  for (const auto& [name, table] : Registries().tables.All()) {
    const FdbClass* const owner = ImplementationOf<FdbClass>(table);
    if (!owner || owner->Pending().IsEmpty()) continue;
    const ClassEditState& state = owner->EditState();
    if (state.beingEdited || state.beingUpdated) return true;
  }
  return false;
}

bool SqliteWorkspace::SomeClassPoolsRows() {
  for (const auto& [name, table] : Registries().tables.All()) {
    const FdbClass* const owner = ImplementationOf<FdbClass>(table);
    if (owner && owner->ObjectPoolingEnabled()) return true;
  }
  return false;
}

void SqliteWorkspace::ForgetRowsOfRollback(bool edited) {
  for (const auto& [name, table] : Registries().tables.All()) {
    FdbClass* const owner = ImplementationOf<FdbClass>(table);
    if (!owner) continue;
    // A class that pools no more holds no row, but the objects of those whose deletion the
    // rollback took back are still the caller's: they say what storage holds.
    if (!owner->ObjectPoolingEnabled()) {
      if (owner->Pool().HasDeletionsToTellAgain()) [[unlikely]] {
        TellWhatStorageHolds(*owner, owner->Pool().TakeDeletionsToTellAgain(), true);
      }
      continue;
    }
    // A class that an edit session edits follows the session's aborts and undos itself.
    if (owner->EditState().beingEdited && !edited) continue;
    // An active cache stays so: once filled again it answers searches again.
    if (const ClassSpatialCache& cache = owner->SpatialCache(); cache.IsFull()) {
      cache.features->Clear();
    }
    // Storage took back what was stored: the rows that the caller may still hold say so. They
    // stay known, to the session or to the transaction, for a later step or rollback that takes
    // back more of them.
    owner->Pending().TakeBackChanges();
    owner->Pool().LetGoOfRows();
    // Work of the session's own, taken back whole, took with it an undo or a redo made within it.
    if (edited && owner->EditState().beingEdited) TellDeletionsAsStorageHolds(*owner);
  }
  stepsWithPoolsRefilled_ = std::max(stepsWithPoolsRefilled_, OpenStepCount());
}

// A statement of the caller's may have inserted rows of any table, under any ids, a trigger that it
// made too: a rollback that takes it back has every row that a class of those tables holds asked
// about. One that changed the schema may have renamed or made them: every class is asked then.
void SqliteWorkspace::NoteRowsThatAStatementMayHaveInserted(const TableUse& use) {
  NoteInsertedSince(nullptr, std::numeric_limits<int64_t>::min(),
                    use.changesSchema ? nullptr : &use);
}

// A statement deletes rows of the tables that it writes, a table that it drops among them, and
// beside them those that its triggers and its keys' actions write, which SQLite tells as it
// compiles it, and again as it compiles it anew for a trigger or a key made since. A class that it
// could not have written, such as one whose catalog rows or table another class's making writes,
// keeps its rows and its stores as they were. The rows are asked about by their ids, some at a
// time. In update mode those gone leave the pool, as the rows of a class that is emptied do, and a
// rollback that brings them back pools them again, with what they held; a store of one meanwhile
// asks storage, and is refused. A class whose rows can't be read keeps them, and still asks storage
// before a store of an object that it does not pool. In an edit session, where such a store asks
// storage anyway, those gone leave the pool and say that they are deleted, as an update cursor's
// deletion within the session has them: the session's steps that bring the rows back, or take them,
// tell them what storage holds. So do those of a class that pools only while its spatial cache is
// active, which would answer searches with them. A suspended cache, whose class pools nothing, is
// emptied, as it may keep any of the rows gone.
// A statement that inserts or updates rows of the table too has the rows that the class holds read
// again, but for the changes that they have not written, which they keep, as after a rollback that
// may have taken back what no one noted, and for those that a store waits to write over the
// statement's, as it will, which keep them and their wait. A full spatial cache then holds their
// values as storage does; it can't tell which rows came into its extent, inserted, moved there or
// given another id, and is emptied by such a statement: searches go to storage until it is filled
// again.
void SqliteWorkspace::TellUpdatedClassesOfStatement(const TableUse& use) {
  for (const auto& [name, table] : Registries().tables.All()) {
    SqliteTable* const owner = ImplementationOf<SqliteTable>(table);
    if (!owner || !HoldsRowsThatMayGo(*owner)) continue;
    const uint64_t tableHash = HashNoCase(owner->StoredName());
    if (std::ranges::find(use.written, tableHash) == use.written.end()) continue;
    if (!owner->ObjectPoolingEnabled()) {
      EmptyCacheKeepingUnasked(*owner, {});
      continue;
    }
    const StatementChanges changes = ChangesOfStatement(*owner, use, tableHash);
    ObjectPool& pool = owner->Pool();
    pool.NoteEveryRowDeletedWhileUpdating();
    std::vector<ObjectPool::DeletedRow> pooled = pool.Pooled();
    std::vector<int64_t> ids;
    ids.reserve(pooled.size());
    for (const ObjectPool::DeletedRow& row : pooled) ids.push_back(row.oid);
    std::ranges::sort(ids);
    ids.erase(std::ranges::unique(ids).begin(), ids.end());
    EmptyCacheKeepingUnasked(*owner, ids);
    const ClassSpatialCache& cache = owner->SpatialCache();
    if (changes.placesRows && cache.IsFull()) cache.features->Clear();
    if (pooled.empty()) continue;
    std::unordered_set<int64_t> held;
    if (changes.changesRows) {
      // A full cache may keep another object of a row than the pool, which its searches hand out.
      std::vector<IRowPtr> rows;
      rows.reserve(pooled.size());
      for (const ObjectPool::DeletedRow& row : pooled) {
        rows.push_back(row.row);
        if (IRowPtr kept = cache.IsFull() ? cache.FeatureKept(row.oid) : nullptr;
            kept && kept.Get() != row.row.Get()) {
          rows.push_back(std::move(kept));
        }
      }
      if (FAILED(SayWhatStorageHoldsBeside(*owner, rows, held))) continue;
    } else {
      const TextView idField = owner->Fields().OidQueryName();
      if (FAILED(ForEachStoredRow(*owner, ids, idField, [&](IRow* stored) {
            held.insert(ValueOf(stored, &IRow::get_OID, -1));
            return S_OK;
          }))) {
        continue;
      }
    }
    std::erase_if(pooled,
                  [&](const ObjectPool::DeletedRow& row) { return held.contains(row.oid); });
    LetGoOfRowsGone(*owner, pooled);
  }
}

// SQLite names the row id "ROWID" where a statement updates it by that name.
SqliteWorkspace::StatementChanges SqliteWorkspace::ChangesOfStatement(SqliteTable& owner,
                                                                      const TableUse& use,
                                                                      uint64_t table) {
  StatementChanges changes;
  const FieldCache& fields = owner.Fields();
  for (const auto& [filled, column] : use.filled) {
    if (filled != table) continue;
    changes.changesRows = true;
    if (column == TableUse::kInsertsRows || column == HashNoCase(u"ROWID") ||
        column == HashNoCase(fields.oid.name) ||
        (fields.shape.Exists() && column == HashNoCase(fields.shape.name))) {
      changes.placesRows = true;
    }
  }
  return changes;
}

// The rows leave a full spatial cache, whose searches would hand them out still. A rollback that
// brings them back to storage can't bring them back to the cache, which may have held the only
// objects of some: it empties the cache, and searches go to storage until it is filled again. In
// update mode they leave the pool noted: a rollback that brings them back pools them again, and
// fetches hand out the objects that their holders have.
void SqliteWorkspace::LetGoOfRowsGone(FdbClass& owner,
                                      const std::vector<ObjectPool::DeletedRow>& gone) {
  if (gone.empty()) return;
  if (owner.SpatialCache().IsFull()) {
    std::vector<IRowPtr> rows;
    rows.reserve(gone.size());
    for (const ObjectPool::DeletedRow& row : gone) rows.push_back(row.row);
    LetCacheGoOf(owner, rows);
  }
  if (owner.EditState().beingEdited || !owner.EditState().beingUpdated) {
    for (const auto& [oid, row] : gone) SqliteCursor::TellPooledRowDeleted(owner, *this, oid, row);
    return;
  }
  owner.Pool().NoteLetGoInTransaction(gone);
  // Outside a transaction the deletions joined the batch of deferred writes, whose loss brings the
  // rows back: they are pooled again then, as the rows whose deletion an update cursor wrote there.
  const int64_t batch = database_.InTransaction() ? 0 : database_.OpenBatchNumber();
  for (const ObjectPool::DeletedRow& row : gone) {
    owner.Pool().Unpool(row.row);
    if (batch != 0 && owner.Pool().NoteCursorDeletionWrittenInBatch(row.row, batch)) {
      ForgetBatchNotesAtCommit();
    }
  }
}

void SqliteWorkspace::LetCacheGoOf(FdbClass& owner, std::span<const IRowPtr> gone) {
  const ClassSpatialCache& cache = owner.SpatialCache();
  if (gone.empty() || !cache.IsFull()) return;
  for (const IRowPtr& row : gone) cache.Mirror(row, true, owner);
  // Kept under the cache, which the put-back holds: the class may go before the rollback.
  PutBackOnRollbackCoveringLater(cache.features.Get(), [features = cache.features] {
    if (FlagOf(features, &IClassFeatureCache::get_IsFull)) features->Clear();
  });
}

void SqliteWorkspace::EmptyCacheKeepingUnasked(FdbClass& owner, std::span<const int64_t> asked) {
  const ClassSpatialCache& cache = owner.SpatialCache();
  if (!cache.IsFull()) return;
  // The cache keeps one feature of the class for each reference that it counts, under its id.
  const uint32_t cached = cache.ClassReferences();
  const auto kept = asked.size() < cached ? 0 : std::ranges::count_if(asked, [&](int64_t oid) {
    return cache.FeatureKept(oid) != nullptr;
  });
  if (static_cast<uint32_t>(kept) < cached) cache.features->Clear();
}

bool SqliteWorkspace::NoteInserted(FdbClass& table, int64_t id) {
  if (!KeepsPutBacks()) return false;
  NoteInsertedSince(&table, id);
  return true;
}

void SqliteWorkspace::InsertedSince::JoinTables(bool every, std::span<const uint64_t> tables) {
  if (everyTable) return;
  if (every) {
    everyTable = true;
    written.clear();
    return;
  }
  for (const uint64_t table : tables) {
    if (std::ranges::find(written, table) == written.end()) written.push_back(table);
  }
}

void SqliteWorkspace::NoteInsertedSince(FdbClass* table, int64_t id, const TableUse* written) {
  if (!KeepsPutBacks()) return;
  const bool everyTable = !table && !written;
  const std::span<const uint64_t> tables =
      written ? std::span<const uint64_t>(written->written) : std::span<const uint64_t>();
  const auto latest =
      std::ranges::find(inserted_.rbegin(), inserted_.rend(), table, &InsertedSince::table);
  // The latest of the class stands for this insert too while no savepoint open was made after it.
  if (latest != inserted_.rend() &&
      !database_.HasSavepointMarkedWithin(latest->number, std::numeric_limits<uint64_t>::max())) {
    latest->lowest = std::min(latest->lowest, id);
    latest->JoinTables(everyTable, tables);
    return;
  }
  // The one before the latest stands for the latest once the savepoints made between them are
  // all released: so a class that inserts within each write's step keeps two.
  if (latest != inserted_.rend()) {
    const auto before =
        std::ranges::find(std::next(latest), inserted_.rend(), table, &InsertedSince::table);
    if (before != inserted_.rend() &&
        !database_.HasSavepointMarkedWithin(before->number, latest->number)) {
      before->lowest = std::min(before->lowest, latest->lowest);
      before->JoinTables(latest->everyTable, latest->written);
      inserted_.erase(std::next(latest).base());
    }
  }
  inserted_.push_back(
      {table, table ? table->AsUnknown() : nullptr, id, nextPutBack_++, everyTable,
       everyTable ? std::vector<uint64_t>() : std::vector<uint64_t>(tables.begin(), tables.end())});
}

// A trigger fires on the module's own writes too, and may insert, change or delete rows of any
// table under any ids, which no cursor of the module notes, and so may the action of a foreign key:
// while the database has one, a rollback has the rows held read again, as it has those of the
// classes of the tables that a statement of the caller's wrote, or of every class after one that
// changed the schema. Where the connection kept the tables that the writes taken back may have
// written, their triggers' and keys' too, only the classes of those tables are asked; else every
// class is. A trigger or a key made within what was rolled back was made by such a statement,
// which was noted.
void SqliteWorkspace::TellInsertsRolledBackSince(uint64_t first) {
  bool everyClass = false;
  std::vector<uint64_t> statementsWrote;
  while (!inserted_.empty() && inserted_.back().number >= first) {
    InsertedSince taken = std::move(inserted_.back());
    inserted_.pop_back();
    if (!taken.table && taken.everyTable) {
      everyClass = true;
    } else if (!taken.table) {
      statementsWrote.insert(statementsWrote.end(), taken.written.begin(), taken.written.end());
    } else if (taken.table->ObjectPoolingEnabled()) {
      taken.table->Pool().InsertsRolledBackFrom(taken.lowest);
    }
  }
  if (!SomeClassPoolsRows()) return;
  // Without the tables written kept, a trigger or a key's action may have written any of them.
  const bool writesBeside = database_.KeepsTablesWritten() || HasTriggers() || HasKeyActions();
  if (!everyClass && statementsWrote.empty() && !writesBeside) return;
  const std::optional<std::vector<uint64_t>>& written = database_.TablesWrittenInRollback();
  const bool asWritten = !everyClass && (!writesBeside || written.has_value());
  for (const auto& [name, table] : Registries().tables.All()) {
    FdbClass* const owner = ImplementationOf<FdbClass>(table);
    if (!owner || !owner->ObjectPoolingEnabled()) continue;
    const SqliteTable* const stored = ImplementationOf<SqliteTable>(table);
    if (asWritten && stored) {
      const uint64_t hash = HashNoCase(stored->StoredName());
      if (std::ranges::find(statementsWrote, hash) == statementsWrote.end() &&
          (!writesBeside || std::ranges::find(*written, hash) == written->end())) {
        continue;
      }
    }
    owner->Pool().AnyRowsRolledBack();
  }
}

// Asked at every rollback while a class pools, and so cached by the file's count of schema changes,
// which another connection's changes move, and by this connection's own count: a rollback that
// takes back a change of its own moves the file's count back, and this one on.
bool SqliteWorkspace::HasTriggers() {
  std::pair seen{int64_t{-1}, database_.OwnSchemaChanges()};
  const bool versionRead = SUCCEEDED(database_.QueryInteger("PRAGMA schema_version", seen.first));
  if (versionRead && seen == triggersSeenAt_) return hasTriggers_;
  Statement triggers;
  // A database that can't be asked is taken to have one.
  hasTriggers_ = true;
  if (SUCCEEDED(database_.Prepare(
          "SELECT EXISTS (SELECT 1 FROM sqlite_schema WHERE type = 'trigger') OR EXISTS "
          "(SELECT 1 FROM sqlite_temp_schema WHERE type = 'trigger')",
          triggers)) &&
      triggers.Step() == S_OK) {
    hasTriggers_ = triggers.Column(0).Integer() != 0;
    if (versionRead) triggersSeenAt_ = seen;
  }
  return hasTriggers_;
}

void SqliteWorkspace::ForgetRowsToReadAgain() {
  for (const auto& [name, table] : Registries().tables.All()) {
    if (FdbClass* const owner = ImplementationOf<FdbClass>(table)) {
      owner->Pool().ForgetRowsToReadAgain();
    }
  }
}

void SqliteWorkspace::PoolOnlyWaitingRows() {
  for (const auto& [name, table] : Registries().tables.All()) {
    FdbClass* const owner = ImplementationOf<FdbClass>(table);
    if (!owner || !owner->ObjectPoolingEnabled()) continue;
    owner->Pool().LetGoOfRows();
    owner->Pending().PoolWaitingRowsAfresh();
    if (const ClassSpatialCache& cache = owner->SpatialCache(); cache.IsFull()) {
      cache.features->Clear();
    }
    // An undo or a redo within the step told rows that they were deleted or made again; storage
    // holds them as before it now. A row that can't be read keeps what it was told.
    if (owner->EditState().beingEdited) TellDeletionsAsStorageHolds(*owner);
  }
}

// What a rollback puts back is as it was at the savepoint, and a later rollback to before that has
// put-backs of its own: nothing that the putting back changes is to be put back again.
HRESULT SqliteWorkspace::PutBackOnRollback(IUnknown* owner, std::function<void()> putBack) {
  if (!owner || !putBack) return E_POINTER;
  if (!KeepsPutBacks()) return S_FALSE;
  putBacks_.push_back({owner, std::move(putBack), nextPutBack_++});
  return S_OK;
}

bool SqliteWorkspace::KeepsPutBacks() const { return database_.InTransaction() && !puttingBack_; }

// A rollback to a savepoint runs the put-backs kept since it was made, and so two put-backs are run
// by the same rollbacks when no transaction ended, nor any savepoint was rolled back to, between
// them, and the innermost savepoint open is the same for both: one made between them and still
// open would be marked with a number above the first's.
HRESULT SqliteWorkspace::get_PutBackReach(uint64_t* reach) {
  if (!reach) return E_POINTER;
  if (!KeepsPutBacks()) return Answer(reach, uint64_t{0});
  const std::pair now{database_.TransactionEnds(), database_.InnermostSavepointMark()};
  if (now != putBackReachAt_) {
    putBackReachAt_ = now;
    ++putBackReach_;
  }
  return Answer(reach, putBackReach_);
}

// The latest put-back that the owner kept as covering the later ones is dropped as the next is
// kept, when the one before it is still kept and no savepoint open was made between the two: every
// rollback that would run the latest then runs the one before too, which does all that it does.
// So a listener that makes a row within each write's step, a savepoint released as the write ends,
// leaves no put-back for each.
HRESULT SqliteWorkspace::PutBackOnRollbackCoveringLater(IUnknown* owner,
                                                        std::function<void()> putBack) {
  if (!owner || !putBack) return E_POINTER;
  if (!KeepsPutBacks()) return S_FALSE;
  auto& [earlier, latest] = coveringPutBacks_[owner];
  const auto kept = FindCoveringPutBack(owner, latest);
  const bool earlierKept = FindCoveringPutBack(owner, earlier) != putBacks_.end();
  if (kept == putBacks_.end()) {
    // Run by a rollback to a savepoint made after the earlier one, or dropped by a commit.
    if (!earlierKept) earlier.reset();
  } else if (earlierKept && !database_.HasSavepointMarkedWithin(*earlier, *latest)) {
    putBacks_.erase(kept);
  } else {
    earlier = latest;
  }
  latest = nextPutBack_;
  putBacks_.push_back({owner, std::move(putBack), nextPutBack_++, true});
  return S_OK;
}

std::vector<SqliteWorkspace::PutBack>::iterator SqliteWorkspace::FindCoveringPutBack(
    IUnknown* owner, std::optional<uint64_t> number) {
  if (!number) return putBacks_.end();
  const auto [first, last] = std::ranges::equal_range(putBacks_, *number, {}, &PutBack::number);
  const auto found = std::ranges::find_if(
      first, last, [owner](const PutBack& each) { return each.covering && each.owner == owner; });
  return found == last ? putBacks_.end() : found;
}

HRESULT SqliteWorkspace::ForgetPutBacks(IUnknown* owner) {
  coveringPutBacks_.erase(owner);
  // The table may be opened again within the transaction, and its new object hand out the rows
  // that the one going inserted: what it noted stands from here on for every class.
  for (InsertedSince& each : inserted_) {
    if (each.owner == owner)
      each = {nullptr, nullptr, std::numeric_limits<int64_t>::min(), each.number};
  }
  const auto forgotten =
      std::erase_if(putBacks_, [owner](const PutBack& each) { return each.owner == owner; });
  return forgotten ? S_OK : S_FALSE;
}

namespace {

constexpr std::string_view kStep = "step";

}  // namespace

HRESULT SqliteWorkspace::RefuseWithinRefusableWrite() {
  const bool within =
      !openSteps_.empty() || RefusableWrite::IsOpenOver(static_cast<IWorkspace*>(this));
  return within ? kErrorWithinRefusableWrite : S_OK;
}

// Within work of the module's own, made whole or not at all, a write begun before the work begins
// no step, which would end with the work's savepoint: what the caller does then goes with the
// module's work, which stands as it ends. A write begun within the work ends before it, and begins
// its step there, as `BeginStepAlone` tells them apart.
HRESULT SqliteWorkspace::BeginStepsOfRefusableWrites() {
  return RefusableWrite::BeginStepsOver(static_cast<IWorkspace*>(this));
}

void SqliteWorkspace::ForgetStepsIfEnded() {
  if (database_.InTransaction()) return;
  openSteps_.clear();
  stepOwnsTransaction_ = false;
  // A work step's span ends only as the owner of the step ends it, when no span within it is open
  // any more.
  stepsWithPoolsRefilled_ = 0;
  if (journal_) journal_->ForgetSteps();
}

// Outside an edit session a step is as a savepoint of the caller's: the rows that the classes keep
// pending are written first, so that taking the step back can't take them, and what they queue
// within it goes with it, as with a rollback of the transaction. Within one, the edited classes
// keep their rows waiting. Either way the step spans what they queue as a write that may still be
// refused does: taking it back puts back their lists, with the rows that a flush within it wrote,
// and the rows stored within it, which a caller may still hold, as they were. The step of such a
// write is left to the write, which notes what its flushes wrote.
HRESULT SqliteWorkspace::BeginStep() {
  if (!database_.InTransaction()) return S_FALSE;
  // Within work of the module's own made whole or not at all, the rows are not written: a flush
  // there would begin the step of a write that may still be refused within that work's savepoint,
  // which would end it.
  if (database_.InAtomicWork()) return OpenStep();
  if (!journal_) RETURN_IF_FAILED(FlushPendingRows());
  RETURN_IF_FAILED(OpenStep());
  workSteps_.push_back(
      WorkStep{.depth = OpenStepCount(),
               .span = std::make_shared<RefusableWrite>(
                   static_cast<IWorkspace*>(this), static_cast<ITransactionRollbackImpl*>(this)),
               .afterFlush = !journal_});
  return S_OK;
}

HRESULT SqliteWorkspace::OpenStep() {
  if (journal_) journal_->MakeTablesTakenBack();
  RETURN_IF_FAILED(database_.Savepoint(kStep));
  ++stepsBegun_;
  if (journal_) journal_->OpenStep();
  openSteps_.push_back(stepsBegun_);
  return S_OK;
}

std::optional<SqliteWorkspace::WorkStep> SqliteWorkspace::EndWorkStep() {
  if (workSteps_.empty()) return std::nullopt;
  const WorkStep& latest = workSteps_.back();
  // A span's step ends once every step and span begun within it has; after a loss, which forgot
  // how many steps were open, at the first end of a step once no span within it is open.
  if (OpenStepCount() > latest.depth || !latest.span->IsInnermost()) return std::nullopt;
  WorkStep ended = std::move(workSteps_.back());
  workSteps_.pop_back();
  return ended;
}

HRESULT SqliteWorkspace::BeginStepAlone(uint64_t opened) {
  // Within work of the module's own made whole or not at all, begun after the write, as with
  // `StartTransaction`: the step would end with that work's savepoint, and what is written there
  // stands with the work. A write begun within the work ends before it, and its step with it.
  if (database_.InAtomicWork() && opened <= database_.AtomicWorkMark()) return S_FALSE;
  if (database_.InTransaction()) return OpenStep();
  // Within the batch of deferred writes, which is not committed first, so that no other connection
  // can write in between: a step kept commits the batch with it, and one taken back ends the batch
  // that it began, or leaves one begun before it going on. A kept step's writes can't wait in the
  // batch, whose loss, as a later statement fails, would take them back after their write answered
  // that they are stored.
  RETURN_IF_FAILED(database_.BeginBatchStep(kStep));
  ++stepsBegun_;
  openSteps_.push_back(stepsBegun_);
  stepOwnsTransaction_ = true;
  return S_OK;
}

// A step begun within a write of a cursor that is itself a step of the batch, as an update cursor's
// write made at once while writes are deferred, is a savepoint within that step, which the cursor
// ends: only the step that the workspace began in the batch ends it.
bool SqliteWorkspace::EndsStepOfBatch() const {
  return openSteps_.size() <= 1 && stepOwnsTransaction_ && database_.InBatchStep();
}

// A step that could be neither kept nor taken back stays open, to be ended the other way, unless
// the transaction ended with the failure. One whose transaction SQLite took back can't be kept, and
// is ended by taking it back.

HRESULT SqliteWorkspace::KeepStep() {
  // The step's savepoint holds that of an operation begun within it, which its release would end:
  // the write fails, and the step is taken back with the operation.
  if (journal_ && journal_->OperationBegunInStep()) return kErrorWithinRefusableWrite;
  const HRESULT released =
      EndsStepOfBatch() ? database_.EndBatchStep(kStep, true) : database_.ReleaseSavepoint(kStep);
  if (FAILED(released)) {
    ForgetStepsIfEnded();
    return released;
  }
  if (journal_) journal_->KeepStep();
  const std::optional<WorkStep> work = EndWorkStep();
  CloseStep();
  stepsWithPoolsRefilled_ = std::min(stepsWithPoolsRefilled_, OpenStepCount());
  if (work) work->span->End(S_OK);
  return S_OK;
}

HRESULT SqliteWorkspace::get_StepsBegun(uint64_t* begun) { return Answer(begun, stepsBegun_); }

HRESULT SqliteWorkspace::TakeBackStep() {
  // As an abort of an edit operation, a step taken back gives out no id again that it gave. The
  // failure that made the caller take it back is the one to tell.
  IErrorInfoPtr failure;
  GetErrorInfo(0, &failure);
  EditJournal::GivenIds given;
  const HRESULT read = EditJournal::ReadGivenIds(database_, given);
  const bool lost = database_.TransactionLost();
  const uint64_t step = openSteps_.empty() ? 0 : openSteps_.back();
  const HRESULT rolledBack = lost                ? TakeBackLostStep()
                             : EndsStepOfBatch() ? database_.EndBatchStep(kStep, false)
                                                 : database_.RollbackToSavepoint(kStep);
  // The owners of work steps end them with one call or the other, whether it succeeds or not.
  const std::optional<WorkStep> work = EndWorkStep();
  if (SUCCEEDED(rolledBack)) {
    if (journal_ && !lost) {
      journal_->TakeBackStep();
      KeepUndoAsJournalDoes();
    }
    if (!lost && step != 0) TellClassesOfStepTakenBack(step);
    // The write that owns the step puts back the rows that its flushes wrote.
    ForgetRowsToReadAgain();
    // What the classes queued within the step goes with it, and the rows stored within it say
    // again what they said before. Outside a session what the classes pool was fetched within
    // the step, and may say what it wrote: fetches read storage again.
    if (work) work->span->End(E_ABORT);
    if (work && work->afterFlush) ForgetRowsOfRollback();
    // What was fetched within the step once its pools were emptied says what the step wrote, or
    // what an undo or a redo made of the rows, which the step takes back.
    if (!openSteps_.empty() && stepsWithPoolsRefilled_ >= OpenStepCount()) PoolOnlyWaitingRows();
    CloseStep();
    stepsWithPoolsRefilled_ = std::min(stepsWithPoolsRefilled_, OpenStepCount());
    if (SUCCEEDED(read)) EditJournal::KeepGivenIds(database_, given);
  } else {
    ForgetStepsIfEnded();
    // Storage kept what the step wrote, and the classes keep what they queued within it.
    if (work) work->span->End(S_OK);
  }
  SetErrorInfo(0, failure);
  return rolledBack;
}

// The rows that an update cursor wrote within the step say what storage holds again, in an edit
// session or outside one; the write that owns the step then puts back those that it held itself,
// as they were before it. A row whose store waits, queued before the cursor's write and written by
// no flush within the step, keeps what it holds, which its store is still to write. What the
// classes noted within the step for an abort of the open operation is no part of the operation any
// more. A row that can't be read keeps what the cursor wrote.
void SqliteWorkspace::TellClassesOfStepTakenBack(uint64_t step) {
  for (const auto& [name, table] : Registries().tables.All()) {
    FdbClass* const owner = ImplementationOf<FdbClass>(table);
    if (!owner) continue;
    auto [written, deleted] = owner->Pool().TakeBackStep(step);
    // A row whose deletion was taken back is the caller's object, whether the class still pools or
    // not; a row written is told only while the pool holds it.
    if (!deleted.empty()) [[unlikely]]
      PutBackRowsDeletedInStep(*owner, std::move(deleted));
    if (written.empty() || !owner->ObjectPoolingEnabled()) [[likely]]
      continue;
    std::ranges::sort(written);
    written.erase(std::ranges::unique(written).begin(), written.end());
    std::vector<IRowPtr> rows;
    for (const int64_t oid : written) {
      IRowPtr row;
      if (owner->Pool().Find(oid, nullptr, &row) == S_OK && row && !StoreWaits(row)) {
        rows.push_back(std::move(row));
      }
    }
    if (!rows.empty()) SayWhatStorageHolds(*owner, rows);
    for (const IRowPtr& row : rows) {
      if (const IRowChangeStatePtr changes{row}) changes->ClearChangeState();
    }
  }
}

// The rows that an update cursor deleted within the step left the pool then. In an edit session
// the class noted each as a deletion written, and it still says that it is deleted; outside one
// the rollback has told it that it is not, and left it to be told what storage holds. Each says
// what storage holds, and one that storage holds is no deletion written any more, and is the
// object of its id again while the class pools, unless the pool has handed out another since. An
// object of the id that an earlier deletion noted, which says it is not deleted, is left as it is.
void SqliteWorkspace::PutBackRowsDeletedInStep(FdbClass& owner, std::vector<int64_t> ids) {
  std::ranges::sort(ids);
  ids.erase(std::ranges::unique(ids).begin(), ids.end());
  ObjectPool& pool = owner.Pool();
  std::vector<ObjectPool::DeletedRow> rows;
  if (owner.EditState().beingEdited) {
    for (const int64_t oid : ids) {
      for (IRowPtr& row : pool.DeletionsWrittenOf(oid)) {
        if (FlagOf(IRowBufferStatePtr(row), &IRowBufferState::get_IsDeleted)) {
          rows.push_back({oid, std::move(row)});
        }
      }
    }
  } else {
    rows = pool.TakeDeletionsToTellAgainOf(ids);
  }
  // A row that can't be read keeps what it was told.
  if (rows.empty() || FAILED(TellWhatStorageHolds(owner, rows, true))) return;
  for (const ObjectPool::DeletedRow& row : rows) {
    if (ValueOf(row.row, &IRow::get_OID, -1) != row.oid ||
        FlagOf(IRowBufferStatePtr(row.row), &IRowBufferState::get_IsDeleted)) {
      continue;
    }
    pool.Remove(row.row);
    if (owner.ObjectPoolingEnabled()) owner.Pending().PoolAgain(row.row);
  }
}

// Within a transaction of the caller's or of an edit session the loss is left to its owner, whose
// commit then fails; the session's journal can take back none of its steps.
HRESULT SqliteWorkspace::TakeBackLostStep() {
  if (journal_) journal_->ForgetSteps();
  if (openSteps_.size() != 1 || !stepOwnsTransaction_) return S_OK;
  return database_.EndBatchStep(kStep, false);
}

void SqliteWorkspace::NoteRollback(bool wholeTransaction, uint64_t since) {
  database_.AfterRollback();
  if (journal_) journal_->NoteRollback();
  ForgetRolledBackRows();
  PutBackSince(wholeTransaction ? 0 : since);
  TellInsertsRolledBackSince(wholeTransaction ? 0 : since);
  // Failed work of the module's own puts back the rows that it wrote itself: nothing is read again
  // for them at the next rollback of a class, which would drop what they hold since.
  if (database_.RollsBackAtomicWork()) ForgetRowsToReadAgain();
  // A batch lost inside a scope is ended only as the scope ends.
  if (database_.LostBatches() != lostBatchesKept_ && !database_.InTransaction()) {
    KeepIdsOfLostBatch();
  }
}

void SqliteWorkspace::ForgetBatchNotes() {
  batchNoted_ = false;
  for (const auto& [name, table] : Registries().tables.All()) {
    if (FdbClass* const owner = ImplementationOf<FdbClass>(table)) owner->Pool().ForgetBatchNotes();
  }
}

void SqliteWorkspace::KeepIdsOfLostBatch() {
  lostBatchesKept_ = database_.LostBatches();
  // The rows whose deletion an update cursor wrote into the batch are there again, and those that
  // it wrote say again what storage holds, but for one whose store waits: that store is no part of
  // the batch, and is written still. Such a row goes back to what its store left, as a refused
  // write of it leaves it, so that a change put into it since, which the lost write wrote, is not
  // written later: what the cursor wrote of it is lost with the batch. A full spatial cache took in
  // what the batch wrote and deleted, a trigger's deletions too, and keeps no put-back outside a
  // transaction: it is emptied, active or suspended, and searches go to storage until it is filled
  // again.
  const int64_t lost = database_.LastLostBatch();
  for (const auto& [name, table] : Registries().tables.All()) {
    FdbClass* const owner = ImplementationOf<FdbClass>(table);
    if (!owner) continue;
    if (const ClassSpatialCache& cache = owner->SpatialCache(); cache.IsFull()) [[unlikely]] {
      cache.features->Clear();
    }
    std::vector<IRowPtr> written = owner->Pool().TakeBackWritesOfLostBatch(lost);
    std::erase_if(written, [](const IRowPtr& row) {
      if (!StoreWaits(row)) return false;
      const IRowHoldPtr hold(row);
      hold->ForgetWritten();
      hold->KeepWhatWaits();
      return true;
    });
    if (written.empty()) [[likely]]
      continue;
    SayWhatStorageHolds(*owner, written);
    for (const IRowPtr& row : written) {
      if (const IRowChangeStatePtr changes{row}) changes->ClearChangeState();
    }
  }
  if (database_.GivenSinceCommit().empty()) return;
  const EditJournal::GivenIds given = database_.GivenSinceCommit();
  database_.ForgetGivenIds();
  // The failure that lost the batch is the one to tell.
  IErrorInfoPtr failure;
  GetErrorInfo(0, &failure);
  EditJournal::KeepGivenIds(database_, given);
  SetErrorInfo(0, failure);
}

void SqliteWorkspace::PutBackSince(uint64_t first) {
  const bool outer = !std::exchange(puttingBack_, true);
  // A put-back may make its owner forget others; so each is taken off the list before it runs.
  while (!putBacks_.empty() && putBacks_.back().number >= first) {
    const std::function<void()> action = std::move(putBacks_.back().action);
    putBacks_.pop_back();
    action();
  }
  if (outer) puttingBack_ = false;
  std::erase_if(tablesNamed_, [first](const auto& table) { return table.second >= first; });
}

HRESULT SqliteWorkspace::AcquireSchemaLock(TextView name, qeltSchemaLock lock) {
  return locks_.Acquire(name, lock);
}

HRESULT SqliteWorkspace::FreeSchemaLock(TextView name) { return locks_.Free(name); }

HRESULT SqliteWorkspace::AcquireSchemaLockFor(TextView name, qeltSchemaLock lock,
                                              const void* holder) {
  return locks_.Acquire(name, lock, holder);
}

HRESULT SqliteWorkspace::FreeSchemaLockOf(TextView name, const void* holder) {
  return locks_.Free(name, holder);
}

HRESULT SqliteWorkspace::ForgetSchemaLocks(TextView name) {
  const bool mayComeBack = database_.InTransaction();
  if (locks_.Forget(name, mayComeBack) == 0) return S_FALSE;
  // The workspace keeps the put-back, which must hold no reference to it.
  if (mayComeBack) {
    PutBackOnRollback(static_cast<IWorkspace*>(this),
                      [this, name = String(name)] { locks_.Reclaim(name); });
  }
  return S_OK;
}

HRESULT SqliteWorkspace::ChangeSchemaLockOf(TextView name, qeltSchemaLock lock,
                                            const void* holder) {
  return locks_.Change(name, lock, holder);
}

HRESULT SqliteWorkspace::RenameSchemaLock(TextView oldName, TextView newName) {
  return locks_.Rename(oldName, newName);
}

HRESULT SqliteWorkspace::GetCurrentSchemaLocks(TextView name, IEnumSchemaLockInfo** locks) {
  return locks_.List(name, locks);
}

HRESULT SqliteWorkspace::OpenSchemaLockSession() { return locks_.OpenSession(); }
HRESULT SqliteWorkspace::CloseSchemaLockSession() { return locks_.CloseSession(); }

HRESULT SqliteWorkspace::IsInSchemaLockSession(VARIANT_BOOL* inSession) {
  return Answer(inSession, locks_.InSession());
}

}  // namespace morvath::sqlite
