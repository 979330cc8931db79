/*
 * Lets code on a thread end the SQLite statements that the thread steps. The live scopes form a
 * chain through `outer_`, from `innermostScope` outwards, and SQLite's progress handler asks that
 * chain. The scopes of a thread must end in the reverse order of their start, since each
 * destructor puts back the head that it replaced.
 */
#include "morvath/platform/sqlite/statement_stops.h"

#include <sqlite3.h>

#include <utility>

namespace morvath::sqlite {
namespace {

/// How many of SQLite's virtual-machine steps pass between two questions to the scopes.
constexpr int kStepsBetweenChecks = 1000;

thread_local const StopStatementsWhen* innermostScope = nullptr;

// A nonzero answer makes SQLite interrupt the statement.
int AskScopes(void*) { return ShouldStopStatements() ? 1 : 0; }

}  // namespace

StopStatementsWhen::StopStatementsWhen(std::function<bool()> shouldStop)
    : shouldStop_(std::move(shouldStop)), outer_(std::exchange(innermostScope, this)) {}

StopStatementsWhen::~StopStatementsWhen() { innermostScope = outer_; }

// With the head set to null, the chain looks empty until the destructor restores it.
OutsideStatementStops::OutsideStatementStops() : hidden_(std::exchange(innermostScope, nullptr)) {}

OutsideStatementStops::~OutsideStatementStops() { innermostScope = hidden_; }

bool ShouldStopStatements() {
  for (const StopStatementsWhen* scope = innermostScope; scope; scope = scope->outer_) {
    // An empty function is passed over, as calling it would throw. Only the scope that answers
    // true is marked, and those further out are then not asked.
    if (scope->shouldStop_ && scope->shouldStop_()) {
      scope->stopped_ = true;
      return true;
    }
  }
  return false;
}

void WatchForStops(sqlite3* connection) {
  sqlite3_progress_handler(connection, kStepsBetweenChecks, &AskScopes, nullptr);
}

}  // namespace morvath::sqlite
