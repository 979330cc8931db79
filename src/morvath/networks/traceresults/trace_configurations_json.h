#pragma once

// The response to a query of a utility network's stored trace configurations.

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IArray;
struct IDoubleArray;
struct IJSONObject;
struct ILongArray;
struct IStringArray;

namespace UtilityNetworkUtil {

/// Adds "traceConfigurations" to the response: one object for each configuration, entry i of
/// every list belonging to configuration i. E_INVALIDARG, and nothing added, for a null list or
/// lists that differ in count. Configurations and result types write themselves.
HRESULT SerializeQueryTraceConfigurationsResponse(
    IStringArray* creators, IStringArray* names, IStringArray* descriptions, ILongArray* traceTypes,
    IArray* traceConfigurations, IArray* resultTypes, ILongArray* minimumStartingPoints,
    IDoubleArray* creationDates, IArray* tags, IStringArray* globalIds, IJSONObject* response);

}  // namespace UtilityNetworkUtil
}  // namespace morvath
