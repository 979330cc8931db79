#pragma once

#include <span>

#include "morvath/components/expression_engine/host_functions.h"
#include "morvath/model/enums/geometry_types.h"

namespace morvath {

/// Whether the argument at `index` is a feature set: the rows of a table, filtered as the script
/// asked, and read only when counted or fetched.
bool IsFeatureSetAt(duk_hthread* context, int32_t index);

/// Pushes the features f of the set at one argument that stand in `relation` with the geometry g at
/// the other (with `pattern` for a relation given by a DE-9IM pattern): those with g relation f
/// when the set is the second argument, and with f relation g when it is the first. The table's own
/// search does the work; its filter relates the filter's geometry to each feature.
int32_t FilterFeatureSet(duk_hthread* context, qeltSpatialRelEnum relation, TextView pattern);

std::span<const HostFunction> FeatureSetFunctions();

}  // namespace morvath
