/*
 * Checks what is known about topology rules from their type number alone: whether a destination
 * class is required, whether several origin subtypes may have rules, and which release a rule
 * needs. Each test walks a range of numbers and compares every answer with a short list of
 * exceptions, so a new exception belongs in the list as well.
 */
#include "morvath/catalog/controllers/topology_rule_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "morvath/model/topology/topology.h"
#include "morvath/platform/com/implements.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using namespace KivCoreUtil;

class Rule : public Implements<ITopologyRule> {
 public:
  explicit Rule(int32_t type) : type_(type) {}
  HRESULT get_TopologyRuleType(qeltTopologyRuleType* type) override {
    return Answer(type, qeltTopologyRuleType{type_});
  }

 private:
  int32_t type_;
};

bool IsIn(const std::vector<int32_t>& values, int32_t value) {
  return std::ranges::count(values, value) > 0;
}

TEST(TopologyRuleTypes, SayWhatEachTypeNeedsAndAllows) {
  const std::vector<int32_t> ofOneClass = {0, 1, 3, 19, 20, 21, 22, 34, 39, 40, 41, 44};
  const std::vector<int32_t> forSeveralSubtypes = {8, 28, 35, 45, 46};
  // The range runs past the listed numbers on both sides, which pins the answer for the others
  // too: -2 requires a destination class and allows no several subtypes.
  for (int32_t type = -2; type <= 64; ++type) {
    const auto rule = qeltTopologyRuleType{type};
    EXPECT_EQ(DestinationClassRequired(rule), !IsIn(ofOneClass, type)) << type;
    EXPECT_EQ(MultipleOriginSubtypeRulesAllowed(rule), IsIn(forSeveralSubtypes, type)) << type;
  }
}

TEST(TopologyRuleTypes, SomeNeedTheRelease2_4) {
  const std::vector<int32_t> newer = {11, 16, 34, 35, 45, 46};
  TempWorkspace older(SchemaForm::kPerKind);
  // Sets the release to 2.3.0, just below the one needed, so the six newer types must be refused
  // while the others pass.
  older.PlainSql("UPDATE KIV_Release SET Major = 2, Minor = 3, Bugfix = 0");
  TempWorkspace current(SchemaForm::kCatalog);
  for (int32_t type = -1; type <= 64; ++type) {
    const auto rule = MakeObject<Rule>(type);
    EXPECT_EQ(RuleIsSupportedInRelease(older, rule), !IsIn(newer, type)) << type;
    EXPECT_TRUE(RuleIsSupportedInRelease(current, rule)) << type;
  }
}

}  // namespace
}  // namespace morvath
