#include "morvath/objectclass/editing/refusable_writes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "morvath/core/rows/change_generations.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/editing/object_pool.h"
#include "morvath/objectclass/editing/pending_changes.h"
#include "morvath/objectclass/editing/spatial_cache.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/platform/com/error_info.h"

namespace morvath {

namespace {

/// The ids of the rows, those whose deletion a refused write dropped or those that the pool holds,
/// that storage holds no more, as the step took their insert back too, by whatever road they were
/// inserted: storage is asked about those from the lowest id whose insert the step's rollback took
/// back on. None when it took no insert back, or when storage can't be asked.
std::unordered_set<int64_t> IdsInNoStorage(FdbClass& table, const std::vector<IRowPtr>& rows) {
  std::unordered_set<int64_t> lost;
  const std::optional<int64_t> from = table.Pool().LowestIdRolledBackSinceMark();
  if (!from || rows.empty()) [[likely]]
    return lost;
  std::vector<int64_t> ids;
  for (const IRowPtr& row : rows) {
    if (const int64_t oid = ValueOf(row, &IRow::get_OID, int64_t{-1}); oid >= *from) {
      ids.push_back(oid);
    }
  }
  if (ids.empty()) return lost;
  std::ranges::sort(ids);
  ids.erase(std::ranges::unique(ids).begin(), ids.end());
  std::unordered_set<int64_t> held;
  const HRESULT read =
      ForEachStoredRow(table, ids, table.Fields().OidQueryName(), [&](IRow* stored) {
        held.insert(ValueOf(stored, &IRow::get_OID, int64_t{-1}));
        return S_OK;
      });
  if (FAILED(read)) return lost;
  for (const int64_t oid : ids) {
    if (!held.contains(oid)) lost.insert(oid);
  }
  return lost;
}

/// Makes what a row held when a store of it was queued what it held before that store: each field
/// it changed goes back to its original, the value that the row held when it was last stored or
/// fetched, or, where a cursor wrote the field while an earlier store of the row waited, to what
/// the cursor wrote, which storage holds: it stays changed from its original, for the waiting
/// store. A row that still waits keeps its marks, for its earlier store, whose values passed the
/// rules then; one that waits for nothing has nothing left to write, and its rules start afresh.
void TakeBackStore(HeldRow& held) {
  for (HeldField& field : held.fields) {
    if (field.index < 0) continue;
    if (field.hasWritten) [[unlikely]] {
      field.value = field.written;
      field.decoder = nullptr;
      field.storedShape.clear();
      field.changed = true;
      field.holdsDefault = false;
    } else if (field.hasOriginal) {
      field.value = std::move(field.original);
      field.original.Clear();
      field.decoder = nullptr;
      field.storedShape.clear();
      field.changed = field.hasOriginal = field.holdsDefault = false;
    }
    if (!held.waits) field.unwritten = false;
  }
  held.calculationDone = held.constraintsDone = held.rulesSpent = held.waits;
}

/// As `TakeBackStore`, for a row whose changes are the caller's, made before the write: they stay,
/// with their marks, not stored, as after the caller put them in, and the rules run on them at the
/// row's next store.
void KeepCallersChanges(HeldRow& held) {
  held.calculationDone = held.constraintsDone = held.rulesSpent = false;
}

IUnknownPtr WorkspaceOf(FdbClass& table) {
  IWorkspacePtr workspace;
  table.get_Workspace(&workspace);
  return IUnknownPtr(workspace);
}

}  // namespace

RefusableWrite::RefusableWrite(FdbClass& table, IUnknown* own) {
  if (!(table.EditState().beingEdited || table.EditState().beingUpdated)) return;
  OpenSpans& spans = *(spans_ = &onThread_);
  table_ = &table;
  own_ = own;
  outer_ = std::exchange(spans.open, this);
  enclosing_ = std::exchange(spans.queuing, this);
  outerEpoch_ = std::exchange(spans.epoch, epoch_ = ++spans.last);
  changesFrom_ = ChangeGenerations::Open();
}

RefusableWrite::RefusableWrite(IUnknown* workspace, ITransactionRollbackImpl* steps)
    : workspace_(workspace), step_(steps) {
  OpenSpans& spans = *(spans_ = &onThread_);
  outer_ = std::exchange(spans.open, this);
  enclosing_ = std::exchange(spans.queuing, this);
  outerEpoch_ = std::exchange(spans.epoch, epoch_ = ++spans.last);
  changesFrom_ = ChangeGenerations::Open();
}

RefusableWrite::~RefusableWrite() { End(S_OK); }

uint64_t RefusableWrite::OpenEpoch() { return onThread_.epoch; }

bool RefusableWrite::IsInnermost() const { return spans_ && spans_->queuing == this; }

HRESULT RefusableWrite::End(HRESULT result) {
  if (!spans_ || std::exchange(ended_, true)) return result;
  // Spans end in the order opposite to that in which they began.
  OpenSpans& spans = *spans_;
  spans.open = outer_;
  spans.queuing = enclosing_;
  spans.epoch = outerEpoch_;
  if (SUCCEEDED(result) && step_) {
    // A step outside a transaction is kept as the workspace keeps writes there, an inner one goes
    // into the outer: a failure to keep it takes back what the flushes wrote.
    if (table_) {
      if (const HRESULT kept = step_->KeepStep(); FAILED(kept)) result = kept;
    }
    if (SUCCEEDED(result)) {
      step_ = nullptr;
      ForgetWrittenAround();
    }
  }
  if (FAILED(result)) TakeBack();
  flushed_.clear();
  return result;
}

HRESULT RefusableWrite::BeforeFlush(FdbClass& table) {
  RefusableWrite* const span = onThread_.open;
  return span ? span->NoteFlush(table, span->epoch_) : S_OK;
}

// The spans note the class, so that a refusal asks about the rows that the pool then holds of what
// the insert gave, an object that a fetch handed out of it.
HRESULT RefusableWrite::BeginStepsForInsert(FdbClass& table) {
  RETURN_IF_FAILED(BeginStepsFromOutermost(WorkspaceOf(table)));
  for (RefusableWrite* span = this; span; span = span->outer_) {
    if (span->step_) span->EntryOver(table);
  }
  return S_OK;
}

HRESULT RefusableWrite::BeforeQueue(FdbClass& table, IRow* row, bool deletion) {
  const OpenSpans& spans = onThread_;
  std::optional<HeldRow> held;
  for (RefusableWrite* span = spans.queuing; span; span = span->enclosing_) {
    RETURN_IF_FAILED(
        span->NoteQueued(table, row, deletion, span == spans.queuing, spans.epoch, held));
  }
  return S_OK;
}

RefusableWrite::Flushed* RefusableWrite::EntryOver(FdbClass& table) {
  const auto entry = std::ranges::find(flushed_, &table, &Flushed::table);
  if (entry != flushed_.end()) return &*entry;
  if (!IsOver(table)) return nullptr;
  Flushed& made = flushed_.emplace_back();
  made.holder = table.AsUnknown();
  made.table = &table;
  return &made;
}

HRESULT RefusableWrite::NoteQueued(FdbClass& table, IRow* row, bool deletion, bool direct,
                                   uint64_t innermost, std::optional<HeldRow>& held) {
  Flushed* const entry = EntryOver(table);
  // A deletion changes nothing that a take-back would put back in the row, and the write's own
  // rows are left to it.
  if (!entry || deletion || (direct && writingOwn_ && IsOwn(table, row))) return S_OK;
  const auto [seen, first] = entry->seen.try_emplace(row, Flushed::kNotHeld);
  if (!first) {
    // Held before, at a flush or at a queue: as it was then, before this store.
    if (seen->second != Flushed::kNotHeld) {
      uint64_t& stored = entry->held[seen->second].stored;
      if (stored == 0) stored = innermost;
    }
    return S_OK;
  }
  const IRowHoldPtr hold{row};
  if (!hold) return S_OK;
  if (!held) {
    // Queued, the row still holds what it held before the store, as the originals of its changes.
    HeldRow values;
    if (const HRESULT made = hold->HoldRow(&values); FAILED(made)) {
      entry->seen.erase(seen);
      return made;
    }
    held = std::move(values);
  }
  seen->second = entry->held.size();
  entry->held.push_back({IRowPtr(row), *held, innermost, innermost});
  return S_OK;
}

bool RefusableWrite::IsOwn(const FdbClass& table, IRow* row) const {
  // A write of one row queues the very pointer that it was given.
  if (row == own_) return true;
  if (&table != table_ || !own_) return false;
  if (const ISetPtr rows{own_}) {
    VARIANT_BOOL found = VARIANT_FALSE;
    return SUCCEEDED(rows->Find(row, &found)) && found;
  }
  return IsSameObject(row, own_);
}

HRESULT RefusableWrite::NoteFlush(FdbClass& table, uint64_t innermost) {
  // An outer span's step begins before the inner's, within which the flush writes.
  const HRESULT outer = outer_ ? outer_->NoteFlush(table, innermost) : S_OK;
  RETURN_IF_FAILED(outer);
  // The innermost span over the class answers: when it could begin no step, the flush stands for
  // it and for the spans around it up to one that began its step; when it began one, the spans
  // around it that could begin none let go of what the flush wrote only as it keeps that step,
  // since its refusal takes the flush back.
  return IsOver(table) ? Note(table, innermost) : outer;
}

bool RefusableWrite::WouldTakeBackWritesOf(FdbClass& table) {
  for (RefusableWrite* span = onThread_.open; span; span = span->outer_) {
    if (!span->IsOver(table)) continue;
    const auto entry = std::ranges::find(span->flushed_, &table, &Flushed::table);
    const bool written = entry != span->flushed_.end() && entry->noted;
    // A row of the write's own class may wait from an earlier store and hold the values being
    // written: a flush would write them, and nothing could take them back. With nothing of the
    // class waiting or written within the span, a flush writes nothing, and a stop leaves nothing
    // to put back.
    if (&table == span->table_ && (!table.Pending().IsEmpty() || written)) return true;
    if (!span->step_) {
      // Before the step, a flush stands: it must not write what was queued within the span.
      if (QueuedWithin(table, span->epoch_)) return true;
      continue;
    }
    if (!table.Pending().IsEmpty() || written) return true;
  }
  return false;
}

bool RefusableWrite::QueuedWithin(FdbClass& table, uint64_t epoch) {
  const PendingChanges& pending = table.Pending();
  return std::ranges::any_of(
      std::array{PendingChanges::kNew, PendingChanges::kChanged, PendingChanges::kDeleted},
      [&](PendingChanges::List list) {
        // An entry that a refusal within the span took back is left empty: nothing waits there.
        const std::vector<IRowPtr>& rows = pending.Queued(list);
        return std::any_of(rows.begin() + static_cast<ptrdiff_t>(pending.QueuedBefore(list, epoch)),
                           rows.end(), [](const IRowPtr& row) { return row.Get() != nullptr; });
      });
}

// The open epoch stays: rows queued meanwhile stand after the starts of the open spans, which the
// lists keep.
RefusableWrite::Apart::Apart() : open_(std::exchange(onThread_.open, nullptr)) {}

RefusableWrite::Apart::~Apart() { onThread_.open = open_; }

void RefusableWrite::ForgetWrittenApart(FdbClass& table) {
  ForgetWritten(onThread_.queuing, table, false);
}

void RefusableWrite::ForgetWrittenWithoutStep(FdbClass& table) {
  ForgetWritten(onThread_.queuing, table, true);
}

void RefusableWrite::ForgetWrittenAround() {
  for (const Flushed& each : flushed_) {
    if (each.noted) ForgetWritten(enclosing_, *each.table, true);
  }
}

void RefusableWrite::ForgetWritten(RefusableWrite* from, FdbClass& table, bool toStep) {
  std::optional<std::unordered_set<IRow*>> waiting;
  for (RefusableWrite* span = from; span; span = span->enclosing_) {
    // A span that began its step over the class noted the flush: what it wrote is the span's to
    // take back, and so is the letting go of it, for the spans around it, as the span keeps it.
    if (toStep && span->step_ && span->IsOver(table)) return;
    const auto entry = std::ranges::find(span->flushed_, &table, &Flushed::table);
    // A class that a flush within the span noted is refused a flush apart from it.
    if (entry == span->flushed_.end() || entry->noted) continue;
    if (!waiting) {
      waiting.emplace();
      const PendingChanges& pending = table.Pending();
      for (const PendingChanges::List list :
           {PendingChanges::kNew, PendingChanges::kChanged, PendingChanges::kDeleted}) {
        for (const IRowPtr& row : pending.Queued(list)) waiting->insert(row.Get());
      }
    }
    std::erase_if(entry->held, [&](const Flushed::Held& held) {
      if (waiting->contains(held.row.Get())) return false;
      entry->seen.erase(held.row.Get());
      return true;
    });
    for (size_t place = 0; place < entry->held.size(); ++place) {
      entry->seen[entry->held[place].row.Get()] = place;
    }
  }
}

bool RefusableWrite::IsOpenOver(IUnknown* workspace) {
  for (RefusableWrite* span = onThread_.open; span; span = span->outer_) {
    if (span->IsOverWorkspace(workspace)) return true;
  }
  return false;
}

HRESULT RefusableWrite::BeginStepsFromOutermost(IUnknown* workspace) {
  // As a flush notes the spans, the outermost first.
  if (outer_) RETURN_IF_FAILED(outer_->BeginStepsFromOutermost(workspace));
  if (!IsOverWorkspace(workspace)) return S_OK;
  const HRESULT begun = BeginStep();
  return FAILED(begun) ? begun : S_OK;
}

HRESULT RefusableWrite::BeginStepsAndHold(FdbClass* table, IUnknown* workspace, IRow& row) {
  RETURN_IF_FAILED(BeginStepsFromOutermost(workspace));
  if (!table) return S_OK;
  if (!table->ObjectPoolingEnabled()) {
    NoteWrittenAtOnce(table, &row);
    if (IRow* const caller = table->RowBeingWritten()) NoteWrittenAtOnce(table, caller);
    return S_OK;
  }
  const IRowHoldPtr hold{&row};
  if (!hold) return S_OK;
  // A row whose store does not wait says what storage holds once the step is taken back; one whose
  // store waits keeps what it holds, and so must hold what that store left, and not a change that
  // the cursor writes within the span, which a flush would write later. So must one that holds
  // changes of the caller's only, made before the span, which it keeps.
  std::optional<HeldRow> held;
  bool noted = false;
  const uint64_t innermost = spans_->epoch;
  for (RefusableWrite* span = this; span; span = span->outer_) {
    if (!span->step_ || span->IsOwn(*table, &row)) continue;
    Flushed* const entry = span->EntryOver(*table);
    if (!entry || entry->seen.contains(&row)) continue;
    if (!held) {
      HeldRow values;
      RETURN_IF_FAILED(hold->HoldRow(&values));
      held = std::move(values);
    }
    if (!held->waits && !span->HoldsOnlyCallersChanges(*held)) {
      if (!std::exchange(noted, true)) RETURN_IF_FAILED(NoteUnpooledWrittenAtOnce(*table, row));
      continue;
    }
    entry->seen.emplace(&row, entry->held.size());
    // Written within the span as a store within it is: its take-back puts back what the store that
    // waits left.
    entry->held.push_back({IRowPtr(&row), *held, innermost, innermost});
  }
  return S_OK;
}

HRESULT RefusableWrite::BeginStepsAndHoldPooled(FdbClass* table, IUnknown* workspace, int64_t id) {
  IRowPtr pooled;
  if (table && table->ObjectPoolingEnabled()) table->FindInObjectPool(id, &pooled);
  if (!pooled) return BeginStepsFromOutermost(workspace);
  return BeginStepsAndHold(table, workspace, *pooled);
}

// The rollback reads again the rows that the pool holds: another object of the row is read by no
// one, and is noted as a row of a class that pools none.
HRESULT RefusableWrite::NoteUnpooledWrittenAtOnce(FdbClass& table, IRow& row) {
  IRowPtr pooled;
  if (table.FindInObjectPool(ValueOf(&row, &IRow::get_OID, int64_t{-1}), &pooled) != S_OK ||
      !IsSameObject(pooled, &row)) {
    NoteWrittenAtOnce(&table, &row);
  }
  return S_OK;
}

// A span that began no step over the class's workspace takes nothing back of the write. A write
// that then fails leaves the row's changes unwritten, which it keeps as the refusal reads it.
void RefusableWrite::NoteWrittenAtOnce(FdbClass* table, IRow* row) {
  if (!table || !row) return;
  for (RefusableWrite* span = this; span; span = span->outer_) {
    if (!span->step_) continue;
    Flushed* const entry = span->EntryOver(*table);
    if (entry && entry->seenWrittenAtOnce.insert(row).second)
      entry->writtenAtOnce.emplace_back(row);
  }
}

// A row that says it is deleted is as the rollback told it; the values that it changed after the
// write, and has not written, stay, with their marks.
void RefusableWrite::SayWhatStorageHoldsOfWrittenAtOnce(Flushed& entry) {
  std::vector<IRowPtr> rows = std::move(entry.writtenAtOnce);
  entry.seenWrittenAtOnce.clear();
  std::erase_if(rows, [](const IRowPtr& row) {
    return FlagOf(IRowBufferStatePtr(row), &IRowBufferState::get_IsDeleted);
  });
  if (!rows.empty()) SayWhatStorageHolds(*entry.table, rows, true);
}

bool RefusableWrite::HoldsOnlyCallersChanges(const HeldRow& held) const {
  return held.lastChange < changesFrom_ && std::ranges::any_of(held.fields, &HeldField::changed);
}

bool RefusableWrite::IsOver(FdbClass& table) {
  if (&table == table_) return true;
  if (!workspace_) workspace_ = WorkspaceOf(*table_);
  return workspace_ && IsSameObject(WorkspaceOf(table), workspace_);
}

bool RefusableWrite::IsOverWorkspace(IUnknown* workspace) {
  if (!workspace_) workspace_ = WorkspaceOf(*table_);
  return workspace_ && IsSameObject(workspace_, workspace);
}

HRESULT RefusableWrite::BeginStep() {
  if (step_) return S_OK;
  ITransactionRollbackImplPtr steps;
  RETURN_IF_FAILED(table_->GetWorkspaceAs(&steps));
  const HRESULT begun = steps ? steps->BeginStepAlone(epoch_) : S_FALSE;
  if (begun == S_OK) step_ = std::move(steps);
  return begun;
}

HRESULT RefusableWrite::Note(FdbClass& table, uint64_t innermost) {
  // Without a step nothing written could be taken back, and the rows are left as they are.
  if (const HRESULT begun = BeginStep(); begun != S_OK) return begun;
  auto entry = std::ranges::find(flushed_, &table, &Flushed::table);
  const bool made = entry == flushed_.end();
  if (made) {
    entry = flushed_.emplace(flushed_.end());
    entry->holder = table.AsUnknown();
    entry->table = &table;
  }
  const bool first = !entry->noted;
  const size_t heldBefore = entry->held.size();
  const HRESULT noted = NoteLists(table, *entry, first, innermost);
  if (SUCCEEDED(noted)) {
    entry->noted = true;
  } else if (made) {
    // A class noted in part is noted again, whole, by the next flush.
    flushed_.erase(entry);
  } else if (first) {
    // What its queues held stays; what the flush found goes.
    while (entry->held.size() > heldBefore) {
      entry->seen.erase(entry->held.back().row.Get());
      entry->held.pop_back();
    }
    for (auto& list : entry->waiting) list.clear();
    for (auto& list : entry->queued) list.clear();
    entry->pooled.clear();
    entry->pooledWithin.clear();
    entry->seenPooled.clear();
    entry->toldDeleted.clear();
    entry->seenTold.clear();
  }
  return noted;
}

HRESULT RefusableWrite::NoteLists(FdbClass& table, Flushed& entry, bool first,
                                  uint64_t innermost) const {
  const PendingChanges& pending = table.Pending();
  // The flush forgets which rows queuing pooled in place of others, as a write that stays does.
  for (const auto& [row, before] : pending.PooledByQueue()) {
    if (entry.seenPooled.insert(row).second) {
      entry.pooled.emplace_back(row, before);
      entry.pooledWithin.push_back(innermost);
    }
  }
  // The flush notes the told objects with the deletions that it writes, and forgets them.
  for (const PendingChanges::OtherObjectDeleted& told : pending.OthersDeleted()) {
    if (entry.seenTold.insert(told.other.Get()).second) {
      entry.toldDeleted.push_back({told, innermost});
    }
  }
  for (const PendingChanges::List list :
       {PendingChanges::kNew, PendingChanges::kChanged, PendingChanges::kDeleted}) {
    const std::vector<IRowPtr>& rows = pending.Queued(list);
    // The rows queued before the span stand first on each list until the list is next written,
    // which the first flush within the span does.
    const size_t waiting = first ? pending.QueuedBefore(list, epoch_) : 0;
    for (size_t place = 0; place < rows.size(); ++place) {
      IRow* row = rows[place];
      if (!row) continue;
      const bool within = place >= waiting;
      if (within) {
        entry.queued[list].push_back({IRowPtr(row), innermost});
      } else {
        entry.waiting[list].emplace_back(row);
      }
      // Writing a deletion changes nothing in the row that a take-back would put back, as at its
      // queue: the row is not held, and a large deletion costs no copy of each row it deletes. A
      // refusal puts the deletion back on its list, or tells the row that it was taken back.
      if (list == PendingChanges::kDeleted) continue;
      const auto [seen, first] = entry.seen.try_emplace(row, Flushed::kNotHeld);
      if (!first) {
        if (within && seen->second != Flushed::kNotHeld && entry.held[seen->second].stored == 0) {
          entry.held[seen->second].stored = innermost;
        }
        continue;
      }
      if (const IRowHoldPtr hold{row}) {
        // A row that can't be held as it was would keep what the flush wrote of it when the write
        // is refused, and its store would be lost: the flush writes nothing instead.
        HeldRow held;
        if (const HRESULT made = hold->HoldRow(&held); FAILED(made)) {
          entry.seen.erase(seen);
          return made;
        }
        seen->second = entry.held.size();
        entry.held.push_back({IRowPtr(row), std::move(held), innermost, within ? innermost : 0});
      }
    }
  }
  return S_OK;
}

void RefusableWrite::TakeBack() {
  const ITransactionRollbackImplPtr step = std::move(step_);
  if (!step) return;
  for (Flushed& each : flushed_) {
    NoteDeletedMadeAtOnce(each);
    each.table->Pool().MarkInsertsRolledBack();
  }
  // Storage that kept the rows must not get them twice; the step is then kept, so that the steps
  // of the spans around it still end as they began. The owner of its step has taken it back.
  if (table_ && FAILED(step->TakeBackStep())) {
    IErrorInfoPtr failure;
    GetErrorInfo(0, &failure);
    step->KeepStep();
    SetErrorInfo(0, failure);
    ForgetWrittenAround();
    return;
  }
  const std::unordered_set<IUnknown*> own = OwnRows();
  for (Flushed& each : flushed_) {
    // Nothing waits on a class that has left its mode since: it has no lists to put back.
    const ClassEditState& state = each.table->EditState();
    if (!state.beingEdited && !state.beingUpdated) continue;
    TakeBack(each, own);
    // What the spans around this one noted of these flushes is as this one has put it back.
    for (RefusableWrite* span = outer_; span; span = span->outer_) {
      span->ForgetNotedWithin(*each.table, epoch_);
    }
  }
  for (Flushed& each : flushed_) {
    TellHeldRowsInNoStorage(*each.table, own);
    if (!each.writtenAtOnce.empty()) [[unlikely]]
      SayWhatStorageHoldsOfWrittenAtOnce(each);
  }
}

// A row that waits to be inserted is in no storage until its store is written, and the write's own
// rows are left to the write.
void RefusableWrite::TellHeldRowsInNoStorage(FdbClass& table,
                                             const std::unordered_set<IUnknown*>& own) {
  const std::optional<int64_t> from = table.Pool().LowestIdRolledBackSinceMark();
  if (!from || !table.ObjectPoolingEnabled()) [[likely]]
    return;
  PendingChanges& pending = table.Pending();
  std::vector<IRowPtr> rows;
  for (ObjectPool::DeletedRow& held : table.Pool().PooledFrom(*from)) {
    if (FlagOf(IRowBufferStatePtr(held.row), &IRowBufferState::get_IsDeleted) ||
        own.contains(IdentityOf(held.row)) ||
        std::ranges::any_of(pending.ListsHolding(held.row), std::identity{})) {
      continue;
    }
    rows.push_back(std::move(held.row));
  }
  const std::unordered_set<int64_t> lost = IdsInNoStorage(table, rows);
  if (lost.empty()) return;
  for (const IRowPtr& row : rows) {
    if (!lost.contains(ValueOf(row, &IRow::get_OID, int64_t{-1}))) continue;
    if (const IRowChangeStatePtr changes{row}) changes->ClearChangeState();
    if (const IRowInternalPtr state{row}) state->NotifyDeleted();
  }
}

// The rollback tells the rows made at once within the step, which it takes out of storage, and
// forgets them; a deletion of one that is dropped then must not have it say that storage holds it.
void RefusableWrite::NoteDeletedMadeAtOnce(Flushed& entry) {
  const RowsMadeAtOnce& made = entry.table->EditState().madeAtOnce;
  if (made.IsEmpty()) [[likely]]
    return;
  const auto note = [&](IRow* row) {
    if (row && made.Holds(row)) entry.deletedMadeAtOnce.insert(row);
  };
  for (const Flushed::Queued& queued : entry.queued[PendingChanges::kDeleted]) note(queued.row);
  for (const IRowPtr& row : entry.table->Pending().Queued(PendingChanges::kDeleted)) note(row);
}

std::unordered_set<IUnknown*> RefusableWrite::OwnRows() const {
  std::unordered_set<IUnknown*> own;
  if (const ISetPtr rows{own_}) {
    ForEachMember<IRow>(rows, [&](IRow* row) { own.insert(IdentityOf(row)); });
    rows->Reset();
  } else if (own_) {
    own.insert(IdentityOf(own_));
  }
  return own;
}

void RefusableWrite::TakeBack(Flushed& entry, const std::unordered_set<IUnknown*>& own) const {
  PendingChanges& pending = entry.table->Pending();
  // A row whose deletion was written before, and which an undo within the write told was made
  // again, is as storage holds it once the step has taken that undo back too, whatever deletion of
  // it the write queued: it is asked once the lists are put back, and stays noted, as before the
  // write. Taking a row off the lists may forget it as noted. One that still waits is left to what
  // waits of it.
  ObjectPool& pool = entry.table->Pool();
  std::unordered_set<IRow*> notedBefore;
  std::vector<ObjectPool::DeletedRow> noted;
  if (pool.HasDeletionsWritten()) [[unlikely]] {
    for (const ObjectPool::DeletedRow& row : pool.DeletionsWritten()) {
      notedBefore.insert(row.row.Get());
    }
  }
  // The rows queued before the span wait again; those queued within it, which the flushes wrote
  // or which were queued since, are dropped. The lists of a class that no flush wrote still hold
  // the first, and give up the others.
  std::array<std::vector<IRowPtr>, 3> lists;
  std::array<std::vector<IRowPtr>, 3> dropped;
  if (entry.noted) {
    lists = std::move(entry.waiting);
    for (size_t list = 0; list < lists.size(); ++list) {
      for (const Flushed::Queued& queued : entry.queued[list]) dropped[list].push_back(queued.row);
      for (const IRowPtr& row : pending.Queued(static_cast<PendingChanges::List>(list))) {
        if (row) dropped[list].push_back(row);
      }
    }
  } else {
    dropped = pending.TakeOffQueuedWithin(epoch_);
  }
  // Which lists each dropped row still waits on, once they are put back. The lists of a class that
  // no flush wrote tell it by their count of entries, which costs only the rows queued since a
  // take-back last asked; those of one that a flush wrote are the rows noted then, which the flush
  // has gone through anyway.
  std::unordered_map<IRow*, std::array<bool, 3>> waitsOn;
  for (const std::vector<IRowPtr>& rows : dropped) {
    for (const IRowPtr& row : rows) {
      if (!row || waitsOn.contains(row.Get())) continue;
      waitsOn.emplace(row.Get(),
                      entry.noted ? std::array<bool, 3>{} : pending.ListsHolding(row.Get()));
    }
  }
  if (entry.noted && !waitsOn.empty()) {
    for (size_t list = 0; list < lists.size(); ++list) {
      for (const IRowPtr& row : lists[list]) {
        if (const auto found = waitsOn.find(row.Get()); found != waitsOn.end()) {
          found->second[list] = true;
        }
      }
    }
  }
  const auto waitsIn = [&](PendingChanges::List list, IRow* row) {
    const auto found = waitsOn.find(row);
    return found != waitsOn.end() && found->second[list];
  };
  // Another row, which only the putting back of deletions asks of, once the lists are put back,
  // is asked of them.
  const auto waits = [&](IRow* row) {
    const auto found = waitsOn.find(row);
    return std::ranges::any_of(found != waitsOn.end() ? found->second : pending.ListsHolding(row),
                               std::identity{});
  };
  const auto isOwn = [&](IRow* row) { return !own.empty() && own.contains(IdentityOf(row)); };
  // A row stored within the span whose store did not wait before it says what storage holds: the
  // originals of its changes are what it held when last fetched or stored, which an update cursor
  // may have written over since. One held with no change made within the span, neither before
  // the flush that held it nor before its first store within it, was held as the span found it:
  // its changes are the caller's, made before the write, and it is put back as it was, its changes
  // not stored. A change that the write made in it, a listener's or a rule's, can't be told from
  // the caller's: each of its changes goes back to its original then.
  std::vector<IRowPtr> readAgain;
  for (Flushed::Held& held : entry.held) {
    const IRowHoldPtr hold{held.row};
    if (!hold) continue;
    // A row held as waiting waited for a store queued before the span, which waits again once the
    // lists are put back: a row stored within the span was held before that store marked it
    // waiting, and one that a flush without a step wrote was let go of then.
    // A store within the span goes with it; the write's own rows are left to the write.
    if (held.stored != 0 && !isOwn(held.row)) {
      if (HoldsOnlyCallersChanges(held.values)) {
        KeepCallersChanges(held.values);
      } else {
        if (!held.values.waits) readAgain.push_back(held.row);
        TakeBackStore(held.values);
      }
    }
    hold->PutBackRow(held.values);
  }
  // A dropped row says what storage now holds of it.
  const std::unordered_set<int64_t> lost =
      IdsInNoStorage(*entry.table, dropped[PendingChanges::kDeleted]);
  const auto drop = [&](PendingChanges::List list, IRow* row) {
    if (waitsIn(list, row)) return;
    if (list == PendingChanges::kDeleted) {
      // Its deletion is taken back: storage holds it as before, unless the step took its insert
      // away too, by whatever road it was inserted.
      const RowsMadeAtOnce& made = entry.table->EditState().madeAtOnce;
      if (entry.deletedMadeAtOnce.contains(row) && !made.Holds(row)) [[unlikely]]
        return;
      if (!lost.empty() && lost.contains(ValueOf(row, &IRow::get_OID, int64_t{-1}))) [[unlikely]] {
        if (const IRowInternalPtr state{row}) state->NotifyDeleted();
      } else if (const IRowHoldPtr hold{row}) {
        hold->TakeBackDeletion();
      }
      if (notedBefore.contains(row) && !waits(row)) [[unlikely]] {
        noted.push_back({ValueOf(row, &IRow::get_OID, -1), IRowPtr(row)});
      }
    } else if (list == PendingChanges::kNew && !waits(row) && !isOwn(row)) {
      // In no storage, as a new row dropped unwritten: its next store is refused. The write's own
      // new row is left to the write, to be stored again.
      if (const IRowChangeStatePtr changes{row}) changes->ClearChangeState();
      if (const IRowInternalPtr state{row}) state->NotifyDeleted();
    }
  };
  bool tookAny = entry.noted;
  for (const PendingChanges::List list :
       {PendingChanges::kNew, PendingChanges::kChanged, PendingChanges::kDeleted}) {
    for (const IRowPtr& row : dropped[list]) drop(list, row);
    tookAny = tookAny || !dropped[list].empty();
  }
  if (entry.noted) {
    pending.PutBackLists(std::move(lists));
    if (!entry.queued[PendingChanges::kDeleted].empty() || !entry.toldDeleted.empty()) [[unlikely]]
      PutBackDeletionsWritten(entry, dropped[PendingChanges::kNew], lost, waits, notedBefore,
                              noted);
    pending.PutBackPooling(entry.pooled);
  }
  // One that waits again, or that is in no storage, is left as it was put back.
  std::erase_if(readAgain, [&](const IRowPtr& row) {
    return waits(row) || FlagOf(IRowBufferStatePtr(row), &IRowBufferState::get_IsDeleted);
  });
  if (!readAgain.empty()) SayWhatStorageHolds(*entry.table, readAgain);
  if (!noted.empty()) [[unlikely]] {
    for (const ObjectPool::DeletedRow& row : noted) pool.NoteDeletionWritten(row.row, false);
    // A row that can't be read keeps what it was told.
    TellWhatStorageHolds(*entry.table, noted, true);
  }
  // A full cache took in what the refused write queued: searches go to storage until it is filled
  // again.
  if (const ClassSpatialCache& cache = entry.table->SpatialCache(); tookAny && cache.IsFull()) {
    cache.features->Clear();
  }
}

// A row whose deletion a flush wrote left the pool then, and is the object of its id again, unless
// the pool has handed out another since; and once the lists are put back, the pool goes back to
// what it held before the deletion was queued. One made within the span is in no storage. So are
// the other objects of the id that the deletion told that they are deleted: they say that they are
// not, and are asked with the deleted rows when a deletion of theirs was noted.
void RefusableWrite::PutBackDeletionsWritten(Flushed& entry, const std::vector<IRowPtr>& made,
                                             const std::unordered_set<int64_t>& lost,
                                             const std::function<bool(IRow*)>& waits,
                                             const std::unordered_set<IRow*>& notedBefore,
                                             std::vector<ObjectPool::DeletedRow>& noted) {
  PendingChanges& pending = entry.table->Pending();
  const std::unordered_set<IRow*> madeWithin = [&] {
    std::unordered_set<IRow*> rows;
    for (const IRowPtr& row : made) rows.insert(row.Get());
    return rows;
  }();
  const auto inNoStorage = [&](IRow* row) {
    return !lost.empty() && lost.contains(ValueOf(row, &IRow::get_OID, int64_t{-1}));
  };
  // A row pooled again is no deletion written any more: the pool hands it out, and its deletion
  // taken back changed nothing that it holds, a change not stored included. Unless another object
  // of the id has been handed out since, which leaves it noted, to be asked.
  ObjectPool& pool = entry.table->Pool();
  std::unordered_set<IRow*> pooledAgain;
  for (const Flushed::Queued& queued : entry.queued[PendingChanges::kDeleted]) {
    if (waits(queued.row) || madeWithin.contains(queued.row.Get()) || inNoStorage(queued.row)) {
      continue;
    }
    IRowPtr pooled;
    if (pool.Find(ValueOf(queued.row, &IRow::get_OID, int64_t{-1}), nullptr, &pooled) == S_OK) {
      continue;
    }
    pool.Remove(queued.row);
    pending.PoolAgain(queued.row);
    pooledAgain.insert(queued.row.Get());
  }
  if (!pooledAgain.empty()) {
    std::erase_if(noted, [&](const ObjectPool::DeletedRow& row) {
      return pooledAgain.contains(row.row.Get());
    });
  }
  if (entry.toldDeleted.empty()) return;
  std::vector<PendingChanges::OtherObjectDeleted> told;
  told.reserve(entry.toldDeleted.size());
  for (const Flushed::Told& each : entry.toldDeleted) told.push_back(each.told);
  std::vector<IRowPtr> undeleted;
  pending.PutBackOthersDeleted(told, undeleted);
  for (const IRowPtr& row : undeleted) {
    if (inNoStorage(row)) [[unlikely]] {
      if (const IRowInternalPtr state{row}) state->NotifyDeleted();
      continue;
    }
    if (notedBefore.contains(row.Get()) && !waits(row)) {
      noted.push_back({ValueOf(row, &IRow::get_OID, -1), row});
    }
  }
}

void RefusableWrite::ForgetNotedWithin(const FdbClass& table, uint64_t epoch) {
  const auto entry = std::ranges::find(flushed_, &table, &Flushed::table);
  if (entry == flushed_.end()) return;
  // What was noted within the span came after all that was noted before it.
  while (!entry->held.empty() && entry->held.back().within >= epoch) {
    entry->seen.erase(entry->held.back().row.Get());
    entry->held.pop_back();
  }
  // A row held before and stored within it only is as the inner span left it.
  for (Flushed::Held& held : entry->held) {
    if (held.stored >= epoch) held.stored = 0;
  }
  for (auto& queued : entry->queued) {
    while (!queued.empty() && queued.back().within >= epoch) queued.pop_back();
  }
  while (!entry->pooledWithin.empty() && entry->pooledWithin.back() >= epoch) {
    entry->seenPooled.erase(entry->pooled.back().first.Get());
    entry->pooled.pop_back();
    entry->pooledWithin.pop_back();
  }
  while (!entry->toldDeleted.empty() && entry->toldDeleted.back().within >= epoch) {
    entry->seenTold.erase(entry->toldDeleted.back().told.other.Get());
    entry->toldDeleted.pop_back();
  }
}

}  // namespace morvath
