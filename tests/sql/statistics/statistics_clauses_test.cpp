// The sanitiser of the clauses that a statistics request carries.

#include <gtest/gtest.h>

#include "morvath/core/fields/field_makers.h"
#include "morvath/sql/statistics/clause_sanitizer.h"
#include "morvath/sql/statistics/statistics_request.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// Accepts each name, so an empty result in a test that passes it does not come from the validator.
const StatisticsValidator kAnyColumn = [](const char16_t*) { return true; };

// A comma splits only outside quotes and parentheses. Blanks before an item are dropped and those
// after it stay, and an empty list still gives one empty item.
TEST(StatisticsClauses, SplitAtTopLevelCommas) {
  const struct {
    const char16_t* list;
    std::vector<String> items;
  } cases[] = {
      {u"a,'b,c',f(d,e)", {u"a", u"'b,c'", u"f(d,e)"}},
      {u"a,'x(',b", {u"a", u"'x(',b"}},  // the parenthesis inside the quotes still counts
      {u"", {u""}},
      {u"  a ,  b", {u"a ", u"b"}},
  };
  for (const auto& [list, items] : cases) EXPECT_EQ(SplitTopLevelList(list), items) << ToUtf8(list);
}

// The match ignores case and the result takes the spelling of the name passed in, so pop becomes
// (POP). A parenthesis after the word makes no difference, as RANK() shows.
TEST(StatisticsClauses, WrapNamesOnlyAsWholeWordsOutsideLiterals) {
  EXPECT_EQ(ParenthesizeName(u"SUM(pop)", u"POP"), u"SUM((POP))");
  EXPECT_EQ(ParenthesizeName(u"POPULATION + pop", u"POP"), u"POPULATION + (POP)");
  EXPECT_EQ(ParenthesizeName(u"pop = 'the pop' OR 'pop' = pop", u"POP"),
            u"(POP) = 'the pop' OR 'pop' = (POP)");
  EXPECT_EQ(ParenthesizeName(u"RANK()", u"RANK"), u"(RANK)()");
}

TEST(StatisticsClauses, KeepTheCheckersTextOrTheCallersWithItsColumnsWrapped) {
  TempWorkspace workspace;
  const ITablePtr table = workspace.CreateTable(
      u"T", {MakeOIDField(u"OBJECTID"), MakeField(u"Pop", qeltFieldTypeInteger)});
  KivCoreUtil::StringMap referenced;
  // With validation off no validator is needed: the column comes back wrapped, behind a leading
  // blank, and is noted in the map.
  EXPECT_EQ(SanitizeClause(StatisticsClause::kOrderBy, u"Pop DESC", workspace, table, false,
                           nullptr, {}, &referenced),
            u" (Pop) DESC");
  EXPECT_EQ(referenced.Lookup(u"Pop"), u"Pop");
  // Refuses each name, so that total can pass in the next call only through the list of extra
  // names, where TOTAL matches it in another case.
  const StatisticsValidator refuse = [](const char16_t*) { return false; };
  EXPECT_EQ(SanitizeClause(StatisticsClause::kOrderBy, u"total", workspace, table, true, refuse,
                           {u"TOTAL"}, nullptr),
            u" total ASC");  // the keyword goes, and its blank stays
  EXPECT_EQ(SanitizeClause(StatisticsClause::kSelect, u"total", workspace, table, true, refuse, {},
                           nullptr),
            u"");
  EXPECT_EQ(SanitizeClause(StatisticsClause::kHaving, u"Pop > 1; DROP TABLE T", workspace, table,
                           true, kAnyColumn, {}, nullptr),
            u"");
}

TEST(StatisticsClauses, RefuseWhatTheCheckerRefusesWithOrWithoutValidation) {
  TempWorkspace workspace;
  const ITablePtr table = workspace.CreateTable(
      u"T", {MakeOIDField(u"OBJECTID"), MakeField(u"Pop", qeltFieldTypeInteger)});
  // Each item in parentheses, these would read as whole clauses that reach past their place.
  const struct {
    StatisticsClause kind;
    const char16_t* clause;
  } cases[] = {
      {StatisticsClause::kOrderBy, u"Pop) LIMIT (1"},
      {StatisticsClause::kGroupBy, u"Pop) UNION SELECT (OBJECTID"},
      {StatisticsClause::kSelect, u"Pop) FROM T WHERE (1"},
      {StatisticsClause::kHaving, u"COUNT(*) > 1; DROP TABLE T"},
  };
  // Put in parentheses, "Pop) LIMIT (1" would become "(Pop) LIMIT (1)", which is balanced again.
  // Both settings of the flag must therefore give an empty clause.
  for (const auto& [kind, clause] : cases) {
    for (const bool validate : {true, false}) {
      // A new map for each run keeps names noted by one case out of the next.
      KivCoreUtil::StringMap referenced;
      EXPECT_EQ(
          SanitizeClause(kind, clause, workspace, table, validate, kAnyColumn, {}, &referenced),
          u"")
          << ToUtf8(clause) << " " << validate;
    }
  }
}

}  // namespace
}  // namespace morvath
