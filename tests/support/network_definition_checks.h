#pragma once

// Checks of the definitions that the sample networks of network_elements.h give, through every
// getter of the definitions.

#include "morvath/networks/definitions/trace_network_definition.h"
#include "morvath/networks/definitions/utility_network_definition.h"

namespace morvath {

/// The sample utility network of `MakeSampleUtilityNetwork(generation)`.
void ExpectSampleUtilityNetwork(const UtilityNetworkDefinition& definition, int32_t generation);

/// The sample trace network of `MakeSampleTraceNetwork()`.
void ExpectSampleTraceNetwork(const TraceNetworkDefinition& definition);

}  // namespace morvath
