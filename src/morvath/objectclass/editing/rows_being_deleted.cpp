#include "morvath/objectclass/editing/rows_being_deleted.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/platform/com/implements.h"

namespace morvath {

namespace {

/// Whether storage holds `row` again, as a step taken back since its deletion was written put it
/// back. A row whose class or storage can't be asked counts as held, as a rollback that reached it
/// would have it.
bool HeldByStorage(const IRowHoldPtr& row) {
  const IRowPtr asRow{row};
  const int64_t oid = ValueOf(asRow, &IRow::get_OID, int64_t{-1});
  FdbClass* const table = ImplementationOf<FdbClass>(ObjectOf(asRow, &IRow::get_Table));
  if (!table || oid < 0) return true;
  bool held = false;
  const int64_t ids[] = {oid};
  const HRESULT read = ForEachStoredRow(*table, ids, table->Fields().OidQueryName(), [&](IRow*) {
    held = true;
    return S_OK;
  });
  return FAILED(read) || held;
}

}  // namespace

RowsBeingDeleted::Open& RowsBeingDeleted::Opened() {
  thread_local Open open;
  return open;
}

RowsBeingDeleted::RowsBeingDeleted(FdbClass& table, ISet* rows)
    : table_(table), from_(table.Pending().Now()) {
  Open& open = Opened();
  writtenFrom_ = open.written.size();
  markedFrom_ = open.marked.size();
  const ClassEditState& state = table.EditState();
  atOnce_ = !state.beingEdited && !state.beingUpdated;
  const bool within = ++open.depth > 1;
  ForEachMember<IUnknown>(rows, [&](IUnknown* row) {
    open.rows.insert(IUnknownPtr(row));
    // The outermost's own rows are given back by the rows' own deletion. A row deleted already,
    // whose deletion waits, stays deleted whatever becomes of this one.
    if (!within) return;
    if (const IRowHoldPtr hold{row};
        hold && !FlagOf(IRowBufferStatePtr(row), &IRowBufferState::get_IsDeleted)) {
      open.marked.push_back(hold);
    }
  });
  markedTo_ = open.marked.size();
}

RowsBeingDeleted::~RowsBeingDeleted() {
  Open& open = Opened();
  if (--open.depth > 0) return;
  // The thread keeps the room of a small deletion, so that deleting row by row costs no allocation
  // a row, and lets go of that of a large set, which it would keep until it ends.
  if (open.rows.bucket_count() > kKeptRoom) {
    std::unordered_set<IUnknownPtr, Hash>().swap(open.rows);
  } else {
    open.rows.clear();
  }
  if (open.marked.capacity() > kKeptRoom) {
    std::vector<IRowHoldPtr>().swap(open.marked);
  } else {
    open.marked.clear();
  }
  open.queued.clear();
  open.written.clear();
}

bool RowsBeingDeleted::Contains(IUnknown* row) { return Opened().rows.contains(IUnknownPtr(row)); }

void RowsBeingDeleted::NoteDeletionWritten(IRow* row) {
  Open& open = Opened();
  if (open.depth == 0) return;
  if (IRowHoldPtr hold{row}) open.written.push_back(std::move(hold));
}

HRESULT RowsBeingDeleted::End(HRESULT result, bool kept) {
  Open& open = Opened();
  if (FAILED(result)) {
    // The rows whose deletion storage keeps stay deleted, whatever failed after it was written, as
    // the rows' own deletion gives them back; a step that took the deletion back left them there.
    // Where a step may have been taken back, storage tells which: a deletion written at once before
    // the step began, or in another workspace, stands.
    const auto own = open.written.begin() + static_cast<ptrdiff_t>(writtenFrom_);
    if (kept) {
      std::for_each(own, open.written.end(), [](const IRowHoldPtr& row) { row->KeepDeletion(); });
    } else if (own != open.written.end()) [[unlikely]] {
      const auto gone = std::remove_if(own, open.written.end(), HeldByStorage);
      std::for_each(own, gone, [](const IRowHoldPtr& row) { row->KeepDeletion(); });
      open.written.erase(gone, open.written.end());
    }
  }
  if (open.depth > 1) {
    if (SUCCEEDED(result)) {
      open.queued.push_back({table_.AsUnknown(), &table_, from_, table_.Pending().Now(), {}});
      // Written at once, the deletion stands in storage unless a step around it is taken back: a
      // refusal further on asks storage about its rows, as about those of a batch that failed.
      if (atOnce_ && markedTo_ > markedFrom_) [[unlikely]] {
        open.written.insert(open.written.end(),
                            open.marked.begin() + static_cast<ptrdiff_t>(markedFrom_),
                            open.marked.begin() + static_cast<ptrdiff_t>(markedTo_));
      }
    }
    return result;
  }
  if (FAILED(result)) {
    for (auto each = open.queued.rbegin(); each != open.queued.rend(); ++each) {
      each->table->Pending().TakeBack(each->from, each->to);
      if (each->putBack) each->putBack();
    }
    // Each class tells its rows that they are deleted before storage has agreed: the rows that went
    // with the outermost's are given back, those of the relationships that went with a part too,
    // which no row's own deletion gives back.
    for (const IRowHoldPtr& row : open.marked) {
      if (std::ranges::find(open.written, row) == open.written.end()) row->TakeBackDeletion();
    }
  }
  open.marked.clear();
  open.queued.clear();
  open.written.clear();
  return result;
}

RowsBeingDeleted::Write::Write(IUnknown* objectClass) {
  if (Opened().depth == 0) return;
  table_ = ImplementationOf<FdbClass>(objectClass);
  if (table_) from_ = table_->Pending().Now();
}

void RowsBeingDeleted::Write::Keep(std::function<void()> putBack) {
  if (!table_) return;
  Opened().queued.push_back(
      {table_->AsUnknown(), table_, from_, table_->Pending().Now(), std::move(putBack)});
}

}  // namespace morvath
