// Compiling, caching and running statements.

#include "morvath/platform/sqlite/connection.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "morvath/platform/sqlite/sql_tokens.h"
#include "morvath/platform/sqlite/statement_stops.h"

namespace morvath::sqlite {
namespace {

constexpr size_t kCachedStatements = 128;
/// Longer statements carry lists of values, and are not seen again.
constexpr size_t kLongestCachedStatement = 8192;

void AddTable(std::vector<uint64_t>& tables, const char* name) {
  const uint64_t hash = HashNoCase(FromUtf8(name ? name : ""));
  if (std::ranges::find(tables, hash) == tables.end()) tables.push_back(hash);
}

bool HoldsNoStatement(std::string_view sql) {
  return std::ranges::all_of(Tokenize(sql), [](const Token& token) { return token.Is(';'); });
}

}  // namespace

HRESULT Connection::RefuseStatement(std::string_view why) const {
  return Report({.kind = ConnectionFailure::Kind::kRefusedStatement, .reason = why});
}

int Connection::NoteTableUse(void* database, int action, const char* table, const char* column,
                             const char* schema, const char*) {
  TableUse* use = static_cast<Connection*>(database)->compiling_;
  if (!use) return SQLITE_OK;
  if (action == SQLITE_READ) AddTable(use->read, table);
  if (action == SQLITE_INSERT || action == SQLITE_UPDATE) {
    const std::pair filled{HashNoCase(FromUtf8(table ? table : "")),
                           action == SQLITE_INSERT ? TableUse::kInsertsRows
                                                   : HashNoCase(FromUtf8(column ? column : ""))};
    if (std::ranges::find(use->filled, filled) == use->filled.end()) use->filled.push_back(filled);
  }
  // A table dropped loses its rows, as one emptied does, a virtual table such as a spatial index
  // too.
  if (action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE ||
      action == SQLITE_DROP_TABLE || action == SQLITE_DROP_TEMP_TABLE ||
      action == SQLITE_DROP_VTABLE) {
    AddTable(use->written, table);
    use->writesFile = use->writesFile || (action != SQLITE_DROP_TEMP_TABLE &&
                                          !(schema && std::string_view(schema) == "temp"));
  }
  switch (action) {
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_INDEX:
      use->makesTemporaryTable = true;
      break;
    case SQLITE_REINDEX:  // as an index is made, of a temporary table too
      (schema && std::string_view(schema) == "temp" ? use->makesTemporaryTable
                                                    : use->changesLastingSchema) = true;
      break;
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_ALTER_TABLE:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE:
      use->changesLastingSchema = true;
      break;
    default:
      break;
  }
  return SQLITE_OK;
}

HRESULT Connection::Compile(std::string_view sql, CompiledStatement& compiled) {
  if (sql.find('\0') != sql.npos) return RefuseStatement("The statement holds a zero character.");
  const std::string text = terms_.Rewrite(sql);
  if (text.size() >= INT_MAX) return Fail(SQLITE_TOOBIG);

  const char* rest = nullptr;
  // A statement may be compiled while another runs, which SQLite may compile again as it does.
  TableUse* const compilingBefore = std::exchange(compiling_, &compiled.use);
  const int code = sqlite3_prepare_v2(connection_, text.c_str(), static_cast<int>(text.size() + 1),
                                      &compiled.handle, &rest);
  compiling_ = compilingBefore;
  if (code != SQLITE_OK) return Fail(code);
  if (!compiled.handle) return RefuseStatement("There is no statement to run.");
  if (!HoldsNoStatement(rest)) return RefuseStatement("Only one statement can be run at a time.");

  compiled.sql = sql;
  compiled.connection = connection_;
  compiled.writes = !sqlite3_stmt_readonly(compiled.handle);
  compiled.use.changesSchema =
      compiled.writes && Tokenize(sql)[0].IsAnyOf({"CREATE", "DROP", "ALTER", "VACUUM", "REINDEX"});
  return S_OK;
}

HRESULT Connection::Prepare(std::string_view sql, Statement& statement) {
  statement = {};
  RETURN_IF_FAILED(CheckOpen());
  std::unique_ptr<CompiledStatement> compiled;
  // A statement run again and again is most often the one that came back last, whose text need
  // not be hashed to find it.
  const CompiledStatement* last = idle_.empty() ? nullptr : idle_.front().get();
  const IdleKey key = last && last->sql == sql ? IdleKey{last->sql, last->sqlHash}
                                               : IdleKey{sql, std::hash<std::string_view>()(sql)};
  if (const auto found = idleBySql_.find(key); found != idleBySql_.end()) {
    const IdleStatements::iterator entry = found->second;
    compiled = std::move(*entry);
    spareEntries_.splice(spareEntries_.begin(), idle_, entry);
    spareKeys_.push_back(idleBySql_.extract(found));
  } else {
    compiled = std::make_unique<CompiledStatement>();
    RETURN_IF_FAILED(Compile(sql, *compiled));
    compiled->sqlHash = key.hash;
  }
  statement = Statement(*this, std::move(compiled));
  return S_OK;
}

HRESULT Connection::ReadSchemaMark(SchemaMark& mark) {
  mark.second = localSchemaChanges_;
  return QueryInteger("PRAGMA schema_version", mark.first);
}

HRESULT Connection::PrepareAfresh(std::string_view sql, Statement& statement) {
  SchemaMark now;
  RETURN_IF_FAILED(ReadSchemaMark(now));
  if (now != compiledFor_) {
    RETURN_IF_FAILED(RunOnce("SELECT 1 FROM sqlite_schema LIMIT 1"));  // makes SQLite read it again
    idleBySql_.clear();
    idle_.clear();
    compiledFor_ = now;
  }
  return Prepare(sql, statement);
}

void Connection::TakeBack(std::unique_ptr<CompiledStatement> compiled) {
  if (guardedWrite_ == compiled.get()) [[unlikely]]
    EndGuardOfUnfinishedWrite();
  const IdleKey key{compiled->sql, compiled->sqlHash};
  if (sqlite3_db_handle(compiled->handle) != connection_ || compiled->use.changesSchema ||
      compiled->sql.size() > kLongestCachedStatement || idleBySql_.contains(key)) {
    return;
  }
  sqlite3_reset(compiled->handle);
  sqlite3_clear_bindings(compiled->handle);
  if (spareEntries_.empty()) {
    idle_.push_front(std::move(compiled));
  } else {
    spareEntries_.front() = std::move(compiled);
    idle_.splice(idle_.begin(), spareEntries_, spareEntries_.begin());
  }
  if (spareKeys_.empty()) {
    idleBySql_.emplace(key, idle_.begin());
  } else {
    IdleIndex::node_type spare = std::move(spareKeys_.back());
    spareKeys_.pop_back();
    spare.key() = key;
    spare.mapped() = idle_.begin();
    idleBySql_.insert(std::move(spare));
  }
  if (idle_.size() > kCachedStatements) {
    const CompiledStatement& oldest = *idle_.back();
    idleBySql_.erase(IdleKey{oldest.sql, oldest.sqlHash});
    idle_.pop_back();
  }
}

void Connection::DetachReaders(const TableUse* writer) {
  // From the back, since each takes itself off the list.
  for (size_t i = readers_.size(); i-- > 0;) {
    OpenReader& reader = *readers_[i];
    if (!writer || (writer->Disturbs(reader.Use()) && !reader.Outlasts(*writer))) reader.Detach();
  }
}

void Connection::Hold(HeldWrites& holder, const TableUse& use) {
  if (held_ == &holder) return;
  WriteHeld();
  DetachReaders(&use);
  held_ = &holder;
}

void Connection::WriteHeldNow() {
  HeldWrites* const holder = std::exchange(held_, nullptr);
  const bool wasWriting = std::exchange(writingHeld_, true);
  {
    // The writes were asked for before the statement that has them made, and a scope that stops
    // its statements is not to stop them: an interrupted write undoes the whole transaction.
    const OutsideStatementStops unstoppable;
    holder->WriteHeld();
  }
  writingHeld_ = wasWriting;
}

HRESULT Connection::WriteFirstNow() {
  std::function<HRESULT()> write = std::exchange(writeFirst_, nullptr);
  NoteBeforeWrite();
  const HRESULT written = write();
  if (FAILED(written) && !writeFirst_) {
    writeFirst_ = std::move(write);
    beforeWrite_ = true;
  }
  return written;
}

void Connection::TellReadersOfTransactionEnd() {
  for (size_t i = readers_.size(); i-- > 0;) readers_[i]->AfterTransaction();
}

// Here rather than beside the rest of the statement, so that the connection's step is inlined in
// it: every row of every query passes through both.
[[gnu::hot, gnu::aligned(64)]] HRESULT Statement::Step() {
  if (bindFailure_ != SQLITE_OK) return database_->Fail(std::exchange(bindFailure_, SQLITE_OK));
  return database_->Step(*compiled_);
}

[[gnu::hot, gnu::aligned(64)]] HRESULT Connection::Step(CompiledStatement& compiled) {
  if (compiled.connection != connection_) return Fail(SQLITE_MISUSE);
  WriteHeld();
  return compiled.writes ? StepWriting(compiled) : StepReading(compiled);
}

// After a write, in whatever way it was made. `wasInTransaction` tells whether it was made within
// a transaction that it did not begin.
[[gnu::always_inline]] inline HRESULT Connection::EndWrite(CompiledStatement& compiled, int code,
                                                           bool wasInTransaction) {
  if (keepTablesWritten_) [[unlikely]]
    NoteTablesWritten(compiled, wasInTransaction);
  // The statements in the cache were compiled for the schema before this one changed it, and
  // SQLite would compile each again as it next runs, keeping the message that tells why for every
  // later statement to copy as it is reset. They are let go of now instead.
  if (compiled.use.changesSchema) {
    ++schemaStatements_;
    idleBySql_.clear();
    idle_.clear();
    // Outside a transaction the change was committed with the statement.
    if (!EngineInTransaction()) ownSchemaChangesAtEnd_ = ownSchemaChanges_;
  }
  const HRESULT ended = EndStep(compiled, code, wasInTransaction);
  if (rowWatch_.FollowsStatements()) [[unlikely]]
    AfterWriteKeepingTriggered(code);
  return ended;
}

// SQLite compiles the statement again as it runs when the schema changed since, and its triggers
// and keys' actions may write other tables then: they join those that it tells.
[[gnu::always_inline]] inline HRESULT Connection::StepUnguardedWrite(CompiledStatement& compiled,
                                                                     bool wasInTransaction) {
  TableUse* const compilingBefore = compiling_;
  compiling_ = &compiled.use;
  int code = sqlite3_step(compiled.handle);
  if ((code & 0xFF) == SQLITE_BUSY && !wasInTransaction && !readers_.empty()) {
    // While a query holds on to an old state of the file, SQLite neither waits nor writes.
    sqlite3_reset(compiled.handle);
    DetachReaders(nullptr);
    code = sqlite3_step(compiled.handle);
  }
  compiling_ = compilingBefore;
  return EndWrite(compiled, code, wasInTransaction);
}

// A write outside any transaction is one of its own, which begins as it runs.
HRESULT Connection::StepWriting(CompiledStatement& compiled) {
  if (transactionLost_) return FailLostTransaction();
  if (beforeWrite_) [[unlikely]]
    return StepWritingAfterWhatComesFirst(compiled);
  BeginWrite(compiled);
  const bool wasInTransaction = EngineInTransaction();
  if (!wasInTransaction && onSchemaAtBegin_ && compiled.use.writesFile) [[unlikely]]
    return StepGuardedWrite(compiled, true);
  return StepUnguardedWrite(compiled, wasInTransaction);
}

HRESULT Connection::StepWritingAfterWhatComesFirst(CompiledStatement& compiled) {
  if (writeFirst_) RETURN_IF_FAILED(WriteFirstNow());
  // The rest of the rows of a write whose guard began its transaction, which ends with it.
  if (guardedWrite_ == &compiled) {
    BeginWrite(compiled);
    return StepGuardedWrite(compiled, true);
  }
  if (!beforeWrite_) return StepWriting(compiled);
  BeginWrite(compiled);
  const bool wasInTransaction = EngineInTransaction();
  if (onSchemaAtBegin_ && compiled.use.writesFile && (!wasInTransaction || schemaAtFirstWrite_)) {
    // Where the transaction holds a state of the file already, the write is made on that state,
    // and the version is read from it.
    if (!wasInTransaction || sqlite3_txn_state(connection_, "main") == SQLITE_TXN_NONE) {
      return StepGuardedWrite(compiled, !wasInTransaction);
    }
    TellOfSchemaAtBegin();
  }
  return StepUnguardedWrite(compiled, wasInTransaction);
}

// The version is read only once the write holds the file's lock, within a savepoint of its own,
// the guard: read before, it would leave a moment in which another connection's new trigger goes
// unfollowed, or, within a transaction, hold a state of the file that another connection's commit
// meanwhile would make the write fail on as locked. A guard that `ownsTransaction` began the
// transaction, and ends it as SQLite ends a write outside any: the write counts as one.
HRESULT Connection::StepGuardedWrite(CompiledStatement& compiled, bool ownsTransaction) {
  const bool goesOn = guardedWrite_ == &compiled;
  guardedWrite_ = nullptr;
  NoteBeforeWrite();
  if (!goesOn) {
    RETURN_IF_FAILED(RunKept(writeGuard_.open, "SAVEPOINT ", kWriteGuard));
    schemaAtFirstWrite_ = false;
    NoteBeforeWrite();
  }
  TableUse* const compilingBefore = compiling_;
  compiling_ = &compiled.use;
  int code = sqlite3_step(compiled.handle);
  if ((code & 0xFF) == SQLITE_BUSY && ownsTransaction && !goesOn && !readers_.empty()) {
    // The guard's transaction holds the old state of the file that the queries held, until it
    // ends, having written nothing.
    sqlite3_reset(compiled.handle);
    RunKept(writeGuard_.release, "RELEASE ", kWriteGuard);
    DetachReaders(nullptr);
    code = SUCCEEDED(RunKept(writeGuard_.open, "SAVEPOINT ", kWriteGuard))
               ? sqlite3_step(compiled.handle)
               : SQLITE_BUSY;
  }
  if (!goesOn) code = FollowSchemaOfGuardedWrite(compiled, code, ownsTransaction);
  compiling_ = compilingBefore;
  if (code == SQLITE_ROW) {
    // A write that answers rows is under way until its last, and so is the transaction that it is
    // alone in, as SQLite has it: the guard ends with the write. Within a savepoint of the
    // caller's, it ends with that.
    if (ownsTransaction && EngineInTransaction()) {
      guardedWrite_ = &compiled;
      beforeWrite_ = true;
    }
  } else {
    code = EndGuard(code, ownsTransaction);
    // SQLite's words for a failure of the write, which the guard's end replaced.
    if (code != SQLITE_DONE) sqlite3_reset(compiled.handle);
  }
  return EndWrite(compiled, code, !ownsTransaction);
}

// A write outside any transaction was committed with it, and began after the last one ended.
void Connection::NoteTablesWritten(const CompiledStatement& compiled, bool wasInTransaction) {
  if (!wasInTransaction) ForgetTablesWritten();
  if (!EngineInTransaction()) return;
  const size_t from =
      savepoints_.empty() ? 0 : std::min(savepoints_.back().tablesWrittenAt, tablesWritten_.size());
  for (const uint64_t table : compiled.use.written) {
    const auto since = tablesWritten_.begin() + static_cast<ptrdiff_t>(from);
    if (std::find(since, tablesWritten_.end(), table) == tablesWritten_.end()) {
      tablesWritten_.push_back(table);
    }
  }
}

void Connection::AfterWriteKeepingTriggered(int code) {
  changesBeforeTriggeredRows_.reset();
  if (code == SQLITE_ROW) return;
  if (rowWatch_.HasTriggered()) TellOfTriggeredRows();
  if (rowWatch_.HasTriggeredDeletions()) TellOfTriggeredDeletions();
}

// The listener only reads, and so changes neither count.
void Connection::TellOfTriggeredDeletions() {
  if (!onTriggeredDeletions_ || tellingOfTriggeredDeletions_ || !connection_) {
    if (!tellingOfTriggeredDeletions_) rowWatch_.DropTriggeredDeletions();
    return;
  }
  tellingOfTriggeredDeletions_ = true;
  onTriggeredDeletions_();
  tellingOfTriggeredDeletions_ = false;
}

// The listener writes copies of the rows, which no caller of the statement is to count.
void Connection::TellOfTriggeredRows() {
  if (!onTriggeredRows_ || tellingOfTriggeredRows_ || !connection_) {
    if (!tellingOfTriggeredRows_) rowWatch_.DropTriggered();
    return;
  }
  const int64_t changes = sqlite3_changes64(connection_);
  const int64_t lastId = sqlite3_last_insert_rowid(connection_);
  tellingOfTriggeredRows_ = true;
  onTriggeredRows_();
  tellingOfTriggeredRows_ = false;
  if (!connection_) return;
  sqlite3_set_last_insert_rowid(connection_, lastId);
  changesBeforeTriggeredRows_ = changes;
}

// The connection is open, since the statement is of it. A read may still fail in a way that makes
// SQLite roll the transaction back, so whether one was open is noted here too.
[[gnu::hot, gnu::aligned(64)]] HRESULT Connection::StepReading(CompiledStatement& compiled) {
  const bool wasInTransaction = !sqlite3_get_autocommit(connection_);
  return EndStep(compiled, sqlite3_step(compiled.handle), wasInTransaction);
}

HRESULT Connection::EndStep(CompiledStatement& compiled, int code, bool wasInTransaction) {
  if (code == SQLITE_ROW) return S_OK;
  if (code != SQLITE_DONE) return FailStep(compiled, code, wasInTransaction);
  sqlite3_reset(compiled.handle);
  return S_FALSE;
}

HRESULT Connection::FailStep(CompiledStatement& compiled, int code, bool wasInTransaction) {
  const HRESULT failure = Fail(code);
  sqlite3_reset(compiled.handle);
  if (wasInTransaction && !EngineInTransaction()) {
    ++localSchemaChanges_;
    NoteBatchLost();
    transactionLost_ = !batchOpen_ || openScopes_ > 0;
    batchOpen_ = false;
    NoteRollback(true);
  }
  return failure;
}

HRESULT Connection::RunOnce(std::string_view sql) {
  Statement statement;
  RETURN_IF_FAILED(Prepare(sql, statement));
  return statement.Run();
}

HRESULT Connection::Execute(std::string_view sql, TableUse* use) {
  RETURN_IF_FAILED(Flush());
  if (!use) return RunOnce(sql);
  Statement statement;
  RETURN_IF_FAILED(Prepare(sql, statement));
  const HRESULT ran = statement.Run();
  // Compiled again as it ran, it may have told more.
  if (statement.Writes()) *use = statement.Use();
  return ran;
}

HRESULT Connection::ExecuteWatchingRows(std::string_view sql, bool& watched, TableUse* use) {
  watched = false;
  RETURN_IF_FAILED(Flush());
  Statement statement;
  RETURN_IF_FAILED(Prepare(sql, statement));
  if (statement.Writes()) {
    WatchRows();
    watched = true;
  }
  const HRESULT ran = statement.Run();
  if (use && statement.Writes()) *use = statement.Use();
  return ran;
}

HRESULT Connection::QueryInteger(std::string_view sql, int64_t& value) {
  Statement statement;
  RETURN_IF_FAILED(Prepare(sql, statement));
  const HRESULT result = statement.Step();
  value = result == S_OK ? statement.Column(0).Integer() : 0;
  return FAILED(result) ? result : S_OK;
}

}  // namespace morvath::sqlite
