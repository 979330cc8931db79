// Widening a set of features by their associations, on a network of the network module.

#include <gtest/gtest.h>

#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/networks/util/association_expansion.h"
#include "morvath/platform/com/class_registry.h"
#include "support/association_tables.h"
#include "support/geometries.h"
#include "support/network_elements.h"

namespace morvath {
namespace {

using namespace UtilityNetworkUtil;

// Builds a utility network in a temporary workspace and checks how a set of feature GUIDs is
// widened through the rows of its associations table. The constructor goes from feature dataset to
// network extension to network, then keeps the table that the tests fill. The expansion calls put
// what they find into a map of GUID sets, with the association rows themselves under key 1, and
// report a count beside it.
class AssociationExpansion : public testing::Test {
 protected:
  // The steps use EXPECT because ASSERT returns from the function on failure, which a constructor
  // does not allow. A failed step is recorded and the next one still runs.
  AssociationExpansion() {
    IFeatureDatasetPtr dataset;
    EXPECT_EQ(workspace_.Features()->CreateFeatureDataset(u"Electric", MakeSpatialReference(4326),
                                                          &dataset),
              S_OK);
    IFeatureDatasetExtensionPtr extension;
    EXPECT_EQ(IFeatureDatasetExtensionContainerPtr(dataset)->FindExtension(qeltDTUtilityNetwork,
                                                                           &extension),
              S_OK);
    IDatasetPtr made;
    EXPECT_EQ(IExtensionDatasetContainerPtr(extension)->CreateDataset(
                  IDEDatasetPtr(MakeSampleUtilityNetwork(5)), &made),
              S_OK);
    network_ = IUtilityNetworkCorePtr(made);
    EXPECT_EQ(IBaseNetworkPtr(made)->get_AssociationsTable(&associations_), S_OK);
  }

  static IGUIDSetPtr SetOf(std::initializer_list<uint32_t> numbers) {
    const auto set = CreateObject<IGUIDSet>(kGUIDSetClass);
    for (const uint32_t number : numbers) set->Add(TestGuid(number));
    return set;
  }

  // Members are destroyed in reverse order, so being first keeps the workspace alive until the
  // network and table pointers are released.
  TempWorkspace workspace_{SchemaForm::kCatalog};
  IUtilityNetworkCorePtr network_;
  ITablePtr associations_;
};

TEST_F(AssociationExpansion, AddsTheContainerAndTheRowOfAContent) {
  // Feature 2 of source 5 contains feature 1 of source 3. With 1 given, the call adds 2 under key
  // 5 and the row under key 1, hence a count of 2.
  const GUID row = InsertAssociation(associations_,
                                     {qeltUNATContainment, 2, 1, /*fromSource=*/5, /*toSource=*/3});
  const IGUIDSetPtr features = SetOf({1});
  AddedFeatures added;
  int64_t count = -1;
  ASSERT_EQ(ExpandByAssociations(network_, features, added, &count), S_OK);
  EXPECT_EQ(added[5], std::unordered_set<GUID>{TestGuid(2)});
  EXPECT_EQ(added[1], std::unordered_set<GUID>{row});
  // Looked up with contains because the [] operator would insert an empty set under 3.
  EXPECT_FALSE(added.contains(3));  // the device was given
  EXPECT_EQ(count, 2);

  AddedFeatures none;
  // The count still holds 2 from the call above, so 0 shows that it is written for an empty set
  // too.
  ASSERT_EQ(ExpandByAssociations(network_, SetOf({}), none, &count), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(ExpandByAssociations(network_, features, added, nullptr), E_POINTER);
}

TEST_F(AssociationExpansion, CountsEachConnectivityRowOnceWhateverTheBatches) {
  // Fifty rows among 2,400 features: the two ends of many fall in different batches of 1,000.
  std::vector<GUID> rows;
  // Pair 0 joins 100 to 2000 and pair 49 joins 149 to 2049. Both ends lie within the 100 to 2499
  // given below, so a row can be met from either end.
  for (uint32_t pair = 0; pair < 50; ++pair) {
    rows.push_back(InsertAssociation(
        associations_, {qeltUNATJunctionJunctionConnectivity, 100 + pair, 2000 + pair, 6, 6}));
  }
  const auto features = CreateObject<IGUIDSet>(kGUIDSetClass);
  for (uint32_t number = 100; number < 2500; ++number) features->Add(TestGuid(number));
  AddedFeatures added;
  int64_t count = -1;
  ASSERT_EQ(AddConnectivityAssociations(associations_, features, added, &count), S_OK);
  // A row met by its from end in one batch and by its to end in another must not be counted twice,
  // which would bring the sum above 50.
  EXPECT_EQ(count, 50);
  EXPECT_EQ(added[1], std::unordered_set<GUID>(rows.begin(), rows.end()));

  // Found again with the rows already in the map, each still counts.
  ASSERT_EQ(AddConnectivityAssociations(associations_, features, added, &count), S_OK);
  // A count taken from the growth of the set would be 0 here.
  EXPECT_EQ(count, 50);
}

}  // namespace
}  // namespace morvath
