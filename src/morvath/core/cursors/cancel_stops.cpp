#include "morvath/core/cursors/cancel_stops.h"

#include <functional>

namespace morvath {

StopStatementsOnCancel::StopStatementsOnCancel(ITrackCancel* tracker)
    : tracker_(tracker),
      stop_(tracker ? std::function<bool()>([this] { return AskTracker(); })
                    : std::function<bool()>()) {}

bool StopStatementsOnCancel::AskTracker() {
  if (!tracker_ || cancelled_) return cancelled_;
  VARIANT_BOOL keepGoing = VARIANT_TRUE;
  // A tracker that can't answer is no reason to stop the work.
  if (SUCCEEDED(tracker_->Continue(&keepGoing)) && !keepGoing) cancelled_ = true;
  return cancelled_;
}

}  // namespace morvath
