/*
 * Pairs a change on a workspace with its undoing in a destructor, and writes log entries about
 * both, or just times a stretch of work. Each guard notes what it holds only after the starting
 * call succeeded, so the destructor undoes nothing that didn't begin. The labels are stored
 * because the closing entry is written long after the caller's text was passed in.
 */
#include "morvath/core/guards/logged_guards.h"

#include <ios>

#include "morvath/core/logging/server_log.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/clock.h"

namespace morvath::KivCoreUtil {

namespace {

// Milliseconds become fractional seconds: a start at 2000 read at 3500 gives 1.5.
double SecondsSince(int64_t startClock) {
  return static_cast<double>(SteadyMilliseconds() - startClock) / 1000.0;
}

void LogDebug(TextView method, TextView text) {
  AddServerLog(kServerLogDebug, method, qeltServerMessageDebug, text);
}

}  // namespace

HRESULT AutoWorkspaceSchemaCache::Activate(TextView label, IWorkspaceSchemaCacheImpl* schemaCache) {
  if (!schemaCache) return E_POINTER;

  const int64_t start = SteadyMilliseconds();
  RETURN_IF_FAILED(schemaCache->ActivateAllSchemaCaches());
  // Read before the former caches are given up, so that their deactivation isn't counted in the
  // logged time.
  const double seconds = SecondsSince(start);
  // The new caches are active by now, so a failure above leaves the guard with its former
  // workspace and label. For the same workspace nothing is deactivated, as that would switch off
  // what was just activated. The label must change after this call, which logs the old one.
  if (schemaCache_ != schemaCache) Deactivate();  // Nobody else would.
  schemaCache_ = schemaCache;
  label_ = label;
  AddServerLog(kServerLogDebug, u"KivCoreUtil::AutoWorkspaceSchemaCache::Activate",
               qeltServerMessageSchemaCachesActivated, seconds,
               Format(u"Activated AllSchemaCaches for %s.", label_));
  return S_OK;
}

HRESULT AutoWorkspaceSchemaCache::Deactivate() {
  if (!schemaCache_) return S_OK;

  const int64_t start = SteadyMilliseconds();
  // A failure returns here, so the log has an entry only for caches that were really deactivated.
  RETURN_IF_FAILED(schemaCache_->DeactivateAllSchemaCaches());
  AddServerLog(kServerLogDebug, u"KivCoreUtil::AutoWorkspaceSchemaCache::Deactivate",
               qeltServerMessageSchemaCachesDeactivated, SecondsSince(start),
               Format(u"Deactivated AllSchemaCaches for %s.", label_));
  return S_OK;
}

AutoServerLogProfiler::~AutoServerLogProfiler() {
  AddServerLog(level_, method_, code_, SecondsSince(startClock_), message_);
}

EditDeltaTrackingHelper::~EditDeltaTrackingHelper() {
  // A destructor is noexcept by default, and an exception that left it would end the process. A
  // stream failure becomes a log entry instead.
  try {
    if (started_) FinishEditDeltaTracking();
  } catch (const std::ios_base::failure& failure) {
    LogDebug(u"KivCoreUtil::EditDeltaTrackingHelper::~EditDeltaTrackingHelper",
             Format(u"std::ios_base::failure exception thrown. Explaination %s.", failure.what()));
  }
}

HRESULT EditDeltaTrackingHelper::StartEditDeltaTracking(TextView label) {
  const IEditDeltaTrackingPtr tracking(workspace_);
  if (!tracking) return E_POINTER;

  RETURN_IF_FAILED(tracking->StartEditDeltaTracking());
  // Set only after success; the destructor reads it to decide whether there is tracking to finish.
  started_ = true;
  label_ = label;
  LogDebug(u"KivCoreUtil::EditDeltaTrackingHelper::StartEditDeltaTracking",
           Format(u"%s. Called StartEditDeltaTracking.", label_));
  return S_OK;
}

void EditDeltaTrackingHelper::FinishEditDeltaTracking() {
  const IEditDeltaTrackingPtr tracking(workspace_);
  // Nobody can receive an error from the destructor, so a failure just leaves the closing entry
  // out of the log.
  if (!tracking || FAILED(tracking->FinishEditDeltaTracking())) return;
  LogDebug(u"KivCoreUtil::EditDeltaTrackingHelper::FinishEditDeltaTracking",
           Format(u"%s. Called FinishEditDeltaTracking.", label_));
}

}  // namespace morvath::KivCoreUtil
