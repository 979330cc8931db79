#include <gtest/gtest.h>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/schema_lock.h"
#include "morvath/platform/com/class_registry.h"
#include "support/child_process.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

class ObjectClass : public testing::TestWithParam<SchemaForm> {
 protected:
  ITablePtr CreateClass(TextView name) {
    ITablePtr table;
    EXPECT_OK(workspace_.Features()->CreateTable(
        name,
        MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString),
                    MakeField(u"Height", qeltFieldTypeDouble)}),
        MakeUID(kObjectClass), nullptr, {}, &table));
    return table;
  }

  /// What describes the class, and its rows, as a line.
  std::string Describe(TextView name) {
    const ITablePtr table = workspace_.OpenTable(name);
    const IObjectClassPtr objectClass(table);
    std::string text = ToUtf8(TextOf(objectClass, &IObjectClass::get_AliasName));
    text += objectClass && ValueOf(objectClass, &IObjectClass::get_ObjectClassID) > 0
                ? " registered"
                : " plain";
    const IIndexesPtr indexes = ObjectOf(table, &ITable::get_Indexes);
    for (int32_t i = 0; i < ValueOf(indexes, &IIndexes::get_IndexCount); ++i) {
      IIndexPtr index;
      indexes->get_Index(i, &index);
      text += " " + ToUtf8(NameOf(index));
    }
    for (const auto& row : ReadRows(table, u"Name")) text += " " + ToUtf8(TextOf(row[0]));
    return text;
  }

  static bool Fails(HRESULT result) { return FAILED(result); }

  TempWorkspace workspace_{GetParam()};
};

TEST_P(ObjectClass, KeepsItsAliasIndexesAndRowsThroughARenameAndInAnotherProcess) {
  const ITablePtr table = CreateClass(u"Parcels");
  ASSERT_TRUE(table);
  ASSERT_GT(ValueOf(IObjectClassPtr(table), &IObjectClass::get_ObjectClassID), 0);
  InsertRow(table, {{u"Name", u"North"}});
  ASSERT_OK(IClassSchemaEditPtr(table)->AlterAliasName(u"Land parcels"));
  ASSERT_OK(table->AddIndex(
      MakeIndex(u"ByName", {FieldNamed(ObjectOf(table, &ITable::get_Fields), u"Name")})));
  ASSERT_OK(IDatasetPtr(table)->Rename(u"Lots"));
  EXPECT_EQ(NameOf(IDatasetPtr(table)), u"Lots");

  const std::string expected = "Land parcels registered FDO_OBJECTID ByName North";
  EXPECT_EQ(Describe(u"Lots"), expected);
  ITablePtr gone;
  EXPECT_TRUE(Fails(workspace_.Features()->OpenTable(u"Parcels", &gone)));
  workspace_.Close();
  EXPECT_TRUE(RunInChildProcess([&] {
    workspace_.Reopen();
    EXPECT_EQ(Describe(u"Lots"), expected);
  }));
}

TEST_P(ObjectClass, DeletingItLeavesNoTableIndexOrRecord) {
  {
    const ITablePtr table = CreateClass(u"Parcels");
    ASSERT_OK(table->AddIndex(
        MakeIndex(u"ByName", {FieldNamed(ObjectOf(table, &ITable::get_Fields), u"Name")})));
    ASSERT_OK(IDatasetPtr(table)->Delete());
  }
  EXPECT_EQ(workspace_.PlainSql("SELECT name FROM sqlite_master WHERE name LIKE '%Parcels%'"), "");
  VARIANT_BOOL registered = VARIANT_TRUE;
  ASSERT_OK(IFeatureWorkspaceManagePtr(workspace_.Get())
                ->IsRegisteredAsObjectClass(u"Parcels", &registered));
  EXPECT_FALSE(registered);

  // The name is free for a new class.
  EXPECT_TRUE(CreateClass(u"Parcels"));
}

TEST_P(ObjectClass, HeldByOneConnectionCanNotBeLockedExclusivelyByAnother) {
  const ITablePtr table = CreateClass(u"Parcels");
  const IWorkspacePtr other = workspace_.OpenAnother(0);
  ITablePtr seen;
  ASSERT_OK(IFeatureWorkspacePtr(other)->OpenTable(u"Parcels", &seen));
  EXPECT_TRUE(Fails(ISchemaLockPtr(seen)->ChangeSchemaLock(qeltExclusiveSchemaLock)));
  EXPECT_TRUE(Fails(ISchemaLockPtr(table)->ChangeSchemaLock(qeltExclusiveSchemaLock)));
  seen = nullptr;
  EXPECT_OK(ISchemaLockPtr(table)->ChangeSchemaLock(qeltExclusiveSchemaLock));
  EXPECT_OK(ISchemaLockPtr(table)->ChangeSchemaLock(qeltSharedSchemaLock));
}

INSTANTIATE_TEST_SUITE_P(Forms, ObjectClass, testing::ValuesIn(kBothSchemaForms));

}  // namespace
}  // namespace morvath
