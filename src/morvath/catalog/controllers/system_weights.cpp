/*
 * Lists the ids, the element kinds and, on request, the weight objects for a network dataset or a
 * utility network. Fixed tables name the system weights: a network dataset takes the rows whose
 * need it meets and then two weights for each attribute, while a utility network takes its whole
 * table. Both go through WeightLists, which keeps the id list and the kind list in step. System
 * ids come from counting rows, so the order of the tables is part of the result.
 */
#include "morvath/catalog/controllers/system_weights.h"

#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/datasets.h"
#include "morvath/model/networks/logical_network.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {
namespace {

// Kinds of element, as bits.
constexpr int32_t kJunctions = 2;
// The kinds are powers of two so that one weight can serve several: junctions and edges together
// are 6.
constexpr int32_t kEdges = 4;
constexpr int32_t kTurns = 8;

// Weight types. Those from kInteger on are the data types of network attributes, in their order.
constexpr int32_t kNoWeightType = 0;
constexpr int32_t kInteger = 2;
constexpr int32_t kSingle = 3;
constexpr int32_t kDouble = 4;
constexpr int32_t kBoolean = 5;

// The one elevation model that calls for JcnZ.
constexpr int32_t kElevationFromZ = 2;

}  // namespace

using enum SystemWeightNeed;

// Ids are given by counting the rows that are needed, so a row put in or moved shifts the ids
// after it. With the kAlways rows alone EdgeFromPosition has id 2; with elevation JcnZ takes 2 and
// EdgeFromPosition becomes 3.
const NDSystemWeightTable c_NDSystemWeightTables[c_NDSystemWeightTableCount] = {
    {"JcnX", kJunctions, kDouble, 0, kAlways},
    {"JcnY", kJunctions, kDouble, 0, kAlways},
    {"JcnZ", kJunctions, kDouble, 0, kElevation},
    {"EdgeFromPosition", kEdges, kDouble, 0, kAlways},
    {"EdgeToPosition", kEdges, kDouble, 0, kAlways},
    {"EdgeFromAzimuth", kEdges, kDouble, 0, kAlways},
    {"EdgeToAzimuth", kEdges, kDouble, 0, kAlways},
    {"EdgeIsHyperedge", kEdges, kBoolean, 0, kHierarchy},
    {"EdgeCoveringHyperedge", kEdges, kInteger, 0, kHierarchy},
    {"EdgeNextSibling", kEdges, kInteger, 0, kHierarchy},
    {"EdgeFirstChild", kEdges, kInteger, 0, kHierarchy},
    {"EdgeAlongBaseTravelMinutes", kEdges, kSingle, 0, kTraffic},
    {"EdgeAgainstBaseTravelMinutes", kEdges, kSingle, 0, kTraffic},
    {"EdgeAlongSundayProfileID", kEdges, kInteger, 0, kTraffic},
    {"EdgeAgainstSundayProfileID", kEdges, kInteger, 0, kTraffic},
    {"EdgeAlongMondayProfileID", kEdges, kInteger, 0, kTraffic},
    {"EdgeAgainstMondayProfileID", kEdges, kInteger, 0, kTraffic},
    {"EdgeAlongTuesdayProfileID", kEdges, kInteger, 0, kTraffic},
    {"EdgeAgainstTuesdayProfileID", kEdges, kInteger, 0, kTraffic},
    {"EdgeAlongWednesdayProfileID", kEdges, kInteger, 0, kTraffic},
    {"EdgeAgainstWednesdayProfileID", kEdges, kInteger, 0, kTraffic},
    {"EdgeAlongThursdayProfileID", kEdges, kInteger, 0, kTraffic},
    {"EdgeAgainstThursdayProfileID", kEdges, kInteger, 0, kTraffic},
    {"EdgeAlongFridayProfileID", kEdges, kInteger, 0, kTraffic},
    {"EdgeAgainstFridayProfileID", kEdges, kInteger, 0, kTraffic},
    {"EdgeAlongSaturdayProfileID", kEdges, kInteger, 0, kTraffic},
    {"EdgeAgainstSaturdayProfileID", kEdges, kInteger, 0, kTraffic},
    {"EdgeAlongDynamicTMCs", kEdges, kInteger, 0, kLiveTraffic},
    {"EdgeAgainstDynamicTMCs", kEdges, kInteger, 0, kLiveTraffic},
};

// A row's position is its id, from 0 for the first to 15 for the last.
const FNSystemWeightTable c_FNSystemWeightTables[c_FNSystemWeightTableCount] = {
    {"JcnContentFirstChild", kJunctions, kInteger},
    {"JcnContentFirstChildType", kJunctions, kInteger},
    {"JcnContentNextSibling", kJunctions, kInteger},
    {"JcnContentNextSiblingType", kJunctions, kInteger},
    {"JcnContainerFirstChild", kJunctions, kInteger},
    {"JcnContainerFirstChildType", kJunctions, kInteger},
    {"JcnContainerNextSibling", kJunctions, kInteger},
    {"JcnContainerNextSiblingType", kJunctions, kInteger},
    {"EdgeContentFirstChild", kEdges, kInteger},
    {"EdgeContentFirstChildType", kEdges, kInteger},
    {"EdgeContentNextSibling", kEdges, kInteger},
    {"EdgeContentNextSiblingType", kEdges, kInteger},
    {"EdgeContainerFirstChild", kEdges, kInteger},
    {"EdgeContainerFirstChildType", kEdges, kInteger},
    {"EdgeContainerNextSibling", kEdges, kInteger},
    {"EdgeContainerNextSiblingType", kEdges, kInteger},
};

namespace KivCatalogUtil {
namespace {

/// Fills the lists of a synthesis, and makes weight objects only when they are wanted.
class WeightLists {
 public:
  // The two lists are held by reference and must outlive this object. A null `objects_` means that
  // no weight objects are wanted.
  WeightLists(std::vector<int32_t>& ids, std::vector<int32_t>& elementKinds, bool withObjects)
      : ids_(ids), elementKinds_(elementKinds), objects_(withObjects ? MakeArray() : nullptr) {}

  void Add(int32_t id, TextView name, int32_t elementKinds, int32_t type, int32_t bitGateSize = 0) {
    ids_.push_back(id);
    elementKinds_.push_back(elementKinds);
    if (!objects_) return;

    const auto weight = CreateObject<INetWeightEdit>(kNetworkWeightClass);
    // The id and the kinds are already listed if no object can be made, so the array may then be
    // shorter than the lists.
    if (!weight) return;
    weight->put_WeightID(id);
    weight->put_ElementTypes(elementKinds);
    weight->put_WeightType(type);
    weight->put_WeightName(name);
    weight->put_BitGateSize(bitGateSize);
    objects_->Add(weight);
  }

  // Detach passes the array's reference to the caller and leaves `objects_` null, so a later Add
  // would make no object. This has to be the last call.
  void HandOver(IArray** weights) {
    if (weights) *weights = objects_.Detach();
  }

 private:
  std::vector<int32_t>& ids_;
  std::vector<int32_t>& elementKinds_;
  IArrayPtr objects_;
};

bool HasNeed(IDENetworkDataset* network, SystemWeightNeed need) {
  switch (need) {
    case kAlways:
      return true;
    case kElevation:
      return ValueOf(network, &IDENetworkDataset::get_ElevationModel) == kElevationFromZ;
    case kHierarchy:
      // A single level does not count as a hierarchy; the hyperedge, sibling and child weights are
      // needed from two levels on.
      return ValueOf(IDENetworkHierarchyPtr(network),
                     &IDENetworkHierarchy::get_HierarchyLevelCount) > 1;
    case kTraffic:
      return ObjectOf(network, &IDENetworkDataset::get_TrafficData) != nullptr;
    case kLiveTraffic: {
      // Live traffic asks for more than kTraffic does: the traffic data must also name a live
      // source.
      const ILiveTrafficDataPtr live(ObjectOf(network, &IDENetworkDataset::get_TrafficData));
      return !TextOf(live, &ILiveTrafficData::get_LiveTrafficSource).empty();
    }
  }
  // Reached only by a value outside the enumeration.
  return false;
}

int32_t WeightTypeOf(INetworkAttribute* attribute) {
  const int32_t dataType = ValueOf(attribute, &INetworkAttribute::get_DataType, -1);
  // Data types 0 to 3 become weight types 2 to 5, so 1 gives kSingle. Anything else, the fallback
  // -1 included, gives kNoWeightType.
  return dataType >= 0 && dataType <= kBoolean - kInteger ? kInteger + dataType : kNoWeightType;
}

}  // namespace

void SynthesizeNetworkDatasetWeights(IDENetworkDataset* network, std::vector<int32_t>& weightIds,
                                     std::vector<int32_t>& elementKinds, IArray** weights) {
  WeightLists lists(weightIds, elementKinds, weights != nullptr);
  // Counts only the rows that are taken, so the system ids have no gaps, and ends as the base for
  // the attributes' ids.
  int32_t systemCount = 0;
  for (const NDSystemWeightTable& row : c_NDSystemWeightTables) {
    if (!HasNeed(network, row.need)) continue;
    lists.Add(systemCount++, FromUtf8(row.name), row.elementKinds, row.weightType, row.bitGateSize);
  }

  const bool hasTurns = FlagOf(network, &IDENetworkDataset::get_SupportsTurns);
  // Comes to 6 without turns and to 14 with them.
  const int32_t alongKinds = kJunctions | kEdges | (hasTurns ? kTurns : 0);
  const IArrayPtr attributes = ObjectOf(network, &IDENetworkDataset::get_Attributes);
  ForEachElement<INetworkAttribute>(attributes, [&](INetworkAttribute* attribute) {
    const int32_t number = ValueOf(attribute, &INetworkAttribute::get_ID);
    // Ids follow the attribute's own number, taken to start at 1, and not its place in the array.
    // With 6 system weights, attribute 1 gets 6 and 7 and attribute 3 gets 10 and 11; if there is
    // no attribute 2, then 8 and 9 stay unused.
    const int32_t alongId = systemCount + 2 * (number - 1);
    const int32_t type = WeightTypeOf(attribute);
    lists.Add(alongId, Format(u"JcnTurnEdgeAlongAttr_%d", number), alongKinds, type);
    lists.Add(alongId + 1, Format(u"EdgeAgainstAttr_%d", number), kEdges, type);
  });
  lists.HandOver(weights);
}

void SynthesizeUtilityNetworkWeights(IDEUtilityNetwork*, std::vector<int32_t>& weightIds,
                                     std::vector<int32_t>& elementKinds, IArray** weights) {
  WeightLists lists(weightIds, elementKinds, weights != nullptr);
  int32_t id = 0;
  for (const FNSystemWeightTable& row : c_FNSystemWeightTables) {
    lists.Add(id++, FromUtf8(row.name), row.elementKinds, row.weightType);
  }
  lists.HandOver(weights);
}

}  // namespace KivCatalogUtil
}  // namespace morvath
