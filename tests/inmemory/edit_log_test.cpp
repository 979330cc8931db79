/*
 * Drives an edit log through a real record store and checks undo, redo and the rollback of a whole
 * session. EditedTable is the host of its store: while a session is open, the store reports a
 * change to LogChange, which passes it on to the log, and the log plays changes back into that
 * same store. The tests compare Rows(), a plain enumeration of the store, with the rows expected
 * at each point. The last two tests repeat this with a swap file, the final one by running random
 * steps on two tables side by side.
 */
#include "morvath/inmemory/class/edit_log.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "morvath/inmemory/class/geometry_packing.h"
#include "morvath/model/errors/rows.h"
#include "morvath/platform/com/variant.h"

namespace morvath {
namespace {

/// A table of one integer field whose changes go to an edit log, unless `suspended`.
class EditedTable : public RecordStoreHost {
 public:
  explicit EditedTable(bool swapped = false) {
    // Field 0 is the object id and field 1 the number, which is the order of the values arrays
    // below.
    store.SetLayout({{qeltFieldTypeOID, qeltFieldTypeInteger}, 0, -1, false});
    if (swapped) {
      EXPECT_EQ(store.SetUseSwapFile(true), S_OK);
    }
  }

  // Answering false while `suspended` lets a test change rows in the middle of a session without
  // the log learning of it.
  bool IsEditing() const override { return !suspended && log.IsEditing(); }
  HRESULT LogChange(RowRecord_st* saved, int64_t oid, int32_t kind) override {
    // The log's result goes back to the store, which refuses the change when logging it fails.
    return log.LogChange(saved, oid, kind);
  }
  HRESULT ExpandExtent(IGeometry*) override { return S_OK; }

  int64_t Insert(int32_t number) {
    // Only the number is set. The store chooses the id, counting from 1 in a new table, and the
    // tests rely on that.
    tagFieldValue values[2] = {};
    values[1].value.vt = VT_I4;
    values[1].value.lVal = number;
    int64_t oid = -1;
    EXPECT_EQ(store.InsertRecord(values, {}, &oid), S_OK);
    return oid;
  }
  HRESULT Update(int64_t oid, int32_t number) {
    tagFieldValue values[2] = {};
    values[0].value.vt = VT_I4;
    values[0].value.lVal = static_cast<int32_t>(oid);
    values[1].value.vt = VT_I4;
    values[1].value.lVal = number;
    // The result is returned rather than checked here, because some tests expect an update to
    // fail.
    return store.PutValues(oid, values, {});
  }
  /// Every row as id and number, read independently of the log.
  std::map<int64_t, int32_t> Rows() {
    // Ordered by id, so comparisons don't depend on the order of the enumeration.
    std::map<int64_t, int32_t> rows;
    RecordStore::RecordEnumState state;
    EXPECT_EQ(store.RecordEnum(state, nullptr), S_OK);
    tagFieldValue values[2] = {};
    int64_t oid = 0;
    while (store.NextRecordEnum(state, &oid, values, {}, nullptr, nullptr) == S_OK) {
      rows[oid] = values[1].value.lVal;
    }
    return rows;
  }

  bool suspended = false;
  GeometryPacking packing;
  RecordStore store{*this, packing};
  // Declared after the store that it is given, so it is built later and destroyed earlier.
  EditLog log{store};
};

using Rows = std::map<int64_t, int32_t>;

TEST(EditLog, UndoesAndRedoesWholeOperations) {
  EditedTable table;
  table.Insert(10);
  ASSERT_EQ(table.log.StartEditing(true), S_OK);
  // S_FALSE means that there is nothing to undo: the row inserted before the session began doesn't
  // count.
  EXPECT_EQ(table.log.UndoEditOperation(), S_FALSE);

  ASSERT_EQ(table.log.StartEditOperation(), S_OK);
  EXPECT_EQ(table.Insert(20), 2);
  ASSERT_EQ(table.Update(1, 11), S_OK);
  // Row 1 goes 10, 11, 12 within one operation. Undoing must run backwards to end at 10 rather
  // than 11, and redoing forwards to end at 12.
  ASSERT_EQ(table.Update(1, 12), S_OK);
  ASSERT_EQ(table.log.StopEditOperation(), S_OK);
  ASSERT_EQ(table.log.StartEditOperation(), S_OK);
  ASSERT_EQ(table.store.DeleteRecord(2), S_OK);
  ASSERT_EQ(table.log.StopEditOperation(), S_OK);
  EXPECT_EQ(table.Rows(), (Rows{{1, 12}}));

  ASSERT_EQ(table.log.UndoEditOperation(), S_OK);
  EXPECT_EQ(table.Rows(), (Rows{{1, 12}, {2, 20}}));
  ASSERT_EQ(table.log.UndoEditOperation(), S_OK);
  EXPECT_EQ(table.Rows(), (Rows{{1, 10}}));
  EXPECT_EQ(table.log.UndoEditOperation(), S_FALSE);
  VARIANT_BOOL flag = VARIANT_FALSE;
  ASSERT_EQ(table.log.HasRedos(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_TRUE);

  ASSERT_EQ(table.log.RedoEditOperation(), S_OK);
  EXPECT_EQ(table.Rows(), (Rows{{1, 12}, {2, 20}}));
  ASSERT_EQ(table.log.RedoEditOperation(), S_OK);
  EXPECT_EQ(table.Rows(), (Rows{{1, 12}}));
  EXPECT_EQ(table.log.RedoEditOperation(), S_FALSE);

  // A new operation after an undo forgets what could have been redone.
  ASSERT_EQ(table.log.UndoEditOperation(), S_OK);
  ASSERT_EQ(table.log.StartEditOperation(), S_OK);
  ASSERT_EQ(table.Update(1, 13), S_OK);
  // Undo can't be switched off while an operation is open; the call changes nothing and answers
  // S_FALSE.
  EXPECT_EQ(table.log.DisableUndoRedo(), S_FALSE);
  EXPECT_TRUE(table.log.IsUndoEnabled());
  // Aborting puts row 1 back from 13 to 12, but the redo that was dropped doesn't return.
  ASSERT_EQ(table.log.AbortEditOperation(), S_OK);
  EXPECT_EQ(table.Rows(), (Rows{{1, 12}, {2, 20}}));
  ASSERT_EQ(table.log.HasRedos(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE);
  // Only the first operation is left: the undone deletion was forgotten and the last operation
  // aborted.
  EXPECT_EQ(table.log.OperationCount(), 1);
}

TEST(EditLog, StoppingWithoutSaveRestoresTheStateBeforeTheSession) {
  EditedTable table;
  table.Insert(10);
  table.Insert(20);
  const Rows before = table.Rows();
  ASSERT_EQ(table.log.StartEditing(true), S_OK);
  // Such a change belongs to no operation that could be undone, yet the session must still take it
  // back.
  ASSERT_EQ(table.Update(1, 99), S_OK);  // before any operation
  ASSERT_EQ(table.log.StartEditOperation(), S_OK);
  ASSERT_EQ(table.store.DeleteRecord(2), S_OK);
  table.Insert(30);
  ASSERT_EQ(table.log.StopEditOperation(), S_OK);
  ASSERT_EQ(table.log.StartEditOperation(), S_OK);
  ASSERT_EQ(table.Update(1, 98), S_OK);
  ASSERT_EQ(table.log.StopEditOperation(), S_OK);
  // Part of the log is now undone already, so the rollback must take back only the changes still
  // in force.
  ASSERT_EQ(table.log.UndoEditOperation(), S_OK);

  ASSERT_EQ(table.log.StopEditing(false), S_OK);
  EXPECT_EQ(table.Rows(), before);
  EXPECT_FALSE(table.log.IsEditing());
  EXPECT_EQ(table.log.StopEditing(false), S_FALSE);

  // Saving keeps every change.
  ASSERT_EQ(table.log.StartEditing(true), S_OK);
  // A second session on the same log must not meet anything left over from the first.
  ASSERT_EQ(table.Update(2, 21), S_OK);
  ASSERT_EQ(table.log.StopEditing(true), S_OK);
  EXPECT_EQ(table.Rows(), (Rows{{1, 10}, {2, 21}}));
}

TEST(EditLog, WithoutUndoChangesAreStillThrownAwayWithTheSession) {
  EditedTable table;
  table.Insert(10);
  ASSERT_EQ(table.log.StartEditing(false), S_OK);
  VARIANT_BOOL flag = VARIANT_TRUE;
  // The flag starts as true to show that it is written even though the answer is S_FALSE.
  EXPECT_EQ(table.log.HasUndos(&flag), S_FALSE);
  EXPECT_EQ(flag, VARIANT_FALSE);
  EXPECT_EQ(table.log.StartEditOperation(), S_FALSE);
  ASSERT_EQ(table.Update(1, 11), S_OK);
  table.Insert(20);
  // Changes are logged even without undo, since StopEditing(false) needs them to restore the rows.
  EXPECT_EQ(table.log.ChangeCount(), 2);
  ASSERT_EQ(table.log.StopEditing(false), S_OK);
  EXPECT_EQ(table.Rows(), (Rows{{1, 10}}));
}

TEST(EditLog, AChangeOutsideAnOperationAfterAnUndoDoesNotJoinIt) {
  EditedTable table;
  table.Insert(10);
  ASSERT_EQ(table.log.StartEditing(true), S_OK);
  ASSERT_EQ(table.log.StartEditOperation(), S_OK);
  ASSERT_EQ(table.Update(1, 11), S_OK);
  ASSERT_EQ(table.log.StopEditOperation(), S_OK);
  ASSERT_EQ(table.log.UndoEditOperation(), S_OK);

  ASSERT_EQ(table.Update(1, 50), S_OK);
  // Redoing would put 11 over the 50 written since, so the later change ends the chance to redo.
  EXPECT_EQ(table.log.RedoEditOperation(), S_FALSE);
  EXPECT_EQ(table.Rows(), (Rows{{1, 50}}));
  ASSERT_EQ(table.log.StopEditing(false), S_OK);
  EXPECT_EQ(table.Rows(), (Rows{{1, 10}}));
}

TEST(EditLog, AFailedStepIsAnsweredAfterTheOthersWereTried) {
  EditedTable table;
  table.Insert(10);
  ASSERT_EQ(table.log.StartEditing(true), S_OK);
  ASSERT_EQ(table.log.StartEditOperation(), S_OK);
  table.Insert(20);
  ASSERT_EQ(table.Update(1, 11), S_OK);
  ASSERT_EQ(table.log.StopEditOperation(), S_OK);
  table.suspended = true;  // the row that the update changed goes behind the log's back
  ASSERT_EQ(table.store.DeleteRecord(1), S_OK);
  table.suspended = false;

  // Undoing the update comes first and misses row 1. The insertion of row 2 is undone regardless,
  // and the error is reported at the end.
  EXPECT_EQ(table.log.UndoEditOperation(), kErrorRowNotFound);
  EXPECT_TRUE(table.Rows().empty());  // the insertion was undone all the same
  // The operation counts as undone although one of its steps failed.
  EXPECT_EQ(table.log.CurrentOperation(), -1);
}

TEST(EditLog, RefusesAChangeThatCannotBeLogged) {
  struct FailingLog : EditedTable {
    // IsEditing is still inherited, so the log is asked only once a session is open.
    HRESULT LogChange(RowRecord_st*, int64_t, int32_t) override { return E_OUTOFMEMORY; }
  } table;
  table.Insert(10);  // not editing yet
  ASSERT_EQ(table.log.StartEditing(true), S_OK);
  EXPECT_EQ(table.Update(1, 11), E_OUTOFMEMORY);
  EXPECT_EQ(table.store.DeleteRecord(1), E_OUTOFMEMORY);
  tagFieldValue values[2] = {};
  values[1].value.vt = VT_I4;
  int64_t oid = 0;
  EXPECT_EQ(table.store.InsertRecord(values, {}, &oid), E_OUTOFMEMORY);
  EXPECT_EQ(table.Rows(), (Rows{{1, 10}}));
}

TEST(EditLog, ASwappedClassKeepsWhatItsUpdatesReplacedInASecondFile) {
  EditedTable table(true);
  for (int32_t number : {10, 20, 30}) table.Insert(number);
  ASSERT_EQ(table.log.StartEditing(true), S_OK);
  ASSERT_NE(table.store.UndoSwap(), nullptr);
  ASSERT_EQ(table.log.StartEditOperation(), S_OK);
  ASSERT_EQ(table.Update(1, 11), S_OK);
  ASSERT_EQ(table.Update(1, 12), S_OK);
  ASSERT_EQ(table.Update(2, 21), S_OK);
  ASSERT_EQ(table.store.DeleteRecord(3), S_OK);
  ASSERT_EQ(table.log.StopEditOperation(), S_OK);
  // Updating row 1 twice gives two images and row 2 one; the deletion of row 3 adds none.
  EXPECT_EQ(table.store.UndoSwap()->Count(), 3) << "one image for each update";

  ASSERT_EQ(table.log.UndoEditOperation(), S_OK);
  EXPECT_EQ(table.Rows(), (Rows{{1, 10}, {2, 20}, {3, 30}}));
  ASSERT_EQ(table.log.RedoEditOperation(), S_OK);
  EXPECT_EQ(table.Rows(), (Rows{{1, 12}, {2, 21}}));
  ASSERT_EQ(table.log.StopEditing(false), S_OK);
  EXPECT_EQ(table.Rows(), (Rows{{1, 10}, {2, 20}, {3, 30}}));
  // The second file lasts no longer than the session.
  EXPECT_EQ(table.store.UndoSwap(), nullptr);
}

TEST(EditLog, RandomEditsGiveTheSameRowsWithAndWithoutASwapFile) {
  EditedTable memory, swapped(true);
  ASSERT_TRUE(swapped.store.UsesSwapFile());
  std::mt19937 random(11);
  for (EditedTable* table : {&memory, &swapped}) {
    for (int32_t number = 0; number < 20; ++number) table->Insert(number);
  }
  for (int32_t session = 0; session < 6; ++session) {
    for (EditedTable* table : {&memory, &swapped}) ASSERT_EQ(table->log.StartEditing(true), S_OK);
    for (int32_t step = 0; step < 200; ++step) {
      // Each value is drawn once per step, before the loop over the tables, so both get identical
      // edits. Actions 6 and 7 are both updates.
      const uint32_t action = random() % 8;
      // Ids run from 1 to 30 while only 20 rows exist at first, so some updates and deletions miss
      // their row.
      const int64_t oid = 1 + random() % 30;
      const auto number = static_cast<int32_t>(random() % 1000);
      std::vector<HRESULT> results;
      for (EditedTable* table : {&memory, &swapped}) {
        switch (action) {
          case 0:
            results.push_back(table->log.StartEditOperation());
            break;
          case 1:
            results.push_back(table->log.StopEditOperation());
            break;
          case 2:
            results.push_back(table->log.UndoEditOperation());
            break;
          case 3:
            results.push_back(table->log.RedoEditOperation());
            break;
          case 4:
            results.push_back(table->store.DeleteRecord(oid));
            break;
          case 5:
            table->Insert(number);
            results.push_back(S_OK);
            break;
          default:
            results.push_back(table->Update(oid, number));
            break;
        }
      }
      ASSERT_EQ(results[0], results[1]) << "step " << step << " action " << action;
    }
    ASSERT_EQ(memory.Rows(), swapped.Rows()) << "session " << session;
    // Sessions 0, 2 and 4 are saved, the others thrown away. A session may end with an operation
    // still open.
    const bool save = session % 2 == 0;
    for (EditedTable* table : {&memory, &swapped}) ASSERT_EQ(table->log.StopEditing(save), S_OK);
    ASSERT_EQ(memory.Rows(), swapped.Rows()) << "session " << session;
    EXPECT_FALSE(swapped.store.Swap()->HasHoles());
  }
  // Leaving the swap file must bring every row back into memory unchanged.
  ASSERT_EQ(swapped.store.SetUseSwapFile(false), S_OK);
  EXPECT_FALSE(swapped.store.UsesSwapFile());
  EXPECT_EQ(memory.Rows(), swapped.Rows());
}

}  // namespace
}  // namespace morvath
