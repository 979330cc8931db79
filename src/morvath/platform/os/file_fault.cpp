/*
 * Publishes the living FileFault through one process-wide pointer, from which Judge counts
 * operations and picks a verdict.
 */
#include "morvath/platform/os/file_fault.h"

namespace morvath {
namespace {

std::atomic<FileFault*> plannedFault = nullptr;

}  // namespace

FileFault::FileFault(const Plan& plan) : plan_(plan) { plannedFault = this; }

FileFault::~FileFault() { plannedFault = nullptr; }

FileFault::Verdict FileFault::Judge(Operation operation) {
  FileFault* fault = plannedFault.load(std::memory_order_acquire);
  if (!fault || !(fault->plan_.operations & operation)) return Verdict::kProceed;

  const Plan& plan = fault->plan_;
  // Operations of kinds outside the plan returned above and are not counted.
  const int64_t ordinal = ++fault->seen_;
  // With nth = 3, operations 1 and 2 proceed, 3 fails, and 4 proceeds unless the plan is lasting.
  if (ordinal < plan.nth || (ordinal > plan.nth && !plan.lasting)) return Verdict::kProceed;
  return plan.torn ? Verdict::kTear : Verdict::kFail;
}

}  // namespace morvath
