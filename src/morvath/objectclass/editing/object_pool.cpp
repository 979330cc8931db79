#include "morvath/objectclass/editing/object_pool.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_set>
#include <utility>

#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/rows/row_hold.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

/// Every row alive in the caches, by the id it is held under; those of ids from `from` on.
std::vector<ObjectPool::DeletedRow> RowsHeldIn(const std::vector<IObjectCachePtr>& caches,
                                               int64_t from = std::numeric_limits<int64_t>::min()) {
  std::vector<ObjectPool::DeletedRow> rows;
  for (const IObjectCachePtr& held : caches) {
    if (!held) continue;
    std::vector<int64_t> ids;
    held->GetCachedIds(&ids);
    for (const int64_t oid : ids) {
      if (oid < from) continue;
      IRowPtr row;
      if (held->FindRow(oid, &row) == S_OK && row) rows.push_back({oid, std::move(row)});
    }
  }
  return rows;
}

/// A row that leaves them; a cache that has lost its last row goes.
void LetGoOf(std::vector<IObjectCachePtr>& caches, IRow* row) {
  std::erase_if(caches, [&](const IObjectCachePtr& held) {
    return held->UncacheRow(row) == S_OK &&
           ValueOf(held, &IObjectCache::get_Count, int64_t{1}) == 0;
  });
}

/// Sets the caches of a pool that lets go of its rows aside, among `aside`, while they hold a row.
/// The rows of the own cache go into the first cache there that lacks their id, or holds that very
/// row, and those that none takes stay in it, which then joins them: however many times the pool
/// lets go, its own caches stay as few as the objects of one id that were held. The set of an open
/// cursor joins as it is, as the cursor may still put the rows that it fetches in it.
void SetAside(std::vector<IObjectCachePtr>& aside, std::vector<IObjectCachePtr>& caches) {
  const auto holdsRows = [](const IObjectCachePtr& cache) {
    return cache && ValueOf(cache, &IObjectCache::get_Count, int64_t{0}) > 0;
  };
  for (size_t entry = 0; entry < caches.size(); ++entry) {
    IObjectCachePtr& cache = caches[entry];
    if (entry == 0) {
      for (const IObjectCachePtr& held : aside) {
        if (!holdsRows(cache)) break;
        held->MergeCache(cache);
      }
    }
    if (holdsRows(cache)) aside.push_back(std::move(cache));
  }
}

/// Whether one of the caches holds a row.
bool HoldsRows(const std::vector<IObjectCachePtr>& caches) {
  return std::ranges::any_of(caches, [](const IObjectCachePtr& cache) {
    return cache && ValueOf(cache, &IObjectCache::get_Count, int64_t{0}) > 0;
  });
}

}  // namespace

HRESULT ObjectPool::InitObjectPool() {
  IObjectCachePtr own;
  RETURN_IF_FAILED(CreateObject(kObjectCacheClass, &own));
  caches_.push_back(std::move(own));
  RETURN_IF_FAILED(CreateObject(kObjectDictionaryClass, &changeSet_));
  newRowIds_ = MakeFIDSet();
  return newRowIds_ ? S_OK : REGDB_E_CLASSNOTREG;
}

void ObjectPool::ReleaseObjectPool() {
  ReleaseCachesAndChangeSet();
  ForgetDeletionsWritten();
}

// Rows that the change set holds die after the caches are gone, and find no cache of the pool to
// leave; a noted one leaves the deletions written, which are still in place.
void ObjectPool::ReleaseCachesAndChangeSet() {
  std::vector<IObjectCachePtr>().swap(caches_);
  changeSet_.Reset();
  newRowIds_.Reset();
}

// The deletions written within the session outlast the rows handed out: an abort, an undo, a redo
// or a discard still tells them, wherever the pool was emptied meanwhile.
HRESULT ObjectPool::ResetObjectPool() {
  ReleaseCachesAndChangeSet();
  return InitObjectPool();
}

// The rows go aside as they are held: those that die meanwhile, those that only the change set
// holds too, leave them as they leave the pool.
HRESULT ObjectPool::ResetObjectPoolKeepingRowsKnown() {
  SetAside(heldBefore_, caches_);
  return ResetObjectPool();
}

HRESULT ObjectPool::LetGoOfRows() {
  return owner_.EditState().beingEdited ? ResetObjectPoolKeepingRowsKnown()
                                        : ResetObjectPoolWithinTransaction();
}

// The caches go to what the transaction noted, which its put-backs own, and so go with it.
HRESULT ObjectPool::ResetObjectPoolWithinTransaction() {
  if (!owner_.EditState().beingEdited && HoldsRows(caches_)) {
    if (const std::shared_ptr<WrittenInTransaction> noted = NotedUnderReach()) {
      SetAside(noted->heldBefore, caches_);
    }
  }
  return ResetObjectPool();
}

// A class that pools nothing notes none of its writes, which would cost each of them: once it
// begins to pool, a rollback reads again every row that it holds instead. What it writes from then
// on it notes as it writes.
HRESULT ObjectPool::BeginPooling() {
  RETURN_IF_FAILED(ResetObjectPool());
  if (owner_.EditState().beingEdited) return S_OK;
  if (const std::shared_ptr<WrittenInTransaction> noted = NotedUnderReach()) ++noted->poolingBegun;
  return S_OK;
}

HRESULT ObjectPool::GarbageCollectObjectPool() {
  if (!owner_.ObjectPoolingEnabled()) return S_FALSE;
  std::erase(caches_, nullptr);
  return S_OK;
}

HRESULT ObjectPool::CreateObjectSet(IObjectCache** set) {
  RETURN_IF_FAILED(ClearOut(set));
  if (!owner_.ObjectPoolingEnabled()) return S_OK;
  IObjectCachePtr made;
  CreateObject(kObjectCacheClass, &made);
  caches_.push_back(made);
  return made ? Answer(set, made) : S_OK;
}

HRESULT ObjectPool::MergeObjectSet(IObjectCache* set) {
  if (!set) return S_OK;
  if (caches_.empty()) return S_FALSE;
  const auto entry = std::ranges::find_if(
      caches_, [&](const IObjectCachePtr& cache) { return IsSameObject(cache, set); });
  if (entry == caches_.end()) return E_FAIL;
  if (entry == caches_.begin()) return S_FALSE;
  if (caches_.front()) caches_.front()->MergeCache(*entry);
  entry->Reset();
  return S_OK;
}

HRESULT ObjectPool::Add(IRow* row) {
  if (caches_.empty() || !caches_.front()) return E_UNEXPECTED;
  return caches_.front()->CacheRow(row);
}

HRESULT ObjectPool::Remove(IRow* row) {
  // A row leaves the deletions written as it leaves the pool: as it dies, or as a cursor takes it
  // up for another row. The write of a deletion lets go of its row too, and notes it again once
  // written. A cache that has lost its last row goes, with the room that its largest deletion
  // took, and the ids noted within the operation with the last.
  if (!deletionsWritten_.empty()) [[unlikely]] {
    bool emptied = false;
    for (const IObjectCachePtr& noted : deletionsWritten_) {
      emptied = (noted->UncacheRow(row) == S_OK &&
                 ValueOf(noted, &IObjectCache::get_Count, int64_t{1}) == 0) ||
                emptied;
    }
    if (emptied) {
      std::erase_if(deletionsWritten_, [](const IObjectCachePtr& noted) {
        return ValueOf(noted, &IObjectCache::get_Count, int64_t{1}) == 0;
      });
      if (deletionsWritten_.empty()) ForgetDeletionsWritten();
    }
  }
  if (!heldBefore_.empty()) [[unlikely]] {
    LetGoOf(heldBefore_, row);
  }
  if (deletedInBatch_) [[unlikely]] {
    deletedInBatch_->UncacheRow(row);
  }
  if (!written_.expired()) [[unlikely]] {
    const std::shared_ptr<WrittenInTransaction> noted = written_.lock();
    if (noted->deleted) noted->deleted->UncacheRow(row);
    if (!noted->heldBefore.empty()) LetGoOf(noted->heldBefore, row);
    if (noted->letGo) noted->letGo->UncacheRow(row);
  }
  return Unpool(row);
}

HRESULT ObjectPool::Unpool(IRow* row) {
  for (const IObjectCachePtr& cache : caches_) {
    if (cache && cache->UncacheRow(row) == S_OK) return S_OK;
  }
  return S_FALSE;
}

HRESULT ObjectPool::Find(int64_t oid, IObjectCache* skip, IRow** row) const {
  RETURN_IF_FAILED(ClearOut(row));
  for (const IObjectCachePtr& cache : caches_) {
    if (!cache || (skip && IsSameObject(cache, skip))) continue;
    if (cache->FindRow(oid, row) == S_OK) return S_OK;
  }
  return S_FALSE;
}

// A row that can't be noted stays as its object says after an abort, an undo, a redo or a discard.
void ObjectPool::NoteDeletionWritten(IRow* row, bool inOperation) {
  const int64_t oid = ValueOf(row, &IRow::get_OID, -1);
  // The first cache that holds no other row of the id takes it.
  const auto takes = [&](IObjectCache* noted) {
    IRowPtr held;
    return noted->FindRow(oid, &held) != S_OK || IsSameObject(held, row);
  };
  auto noted = std::ranges::find_if(deletionsWritten_, takes);
  if (noted == deletionsWritten_.end()) {
    IObjectCachePtr made;
    if (FAILED(CreateObject(kObjectCacheClass, &made)) || !made) return;
    noted = deletionsWritten_.insert(noted, std::move(made));
  }
  if ((*noted)->CacheRow(row) != S_OK || !inOperation) return;
  operationDeletedIds_.push_back(oid);
}

std::vector<IRowPtr> ObjectPool::DeletionsWrittenOf(int64_t oid) const {
  std::vector<IRowPtr> rows;
  for (const IObjectCachePtr& noted : deletionsWritten_) {
    IRowPtr row;
    if (noted->FindRow(oid, &row) == S_OK && row) rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<ObjectPool::DeletedRow> ObjectPool::TakeDeletionsWrittenInOperation() {
  std::vector<int64_t> ids = std::exchange(operationDeletedIds_, {});
  std::ranges::sort(ids);
  ids.erase(std::ranges::unique(ids).begin(), ids.end());
  std::vector<DeletedRow> rows;
  for (const int64_t oid : ids) {
    for (IRowPtr& row : DeletionsWrittenOf(oid)) rows.push_back({oid, std::move(row)});
  }
  return rows;
}

// The rows that died have left the caches.
std::vector<ObjectPool::DeletedRow> ObjectPool::DeletionsWritten() {
  std::vector<DeletedRow> rows;
  for (const IObjectCachePtr& noted : deletionsWritten_) {
    std::vector<int64_t> ids;
    noted->GetCachedIds(&ids);
    rows.reserve(rows.size() + ids.size());
    for (const int64_t oid : ids) {
      IRowPtr row;
      if (noted->FindRow(oid, &row) == S_OK && row) rows.push_back({oid, std::move(row)});
    }
  }
  return rows;
}

std::vector<ObjectPool::DeletedRow> ObjectPool::PooledFrom(int64_t from) const {
  return RowsHeldIn(caches_, from);
}

std::vector<ObjectPool::DeletedRow> ObjectPool::HeldBefore() const {
  return RowsHeldIn(heldBefore_);
}

std::vector<IRowPtr> ObjectPool::HeldBeforeOf(int64_t oid) const {
  std::vector<IRowPtr> rows;
  for (const IObjectCachePtr& held : heldBefore_) {
    IRowPtr row;
    if (held->FindRow(oid, &row) == S_OK && row) rows.push_back(std::move(row));
  }
  return rows;
}

// The ids noted within the operation go with the rows: none of them can be found any more.
void ObjectPool::ForgetDeletionsWritten() {
  std::vector<IObjectCachePtr>().swap(deletionsWritten_);
  std::vector<int64_t>().swap(operationDeletedIds_);
}

// A class that an edit session edits leaves it to the session's journal, which knows what the
// session and its operation wrote.
bool ObjectPool::NotesWrittenInTransaction() const {
  if (owner_.EditState().beingEdited) return false;
  ITransactionRollbackImplPtr rollback;
  uint64_t reach = 0;
  return SUCCEEDED(owner_.GetWorkspaceAs(&rollback)) && rollback &&
         SUCCEEDED(rollback->get_PutBackReach(&reach)) && reach != 0;
}

// The put-back kept for a reach has every row noted since read again: any rollback that runs it
// takes back what was written after it was kept. One that a later put-back's rollbacks all run
// too stands for that one, which the workspace drops as covered.
std::shared_ptr<ObjectPool::WrittenInTransaction> ObjectPool::NotedUnderReach() {
  ITransactionRollbackImplPtr rollback;
  uint64_t reach = 0;
  if (FAILED(owner_.GetWorkspaceAs(&rollback)) || !rollback ||
      FAILED(rollback->get_PutBackReach(&reach)) || reach == 0) {
    return nullptr;
  }
  std::shared_ptr<WrittenInTransaction> noted = written_.lock();
  if (noted && reach == writtenReach_) return noted;
  if (!noted) noted = std::make_shared<WrittenInTransaction>();
  // The put-back runs no statement: the rows are read again, and asked about, once the rollback
  // is over.
  const NotedCounts from{noted->ids.size(), noted->deletedIds.size(), noted->lowestInserted.size(),
                         noted->letGoIds.size(), noted->poolingBegun};
  const HRESULT kept = rollback->PutBackOnRollbackCoveringLater(
      PutBackOwner(), [&table = owner_, noted, from] { table.Pool().TakeBack(*noted, from); });
  if (kept != S_OK) return nullptr;
  writtenReach_ = reach;
  written_ = noted;
  insertedKept_ = noted->lowestInserted.size();
  return noted;
}

void ObjectPool::NoteWrittenInTransaction(std::span<const int64_t> ids) {
  if (ids.empty() || owner_.EditState().beingEdited) return;
  if (const std::shared_ptr<WrittenInTransaction> noted = NotedUnderReach()) {
    noted->ids.insert(noted->ids.end(), ids.begin(), ids.end());
  }
}

// A row that can't be noted stays deleted after the rollback, as its object says.
void ObjectPool::NoteDeletionsWrittenInTransaction(const std::vector<IRowPtr>& rows) {
  if (rows.empty() || owner_.EditState().beingEdited) return;
  const std::shared_ptr<WrittenInTransaction> noted = NotedUnderReach();
  if (!noted) return;
  for (const IRowPtr& row : rows) {
    if (row && !NoteDeletionIn(*noted, row, false)) return;
  }
}

void ObjectPool::NoteCursorDeletionWrittenInTransaction(IRow* row) {
  if (!row || owner_.EditState().beingEdited) return;
  if (const std::shared_ptr<WrittenInTransaction> noted = NotedUnderReach()) {
    NoteDeletionIn(*noted, row, true);
  }
}

bool ObjectPool::NoteInBatch(int64_t batch) {
  if (batch == batchNoted_) [[likely]]
    return false;
  ForgetBatchNotes();
  batchNoted_ = batch;
  return true;
}

void ObjectPool::ForgetBatchNotes() {
  batchNoted_ = 0;
  deletedInBatch_ = nullptr;
  // The room of a few thousand ids is kept for the next batch, which would otherwise take it again
  // a little at a time; that of more is given back.
  constexpr size_t kIdsKeptRoomFor = 4096;
  if (writtenInBatch_.capacity() > kIdsKeptRoomFor) {
    writtenInBatch_ = {};
  } else {
    writtenInBatch_.clear();
  }
}

bool ObjectPool::NoteCursorDeletionWrittenInBatch(IRow* row, int64_t batch) {
  if (!row) return false;
  const bool first = NoteInBatch(batch);
  if (!deletedInBatch_ &&
      (FAILED(CreateObject(kObjectCacheClass, &deletedInBatch_)) || !deletedInBatch_)) {
    return first;
  }
  deletedInBatch_->CacheRow(row);
  return first;
}

std::vector<IRowPtr> ObjectPool::TakeBackWritesOfLostBatch(int64_t batch) {
  if (batch != batchNoted_) return {};
  batchNoted_ = 0;
  // A row whose deletion is taken back is the object of its id again while the class pools, as
  // the rows that the batch did not delete still are, unless the pool has handed out another.
  // Storage is asked first: a row that a flush within the batch found gone, as another connection
  // had deleted it, was never held by the batch, and stays deleted. Where storage can't be asked,
  // each is taken back, as the batch's own deletions are.
  if (const IObjectCachePtr noted = std::exchange(deletedInBatch_, nullptr)) {
    const bool pooling = owner_.ObjectPoolingEnabled();
    const std::vector<DeletedRow> rows = RowsHeldIn({noted});
    std::vector<int64_t> ids;
    ids.reserve(rows.size());
    for (const DeletedRow& row : rows) ids.push_back(row.oid);
    std::ranges::sort(ids);
    ids.erase(std::ranges::unique(ids).begin(), ids.end());
    std::unordered_set<int64_t> held;
    const bool asked =
        SUCCEEDED(ForEachStoredRow(owner_, ids, owner_.Fields().OidQueryName(), [&](IRow* stored) {
          held.insert(ValueOf(stored, &IRow::get_OID, int64_t{-1}));
          return S_OK;
        }));
    for (const DeletedRow& told : rows) {
      if (asked && !held.contains(told.oid)) continue;
      if (const IRowHoldPtr hold{told.row};
          hold && ValueOf(told.row, &IRow::get_OID, -1) == told.oid) {
        hold->TakeBackDeletion();
        IRowPtr pooled;
        if (pooling && Find(told.oid, nullptr, &pooled) == S_FALSE) Add(told.row);
      }
    }
  }
  // Read again as the rows whose write a rollback took back are.
  ReadAgainAfterRollback(writtenInBatch_);
  ForgetBatchNotes();
  return TakeRowsToReadAgain();
}

bool ObjectPool::NoteDeletionIn(WrittenInTransaction& noted, IRow* row, bool byCursor) {
  if (!noted.deleted &&
      (FAILED(CreateObject(kObjectCacheClass, &noted.deleted)) || !noted.deleted)) {
    return false;
  }
  if (noted.deleted->CacheRow(row) == S_OK) {
    noted.deletedIds.push_back(ValueOf(row, &IRow::get_OID, -1));
    noted.deletedByCursor.push_back(byCursor);
  }
  return true;
}

// An edit session notes these too: its journal does not know the rows that an undo or a redo
// brings back, and within each put-back's reach one entry stands for them all.
void ObjectPool::NoteInsertedInTransaction(int64_t id) {
  const std::shared_ptr<WrittenInTransaction> noted = NotedUnderReach();
  if (!noted) return;
  std::vector<int64_t>& inserted = noted->lowestInserted;
  if (inserted.size() > insertedKept_) {
    inserted.back() = std::min(inserted.back(), id);
  } else {
    inserted.push_back(id);
  }
}

// Within an edit session a store of an object that the pool does not hand out asks storage anyway.
void ObjectPool::NoteRowDeletedWhileUpdating(int64_t oid) {
  const ClassEditState& state = owner_.EditState();
  if (!state.beingUpdated || state.beingEdited || oid < 0) return;
  // Without room to note the id, every store asks.
  if (!deletedWhileUpdating_.Set(oid)) everyRowDeleted_ = true;
}

void ObjectPool::NoteEveryRowDeletedWhileUpdating() {
  const ClassEditState& state = owner_.EditState();
  if (state.beingUpdated && !state.beingEdited) everyRowDeleted_ = true;
}

// A row that can't be noted is let go of for good, as the emptying says.
void ObjectPool::NoteLetGoInTransaction() { NoteLetGoInTransaction(Pooled()); }

void ObjectPool::NoteLetGoInTransaction(const std::vector<DeletedRow>& pooled) {
  if (pooled.empty()) return;
  const std::shared_ptr<WrittenInTransaction> noted = NotedUnderReach();
  if (!noted) return;
  if (!noted->letGo && (FAILED(CreateObject(kObjectCacheClass, &noted->letGo)) || !noted->letGo)) {
    return;
  }
  for (const DeletedRow& row : pooled) {
    if (noted->letGo->CacheRow(row.row) == S_OK) noted->letGoIds.push_back(row.oid);
  }
}

// The put-back runs no statement, and the rows say what they said before the emptying, which told
// them nothing; what a write within the same span stored of them is put back by its own road.
void ObjectPool::PoolAgainLetGo(WrittenInTransaction& written, size_t from) {
  for (size_t i = from; i < written.letGoIds.size(); ++i) {
    IRowPtr row;
    const int64_t oid = written.letGoIds[i];
    if (written.letGo->FindRow(oid, &row) != S_OK || !row) continue;
    written.letGo->UncacheRow(row);
    IRowPtr other;
    if (caches_.empty() || ValueOf(row, &IRow::get_OID, int64_t{-1}) != oid ||
        Find(oid, nullptr, &other) == S_OK) {
      continue;
    }
    Add(row);
  }
}

// A class that has stopped pooling since holds none of the rows, and a row that it pools later is
// fetched after the rollback: kept, the ids would have a later rollback read that row again, and
// drop a change not yet stored that nothing took back.
void ObjectPool::TakeBack(WrittenInTransaction& written, const NotedCounts& from) {
  const size_t ids = from.ids;
  const size_t deletedIds = from.deletedIds;
  const size_t inserted = from.inserted;
  const bool pooling = owner_.ObjectPoolingEnabled();
  if (pooling && inserted < written.lowestInserted.size()) {
    InsertsRolledBackFrom(
        *std::ranges::min_element(std::span(written.lowestInserted).subspan(inserted)));
  }
  if (inserted < written.lowestInserted.size()) written.lowestInserted.resize(inserted);
  if (pooling && ids < written.ids.size()) {
    ReadAgainAfterRollback(std::span(written.ids).subspan(ids));
  }
  if (ids < written.ids.size()) written.ids.resize(ids);
  // A deletion that an update cursor wrote is taken back at once, as the cursor let go of the
  // row itself; then, as one that a flush wrote, the rollback asks storage of it, which may hold it
  // no more: it was inserted within what was rolled back too. A store of it written before the
  // deletion went with it. The rollback asks whether the class still pools or not, as the row is
  // the caller's object all the same.
  for (size_t i = deletedIds; i < written.deletedIds.size(); ++i) {
    IRowPtr row;
    const int64_t oid = written.deletedIds[i];
    if (written.deleted->FindRow(oid, &row) != S_OK || !row) continue;
    written.deleted->UncacheRow(row);
    if (written.deletedByCursor[i]) {
      if (const IRowHoldPtr hold{row}; hold && ValueOf(row, &IRow::get_OID, -1) == oid) {
        hold->TakeBackDeletion();
      }
    }
    tellAgain_.push_back({oid, std::move(row)});
  }
  if (deletedIds < written.deletedIds.size()) {
    written.deletedIds.resize(deletedIds);
    written.deletedByCursor.resize(deletedIds);
  }
  // Every put-back of the transaction sees the same rows let go of: the latest to run tells them.
  if (pooling && !written.heldBefore.empty()) {
    heldBeforeRollback_ = RowsHeldIn(written.heldBefore);
    std::ranges::sort(heldBeforeRollback_, {}, &DeletedRow::oid);
  }
  if (from.letGoIds < written.letGoIds.size()) [[unlikely]] {
    if (pooling) PoolAgainLetGo(written, from.letGoIds);
    written.letGoIds.resize(from.letGoIds);
  }
  if (from.poolingBegun < written.poolingBegun) {
    if (pooling) AnyRowsRolledBack();
    written.poolingBegun = from.poolingBegun;
  }
}

std::vector<ObjectPool::DeletedRow> ObjectPool::TakeDeletionsToTellAgainOf(
    std::span<const int64_t> ids) {
  std::vector<DeletedRow> taken;
  if (tellAgain_.empty()) return taken;
  std::erase_if(tellAgain_, [&](DeletedRow& row) {
    if (!std::ranges::binary_search(ids, row.oid)) return false;
    taken.push_back(std::move(row));
    return true;
  });
  return taken;
}

void ObjectPool::ReadAgainAfterRollback(std::span<const int64_t> ids) {
  readAgain_.insert(readAgain_.end(), ids.begin(), ids.end());
}

std::vector<IRowPtr> ObjectPool::TakeRowsToReadAgain() {
  std::vector<int64_t> ids = std::exchange(readAgain_, {});
  std::ranges::sort(ids);
  ids.erase(std::ranges::unique(ids).begin(), ids.end());
  std::vector<IRowPtr> rows;
  for (const int64_t oid : ids) {
    IRowPtr row;
    if (Find(oid, nullptr, &row) == S_OK && row) rows.push_back(std::move(row));
    if (heldBeforeRollback_.empty()) [[likely]]
      continue;
    for (const DeletedRow& held :
         std::ranges::equal_range(heldBeforeRollback_, oid, {}, &DeletedRow::oid)) {
      rows.push_back(held.row);
    }
  }
  return rows;
}

// Most of the rows held lie below `from`, when one is given: they go before the rest are sorted.
std::vector<int64_t> ObjectPool::HeldIds(int64_t from) const {
  std::vector<int64_t> ids;
  for (const IObjectCachePtr& cache : caches_) {
    if (cache) cache->GetCachedIds(&ids);
  }
  if (from != std::numeric_limits<int64_t>::min()) {
    std::erase_if(ids, [from](int64_t oid) { return oid < from; });
  }
  std::ranges::sort(ids);
  ids.erase(std::ranges::unique(ids).begin(), ids.end());
  return ids;
}

int64_t ObjectPool::HeldCountAtMost() const {
  int64_t count = 0;
  for (const IObjectCachePtr& cache : caches_) {
    if (cache) count += ValueOf(cache, &IObjectCache::get_Count, int64_t{0});
  }
  return count;
}

// Not the class's own identity, under which the rows that it makes at once keep put-backs that
// cover their later ones.
IUnknown* ObjectPool::PutBackOwner() const { return static_cast<IClassObjectPoolImpl*>(&owner_); }

HRESULT FdbClass::CreateObjectSetInObjectPool(IObjectCache** set) {
  return pool_->CreateObjectSet(set);
}

HRESULT FdbClass::MergeObjectSetIntoObjectPool(IObjectCache* set) {
  return pool_->MergeObjectSet(set);
}

HRESULT FdbClass::AddToObjectPool(IRow* row) { return pool_->Add(row); }

HRESULT FdbClass::RemoveFromObjectPool(IRow* row) { return pool_->Remove(row); }

HRESULT FdbClass::ForgetDyingRow(IRow* row) {
  if (!editState_->madeAtOnce.IsEmpty()) editState_->madeAtOnce.Forget(row);
  return pool_->Remove(row);
}

HRESULT FdbClass::FindInObjectPool(int64_t oid, IRow** row) {
  return pool_->Find(oid, nullptr, row);
}

HRESULT FdbClass::FindInObjectPoolIgnoringObjectSet(IObjectCache* skip, int64_t oid, IRow** row) {
  return pool_->Find(oid, skip, row);
}

}  // namespace morvath
