#include "morvath/replication/child_replicas.h"

#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/class_ids/replicas.h"
#include "morvath/model/errors/versioning.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/versions/version.h"
#include "morvath/model/workspace/workspace_replicas.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/framework/text/format.h"
#include "support/errors.h"
#include "support/sqlite_connections.h"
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

/// The versions that a test's versioned database made, each under its parent's name.
struct MadeVersion {
  String parent, name;
  bool isReplicaVersion = false;
  bool operator==(const MadeVersion&) const = default;
};

/// A version of a storage module with versions, which records the versions made under it.
class RecordingVersion final : public Implements<IVersion, IVersionImpl> {
 public:
  RecordingVersion(TextView name, std::vector<MadeVersion>& made, const String& refused)
      : name_(name), made_(made), refused_(refused) {}

  HRESULT get_VersionName(BSTR* name) override { return Answer(name, name_); }
  HRESULT CreateVersion(TextView name, IVersion** created) override {
    RETURN_IF_FAILED(ClearOut(created));
    if (name == refused_) return E_ACCESSDENIED;
    made_.push_back({name_, String(name)});
    return Answer(created, MakeObject<RecordingVersion>(name, made_, refused_));
  }
  HRESULT put_IsReplicaVersion(VARIANT_BOOL value) override {
    // Marks the entry under which this version was recorded.
    for (MadeVersion& entry : made_) {
      if (entry.name == name_) entry.isReplicaVersion = value != VARIANT_FALSE;
    }
    return S_OK;
  }
  HRESULT put_VersionName(TextView) override { return E_NOTIMPL; }
  HRESULT RefreshVersion() override { return E_NOTIMPL; }
  HRESULT DeleteVersion() override { return E_NOTIMPL; }
  HRESULT get_IsProtected(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_IsConflictVersion(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_IsReplicaVersion(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_Parent(IVersion**) override { return E_NOTIMPL; }
  HRESULT get_IsHeld(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_IsHeld(VARIANT_BOOL) override { return E_NOTIMPL; }

 private:
  String name_;
  std::vector<MadeVersion>& made_;
  const String& refused_;
};

/// The versions of the database, whose current version is its default.
class VersionList final : public Implements<IVersionedWorkspace> {
 public:
  VersionList(std::vector<MadeVersion>& made, const String& refused)
      : standard_(MakeObject<RecordingVersion>(u"DEFAULT", made, refused)) {}
  HRESULT get_CurrentVersion(IVersion** version) override { return Answer(version, standard_); }
  HRESULT get_DefaultVersion(IVersion** version) override { return Answer(version, standard_); }
  HRESULT FindVersion(TextView, IVersion**) override { return E_NOTIMPL; }

 private:
  IVersionPtr standard_;
};

/// What the database does once a child replica is registered: what the test says.
class RegistrationHook final : public Implements<IChildReplicaRegistration> {
 public:
  HRESULT ChildReplicaRegistered() override {
    ++calls;
    return result;
  }
  int32_t calls = 0;
  HRESULT result = S_OK;
};

/// A connection to the test's file that answers as a versioned database.
class VersionedConnection : public sqlite::SqliteWorkspace {
 public:
  HRESULT QueryInterface(const GUID& iid, void** object) override {
    if (iid == IVersionedWorkspace::kId) return versions->QueryInterface(iid, object);
    if (iid == IChildReplicaRegistration::kId) return hook->QueryInterface(iid, object);
    return SqliteWorkspace::QueryInterface(iid, object);
  }

  std::vector<MadeVersion> made;
  String refused;
  ComPtr<VersionList> versions = MakeObject<VersionList>(made, refused);
  ComPtr<RegistrationHook> hook = MakeObject<RegistrationHook>();
};

TEST_P(ChildReplicas, AVersionedWorkspaceMakesTheSyncVersionsOfTheReplica) {
  const auto connection = ConnectWith<VersionedConnection>(workspace_);
  IWorkspace* versioned = static_cast<IWorkspace*>(connection.Get());
  const IWorkspaceReplicas2Ptr registry(versioned);
  int32_t count = 0;
  const auto register_ = [&](qeltReplicaType type, qeltReplicaAccessType access, TextView version,
                             int32_t& id) {
    connection->made.clear();
    const IReplicaPtr replica = NewReplica(type, access);
    IReplicaEditPtr(replica)->put_Name(Format(u"Versioned_%d", ++count));
    IReplicaEditPtr(replica)->put_Version(version);
    const HRESULT result =
        KIVReplicationUtil::RegisterChildReplica(replica, versioned, VARIANT_TRUE);
    IReplicaPtr found;
    id = registry->get_ReplicaByGuid(TextOf(replica, &IReplica::get_ReplicaGuid), &found) == S_OK
             ? ValueOf(found, &IReplica::get_ReplicaID, -1)
             : -1;
    return result;
  };

  int32_t id = -1;
  ASSERT_OK(register_(qeltReplicaTypeTwoWay, qeltReplicaParentReadOnly, u"", id));
  EXPECT_EQ(connection->made,
            (std::vector<MadeVersion>{{u"DEFAULT", Format(u"SYNC_SEND_%d_0", id), true}}));

  ASSERT_OK(register_(qeltReplicaTypeCheckOut, qeltReplicaBothReadWrite, u"qa", id));
  const String sync = Format(u"QA_SYNC_%d", id);
  EXPECT_EQ(connection->made,
            (std::vector<MadeVersion>{{u"DEFAULT", sync, true}, {sync, u"qa", false}}));

  // A version that can't be made leaves no replica registered.
  connection->refused = u"qa";
  EXPECT_EQ(register_(qeltReplicaTypeCheckOut, qeltReplicaBothReadWrite, u"qa", id),
            E_ACCESSDENIED);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(connection->hook->calls, 2);

  // Nor does one that the database refuses once it is registered.
  connection->refused.clear();
  connection->hook->result = E_ABORT;
  EXPECT_EQ(register_(qeltReplicaTypeTwoWay, qeltReplicaChildReadOnly, u"", id), E_ABORT);
  EXPECT_EQ(id, -1);
}

INSTANTIATE_TEST_SUITE_P(BothForms, ChildReplicas, testing::ValuesIn(kBothSchemaForms));

}  // namespace
}  // namespace morvath
