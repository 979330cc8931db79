/*
 * Checks the texts of topology rule types in both directions and what an error of a given type
 * looks like: its shapes and the classes it names. Numbers without a name are part of the
 * contract, as they must fail without disturbing the caller.
 */
#include "morvath/catalog/controllers/topology_rule_vocabulary.h"

#include <gtest/gtest.h>

#include <vector>

#include "morvath/platform/com/bstring.h"

namespace morvath::TopologyUtil {
namespace {

TEST(TopologyRuleVocabulary, NamesGoBothWays) {
  int named = 0;
  for (int32_t value = -2; value <= 64; ++value) {
    BString name;
    // Not every number in the range has a name. The count after the loop keeps this skip from
    // hiding a lost one.
    if (!GetTopologyRuleTypeDescription(qeltTopologyRuleType{value}, &name)) continue;
    ++named;
    qeltTopologyRuleType type{};
    EXPECT_TRUE(GetTopologyRuleTypeFromString(name, &type));
    EXPECT_EQ(type, value);
  }
  EXPECT_EQ(named, 33);

  // A failed lookup must leave the caller's value alone, so the variable starts with a real type
  // that is checked after both failures.
  qeltTopologyRuleType type = qeltTRTAreaNoGaps;
  EXPECT_FALSE(GetTopologyRuleTypeFromString(u"QELTTRTANY", &type));
  EXPECT_FALSE(GetTopologyRuleTypeFromString({}, &type));
  EXPECT_EQ(type, qeltTRTAreaNoGaps);
}

TEST(TopologyRuleVocabulary, DescribesErrors) {
  const struct {
    int32_t type;
    bool known, lines, areas, both, either;
  } cases[] = {{0, true, true, true, true, false},    {5, true, true, true, false, true},
               {1, true, true, false, false, false},  {43, true, false, true, false, false},
               {22, true, false, false, true, false}, {2, false, false, false, false, false}};
  for (const auto& each : cases) {
    SCOPED_TRACE(each.type);
    const qeltTopologyRuleType type{each.type};
    // Starts at 1, which is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a flag that was
    // not written fails the comparison.
    VARIANT_BOOL points = 1, lines = 1, areas = 1;
    EXPECT_EQ(ErrorShapeTypes(type, &points, &lines, &areas), each.known);
    // Points are true in each case, even for type 2, where the function returns false but still
    // fills in all three flags.
    EXPECT_EQ((std::vector{points, lines, areas}),
              (std::vector{VARIANT_TRUE, ToVariantBool(each.lines), ToVariantBool(each.areas)}));
    EXPECT_EQ(BothClassesSpecifiedInError(type), each.both);
    EXPECT_EQ(EitherClassSpecifiedInError(type), each.either);
  }
}

}  // namespace
}  // namespace morvath::TopologyUtil
