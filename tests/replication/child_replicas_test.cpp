#include "morvath/replication/child_replicas.h"

#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/class_ids/replicas.h"
#include "morvath/model/errors/versioning.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/workspace/workspace_replicas.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/format.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using DatasetEnum = SimpleEnumerator2<IEnumReplicaDataset, IReplicaDataset>;

IReplicaPtr NewReplica(qeltReplicaType type, qeltReplicaAccessType access) {
  const auto replica = CreateObject<IReplicaEdit>(kReplicaClass);
  replica->put_Name(Format(u"Copy_%d_%d", int32_t{type}, int32_t{access}));
  replica->put_ReplicaGuid(GuidToText(NewGuid()));
  replica->put_ReplicaType(type);
  replica->put_AccessType(access);
  IReplicaImplPtr(replica)->putref_ReplicaDatasets(
      MakeObject<DatasetEnum>(std::vector<IReplicaDatasetPtr>{}));
  return IReplicaPtr(replica);
}

class ChildReplicas : public testing::TestWithParam<SchemaForm> {
 protected:
  TempWorkspace workspace_{GetParam()};
};

TEST_P(ChildReplicas, AWorkspaceWithoutVersionsTakesOnlyWhatItCanSync) {
  const struct {
    qeltReplicaType type;
    qeltReplicaAccessType access;
    HRESULT expected;
  } cases[] = {
      {qeltReplicaTypeTwoWay, qeltReplicaBothReadWrite, kErrorReplicaAccessNeedsVersioning},
      {qeltReplicaTypeTwoWay, qeltReplicaParentReadOnly, kErrorArchivingNeedsVersioning},
      {qeltReplicaTypeTwoWay, qeltReplicaChildReadOnly, S_OK},
      {qeltReplicaTypeCheckOut, qeltReplicaBothReadWrite, S_OK},
  };
  for (const auto& [type, access, expected] : cases) {
    const IReplicaPtr replica = NewReplica(type, access);
    EXPECT_EQ(KIVReplicationUtil::RegisterChildReplica(replica, workspace_, VARIANT_TRUE), expected)
        << type << " " << access;
    IReplicaPtr found;
    EXPECT_EQ(workspace_.As<IWorkspaceReplicas2>()->get_ReplicaByGuid(
                  TextOf(replica, &IReplica::get_ReplicaGuid), &found),
              expected == S_OK ? S_OK : S_FALSE);
  }
}

TEST_P(ChildReplicas, TheChildOfAParentReplicaIsRegisteredOnceWithoutItsCredentials) {
  const IReplicaPtr parent = NewReplica(qeltReplicaTypeTwoWay, qeltReplicaChildReadOnly);
  const auto partner = CreateObject<IWorkspaceName>(kWorkspaceNameClass);
  partner->put_WorkspaceFactoryProgID(u"qelt.SqliteWorkspaceFactory");
  partner->putref_ConnectionProperties(MakePropertySet(
      {{u"DATABASE", Variant(u"/data/p.sqlite")}, {u"PASSWORD", Variant(u"pw-9")}}));
  IReplicaEditPtr(parent)->putref_ConnectionInfo(partner);

  IGPReplicaPtr child;
  ASSERT_OK(KIVReplicationUtil::GetChildReplicaFromParentReplica(parent, &child));
  EXPECT_EQ(ValueOf(child, &IGPReplica::get_Role, qeltReplicaRoleParent), qeltReplicaRoleChild);
  const String text = TextOf(child, &IGPReplica::get_ConnectionText);
  EXPECT_NE(text.FindNoCase(u"/data/p.sqlite"), -1);
  EXPECT_EQ(text.FindNoCase(u"pw-9"), -1);

  ASSERT_OK(KIVReplicationUtil::RegisterChildReplica(child, workspace_));
  EXPECT_EQ(KIVReplicationUtil::RegisterChildReplica(child, workspace_),
            kErrorReplicaAlreadyRegistered);
}

INSTANTIATE_TEST_SUITE_P(BothForms, ChildReplicas, testing::ValuesIn(kBothSchemaForms));

}  // namespace
}  // namespace morvath
