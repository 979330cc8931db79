// When a class may be deleted or renamed, and what a deletion that fails half-way leaves.

#include <gtest/gtest.h>

#include <string>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/errors/editing.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// Each test runs on a temporary workspace of its own, once for each schema form. It makes classes
// through the workspace, deletes or renames them, and compares two views of the result: what the
// objects still held in memory answer, and what `Stored` counts in the file with plain SQL. A
// change that was refused or taken back must leave both as they were, so the tests check the file
// as well as the returned code.
class ClassDeletion : public testing::TestWithParam<SchemaForm> {
 protected:
  ITablePtr Create(TextView name) const {
    ITablePtr table;
    // gtest's fatal assertions need a void function, so a failure here is only recorded and the
    // caller goes on with whatever `table` holds.
    EXPECT_OK(workspace_.Features()->CreateTable(
        name, MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString)}),
        MakeUID(kObjectClass), nullptr, {}, &table));
    return table;
  }

  static bool IsDeleted(ITable* table) {
    return FlagOf(IDatasetImplPtr(table), &IDatasetImpl::get_IsDeleted);
  }

  /// The class's table and its records, as "table records".
  std::string Stored(const std::string& name) const {
    // The form decides which system table lists the class. Both texts end inside an open quote,
    // which the name and the last apostrophe close below.
    const char* records = GetParam() == SchemaForm::kCatalog
                              ? "SELECT count(*) FROM KIV_Items WHERE Name = '"
                              : "SELECT count(*) FROM KIV_ObjectClasses WHERE Name = '";
    // "1 1" is a whole class and "0 0" one that is gone; "1 0" or "0 1" would be a change that
    // stopped half-way.
    return workspace_.PlainSql(
               "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = '" + name +
               "'") +
           " " + workspace_.PlainSql(records + name + "'");
  }

  // gtest sets the parameter before it constructs the fixture, so this initializer can already
  // read it.
  TempWorkspace workspace_{GetParam()};
};

TEST_P(ClassDeletion, IsKnownAndFinal) {
  const ITablePtr table = Create(u"Parcels");
  InsertRow(table, {{u"Name", u"North"}});
  ASSERT_OK(IDatasetPtr(table)->Delete());
  EXPECT_TRUE(IsDeleted(table));
  // The pointer outlives the class, so a second deletion must be told apart from a failure in
  // storage.
  EXPECT_EQ(IDatasetPtr(table)->Delete(), kErrorObjectIsDeleted);
  EXPECT_EQ(Stored("Parcels"), "0 0");
}

// An edit session drops the tables of its own changes, which begin with "DELTA_", while it edits.
TEST_P(ClassDeletion, IsRefusedWhileTheClassIsEditedUnlessItHoldsChanges) {
  const ITablePtr parcels = Create(u"Parcels");
  // Written in small letters, the prefix also shows that its case does not matter.
  const ITablePtr changes = Create(u"delta_Parcels");
  const auto edit = workspace_.As<IWorkspaceEdit>();
  ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
  EXPECT_EQ(IDatasetPtr(parcels)->Delete(), kErrorNotAllowedWhileEditing);
  EXPECT_EQ(IDatasetPtr(parcels)->Rename(u"Lots"), kErrorDatasetRenameWhileEditing);
  EXPECT_OK(IDatasetPtr(changes)->Delete());
  ASSERT_OK(edit->StopEditing(VARIANT_TRUE));

  EXPECT_FALSE(IsDeleted(parcels));
  // This covers the refused rename too: had it gone through, nothing would be stored under the old
  // name.
  EXPECT_EQ(Stored("Parcels"), "1 1");
  EXPECT_EQ(Stored("delta_Parcels"), "0 0");
}

TEST_P(ClassDeletion, ThatCanNotBeStoredLeavesTheClassWhole) {
  const ITablePtr table = Create(u"Parcels");
  InsertRow(table, {{u"Name", u"North"}});
  const std::string records =
      GetParam() == SchemaForm::kCatalog ? "KIV_Items" : "KIV_ObjectClasses";
  // RAISE(ABORT) undoes only the statement that fired the trigger and leaves an open transaction
  // open, so whatever the deletion did before it has to be rolled back by the deletion itself.
  workspace_.PlainSql("CREATE TRIGGER refuse BEFORE DELETE ON " + records +
                      " BEGIN SELECT RAISE(ABORT, 'no'); END");

  EXPECT_TRUE(FAILED(IDatasetPtr(table)->Delete()));
  EXPECT_FALSE(IsDeleted(table));
  EXPECT_EQ(Stored("Parcels"), "1 1");
  EXPECT_EQ(CountRows(table), 1);
  // Its lock is shared again, so another connection can open it.
  ITablePtr other;
  EXPECT_OK(IFeatureWorkspacePtr(workspace_.OpenAnother(0))->OpenTable(u"Parcels", &other));
  // The second connection's table is let go of first, so that the deletion below does not meet a
  // class still open elsewhere.
  other = nullptr;

  workspace_.PlainSql("DROP TRIGGER refuse");
  // The object whose deletion failed is used again: the failed attempt must leave nothing in it
  // that blocks or skips a later one.
  ASSERT_OK(IDatasetPtr(table)->Delete());
  EXPECT_EQ(Stored("Parcels"), "0 0");
}

// The records go before the table, and the record of a feature class's shapes goes last. Inside a
// caller's transaction too, what went before a failure comes back, and the transaction goes on.
TEST_P(ClassDeletion, ThatFailsInsideACallersTransactionLeavesItNothingToCommit) {
  IFeatureClassPtr wells;
  ASSERT_OK(workspace_.Features()->CreateFeatureClass(
      u"Wells",
      MakeFields({MakeOIDField(u"OBJECTID"),
                  MakeGeometryField(u"Shape", qeltGeometryPoint, MakeSpatialReference(4326))}),
      nullptr, nullptr, qeltFTSimple, u"Shape", {}, &wells));
  // Refusing the last of the records makes the deletion fail after the others went, so there is
  // something to bring back.
  workspace_.PlainSql(
      "CREATE TRIGGER refuse BEFORE DELETE ON KIV_ShapeColumns BEGIN SELECT RAISE(ABORT, 'no'); "
      "END");
  const auto transactions = workspace_.As<ITransactions>();
  ASSERT_OK(transactions->StartTransaction());
  EXPECT_TRUE(FAILED(IDatasetPtr(wells)->Delete()));
  // Rolling back the whole transaction would restore the class as well, but would end what the
  // caller began; this check tells the two apart.
  EXPECT_TRUE(FlagOf(transactions, &ITransactions::get_InTransaction));
  // The commit would make permanent anything that the failed deletion left undone, which the
  // counts below would show.
  ASSERT_OK(transactions->CommitTransaction());

  EXPECT_FALSE(IsDeleted(ITablePtr(wells)));
  EXPECT_EQ(Stored("Wells"), "1 1");
}

TEST_P(ClassDeletion, ARenameToANameInUseOrToItsOwnChangesNothing) {
  const ITablePtr parcels = Create(u"Parcels");
  Create(u"Roads");
  const IDatasetPtr dataset(parcels);
  // The name differs from "Roads" in case alone and still counts as taken.
  const HRESULT taken = dataset->Rename(u"ROADS");
  EXPECT_TRUE(FAILED(taken));
  // The exact code is checked for the catalog only; in the other form it is enough that the rename
  // fails.
  if (GetParam() == SchemaForm::kCatalog) {
    EXPECT_EQ(taken, kErrorTableAlreadyExists);
  }
  // A new case for its own name is accepted without effect: the class stays "Parcels", and the
  // last count finds no "PARCELS".
  EXPECT_OK(dataset->Rename(u"PARCELS"));
  EXPECT_EQ(dataset->Rename(TextView()), E_INVALIDARG);

  EXPECT_EQ(NameOf(dataset), u"Parcels");
  EXPECT_EQ(Stored("Parcels"), "1 1");
  EXPECT_EQ(Stored("Roads"), "1 1");
  EXPECT_EQ(Stored("PARCELS"), "0 0");
}

// The cursors of a class that is deleted or renamed write and read nothing more, not even in a
// table made since under its name; a change that the caller's transaction takes back leaves them
// writing and reading again.
TEST_P(ClassDeletion, LeavesItsOpenCursorsNothingToWrite) {
  const auto stored = [&](const char* table) {
    return workspace_.PlainSql("SELECT group_concat(OBJECTID || ':' || Name, ' ') FROM " +
                               std::string(table));
  };
  const ITransactionsPtr transactions = workspace_.As<ITransactions>();
  // `refusal` is what every cursor call after the change must return; S_OK means that the cursors
  // work on.
  const struct {
    const char* change;
    bool renames;
    bool takenBack;
    HRESULT refusal;
  } cases[] = {
      {"deleted", false, false, kErrorObjectIsDeleted},
      {"deleted, taken back", false, true, S_OK},
      {"renamed", true, false, kErrorCursorInvalidOperation},
      {"renamed, taken back", true, true, S_OK},
  };
  for (const auto& [change, renames, takenBack, refusal] : cases) {
    SCOPED_TRACE(change);
    const ITablePtr table = Create(u"Parcels");
    InsertRow(table, {{u"Name", u"North"}});
    InsertRow(table, {{u"Name", u"Mid"}});
    ICursorPtr searcher, inserter, updater, deleter;
    IRowPtr found;
    ASSERT_OK(table->Search(nullptr, VARIANT_FALSE, &searcher));
    // Reading North before the change leaves Mid as the row that a working searcher hands out
    // next.
    ASSERT_OK(searcher->NextRow(&found));
    ASSERT_OK(table->Insert(VARIANT_FALSE, &inserter));
    ASSERT_OK(table->Update(MakeQueryFilter(u"OBJECTID = 1"), VARIANT_FALSE, &updater));
    // Both cursors stand on row 1: the updater first turns North into West, then the deleter
    // removes that same row.
    ASSERT_OK(table->Update(MakeQueryFilter(u"OBJECTID = 1"), VARIANT_FALSE, &deleter));
    IRowPtr updated, deleted;
    ASSERT_OK(updater->NextRow(&updated));
    ASSERT_OK(deleter->NextRow(&deleted));
    IRowBufferPtr buffer;
    ASSERT_OK(table->CreateRowBuffer(&buffer));
    ASSERT_OK(PutValueNamed(buffer, u"Name", Variant(u"East")));
    ASSERT_OK(PutValueNamed(updated, u"Name", Variant(u"West")));

    if (takenBack) {
      ASSERT_OK(transactions->StartTransaction());
    }
    ASSERT_OK(renames ? IDatasetPtr(table)->Rename(u"Lots") : IDatasetPtr(table)->Delete());
    // The new table gives South the id 1, which the old cursors hold too. A cursor that still
    // wrote by name and id would turn "1:South" into "1:West" or delete it.
    const ITablePtr again = takenBack ? nullptr : Create(u"Parcels");
    if (again) InsertRow(again, {{u"Name", u"South"}});
    if (takenBack) {
      ASSERT_OK(transactions->AbortTransaction());
    }
    EXPECT_EQ(searcher->NextRow(&found), refusal);
    // A refused read must hand out no row; if `found` still held the one read earlier, North would
    // show up here.
    EXPECT_EQ(found ? ValueNamed(found, u"Name") : Variant(),
              takenBack ? Variant(u"Mid") : Variant());
    Variant id;
    EXPECT_EQ(inserter->InsertRow(buffer, &id), refusal);
    EXPECT_EQ(updater->UpdateRow(updated), refusal);
    // Taken back, the update gives 1:West and the insertion takes the next id, 3:East. Otherwise
    // neither may reach the new table.
    EXPECT_EQ(stored("Parcels"), takenBack ? "1:West 2:Mid 3:East" : "1:South");
    EXPECT_EQ(deleter->DeleteRow(), refusal);
    EXPECT_EQ(stored("Parcels"), takenBack ? "2:Mid 3:East" : "1:South");
    const bool renamed = renames && !takenBack;
    if (renamed) {
      // Nor do the old cursors follow the class to its new name: no West, no East, and row 1 is
      // still there.
      EXPECT_EQ(stored("Lots"), "1:North 2:Mid");
    }
    searcher = inserter = updater = deleter = nullptr;
    // Every case begins by creating "Parcels", so it must be gone by now: it is `again` if one was
    // made since, else `table`. After a kept rename `table` is "Lots" and goes separately.
    ASSERT_OK(IDatasetPtr(again ? again : table)->Delete());
    if (renamed) {
      ASSERT_OK(IDatasetPtr(table)->Delete());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothForms, ClassDeletion, testing::ValuesIn(kBothSchemaForms));

}  // namespace
}  // namespace morvath
