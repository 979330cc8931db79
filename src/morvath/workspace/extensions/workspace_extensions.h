#pragma once

#include <vector>

#include "morvath/model/workspace/extensions.h"

namespace morvath {

class FdbWorkspace;

/// The extensions of a workspace, each held through its site, in the order of loading.
class WorkspaceExtensions {
 public:
  explicit WorkspaceExtensions(FdbWorkspace& owner) : workspace(owner) {}

  struct Entry {
    IWorkspaceExtensionSitePtr site;
    /// Whether it was loaded from a registration that the workspace stores.
    bool persisted = false;
  };

  FdbWorkspace& workspace;
  std::vector<Entry> workspaceExtensions;
  std::vector<Entry> datasetExtensions;
};

}  // namespace morvath
