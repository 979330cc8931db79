// Choosing the fields and the time zone of a class's editor tracking, in the catalog form of the
// system tables, which keeps them in the class's definition.

#include <gtest/gtest.h>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/editing/editor_tracking.h"
#include "morvath/model/editing/table_write.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

class EditorTracking : public testing::Test {
 protected:
  EditorTracking() { Create(); }

  void Create() {
    ITablePtr table;
    ASSERT_OK(workspace_.Features()->CreateTable(
        u"Parcels",
        MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString),
                    MakeField(u"Creator", qeltFieldTypeString, {.length = 255}),
                    MakeField(u"Editor", qeltFieldTypeString, {.length = 255}),
                    MakeField(u"Edited", qeltFieldTypeDate)}),
        MakeUID(kObjectClass), nullptr, {}, &table));
  }

  ITablePtr Open() const { return workspace_.OpenTable(u"Parcels"); }
  static IClassSchemaEdit4Ptr Edit(ITable* table) { return IClassSchemaEdit4Ptr(table); }

  static IDEEditorTrackingPtr Stored(ITable* table) {
    return IDEEditorTrackingPtr(
        ObjectOf(IDatasetImplPtr(table), &IDatasetImpl::get_CatalogDefinition));
  }

  /// The field's editable flag in the class and in its stored definition, as "live/stored".
  static std::string Editable(ITable* table, TextView name) {
    const IFieldPtr live = FieldNamed(ObjectOf(table, &ITable::get_Fields), name);
    const IFieldPtr stored =
        FieldNamed(ObjectOf(IDETablePtr(Stored(table)), &IDETable::get_Fields), name);
    const auto flag = [](IField* field) {
      return FlagOf(field, &IField::get_Editable) ? std::string("yes") : std::string("no");
    };
    return flag(live) + "/" + flag(stored);
  }

  /// Makes every later store of a catalog item fail.
  void RefuseStores() const {
    workspace_.PlainSql(
        "CREATE TRIGGER refuse BEFORE UPDATE ON KIV_Items BEGIN SELECT RAISE(ABORT, 'no'); END");
  }

  TempWorkspace workspace_{SchemaForm::kCatalog};
};

TEST_F(EditorTracking, RefusesAFieldThatCanNotHoldItsValueAndChangesNothing) {
  const ITablePtr table = Open();
  ASSERT_OK(Edit(table)->put_CreatorFieldName(u"Creator"));

  const struct {
    HRESULT (IClassSchemaEdit4::*put)(TextView);
    const char16_t* name;
    HRESULT refusal;
  } cases[] = {
      {&IClassSchemaEdit4::put_EditorFieldName, u"Missing", kErrorFieldNotFound},
      {&IClassSchemaEdit4::put_EditorFieldName, u"Edited", kErrorFieldInvalidType},
      {&IClassSchemaEdit4::put_EditedAtFieldName, u"Editor", kErrorFieldInvalidType},
      {&IClassSchemaEdit4::put_EditorFieldName, u"CREATOR", kErrorFieldInvalid},
  };
  for (const auto& [put, name, refusal] : cases) {
    EXPECT_EQ((*Edit(table).*put)(name), refusal) << ToUtf8(name);
  }
  EXPECT_EQ(TextOf(Stored(table), &IDEEditorTracking::get_EditorFieldName), u"");
  EXPECT_EQ(TextOf(Stored(table), &IDEEditorTracking::get_EditedAtFieldName), u"");
  EXPECT_EQ(Editable(table, u"Editor"), "yes/yes");
  EXPECT_EQ(Editable(table, u"Edited"), "yes/yes");
}

TEST_F(EditorTracking, ClearingTheLastFieldTurnsItOffAndFreesTheField) {
  ITablePtr table = Open();
  ASSERT_OK(Edit(table)->put_EditorFieldName(u"Editor"));
  EXPECT_EQ(Editable(table, u"Editor"), "no/no");
  EXPECT_TRUE(
      FlagOf(IEditorTrackingImplPtr(table), &IEditorTrackingImpl::get_IsEditorTrackingEnabled));

  // Moved to another field, the first is freed and the second taken.
  ASSERT_OK(Edit(table)->put_EditorFieldName(u"Creator"));
  EXPECT_EQ(Editable(table, u"Editor"), "yes/yes");
  EXPECT_EQ(Editable(table, u"Creator"), "no/no");

  ASSERT_OK(Edit(table)->put_EditorFieldName(nullptr));
  table = nullptr;
  workspace_.Reopen();
  table = Open();
  EXPECT_EQ(Editable(table, u"Creator"), "yes/yes");
  EXPECT_FALSE(FlagOf(Stored(table), &IDEEditorTracking::get_EditorTrackingEnabled));
  EXPECT_FALSE(
      FlagOf(IEditorTrackingImplPtr(table), &IEditorTrackingImpl::get_IsEditorTrackingEnabled));
}

TEST_F(EditorTracking, ChoosingWhatIsChosenAlreadyStoresNothing) {
  const ITablePtr table = Open();
  ASSERT_OK(Edit(table)->put_EditorFieldName(u"Editor"));
  ASSERT_OK(Edit(table)->put_IsTimeInUTC(VARIANT_TRUE));
  RefuseStores();
  EXPECT_OK(Edit(table)->put_EditorFieldName(u"EDITOR"));
  EXPECT_OK(Edit(table)->put_IsTimeInUTC(VARIANT_TRUE));
  EXPECT_OK(Edit(table)->put_CreatorFieldName(u""));

  // A real change must be stored, and so fails here, leaving the class as it was.
  EXPECT_TRUE(FAILED(Edit(table)->put_CreatorFieldName(u"Creator")));
  EXPECT_EQ(TextOf(Stored(table), &IDEEditorTracking::get_CreatorFieldName), u"");
  EXPECT_EQ(Editable(table, u"Creator"), "yes/yes");
}

// With tracking off the class takes its times to be in UTC, whatever its definition says; a choice
// must still be stored where it differs from the definition.
TEST_F(EditorTracking, StoresTheTimeZoneWhileTrackingIsOff) {
  ITablePtr table = Open();
  ASSERT_OK(Edit(table)->put_IsTimeInUTC(VARIANT_FALSE));
  table = nullptr;
  workspace_.Reopen();
  table = Open();
  EXPECT_FALSE(FlagOf(Stored(table), &IDEEditorTracking::get_IsTimeInUTC));

  ASSERT_OK(Edit(table)->put_IsTimeInUTC(VARIANT_TRUE));
  table = nullptr;
  workspace_.Reopen();
  EXPECT_TRUE(FlagOf(Stored(Open()), &IDEEditorTracking::get_IsTimeInUTC));
}

}  // namespace
// Tracking chosen, or given up, between two edit sessions of one class object holds for each row
// that the next session writes, whichever fields the row was fetched with, and stamps no row
// written before.
TEST_F(EditorTracking, HoldsForEachRowOfTheSessionsAfterItIsChosen) {
  const ITablePtr table = Open();
  for (int i = 0; i < 4; ++i) {
    IRowPtr row;
    ASSERT_OK(table->CreateRow(&row));
    ASSERT_OK(row->Store());
  }
  const IWorkspaceEditPtr edit = workspace_.As<IWorkspaceEdit>();
  const auto session = [&](std::initializer_list<int64_t> whole, TextView some) {
    ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
    for (const int64_t oid : whole) {
      IRowPtr row;
      ASSERT_OK(table->GetRow(oid, &row));
      ASSERT_OK(PutValueNamed(row, u"Name", Variant(u"w")));
      ASSERT_OK(row->Store());
    }
    ICursorPtr cursor;
    ASSERT_OK(table->Search(MakeQueryFilter(some, u"OBJECTID, Name"), VARIANT_FALSE, &cursor));
    ASSERT_OK(ForEachRow(cursor, [&](IRow* row) {
      RETURN_IF_FAILED(PutValueNamed(row, u"Name", Variant(u"s")));
      return row->Store();
    }));
    ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
  };
  const auto stamped = [&] {
    return workspace_.PlainSql(
        "SELECT group_concat(OBJECTID || ':' || coalesce(Name, '') || ':' || (Editor IS NOT NULL) "
        "|| "
        "(Edited IS NOT NULL), ' ') FROM (SELECT * FROM Parcels ORDER BY OBJECTID)");
  };
  session({1}, u"OBJECTID = 2");
  EXPECT_EQ(stamped(), "1:w:00 2:s:00 3::00 4::00");
  ASSERT_OK(Edit(table)->put_EditorFieldName(u"Editor"));
  ASSERT_OK(Edit(table)->put_EditedAtFieldName(u"Edited"));
  session({3}, u"OBJECTID = 4");
  EXPECT_EQ(stamped(), "1:w:00 2:s:00 3:w:11 4:s:11");
  ASSERT_OK(Edit(table)->put_EditorFieldName(u""));
  ASSERT_OK(Edit(table)->put_EditedAtFieldName(u""));
  workspace_.PlainSql("UPDATE Parcels SET Editor = NULL, Edited = NULL");
  session({1, 3}, u"OBJECTID IN (2, 4)");
  EXPECT_EQ(stamped(), "1:w:00 2:s:00 3:w:00 4:s:00");
}

// A set written at once whose rows carry only some fields goes through the class's update cursor,
// whose rows carry the editor's: one row that storage no longer holds, whose write would be lost,
// has the whole set refused, the rows before it unwritten and unstamped.
TEST_F(EditorTracking, RefusesASetWrittenAtOnceWithARowThatStorageNoLongerHolds) {
  const ITablePtr table = Open();
  for (int i = 0; i < 3; ++i) {
    IRowPtr row;
    ASSERT_OK(table->CreateRow(&row));
    ASSERT_OK(row->Store());
  }
  ASSERT_OK(Edit(table)->put_EditorFieldName(u"Editor"));
  std::vector<IRowPtr> rows;
  ICursorPtr cursor;
  ASSERT_OK(table->Search(MakeQueryFilter(u"", u"OBJECTID, Name"), VARIANT_FALSE, &cursor));
  ASSERT_OK(ForEachRow(cursor, [&](IRow* row) {
    rows.emplace_back(row);
    return PutValueNamed(row, u"Name", Variant(u"w"));
  }));
  workspace_.PlainSql("DELETE FROM Parcels WHERE OBJECTID = 2");
  const auto stamped = [&] {
    return workspace_.PlainSql(
        "SELECT group_concat(OBJECTID || ':' || coalesce(Name, '') || ':' || (Editor IS NOT NULL), "
        "' ') FROM (SELECT * FROM Parcels ORDER BY OBJECTID)");
  };
  EXPECT_EQ(ITableWritePtr(table)->WriteRows(MakeSet(rows)), kErrorRowNotFound);
  TakeErrorText();
  EXPECT_EQ(stamped(), "1::0 3::0");
  ASSERT_OK(ITableWritePtr(table)->WriteRows(MakeSet(std::vector{rows[0], rows[2]})));
  EXPECT_EQ(stamped(), "1:w:1 3:w:1");
}

}  // namespace morvath
