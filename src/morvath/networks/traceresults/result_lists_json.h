#pragma once

// The other lists of a trace result as JSON: subnetwork controllers, connectivity, associations
// and plain elements; and the names of a network's sources and the echo of requested result types.

#include <cstdint>

#include "morvath/model/networks/trace_results.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IBaseNetwork;
struct IJSONArray;
struct IJSONObject;
struct ISpatialReference;
struct IUtilityNetworkCore;

namespace UtilityNetworkUtil {

/// With `includeNames`, the names come from the network's data element; the six ID and code lists
/// and a geometry list that has elements must hold an entry for each controller.
HRESULT SerializeSubnetworkControllersJSON(IUNTraceResults* results, IUtilityNetworkCore* network,
                                           int16_t includeGeometry, int16_t includeNames,
                                           ISpatialReference* outputReference, IJSONArray** result);

/// Connectivity geometries are always written, whatever `includeGeometry` says.
HRESULT SerializeConnectivityJSON(IUNTraceResults* results, IUtilityNetworkCore* network,
                                  int16_t includeGeometry, int16_t includeNames,
                                  ISpatialReference* outputReference, IJSONArray** result);
/// Names only for a utility network. Every list but the terminal lists is required and must hold
/// an entry for each via element; a terminal list that has elements too.
HRESULT SerializeConnectivityJSONEx(const ConnectivityColumns& columns, IBaseNetwork* network,
                                    int16_t includeNames, ISpatialReference* outputReference,
                                    IJSONArray** result);

/// E_UNEXPECTED when the lists differ in count.
HRESULT SerializeAssociationsJSON(IUNTraceResults* results, int16_t includeNames,
                                  IJSONArray** result);

HRESULT SerializeElementsJSON(IUNTraceResults* results, IJSONArray** result);
/// Junctions, then edges. The base lists and both position lists are required and must hold an
/// entry for each element of their kind; an optional list that has elements too.
HRESULT SerializeElementsJSONEx(const ElementColumns& columns, IJSONArray** result);

/// The unqualified name of each source under its ID, sources of type 8 left out.
HRESULT SerializeSourceIDSourceNameMapping(IBaseNetwork* network, IJSONObject** result);

/// One object for each requested result type, which the item writes itself.
HRESULT SerializeResultTypes(IArray* resultTypes, IJSONArray** result);

}  // namespace UtilityNetworkUtil
}  // namespace morvath
