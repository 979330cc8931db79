#pragma once

#include <functional>

struct sqlite3;

namespace morvath::sqlite {

/// While it lives, every statement that the calling thread steps, on any connection, ends with
/// SQLITE_INTERRUPT once `shouldStop` answers true, which it is asked every few thousand of
/// SQLite's steps. Scopes nest, and an outer one stops the statements of an inner one too. A
/// statement that runs outside every scope is left alone.
class [[nodiscard]] StopStatementsWhen {
 public:
  explicit StopStatementsWhen(std::function<bool()> shouldStop);
  StopStatementsWhen(const StopStatementsWhen&) = delete;
  StopStatementsWhen& operator=(const StopStatementsWhen&) = delete;
  ~StopStatementsWhen();

  /// Whether this scope has ended a statement, so that whatever the statement was to give is
  /// missing, even where the caller of the statement went on without it.
  bool Stopped() const { return stopped_; }

 private:
  friend bool ShouldStopStatements();
  friend class OutsideStatementStops;

  std::function<bool()> shouldStop_;
  const StopStatementsWhen* outer_;
  mutable bool stopped_ = false;
};

/// While it lives, the statements that the calling thread steps are outside every scope that was
/// open when it began: they do work that was asked for before those scopes, and is not theirs to
/// stop.
class [[nodiscard]] OutsideStatementStops {
 public:
  OutsideStatementStops();
  OutsideStatementStops(const OutsideStatementStops&) = delete;
  OutsideStatementStops& operator=(const OutsideStatementStops&) = delete;
  ~OutsideStatementStops();

 private:
  const StopStatementsWhen* hidden_;
};

/// Whether a scope of the calling thread asks that its statements end.
bool ShouldStopStatements();

/// Lets the scopes of the thread that steps a statement end it; every connection has it.
void WatchForStops(sqlite3* connection);

}  // namespace morvath::sqlite
