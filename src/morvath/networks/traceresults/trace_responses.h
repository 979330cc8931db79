#pragma once

// The member "traceResults" of the responses to traces over utility networks and over trace
// networks.

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IBaseNetwork;
struct IJSONObject;
struct ISpatialReference;
struct ITracer;

namespace UtilityNetworkUtil {

/// Writes what the request's result types ask for, then the elements, the function results, the
/// flags, the warnings, the source names and the echo of the result types. Nothing is added to
/// the response when any step fails.
HRESULT SerializeUNTraceResponseToJSON(ITracer* tracer, IBaseNetwork* network,
                                       IJSONObject* response, ISpatialReference* outputReference);

/// The same for a trace network, whatever result types the request names.
HRESULT SerializeTNTraceResponseToJSON(ITracer* tracer, IBaseNetwork* network,
                                       IJSONObject* response);

}  // namespace UtilityNetworkUtil
}  // namespace morvath
