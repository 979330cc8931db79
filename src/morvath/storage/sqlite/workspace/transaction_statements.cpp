// The statements of SQLite's that end or take back writes, when a caller runs them.
//
// The classes keep what a transaction changed in their schema, and the rows that it holds pending,
// in memory; each such statement therefore goes the way of the workspace's own operations. A
// savepoint ahead of the rows pending is written first, so that a rollback to it takes back those
// stored after it, and only those.

#include <optional>

#include "morvath/model/errors/editing.h"
#include "morvath/platform/sqlite/sql_tokens.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"

namespace morvath::sqlite {
namespace {

struct TransactionStatement {
  enum class Kind : uint8_t { kBegin, kCommit, kRollback, kSavepoint, kRelease, kRollbackTo };
  Kind kind;
  std::string_view savepoint;  ///< as written, in its quotes
};

/// Reads one of the forms of SQLite's grammar; nothing for any other statement, or more than one.
class StatementReader {
 public:
  explicit StatementReader(std::string_view sql) : tokens_(Tokenize(sql)) {}

  std::optional<TransactionStatement> Read() {
    using enum TransactionStatement::Kind;
    if (tokens_.empty()) return std::nullopt;
    const Token& first = tokens_[place_++];
    if (first.Is("BEGIN")) {
      Skip({"DEFERRED", "IMMEDIATE", "EXCLUSIVE"});
      SkipTransaction();
      return Ending({kBegin});
    }
    if (first.IsAnyOf({"COMMIT", "END"})) {
      SkipTransaction();
      return Ending({kCommit});
    }
    if (first.Is("ROLLBACK")) {
      SkipTransaction();
      if (!Skip({"TO"})) return Ending({kRollback});
      Skip({"SAVEPOINT"});
      return Named(kRollbackTo);
    }
    if (first.Is("SAVEPOINT")) return Named(kSavepoint);
    if (first.Is("RELEASE")) {
      Skip({"SAVEPOINT"});
      return Named(kRelease);
    }
    return std::nullopt;
  }

 private:
  bool Skip(std::initializer_list<std::string_view> words) {
    if (place_ >= tokens_.size() || !tokens_[place_].IsAnyOf(words)) return false;
    ++place_;
    return true;
  }

  /// A name here may also be written as a text in single quotes.
  bool AtName() const {
    return place_ < tokens_.size() &&
           (tokens_[place_].IsName() || tokens_[place_].kind == Token::Kind::kText);
  }

  /// "TRANSACTION", and the name that may follow it, which names nothing.
  void SkipTransaction() {
    if (Skip({"TRANSACTION"}) && AtName() && !tokens_[place_].Is("TO")) ++place_;
  }

  std::optional<TransactionStatement> Named(TransactionStatement::Kind kind) {
    if (!AtName()) return std::nullopt;
    return Ending({kind, tokens_[place_++].text});
  }

  std::optional<TransactionStatement> Ending(TransactionStatement statement) const {
    for (size_t rest = place_; rest < tokens_.size(); ++rest) {
      if (!tokens_[rest].Is(';')) return std::nullopt;
    }
    return statement;
  }

  Tokens tokens_;
  size_t place_ = 0;
};

}  // namespace

std::optional<HRESULT> SqliteWorkspace::ExecuteTransactionStatement(std::string_view sql) {
  using enum TransactionStatement::Kind;
  const std::optional<TransactionStatement> statement = StatementReader(sql).Read();
  if (!statement) return std::nullopt;
  switch (statement->kind) {
    case kBegin:
      return StartTransaction();
    case kCommit:
      return CommitTransaction();
    case kRollback:
      return AbortTransaction();
    default:
      break;
  }
  // The savepoints of an edit session are its operations, which the journal keeps in step.
  if (journal_) return kErrorNotAllowedWhileEditing;
  RETURN_IF_FAILED(RefuseWithinRefusableWrite());
  switch (statement->kind) {
    case kSavepoint:
      RETURN_IF_FAILED(FlushPendingRows());
      RETURN_IF_FAILED(database_.Flush());
      return database_.Savepoint(statement->savepoint);
    case kRelease:
      RETURN_IF_FAILED(FlushPendingRows());
      return database_.ReleaseSavepoint(statement->savepoint);
    default: {
      const HRESULT rolledBack =
          database_.RollbackToSavepoint(statement->savepoint, Database::AfterRollback::kKeep);
      if (SUCCEEDED(rolledBack)) ForgetRowsOfRollback();
      return rolledBack;
    }
  }
}

}  // namespace morvath::sqlite
