#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morvath/platform/com/hresult.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/sqlite/row_watch.h"
#include "morvath/platform/sqlite/statement.h"

namespace morvath::sqlite {

/// A query that is part-way through its rows.
///
/// What it reads, and the table whose writes it runs on across, are held here rather than asked
/// for, since every write asks them of every open query.
class OpenReader {
 public:
  /// What the query reads. Set before the reader joins its database's list, and kept while it is
  /// on it.
  const TableUse& Use() const { return *use_; }
  /// Settles which rows are still to come, ends the query and leaves the database's list.
  virtual void Detach() = 0;
  /// Whether the query may run on across `writer`, which would otherwise detach it: it does across
  /// a statement that writes the outlasted table and nothing else, and notes that it did.
  bool Outlasts(const TableUse& writer) {
    const bool outlasts = outlastedTable_ && !writer.changesSchema && writer.written.size() == 1 &&
                          writer.written.front() == *outlastedTable_;
    outlastedWrite_ = outlastedWrite_ || outlasts;
    return outlasts;
  }
  /// Called when a transaction of this connection ends, or a part of one is rolled back.
  virtual void AfterTransaction() = 0;

 protected:
  ~OpenReader() = default;

  const TableUse* use_ = nullptr;
  /// The table whose writes the query runs on across, while it is to.
  std::optional<uint64_t> outlastedTable_;
  /// Whether the query ran on across a write.
  bool outlastedWrite_ = false;
};

/// Writes that a writer holds back, to make them together, and that must be made before anything
/// else runs on the connection.
class HeldWrites {
 public:
  /// Makes the writes held, before another statement of the connection runs. What fails is the
  /// holder's to tell, later; the thread's error information is to be left as it was.
  virtual void WriteHeld() = 0;

 protected:
  ~HeldWrites() = default;
};

/// A failure of a connection, as its terms are to report it.
struct ConnectionFailure {
  enum class Kind : uint8_t {
    kEngine,            ///< SQLite's result `code`, for which `reason` has SQLite's words
    kNotConnected,      ///< no file is open, or a statement is run on another connection
    kRefusedStatement,  ///< the text is not exactly one statement
    kLostTransaction,   ///< an earlier failure has rolled the transaction back
    kNameTaken,         ///< a file of that name exists
    kFileNotFound,
    kNoPermission,
    kFileIO,
    kForeignFile,  ///< the file was not made with these terms
  };

  Kind kind;
  int code = 0;
  /// The file's path; empty when the failure concerns no file.
  TextView path;
  std::string_view reason;

  /// "path: reason", or the reason alone.
  String Description() const;
};

/// What the owner of a kind of database file decides for every connection to one. It must outlive
/// them.
class ConnectionTerms {
 public:
  /// Marks the files that `CreateDraft` makes, in their header; `Open` refuses any other file.
  virtual int64_t ApplicationId() const = 0;
  /// Adds the owner's functions to a connection that is being opened. An SQLite result code.
  virtual int AddFunctions(sqlite3* connection) const = 0;
  /// The statement that SQLite compiles for the one that a caller gave.
  virtual std::string Rewrite(std::string_view sql) const = 0;
  /// Chains the error for a failure, in the owner's codes, and returns its code.
  virtual HRESULT Report(const ConnectionFailure& failure) const = 0;
  /// Whether the files keep a journal, in write-ahead form. A scratch file that is deleted after
  /// one use may go without: its writes are then made once, and a transaction that does not end in
  /// a commit leaves whatever it had written.
  virtual bool KeepsJournal() const { return true; }

 protected:
  ~ConnectionTerms() = default;
};

/// One connection to a database file, on the terms of its owner. Every failure is chained with
/// SQLite's own words.
///
/// A write is durable when it returns, unless a caller's transaction is open or the write was
/// deferred. Deferred writes share one transaction, the batch, which ends at the next `Flush`.
class Connection {
 public:
  static constexpr std::chrono::milliseconds kDefaultBusyTimeout{5000};

  explicit Connection(const ConnectionTerms& terms) : terms_(terms) {}
  Connection(const Connection&) = delete;
  /// Its owner may be half gone by now, so no listener hears this last rollback.
  ~Connection() {
    onRollback_ = nullptr;
    onSavepoint_ = nullptr;
    onAtomicWork_ = nullptr;
    onCommit_ = nullptr;
    Close();
  }

  /// Makes a new file, to be named `path` by `Publish` once its first content is in: until then it
  /// is a draft beside `path`, whose name `draft` receives, so that a process that dies meanwhile
  /// leaves no file of that name. Leaves no draft behind when it fails.
  HRESULT CreateDraft(TextView path, String& draft,
                      std::chrono::milliseconds busyTimeout = kDefaultBusyTimeout);
  /// Gives a draft, closed, the name it was made for, unless a file has taken that name meanwhile.
  /// The draft is gone either way.
  static HRESULT Publish(const ConnectionTerms& terms, TextView draft, TextView path);
  /// Refuses, without touching it, a file that `Create` did not make.
  HRESULT Open(TextView path, std::chrono::milliseconds busyTimeout = kDefaultBusyTimeout);
  enum class Access : uint8_t { kReadWrite, kReadOnly };
  /// Opens any SQLite file as it stands: no mark is asked for and none of its settings is changed.
  /// It must be a database, which an empty file is.
  HRESULT OpenAsItStands(TextView path, Access access,
                         std::chrono::milliseconds busyTimeout = kDefaultBusyTimeout);
  /// Rolls back what is not committed. Statements that are still lent out fail from now on.
  void Close();
  bool IsOpen() const { return connection_ != nullptr; }
  /// The file, as it was given to open.
  TextView Path() const { return path_; }
  bool IsReadOnly() const;
  /// The most columns that a table or a statement's result can have; SQLite's own default while
  /// no file is open.
  int ColumnLimit() const {
    constexpr int kDefaultColumnLimit = 2000;
    return connection_ ? sqlite3_limit(connection_, SQLITE_LIMIT_COLUMN, -1) : kDefaultColumnLimit;
  }
  /// Writes a consistent copy to a new file, which appears under its name only when whole.
  HRESULT CopyTo(TextView path);

  // ---- Statements

  /// Compiles exactly one statement, as the terms rewrite it, or finds it in the cache.
  HRESULT Prepare(std::string_view sql, Statement& statement);
  /// The same for a statement whose columns are asked about before it has run. SQLite notices a
  /// changed schema only when a statement runs, so this first drops what was compiled for another.
  HRESULT PrepareAfresh(std::string_view sql, Statement& statement);
  /// Runs one statement to its end. `use`, when given, receives the tables that it touches, its
  /// triggers' too, as it was compiled, or compiled again as it ran; it is left as it was after a
  /// statement that only reads, which touches no table that a write could follow.
  HRESULT Execute(std::string_view sql, TableUse* use = nullptr);
  /// The first column of the first row; 0 when there is no row.
  HRESULT QueryInteger(std::string_view sql, int64_t& value);
  /// Where SQLite's parser gives up on `sql`, as the terms rewrite it: nothing when it parses,
  /// whether or not its names are found; the size of `sql` when the text ends too soon; else the
  /// byte offset of the token that it can't take, or -1 when the terms rewrote the text, since an
  /// offset could then fall anywhere. `reason` receives SQLite's words. Nothing is reported: this
  /// only tells where a failure that was reported lies.
  std::optional<int64_t> FindSyntaxError(std::string_view sql, std::string& reason);

  int64_t LastInsertedId() const { return sqlite3_last_insert_rowid(connection_); }
  int64_t ChangedRowCount() const {
    return changesBeforeTriggeredRows_ ? *changesBeforeTriggeredRows_
                                       : sqlite3_changes64(connection_);
  }
  /// Rows changed on this connection since it was opened.
  int64_t TotalChangedRowCount() const { return sqlite3_total_changes64(connection_); }
  /// From now on keeps the rows as they were before they change, until `StopWatchingRows` or the
  /// close, so that `WatchedChangesStand` can tell whether a write that failed kept anything. A
  /// watch running starts afresh.
  void WatchRows() { rowWatch_.Start(connection_); }
  /// Runs one statement to its end, as `Execute` does, watching the rows from the start of its run
  /// as `WatchRows` does, unless it only reads; `watched` tells whether they are watched. It is
  /// compiled before the watch starts: SQLite empties a whole table at once only where no hook was
  /// set as the statement was compiled, and such a statement, which no trigger follows, empties
  /// it or is refused whole.
  HRESULT ExecuteWatchingRows(std::string_view sql, bool& watched, TableUse* use = nullptr);
  void StopWatchingRows() { rowWatch_.Stop(); }
  bool WatchesRows() const { return rowWatch_.IsWatching(); }
  /// Whether anything that changed since `WatchRows` stands; also when it can't be told.
  bool WatchedChangesStand() { return rowWatch_.ChangesStand(); }

  /// From now on, until it is called with no listener, keeps each row of the main database that a
  /// trigger or the action of a foreign key changes, as it was before, and calls `listener` as a
  /// statement that changed rows so ends, whether or not it succeeded, for it to take them with
  /// `TakeTriggeredRows`: they are then changed within what the statement was. What the listener
  /// runs leaves `ChangedRowCount` and `LastInsertedId` as the statement left them. A rollback
  /// lets go of the rows kept.
  void KeepTriggeredRows(std::function<void()> listener) {
    onTriggeredRows_ = std::move(listener);
    changesBeforeTriggeredRows_.reset();
    rowWatch_.KeepTriggered(connection_, onTriggeredRows_ != nullptr);
  }
  bool KeepsTriggeredRows() const { return onTriggeredRows_ != nullptr; }
  /// Hands `visit` each row kept so that is now other than it was, and lets go of them all;
  /// `complete` is false when fewer were kept than changed, or one could not be read again.
  HRESULT TakeTriggeredRows(bool& complete,
                            const std::function<HRESULT(const RowWatch::TriggeredRow&)>& visit) {
    return rowWatch_.TakeTriggered(complete, visit);
  }
  /// From now on, until it is called with no listener, notes each row of the main database that a
  /// trigger or the action of a foreign key deletes, as `RowWatch::NoteTriggeredDeletions` does,
  /// and calls `listener` as a statement that so deleted rows ends, whether or not it succeeded,
  /// for it to take them with `TakeTriggeredDeletions`. The listener may read, but not write. A
  /// rollback lets go of the rows noted.
  void NoteTriggeredDeletions(std::function<void()> listener) {
    onTriggeredDeletions_ = std::move(listener);
    rowWatch_.NoteTriggeredDeletions(connection_, onTriggeredDeletions_ != nullptr);
  }
  bool NotesTriggeredDeletions() const { return onTriggeredDeletions_ != nullptr; }
  /// From now on, until it is called with no listener, calls `listener` as a transaction or the
  /// batch begins on another version of the file's schema than `seen`, or than the one the
  /// listener was last called on, and so does a write of the file's tables outside all of them,
  /// which is a transaction of its own: another connection can change the schema only between
  /// this one's transactions. Each such begin reads the schema's version once. A savepoint outside
  /// either begins a transaction that reads nothing until its first statement, so that another
  /// connection may still write first: there the version is read as it first writes the file
  /// instead. A write that reads it so, and one outside any transaction, reads it once it holds
  /// the file's lock, and is made again, nothing of it kept, where the listener was told of
  /// another version meanwhile: each write is made on the schema that the listener followed.
  void WatchSchemaAtBegin(std::function<void()> listener, int64_t seen) {
    onSchemaAtBegin_ = std::move(listener);
    schemaSeenAtBegin_ = seen;
  }
  bool WatchesSchemaAtBegin() const { return onSchemaAtBegin_ != nullptr; }
  RowWatch::TriggeredDeletions TakeTriggeredDeletions() {
    return rowWatch_.TakeTriggeredDeletions();
  }
  /// Runs `work`, keeping none of the rows that triggers change meanwhile: for statements whose
  /// changes, those of their triggers too, are no one's to copy.
  template <class Work>
  HRESULT WithoutKeepingTriggeredRows(Work work) {
    if (!onTriggeredRows_) return work();
    changesBeforeTriggeredRows_.reset();
    rowWatch_.KeepTriggered(connection_, false);
    const HRESULT result = work();
    rowWatch_.KeepTriggered(connection_, true);
    return result;
  }

  /// Differs from an earlier one whenever the schema may, through this connection or another.
  using SchemaMark = std::pair<int64_t, int64_t>;
  HRESULT ReadSchemaMark(SchemaMark& mark);

  /// A listed reader is detached before any write that could change what it has yet to see.
  void AddReader(OpenReader& reader) { readers_.push_back(&reader); }
  void RemoveReader(OpenReader& reader) { std::erase(readers_, &reader); }

  /// Lets `holder` hold back writes that would run `use`, until it makes them itself or until any
  /// other statement, or the close, is to run on the connection: they are made first. Readers are
  /// detached now, as the writes would detach them; one opened meanwhile has read nothing. Another
  /// holder's writes are made first.
  void Hold(HeldWrites& holder, const TableUse& use);
  /// Has the writes that a holder other than `holder` holds made now.
  void WriteHeldOfOthers(const HeldWrites& holder) {
    if (held_ && held_ != &holder) WriteHeldNow();
  }
  /// Ends the hold of `holder`, which is about to make its writes itself, or has none left.
  void LetGo(const HeldWrites& holder) {
    if (held_ == &holder) held_ = nullptr;
  }

  // ---- Transactions

  /// Whether writes now wait for someone else's commit. The batch does not count.
  bool InTransaction() const;
  /// S_FALSE when one is open already.
  HRESULT Begin();
  /// Both answer S_FALSE when none is open.
  HRESULT Commit();
  HRESULT Rollback();

  /// Runs `work`, which returns an HRESULT, so that all of its writes happen or none does.
  template <class Work>
  HRESULT Atomically(Work work) {
    Scope scope(*this);
    RETURN_IF_FAILED(scope.Begin());
    const HRESULT result = work();
    RETURN_IF_FAILED(result);
    RETURN_IF_FAILED(scope.Keep());
    return result;
  }

  /// Runs `work` as `Atomically` does, as a trial: where it answers S_FALSE, its writes are taken
  /// back, and `kept` is false. The rollback listener is not told of such a take-back, for work
  /// that writes only rows that nothing in memory holds, as they stood before it, and no schema:
  /// where it changed the schema even so, the listener is told. A failure is taken back and told
  /// as by `Atomically`.
  template <class Work>
  HRESULT OnTrial(Work work, bool& kept) {
    kept = false;
    Scope scope(*this);
    RETURN_IF_FAILED(scope.Begin());
    const HRESULT result = work();
    RETURN_IF_FAILED(result);
    if (result == S_FALSE) return scope.TakeBackUntold();
    RETURN_IF_FAILED(scope.Keep());
    kept = true;
    return S_OK;
  }

  /// Runs `work` so that a statement that meets another connection's write fails at once, for a
  /// caller that tries again after pauses of its own: waiting here as well would multiply the
  /// waits.
  template <class Work>
  HRESULT WithoutWaiting(Work work) {
    if (!connection_) return work();
    sqlite3_busy_timeout(connection_, 0);
    const HRESULT result = work();
    sqlite3_busy_timeout(connection_, static_cast<int>(busyTimeout_.count()));
    return result;
  }

  /// Runs `work` with no trigger firing on the connection, for writes that put stored rows back as
  /// they were, which their triggers wrote beside them the first time. The statements compiled
  /// before are compiled again as they next run.
  template <class Work>
  HRESULT WithoutTriggers(Work work) {
    if (!connection_) return work();
    const bool triggers = SwitchOff(SQLITE_DBCONFIG_ENABLE_TRIGGER);
    const HRESULT result = work();
    if (triggers) sqlite3_db_config(connection_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, nullptr);
    return result;
  }
  /// Whether foreign keys are enforced, as `PRAGMA foreign_keys` tells, without running it.
  bool EnforcesForeignKeys() const {
    int enabled = 0;
    return connection_ &&
           sqlite3_db_config(connection_, SQLITE_DBCONFIG_ENABLE_FKEY, -1, &enabled) == SQLITE_OK &&
           enabled != 0;
  }
  /// The same, and with no foreign key acting nor checked meanwhile either, for rows that are put
  /// back as they stood together. Nothing that `work` changes is counted against a deferred key.
  template <class Work>
  HRESULT WithoutTriggersOrKeys(Work work) {
    if (!connection_) return work();
    const bool keys = SwitchOff(SQLITE_DBCONFIG_ENABLE_FKEY);
    const HRESULT result = WithoutTriggers(work);
    if (keys) sqlite3_db_config(connection_, SQLITE_DBCONFIG_ENABLE_FKEY, 1, nullptr);
    return result;
  }

  /// As Atomically, but the writes join the batch.
  template <class Work>
  HRESULT AtomicallyDeferred(Work work) {
    RETURN_IF_FAILED(Defer());
    ++flushHolds_;
    const HRESULT result = Atomically(work);
    --flushHolds_;
    return result;
  }

  /// Lets the statements that follow join the batch, unless a transaction takes them anyway.
  HRESULT Defer() { return batchOpen_ || InTransaction() ? S_OK : OpenBatch(); }
  /// As Defer, for writes that are to leave the open queries running. It does not wait, since the
  /// queries hold on to their state of the file meanwhile; they are detached, as any write would,
  /// when another connection has written since that state was read. S_FALSE, with nothing
  /// reported, when the writes cannot go ahead at once: another connection is writing, or a
  /// transaction is open that has not written yet.
  HRESULT DeferWhileReading() {
    return batchOpen_ ? S_OK : OpenBatchWhileReading();  // a batch took the write lock as it began
  }
  /// Commits the batch, if there is one.
  HRESULT Flush();
  /// Rolls the batch back, as a failure would, for a write that could not be undone alone. S_FALSE
  /// when there is no batch, or a scope inside it is open.
  HRESULT AbandonBatch();
  /// How many batches a failure has rolled back. By it, a writer learns that its rows are gone.
  int64_t LostBatches() const { return lostBatches_; }
  /// The number of the batch open, counting the batches from 1 since the file was opened; 0 when
  /// none is. A writer whose deferred writes joined it learns by `LostBatch` whether they went.
  int64_t OpenBatchNumber() const { return batchOpen_ ? batchesOpened_ : 0; }
  /// Whether a failure rolled back the batch of that number: one that is not lost was committed,
  /// or is still open.
  bool LostBatch(int64_t number) const {
    return !lostBatchNumbers_.empty() && number <= lostBatchNumbers_.back() &&
           std::ranges::binary_search(lostBatchNumbers_, number);
  }
  /// The number of the batch lost last; 0 when none was.
  int64_t LastLostBatch() const { return lostBatchNumbers_.empty() ? 0 : lostBatchNumbers_.back(); }
  /// Counts the commits and rollbacks, to savepoints too, since the file was opened.
  int64_t TransactionEnds() const { return transactionEnds_; }
  /// What the savepoint listener answered when the innermost savepoint open was made; 0 when none
  /// is open.
  uint64_t InnermostSavepointMark() const {
    return savepoints_.empty() ? 0 : savepoints_.back().mark;
  }
  /// Whether a savepoint is open, one of `Atomically` too: what is written now may still be taken
  /// back without the transaction.
  bool HasOpenSavepoint() const { return !savepoints_.empty(); }
  /// Whether a savepoint open was marked above `after` and no higher than `upTo`.
  bool HasSavepointMarkedWithin(uint64_t after, uint64_t upTo) const {
    return std::ranges::any_of(
        savepoints_, [&](const auto& each) { return each.mark > after && each.mark <= upTo; });
  }
  /// Counts the statements of this connection that changed the schema, and the rollbacks, since
  /// the file was opened.
  int64_t LocalSchemaChanges() const { return localSchemaChanges_; }
  /// Counts the statements of this connection that changed the schema other than by making
  /// temporary tables and their indexes, and the rollbacks that may have taken one back, since the
  /// file was opened. Within a transaction the file's schema and the triggers change only so;
  /// between transactions another connection may change them, which the file's own count tells.
  int64_t OwnSchemaChanges() const { return ownSchemaChanges_; }
  /// Whether the last rollback may have taken back a change of the schema, of the temporary
  /// tables too: one of the whole transaction, or one to a savepoint that a statement changing the
  /// schema ran after. Told as the rollback's listener hears of it, and until the next rollback.
  bool RollbackTookBackSchema() const { return rollbackTookBackSchema_; }
  /// From now on, while `keep` holds, notes the tables that each write within a transaction may
  /// write, by its triggers and the actions of its keys too, as SQLite compiles it, and again as it
  /// compiles it anew for a changed schema; so that a rollback can tell which tables it may have
  /// taken writes of back. For a file whose triggers or keys may write beside a write: the rest pay
  /// nothing for it.
  void KeepTablesWritten(bool keep);
  bool KeepsTablesWritten() const { return keepTablesWritten_; }
  /// The tables, by `HashNoCase` of their names, that a write may have written since the savepoint
  /// that the last rollback went back to was made, or since the transaction began; none where
  /// that can't be told, as when they were not kept all that while. Told as the rollback's
  /// listener hears of it, and until the next rollback.
  const std::optional<std::vector<uint64_t>>& TablesWrittenInRollback() const {
    return tablesRolledBack_;
  }
  /// Whether SQLite rolled a transaction back on its own, as on a full disk, and it has not been
  /// ended here yet. Writes are refused meanwhile, since each would be committed alone.
  bool TransactionLost() const { return transactionLost_; }
  /// Whether deferred writes are waiting for the next Flush. Not within a step of the batch, whose
  /// writes are each made whole or not at all, as in a transaction, since the step may be kept
  /// whatever became of one of them.
  bool InBatch() const { return batchOpen_ && !batchStepOpen_; }
  /// Called after every rollback of this connection's writes, in whole or to a savepoint, and
  /// after SQLite rolled a transaction back on its own: whatever was read from them is gone.
  /// `wholeTransaction` tells whether the transaction ended with it; otherwise `since` is what the
  /// savepoint listener answered when the savepoint rolled back to was made.
  void OnRollback(std::function<void(bool wholeTransaction, uint64_t since)> listener) {
    onRollback_ = std::move(listener);
  }
  /// Called as each savepoint is made, those of `Atomically` too. What it answers marks the
  /// savepoint for the rollback listener.
  void OnSavepoint(std::function<uint64_t()> listener) { onSavepoint_ = std::move(listener); }
  /// Called as work run `Atomically` begins. What it answers marks the work, for `AtomicWorkMark`.
  void OnAtomicWork(std::function<uint64_t()> listener) { onAtomicWork_ = std::move(listener); }
  /// Called after every commit that ends a transaction, the batch's too.
  void OnCommit(std::function<void()> listener) { onCommit_ = std::move(listener); }
  /// Has `write` made once, before the next statement that writes runs, for what must be in the
  /// file before anything else is written there; what it runs itself does not wait for it. When it
  /// fails, so does that statement, and it is made again before the next. It outlasts a close.
  void WriteFirst(std::function<HRESULT()> write) {
    writeFirst_ = std::move(write);
    NoteBeforeWrite();
  }

  /// Savepoints that outlast a call, by a name that the caller quotes. Rolling back to one tells
  /// the rollback listener; releasing the one that began the transaction commits it.
  HRESULT Savepoint(std::string_view name);
  HRESULT ReleaseSavepoint(std::string_view name);
  /// Rolls back to the savepoint and, unless `keep` says otherwise, releases it.
  enum class AfterRollback : uint8_t { kRelease, kKeep };
  HRESULT RollbackToSavepoint(std::string_view name, AfterRollback after = AfterRollback::kRelease);

  /// A savepoint within the batch, which it opens when none is, for writes outside a transaction
  /// that may still have to be taken back: the deferred writes before it are not committed first,
  /// and the write lock is held throughout. Until `EndBatchStep` the connection is in a
  /// transaction, as within a scope, and nothing commits the batch. Not while a transaction is
  /// open, where a plain savepoint serves.
  HRESULT BeginBatchStep(std::string_view name);
  /// Ends the step: `keep` commits its writes with the batch, since those who made them were told
  /// that they are stored, and no later failure may take them back unsaid; otherwise they are
  /// rolled back, and a batch that the step began ends with it, while one begun before goes on.
  /// One that can be ended neither way stays open. When SQLite rolled the batch back meanwhile,
  /// the step can't be kept, and taking it back ends it and the lost transaction; when the
  /// connection closed, it has ended, and the loss is answered.
  HRESULT EndBatchStep(std::string_view name, bool keep);
  /// Whether a step of the batch is open.
  bool InBatchStep() const { return batchStepOpen_; }
  /// Whether work run `Atomically` is under way: a savepoint made now ends with it.
  bool InAtomicWork() const { return openScopes_ > (batchStepOpen_ ? 1 : 0); }
  /// Whether the rollback being told is that of work run `Atomically` that failed, whose owner
  /// puts back what it changed in memory; not when SQLite lost the transaction around it.
  bool RollsBackAtomicWork() const { return rollingBackAtomicWork_; }
  /// What the atomic work listener answered as the innermost such work began; 0 outside any.
  uint64_t AtomicWorkMark() const { return atomicMarks_.empty() ? 0 : atomicMarks_.back(); }

  /// Chains the error for one of SQLite's result codes.
  HRESULT Fail(int code) const;
  /// The same, for a refusal of the connection's own that SQLite would make in those words.
  HRESULT Fail(int code, std::string_view reason) const;

 private:
  /// Switches off the setting of the connection, one of SQLite's on or off; whether it was on.
  bool SwitchOff(int setting) {
    // A negative setting only reads what it is.
    int enabled = 0;
    return sqlite3_db_config(connection_, setting, -1, &enabled) == SQLITE_OK && enabled &&
           sqlite3_db_config(connection_, setting, 0, nullptr) == SQLITE_OK;
  }
  /// After each statement that writes while the rows that triggers change are kept, or their
  /// deletions noted: tells the listeners of `KeepTriggeredRows` and `NoteTriggeredDeletions` of
  /// those, as the statement ends.
  [[gnu::noinline]] void AfterWriteKeepingTriggered(int code);
  void TellOfTriggeredRows();
  void TellOfTriggeredDeletions();

  friend class Statement;

  /// A savepoint, or the transaction when there was none. It is rolled back unless it is kept.
  class Scope {
   public:
    explicit Scope(Connection& database) : database_(database) {}
    Scope(const Scope&) = delete;
    ~Scope();

    HRESULT Begin();
    HRESULT Keep();
    /// Takes the work back without telling the rollback listener, where it changed no schema;
    /// otherwise, or where that fails, the scope's end takes it back as any.
    HRESULT TakeBackUntold();

   private:
    Connection& database_;
    bool open_ = false;
    bool ownsTransaction_ = false;
    /// Whether the batch, and no caller, owns the transaction around it.
    bool inBatch_ = false;
  };

  using IdleStatements = std::list<std::unique_ptr<CompiledStatement>>;
  /// An idle statement's text, with the hash that was worked out when it was compiled.
  struct IdleKey {
    std::string_view sql;
    size_t hash;
    bool operator==(const IdleKey& other) const { return sql == other.sql; }
  };
  struct IdleKeyHash {
    size_t operator()(const IdleKey& key) const { return key.hash; }
  };
  using IdleIndex = std::unordered_map<IdleKey, IdleStatements::iterator, IdleKeyHash>;

  HRESULT Connect(TextView path, std::chrono::milliseconds busyTimeout,
                  Access access = Access::kReadWrite);
  HRESULT Configure();
  HRESULT CheckOpen() const;
  static int NoteTableUse(void* database, int action, const char* table, const char*, const char*,
                          const char*);
  HRESULT Compile(std::string_view sql, CompiledStatement& compiled);
  void TakeBack(std::unique_ptr<CompiledStatement> compiled);
  HRESULT Step(CompiledStatement& compiled);
  /// Step for a statement that does not write: no reader is detached and no write refused.
  HRESULT StepReading(CompiledStatement& compiled);
  /// Whether `Step` would go straight to `StepReading`.
  bool StepsStraightToReading(const CompiledStatement& compiled) const {
    return compiled.connection == connection_ && !held_ && !compiled.writes;
  }
  /// Kept out of line, so that a read pays for none of what a write must do.
  [[gnu::noinline]] HRESULT StepWriting(CompiledStatement& compiled);
  /// The same, with what is to be seen to before it first, so that the others pay for none of it.
  [[gnu::noinline]] HRESULT StepWritingAfterWhatComesFirst(CompiledStatement& compiled);
  /// Before a write runs: detaches the readers that it disturbs, and counts a change of the schema.
  void BeginWrite(const CompiledStatement& compiled) {
    if (!writingHeld_) DetachReaders(&compiled.use);
    localSchemaChanges_ += compiled.use.changesSchema;
    ownSchemaChanges_ += compiled.use.changesSchema &&
                         (compiled.use.changesLastingSchema || !compiled.use.makesTemporaryTable);
  }
  /// A write made as it stands; the same for each part of a write made in another way.
  HRESULT StepUnguardedWrite(CompiledStatement& compiled, bool wasInTransaction);
  /// After SQLite's step `code` of a write.
  HRESULT EndWrite(CompiledStatement& compiled, int code, bool wasInTransaction);
  /// After a write, while the tables written are kept: notes those of `compiled`.
  [[gnu::noinline]] void NoteTablesWritten(const CompiledStatement& compiled,
                                           bool wasInTransaction);
  /// As the transaction ends, and the tables written in it are known no more.
  void ForgetTablesWritten() {
    tablesWritten_.clear();
    tablesWrittenSinceBegin_ = keepTablesWritten_;
    changesAtBegin_ = connection_ ? TotalChangedRowCount() : 0;
  }
  /// As the savepoints from `place` on are released: their tables join those of the one around.
  void MergeTablesWritten(ptrdiff_t place);
  HRESULT EndStep(CompiledStatement& compiled, int code, bool wasInTransaction);
  HRESULT FailStep(CompiledStatement& compiled, int code, bool wasInTransaction);
  HRESULT FailLostTransaction() const;
  HRESULT RefuseStatement(std::string_view why) const;
  HRESULT Report(const ConnectionFailure& failure) const { return terms_.Report(failure); }
  /// Detaches the readers that `writer` disturbs; all of them when it is null.
  void DetachReaders(const TableUse* writer);
  /// Has the held writes made, unless none are held.
  void WriteHeld() {
    if (held_) [[unlikely]]
      WriteHeldNow();
  }
  [[gnu::noinline]] void WriteHeldNow();
  [[gnu::noinline]] HRESULT WriteFirstNow();
  /// Tells the readers that a transaction, or a part of one, has ended.
  void TellReadersOfTransactionEnd();
  /// Whether this connection holds the lock that writing takes.
  bool HoldsWriteLock() const {
    return connection_ && sqlite3_txn_state(connection_, "main") == SQLITE_TXN_WRITE;
  }
  HRESULT RunOnce(std::string_view sql);
  HRESULT CommitBatchWithStep();
  /// Rolls the step back, and ends the batch when the step began it.
  HRESULT TakeBackBatchStep(std::string_view name);
  /// Forgets the step of the batch, which has ended.
  void EndBatchStepHere();
  HRESULT OpenBatch();
  /// The rest of `DeferWhileReading`, when no batch is open.
  HRESULT OpenBatchWhileReading();
  void NoteRollback(bool wholeTransaction, uint64_t since = 0);
  /// Counts the batch open as lost, when one is.
  void NoteBatchLost();
  HRESULT RunCommit();
  /// The statements of a savepoint made again and again, each compiled at its first run.
  struct KeptSavepoint {
    std::string name;  ///< as given
    std::string key;   ///< as SQLite matches it
    Statement open;
    Statement release;
    Statement rollBack;
    uint64_t lastUse = 0;
  };
  /// Those of the savepoint named so; a name not among them takes the place of the least recently
  /// used.
  KeptSavepoint& KeptSavepointNamed(std::string_view name);
  /// Runs one of a savepoint's statements, compiled again when the connection has closed since.
  HRESULT RunKept(Statement& statement, std::string_view verb, std::string_view name);
  /// Makes a savepoint, and keeps its mark.
  HRESULT OpenSavepoint(std::string_view name);
  /// The place of the latest savepoint of that name among those open; -1 when none is.
  ptrdiff_t FindSavepoint(std::string_view name) const;
  /// Forgets the savepoints from `place` on, as their release or the end of the transaction does.
  void ForgetSavepoints(ptrdiff_t place = 0);
  bool EngineInTransaction() const { return connection_ && !sqlite3_get_autocommit(connection_); }

  const ConnectionTerms& terms_;
  sqlite3* connection_ = nullptr;
  String path_;
  /// How long a statement waits for another connection's write.
  std::chrono::milliseconds busyTimeout_ = kDefaultBusyTimeout;

  IdleStatements idle_;  ///< the most recently used first
  IdleIndex idleBySql_;
  /// The entries of the list and of its index that statements lent out had, empty, kept for their
  /// return: a loan from the cache and its return allocate nothing.
  IdleStatements spareEntries_;
  std::vector<IdleIndex::node_type> spareKeys_;
  TableUse* compiling_ = nullptr;
  std::vector<OpenReader*> readers_;
  HeldWrites* held_ = nullptr;
  /// Set while held writes are made: the readers that they disturb were detached as they were held.
  bool writingHeld_ = false;
  /// The file's own count of schema changes goes back with a rollback; this one never does.
  int64_t localSchemaChanges_ = 0;
  int64_t ownSchemaChanges_ = 0;
  /// Counts the statements that may have changed the schema, temporary tables too; never goes back.
  int64_t schemaStatements_ = 0;
  bool rollbackTookBackSchema_ = true;
  /// `ownSchemaChanges_` as the last transaction ended: a rollback takes back a schema change only
  /// when one was made since.
  int64_t ownSchemaChangesAtEnd_ = 0;
  /// Counts a rollback to where the count of own schema changes stood at `ownSchemaChanges`.
  void NoteSchemaChangesTakenBackSince(int64_t ownSchemaChanges);
  RowWatch rowWatch_;
  std::function<void()> onTriggeredRows_;
  bool tellingOfTriggeredRows_ = false;
  std::function<void()> onTriggeredDeletions_;
  bool tellingOfTriggeredDeletions_ = false;
  /// The listener of `WatchSchemaAtBegin`, and the schema's version it was last told of.
  std::function<void()> onSchemaAtBegin_;
  int64_t schemaSeenAtBegin_ = -1;
  /// As a transaction begins: tells the listener of a schema changed by another connection.
  void AfterBegin() {
    if (onSchemaAtBegin_) [[unlikely]]
      TellOfSchemaAtBegin();
  }
  void TellOfSchemaAtBegin();
  /// Tells the listener of the version, unless it was told of it last.
  void TellOfSchemaVersion(int64_t version);
  /// Whether the schema's version is still to be read within the transaction that a savepoint
  /// began, as it first writes the file; until it ends, whether or not it wrote.
  bool schemaAtFirstWrite_ = false;
  /// A write of the file outside a transaction, or the first within one that a savepoint began
  /// that holds no state of the file yet: made within the savepoint of the guard, it is made again
  /// where the schema that it was made on is not the one that the listener followed.
  [[gnu::noinline]] HRESULT StepGuardedWrite(CompiledStatement& compiled, bool ownsTransaction);
  /// After the first step of a guarded write, which holds the file's lock unless it wrote nothing
  /// of it. SQLite's result.
  int FollowSchemaOfGuardedWrite(CompiledStatement& compiled, int code, bool ownsTransaction);
  /// Ends the guard; one that `ownsTransaction` ends it, committing the write, as SQLite ends a
  /// write outside a transaction. `code`, or the failure of the commit.
  int EndGuard(int code, bool ownsTransaction);
  /// What `beforeWrite_` is to be.
  void NoteBeforeWrite() { beforeWrite_ = writeFirst_ || guardedWrite_ || schemaAtFirstWrite_; }
  void ForgetSchemaAtFirstWrite() {
    schemaAtFirstWrite_ = false;
    NoteBeforeWrite();
  }
  /// Ends the transaction of the guarded write under way, as it is let go of before its last row,
  /// or the connection closes.
  void EndGuardOfUnfinishedWrite();
  /// The savepoint of the guard; SQLite matches it by its name, which no caller's is likely to
  /// have.
  static constexpr std::string_view kWriteGuard = "\"write on the schema read\"";
  /// What `sqlite3_changes64` answered before the listener of the triggered rows ran, until the
  /// next statement that writes, or the keeping ends.
  std::optional<int64_t> changesBeforeTriggeredRows_;
  std::function<void(bool, uint64_t)> onRollback_;
  std::function<uint64_t()> onSavepoint_;
  std::function<uint64_t()> onAtomicWork_;
  /// The marks of the scopes open, the innermost last.
  std::vector<uint64_t> atomicMarks_;
  std::function<void()> onCommit_;
  std::function<HRESULT()> writeFirst_;
  /// Whether there is a `writeFirst_`, a `guardedWrite_` or a `schemaAtFirstWrite_` to see to
  /// before a write.
  bool beforeWrite_ = false;
  /// The write under way, which answers rows, whose guard began the transaction and ends it with
  /// the write.
  const CompiledStatement* guardedWrite_ = nullptr;
  struct OpenedSavepoint {
    std::string name;  ///< as SQLite matches it
    uint64_t mark;
    /// `ownSchemaChanges_` as it was made.
    int64_t ownSchemaChanges;
    /// `schemaStatements_` as it was made, or as the last rollback to it left the schema.
    int64_t schemaStatements;
    /// Where its tables written begin in `tablesWritten_`, and `tablesWrittenEpoch_` then.
    size_t tablesWrittenAt = 0;
    uint64_t tablesWrittenEpoch = 0;
  };
  /// The savepoints open, the earliest first.
  std::vector<OpenedSavepoint> savepoints_;
  bool keepTablesWritten_ = false;
  /// Moves each time the keeping of the tables written begins or ends.
  uint64_t tablesWrittenEpoch_ = 0;
  /// Whether the tables written have been kept since the open transaction began, and
  /// `TotalChangedRowCount` as it began.
  bool tablesWrittenSinceBegin_ = false;
  int64_t changesAtBegin_ = 0;
  /// The tables written within the transaction, by `HashNoCase` of their names, in the order first
  /// written since each savepoint open was made: each once after its place.
  std::vector<uint64_t> tablesWritten_;
  std::optional<std::vector<uint64_t>> tablesRolledBack_;
  std::vector<KeptSavepoint> keptSavepoints_;
  uint64_t savepointUses_ = 0;
  KeptSavepoint writeGuard_;
  SchemaMark compiledFor_;

  /// The scopes open, and the step of the batch, which counts as one.
  int openScopes_ = 0;
  int flushHolds_ = 0;
  bool batchOpen_ = false;
  bool batchStepOpen_ = false;
  /// Whether the open step of the batch began the batch, which then holds nothing but the step.
  bool batchBegunByStep_ = false;
  int64_t lostBatches_ = 0;
  int64_t batchesOpened_ = 0;
  /// The numbers of the batches lost, ascending.
  std::vector<int64_t> lostBatchNumbers_;
  int64_t transactionEnds_ = 0;
  /// SQLite rolled a transaction back on its own, as on a full disk, and its owner has not ended it
  /// yet. Writes are refused meanwhile, since each would be committed alone.
  bool transactionLost_ = false;
  bool rollingBackAtomicWork_ = false;
};

[[gnu::always_inline]] inline HRESULT Statement::StepInline() {
  CompiledStatement& compiled = *compiled_;
  if (bindFailure_ != SQLITE_OK || !database_->StepsStraightToReading(compiled)) [[unlikely]] {
    return Step();
  }
  const bool wasInTransaction = !sqlite3_get_autocommit(compiled.connection);
  const int code = sqlite3_step(compiled.handle);
  return code == SQLITE_ROW ? S_OK : database_->EndStep(compiled, code, wasInTransaction);
}

}  // namespace morvath::sqlite
