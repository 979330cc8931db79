#pragma once

// What the data-quality rules ask of a class's relationship classes.

#include <cstdint>
#include <vector>

#include "morvath/core/names/name_maps.h"
#include "morvath/model/enums/relationship_types.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IObjectClass;

namespace VettorUtilities {

/// A relationship class of a class, by what the data-quality rules read of it.
struct RelationshipClassNames {
  qeltRelCardinality cardinality = qeltRelCardinalityOneToOne;
  /// The class at the other end first, then the class itself.
  std::vector<String> relatedClassNames;
};

/// The relationship classes of the class in any role, by their dataset names.
HRESULT CollectRelationshipClassNames(IObjectClass* table, NameMap<RelationshipClassNames>& found);

}  // namespace VettorUtilities
}  // namespace morvath
