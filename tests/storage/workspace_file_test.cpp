/*
 * Checks what a SQLite workspace does when its file or its process is in trouble: missing,
 * foreign, damaged, read-only, locked, full, or cut off by a death midway. The fixture opens a
 * workspace with one stored row; a test then disturbs the file or starts another process, and
 * reads the outcome back as bytes, through the workspace, or through PlainSql beside the
 * workspace's own connection. Tests that use the workspace in a child process close it first and
 * reopen it in the child, since a SQLite connection must not be carried across a fork.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "morvath/core/values/getters.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/locks.h"
#include "morvath/model/errors/workspace.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/relationships/related_queries.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/schema_lock.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/platform/os/file_error.h"
#include "morvath/platform/os/file_system_util.h"
#include "morvath/storage/sqlite/connection_properties.h"
#include "support/child_process.h"
#include "support/errors.h"
#include "support/filling_disk.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using testing::HasSubstr;

// Every test starts from table T with the one row 'first', so the counts expected below include
// it.
class WorkspaceFile : public testing::Test {
 protected:
  void SetUp() override {
    InsertRow(workspace_.CreateTable(
                  u"T", {MakeOIDField(u"ID"), MakeField(u"Text", qeltFieldTypeString)}),
              {{u"Text", u"first"}});
  }

  // Sees committed rows only, as it does not read through the connection of workspace_.
  std::string Count() const { return workspace_.PlainSql("SELECT count(*) FROM T"); }

  TempWorkspace workspace_{SchemaForm::kNone};
};

/// So that file modes bind the superuser too.
bool GiveUpPrivileges() {
  // Process id 0 means the caller. Version 3 of the interface takes two data blocks of 32 bits
  // each, and leaving both zero drops every capability, including the one that overrides file
  // modes.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
  return ::syscall(SYS_capset, &header, none) == 0;
}

constexpr char16_t kInsert[] = u"INSERT INTO T (Text) VALUES ('more')";

TEST_F(WorkspaceFile, MissingIsReportedAndNotCreated) {
  const TempFolder folder;
  IWorkspacePtr opened;
  EXPECT_EQ(SqliteFactory()->OpenFromFile(folder / u"gone.sqlite", &opened),
            ToResult(kFileNotFound));
  EXPECT_THAT(TakeErrorText(), HasSubstr("gone.sqlite"));
  // SQLite creates a missing file by default when it opens one, so the empty folder is checked as
  // well as the error.
  EXPECT_TRUE(folder.Names().empty());
}

TEST_F(WorkspaceFile, OfAnotherKindIsLeftAsItWas) {
  workspace_.Close();
  // With a rollback journal no companion file holds part of the database, so the bytes of this one
  // file are all of it. The changed application id leaves a valid SQLite database that is not a
  // workspace.
  workspace_.PlainSql("PRAGMA journal_mode = DELETE; PRAGMA application_id = 7");
  // A database of another application, bytes that are no database, and an empty file, which SQLite
  // itself would accept as a new database.
  for (const std::string& bytes :
       {FileBytes(workspace_.Path()), std::string(4096, 'x'), std::string()}) {
    const TempFolder folder;
    PutFileBytes(folder / u"other", bytes);
    IWorkspacePtr opened;
    IWorkspaceNamePtr name;
    EXPECT_EQ(SqliteFactory()->OpenFromFile(folder / u"other", &opened),
              kErrorWorkspaceNotCompatible);
    EXPECT_THAT(TakeErrorText(), HasSubstr("other"));
    EXPECT_EQ(SqliteFactory()->Create(folder.Path(), u"other", nullptr, &name),
              kErrorNameAlreadyExists);
    EXPECT_EQ(FileBytes(folder / u"other"), bytes);
    EXPECT_THAT(folder.Names(), testing::ElementsAre("other"));
  }
}

TEST_F(WorkspaceFile, DamagedIsReportedAndLeftAsItWas) {
  workspace_.Close();
  std::string bytes = FileBytes(workspace_.Path());
  // At least three pages, so that there are pages to damage after the first, which stays whole.
  ASSERT_GE(bytes.size(), 3 * 4096);
  // Every page after the first, which says what the file is, is overwritten.
  std::fill(bytes.begin() + 4096, bytes.end(), '\x5A');
  const TempFolder folder;
  PutFileBytes(folder / u"damaged", bytes);
  IWorkspacePtr opened;
  HRESULT result = SqliteFactory()->OpenFromFile(folder / u"damaged", &opened);
  // The damage may show at opening, at opening the table or only at counting its rows; result
  // keeps the first failure, and any of the three will do.
  if (SUCCEEDED(result)) {
    ITablePtr table;
    result = IFeatureWorkspacePtr(opened)->OpenTable(u"T", &table);
    int64_t count = 0;
    if (SUCCEEDED(result)) result = table->RowCount(nullptr, &count);
  }
  EXPECT_TRUE(FAILED(result));
  EXPECT_THAT(TakeErrorText(), HasSubstr("damaged"));
  // Released before the comparison, so that whatever closing the connection writes or leaves
  // beside the file is caught too.
  opened = nullptr;
  EXPECT_EQ(FileBytes(folder / u"damaged"), bytes);
  EXPECT_THAT(folder.Names(), testing::ElementsAre("damaged"));
}

TEST_F(WorkspaceFile, ReadOnlyIsReadAndNotWritten) {
  workspace_.Close();
  const std::string before = FileBytes(workspace_.Path());
  const std::string folder = ToUtf8(workspace_.Folder().Path());
  ASSERT_EQ(::chmod(ToUtf8(workspace_.Path()).c_str(), 0444), 0);
  // In the first folder SQLite can make no journal or other file beside the database, in the
  // second it can. The writable mode comes last, so that the files can be deleted afterwards.
  for (const mode_t folderMode : {0555, 0777}) {
    ASSERT_EQ(::chmod(folder.c_str(), folderMode), 0);
    // Capabilities once given up can't be taken back, so this happens in a child and the test
    // process keeps its own.
    EXPECT_TRUE(RunInChildProcess([&] {
      // Must come before the reopening, because file modes are checked when a file is opened.
      ASSERT_TRUE(GiveUpPrivileges());
      workspace_.Reopen();
      const ITablePtr table = workspace_.OpenTable(u"T");
      EXPECT_EQ(ReadRows(table, u"Text"), (ValueRows{{u"first"}}));
      IRowPtr row;
      EXPECT_EQ(table->CreateRow(&row), kErrorWorkspaceReadOnly);
      EXPECT_THAT(TakeErrorText(), HasSubstr("test.sqlite"));
      // Keys to search by go to the connection's temporary storage.
      const auto keysets = workspace_.As<IKeysetProvider>();
      int32_t id = -1;
      ASSERT_OK(keysets->NewKeysetID(&id));
      ITablePtr keys;
      ASSERT_OK(keysets->get_KeysetTable(&keys));
      IRowBufferPtr buffer;
      ICursorPtr insert;
      ASSERT_OK(keys->CreateRowBuffer(&buffer));
      ASSERT_OK(keys->Insert(VARIANT_TRUE, &insert));
      ASSERT_OK(buffer->put_Value(0, Variant(id)));
      Variant rowId;
      ASSERT_OK(insert->InsertRow(buffer, &rowId));
      EXPECT_OK(insert->Flush());
      int64_t count = 0;
      ASSERT_OK(keys->RowCount(nullptr, &count));
      EXPECT_EQ(count, 1);
    })) << std::oct
        << folderMode;
  }
  EXPECT_EQ(FileBytes(workspace_.Path()), before);
}

TEST_F(WorkspaceFile, LockedByAWriterIsReadAndNotWritten) {
  ASSERT_OK(workspace_.As<ITransactions>()->StartTransaction());
  ASSERT_OK(workspace_->ExecuteSQL(kInsert));
  const IWorkspacePtr other = workspace_.OpenAnother(10);
  EXPECT_EQ(other->ExecuteSQL(kInsert), kErrorLockConflict);
  EXPECT_THAT(TakeErrorText(), HasSubstr("locked"));
  // The writer's second row is not committed and the other connection's insert was refused. After
  // the commit there are two rows, and the repeated insert makes three.
  EXPECT_EQ(Count(), "1");
  ASSERT_OK(workspace_.As<ITransactions>()->CommitTransaction());
  EXPECT_OK(other->ExecuteSQL(kInsert));
  EXPECT_EQ(Count(), "3");
}

TEST_F(WorkspaceFile, FullNeverLosesRowsInSilence) {
  // The limit belongs to the connection that sets it, so it goes through the workspace and not
  // through PlainSql. Even with SQLite's largest pages, 65,536 bytes, 20 pages are 1,310,720
  // bytes, less than the 2,000,000 characters that the loop below would insert, so the file fills
  // before the loop runs out.
  ASSERT_OK(workspace_->ExecuteSQL(u"PRAGMA max_page_count = 20"));
  const ITablePtr table = workspace_.OpenTable(u"T");
  IRowBufferPtr buffer;
  ICursorPtr cursor;
  ASSERT_OK(table->CreateRowBuffer(&buffer));
  ASSERT_OK(PutValueNamed(buffer, u"Text", String(200, u'x')));
  ASSERT_OK(table->Insert(VARIANT_TRUE, &cursor));
  int64_t accepted = 0;
  HRESULT result = S_OK;
  // The assignment in the condition keeps the code of the insert that ended the loop, and only
  // inserts that succeeded are counted.
  for (Variant id; accepted < 10'000 && SUCCEEDED(result = cursor->InsertRow(buffer, &id));)
    ++accepted;
  EXPECT_EQ(result, STG_E_MEDIUMFULL);
  EXPECT_THAT(TakeErrorText(), HasSubstr("full"));
  const bool kept = SUCCEEDED(cursor->Flush());
  // Rows accepted into the buffer may still be unwritten. Either the flush succeeds and all of
  // them are stored beside the first row, or it fails and says so, and only the first row remains.
  EXPECT_EQ(CountRows(table), kept ? accepted + 1 : 1);
  EXPECT_EQ(workspace_.PlainSql("PRAGMA integrity_check"), "ok");
}

TEST_F(WorkspaceFile, TransactionsDoNotNestAndCoverTables) {
  const auto transactions = workspace_.As<ITransactions>();
  ASSERT_EQ(transactions->StartTransaction(), S_OK);
  // The second start succeeds without opening a level of its own, so the single abort below ends
  // the transaction.
  EXPECT_EQ(transactions->StartTransaction(), S_FALSE);
  InsertRow(workspace_.OpenTable(u"T"), {});
  workspace_.CreateTable(u"U", {MakeOIDField(u"ID")});
  EXPECT_TRUE(FlagOf(transactions, &ITransactions::get_InTransaction));
  ASSERT_OK(transactions->AbortTransaction());
  EXPECT_FALSE(FlagOf(transactions, &ITransactions::get_InTransaction));
  EXPECT_EQ(Count(), "1");
  // Creating U again works only if the abort took the first U away. The other field name and the
  // deletion show that the new table is the one in use.
  EXPECT_OK(workspace_.CreateTable(u"U", {MakeOIDField(u"Other")})->DeleteSearchedRows(nullptr));
}

TEST_F(WorkspaceFile, ACrashKeepsWhatWasCommittedAndNothingElse) {
  workspace_.Close();
  ChildProcess writer([&](ChildProcess::Parent& parent) {
    workspace_.Reopen();
    // Commits by itself, while the insert after StartTransaction is still open when the process is
    // killed: 'first' and this row make the two expected.
    ASSERT_OK(workspace_->ExecuteSQL(kInsert));
    ASSERT_OK(workspace_.As<ITransactions>()->StartTransaction());
    ASSERT_OK(workspace_->ExecuteSQL(kInsert));
    parent.Pause();
  });
  ASSERT_TRUE(writer.WaitUntilPaused());
  writer.Kill();
  workspace_.Reopen();
  EXPECT_EQ(CountRows(workspace_.OpenTable(u"T")), 2);
}

TEST_F(WorkspaceFile, SchemaLocksHoldBetweenProcessesAndDieWithThem) {
  workspace_.Close();
  ChildProcess holder([&](ChildProcess::Parent& parent) {
    workspace_.Reopen();
    // Opened in lower case, so that the lock has to cover the table whatever the case of its name.
    // At the first pause the holder merely has the table open, and that alone refuses an exclusive
    // lock and a deletion elsewhere.
    const ITablePtr table = workspace_.OpenTable(u"t");
    parent.Pause();
    ASSERT_OK(ISchemaLockPtr(table)->ChangeSchemaLock(qeltExclusiveSchemaLock));
    parent.Pause();
  });
  ASSERT_TRUE(holder.WaitUntilPaused());
  workspace_.Reopen();
  ITablePtr table = workspace_.OpenTable(u"T");
  EXPECT_EQ(ISchemaLockPtr(table)->ChangeSchemaLock(qeltExclusiveSchemaLock),
            kErrorSchemaLockConflict);
  EXPECT_EQ(IDatasetPtr(table)->Delete(), kErrorSchemaLockConflict);
  // This process must let go of the table first, or its own hold would refuse the holder's
  // exclusive lock.
  table = nullptr;

  holder.Resume();
  ASSERT_TRUE(holder.WaitUntilPaused());
  EXPECT_EQ(workspace_.Features()->OpenTable(u"T", &table), kErrorSchemaLockConflict);
  holder.Kill();
  // Nothing released the lock in an orderly way; the end of the process alone has to free it.
  EXPECT_OK(IDatasetPtr(workspace_.OpenTable(u"T"))->Delete());
}

TEST_F(WorkspaceFile, NamesAndCopiesOpenAgain) {
  const INamePtr tableName =
      ObjectOf(IDatasetPtr(workspace_.OpenTable(u"T")), &IDataset::get_FullName);
  IUnknownPtr opened;
  ASSERT_OK(tableName->Open(&opened));
  EXPECT_EQ(CountRows(ITablePtr(opened)), 1);

  const TempFolder folder;
  const IWorkspaceNamePtr name(ObjectOf(workspace_.As<IDataset>(), &IDataset::get_FullName));
  IWorkspaceNamePtr copy;
  VARIANT_BOOL done = VARIANT_FALSE;
  ASSERT_OK(SqliteFactory()->Copy(name, folder.Path(), &copy, &done));
  ASSERT_OK(INamePtr(copy)->Open(&opened));
  // Deleting in the copy shows that it is a file of its own: the original still has its row.
  ASSERT_OK(IWorkspacePtr(opened)->ExecuteSQL(u"DELETE FROM T"));
  EXPECT_EQ(Count(), "1");
  // The fixture still has the workspace open, so its file may not be moved away.
  EXPECT_EQ(SqliteFactory()->Move(name, folder.Path(), &done), kErrorObjectInUse);
}

TEST_F(WorkspaceFile, ADeathWhileCopyingLeavesTheWholeCopyOrNone) {
  const IWorkspaceNamePtr name(ObjectOf(workspace_.As<IDataset>(), &IDataset::get_FullName));
  workspace_.Close();
  auto folder = std::make_unique<TempFolder>();
  // The first function runs again for each death, and the second inspects what that run left. When
  // diedAt is 0 the copy must be there; after a death it may be missing, but a file under the
  // final name must open and hold its row.
  const int deaths = DieAtEachWrite(
      [&] {
        IWorkspaceNamePtr copy;
        VARIANT_BOOL done = VARIANT_FALSE;
        ASSERT_OK(SqliteFactory()->Copy(name, folder->Path(), &copy, &done));
      },
      [&](int diedAt) {
        const String path = *folder / u"test.sqlite";
        if (FileSystemUtil::FileExists(path)) {
          IWorkspacePtr opened;
          ASSERT_OK(SqliteFactory()->OpenFromFile(path, &opened)) << "died at write " << diedAt;
          ITablePtr table;
          ASSERT_OK(IFeatureWorkspacePtr(opened)->OpenTable(u"T", &table));
          EXPECT_EQ(CountRows(table), 1) << "died at write " << diedAt;
        } else {
          EXPECT_NE(diedAt, 0);
        }
        // Each run gets an empty folder, so that it does not meet what the run before it left.
        folder = std::make_unique<TempFolder>();
      });
  // Guards against a test that passes because hardly any write was interrupted.
  EXPECT_GT(deaths, 3);
}

/// The rows of the item catalog of the workspace in the file; -1 when it can't be opened or listed.
int64_t CatalogRows(TextView path) {
  IWorkspacePtr opened;
  IEnumDatasetPtr datasets;
  // The datasets are listed only to prove that listing works; a catalog that is half written may
  // fail there although the file opens.
  if (FAILED(SqliteFactory()->OpenFromFile(path, &opened)) ||
      FAILED(opened->get_Datasets(qeltDTAny, &datasets))) {
    return -1;
  }
  ITablePtr items;
  if (FAILED(IFeatureWorkspacePtr(opened)->OpenTable(u"KIV_Items", &items))) return -1;
  return CountRows(items);
}

TEST(WorkspaceCreation, ADeathMidwayLeavesTheWholeWorkspaceOrNone) {
  const IPropertySetPtr catalogForm =
      MakePropertySet({{sqlite::kSchemaProperty, sqlite::kCatalogSchema}});
  const TempFolder reference;
  IWorkspaceNamePtr name;
  ASSERT_OK(SqliteFactory()->Create(reference.Path(), u"w.sqlite", catalogForm, &name));
  // An undisturbed creation gives the count that every interrupted one is measured against.
  const int64_t wholeCatalog = CatalogRows(reference / u"w.sqlite");
  ASSERT_GT(wholeCatalog, 0);

  auto folder = std::make_unique<TempFolder>();
  const int deaths = DieAtEachWrite(
      [&] {
        IWorkspaceNamePtr made;
        ASSERT_OK(SqliteFactory()->Create(folder->Path(), u"w.sqlite", catalogForm, &made));
      },
      [&](int diedAt) {
        const String path = *folder / u"w.sqlite";
        if (FileSystemUtil::FileExists(path)) {
          EXPECT_EQ(CatalogRows(path), wholeCatalog) << "died at write " << diedAt;
        } else {
          EXPECT_NE(diedAt, 0);
          // What a death leaves in the folder must not stop the same name from being created there
          // again.
          EXPECT_OK(SqliteFactory()->Create(folder->Path(), u"w.sqlite", catalogForm, &name))
              << "died at write " << diedAt;
        }
        folder = std::make_unique<TempFolder>();
      });
  EXPECT_GT(deaths, 10);
}

TEST(PerKindSchema, StartsWithItsTablesAndRelease) {
  const TempWorkspace workspace(SchemaForm::kPerKind);
  // PlainSql separates the columns of a row with bars.
  EXPECT_EQ(workspace.PlainSql("SELECT Major, Minor, Bugfix FROM KIV_Release"), "2|3|0");
  EXPECT_EQ(CountRows(workspace.OpenTable(u"KIV_ObjectClasses")), 0);
}

}  // namespace
}  // namespace morvath
