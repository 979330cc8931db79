#include "morvath/objectclass/editing/pending_changes.h"

#include <algorithm>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/rows/given_values.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/editing/class_events.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/row_hold.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/editing/object_pool.h"
#include "morvath/objectclass/editing/refusable_writes.h"
#include "morvath/objectclass/editing/row_events.h"
#include "morvath/objectclass/editing/spatial_cache.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {
namespace {

/// Where each field of `from` is among `to`, by name: -1 where `to` has no such field.
std::vector<int32_t> PlacesByName(IFields* from, IFields* to) {
  std::vector<int32_t> places(FieldCountOf(from), -1);
  for (int32_t index = 0; index < static_cast<int32_t>(places.size()); ++index) {
    places[index] = IndexOfField(to, NameOf(FieldAt(from, index)));
  }
  return places;
}

/// Puts what storage holds of a row into the held objects of its id: the rows of one search share
/// their fields, and so do the rows fetched under the same fields, so the places of the fields are
/// found once for each.
class StoredValuesPutter {
 public:
  /// With `keepUnwritten`, a field that the held object changed and has not written keeps its
  /// value and mark, and so do the rule markers of such an object; one whose store waits is left
  /// as it is, unless `keepWaiting`, where it keeps its wait, and the fields that it is to write.
  explicit StoredValuesPutter(bool keepUnwritten, bool keepWaiting = false)
      : keepUnwritten_(keepUnwritten), keepWaiting_(keepWaiting) {}

  template <class Objects>
  void Put(IRow* stored, const Objects& objects) {
    const IRowHoldPtr from{stored};
    HeldRow values;
    if (!from || FAILED(from->HoldRow(&values))) return;
    for (HeldField& field : values.fields) {
      field.original.Clear();
      field.changed = field.hasOriginal = field.unwritten = field.holdsDefault = false;
    }
    values.calculationDone = values.constraintsDone = values.rulesSpent = values.waits = false;
    if (const IFieldsPtr fields = ObjectOf(stored, &IRow::get_Fields); fields != storedFields_) {
      storedFields_ = fields;
      placesByFields_.clear();
    }
    for (IRow* each : objects) {
      const IRowHoldPtr hold{each};
      if (!hold) continue;
      const IFieldsPtr fields = ObjectOf(each, &IRow::get_Fields);
      if (fields == storedFields_) {
        PutInto(*hold, values);
        continue;
      }
      auto known = placesByFields_.find(fields.Get());
      if (known == placesByFields_.end()) {
        known = placesByFields_
                    .emplace(fields.Get(), std::pair{fields, PlacesByName(storedFields_, fields)})
                    .first;
      }
      const std::vector<int32_t>& places = known->second.second;
      HeldRow placed = values;
      std::erase_if(placed.fields, [&](HeldField& field) {
        const bool inRange = field.index >= 0 && field.index < static_cast<int32_t>(places.size());
        field.index = inRange ? places[field.index] : -1;
        return field.index < 0;
      });
      PutInto(*hold, placed);
    }
  }

 private:
  void PutInto(IRowHold& hold, const HeldRow& values) const {
    if (!keepUnwritten_) {
      hold.PutBackRow(values);
      return;
    }
    HeldRow own;
    if (FAILED(hold.HoldRow(&own)) || (own.waits && !keepWaiting_)) return;
    const auto unwritten = [&](int32_t index) -> const HeldField* {
      if (index < 0 || index >= static_cast<int32_t>(own.fields.size())) return nullptr;
      const HeldField& field = own.fields[index];
      return field.index == index && field.unwritten ? &field : nullptr;
    };
    if (!own.waits && std::ranges::none_of(own.fields, &HeldField::unwritten)) {
      hold.PutBackRow(values);
      return;
    }
    HeldRow merged = values;
    for (HeldField& field : merged.fields) {
      if (const HeldField* kept = unwritten(field.index)) field = *kept;
    }
    merged.calculationDone = own.calculationDone;
    merged.constraintsDone = own.constraintsDone;
    merged.rulesSpent = own.rulesSpent;
    merged.waits = own.waits;
    hold.PutBackRow(merged);
  }

  bool keepUnwritten_;
  bool keepWaiting_;
  IFieldsPtr storedFields_;
  std::unordered_map<IFields*, std::pair<IFieldsPtr, std::vector<int32_t>>> placesByFields_;
};

}  // namespace

namespace {

HRESULT PutWhatStorageHolds(FdbClass& table, const std::vector<IRowPtr>& rows,
                            StoredValuesPutter& putter, std::unordered_set<int64_t>* held) {
  std::unordered_map<int64_t, std::vector<IRow*>> byId;
  std::vector<int64_t> ids;
  for (const IRowPtr& row : rows) {
    const int64_t oid = ValueOf(row, &IRow::get_OID, -1);
    if (oid < 0) continue;
    auto [known, added] = byId.try_emplace(oid);
    if (added) ids.push_back(oid);
    known->second.push_back(row);
  }
  std::ranges::sort(ids);
  return ForEachStoredRow(table, ids, u"*", [&](IRow* stored) {
    const int64_t oid = ValueOf(stored, &IRow::get_OID, -1);
    if (held) held->insert(oid);
    if (const auto of = byId.find(oid); of != byId.end()) putter.Put(stored, of->second);
    return S_OK;
  });
}

}  // namespace

void SayWhatStorageHolds(FdbClass& table, const std::vector<IRowPtr>& rows, bool keepUnwritten) {
  StoredValuesPutter putter(keepUnwritten);
  PutWhatStorageHolds(table, rows, putter, nullptr);
}

HRESULT SayWhatStorageHoldsBeside(FdbClass& table, const std::vector<IRowPtr>& rows,
                                  std::unordered_set<int64_t>& held) {
  StoredValuesPutter putter(true, true);
  return PutWhatStorageHolds(table, rows, putter, &held);
}

namespace {

/// Has each row that the pool holds and storage no longer has say that it is deleted, as a new row
/// dropped unwritten does, so that its next store is refused rather than written to no row: it was
/// inserted within what a rollback took back, by whatever road. So does a row that the pool let go
/// of within the transaction before the rollback. Only the ids from the lowest that was inserted
/// there on are asked about. Where the rollback may have taken back what no one noted of any row,
/// one that storage holds is read again, but for its changes not yet written. When storage can't be
/// asked, the rows are left as they are.
void TellHeldRowsThatStorageLost(FdbClass& table) {
  ObjectPool& pool = table.Pool();
  std::vector<ObjectPool::DeletedRow> before = pool.TakeRowsHeldBeforeRollback();
  const std::optional<int64_t> from = pool.TakeLowestIdRolledBack();
  const bool readAgain = pool.TakeAnyRowsRolledBack();
  if (!from) [[likely]]
    return;
  std::vector<int64_t> ids = pool.HeldIds(*from);
  if (!before.empty()) [[unlikely]] {
    std::erase_if(before, [&](const ObjectPool::DeletedRow& row) {
      return row.oid < *from || ValueOf(row.row, &IRow::get_OID, -1) != row.oid;
    });
    for (const ObjectPool::DeletedRow& row : before) ids.push_back(row.oid);
    std::ranges::sort(ids);
    ids.erase(std::ranges::unique(ids).begin(), ids.end());
    std::ranges::stable_sort(before, {}, &ObjectPool::DeletedRow::oid);
  }
  if (ids.empty()) return;
  std::unordered_set<int64_t> held;
  StoredValuesPutter putter(true);
  std::vector<IRow*> objects;
  const HRESULT read = ForEachStoredRow(
      table, ids, readAgain ? TextView(u"*") : TextView(table.Fields().OidQueryName()),
      [&](IRow* stored) {
        const int64_t oid = ValueOf(stored, &IRow::get_OID, -1);
        held.insert(oid);
        if (!readAgain) return S_OK;
        objects.clear();
        IRowPtr pooled;
        if (pool.Find(oid, nullptr, &pooled) == S_OK && pooled) objects.push_back(pooled);
        for (const ObjectPool::DeletedRow& row :
             std::ranges::equal_range(before, oid, {}, &ObjectPool::DeletedRow::oid)) {
          if (row.row.Get() != pooled.Get()) objects.push_back(row.row);
        }
        putter.Put(stored, objects);
        return S_OK;
      });
  if (FAILED(read)) return;
  const auto tell = [](IRow* row) {
    if (const IRowChangeStatePtr changes{row}) changes->ClearChangeState();
    if (const IRowInternalPtr state{row}) state->NotifyDeleted();
  };
  for (const int64_t oid : ids) {
    IRowPtr row;
    if (held.contains(oid) || pool.Find(oid, nullptr, &row) != S_OK || !row) continue;
    tell(row);
  }
  for (const ObjectPool::DeletedRow& row : before) {
    if (!held.contains(row.oid)) tell(row.row);
  }
}

int64_t IdOf(IRow* row) { return ValueOf(row, &IRow::get_OID, -1); }

bool IsEditedOrUpdated(const FdbClass& table) {
  return table.EditState().beingEdited || table.EditState().beingUpdated;
}

/// How many steps the workspace of `table` has begun, which is what a write made now is noted
/// under. A workspace that can't tell has it noted as made before any step, and so as written
/// until the edit operation ends.
uint64_t StepsBegunOver(FdbClass& table) {
  ITransactionRollbackImplPtr steps;
  uint64_t begun = 0;
  if (SUCCEEDED(table.GetWorkspaceAs(&steps)) && steps && FAILED(steps->get_StepsBegun(&begun))) {
    begun = 0;
  }
  return begun;
}

/// Visits the rows that wait on `lists`, the one queued last first: the deletions before the
/// changes and the new rows, and on each list the later stores before the earlier. Of two objects
/// of an id, the pool held the one queued last, whose values storage keeps once both are written.
template <class Lists, class Visit>
void ForEachWaitingRowLastFirst(const Lists& lists, Visit visit) {
  for (auto queue = lists.rbegin(); queue != lists.rend(); ++queue) {
    for (auto row = queue->rows.rbegin(); row != queue->rows.rend(); ++row) {
      if (*row) visit(*row);
    }
  }
}

}  // namespace

HRESULT RefuseValueForGoneField(FdbClass& table, IRow* row) {
  return RefuseValueForFieldNotIn(table.Fields().all, row);
}

// ---- Queuing

HRESULT PendingChanges::Append(List list, IRow* row) {
  Queue& queue = lists_[list];
  // Outside every refusable write, and queued outside them last, as on the common road: one test.
  if (const uint64_t epoch = RefusableWrite::OpenEpoch(); (epoch | queue.epoch) != 0) {
    // Within a write that may still be refused, the row is held as it was before this store.
    if (epoch != 0) RETURN_IF_FAILED(RefusableWrite::BeforeQueue(owner_, row, list == kDeleted));
    if (epoch != queue.epoch) NoteSpan(queue, epoch);
  }
  if (list == kDeleted) queue.places.emplace(IdOf(row), queue.rows.size());
  queue.rows.emplace_back(row);
  ++queue.live;
  return S_OK;
}

void PendingChanges::NoteSpan(Queue& queue, uint64_t epoch) {
  queue.epoch = epoch;
  // The spans numbered past `epoch` have ended within it (it is the innermost open): what they
  // queued was queued within it too.
  size_t place = queue.rows.size();
  while (!queue.spans.empty() && queue.spans.back().epoch > epoch) {
    place = queue.spans.back().place;
    queue.spans.pop_back();
  }
  if (epoch != 0 && (queue.spans.empty() || queue.spans.back().epoch < epoch)) {
    queue.spans.push_back({epoch, place});
  }
}

size_t PendingChanges::QueuedBefore(List list, uint64_t epoch) const {
  const Queue& queue = lists_[list];
  if (epoch == 0) return queue.rows.size();
  const auto within = std::ranges::find_if(
      queue.spans, [epoch](const Queue::SpanStart& span) { return span.epoch >= epoch; });
  return within == queue.spans.end() ? queue.rows.size() : within->place;
}

HRESULT PendingChanges::PoolQueuedRow(List list, IRow* row) {
  const int64_t oid = owner_.ObjectPoolingEnabled() ? IdOf(row) : -1;
  IRowPtr pooled;
  if (oid >= 0) {
    owner_.Pool().Find(oid, nullptr, &pooled);
    // A row stored as it was fetched is the pooled object itself, which its pointer tells at once.
    if (pooled.Get() == row) {
      if (list == kDeleted && pooledBefore_ != 0) [[unlikely]]
        TellOtherObjectDeleted(row, oid, nullptr);
      return S_OK;
    }
  }
  const HRESULT current = list == kDeleted ? S_OK : RefuseValueForGoneField(owner_, row);
  if (FAILED(current)) return current;
  if (oid < 0 || current != S_OK || IsSameObject(pooled, row)) return S_OK;
  ObjectPool& pool = owner_.Pool();
  if (FAILED(pool.Add(row))) return S_OK;
  if (pooled) pool.Remove(pooled);
  if (list == kDeleted && (pooled || pooledBefore_ != 0)) [[unlikely]]
    TellOtherObjectDeleted(row, oid, pooled.Get());
  const bool before = pooled;
  if (pooledByQueue_.try_emplace(row, std::move(pooled)).second && before) ++pooledBefore_;
  return S_OK;
}

void PendingChanges::UnpoolQueuedRow(IRow* row, std::unordered_set<int64_t>* unpooled) {
  const auto entry = pooledByQueue_.find(row);
  if (entry == pooledByQueue_.end()) return;
  ObjectPool& pool = owner_.Pool();
  const bool wasPooled = pool.Remove(row) == S_OK;
  if (entry->second) {
    pool.Add(entry->second);
    --pooledBefore_;
  } else if (wasPooled && unpooled) {
    unpooled->insert(IdOf(row));
  }
  pooledByQueue_.erase(entry);
}

void PendingChanges::TellOtherObjectDeleted(IRow* row, int64_t oid, IRow* other) {
  if (!other) {
    const auto entry = pooledByQueue_.find(row);
    if (entry == pooledByQueue_.end() || !entry->second) return;
    other = entry->second;
  }
  // One that says so already was deleted by its own road, which tells it what follows.
  const IRowInternalPtr state(other);
  if (!state || FlagOf(IRowBufferStatePtr(other), &IRowBufferState::get_IsDeleted)) return;
  state->NotifyDeleted();
  othersDeleted_.push_back({IRowPtr(row), IRowPtr(other), oid});
}

void PendingChanges::TakeBackOtherObjectsDeleted(const std::unordered_set<IRow*>& rows) {
  if (othersDeleted_.empty() || rows.empty()) return;
  std::erase_if(othersDeleted_, [&](const OtherObjectDeleted& told) {
    if (!rows.contains(told.deletion.Get())) return false;
    if (!DeletionWaits(told.oid) && ValueOf(told.other, &IRow::get_OID, int64_t{-1}) == told.oid) {
      if (const IRowHoldPtr hold{told.other}) hold->TakeBackDeletion();
    }
    return true;
  });
}

std::vector<IRowPtr> PendingChanges::TakeOtherObjectsDeletedBy(const std::vector<IRowPtr>& batch) {
  std::vector<IRowPtr> others;
  if (othersDeleted_.empty()) [[likely]]
    return others;
  std::unordered_set<IRow*> written;
  for (const IRowPtr& row : batch) written.insert(row.Get());
  // A deletion that the flush dropped, of a row made and deleted before storage saw it, leaves its
  // object deleted, as the row is in no storage.
  std::erase_if(othersDeleted_, [&](OtherObjectDeleted& told) {
    if (written.contains(told.deletion.Get())) {
      others.push_back(std::move(told.other));
      return true;
    }
    return !DeletionWaits(told.oid);
  });
  return others;
}

void PendingChanges::PutBackOthersDeleted(const std::vector<OtherObjectDeleted>& told,
                                          std::vector<IRowPtr>& undeleted) {
  const Queue& deleted = lists_[kDeleted];
  for (const OtherObjectDeleted& each : told) {
    const auto [first, last] = deleted.places.equal_range(each.oid);
    const bool waits = std::any_of(first, last, [&](const auto& place) {
      return deleted.rows[place.second].Get() == each.deletion.Get();
    });
    if (waits) {
      const bool known = std::ranges::any_of(othersDeleted_, [&](const OtherObjectDeleted& kept) {
        return kept.deletion.Get() == each.deletion.Get() && kept.other.Get() == each.other.Get();
      });
      if (!known) othersDeleted_.push_back(each);
      continue;
    }
    if (first != last || IdOf(each.other) != each.oid) continue;
    if (const IRowHoldPtr hold{each.other}) hold->TakeBackDeletion();
    undeleted.push_back(each.other);
  }
}

void PendingChanges::PoolWaitingRowsOf(const std::unordered_set<int64_t>& ids) {
  if (ids.empty()) return;
  if (!FollowEntries(false)) {
    ForEachWaitingRowLastFirst(lists_, [&](IRow* row) {
      if (ids.contains(IdOf(row))) PoolAgain(row);
    });
    return;
  }
  // The entries of the ids, in the order in which a visit of every row would meet them.
  std::vector<Entries::Place> found;
  for (const int64_t oid : ids) {
    const auto [first, last] = entries_.places.equal_range(oid);
    for (auto each = first; each != last; ++each) found.push_back(each->second);
  }
  std::ranges::sort(found, [](const Entries::Place& a, const Entries::Place& b) {
    return a.list != b.list ? a.list > b.list : a.place > b.place;
  });
  for (const Entries::Place& at : found) {
    const IRowPtr& row = lists_[at.list].rows[at.place];
    if (row && ids.contains(IdOf(row))) PoolAgain(row);
  }
}

HRESULT PendingChanges::AddInternal(List list, IRow* row, bool cacheIsFull) {
  if (!row) return E_POINTER;
  RETURN_IF_FAILED(PoolQueuedRow(list, row));
  RETURN_IF_FAILED(Append(list, row));
  if (!cacheIsFull) return S_OK;
  const ClassSpatialCache& cache = owner_.SpatialCache();
  // Held until the count has followed it: a feature that leaves the cache may be the last thing
  // that holds the class, whose release asks for the count.
  const IRowPtr former = cache.FeatureKept(IdOf(row));
  const uint64_t departures = cache.Departures();
  cache.Mirror(row, list == kDeleted, owner_);
  FollowMirror(row, former, departures);
  return S_OK;
}

void PendingChanges::FollowMirror(IRow* row, IRow* former, uint64_t departures) {
  const ClassSpatialCache& cache = owner_.SpatialCache();
  const auto counted = counted_.rows.find(row);
  if (counted != counted_.rows.end() && !counted->second && cache.Keeps(row)) {
    counted->second = true;
    --counted_.notKept;
  }
  // The feature that the cache kept under the id left it, and nothing else did: the row deleted or
  // moved out of the extent, or another object of its id replaced by the row.
  const bool leftAlone = former && cache.Departures() == departures + 1 && !cache.Keeps(former);
  if (!leftAlone || counted_.departures != departures) return;
  counted_.departures = departures + 1;
  const auto left = counted_.rows.find(former);
  if (left != counted_.rows.end() && left->second) {
    left->second = false;
    ++counted_.notKept;
  }
}

HRESULT PendingChanges::AddInternal(List list, IRow* row) {
  return AddInternal(list, row, owner_.SpatialCache().IsFull());
}

// A flush that gives up past its last round wrote in its first what was queued before it, the row
// that filled the batch too: the write that queued it stands. What listeners stored meanwhile
// waits, and the next flush answers for it, as a stop of the mode or a save of the session would.
HRESULT PendingChanges::AutoFlush(List list) {
  if (holds_ > 0 || Count(list) < kBatchRows) return S_OK;
  const bool outermost = !flushing_;
  const HRESULT flushed = FlushChanges();
  owner_.Pool().GarbageCollectObjectPool();
  if (FAILED(flushed) && outermost && gaveUp_) {
    SetErrorInfo(0, nullptr);
    return S_OK;
  }
  return flushed;
}

HRESULT PendingChanges::ReleaseBatches(bool flush) {
  if (--holds_ > 0 || !flush) return S_OK;
  for (const List list : {kChanged, kNew, kDeleted}) {
    if (Count(list) >= kBatchRows) return AutoFlush(list);
  }
  return S_OK;
}

HRESULT PendingChanges::Add(List list, IRow* row) {
  RETURN_IF_FAILED(AddInternal(list, row));
  return AutoFlush(list);
}

HRESULT PendingChanges::Add(List list, ISet* rows) {
  if (!rows) return E_POINTER;
  const bool cacheIsFull = owner_.SpatialCache().IsFull();
  const Mark before = Now();
  const HRESULT queued =
      ForEachMember<IRow>(rows, [&](IRow* row) { return AddInternal(list, row, cacheIsFull); });
  if (FAILED(queued)) {
    // A refused set queues none of its rows. A full cache may have taken some of them already:
    // it is emptied, and searches go to storage until it is filled again.
    TakeBack(before, Now());
    if (cacheIsFull) owner_.SpatialCache().features->Clear();
    return queued;
  }
  return AutoFlush(list);
}

HRESULT PendingChanges::RemoveFromDeletedList(int64_t oid) {
  Queue& queue = lists_[kDeleted];
  const auto [first, last] = queue.places.equal_range(oid);
  if (first == last) return S_FALSE;
  const auto place = std::min_element(
      first, last, [](const auto& a, const auto& b) { return a.second < b.second; });
  const IRowPtr row = std::exchange(queue.rows[place->second], nullptr);
  queue.places.erase(place);
  --queue.live;
  counted_.stale = true;
  entries_.stale = true;
  if (const IRowBufferStatePtr state{row}) state->put_NeedsStore(VARIANT_TRUE);
  if (!othersDeleted_.empty()) [[unlikely]]
    TakeBackOtherObjectsDeleted({row.Get()});
  // A full cache let the feature go when it was queued; storage still holds it.
  if (owner_.SpatialCache().IsFull()) owner_.SpatialCache().Mirror(row, false, owner_);
  return S_OK;
}

HRESULT PendingChanges::WithdrawNew(IRow* row) {
  if (!row) return E_POINTER;
  Queue& queue = lists_[kNew];
  // Searched from the end, where a row just queued stands.
  const auto entry = std::find_if(queue.rows.rbegin(), queue.rows.rend(),
                                  [&](const IRowPtr& queued) { return queued.Get() == row; });
  if (entry == queue.rows.rend()) return S_FALSE;
  const IRowPtr taken = std::exchange(*entry, nullptr);
  --queue.live;
  counted_.stale = true;
  entries_.stale = true;
  std::unordered_set<int64_t> unpooled;
  UnpoolQueuedRow(taken, &unpooled);
  PoolWaitingRowsOf(unpooled);
  if (owner_.SpatialCache().IsFull()) owner_.SpatialCache().Mirror(taken, true, owner_);
  return S_OK;
}

PendingChanges::Mark PendingChanges::Now() const {
  Mark mark{};
  for (size_t list = 0; list < lists_.size(); ++list) {
    mark.generation[list] = lists_[list].generation;
    mark.end[list] = lists_[list].rows.size();
  }
  return mark;
}

bool PendingChanges::TakesPooled(const Mark& from, const Mark& to) const {
  if (pooledByQueue_.empty()) return false;
  for (size_t list = 0; list < lists_.size(); ++list) {
    const Queue& queue = lists_[list];
    if (from.generation[list] != queue.generation || to.generation[list] != queue.generation) {
      continue;
    }
    for (size_t place = from.end[list]; place < to.end[list]; ++place) {
      if (const IRowPtr& row = queue.rows[place]; row && pooledByQueue_.contains(row.Get())) {
        return true;
      }
    }
  }
  return false;
}

bool PendingChanges::FollowEntries(bool make) {
  const Mark now = Now();
  // Entries are only appended while a list keeps its generation, unless one is taken off early.
  bool appendedOnly = !entries_.stale;
  for (size_t list = 0; list < lists_.size(); ++list) {
    appendedOnly = appendedOnly && entries_.upTo.generation[list] == now.generation[list] &&
                   entries_.upTo.end[list] <= now.end[list];
  }
  if (!appendedOnly) {
    if (!make) {
      entries_.stale = true;
      return false;
    }
    entries_.of.clear();
    entries_.places.clear();
    entries_.upTo.end = {};
    entries_.stale = false;
  }
  for (size_t list = 0; list < lists_.size(); ++list) {
    const std::vector<IRowPtr>& rows = lists_[list].rows;
    for (size_t place = entries_.upTo.end[list]; place < now.end[list]; ++place) {
      if (!rows[place]) continue;
      ++entries_.of[rows[place].Get()][list];
      entries_.places.emplace(IdOf(rows[place]), Entries::Place{static_cast<List>(list), place});
    }
  }
  entries_.upTo = now;
  return true;
}

void PendingChanges::ForgetEntry(IRow* row, List list) {
  const auto entry = entries_.of.find(row);
  if (entry == entries_.of.end() || entry->second[list] == 0) return;
  --entry->second[list];
  if (std::ranges::all_of(entry->second, [](uint32_t count) { return count == 0; })) {
    entries_.of.erase(entry);
  }
}

std::array<bool, 3> PendingChanges::ListsHolding(IRow* row) {
  FollowEntries(true);
  const auto entry = entries_.of.find(row);
  if (entry == entries_.of.end()) return {};
  const std::array<uint32_t, 3>& counts = entry->second;
  return {counts[kNew] != 0, counts[kChanged] != 0, counts[kDeleted] != 0};
}

void PendingChanges::TakeBack(const Mark& from, const Mark& to) {
  // A full spatial cache took in each feature as it was queued, and answers searches with it: it
  // is emptied, and searches go to storage until it is filled again.
  bool tookFeature = false;
  // Those that queuing pooled leave the pool once the lists no longer hold them, which the count of
  // entries tells.
  const bool following = FollowEntries(TakesPooled(from, to));
  std::vector<IRowPtr> pooled;
  std::unordered_set<IRow*> undeleted;
  for (size_t list = 0; list < lists_.size(); ++list) {
    Queue& queue = lists_[list];
    if (from.generation[list] != queue.generation || to.generation[list] != queue.generation) {
      continue;  // written meanwhile, or moved: nothing of it is pending as it was
    }
    for (size_t place = from.end[list]; place < to.end[list]; ++place) {
      IRowPtr row = std::exchange(queue.rows[place], nullptr);
      if (!row) continue;
      --queue.live;
      counted_.stale = true;
      if (following) ForgetEntry(row.Get(), static_cast<List>(list));
      tookFeature = tookFeature || Supports<IFeature>(row);
      if (list == kDeleted) {
        const auto [first, last] = queue.places.equal_range(IdOf(row));
        const auto entry =
            std::find_if(first, last, [&](const auto& e) { return e.second == place; });
        if (entry != last) queue.places.erase(entry);
        if (!othersDeleted_.empty()) [[unlikely]]
          undeleted.insert(row.Get());
      }
      if (pooledByQueue_.contains(row.Get())) pooled.push_back(std::move(row));
    }
  }
  // A row queued again within what is taken back, whose earlier store or deletion still waits,
  // stays the row that the pool hands out.
  std::unordered_set<int64_t> unpooled;
  for (const IRowPtr& row : pooled) {
    if (!entries_.of.contains(row.Get())) UnpoolQueuedRow(row, &unpooled);
  }
  PoolWaitingRowsOf(unpooled);
  TakeBackOtherObjectsDeleted(undeleted);
  if (tookFeature && owner_.SpatialCache().IsFull()) owner_.SpatialCache().features->Clear();
}

std::array<std::vector<IRowPtr>, 3> PendingChanges::TakeOffQueuedWithin(uint64_t epoch) {
  std::array<std::vector<IRowPtr>, 3> taken;
  Mark from = Now();
  for (size_t list = 0; list < lists_.size(); ++list) {
    from.end[list] = QueuedBefore(static_cast<List>(list), epoch);
  }
  // Only a row that queuing pooled has the pool to put back, once the lists no longer hold it.
  const bool following = FollowEntries(TakesPooled(from, Now()));
  bool tookFeature = false;
  for (size_t list = 0; list < lists_.size(); ++list) {
    Queue& queue = lists_[list];
    for (size_t place = from.end[list]; place < queue.rows.size(); ++place) {
      IRowPtr row = std::exchange(queue.rows[place], nullptr);
      if (!row) continue;
      --queue.live;
      counted_.stale = true;
      if (following) ForgetEntry(row.Get(), static_cast<List>(list));
      tookFeature = tookFeature || Supports<IFeature>(row);
      if (list == kDeleted) {
        const auto [first, last] = queue.places.equal_range(IdOf(row));
        const auto entry =
            std::find_if(first, last, [&](const auto& e) { return e.second == place; });
        if (entry != last) queue.places.erase(entry);
      }
      taken[list].push_back(std::move(row));
    }
  }
  // The pool hands out again what it held before a row that waits no more was queued.
  std::unordered_set<int64_t> unpooled;
  for (const std::vector<IRowPtr>& rows : taken) {
    for (const IRowPtr& row : rows) {
      if (following && !entries_.of.contains(row.Get())) UnpoolQueuedRow(row, &unpooled);
    }
  }
  PoolWaitingRowsOf(unpooled);
  if (!othersDeleted_.empty()) [[unlikely]] {
    std::unordered_set<IRow*> undeleted;
    for (const IRowPtr& row : taken[kDeleted]) undeleted.insert(row.Get());
    TakeBackOtherObjectsDeleted(undeleted);
  }
  if (tookFeature && owner_.SpatialCache().IsFull()) owner_.SpatialCache().features->Clear();
  return taken;
}

bool PendingChanges::MayHaveQueuedSince(const Mark& since, IRow* row) const {
  for (const List list : {kNew, kChanged}) {
    const Queue& queue = lists_[list];
    if (since.generation[list] != queue.generation) return true;  // moved: it can't be told
    const auto queued = std::span(queue.rows).subspan(since.end[list]);
    if (std::ranges::find(queued, row, &IRowPtr::Get) != queued.end()) return true;
  }
  return false;
}

size_t PendingChanges::QueuedObjects() {
  const Mark now = Now();
  const ClassSpatialCache& cache = owner_.SpatialCache();
  const uint64_t departures = cache.Departures();
  // Entries are only appended while a list keeps its generation, unless one is taken off early.
  bool appendedOnly = !std::exchange(counted_.stale, false);
  for (size_t list = 0; list < lists_.size(); ++list) {
    appendedOnly = appendedOnly && counted_.upTo.generation[list] == now.generation[list] &&
                   counted_.upTo.end[list] <= now.end[list];
  }
  if (!appendedOnly) {
    // A clear wipes every bucket, as many as the largest count left, however few rows are counted
    // now: a few are taken out one by one.
    if (counted_.rows.size() * 4 < counted_.rows.bucket_count()) {
      for (auto each = counted_.rows.begin(); each != counted_.rows.end();) {
        each = counted_.rows.erase(each);
      }
    } else {
      counted_.rows.clear();
    }
    counted_.notKept = 0;
    counted_.upTo.end = {};
  } else if (counted_.departures != departures) {
    // A feature counted as kept may have left the cache.
    counted_.notKept = 0;
    for (auto& [row, kept] : counted_.rows) {
      kept = cache.Keeps(row);
      if (!kept) ++counted_.notKept;
    }
  }
  counted_.departures = departures;
  for (size_t list = 0; list < lists_.size(); ++list) {
    const std::vector<IRowPtr>& rows = lists_[list].rows;
    for (size_t place = counted_.upTo.end[list]; place < now.end[list]; ++place) {
      if (rows[place]) Count(rows[place].Get(), cache);
    }
  }
  counted_.upTo = now;
  return counted_.rows.size();
}

void PendingChanges::Count(IRow* row, const ClassSpatialCache& cache) {
  if (counted_.rows.contains(row)) return;
  const bool kept = cache.Keeps(row);
  counted_.rows.emplace(row, kept);
  if (!kept) ++counted_.notKept;
}

bool PendingChanges::HoldsOnly(size_t references) {
  const size_t cached = owner_.SpatialCache().ClassReferences();
  // Most often the class has more holders than all of those, which the sum tells without a count.
  if (references > cached + HoldersAtMost()) return false;
  return references <= cached + HoldersBesideTheCache();
}

size_t PendingChanges::HoldersAtMost() {
  QueuedObjects();
  return counted_.notKept + pooledBefore_ + 2 * othersDeleted_.size();
}

size_t PendingChanges::HoldersBesideTheCache() {
  QueuedObjects();
  if (pooledBefore_ == 0 && othersDeleted_.empty()) [[likely]]
    return counted_.notKept;
  // A queued feature may be the very object that the cache keeps, whose reference it counts; and
  // the rows that the pool gave up for queued ones are kept to be given back, and hold the class
  // too. So do the other objects that queued deletions told, kept to be told again whether or not
  // the pool still names them, as after it was emptied and the waiting rows pooled afresh.
  const ClassSpatialCache& cache = owner_.SpatialCache();
  std::unordered_set<IRow*> kept;
  const auto keep = [&](IRow* row) {
    if (row && !counted_.rows.contains(row) && !cache.Keeps(row)) kept.insert(row);
  };
  for (const auto& [row, before] : pooledByQueue_) keep(before.Get());
  for (const OtherObjectDeleted& told : othersDeleted_) {
    keep(told.deletion.Get());
    keep(told.other.Get());
  }
  return counted_.notKept + kept.size();
}

// ---- Writing

std::vector<IRowPtr> PendingChanges::Detach(List list) {
  Queue& queue = lists_[list];
  std::vector<IRowPtr> rows = std::exchange(queue.rows, {});
  if (queue.live != rows.size()) std::erase(rows, nullptr);
  queue.live = 0;
  // The places of a list that grew past its batches, as within a deletion of a large set, go with
  // their room, which the list would keep as long as the class is open.
  if (queue.places.bucket_count() > kKeptRoom) {
    std::unordered_multimap<int64_t, size_t>().swap(queue.places);
  } else {
    queue.places.clear();
  }
  queue.epoch = 0;
  queue.spans.clear();
  ++queue.generation;
  return rows;
}

void PendingChanges::Rebuild(List list, std::vector<IRowPtr> rows) {
  Queue& queue = lists_[list];
  queue.rows = std::move(rows);
  queue.live = queue.rows.size();
  queue.places.clear();
  queue.epoch = 0;
  queue.spans.clear();
  if (list == kDeleted) {
    for (size_t place = 0; place < queue.rows.size(); ++place) {
      queue.places.emplace(IdOf(queue.rows[place]), place);
    }
  }
  ++queue.generation;
}

void PendingChanges::PutBack(List list, std::vector<IRowPtr> rows) {
  std::vector<IRowPtr> since = Detach(list);
  rows.insert(rows.end(), std::make_move_iterator(since.begin()),
              std::make_move_iterator(since.end()));
  Rebuild(list, std::move(rows));
}

void PendingChanges::PutBackLists(std::array<std::vector<IRowPtr>, 3> rows) {
  std::unordered_set<IRow*> back;
  for (const std::vector<IRowPtr>& list : rows) {
    for (const IRowPtr& row : list) back.insert(row.Get());
  }
  // A deletion queued within the write, since its flushes, that told other objects of its id goes
  // unwritten: they say that they are not deleted, once no other deletion of the id waits again.
  std::unordered_set<IRow*> undeleted;
  for (size_t list = 0; list < lists_.size(); ++list) {
    for (const IRowPtr& row : Detach(static_cast<List>(list))) {
      if (back.contains(row.Get())) continue;
      UnpoolQueuedRow(row);
      if (list == kDeleted && !othersDeleted_.empty()) [[unlikely]]
        undeleted.insert(row.Get());
    }
    Rebuild(static_cast<List>(list), std::move(rows[list]));
  }
  TakeBackOtherObjectsDeleted(undeleted);
  // A pool emptied within the write, by an undo or a redo, holds none of the rows that wait again:
  // each is the object of its id once more, as it was before the write.
  if (owner_.ObjectPoolingEnabled()) {
    ForEachWaitingRowLastFirst(lists_, [&](IRow* row) { PoolAgain(row); });
  }
  counted_.stale = true;
}

void PendingChanges::PoolWaitingRowsAfresh() {
  for (auto& [row, before] : pooledByQueue_) before = nullptr;
  pooledBefore_ = 0;
  if (!owner_.ObjectPoolingEnabled()) return;
  ObjectPool& pool = owner_.Pool();
  ForEachWaitingRowLastFirst(lists_, [&](IRow* row) {
    IRowPtr pooled;
    const int64_t oid = IdOf(row);
    if (oid < 0 || pool.Find(oid, nullptr, &pooled) == S_OK || FAILED(pool.Add(row))) return;
    // Pooled by its queuing now: a row dropped later, as one queued within a write taken back,
    // leaves the pool with it, and its id to the next fetch.
    pooledByQueue_.try_emplace(row, nullptr);
  });
}

void PendingChanges::PoolAgain(IRow* row) {
  const int64_t oid = IdOf(row);
  IRowPtr pooled;
  ObjectPool& pool = owner_.Pool();
  if (oid < 0 || pool.Find(oid, nullptr, &pooled) == S_OK) return;
  pool.Add(row);
}

void PendingChanges::PutBackPooling(const std::vector<std::pair<IRowPtr, IRowPtr>>& pooled) {
  if (pooled.empty()) return;
  std::unordered_set<IRow*> waiting;
  for (const Queue& queue : lists_) {
    for (const IRowPtr& row : queue.rows) {
      if (row) waiting.insert(row.Get());
    }
  }
  // Within one write, another object of an id may have been pooled in place of one that queuing
  // had pooled itself: what the pool held before the write is found by following them back, to the
  // first that waits again or was pooled before.
  std::unordered_map<IRow*, IRow*> replaced;
  for (const auto& [row, before] : pooled) replaced.try_emplace(row.Get(), before.Get());
  const auto heldBefore = [&](IRow* row) {
    // Each object of the id in turn, until one comes again: that one was pooled first.
    std::unordered_set<IRow*> passed{row};
    IRow* root = replaced.at(row);
    while (root && !passed.contains(root) && !waiting.contains(root)) {
      const auto earlier = replaced.find(root);
      if (earlier == replaced.end()) break;
      passed.insert(root);
      root = earlier->second;
    }
    return root;
  };
  ObjectPool& pool = owner_.Pool();
  for (const auto& [row, before] : pooled) {
    if (waiting.contains(row.Get())) {
      if (pooledByQueue_.try_emplace(row.Get(), before).second && before) ++pooledBefore_;
      continue;
    }
    // The pool holds one object of the id, so that one of them alone is removed. A pool emptied
    // since holds none.
    if (pool.Remove(row) != S_OK) continue;
    if (IRow* const root = heldBefore(row.Get())) pool.Add(root);
  }
  counted_.stale = true;
}

void PendingChanges::EliminateDups(List list, Ids* ids) {
  std::vector<IRowPtr> rows = Detach(list);
  // Rows queued in the order of their ids, as they are usually fetched, hold no id twice: they stay
  // as they are, in the list's own storage.
  if (HoldsAscendingIds(rows, ids)) {
    Rebuild(list, std::move(rows));
    return;
  }
  // The rows in the order of their ids, those of one id in their order on the list.
  std::vector<std::pair<int64_t, size_t>> byId(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) byId[i] = {IdOf(rows[i]), i};
  std::sort(byId.begin(), byId.end());
  // The first object of each id stays. On the changed list, another object of the same id stays
  // too, in its place: a caller that held a row across an abort, an undo or the session's start
  // stored changes with it that the first object does not carry.
  std::vector<bool> keep(rows.size(), false);
  const auto seen = [](IRow* kept, IRow* row) { return kept == row || IsSameObject(kept, row); };
  for (size_t first = 0, end = 0; first < byId.size(); first = end) {
    const int64_t oid = byId[first].first;
    end = first + 1;
    while (end < byId.size() && byId[end].first == oid) ++end;
    if (ids) ids->insert(oid);
    keep[byId[first].second] = true;
    if (list != kChanged) continue;
    for (size_t other = first + 1; other < end; ++other) {
      IRow* row = rows[byId[other].second];
      bool known = false;
      for (size_t earlier = first; earlier < other && !known; ++earlier) {
        known = keep[byId[earlier].second] && seen(rows[byId[earlier].second], row);
      }
      keep[byId[other].second] = !known;
    }
  }
  std::vector<IRowPtr> kept;
  kept.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    if (keep[i]) kept.push_back(std::move(rows[i]));
  }
  Rebuild(list, std::move(kept));
}

bool PendingChanges::HoldsAscendingIds(const std::vector<IRowPtr>& rows, Ids* ids) {
  int64_t last = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const int64_t oid = IdOf(rows[i]);
    if (i > 0 && oid <= last) {
      if (ids) ids->clear();
      return false;
    }
    if (ids) ids->insert(oid);
    last = oid;
  }
  return true;
}

void PendingChanges::DropIds(List list, const Ids& ids) {
  std::vector<IRowPtr> rows = Detach(list);
  std::erase_if(rows, [&](const IRowPtr& row) { return ids.contains(IdOf(row)); });
  Rebuild(list, std::move(rows));
}

void PendingChanges::ReduceChanges() {
  Ids deleted, created;
  EliminateDups(kDeleted, &deleted);
  EliminateDups(kChanged, nullptr);
  EliminateDups(kNew, &created);
  if (deleted.empty() && created.empty()) return;

  // A changed row that is deleted is only deleted; one that is new is inserted as it now is.
  Ids superseded = deleted;
  superseded.insert(created.begin(), created.end());
  DropIds(kChanged, superseded);
  if (deleted.empty() || created.empty()) return;

  // Made and deleted before storage saw it: neither is written.
  DropIds(kNew, deleted);
  DropIds(kDeleted, created);
}

HRESULT PendingChanges::ProcessReentrantChanges() {
  if (!IsEditedOrUpdated(owner_)) return S_FALSE;
  IIndexedObjectSet* changeSet = owner_.Pool().ChangeSet();
  if (!changeSet) return S_OK;
  IEnumIndexedObjectPtr entries;
  RETURN_IF_FAILED(changeSet->get_Entries(&entries));
  IFIDSet* newIds = owner_.Pool().NewRowIds();
  for (;;) {
    int64_t oid = -1;
    IUnknownPtr entry;
    const HRESULT next = entries->Next(&oid, &entry);
    if (next != S_OK) return FAILED(next) ? next : S_OK;
    const IRowPtr row(entry);
    if (!FlagOf(IRowChangeStatePtr(row), &IRowChangeState::get_HasChanges)) continue;
    VARIANT_BOOL isNew = VARIANT_FALSE;
    if (newIds) newIds->Find(oid, &isNew);
    if (isNew) {
      RETURN_IF_FAILED(AddToNewListInternal(row));
      newIds->Delete(oid);
    } else {
      RETURN_IF_FAILED(AddToChangedListInternal(row));
    }
  }
}

void PendingChanges::NotifyBeforeAccess() {
  RelayToSinks<IInternalRowEvents>(owner_, [&](IInternalRowEvents& sink) {
    sink.OnBeforeAccess(&owner_);
    return S_OK;
  });
}

HRESULT PendingChanges::WriteBatches() {
  // What is written can't be taken back: the rows that queuing pooled stay.
  pooledByQueue_.clear();
  pooledBefore_ = 0;
  // Within a transaction of the workspace, the ids of the rows changed are noted, so that a
  // rollback can have the rows that the caller still holds read again; a row inserted within what
  // a rollback takes back is in no storage then, and is asked about as such. Within an edit
  // session whose journal may not answer for the open operation alone, the ids of the rows
  // inserted are noted too, for an abort of the operation.
  const ClassEditState& state = owner_.EditState();
  const bool inOperation =
      state.beingEdited && state.NotesWritesOfOperation() && state.IsEditOperationInProgress();
  const bool noting = inOperation || owner_.Pool().NotesWrittenInTransaction();
  std::vector<int64_t> ids;
  for (const List list : {kChanged, kNew, kDeleted}) {
    if (Count(list) == 0) continue;
    std::vector<IRowPtr> batch = Detach(list);
    const bool notesIds = noting && (list == kChanged || (list == kNew && inOperation));
    if (notesIds) {
      ids.clear();
      for (const IRowPtr& row : batch) ids.push_back(IdOf(row));
    }
    const size_t queued = batch.size();
    const uint64_t step = notesIds && inOperation ? StepsBegunOver(owner_) : 0;
    // A writer that inserts takes off the batch the rows that it did insert, even when it fails.
    const HRESULT written =
        list == kNew ? owner_.InsertArray(batch) : owner_.UpdateArray(batch, list == kDeleted);
    if (notesIds && list == kNew) ids.resize(queued - batch.size());
    if (notesIds && (SUCCEEDED(written) || list == kNew)) {
      if (inOperation) {
        owner_.Pool().NoteWrittenInOperation(ids, step);
      } else {
        owner_.Pool().NoteWrittenInTransaction(ids);
      }
    }
    if (FAILED(written)) {
      PutBack(list, std::move(batch));
      return written;
    }
    flushed_ = true;
    if (list == kDeleted) {
      // The other objects that the deletions told go with them.
      std::vector<IRowPtr> others = TakeOtherObjectsDeletedBy(batch);
      if (!others.empty()) [[unlikely]]
        batch.insert(batch.end(), std::make_move_iterator(others.begin()),
                     std::make_move_iterator(others.end()));
      NoteDeletionsWritten(batch);
      if (noting && !inOperation) owner_.Pool().NoteDeletionsWrittenInTransaction(batch);
    }
    // The list takes back its storage, unless listeners queued rows on it meanwhile: a batch's
    // storage is large, and freeing it and growing it again at every batch costs more than its
    // rows. The storage of a list that grew past its batches while a hold kept them waiting goes.
    batch.clear();
    if (lists_[list].rows.empty() && batch.capacity() <= kKeptRoom) {
      lists_[list].rows.swap(batch);
    }
  }
  return S_OK;
}

// An abort of the operation, an undo or a redo of it, and a discard of the session take back what
// it wrote, or bring it again: the rows whose deletion they take back or bring are told so then.
void PendingChanges::NoteDeletionsWritten(const std::vector<IRowPtr>& rows) {
  const ClassEditState& state = owner_.EditState();
  if (!state.beingEdited) return;
  const bool inOperation = state.IsEditOperationInProgress();
  ObjectPool& pool = owner_.Pool();
  for (const IRowPtr& row : rows) {
    if (row) pool.NoteDeletionWritten(row, inOperation);
  }
}

HRESULT PendingChanges::RefuseWritingWithoutEnd(const GUID& iid) {
  return FdaCoreUtil::ChainError(
      E_FAIL, iid,
      Format(u"rows still wait after %d rounds of writing them: listeners of the writes keep "
             u"storing more",
             kRoundsOfWritingAtMost));
}

HRESULT PendingChanges::Flush(bool tell) {
  if (!IsEditedOrUpdated(owner_)) return S_FALSE;
  const bool outermost = !std::exchange(flushing_, true);
  if (outermost) gaveUp_ = false;
  if (outermost && tell) NotifyBeforeAccess();

  HRESULT result = ProcessReentrantChanges();
  // What listeners and batch writers queue meanwhile is written before the outermost flush ends,
  // for a bounded number of rounds: past them, what still waits is left waiting, as after a
  // failure, for the next flush.
  for (int round = 0; SUCCEEDED(result) && !IsEmpty(); ++round) {
    if (round == kRoundsOfWritingAtMost) {
      gaveUp_ = true;
      result = RefuseWritingWithoutEnd(ITable::kId);
      break;
    }
    const HRESULT noted = RefusableWrite::BeforeFlush(owner_);
    result = noted;
    if (FAILED(result)) break;
    ReduceChanges();
    result = WriteBatches();
    // What a write that may still be refused could begin no step for stands once written.
    if (noted == S_FALSE) RefusableWrite::ForgetWrittenWithoutStep(owner_);
    if (!outermost) break;
  }
  flushing_ = !outermost;
  return FAILED(result) ? result : S_OK;
}

HRESULT PendingChanges::Discard(bool takenBack) {
  pooledByQueue_.clear();
  pooledBefore_ = 0;
  std::vector<OtherObjectDeleted> othersDeleted = std::exchange(othersDeleted_, {});
  std::vector<IRowPtr> changed = Detach(kChanged);
  // When storage took back what was stored, a changed row that the caller may still hold says
  // again what storage holds of it.
  if (takenBack && !changed.empty()) SayWhatStorageHolds(owner_, changed);
  // A changed row dropped unwritten forgets its changes, as a written one does: the caller may
  // still hold it, and storing it again for another change must not bring these back.
  for (const IRowPtr& row : changed) {
    if (const IRowChangeStatePtr changes{row}) changes->ClearChangeState();
  }
  // A new row dropped before its insert is in no storage, and no store of it can put it there: as
  // a deleted row, it refuses the next.
  for (const IRowPtr& row : Detach(kNew)) {
    if (const IRowChangeStatePtr changes{row}) changes->ClearChangeState();
    if (const IRowInternalPtr state{row}) state->NotifyDeleted();
  }
  // A deletion dropped unwritten leaves the row in storage: it says so, and a store or a deletion
  // of it is no longer refused. When storage took back what was stored, a row whose insert was
  // taken back with it is in no storage, and stays deleted: storage is asked.
  std::vector<IRowPtr> deleted = Detach(kDeleted);
  // The other objects that the deletions told are as their rows are.
  for (OtherObjectDeleted& told : othersDeleted) {
    if (ValueOf(told.other, &IRow::get_OID, int64_t{-1}) == told.oid) {
      deleted.push_back(std::move(told.other));
    }
  }
  if (takenBack && !deleted.empty()) {
    std::vector<ObjectPool::DeletedRow> asked;
    asked.reserve(deleted.size());
    for (IRowPtr& row : deleted) {
      if (const int64_t oid = IdOf(row); oid >= 0) asked.push_back({oid, std::move(row)});
    }
    std::erase(deleted, nullptr);
    if (FAILED(TellWhatStorageHolds(owner_, asked, false))) {
      for (const ObjectPool::DeletedRow& row : asked) deleted.push_back(row.row);
    }
  }
  for (const IRowPtr& row : deleted) {
    if (const IRowHoldPtr hold{row}) hold->TakeBackDeletion();
  }
  if (!takenBack) return S_OK;
  // So does a row whose store, or insert, a write within what was taken back had written.
  if (const std::vector<IRowPtr> written = owner_.Pool().TakeRowsToReadAgain(); !written.empty()) {
    SayWhatStorageHolds(owner_, written);
    for (const IRowPtr& row : written) {
      if (const IRowChangeStatePtr changes{row}) changes->ClearChangeState();
    }
  }
  // And a row whose deletion such a write had written, which storage may hold again.
  if (const std::vector<ObjectPool::DeletedRow> told = owner_.Pool().TakeDeletionsToTellAgain();
      !told.empty()) {
    TellWhatStorageHolds(owner_, told, true);
  }
  TellHeldRowsThatStorageLost(owner_);
  return S_OK;
}

// ---- The class's own operations

HRESULT FdbClass::RemoveFromDeletedList(int64_t oid) {
  return pending_->RemoveFromDeletedList(oid);
}

}  // namespace morvath
