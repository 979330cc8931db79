/*
 * Checks how a dataset hands schema locks on to its members through a mock workspace, and how it
 * keeps its own entry in a registry of open datasets. The fixture joins a dataset double to the
 * workspace; a test adds members, states which workspace calls it expects, and then calls the
 * dataset. Lock requests reach the workspace by member name, so the name in an expectation tells
 * which member was asked. The registration test uses a small map-backed workspace in place of the
 * fixture.
 */
#include <gmock/gmock.h>

#include "datasets/feature_dataset/dataset_double.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/formats/locks/schema_lock_info.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/objectclass/schema/spatial_properties.h"
#include "support/errors.h"
#include "support/mock_workspace.h"
#include "support/stub_class.h"

namespace morvath {
namespace {

using testing::_;
using testing::NiceMock;
using testing::Return;

// The mocks return this code and the tests expect the same value back, so another failure on the
// way can't pass for the refusal.
constexpr HRESULT kLockConflict = AsResult(0x80040420);

class DatasetLocks : public testing::Test {
 protected:
  // Default member initializers run before this body, so both objects exist here.
  DatasetLocks() { dataset->Identity().workspace = workspace; }

  /// Members "A", "B", ... that open as classes of the workspace.
  void AddMembers(int count) {
    for (int index = 0; index < count; ++index) {
      // Index 0 gives "A" and index 2 gives "C"; a count above 26 would run past the letters.
      const String name(1, static_cast<char16_t>(u'A' + index));
      auto member = MakeObject<StubClass>(MakeFields(
          {MakeOIDField(u"OBJECTID"),
           MakeGeometryField(u"Shape", qeltGeometryPoint, MakeUnknownSpatialReference())}));
      member->SetName(name);
      member->workspace = workspace;
      // Kept in the order added, so that a test can change a class the dataset already has:
      // members[1] is "B".
      members.push_back(member);
      dataset->AddMember(name, member);
    }
  }

  /// The tables of the locks that the dataset lists, when the workspace holds one shared lock under
  /// every name; empty when the list fails.
  std::vector<String> TablesOfLocksListed() {
    ON_CALL(*workspace, GetCurrentSchemaLocks(_, _))
        .WillByDefault([](TextView name, IEnumSchemaLockInfo** locks) {
          auto held = MakeObject<SchemaLockInfoEnum>();
          // The lock carries the name that was asked for, so the tables listed show which members
          // the dataset asked about.
          held->AddBasic(qeltSharedSchemaLock, u"someone", name);
          return Answer(locks, held);
        });
    IEnumSchemaLockInfoPtr locks;
    std::vector<String> tables;
    if (FAILED(dataset->GetCurrentSchemaLocks(&locks))) return tables;
    ISchemaLockInfoPtr lock;
    while (locks->Next(&lock) == S_OK)
      tables.push_back(TextOf(lock, &ISchemaLockInfo::get_TableName));
    return tables;
  }

  ComPtr<NiceMock<MockWorkspace>> workspace = MakeObject<NiceMock<MockWorkspace>>();
  ComPtr<DatasetDouble> dataset = MakeObject<DatasetDouble>();
  std::vector<ComPtr<StubClass>> members;
};

// "C" refuses, so "B" and then "A" go back to shared, in reverse order of locking. "D" and "E"
// have no expectation, and a call for either would fail the test, even on a nice mock, because the
// method has expectations for other names.
TEST_F(DatasetLocks, AnExclusiveLockThatFailsLeavesTheEarlierClassesShared) {
  AddMembers(5);
  testing::InSequence order;
  EXPECT_CALL(*workspace, ChangeSchemaLockOf(TextView(u"A"), qeltExclusiveSchemaLock, _))
      .WillOnce(Return(S_OK));
  EXPECT_CALL(*workspace, ChangeSchemaLockOf(TextView(u"B"), qeltExclusiveSchemaLock, _))
      .WillOnce(Return(S_OK));
  EXPECT_CALL(*workspace, ChangeSchemaLockOf(TextView(u"C"), qeltExclusiveSchemaLock, _))
      .WillOnce(Return(kLockConflict));
  EXPECT_CALL(*workspace, ChangeSchemaLockOf(TextView(u"B"), qeltSharedSchemaLock, _))
      .WillOnce(Return(S_OK));
  EXPECT_CALL(*workspace, ChangeSchemaLockOf(TextView(u"A"), qeltSharedSchemaLock, _))
      .WillOnce(Return(S_OK));

  // The refusal is the result, not the S_OK of the steps that restore the shared locks.
  EXPECT_EQ(dataset->ChangeSchemaLock(qeltExclusiveSchemaLock), kLockConflict);
}

TEST_F(DatasetLocks, ANameWithoutAClassDoesNotStopTheOthers) {
  AddMembers(1);
  dataset->AddMember(u"Gone", nullptr);
  // The same object as "A" under a second name: the lock is expected under the name in the
  // dataset, not the name the class was given.
  dataset->AddMember(u"Last", members[0]);
  EXPECT_CALL(*workspace, AcquireSchemaLockFor(TextView(u"A"), _, _)).WillOnce(Return(S_OK));
  EXPECT_CALL(*workspace, AcquireSchemaLockFor(TextView(u"Gone"), qeltSharedSchemaLock, _))
      .WillOnce(Return(kLockConflict));
  EXPECT_CALL(*workspace, AcquireSchemaLockFor(TextView(u"Last"), qeltSharedSchemaLock, _))
      .WillOnce(Return(S_OK));

  // The conflict for "Gone" is not passed on, and "Last", which comes after it, is still locked.
  EXPECT_OK(dataset->LockSelf(qeltSharedSchemaLock, false));
}

TEST_F(DatasetLocks, ADatasetOverOneTableTakesNone) {
  AddMembers(2);
  dataset->Identity().singleTableDataset = true;
  EXPECT_CALL(*workspace, ChangeSchemaLockOf(_, _, _)).Times(0);

  // S_FALSE tells the caller that no lock was taken, though nothing failed.
  EXPECT_EQ(dataset->ChangeSchemaLock(qeltExclusiveSchemaLock), S_FALSE);
}

TEST_F(DatasetLocks, TheLocksHeldAreThoseOfEveryClassThatHasSome) {
  AddMembers(3);
  members[1]->Identity().isVirtualTable = true;  // answers S_FALSE: it holds none
  // The comparison includes the order: the last member's lock comes first, and "B" is left out.
  EXPECT_EQ(TablesOfLocksListed(), (std::vector<String>{u"C", u"A"}));
}

// What is stored under the name of a class that was deleted, or moved out while the dataset was
// open, belongs to the dataset no more: its locks are neither changed nor listed.
TEST_F(DatasetLocks, AClassThatLeftKeepsItsLocksToItself) {
  AddMembers(3);
  IObjectClassPtr opened;
  // Index 1 is "B". It is opened while it still exists, so it goes away only after the dataset has
  // handed it out.
  ASSERT_OK(dataset->OpenClassAt(1, &opened));
  members[1]->Identity().exists = false;
  EXPECT_CALL(*workspace, ChangeSchemaLockOf(TextView(u"B"), _, _)).Times(0);
  EXPECT_CALL(*workspace, ChangeSchemaLockOf(TextView(u"A"), qeltExclusiveSchemaLock, _))
      .WillOnce(Return(S_OK));
  EXPECT_CALL(*workspace, ChangeSchemaLockOf(TextView(u"C"), qeltExclusiveSchemaLock, _))
      .WillOnce(Return(S_OK));
  EXPECT_OK(dataset->ChangeSchemaLock(qeltExclusiveSchemaLock));

  // The workspace would report a lock for "B" too, so its absence here is the dataset's doing.
  EXPECT_EQ(TablesOfLocksListed(), (std::vector<String>{u"C", u"A"}));
}

TEST_F(DatasetLocks, AClassWhoseLocksCannotBeReadFailsTheList) {
  AddMembers(3);
  EXPECT_CALL(*workspace, GetCurrentSchemaLocks(_, _)).WillRepeatedly(Return(S_OK));
  // gMock tries the newest matching expectation first, so this one must follow the general one;
  // the other way round, the general one would take the call for "B" as well.
  EXPECT_CALL(*workspace, GetCurrentSchemaLocks(TextView(u"B"), _)).WillOnce(Return(E_FAIL));

  IEnumSchemaLockInfoPtr locks;
  EXPECT_EQ(dataset->GetCurrentSchemaLocks(&locks), E_FAIL);
  // A failure leaves no partial list behind.
  EXPECT_FALSE(locks);
}

TEST_F(DatasetLocks, RenamingAMemberChangesOnlyTheNameFound) {
  AddMembers(2);
  EXPECT_EQ(dataset->RenameFeatureClass(u"Z", u"Y"), S_FALSE);
  // "b" finds "B", so case is ignored in the search; the new name keeps its spelling and takes the
  // old one's place.
  EXPECT_OK(dataset->RenameFeatureClass(u"b", u"Roads"));
  EXPECT_EQ(dataset->Members().classNames, (std::vector<String>{u"A", u"Roads"}));
}

/// The registry of open feature datasets, as a workspace keeps it.
class Registry : public Implements<NiceMock<MockWorkspace>, IFeatureWorkspaceImpl> {
 public:
  HRESULT FindFeatureDataset(TextView name, IFeatureDataset** dataset) override {
    // Lookups arrive with a prefix that the map's keys lack. It is cut off by length without being
    // compared, so a name must start with it.
    const TextView key = name.substr(std::char_traits<char16_t>::length(kUncountedLookupPrefix));
    const auto found = datasets.find(String(key));
    *dataset = found == datasets.end() ? nullptr : found->second;
    return found == datasets.end() ? S_FALSE : S_OK;
  }
  HRESULT RegisterFeatureDataset(TextView name, IFeatureDataset* dataset) override {
    datasets[String(name)] = dataset;
    return S_OK;
  }
  // Removes the entry whichever object it holds; telling its own entry from another's is up to the
  // dataset.
  HRESULT UnregisterFeatureDataset(TextView name) override {
    return datasets.erase(String(name)) ? S_OK : S_FALSE;
  }
  // The registration test needs only the dataset entries, so the rest of the interface answers
  // E_NOTIMPL.
  HRESULT FindTable(TextView, ITable**) override { return E_NOTIMPL; }
  HRESULT RegisterTable(TextView, ITable*) override { return E_NOTIMPL; }
  HRESULT UnregisterTable(TextView) override { return E_NOTIMPL; }
  HRESULT FindRelationshipClass(TextView, IRelationshipClass**) override { return E_NOTIMPL; }
  HRESULT RegisterRelationshipClass(TextView, IRelationshipClass*) override { return E_NOTIMPL; }
  HRESULT UnregisterRelationshipClass(TextView) override { return E_NOTIMPL; }
  HRESULT get_TableNames(IDatasetName*, IEnumDatasetName**) override { return E_NOTIMPL; }
  HRESULT get_FeatureClassNames(IDatasetName*, IEnumDatasetName**) override { return E_NOTIMPL; }
  HRESULT get_RelationshipClassNames(IDatasetName*, IEnumDatasetName**) override {
    return E_NOTIMPL;
  }
  HRESULT get_GeometricNetworkNames(IDatasetName*, IEnumDatasetName**) override {
    return E_NOTIMPL;
  }
  HRESULT DeleteDBMStable(TextView) override { return E_NOTIMPL; }
  HRESULT CreateSpatialReference(ISpatialReference*, int32_t*) override { return E_NOTIMPL; }
  HRESULT ReadSpatialReference(int32_t, ISpatialReference**) override { return E_NOTIMPL; }
  HRESULT get_WorkspaceDatasetExtensions(ISet**) override { return E_NOTIMPL; }
  HRESULT IsValidSpatialIndex(IGeometryDef*, TextView, IWorkspace*, VARIANT_BOOL*) override {
    return E_NOTIMPL;
  }

  // Plain pointers that hold no reference: the test's own ComPtrs keep the datasets alive.
  std::map<String, IFeatureDataset*> datasets;
};

TEST(DatasetRegistration, FollowsTheNameAndLeavesAnotherObjectsEntryAlone) {
  auto registry = MakeObject<Registry>();
  auto dataset = MakeObject<DatasetDouble>(), other = MakeObject<DatasetDouble>();
  dataset->Identity().workspace = registry;
  EXPECT_OK(dataset->ReRegister(u"Old", u"New"));
  EXPECT_TRUE(registry->datasets.empty()) << "a dataset that is not registered changes nothing";

  // Flag and entry are set by hand, so that only the renaming is tested.
  dataset->Identity().registered = true;
  registry->datasets[u"Old"] = dataset;
  EXPECT_OK(dataset->ReRegister(u"Old", u"New"));
  EXPECT_EQ(registry->datasets.count(u"Old"), 0u);
  // The cast gives the pointer the map's type, so that the same interface of the object is
  // compared.
  EXPECT_EQ(registry->datasets[u"New"], static_cast<IFeatureDataset*>(dataset.Get()));

  // Another object now holds the name, so the dataset must leave the entry and answer S_FALSE.
  registry->datasets[u"New"] = other;
  EXPECT_EQ(dataset->UnRegister(u"New"), S_FALSE);
  EXPECT_EQ(registry->datasets[u"New"], static_cast<IFeatureDataset*>(other.Get()));
  registry->datasets[u"New"] = dataset;
  // The refusal above did not end the registration: with its own entry back, the dataset can still
  // remove it.
  EXPECT_OK(dataset->UnRegister(u"New"));
  EXPECT_TRUE(registry->datasets.empty());
}

/// A class of the workspace that refuses to be locked exclusively.
class LockedClass : public StubClass {
 public:
  using StubClass::StubClass;
  // Answers by itself without calling the workspace, so the mock sees only the calls for the
  // dataset's members.
  HRESULT ChangeSchemaLock(qeltSchemaLock lock) override {
    return lock == qeltExclusiveSchemaLock ? kLockConflict : S_OK;
  }
};

TEST_F(DatasetLocks, AClassThatCannotBeLockedForTheMoveLeavesTheDatasetShared) {
  AddMembers(1);
  const auto moving = MakeObject<LockedClass>(
      MakeFields({MakeOIDField(u"OBJECTID"),
                  MakeGeometryField(u"Shape", qeltGeometryPoint, MakeUnknownSpatialReference())}));
  moving->workspace = workspace;
  moving->Spatial().spatialReference = MakeUnknownSpatialReference();
  // Both share one spatial reference object, so a difference between references can't be what
  // stops the move.
  dataset->Identity().spatialReference = moving->Spatial().spatialReference;
  testing::InSequence order;
  EXPECT_CALL(*workspace, ChangeSchemaLockOf(TextView(u"A"), qeltExclusiveSchemaLock, _))
      .WillOnce(Return(S_OK));
  // "A" is locked before the moving class is asked; when that class refuses, "A" must go back to
  // shared.
  EXPECT_CALL(*workspace, ChangeSchemaLockOf(TextView(u"A"), qeltSharedSchemaLock, _))
      .WillOnce(Return(S_OK));

  EXPECT_EQ(dataset->AddDataset(IDatasetPtr(moving)), kLockConflict);
}

}  // namespace
}  // namespace morvath
