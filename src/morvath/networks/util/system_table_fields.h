#pragma once

// The fields of a network's system table as its definition gives them for one schema generation.

#include <cstdint>

#include "morvath/model/schema/fields.h"
#include "morvath/networks/util/system_table_definitions.h"

namespace morvath {

struct ISpatialReference;

/// The name of the global-ID field that a network's association table carries besides the fields
/// of its definition.
inline constexpr const char16_t* c_fnAssociationsGlobalID = u"GLOBALID";

/// The fields of the table that exist in `generation`, in the definition's order; a global-ID field
/// follows when `withGlobalId`. `reference` is the geometry field's, and may be null.
IFieldsEditPtr MakeSystemTableFields(const BNMetadataTable& table, int32_t generation,
                                     bool withGlobalId, ISpatialReference* reference = nullptr);

}  // namespace morvath
