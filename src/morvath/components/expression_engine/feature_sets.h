#pragma once

#include <span>

#include "morvath/components/expression_engine/host_functions.h"
#include "morvath/model/enums/geometry_types.h"

namespace morvath {

/// Whether the argument at `index` is a feature set: the rows of a table, filtered as the script
/// asked, and read only when counted or fetched.
bool IsFeatureSetAt(duk_hthread* context, int32_t index);

/// Pushes the features of the set at argument 0 that stand in `relation` (with `pattern` for a
/// relation given by one) to the geometry at argument 1. The table's own search does the work.
int32_t FilterFeatureSet(duk_hthread* context, qeltSpatialRelEnum relation, TextView pattern);

std::span<const HostFunction> FeatureSetFunctions();

}  // namespace morvath
