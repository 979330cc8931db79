// Topologies and geometric networks of a feature dataset, over doubles of the objects that other
// modules implement.

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/datasets.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/data_elements/controller_elements.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/datasets/class_containers.h"
#include "morvath/model/datasets/dataset_enumerators.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/errors/topology.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/model/names/system_columns.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/naming/controller_names.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/networks/geometric_network.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/topology/topology_container.h"
#include "morvath/model/versions/conflict_class.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/metadata.h"
#include "morvath/model/workspace/schema_cache.h"
#include "morvath/model/workspace/schema_lock.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/com/guid_text.h"
#include "support/errors.h"
#include "support/graph_doubles.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

ComPtr<IFields> PointFields() {
  return MakeFields(
      {MakeOIDField(u"OBJECTID"), MakeGeometryField(u"Shape", qeltGeometryPoint, nullptr)});
}

// Each test starts with a dataset Water that holds one class, Pipes. The constructor takes the
// schema form from the test's parameter, so the same steps run against both ways of storing the
// schema, and InCatalog() picks the expectation where the two differ.
class FeatureDatasetGraphs : public testing::TestWithParam<SchemaForm> {
 protected:
  FeatureDatasetGraphs() {
    // The checks are EXPECT and not ASSERT, since ASSERT returns from the function with a value
    // and a constructor cannot do that. A failure here is reported, but the test body still runs.
    EXPECT_OK(
        workspace_.Features()->CreateFeatureDataset(u"Water", MakeSpatialReference(3857), &water_));
    IFeatureClassPtr pipes;
    EXPECT_OK(water_->CreateFeatureClass(u"Pipes", PointFields(), nullptr, nullptr, qeltFTSimple,
                                         u"Shape", {}, &pipes));
  }

  // Water is let go of before the workspace closes. A test that holds topologies or networks must
  // release them itself beforehand, otherwise what it reads afterwards may come from an object
  // still alive rather than from storage. A failed ASSERT in here leaves this helper, not the
  // calling test.
  void Reopen() {
    water_ = nullptr;
    workspace_.Reopen();
    ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Water", &water_));
  }

  bool InCatalog() const { return GetParam() == SchemaForm::kCatalog; }

  // The argument is all that follows FROM: a table name, with a WHERE clause if needed. The count
  // comes back as text, so callers compare it with "0" or "1" and not with a number.
  std::string Count(const std::string& where) const {
    return workspace_.PlainSql("SELECT count(*) FROM " + where);
  }

  // The order of these three matters, as members are built from the top down and destroyed from
  // the bottom up: the doubles are in place before the workspace opens, and water_ is released
  // while its workspace still exists.
  GraphDoubles doubles_;
  TempWorkspace workspace_{GetParam()};
  IFeatureDatasetPtr water_;
};

// A parameterised test runs only for fixtures that are instantiated, and a derived fixture does
// not inherit this line. That is why GraphBase and FeatureDatasetSubsets repeat it for themselves.
INSTANTIATE_TEST_SUITE_P(BothForms, FeatureDatasetGraphs,
                         testing::Values(SchemaForm::kPerKind, SchemaForm::kCatalog));

TEST_P(FeatureDatasetGraphs, CreatesATopologyAndListsItAgainAfterAReopen) {
  const ITopologyContainerPtr topologies(water_);
  double minimum = 0, maximum = 0;
  ASSERT_OK(topologies->get_MinimumClusterTolerance(&minimum));
  ASSERT_OK(topologies->get_MaximumClusterTolerance(&maximum));
  ITopologyPtr rules;
  ASSERT_OK(topologies->CreateTopology(u"Rules", minimum / 10, 100, {}, &rules));
  // This is a plain pointer that owns nothing. It is good for as long as the test or the dataset
  // holds the topology, so its last use comes before rules is released for the reopen.
  const TopologyDouble* made = ImplementationOf<TopologyDouble>(rules);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->clusterTolerance, minimum) << "a tolerance below the least is raised to it";
  EXPECT_EQ(made->maximumGeneratedErrorCount, 100);
  EXPECT_TRUE(made->managesDirtyAreas);
  // COM promises one identity per object for IUnknown alone; two other interface pointers to the
  // same object may differ. Hence the dataset is turned into an IUnknown before it is compared.
  EXPECT_EQ(made->FeatureDataset(), IUnknownPtr(water_));
  int32_t topologyId = -1, datasetId = -1;
  ASSERT_OK(rules->get_TopologyID(&topologyId));
  ASSERT_OK(IDatasetImplPtr(rules)->get_ID(&datasetId));
  if (InCatalog()) {
    EXPECT_EQ(topologyId, 1) << "one more than the highest in use";
  } else {
    EXPECT_EQ(topologyId, datasetId) << "both are the id of the new row";
  }

  int32_t count = 0;
  ASSERT_OK(topologies->get_TopologyCount(&count));
  EXPECT_EQ(count, 1);
  ITopologyPtr again;
  // The capitals show that the lookup by name ignores case. The equal pointers, here and for index
  // 0, show that the topology already open is handed out again and no second object is made.
  ASSERT_OK(topologies->get_TopologyByName(u"RULES", &again));
  EXPECT_EQ(again, rules);
  ASSERT_OK(topologies->get_Topology(0, &again));
  EXPECT_EQ(again, rules);
  // Indexes start at 0, so with one topology in the list 1 is the first that is out of range.
  EXPECT_EQ(topologies->get_Topology(1, &again), E_INVALIDARG);
  // The thread's error object is emptied first, so whatever GetErrorInfo finds below was left by
  // the refused creation. GetErrorInfo answers S_FALSE when there is none, which is why S_OK
  // itself is asked for and not mere success.
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(topologies->CreateTopology(u"Rules", minimum, 10, {}, &again),
            kErrorTopologyAlreadyExists);
  IErrorInfoPtr error;
  GUID source{};
  ASSERT_EQ(GetErrorInfo(0, &error), S_OK);
  error->GetGUID(&source);
  // The GUID names the interface that reported the error. The error code is the same in both
  // forms, but in the catalog a topology's taken name is reported under the network collection's
  // interface.
  EXPECT_EQ(source, InCatalog() ? INetworkCollection::kId : ITopologyContainer::kId)
      << "told as the catalog or the topology table tells it";
  ASSERT_OK(topologies->get_TopologyCount(&count));
  EXPECT_EQ(count, 1) << "the refused one wrote nothing";
  // sqlite_master is SQLite's own list of tables. Finding the private table there once shows that
  // creating the topology also built its storage, and made is still valid at this point.
  EXPECT_EQ(Count("sqlite_master WHERE name = '" + ToUtf8(made->PrivateTable()) + "'"), "1");

  // Both references must go before the reopen, so that the tolerance and the error count checked
  // afterwards have made the round trip through storage. From here on made must not be used.
  rules = nullptr;
  again = nullptr;
  Reopen();
  const ITopologyContainerPtr reopened(water_);
  ASSERT_OK(reopened->get_TopologyCount(&count));
  EXPECT_EQ(count, 1);
  // The lookup takes the dataset id and not the topology id. The two agree in the older tables,
  // but the catalog numbers topologies on their own, starting at 1.
  ASSERT_OK(reopened->get_TopologyByID(datasetId, &rules));
  const TopologyDouble* read = ImplementationOf<TopologyDouble>(rules);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Name(), u"Rules");
  EXPECT_EQ(read->clusterTolerance, minimum);
  EXPECT_EQ(read->maximumGeneratedErrorCount, 100);
  EXPECT_EQ(ValueOf(rules, &ITopology::get_TopologyID, -1), topologyId);
  EXPECT_EQ(reopened->get_TopologyByID(datasetId + 100, &again), kErrorTopologyNotFound);

  const ITopologyWorkspacePtr byWorkspace(workspace_.Get());
  ASSERT_OK(byWorkspace->OpenTopology(u"Rules", &again));
  EXPECT_EQ(again, rules) << "the workspace opens it through its feature dataset";
  EXPECT_EQ(byWorkspace->OpenTopology(u"Others", &again), kErrorTopologyNotFound);
}

/// The kinds of schema lock held on the dataset's members.
std::vector<qeltSchemaLock> LocksOf(IUnknown* dataset) {
  IEnumSchemaLockInfoPtr locks;
  EXPECT_OK(ISchemaLockPtr(dataset)->GetCurrentSchemaLocks(&locks));
  std::vector<qeltSchemaLock> kinds;
  ISchemaLockInfoPtr lock;
  // Next answers S_FALSE at the end, which is a success code, so the loop compares with S_OK. The
  // pointer is tested as well, because a failed EXPECT above does not stop the function.
  while (locks && locks->Next(&lock) == S_OK) {
    kinds.push_back(ValueOf(lock, &ISchemaLockInfo::get_SchemaLockType));
  }
  return kinds;
}

TEST_P(FeatureDatasetGraphs, ATopologyThatCantBeMadeIsNotListedAndTheLocksAreSharedAgain) {
  const ITopologyContainerPtr topologies(water_);
  // The switch is static, as the test has no object to set it on before the creation. It fails one
  // creation and is then spent: the second attempt at the end succeeds without its being cleared.
  TopologyDouble::failNextInit = E_OUTOFMEMORY;
  ITopologyPtr rules;
  EXPECT_EQ(topologies->CreateTopology(u"Rules", 1, 10, {}, &rules), E_OUTOFMEMORY);
  EXPECT_FALSE(rules);
  // Index 0 is refused, so the failed topology did not stay in the dataset's list. The count
  // further down looks at storage instead, and both must be empty for the failure to have left
  // nothing behind.
  EXPECT_EQ(topologies->get_Topology(0, &rules), E_INVALIDARG);
  // Exactly one lock of the shared kind is expected. An exclusive lock taken for the creation and
  // kept after the failure would show up as another kind or as a second entry.
  EXPECT_EQ(LocksOf(water_), std::vector{qeltSharedSchemaLock});
  int32_t count = -1;
  ASSERT_OK(topologies->get_TopologyCount(&count));
  EXPECT_EQ(count, 0) << "the stored topology was taken away again";
  ASSERT_OK(topologies->CreateTopology(u"Rules", 1, 10, {}, &rules)) << "so the name is free";
}

// Made and attached to the dataset, an object that is no topology, or no network, is let go of at
// once rather than kept for as long as the dataset lives.
TEST_P(FeatureDatasetGraphs, LetsGoOfAMadeObjectOfTheWrongKind) {
  // The number of live objects is compared with the number before the call, so the check does not
  // depend on how many others exist at the time.
  const int topologiesBefore = TopologyDouble::alive;
  // With this set, the object is made but does not answer for ITopology, so the failure comes
  // late, after the object has been attached to the dataset. The switch is static and is turned
  // off by hand straight after the call.
  TopologyDouble::faceless = true;
  ITopologyPtr rules;
  EXPECT_EQ(ITopologyContainerPtr(water_)->CreateTopology(u"Rules", 1, 10, {}, &rules),
            E_NOINTERFACE);
  TopologyDouble::faceless = false;
  EXPECT_FALSE(rules);
  EXPECT_EQ(TopologyDouble::alive, topologiesBefore);

  const int networksBefore = GeometricNetworkDouble::alive;
  GeometricNetworkDouble::faceless = true;
  IGeometricNetworkPtr mains;
  EXPECT_EQ(INetworkCollection2Ptr(water_)->CreateGeometricNetwork(u"Mains", qeltNTUnspecified,
                                                                   VARIANT_FALSE, &mains),
            E_NOINTERFACE);
  GeometricNetworkDouble::faceless = false;
  EXPECT_FALSE(mains);
  EXPECT_EQ(GeometricNetworkDouble::alive, networksBefore);
}

// A Z tolerance whose whole part is -1 stands for none and is kept; any other is held to the
// dataset's range, and the element reports the value used.
TEST_P(FeatureDatasetGraphs, HoldsATopologysZToleranceToTheDatasetsRange) {
  const ITopologyContainerPtr topologies(water_);
  double cluster = 0, zMinimum = 0, zMaximum = 0;
  ASSERT_OK(topologies->get_MinimumClusterTolerance(&cluster));
  ASSERT_OK(topologies->get_MinimumZClusterTolerance(&zMinimum));
  ASSERT_OK(topologies->get_MaximumZClusterTolerance(&zMaximum));
  ASSERT_LT(zMinimum, zMaximum);
  // Cut to a whole number, -1.5 gives -1, so it is kept although it lies below the range. A tenth
  // of the least is raised to the least, ten times the greatest is lowered to the greatest, and
  // the midpoint passes unchanged. The midpoint case needs the two limits to differ, which is
  // asserted first.
  const struct {
    const char16_t* name;
    double asked;
    double used;
  } cases[] = {{u"NoZ", -1.5, -1.5},
               {u"Fine", zMinimum / 10, zMinimum},
               {u"Coarse", zMaximum * 10, zMaximum},
               {u"Within", (zMinimum + zMaximum) / 2, (zMinimum + zMaximum) / 2}};
  // Each case has a name of its own because the topologies stay in the dataset, and a name already
  // taken would be refused before the tolerance is looked at.
  for (const auto& each : cases) {
    ITopologyPtr made;
    ASSERT_OK(topologies->CreateTopologyEx(each.name, cluster, each.asked, 10, {}, &made));
    EXPECT_EQ(ImplementationOf<TopologyDouble>(made)->zClusterTolerance, each.used)
        << ToUtf8(each.name);
  }
}

// A class that moved out while the dataset was open keeps the reference it had; the dataset's new
// one is no reason to refuse a topology of the members that are left.
TEST_P(FeatureDatasetGraphs, ChecksTheReferencesOfItsMembersOnlyForATopology) {
  IFeatureClassPtr valves;
  ASSERT_OK(water_->CreateFeatureClass(u"Valves", PointFields(), nullptr, nullptr, qeltFTSimple,
                                       u"Shape", {}, &valves));
  // Adding the class to the workspace itself moves it out of Water. The pointer valves keeps the
  // class open meanwhile, which is what makes it possible for it to go on with its old reference.
  ASSERT_OK(IDatasetContainerPtr(workspace_.Get())->AddDataset(IDatasetPtr(valves)));
  // After this Water has reference 3395 while the class that left still has 3857. A check that ran
  // over all classes once opened through the dataset would meet that mismatch and refuse the
  // topology.
  ASSERT_OK(IGeoDatasetSchemaEdit2Ptr(water_)->AlterSpatialReference(MakeSpatialReference(3395)));
  ITopologyPtr rules;
  EXPECT_OK(ITopologyContainerPtr(water_)->CreateTopology(u"Rules", 1, 10, {}, &rules));
  EXPECT_TRUE(rules);
}

TEST_P(FeatureDatasetGraphs, ANetworkThatCantBeMadeIsTakenAwayAndTellsWhy) {
  const INetworkCollection2Ptr networks(water_);
  GeometricNetworkDouble::failNextInit = E_OUTOFMEMORY;
  IGeometricNetworkPtr mains;
  EXPECT_EQ(networks->CreateGeometricNetwork(u"Mains", qeltNTUnspecified, VARIANT_FALSE, &mains),
            E_OUTOFMEMORY);
  EXPECT_FALSE(mains);
  // The list must hold this one text, the double's own. A general message put in its place, or
  // added on top of it, would fail the comparison.
  EXPECT_EQ(TakeErrorDescriptions(), std::vector<std::string>{"cannot build"})
      << "the network's own reason reaches the caller";
  int32_t count = -1;
  ASSERT_OK(networks->get_GeometricNetworkCount(&count));
  EXPECT_EQ(count, 0);
  // The catalog keeps networks among all other items, the older form in a table of their own, so
  // the place to look depends on the form. The count from the collection alone would not show a
  // row that was left behind but is not listed.
  EXPECT_EQ(Count(InCatalog() ? "KIV_Items WHERE Name = 'Mains'"
                              : "KIV_GeomNetworks WHERE Name = 'Mains'"),
            "0")
      << "the recorded network was taken away again";
  ASSERT_OK(networks->CreateGeometricNetwork(u"Mains", qeltNTUnspecified, VARIANT_FALSE, &mains))
      << "so the name is free";
}

// A failed read is the answer, not a short count; a workspace without the table has none.
TEST(FeatureDatasetTopologies, AreCountedInStorageOrNotAtAll) {
  // This test runs outside the fixture, as it alters KIV_Topologies by hand and that table belongs
  // to the form with one table per kind.
  GraphDoubles doubles;
  TempWorkspace workspace(SchemaForm::kPerKind);
  IFeatureDatasetPtr water;
  ASSERT_OK(
      workspace.Features()->CreateFeatureDataset(u"Water", MakeSpatialReference(3857), &water));
  ITopologyPtr rules;
  ASSERT_OK(ITopologyContainerPtr(water)->CreateTopology(u"Rules", 1, 10, {}, &rules));
  // The dataset and its topology stay open while the column loses its name. The topology is still
  // at hand in memory, so a failure of the count shows that it is read from the table each time
  // and not taken from the open list.
  workspace.PlainSql("ALTER TABLE KIV_Topologies RENAME COLUMN DatasetID TO Elsewhere");
  int32_t count = -1;
  EXPECT_FALSE(Succeeded(ITopologyContainerPtr(water)->get_TopologyCount(&count)));
  // The count was set to -1 beforehand, so the 0 shows that the output is cleared even when the
  // call fails.
  EXPECT_EQ(count, 0);

  rules = nullptr;
  water = nullptr;
  // A missing column is an error, but a missing table means a workspace that has no topologies:
  // the same call now succeeds and gives 0. Both cases yield the number 0, so callers have to look
  // at the result code to tell them apart.
  workspace.PlainSql("DROP TABLE KIV_Topologies");
  workspace.Reopen();
  ASSERT_OK(workspace.Features()->OpenFeatureDataset(u"Water", &water));
  ASSERT_OK(ITopologyContainerPtr(water)->get_TopologyCount(&count));
  EXPECT_EQ(count, 0);
}

TEST_P(FeatureDatasetGraphs, CreatesAGeometricNetworkAndListsItAgainAfterAReopen) {
  const INetworkCollection2Ptr networks(water_);
  IGeometricNetworkPtr mains;
  ASSERT_OK(networks->CreateGeometricNetworkEx(u"Mains", qeltNTUnspecified, VARIANT_FALSE, {}, 7,
                                               &mains));
  const GeometricNetworkDouble* made = ImplementationOf<GeometricNetworkDouble>(mains);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->options, 7) << "the long value reaches the network";
  int32_t count = 0;
  ASSERT_OK(networks->get_GeometricNetworkCount(&count));
  EXPECT_EQ(count, 1);
  IGeometricNetworkPtr again;
  EXPECT_EQ(networks->CreateGeometricNetwork(u"Mains", qeltNTUnspecified, VARIANT_FALSE, &again),
            kErrorGeometricNetworkAlreadyExists);
  ASSERT_OK(networks->get_GeometricNetworkByName(u"mains", &again));
  EXPECT_EQ(again, mains);

  mains = nullptr;
  again = nullptr;
  Reopen();
  ASSERT_OK(INetworkCollection2Ptr(water_)->get_GeometricNetworkCount(&count));
  EXPECT_EQ(count, 1);
  ASSERT_OK(INetworkCollection2Ptr(water_)->get_GeometricNetwork(0, &mains));
  EXPECT_EQ(ImplementationOf<GeometricNetworkDouble>(mains)->Name(), u"Mains");

  // A third round, now with the schema caches. They are activated before Water is opened, so that
  // the dataset can fill its list from them; activated later, they would leave this path untested.
  mains = nullptr;
  water_ = nullptr;
  workspace_.Reopen();
  ASSERT_OK(workspace_.As<IWorkspaceSchemaCacheImpl>()->ActivateAllSchemaCaches());
  ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Water", &water_));
  ASSERT_OK(INetworkCollection2Ptr(water_)->get_GeometricNetworkCount(&count));
  EXPECT_EQ(count, 1) << "the schema caches list it too";
}

TEST_P(FeatureDatasetGraphs, ATopologyOpenedDuringAnEditOperationJoinsIt) {
  ITopologyPtr rules;
  ASSERT_OK(ITopologyContainerPtr(water_)->CreateTopology(u"Rules", 1, 10, {}, &rules));
  // The topology is closed and the workspace reopened so that, when the edit session starts, the
  // dataset knows the topology but has no open object for it.
  rules = nullptr;
  Reopen();
  const IWorkspaceEditPtr edit(workspace_.Get());
  ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
  ASSERT_OK(edit->StartEditOperation());
  ASSERT_OK(ITopologyContainerPtr(water_)->get_Topology(0, &rules));
  const TopologyDouble* opened = ImplementationOf<TopologyDouble>(rules);
  // The object was first opened after both calls had been made on the workspace, so they had to be
  // replayed to it, session first and operation second. The -1 is the VARIANT_TRUE that was given
  // to StartEditing.
  EXPECT_EQ(opened->editLog, (std::vector<std::string>{"StartEditing(-1)", "StartEditOperation"}));
  ASSERT_OK(edit->StopEditOperation());
  ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(opened->editLog.back(), "StopEditing(-1)") << "and is led out of the session with it";
}

TEST_P(FeatureDatasetGraphs, TakesInATopologyOfAnotherDataset) {
  IFeatureDatasetPtr sewer;
  ASSERT_OK(
      workspace_.Features()->CreateFeatureDataset(u"Sewer", MakeSpatialReference(3857), &sewer));
  ITopologyPtr rules;
  ASSERT_OK(ITopologyContainerPtr(sewer)->CreateTopology(u"Rules", 1, 10, {}, &rules));
  // The move goes through the general container interface, which takes any dataset, and has to
  // take the topology out of Sewer as well as put it into Water. The counts of both after the
  // reopen check the two halves.
  ASSERT_OK(IDatasetContainerPtr(water_)->AddDataset(IDatasetPtr(rules)));
  int32_t count = 0;
  ASSERT_OK(ITopologyContainerPtr(water_)->get_TopologyCount(&count));
  EXPECT_EQ(count, 1);
  ITopologyPtr moved;
  ASSERT_OK(ITopologyContainerPtr(water_)->get_TopologyByName(u"Rules", &moved));
  // The test still holds the old object, so the two can be compared. A caller that keeps a pointer
  // across a move has to fetch the topology again from the new dataset.
  EXPECT_NE(moved, rules) << "the topology is opened anew in its new dataset";
  EXPECT_EQ(ImplementationOf<TopologyDouble>(moved)->FeatureDataset(), IUnknownPtr(water_));

  rules = moved = nullptr;
  sewer = nullptr;
  Reopen();
  ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Sewer", &sewer));
  ASSERT_OK(ITopologyContainerPtr(sewer)->get_TopologyCount(&count));
  EXPECT_EQ(count, 0);
  ASSERT_OK(ITopologyContainerPtr(water_)->get_TopologyCount(&count));
  EXPECT_EQ(count, 1);
}

// Inside a transaction of the caller's that is then rolled back, storage keeps a topology and a
// network where they were, and the dataset that took them in lists them no more.
TEST_P(FeatureDatasetGraphs, ListsNoTopologyOrNetworkWhoseMoveInIsRolledBack) {
  IFeatureDatasetPtr sewer;
  ASSERT_OK(
      workspace_.Features()->CreateFeatureDataset(u"Sewer", MakeSpatialReference(3857), &sewer));
  ITopologyPtr rules;
  ASSERT_OK(ITopologyContainerPtr(sewer)->CreateTopology(u"Rules", 1, 10, {}, &rules));
  IGeometricNetworkPtr mains;
  ASSERT_OK(INetworkCollection2Ptr(sewer)->CreateGeometricNetwork(u"Mains", qeltNTUnspecified,
                                                                  VARIANT_FALSE, &mains));
  const ITransactionsPtr transactions(workspace_.Get());
  ASSERT_OK(transactions->StartTransaction());
  ASSERT_OK(IDatasetContainerPtr(water_)->AddDataset(IDatasetPtr(rules)));
  // The older tables keep no parent of a network: there its move fails whatever the caller does.
  EXPECT_EQ(IDatasetContainerPtr(water_)->AddDataset(IDatasetPtr(mains)),
            InCatalog() ? S_OK : E_FAIL);
  // Within the transaction the move is visible. Without this check, the 0 after the rollback could
  // also come from a move that had done nothing.
  EXPECT_EQ(ValueOf(ITopologyContainerPtr(water_), &ITopologyContainer::get_TopologyCount, -1), 1);
  ASSERT_OK(transactions->AbortTransaction());

  EXPECT_EQ(ValueOf(ITopologyContainerPtr(water_), &ITopologyContainer::get_TopologyCount, -1), 0);
  ITopologyPtr listed;
  // The count comes from storage, which the rollback has restored by itself. Looking up the name
  // tests the dataset's own list, which no database rollback touches and which has to be corrected
  // separately.
  EXPECT_FALSE(Succeeded(ITopologyContainerPtr(water_)->get_TopologyByName(u"Rules", &listed)));
  // This proves something in the catalog form, where the move had succeeded. In the older form the
  // network was refused from the start and the count was 0 throughout.
  EXPECT_EQ(
      ValueOf(INetworkCollectionPtr(water_), &INetworkCollection::get_GeometricNetworkCount, -1),
      0);

  rules = nullptr;
  mains = nullptr;
  sewer = nullptr;
  Reopen();
  EXPECT_EQ(ValueOf(ITopologyContainerPtr(water_), &ITopologyContainer::get_TopologyCount, -1), 0);
  ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Sewer", &sewer));
  EXPECT_EQ(ValueOf(ITopologyContainerPtr(sewer), &ITopologyContainer::get_TopologyCount, -1), 1);
}

TEST_P(FeatureDatasetGraphs, IsDeletedWithItsTopologyAndNetworkAndNothingLeft) {
  ITopologyPtr rules;
  ASSERT_OK(ITopologyContainerPtr(water_)->CreateTopology(u"Rules", 1, 10, {}, &rules));
  IGeometricNetworkPtr mains;
  ASSERT_OK(INetworkCollection2Ptr(water_)->CreateGeometricNetwork(u"Mains", qeltNTUnspecified,
                                                                   VARIANT_FALSE, &mains));
  // The names of the private tables are asked of the open objects now, because after the deletion
  // there is nothing left to ask.
  const std::string topologyTable = ToUtf8(ImplementationOf<TopologyDouble>(rules)->PrivateTable());
  const std::string networkTable =
      ToUtf8(ImplementationOf<GeometricNetworkDouble>(mains)->PrivateTable());
  rules = nullptr;
  mains = nullptr;
  Reopen();  // the members are listed, not open, when the deletion comes

  ASSERT_OK(water_->Delete());
  water_ = nullptr;
  workspace_.Reopen();
  IFeatureDatasetPtr gone;
  EXPECT_FALSE(Succeeded(workspace_.Features()->OpenFeatureDataset(u"Water", &gone)));
  // Each member has storage of its own beside its row in the schema tables: the class has a table
  // of its own name, the graphs have their private ones. This checks the storage, the next block
  // the rows.
  EXPECT_EQ(Count("sqlite_master WHERE name IN ('Pipes', '" + topologyTable + "', '" +
                  networkTable + "')"),
            "0");
  if (InCatalog()) {
    EXPECT_EQ(Count("KIV_Items WHERE Name IN ('Water', 'Pipes', 'Rules', 'Mains')"), "0");
  } else {
    // The counts are texts, so adding them joins them: four tables without a match give "0000". A
    // row left for Pipes would give "0100", and the place of the digit tells which table it is in.
    EXPECT_EQ(Count("KIV_FeatureDataset WHERE Name = 'Water'") +
                  Count("KIV_ObjectClasses WHERE Name = 'Pipes'") +
                  Count("KIV_Topologies WHERE Name = 'Rules'") +
                  Count("KIV_GeomNetworks WHERE Name = 'Mains'"),
              "0000");
  }
}

}  // namespace
}  // namespace morvath

namespace morvath {
namespace {

/// A rule that a graph records.
class RuleDouble final : public Implements<IRule> {
 public:
  // The type 3, the category 2 and the text "keep apart" come back in this order as "3|2|keep
  // apart" when the recorded row is read. Changing one here means changing that expectation.
  HRESULT get_Type(qeltRuleType* type) override {
    return Answer(type, static_cast<qeltRuleType>(3));
  }
  HRESULT get_ID(int32_t* value) override { return Answer(value, id); }
  // The graph hands the id of the new row back through this setter. The field starts at -1, so an
  // id above 0 shows that the setter was called.
  HRESULT put_ID(int32_t value) override {
    id = value;
    return S_OK;
  }
  HRESULT get_Category(int32_t* category) override { return Answer(category, 2); }
  HRESULT put_Category(int32_t) override { return E_NOTIMPL; }
  HRESULT get_Helpstring(BSTR* text) override { return Answer(text, String(u"keep apart")); }
  HRESULT put_Helpstring(TextView) override { return E_NOTIMPL; }

  int32_t id = -1;
};

/// The change sets of a class, which tell the kinds of difference asked for in order.
class ConflictClassDouble final : public Implements<IConflictClassImpl> {
 public:
  HRESULT get_ChangeSet(ChangeSet, IFIDSet**) override { return E_NOTIMPL; }
  HRESULT BeginDifferenceAugmentation() override { return E_NOTIMPL; }
  HRESULT EndDifferenceAugmentation() override { return E_NOTIMPL; }
  HRESULT MarkRelatedObject(int64_t) override { return E_NOTIMPL; }
  // Each kind is noted before it is answered, so the list also holds the kind that ended the
  // search. With differs left at -1, none of the kinds asked for in the test below would be told
  // as a difference.
  HRESULT IsDifference(int64_t, qeltMergeState, qeltDifferenceType type,
                       VARIANT_BOOL* isDifference) override {
    asked.push_back(static_cast<int32_t>(type));
    return Answer(isDifference, static_cast<int32_t>(type) == differs);
  }
  HRESULT IsConflict(int64_t, qeltMergeState, VARIANT_BOOL*) override { return E_NOTIMPL; }

  int32_t differs = -1;
  std::vector<int32_t> asked;
};

// Adds a topology to Water and gives tests both views of it: rules_ is the counted interface,
// graph_ the implementation behind it, for calls that the interface does not offer. The base
// constructor has run by then, so water_ is set.
class GraphBase : public FeatureDatasetGraphs {
 protected:
  GraphBase() {
    EXPECT_OK(ITopologyContainerPtr(water_)->CreateTopology(u"Rules", 1, 10, {}, &rules_));
    // No reference is counted for this pointer, so it depends on rules_ or the dataset keeping the
    // topology. A test that releases them must not use it afterwards.
    graph_ = ImplementationOf<TopologyDouble>(rules_);
  }

  // The dataset is asked and not the graph, so an id can also be had for a class that is no member
  // of the graph.
  int32_t ClassIdOf(TextView name) {
    IFeatureClassPtr member;
    EXPECT_OK(IFeatureClassContainerPtr(water_)->get_ClassByName(name, &member));
    return ValueOf(member, &IFeatureClass::get_FeatureClassID, -1);
  }

  ITopologyPtr rules_;
  TopologyDouble* graph_ = nullptr;
};

INSTANTIATE_TEST_SUITE_P(BothForms, GraphBase,
                         testing::Values(SchemaForm::kPerKind, SchemaForm::kCatalog));

TEST_P(GraphBase, LivesAsLongAsItsFeatureDatasetAndKeepsItAlive) {
  // A second reference to the same object, taken before the other two are dropped. If the graph
  // held its dataset only weakly, the dataset would be gone by the time its parent is asked for.
  const IDatasetPtr graph(rules_);
  rules_ = nullptr;
  water_ = nullptr;  // the graph alone holds the dataset now
  IUnknownPtr parent;
  ASSERT_OK(IDAGChildPtr(graph)->get_Parent(&parent));
  ASSERT_TRUE(parent);
  EXPECT_EQ(TextOf(IDatasetPtr(parent), &IDataset::get_Name), u"Water");
  EXPECT_EQ(TextOf(graph, &IDataset::get_Category), u"SQLite Workspace Topology");
  INamePtr name;
  ASSERT_OK(graph->get_FullName(&name));
  EXPECT_EQ(TextOf(IDatasetNamePtr(name), &IDatasetName::get_Name), u"Rules");
  const IDatasetNamePtr datasetName = ObjectOf(IFeatureDatasetMemberNamePtr(name),
                                               &IFeatureDatasetMemberName::get_FeatureDatasetName);
  EXPECT_EQ(TextOf(datasetName, &IDatasetName::get_Name), u"Water");
  // The values to fall back on differ, -2 and -1, so two failed reads cannot pass as equal.
  EXPECT_EQ(ValueOf(ITopologyNameImplPtr(name), &ITopologyNameImpl::get_SecondaryID, -2),
            ValueOf(ITopologyPtr(graph), &ITopology::get_TopologyID, -1));
}

TEST_P(GraphBase, HandsOutOnlyItsOwnMembers) {
  IFeatureClassPtr valves;
  // Valves lies in the same dataset but is not added to the graph. The refusals further down
  // therefore come from the graph's own list of members and not from an unknown name or id.
  ASSERT_OK(water_->CreateFeatureClass(u"Valves", PointFields(), nullptr, nullptr, qeltFTSimple,
                                       u"Shape", {}, &valves));
  IEnvelopePtr extent;
  ASSERT_OK(graph_->get_Extent(&extent));
  EXPECT_TRUE(FlagOf(extent, &IGeometry::get_IsEmpty)) << "no member, no extent";
  graph_->AddMember(ClassIdOf(u"Pipes"));

  int32_t count = 0;
  ASSERT_OK(graph_->get_ClassCount(&count));
  EXPECT_EQ(count, 1);
  IFeatureClassPtr member;
  ASSERT_OK(graph_->get_Class(0, &member));
  EXPECT_EQ(TextOf(IDatasetPtr(member), &IDataset::get_Name), u"Pipes");
  ASSERT_OK(graph_->get_ClassByName(u"Pipes", &member));
  EXPECT_EQ(graph_->get_ClassByName(u"Valves", &member), E_INVALIDARG);
  EXPECT_FALSE(member);
  EXPECT_EQ(graph_->get_ClassByID(ClassIdOf(u"Valves"), &member), E_INVALIDARG);
  EXPECT_EQ(graph_->get_Class(1, &member), E_INVALIDARG);
  EXPECT_TRUE(graph_->ValidClass(true, ClassIdOf(u"Pipes"), 0, qeltFTSimple, qeltFTSimple));
  EXPECT_FALSE(graph_->ValidClass(true, ClassIdOf(u"Valves"), 0, qeltFTSimple, qeltFTSimple));
}

TEST_P(GraphBase, RegistersAsVersionedOnlyForTrue) {
  // The cases run in order on one graph. VARIANT_TRUE is -1, so a plain 1 counts as false and
  // takes the registration back. Each false case follows a true one, as otherwise it would have
  // nothing to undo and would pass without doing anything.
  const struct {
    VARIANT_BOOL flag;
    bool registered;
  } cases[] = {{VARIANT_TRUE, true}, {1, false}, {VARIANT_TRUE, true}, {VARIANT_FALSE, false}};
  for (const auto& [flag, registered] : cases) {
    ASSERT_OK(graph_->RegisterAsVersioned(flag));
    EXPECT_EQ(FlagOf(graph_, &Graph::get_IsRegisteredAsVersioned), registered) << flag;
  }
  // Set to true beforehand, so that the answer false must have been written by the call.
  VARIANT_BOOL all = VARIANT_TRUE;
  ASSERT_OK(graph_->AreFeatureClassesRegisteredAsVersioned(&all));
  EXPECT_FALSE(all) << "a graph without members has none registered";
  ASSERT_OK(graph_->RegisterFeatureClassesAsVersioned());
}

TEST_P(GraphBase, BracketsItsWorkInTheWorkspacesTransactions) {
  // The flag tells whether this call opened the transaction, and it must be handed back to
  // CommitTransaction. With it, nested work can be bracketed in the same way as outer work, and
  // only the outermost call ends the transaction.
  bool started = false;
  ASSERT_OK(graph_->StartTransaction(&started));
  EXPECT_TRUE(started);
  bool nested = true;
  EXPECT_EQ(graph_->StartTransaction(&nested), S_FALSE) << "one is open already";
  EXPECT_FALSE(nested);
  // The inner flag is false, so the commit leaves the transaction open and answers S_FALSE. If it
  // committed here, the outer commit on the next line would have nothing left to end.
  EXPECT_EQ(graph_->CommitTransaction(nested), S_FALSE);
  ASSERT_OK(graph_->CommitTransaction(started));
}

TEST_P(GraphBase, RecordsAndDeletesItsRules) {
  if (InCatalog()) {
    EXPECT_EQ(graph_->DeleteRuleEntry(7, c_tnValidationRules, c_fnValidationRulesID), E_FAIL)
        << "the item holds no such rule";
    // The graph is pointed at a new id that no item has, which looks to it as if its item had been
    // deleted. Losing a rule then counts as done, whereas an item that exists without the rule is
    // a failure.
    ASSERT_OK(graph_->put_CatalogID(NewGuid()));
    EXPECT_EQ(graph_->DeleteRuleEntry(7, c_tnValidationRules, c_fnValidationRulesID), S_OK)
        << "a graph whose item is gone has no rule to lose";
    // What follows reads rows of KIV_ValidRules and so applies to the older tables alone.
    return;
  }
  const auto rule = MakeObject<RuleDouble>();
  Variant id;
  ASSERT_OK(graph_->AddValidationRuleRecord(rule, &id));
  ASSERT_GT(rule->id, 0);
  const std::string where = "KIV_ValidRules WHERE ID = " + std::to_string(rule->id);
  // PlainSql joins the columns of a row with a bar. The ClassID column holds the graph's dataset
  // id here, although the graph is not a class.
  EXPECT_EQ(workspace_.PlainSql("SELECT ClassID, RuleType, RuleCategory, HelpString FROM " + where),
            std::to_string(ValueOf(IDatasetImplPtr(rules_), &IDatasetImpl::get_ID, -1)) +
                "|3|2|keep apart");
  ASSERT_OK(graph_->DeleteRowFromTable(c_tnValidationRules, rule->id, c_fnValidationRulesID));
  EXPECT_EQ(Count(where), "0");
}

TEST_P(GraphBase, TellsDifferencesAndConflictsInTheirOrder) {
  const auto changes = MakeObject<ConflictClassDouble>();
  changes->differs = 0;
  // The two lists run side by side: class 9 stands second and so gets the second entry, the change
  // sets above, while class 4 has a null entry.
  ConflictClasses classes{.classIds = {4, 9}, .conflictClasses = {nullptr, changes}};
  EXPECT_TRUE(graph_->IsFeatureDifference(9, 1, {}, classes));
  EXPECT_EQ(changes->asked, (std::vector<int32_t>{1, 0})) << "the first that differs ends it";
  changes->asked.clear();
  // Kind 0 is the one that differs, and it is not among the kinds 3, 4 and 5 that make a conflict.
  // So all three are asked in turn and the answer is no. The list was cleared first, otherwise it
  // would still begin with 1 and 0.
  EXPECT_FALSE(graph_->IsFeatureConflict(9, 1, {}, classes));
  EXPECT_EQ(changes->asked, (std::vector<int32_t>{3, 4, 5}));
  EXPECT_FALSE(graph_->IsFeatureDifference(4, 1, {}, classes)) << "no change sets, no difference";
  EXPECT_FALSE(graph_->IsFeatureConflict(4, 1, {}, classes));
}

}  // namespace
}  // namespace morvath

namespace morvath {
namespace {

/// The parts of a dataset's subsets, as the enumerators of other modules would give them: each
/// notes what it was asked for, in order.
struct SubsetCalls {
  // The list is static because the dataset creates the objects itself from the registered classes,
  // and the test gets no pointer to them. It outlives each test, so the fixture empties it.
  static inline std::vector<std::string> calls;
};

class EmptyDatasets final : public Implements<IEnumDataset> {
 public:
  HRESULT Next(IDataset** dataset) override {
    return ClearOut(dataset) == S_OK ? S_FALSE : E_POINTER;
  }
  HRESULT Reset() override { return S_OK; }
};

// One class answers for four registered ones. The calls are told apart by the text each method
// notes, and all instances write to the one shared list, which gives the order across them.
class SubsetsDouble final : public Implements<IRelationshipClassSubsets, IGeometricNetworkSubsets,
                                              ITopologySubsets, IItemInfoCollector> {
 public:
  HRESULT GetRelationshipClasses(IDatasetName* dataset, TextView,
                                 IEnumDataset** datasets) override {
    return Note("relationship classes of", dataset, datasets);
  }
  HRESULT GetGeometricNetworks(IDatasetName* dataset, TextView, IEnumDataset** datasets) override {
    return Note("networks of", dataset, datasets);
  }
  HRESULT GetTopologies(IDatasetName* dataset, TextView, IEnumDataset** datasets) override {
    return Note("topologies of", dataset, datasets);
  }
  HRESULT Gather(IWorkspace*, VARIANT_BOOL, TextView) override { return E_NOTIMPL; }
  HRESULT GatherSubsets(IWorkspace*, IUnknown*, IFeatureDataset* dataset) override {
    SubsetCalls::calls.push_back("catalog items of " +
                                 ToUtf8(TextOf(dataset, &IDataset::get_Name)));
    return S_OK;
  }

 private:
  // Each part is noted and then given back empty, so any dataset found in the combined enumeration
  // must have been put there by the feature dataset itself.
  static HRESULT Note(const std::string& what, IDatasetName* dataset, IEnumDataset** datasets) {
    SubsetCalls::calls.push_back(what + " " + ToUtf8(TextOf(dataset, &IDatasetName::get_Name)));
    return Answer(datasets, MakeObject<EmptyDatasets>());
  }
};

class CompositeDouble final : public Implements<ICompositeDatasetEnumerator, IEnumDataset> {
 public:
  // A null part is refused here, since Next calls through every part without testing it.
  HRESULT Add(IEnumDataset* datasets) override {
    if (!datasets) return E_POINTER;
    parts_.emplace_back(datasets);
    return S_OK;
  }
  // Moves on to the next part only on S_FALSE, the end of the current one. A dataset found or an
  // error is returned at once and part_ stays, so the next call goes on in the same part. With one
  // part holding Pipes and the rest empty, the first call gives Pipes and the second runs through
  // the rest to S_FALSE.
  HRESULT Next(IDataset** dataset) override {
    for (; part_ < parts_.size(); ++part_) {
      const HRESULT found = parts_[part_]->Next(dataset);
      if (found != S_FALSE) return found;
    }
    return ClearOut(dataset) == S_OK ? S_FALSE : E_POINTER;
  }
  HRESULT Reset() override { return E_NOTIMPL; }

 private:
  std::vector<IEnumDatasetPtr> parts_;
  size_t part_ = 0;
};

class FeatureDatasetSubsets : public FeatureDatasetGraphs {
 protected:
  FeatureDatasetSubsets() { SubsetCalls::calls.clear(); }

  // The registrations are kept as members so that they last for the whole test. They come after
  // those of the base class, so they are dropped first, while the workspace and Water are still
  // there.
  ClassRegistration composite_ = RegisterClass<CompositeDouble>(kCompositeDatasetEnumeratorClass);
  ClassRegistration relationships_ = RegisterClass<SubsetsDouble>(kRelationshipClassSubsetsClass);
  ClassRegistration networks_ = RegisterClass<SubsetsDouble>(kGeometricNetworkSubsetsClass);
  ClassRegistration topologies_ = RegisterClass<SubsetsDouble>(kTopologySubsetsClass);
  ClassRegistration items_ = RegisterClass<SubsetsDouble>(kItemInfoCollectorClass);
};

INSTANTIATE_TEST_SUITE_P(BothForms, FeatureDatasetSubsets,
                         testing::Values(SchemaForm::kPerKind, SchemaForm::kCatalog));

TEST_P(FeatureDatasetSubsets, AreGatheredFromTheCatalogOrFromEachKindOfMember) {
  IEnumDatasetPtr subsets;
  // In the catalog form one collector is called for the whole dataset. In the older form the
  // dataset adds its own classes and asks separately for relationship classes, networks and
  // topologies, in that order.
  ASSERT_OK(water_->get_Subsets(&subsets));
  if (InCatalog()) {
    EXPECT_EQ(SubsetCalls::calls, std::vector<std::string>{"catalog items of Water"});
    return;
  }
  std::vector<String> names;
  IDatasetPtr subset;
  while (subsets->Next(&subset) == S_OK) names.push_back(TextOf(subset, &IDataset::get_Name));
  EXPECT_EQ(names, std::vector<String>{u"Pipes"});
  EXPECT_EQ(SubsetCalls::calls,
            (std::vector<std::string>{"relationship classes of Water", "networks of Water",
                                      "topologies of Water"}));
}

}  // namespace
}  // namespace morvath
