/*
 * Checks the system weights that are synthesized for network datasets and utility networks: their
 * IDs, names, element types and order. Fake objects stand in for the network, its attribute and
 * its traffic data, and a test changes their public fields to turn groups of weights on. The
 * functions fill two parallel vectors, ids and kinds, and optionally an array of weights, which
 * Describe flattens into lines that can be compared.
 */
#include "morvath/catalog/controllers/system_weights.h"

#include <gtest/gtest.h>

#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/networks/logical_network.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {
namespace {

// The ID 3 comes back as the suffix of the weight names, as in EdgeAgainstAttr_3, and the data
// type 1 becomes weight type 3 there.
struct ThirdAttribute : Implements<INetworkAttribute> {
  HRESULT get_ID(int32_t* id) override { return Answer(id, 3); }
  HRESULT get_DataType(int32_t* type) override { return Answer(type, 1); }
};

struct Traffic : Implements<ILiveTrafficData> {
  HRESULT get_LiveTrafficSource(BSTR* text) override { return Answer(text, source); }
  String source;
};

// With the defaults below the network has one hierarchy level, elevation model 1, no traffic data
// and no attributes, so each test sets only what it is about.
struct Network : Implements<IDENetworkDataset, IDENetworkHierarchy> {
  HRESULT get_Attributes(IArray** list) override { return Answer(list, attributes); }
  HRESULT get_SupportsTurns(VARIANT_BOOL* value) override { return Answer(value, true); }
  HRESULT get_ElevationModel(int32_t* model) override { return Answer(model, elevation); }
  HRESULT get_TrafficData(IUnknown** data) override { return Answer(data, traffic); }
  HRESULT get_Sources(IArray**) override { return E_NOTIMPL; }
  HRESULT putref_Sources(IArray*) override { return E_NOTIMPL; }
  HRESULT get_HierarchyLevelCount(int32_t* count) override { return Answer(count, levels); }

  IArrayPtr attributes;
  int32_t elevation = 1;
  int32_t levels = 1;
  ComPtr<Traffic> traffic;
};

// Each line holds ID, name, element types and weight type, in that order: "0 JcnX 2 4" is weight 0
// for element type 2 with weight type 4.
std::vector<String> Describe(IArray* weights) {
  std::vector<String> lines;
  ForEachElement<INetWeight>(weights, [&](INetWeight* weight) {
    lines.push_back(Format(u"%d %s %d %d", ValueOf(weight, &INetWeight::get_WeightID),
                           TextOf(weight, &INetWeight::get_WeightName),
                           ValueOf(weight, &INetWeight::get_ElementTypes),
                           ValueOf(weight, &INetWeight::get_WeightType)));
  });
  return lines;
}

TEST(SystemWeights, NumberAttributesAfterTheWeightsThatAreNeeded) {
  const auto network = MakeObject<Network>();
  network->attributes = MakeArray(std::vector{MakeObject<ThirdAttribute>()});
  std::vector<int32_t> ids, kinds;
  IArrayPtr weights;
  KivCatalogUtil::SynthesizeNetworkDatasetWeights(network, ids, kinds, &weights);

  // The positions and azimuths take 0 to 5, but the attribute weights start at 10, so IDs are not
  // indexes into the list. One attribute yields two weights, along (10) and against (11).
  EXPECT_EQ(ids, (std::vector{0, 1, 2, 3, 4, 5, 10, 11}));
  // Runs parallel to ids and repeats the element types, the third value of the lines below: ID 10
  // has 14, ID 11 has 4.
  EXPECT_EQ(kinds, (std::vector{2, 2, 4, 4, 4, 4, 14, 4}));
  EXPECT_EQ(Describe(weights),
            (std::vector<String>{u"0 JcnX 2 4", u"1 JcnY 2 4", u"2 EdgeFromPosition 4 4",
                                 u"3 EdgeToPosition 4 4", u"4 EdgeFromAzimuth 4 4",
                                 u"5 EdgeToAzimuth 4 4", u"10 JcnTurnEdgeAlongAttr_3 14 3",
                                 u"11 EdgeAgainstAttr_3 4 3"}));
}

TEST(SystemWeights, GrowWithWhatTheNetworkHas) {
  const auto network = MakeObject<Network>();
  // Passes null for the array, which the function must accept, and counts the IDs alone. The
  // vectors are new in each call, so no count includes an earlier one.
  const auto count = [&] {
    std::vector<int32_t> ids, kinds;
    KivCatalogUtil::SynthesizeNetworkDatasetWeights(network, ids, kinds, nullptr);
    return ids.size();
  };
  // The steps build on each other: 22 weights with traffic data that has no source, 2 more for a
  // source, 4 more for a second hierarchy level and 1 more for elevation model 2, which makes 29.
  network->traffic = MakeObject<Traffic>();
  EXPECT_EQ(count(), 22u);
  network->traffic->source = u"feed";
  EXPECT_EQ(count(), 24u);
  network->levels = 2;
  EXPECT_EQ(count(), 28u);
  network->elevation = 2;
  EXPECT_EQ(count(), 29u);
}

TEST(SystemWeights, AreSixteenInAUtilityNetwork) {
  std::vector<int32_t> ids, kinds;
  IArrayPtr weights;
  // The network may be null here, so the sixteen weights cannot depend on it.
  KivCatalogUtil::SynthesizeUtilityNetworkWeights(nullptr, ids, kinds, &weights);
  const std::vector<String> lines = Describe(weights);
  ASSERT_EQ(lines.size(), 16u);
  // Weights 7 and 8 lie on either side of the change from junctions (2) to edges (4). Here, unlike
  // above, these IDs equal the positions in the list.
  EXPECT_EQ(lines[7], u"7 JcnContainerNextSiblingType 2 2");
  EXPECT_EQ(lines[8], u"8 EdgeContentFirstChild 4 2");
}

}  // namespace
}  // namespace morvath
