// The simple where-clause engine reading operands nested in parentheses, whose "(" it reads first
// as a condition: the time per level at 600 levels against the same at 60.

#include <cstdint>

#include "morvath/sql/simple/sql_query.h"
#include "support/comparison.h"

namespace morvath {
namespace {

constexpr int32_t kDeep = 600;
constexpr int32_t kShallow = 60;
constexpr int32_t kRounds = 3;

/// «((A + 1) + 1) = 4», with `levels` pairs of parentheses.
String NestedClause(int32_t levels) {
  String clause;
  for (int32_t i = 0; i < levels; ++i) clause += u"(";
  clause += u"A";
  for (int32_t i = 0; i < levels; ++i) clause += u" + 1)";
  return clause + u" = 4";
}

/// Parses the clause `times` times, and answers the levels of those that parsed.
uint64_t ParseLevels(const String& clause, int32_t levels, int32_t times) {
  uint64_t parsed = 0;
  for (int32_t i = 0; i < times; ++i) {
    const SqlQuery query(clause);
    // Until A has a type, the check can't tell the type of the sums.
    if (query.GetReturnCode() == SqlQuery::eUnknownDataType) parsed += levels;
  }
  return parsed;
}

const bool kGrowth = RegisterComparison("simple-nesting-growth", 1.5, [](Comparison& run) {
  const String deep = NestedClause(kDeep);
  const String shallow = NestedClause(kShallow);
  for (int round = 0; round < kRounds; ++round) {
    run.Ours([&] { return ParseLevels(deep, kDeep, 10); });
    run.Yardstick([&] { return ParseLevels(shallow, kShallow, 10 * kDeep / kShallow); });
  }
});

}  // namespace
}  // namespace morvath
