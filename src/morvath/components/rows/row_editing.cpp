// Storing and deleting rows.

#include <algorithm>
#include <utility>
#include <vector>

#include "morvath/components/rows/row.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/rows/row_write_scope.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/editing/notifications.h"
#include "morvath/model/editing/table_write.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/rows.h"

namespace morvath {
namespace {

/// Whether the table may keep a stored row pending, and so still needs to know its changes.
bool QueuesWrites(ITableWriteImpl* table) {
  return FlagOf(table, &ITableWriteImpl::get_MayKeepWritesPending);
}

HRESULT RemoveFromTable(ITable* table, ISet* rows) {
  const ITableWrite2Ptr writer(table);
  if (!writer) return FdaCoreUtil::ChainError(kErrorNotSupported, IRowSetDelete::kId);
  RETURN_IF_FAILED(writer->RemoveDeletedRows(rows));
  return ForEachMember<IRowInternal>(rows, [](IRowInternal* row) { return row->NotifyDeleted(); });
}

}  // namespace

HRESULT PlainRow::Store() { return StoreWith(true); }

HRESULT PlainRow::StoreInternal(VARIANT_BOOL skipRules) {
  if (skipRules) markers_ = {.calculationDone = true, .constraintsDone = true};
  return StoreWith(false);
}

HRESULT PlainRow::StoreWith(bool notify) {
  if (deleted_) return FdaCoreUtil::ChainError(kErrorObjectIsDeleted, IRow::kId);
  if (!table_) return FdaCoreUtil::ChainError(kErrorRowHasNoClass, IRow::kId);
  const ITableWriteImplPtr writer(table_);
  if (!writer) return FdaCoreUtil::ChainError(kErrorNotSupported, IRow::kId);
  // A listener stores the row that it is being told about: the write is still to come.
  if (announcing_) return S_OK;

  if (const HRESULT allowed = writer->CheckEditState(); FAILED(allowed)) {
    KeepWhatWaits();
    return allowed;
  }
  const IRowPtr self = Self();
  const RowWriteScope write(self);
  const HRESULT stored = [&] {
    if (notify) RETURN_IF_FAILED(Announce(self));
    if (deleted_) return FdaCoreUtil::ChainError(kErrorObjectIsDeleted, IRow::kId);
    RETURN_IF_FAILED(CheckValues());
    return writer->WriteRowEx(self);
  }();
  if (FAILED(stored)) {
    KeepWhatWaits();
    return stored;
  }
  if (notify) isNew_ = false;
  return NotifyWrittenTo(writer);
}

// The caller is told that the write was refused; left as it is, the row would carry the refused
// values, and the rules' and editor's work on them, into the write that waits for its last store.
HRESULT PlainRow::KeepWhatWaits() {
  if (!waits_ || deleted_) return S_FALSE;
  values_.TakeBackChanges();
  // Those values passed the rules when they were stored, and are not to be evaluated again; the
  // next change starts afresh.
  markers_.calculationDone = markers_.constraintsDone = true;
  if (openWrites_ == 0) markers_.spent = true;
  return S_OK;
}

// As a store that storage wrote at once leaves the row. The originals of a row whose store waits
// are what that store left, to which a rollback or a lost batch that takes the write back has it
// go back; a refused write of it later goes back to what this one wrote, which storage holds, and
// which the wait then writes again, rather than over it.
HRESULT PlainRow::KeepAsWritten() {
  if (deleted_) return S_FALSE;
  if (waits_) {
    values_.KeepWritten();
    return S_FALSE;
  }
  values_.ForgetOriginals();
  values_.ForgetUnwritten();
  if (openWrites_ == 0) markers_.spent = true;
  return S_OK;
}

HRESULT PlainRow::ForgetWritten() { return values_.ForgetWritten() ? S_OK : S_FALSE; }

HRESULT PlainRow::Announce(IRow* self) {
  const ITableRowNotifImplPtr notifier(table_);
  announcing_ = true;
  HRESULT result = OnRowChanged();
  if (SUCCEEDED(result) && notifier) {
    result =
        isNew_ ? notifier->SendCreateNotifications(self) : notifier->SendChangeNotifications(self);
  }
  announcing_ = false;
  return result;
}

HRESULT PlainRow::NotifyWritten() { return NotifyWrittenTo(ITableWriteImplPtr(table_)); }

HRESULT PlainRow::NotifyWrittenTo(ITableWriteImpl* writer) {
  values_.ForgetOriginals();
  if (QueuesWrites(writer)) {
    waits_ = true;
  } else {
    values_.ForgetUnwritten();
  }
  if (openWrites_ == 0) markers_.spent = true;
  return S_OK;
}

HRESULT PlainRow::put_NeedsStore(VARIANT_BOOL needsStore) {
  isNew_ = needsStore;
  if (needsStore) deleted_ = deletionKept_ = false;
  return S_OK;
}

HRESULT PlainRow::get_IsDeleted(VARIANT_BOOL* deleted) { return Answer(deleted, deleted_); }

HRESULT PlainRow::NotifyDeleted() {
  deleted_ = true;
  return S_OK;
}

HRESULT PlainRow::TakeBackDeletion() {
  deleted_ = deletionKept_ = false;
  return S_OK;
}

HRESULT PlainRow::KeepDeletion() {
  deleted_ = deletionKept_ = true;
  return S_OK;
}

HRESULT PlainRow::Delete() {
  if (deleted_) return FdaCoreUtil::ChainError(kErrorObjectIsDeleted, IRow::kId);
  return DeleteSet(MakeSet(std::vector{Self()}));
}

PlainRow::DeletionCascade& PlainRow::Cascade() {
  thread_local DeletionCascade cascade;
  return cascade;
}

void PlainRow::GiveBack(const std::vector<DeletedRow>& rows) {
  for (const auto& [holder, ours, markers] : rows) {
    if (ours->deletionKept_) {
      ours->deletionKept_ = false;
      continue;
    }
    ours->deleted_ = false;
    ours->markers_ = ours->waits_ ? markers : RuleMarkers{};
  }
}

HRESULT PlainRow::DeleteSet(ISet* rows) {
  RowsByTable groups;
  RETURN_IF_FAILED(GroupByTable(rows, groups));
  // A deletion within another takes parts of what the outer one deletes: when a part further on
  // refuses to go, the outer one fails, and its class keeps every part, as its rows do.
  DeletionCascade& cascade = Cascade();
  struct Within {
    explicit Within(DeletionCascade& cascade) : cascade(cascade) { ++cascade.depth; }
    Within(const Within&) = delete;
    ~Within() {
      if (--cascade.depth == 0) cascade.parts.clear();
    }
    DeletionCascade& cascade;
  } within(cascade);
  const bool outermost = cascade.depth == 1;
  // The row that deletes itself, as `Delete` does, is known without a search of its bases.
  const IRowPtr self = Self();
  for (const auto& [table, members] : groups) {
    // What the rules left of the last store of each row of ours, which a refused deletion gives
    // back to a row whose store still waits: written as the row itself, it is written with them.
    std::vector<DeletedRow> before;
    ForEachMember<IRow>(members, [&](IRow* row) {
      if (auto* ours = row == self.Get() ? this : ImplementationOf<PlainRow>(row)) {
        before.push_back({IRowPtr(row), ours, ours->markers_});
      }
    });
    // The rules that ran for an update say nothing about the deletion.
    ForEachMember<IRowInternal>(members, [](IRowInternal* row) {
      row->put_CalculationRulesDone(VARIANT_FALSE);
      row->put_ConstraintRulesDone(VARIANT_FALSE);
    });
    const HRESULT result = RemoveFromTable(table, members);
    if (SUCCEEDED(result)) {
      // The parts of what has gone are gone with it.
      if (outermost) {
        cascade.parts.clear();
      } else {
        cascade.parts.insert(cascade.parts.end(), before.begin(), before.end());
      }
      continue;
    }

    // A class tells its rows that they are deleted before storage has agreed.
    GiveBack(before);
    if (outermost) GiveBack(cascade.parts);
    return result;
  }
  return S_OK;
}

HRESULT PlainRow::GroupByTable(ISet* rows, RowsByTable& groups) {
  if (!rows) return E_POINTER;
  return ForEachMember<IRow>(rows, [&](IRow* row) {
    if (FlagOf(IRowBufferStatePtr(row), &IRowBufferState::get_IsDeleted)) return S_OK;
    ITablePtr table;
    RETURN_IF_FAILED(row->get_Table(&table));
    if (!table) return FdaCoreUtil::ChainError(kErrorRowHasNoClass, IRow::kId);

    auto group = std::ranges::find_if(
        groups, [&](const auto& known) { return known.first.Get() == table.Get(); });
    if (group == groups.end()) group = groups.emplace(group, table, MakeSet());
    return group->second ? group->second->Add(row) : E_FAIL;
  });
}

}  // namespace morvath
