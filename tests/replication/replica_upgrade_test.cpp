#include "morvath/replication/replica_upgrade.h"

#include <map>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/replicas.h"
#include "morvath/model/errors/versioning.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/replicas/replica.h"
#include "morvath/model/replicas/replica_dataset.h"
#include "morvath/model/replicas/replica_definitions.h"
#include "morvath/model/workspace/workspace_replicas.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/replication/versions/version_renaming.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using DatasetEnum = SimpleEnumerator2<IEnumReplicaDataset, IReplicaDataset>;
using Names = std::vector<String>;

/// The versions of a versioned workspace, found and renamed by exact name.
class Versions final : public Implements<IWorkspace, IVersionedWorkspace> {
 public:
  class Version final : public Implements<IVersion> {
   public:
    Version(Versions& owner, TextView name) : owner_(owner), name_(name) {}
    HRESULT get_VersionName(BSTR* name) override { return Answer(name, name_); }
    HRESULT put_VersionName(TextView name) override {
      if (owner_.refusedName == name) return E_ACCESSDENIED;
      const ComPtr<Version> self(this);
      owner_.versions_.erase(name_);
      name_ = name;
      owner_.versions_[name_] = self;
      return S_OK;
    }
    HRESULT RefreshVersion() override { return S_OK; }
    HRESULT DeleteVersion() override { return E_NOTIMPL; }
    HRESULT CreateVersion(TextView, IVersion**) override { return E_NOTIMPL; }

   private:
    Versions& owner_;
    String name_;
  };

  explicit Versions(const Names& names) {
    for (const String& name : names) versions_[name] = MakeObject<Version>(*this, name);
  }

  Names All() const {
    Names names;
    for (const auto& [name, version] : versions_) names.push_back(name);
    return names;
  }

  HRESULT FindVersion(TextView name, IVersion** version) override {
    RETURN_IF_FAILED(ClearOut(version));
    const auto found = versions_.find(String(name));
    return found == versions_.end() ? kErrorVersionNotFound : Answer(version, found->second);
  }
  HRESULT get_CurrentVersion(IVersion** version) override { return ClearOut(version); }
  HRESULT get_DefaultVersion(IVersion** version) override { return ClearOut(version); }
  HRESULT get_ConnectionProperties(IPropertySet**) override { return E_NOTIMPL; }
  HRESULT get_WorkspaceFactory(IWorkspaceFactory**) override { return E_NOTIMPL; }
  HRESULT get_Datasets(qeltDatasetType, IEnumDataset**) override { return E_NOTIMPL; }
  HRESULT get_DatasetNames(qeltDatasetType, IEnumDatasetName**) override { return E_NOTIMPL; }
  HRESULT get_PathName(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Type(qeltWorkspaceType*) override { return E_NOTIMPL; }
  HRESULT IsDirectory(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Exists(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT ExecuteSQL(TextView) override { return E_NOTIMPL; }

  String refusedName;

 private:
  std::map<String, ComPtr<Version>> versions_;
};

IReplicaPtr NewReplica(TextView name, qeltReplicaType type, qeltReplicaAccessType access,
                       int32_t myGen, int32_t kind = 0) {
  const auto replica = CreateObject<IReplicaEdit>(kReplicaClass);
  replica->put_Name(name);
  replica->put_ReplicaType(type);
  replica->put_AccessType(access);
  IReplicaImplPtr(replica)->put_MyGen(myGen);
  IReplicaImplPtr(replica)->put_SyncVersionKind(kind);
  return IReplicaPtr(replica);
}

TEST(ReplicaVersionRenaming, MovesReceiveVersionsOnceAndSendVersionsThatExist) {
  const auto versions = MakeObject<Versions>(
      Names{u"SYNC_SEND_3_0", u"SYNC_SEND_3_2", u"SYNC_RECEIVE_3_0", u"SYNC_RECEIVE_3_1",
            u"SYNC_RECEIVE_REC_3_0", u"SYNC_RECEIVE_REC_3_1", u"SYNC_SEND_4_0"});
  const IReplicaPtr replica = NewReplica(u"R", qeltReplicaTypeTwoWay, qeltReplicaBothReadWrite, 2);
  KIVReplicationUtil::VersionMoves moves;
  ASSERT_OK(KIVReplicationUtil::RenameReplicaVersions(versions, replica, 3, 9, moves));
  Names order;
  for (const auto& [old, temporary] : moves.newNames) order.push_back(old);
  EXPECT_EQ(order, (Names{u"SYNC_RECEIVE_REC_3_1", u"SYNC_RECEIVE_3_1", u"SYNC_RECEIVE_REC_3_0",
                          u"SYNC_RECEIVE_3_0", u"SYNC_SEND_3_0", u"SYNC_SEND_3_2"}));
  ASSERT_OK(KIVReplicationUtil::FinishVersionNames(moves));
  EXPECT_EQ(versions->All(),
            (Names{u"SYNC_RECEIVE_9_0", u"SYNC_RECEIVE_9_1", u"SYNC_RECEIVE_REC_9_0",
                   u"SYNC_RECEIVE_REC_9_1", u"SYNC_SEND_4_0", u"SYNC_SEND_9_0", u"SYNC_SEND_9_2"}));
}

TEST(ReplicaVersionRenaming, MovesReceiveVersionsOfAReplicaWithoutSendVersions) {
  const auto versions = MakeObject<Versions>(Names{u"SYNC_RECEIVE_3_0"});
  KIVReplicationUtil::VersionMoves moves;
  ASSERT_OK(KIVReplicationUtil::RenameReplicaVersions(
      versions, NewReplica(u"R", qeltReplicaTypeTwoWay, qeltReplicaBothReadWrite, 1), 3, 9, moves));
  ASSERT_OK(KIVReplicationUtil::FinishVersionNames(moves));
  EXPECT_EQ(versions->All(), Names{u"SYNC_RECEIVE_9_0"});
}

TEST(ReplicaVersionRenaming, RemovesOnlyTheTrailingMarker) {
  const auto versions = MakeObject<Versions>(Names{u"A_TMP_B_3", u"PARCELS_SYNC_3"});
  KIVReplicationUtil::VersionMoves moves;
  ASSERT_OK(KIVReplicationUtil::RenameReplicaVersions(
      versions, NewReplica(u"A_TMP_B", qeltReplicaTypeTwoWay, qeltReplicaChildReadOnly, -1, 3), 3,
      9, moves));
  ASSERT_OK(KIVReplicationUtil::RenameReplicaVersions(
      versions, NewReplica(u"Parcels", qeltReplicaTypeCheckOut, qeltReplicaBothReadWrite, 0), 3, 9,
      moves));
  EXPECT_EQ(versions->All(), (Names{u"A_TMP_B_9_TMP_", u"PARCELS_SYNC_9_TMP_"}));
  ASSERT_OK(KIVReplicationUtil::FinishVersionNames(moves));
  EXPECT_EQ(versions->All(), (Names{u"A_TMP_B_9", u"PARCELS_SYNC_9"}));
}

TEST(ReplicaVersionRenaming, AFailureGivesTheReplicasVersionsTheirNamesBack) {
  const auto versions = MakeObject<Versions>(Names{u"SYNC_SEND_3_0", u"SYNC_SEND_3_1"});
  versions->refusedName = u"SYNC_SEND_9_1_TMP_";
  KIVReplicationUtil::VersionMoves moves;
  EXPECT_EQ(KIVReplicationUtil::RenameReplicaVersions(
                versions, NewReplica(u"R", qeltReplicaTypeTwoWay, qeltReplicaChildReadOnly, 1), 3,
                9, moves),
            E_ACCESSDENIED);
  ASSERT_OK(KIVReplicationUtil::UndoReplicaVersionNames(moves));
  EXPECT_EQ(versions->All(), (Names{u"SYNC_SEND_3_0", u"SYNC_SEND_3_1"}));
  EXPECT_TRUE(moves.moved.empty());
}

TEST(ReplicaVersionRenaming, FindsTheMarkedVersionsOfAReplicaMovedBefore) {
  const auto versions = MakeObject<Versions>(Names{u"SYNC_SEND_9_0_TMP_", u"SYNC_SEND_9_1"});
  KIVReplicationUtil::VersionMoves moves;
  ASSERT_OK(KIVReplicationUtil::FindUnfinishedVersionNames(
      versions, NewReplica(u"R", qeltReplicaTypeTwoWay, qeltReplicaChildReadOnly, 1), 9, moves));
  ASSERT_OK(KIVReplicationUtil::FinishVersionNames(moves));
  EXPECT_EQ(versions->All(), (Names{u"SYNC_SEND_9_0", u"SYNC_SEND_9_1"}));
}

TEST(ReplicaUpgrade, GivesAReplicaTheIdOfItsItem) {
  TempWorkspace workspace(SchemaForm::kCatalog);
  const auto replica = CreateObject<IReplicaEdit>(kReplicaClass);
  replica->put_Name(u"Town_Copy");
  replica->put_ReplicaGuid(GuidToText(NewGuid()));
  IReplicaImplPtr(replica)->putref_ReplicaDatasets(
      MakeObject<DatasetEnum>(std::vector<IReplicaDatasetPtr>{}));
  int32_t id = -1;
  ASSERT_OK(workspace.As<IWorkspaceReplicasAdmin3>()->RegisterReplica(IReplicaPtr(replica), &id));

  ICatalogSearchPtr search;
  ASSERT_OK(KivCatalogUtil::GetCatalog(workspace.Get(), &search));
  ICatalogItemPtr item;
  ASSERT_OK(search->GetItemByDatasetID(id, &item));
  IGPReplicaPtr definition;
  ASSERT_OK(KivCatalogUtil::ReadDefinition(item, &definition));
  ASSERT_OK(definition->put_ID(id + 40));
  ASSERT_OK(KivCatalogUtil::WriteDefinition(workspace, item, definition));

  ASSERT_OK(KIVReplicationUtil::UpgradeReplicas(workspace));
  ASSERT_OK(search->GetItemByDatasetID(id, &item));
  ASSERT_OK(KivCatalogUtil::ReadDefinition(item, &definition));
  EXPECT_EQ(ValueOf(definition, &IGPReplica::get_ID, -1), id);
  ASSERT_OK(KIVReplicationUtil::UpgradeReplicas(workspace));
}

}  // namespace
}  // namespace morvath
