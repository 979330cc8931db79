#pragma once

// Widening a set of utility-network features by everything their associations reach: the
// containers and structures above them, the contents below them, the association rows, and the
// junction-junction connectivity rows between any two features of the widened set.

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "morvath/platform/com/guid_hash.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IGUIDSet;
struct ITable;
struct IUtilityNetworkCore;

namespace UtilityNetworkUtil {

/// The global IDs added, by the network-source ID of their feature; source 1 holds association
/// rows.
using AddedFeatures = std::unordered_map<int32_t, std::unordered_set<GUID>>;

/// `features` is widened in place; `count` is the number of entries added by the walks and of
/// connectivity rows found.
HRESULT ExpandByAssociations(IUtilityNetworkCore* network, IGUIDSet* features, AddedFeatures& added,
                             int64_t* count);

/// The connectivity rows between any two features of the set or of what was added, each row counted
/// once.
HRESULT AddConnectivityAssociations(ITable* associations, IGUIDSet* features, AddedFeatures& added,
                                    int64_t* rows);

}  // namespace UtilityNetworkUtil
}  // namespace morvath
