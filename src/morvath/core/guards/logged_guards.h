#pragma once

// Guards that tell the server's log what they did. A copy of one undoes, and logs, once more.

#include <cstdint>

#include "morvath/model/enums/server_types.h"
#include "morvath/model/workspace/schema_cache.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::KivCoreUtil {

/// Keeps all schema caches of a workspace active from Activate until the guard ends.
class AutoWorkspaceSchemaCache {
 public:
  AutoWorkspaceSchemaCache() = default;
  AutoWorkspaceSchemaCache(const AutoWorkspaceSchemaCache&) = default;
  AutoWorkspaceSchemaCache& operator=(const AutoWorkspaceSchemaCache&) = default;
  ~AutoWorkspaceSchemaCache() { Deactivate(); }

  /// `label` names the work in the log.
  HRESULT Activate(TextView label, IWorkspaceSchemaCacheImpl* schemaCache);

 private:
  HRESULT Deactivate();

  IWorkspaceSchemaCacheImplPtr schemaCache_;  ///< Null until the caches are active.
  String label_;
};

/// Writes one entry when it ends, with the time since `startClock`, a reading of
/// SteadyMilliseconds.
class AutoServerLogProfiler {
 public:
  AutoServerLogProfiler(int64_t startClock, TextView message, TextView method, int32_t level,
                        qeltVornAstServerMessageCode code)
      : startClock_(startClock), message_(message), method_(method), level_(level), code_(code) {}
  AutoServerLogProfiler(const AutoServerLogProfiler&) = default;
  AutoServerLogProfiler& operator=(const AutoServerLogProfiler&) = default;
  ~AutoServerLogProfiler();

 private:
  int64_t startClock_;
  String message_;
  String method_;
  int32_t level_;
  qeltVornAstServerMessageCode code_;
};

/// Has a workspace track edit deltas from StartEditDeltaTracking until the guard ends.
class EditDeltaTrackingHelper {
 public:
  explicit EditDeltaTrackingHelper(IWorkspace* workspace) : workspace_(workspace) {}
  EditDeltaTrackingHelper(const EditDeltaTrackingHelper&) = default;
  EditDeltaTrackingHelper& operator=(const EditDeltaTrackingHelper&) = default;
  ~EditDeltaTrackingHelper();

  /// E_POINTER for a workspace that can't track them.
  HRESULT StartEditDeltaTracking(TextView label);

 private:
  void FinishEditDeltaTracking();

  IWorkspacePtr workspace_;
  bool started_ = false;
  String label_;
};

}  // namespace morvath::KivCoreUtil
