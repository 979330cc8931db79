// What storage's cursors write into the editor-tracking fields of a class.

#include <gtest/gtest.h>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/rows/cursor.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// Writes one row through an insert cursor and then an update cursor, and reads the tracking
// columns back with SQL after each. The user name isn't known beforehand: it is taken from the
// insert's stamp, and the update is checked against it.
TEST(TrackedCursors, StampTheCreatorOnInsertAndTheEditorOnEachWrite) {
  TempWorkspace workspace(SchemaForm::kCatalog);
  ITablePtr table;
  ASSERT_OK(workspace.Features()->CreateTable(
      u"Parcels",
      MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString),
                  MakeField(u"Creator", qeltFieldTypeString, {.length = 255}),
                  MakeField(u"Editor", qeltFieldTypeString, {.length = 255})}),
      MakeUID(kObjectClass), nullptr, {}, &table));
  ASSERT_OK(IClassSchemaEdit4Ptr(table)->put_CreatorFieldName(u"Creator"));
  ASSERT_OK(IClassSchemaEdit4Ptr(table)->put_EditorFieldName(u"Editor"));

  ICursorPtr cursor;
  ASSERT_OK(table->Insert(VARIANT_FALSE, &cursor));
  IRowBufferPtr buffer;
  ASSERT_OK(table->CreateRowBuffer(&buffer));
  ASSERT_OK(PutValueNamed(buffer, u"Name", Variant(u"North")));
  Variant id;
  ASSERT_OK(cursor->InsertRow(buffer, &id));
  cursor = nullptr;
  const std::string stamped = workspace.PlainSql("SELECT Creator, Editor FROM Parcels");
  // Columns come back joined by a bar, so "ANN|ANN" yields "ANN".
  const std::string user = stamped.substr(0, stamped.find('|'));
  ASSERT_FALSE(user.empty());
  // A null column reads back as the text NULL, which the check for emptiness lets through.
  EXPECT_NE(user, "NULL");
  EXPECT_EQ(stamped, user + "|" + user);
  // Upper-casing leaves the name as it is, so the stamp holds no lower-case letters.
  EXPECT_EQ(ToUtf8(ToUpper(FromUtf8(user))), user);

  // An update stamps only the editor.
  workspace.PlainSql("UPDATE Parcels SET Creator = 'someone', Editor = 'someone'");
  // Both columns now hold 'someone'. Had Editor kept the insert's stamp, an update that stamped
  // nothing would look the same as one that did.
  ASSERT_OK(table->Update(nullptr, VARIANT_FALSE, &cursor));
  IRowPtr row;
  ASSERT_OK(cursor->NextRow(&row));
  ASSERT_OK(PutValueNamed(row, u"Name", Variant(u"South")));
  ASSERT_OK(cursor->UpdateRow(row));
  cursor = nullptr;
  EXPECT_EQ(workspace.PlainSql("SELECT Name, Creator, Editor FROM Parcels"),
            "South|someone|" + user);
}

}  // namespace
}  // namespace morvath
