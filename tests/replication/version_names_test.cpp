/*
 * Tests the functions that build and interpret the names of replica versions, with no database
 * behind them. Versions maps exact names to NamedVersion objects and answers FindVersion, the one
 * way by which the functions reach a version. A test sets public fields of a NamedVersion, such as
 * its hold or its state id, calls a function and reads the fields back. Members that the functions
 * don't need return E_NOTIMPL, so a new dependence on one of them would see a failure. The
 * functions that only format a name take no versions at all.
 */
#include "morvath/replication/versions/version_names.h"

#include <map>

#include "morvath/model/errors/versioning.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/out_params.h"
#include "support/errors.h"

namespace morvath {
namespace {

class NamedVersion final : public Implements<IVersion, IVersionImpl, IVersionState> {
 public:
  explicit NamedVersion(TextView name) : name_(name) {}
  HRESULT get_VersionName(BSTR* name) override { return Answer(name, name_); }
  HRESULT put_VersionName(TextView) override { return E_NOTIMPL; }
  HRESULT RefreshVersion() override {
    ++refreshes;
    // Copies the hold at the moment of the call. The hold may be put back afterwards, so its final
    // value alone can't show that it was released for the refresh.
    heldDuringRefresh = held;
    return refreshFails ? E_FAIL : S_OK;
  }
  HRESULT DeleteVersion() override { return E_NOTIMPL; }
  HRESULT CreateVersion(TextView, IVersion**) override { return E_NOTIMPL; }
  HRESULT get_IsProtected(VARIANT_BOOL* value) override { return Answer(value, false); }
  HRESULT get_IsConflictVersion(VARIANT_BOOL* value) override { return Answer(value, false); }
  HRESULT get_IsReplicaVersion(VARIANT_BOOL* value) override { return Answer(value, true); }
  HRESULT put_IsReplicaVersion(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_Parent(IVersion** parent) override { return ClearOut(parent); }
  HRESULT get_IsHeld(VARIANT_BOOL* value) override { return Answer(value, held); }
  HRESULT put_IsHeld(VARIANT_BOOL value) override {
    held = value;
    return S_OK;
  }
  HRESULT get_StateID(int32_t* id) override { return Answer(id, stateId); }

  bool held = false;
  bool heldDuringRefresh = false;
  bool refreshFails = false;
  int32_t refreshes = 0;
  int32_t stateId = 0;

 private:
  String name_;
};

/// A versioned workspace that holds nothing but versions, found by exact name.
class Versions final : public Implements<IWorkspace, IVersionedWorkspace> {
 public:
  explicit Versions(std::initializer_list<const char16_t*> names) {
    for (const char16_t* name : names) versions_[name] = MakeObject<NamedVersion>(name);
  }
  HRESULT get_CurrentVersion(IVersion** version) override { return ClearOut(version); }
  HRESULT get_DefaultVersion(IVersion** version) override { return ClearOut(version); }
  HRESULT FindVersion(TextView name, IVersion** version) override {
    // Cleared first, so a name that isn't found leaves null beside kErrorVersionNotFound.
    RETURN_IF_FAILED(ClearOut(version));
    const auto found = versions_.find(String(name));
    return found == versions_.end() ? kErrorVersionNotFound : Answer(version, found->second);
  }
  // Hands out the object that the map holds, so fields set through it are seen by the function
  // under test. A mistyped name throws in at() instead of adding an entry.
  ComPtr<NamedVersion> operator[](const char16_t* name) { return versions_.at(name); }

  HRESULT get_ConnectionProperties(IPropertySet**) override { return E_NOTIMPL; }
  HRESULT get_WorkspaceFactory(IWorkspaceFactory**) override { return E_NOTIMPL; }
  HRESULT get_Datasets(qeltDatasetType, IEnumDataset**) override { return E_NOTIMPL; }
  HRESULT get_DatasetNames(qeltDatasetType, IEnumDatasetName**) override { return E_NOTIMPL; }
  HRESULT get_PathName(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Type(qeltWorkspaceType*) override { return E_NOTIMPL; }
  HRESULT IsDirectory(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Exists(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT ExecuteSQL(TextView) override { return E_NOTIMPL; }

 private:
  std::map<String, ComPtr<NamedVersion>> versions_;
};

TEST(ReplicaVersionNames, FollowTheirFormats) {
  // "REC" goes in after "RECEIVE", and the two numbers keep their order.
  EXPECT_EQ(KIVReplicationUtil::MakeReplicationSyncReceiveRecName(u"SYNC_RECEIVE_5_2"),
            u"SYNC_RECEIVE_REC_5_2");
  EXPECT_EQ(KIVReplicationUtil::MakeReplicationChangesVersionName(12, u"N"), u"N_12");
  // A view without data and a view of an empty text are different inputs here: the first gives
  // "SYNC_7", the second keeps the separator and gives "_SYNC_7". A given name is put in upper
  // case.
  const struct {
    TextView name;
    const char16_t* expected;
  } cases[] = {{u"rep1", u"REP1_SYNC_7"}, {TextView(), u"SYNC_7"}, {u"", u"_SYNC_7"}};
  for (const auto& [name, expected] : cases) {
    BString version;
    ASSERT_OK(
        KIVReplicationUtil::GetReplicaSyncVersionName(name, 7, qeltReplicaTypeCheckOut, &version));
    EXPECT_EQ(String(version), expected);
  }
}

TEST(ReplicaVersionNames, CountReceiveVersionsUpToTheFirstGap) {
  const auto versions = MakeObject<Versions>(std::initializer_list<const char16_t*>{
      u"SYNC_RECEIVE_12_0", u"SYNC_RECEIVE_12_1", u"SYNC_RECEIVE_12_3", u"SYNC_RECEIVE_4_0"});
  (*versions)[u"SYNC_RECEIVE_12_0"]->held = true;
  int32_t count = -1;
  EXPECT_EQ(KIVReplicationUtil::FindSyncReceiveLastSyncCount(versions, 12, &count), S_OK);
  // Versions 0 and 1 exist and 2 does not, so the count stops at 2; version 3 lies behind the gap
  // and is ignored. SYNC_RECEIVE_4_0 belongs to another replica id.
  EXPECT_EQ(count, 2);
  // The hold set above was let go before the refresh and, as the refresh succeeded, is not taken
  // again.
  EXPECT_FALSE((*versions)[u"SYNC_RECEIVE_12_0"]->heldDuringRefresh);
  EXPECT_FALSE((*versions)[u"SYNC_RECEIVE_12_0"]->held);
  // No version at all is S_FALSE, and the 2 left in count is overwritten with 0.
  EXPECT_EQ(KIVReplicationUtil::FindSyncReceiveLastSyncCount(versions, 99, &count), S_FALSE);
  EXPECT_EQ(count, 0);

  BString receive;
  // The number after the underscore is the replica id, and the trailing space does no harm. Two
  // versions are counted for 12, so the last one is number 1.
  EXPECT_EQ(
      KIVReplicationUtil::GetReceiveVersionFromConflictVersion(u"REC_12 ", versions, &receive),
      S_OK);
  EXPECT_EQ(String(receive), u"SYNC_RECEIVE_12_1");
  // REC_4 has a receive version, but only number 0, and that is not given as an answer. The other
  // two hold no number after an underscore.
  for (const char16_t* conflict : {u"REC_4", u"NoUnderscore", u"REC_x"}) {
    EXPECT_EQ(
        KIVReplicationUtil::GetReceiveVersionFromConflictVersion(conflict, versions, &receive),
        S_FALSE);
    // receive still held the name found above, so being empty shows that the call cleared it.
    EXPECT_TRUE(receive.IsEmpty());
  }
}

TEST(ReplicaVersionNames, GiveTheStateOfASendVersion) {
  // The second name has the two numbers swapped. If replica id and sync count were mixed up, the
  // call would find that version and give its state 0 instead of 41.
  const auto versions = MakeObject<Versions>(
      std::initializer_list<const char16_t*>{u"SYNC_SEND_3_1", u"SYNC_SEND_1_3"});
  (*versions)[u"SYNC_SEND_3_1"]->stateId = 41;
  int32_t state = 0;
  EXPECT_EQ(KIVReplicationUtil::GetSyncSendStateId(versions, 3, 1, &state), S_OK);
  EXPECT_EQ(state, 41);

  const struct {
    int32_t replicaId, syncCount;
    HRESULT expected;
  } refused[] = {{3, -1, E_INVALIDARG}, {-3, 1, E_INVALIDARG}, {3, 2, kErrorVersionNotFound}};
  for (const auto& [replicaId, syncCount, expected] : refused) {
    // Reset before each call, so the -1 expected below was written by this refusal and not by the
    // one before.
    state = 0;
    EXPECT_EQ(KIVReplicationUtil::GetSyncSendStateId(versions, replicaId, syncCount, &state),
              expected)
        << replicaId << " " << syncCount;
    EXPECT_EQ(state, -1);
  }
  EXPECT_EQ(KIVReplicationUtil::GetSyncSendStateId(nullptr, 3, 1, &state), E_POINTER);
}

TEST(ReplicaVersionNames, NameTheErrorTablesOfATopology) {
  const struct {
    qeltGeometryType type;
    const char16_t* expected;
  } cases[] = {{qeltGeometryPoint, u"T_7_PointErrors"},
               {qeltGeometryPolyline, u"T_7_LineErrors"},
               {qeltGeometryPolygon, u"T_7_PolyErrors"}};
  for (const auto& [type, expected] : cases) {
    BString name;
    ASSERT_OK(KIVReplicationUtil::GetTopologyErrorName(type, 7, &name));
    EXPECT_EQ(String(name), expected);
  }
  BString name;
  // Only points, lines and polygons have an error table, so a multipoint is refused and no name is
  // given.
  EXPECT_EQ(KIVReplicationUtil::GetTopologyErrorName(qeltGeometryMultipoint, 7, &name),
            E_INVALIDARG);
  EXPECT_TRUE(name.IsEmpty());
}

TEST(ReplicaVersionNames, ARefreshThatFailsHoldsTheVersionAgain) {
  const auto version = MakeObject<NamedVersion>(u"V");
  version->held = true;
  version->refreshFails = true;
  // The failed refresh is not passed on to the caller. Its trace is in the hold, which is released
  // for the call and then set again; after a refresh that succeeds it stays released.
  EXPECT_EQ(KIVReplicationUtil::RefreshVersion(version), S_OK);
  EXPECT_FALSE(version->heldDuringRefresh);
  EXPECT_TRUE(version->held);
}

}  // namespace
}  // namespace morvath
