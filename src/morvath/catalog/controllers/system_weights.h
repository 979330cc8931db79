#pragma once

// The weights that the storage of a network dataset or a utility network keeps for itself. They are
// in no definition: whoever creates or opens the weight tables has them worked out here.

#include <cstdint>
#include <vector>

namespace morvath {

struct IArray;
struct IDENetworkDataset;
struct IDEUtilityNetwork;

/// What a network dataset must have to need a weight.
enum class SystemWeightNeed { kAlways, kElevation, kHierarchy, kTraffic, kLiveTraffic };

struct NDSystemWeightTable {
  const char* name;
  int32_t elementKinds;  ///< As bits: 2 junctions, 4 edges, 8 turns.
  int32_t weightType;
  int32_t bitGateSize;
  SystemWeightNeed need;
};

struct FNSystemWeightTable {
  const char* name;
  int32_t elementKinds;
  int32_t weightType;
};

inline constexpr int32_t c_NDSystemWeightTableCount = 29;
extern const NDSystemWeightTable c_NDSystemWeightTables[c_NDSystemWeightTableCount];

inline constexpr int32_t c_FNSystemWeightTableCount = 16;
extern const FNSystemWeightTable c_FNSystemWeightTables[c_FNSystemWeightTableCount];

namespace KivCatalogUtil {

// Both append to the two lists. `weights`, which may be null, receives an array of INetWeight.

/// The system weights that the network needs, numbered from 0, and then two for each attribute: one
/// along the edges and one against them.
void SynthesizeNetworkDatasetWeights(IDENetworkDataset* network, std::vector<int32_t>& weightIds,
                                     std::vector<int32_t>& elementKinds, IArray** weights);

/// The same for every utility network.
void SynthesizeUtilityNetworkWeights(IDEUtilityNetwork* network, std::vector<int32_t>& weightIds,
                                     std::vector<int32_t>& elementKinds, IArray** weights);

}  // namespace KivCatalogUtil
}  // namespace morvath
