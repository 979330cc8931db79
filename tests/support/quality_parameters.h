#pragma once

// The check parameters of a data-quality rule as a class takes them: a class refuses a rule whose
// parameters are fewer or more than its type has, so a test's own are padded with unused ones.

#include <map>
#include <vector>

#include "morvath/core/values/property_sets.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {

/// "VettorRuleType" first, then the given parameters, then unused ones up to the count of the
/// type, three more for a member of a composite rule (whose three keys the caller gives).
inline std::vector<NamedValue> QualityParameters(int32_t ruleType,
                                                 std::vector<NamedValue> parameters,
                                                 bool composite = false) {
  static const std::map<int32_t, size_t> kCounts{{2, 3},  {9, 3},  {10, 5}, {11, 3}, {19, 3},
                                                 {20, 4}, {21, 3}, {26, 5}, {27, 3}, {28, 8},
                                                 {29, 7}, {31, 8}, {36, 8}};
  parameters.insert(parameters.begin(), {u"VettorRuleType", Variant(Format(u"%d", ruleType))});
  const size_t count = kCounts.at(ruleType) + (composite ? 3 : 0);
  while (parameters.size() < count) {
    parameters.emplace_back(Format(u"unused%d", static_cast<int32_t>(parameters.size())),
                            Variant(u"x"));
  }
  return parameters;
}

/// The three keys of a member of the composite rule.
inline std::vector<NamedValue> CompositeMember(std::vector<NamedValue> parameters,
                                               int32_t compositeId) {
  parameters.push_back({u"iscompositerule", Variant(u"true")});
  parameters.push_back({u"compositeruleid", Variant(Format(u"%d", compositeId))});
  parameters.push_back({u"compositerulename", Variant(u"Composite")});
  return parameters;
}

}  // namespace morvath
