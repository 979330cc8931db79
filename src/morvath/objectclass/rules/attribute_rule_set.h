#pragma once

namespace morvath {

class FdbClass;

/// The attribute rules of a class, in the order of their evaluation.
class AttributeRuleSet {
 public:
  explicit AttributeRuleSet(FdbClass& owner) : owner_(owner) {}

  bool HasNoRules() const;

  bool enabled = false;  ///< whether the rules are evaluated on edits

 private:
  FdbClass& owner_;
};

}  // namespace morvath
