// Writing one buffer's values into every row that a filter selects, and deleting them.

#include <gtest/gtest.h>

#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/editing/table_write.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/objectclass/fdb_class.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

class SearchedUpdates : public testing::Test {
 protected:
  void SetUp() override {
    table_ = workspace_.CreateTable(
        u"Parcels", {MakeOIDField(u"OBJECTID"), MakeField(u"Owner", qeltFieldTypeString),
                     MakeField(u"Area", qeltFieldTypeDouble)});
    for (const auto& [owner, area] : {std::pair{u"Ann", 1.5}, {u"Bob", 2.5}, {u"Cem", 3.5}}) {
      InsertRow(table_, {{u"Owner", owner}, {u"Area", Variant(area)}});
    }
    ASSERT_OK(table_->CreateRowBuffer(&buffer_));
    ASSERT_OK(IRowBufferImplPtr(buffer_)->put_InternalObjectID(42));
    ASSERT_OK(PutValueNamed(buffer_, u"Owner", Variant(u"Zed")));
    ASSERT_OK(PutValueNamed(buffer_, u"Area", Variant(9.0)));
  }

  std::string Stored() const {
    return workspace_.PlainSql("SELECT OBJECTID, Owner, Area FROM Parcels ORDER BY OBJECTID");
  }

  TempWorkspace workspace_;
  ITablePtr table_;
  IRowBufferPtr buffer_;
};

TEST_F(SearchedUpdates, WriteTheNamedFieldsIntoEachSelectedRow) {
  ASSERT_OK(table_->UpdateSearchedRows(MakeQueryFilter(u"Area > 2", u" owner "), buffer_));
  EXPECT_EQ(Stored(), "1|Ann|1.5\n2|Zed|2.5\n3|Zed|3.5");

  // Without subfields every field but the object id is written.
  ASSERT_OK(table_->UpdateSearchedRows(MakeQueryFilter(u"Area < 2", u" * "), buffer_));
  EXPECT_EQ(Stored(), "1|Zed|9.0\n2|Zed|2.5\n3|Zed|3.5");

  EXPECT_EQ(table_->UpdateSearchedRows(MakeQueryFilter(u"Area > 100"), buffer_), S_OK);
  EXPECT_EQ(table_->UpdateSearchedRows(nullptr, nullptr), E_POINTER);
}

TEST_F(SearchedUpdates, DeleteEachSelectedRowThroughACursor) {
  FdbClass& table = *ImplementationOf<FdbClass>(table_.Get());
  ASSERT_OK(table.DeleteSearchedRowsUpdate(false, MakeQueryFilter(u"Area > 3")));
  ASSERT_OK(table.DeleteSearchedRowsUpdate(true, MakeQueryFilter(u"Owner = 'Ann'")));
  EXPECT_EQ(Stored(), "2|Bob|2.5");
}

TEST(OriginalRows, KeepWhatTheRowsThatASessionChangedWereBeforeIt) {
  TempWorkspace workspace;
  const ITablePtr table = workspace.CreateTable(
      u"Parcels", {MakeOIDField(u"OBJECTID"), MakeField(u"Owner", qeltFieldTypeString)},
      kObjectClass);
  for (const char16_t* owner : {u"Ann", u"Bob", u"Cem"}) InsertRow(table, {{u"Owner", owner}});
  const ITableWriteImplPtr log(table);
  EXPECT_EQ(log->LogOriginalUpdatedRows(), S_FALSE);

  const auto edit = workspace.As<IWorkspaceEdit2>();
  ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
  EXPECT_EQ(log->LogOriginalUpdatedRows(), S_FALSE);
  ASSERT_OK(edit->StartEditOperation());
  IRowPtr row;
  ASSERT_OK(table->GetRow(1, &row));
  ASSERT_OK(PutValueNamed(row, u"Owner", Variant(u"Dee")));
  ASSERT_OK(row->Store());
  ASSERT_OK(table->GetRow(3, &row));
  ASSERT_OK(row->Delete());
  ASSERT_OK(edit->StopEditOperation());

  ASSERT_OK(log->LogOriginalUpdatedRows());
  ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(workspace.PlainSql("SELECT OBJECTID, Owner FROM ORG_Parcels ORDER BY OBJECTID"),
            "1|Ann\n3|Cem");
  EXPECT_EQ(workspace.PlainSql("SELECT OBJECTID, Owner FROM Parcels ORDER BY OBJECTID"),
            "1|Dee\n2|Bob");
}

TEST(OriginalRows, KeepTheOriginalOfARowStoredInTheOpenOperation) {
  TempWorkspace workspace;
  const ITablePtr table = workspace.CreateTable(
      u"Parcels", {MakeOIDField(u"OBJECTID"), MakeField(u"Owner", qeltFieldTypeString)},
      kObjectClass);
  for (const char16_t* owner : {u"Ann", u"Bob"}) InsertRow(table, {{u"Owner", owner}});
  const auto edit = workspace.As<IWorkspaceEdit2>();
  ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
  ASSERT_OK(edit->StartEditOperation());
  IRowPtr row;
  ASSERT_OK(table->GetRow(2, &row));
  ASSERT_OK(PutValueNamed(row, u"Owner", Variant(u"Dee")));
  ASSERT_OK(row->Store());

  // The store may still wait for the class's next flush; the log must see it all the same.
  EXPECT_EQ(ITableWriteImplPtr(table)->LogOriginalUpdatedRows(), S_OK);
  ASSERT_OK(edit->StopEditOperation());
  ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(workspace.PlainSql("SELECT OBJECTID, Owner FROM ORG_Parcels"), "2|Bob");
}

// A row that an edit session may pool is fetched whole, whatever fields the caller named, but the
// caller's filter is left as it was; a recycling search, or one outside a session, fetches only
// what it names.
TEST(SessionCursors, FetchWholeRowsThatThePoolMayKeep) {
  TempWorkspace workspace;
  const ITablePtr table =
      workspace.CreateTable(u"Parcels",
                            {MakeOIDField(u"OBJECTID"), MakeField(u"Owner", qeltFieldTypeString),
                             MakeField(u"Note", qeltFieldTypeString)},
                            kObjectClass);
  InsertRow(table, {{u"Owner", u"Ann"}, {u"Note", u"corner"}});
  const auto noteFetched = [&](VARIANT_BOOL recycling) {
    const IQueryFilterPtr filter = MakeQueryFilter({}, u"Owner");
    ICursorPtr cursor;
    EXPECT_OK(table->Search(filter, recycling, &cursor));
    IRowPtr row;
    EXPECT_EQ(cursor->NextRow(&row), S_OK);
    EXPECT_EQ(TextOf(filter, &IQueryFilter::get_SubFields), u"Owner");
    return row && TextOf(ValueNamed(row, u"Note")) == u"corner";
  };
  EXPECT_FALSE(noteFetched(VARIANT_FALSE));
  const auto edit = workspace.As<IWorkspaceEdit2>();
  ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
  EXPECT_TRUE(noteFetched(VARIANT_FALSE));
  EXPECT_FALSE(noteFetched(VARIANT_TRUE));
  ASSERT_OK(edit->StopEditing(VARIANT_FALSE));
}

TEST(SessionCursors, WriteWhatAnOperationCanTakeBack) {
  TempWorkspace workspace;
  const ITablePtr table = workspace.CreateTable(
      u"Parcels", {MakeOIDField(u"OBJECTID"), MakeField(u"Owner", qeltFieldTypeString)},
      kObjectClass);
  for (const char16_t* owner : {u"Ann", u"Bob"}) InsertRow(table, {{u"Owner", owner}});
  const auto edit = workspace.As<IWorkspaceEdit2>();
  ASSERT_OK(edit->StartEditing(VARIANT_TRUE));

  ASSERT_OK(edit->StartEditOperation());
  ASSERT_OK(table->UpdateSearchedRows(MakeQueryFilter(u"OBJECTID = 1", u"Owner"), [&] {
    IRowBufferPtr buffer;
    EXPECT_OK(table->CreateRowBuffer(&buffer));
    EXPECT_OK(PutValueNamed(buffer, u"Owner", Variant(u"Dee")));
    return buffer;
  }()));
  InsertRow(table, {{u"Owner", u"Eve"}});
  ASSERT_OK(edit->StopEditOperation());
  EXPECT_EQ(ReadRows(table, u"Owner"),
            (ValueRows{{Variant(u"Dee")}, {Variant(u"Bob")}, {Variant(u"Eve")}}));

  ASSERT_OK(edit->UndoEditOperation());
  EXPECT_EQ(ReadRows(table, u"Owner"), (ValueRows{{Variant(u"Ann")}, {Variant(u"Bob")}}));
  ASSERT_OK(edit->RedoEditOperation());
  ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(workspace.PlainSql("SELECT OBJECTID, Owner FROM Parcels ORDER BY OBJECTID"),
            "1|Dee\n2|Bob\n3|Eve");
}

}  // namespace
}  // namespace morvath
