#pragma once

// Sets of network features in the JSON of network requests and responses: global IDs grouped by
// network source, and lists of (network source, global ID, terminal) elements. And the timing of
// the steps of an export-subnetwork writer.

#include <cstdint>
#include <tuple>
#include <vector>

#include "morvath/platform/com/guid.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IIndexedGUIDSets;
struct IJSONArray;
struct IJSONObject;

namespace UtilityNetworkUtil {

/// Network source ID, global ID, terminal ID.
using NetworkElement = std::tuple<int32_t, GUID, int32_t>;

/// [{"sourceId", "globalIds": [...]}] to GUID sets by source ID; a text that is not a GUID reads
/// as the null GUID. 0x8004326B for an element or item of the wrong kind.
HRESULT ObjectSetFromJSON(IJSONArray* array, IIndexedGUIDSets** sets);
HRESULT ObjectSetToJSON(IIndexedGUIDSets* sets, IJSONArray** array);

/// The member "elements" of the object; nothing without one. A missing "terminalId" reads as -1.
/// The elements read before an item of the wrong kind stay in `elements`.
HRESULT ElementsFromJSON(IJSONObject* object, std::vector<NetworkElement>& elements);
HRESULT ElementsToJSON(const std::vector<NetworkElement>& elements, IJSONArray** array);

/// Tells the logs of a step of `functionName` that ends now, moves `startTicks` (steady
/// milliseconds, -1 for none) to now, and adds a line with the step's seconds to `summary`.
/// Nothing happens when neither the event log is on nor the process runs in a server.
void TimeExportSubnetworkStep(TextView step, TextView logLabel, TextView functionName,
                              int64_t& startTicks, String& summary);
void LogExportSubnetworkStep(TextView step, TextView logLabel, TextView functionName,
                             int64_t& startTicks);

}  // namespace UtilityNetworkUtil
}  // namespace morvath
