#pragma once

// From a table or feature class to the utility network or trace network of which it is a source,
// as its catalog definition tells.

#include "morvath/model/enums/dataset_types.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct ITable;
struct IWorkspace;
struct IUtilityNetworkCore;

namespace KivCoreUtil {

/// The name of the first utility network of the table's memberships; empty for none.
String UtilityNetworkNameOf(ITable* table);

/// The name of the feature dataset that holds the utility network, as an open feature dataset or
/// else the catalog tells; empty when it cannot be told.
String FeatureDatasetNameOf(IWorkspace* workspace, TextView networkName);

/// S_FALSE when the table is no source of a utility network, or the network cannot be reached.
HRESULT GetUtilityNetworkForSource(ITable* table, IUtilityNetworkCore** network);

/// The first network of either kind. Without one, `type` is qeltDTNone and `name` is left alone.
HRESULT GetBaseNetworkNameForSource(ITable* table, BSTR* name, qeltDatasetType* type);

}  // namespace KivCoreUtil

}  // namespace morvath
