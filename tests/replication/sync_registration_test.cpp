/*
 * Tests registering a sync replica whose name may be taken, making a free name from a clock, and
 * moving a replica's generations on to that clock. Calls go through a wrapper around a temporary
 * SQLite workspace: it answers the database time itself, counts readings and registrations, and
 * passes name checks and registrations on to the real registry unless a switch makes them fail.
 * Because the clock starts at a known millisecond and moves on by one per reading, generated names
 * can be predicted. Tests that need a given name set the clock back before the call.
 */
#include "morvath/replication/generation/sync_registration.h"

#include <gmock/gmock.h>

#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/replicas.h"
#include "morvath/model/errors/versioning.h"
#include "morvath/model/workspace/storage_kinds.h"
#include "morvath/model/workspace/workspace_replicas.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/time/ole_date.h"
#include "support/errors.h"
#include "support/fake_server.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

namespace Sync = KIVSyncReplicationUtil;

constexpr int64_t kStart = 1767000000000;  // milliseconds since 1970

/// A SQLite workspace's registry with a database clock of its own, which moves on a millisecond at
/// each reading. Its name check can be made to fail, and its registration to refuse every name.
class ClockedWorkspace final
    : public Implements<IWorkspace, IWorkspaceReplicasImpl, IWorkspaceReplicasAdminImpl,
                        IStorageWorkspaceImpl> {
 public:
  explicit ClockedWorkspace(IWorkspace* inner) : inner_(inner) {}

  // The old value is answered and the clock then moves on: the first reading gives kStart, the
  // second kStart + 1. The number goes out as an OLE date, so the milliseconds must survive the
  // conversion there and back for the generated names to match.
  HRESULT get_DatabaseTime(VARIANT* time) override {
    ++readings;
    return Answer(time, Variant::Date(ConvertFromJStime(now++)));
  }
  HRESULT GetReplicaCount(TextView name, VARIANT_BOOL byGuid, int32_t* count) override {
    if (nameCheckFails) return E_FAIL;
    return IWorkspaceReplicasImplPtr(inner_)->GetReplicaCount(name, byGuid, count);
  }
  // Counts tries, not successes: the counter goes up before the switch or the inner registry can
  // refuse.
  HRESULT RegisterSyncReplica(IGPSyncReplica* replica, int32_t* id) override {
    ++registrations;
    if (refusesEveryName) return kErrorReplicaAlreadyExists;
    return IWorkspaceReplicasAdminImplPtr(inner_)->RegisterSyncReplica(replica, id);
  }

  // Tests write this directly; setting it to kStart makes the next generated name end in kStart
  // again.
  int64_t now = kStart;
  int32_t readings = 0;
  int32_t registrations = 0;
  bool nameCheckFails = false;
  bool refusesEveryName = false;

  // What the functions under test do not use.
  HRESULT get_ConnectionProperties(IPropertySet**) override { return E_NOTIMPL; }
  HRESULT get_WorkspaceFactory(IWorkspaceFactory**) override { return E_NOTIMPL; }
  HRESULT get_Datasets(qeltDatasetType, IEnumDataset**) override { return E_NOTIMPL; }
  HRESULT get_DatasetNames(qeltDatasetType, IEnumDatasetName**) override { return E_NOTIMPL; }
  HRESULT get_PathName(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Type(qeltWorkspaceType*) override { return E_NOTIMPL; }
  HRESULT IsDirectory(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Exists(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT ExecuteSQL(TextView) override { return E_NOTIMPL; }
  HRESULT get_Replicas2(VARIANT_BOOL, IEnumReplica**) override { return E_NOTIMPL; }
  HRESULT get_SyncReplicas(IEnumGPSyncReplica**) override { return E_NOTIMPL; }
  HRESULT get_SyncReplicaByName(TextView, IGPSyncReplica**) override { return E_NOTIMPL; }
  HRESULT get_SyncReplicaByID(int32_t, IGPSyncReplica**) override { return E_NOTIMPL; }
  HRESULT get_SyncReplicaByGuid(TextView, IGPSyncReplica**) override { return E_NOTIMPL; }
  HRESULT RefreshSyncReplicas() override { return E_NOTIMPL; }
  HRESULT RefreshSyncReplica(TextView, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT RefreshReplicaEx(TextView, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_ReplicaNames(IStringArray**) override { return E_NOTIMPL; }
  HRESULT IsVersionReferencedBySyncReplicas(TextView, VARIANT_BOOL*, IStringArray**,
                                            IStringArray**) override {
    return E_NOTIMPL;
  }
  HRESULT GetReplicaIdsForReplicaVersion(int32_t, TextView, int32_t*, IStringArray**) override {
    return E_NOTIMPL;
  }
  HRESULT ClearReplicaNames() override { return E_NOTIMPL; }
  HRESULT WriteGenerationNumbersAndState(IReplica2*) override { return E_NOTIMPL; }
  HRESULT RefreshGenerationNumbers(IReplica2*) override { return E_NOTIMPL; }
  HRESULT IsVersionReferencedByReplica(TextView, VARIANT_BOOL*, BSTR*, BSTR*, int32_t*) override {
    return E_NOTIMPL;
  }
  HRESULT GetReplicaReconcileReceiveName(TextView, BSTR*) override { return E_NOTIMPL; }
  HRESULT GetReplicaReconcileReceiveNames(TextView, BSTR*, BSTR*) override { return E_NOTIMPL; }
  HRESULT RegisterReplica2(IReplica*, VARIANT_BOOL, VARIANT_BOOL, int32_t*) override {
    return E_NOTIMPL;
  }
  HRESULT UnregisterSyncReplica(IGPSyncReplica*) override { return E_NOTIMPL; }
  HRESULT ValidateSyncReplica(IGPSyncReplica*) override { return E_NOTIMPL; }
  HRESULT UpdateReplicaGenerationNumbers(IGPSyncReplica*) override { return E_NOTIMPL; }
  HRESULT StartReplicaTracking(TextView) override { return E_NOTIMPL; }
  HRESULT GetParentDatasetName(TextView, qeltDatasetType, BSTR*) override { return E_NOTIMPL; }
  HRESULT get_IsOfflineMobile(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_IsSqlServer(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_IsHostedSqlServer(VARIANT_BOOL*) override { return E_NOTIMPL; }

 private:
  IWorkspacePtr inner_;
};

// The dataset list is set but empty, since most tests here look at the name; the generation test
// puts its own list in its place.
IGPSyncReplicaPtr ParentReplica(TextView name) {
  const auto replica = CreateObject<IGPSyncReplica>(kGPSyncReplicaClass);
  replica->put_Name(name);
  replica->put_Role(qeltReplicaRoleParent);
  replica->putref_SyncDatasets(CreateObject<IGPSyncDatasets>(kGPSyncDatasetsClass));
  return replica;
}

class SyncRegistration : public testing::Test {
 protected:
  // Asks the stored item table itself, so a row left by a refused registration would show here
  // even if no replica object knew of it. The inner query sorts, so that group_concat joins the
  // names in a fixed order.
  std::string SyncReplicaItems() const {
    return workspace_.PlainSql(
        "SELECT group_concat(PhysicalName, ',') FROM (SELECT PhysicalName FROM KIV_Items WHERE "
        "Type = '{5B966567-FB87-4DDE-938B-B4B37423539D}' ORDER BY PhysicalName)");
  }

  // Must stay above clocked_, whose initializer reads it; members are also destroyed in reverse,
  // so the wrapper lets go before the workspace does.
  TempWorkspace workspace_{SchemaForm::kCatalog};
  ComPtr<ClockedWorkspace> clocked_ = MakeObject<ClockedWorkspace>(workspace_.Get());
};

TEST_F(SyncRegistration, RegistersUnderAGeneratedNameWhenTheNameIsTaken) {
  int32_t first = 0, second = 0;
  // The two numbers are the reattempts allowed after the first registration and the tries at a
  // free name within each reattempt. Here neither is needed, as the name is free.
  ASSERT_OK(Sync::RegisterSyncReplicaWithReattempts(clocked_, ParentReplica(u"ParcelsOfTheTown"), 2,
                                                    3, &first));
  EXPECT_EQ(clocked_->registrations, 1);

  const IGPSyncReplicaPtr again = ParentReplica(u"ParcelsOfTheTown");
  ASSERT_OK(Sync::RegisterSyncReplicaWithReattempts(clocked_, again, 2, 3, &second));
  // One from the first call, then two from the second: the refused try under the taken name and
  // the retry under the generated one.
  EXPECT_EQ(clocked_->registrations, 3);
  EXPECT_NE(first, second);
  // The 16 characters of ParcelsOfTheTown are cut to 13 before the underscore and the clock are
  // put on. The number is kStart itself, because the first call succeeded without reading the
  // clock.
  const String expected = u"ParcelsOfTheT_" + String(FromUtf8(std::to_string(kStart)));
  EXPECT_EQ(NameOf(again), expected);
  // The generated name sorts first: at the fourteenth character '_' (0x5F) comes before 'o'
  // (0x6F).
  EXPECT_EQ(SyncReplicaItems(), "ParcelsOfTheT_" + std::to_string(kStart) + ",ParcelsOfTheTown");
}

TEST_F(SyncRegistration, GivesUpAfterTheReattemptsAndLeavesNoHalfRegisteredReplica) {
  int32_t id = 0;
  ASSERT_OK(Sync::RegisterSyncReplicaWithReattempts(clocked_, ParentReplica(u"Town"), 0, 1, &id));
  const IGPSyncReplicaPtr taken = ParentReplica(u"Town");
  // With no reattempts allowed the registry's own error comes back, the replica keeps its name and
  // the clock is not read.
  EXPECT_EQ(Sync::RegisterSyncReplicaWithReattempts(clocked_, taken, 0, 1, &id),
            kErrorReplicaAlreadyExists);
  EXPECT_EQ(NameOf(taken), u"Town");
  EXPECT_EQ(clocked_->readings, 0);

  // Every generated name is taken too: the generation's failure ends the registration.
  clocked_->now = kStart;
  ASSERT_OK(Sync::RegisterSyncReplicaWithReattempts(
      clocked_, ParentReplica(u"Town_" + String(FromUtf8(std::to_string(kStart)))), 0, 1, &id));
  clocked_->now = kStart;
  const IGPSyncReplicaPtr crowded = ParentReplica(u"Town");
  // Three reattempts are allowed but one name try in each, and that try finds Town_ with kStart
  // taken. The result is the generator's E_FAIL, not kErrorReplicaAlreadyExists. The other
  // reattempts are not used: the next one would have found the name for kStart + 1 free.
  EXPECT_EQ(Sync::RegisterSyncReplicaWithReattempts(clocked_, crowded, 3, 1, &id), E_FAIL);
  EXPECT_EQ(SyncReplicaItems(), "Town,Town_" + std::to_string(kStart));
}

TEST_F(SyncRegistration, LeavesNoHalfRegisteredReplicaWhenTheRegistryRefusesARetry) {
  const String generated = u"Town_" + String(FromUtf8(std::to_string(kStart)));
  int32_t id = 0;
  ASSERT_OK(clocked_->RegisterSyncReplica(ParentReplica(u"Town"), &id));
  ASSERT_OK(clocked_->RegisterSyncReplica(ParentReplica(generated), &id));
  const int32_t generatedId = id;

  // A name check that fails counts the candidate as free, so the registry itself refuses it.
  clocked_->nameCheckFails = true;
  const IGPSyncReplicaPtr late = ParentReplica(u"Town");
  // One reattempt: Town is refused, the generator takes Town_ with kStart as free because its
  // check fails, and the registry refuses that too. With the two registrations above this makes 4.
  EXPECT_EQ(Sync::RegisterSyncReplicaWithReattempts(clocked_, late, 1, 1, &id),
            kErrorReplicaAlreadyExists);
  EXPECT_EQ(clocked_->registrations, 4);
  EXPECT_EQ(NameOf(late), generated);  // the last name tried stays

  // Asked of the real workspace, since the wrapper answers E_NOTIMPL to these lookups.
  const IWorkspaceReplicasImplPtr registry = workspace_.As<IWorkspaceReplicasImpl>();
  IGPSyncReplicaPtr found;
  ASSERT_EQ(registry->get_SyncReplicaByName(generated, &found), S_OK);
  // The name must still lead to the replica registered first under it, not to the refused one,
  // which bears the same name.
  EXPECT_EQ(ValueOf(found, &IGPSyncReplica::get_ID), generatedId);
  IEnumGPSyncReplicaPtr all;
  ASSERT_OK(registry->get_SyncReplicas(&all));
  int32_t registered = 0;
  for (IGPSyncReplicaPtr next; all->Next(&next) == S_OK;) ++registered;
  EXPECT_EQ(registered, 2);
  workspace_.Reopen();
  EXPECT_EQ(SyncReplicaItems(), "Town,Town_" + std::to_string(kStart));
}

TEST_F(SyncRegistration, LogsEachReattemptAndTheFailureInAServer) {
  using testing::ElementsAre;
  using testing::FieldsAre;
  constexpr TextView kRegister = u"KIVSyncReplicationUtil::RegisterSyncReplicaWithReattempts";
  constexpr TextView kGenerate = u"KIVSyncReplicationUtil::GenerateUniqueReplicaName";
  FakeServer server;
  clocked_->refusesEveryName = true;
  const IGPSyncReplicaPtr replica = ParentReplica(u"ParcelsOfTheTown");
  replica->put_ReplicaGuid(u"0A1B");
  int32_t id = 0;
  EXPECT_EQ(Sync::RegisterSyncReplicaWithReattempts(clocked_, replica, 3, 2, &id),
            kErrorReplicaAlreadyExists);
  // The first try plus three reattempts. The second name try allowed in each reattempt is not
  // needed: the refused names were never stored, so each new name is free at once.
  EXPECT_EQ(clocked_->registrations, 4);

  // Each new name is made from the one before: its first 13 characters and the clock.
  const auto made = [](const char* prefix, int64_t at) {
    return FromUtf8(prefix + std::string("_") + std::to_string(at));
  };
  const String first = made("ParcelsOfTheT", kStart);
  // The second name starts from ParcelsOfTheT_1767000000000, whose first 13 characters are
  // ParcelsOfTheT again, so the suffixes don't pile up.
  const String second = made("ParcelsOfTheT", kStart + 1);
  const String third = made("ParcelsOfTheT", kStart + 2);
  const auto generatedFor = [&](const String& name, TextView prefix) {
    return FieldsAre(100, String(kGenerate), 102003, -1,
                     u"Generated a unique replica name: " + name + u" for prefix: " + prefix +
                         u" in 1 attempt(s).");
  };
  // Numbers run from 2, as the first try is not logged. The text keeps the name the caller came
  // with, even when the replica already bears a generated one.
  const auto attempt = [&](int32_t number) {
    return FieldsAre(100, String(kRegister), 102003, -1,
                     u"Making attempt# " + FromUtf8(std::to_string(number)) +
                         u" to register replica with ID: 0A1B and Name: ParcelsOfTheTown.");
  };
  // ElementsAre wants just these seven entries in this order: a name is generated before its
  // attempt is logged, and the failure comes last.
  EXPECT_THAT(server.log,
              ElementsAre(generatedFor(first, u"ParcelsOfTheT"), attempt(2),
                          generatedFor(second, u"ParcelsOfTheT"), attempt(3),
                          generatedFor(third, u"ParcelsOfTheT"), attempt(4),
                          FieldsAre(100, String(kRegister), 102003, -1,
                                    u"Failed to register replica with ID: 0A1B and Name: "
                                    u"ParcelsOfTheTown.")));
  EXPECT_EQ(NameOf(replica), third);

  server.log.clear();
  // Without this the wrapper would refuse the registration that fills the name below.
  clocked_->refusesEveryName = false;
  clocked_->now = kStart;
  BString name;
  ASSERT_OK(clocked_->RegisterSyncReplica(ParentReplica(made("Town", kStart)), &id));
  clocked_->now = kStart;
  EXPECT_EQ(Sync::GenerateUniqueReplicaName(clocked_, 1, u"Town", &name), E_FAIL);
  EXPECT_THAT(server.log,
              testing::Contains(FieldsAre(
                  100, String(kGenerate), 102003, -1,
                  u"Failed to generate a unique replica name for prefix: Town in 1 attempts.")));
}

TEST_F(SyncRegistration, GeneratesNamesFromTheClockUntilOneIsFree) {
  BString name;
  // No tries allowed ends in E_FAIL before the clock is read; an empty prefix is a bad argument
  // and has a code of its own.
  EXPECT_EQ(Sync::GenerateUniqueReplicaName(clocked_, 0, u"Town", &name), E_FAIL);
  EXPECT_EQ(clocked_->readings, 0);
  EXPECT_EQ(Sync::GenerateUniqueReplicaName(clocked_, 3, u"", &name), E_INVALIDARG);
  EXPECT_EQ(Sync::GenerateUniqueReplicaName(workspace_, 3, u"Town", &name), E_POINTER);

  int32_t id = 0;
  ASSERT_OK(clocked_->RegisterSyncReplica(
      ParentReplica(u"Town_" + String(FromUtf8(std::to_string(kStart)))), &id));
  clocked_->now = kStart;
  ASSERT_OK(Sync::GenerateUniqueReplicaName(clocked_, 3, u"Town", &name));
  // The first candidate, for kStart, is taken, so the second reading supplies the name. The failed
  // calls above read nothing, which leaves the count at 2.
  EXPECT_EQ(name, u"Town_" + String(FromUtf8(std::to_string(kStart + 1))));
  EXPECT_EQ(clocked_->readings, 2);
}

TEST_F(SyncRegistration, MovesAServerReplicasGenerationsOnToTheClock) {
  const IGPSyncReplicaPtr replica = ParentReplica(u"Town");
  const auto datasets = CreateObject<IGPSyncDatasets>(kGPSyncDatasetsClass);
  for (const int64_t gen : {int64_t{5}, int64_t{9}}) {
    const auto dataset = CreateObject<IGPSyncDataset>(kGPSyncDatasetClass);
    dataset->put_LayerServerGen(gen);
    datasets->Add(dataset);
  }
  replica->putref_SyncDatasets(datasets);
  replica->put_ServerGen(4);
  // No target type has been set yet, so the call is refused and the server generation stays at 4.
  EXPECT_EQ(Sync::FixGenerationNumbers(clocked_, replica), E_INVALIDARG);
  EXPECT_EQ(ValueOf(replica, &IGPSyncReplica::get_ServerGen), 4);

  replica->put_TargetType(qeltReplicaTargetTypeServer);
  ASSERT_OK(Sync::FixGenerationNumbers(clocked_, replica));
  // The old value moves to the sibling generation and the clock takes its place: 4 becomes kStart
  // with sibling 4. The datasets get kStart as well and not a later millisecond, so one reading
  // has to serve them all.
  EXPECT_EQ(ValueOf(replica, &IGPSyncReplica::get_ServerGen), kStart);
  EXPECT_EQ(ValueOf(replica, &IGPSyncReplica::get_ServerSiblingGen), 4);
  for (const int64_t before : {int64_t{5}, int64_t{9}}) {
    IGPSyncDatasetPtr dataset;
    datasets->get_Element(before == 5 ? 0 : 1, &dataset);
    EXPECT_EQ(ValueOf(dataset, &IGPSyncDataset::get_LayerServerGen), kStart);
    EXPECT_EQ(ValueOf(dataset, &IGPSyncDataset::get_LayerServerSiblingGen), before);
  }
}

}  // namespace
}  // namespace morvath
