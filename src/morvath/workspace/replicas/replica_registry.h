#pragma once

#include <map>

#include "morvath/model/replicas/replica.h"
#include "morvath/model/replicas/replica_definitions.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

class FdbWorkspace;

/// The replicas of a workspace, read on the first question. Case matters in their names.
class ReplicaRegistry {
 public:
  explicit ReplicaRegistry(FdbWorkspace& owner) : workspace(owner) {}
  ReplicaRegistry(const ReplicaRegistry&) = delete;
  ~ReplicaRegistry() { ReleaseReplicas(); }

  /// Unbinds the replicas, which callers may still hold, and forgets them.
  void ReleaseReplicas() {
    for (const auto& [name, replica] : replicas) {
      if (const IReplicaImplPtr binding{replica}) binding->putref_Workspace(nullptr);
    }
    replicas.clear();
  }

  FdbWorkspace& workspace;
  std::map<String, IReplicaPtr> replicas;
  std::map<String, IGPSyncReplicaPtr> syncReplicas;
};

}  // namespace morvath
