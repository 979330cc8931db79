#pragma once

// From a table or feature class to the utility network or trace network of which it is a source,
// as its catalog definition tells.

#include "morvath/model/enums/dataset_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct ITable;
struct IUtilityNetworkCore;

namespace KivCoreUtil {

/// S_FALSE when the table is no source of a utility network, or the network cannot be reached.
HRESULT GetUtilityNetworkForSource(ITable* table, IUtilityNetworkCore** network);

/// The first network of either kind. Without one, `type` is qeltDTNone and `name` is left alone.
HRESULT GetBaseNetworkNameForSource(ITable* table, BSTR* name, qeltDatasetType* type);

}  // namespace KivCoreUtil

}  // namespace morvath
