/*
 * Lets a long operation ask between its steps whether to go on. Each question also advances the
 * progressor, if one is set, and a cancellation holds until `Reset`.
 */
#include <atomic>

#include "morvath/components/values/accessors.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/values/progress.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

class CancelTracker final : public Implements<ITrackCancel> {
 public:
  HRESULT GetCLSID(GUID* classId) override { return Answer(classId, kCancelTrackerClass); }

  HRESULT Continue(VARIANT_BOOL* keepGoing) override {
    RETURN_IF_FAILED(ClearOut(keepGoing));
    // A display that fails is no reason to stop the work.
    if (progressor_) progressor_->Step();
    // The flag is read after the step, so a `Cancel` that arrives during it already counts in this
    // answer.
    return Answer(keepGoing, !cancelled_);
  }

  HRESULT Cancel() override {
    cancelled_ = true;
    return S_OK;
  }

  HRESULT Reset() override {
    cancelled_ = false;
    return S_OK;
  }

  HRESULT get_Progressor(IProgressor** progressor) override {
    return Answer(progressor, progressor_);
  }

  HRESULT putref_Progressor(IProgressor* progressor) override {
    return Keep(progressor_, progressor);
  }

 private:
  // Atomic so that `Cancel` may come from another thread than the one that does the work.
  std::atomic<bool> cancelled_ = false;
  IProgressorPtr progressor_;
};

const auto kRegistered = RegisterClass<CancelTracker>(kCancelTrackerClass);

}  // namespace
}  // namespace morvath
