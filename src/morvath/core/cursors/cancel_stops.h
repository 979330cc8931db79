#pragma once

#include "morvath/model/values/progress.h"
#include "morvath/platform/sqlite/statement_stops.h"

namespace morvath {

/// While it lives, a database statement that the calling thread steps ends once `tracker` answers
/// that the operation is cancelled, so that a cursor's step that runs long can be stopped too. The
/// tracker is asked every few thousand of the database's steps, and each question counts as one of
/// its continue queries. A null tracker leaves every statement alone. The tracker is not held: the
/// caller keeps it alive for the scope's life.
class [[nodiscard]] StopStatementsOnCancel {
 public:
  explicit StopStatementsOnCancel(ITrackCancel* tracker);
  StopStatementsOnCancel(const StopStatementsOnCancel&) = delete;
  StopStatementsOnCancel& operator=(const StopStatementsOnCancel&) = delete;

  /// Asks the tracker now, as between two rows. False without a tracker, and when the tracker
  /// fails to answer; true from the first cancel on.
  bool AskTracker();
  /// Whether the tracker has answered, to this scope, that the operation is cancelled; after that
  /// the failure of a statement is the cancel's doing.
  bool Cancelled() const { return cancelled_; }

 private:
  ITrackCancel* const tracker_;
  bool cancelled_ = false;
  const sqlite::StopStatementsWhen stop_;
};

}  // namespace morvath
