// The object pool and the pending lists of a table in update mode, where rows that are stored or
// deleted wait in the lists until a flush writes them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfenv>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/editing/class_events.h"
#include "morvath/model/editing/table_write.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/locks.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/schema_lock.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/objectclass/editing/object_pool.h"
#include "morvath/objectclass/editing/pending_changes.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/com/connections.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"
#include "support/cursor_listener.h"
#include "support/errors.h"
#include "support/filling_disk.h"
#include "support/other_objects.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

/// Hears a class's row events, and does what a test asks of it.
class RowListener final : public Implements<IInternalRowEvents> {
 public:
  HRESULT OnRowCreate(qeltDataChangePhaseEnum, IRow*) override { return S_OK; }
  HRESULT OnRowDelete(qeltDataChangePhaseEnum, IRow*) override { return S_OK; }
  HRESULT OnRowUpdate(qeltDataChangePhaseEnum phase, IRow* row) override {
    return onUpdate ? onUpdate(phase, row) : S_OK;
  }
  HRESULT OnBeforeAccess(ITable*) override {
    ++accesses;
    return onAccess ? onAccess() : S_OK;
  }

  std::function<HRESULT(qeltDataChangePhaseEnum, IRow*)> onUpdate;
  std::function<HRESULT()> onAccess;
  int accesses = 0;
};

/// A listener advised for the life of the object.
template <class Events, class Listener>
class Advised {
 public:
  Advised(IUnknown* source, Listener* listener) {
    Must(IConnectionPointContainerPtr(source)->FindConnectionPoint(Events::kId, &point_));
    Must(point_->Advise(listener, &cookie_));
  }
  ~Advised() { point_->Unadvise(cookie_); }

 private:
  IConnectionPointPtr point_;
  uint32_t cookie_ = 0;
};

class PendingRows : public testing::Test {
 protected:
  static constexpr const char* kStored = "SELECT OBJECTID, Owner FROM Parcels ORDER BY OBJECTID";

  void SetUp() override {
    table_ = workspace_.CreateTable(
        u"Parcels", {MakeOIDField(u"OBJECTID"), MakeField(u"Owner", qeltFieldTypeString)},
        kObjectClass);
    for (const char16_t* owner : {u"Ann", u"Bob", u"Cem"}) InsertRow(table_, {{u"Owner", owner}});
    Must(ITableUpdatePtr(table_)->StartUpdating());
  }

  FdbClass& Class() const { return *ImplementationOf<FdbClass>(table_.Get()); }
  PendingChanges& Pending() const { return Class().Pending(); }

  IRowPtr Fetch(int64_t oid) const {
    IRowPtr row;
    Must(table_->GetRow(oid, &row));
    return row;
  }

  void RequireDeleted(int64_t oid) const { Must(Fetch(oid)->Delete()); }

  void Rename(IRow* row, const char16_t* owner) const {
    Must(PutValueNamed(row, u"Owner", Variant(owner)));
    Must(row->Store());
  }

  std::string Stored() const { return workspace_.PlainSql(kStored); }

  /// Refuses a write once it is made, as a rule of the caller's that the written row breaks would.
  static HRESULT RefuseAfterwards(qeltDataChangePhaseEnum phase, IRow*) {
    return phase == qeltDataChangeAfter ? E_ACCESSDENIED : S_OK;
  }

  /// Writes the row while `listener` refuses it afterwards, and lets the listener go quiet again.
  HRESULT WriteRefused(RowListener* listener, IRow* row) const {
    listener->onUpdate = RefuseAfterwards;
    const HRESULT written = ITableWritePtr(table_)->WriteRow(row);
    listener->onUpdate = nullptr;
    return written;
  }

  /// Stores the held row again as `owner`'s and flushes, and gives what `query` then reads of
  /// storage; the row is stored back as it was after.
  std::string StoreAgainAs(IRow* held, const char16_t* owner, const char* query = kStored) const {
    const String before = TextOf(ValueNamed(held, u"Owner"));
    Rename(held, owner);
    Must(ITableUpdatePtr(table_)->FlushUpdates());
    std::string stored = workspace_.PlainSql(query);
    Rename(held, before.c_str());
    Must(ITableUpdatePtr(table_)->FlushUpdates());
    return stored;
  }

  /// A way of the caller's to take back what it wrote: `begin` opens what `end` takes back.
  struct CallersRollback {
    const char* name;
    std::function<HRESULT()> begin;
    std::vector<std::function<HRESULT()>> end;
  };
  /// Its abort of its transaction, its ROLLBACK, and its rollback to its savepoint.
  std::vector<CallersRollback> CallersRollbacks() const {
    const ITransactionsPtr transactions = workspace_.As<ITransactions>();
    const auto sql = [this](const char16_t* statement) {
      return [this, statement] { return workspace_->ExecuteSQL(statement); };
    };
    return {
        {"AbortTransaction",
         [transactions] { return transactions->StartTransaction(); },
         {[transactions] { return transactions->AbortTransaction(); }}},
        {"ROLLBACK", sql(u"BEGIN"), {sql(u"ROLLBACK")}},
        {"ROLLBACK TO and RELEASE",
         sql(u"SAVEPOINT mine"),
         {sql(u"ROLLBACK TO mine"), sql(u"RELEASE mine")}},
    };
  }

  TempWorkspace workspace_;
  ITablePtr table_;
};

TEST_F(PendingRows, HandOutOneRowObjectForEachIdWhileUpdating) {
  const IRowPtr first = Fetch(2);
  EXPECT_TRUE(IsSameObject(Fetch(2), first));

  ICursorPtr cursor;
  Must(table_->Search(nullptr, VARIANT_FALSE, &cursor));
  std::vector<bool> same;
  Must(ForEachRow(cursor, [&](IRow* row) { same.push_back(IsSameObject(row, first)); }));
  EXPECT_EQ(same, (std::vector<bool>{false, true, false}));
}

// Update mode entered again, or in an edit session, while rows wait to be written keeps the rows
// that the class holds: the stored row is fetched as it was stored, and the deleted one not at all.
TEST_F(PendingRows, KeepTheRowsItHoldsWhenUpdatingStartsWhileItPoolsThem) {
  const IWorkspaceEditPtr edit = workspace_.As<IWorkspaceEdit>();
  for (const bool inSession : {false, true}) {
    SCOPED_TRACE(inSession ? "in an edit session" : "in update mode");
    if (inSession) {
      Must(ITableUpdatePtr(table_)->StopUpdating());
      Must(edit->StartEditing(VARIANT_TRUE));
    }
    const IRowPtr stored = Fetch(1);
    Rename(stored, inSession ? u"Fay" : u"Dee");
    RequireDeleted(inSession ? 3 : 2);
    ASSERT_OK(ITableUpdatePtr(table_)->StartUpdating());
    EXPECT_TRUE(IsSameObject(Fetch(1), stored));
    IRowPtr deleted;
    EXPECT_EQ(table_->GetRow(inSession ? 3 : 2, &deleted), kErrorRowNotFound);
    if (inSession) Must(edit->StopEditing(VARIANT_TRUE));
    Must(ITableUpdatePtr(table_)->StopUpdating());
    EXPECT_EQ(Stored(), inSession ? "1|Fay" : "1|Dee\n3|Cem");
  }
}

// Rows stored in update mode before an edit session began are written as it begins: a session
// whose edits are discarded takes back only its own.
TEST_F(PendingRows, KeepWhatWasStoredBeforeASessionWhoseEditsAreDiscarded) {
  Rename(Fetch(1), u"Dee");
  Must(Fetch(3)->Delete());
  const IWorkspaceEditPtr edit = workspace_.As<IWorkspaceEdit>();
  Must(edit->StartEditing(VARIANT_TRUE));
  Rename(Fetch(2), u"Eve");
  Must(edit->StopEditing(VARIANT_FALSE));
  Must(ITableUpdatePtr(table_)->StopUpdating());
  EXPECT_EQ(Stored(), "1|Dee\n2|Bob");
}

// When those rows can't be written the session does not begin, and they stay pending.
TEST_F(PendingRows, BeginNoSessionWhileRowsStoredBeforeItCantBeWritten) {
  workspace_.PlainSql(
      "CREATE TRIGGER refuse BEFORE UPDATE ON Parcels WHEN new.OBJECTID = 2 "
      "BEGIN SELECT RAISE(ABORT, 'no'); END");
  Rename(Fetch(2), u"Eve");
  const IWorkspaceEditPtr edit = workspace_.As<IWorkspaceEdit>();
  EXPECT_TRUE(FAILED(edit->StartEditing(VARIANT_TRUE)));
  VARIANT_BOOL editing = VARIANT_TRUE;
  Must(edit->IsBeingEdited(&editing));
  EXPECT_EQ(editing, VARIANT_FALSE);
  EXPECT_EQ(Pending().Count(PendingChanges::kChanged), 1u);
  EXPECT_EQ(Stored(), "1|Ann\n2|Bob\n3|Cem");

  workspace_.PlainSql("DROP TRIGGER refuse");
  Must(edit->StartEditing(VARIANT_TRUE));
  Must(edit->StopEditing(VARIANT_FALSE));
  Must(ITableUpdatePtr(table_)->StopUpdating());
  EXPECT_EQ(Stored(), "1|Ann\n2|Eve\n3|Cem");
}

TEST_F(PendingRows, WriteStoredRowsOnlyWhenFlushed) {
  const IRowPtr row = Fetch(1);
  Rename(row, u"Dee");
  Rename(row, u"Eve");
  EXPECT_EQ(Pending().Count(PendingChanges::kChanged), 2u);
  EXPECT_EQ(Stored(), "1|Ann\n2|Bob\n3|Cem");

  Must(ITableUpdatePtr(table_)->FlushUpdates());
  EXPECT_TRUE(Pending().IsEmpty());
  EXPECT_EQ(Stored(), "1|Eve\n2|Bob\n3|Cem");
}

TEST_F(PendingRows, CountWhatWasStoredAndDeletedBeforeItWasFlushed) {
  Rename(Fetch(1), u"Bob");
  Must(Fetch(3)->Delete());
  IRowPtr created;
  Must(table_->CreateRow(&created));
  Rename(created, u"Bob");

  EXPECT_EQ(CountRows(table_, u"Owner = 'Bob'"), 3);
  EXPECT_EQ(CountRows(table_), 3);
  EXPECT_EQ(Stored(), "1|Bob\n2|Bob\n4|Bob");
}

TEST_F(PendingRows, DeleteARowThatWasChangedAndThenDeleted) {
  const IRowPtr row = Fetch(2);
  Rename(row, u"Dee");
  Must(row->Delete());
  IRowPtr again;
  EXPECT_EQ(table_->GetRow(2, &again), kErrorRowNotFound);

  Must(ITableUpdatePtr(table_)->StopUpdating());
  EXPECT_EQ(Stored(), "1|Ann\n3|Cem");
}

// A row deleted through the class rather than by itself is not marked deleted, and the pool still
// holds it while it waits: once it is written, a fetch finds it gone.
TEST_F(PendingRows, FetchNoRowThatAFlushDeleted) {
  const IRowPtr row = Fetch(2);
  Must(ITableWritePtr(table_)->RemoveRow(row));
  Must(ITableUpdatePtr(table_)->FlushUpdates());
  EXPECT_EQ(Stored(), "1|Ann\n3|Cem");
  IRowPtr again;
  EXPECT_EQ(table_->GetRow(2, &again), kErrorRowNotFound);
}

TEST_F(PendingRows, FlushOnceAListReachesItsBatch) {
  std::vector<IRowPtr> rows;
  ICursorPtr cursor;
  Must(table_->Search(nullptr, VARIANT_FALSE, &cursor));
  Must(ForEachRow(cursor, [&](IRow* row) { rows.emplace_back(row); }));
  const ITableWritePtr writer(table_);
  for (size_t i = 0; i + 1 < PendingChanges::kBatchRows; ++i) {
    Must(writer->WriteRow(rows[i % rows.size()]));
  }
  Must(PutValueNamed(rows[0], u"Owner", Variant(u"Dee")));
  EXPECT_EQ(Stored(), "1|Ann\n2|Bob\n3|Cem");

  Must(writer->WriteRow(rows[0]));
  EXPECT_TRUE(Pending().IsEmpty());
  EXPECT_EQ(Stored(), "1|Dee\n2|Bob\n3|Cem");
}

// A set is queued whole before its list is measured, so that a list may outgrow its batch.
TEST_F(PendingRows, FlushASetThatFillsTheBatchOnceItIsQueuedWhole) {
  workspace_.PlainSql(
      "WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < 15000) "
      "INSERT INTO Parcels (OBJECTID, Owner) SELECT i, 'Ann' FROM n");
  const ISetPtr set = MakeSet();
  ICursorPtr cursor;
  Must(table_->Search(nullptr, VARIANT_FALSE, &cursor));
  Must(ForEachRow(cursor, [&](IRow* row) {
    Must(PutValueNamed(row, u"Owner", Variant(u"Dee")));
    Must(set->Add(row));
  }));
  ASSERT_EQ(ValueOf(set, &ISet::get_Count), 15'000);
  const auto listener = MakeObject<RowListener>();
  const Advised<IInternalRowEvents, RowListener> advised(table_, listener);
  Must(ITableWritePtr(table_)->WriteRows(set));
  EXPECT_EQ(listener->accesses, 1);
  EXPECT_TRUE(Pending().IsEmpty());
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Parcels WHERE Owner = 'Dee'"), "15000");
}

// A store that fills the batch has its row written in the flush's first round. Where a listener of
// the cursors stores a row whenever one is written, the flush gives up past its last round: the
// store stands, what the listener stored last waits, and the next flush fails as long as the
// listener keeps storing, and writes it once the listener is quiet.
TEST_F(PendingRows, StandAStoreThatFillsTheBatchWhoseFlushListenersKeepGoing) {
  const IRowPtr second = Fetch(2);
  Must(PutValueNamed(second, u"Owner", Variant(u"Dee")));
  const ITableWritePtr writer(table_);
  for (size_t i = 0; i + 1 < PendingChanges::kBatchRows; ++i) Must(writer->WriteRow(second));
  constexpr int kTellingsAtMost = 5'000;
  int told = 0;
  std::string last;
  const auto listener = MakeObject<CursorListener>();
  const Advised<IInternalCursorEvents, CursorListener> advised(table_, listener);
  listener->onUpdate = [&](int64_t) {
    if (++told > kTellingsAtMost) return S_OK;
    last = "Stored " + std::to_string(told);
    const IRowPtr first = Fetch(1);
    RETURN_IF_FAILED(PutValueNamed(first, u"Owner", Variant(FromUtf8(last))));
    return first->Store();
  };

  EXPECT_OK(second->Store());
  EXPECT_LT(told, kTellingsAtMost);
  EXPECT_EQ(workspace_.PlainSql("SELECT Owner FROM Parcels WHERE OBJECTID = 2"), "Dee");
  EXPECT_NE(workspace_.PlainSql("SELECT Owner FROM Parcels WHERE OBJECTID = 1"), last);
  EXPECT_FALSE(Pending().IsEmpty());

  EXPECT_EQ(ITableUpdatePtr(table_)->FlushUpdates(), E_FAIL);
  EXPECT_THAT(TakeErrorText(), testing::HasSubstr("rows still wait after 100 rounds"));
  listener->onUpdate = nullptr;
  Must(ITableUpdatePtr(table_)->FlushUpdates());
  EXPECT_EQ(Stored(), "1|" + last + "\n2|Dee\n3|Cem");
}

TEST_F(PendingRows, StoreNoRefusedRowThatFillsTheBatch) {
  const IRowPtr first = Fetch(1);
  const ITableWritePtr writer(table_);
  for (size_t i = 0; i + 1 < PendingChanges::kBatchRows; ++i) Must(writer->WriteRow(first));
  const auto listener = MakeObject<RowListener>();
  const Advised<IInternalRowEvents, RowListener> advised(table_, listener);
  listener->onUpdate = RefuseAfterwards;

  // The refused row would be the batch's last: the batch waits, and the row is taken back.
  const IRowPtr third = Fetch(3);
  Must(PutValueNamed(third, u"Owner", Variant(u"Dee")));
  EXPECT_EQ(writer->WriteRow(third), E_ACCESSDENIED);
  EXPECT_EQ(Pending().Count(PendingChanges::kChanged), PendingChanges::kBatchRows - 1);
  EXPECT_EQ(Stored(), "1|Ann\n2|Bob\n3|Cem");

  // An accepted row fills it after its after event.
  listener->onUpdate = nullptr;
  Rename(first, u"Eve");
  EXPECT_TRUE(Pending().IsEmpty());
  EXPECT_EQ(Stored(), "1|Eve\n2|Bob\n3|Cem");
}

TEST_F(PendingRows, QueueNoRowWhoseEventsRefuse) {
  const auto listener = MakeObject<RowListener>();
  const Advised<IInternalRowEvents, RowListener> advised(table_, listener);
  listener->onUpdate = [](qeltDataChangePhaseEnum phase, IRow*) {
    return phase == qeltDataChangeBefore ? E_ABORT : S_OK;
  };
  EXPECT_EQ(ITableWritePtr(table_)->WriteRow(Fetch(2)), E_ABORT);
  EXPECT_TRUE(Pending().IsEmpty());

  listener->onUpdate = RefuseAfterwards;
  const IRowPtr row = Fetch(3);
  Must(PutValueNamed(row, u"Owner", Variant(u"Dee")));
  EXPECT_EQ(ITableWritePtr(table_)->WriteRow(row), E_ACCESSDENIED);
  EXPECT_TRUE(Pending().IsEmpty());

  // A set is taken back whole, while what was queued before it stays.
  listener->onUpdate = nullptr;
  Must(ITableWritePtr(table_)->WriteRow(Fetch(1)));
  listener->onUpdate = RefuseAfterwards;
  EXPECT_EQ(ITableWritePtr(table_)->WriteRows(MakeSet(std::vector{row, Fetch(2)})), E_ACCESSDENIED);
  EXPECT_EQ(Pending().Count(PendingChanges::kChanged), 1u);

  Must(ITableUpdatePtr(table_)->StopUpdating());
  EXPECT_EQ(Stored(), "1|Ann\n2|Bob\n3|Cem");
}

// A row whose last accepted write waits goes back to what that write left when a later write of it
// is refused, however either was made: the end of the mode writes the accepted values.
TEST_F(PendingRows, KeepWhatTheLastAcceptedWriteLeftWhenALaterOneIsRefused) {
  enum class Way { kStore, kWriteRow, kWriteRows };
  const auto write = [&](Way way, IRow* row) {
    const ITableWritePtr writer(table_);
    switch (way) {
      case Way::kStore:
        return row->Store();
      case Way::kWriteRow:
        return writer->WriteRow(row);
      case Way::kWriteRows:
        return writer->WriteRows(MakeSet(std::vector{IRowPtr(row)}));
    }
    return E_UNEXPECTED;
  };
  const auto listener = MakeObject<RowListener>();
  const Advised<IInternalRowEvents, RowListener> advised(table_, listener);
  const IWorkspaceEditPtr edit = workspace_.As<IWorkspaceEdit>();
  for (const bool inSession : {false, true}) {
    for (const Way accepted : {Way::kStore, Way::kWriteRow, Way::kWriteRows}) {
      for (const Way refused : {Way::kStore, Way::kWriteRow, Way::kWriteRows}) {
        constexpr const char* kNames[] = {"Store", "WriteRow", "WriteRows"};
        SCOPED_TRACE(testing::Message() << (inSession ? "in a session, " : "in update mode, ")
                                        << "accepted " << kNames[static_cast<int>(accepted)]
                                        << ", refused " << kNames[static_cast<int>(refused)]);
        if (inSession) Must(edit->StartEditing(VARIANT_TRUE));
        {
          const IRowPtr row = Fetch(1);
          Must(PutValueNamed(row, u"Owner", Variant(u"Dee")));
          ASSERT_OK(write(accepted, row));
          Must(PutValueNamed(row, u"Owner", Variant(u"Eve")));
          listener->onUpdate = [](qeltDataChangePhaseEnum, IRow*) { return E_ACCESSDENIED; };
          EXPECT_EQ(write(refused, row), E_ACCESSDENIED);
          listener->onUpdate = nullptr;
          EXPECT_EQ(ValueNamed(row, u"Owner"), Variant(u"Dee"));
        }
        if (inSession) Must(edit->StopEditing(VARIANT_TRUE));
        Must(ITableUpdatePtr(table_)->StopUpdating());
        EXPECT_EQ(Stored(), "1|Dee\n2|Bob\n3|Cem");
        workspace_.PlainSql("UPDATE Parcels SET Owner = 'Ann' WHERE OBJECTID = 1");
        Must(ITableUpdatePtr(table_)->StartUpdating());
      }
    }
  }
}

// A listener that throws is passed over, and the floating-point state that it left is put back.
TEST_F(PendingRows, PassOverAListenerThatThrows) {
  const auto throwing = MakeObject<RowListener>();
  const auto hearing = MakeObject<RowListener>();
  const Advised<IInternalRowEvents, RowListener> first(table_, throwing);
  const Advised<IInternalRowEvents, RowListener> second(table_, hearing);
  throwing->onUpdate = [](qeltDataChangePhaseEnum, IRow*) -> HRESULT {
    std::fesetround(FE_UPWARD);
    throw std::runtime_error("listener");
  };
  std::vector<qeltDataChangePhaseEnum> heard;
  hearing->onUpdate = [&](qeltDataChangePhaseEnum phase, IRow*) {
    heard.push_back(phase);
    return S_OK;
  };
  const IRowPtr row = Fetch(2);
  Must(PutValueNamed(row, u"Owner", Variant(u"Dee")));
  EXPECT_OK(ITableWritePtr(table_)->WriteRow(row));
  const int rounding = std::fegetround();
  std::fesetround(FE_TONEAREST);
  EXPECT_EQ(rounding, FE_TONEAREST);
  EXPECT_EQ(heard, (std::vector{qeltDataChangeBefore, qeltDataChangeAfter}));

  Must(ITableUpdatePtr(table_)->StopUpdating());
  EXPECT_EQ(Stored(), "1|Ann\n2|Dee\n3|Cem");
}

TEST_F(PendingRows, HandOutTheRowThatWasStoredWhileItWaitsToBeWritten) {
  const auto ownerOf = [&](int64_t oid) {
    return ToUtf8(TextOf(ValueNamed(Fetch(oid), u"Owner")));
  };
  IRowPtr created;
  Must(table_->CreateRow(&created));
  Rename(created, u"Dee");
  EXPECT_TRUE(IsSameObject(Fetch(4), created));

  // Rows of a recycling search are not pooled, and the pool may hold another object of the id.
  const IRowPtr held = Fetch(2);
  const auto storeFromSearch = [&](const char16_t* owner) {
    ICursorPtr cursor;
    Must(table_->Search(MakeQueryFilter(u"OBJECTID = 2"), VARIANT_TRUE, &cursor));
    IRowPtr row;
    Must(cursor->NextRow(&row));
    Must(PutValueNamed(row, u"Owner", Variant(owner)));
    return ITableWritePtr(table_)->WriteRow(row);
  };
  const auto listener = MakeObject<RowListener>();
  const Advised<IInternalRowEvents, RowListener> advised(table_, listener);
  listener->onUpdate = RefuseAfterwards;
  EXPECT_EQ(storeFromSearch(u"Eve"), E_ACCESSDENIED);
  EXPECT_TRUE(IsSameObject(Fetch(2), held));
  listener->onUpdate = nullptr;
  Must(storeFromSearch(u"Fay"));
  EXPECT_EQ(ownerOf(2), "Fay");

  Must(ITableUpdatePtr(table_)->FlushUpdates());
  EXPECT_EQ(ownerOf(2), "Fay");
  EXPECT_EQ(ownerOf(4), "Dee");
  EXPECT_EQ(Stored(), "1|Ann\n2|Fay\n3|Cem\n4|Dee");
}

// A take-back that empties the pool pools again the row of each id that waits, the one stored last.
// When that object is dropped, as a refused write drops it, the pool hands out another object of
// its id that still waits, whose values storage keeps once written, not what storage holds now.
TEST_F(PendingRows, HandOutTheRowThatStillWaitsWhenTheOnePooledAgainIsDropped) {
  // Found before anything waits: a search writes what waits first.
  ICursorPtr cursor;
  Must(table_->Search(MakeQueryFilter(u"OBJECTID = 2"), VARIANT_TRUE, &cursor));
  IRowPtr found;
  Must(cursor->NextRow(&found));
  const IRowPtr held = Fetch(2);
  Rename(held, u"Gus");
  const auto listener = MakeObject<RowListener>();
  const Advised<IInternalRowEvents, RowListener> advised(table_, listener);
  listener->onUpdate = [&](qeltDataChangePhaseEnum phase, IRow*) {
    if (phase != qeltDataChangeAfter) return S_OK;
    Class().Pool().ResetObjectPool();
    Pending().PoolWaitingRowsAfresh();
    return E_ACCESSDENIED;
  };
  Must(PutValueNamed(found, u"Owner", Variant(u"Eve")));
  EXPECT_EQ(ITableWritePtr(table_)->WriteRow(found), E_ACCESSDENIED);
  listener->onUpdate = nullptr;

  const IRowPtr fetched = Fetch(2);
  EXPECT_TRUE(IsSameObject(fetched, held));
  EXPECT_EQ(ToUtf8(TextOf(ValueNamed(fetched, u"Owner"))), "Gus");
  Must(ITableUpdatePtr(table_)->FlushUpdates());
  EXPECT_EQ(Stored(), "1|Ann\n2|Gus\n3|Cem");
}

// A row found by a recycling search, stored while the pool held another object of its id, is
// the one that fetches hand out while its store waits. Stored again, alone or within a set, and
// refused, it still waits with its first store: fetches still hand it out, and its values are
// written.
TEST_F(PendingRows, HandOutARowStoredAgainAndRefusedWhileItsFirstStoreWaits) {
  for (const bool inSet : {false, true}) {
    SCOPED_TRACE(inSet ? "a set" : "a row");
    ICursorPtr cursor;
    Must(table_->Search(MakeQueryFilter(u"OBJECTID = 2"), VARIANT_TRUE, &cursor));
    IRowPtr found;
    Must(cursor->NextRow(&found));
    const IRowPtr held = Fetch(2);
    ASSERT_FALSE(IsSameObject(found, held));
    Rename(found, inSet ? u"Eve" : u"Dee");
    ASSERT_TRUE(IsSameObject(Fetch(2), found));

    const auto listener = MakeObject<RowListener>();
    const Advised<IInternalRowEvents, RowListener> advised(table_, listener);
    listener->onUpdate = RefuseAfterwards;
    const ITableWritePtr writer(table_);
    EXPECT_EQ(inSet ? writer->WriteRows(MakeSet(std::vector{found})) : writer->WriteRow(found),
              E_ACCESSDENIED);
    listener->onUpdate = nullptr;

    EXPECT_TRUE(IsSameObject(Fetch(2), found));
    Must(ITableUpdatePtr(table_)->FlushUpdates());
    EXPECT_EQ(Stored(), std::string("1|Ann\n2|") + (inSet ? "Eve" : "Dee") + "\n3|Cem");
  }
}

// Refusals one after another, with rows stored and deleted between them: a refused row of which no
// store still waits leaves the pool, and one whose earlier store waits stays the row handed out.
TEST_F(PendingRows, HandOutWhatStillWaitsThroughRefusalsOneAfterAnother) {
  ICursorPtr cursor;
  Must(table_->Search(nullptr, VARIANT_TRUE, &cursor));
  IRowPtr first;
  IRowPtr second;
  Must(cursor->NextRow(&first));
  Rename(first, u"Dee");
  Must(cursor->NextRow(&second));
  ASSERT_FALSE(IsSameObject(first, second));

  const auto listener = MakeObject<RowListener>();
  const Advised<IInternalRowEvents, RowListener> advised(table_, listener);
  const auto refused = [&](IRow* row) { return WriteRefused(listener, row); };
  EXPECT_EQ(refused(first), E_ACCESSDENIED);
  EXPECT_TRUE(IsSameObject(Fetch(1), first));
  EXPECT_EQ(refused(second), E_ACCESSDENIED);
  EXPECT_FALSE(IsSameObject(Fetch(2), second));

  Rename(second, u"Eve");
  RequireDeleted(3);
  EXPECT_EQ(refused(second), E_ACCESSDENIED);
  EXPECT_TRUE(IsSameObject(Fetch(2), second));
  EXPECT_EQ(refused(first), E_ACCESSDENIED);
  EXPECT_TRUE(IsSameObject(Fetch(1), first));

  Must(ITableUpdatePtr(table_)->FlushUpdates());
  EXPECT_EQ(Stored(), "1|Dee\n2|Eve");
}

// A deletion taken back to be stored, once a refusal has had the class count what waits, waits no
// more: its row, stored and refused, leaves the pool to the object that the pool held before.
TEST_F(PendingRows, HandOutWhatWasPooledBeforeARowWhoseDeletionWasTakenBackAndStoreRefused) {
  const IRowPtr held = Fetch(2);
  const IRowPtr found = OtherObjectOf(table_, 2);
  const IRowPtr third = OtherObjectOf(table_, 3);
  Must(ITableWritePtr(table_)->RemoveRow(found));
  const auto listener = MakeObject<RowListener>();
  const Advised<IInternalRowEvents, RowListener> advised(table_, listener);
  const auto refused = [&](IRow* row) { return WriteRefused(listener, row); };
  // Taken back, a row that queuing pooled has the class count the rows that wait.
  EXPECT_EQ(refused(third), E_ACCESSDENIED);
  ASSERT_EQ(Class().RemoveFromDeletedList(2), S_OK);
  EXPECT_FALSE(FlagOf(IRowBufferStatePtr(held), &IRowBufferState::get_IsDeleted));
  EXPECT_EQ(refused(found), E_ACCESSDENIED);
  EXPECT_TRUE(IsSameObject(Fetch(2), held));
  Rename(held, u"Gus");
  Must(ITableUpdatePtr(table_)->FlushUpdates());
  EXPECT_EQ(Stored(), "1|Ann\n2|Gus\n3|Cem");
}

// An update cursor deletes a row while the caller holds the object of it that the class hands out:
// that object says it is deleted, and its store is refused as a deleted row's rather than written
// to no row. Where the deletion is taken back, by an abort of the transaction (after the class has
// left update mode too, and holds the object no longer), of the operation or by an undo, the object
// says again that it is not, and its store is written.
TEST_F(PendingRows, TellTheHeldRowOfARowThatAnUpdateCursorDeletes) {
  const ITransactionsPtr transactions = workspace_.As<ITransactions>();
  const IWorkspaceEditPtr edit = workspace_.As<IWorkspaceEdit>();
  enum class Around {
    kNothing,
    kCommit,
    kAbort,
    kAbortNotUpdating,
    kOperation,
    kAbortedOperation,
    kUndo
  };
  for (const Around around :
       {Around::kNothing, Around::kCommit, Around::kAbort, Around::kAbortNotUpdating,
        Around::kOperation, Around::kAbortedOperation, Around::kUndo}) {
    SCOPED_TRACE(static_cast<int>(around));
    const bool inSession = around >= Around::kOperation;
    Must(ITableUpdatePtr(table_)->StopUpdating());
    Must(workspace_->ExecuteSQL(u"DELETE FROM Parcels"));
    for (const char16_t* owner : {u"Ann", u"Bob", u"Cem"}) InsertRow(table_, {{u"Owner", owner}});
    const int64_t oid = std::stoll(workspace_.PlainSql("SELECT max(OBJECTID) FROM Parcels")) - 1;
    if (inSession) {
      Must(edit->StartEditing(VARIANT_TRUE));
      Must(edit->StartEditOperation());
    } else {
      Must(ITableUpdatePtr(table_)->StartUpdating());
      if (around != Around::kNothing) Must(transactions->StartTransaction());
    }
    const IRowPtr held = Fetch(oid);
    ICursorPtr cursor;
    Must(table_->Update(MakeQueryFilter(u"Owner = 'Bob'"), VARIANT_TRUE, &cursor));
    IRowPtr row;
    Must(cursor->NextRow(&row));
    ASSERT_FALSE(IsSameObject(row, held));
    ASSERT_OK(cursor->DeleteRow());
    cursor = nullptr;
    EXPECT_TRUE(FlagOf(IRowBufferStatePtr(held), &IRowBufferState::get_IsDeleted));
    bool kept = true;
    switch (around) {
      case Around::kCommit:
        Must(transactions->CommitTransaction());
        break;
      case Around::kAbort:
        Must(transactions->AbortTransaction());
        kept = false;
        break;
      case Around::kAbortNotUpdating:
        Must(ITableUpdatePtr(table_)->StopUpdating());
        Must(transactions->AbortTransaction());
        kept = false;
        break;
      case Around::kOperation:
        Must(edit->StopEditOperation());
        break;
      case Around::kAbortedOperation:
        Must(edit->AbortEditOperation());
        kept = false;
        break;
      case Around::kUndo:
        Must(edit->StopEditOperation());
        Must(edit->UndoEditOperation());
        kept = false;
        break;
      case Around::kNothing:
        break;
    }
    EXPECT_EQ(FlagOf(IRowBufferStatePtr(held), &IRowBufferState::get_IsDeleted), kept);
    Must(PutValueNamed(held, u"Owner", Variant(u"Gus")));
    EXPECT_EQ(held->Store(), kept ? kErrorObjectIsDeleted : S_OK);
    TakeErrorText();
    if (inSession) {
      Must(edit->StopEditing(VARIANT_TRUE));
      Must(ITableUpdatePtr(table_)->StartUpdating());
    } else if (around == Around::kAbortNotUpdating) {
      Must(ITableUpdatePtr(table_)->StartUpdating());
    } else {
      Must(ITableUpdatePtr(table_)->FlushUpdates());
    }
    EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(Owner) FROM "
                                  "(SELECT Owner FROM Parcels ORDER BY OBJECTID)"),
              kept ? "Ann,Cem" : "Ann,Gus,Cem");
  }
}

// A row deleted within the caller's transaction, at once by an update cursor or a searched
// deletion, or by its own deletion that the end of update mode writes, while the caller holds the
// object that the class hands out: the class leaves update mode, and the caller takes the
// transaction back. The held object says what storage holds though the class held it no more: a
// row made or inserted within the transaction is in no storage, and its store is refused, in update
// mode again too; one that storage held before is there again, and its store is written.
TEST_F(PendingRows, HaveAHeldRowSayWhatStorageHoldsOfItsDeletionTakenBackOnceItsClassLetGoOfIt) {
  const auto idIs = [](IRow* row) {
    return FromUtf8("OBJECTID = " + std::to_string(ValueOf(row, &IRow::get_OID)));
  };
  const struct {
    const char* name;
    std::function<HRESULT(IRow*)> remove;
  } ways[] = {
      {"update cursor",
       [&](IRow* held) {
         ICursorPtr cursor;
         RETURN_IF_FAILED(table_->Update(MakeQueryFilter(idIs(held)), VARIANT_TRUE, &cursor));
         IRowPtr row;
         RETURN_IF_FAILED(cursor->NextRow(&row));
         return row ? cursor->DeleteRow() : E_FAIL;
       }},
      {"searched deletion",
       [&](IRow* held) { return table_->DeleteSearchedRows(MakeQueryFilter(idIs(held))); }},
      {"its own deletion, written by the stop", [](IRow* held) { return held->Delete(); }},
  };
  enum class Made { kByCreateRow, kByInsertCursor, kBefore };
  for (const auto& way : ways)
    for (const Made made : {Made::kByCreateRow, Made::kByInsertCursor, Made::kBefore})
      for (const CallersRollback& each : CallersRollbacks()) {
        SCOPED_TRACE(std::string(way.name) + ", " + each.name + ", made " +
                     std::to_string(static_cast<int>(made)));
        ASSERT_OK(each.begin());
        IRowPtr held;
        if (made == Made::kByInsertCursor) {
          held = Fetch(InsertRow(table_, {{u"Owner", u"Dee"}}));
        } else if (made == Made::kByCreateRow) {
          Must(table_->CreateRow(&held));
          Rename(held, u"Dee");
        } else {
          held = Fetch(2);
        }
        ASSERT_OK(way.remove(held));
        EXPECT_TRUE(FlagOf(IRowBufferStatePtr(held), &IRowBufferState::get_IsDeleted));
        Must(ITableUpdatePtr(table_)->StopUpdating());
        for (const auto& end : each.end) ASSERT_OK(end());
        const bool stored = made == Made::kBefore;
        EXPECT_EQ(FlagOf(IRowBufferStatePtr(held), &IRowBufferState::get_IsDeleted), !stored);
        Must(PutValueNamed(held, u"Owner", Variant(u"Eve")));
        EXPECT_EQ(held->Store(), stored ? S_OK : kErrorObjectIsDeleted);
        TakeErrorText();
        Must(ITableUpdatePtr(table_)->StartUpdating());
        Must(PutValueNamed(held, u"Owner", Variant(u"Fay")));
        EXPECT_EQ(held->Store(), stored ? S_OK : kErrorObjectIsDeleted);
        TakeErrorText();
        Must(ITableUpdatePtr(table_)->FlushUpdates());
        EXPECT_EQ(Stored(), stored ? "1|Ann\n2|Fay\n3|Cem" : "1|Ann\n2|Bob\n3|Cem");
        if (stored) Rename(held, u"Bob");
      }
}

// Outside update mode the class holds no row, and a row that the caller deletes within its
// transaction says so. Once the caller takes the transaction back, storage holds the row again, and
// the object says so too: its store is written.
TEST_F(PendingRows,
       HaveTheObjectOfARowOfAClassThatDoesNotPoolSayItIsThereOnceItsDeletionIsTakenBack) {
  Must(ITableUpdatePtr(table_)->StopUpdating());
  for (const CallersRollback& each : CallersRollbacks()) {
    SCOPED_TRACE(each.name);
    const IRowPtr held = Fetch(2);
    ASSERT_OK(each.begin());
    ASSERT_OK(held->Delete());
    EXPECT_TRUE(FlagOf(IRowBufferStatePtr(held), &IRowBufferState::get_IsDeleted));
    for (const auto& end : each.end) ASSERT_OK(end());
    EXPECT_EQ(Stored(), "1|Ann\n2|Bob\n3|Cem");
    EXPECT_FALSE(FlagOf(IRowBufferStatePtr(held), &IRowBufferState::get_IsDeleted));
    Rename(held, u"Gus");
    EXPECT_EQ(Stored(), "1|Ann\n2|Gus\n3|Cem");
    Rename(held, u"Bob");
  }
}

// Within a long transaction of the caller's, an update cursor's deletions keep no put-back for
// each row, which would hold the row until the commit. The caller's abort, or its rollback to its
// savepoint, still tells the row that it holds that storage has it again, and its next store
// writes it.
TEST_F(PendingRows, KeepNoPutBackForEachRowThatAnUpdateCursorDeletesInTheCallersTransaction) {
  const auto* const rollbacks = ImplementationOf<sqlite::SqliteWorkspace>(workspace_.Get());
  for (int i = 0; i < 200; ++i) InsertRow(table_, {{u"Owner", u"Dee"}});
  for (const CallersRollback& each : CallersRollbacks()) {
    SCOPED_TRACE(each.name);
    const IRowPtr held = Fetch(2);
    ASSERT_OK(each.begin());
    const size_t kept = rollbacks->PutBacksKept();
    ICursorPtr cursor;
    Must(table_->Update(nullptr, VARIANT_FALSE, &cursor));
    for (IRowPtr row; SUCCEEDED(cursor->NextRow(&row)) && row;) Must(cursor->DeleteRow());
    cursor = nullptr;
    EXPECT_LE(rollbacks->PutBacksKept(), kept + 1);
    EXPECT_TRUE(FlagOf(IRowBufferStatePtr(held), &IRowBufferState::get_IsDeleted));
    for (const auto& end : each.end) ASSERT_OK(end());
    EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Parcels"), "203");
    EXPECT_FALSE(FlagOf(IRowBufferStatePtr(held), &IRowBufferState::get_IsDeleted));
    EXPECT_EQ(StoreAgainAs(held, u"Gus", "SELECT Owner FROM Parcels WHERE OBJECTID = 2"), "Gus");
  }
}

// In update mode the class notes what an update cursor writes into the batch of deferred writes,
// for a failure that would lose the batch. Once the batch is committed nothing can lose it, and the
// notes go with the commit rather than holding the ids of every row written until the next batch:
// a loss told of that batch afterwards finds nothing to take back.
TEST_F(PendingRows, ForgetWhatAnUpdateCursorWroteIntoABatchOnceItIsCommitted) {
  sqlite::Database& database = ImplementationOf<sqlite::SqliteWorkspace>(workspace_.Get())->Db();
  const IRowPtr deleted = Fetch(1);
  const IRowPtr written = Fetch(2);
  ICursorPtr cursor;
  Must(table_->Update(nullptr, VARIANT_FALSE, &cursor));
  IRowPtr row;
  Must(cursor->NextRow(&row));
  Must(cursor->DeleteRow());
  Must(cursor->NextRow(&row));
  Must(PutValueNamed(written, u"Owner", Variant(u"Eve")));
  Must(cursor->UpdateRow(written));
  const int64_t batch = database.OpenBatchNumber();
  ASSERT_NE(batch, 0);
  cursor = nullptr;
  Must(ITableUpdatePtr(table_)->FlushUpdates());
  ASSERT_EQ(database.OpenBatchNumber(), 0);
  EXPECT_TRUE(Class().Pool().TakeBackWritesOfLostBatch(batch).empty());
  EXPECT_TRUE(FlagOf(IRowBufferStatePtr(deleted), &IRowBufferState::get_IsDeleted));
  EXPECT_EQ(ToUtf8(TextOf(ValueNamed(written, u"Owner"))), "Eve");
  Must(ITableUpdatePtr(table_)->StopUpdating());
  EXPECT_EQ(Stored(), "2|Eve\n3|Cem");
}

// The caller holds the object of a row that the class hands out while another object of it, found
// by a recycling search, is deleted: by its own deletion, within a set that the class has delete
// itself, or by the class's removal, which tells the removed object nothing. The held object says
// that it is deleted, and a store of either is refused rather than dropped by the flush. Once the
// deletion is taken back to be stored, or written and rolled back with the transaction, the held
// object says that it is not, and its store is written.
TEST_F(PendingRows, TellTheHeldRowOfARowThatAnotherObjectDeletes) {
  const ITableWritePtr writer(table_);
  const ITransactionsPtr transactions = workspace_.As<ITransactions>();
  const auto one = [](IRow* row) { return MakeSet(std::vector{IRowPtr(row)}); };
  const struct {
    const char* name;
    std::function<HRESULT(IRow*)> remove;
    bool tellsRow;
  } roads[] = {
      {"Delete", [](IRow* row) { return row->Delete(); }, true},
      {"DeleteRows", [&](IRow* row) { return writer->DeleteRows(one(row)); }, true},
      {"RemoveRow", [&](IRow* row) { return writer->RemoveRow(row); }, false},
      {"RemoveRows", [&](IRow* row) { return writer->RemoveRows(one(row)); }, false},
  };
  enum class Then { kStored, kTakenBack, kRolledBack };
  for (const Then then : {Then::kStored, Then::kTakenBack, Then::kRolledBack}) {
    for (const auto& [name, remove, tellsRow] : roads) {
      SCOPED_TRACE(std::string(name) + ", " + std::to_string(static_cast<int>(then)));
      if (then == Then::kRolledBack) Must(transactions->StartTransaction());
      const IRowPtr held = Fetch(2);
      const IRowPtr found = OtherObjectOf(table_, 2);
      ASSERT_FALSE(IsSameObject(found, held));
      ASSERT_OK(remove(found));
      EXPECT_TRUE(FlagOf(IRowBufferStatePtr(held), &IRowBufferState::get_IsDeleted));
      switch (then) {
        case Then::kStored:
          Must(PutValueNamed(held, u"Owner", Variant(u"Gus")));
          Must(PutValueNamed(found, u"Owner", Variant(u"Gus")));
          EXPECT_EQ(held->Store(), kErrorObjectIsDeleted);
          EXPECT_EQ(found->Store(), tellsRow ? kErrorObjectIsDeleted : kErrorRowNotFound);
          TakeErrorText();
          break;
        case Then::kTakenBack:
          ASSERT_EQ(Class().RemoveFromDeletedList(2), S_OK);
          break;
        case Then::kRolledBack:
          Must(ITableUpdatePtr(table_)->FlushUpdates());
          Must(transactions->AbortTransaction());
          break;
      }
      if (then != Then::kStored) {
        EXPECT_FALSE(FlagOf(IRowBufferStatePtr(held), &IRowBufferState::get_IsDeleted));
        Must(PutValueNamed(held, u"Owner", Variant(u"Gus")));
        EXPECT_OK(held->Store());
      }
      Must(ITableUpdatePtr(table_)->StopUpdating());
      EXPECT_EQ(Stored(), then == Then::kStored ? "1|Ann\n3|Cem" : "1|Ann\n2|Gus\n3|Cem");
      Must(workspace_->ExecuteSQL(u"DELETE FROM Parcels WHERE OBJECTID = 2"));
      Must(workspace_->ExecuteSQL(u"INSERT INTO Parcels (OBJECTID, Owner) VALUES (2, 'Bob')"));
      Must(ITableUpdatePtr(table_)->StartUpdating());
    }
  }
}

// Two recycling searches hand out two more objects of a row than the one that the class hands out,
// and the row is deleted: through one of them, whose deletion a flush writes, by an update cursor,
// with every row as the table is emptied, by a statement of the caller's, or by a trigger that a
// write of another class fires. The other, which nothing could tell, is refused its store or its
// write in a set while the deletion waits and once it is written, as storage has no row left to
// take it, and fetches hand out no object of the row; while the deletion waits, so are the objects
// that the deletion told. Once a rollback of the transaction brings the row back, the write is
// written.
TEST_F(PendingRows, RefuseTheStoreOfAnUntoldObjectOfARowWhoseDeletionWasWritten) {
  const ITransactionsPtr transactions = workspace_.As<ITransactions>();
  const ITablePtr notes = workspace_.CreateTable(
      u"Notes", {MakeOIDField(u"OBJECTID"), MakeField(u"Text", qeltFieldTypeString)}, kObjectClass);
  const struct {
    const char* name;
    std::function<HRESULT(IRow*)> remove;
    bool waits;
  } roads[] = {
      {"Delete", [](IRow* row) { return row->Delete(); }, true},
      {"update cursor",
       [&](IRow*) {
         ICursorPtr cursor;
         RETURN_IF_FAILED(table_->Update(MakeQueryFilter(u"OBJECTID = 2"), VARIANT_TRUE, &cursor));
         IRowPtr row;
         RETURN_IF_FAILED(cursor->NextRow(&row));
         return cursor->DeleteRow();
       },
       false},
      {"Truncate", [&](IRow*) { return ITableWrite2Ptr(table_)->Truncate(); }, false},
      {"ExecuteSQL",
       [&](IRow*) { return workspace_->ExecuteSQL(u"DELETE FROM Parcels WHERE OBJECTID = 2"); },
       false},
      {"trigger",
       [&](IRow*) {
         IRowPtr note;
         RETURN_IF_FAILED(notes->GetRow(1, &note));
         return note->Delete();
       },
       false},
  };
  const ITableWritePtr writer(table_);
  const struct {
    const char* name;
    std::function<HRESULT(IRow*)> write;
    HRESULT toldDeleted;
  } writes[] = {
      {"Store", [](IRow* row) { return row->Store(); }, kErrorObjectIsDeleted},
      {"WriteRows",
       [&](IRow* row) { return writer->WriteRows(MakeSet(std::vector{IRowPtr(row)})); },
       kErrorRowNotFound},
  };
  // Update mode is one flag: a second start, once the row is deleted, leaves it as it was.
  const std::pair<bool, bool> ends[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const auto& [writeName, write, toldDeleted] : writes) {
    for (const auto& [rolledBack, startedAgain] : ends) {
      for (const auto& [name, remove, waits] : roads) {
        SCOPED_TRACE(std::string(writeName) + ", " + name + (rolledBack ? ", rolled back" : "") +
                     (startedAgain ? ", update mode started again" : ""));
        Must(workspace_->ExecuteSQL(
            u"INSERT OR REPLACE INTO Notes (OBJECTID, Text) VALUES (1, 'x')"));
        // The file has the trigger only for its own road: a file with one has every store of an
        // object that the pool does not hand out ask storage anyway.
        const bool triggered = name == roads[4].name;
        if (triggered) {
          Must(
              workspace_->ExecuteSQL(u"CREATE TRIGGER NotesTakeParcel AFTER DELETE ON Notes "
                                     u"BEGIN DELETE FROM Parcels WHERE OBJECTID = 2; END"));
        }
        if (rolledBack) Must(transactions->StartTransaction());
        const IRowPtr held = Fetch(2);
        const IRowPtr deleted = OtherObjectOf(table_, 2);
        const IRowPtr untold = OtherObjectOf(table_, 2);
        ASSERT_FALSE(IsSameObject(untold, deleted) || IsSameObject(untold, held));
        Must(PutValueNamed(untold, u"Owner", Variant(u"Gus")));
        ASSERT_OK(remove(deleted));
        if (waits) {
          EXPECT_EQ(write(untold), kErrorRowNotFound);
          EXPECT_EQ(write(held), toldDeleted);
          EXPECT_EQ(write(deleted), toldDeleted);
          TakeErrorText();
          Must(ITableUpdatePtr(table_)->FlushUpdates());
        }
        if (startedAgain) Must(ITableUpdatePtr(table_)->StartUpdating());
        if (!rolledBack) {
          EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Parcels WHERE OBJECTID = 2"), "0");
        }
        EXPECT_EQ(write(untold), kErrorRowNotFound);
        EXPECT_EQ(write(untold), kErrorRowNotFound);
        IRowPtr fetched;
        EXPECT_TRUE(FAILED(table_->GetRow(2, &fetched)));
        TakeErrorText();
        if (rolledBack) {
          Must(transactions->AbortTransaction());
          EXPECT_OK(write(untold));
        }
        Must(ITableUpdatePtr(table_)->StopUpdating());
        const bool all = name == roads[2].name;
        EXPECT_EQ(Stored(), rolledBack ? "1|Ann\n2|Gus\n3|Cem" : all ? "" : "1|Ann\n3|Cem");
        if (triggered) Must(workspace_->ExecuteSQL(u"DROP TRIGGER NotesTakeParcel"));
        Must(workspace_->ExecuteSQL(u"DELETE FROM Parcels"));
        Must(workspace_->ExecuteSQL(
            u"INSERT INTO Parcels (OBJECTID, Owner) VALUES (1, 'Ann'), (2, 'Bob'), (3, 'Cem')"));
        Must(ITableUpdatePtr(table_)->StartUpdating());
      }
    }
  }
}

// Another connection deletes a row and tells the class nothing, while the caller holds the object
// that the class pools of it: the flush that finds the row gone drops its store, and has the object
// say that it is deleted, so that fetches hand it out no more and a later store of it is refused
// rather than dropped again. So is a store, or a write in a set, of another object of the row,
// which nothing could tell either. (A trigger's deletion is told at once, below.) The same holds of
// a flush that writes the general way, as one of a row fetched before the class gained a field and
// began to track its editors does. Either way the flush writes the other rows of its batch.
TEST_F(PendingRows, TellAHeldRowWhoseStoreTheFlushFoundGoneThatItIsDeleted) {
  const ITableWritePtr writer(table_);
  for (const bool staleFields : {false, true}) {
    SCOPED_TRACE(staleFields ? "fetched before a field was added" : "fetched as the fields stand");
    IRowPtr held;
    if (staleFields) {
      Must(ITableUpdatePtr(table_)->StopUpdating());
      Must(workspace_->ExecuteSQL(u"INSERT INTO Parcels (OBJECTID, Owner) VALUES (2, 'Bob')"));
      held = Fetch(2);
      Must(table_->AddField(MakeField(u"Editor", qeltFieldTypeString, {.length = 255})));
      Must(IClassSchemaEdit4Ptr(table_)->put_EditorFieldName(u"Editor"));
      Must(ITableUpdatePtr(table_)->StartUpdating());
    } else {
      held = Fetch(2);
    }
    const IRowPtr untold = OtherObjectOf(table_, 2);
    ASSERT_FALSE(IsSameObject(untold, held));
    workspace_.PlainSql("DELETE FROM Parcels WHERE OBJECTID = 2");
    Must(PutValueNamed(held, u"Owner", Variant(u"Gus")));
    held->Store();  // answered as it is queued: nothing told the class of the deletion
    TakeErrorText();
    const IRowPtr beside = Fetch(3);
    Must(PutValueNamed(beside, u"Owner", Variant(u"Cy")));
    Must(beside->Store());
    Must(ITableUpdatePtr(table_)->FlushUpdates());
    EXPECT_EQ(workspace_.PlainSql("SELECT Owner FROM Parcels WHERE OBJECTID = 3"), "Cy");
    EXPECT_FALSE(FlagOf(IRowChangeStatePtr(beside), &IRowChangeState::get_HasChanges));
    EXPECT_TRUE(FlagOf(IRowBufferStatePtr(held), &IRowBufferState::get_IsDeleted));
    IRowPtr fetched;
    EXPECT_TRUE(FAILED(table_->GetRow(2, &fetched)));
    EXPECT_EQ(held->Store(), kErrorObjectIsDeleted);
    Must(PutValueNamed(untold, u"Owner", Variant(u"Hal")));
    EXPECT_EQ(untold->Store(), kErrorRowNotFound);
    EXPECT_EQ(writer->WriteRows(MakeSet(std::vector{untold})), kErrorRowNotFound);
    TakeErrorText();
    Must(ITableUpdatePtr(table_)->StopUpdating());
    EXPECT_EQ(Stored(), "1|Ann\n3|Cy");
    Must(workspace_->ExecuteSQL(u"UPDATE Parcels SET Owner = 'Cem' WHERE OBJECTID = 3"));
    Must(ITableUpdatePtr(table_)->StartUpdating());
  }
}

// Two objects of a row, the one that the class pools and another, both wait to be written in update
// mode by a flush that writes the general way, as for a row fetched before the class gained a field
// and began to track its editors: the flush finds the row for both, neither says it is deleted, and
// the later store is what storage keeps.
TEST_F(PendingRows, WriteTwoObjectsOfARowThatAFlushWritesTheGeneralWay) {
  Must(ITableUpdatePtr(table_)->StopUpdating());
  const IRowPtr held = Fetch(2);
  Must(table_->AddField(MakeField(u"Editor", qeltFieldTypeString, {.length = 255})));
  Must(IClassSchemaEdit4Ptr(table_)->put_EditorFieldName(u"Editor"));
  Must(ITableUpdatePtr(table_)->StartUpdating());
  const IRowPtr other = OtherObjectOf(table_, 2);
  ASSERT_FALSE(IsSameObject(other, held));
  Must(PutValueNamed(held, u"Owner", Variant(u"Gus")));
  Must(held->Store());
  Must(PutValueNamed(other, u"Owner", Variant(u"Hal")));
  Must(other->Store());
  Must(ITableUpdatePtr(table_)->FlushUpdates());
  EXPECT_EQ(workspace_.PlainSql("SELECT Owner FROM Parcels WHERE OBJECTID = 2"), "Hal");
  for (const IRowPtr& row : {held, other}) {
    EXPECT_FALSE(FlagOf(IRowBufferStatePtr(row), &IRowBufferState::get_IsDeleted));
  }
  IRowPtr fetched;
  EXPECT_OK(table_->GetRow(2, &fetched));
  Must(ITableUpdatePtr(table_)->StopUpdating());
  EXPECT_EQ(Stored(), "1|Ann\n2|Hal\n3|Cem");
}

// A trigger of the connection's own, which leaves the file's schema as it was, may delete rows that
// a write of another class tells the class nothing of, as one in the file may: made after the class
// last asked whether the database has one, it has the store of an object that the class does not
// hand out ask storage too, and be refused.
TEST_F(PendingRows, RefuseTheStoreOfAnUntoldObjectOfARowThatATemporaryTriggerDeleted) {
  Must(ITableUpdatePtr(table_)->StopUpdating());
  const ITablePtr notes = workspace_.CreateTable(
      u"Notes", {MakeOIDField(u"OBJECTID"), MakeField(u"Text", qeltFieldTypeString)}, kObjectClass);
  InsertRow(notes, {{u"Text", u"x"}});
  Must(ITableUpdatePtr(table_)->StartUpdating());
  // Asked now, the database has no trigger.
  const IRowPtr held = Fetch(2);
  const IRowPtr other = OtherObjectOf(table_, 3);
  Must(PutValueNamed(other, u"Owner", Variant(u"Cid")));
  Must(other->Store());
  Must(ITableUpdatePtr(table_)->StopUpdating());
  Must(
      workspace_->ExecuteSQL(u"CREATE TEMP TRIGGER NotesTakeParcel AFTER DELETE ON Notes "
                             u"BEGIN DELETE FROM Parcels WHERE OBJECTID = 2; END"));
  Must(ITableUpdatePtr(table_)->StartUpdating());
  const IRowPtr untold = OtherObjectOf(table_, 2);
  IRowPtr note;
  Must(notes->GetRow(1, &note));
  Must(note->Delete());
  Must(PutValueNamed(untold, u"Owner", Variant(u"Gus")));
  EXPECT_EQ(untold->Store(), kErrorRowNotFound);
  TakeErrorText();
  Must(ITableUpdatePtr(table_)->StopUpdating());
  EXPECT_EQ(Stored(), "1|Ann\n3|Cid");
}

// In update mode, a statement may have deleted a row that the class does not hand out an object of
// only where it wrote the class's table, or where a trigger or a key's action may have written it
// beside: the store of such an object then asks storage, and is refused where the row is gone.
// Another class made meanwhile, whose catalog rows and table a statement writes, or a statement
// that writes another table alone, leaves the class's stores as they were.
TEST_F(PendingRows, AskStorageForTheStoreOfAnUntoldObjectOnlyAfterAStatementThatMayHaveDeletedIt) {
  const struct {
    const char* name;
    const char16_t* trigger;  // made before the statement, when given
    const char16_t* statement;
    bool deletes;  // the statement takes row 2 away
    const char* stored;
    // The trigger is made by another connection once the statement was compiled, which SQLite
    // compiles again as it next runs.
    bool triggerMadeLater = false;
  } cases[] = {
      {"a deletion of the class's row", nullptr, u"DELETE FROM Parcels WHERE OBJECTID = 2", true,
       "1|Ann\n3|Cid"},
      {"an id changed", nullptr, u"UPDATE Parcels SET OBJECTID = 9 WHERE OBJECTID = 2", true,
       "1|Ann\n3|Cid\n9|Bob"},
      {"a trigger of another table",
       u"AFTER DELETE ON %s BEGIN DELETE FROM Parcels WHERE OBJECTID = 2; END", u"DELETE FROM %s",
       true, "1|Ann\n3|Cid"},
      {"another table alone", nullptr, u"DELETE FROM %s", false, "1|Ann\n2|Gus\n3|Cid"},
      {"a trigger made after the statement was compiled",
       u"AFTER DELETE ON %s BEGIN DELETE FROM Parcels WHERE OBJECTID = 2; END", u"DELETE FROM %s",
       true, "1|Ann\n3|Cid", true},
  };
  int made = 0;
  for (const auto& [name, trigger, statement, deletes, stored, triggerMadeLater] : cases) {
    SCOPED_TRACE(name);
    const String notesName = Format(u"Notes%d", ++made);
    const IRowPtr gone = OtherObjectOf(table_, 2);
    const IRowPtr kept = OtherObjectOf(table_, 3);
    const ITablePtr notes = workspace_.CreateTable(
        notesName, {MakeOIDField(u"OBJECTID"), MakeField(u"Text", qeltFieldTypeString)},
        kObjectClass);
    if (triggerMadeLater) {
      Must(workspace_->ExecuteSQL(Format(statement, notesName)));
      workspace_.PlainSql(
          ToUtf8(Format(u"CREATE TRIGGER NotesTakeParcel %s", Format(trigger, notesName))));
    }
    InsertRow(notes, {{u"Text", u"x"}});
    EXPECT_FALSE(Class().Pool().MayHaveDeleted(3));
    if (trigger && !triggerMadeLater) {
      Must(workspace_->ExecuteSQL(
          Format(u"CREATE TEMP TRIGGER NotesTakeParcel %s", Format(trigger, notesName))));
    }
    Must(workspace_->ExecuteSQL(Format(statement, notesName)));
    EXPECT_EQ(Class().Pool().MayHaveDeleted(3), deletes);
    Must(PutValueNamed(gone, u"Owner", Variant(u"Gus")));
    EXPECT_EQ(gone->Store(), deletes ? kErrorRowNotFound : S_OK);
    TakeErrorText();
    Must(PutValueNamed(kept, u"Owner", Variant(u"Cid")));
    EXPECT_OK(kept->Store());
    Must(ITableUpdatePtr(table_)->StopUpdating());
    EXPECT_EQ(Stored(), stored);
    if (trigger) Must(workspace_->ExecuteSQL(u"DROP TRIGGER NotesTakeParcel"));
    Must(workspace_->ExecuteSQL(u"DELETE FROM Parcels"));
    Must(workspace_->ExecuteSQL(
        u"INSERT INTO Parcels (OBJECTID, Owner) VALUES (1, 'Ann'), (2, 'Bob'), (3, 'Cem')"));
    Must(ITableUpdatePtr(table_)->StartUpdating());
  }
}

// A row that the class pools is deleted by storage, which tells the class nothing, as it writes: by
// a trigger that a write of another class fires, by the action of a foreign key that names a row of
// another class, or by a trigger of the class's own that a flush of its waiting writes fires. The
// class lets go of the object held at once, as of the rows of a class that is emptied, so that
// fetches hand it out no more and its store, or its write in a set, is refused rather than dropped
// by the next flush; so is the store of another object of the row. A rollback of the transaction
// brings the row back, and the held object's store, with its change, is written.
TEST_F(PendingRows, TellTheHeldRowOfARowThatStorageDeletedBeside) {
  const ITransactionsPtr transactions = workspace_.As<ITransactions>();
  const ITablePtr notes = workspace_.CreateTable(
      u"Notes", {MakeOIDField(u"OBJECTID"), MakeField(u"Text", qeltFieldTypeString)}, kObjectClass);
  const ITablePtr deeds = workspace_.CreateTable(
      u"Deeds", {MakeOIDField(u"OBJECTID"), MakeField(u"Text", qeltFieldTypeString)}, kObjectClass);
  Must(
      workspace_->ExecuteSQL(u"ALTER TABLE Parcels ADD COLUMN Deed INTEGER REFERENCES Deeds "
                             u"(OBJECTID) ON DELETE CASCADE"));
  Must(workspace_->ExecuteSQL(u"CREATE TABLE Filler (x)"));
  const auto deleteFirstOf = [&](ITable* table) {
    IRowPtr row;
    RETURN_IF_FAILED(table->GetRow(1, &row));
    return row->Delete();
  };
  // Each road alone gives the file a trigger or a key's action, made as the class is updated.
  const struct {
    const char* name;
    const char16_t* made;
    const char16_t* dropped;
    std::function<HRESULT()> remove;
    const char* stored;
  } roads[] = {
      {"trigger of another class",
       u"CREATE TRIGGER NotesTakeParcel AFTER DELETE ON Notes "
       u"BEGIN DELETE FROM Parcels WHERE OBJECTID = 2; END",
       u"DROP TRIGGER NotesTakeParcel", [&] { return deleteFirstOf(notes); }, "1|Ann\n3|Cem"},
      {"foreign key", u"PRAGMA foreign_keys = ON", u"PRAGMA foreign_keys = OFF",
       [&] { return deleteFirstOf(deeds); }, "1|Ann\n3|Cem"},
      // More rows than are noted one by one: every row that the class pools is asked about.
      {"trigger of many rows",
       u"CREATE TRIGGER NotesTakeAll AFTER DELETE ON Notes "
       u"BEGIN DELETE FROM Filler; DELETE FROM Parcels WHERE OBJECTID = 2; END",
       u"DROP TRIGGER NotesTakeAll",
       [&] {
         RETURN_IF_FAILED(workspace_->ExecuteSQL(
             u"WITH RECURSIVE n (x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 100001) "
             u"INSERT INTO Filler SELECT x FROM n"));
         return deleteFirstOf(notes);
       },
       "1|Ann\n3|Cem"},
      {"trigger of the class",
       u"CREATE TRIGGER ZedTakesParcel AFTER UPDATE OF Owner ON Parcels WHEN NEW.Owner = 'Zed' "
       u"BEGIN DELETE FROM Parcels WHERE OBJECTID = 2; END",
       u"DROP TRIGGER ZedTakesParcel",
       [&] {
         Rename(Fetch(1), u"Zed");
         return ITableUpdatePtr(table_)->FlushUpdates();
       },
       "1|Zed\n3|Cem"},
  };
  const ITableWritePtr writer(table_);
  for (const bool rolledBack : {false, true}) {
    for (const auto& [name, made, dropped, remove, stored] : roads) {
      SCOPED_TRACE(std::string(name) + (rolledBack ? ", rolled back" : ""));
      workspace_.PlainSql(
          "INSERT INTO Notes (OBJECTID, Text) VALUES (1, 'x'); "
          "INSERT INTO Deeds (OBJECTID, Text) VALUES (1, 'x'); "
          "UPDATE Parcels SET Deed = 1 WHERE OBJECTID = 2");
      Must(workspace_->ExecuteSQL(made));
      if (rolledBack) Must(transactions->StartTransaction());
      const IRowPtr held = Fetch(2);
      const IRowPtr untold = OtherObjectOf(table_, 2);
      Must(PutValueNamed(held, u"Owner", Variant(u"Gus")));
      Must(PutValueNamed(untold, u"Owner", Variant(u"Hal")));
      ASSERT_OK(remove());
      IRowPtr fetched;
      EXPECT_TRUE(FAILED(table_->GetRow(2, &fetched)));
      EXPECT_EQ(held->Store(), kErrorRowNotFound);
      EXPECT_EQ(writer->WriteRows(MakeSet(std::vector{held})), kErrorRowNotFound);
      EXPECT_EQ(untold->Store(), kErrorRowNotFound);
      EXPECT_EQ(writer->WriteRows(MakeSet(std::vector{untold})), kErrorRowNotFound);
      TakeErrorText();
      if (rolledBack) {
        Must(transactions->AbortTransaction());
        EXPECT_OK(held->Store());
      }
      Must(ITableUpdatePtr(table_)->StopUpdating());
      EXPECT_EQ(Stored(), rolledBack ? "1|Ann\n2|Gus\n3|Cem" : stored);
      Must(workspace_->ExecuteSQL(dropped));
      workspace_.PlainSql(
          "DELETE FROM Notes; DELETE FROM Deeds; DELETE FROM Parcels; "
          "INSERT INTO Parcels (OBJECTID, Owner) VALUES (1, 'Ann'), (2, 'Bob'), (3, 'Cem')");
      Must(ITableUpdatePtr(table_)->StartUpdating());
    }
  }
}

// Another connection gives the file a trigger, or a foreign key with an action, after the class
// began its update mode in a file that had neither: the class follows them as its next write
// begins, and a row that they delete as a write of another class runs is told at once, as when the
// file had them all along.

TEST_F(PendingRows, FollowTheTriggersAndKeysThatAnotherConnectionGivesTheFile) {
  Must(ITableUpdatePtr(table_)->StopUpdating());
  const ITablePtr notes = workspace_.CreateTable(
      u"Notes", {MakeOIDField(u"OBJECTID"), MakeField(u"Text", qeltFieldTypeString)}, kObjectClass);
  Must(workspace_->ExecuteSQL(u"PRAGMA foreign_keys = ON"));
  const struct {
    const char* name;
    const char* made;
    const char* dropped;
  } roads[] = {
      {"trigger",
       "CREATE TRIGGER NotesTakeParcel AFTER DELETE ON Notes "
       "BEGIN DELETE FROM Parcels WHERE OBJECTID = 2; END",
       "DROP TRIGGER NotesTakeParcel"},
      {"foreign key",
       "ALTER TABLE Parcels ADD COLUMN Note INTEGER REFERENCES Notes (OBJECTID) ON DELETE CASCADE; "
       "UPDATE Parcels SET Note = 1 WHERE OBJECTID = 2",
       "ALTER TABLE Parcels DROP COLUMN Note"},
  };
  const ITableWritePtr writer(table_);
  const ITransactionsPtr transactions = workspace_.As<ITransactions>();
  // Each begins the first transaction after the trigger or the key was made: the note's deletion
  // written at once, in a transaction or a savepoint of the caller's, or in the batch, by an update
  // cursor with more rows to come.
  enum class Way { kAtOnce, kInTransaction, kInSavepoint, kInBatch };
  const struct {
    const char* name;
    Way way;
  } ways[] = {
      {"at once", Way::kAtOnce},
      {"in a transaction", Way::kInTransaction},
      {"in a savepoint", Way::kInSavepoint},
      {"in the batch", Way::kInBatch},
  };
  for (const auto& [way, how] : ways) {
    for (const auto& [name, made, dropped] : roads) {
      SCOPED_TRACE(std::string(name) + ", " + way);
      workspace_.PlainSql("INSERT INTO Notes (OBJECTID, Text) VALUES (1, 'x'), (2, 'y')");
      Must(ITableUpdatePtr(table_)->StartUpdating());
      const IRowPtr held = Fetch(2);
      workspace_.PlainSql(made);
      if (how == Way::kInTransaction) Must(transactions->StartTransaction());
      if (how == Way::kInSavepoint) Must(workspace_->ExecuteSQL(u"SAVEPOINT Outer"));
      if (how == Way::kInBatch) {
        ICursorPtr cursor;
        Must(notes->Update(nullptr, VARIANT_FALSE, &cursor));
        IRowPtr note;
        ASSERT_OK(cursor->NextRow(&note));
        ASSERT_OK(cursor->DeleteRow());
      } else {
        IRowPtr note;
        ASSERT_OK(notes->GetRow(1, &note));
        ASSERT_OK(note->Delete());
      }
      // Another connection sees the transaction's writes once it is committed.
      if (how == Way::kAtOnce) {
        EXPECT_EQ(Stored(), "1|Ann\n3|Cem");
      }
      IRowPtr fetched;
      EXPECT_EQ(table_->GetRow(2, &fetched), kErrorRowNotFound);
      ASSERT_OK(PutValueNamed(held, u"Owner", Variant(u"Gus")));
      EXPECT_EQ(held->Store(), kErrorRowNotFound);
      EXPECT_EQ(writer->WriteRows(MakeSet(std::vector{held})), kErrorRowNotFound);
      TakeErrorText();
      if (how == Way::kInTransaction) Must(transactions->CommitTransaction());
      if (how == Way::kInSavepoint) Must(workspace_->ExecuteSQL(u"RELEASE Outer"));
      EXPECT_EQ(Stored(), "1|Ann\n3|Cem");
      Must(ITableUpdatePtr(table_)->StopUpdating());
      workspace_.PlainSql(dropped);
      workspace_.PlainSql(
          "DELETE FROM Notes; INSERT INTO Parcels (OBJECTID, Owner) VALUES (2, 'Bob')");
    }
  }
}

// A savepoint of the caller's outside a transaction begins one that reads nothing of the file until
// its first statement: another connection may still write first, and the caller's write then goes
// ahead, while a class pools as when none does.
TEST_F(PendingRows, LetAnotherConnectionWriteBeforeTheFirstStatementOfACallersSavepoint) {
  for (const bool pooling : {false, true}) {
    SCOPED_TRACE(pooling ? "pooling" : "not pooling");
    if (!pooling) Must(ITableUpdatePtr(table_)->StopUpdating());
    ASSERT_EQ(workspace_.PlainSql("PRAGMA journal_mode"), "wal");
    ASSERT_OK(workspace_->ExecuteSQL(u"SAVEPOINT Outer"));
    workspace_.PlainSql("UPDATE Parcels SET Owner = 'Ida' WHERE OBJECTID = 1");
    EXPECT_OK(workspace_->ExecuteSQL(u"UPDATE Parcels SET Owner = 'Jo' WHERE OBJECTID = 3"));
    ASSERT_OK(workspace_->ExecuteSQL(u"RELEASE Outer"));
    EXPECT_EQ(Stored(), "1|Ida\n2|Bob\n3|Jo");
    workspace_.PlainSql("UPDATE Parcels SET Owner = 'Ann' WHERE OBJECTID = 1");
    workspace_.PlainSql("UPDATE Parcels SET Owner = 'Cem' WHERE OBJECTID = 3");
    if (!pooling) Must(ITableUpdatePtr(table_)->StartUpdating());
  }
}

// The flush of one class fires a trigger that deletes a row of another, also in update mode, whose
// store waits: the other class lets go of the row within the flush, which goes on to write the rest
// of its rows. The store that waited is dropped as its own flush finds the row gone, and the object
// says that it is deleted.
TEST_F(PendingRows, LetGoOfARowThatTheFlushOfAnotherClassDeletedAndWriteTheRest) {
  Must(ITableUpdatePtr(table_)->StopUpdating());
  const ITablePtr notes = workspace_.CreateTable(
      u"Notes", {MakeOIDField(u"OBJECTID"), MakeField(u"Text", qeltFieldTypeString)}, kObjectClass);
  InsertRow(notes, {{u"Text", u"x"}});
  Must(workspace_->ExecuteSQL(
      u"CREATE TRIGGER ZedTakesNote AFTER UPDATE OF Owner ON Parcels WHEN NEW.Owner = 'Zed' "
      u"BEGIN DELETE FROM Notes WHERE OBJECTID = 1; END"));
  Must(ITableUpdatePtr(table_)->StartUpdating());
  Must(ITableUpdatePtr(notes)->StartUpdating());
  IRowPtr note;
  ASSERT_OK(notes->GetRow(1, &note));
  ASSERT_OK(PutValueNamed(note, u"Text", Variant(u"y")));
  ASSERT_OK(note->Store());
  Rename(Fetch(1), u"Zed");
  Rename(Fetch(3), u"Cid");
  ASSERT_OK(ITableUpdatePtr(table_)->FlushUpdates());
  EXPECT_EQ(Stored(), "1|Zed\n2|Bob\n3|Cid");
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Notes"), "0");
  IRowPtr fetched;
  EXPECT_EQ(notes->GetRow(1, &fetched), kErrorRowNotFound);
  ASSERT_OK(ITableUpdatePtr(notes)->FlushUpdates());
  EXPECT_TRUE(FlagOf(IRowBufferStatePtr(note), &IRowBufferState::get_IsDeleted));
  EXPECT_EQ(note->Store(), kErrorObjectIsDeleted);
  TakeErrorText();
  Must(ITableUpdatePtr(notes)->StopUpdating());
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Notes"), "0");
}

// The same for a trigger that another connection gives the file, met by a write of another class
// that runs outside any transaction, as one of its own, or inside one: each way of writing a row
// of a class that neither pools nor is written within a mode, and that so writes at once.
TEST_F(PendingRows, FollowATriggerThatAnotherConnectionGivesTheFileAtEachWayOfWriting) {
  Must(ITableUpdatePtr(table_)->StopUpdating());
  const ITablePtr notes = workspace_.CreateTable(
      u"Notes", {MakeOIDField(u"OBJECTID"), MakeField(u"Text", qeltFieldTypeString)}, kObjectClass);
  InsertRow(notes, {{u"Text", u"x"}});
  workspace_.PlainSql("INSERT INTO Notes (OBJECTID, Text) VALUES (10, 'd'), (11, 'd')");
  const struct {
    const char* name;
    const char* event;
    std::function<void()> write;
  } roads[] = {
      {"CreateRow", "INSERT",
       [&] {
         IRowPtr note;
         Must(notes->CreateRow(&note));
         Must(note->Store());
       }},
      {"insert cursor", "INSERT",
       [&] {
         InsertRow(notes, {{u"Text", u"y"}});
       }},
      {"buffered insert cursor", "INSERT", [&] { Must(InsertBuffered(notes)->Flush()); }},
      {"update cursor", "UPDATE",
       [&] { Must(UpdateThroughCursor(notes, 1, u"Text", Variant(u"y"))); }},
      {"store", "UPDATE",
       [&] {
         IRowPtr note;
         Must(notes->GetRow(1, &note));
         Must(PutValueNamed(note, u"Text", Variant(u"z")));
         Must(note->Store());
       }},
      {"searched update", "UPDATE",
       [&] {
         IRowBufferPtr buffer;
         Must(notes->CreateRowBuffer(&buffer));
         Must(PutValueNamed(buffer, u"Text", Variant(u"w")));
         Must(notes->UpdateSearchedRows(MakeQueryFilter(u"OBJECTID = 1"), buffer));
       }},
      {"searched deletion", "DELETE",
       [&] { Must(notes->DeleteSearchedRows(MakeQueryFilter(u"OBJECTID = 10"))); }},
      {"update cursor's deletion", "DELETE", [&] { Must(DeleteThroughCursor(notes, 11)); }},
  };
  for (const auto& [name, event, write] : roads) {
    SCOPED_TRACE(name);
    Must(ITableUpdatePtr(table_)->StartUpdating());
    const IRowPtr held = Fetch(2);
    workspace_.PlainSql(std::string("CREATE TRIGGER NotesTakeParcel AFTER ") + event +
                        " ON Notes BEGIN DELETE FROM Parcels WHERE OBJECTID = 2; END");
    write();
    EXPECT_EQ(Stored(), "1|Ann\n3|Cem");
    IRowPtr fetched;
    EXPECT_EQ(table_->GetRow(2, &fetched), kErrorRowNotFound);
    ASSERT_OK(PutValueNamed(held, u"Owner", Variant(u"Gus")));
    EXPECT_EQ(held->Store(), kErrorRowNotFound);
    TakeErrorText();
    Must(ITableUpdatePtr(table_)->StopUpdating());
    workspace_.PlainSql("DROP TRIGGER NotesTakeParcel");
    workspace_.PlainSql("INSERT INTO Parcels (OBJECTID, Owner) VALUES (2, 'Bob')");
  }
}

// A write whose search within it flushes the store of a row fires a trigger that deletes another,
// whose held object the class lets go of; a listener then refuses the write, which takes the
// deletion back. The object held is the row's again: fetches hand it out, as before, and its store
// is written.
TEST_F(PendingRows, HandOutTheHeldRowAgainOnceARefusedWriteTookBackATriggersDeletion) {
  Must(workspace_->ExecuteSQL(
      u"CREATE TRIGGER ZedTakesParcel AFTER UPDATE OF Owner ON Parcels WHEN NEW.Owner = 'Zed' "
      u"BEGIN DELETE FROM Parcels WHERE OBJECTID = 2; END"));
  RowListener listener;
  const Advised<IInternalRowEvents, RowListener> advised(table_, &listener);
  const IRowPtr held = Fetch(2);
  Must(PutValueNamed(held, u"Owner", Variant(u"Gus")));
  bool deletedWithin = false;
  listener.onUpdate = [&](qeltDataChangePhaseEnum phase, IRow*) {
    if (phase != qeltDataChangeAfter) return S_OK;
    ICursorPtr cursor;
    RETURN_IF_FAILED(table_->Search(nullptr, VARIANT_FALSE, &cursor));
    IRowPtr fetched;
    deletedWithin = FAILED(table_->GetRow(2, &fetched));
    return E_ACCESSDENIED;
  };
  const IRowPtr first = Fetch(1);
  Must(PutValueNamed(first, u"Owner", Variant(u"Zed")));
  EXPECT_EQ(ITableWritePtr(table_)->WriteRow(first), E_ACCESSDENIED);
  listener.onUpdate = nullptr;
  TakeErrorText();
  EXPECT_TRUE(deletedWithin);
  EXPECT_EQ(Stored(), "1|Ann\n2|Bob\n3|Cem");
  EXPECT_TRUE(IsSameObject(Fetch(2), held));
  EXPECT_FALSE(FlagOf(IRowBufferStatePtr(held), &IRowBufferState::get_IsDeleted));
  EXPECT_OK(held->Store());
  Must(ITableUpdatePtr(table_)->FlushUpdates());
  EXPECT_EQ(Stored(), "1|Ann\n2|Gus\n3|Cem");
}

// Outside update mode a set is written at once: with a row that storage no longer holds, whose
// write would be lost, it is refused whole, and writes none of its rows.
TEST_F(PendingRows, RefuseASetWrittenAtOnceWithARowThatStorageNoLongerHolds) {
  Must(ITableUpdatePtr(table_)->StopUpdating());
  const IRowPtr first = Fetch(1);
  const IRowPtr second = Fetch(2);
  Must(workspace_->ExecuteSQL(u"DELETE FROM Parcels WHERE OBJECTID = 2"));
  Must(PutValueNamed(first, u"Owner", Variant(u"Dan")));
  Must(PutValueNamed(second, u"Owner", Variant(u"Eve")));
  const ITableWritePtr writer(table_);
  EXPECT_EQ(writer->WriteRows(MakeSet(std::vector{first, second})), kErrorRowNotFound);
  TakeErrorText();
  EXPECT_EQ(Stored(), "1|Ann\n3|Cem");
  EXPECT_OK(writer->WriteRows(MakeSet(std::vector{first})));
  EXPECT_EQ(Stored(), "1|Dan\n3|Cem");
}

// A set deleted with a row that another connection has deleted answers S_OK in every mode, and
// deletes the others: nothing that the caller gave is lost, and storage is left without the row, as
// asked. The objects that the deletion tells say they are deleted, and fetches find neither row. A
// single row removed at once that storage lacks is refused as a row not found.
TEST_F(PendingRows, DeleteASetWithARowThatStorageNoLongerHoldsInEveryMode) {
  const ITableWritePtr writer(table_);
  const ITransactionsPtr transactions = workspace_.As<ITransactions>();
  const IWorkspaceEditPtr edit = workspace_.As<IWorkspaceEdit>();
  enum class Mode { kOutside, kUpdating, kTransaction, kSession, kOperation };
  constexpr const char* kModes[] = {"outside the modes", "in update mode",
                                    "in the caller's transaction", "in an edit session",
                                    "in an edit operation"};
  const struct {
    const char* name;
    std::function<HRESULT(const std::vector<IRowPtr>&)> remove;
    bool tells;  // the deletion tells the objects given, fetched before the mode, they are deleted
  } ways[] = {
      {"Delete",
       [](const std::vector<IRowPtr>& rows) {
         for (const IRowPtr& row : rows) RETURN_IF_FAILED(row->Delete());
         return S_OK;
       },
       true},
      {"DeleteSet",
       [](const std::vector<IRowPtr>& rows) {
         return IRowSetDeletePtr(rows.front())->DeleteSet(MakeSet(rows));
       },
       true},
      {"DeleteRows",
       [&](const std::vector<IRowPtr>& rows) {
         return ITableWrite2Ptr(table_)->DeleteRows(MakeSet(rows));
       },
       true},
      {"RemoveRows",
       [&](const std::vector<IRowPtr>& rows) { return writer->RemoveRows(MakeSet(rows)); }, false},
      {"DeleteSearchedRows",
       [&](const std::vector<IRowPtr>&) {
         return table_->DeleteSearchedRows(MakeQueryFilter(u"OBJECTID IN (1, 2)"));
       },
       false},
  };
  Must(ITableUpdatePtr(table_)->StopUpdating());
  for (const Mode mode :
       {Mode::kOutside, Mode::kUpdating, Mode::kTransaction, Mode::kSession, Mode::kOperation}) {
    for (const auto& way : ways) {
      SCOPED_TRACE(std::string(way.name) + " " + kModes[static_cast<int>(mode)]);
      // By another connection, before the mode, which a transaction of the caller's or an edit
      // session would keep from writing.
      const std::vector<IRowPtr> rows{Fetch(1), Fetch(2)};
      workspace_.PlainSql("DELETE FROM Parcels WHERE OBJECTID = 2");
      switch (mode) {
        case Mode::kOutside:
          break;
        case Mode::kUpdating:
          Must(ITableUpdatePtr(table_)->StartUpdating());
          break;
        case Mode::kTransaction:
          Must(transactions->StartTransaction());
          break;
        case Mode::kSession:
          Must(edit->StartEditing(VARIANT_FALSE));
          break;
        case Mode::kOperation:
          Must(edit->StartEditing(VARIANT_TRUE));
          Must(edit->StartEditOperation());
          break;
      }
      EXPECT_OK(way.remove(rows));
      switch (mode) {
        case Mode::kOutside:
          break;
        case Mode::kUpdating:
          EXPECT_OK(ITableUpdatePtr(table_)->StopUpdating());
          break;
        case Mode::kTransaction:
          EXPECT_OK(transactions->CommitTransaction());
          break;
        case Mode::kOperation:
          EXPECT_OK(edit->StopEditOperation());
          [[fallthrough]];
        case Mode::kSession:
          EXPECT_OK(edit->StopEditing(VARIANT_TRUE));
          break;
      }
      EXPECT_EQ(Stored(), "3|Cem");
      for (const IRowPtr& row : rows) {
        EXPECT_EQ(FlagOf(IRowBufferStatePtr(row), &IRowBufferState::get_IsDeleted), way.tells);
      }
      for (const int64_t oid : {1, 2}) {
        IRowPtr fetched;
        EXPECT_EQ(table_->GetRow(oid, &fetched), kErrorRowNotFound) << oid;
        TakeErrorText();
      }
      workspace_.PlainSql("INSERT INTO Parcels (OBJECTID, Owner) VALUES (1, 'Ann'), (2, 'Bob')");
    }
  }
  const IRowPtr gone = Fetch(2);
  workspace_.PlainSql("DELETE FROM Parcels WHERE OBJECTID = 2");
  EXPECT_EQ(writer->RemoveRow(gone), kErrorRowNotFound);
  TakeErrorText();
  EXPECT_EQ(Stored(), "1|Ann\n3|Cem");
}

TEST_F(PendingRows, KeepInATransactionWhatWasStoredInIt) {
  const ITransactionsPtr transactions = workspace_.As<ITransactions>();
  const auto ownerOf = [&](int64_t oid) {
    IRowPtr row;
    return SUCCEEDED(table_->GetRow(oid, &row)) ? ToUtf8(TextOf(ValueNamed(row, u"Owner"))) : "";
  };
  Rename(Fetch(1), u"Dee");
  const IRowPtr held = Fetch(2);
  Must(transactions->StartTransaction());
  Rename(held, u"Eve");
  Must(Fetch(3)->Delete());
  Must(ITableUpdatePtr(table_)->FlushUpdates());
  Rename(held, u"Fay");
  Must(transactions->AbortTransaction());
  // What was stored before the transaction stays; what was stored in it is gone, also from the rows
  // that the class hands out.
  EXPECT_EQ(Stored(), "1|Dee\n2|Bob\n3|Cem");
  EXPECT_EQ(ownerOf(2), "Bob");
  EXPECT_EQ(ownerOf(3), "Cem");

  Must(transactions->StartTransaction());
  Rename(Fetch(2), u"Gus");
  Must(transactions->CommitTransaction());
  EXPECT_EQ(Stored(), "1|Dee\n2|Gus\n3|Cem");
  Must(ITableUpdatePtr(table_)->StopUpdating());
  EXPECT_EQ(Stored(), "1|Dee\n2|Gus\n3|Cem");
}

// The caller's own abort, of its transaction or back to its savepoint, leaves the row that it holds
// and stored within saying what storage holds, as a fetch does, whether its store still waited or a
// flush within had written it; storing it again writes it anew.
TEST_F(PendingRows, HaveAHeldRowSayWhatStorageHoldsAfterTheCallersAbort) {
  const std::vector<CallersRollback> cases = CallersRollbacks();
  const auto ownerOf = [](IRow* row) { return ToUtf8(TextOf(ValueNamed(row, u"Owner"))); };
  for (const auto& each : cases)
    for (const bool flushed : {false, true}) {
      SCOPED_TRACE(std::string(each.name) + (flushed ? ", written by a search" : ", waiting"));
      const IRowPtr held = Fetch(1);
      ASSERT_OK(each.begin());
      Rename(held, u"Broken");
      if (flushed) {
        int64_t count = 0;
        Must(table_->RowCount(nullptr, &count));
        ASSERT_EQ(Pending().Count(PendingChanges::kChanged), 0u);
      }
      for (const auto& end : each.end) ASSERT_OK(end());
      EXPECT_EQ(Stored(), "1|Ann\n2|Bob\n3|Cem");
      EXPECT_EQ(ownerOf(held), "Ann");
      EXPECT_EQ(ownerOf(Fetch(1)), "Ann");
      VARIANT_BOOL changes = VARIANT_TRUE;
      Must(IRowChangeStatePtr(held)->get_HasChanges(&changes));
      EXPECT_FALSE(changes);
      // Stored again, it writes what it says.
      EXPECT_EQ(StoreAgainAs(held, u"Dee"), "1|Dee\n2|Bob\n3|Cem");
    }
}

// A rollback to a savepoint has only the rows written after it read again: a row written before it
// keeps what it says, a change not yet stored too.
TEST_F(PendingRows, ReadAgainOnlyTheRowsWrittenAfterTheSavepointRolledBackTo) {
  const auto sql = [&](const char16_t* statement) { Must(workspace_->ExecuteSQL(statement)); };
  const auto ownerOf = [](IRow* row) { return ToUtf8(TextOf(ValueNamed(row, u"Owner"))); };
  const IRowPtr before = Fetch(1);
  const IRowPtr after = Fetch(2);
  sql(u"BEGIN");
  Rename(before, u"Dee");
  sql(u"SAVEPOINT mine");
  Rename(after, u"Eve");
  int64_t count = 0;
  Must(table_->RowCount(nullptr, &count));
  Must(PutValueNamed(before, u"Owner", Variant(u"Fay")));
  sql(u"ROLLBACK TO mine");
  EXPECT_EQ(ownerOf(after), "Bob");
  EXPECT_EQ(ownerOf(before), "Fay");
  EXPECT_TRUE(FlagOf(IRowChangeStatePtr(before), &IRowChangeState::get_HasChanges));
  sql(u"COMMIT");
  EXPECT_EQ(Stored(), "1|Dee\n2|Bob\n3|Cem");
}

// A row that a flush wrote within the caller's transaction, in update mode stopped before the
// caller aborts, is no row that the class holds then. Fetched again in update mode, and changed
// but not stored, it keeps its change through a later rollback that took back nothing of it.
TEST_F(PendingRows, KeepAChangeNotYetStoredThroughARollbackAfterAnEarlierOneOutsideUpdateMode) {
  const ITransactionsPtr transactions = workspace_.As<ITransactions>();
  const ITableUpdatePtr update(table_);
  Must(transactions->StartTransaction());
  Rename(Fetch(1), u"Dee");
  Must(update->FlushUpdates());
  Must(update->StopUpdating());
  Must(transactions->AbortTransaction());
  EXPECT_EQ(Stored(), "1|Ann\n2|Bob\n3|Cem");

  Must(update->StartUpdating());
  const IRowPtr held = Fetch(1);
  Must(PutValueNamed(held, u"Owner", Variant(u"Fay")));
  Must(transactions->StartTransaction());
  Must(transactions->AbortTransaction());
  EXPECT_EQ(ToUtf8(TextOf(ValueNamed(held, u"Owner"))), "Fay");
  EXPECT_TRUE(FlagOf(IRowChangeStatePtr(held), &IRowChangeState::get_HasChanges));
  Must(held->Store());
  Must(update->FlushUpdates());
  EXPECT_EQ(Stored(), "1|Fay\n2|Bob\n3|Cem");
}

// A row changed but not stored, and then deleted within the caller's transaction, says again that
// it is not deleted once the caller aborts, as the deletion waited, and keeps its change: the
// rollback took back nothing that was written of it.
TEST_F(PendingRows, KeepAChangeNotYetStoredOfARowWhoseWaitingDeletionTheCallersAbortDrops) {
  const ITransactionsPtr transactions = workspace_.As<ITransactions>();
  const IRowPtr held = Fetch(1);
  Must(PutValueNamed(held, u"Owner", Variant(u"Fay")));
  Must(transactions->StartTransaction());
  Must(held->Delete());
  Must(transactions->AbortTransaction());
  EXPECT_FALSE(FlagOf(IRowBufferStatePtr(held), &IRowBufferState::get_IsDeleted));
  EXPECT_EQ(ToUtf8(TextOf(ValueNamed(held, u"Owner"))), "Fay");
  EXPECT_TRUE(FlagOf(IRowChangeStatePtr(held), &IRowChangeState::get_HasChanges));
  Must(held->Store());
  Must(ITableUpdatePtr(table_)->FlushUpdates());
  EXPECT_EQ(Stored(), "1|Fay\n2|Bob\n3|Cem");
}

// A row made within the caller's transaction, by `CreateRow` and written there by a flush, or
// A row made within the caller's transaction, by `CreateRow` and written there by a flush, or
// through an insert cursor or a statement of the caller's and fetched, or a new row that waited
// until a flush inserted it, is in no storage once the caller aborts: the row that the caller holds
// says it is deleted, and its next store is refused.
TEST_F(PendingRows, TellAHeldRowMadeInTheCallersTransactionThatItsAbortTookItAway) {
  const ITransactionsPtr transactions = workspace_.As<ITransactions>();
  const struct {
    const char* name;
    std::function<IRowPtr()> make;
    int64_t rows = 4;
  } cases[] = {
      {"CreateRow and Store",
       [&] {
         IRowPtr row;
         Must(table_->CreateRow(&row));
         Rename(row, u"Dee");
         return row;
       }},
      {"insert cursor, then a fetch",
       [&] {
         return Fetch(InsertRow(table_, {{u"Owner", u"Dee"}}));
       }},
      {"a new row that waits, written by a search",
       [&] {
         IRowBufferPtr buffer;
         Must(table_->CreateRowBuffer(&buffer));
         Must(IRowBufferImplPtr(buffer)->put_InternalObjectID(7));
         Must(IRowBufferStatePtr(buffer)->put_NeedsStore(VARIANT_TRUE));
         const IRowPtr created(buffer);
         Must(PutValueNamed(created, u"Owner", Variant(u"Dee")));
         Must(Class().AddToObjectPool(created));
         Must(Class().WriteNewRowNeedsCreation(created));
         return created;
       }},
      {"plain SQL, then a fetch",
       [&] {
         Must(workspace_->ExecuteSQL(u"INSERT INTO Parcels (Owner) VALUES ('Dee')"));
         ICursorPtr cursor;
         Must(table_->Search(MakeQueryFilter(u"Owner = 'Dee'"), VARIANT_FALSE, &cursor));
         IRowPtr row;
         Must(cursor->NextRow(&row));
         return row;
       }},
      {"insert cursor, then a fetch and a deletion through an update cursor",
       [&] {
         const IRowPtr held = Fetch(InsertRow(table_, {{u"Owner", u"Dee"}}));
         ICursorPtr cursor;
         Must(table_->Update(MakeQueryFilter(u"Owner = 'Dee'"), VARIANT_TRUE, &cursor));
         IRowPtr row;
         Must(cursor->NextRow(&row));
         Must(cursor->DeleteRow());
         return held;
       },
       3},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    Must(transactions->StartTransaction());
    const IRowPtr made = each.make();
    int64_t count = 0;
    Must(table_->RowCount(nullptr, &count));
    EXPECT_EQ(count, each.rows);
    Must(transactions->AbortTransaction());
    EXPECT_EQ(Stored(), "1|Ann\n2|Bob\n3|Cem");
    EXPECT_TRUE(FlagOf(IRowBufferStatePtr(made), &IRowBufferState::get_IsDeleted));
    Must(PutValueNamed(made, u"Owner", Variant(u"Eve")));
    EXPECT_EQ(made->Store(), kErrorObjectIsDeleted);
    TakeErrorText();
    Must(ITableUpdatePtr(table_)->FlushUpdates());
    EXPECT_EQ(Stored(), "1|Ann\n2|Bob\n3|Cem");
  }
}

// A rollback to a savepoint takes away only the rows inserted after it: a held row inserted within
// the transaction before it stays, and is stored again; those inserted after it, through an insert
// cursor or by `CreateRow` and a flush, say that they are deleted.
TEST_F(PendingRows, TellOnlyTheHeldRowsInsertedAfterTheSavepointRolledBackToThatTheyAreGone) {
  const auto sql = [&](const char16_t* statement) { Must(workspace_->ExecuteSQL(statement)); };
  const auto deleted = [](IRow* row) {
    return FlagOf(IRowBufferStatePtr(row), &IRowBufferState::get_IsDeleted);
  };
  sql(u"BEGIN");
  const IRowPtr before = Fetch(InsertRow(table_, {{u"Owner", u"Dee"}}));
  sql(u"SAVEPOINT mine");
  const IRowPtr after = Fetch(InsertRow(table_, {{u"Owner", u"Eve"}}));
  IRowPtr made;
  Must(table_->CreateRow(&made));
  Rename(made, u"Fay");
  int64_t count = 0;
  Must(table_->RowCount(nullptr, &count));
  EXPECT_EQ(count, 6);
  sql(u"ROLLBACK TO mine");
  EXPECT_FALSE(deleted(before));
  EXPECT_TRUE(deleted(after));
  EXPECT_TRUE(deleted(made));
  Rename(before, u"Gus");
  EXPECT_EQ(after->Store(), kErrorObjectIsDeleted);
  TakeErrorText();
  sql(u"RELEASE mine");
  sql(u"COMMIT");
  EXPECT_EQ(Stored(), "1|Ann\n2|Bob\n3|Cem\n4|Gus");
}

// A row that a trigger inserted into another class, fired by a write of the class, or that a
// statement of the caller's inserted before that class pooled its rows, is in no storage once the
// caller takes it back: the row of that class that the caller fetched since says it is deleted.
TEST_F(PendingRows, TellAHeldRowThatATriggerOrAStatementInsertedIntoAnotherClassThatItIsGone) {
  const ITablePtr notes = workspace_.CreateTable(
      u"Notes", {MakeOIDField(u"OBJECTID"), MakeField(u"Text", qeltFieldTypeString)}, kObjectClass);
  workspace_.PlainSql(
      "CREATE TRIGGER NoteStore AFTER UPDATE ON Parcels BEGIN "
      "INSERT INTO Notes (Text) VALUES (NEW.Owner); END");
  workspace_.PlainSql(
      "CREATE TRIGGER NoteInsert AFTER INSERT ON Parcels BEGIN "
      "INSERT INTO Notes (Text) VALUES (NEW.Owner); END");
  // The note of the text, fetched once the class pools its rows.
  const auto fetchNote = [&](const char16_t* text) {
    Must(ITableUpdatePtr(notes)->StartUpdating());
    ICursorPtr cursor;
    Must(notes->Search(MakeQueryFilter(Format(u"Text = '%s'", text)), VARIANT_FALSE, &cursor));
    IRowPtr noted;
    Must(cursor->NextRow(&noted));
    return noted;
  };
  const struct {
    const char* name;
    std::function<void()> write;
  } writes[] = {
      {"a flushed store",
       [&] {
         Rename(Fetch(1), u"Dee");
         Must(ITableUpdatePtr(table_)->FlushUpdates());
       }},
      {"an insert cursor",
       [&] {
         InsertRow(table_, {{u"Owner", u"Dee"}});
       }},
      {"a statement",
       [&] { Must(workspace_->ExecuteSQL(u"INSERT INTO Notes (Text) VALUES ('Dee')")); }},
  };
  for (const auto& write : writes)
    for (const CallersRollback& end : CallersRollbacks()) {
      SCOPED_TRACE(std::string(write.name) + ", " + end.name);
      ASSERT_OK(end.begin());
      write.write();
      const IRowPtr noted = fetchNote(u"Dee");
      ASSERT_TRUE(noted);
      for (const auto& step : end.end) ASSERT_OK(step());
      EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Notes"), "0");
      EXPECT_EQ(Stored(), "1|Ann\n2|Bob\n3|Cem");
      EXPECT_TRUE(FlagOf(IRowBufferStatePtr(noted), &IRowBufferState::get_IsDeleted));
      Must(PutValueNamed(noted, u"Text", Variant(u"Eve")));
      EXPECT_EQ(noted->Store(), kErrorObjectIsDeleted);
      TakeErrorText();
      Must(ITableUpdatePtr(notes)->StopUpdating());
      EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Notes"), "0");
    }
  // A trigger that the caller made within the transaction is gone with it.
  workspace_.PlainSql("DROP TRIGGER NoteStore");
  workspace_.PlainSql("DROP TRIGGER NoteInsert");
  const ITransactionsPtr transactions = workspace_.As<ITransactions>();
  Must(transactions->StartTransaction());
  Must(
      workspace_->ExecuteSQL(u"CREATE TEMP TRIGGER NoteDeletion AFTER DELETE ON Parcels BEGIN "
                             u"INSERT INTO Notes (Text) VALUES (OLD.Owner); END"));
  Must(Fetch(2)->Delete());
  Must(ITableUpdatePtr(table_)->FlushUpdates());
  const IRowPtr noted = fetchNote(u"Bob");
  ASSERT_TRUE(noted);
  Must(transactions->AbortTransaction());
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Notes"), "0");
  EXPECT_EQ(Stored(), "1|Ann\n2|Bob\n3|Cem");
  EXPECT_TRUE(FlagOf(IRowBufferStatePtr(noted), &IRowBufferState::get_IsDeleted));
  Must(ITableUpdatePtr(notes)->StopUpdating());
}

// A trigger fired by a write of the class, or a statement of the caller's, changes or deletes rows
// of another class that pools them: once the caller takes it back, the row of that class fetched
// since says again what storage holds, and one held from before keeps its change not yet stored.
TEST_F(PendingRows, TellAHeldRowThatATriggerOrAStatementChangedInAnotherClassWhatStorageHolds) {
  const ITablePtr notes = workspace_.CreateTable(
      u"Notes", {MakeOIDField(u"OBJECTID"), MakeField(u"Text", qeltFieldTypeString)}, kObjectClass);
  InsertRow(notes, {{u"Text", u"One"}});
  InsertRow(notes, {{u"Text", u"Two"}});
  const auto fetchNote = [&](int64_t oid) {
    IRowPtr noted;
    Must(notes->GetRow(oid, &noted));
    return noted;
  };
  const auto text = [](IRow* row) { return ToUtf8(TextOf(ValueNamed(row, u"Text"))); };
  const auto storeParcel = [&] {
    Rename(Fetch(1), u"Dee");
    Must(ITableUpdatePtr(table_)->FlushUpdates());
  };
  const struct {
    const char* name;
    const char* trigger;
    std::function<void()> write;
  } writes[] = {
      {"a trigger's update",
       "CREATE TRIGGER NoteStore AFTER UPDATE ON Parcels BEGIN "
       "UPDATE Notes SET Text = NEW.Owner WHERE OBJECTID = 1; DELETE FROM Notes WHERE OBJECTID = "
       "2; "
       "END",
       storeParcel},
      {"a statement's update", nullptr,
       [&] {
         Must(workspace_->ExecuteSQL(u"UPDATE Notes SET Text = 'Dee' WHERE OBJECTID = 1"));
         Must(workspace_->ExecuteSQL(u"DELETE FROM Notes WHERE OBJECTID = 2"));
       }},
  };
  for (const auto& write : writes)
    for (const CallersRollback& end : CallersRollbacks()) {
      SCOPED_TRACE(std::string(write.name) + ", " + end.name);
      if (write.trigger) workspace_.PlainSql(write.trigger);
      Must(ITableUpdatePtr(notes)->StartUpdating());
      const IRowPtr before = fetchNote(2);
      Must(PutValueNamed(before, u"Text", Variant(u"Zed")));
      ASSERT_OK(end.begin());
      write.write();
      const IRowPtr changed = fetchNote(1);
      ASSERT_EQ(text(changed), "Dee");
      for (const auto& step : end.end) ASSERT_OK(step());
      EXPECT_EQ(workspace_.PlainSql("SELECT OBJECTID, Text FROM Notes"), "1|One\n2|Two");
      EXPECT_EQ(text(changed), "One");
      EXPECT_FALSE(FlagOf(IRowChangeStatePtr(changed), &IRowChangeState::get_HasChanges));
      EXPECT_EQ(text(before), "Zed");
      EXPECT_TRUE(FlagOf(IRowChangeStatePtr(before), &IRowChangeState::get_HasChanges));
      EXPECT_FALSE(FlagOf(IRowBufferStatePtr(before), &IRowBufferState::get_IsDeleted));
      Must(before->Store());
      Must(ITableUpdatePtr(notes)->StopUpdating());
      EXPECT_EQ(workspace_.PlainSql("SELECT OBJECTID, Text FROM Notes"), "1|One\n2|Zed");
      workspace_.PlainSql("UPDATE Notes SET Text = 'Two' WHERE OBJECTID = 2");
      if (write.trigger) workspace_.PlainSql("DROP TRIGGER NoteStore");
    }
}

// A write's triggers, the triggers that theirs fire, and the actions of its keys change rows of
// other classes that pool them: once the caller takes the write back, the rows of those classes
// fetched since say again what storage holds. So do those that a trigger changed which another
// connection made after the write's statement was first compiled, which SQLite compiles again as it
// next runs.
TEST_F(PendingRows, TellHeldRowsThatTriggersOfTriggersOrKeysChangedWhatStorageHolds) {
  const ITablePtr notes = workspace_.CreateTable(
      u"Notes", {MakeOIDField(u"OBJECTID"), MakeField(u"Text", qeltFieldTypeString)}, kObjectClass);
  const ITablePtr memos = workspace_.CreateTable(
      u"Memos", {MakeOIDField(u"OBJECTID"), MakeField(u"Text", qeltFieldTypeString)}, kObjectClass);
  // The same columns, a memo's text naming a parcel's owner.
  workspace_.PlainSql(
      "CREATE UNIQUE INDEX ParcelsByOwner ON Parcels (Owner); "
      "CREATE TABLE Keyed (OBJECTID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL CONSTRAINT oid32 "
      "CHECK (OBJECTID <= 2147483647), Text TEXT REFERENCES Parcels (Owner) ON UPDATE CASCADE); "
      "DROP TABLE Memos; ALTER TABLE Keyed RENAME TO Memos");
  InsertRow(notes, {{u"Text", u"Ann"}});
  InsertRow(memos, {{u"Text", u"Ann"}});
  workspace_.PlainSql("CREATE TABLE Filler (x)");
  const auto text = [](IRow* row) { return ToUtf8(TextOf(ValueNamed(row, u"Text"))); };
  const auto fetched = [](ITable* table) {
    IRowPtr row;
    Must(table->GetRow(1, &row));
    return row;
  };
  const struct {
    const char* name;
    const char* made;
    const char16_t* keys;
    const char* dropped;
    const char* written;  ///< the note's text and the memo's, as the write left them
    bool triggerMadeLater = false;
  } cases[] = {
      // The file has a trigger all along, which writes no held row. First, so that no statement
      // of the write was compiled with another trigger.
      {"a trigger made after the write was compiled",
       "CREATE TRIGGER Idle AFTER INSERT ON Filler BEGIN DELETE FROM Filler; END", nullptr,
       "DROP TRIGGER Idle", "Dee Ann", true},
      {"a trigger of a trigger",
       "CREATE TRIGGER ParcelNote AFTER UPDATE ON Parcels "
       "BEGIN UPDATE Notes SET Text = NEW.Owner WHERE OBJECTID = 1; END; "
       "CREATE TRIGGER NoteMemo AFTER UPDATE ON Notes "
       "BEGIN UPDATE Memos SET Text = NEW.Text || '!' WHERE OBJECTID = 1; END",
       nullptr, "DROP TRIGGER ParcelNote; DROP TRIGGER NoteMemo", "Dee Dee!"},
      {"a key's cascade", nullptr, u"PRAGMA foreign_keys = ON", nullptr, "Ann Dee"},
  };
  for (const auto& each : cases)
    for (const CallersRollback& end : CallersRollbacks()) {
      SCOPED_TRACE(std::string(each.name) + ", " + end.name);
      if (each.made) workspace_.PlainSql(each.made);
      if (each.keys) Must(workspace_->ExecuteSQL(each.keys));
      Must(ITableUpdatePtr(notes)->StartUpdating());
      Must(ITableUpdatePtr(memos)->StartUpdating());
      const auto writeAndTakeBack = [&] {
        Must(end.begin());
        Rename(Fetch(1), u"Dee");
        Must(ITableUpdatePtr(table_)->FlushUpdates());
        std::vector<IRowPtr> held = {fetched(notes), fetched(memos)};
        const std::string seen = text(held[0]) + " " + text(held[1]);
        for (const auto& step : end.end) Must(step());
        return std::pair{held, seen};
      };
      const bool later = each.triggerMadeLater;
      if (later) {
        writeAndTakeBack();
        workspace_.PlainSql(
            "CREATE TRIGGER ParcelNote AFTER UPDATE ON Parcels "
            "BEGIN UPDATE Notes SET Text = NEW.Owner WHERE OBJECTID = 1; END");
      }
      const auto [held, seen] = writeAndTakeBack();
      EXPECT_EQ(seen, each.written);
      EXPECT_EQ(workspace_.PlainSql("SELECT Text FROM Notes UNION ALL SELECT Text FROM Memos"),
                "Ann\nAnn");
      EXPECT_EQ(Stored(), "1|Ann\n2|Bob\n3|Cem");
      for (const IRowPtr& row : held) {
        EXPECT_EQ(text(row), "Ann");
        EXPECT_FALSE(FlagOf(IRowChangeStatePtr(row), &IRowChangeState::get_HasChanges));
      }
      Must(ITableUpdatePtr(memos)->StopUpdating());
      Must(ITableUpdatePtr(notes)->StopUpdating());
      if (each.keys) Must(workspace_->ExecuteSQL(u"PRAGMA foreign_keys = OFF"));
      if (each.dropped) workspace_.PlainSql(each.dropped);
      if (later) workspace_.PlainSql("DROP TRIGGER ParcelNote");
    }
}

// Another connection may make a trigger between this one's transactions, after a rollback that
// found none: the next rollback of a write that fires it still has the row that another class
// fetched since read again.
TEST_F(PendingRows, SeeATriggerThatAnotherConnectionMadeAfterARollbackFoundNone) {
  const ITablePtr notes = workspace_.CreateTable(
      u"Notes", {MakeOIDField(u"OBJECTID"), MakeField(u"Text", qeltFieldTypeString)}, kObjectClass);
  InsertRow(notes, {{u"Text", u"One"}});
  const auto text = [](IRow* row) { return ToUtf8(TextOf(ValueNamed(row, u"Text"))); };
  for (const CallersRollback& end : CallersRollbacks()) {
    SCOPED_TRACE(end.name);
    Must(ITableUpdatePtr(notes)->StartUpdating());
    // Answers the note, fetched as the write left it, which `seen` says, and held past the
    // rollback.
    std::string seen;
    const auto writeAndTakeBack = [&] {
      Must(end.begin());
      Rename(Fetch(1), u"Dee");
      Must(ITableUpdatePtr(table_)->FlushUpdates());
      IRowPtr noted;
      Must(notes->GetRow(1, &noted));
      seen = text(noted);
      for (const auto& step : end.end) Must(step());
      return noted;
    };
    writeAndTakeBack();  // asks the database for its triggers, and finds none
    workspace_.PlainSql(
        "CREATE TRIGGER NoteStore AFTER UPDATE ON Parcels BEGIN "
        "UPDATE Notes SET Text = NEW.Owner WHERE OBJECTID = 1; END");
    const IRowPtr noted = writeAndTakeBack();
    ASSERT_EQ(seen, "Dee");
    EXPECT_EQ(workspace_.PlainSql("SELECT Text FROM Notes"), "One");
    EXPECT_EQ(Stored(), "1|Ann\n2|Bob\n3|Cem");
    EXPECT_EQ(text(noted), "One");
    EXPECT_FALSE(FlagOf(IRowChangeStatePtr(noted), &IRowChangeState::get_HasChanges));
    Must(ITableUpdatePtr(notes)->StopUpdating());
    workspace_.PlainSql("DROP TRIGGER NoteStore");
  }
}

// The class that inserted a row may be let go of and opened again within the caller's transaction:
// the row that its new object hands out says it is deleted once the caller takes the insert back.
TEST_F(PendingRows, TellAHeldRowThatAClassLetGoOfSinceInsertedThatTheCallersRollbackTookItAway) {
  workspace_.CreateTable(
      u"Notes", {MakeOIDField(u"OBJECTID"), MakeField(u"Text", qeltFieldTypeString)}, kObjectClass);
  const auto open = [&] {
    ITablePtr notes;
    Must(workspace_.As<IFeatureWorkspace>()->OpenTable(u"Notes", &notes));
    return notes;
  };
  for (const CallersRollback& end : CallersRollbacks()) {
    SCOPED_TRACE(end.name);
    ASSERT_OK(end.begin());
    const int64_t id = InsertRow(open(), {{u"Text", u"Dee"}});
    const ITablePtr notes = open();
    Must(ITableUpdatePtr(notes)->StartUpdating());
    IRowPtr noted;
    Must(notes->GetRow(id, &noted));
    for (const auto& step : end.end) ASSERT_OK(step());
    EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Notes"), "0");
    EXPECT_TRUE(FlagOf(IRowBufferStatePtr(noted), &IRowBufferState::get_IsDeleted));
    Must(PutValueNamed(noted, u"Text", Variant(u"Eve")));
    EXPECT_EQ(noted->Store(), kErrorObjectIsDeleted);
    TakeErrorText();
    Must(ITableUpdatePtr(notes)->StopUpdating());
    EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Notes"), "0");
  }
}

// A write within the caller's transaction that the class object handing out the row did not note
// itself: one of an object of the class let go of since, one made while the class pooled nothing,
// and a statement of the caller's. The row fetched after it says again what storage holds once the
// caller takes the write back.
TEST_F(PendingRows, HaveARowFetchedAfterAWriteItsClassDidNotNoteSayWhatStorageHolds) {
  workspace_.CreateTable(
      u"Notes", {MakeOIDField(u"OBJECTID"), MakeField(u"Text", qeltFieldTypeString)}, kObjectClass);
  const int64_t id = InsertRow(workspace_.OpenTable(u"Notes"), {{u"Text", u"Dee"}});
  const auto open = [&] { return workspace_.OpenTable(u"Notes"); };
  const auto writeThroughCursor = [id](ITable* notes) {
    Must(UpdateThroughCursor(notes, id, u"Text", Variant(u"Eve")));
  };
  const struct {
    const char* name;
    std::function<ITablePtr()> write;  // answers the class to fetch the row of
  } writes[] = {
      {"an update cursor of an object in update mode let go of since",
       [&] {
         {
           const ITablePtr gone = open();
           Must(ITableUpdatePtr(gone)->StartUpdating());
           writeThroughCursor(gone);
           Must(ITableUpdatePtr(gone)->StopUpdating());
         }
         return open();
       }},
      {"an update cursor of an object let go of since",
       [&] {
         writeThroughCursor(open());
         return open();
       }},
      {"an update cursor while the class pooled nothing",
       [&] {
         const ITablePtr notes = open();
         writeThroughCursor(notes);
         return notes;
       }},
      {"a searched update while the class pooled nothing",
       [&] {
         const ITablePtr notes = open();
         IRowBufferPtr buffer;
         Must(notes->CreateRowBuffer(&buffer));
         Must(PutValueNamed(IRowPtr(buffer), u"Text", Variant(u"Eve")));
         Must(notes->UpdateSearchedRows(MakeQueryFilter(u"OBJECTID = 1", u"Text"), buffer));
         return notes;
       }},
      {"a set write while the class pooled nothing",
       [&] {
         const ITablePtr notes = open();
         IRowPtr row;
         Must(notes->GetRow(id, &row));
         Must(PutValueNamed(row, u"Text", Variant(u"Eve")));
         Must(ITableWrite2Ptr(notes)->WriteChangedRows(MakeSet(std::vector{row})));
         return notes;
       }},
      {"a statement of the caller's",
       [&] {
         Must(workspace_->ExecuteSQL(u"UPDATE Notes SET Text = 'Eve' WHERE OBJECTID = 1"));
         return open();
       }},
  };
  const auto text = [](IRow* row) { return ToUtf8(TextOf(ValueNamed(row, u"Text"))); };
  for (const auto& write : writes)
    for (const CallersRollback& end : CallersRollbacks()) {
      SCOPED_TRACE(std::string(write.name) + ", " + end.name);
      ASSERT_OK(end.begin());
      const ITablePtr notes = write.write();
      Must(ITableUpdatePtr(notes)->StartUpdating());
      IRowPtr fetched;
      Must(notes->GetRow(id, &fetched));
      ASSERT_EQ(text(fetched), "Eve");
      for (const auto& step : end.end) ASSERT_OK(step());
      EXPECT_EQ(workspace_.PlainSql("SELECT OBJECTID, Text FROM Notes"), "1|Dee");
      EXPECT_EQ(text(fetched), "Dee");
      EXPECT_FALSE(FlagOf(IRowChangeStatePtr(fetched), &IRowChangeState::get_HasChanges));
      IRowPtr again;
      Must(notes->GetRow(id, &again));
      EXPECT_EQ(text(again), "Dee");
      Must(ITableUpdatePtr(notes)->StopUpdating());
    }
}

// A row that an update cursor or a searched update wrote at once within the caller's transaction,
// or after its savepoint, says again what storage holds once the caller takes that back, whether
// the caller holds the object that the cursor wrote or the one that it handed out.
TEST_F(PendingRows, HaveAHeldRowSayWhatStorageHoldsAfterTheCallersAbortOfACursorsWrite) {
  const auto updateThrough = [&](VARIANT_BOOL recycling, bool heldGiven) {
    return [&, recycling, heldGiven](IRow* held) {
      return UpdateThroughCursor(table_, 1, u"Owner", Variant(u"Broken"),
                                 heldGiven ? held : nullptr, recycling);
    };
  };
  const struct {
    const char* name;
    std::function<HRESULT(IRow*)> write;
  } writes[] = {
      {"a recycling cursor's row", updateThrough(VARIANT_TRUE, false)},
      {"a cursor's row", updateThrough(VARIANT_FALSE, false)},
      {"the held row through a cursor", updateThrough(VARIANT_TRUE, true)},
      {"a searched update",
       [&](IRow*) {
         IRowBufferPtr buffer;
         Must(table_->CreateRowBuffer(&buffer));
         Must(PutValueNamed(IRowPtr(buffer), u"Owner", Variant(u"Broken")));
         return table_->UpdateSearchedRows(MakeQueryFilter(u"OBJECTID = 1", u"Owner"), buffer);
       }},
  };
  const std::vector<CallersRollback> ends = CallersRollbacks();
  const auto ownerOf = [](IRow* row) { return ToUtf8(TextOf(ValueNamed(row, u"Owner"))); };
  for (const auto& write : writes)
    for (const auto& end : ends) {
      SCOPED_TRACE(std::string(write.name) + ", " + end.name);
      const IRowPtr held = Fetch(1);
      ASSERT_OK(end.begin());
      ASSERT_OK(write.write(held));
      for (const auto& step : end.end) ASSERT_OK(step());
      EXPECT_EQ(Stored(), "1|Ann\n2|Bob\n3|Cem");
      EXPECT_EQ(ownerOf(held), "Ann");
      EXPECT_EQ(ownerOf(Fetch(1)), "Ann");
      EXPECT_FALSE(FlagOf(IRowChangeStatePtr(held), &IRowChangeState::get_HasChanges));
    }
}

// A deletion that a flush or an update cursor wrote within the caller's transaction, or after its
// savepoint, is taken back with it: the row that the caller holds no longer says it is deleted, and
// its next store writes what it says. A store of it written before the deletion is taken back too:
// the row says what storage holds.
TEST_F(PendingRows, TakeBackTheDeletionOfAHeldRowThatTheCallersAbortTookBack) {
  const auto deleteThroughCursor = [&] {
    ICursorPtr cursor;
    Must(table_->Update(MakeQueryFilter(u"OBJECTID = 3"), VARIANT_TRUE, &cursor));
    IRowPtr row;
    Must(cursor->NextRow(&row));
    Must(cursor->DeleteRow());
  };
  for (const bool byCursor : {false, true})
    for (const bool storedFirst : {false, true})
      for (const CallersRollback& each : CallersRollbacks()) {
        SCOPED_TRACE(std::string(each.name) + (storedFirst ? ", stored first" : "") +
                     (byCursor ? ", by a cursor" : ""));
        const IRowPtr held = Fetch(3);
        ASSERT_OK(each.begin());
        if (storedFirst) {
          Rename(held, u"Eve");
          Must(ITableUpdatePtr(table_)->FlushUpdates());
        }
        if (byCursor) {
          deleteThroughCursor();
        } else {
          Must(held->Delete());
          Must(ITableUpdatePtr(table_)->FlushUpdates());
        }
        ASSERT_TRUE(FlagOf(IRowBufferStatePtr(held), &IRowBufferState::get_IsDeleted));
        ASSERT_EQ(Pending().Count(PendingChanges::kDeleted), 0u);
        for (const auto& end : each.end) ASSERT_OK(end());
        EXPECT_EQ(Stored(), "1|Ann\n2|Bob\n3|Cem");
        EXPECT_FALSE(FlagOf(IRowBufferStatePtr(held), &IRowBufferState::get_IsDeleted));
        EXPECT_EQ(ToUtf8(TextOf(ValueNamed(held, u"Owner"))), "Cem");
        EXPECT_FALSE(FlagOf(IRowChangeStatePtr(held), &IRowChangeState::get_HasChanges));
        EXPECT_EQ(StoreAgainAs(held, u"Dee"), "1|Ann\n2|Bob\n3|Dee");
      }
}

// A rollback to a savepoint lets go of the rows that the class holds, and one written before the
// savepoint still says what it was written with, as storage holds it. The caller's abort that
// follows takes that write back too: the row that the caller still holds says what storage holds
// then, or that it is deleted when its insert was taken back.
TEST_F(PendingRows, HaveARowHeldAcrossTwoRollbacksSayWhatStorageHoldsAfterTheLater) {
  const auto sql = [&](const char16_t* statement) { return workspace_->ExecuteSQL(statement); };
  const auto ownerOf = [](IRow* row) { return ToUtf8(TextOf(ValueNamed(row, u"Owner"))); };
  const auto flush = [&] {
    int64_t count = 0;
    Must(table_->RowCount(nullptr, &count));
  };
  const struct {
    const char* name;
    std::function<IRowPtr()> write;
    bool made;
  } writes[] = {
      {"a store that a search wrote",
       [&] {
         const IRowPtr held = Fetch(1);
         Rename(held, u"Dee");
         flush();
         return held;
       },
       false},
      {"an update cursor's write of the held row",
       [&] {
         const IRowPtr held = Fetch(1);
         Must(UpdateThroughCursor(table_, 1, u"Owner", Variant(u"Dee"), held));
         return held;
       },
       false},
      {"a row made and written by a search",
       [&] {
         IRowPtr made;
         Must(table_->CreateRow(&made));
         Rename(made, u"Dee");
         flush();
         return made;
       },
       true},
      {"a row that an insert cursor wrote, fetched",
       [&] {
         return Fetch(InsertRow(table_, {{u"Owner", u"Dee"}}));
       },
       true},
  };
  const struct {
    const char* name;
    std::function<HRESULT()> end;
  } aborts[] = {
      {"AbortTransaction", [&] { return workspace_.As<ITransactions>()->AbortTransaction(); }},
      {"ROLLBACK", [&] { return sql(u"ROLLBACK"); }},
  };
  for (const auto& write : writes)
    for (const auto& abort : aborts) {
      SCOPED_TRACE(std::string(write.name) + ", " + abort.name);
      ASSERT_OK(sql(u"BEGIN"));
      const IRowPtr held = write.write();
      ASSERT_OK(sql(u"SAVEPOINT mine"));
      ASSERT_OK(sql(u"ROLLBACK TO mine"));
      ASSERT_OK(sql(u"RELEASE mine"));
      EXPECT_EQ(ownerOf(held), "Dee");
      ASSERT_OK(abort.end());
      EXPECT_EQ(Stored(), "1|Ann\n2|Bob\n3|Cem");
      EXPECT_EQ(FlagOf(IRowBufferStatePtr(held), &IRowBufferState::get_IsDeleted), write.made);
      EXPECT_EQ(ownerOf(held), write.made ? "Dee" : "Ann");
      EXPECT_FALSE(FlagOf(IRowChangeStatePtr(held), &IRowChangeState::get_HasChanges));
      Must(PutValueNamed(held, u"Owner", Variant(u"Eve")));
      EXPECT_EQ(held->Store(), write.made ? kErrorObjectIsDeleted : S_OK);
      TakeErrorText();
      Must(ITableUpdatePtr(table_)->FlushUpdates());
      EXPECT_EQ(Stored(), write.made ? "1|Ann\n2|Bob\n3|Cem" : "1|Eve\n2|Bob\n3|Cem");
      if (!write.made) {
        EXPECT_EQ(ownerOf(held), "Eve");
        Rename(held, u"Ann");
        Must(ITableUpdatePtr(table_)->FlushUpdates());
      }
    }
}

// Rollbacks to savepoints one after another each let go of the rows held, and the caller keeps a
// new object of each id from every round, and one of them across all rounds, beside an update
// cursor that fetches on throughout. The abort that follows takes back what was written before
// the first: every object kept says what storage holds then.
TEST_F(PendingRows, HaveEveryObjectHeldAcrossManyRollbacksSayWhatStorageHoldsAfterTheLast) {
  const auto sql = [&](const char16_t* statement) { Must(workspace_->ExecuteSQL(statement)); };
  const auto ownerOf = [](IRow* row) { return ToUtf8(TextOf(ValueNamed(row, u"Owner"))); };
  sql(u"BEGIN");
  ICursorPtr cursor;
  Must(table_->Update(nullptr, VARIANT_FALSE, &cursor));
  std::vector<std::pair<IRowPtr, const char*>> held;
  for (const auto& [oid, owner, before] : {std::tuple{1, u"Dee", "Ann"}, {2, u"Eve", "Bob"}}) {
    held.emplace_back(Fetch(oid), before);
    Rename(held.back().first, owner);
  }
  Must(ITableUpdatePtr(table_)->FlushUpdates());
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    for (const auto& [oid, before] : {std::pair{1, "Ann"}, {2, "Bob"}}) {
      held.emplace_back(Fetch(oid), before);
      EXPECT_EQ(ownerOf(held.back().first), oid == 1 ? "Dee" : "Eve");
    }
    if (round < 3) {
      IRowPtr fetched;
      Must(cursor->NextRow(&fetched));
      held.emplace_back(fetched, round == 0 ? "Ann" : round == 1 ? "Bob" : "Cem");
    }
    // The objects of the first round die before the second rollback; the rest are kept.
    if (round == 1) held.erase(held.begin() + 2, held.begin() + 4);
    sql(u"SAVEPOINT mine");
    sql(u"ROLLBACK TO mine");
    sql(u"RELEASE mine");
  }
  cursor = nullptr;
  Must(workspace_.As<ITransactions>()->AbortTransaction());
  EXPECT_EQ(Stored(), "1|Ann\n2|Bob\n3|Cem");
  for (const auto& [row, owner] : held) {
    EXPECT_EQ(ownerOf(row), owner) << ValueOf(row, &IRow::get_OID, -1);
    EXPECT_FALSE(FlagOf(IRowBufferStatePtr(row), &IRowBufferState::get_IsDeleted));
    EXPECT_FALSE(FlagOf(IRowChangeStatePtr(row), &IRowChangeState::get_HasChanges));
  }
}

// The module's own work that fails takes back what it wrote, and its owner puts back the rows: a
// row written there and changed since without a store keeps that change through a later rollback
// that took back nothing of it.
TEST_F(PendingRows, KeepTheChangeNotYetStoredOfARowThatFailedWorkOfTheModulesOwnWrote) {
  const auto sql = [&](const char16_t* statement) { Must(workspace_->ExecuteSQL(statement)); };
  sqlite::Database& database = ImplementationOf<sqlite::SqliteWorkspace>(workspace_.Get())->Db();
  const IRowPtr held = Fetch(1);
  sql(u"BEGIN");
  EXPECT_EQ(database.Atomically([&] {
    Rename(held, u"Dee");
    Must(ITableUpdatePtr(table_)->FlushUpdates());
    return E_FAIL;
  }),
            E_FAIL);
  Must(PutValueNamed(held, u"Owner", Variant(u"Fay")));
  sql(u"SAVEPOINT mine");
  sql(u"ROLLBACK TO mine");
  sql(u"RELEASE mine");
  EXPECT_EQ(ToUtf8(TextOf(ValueNamed(held, u"Owner"))), "Fay");
  EXPECT_TRUE(FlagOf(IRowChangeStatePtr(held), &IRowChangeState::get_HasChanges));
  sql(u"COMMIT");
  EXPECT_EQ(Stored(), "1|Ann\n2|Bob\n3|Cem");
}

// A listener that searches the class as each row is stored has the row stored before written
// within the store's own step. Within a long transaction those steps keep no put-back each, while
// a rollback to a savepoint of the caller's, made between two of them, still has each row written
// since it read again, and the abort the others.
TEST_F(PendingRows, KeepNoPutBackForEachStoreThatAListenerHasWrittenWithinItsStep) {
  const auto sql = [&](const char16_t* statement) { Must(workspace_->ExecuteSQL(statement)); };
  const auto* const rollbacks = ImplementationOf<sqlite::SqliteWorkspace>(workspace_.Get());
  const auto listener = MakeObject<RowListener>();
  const Advised<IInternalRowEvents, RowListener> advised(table_, listener);
  listener->onUpdate = [&](qeltDataChangePhaseEnum phase, IRow*) {
    int64_t count = 0;
    return phase == qeltDataChangeBefore ? table_->RowCount(nullptr, &count) : S_OK;
  };
  const IRowPtr rows[] = {Fetch(1), Fetch(2), Fetch(3)};
  const auto ownersHeld = [&] {
    std::string owners;
    for (const IRowPtr& row : rows) owners += ToUtf8(TextOf(ValueNamed(row, u"Owner"))) + " ";
    return owners;
  };
  const ITransactionsPtr transactions = workspace_.As<ITransactions>();
  Must(transactions->StartTransaction());
  for (int i = 1; i <= 3; ++i) Rename(rows[0], Format(u"Ann%d", i).c_str());
  const size_t kept = rollbacks->PutBacksKept();
  for (int i = 4; i <= 200; ++i) Rename(rows[0], Format(u"Ann%d", i).c_str());
  EXPECT_LE(rollbacks->PutBacksKept(), kept);
  sql(u"SAVEPOINT mine");
  Rename(rows[1], u"Dee");
  Rename(rows[2], u"Eve");
  Rename(rows[2], u"Fay");
  sql(u"ROLLBACK TO mine");
  sql(u"RELEASE mine");
  EXPECT_EQ(ownersHeld(), "Ann200 Bob Cem ");
  const IRowPtr again = Fetch(1);
  Must(transactions->AbortTransaction());
  EXPECT_EQ(ToUtf8(TextOf(ValueNamed(again, u"Owner"))), "Ann");
  EXPECT_EQ(Stored(), "1|Ann\n2|Bob\n3|Cem");
}

// A disconnection takes back the caller's open transaction, as its abort does: what was stored in
// it is gone from storage, from the pending rows and from the rows that the class hands out, and a
// row that the caller holds says what storage holds.
TEST_F(PendingRows, ForgetWhatATransactionThatADisconnectionTookBackStored) {
  const IWorkspaceConnectionPtr connection(workspace_.Get());
  const ITransactionsPtr transactions = workspace_.As<ITransactions>();
  const IRowPtr held = Fetch(2);
  Must(transactions->StartTransaction());
  Rename(Fetch(1), u"Dee");
  Must(ITableUpdatePtr(table_)->FlushUpdates());
  Rename(held, u"Eve");
  Must(Fetch(3)->Delete());
  Must(connection->Disconnect());
  Must(connection->Connect());
  EXPECT_EQ(Stored(), "1|Ann\n2|Bob\n3|Cem");
  EXPECT_EQ(ToUtf8(TextOf(ValueNamed(Fetch(1), u"Owner"))), "Ann");
  EXPECT_EQ(ToUtf8(TextOf(ValueNamed(held, u"Owner"))), "Bob");
  VARIANT_BOOL changes = VARIANT_TRUE;
  Must(IRowChangeStatePtr(held)->get_HasChanges(&changes));
  EXPECT_FALSE(changes);
  Must(ITableUpdatePtr(table_)->StopUpdating());
  EXPECT_EQ(Stored(), "1|Ann\n2|Bob\n3|Cem");
}

// A deleted class hands out none of the rows that its pool still holds.
TEST_F(PendingRows, HandOutNoHeldRowOnceTheClassIsDeleted) {
  const IRowPtr held = Fetch(1);
  ASSERT_OK(IDatasetPtr(table_)->Delete());
  IRowPtr row;
  EXPECT_EQ(table_->GetRow(1, &row), kErrorObjectIsDeleted);
  EXPECT_FALSE(row);
  ICursorPtr cursor;
  EXPECT_EQ(table_->GetRows(Variant::Array(std::vector<int64_t>{1}), VARIANT_FALSE, &cursor),
            kErrorObjectIsDeleted);
}

TEST(HeldRows, AreFetchedAgainOnceTheFieldsChange) {
  const struct {
    const char* change;
    std::function<HRESULT(ITable*)> alter;
  } changes[] = {
      {"add",
       [](ITable* table) { return table->AddField(MakeField(u"Depth", qeltFieldTypeInteger)); }},
      {"delete",
       [](ITable* table) {
         return table->DeleteField(FieldNamed(ObjectOf(table, &ITable::get_Fields), u"Note"));
       }},
  };
  for (const auto& [change, alter] : changes) {
    for (const bool inSession : {false, true}) {
      SCOPED_TRACE(std::string(change) + (inSession ? " in a session" : " while updating"));
      TempWorkspace workspace;
      const ITablePtr table =
          workspace.CreateTable(u"Parcels",
                                {MakeOIDField(u"OBJECTID"), MakeField(u"Note", qeltFieldTypeString),
                                 MakeField(u"Owner", qeltFieldTypeString)},
                                kObjectClass);
      InsertRow(table, {{u"Owner", u"Ann"}});
      InsertRow(table, {{u"Owner", u"Bob"}});
      if (inSession) {
        Must(workspace.As<IWorkspaceEdit>()->StartEditing(VARIANT_FALSE));
      } else {
        Must(ITableUpdatePtr(table)->StartUpdating());
      }
      IRowPtr held, stored;
      Must(table->GetRow(1, &held));
      Must(table->GetRow(2, &stored));
      Must(PutValueNamed(stored, u"Owner", Variant(u"Cem")));
      Must(stored->Store());
      ASSERT_OK(alter(table));

      // Each value is where the fields now say, in the rows fetched again and in those stored.
      const IFieldsPtr fields = ObjectOf(table, &ITable::get_Fields);
      for (const int64_t oid : {1, 2}) {
        IRowPtr row;
        ASSERT_OK(table->GetRow(oid, &row));
        for (int32_t i = 0; i < FieldCountOf(fields); ++i) {
          Variant value;
          EXPECT_OK(row->get_Value(i, &value));
        }
        EXPECT_EQ(ValueNamed(row, u"Owner"), Variant(oid == 1 ? u"Ann" : u"Cem"));
      }
      EXPECT_EQ(ReadRows(table, u"Owner"), (ValueRows{{Variant(u"Ann")}, {Variant(u"Cem")}}));
    }
  }
}

// A row fetched before a field before its own was deleted, and stored in what is then taken back,
// reads again what storage holds, each value in the field of its name.
TEST(HeldRows, SayWhatStorageHoldsByFieldNameOnceAFieldBeforeTheirsIsGone) {
  const struct {
    const char* name;
    bool inSession;
  } cases[] = {{"a transaction aborted while updating", false},
               {"an edit operation aborted", true}};
  for (const auto& [name, inSession] : cases) {
    SCOPED_TRACE(name);
    TempWorkspace workspace;
    const ITablePtr table = workspace.CreateTable(
        u"Parcels",
        {MakeOIDField(u"OBJECTID"), MakeField(u"Note", qeltFieldTypeString),
         MakeField(u"Owner", qeltFieldTypeString), MakeField(u"Depth", qeltFieldTypeInteger)},
        kObjectClass);
    InsertRow(table, {{u"Note", u"old"}, {u"Owner", u"Ann"}, {u"Depth", 7}});
    const IWorkspaceEditPtr edit = workspace.As<IWorkspaceEdit>();
    if (inSession) {
      Must(edit->StartEditing(VARIANT_FALSE));
    } else {
      Must(ITableUpdatePtr(table)->StartUpdating());
    }
    IRowPtr held;
    Must(table->GetRow(1, &held));
    ASSERT_OK(table->DeleteField(FieldNamed(ObjectOf(table, &ITable::get_Fields), u"Note")));

    Must(inSession ? edit->StartEditOperation()
                   : workspace.As<ITransactions>()->StartTransaction());
    Must(PutValueNamed(held, u"Owner", Variant(u"Dee")));
    Must(PutValueNamed(held, u"Depth", Variant(8)));
    Must(held->Store());
    Must(inSession ? edit->AbortEditOperation()
                   : workspace.As<ITransactions>()->AbortTransaction());
    EXPECT_EQ(workspace.PlainSql("SELECT OBJECTID, Owner, Depth FROM Parcels"), "1|Ann|7");
    EXPECT_EQ(ValueNamed(held, u"Owner"), Variant(u"Ann"));
    EXPECT_EQ(ValueNamed(held, u"Depth").AsInt32(), 7);
    EXPECT_EQ(ValueNamed(held, u"Note"), Variant(u"old"));

    // Stored again, it writes what it says.
    Must(PutValueNamed(held, u"Depth", Variant(9)));
    Must(held->Store());
    Must(inSession ? edit->StopEditing(VARIANT_TRUE) : ITableUpdatePtr(table)->StopUpdating());
    EXPECT_EQ(workspace.PlainSql("SELECT OBJECTID, Owner, Depth FROM Parcels"), "1|Ann|9");
  }
}

/// A table of parcels with one row for each owner, in update mode.
ITablePtr CreateParcelsInUpdateMode(TempWorkspace& workspace,
                                    std::initializer_list<const char16_t*> owners) {
  ITablePtr table = workspace.CreateTable(
      u"Parcels", {MakeOIDField(u"OBJECTID"), MakeField(u"Owner", qeltFieldTypeString)},
      kObjectClass);
  for (const char16_t* owner : owners) InsertRow(table, {{u"Owner", owner}});
  Must(ITableUpdatePtr(table)->StartUpdating());
  return table;
}

// A class in update mode that its caller lets go of writes what it keeps pending, as it would at
// `StopUpdating`: the rows waiting to be written hold the class, and must not keep it, and so
// themselves, alive unwritten. A row the caller still holds keeps the class until it is let go.
TEST(PendingRowsOfAClassLetGo, AreWrittenWhenTheLastHolderLetsGo) {
  for (const bool holdRow : {false, true}) {
    SCOPED_TRACE(holdRow ? "a stored row still held" : "nothing held");
    TempWorkspace workspace;
    ITablePtr table = CreateParcelsInUpdateMode(workspace, {u"Ann", u"Bob", u"Cem"});
    IRowPtr held;
    {
      IRowPtr row;
      Must(table->GetRow(1, &row));
      Must(PutValueNamed(row, u"Owner", Variant(u"Dee")));
      Must(row->Store());
      Must(row->Store());  // queued twice, written once
      Must(table->GetRow(2, &row));
      Must(row->Delete());
      Must(table->GetRow(3, &held));
      Must(PutValueNamed(held, u"Owner", Variant(u"Eve")));
      Must(held->Store());
    }
    if (!holdRow) held = nullptr;
    table = nullptr;
    held = nullptr;
    EXPECT_EQ(workspace.PlainSql("SELECT OBJECTID, Owner FROM Parcels ORDER BY 1"), "1|Dee\n3|Eve");
  }
}

// The same when the row stored came from a recycling cursor while the class's pool held another
// object for its id: the pool takes the stored row, and keeps the other only to give it back.
TEST(PendingRowsOfAClassLetGo, AreWrittenWhenTheStoredRowWasNotThePooledOne) {
  TempWorkspace workspace;
  ITablePtr table = CreateParcelsInUpdateMode(workspace, {u"Ann", u"Bob"});
  {
    IRowPtr pooled;
    Must(table->GetRow(1, &pooled));
    ICursorPtr cursor;
    Must(table->Search(nullptr, VARIANT_TRUE, &cursor));
    IRowPtr row;
    Must(cursor->NextRow(&row));
    ASSERT_NE(row.Get(), pooled.Get());
    Must(PutValueNamed(row, u"Owner", Variant(u"Dee")));
    Must(row->Store());
  }
  table = nullptr;
  EXPECT_EQ(workspace.PlainSql("SELECT OBJECTID, Owner FROM Parcels ORDER BY 1"), "1|Dee\n2|Bob");
}

// The same once a take-back has emptied the pool and pooled afresh the rows that wait, while the
// object that the pool held before a deletion of another object of its id was queued, which the
// deletion told, is held for it: that object holds the class too.
TEST(PendingRowsOfAClassLetGo, AreWrittenWhenTheRowsThatWaitWerePooledAfresh) {
  TempWorkspace workspace;
  ITablePtr table = CreateParcelsInUpdateMode(workspace, {u"Ann", u"Bob"});
  {
    IRowPtr pooled;
    Must(table->GetRow(1, &pooled));
    const IRowPtr other = OtherObjectOf(table, 1);
    ASSERT_NE(other.Get(), pooled.Get());
    Must(other->Delete());
    FdbClass& owner = *ImplementationOf<FdbClass>(table.Get());
    owner.Pool().ResetObjectPool();
    owner.Pending().PoolWaitingRowsAfresh();
  }
  table = nullptr;
  EXPECT_EQ(workspace.PlainSql("SELECT OBJECTID, Owner FROM Parcels ORDER BY 1"), "2|Bob");
}

/// Stores a change of row 1 and a new row, which wait in update mode; answers the new row.
IRowPtr ChangeOneAndMakeOne(ITable* table) {
  IRowPtr row;
  Must(table->GetRow(1, &row));
  Must(PutValueNamed(row, u"Owner", Variant(u"Dee")));
  Must(row->Store());
  IRowPtr made;
  Must(table->CreateRow(&made));
  Must(PutValueNamed(made, u"Owner", Variant(u"Eve")));
  Must(made->Store());
  return made;
}

// A write that fails when the class is let go has no caller to answer to: the class drops what it
// could not write, as a failed `StopUpdating` does, rather than keep the rows, and with them itself
// and its schema lock, for good. The release leaves the caller's own error information alone. A
// row still held keeps the class in update mode, and its next flush or stop tells the loss, once,
// and leaves the file free for other connections to write.
TEST(PendingRowsOfAClassLetGo, AreDroppedAndToldWhenTheirWriteFails) {
  enum class Then { kNothingHeld, kFlush, kStop };
  for (const Then then : {Then::kNothingHeld, Then::kFlush, Then::kStop}) {
    SCOPED_TRACE(static_cast<int>(then));
    FillingDisk disk;
    TempWorkspace workspace;
    ITablePtr table = CreateParcelsInUpdateMode(workspace, {u"Ann", u"Bob"});
    IRowPtr held = ChangeOneAndMakeOne(table);
    if (then == Then::kNothingHeld) held = nullptr;
    const IWorkspaceSchemaLockImplPtr other(workspace.OpenAnother());
    workspace.Close();
    TakeErrorText();

    FdaCoreUtil::ChainError(E_FAIL, ITable::kId, u"the caller's own failure");
    disk.Fill(FillingDisk::kLog | FillingDisk::kDatabase);
    table = nullptr;
    disk.Empty();
    EXPECT_GT(disk.FailedWrites(), 0);
    EXPECT_EQ(TakeErrorText(), "the caller's own failure\n");
    // The new row was made in storage when it was created; its values were dropped.
    EXPECT_EQ(workspace.PlainSql("SELECT OBJECTID, Owner FROM Parcels ORDER BY 1"),
              "1|Ann\n2|Bob\n3|NULL");
    if (held) {
      EXPECT_EQ(other->AcquireSchemaLock(u"Parcels", qeltExclusiveSchemaLock),
                kErrorSchemaLockConflict);
      ITablePtr reached;
      Must(held->get_Table(&reached));
      const ITableUpdatePtr update(reached);
      const auto flushOrStop = [&] {
        return then == Then::kFlush ? update->FlushUpdates() : update->StopUpdating();
      };
      EXPECT_EQ(FlagOf(update, &ITableUpdate::IsBeingUpdated), true);
      // The write of an update cursor that more rows follow waits in the connection's batch, which
      // holds the file's write lock: the flush or stop that tells the loss commits it too.
      ICursorPtr updating;
      ASSERT_OK(reached->Update(nullptr, VARIANT_FALSE, &updating));
      IRowPtr first;
      ASSERT_OK(updating->NextRow(&first));
      ASSERT_OK(PutValueNamed(first, u"Owner", Variant(u"Gus")));
      ASSERT_OK(updating->UpdateRow(first));
      EXPECT_TRUE(FAILED(flushOrStop()));
      const std::string told = TakeErrorText();
      EXPECT_NE(told.find("class name: Parcels, changes not written: 2"), std::string::npos)
          << told;
      EXPECT_EQ(workspace.PlainSql("SELECT Owner FROM Parcels WHERE OBJECTID = 1"), "Gus");
      EXPECT_NO_THROW(workspace.PlainSql("UPDATE Parcels SET Owner = 'Hal' WHERE OBJECTID = 2"));
      updating = nullptr;
      first = nullptr;
      Must(PutValueNamed(held, u"Owner", Variant(u"Fay")));
      Must(held->Store());
      EXPECT_OK(flushOrStop());
      EXPECT_EQ(workspace.PlainSql("SELECT Owner FROM Parcels WHERE OBJECTID = 3"), "Fay");
      reached = nullptr;
      held = nullptr;
    }
    EXPECT_OK(other->AcquireSchemaLock(u"Parcels", qeltExclusiveSchemaLock));
    other->FreeSchemaLock(u"Parcels");
  }
}

// A stop whose own write fails tells that failure, and the loss at the release before it too: the
// class leaves update mode, and no later flush or stop would tell it.
TEST(PendingRowsOfAClassLetGo, AStopThatFailsToWriteTellsTheLossAtTheReleaseToo) {
  FillingDisk disk;
  TempWorkspace workspace;
  ITablePtr table = CreateParcelsInUpdateMode(workspace, {u"Ann", u"Bob"});
  IRowPtr held = ChangeOneAndMakeOne(table);
  workspace.Close();
  disk.Fill(FillingDisk::kLog | FillingDisk::kDatabase);
  table = nullptr;
  disk.Empty();
  ASSERT_GT(disk.FailedWrites(), 0);
  TakeErrorText();

  workspace.PlainSql(
      "CREATE TRIGGER refuse BEFORE UPDATE ON Parcels BEGIN SELECT RAISE(ABORT, 'refused'); END");
  ITablePtr reached;
  Must(held->get_Table(&reached));
  Must(PutValueNamed(held, u"Owner", Variant(u"Fay")));
  Must(held->Store());
  EXPECT_TRUE(FAILED(ITableUpdatePtr(reached)->StopUpdating()));
  const std::string told = TakeErrorText();
  EXPECT_NE(told.find("refused"), std::string::npos) << told;
  EXPECT_NE(told.find("class name: Parcels, changes not written: 2"), std::string::npos) << told;
  EXPECT_FALSE(FlagOf(ITableUpdatePtr(reached), &ITableUpdate::IsBeingUpdated));
  EXPECT_EQ(workspace.PlainSql("SELECT OBJECTID, Owner FROM Parcels ORDER BY 1"),
            "1|Ann\n2|Bob\n3|NULL");
}

TEST_F(PendingRows, WriteWhatAListenerStoresDuringTheFlush) {
  const IRowPtr first = Fetch(1);
  const IRowPtr second = Fetch(2);
  const IRowPtr third = Fetch(3);
  Rename(first, u"Dee");
  Rename(third, u"Fay");
  const auto listener = MakeObject<CursorListener>();
  const Advised<IInternalCursorEvents, CursorListener> advised(table_, listener);
  bool stored = false;
  ValueRows seen;
  listener->onUpdate = [&](int64_t oid) {
    if (oid != 1 || std::exchange(stored, true)) return S_OK;
    Rename(second, u"Eve");
    // A search flushes first, but only what was queued since the outer flush took its batch.
    seen = ReadRows(table_, u"Owner", u"OBJECTID = 2");
    return ITableUpdatePtr(table_)->FlushUpdates();
  };

  Must(ITableUpdatePtr(table_)->FlushUpdates());
  EXPECT_TRUE(Pending().IsEmpty());
  EXPECT_EQ(Stored(), "1|Dee\n2|Eve\n3|Fay");
  EXPECT_EQ(seen, (ValueRows{{Variant(u"Eve")}}));
  EXPECT_EQ(listener->updates, (std::vector<int64_t>{1, 2, 3}));
}

TEST_F(PendingRows, KeepWhatABatchCouldNotWrite) {
  // Storage refuses the second new row, whose id is taken; the first is inserted all the same.
  IRowBufferPtr fresh, clashing;
  Must(table_->CreateRowBuffer(&fresh));
  Must(table_->CreateRowBuffer(&clashing));
  Must(IRowBufferImplPtr(fresh)->put_InternalObjectID(7));
  Must(IRowBufferImplPtr(clashing)->put_InternalObjectID(3));
  Must(PutValueNamed(fresh, u"Owner", Variant(u"New")));
  Must(Class().WriteNewRowNeedsCreation(IRowPtr(fresh)));
  Must(Class().WriteNewRowNeedsCreation(IRowPtr(clashing)));
  Rename(Fetch(1), u"Dee");

  EXPECT_TRUE(FAILED(ITableUpdatePtr(table_)->FlushUpdates()));
  EXPECT_EQ(Pending().Count(PendingChanges::kNew), 1u);
  EXPECT_EQ(Stored(), "1|Dee\n2|Bob\n3|Cem\n7|New");

  // Once the id is free the flush can be repeated, and inserts the row that was left.
  workspace_.PlainSql("DELETE FROM Parcels WHERE OBJECTID = 3");
  Must(ITableUpdatePtr(table_)->FlushUpdates());
  EXPECT_EQ(Stored(), "1|Dee\n2|Bob\n3|NULL\n7|New");
}

// A new row that a failed stop drops with the rest was never inserted, and no store of it can
// insert it: the next is refused, as the store of a deleted row, and nothing waits that the
// refusal could take its values back to.
TEST_F(PendingRows, RefuseToStoreANewRowThatAFailedStopDropped) {
  workspace_.PlainSql(
      "CREATE TRIGGER refuse BEFORE INSERT ON Parcels WHEN new.Owner = 'Eve' "
      "BEGIN SELECT RAISE(ABORT, 'no'); END");
  const IWorkspaceEditPtr edit = workspace_.As<IWorkspaceEdit>();
  Must(edit->StartEditing(VARIANT_TRUE));
  IRowBufferPtr buffer;
  Must(table_->CreateRowBuffer(&buffer));
  Must(IRowBufferImplPtr(buffer)->put_InternalObjectID(7));
  Must(IRowBufferStatePtr(buffer)->put_NeedsStore(VARIANT_TRUE));
  const IRowPtr created(buffer);
  Must(Class().WriteNewRowNeedsCreation(created));
  Rename(created, u"Eve");

  EXPECT_FALSE(Succeeded(ITableUpdatePtr(table_)->StopUpdating()));
  TakeErrorText();
  Must(PutValueNamed(created, u"Owner", Variant(u"Fay")));
  EXPECT_EQ(created->Store(), kErrorObjectIsDeleted);
  TakeErrorText();
  EXPECT_EQ(TextOf(ValueNamed(created, u"Owner")), u"Fay");
  Must(edit->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(Stored(), "1|Ann\n2|Bob\n3|Cem");
}

// A deletion that a failed stop drops with the rest was never written: the row is still in storage,
// no longer says it is deleted, and can be stored and deleted again.
TEST_F(PendingRows, TakeBackTheDeletionOfARowThatAFailedStopDropped) {
  workspace_.PlainSql(
      "CREATE TRIGGER refuse BEFORE DELETE ON Parcels WHEN old.Owner = 'Bob' "
      "BEGIN SELECT RAISE(ABORT, 'no'); END");
  const IRowPtr deleted = Fetch(2);
  Must(deleted->Delete());
  EXPECT_TRUE(FlagOf(IRowBufferStatePtr(deleted), &IRowBufferState::get_IsDeleted));

  EXPECT_FALSE(Succeeded(ITableUpdatePtr(table_)->StopUpdating()));
  TakeErrorText();
  EXPECT_FALSE(FlagOf(IRowBufferStatePtr(deleted), &IRowBufferState::get_IsDeleted));
  Rename(deleted, u"Bea");
  EXPECT_EQ(Stored(), "1|Ann\n2|Bea\n3|Cem");
  Must(deleted->Delete());
  EXPECT_EQ(Stored(), "1|Ann\n3|Cem");
}

TEST_F(PendingRows, KeepAFailedBatchWholeForTheNextFlush) {
  workspace_.PlainSql(
      "CREATE TRIGGER refuse BEFORE UPDATE ON Parcels WHEN new.OBJECTID = 2 "
      "BEGIN SELECT RAISE(ABORT, 'no'); END");
  Rename(Fetch(1), u"Dee");
  Rename(Fetch(2), u"Eve");
  RequireDeleted(3);

  EXPECT_TRUE(FAILED(ITableUpdatePtr(table_)->FlushUpdates()));
  EXPECT_EQ(Pending().Count(PendingChanges::kChanged), 2u);
  EXPECT_EQ(Pending().Count(PendingChanges::kDeleted), 1u);
  EXPECT_EQ(Stored(), "1|Ann\n2|Bob\n3|Cem");

  workspace_.PlainSql("DROP TRIGGER refuse");
  Must(ITableUpdatePtr(table_)->FlushUpdates());
  EXPECT_EQ(Stored(), "1|Dee\n2|Eve");
}

TEST_F(PendingRows, KeepWhatAListenerFlushedInsideABatchThatFailed) {
  workspace_.PlainSql(
      "CREATE TRIGGER refuse BEFORE UPDATE ON Parcels WHEN new.OBJECTID = 3 "
      "BEGIN SELECT RAISE(ABORT, 'no'); END");
  const IRowPtr second = Fetch(2);
  Rename(Fetch(1), u"Dee");
  Rename(Fetch(3), u"Fay");
  const auto listener = MakeObject<CursorListener>();
  const Advised<IInternalCursorEvents, CursorListener> advised(table_, listener);
  bool stored = false;
  listener->onUpdate = [&](int64_t oid) {
    if (oid != 1 || std::exchange(stored, true)) return S_OK;
    Rename(second, u"Eve");
    return ITableUpdatePtr(table_)->FlushUpdates();
  };

  // The failed batch takes back with it what the flush inside it wrote.
  EXPECT_TRUE(FAILED(ITableUpdatePtr(table_)->FlushUpdates()));
  EXPECT_EQ(Stored(), "1|Ann\n2|Bob\n3|Cem");
  workspace_.PlainSql("DROP TRIGGER refuse");
  Must(ITableUpdatePtr(table_)->FlushUpdates());
  EXPECT_EQ(Stored(), "1|Dee\n2|Eve\n3|Fay");
}

TEST_F(PendingRows, WriteWhatAListenerChangesInARowJustWritten) {
  const IRowPtr first = Fetch(1);
  Rename(first, u"Dee");
  const auto listener = MakeObject<CursorListener>();
  const Advised<IInternalCursorEvents, CursorListener> advised(table_, listener);
  listener->onUpdate = [&](int64_t) {
    if (listener->updates.size() == 1) Rename(first, u"Gil");
    return S_OK;
  };

  Must(ITableUpdatePtr(table_)->FlushUpdates());
  EXPECT_EQ(Stored(), "1|Gil\n2|Bob\n3|Cem");
  EXPECT_EQ(listener->updates, (std::vector<int64_t>{1, 1}));

  // The same for a row that is being inserted.
  IRowBufferPtr fresh;
  Must(table_->CreateRowBuffer(&fresh));
  Must(IRowBufferImplPtr(fresh)->put_InternalObjectID(7));
  Must(PutValueNamed(fresh, u"Owner", Variant(u"New")));
  Must(Class().WriteNewRowNeedsCreation(IRowPtr(fresh)));
  listener->onInsert = [&](int64_t) {
    Rename(IRowPtr(fresh), u"Hal");
    return S_OK;
  };
  Must(ITableUpdatePtr(table_)->FlushUpdates());
  EXPECT_EQ(Stored(), "1|Gil\n2|Bob\n3|Cem\n7|Hal");
}

// A listener of the cursors that stores a row of the class whenever one is written keeps the
// class's own flush writing what it queued for ever, and so do listeners that store at once into a
// class outside update mode whose own listener stores back into this one. The flush gives up after
// a fixed number of rounds and fails: what it wrote stays written, what was stored last still
// waits, a stop leaves the class in update mode with it, and a flush or a stop once the listeners
// are quiet writes it. Past many tellings the listeners store no more, so that a flush that never
// ends fails here and does not hang.
TEST(PendingRowsStoredByListeners, RefuseAFlushThatTheListenersOfItsWritesKeepGoing) {
  enum class Through { kOwnClass, kClassWrittenAtOnce };
  enum class Ends { kFlush, kStop, kSession };
  struct Case {
    const char* name;
    Through through;
    Ends ends;
  };
  const Case cases[] = {
      {"own class, flush", Through::kOwnClass, Ends::kFlush},
      {"own class, stop", Through::kOwnClass, Ends::kStop},
      {"own class, session", Through::kOwnClass, Ends::kSession},
      {"class written at once, flush", Through::kClassWrittenAtOnce, Ends::kFlush},
      {"class written at once, stop", Through::kClassWrittenAtOnce, Ends::kStop},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    TempWorkspace workspace;
    const ITablePtr parcels = workspace.CreateTable(
        u"Parcels", {MakeOIDField(u"OBJECTID"), MakeField(u"Owner", qeltFieldTypeString)},
        kObjectClass);
    const ITablePtr crews = workspace.CreateTable(
        u"Crews", {MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString)},
        kObjectClass);
    for (const char16_t* owner : {u"Ann", u"Bob"}) InsertRow(parcels, {{u"Owner", owner}});
    InsertRow(crews, {{u"Name", u"Idle"}});
    const ITableUpdatePtr update(parcels);
    const IWorkspaceEditPtr edit = workspace.As<IWorkspaceEdit>();
    if (each.ends == Ends::kSession) {
      ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
    } else {
      ASSERT_OK(update->StartUpdating());
    }
    IRowPtr second;
    ASSERT_OK(parcels->GetRow(2, &second));
    ASSERT_OK(PutValueNamed(second, u"Owner", Variant(u"Dee")));
    ASSERT_OK(second->Store());

    constexpr int kTellingsAtMost = 5'000;
    int told = 0;
    std::string last = "Ann";
    const auto storeWhenTold = [&](ITable* table, const char16_t* field) {
      if (++told > kTellingsAtMost) return S_OK;
      IRowPtr row;
      RETURN_IF_FAILED(table->GetRow(1, &row));
      last = "Stored " + std::to_string(told);
      RETURN_IF_FAILED(PutValueNamed(row, field, Variant(FromUtf8(last))));
      return row->Store();
    };
    const auto ofParcels = MakeObject<CursorListener>();
    const auto ofCrews = MakeObject<CursorListener>();
    const Advised<IInternalCursorEvents, CursorListener> parcelsAdvised(parcels, ofParcels);
    const Advised<IInternalCursorEvents, CursorListener> crewsAdvised(crews, ofCrews);
    if (each.through == Through::kOwnClass) {
      ofParcels->onUpdate = [&](int64_t) { return storeWhenTold(parcels, u"Owner"); };
    } else {
      ofParcels->onUpdate = [&](int64_t) { return storeWhenTold(crews, u"Name"); };
      ofCrews->onUpdate = [&](int64_t) { return storeWhenTold(parcels, u"Owner"); };
    }
    const auto end = [&] {
      switch (each.ends) {
        case Ends::kFlush:
          return update->FlushUpdates();
        case Ends::kStop:
          return update->StopUpdating();
        case Ends::kSession:
          return edit->StopEditing(VARIANT_TRUE);
      }
      return E_UNEXPECTED;
    };

    EXPECT_EQ(end(), E_FAIL);
    EXPECT_THAT(TakeErrorText(), testing::HasSubstr("rows still wait after 100 rounds"));
    EXPECT_LT(told, kTellingsAtMost);
    const std::string waiting = last;
    EXPECT_NE(workspace.PlainSql("SELECT Owner FROM Parcels WHERE OBJECTID = 1"), waiting);
    // A session's save that failed leaves storage as the session found it.
    EXPECT_EQ(workspace.PlainSql("SELECT Owner FROM Parcels WHERE OBJECTID = 2"),
              each.ends == Ends::kSession ? "Bob" : "Dee");
    EXPECT_FALSE(ImplementationOf<FdbClass>(parcels.Get())->Pending().IsEmpty());
    if (each.ends == Ends::kSession) {
      EXPECT_TRUE(FlagOf(edit, &IWorkspaceEdit::IsBeingEdited));
    } else {
      EXPECT_TRUE(FlagOf(update, &ITableUpdate::IsBeingUpdated));
    }

    ofParcels->onUpdate = ofCrews->onUpdate = nullptr;
    ASSERT_OK(end());
    if (each.ends == Ends::kFlush) {
      ASSERT_OK(update->StopUpdating());
    }
    EXPECT_EQ(workspace.PlainSql("SELECT group_concat(Owner, ' | ') FROM Parcels"),
              waiting + " | Dee");
  }
}

TEST_F(PendingRows, QueueEachRowOfARecyclingCursor) {
  // Were its one row object to stand for each row in turn, the flush would find it queued three
  // times under the last id.
  Rename(Fetch(3), u"Dee");
  ICursorPtr cursor;
  Must(table_->Search(nullptr, VARIANT_TRUE, &cursor));
  Must(ForEachRow(cursor, [&](IRow* row) {
    if (ValueOf(row, &IRow::get_OID, int64_t{0}) == 2) return row->Delete();
    Must(PutValueNamed(row, u"Owner", Variant(u"Zed")));
    return row->Store();
  }));
  EXPECT_EQ(Stored(), "1|Ann\n2|Bob\n3|Dee");
  Must(ITableUpdatePtr(table_)->FlushUpdates());
  EXPECT_EQ(Stored(), "1|Zed\n3|Zed");
}

TEST_F(PendingRows, TakeADeletedRowBackToBeStored) {
  const IRowPtr row = Fetch(2);
  Must(row->Delete());
  EXPECT_EQ(Class().RemoveFromDeletedList(2), S_OK);
  EXPECT_EQ(Class().RemoveFromDeletedList(2), S_FALSE);
  EXPECT_FALSE(FlagOf(IRowBufferStatePtr(row), &IRowBufferState::get_IsDeleted));
  Must(ITableUpdatePtr(table_)->StopUpdating());
  EXPECT_EQ(Stored(), "1|Ann\n2|Bob\n3|Cem");
}

TEST_F(PendingRows, WriteTheRowsOfASetThatHoldsOtherThings) {
  Must(ITableUpdatePtr(table_)->StopUpdating());
  const IRowPtr first = Fetch(1);
  const IRowPtr third = Fetch(3);
  Must(PutValueNamed(first, u"Owner", Variant(u"Dee")));
  Must(PutValueNamed(third, u"Owner", Variant(u"Eve")));
  const ISetPtr set = MakeSet(std::vector<IUnknownPtr>{first, MakeSet(), third});
  Must(ITableWritePtr(table_)->WriteRows(set));
  EXPECT_EQ(Stored(), "1|Dee\n2|Bob\n3|Eve");
}

// Outside update mode each store writes at once through a cursor of its own, and so do the stores
// and deletes that a listener makes while it is told of that write.
TEST_F(PendingRows, WriteAtOnceWhatAListenerStoresWhileARowIsWritten) {
  Must(ITableUpdatePtr(table_)->StopUpdating());
  const IRowPtr first = Fetch(1);
  const IRowPtr second = Fetch(2);
  const IRowPtr third = Fetch(3);
  const auto listener = MakeObject<CursorListener>();
  const Advised<IInternalCursorEvents, CursorListener> advised(table_, listener);
  listener->onUpdate = [&](int64_t oid) {
    if (oid != 1) return S_OK;
    Rename(second, u"Eve");
    return third->Delete();
  };

  Rename(first, u"Dee");
  EXPECT_EQ(Stored(), "1|Dee\n2|Eve");
  EXPECT_EQ(listener->updates, (std::vector<int64_t>{1, 2}));
  listener->onUpdate = nullptr;
  Rename(second, u"Gil");
  Rename(first, u"Hal");
  EXPECT_EQ(Stored(), "1|Hal\n2|Gil");
}

}  // namespace
}  // namespace morvath
