/*
 * Tests the guards that start something on a workspace and undo it when they go out of scope:
 * transactions, edit sessions, schema locks, application locks, schema caches and edit tracking.
 * Most tests give a guard a double that writes each call into a Journal, make a chosen call fail,
 * and compare the journal with the expected sequence of calls. The guard has to be destroyed
 * before the journal is taken if its clean-up is to show, so guards live in inner blocks or as
 * temporaries. The first test runs against a real database instead.
 */
#include <ios>
#include <map>
#include <string>

#include "morvath/core/guards/auto_edit_session.h"
#include "morvath/core/guards/logged_guards.h"
#include "morvath/core/guards/schema_locks.h"
#include "morvath/core/guards/transactions.h"
#include "morvath/core/workspaces/editor_tracking.h"
#include "morvath/model/errors/editing.h"
#include "morvath/model/errors/sources.h"
#include "morvath/model/errors/versioning.h"
#include "morvath/model/replicas/replica_definitions.h"
#include "morvath/model/server/messages.h"
#include "morvath/model/workspace/storage_kinds.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/time/clock.h"
#include "support/errors.h"
#include "support/fake_server.h"
#include "support/stub_class.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using namespace KivCoreUtil;

/// Writes down the calls of a double, and answers them as the test wants.
class Journal {
 public:
  HRESULT Note(const std::string& call) {
    calls_ += (calls_.empty() ? "" : " ") + call;
    // Looking up a call that has no answer yet inserts a zero HRESULT, which is S_OK. Calls
    // therefore succeed unless a test has set a failure under exactly the text that is noted.
    return answers[call];
  }
  // Taking the journal also empties it, so a later Take shows only what came after.
  std::string Take() { return std::exchange(calls_, {}); }

  std::map<std::string, HRESULT> answers;

 private:
  std::string calls_;
};

// A workspace that can be edited and can run transactions. The calls that change something are
// noted, the questions are answered from the public flags without a trace, and the rest answer
// E_NOTIMPL. The flags don't follow the calls: StartEditing leaves `editing` as the test set it.
class Edited : public Implements<StubWorkspace, IWorkspaceEdit2, ITransactions, IEditDeltaTracking,
                                 IStorageWorkspaceImpl>,
               public Journal {
 public:
  HRESULT StartEditing(VARIANT_BOOL) override { return Note("start"); }
  // Both ways of stopping are noted under different words, so a journal shows whether the edits
  // were kept.
  HRESULT StopEditing(VARIANT_BOOL save) override { return Note(save ? "save" : "discard"); }
  HRESULT IsBeingEdited(VARIANT_BOOL* answer) override { return Answer(answer, editing); }
  HRESULT get_IsInEditOperation(VARIANT_BOOL* answer) override {
    return Answer(answer, inOperation);
  }
  HRESULT StartEditOperation() override { return Note("open"); }
  HRESULT StopEditOperation() override { return Note("close"); }
  HRESULT StartTransaction() override { return Note("begin"); }
  HRESULT CommitTransaction() override { return Note("commit"); }
  HRESULT AbortTransaction() override { return Note("abort"); }
  HRESULT StartEditDeltaTracking() override { return Note("track"); }
  HRESULT FinishEditDeltaTracking() override {
    // A failure set for "finish" comes out as a C++ exception and not as an HRESULT, which lets a
    // test check that a guard's destructor copes with one.
    if (FAILED(Note("finish"))) throw std::ios_base::failure("disk gone");
    return S_OK;
  }
  // The id itself is the noted text, so a test makes tracking fail by setting an answer under the
  // id as it arrives here.
  HRESULT StartReplicaTracking(TextView id) override { return Note(ToUtf8(id)); }

  HRESULT AbortEditOperation() override { return E_NOTIMPL; }
  HRESULT HasUndos(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT UndoEditOperation() override { return E_NOTIMPL; }
  HRESULT HasRedos(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT RedoEditOperation() override { return E_NOTIMPL; }
  HRESULT EnableUndoRedo() override { return E_NOTIMPL; }
  HRESULT DisableUndoRedo() override { return E_NOTIMPL; }
  HRESULT HasEdits(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_RunsStatisticsAsQueryDefinitions(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_InTransaction(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_IsTracking(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT GetParentDatasetName(TextView, qeltDatasetType, BSTR*) override { return E_NOTIMPL; }
  HRESULT get_IsOfflineMobile(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_DatabaseTime(VARIANT*) override { return E_NOTIMPL; }
  HRESULT get_IsSqlServer(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_IsHostedSqlServer(VARIANT_BOOL*) override { return E_NOTIMPL; }

  IWorkspaceEdit2* Edit() { return this; }

  bool editing = false, inOperation = false;
};

// Adds multiuser editing to the workspace. A session started through it is noted as "mode0" or
// "mode1", where the plain interface would note "start", so the journal tells which way was taken.
class Multiuser : public Implements<Edited, IWorkspaceMultiuserEdit> {
 public:
  HRESULT get_MultiuserEditSessionMode(qeltMultiuserEditSessionMode* answer) override {
    // A failing modeResult is returned without touching the answer, as a workspace does that can't
    // tell its mode.
    return FAILED(modeResult) ? modeResult : Answer(answer, mode);
  }
  HRESULT StartMultiuserEditing(qeltMultiuserEditSessionMode mode) override {
    return Note("mode" + std::to_string(mode));
  }

  qeltMultiuserEditSessionMode mode = qeltMESMVersioned;
  HRESULT modeResult = S_OK;
};

// Differs from Multiuser only in offering one more interface, whose single method answers
// E_NOTIMPL. Any difference in how a session treats the two thus comes from the presence of that
// interface, not from a value it returns.
class Mobile : public Implements<Multiuser, IWorkspaceStorageKind> {
 public:
  HRESULT get_StorageKind(int32_t*) override { return E_NOTIMPL; }
};

// Plays the workspace with its lock session, the dataset with its schema lock, and the branch with
// its application locks. Because one object takes all three parts, their calls fall into one
// journal and their order can be compared.
class Locks : public Implements<IWorkspaceSchemaLockImpl, ISchemaLock, IBranchImpl>,
              public Journal {
 public:
  HRESULT AcquireSchemaLock(TextView name, qeltSchemaLock) override { return Note(ToUtf8(name)); }
  HRESULT OpenSchemaLockSession() override { return Note("open"); }
  HRESULT CloseSchemaLockSession() override { return Note("close"); }
  // The answer comes from the flag alone and doesn't change with "open" or "close". It stands for
  // a lock session that was there before the guard came.
  HRESULT IsInSchemaLockSession(VARIANT_BOOL* answer) override { return Answer(answer, inSession); }
  HRESULT ChangeSchemaLock(qeltSchemaLock lock) override {
    return Note(lock == qeltSharedSchemaLock ? "shared" : "exclusive");
  }
  HRESULT LockSession() override { return Note("+session"); }
  HRESULT UnlockSession() override { return Note("-session"); }
  HRESULT LockTransaction() override { return Note("+transaction"); }
  HRESULT UnlockTransaction() override { return Note("-transaction"); }

  HRESULT RenameSchemaLock(TextView, TextView) override { return E_NOTIMPL; }
  HRESULT ForgetSchemaLocks(TextView) override { return E_NOTIMPL; }
  HRESULT FreeSchemaLock(TextView) override { return E_NOTIMPL; }
  HRESULT AcquireSchemaLockFor(TextView, qeltSchemaLock, const void*) override { return E_NOTIMPL; }
  HRESULT FreeSchemaLockOf(TextView, const void*) override { return E_NOTIMPL; }
  HRESULT ChangeSchemaLockOf(TextView, qeltSchemaLock, const void*) override { return E_NOTIMPL; }
  HRESULT GetCurrentSchemaLocks(TextView, IEnumSchemaLockInfo**) override { return E_NOTIMPL; }
  HRESULT GetCurrentSchemaLocks(IEnumSchemaLockInfo**) override { return E_NOTIMPL; }
  HRESULT get_IsProtected(VARIANT_BOOL*) override { return E_NOTIMPL; }

  bool inSession = false;
};

// Notes only the switching on and off of all caches together. A guard that used the calls for
// single caches would get E_NOTIMPL.
class Caches : public Implements<IWorkspaceSchemaCacheImpl>, public Journal {
 public:
  HRESULT ActivateAllSchemaCaches() override { return Note("on"); }
  HRESULT DeactivateAllSchemaCaches() override { return Note("off"); }

  using Table = qeltVornastSystemTable;
  HRESULT get_SchemaCache(Table, ISchemaCacheImpl**) override { return E_NOTIMPL; }
  HRESULT ActivateSchemaCache(Table) override { return E_NOTIMPL; }
  HRESULT DeactivateSchemaCache(Table) override { return E_NOTIMPL; }
  HRESULT IsSchemaCacheStale(Table, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT IsAnyActiveSchemaCacheStale(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT RefreshSchemaCache(Table) override { return E_NOTIMPL; }
  HRESULT RefreshAllSchemaCaches() override { return E_NOTIMPL; }
  HRESULT GetKivObjectName(TextView, TextView, BSTR*) override { return E_NOTIMPL; }
  HRESULT GetKivObjectNameFromID(TextView, int32_t, BSTR*) override { return E_NOTIMPL; }
  HRESULT get_LastModified(Table, int32_t*) override { return E_NOTIMPL; }
  HRESULT CheckTimestamps(IArray*, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT RefreshTimestamps(IArray*) override { return E_NOTIMPL; }
  HRESULT ActivateAllInactiveSchemaCaches(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT DisableSchemaCaching() override { return E_NOTIMPL; }
};

// Offers just what replica tracking asks for: a fixed id without braces, and whether the replica
// tracks changes at all.
class Replica : public Implements<IGPSyncReplica> {
 public:
  HRESULT get_ReplicaGuid(BSTR* guid) override { return Answer(guid, u"AB-12"); }
  HRESULT get_TracksChanges(VARIANT_BOOL* answer) override { return Answer(answer, tracks); }
  HRESULT put_TracksChanges(VARIANT_BOOL) override { return E_NOTIMPL; }

  HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Name(TextView) override { return E_NOTIMPL; }
  HRESULT get_ID(int32_t*) override { return E_NOTIMPL; }
  HRESULT put_ID(int32_t) override { return E_NOTIMPL; }
  HRESULT put_ReplicaGuid(TextView) override { return E_NOTIMPL; }
  HRESULT get_Role(qeltReplicaRole*) override { return E_NOTIMPL; }
  HRESULT put_Role(qeltReplicaRole) override { return E_NOTIMPL; }
  HRESULT get_SyncModel(qeltSyncModel*) override { return E_NOTIMPL; }
  HRESULT put_SyncModel(qeltSyncModel) override { return E_NOTIMPL; }
  HRESULT get_SyncDatasets(IGPSyncDatasets**) override { return E_NOTIMPL; }
  HRESULT putref_SyncDatasets(IGPSyncDatasets*) override { return E_NOTIMPL; }
  HRESULT get_ItemInfo(BSTR*, BSTR*) override { return E_NOTIMPL; }
  HRESULT put_ItemInfo(TextView, TextView) override { return E_NOTIMPL; }
  HRESULT get_TargetType(qeltReplicaTargetType*) override { return E_NOTIMPL; }
  HRESULT put_TargetType(qeltReplicaTargetType) override { return E_NOTIMPL; }
  HRESULT get_ServerGen(int64_t*) override { return E_NOTIMPL; }
  HRESULT put_ServerGen(int64_t) override { return E_NOTIMPL; }
  HRESULT get_ServerSiblingGen(int64_t*) override { return E_NOTIMPL; }
  HRESULT put_ServerSiblingGen(int64_t) override { return E_NOTIMPL; }

  bool tracks = true;
};

// Is both the message manager and the message list, so one object can be passed for the two
// arguments. Only the id of a message is noted, which keeps the tests free of its wording.
class Messages : public Implements<IGPMessageManager, IGPMessages>, public Journal {
 public:
  HRESULT AddMessage(qeltGPMessageType, int32_t id, TextView, IGPMessages*) override {
    return Note(std::to_string(id));
  }
  HRESULT Add(IGPMessage*) override { return E_NOTIMPL; }
};

TEST(AutoTransaction, KeepsOnlyWhatItCommittedAndLeavesAnOuterTransactionAlone) {
  TempWorkspace workspace(SchemaForm::kNone);
  ASSERT_OK(workspace->ExecuteSQL(u"CREATE TABLE t (n)"));
  // The guard ends with the lambda, so a row that wasn't committed is rolled back before the next
  // insert. The second Start answers S_FALSE because the guard already holds its transaction.
  const auto insert = [&](int n, bool commit) {
    AutoTransaction transaction{workspace.As<ITransactions>()};
    ASSERT_OK(transaction.Start());
    EXPECT_EQ(transaction.Start(), S_FALSE);
    ASSERT_OK(workspace->ExecuteSQL(FromUtf8("INSERT INTO t VALUES (" + std::to_string(n) + ")")));
    if (commit) {
      ASSERT_OK(transaction.Commit());
    }
  };

  // With no outer transaction the guard decides: row 1 stays and row 2 goes.
  insert(1, true);
  insert(2, false);
  bool started = false;
  // Inside an outer transaction the outer end decides. Row 3 is committed by the guard but lost
  // with the outer abort, and row 4 is not committed by the guard but kept by the outer commit.
  ASSERT_OK(StartTransaction(workspace, started));
  insert(3, true);
  ASSERT_OK(AbortTransaction(workspace.Get(), started));
  ASSERT_OK(StartTransaction(workspace, started));
  insert(4, false);
  ASSERT_OK(CommitTransaction(workspace, started));

  // Rows 1 and 4 are left, so the sum is 5 and the count 2. The expected side is computed by the
  // database too, so both sides have the same text form.
  EXPECT_EQ(workspace.PlainSql("SELECT sum(n), count(*) FROM t"),
            workspace.PlainSql("SELECT 1 + 4, 2"));
}

TEST(AutoTransaction, AbortsAfterAFailedCommit) {
  const auto workspace = MakeObject<Edited>();
  workspace->answers["commit"] = E_FAIL;
  {
    AutoTransaction transaction(workspace);
    ASSERT_OK(transaction.Start());
    EXPECT_EQ(transaction.Commit(), E_FAIL);
  }
  // A failed commit leaves the transaction open, so the guard still counts it as its own and
  // aborts it when the block ends.
  EXPECT_EQ(workspace->Take(), "begin commit abort");
}

TEST(AsOneStep, IsATransactionOfItsOwnInAWorkspaceThatTakesNoSteps) {
  const struct {
    HRESULT work;
    const char* calls;
  } cases[] = {{S_OK, "begin commit"}, {E_FAIL, "begin abort"}};
  for (const auto& [work, calls] : cases) {
    const auto workspace = MakeObject<Edited>();
    // The result of the work decides between commit and abort, and is passed on unchanged.
    EXPECT_EQ(AsOneStep(workspace->Edit(), [&] { return work; }), work);
    EXPECT_EQ(workspace->Take(), calls);
  }
}

TEST(AutoEditSession, EndsExactlyWhatItStarted) {
  const struct {
    // Names the one call that answers E_FAIL. A session that was already being edited is refused
    // without a single call. A failed "start" leaves nothing to undo, while a failed "open" ends
    // the new session by discarding it, even where saving on destruction was asked for.
    const char* failing;
    bool editedAlready, saveOnDestroy;
    HRESULT result;
    const char* calls;
  } cases[] = {
      {"", false, true, S_OK, "start open save"},
      {"", false, false, S_OK, "start open discard"},
      {"", true, true, kErrorEditSessionInProgress, ""},
      {"start", false, true, E_FAIL, "start"},
      {"open", false, true, E_FAIL, "start open discard"},
  };
  for (const auto& c : cases) {
    const auto workspace = MakeObject<Edited>();
    workspace->answers[c.failing] = E_FAIL;
    workspace->editing = c.editedAlready;
    // The session is a temporary, so its destructor has run by the end of this statement and the
    // journal below includes the stop.
    EXPECT_EQ(AutoEditSession(workspace->Edit()).Start(true, c.saveOnDestroy), c.result);
    EXPECT_EQ(workspace->Take(), c.calls);
  }
}

TEST(AutoEditSession, TriesAgainAfterAFailedStop) {
  const auto workspace = MakeObject<Edited>();
  workspace->answers["save"] = E_FAIL;
  {
    AutoEditSession session(workspace->Edit());
    ASSERT_OK(session.Start(true, false));
    EXPECT_EQ(session.Start(true, false), S_FALSE);
    // Commit closes the operation and opens the next one, which gives the "close open" in the
    // middle of the journal. The session itself goes on.
    ASSERT_OK(session.Commit());
    EXPECT_EQ(session.Stop(true), E_FAIL);
    // After the failed save the session is still held but has no open operation, so it can't be
    // taken as already started and can't be started anew.
    EXPECT_EQ(session.Start(true, false), kErrorNoEditOperation);
  }
  // The last "discard" comes from the destructor, which tries once more to end the session that
  // "save" could not. It discards because Start was told not to save on destruction.
  EXPECT_EQ(workspace->Take(), "start open close open save discard");
}

TEST(AutoEditSession, TakesTheWorkspacesModeExceptInSqlite) {
  const auto shared = MakeObject<Multiuser>();
  AutoEditSession session(shared->Edit());
  // No mode is given, so the session asks the workspace, which answers versioned.
  ASSERT_OK(session.Start(true, false));
  EXPECT_TRUE(session.StartedMultiUserVersioned());
  // A running session isn't switched to another mode. It has to be stopped first, as the next two
  // lines do.
  EXPECT_EQ(session.Start(true, qeltMESMNonVersioned, false), kErrorEditSessionInProgress);
  ASSERT_OK(session.Stop(true));
  ASSERT_OK(session.Start(true, qeltMESMNonVersioned, false));
  EXPECT_TRUE(session.StartedMultiUserNonVersioned());
  // The journal is taken while the session is still running, so the stop of the second session
  // isn't in it.
  EXPECT_EQ(shared->Take(), "mode0 open save mode1 open");

  const auto mobile = MakeObject<Mobile>();
  AutoEditSession plain(mobile->Edit());
  // The mode is asked for explicitly and still not used: the session starts through the plain
  // interface and reports itself as not multiuser.
  ASSERT_OK(plain.Start(true, qeltMESMVersioned, false));
  EXPECT_TRUE(plain.StartedNonMultiUser());
  EXPECT_EQ(mobile->Take(), "start open");
}

TEST(AutoEditSession, ReportsThatReplicaTrackingFailed) {
  const auto workspace = MakeObject<Edited>();
  const auto replica = MakeObject<Replica>();
  AutoEditSession session(workspace->Edit());
  // Without a started session there is nothing to track in, which is S_FALSE and no error.
  EXPECT_EQ(session.StartReplicaTracking(replica), S_FALSE);
  ASSERT_OK(session.Start(true, false));
  EXPECT_EQ(session.StartReplicaTracking(replica), S_OK);
  // The replica gives its id as "AB-12", and it reaches the workspace with braces added. The
  // failure must be set under that form to take effect.
  workspace->answers["{AB-12}"] = E_FAIL;
  EXPECT_EQ(session.StartReplicaTracking(replica), E_FAIL);
  // The failing answer is still set, so S_FALSE also shows that the workspace isn't asked for a
  // replica that doesn't track.
  replica->tracks = false;
  EXPECT_EQ(session.StartReplicaTracking(replica), S_FALSE);
}

TEST(AutoEditSession, TranslatesStartErrorsForTools) {
  const auto messages = MakeObject<Messages>();
  const AutoEditSession session(MakeObject<Edited>()->Edit());
  // A success code passes through unchanged. Of the two failures, the session in progress becomes
  // E_FAIL, and E_UNEXPECTED keeps its code.
  EXPECT_EQ(session.TranslateStartError(S_FALSE, messages, messages), S_FALSE);
  EXPECT_EQ(session.TranslateStartError(kErrorEditSessionInProgress, messages, messages), E_FAIL);
  EXPECT_EQ(session.TranslateStartError(E_UNEXPECTED, messages, messages), E_UNEXPECTED);
  EXPECT_EQ(messages->Take(), "1602 381");
}

TEST(EditDataChanges, AreRefusedOutsideTheirSessionOrOperation) {
  constexpr auto kInSession = qeltEditDataChangesWithinSession;
  constexpr auto kInOperation = qeltEditDataChangesWithinOperation;
  // The order of the checks shows in the rows with more than one reason to refuse. Not being
  // edited comes before the operation and the mode: the third row is non-versioned and has no
  // operation, yet gets kErrorNotEditing. A missing operation matters only for changes within the
  // operation. A failure to read the mode is returned as it is.
  const struct {
    bool editing, inOperation;
    qeltMultiuserEditSessionMode mode;
    HRESULT modeResult;
    qeltEditDataChangesType kind;
    HRESULT result;
  } cases[] = {
      {true, true, qeltMESMVersioned, S_OK, kInOperation, S_OK},
      {false, true, qeltMESMVersioned, S_OK, kInOperation, kErrorNotEditing},
      {false, false, qeltMESMNonVersioned, S_OK, kInSession, kErrorNotEditing},
      {true, false, qeltMESMVersioned, S_OK, kInOperation, kErrorNoEditOperation},
      {true, false, qeltMESMVersioned, S_OK, kInSession, S_OK},
      {true, false, qeltMESMNonVersioned, S_OK, kInSession, kErrorNotInNonVersionedSession},
      {true, true, qeltMESMVersioned, E_ACCESSDENIED, kInOperation, E_ACCESSDENIED},
  };
  for (const auto& c : cases) {
    const auto workspace = MakeObject<Multiuser>();
    workspace->editing = c.editing;
    workspace->inOperation = c.inOperation;
    workspace->mode = c.mode;
    workspace->modeResult = c.modeResult;
    EXPECT_EQ(CanUseEditDataChanges(workspace->Edit(), c.kind), c.result)
        << c.editing << c.inOperation;

    // Only its own refusals name the edit changes as their source.
    const bool refused = c.result == kErrorNotEditing || c.result == kErrorNoEditOperation ||
                         c.result == kErrorNotInNonVersionedSession;
    IErrorInfoPtr error;
    // GetErrorInfo hands over the thread's error object and clears it, so the error of one case
    // can't be mistaken for that of the next.
    GetErrorInfo(0, &error);
    GUID source{};
    if (error) error->GetGUID(&source);
    EXPECT_EQ(source == kEditDataChangesErrorSource, refused) << c.editing << c.inOperation;
  }
  // A workspace without the multiuser interface is also refused when it isn't being edited, and a
  // null one gives E_POINTER.
  EXPECT_EQ(CanUseEditDataChanges(MakeObject<Edited>()->Edit(), kInSession), kErrorNotEditing);
  EXPECT_EQ(CanUseEditDataChanges(nullptr, kInSession), E_POINTER);
  // Drops the error text that the refusals left behind, so later tests start without it.
  TakeErrorText();
}

TEST(ExclusiveSchemaLock, ClosesOnlyItsOwnSession) {
  // The lock session is opened and closed only where none was there before. When a step of setting
  // the lock fails, SetExclusiveSchemaLock closes its own session itself. When the return to
  // shared fails, the session is closed all the same and the failure is still returned.
  const struct {
    bool inSession;
    const char* failing;
    const char* calls;
  } cases[] = {
      {false, "", "open Roads exclusive shared close"},
      {true, "", "Roads exclusive shared"},
      {false, "Roads", "open Roads close"},
      {false, "exclusive", "open Roads exclusive close"},
      {true, "exclusive", "Roads exclusive"},
      {false, "shared", "open Roads exclusive shared close"},
  };
  for (const auto& c : cases) {
    const auto locks = MakeObject<Locks>();
    locks->inSession = c.inSession;
    locks->answers[c.failing] = E_FAIL;
    VARIANT_BOOL inSession = VARIANT_FALSE;
    HRESULT result = SetExclusiveSchemaLock(locks, locks, u"Roads", &inSession);
    // The flag filled in by the first call tells the second whether the session belonged to
    // someone else. After a failure there is nothing left to release, and a second "close" would
    // show in the journal.
    if (SUCCEEDED(result)) result = ReleaseExclusiveSchemaLock(locks, locks, inSession);
    EXPECT_EQ(result, *c.failing ? E_FAIL : S_OK) << c.calls;
    EXPECT_EQ(locks->Take(), c.calls);
  }
}

TEST(AcquireExclusiveSchemaLock, AlwaysReturnsToShared) {
  const auto locks = MakeObject<Locks>();
  locks->answers["exclusive"] = E_FAIL;
  // The guard is a temporary and ends with this statement. It asks for the shared lock again even
  // though the exclusive one was never granted.
  EXPECT_EQ(AcquireExclusiveSchemaLock(locks).GetExclusiveLock(), E_FAIL);
  EXPECT_EQ(locks->Take(), "exclusive shared");
}

TEST(AutoApplock, GivesBackEachLockOnce) {
  const auto branch = MakeObject<Locks>();
  {
    AutoApplock lock(branch);
    ASSERT_OK(lock.StartTransaction());
    ASSERT_OK(lock.StartSession());
    // Stop gives the locks back in reverse order, the session lock before the transaction lock,
    // and leaves the guard ready to be used again.
    ASSERT_OK(lock.Stop());
    branch->answers["+session"] = E_FAIL;
    EXPECT_EQ(lock.StartSession(), E_FAIL);
    ASSERT_OK(lock.StartTransaction());
  }
  // The second "+session" failed and so has no "-session" after it. The destructor gives back only
  // the transaction lock taken since Stop.
  EXPECT_EQ(branch->Take(),
            "+transaction +session -session -transaction +session +transaction -transaction");

  // Emptied first, so that the count below covers only the error of the null branch.
  TakeErrorText();
  EXPECT_EQ(AutoApplock(nullptr).StartSession(), kErrorBranchRequired);
  EXPECT_EQ(TakeErrorDescriptions().size(), 1u);
}

TEST(LoggedGuards, UndoAndLogOnlyWhatStarted) {
  FakeServer server;
  const auto caches = MakeObject<Caches>();
  const auto workspace = MakeObject<Edited>();
  for (const HRESULT start : {S_OK, E_FAIL}) {
    caches->answers["on"] = workspace->answers["track"] = start;
    // Both guards are temporaries, so each starts and undoes its work within its own line. In the
    // second round the start fails, and neither an undo nor a log entry may follow.
    EXPECT_EQ(AutoWorkspaceSchemaCache().Activate(u"Load", caches), start);
    EXPECT_EQ(EditDeltaTrackingHelper(workspace).StartEditDeltaTracking(u"Sync"), start);
  }
  EXPECT_EQ(caches->Take(), "on off on");
  EXPECT_EQ(workspace->Take(), "track finish track");

  std::vector<String> messages;
  for (const auto& entry : server.log) messages.push_back(entry.message);
  // All four entries come from the round that succeeded: one for the start and one for the end of
  // each guard.
  EXPECT_EQ(messages, (std::vector<String>{u"Activated AllSchemaCaches for Load.",
                                           u"Deactivated AllSchemaCaches for Load.",
                                           u"Sync. Called StartEditDeltaTracking.",
                                           u"Sync. Called FinishEditDeltaTracking."}));
}

TEST(LoggedGuards, LogAStreamFailureAndTheElapsedTime) {
  FakeServer server;
  const auto workspace = MakeObject<Edited>();
  workspace->answers["finish"] = E_FAIL;
  {
    // The start time is set 2500 milliseconds back, so the elapsed time is at least 2.5 seconds
    // without any waiting.
    const AutoServerLogProfiler profiler(SteadyMilliseconds() - 2500, u"Done", u"Work", 100,
                                         qeltServerMessageDebug);
    // The exception from "finish" is raised while the temporary helper is being destroyed. It must
    // be caught there and logged, because one that left a destructor would end the program.
    ASSERT_OK(EditDeltaTrackingHelper(workspace).StartEditDeltaTracking(u"Sync"));
  }
  // The profiler was created first and ends last, so its entry follows the start of the tracking
  // and the stream failure.
  ASSERT_EQ(server.log.size(), 3u);
  EXPECT_TRUE(Contains(server.log[1].message, u"disk gone"));
  EXPECT_GE(server.log[2].elapsedSeconds, 2.5);
}

}  // namespace
}  // namespace morvath
