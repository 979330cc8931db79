#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "morvath/model/rows/row.h"
#include "morvath/model/values/collections.h"

namespace morvath {

class FdbClass;
struct ClassSpatialCache;

/// `RefuseValueForFieldNotIn` with the class's fields as they are now: a set, and the pending rows,
/// are written field by field as their names match.
HRESULT RefuseValueForGoneField(FdbClass& table, IRow* row);

/// Has each of `rows` say what storage holds of it, read anew: its values, with no change marked,
/// and rules to run afresh on them. A row that storage does not hold, or can't read, keeps its
/// values. A row fetched before the class's fields changed takes each value in the field of its
/// name, and keeps the values of fields that storage no longer has. With `keepUnwritten`, a row
/// keeps the values that it changed and has not written, with their marks and its rule markers,
/// and one whose store waits is left as it is: for a rollback that may have taken back what no one
/// noted, such as a trigger's writes.
void SayWhatStorageHolds(FdbClass& table, const std::vector<IRowPtr>& rows,
                         bool keepUnwritten = false);
/// The same with `keepUnwritten`, after a write beside the class's that stands, as a statement of
/// the caller's: a row whose store waits keeps its wait and the values that it is to write, and
/// takes the others from storage, as the class writes only those. `held` receives the ids of the
/// rows that storage holds; a failure to read storage is returned, the rows read until then told.
HRESULT SayWhatStorageHoldsBeside(FdbClass& table, const std::vector<IRowPtr>& rows,
                                  std::unordered_set<int64_t>& held);

/// Rows created, changed or deleted in an edit session or in update mode that storage has not
/// seen yet. Each list holds a reference to each of its rows.
class PendingChanges {
 public:
  enum List : uint8_t { kNew, kChanged, kDeleted };
  /// A list that reaches this many rows is written at once.
  static constexpr size_t kBatchRows = 10'000;
  /// The room for rows that a list keeps once written, as a batch or two of them take.
  static constexpr size_t kKeptRoom = 4 * kBatchRows;
  /// How many times a flush writes what was queued as it wrote, and the writing of what waits in
  /// every class goes through the classes, at most. Listeners of the cursors are told of every row
  /// written, and one that stores another row each time would keep the writing going for ever.
  static constexpr int kRoundsOfWritingAtMost = 100;
  /// The failure of a writing that still leaves rows waiting after that many rounds.
  static HRESULT RefuseWritingWithoutEnd(const GUID& iid);

  /// Where the lists stood at a moment, so that what was queued after it can be told apart.
  struct Mark {
    std::array<uint64_t, 3> generation;
    std::array<size_t, 3> end;
  };

  explicit PendingChanges(FdbClass& owner) : owner_(owner) {}
  PendingChanges(const PendingChanges&) = delete;
  PendingChanges& operator=(const PendingChanges&) = delete;
  ~PendingChanges() { DiscardChanges(); }

  /// Queues a row without flushing. A feature goes into a full spatial cache at once.
  HRESULT AddToNewListInternal(IRow* row) { return AddInternal(kNew, row); }
  HRESULT AddToChangedListInternal(IRow* row) { return AddInternal(kChanged, row); }
  HRESULT AddToDeletedListInternal(IRow* row) { return AddInternal(kDeleted, row); }
  /// The same, and then a flush when the list has reached kBatchRows.
  HRESULT AddToNewList(IRow* row) { return Add(kNew, row); }
  HRESULT AddToChangedList(IRow* row) { return Add(kChanged, row); }
  HRESULT AddToDeletedList(IRow* row) { return Add(kDeleted, row); }
  /// Queues every row of the set, and then flushes once when the list is long enough.
  HRESULT AddToChangedList(ISet* rows) { return Add(kChanged, rows); }
  HRESULT AddToDeletedList(ISet* rows) { return Add(kDeleted, rows); }
  HRESULT AutoFlushNewList() { return AutoFlush(kNew); }
  HRESULT AutoFlushChangedList() { return AutoFlush(kChanged); }
  HRESULT AutoFlushDeletedList() { return AutoFlush(kDeleted); }

  /// While held, a list that reaches kBatchRows is not written until the last hold ends, so that
  /// the rows a write queued can still be taken back when its after event refuses them.
  void HoldBatches() { ++holds_; }
  /// Ends a hold. The last one writes the lists that have reached kBatchRows meanwhile, unless
  /// `flush` is false, and answers as that flush does.
  HRESULT ReleaseBatches(bool flush);

  /// Takes the first deleted row of the id back, to be stored, and back into a full spatial
  /// cache. S_FALSE when none is pending.
  HRESULT RemoveFromDeletedList(int64_t oid);
  /// Whether a deletion of the id waits to be written.
  bool DeletionWaits(int64_t oid) const {
    const Queue& deleted = lists_[kDeleted];
    return deleted.live != 0 && deleted.places.contains(oid);
  }
  /// Takes a new row off its list unwritten, and out of the pool and a full spatial cache where its
  /// queuing put it. S_FALSE when the list does not hold it, as after a flush wrote it.
  HRESULT WithdrawNew(IRow* row);

  /// Writes the changed rows, then the new, then the deleted, and then whatever a listener or a
  /// batch writer queued meanwhile, for kRoundsOfWritingAtMost rounds at most. Each list is taken
  /// off before it is written, so a flush inside a flush writes only what was queued since. On
  /// failure the rows not yet written stay pending, so the call can be repeated. S_FALSE unless the
  /// class is being edited or updated.
  HRESULT FlushChanges() { return Flush(true); }
  /// As `FlushChanges`, within a writing of several classes that has told the class's sinks once
  /// already: as in a flush inside a flush, they are not told again, so that listeners that store
  /// into each other's class as they are told can't keep the writing from ending.
  HRESULT FlushChangesToldBefore() { return Flush(false); }
  /// Drops every pending row unwritten. A changed row forgets what changed in it.
  HRESULT DiscardChanges() { return Discard(false); }
  /// Drops every pending row unwritten once storage has taken back the transaction, the savepoint
  /// or the session within which they were stored: a changed row says again what it said when it
  /// was last written or fetched, as storage holds it.
  HRESULT TakeBackChanges() { return Discard(true); }

  Mark Now() const;
  /// Takes off the lists the rows queued between two marks, where no flush came between. A full
  /// spatial cache that took in a feature of them is emptied.
  void TakeBack(const Mark& from, const Mark& to);
  /// Whether the row may have been queued to be inserted or stored since the mark.
  bool MayHaveQueuedSince(const Mark& since, IRow* row) const;

  /// The list's entries, in their order; an entry taken off early is null.
  const std::vector<IRowPtr>& Queued(List list) const { return lists_[list].rows; }
  /// How many of the list's entries were queued before the span of `epoch` (see `RefusableWrite`)
  /// began: all of them, unless one was queued within it, or within a span inside it, since the
  /// list was last written.
  size_t QueuedBefore(List list, uint64_t epoch) const;
  /// Takes off the lists the rows queued within the span of `epoch`, or within one inside it, where
  /// no flush came since it began, and answers them list by list. A full spatial cache that took in
  /// a feature of them is emptied.
  std::array<std::vector<IRowPtr>, 3> TakeOffQueuedWithin(uint64_t epoch);
  /// Which of the lists hold `row` now, list by list. Asked of the rows that a take-back takes
  /// off, it costs those queued since it was last asked, not every row that waits.
  std::array<bool, 3> ListsHolding(IRow* row);
  /// Puts the lists back as a refused write found them: each holds `rows` alone from now on, in
  /// their order. The rows queued since that `rows` does not hold are dropped, and out of the pool
  /// where their queuing put them; one of `rows` whose id the pool no longer holds is pooled again.
  /// The other objects that a dropped deletion told say that they are not deleted, unless another
  /// deletion of their id waits again.
  void PutBackLists(std::array<std::vector<IRowPtr>, 3> rows);
  /// Pools again each row that waits, in a pool emptied since, and forgets the objects that the
  /// pool held before the rows were queued, which may no longer say what storage holds: a row
  /// dropped later leaves its id to the next fetch.
  void PoolWaitingRowsAfresh();
  /// The rows that queuing put into the pool since the last write, each with the row of its id that
  /// the pool held before, if any. A write forgets them: it can't be taken back.
  const std::unordered_map<IRow*, IRowPtr>& PooledByQueue() const { return pooledByQueue_; }
  /// The other objects of an id that a queued deletion told that they are deleted, with the
  /// queued row, while the deletion waits.
  struct OtherObjectDeleted {
    IRowPtr deletion;
    IRowPtr other;
    int64_t oid;
  };
  const std::vector<OtherObjectDeleted>& OthersDeleted() const { return othersDeleted_; }
  /// After `PutBackLists`, for a write taken back after deletions that had told other objects of
  /// their ids (`told`, as `OthersDeleted` gave them before the deletions were written) were
  /// written: the told objects of a deletion that waits again stay told, and follow it; the others
  /// say that they are not deleted, unless another deletion of their id waits, and go into
  /// `undeleted`.
  void PutBackOthersDeleted(const std::vector<OtherObjectDeleted>& told,
                            std::vector<IRowPtr>& undeleted);
  /// Pools a row when the pool holds no object of its id.
  void PoolAgain(IRow* row);
  /// After `PutBackLists`, for a write taken back after the rows were written: of the rows that
  /// queuing had pooled (`pooled`, as `PooledByQueue` gave them then), one that waits again stays
  /// pooled as before the write, and for any other the pool hands out again what it held before.
  void PutBackPooling(const std::vector<std::pair<IRowPtr, IRowPtr>>& pooled);

  /// How many row objects the lists hold, each counted once however often it is queued: each holds
  /// its class.
  size_t QueuedObjects();
  /// Whether the row objects that the lists hold, with those that the pool gave up for them, those
  /// that queued deletions told, and the features of the class's full spatial cache, may be all
  /// that holds the `references` to the class.
  bool HoldsOnly(size_t references);
  /// How many references to the class those row objects hold beside the cache's features, each
  /// counted once; now and then more than they hold, never fewer.
  size_t HoldersBesideTheCache();
  /// At least as many as `HoldersBesideTheCache`, told without looking into the objects.
  size_t HoldersAtMost();

  size_t Count(List list) const { return lists_[list].live; }
  bool IsEmpty() const { return Count(kNew) + Count(kChanged) + Count(kDeleted) == 0; }
  bool IsBeingFlushed() const { return flushing_; }
  /// Whether the last flush gave up past its last round, leaving waiting what was stored as it
  /// wrote.
  bool GaveUpWriting() const { return gaveUp_; }
  /// Whether a flush has written rows since the flag was last cleared.
  bool HasFlushed() const { return flushed_; }
  void ClearFlushed() { flushed_ = false; }

 private:
  /// One list. An entry taken off early is left null, so that the others keep their places.
  struct Queue {
    std::vector<IRowPtr> rows;
    size_t live = 0;
    /// Changes whenever entries move.
    uint64_t generation = 0;
    /// Places by id; kept for the deleted list only, which is searched by id.
    std::unordered_multimap<int64_t, size_t> places;
    /// The span of refusable writes open when the last row was queued here (0 for none), and
    /// where the rows queued within each open span begin, the outermost first. Spans nest and are
    /// numbered as they open, so that the numbers rise.
    uint64_t epoch = 0;
    struct SpanStart {
      uint64_t epoch = 0;
      size_t place = 0;
    };
    std::vector<SpanStart> spans;
  };

  static void NoteSpan(Queue& queue, uint64_t epoch);

  /// While the class pools its rows, a queued row is the one that later fetches of its id must
  /// find: one that a recycling cursor handed out, or a new row of update mode, was not pooled, and
  /// another object of its id in the pool holds what storage is about to lose. A new or changed
  /// row that `RefuseValueForGoneField` refuses is refused before anything changes; one made for
  /// the class's fields as they were is queued but not pooled. The pool holds rows of the class's
  /// fields as they are, and so the pooled object itself, the row of the common road, is not
  /// looked into.
  HRESULT PoolQueuedRow(List list, IRow* row);
  /// Puts back the pool as it was before rows that are taken back were queued. The id of a row
  /// for which the pool held no other object goes into `unpooled`, when given.
  void UnpoolQueuedRow(IRow* row, std::unordered_set<int64_t>* unpooled = nullptr);
  /// The deletion of `row` is queued while the pool hands out `other`, another object of its id,
  /// or, when `other` is null, while the pool holds the row in place of another: the caller may
  /// hold that object, which says that it is deleted too, and is told again what storage holds
  /// when the deletion is taken back, or noted with it once written.
  void TellOtherObjectDeleted(IRow* row, int64_t oid, IRow* other);
  /// The queued deletions of `rows` were dropped unwritten: the other objects that they told say
  /// that they are not deleted, unless another deletion of their id still waits.
  void TakeBackOtherObjectsDeleted(const std::unordered_set<IRow*>& rows);
  /// Those told by the deletions that a batch has just written, which leave the queue.
  std::vector<IRowPtr> TakeOtherObjectsDeletedBy(const std::vector<IRowPtr>& batch);
  /// Pools again, of each of the ids that the pool holds no object of, the row that waits and was
  /// queued last: another object of the id may still wait once the one pooled is dropped.
  void PoolWaitingRowsOf(const std::unordered_set<int64_t>& ids);

  HRESULT AddInternal(List list, IRow* row, bool cacheIsFull);
  HRESULT AddInternal(List list, IRow* row);
  HRESULT Add(List list, IRow* row);
  HRESULT Add(List list, ISet* rows);
  HRESULT AutoFlush(List list);
  /// Fails, with nothing queued, when a refusable write can't hold the row.
  HRESULT Append(List list, IRow* row);

  void NotifyBeforeAccess();
  /// The flush, which tells the sinks first when it is the outermost and `tell` says so.
  HRESULT Flush(bool tell);
  HRESULT ProcessReentrantChanges();
  /// Removes the rows whose writes are made needless by others of the same id.
  void ReduceChanges();
  using Ids = std::unordered_set<int64_t>;

  /// Keeps the first row of each id and, when `ids` is given, fills it with the ids.
  void EliminateDups(List list, Ids* ids);
  /// Whether the ids of `rows` rise from each to the next; `ids` receives them when they do.
  static bool HoldsAscendingIds(const std::vector<IRowPtr>& rows, Ids* ids);
  void DropIds(List list, const Ids& ids);
  /// Takes the list's rows off it, in their order, leaving it empty.
  std::vector<IRowPtr> Detach(List list);
  HRESULT Discard(bool takenBack);
  /// Puts rows that were not written back in front of those queued since.
  void PutBack(List list, std::vector<IRowPtr> rows);
  HRESULT WriteBatches();
  /// Within an edit session, tells the pool of the rows whose deletion a batch wrote.
  void NoteDeletionsWritten(const std::vector<IRowPtr>& rows);
  void Rebuild(List list, std::vector<IRowPtr> rows);

  FdbClass& owner_;
  std::array<Queue, 3> lists_;
  /// Counts a row among the queued objects, unless it is one already, and whether the spatial cache
  /// keeps it.
  void Count(IRow* row, const ClassSpatialCache& cache);
  /// Follows what mirroring a queued row did to the cache, which had `departures` before and kept
  /// `former` under the row's id. That feature leaving the cache alone, as the row deleted or
  /// replacing it does, keeps the count of those that it keeps.
  void FollowMirror(IRow* row, IRow* former, uint64_t departures);

  /// The rows that queuing put into the pool since the last write, each with the row of its id that
  /// the pool held before, if any.
  std::unordered_map<IRow*, IRowPtr> pooledByQueue_;
  /// How many of those the pool held another row for.
  size_t pooledBefore_ = 0;
  /// How many entries of the lists hold each row object, up to the mark. Made when a take-back
  /// first has to know which of the rows it takes off still wait, and followed from then on as rows
  /// are queued and taken back, so that a take-back costs what it takes back and what was queued
  /// since the last, not every row that waits. A row taken off early by another road, or a list
  /// whose entries move, leaves it to be made afresh.
  struct Entries {
    Mark upTo{};
    /// Of each row object, list by list; an object that no list holds is left out.
    std::unordered_map<IRow*, std::array<uint32_t, 3>> of;
    /// Where each id was queued, as the row's id read when it was counted: an entry taken off
    /// since is null in its list.
    struct Place {
      List list;
      size_t place;
    };
    std::unordered_multimap<int64_t, Place> places;
    bool stale = true;
  } entries_;
  /// Brings `entries_` up to the lists as they stand: by the rows queued since, or, when `make`, by
  /// a count afresh where those can't tell. Whether it stands there now.
  bool FollowEntries(bool make);
  /// Takes an entry of the row, which the list no longer holds, off `entries_`.
  void ForgetEntry(IRow* row, List list);
  /// Whether a taken-back entry among those of `from` to `to` holds a row that queuing pooled.
  bool TakesPooled(const Mark& from, const Mark& to) const;
  std::vector<OtherObjectDeleted> othersDeleted_;
  /// The objects that `QueuedObjects` counted, up to the mark, each with whether the spatial cache
  /// kept it when counted; only rows queued since are added, until a row is taken off early and
  /// they are counted afresh. Once a feature left the cache since, other than as `FollowMirror`
  /// followed, they are asked again.
  struct Counted {
    Mark upTo{};
    std::unordered_map<IRow*, bool> rows;
    /// Of `rows`, those not kept by the cache: never fewer than there are, while the cache's
    /// departures are those noted.
    size_t notKept = 0;
    uint64_t departures = 0;
    bool stale = false;
  } counted_;
  size_t holds_ = 0;
  bool flushing_ = false;
  bool flushed_ = false;
  bool gaveUp_ = false;
};

}  // namespace morvath
