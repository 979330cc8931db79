#pragma once

// The rules of one utility network in memory, keyed by `RuleInfo::HashIDs`, with the time at which
// the rule set last changed. The cache only stores and answers: it loads and checks nothing. Its
// walks visit the rules in the map's own order, which is not specified.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "morvath/networks/rules/rule_info.h"

namespace morvath {

class UtilityNetworkRuleCache {
 public:
  using Rules = std::unordered_map<uint64_t, RuleInfo>;

  /// Replaces the rules by a copy of `rules` and sets the time; the keys are taken as given.
  void Initialize(const Rules& rules, double lastModifiedTime);

  uint64_t Size() const { return rules_.size(); }
  double GetLastModifiedTime() const { return lastModifiedTime_; }
  void SetLastModifiedTime(double time) { lastModifiedTime_ = time; }
  Rules GetRules() const { return rules_; }
  const Rules& GetReadOnlyRules() const { return rules_; }

  /// The first rule of that ID in map order; a rule with RuleID -1 when there is none.
  const RuleInfo& GetRuleInfo(int32_t ruleId) const;
  /// Sorted by rule ID when asked.
  std::vector<RuleInfo> GetRuleInfos(bool sort) const;
  std::vector<RuleInfo> GetRuleInfos(qeltUtilityNetworkRuleType ruleType, bool sort) const;
  /// The rules that name the source, asset group, asset type and terminal (without regard to case)
  /// as one of the elements that the flags choose; a name left empty matches any. A name given
  /// without the one before it matches nothing.
  std::vector<RuleInfo> Search(TextView source, TextView assetGroup, TextView assetType,
                               TextView terminal, bool asFirst, bool asSecond, bool asThird) const;

  bool ValidRuleExists(uint64_t key) const { return rules_.contains(key); }
  bool ValidRuleExists(const RuleInfo& rule) const { return ValidRuleExists(rule.HashIDs()); }
  /// Whether a rule joins these identifiers, in either order of the first two elements for the
  /// connectivity rules. False unless there are twelve identifiers.
  bool ValidRuleExists(int32_t ruleType, const std::vector<int32_t>& ids) const;

  /// Whether the key was there.
  bool Erase(uint64_t key) { return rules_.erase(key) > 0; }
  /// Always true.
  bool EraseByRuleType(int32_t ruleType);
  /// Inserts a default rule under an absent key.
  RuleInfo& operator[](uint64_t key) { return rules_[key]; }

 private:
  RuleInfo emptyRule_;
  Rules rules_;
  double lastModifiedTime_ = 0;
};

}  // namespace morvath
