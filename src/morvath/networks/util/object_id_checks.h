#pragma once

// Whether every table of a utility network takes object IDs of 64 bits.

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IUtilityNetworkCore;

namespace UtilityNetworkUtil {

/// -1 in `all64Bit` when the network's system tables, its diagram tables' associated-object field,
/// its association table, the classes of its sources (but those of source type 8) and its service
/// territory all take 64-bit object IDs; 0 when one does not. kErrorAssociatedObjectIdMissing for
/// a diagram table without ASSOCIATEDOBJECTID.
HRESULT Validate64BitObjectIDs(IUtilityNetworkCore* network, int16_t* all64Bit);

}  // namespace UtilityNetworkUtil
}  // namespace morvath
