#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace morvath {

/// For each staged feature, by its class id and then its object id, the ids of the rules for which
/// it was read. A feature belongs to a rule when its set holds the rule's id.
using VettorRuleIndex =
    std::unordered_map<int32_t, std::unordered_map<uint64_t, std::unordered_set<int32_t>>>;

}  // namespace morvath
