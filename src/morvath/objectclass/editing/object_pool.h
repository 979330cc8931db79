#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "morvath/model/editing/object_pool.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/objectclass/editing/ids_by_step.h"
#include "morvath/platform/framework/containers/block_bitset.h"

namespace morvath {

class FdbClass;

/// The row objects that a class has handed out while it pools them, so that each id has one row.
///
/// The first cache is the class's own; the others are the object sets of cursors, which are merged
/// into it. It holds no row: a dying row leaves it.
class ObjectPool {
 public:
  explicit ObjectPool(FdbClass& owner) : owner_(owner) {}

  /// Makes the own cache, the change set and the set of the ids to insert.
  HRESULT InitObjectPool();
  void ReleaseObjectPool();
  HRESULT ResetObjectPool();
  /// The same, within an edit session, for a step that lets go of every row the class holds (an
  /// abort, or an undo or a redo that can't be followed row by row): the rows still alive stay
  /// known, as the pool keeps its rows, without a reference, until they die or the session ends
  /// (`ForgetRowsHeldBefore`), so that a later step that takes their ids away, or brings them back,
  /// tells them so.
  HRESULT ResetObjectPoolKeepingRowsKnown();
  /// The same, outside an edit session, for a rollback to a savepoint within a transaction of the
  /// workspace: the rows still alive stay known to the transaction, as the pool keeps its rows,
  /// until it ends, so that a later rollback that takes back what was written of them before the
  /// savepoint has them read again, or told that storage no longer has them
  /// (`TakeRowsHeldBeforeRollback`). Otherwise as `ResetObjectPool`.
  HRESULT ResetObjectPoolWithinTransaction();
  /// One or the other, as the class is edited or not: for every road that lets go of all the rows
  /// that the class holds.
  HRESULT LetGoOfRows();
  /// `ResetObjectPool` for a class that begins to pool its rows outside an edit session. It may
  /// then hand out rows as written by writes that it did not note: made while it pooled none, or
  /// by an object of its table let go of since. Within a transaction of the workspace, a rollback
  /// that takes back what was written before has every row that the class then holds read again,
  /// but for the changes that it has not written (`AnyRowsRolledBack`).
  HRESULT BeginPooling();
  /// Drops the entries of merged sets. S_FALSE while the class does not pool.
  HRESULT GarbageCollectObjectPool();

  /// A further cache, for the rows of one cursor; null while the class does not pool.
  HRESULT CreateObjectSet(IObjectCache** set);
  /// S_FALSE for the own cache or an empty pool, E_FAIL for a set that is not in the pool.
  HRESULT MergeObjectSet(IObjectCache* set);
  HRESULT Add(IRow* row);
  /// S_FALSE when no cache had the row.
  HRESULT Remove(IRow* row);
  /// The same, but a row whose deletion was noted stays noted.
  HRESULT Unpool(IRow* row);
  /// S_FALSE and null when no cache other than `skip` has the row.
  HRESULT Find(int64_t oid, IObjectCache* skip, IRow** row) const;

  /// A row whose deletion was written within the edit session, `inOperation` or outside any: an
  /// abort of the operation, an undo or a redo of it, or a discard of the session may take the
  /// deletion back, or bring it again. Kept as the pool keeps its rows, without a reference: a row
  /// that dies is let go. Another live object of the id that was noted before stays noted, as the
  /// caller may hold both.
  void NoteDeletionWritten(IRow* row, bool inOperation);
  /// A noted row, with the id it was noted under.
  struct DeletedRow {
    int64_t oid;
    IRowPtr row;
  };
  /// Those noted within the open operation that are still alive. The operation forgets them; the
  /// session keeps them.
  std::vector<DeletedRow> TakeDeletionsWrittenInOperation();
  void ForgetDeletionsWrittenInOperation() { operationDeletedIds_.clear(); }
  /// The noted rows of the id that are alive.
  std::vector<IRowPtr> DeletionsWrittenOf(int64_t oid) const;
  /// Every noted row that is still alive.
  std::vector<DeletedRow> DeletionsWritten();
  bool HasDeletionsWritten() const { return !deletionsWritten_.empty(); }
  /// Lets go of them all, as the session ends.
  void ForgetDeletionsWritten();
  /// Every row that the pool holds, by the id it is held under; or those of ids from `from` on.
  std::vector<DeletedRow> Pooled() const { return PooledFrom(std::numeric_limits<int64_t>::min()); }
  std::vector<DeletedRow> PooledFrom(int64_t from) const;
  /// The rows that the pool let go of while keeping them known, alive, by the id each is held
  /// under; those of one id.
  std::vector<DeletedRow> HeldBefore() const;
  std::vector<IRowPtr> HeldBeforeOf(int64_t oid) const;
  bool HasRowsHeldBefore() const { return !heldBefore_.empty(); }
  /// Lets go of them, as the session ends.
  void ForgetRowsHeldBefore() { std::vector<IObjectCachePtr>().swap(heldBefore_); }

  /// Notes, without holding the rows, the ids of rows that a write has just made or changed in
  /// storage within a transaction of the workspace, the ids of a class that an edit session does
  /// not edit: a rollback that takes the write back has the rows of those ids that are still alive
  /// read again (`TakeRowsToReadAgain`). The ids written under one reach of the workspace's
  /// put-backs share one put-back, and one whose rollbacks all run an earlier one is dropped for
  /// it; what they note is kept until the transaction ends.
  void NoteWrittenInTransaction(std::span<const int64_t> ids);
  /// The same for rows whose deletion a write has just written, which have left the pool: they are
  /// kept as the pool keeps its rows, without a reference, and a rollback that takes the deletion
  /// back has those still alive told what storage holds (`TakeDeletionsToTellAgain`), whether the
  /// class still pools then or not.
  void NoteDeletionsWrittenInTransaction(const std::vector<IRowPtr>& rows);
  /// The same for a row whose deletion an update cursor has just written, which has left the pool:
  /// a rollback that takes the deletion back tells the row at once, as it runs, and then has it
  /// told what storage holds, as above.
  void NoteCursorDeletionWrittenInTransaction(IRow* row);
  /// The same outside a transaction, for a deletion that waits in the batch of that number to be
  /// committed: should a failure lose the batch, `TakeBackWritesOfLostBatch` tells the row that
  /// it is not deleted. What was noted for an earlier batch, committed since, is forgotten.
  /// Answers whether nothing was noted for the batch before: the caller then has its commit call
  /// `ForgetBatchNotes`.
  bool NoteCursorDeletionWrittenInBatch(IRow* row, int64_t batch);
  /// The same for the id of a row that an update cursor has written into the batch of that number:
  /// should a failure lose the batch, the row that the pool then holds of the id is read again.
  /// Inline, since an update cursor in update mode notes every row that it writes.
  bool NoteCursorWriteInBatch(int64_t id, int64_t batch) {
    const bool first = batch != batchNoted_;
    if (first) [[unlikely]]
      NoteInBatch(batch);
    writtenInBatch_.push_back(id);
    return first;
  }
  /// For the batch of that number, which a failure has lost: tells the rows whose deletion was
  /// noted for it, and that storage holds again, that they are not deleted, and pools them again
  /// while the class pools; one that storage does not hold was gone before the batch. Answers
  /// the rows that the pool holds of the ids written in it, which storage holds as they were
  /// before, in the order of their ids, and forgets both.
  std::vector<IRowPtr> TakeBackWritesOfLostBatch(int64_t batch);
  /// Forgets what was noted for the batch, which is committed, and gives back the room that many
  /// ids took: those of a million rows written would hold 8 MB until the next batch.
  void ForgetBatchNotes();
  /// The same for the rows that the pool lets go of as a write empties the class, of which storage
  /// holds none now: a rollback that takes the emptying back, and brings their ids back, pools
  /// again those still alive, each unless the pool has since handed out another object of its id.
  void NoteLetGoInTransaction();
  /// The same for some of the rows that the pool holds, which it is about to let go of.
  void NoteLetGoInTransaction(const std::vector<DeletedRow>& pooled);
  /// Whether a write made now would be noted so.
  bool NotesWrittenInTransaction() const;
  /// In update mode, notes that a write deleted the row of `oid` from storage, or every row of the
  /// class: an object of such a row that the pool does not hand out, as a recycling search hands
  /// out, may have outlived it without being told, and a store of it asks storage first
  /// (`MayHaveDeleted`). Forgotten as update mode starts or stops.
  void NoteRowDeletedWhileUpdating(int64_t oid);
  void NoteEveryRowDeletedWhileUpdating();
  bool MayHaveDeleted(int64_t oid) const {
    return everyRowDeleted_ ||
           (!deletedWhileUpdating_.IsEmpty() && deletedWhileUpdating_.IsSet(oid));
  }
  void ForgetRowsDeletedWhileUpdating() {
    deletedWhileUpdating_.ClearAll();
    everyRowDeleted_ = false;
  }
  /// Notes that rows of the class from `id` on went into storage within a transaction of the
  /// workspace, in an edit session too, by a road that storage does not note itself, as an undo:
  /// a rollback that takes them back has the rows that the pool holds from the lowest such id on
  /// asked whether storage still has them (`TakeLowestIdRolledBack`). Noted as the ids written
  /// are, under the same put-backs.
  void NoteInsertedInTransaction(int64_t id);
  /// For a rollback that took back inserts of the class from `id` on, which storage noted itself.
  void InsertsRolledBackFrom(int64_t id) {
    lowestRolledBack_ = std::min(lowestRolledBack_, id);
    lowestRolledBackSinceMark_ = std::min(lowestRolledBackSinceMark_, id);
  }
  /// Starts over what `LowestIdRolledBackSinceMark` answers: the lowest id that rollbacks took an
  /// insert of back since, whoever has taken the one above meanwhile; none when they took none.
  /// For a refused write, which asks it of what its own rollback took back.
  void MarkInsertsRolledBack() { lowestRolledBackSinceMark_ = kNoneRolledBack; }
  std::optional<int64_t> LowestIdRolledBackSinceMark() const {
    if (lowestRolledBackSinceMark_ == kNoneRolledBack) return std::nullopt;
    return lowestRolledBackSinceMark_;
  }
  /// For a rollback that may have taken back writes of any rows of the class that no one noted, as
  /// a trigger's or a statement's of the caller's: every row that the pool holds is asked about,
  /// and one that storage holds is read again, but for the changes that it has not written.
  void AnyRowsRolledBack() {
    InsertsRolledBackFrom(std::numeric_limits<int64_t>::min());
    anyRowsRolledBack_ = true;
  }
  /// Whether a rollback since the last call was such a one; the call forgets it.
  bool TakeAnyRowsRolledBack() { return std::exchange(anyRowsRolledBack_, false); }
  /// The lowest id that rollbacks took an insert of back since the last call, which forgets it;
  /// none when they took none. What a rollback that no owner tells the class of noted waits for
  /// the class's next.
  std::optional<int64_t> TakeLowestIdRolledBack() {
    if (lowestRolledBack_ == kNoneRolledBack) return std::nullopt;
    return std::exchange(lowestRolledBack_, kNoneRolledBack);
  }
  /// Notes the ids of rows that a flush has just made or changed in storage within the edit
  /// session, for an abort of the open operation that the session can't tell them to, under `step`,
  /// how many steps the workspace had begun as they were written. They outlast an emptied pool,
  /// and go as the operation ends, or as a step that took their writes back is taken back.
  void NoteWrittenInOperation(std::span<const int64_t> ids, uint64_t step) {
    operationWritten_.Note(ids, step);
  }
  std::vector<int64_t> TakeWrittenInOperation() { return operationWritten_.TakeAll(); }
  void ForgetWrittenInOperation() { operationWritten_.Forget(); }
  /// Notes the ids of rows that an update cursor has just written within a step of the workspace's
  /// transaction, an edit session's or the caller's, under `step`, as above: the rows of those ids
  /// that the pool holds say again what storage holds once a step that took their writes back is
  /// taken back. `outermost` is the first step open: what was noted before it began no open step
  /// can take back.
  void NoteWrittenInStep(std::span<const int64_t> ids, uint64_t step, uint64_t outermost) {
    writtenInSteps_.ForgetBefore(outermost);
    writtenInSteps_.Note(ids, step);
  }
  /// The same for the id of a row whose deletion an update cursor has just written within a step,
  /// which has left the pool: a take-back of the step that took the deletion back has the row say
  /// what storage holds, and hands it out again.
  void NoteDeletedInStep(int64_t oid, uint64_t step, uint64_t outermost) {
    deletedInSteps_.ForgetBefore(outermost);
    deletedInSteps_.Note(std::span(&oid, 1), step);
  }
  /// What an update cursor wrote and deleted within a step taken back.
  struct WrittenInStep {
    std::vector<int64_t> written;
    std::vector<int64_t> deleted;
  };
  /// After the step numbered `step` was taken back: forgets what was noted since it began, within
  /// the operation and within the step, and answers the ids that an update cursor wrote or deleted
  /// in it.
  WrittenInStep TakeBackStep(uint64_t step) {
    operationWritten_.TakeFrom(step);
    return {writtenInSteps_.TakeFrom(step), deletedInSteps_.TakeFrom(step)};
  }
  void ForgetWrittenInSteps() {
    writtenInSteps_.Forget();
    deletedInSteps_.Forget();
  }
  /// Of the rows whose deletion a rollback has taken back, to be told again, takes out those of
  /// `ids`, which are sorted.
  std::vector<DeletedRow> TakeDeletionsToTellAgainOf(std::span<const int64_t> ids);
  /// Has the rows of these ids read again at the next `TakeRowsToReadAgain`: storage took back
  /// what was written of them.
  void ReadAgainAfterRollback(std::span<const int64_t> ids);
  /// The rows of the ids that rollbacks took back since the last call, as the pool holds them, in
  /// the order of their ids, and forgets the ids.
  std::vector<IRowPtr> TakeRowsToReadAgain();
  /// The rows whose deletion, noted within a transaction, rollbacks took back since the last call.
  std::vector<DeletedRow> TakeDeletionsToTellAgain() { return std::exchange(tellAgain_, {}); }
  bool HasDeletionsToTellAgain() const { return !tellAgain_.empty(); }
  /// The rows that the pool let go of within the transaction before a rollback that has since
  /// run, alive, by the id each was held under, ascending; `TakeRowsToReadAgain` reads those of its
  /// ids again too. The pool forgets them.
  std::vector<DeletedRow> TakeRowsHeldBeforeRollback() {
    return std::exchange(heldBeforeRollback_, {});
  }
  /// Forgets those ids and rows, for a rollback whose owner puts back the rows itself.
  void ForgetRowsToReadAgain() {
    readAgain_.clear();
    tellAgain_.clear();
    heldBeforeRollback_.clear();
  }
  /// The ids of the rows that the pool holds, ascending; those from `from` on.
  std::vector<int64_t> HeldIds(int64_t from = std::numeric_limits<int64_t>::min()) const;
  /// At least the number of rows that the pool holds: a row that two caches hold counts twice.
  int64_t HeldCountAtMost() const;
  /// The owner of the put-backs that the pool keeps of the workspace, which goes with the class.
  IUnknown* PutBackOwner() const;

  /// Rows that were told to their related objects in this session, by id. Holds them.
  IIndexedObjectSet* ChangeSet() const { return changeSet_; }
  /// The ids of those rows that are to be inserted rather than updated.
  IFIDSet* NewRowIds() const { return newRowIds_; }

 private:
  FdbClass& owner_;
  std::vector<IObjectCachePtr> caches_;
  IIndexedObjectSetPtr changeSet_;
  IFIDSetPtr newRowIds_;
  /// Made at the first deletion written, with the ids of the rows noted in it within the open
  /// operation. A cache holds one row of an id: a further one made at the same time goes into the
  /// next, made for it.
  std::vector<IObjectCachePtr> deletionsWritten_;
  std::vector<int64_t> operationDeletedIds_;
  /// The rows that `ResetObjectPoolKeepingRowsKnown` let go of, in as few caches as hold one
  /// object of an id each, beside the sets of cursors that were open then; a cache goes once it
  /// has lost its last row.
  std::vector<IObjectCachePtr> heldBefore_;
  /// What writes within a transaction of the workspace wrote, in the order noted, which the
  /// put-backs kept for it own: gone once they have all run or been dropped, as the transaction
  /// ends. Each put-back has the rows noted since it was kept read again, and so stands for every
  /// later one: one kept within a step since released goes as the next is kept.
  struct WrittenInTransaction {
    std::vector<int64_t> ids;
    /// The ids of the rows whose deletion was written, which `deleted` holds while they live;
    /// made at the first. For each, whether an update cursor wrote it.
    std::vector<int64_t> deletedIds;
    std::vector<bool> deletedByCursor;
    IObjectCachePtr deleted;
    /// The rows that `ResetObjectPoolWithinTransaction` let go of, kept as `heldBefore_` keeps
    /// its own.
    std::vector<IObjectCachePtr> heldBefore;
    /// The lowest id inserted by a road that storage does not note itself, one for each put-back
    /// kept while such inserts were noted, the earliest first.
    std::vector<int64_t> lowestInserted;
    /// The ids of the rows let go of as the class was emptied, which `letGo` holds while they live.
    std::vector<int64_t> letGoIds;
    IObjectCachePtr letGo;
    /// How many times the class began to pool its rows.
    size_t poolingBegun = 0;
  };
  /// What is noted now, with a put-back kept for the current reach; null when none can be kept.
  std::shared_ptr<WrittenInTransaction> NotedUnderReach();
  /// Notes one row in `noted` whose deletion was written; false when the cache can't be made.
  static bool NoteDeletionIn(WrittenInTransaction& noted, IRow* row, bool byCursor);
  /// How many entries of each kind were noted when a put-back was kept, which it takes back from.
  struct NotedCounts {
    size_t ids = 0;
    size_t deletedIds = 0;
    size_t inserted = 0;
    size_t letGoIds = 0;
    size_t poolingBegun = 0;
  };
  /// Runs as the put-back kept when `from` entries were noted does.
  void TakeBack(WrittenInTransaction& written, const NotedCounts& from);
  /// Pools again the rows let go of that `written` noted from `from` on.
  void PoolAgainLetGo(WrittenInTransaction& written, size_t from);
  uint64_t writtenReach_ = 0;
  std::weak_ptr<WrittenInTransaction> written_;
  /// How many entries of `lowestInserted` there were as the latest put-back was kept: an insert
  /// noted since joins the last one past them.
  size_t insertedKept_ = 0;
  static constexpr int64_t kNoneRolledBack = std::numeric_limits<int64_t>::max();
  int64_t lowestRolledBack_ = kNoneRolledBack;
  int64_t lowestRolledBackSinceMark_ = kNoneRolledBack;
  bool anyRowsRolledBack_ = false;
  /// The ids whose rows rollbacks took back, to be read again, and the rows whose deletion they
  /// took back, to be told what storage holds.
  std::vector<int64_t> readAgain_;
  std::vector<DeletedRow> tellAgain_;
  /// The rows of `WrittenInTransaction::heldBefore` as a rollback found them, held until the class
  /// is told of it.
  std::vector<DeletedRow> heldBeforeRollback_;
  IdsByStep operationWritten_;
  IdsByStep writtenInSteps_;
  IdsByStep deletedInSteps_;
  BlockBitset deletedWhileUpdating_;
  bool everyRowDeleted_ = false;
  /// Forgets what was noted for another batch than `batch`, which is noted from now on; answers
  /// whether it did.
  bool NoteInBatch(int64_t batch);
  /// The rows noted by `NoteCursorDeletionWrittenInBatch`, while they live, the ids noted by
  /// `NoteCursorWriteInBatch`, and their batch.
  IObjectCachePtr deletedInBatch_;
  std::vector<int64_t> writtenInBatch_;
  int64_t batchNoted_ = 0;

  /// Empties the pool and the change set, which holds its rows: a row that dies then leaves what
  /// notes it still.
  void ReleaseCachesAndChangeSet();
};

}  // namespace morvath
