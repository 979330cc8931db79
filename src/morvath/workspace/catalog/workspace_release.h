#pragma once

#include <cstdint>

namespace morvath {

class FdbWorkspace;

/// The release of a workspace's system tables, read on the first question.
class WorkspaceRelease {
 public:
  explicit WorkspaceRelease(FdbWorkspace& owner) : workspace(owner) {}

  static constexpr int32_t kNotRead = -99;

  FdbWorkspace& workspace;
  int32_t major = kNotRead;
  int32_t minor = kNotRead;
  int32_t bugfix = kNotRead;
  bool upgrading = false;
  /// Once found true, it is not asked again.
  bool supportsNetworkDatasets = false;
};

}  // namespace morvath
