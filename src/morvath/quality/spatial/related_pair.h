#pragma once

#include <cstdint>

#include "morvath/platform/com/guid.h"

namespace morvath {

/// A validated feature and one feature that stands in the rule's relation to it. A feature that is
/// reported alone has the secondary object id 0.
struct VettorRelatedPair {
  uint64_t primaryObjectId = 0;
  GUID primaryGlobalId{};
  uint64_t secondaryObjectId = 0;

  friend bool operator==(const VettorRelatedPair&, const VettorRelatedPair&) = default;
};

}  // namespace morvath
