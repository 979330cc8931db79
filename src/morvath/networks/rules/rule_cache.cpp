/*
 * Holds a utility network's rules in a hash map and answers lookups on them. Questions about
 * whether a rule exists go through the map key, which a RuleInfo yields by HashIDs; questions by
 * rule ID, type or name walk the whole map, since the key doesn't serve them. The list queries
 * return copies, so their results outlive later changes to the cache.
 */
#include "morvath/networks/rules/rule_cache.h"

#include <algorithm>

namespace morvath {
namespace {

// The sort is not stable, so rules that share an ID come in no fixed order.
void SortByRuleId(std::vector<RuleInfo>& rules) {
  std::sort(rules.begin(), rules.end(),
            [](const RuleInfo& a, const RuleInfo& b) { return a.GetRuleID() < b.GetRuleID(); });
}

bool IsSymmetric(int32_t ruleType) {
  return ruleType == qeltUNRTJunctionJunctionConnectivity ||
         ruleType == qeltUNRTJunctionEdgeConnectivity ||
         ruleType == qeltUNRTEdgeJunctionEdgeConnectivity;
}

/// A rule with the four names in the element's columns and no others.
RuleInfo Template(int32_t element, TextView source, TextView assetGroup, TextView assetType,
                  TextView terminal) {
  // An element owns four neighbouring columns, so element 2 fills names 8 to 11. The other names
  // stay empty and put no condition on the rule.
  std::vector<String> names(RuleInfo::m_size);
  const int32_t first = 4 * element;
  names[first] = String(source);
  names[first + 1] = String(assetGroup);
  names[first + 2] = String(assetType);
  names[first + 3] = String(terminal);
  return RuleInfo(-1, std::move(names));
}

}  // namespace

void UtilityNetworkRuleCache::Initialize(const Rules& rules, double lastModifiedTime) {
  // A caller may hand back the map from GetReadOnlyRules; then there is nothing to copy and just
  // the time changes.
  if (&rules != &rules_) rules_ = rules;
  lastModifiedTime_ = lastModifiedTime;
}

// The reference points into the cache, to a stored rule or to emptyRule_. Erasing the rule or
// initializing again makes a reference to a stored rule unusable.
const RuleInfo& UtilityNetworkRuleCache::GetRuleInfo(int32_t ruleId) const {
  for (const auto& [key, rule] : rules_) {
    if (rule.GetRuleID() == ruleId) return rule;
  }
  return emptyRule_;
}

std::vector<RuleInfo> UtilityNetworkRuleCache::GetRuleInfos(bool sort) const {
  std::vector<RuleInfo> rules;
  rules.reserve(rules_.size());
  for (const auto& [key, rule] : rules_) rules.push_back(rule);
  if (sort) SortByRuleId(rules);
  return rules;
}

std::vector<RuleInfo> UtilityNetworkRuleCache::GetRuleInfos(qeltUtilityNetworkRuleType ruleType,
                                                            bool sort) const {
  std::vector<RuleInfo> rules;
  for (const auto& [key, rule] : rules_) {
    if (rule.GetRuleType() == ruleType) rules.push_back(rule);
  }
  if (sort) SortByRuleId(rules);
  return rules;
}

std::vector<RuleInfo> UtilityNetworkRuleCache::Search(TextView source, TextView assetGroup,
                                                      TextView assetType, TextView terminal,
                                                      bool asFirst, bool asSecond,
                                                      bool asThird) const {
  std::vector<RuleInfo> found;
  if ((!assetGroup.empty() && source.empty()) || (!assetType.empty() && assetGroup.empty()) ||
      (!terminal.empty() && assetType.empty())) {
    return found;
  }
  // The order has to match that of the flags in `wanted`, as one index reads both.
  const RuleInfo templates[] = {Template(0, source, assetGroup, assetType, terminal),
                                Template(1, source, assetGroup, assetType, terminal),
                                Template(2, source, assetGroup, assetType, terminal)};
  const bool wanted[] = {asFirst, asSecond, asThird};
  for (const auto& [key, rule] : rules_) {
    for (int32_t element = 0; element < 3; ++element) {
      if (wanted[element] && rule.IsNameSubset(templates[element])) {
        found.push_back(rule);
        // One match is enough: a rule that fits as both first and second element is listed once.
        break;
      }
    }
  }
  return found;
}

bool UtilityNetworkRuleCache::ValidRuleExists(int32_t ruleType,
                                              const std::vector<int32_t>& ids) const {
  if (ids.size() != RuleInfo::m_size) return false;
  RuleInfo rule(ruleType, ids);
  if (IsSymmetric(ruleType)) {
    // The rule may be stored in either orientation, so the swapped one is looked up as well. The
    // swap works on a copy because the given order is still needed below.
    RuleInfo swapped = rule;
    swapped.SwapElements(RuleInfo::kFirst, RuleInfo::kSecond);
    // This picks the overload that takes a RuleInfo and looks up its hash, so there is no
    // recursion.
    if (ValidRuleExists(swapped)) return true;
  }
  return ValidRuleExists(rule);
}

bool UtilityNetworkRuleCache::EraseByRuleType(int32_t ruleType) {
  std::erase_if(rules_, [&](const auto& entry) { return entry.second.GetRuleType() == ruleType; });
  return true;
}

}  // namespace morvath
