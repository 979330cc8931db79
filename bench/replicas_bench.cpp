#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/model/class_ids/replicas.h"
#include "morvath/model/replicas/replica.h"
#include "morvath/model/replicas/replica_dataset.h"
#include "morvath/model/workspace/workspace_replicas.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/format.h"
#include "support/comparison.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using DatasetEnum = SimpleEnumerator2<IEnumReplicaDataset, IReplicaDataset>;

String NameOf(int32_t index) { return Format(u"Replica_%d", index); }

/// A workspace with `count` replicas registered, all of them read into its registry.
void Register(const TempWorkspace& workspace, int32_t count) {
  const IWorkspaceReplicasAdmin3Ptr admin(workspace.Get());
  for (int32_t i = 0; i < count; ++i) {
    const auto replica = CreateObject<IReplicaEdit>(kReplicaClass);
    RequireOk(replica->put_Name(NameOf(i)));
    RequireOk(replica->put_Version(u"DEFAULT"));
    RequireOk(replica->put_ReplicaGuid(GuidToText(NewGuid())));
    RequireOk(replica->put_ReplicaType(qeltReplicaTypeTwoWay));
    RequireOk(IReplicaImplPtr(replica)->putref_ReplicaDatasets(
        MakeObject<DatasetEnum>(std::vector<IReplicaDatasetPtr>{})));
    RequireOk(admin->RegisterReplica(IReplicaPtr(replica), nullptr));
  }
  IEnumReplicaPtr all;
  RequireOk(IWorkspaceReplicas2Ptr(workspace.Get())->get_Replicas(&all));
}

/// Finds every one of `count` names, `rounds` times over, and counts what it found.
uint64_t LookUp(const TempWorkspace& workspace, int32_t count, int32_t rounds) {
  const IWorkspaceReplicas2Ptr lookups(workspace.Get());
  uint64_t found = 0;
  for (int32_t round = 0; round < rounds; ++round) {
    for (int32_t i = 0; i < count; ++i) {
      IReplicaPtr replica;
      if (lookups->get_ReplicaByName(NameOf(i), &replica) == S_OK) ++found;
    }
  }
  return found;
}

// The yardstick is the same lookups among 10 replicas: a lookup should not slow as replicas grow.
const bool kGrowth = RegisterComparison("replica-lookup-growth", 1.3, [](Comparison& run) {
  const TempWorkspace large(SchemaForm::kPerKind);
  const TempWorkspace small(SchemaForm::kPerKind);
  Register(large, 1'000);
  Register(small, 10);
  for (int round = 0; round < 3; ++round) {
    run.Ours([&] { return LookUp(large, 1'000, 1); }, 1'000);
    run.Yardstick([&] { return LookUp(small, 10, 100); }, 1'000);
  }
});

}  // namespace
}  // namespace morvath
