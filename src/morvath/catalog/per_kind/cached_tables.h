#pragma once

#include <optional>

#include "morvath/model/enums/catalog_types.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// The base name (a `c_tn` constant) of the system table that a schema cache copies; a null view
/// for a cache that copies no table this library knows.
TextView CachedTableName(qeltVornastSystemTable table);

/// The cache that copies the system table of this base name, when it has one.
std::optional<qeltVornastSystemTable> CacheOfTable(TextView baseName);

}  // namespace morvath
