#include "morvath/objectclass/editing/rows_being_deleted.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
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

/// Moves to the front of the rows from `first` to `last`, in their order, those that storage does
/// not hold, and answers where they end: the others a step taken back since their deletion was
/// written put back. Storage is asked class by class, some ids at a time, as a large set deletion
/// notes each of its rows. A row whose class or storage can't be asked counts as held, as a
/// rollback that reached it would have it.
std::vector<IRowHoldPtr>::iterator KeepOnlyGone(std::vector<IRowHoldPtr>::iterator first,
                                                std::vector<IRowHoldPtr>::iterator last) {
  struct Noted {
    FdbClass* table;
    int64_t oid;
  };
  std::vector<Noted> noted;
  noted.reserve(static_cast<size_t>(last - first));
  std::unordered_map<FdbClass*, std::vector<int64_t>> idsOf;
  std::vector<IUnknownPtr> classes;
  for (auto each = first; each != last; ++each) {
    const IRowPtr asRow{*each};
    const int64_t oid = ValueOf(asRow, &IRow::get_OID, int64_t{-1});
    IUnknownPtr owner = ObjectOf(asRow, &IRow::get_Table);
    FdbClass* const table = oid < 0 ? nullptr : ImplementationOf<FdbClass>(owner);
    noted.push_back({table, oid});
    if (!table) continue;
    const auto [ids, made] = idsOf.try_emplace(table);
    if (made) classes.push_back(std::move(owner));
    ids->second.push_back(oid);
  }
  std::unordered_map<FdbClass*, std::unordered_set<int64_t>> heldOf;
  std::unordered_set<FdbClass*> unread;
  for (auto& [table, ids] : idsOf) {
    std::ranges::sort(ids);
    ids.erase(std::ranges::unique(ids).begin(), ids.end());
    std::unordered_set<int64_t>& held = heldOf[table];
    const HRESULT read =
        ForEachStoredRow(*table, ids, table->Fields().OidQueryName(), [&](IRow* stored) {
          held.insert(ValueOf(stored, &IRow::get_OID, int64_t{-1}));
          return S_OK;
        });
    if (FAILED(read)) unread.insert(table);
  }
  auto gone = first;
  for (size_t at = 0; at < noted.size(); ++at) {
    const auto [table, oid] = noted[at];
    if (!table || unread.contains(table) || heldOf[table].contains(oid)) continue;
    if (gone != first + static_cast<ptrdiff_t>(at)) *gone = std::move(first[at]);
    ++gone;
  }
  return gone;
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
      const auto gone = KeepOnlyGone(own, open.written.end());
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
    std::unordered_set<IRowHold*> written;
    if (!open.marked.empty()) {
      written.reserve(open.written.size());
      for (const IRowHoldPtr& row : open.written) written.insert(row.Get());
    }
    for (const IRowHoldPtr& row : open.marked) {
      if (!written.contains(row.Get())) row->TakeBackDeletion();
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
