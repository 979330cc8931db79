#include "morvath/objectclass/editing/refusable_writes.h"

#include <algorithm>
#include <utility>

#include "morvath/model/workspace/workspace.h"
#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/editing/pending_changes.h"
#include "morvath/objectclass/editing/spatial_cache.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/com/error_info.h"

namespace morvath {
namespace {

/// The innermost span open on this thread, and the number of the last one opened.
struct OpenSpans {
  RefusableWrite* open = nullptr;
  uint64_t epoch = 0;
  uint64_t last = 0;
};

OpenSpans& Spans() {
  thread_local OpenSpans spans;
  return spans;
}

IUnknownPtr WorkspaceOf(FdbClass& table) {
  IWorkspacePtr workspace;
  table.get_Workspace(&workspace);
  return IUnknownPtr(workspace);
}

}  // namespace

RefusableWrite::RefusableWrite(FdbClass& table) {
  if (!(table.EditState().beingEdited || table.EditState().beingUpdated)) return;
  OpenSpans& spans = Spans();
  table_ = &table;
  outer_ = std::exchange(spans.open, this);
  spans.epoch = epoch_ = ++spans.last;
}

RefusableWrite::~RefusableWrite() { End(S_OK); }

uint64_t RefusableWrite::OpenEpoch() { return Spans().epoch; }

HRESULT RefusableWrite::End(HRESULT result) {
  if (!table_ || std::exchange(ended_, true)) return result;
  // Spans end in the order opposite to that in which they began.
  OpenSpans& spans = Spans();
  spans.open = outer_;
  spans.epoch = outer_ ? outer_->epoch_ : 0;
  if (SUCCEEDED(result) && step_) {
    // A step of its own commits here, an inner one goes into the outer: a failed commit takes back
    // what the flushes wrote.
    if (const HRESULT kept = step_->KeepStep(); FAILED(kept)) result = kept;
    if (SUCCEEDED(result)) step_ = nullptr;
  }
  if (FAILED(result)) TakeBack();
  flushed_.clear();
  return result;
}

HRESULT RefusableWrite::BeforeFlush(FdbClass& table) {
  RefusableWrite* const span = Spans().open;
  return span ? span->NoteFlush(table) : S_OK;
}

HRESULT RefusableWrite::NoteFlush(FdbClass& table) {
  // An outer span's step begins before the inner's, within which the flush writes.
  if (outer_) RETURN_IF_FAILED(outer_->NoteFlush(table));
  return IsOver(table) ? Note(table) : S_OK;
}

bool RefusableWrite::WouldTakeBackWritesOf(FdbClass& table) {
  for (RefusableWrite* span = Spans().open; span; span = span->outer_) {
    // A row of the write's own class may wait from an earlier store and hold the values being
    // written: a flush would write them, and nothing could take them back.
    if (&table == span->table_) return true;
    if (!span->IsOver(table)) continue;
    if (!span->step_) {
      // Before the step, a flush stands: it must not write what was queued within the span.
      if (QueuedWithin(table, span->epoch_)) return true;
      continue;
    }
    if (!table.Pending().IsEmpty() ||
        std::ranges::find(span->flushed_, &table, &Flushed::table) != span->flushed_.end()) {
      return true;
    }
  }
  return false;
}

bool RefusableWrite::QueuedWithin(FdbClass& table, uint64_t epoch) {
  const PendingChanges& pending = table.Pending();
  return std::ranges::any_of(
      std::array{PendingChanges::kNew, PendingChanges::kChanged, PendingChanges::kDeleted},
      [&](PendingChanges::List list) {
        return pending.QueuedBefore(list, epoch) < pending.Queued(list).size();
      });
}

RefusableWrite::Apart::Apart() {
  OpenSpans& spans = Spans();
  open_ = std::exchange(spans.open, nullptr);
  epoch_ = std::exchange(spans.epoch, 0);
}

RefusableWrite::Apart::~Apart() {
  OpenSpans& spans = Spans();
  spans.open = open_;
  spans.epoch = epoch_;
}

bool RefusableWrite::IsOpenOver(IUnknown* workspace) {
  for (RefusableWrite* span = Spans().open; span; span = span->outer_) {
    if (span->IsOverWorkspace(workspace)) return true;
  }
  return false;
}

HRESULT RefusableWrite::BeginStepsOver(IUnknown* workspace) {
  RefusableWrite* const span = Spans().open;
  return span ? span->BeginStepsFromOutermost(workspace) : S_OK;
}

HRESULT RefusableWrite::BeginStepsFromOutermost(IUnknown* workspace) {
  // As a flush notes the spans, the outermost first.
  if (outer_) RETURN_IF_FAILED(outer_->BeginStepsFromOutermost(workspace));
  if (!IsOverWorkspace(workspace)) return S_OK;
  const HRESULT begun = BeginStep();
  return FAILED(begun) ? begun : S_OK;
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
  const HRESULT begun = steps ? steps->BeginStepAlone() : S_FALSE;
  if (begun == S_OK) step_ = std::move(steps);
  return begun;
}

HRESULT RefusableWrite::Note(FdbClass& table) {
  // Without a step nothing written could be taken back, and the rows are left as they are.
  if (const HRESULT begun = BeginStep(); begun != S_OK) return FAILED(begun) ? begun : S_OK;
  auto entry = std::ranges::find(flushed_, &table, &Flushed::table);
  const bool first = entry == flushed_.end();
  if (first) {
    entry = flushed_.emplace(flushed_.end());
    entry->holder = table.AsUnknown();
    entry->table = &table;
  }
  const HRESULT noted = NoteLists(table, *entry, first);
  // A class noted in part is noted again, whole, by the next flush.
  if (FAILED(noted) && first) flushed_.erase(entry);
  return noted;
}

HRESULT RefusableWrite::NoteLists(FdbClass& table, Flushed& entry, bool first) const {
  const PendingChanges& pending = table.Pending();
  // The flush forgets which rows queuing pooled in place of others, as a write that stays does.
  for (const auto& [row, before] : pending.PooledByQueue()) {
    if (entry.seenPooled.insert(row).second) entry.pooled.emplace_back(row, before);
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
      if (place < waiting) entry.waiting[list].emplace_back(row);
      if (entry.seen.contains(row)) continue;
      if (const IRowHoldPtr hold{row}) {
        // A row that can't be held as it was would keep what the flush wrote of it when the write
        // is refused, and its store would be lost: the flush writes nothing instead.
        HeldRow held;
        RETURN_IF_FAILED(hold->HoldRow(&held));
        entry.held.emplace_back(row, std::move(held));
      }
      entry.seen.insert(row);
    }
  }
  return S_OK;
}

void RefusableWrite::TakeBack() {
  const ITransactionRollbackImplPtr step = std::move(step_);
  if (!step) return;
  // Storage that kept the rows must not get them twice; the step is then kept, so that the steps
  // of the spans around it still end as they began.
  if (FAILED(step->TakeBackStep())) {
    IErrorInfoPtr failure;
    GetErrorInfo(0, &failure);
    step->KeepStep();
    SetErrorInfo(0, failure);
    return;
  }
  for (Flushed& each : flushed_) {
    // Nothing waits on a class that has left its mode since: it has no lists to put back.
    const ClassEditState& state = each.table->EditState();
    if (!state.beingEdited && !state.beingUpdated) continue;
    for (const auto& [row, held] : each.held) {
      if (const IRowHoldPtr hold{row}) hold->PutBackRow(held);
    }
    each.table->Pending().PutBackLists(std::move(each.waiting));
    each.table->Pending().PutBackPooling(each.pooled);
    // A full cache took in what the refused write queued: searches go to storage until it is
    // filled again.
    if (const ClassSpatialCache& cache = each.table->SpatialCache(); cache.IsFull()) {
      cache.features->Clear();
    }
  }
}

}  // namespace morvath
