// Topologies and geometric networks of a feature dataset, over doubles of the objects that other
// modules implement.

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/data_elements/controller_elements.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/datasets/class_containers.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/errors/topology.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/model/networks/geometric_network.h"
#include "morvath/model/topology/topology_container.h"
#include "morvath/model/workspace/schema_lock.h"
#include "support/errors.h"
#include "support/graph_doubles.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

ComPtr<IFields> PointFields() {
  return MakeFields(
      {MakeOIDField(u"OBJECTID"), MakeGeometryField(u"Shape", qeltGeometryPoint, nullptr)});
}

class FeatureDatasetGraphs : public testing::TestWithParam<SchemaForm> {
 protected:
  FeatureDatasetGraphs() {
    EXPECT_OK(
        workspace_.Features()->CreateFeatureDataset(u"Water", MakeSpatialReference(3857), &water_));
    IFeatureClassPtr pipes;
    EXPECT_OK(water_->CreateFeatureClass(u"Pipes", PointFields(), nullptr, nullptr, qeltFTSimple,
                                         u"Shape", {}, &pipes));
  }

  void Reopen() {
    water_ = nullptr;
    workspace_.Reopen();
    ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Water", &water_));
  }

  bool InCatalog() const { return GetParam() == SchemaForm::kCatalog; }

  std::string Count(const std::string& where) const {
    return workspace_.PlainSql("SELECT count(*) FROM " + where);
  }

  GraphDoubles doubles_;
  TempWorkspace workspace_{GetParam()};
  IFeatureDatasetPtr water_;
};

INSTANTIATE_TEST_SUITE_P(BothForms, FeatureDatasetGraphs,
                         testing::Values(SchemaForm::kPerKind, SchemaForm::kCatalog));

TEST_P(FeatureDatasetGraphs, CreatesATopologyAndListsItAgainAfterAReopen) {
  const ITopologyContainerPtr topologies(water_);
  double minimum = 0, maximum = 0;
  ASSERT_OK(topologies->get_MinimumClusterTolerance(&minimum));
  ASSERT_OK(topologies->get_MaximumClusterTolerance(&maximum));
  ITopologyPtr rules;
  ASSERT_OK(topologies->CreateTopology(u"Rules", minimum / 10, 100, {}, &rules));
  const TopologyDouble* made = ImplementationOf<TopologyDouble>(rules);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->clusterTolerance, minimum) << "a tolerance below the least is raised to it";
  EXPECT_EQ(made->maximumGeneratedErrorCount, 100);
  EXPECT_TRUE(made->managesDirtyAreas);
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
  ASSERT_OK(topologies->get_TopologyByName(u"RULES", &again));
  EXPECT_EQ(again, rules);
  ASSERT_OK(topologies->get_Topology(0, &again));
  EXPECT_EQ(again, rules);
  EXPECT_EQ(topologies->get_Topology(1, &again), E_INVALIDARG);
  EXPECT_EQ(topologies->CreateTopology(u"Rules", minimum, 10, {}, &again),
            kErrorTopologyAlreadyExists);
  ASSERT_OK(topologies->get_TopologyCount(&count));
  EXPECT_EQ(count, 1) << "the refused one wrote nothing";
  EXPECT_EQ(Count("sqlite_master WHERE name = '" + ToUtf8(made->PrivateTable()) + "'"), "1");

  rules = nullptr;
  again = nullptr;
  Reopen();
  const ITopologyContainerPtr reopened(water_);
  ASSERT_OK(reopened->get_TopologyCount(&count));
  EXPECT_EQ(count, 1);
  ASSERT_OK(reopened->get_TopologyByID(datasetId, &rules));
  const TopologyDouble* read = ImplementationOf<TopologyDouble>(rules);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Name(), u"Rules");
  EXPECT_EQ(read->clusterTolerance, minimum);
  EXPECT_EQ(read->maximumGeneratedErrorCount, 100);
  EXPECT_EQ(ValueOf(rules, &ITopology::get_TopologyID, -1), topologyId);
  EXPECT_EQ(reopened->get_TopologyByID(datasetId + 100, &again), kErrorTopologyNotFound);
}

/// The kinds of schema lock held on the dataset's members.
std::vector<qeltSchemaLock> LocksOf(IUnknown* dataset) {
  IEnumSchemaLockInfoPtr locks;
  EXPECT_OK(ISchemaLockPtr(dataset)->GetCurrentSchemaLocks(&locks));
  std::vector<qeltSchemaLock> kinds;
  ISchemaLockInfoPtr lock;
  while (locks && locks->Next(&lock) == S_OK) {
    kinds.push_back(ValueOf(lock, &ISchemaLockInfo::get_SchemaLockType));
  }
  return kinds;
}

TEST_P(FeatureDatasetGraphs, ATopologyThatCantBeMadeIsNotListedAndTheLocksAreSharedAgain) {
  const ITopologyContainerPtr topologies(water_);
  TopologyDouble::failNextInit = E_OUTOFMEMORY;
  ITopologyPtr rules;
  EXPECT_EQ(topologies->CreateTopology(u"Rules", 1, 10, {}, &rules), E_OUTOFMEMORY);
  EXPECT_FALSE(rules);
  EXPECT_EQ(topologies->get_Topology(0, &rules), E_INVALIDARG);
  EXPECT_EQ(LocksOf(water_), std::vector{qeltSharedSchemaLock});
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
}

TEST_P(FeatureDatasetGraphs, IsDeletedWithItsTopologyAndNetworkAndNothingLeft) {
  ITopologyPtr rules;
  ASSERT_OK(ITopologyContainerPtr(water_)->CreateTopology(u"Rules", 1, 10, {}, &rules));
  IGeometricNetworkPtr mains;
  ASSERT_OK(INetworkCollection2Ptr(water_)->CreateGeometricNetwork(u"Mains", qeltNTUnspecified,
                                                                   VARIANT_FALSE, &mains));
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
  EXPECT_EQ(Count("sqlite_master WHERE name IN ('Pipes', '" + topologyTable + "', '" +
                  networkTable + "')"),
            "0");
  if (InCatalog()) {
    EXPECT_EQ(Count("KIV_Items WHERE Name IN ('Water', 'Pipes', 'Rules', 'Mains')"), "0");
  } else {
    EXPECT_EQ(Count("KIV_FeatureDataset WHERE Name = 'Water'") +
                  Count("KIV_ObjectClasses WHERE Name = 'Pipes'") +
                  Count("KIV_Topologies WHERE Name = 'Rules'") +
                  Count("KIV_GeomNetworks WHERE Name = 'Mains'"),
              "0000");
  }
}

}  // namespace
}  // namespace morvath
