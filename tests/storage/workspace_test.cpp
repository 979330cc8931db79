/*
 * Checks a workspace on an intact file: the ways to open it, what it says of itself, dates and
 * blobs that go through storage and back, how long it lives, and what it lists. Tests build a
 * temporary workspace, create tables through it and compare what its interfaces answer with what
 * was put in. The parameterized tests at the end run once for each form of the system tables,
 * because what is hidden from a listing depends on that form; the others use one fixed form.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "morvath/core/persistence/blobs.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/query_def.h"
#include "morvath/model/workspace/schema_lock.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/platform/com/stream.h"
#include "morvath/platform/com/weak_ptr.h"
#include "morvath/sql/dialect/date_literals.h"
#include "morvath/storage/sqlite/connection_properties.h"
#include "morvath/workspace/fdb_workspace.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

class Workspace : public testing::Test {
 protected:
  TempWorkspace workspace_{SchemaForm::kNone};
};

TEST_F(Workspace, OpensByPathPropertiesAndConnectionStringAllAtOnce) {
  workspace_.CreateTable(u"T", {MakeOIDField(u"ID")});
  const IWorkspaceFactoryPtr factory = SqliteFactory();
  IWorkspacePtr byPath, byProperties, byString;
  ASSERT_OK(factory->OpenFromFile(workspace_.Path(), &byPath));
  ASSERT_OK(factory->Open(MakePropertySet({{sqlite::kDatabaseProperty, workspace_.Path()}}),
                          &byProperties));
  ASSERT_OK(
      IWorkspaceFactory2Ptr(factory)->OpenFromString(u"DATABASE=" + workspace_.Path(), &byString));
  // Each way gives a workspace object other than the fixture's, which stays open meanwhile. One
  // insert through each of the three adds up to the count of 3 below.
  for (IWorkspace* opened : {byPath.Get(), byProperties.Get(), byString.Get()}) {
    EXPECT_NE(opened, workspace_.Get());
    ASSERT_OK(opened->ExecuteSQL(u"INSERT INTO T DEFAULT VALUES"));
  }
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM T"), "3");
}

TEST_F(Workspace, IsALocalDatabaseWithoutQualifiersWhoseUserIsItsAdministrator) {
  EXPECT_EQ(ValueOf(workspace_.Get(), &IWorkspace::get_Type), qeltLocalDatabaseWorkspace);
  EXPECT_FALSE(FlagOf(workspace_.Get(), &IWorkspace::IsDirectory));
  VARIANT_BOOL administrator = VARIANT_FALSE;
  ASSERT_OK(static_cast<FdbWorkspace&>(*workspace_.Get()).ConnectedAsDBA(&administrator));
  EXPECT_EQ(administrator, VARIANT_TRUE);
  const auto syntax = workspace_.As<ISQLSyntax>();
  BString name;
  // The database and owner given are dropped, and only the table's name is left.
  ASSERT_OK(syntax->QualifyTableName(u"db", u"owner", u"Roads", &name));
  EXPECT_EQ(String(name), u"Roads");
  int32_t id = 0;
  ASSERT_TRUE(WorkspaceDateFormatHelper::GetWYXDatabaseID(workspace_, id));
  EXPECT_EQ(id, 15);
}

TEST_F(Workspace, DateLiteralsOfTheHelperCompareWithStoredDates) {
  const IFieldEditPtr precise = MakeField(u"At", qeltFieldTypeDate);
  ASSERT_OK(precise->put_Precision(1));
  const ITablePtr table = workspace_.CreateTable(u"D", {MakeOIDField(u"ID"), precise});
  // A DATE counts days, so .25 is six in the morning, and 0.123 / 86400 adds 123 milliseconds. The
  // equality below holds only if the literal and the stored value agree on that fraction.
  const DATE at = 45000.25 + 0.123 / 86400;
  InsertRow(table, {{u"At", Variant::Date(at)}});
  const WorkspaceDateFormatHelper helper(workspace_.Get());
  String literal;
  ASSERT_TRUE(
      helper.FormatDatetime(Variant::Date(at), qeltSQLDatetimeTimestamp, true, false, literal));
  EXPECT_EQ(CountRows(table, u"At = " + literal), 1) << ToUtf8(literal);
  // Midnight of the same day, six hours before the stored time, so the row is later than the
  // literal.
  ASSERT_TRUE(helper.FormatDate(45000.0, literal));
  EXPECT_EQ(CountRows(table, u"At > " + literal), 1) << ToUtf8(literal);
}

TEST_F(Workspace, BlobsComeBackAtTheirStart) {
  constexpr uint8_t kBytes[] = {1, 2, 3};
  const ITablePtr table =
      workspace_.CreateTable(u"B", {MakeOIDField(u"ID"), MakeField(u"Data", qeltFieldTypeBlob)});
  InsertRow(table, {{u"Data", NewBlob(kBytes)}});
  const ValueRows rows = ReadRows(table, u"Data");
  const IStreamPtr stream(ObjectOf(rows.at(0).at(0)));
  ASSERT_TRUE(stream);
  // Starts at a value that is not expected, so that a Seek that leaves it unset fails the test.
  uint64_t position = 99;
  ASSERT_OK(stream->Seek(0, STREAM_SEEK_CUR, &position));
  EXPECT_EQ(position, 0);
  uint8_t read[4] = {};
  uint32_t count = 0;
  // Asks for four bytes of a blob of three: a count of 3 shows that reading began at the first
  // byte and stopped at the end.
  ASSERT_OK(stream->Read(read, sizeof read, &count));
  EXPECT_EQ(count, 3);
}

TEST(WorkspaceLifetime, EndsWithTheLastReferenceToAnythingInIt) {
  std::weak_ptr<void> alive;
  {
    TempWorkspace workspace(SchemaForm::kCatalog);
    // A weak hold on the token tells whether the workspace still lives without keeping it alive.
    alive = ComPtr<ILifetime>(workspace.Get())->LifetimeToken();
    const ITablePtr table =
        workspace.CreateTable(u"T", {MakeOIDField(u"ID"), MakeField(u"Data", qeltFieldTypeBlob)});
    InsertRow(table, {{u"Data", NewBlob()}});
    // From here on the test collects one object of each kind that a workspace hands out: row,
    // update cursor, query, joined cursor, name, and a lock on the table. They are released
    // together at the end of the scope, and any that kept the workspace in a cycle would leave the
    // token alive after it.
    IRowPtr row;
    ICursorPtr cursor;
    ASSERT_OK(table->GetRow(1, &row));
    ASSERT_OK(table->Update(nullptr, VARIANT_TRUE, &cursor));
    const IQueryDefPtr query(ObjectOf(workspace.Features(), &IFeatureWorkspace::CreateQueryDef));
    ASSERT_OK(query->put_Tables(u"T"));
    ICursorPtr joined;
    ASSERT_OK(query->Evaluate(&joined));
    const INamePtr name = ObjectOf(IDatasetPtr(table), &IDataset::get_FullName);
    ASSERT_OK(ISchemaLockPtr(table)->ChangeSchemaLock(qeltExclusiveSchemaLock));
    // Gives up the test's own hold, so that only the objects handed out keep the workspace.
    workspace.Close();
    EXPECT_FALSE(alive.expired()) << "what it handed out holds it";
  }
  EXPECT_TRUE(alive.expired());
}

class WorkspaceSchema : public testing::TestWithParam<SchemaForm> {};

TEST_P(WorkspaceSchema, KeepsItsSystemTablesToItself) {
  const TempWorkspace workspace(GetParam());
  workspace.CreateTable(u"Roads", {MakeOIDField(u"ID")});
  auto& base = static_cast<FdbWorkspace&>(*workspace.Get());
  NameSet kept;
  // Names that storage declares private are left out of the comparison. A system table that is
  // listed but not declared would appear beside Roads and fail the test.
  ASSERT_OK(base.AddStoragePrivateNames(kept));

  IEnumDatasetNamePtr names;
  ASSERT_OK(base.GetStorageTableNames(VARIANT_FALSE, &names));
  std::vector<String> shown;
  ASSERT_OK(ForEach(names, [&](IDatasetName* name) {
    if (!kept.contains(TextOf(name, &IDatasetName::get_Name))) {
      shown.push_back(TextOf(name, &IDatasetName::get_Name));
    }
  }));
  EXPECT_EQ(shown, std::vector<String>{u"Roads"});
}

TEST_P(WorkspaceSchema, ListsItsDatasetsAsTheObjectsThatItHasOpen) {
  const TempWorkspace workspace(GetParam());
  const ITablePtr poles = workspace.CreateTable(u"Poles", {MakeOIDField(u"ID")}, kObjectClass);
  workspace.CreateTable(u"Wells", {MakeOIDField(u"ID")}, kObjectClass);
  IEnumDatasetPtr datasets;
  ASSERT_OK(workspace->get_Datasets(qeltDTAny, &datasets));
  std::vector<String> names;
  ASSERT_OK(ForEach(datasets, [&](IDataset* dataset) {
    names.push_back(NameOf(dataset));
    // The datasets must belong to the very workspace that was asked, not to another object for the
    // same file.
    EXPECT_TRUE(IsSameObject(ObjectOf(dataset, &IDataset::get_Workspace), workspace.Get()));
    if (NameOf(dataset) == u"Poles") {
      // The test still holds Poles, so the listing has to hand out that object and not a second
      // one for the same table. Nothing holds Wells, so no identity is checked for it.
      EXPECT_TRUE(IsSameObject(dataset, poles));
    }
  }));
  // The test does not depend on the order of the listing.
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<String>{u"Poles", u"Wells"}));
}

INSTANTIATE_TEST_SUITE_P(Forms, WorkspaceSchema, testing::ValuesIn(kBothSchemaForms));

}  // namespace
}  // namespace morvath
