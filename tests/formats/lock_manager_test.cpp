/*
 * Lets several holders compete for locks in one temporary folder. Child processes take a lock and
 * pause, so a conflict comes from a real second process, and killing the child stands for a holder
 * that dies. The fixture's own manager covers the holds of this process, which are counted, waited
 * for, changed and transferred, while short-lived managers probe whether a lock would be granted.
 * The tests without the fixture cover the enumerator of lock reports and the list that hands
 * schema locks back.
 */
#include "morvath/formats/locks/lock_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "morvath/core/values/getters.h"
#include "morvath/formats/locks/auto_schema_locks.h"
#include "morvath/formats/locks/schema_lock_info.h"
#include "morvath/model/errors/locks.h"
#include "morvath/platform/com/implements.h"
#include "support/child_process.h"
#include "support/errors.h"
#include "support/temp_folder.h"

namespace morvath {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

constexpr auto kRead = qeltLockMgrRead;
constexpr auto kWrite = qeltLockMgrWrite;
constexpr auto kEdit = qeltLockMgrEdit;
constexpr auto kShared = qeltLockMgrSchemaShared;
constexpr auto kExclusive = qeltLockMgrSchemaExclusive;

class LockFiles : public testing::Test {
 protected:
  // The child pauses only once its lock is granted, with the manager still in scope, so the lock
  // stays held while the child is paused. Callers must keep the returned pointer for as long as
  // they need the conflict.
  std::unique_ptr<ChildProcess> HeldElsewhere(TextView name, qeltLockMgrType kind) {
    auto holder = std::make_unique<ChildProcess>([&](ChildProcess::Parent& parent) {
      LockMgr other(folder_.Path(), false);
      if (other.SetLock(name, kind) == S_OK) parent.Pause();
    });
    EXPECT_TRUE(holder->WaitUntilPaused());
    return holder;
  }

  // The manager ends with the call and gives up what it was granted, so one probe doesn't stand in
  // the way of the next.
  HRESULT Try(TextView name, qeltLockMgrType kind) {
    LockMgr locks(folder_.Path(), false);
    return locks.SetLock(name, kind);
  }

  TempFolder folder_;
  LockMgr locks_{folder_.Path(), false};
};

TEST_F(LockFiles, ConflictBetweenProcessesUntilTheHolderDies) {
  const qeltLockMgrType kinds[] = {kRead, kWrite, kEdit, kShared, kExclusive};
  // Rows and columns both follow the order of kinds. Row 1, "xxx..", says that a held write lock
  // refuses read, write and edit but leaves both schema kinds free, while a held exclusive schema
  // lock refuses all five.
  const std::string_view refused[] = {".x..x", "xxx..", ".xx..", "....x", "xxxxx"};  // by kind held

  for (int held = 0; held < 5; ++held) {
    const auto holder = HeldElsewhere(u"Roads", kinds[held]);
    for (int wanted = 0; wanted < 5; ++wanted) {
      // The error depends on the kind wanted, not on the kind held: the first three kinds report a
      // lock conflict, the two schema kinds a schema lock conflict.
      const HRESULT conflict = wanted < 3 ? kErrorLockConflict : kErrorSchemaLockConflict;
      EXPECT_EQ(Try(u"ROADS", kinds[wanted]), refused[held][wanted] == 'x' ? conflict : S_OK)
          << held << " held, " << wanted << " wanted";
      EXPECT_EQ(Try(u"Rivers", kinds[wanted]), S_OK);
    }
    // A killed holder runs no cleanup of its own, yet each kind must be granted afterwards and no
    // lock file may stay behind.
    holder->Kill();
    for (const auto kind : kinds) EXPECT_EQ(Try(u"Roads", kind), S_OK);
    EXPECT_THAT(folder_.Names(), ElementsAre());
  }
}

TEST_F(LockFiles, HoldsAreCountedAndNamesStayInTheFolder) {
  ASSERT_OK(locks_.SetLock(u"com1", kWrite));
  {
    // The second hold uses another spelling of the same table. When the AutoLock ends, it gives
    // back one hold of two, so the lock file must still be there.
    AutoLock again(&locks_, u"COM1", kWrite);
    ASSERT_OK(again.SetLock());
  }
  EXPECT_THAT(folder_.Names(), ElementsAre("$com1.wr.lock"));
  EXPECT_OK(locks_.FreeLock(u"com1", kWrite));
  // The count is already zero here. An extra release is an error, and the schema error code is
  // used even for a write lock.
  EXPECT_EQ(locks_.FreeLock(u"com1", kWrite), kErrorSchemaLockNotHeld);

  // Empty names, path separators and wildcards are refused before a file is made, as the empty
  // folder shows afterwards.
  for (const TextView name : {u"", u"../x", u"*", u"a?"}) EXPECT_EQ(Try(name, kRead), E_INVALIDARG);
  EXPECT_THAT(folder_.Names(), ElementsAre());
}

TEST_F(LockFiles, TheWorkspaceAndItsTablesExcludeEachOther) {
  // Nobody holds anything yet, so a write lock on this name is refused as such.
  EXPECT_EQ(Try(u"_kiv", kWrite), kErrorLockConflict);
  for (const auto kind : {kWrite, kExclusive}) {
    const auto writer = HeldElsewhere(u"Roads", kind);
    EXPECT_EQ(Try(u"_kiv", kRead), kErrorLockConflict);
  }

  const auto reader = HeldElsewhere(u"_kiv", kRead);
  PutFileBytes(folder_ / u"_kiv.0.1.rd.lock", "");  // stale, and found first
  // The search for holders has to go on past the stale file to the one whose process is alive.
  EXPECT_EQ(Try(u"Roads", kWrite), kErrorLockConflict);
  EXPECT_EQ(Try(u"Roads", kExclusive), kErrorSchemaLockConflict);
}

TEST_F(LockFiles, AWriterMayWaitOrBypassAnEditor) {
  const auto editor = HeldElsewhere(u"Roads", kEdit);
  locks_.EnableLockWaiting(2, 1, 1, 1);
  // The editor stays, so a limited wait ends in the same conflict. Only the bypass enabled next
  // lets the write lock pass over the edit lock.
  EXPECT_EQ(locks_.SetLock(u"Roads", kWrite), kErrorLockConflict);
  locks_.EnableEditLockBypass();
  EXPECT_OK(locks_.SetLock(u"Roads", kWrite));

  const auto reader = HeldElsewhere(u"Rivers", kRead);
  // Declared after reader, the thread is joined before reader is destroyed, so its Kill doesn't
  // reach a dead object.
  const std::jthread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    reader->Kill();
  });
  // With -1 as the first argument the wait must outlast the roughly 30 milliseconds until the
  // reader is killed.
  locks_.EnableLockWaiting(-1, 1, 2, 5);
  EXPECT_OK(locks_.SetLock(u"Rivers", kWrite));
}

TEST_F(LockFiles, SchemaLocksAreReportedAndFollowARename) {
  const auto other = HeldElsewhere(u"Roads", kShared);
  ASSERT_OK(locks_.SetLock(u"Roads", kShared));
  // The shared lock of the other process blocks the change, and the error text must name that
  // process by its id.
  EXPECT_EQ(locks_.ChangeLock(u"Roads", kExclusive), kErrorSchemaLockConflict);
  EXPECT_THAT(TakeErrorText(), HasSubstr("Process: " + std::to_string(other->Id()) + " (formats"));

  const auto reported = [&](TextView name) {
    std::vector<qeltSchemaLock> types;
    IEnumSchemaLockInfoPtr reports;
    EXPECT_OK(locks_.GetCurrentSchemaLocks(name, &reports));
    for (ISchemaLockInfoPtr report; reports->Next(&report) == S_OK;) {
      types.push_back(ValueOf(report, &ISchemaLockInfo::get_SchemaLockType));
    }
    return types;
  };
  // One entry is this process's own lock, the other that of the child.
  EXPECT_THAT(reported(u"Roads"), ElementsAre(qeltSharedSchemaLock, qeltSharedSchemaLock));

  other->Kill();
  ASSERT_OK(locks_.ChangeLock(u"Roads", kExclusive));
  const auto blocker = HeldElsewhere(u"Lanes", kShared);
  // The refused transfer must leave the exclusive lock on Roads, because the next transfer moves
  // it on to Streets.
  EXPECT_EQ(locks_.TransferSchemaLocks(u"Roads", u"Lanes"), kErrorLockConflict);
  ASSERT_OK(locks_.TransferSchemaLocks(u"Roads", u"Streets"));
  EXPECT_THAT(reported(u"Roads"), ElementsAre());
  EXPECT_THAT(reported(u"Streets"), ElementsAre(qeltExclusiveSchemaLock));
  // Freeing with the shared kind also ends the exclusive schema lock, since nothing is reported
  // for Streets afterwards.
  EXPECT_OK(locks_.FreeLock(u"Streets", kShared));
  EXPECT_THAT(reported(u"Streets"), ElementsAre());
}

TEST_F(LockFiles, WithoutAUsableFolderOnlyReadersGoOn) {
  LockMgr locks(folder_ / u"missing", false);
  // S_FALSE is still a success code, so a reader carries on, whereas an editor gets an error.
  EXPECT_EQ(locks.SetLock(u"Roads", kRead), S_FALSE);
  EXPECT_EQ(locks.SetLock(u"Rivers", kEdit), kErrorWorkspaceReadOnly);
}

TEST(SchemaLockReports, AreEnumeratedAndCopiedInOrder) {
  const auto reports = MakeObject<SchemaLockInfoEnum>();
  ISchemaLockInfoPtr report;
  EXPECT_EQ(reports->Next(&report), S_FALSE);
  EXPECT_FALSE(report);
  EXPECT_EQ(reports->Next(nullptr), E_POINTER);

  ASSERT_OK(reports->AddBasic(qeltSharedSchemaLock, u"pc.1.2", u"Roads"));
  ASSERT_OK(reports->AddBasic(qeltExclusiveSchemaLock, u"", u"Rivers"));
  // A null report is accepted but adds no entry: the copy below lists two tables for each pass
  // over the source.
  ASSERT_OK(reports->AddInfo(nullptr));
  const auto copy = MakeObject<SchemaLockInfoEnum>();
  ASSERT_OK(copy->AddEnum(reports));
  // Adding an enumerator to itself must end after the entries it had at the start, which doubles
  // two into four.
  ASSERT_OK(copy->AddEnum(copy));
  EXPECT_EQ(reports->Next(&report), S_FALSE) << "left at its end";

  const auto tables = [&] {
    std::vector<String> names;
    EXPECT_OK(copy->Reset());
    while (copy->Next(&report) == S_OK) {
      names.push_back(TextOf(report, &ISchemaLockInfo::get_TableName));
    }
    return names;
  };
  EXPECT_THAT(tables(), ElementsAre(u"Roads", u"Rivers", u"Roads", u"Rivers"));
  EXPECT_THAT(tables(), ElementsAre(u"Roads", u"Rivers", u"Roads", u"Rivers"));
  ASSERT_OK(copy->Reset());
  ASSERT_OK(copy->Next(&report));
  EXPECT_EQ(TextOf(report, &ISchemaLockInfo::get_UserName), u"pc.1.2");
  EXPECT_EQ(report->get_UserName(nullptr), E_POINTER);
}

class NotedLock final : public Implements<ISchemaLock> {
 public:
  NotedLock(char name, std::string& handedBack) : name_(name), handedBack_(handedBack) {}

  HRESULT ChangeSchemaLock(qeltSchemaLock lock) override {
    // Only a change back to shared is noted, so the string shows the order of handing back and
    // nothing of the Add calls.
    if (lock == qeltSharedSchemaLock) handedBack_ += name_;
    return name_ == 'X' ? kErrorSchemaLockConflict : S_OK;
  }
  HRESULT GetCurrentSchemaLocks(IEnumSchemaLockInfo**) override { return E_NOTIMPL; }

 private:
  char name_;
  std::string& handedBack_;
};

TEST(HeldSchemaLocks, AreHandedBackLastFirst) {
  std::string handedBack;
  {
    AutoSchemaLocks locks;
    for (const char name : std::string_view("ABXCD")) {
      EXPECT_EQ(FAILED(locks.Add(MakeObject<NotedLock>(name, handedBack))), name == 'X');
    }
    // Remove takes a count and a start, with -1 for the end. From A, B, C, D the first call hands
    // back B and the second D, and the destructor then returns C before A.
    locks.Remove(1, 1);
    locks.Remove(1, -1);
  }
  EXPECT_EQ(handedBack, "BDCA");
}

TEST(HeldSchemaLocks, NoneIsDroppedWithoutBeingHandedBack) {
  std::string handedBack;
  AutoSchemaLocks locks;
  for (const char name : std::string_view("ABC")) {
    ASSERT_OK(locks.Add(MakeObject<NotedLock>(name, handedBack)));
  }
  // Two from the end of A, B, C are handed back in reverse, as "CB".
  locks.Remove(2, -1);
  EXPECT_EQ(handedBack, "CB");
  locks.Remove(5, 0);  // more than are kept
  EXPECT_EQ(handedBack, "CBA");
  locks.Empty();
  EXPECT_EQ(handedBack, "CBA");
}

}  // namespace
}  // namespace morvath
