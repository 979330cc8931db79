// The comparisons on one column that the simple engine pulls out of a clause.

#include <gtest/gtest.h>

#include <vector>

#include "morvath/core/idsets/rec_num_set.h"
#include "morvath/sql/simple/sql_query.h"

namespace morvath {
namespace {

using Types = std::vector<qeltFieldType>;

// Ids count from 1, so the walk stops at the first number that is not positive. An empty set gives
// an empty vector, and the order of the walk is part of what the expected lists compare.
std::vector<int32_t> Members(RecNumSet& set) {
  std::vector<int32_t> members;
  for (int32_t n = set.GetFirst(); n > 0; n = set.GetNext()) members.push_back(n);
  return members;
}

TEST(SimpleSubClause, FindsTheComparisonAmongTheConjuncts) {
  // The cases pin the type numbers: 3 is <, 4 is <=, 5 is = or IN, 6 is <> or NOT IN, 7 is LIKE, 8
  // is NOT LIKE, and 9 takes forms such as LIKE with ESCAPE or a comparison with another column.
  // The type describes the comparison with the column on the left and a NOT worked in: 5 > A
  // becomes A < 5, type 3, and NOT (A > 5) becomes A <= 5, type 4.
  const struct {
    const char16_t* clause;
    int32_t type;  ///< -1: none
    VARTYPE variantType;
  } cases[] = {
      {u"A = 1", 5, VT_R8},
      {u"B = 2 AND A IN (1, 2, 3)", 5, VT_R8},
      {u"A = 1 OR B = 2", -1, VT_EMPTY},
      {u"NOT (A > 5) AND B = 1", 4, VT_R8},
      {u"5 > A", 3, VT_R8},
      {u"5 >= A", 4, VT_R8},
      {u"A <> 'x'", 6, VT_BSTR},
      {u"A NOT IN (1)", 6, VT_R8},
      {u"NOT A NOT IN (1)", 5, VT_R8},
      {u"A LIKE 'x%'", 7, VT_BSTR},
      {u"A NOT LIKE 'x%'", 8, VT_BSTR},
      {u"A LIKE 'x%' ESCAPE '!'", 9, VT_BSTR},
      {u"'abc' LIKE A", 9, VT_BSTR},  // a pattern that a column holds
      {u"A = B + 1", 9, VT_EMPTY},
      {u"A = DATE '2020-01-01'", 5, VT_DATE},
      {u"NOT (A = 1 AND B = 2)", -1, VT_EMPTY},
      {u"NOT (NOT A = 1)", -1, VT_EMPTY},
      {u"B = 1 AND (C = 2 AND (A < 3 AND D = 4))", 3, VT_R8},
  };
  for (const auto& [clause, type, variantType] : cases) {
    SqlQuery query(clause);
    // The clauses write the column as A, so the lower-case name also checks that case does not
    // matter in the lookup.
    SqlSubClause* sub = query.ExtractSubClause(u"a");
    if (type < 0) {
      EXPECT_FALSE(sub) << ToUtf8(clause);
      continue;
    }
    ASSERT_TRUE(sub) << ToUtf8(clause);
    EXPECT_EQ(sub->GetClauseType(), type) << ToUtf8(clause);
    EXPECT_EQ(sub->GetVariantType(), variantType) << ToUtf8(clause);
  }
}

TEST(SimpleSubClause, LeavesTheRestToEvaluate) {
  SqlQuery query(u"B = 2 AND A IN (1, 2, 3)");
  ASSERT_TRUE(query.SetColumnTypes(Types{qeltFieldTypeInteger, qeltFieldTypeInteger}));
  SqlSubClause* sub = query.ExtractSubClause(u"A");
  ASSERT_TRUE(sub);
  BaseArray<Variant*> values;
  ASSERT_TRUE(sub->GetValueList(values));
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[2]->AsInt32(), 3);
  // GetValueList hands over values that the caller must delete.
  for (Variant* value : values) delete value;

  // The values stand in the order in which the clause first names the columns: B is 2 and A is 99.
  std::vector<Variant> row = {2, 99};  // A is not looked at any more
  EXPECT_TRUE(query.EvaluateExpression(row));
  // With the IN list back in the clause, 99 is looked at again and refuses the row.
  query.ReleaseSubClause(sub);
  EXPECT_FALSE(query.EvaluateExpression(row));
}

TEST(SimpleSubClause, ReleasingPutsTheWholeClauseBack) {
  SqlQuery query(u"A = 1");
  ASSERT_TRUE(query.SetColumnTypes(Types{qeltFieldTypeInteger}));
  ASSERT_TRUE(query.IsValid());
  SqlSubClause* sub = query.ExtractSubClause(u"A");
  ASSERT_TRUE(sub);
  EXPECT_EQ(query.GetReturnCode(), SqlQuery::eNoRemainingClause);
  std::vector<Variant> row = {7};
  EXPECT_TRUE(query.EvaluateExpression(row));  // nothing is left to refuse it

  query.ReleaseSubClause(sub);
  EXPECT_EQ(query.GetReturnCode(), SqlQuery::eSuccess);
  EXPECT_TRUE(query.IsValid());
  EXPECT_FALSE(query.EvaluateExpression(row));
  row = {1};
  EXPECT_TRUE(query.EvaluateExpression(row));
}

TEST(SimpleSubClause, AddsExactlyTheIdsThatTheComparisonSelects) {
  // With shift, an id is one more than the value compared. A <= 3 admits 0 to 3, which become 1 to
  // 4, while A < 0 admits nothing that can become an id. A fraction is not rounded into a match: A
  // = 2.4 selects nothing and A > 2.4 starts at 3.
  const struct {
    const char16_t* clause;
    bool shift;
    std::vector<int32_t> ids;
  } cases[] = {
      {u"A < 3", false, {1, 2}},
      {u"A > 3", false, {4, 5, 6, 7, 8}},
      {u"A <= 3", true, {1, 2, 3, 4}},
      {u"A < 2.4", false, {1, 2}},
      {u"A <= 2.4", false, {1, 2}},
      {u"A > 2.4", false, {3, 4, 5, 6, 7, 8}},
      {u"A >= 2.4", false, {3, 4, 5, 6, 7, 8}},
      {u"A = 2.4", false, {}},
      {u"A <> 2.4", false, {1, 2, 3, 4, 5, 6, 7, 8}},
      {u"A IN (2, 2.5, 5)", false, {2, 5}},
      {u"A IN (2, 5)", true, {3, 6}},
      {u"A NOT IN (2, 5)", false, {1, 3, 4, 6, 7, 8}},
      {u"A < -1", false, {}},
      // Raised by one, id 0 is record 1.
      {u"A = 0", true, {1}},
      {u"A = 0", false, {}},
      {u"A IN (0, 3)", true, {1, 4}},
      {u"A < 1", true, {1}},
      {u"A <= 0", true, {1}},
      {u"A > 0", true, {2, 3, 4, 5, 6, 7, 8}},
      {u"A >= 1", true, {2, 3, 4, 5, 6, 7, 8}},
      {u"A < 0", true, {}},
      {u"3 > A", false, {1, 2}},
  };
  for (const auto& [clause, shift, ids] : cases) {
    SqlQuery query(clause);
    SqlSubClause* sub = query.ExtractSubClause(u"A");
    ASSERT_TRUE(sub) << ToUtf8(clause);
    // The set spans ids 1 to 8, which is why A > 3 ends at 8.
    RecNumSet set(8);
    EXPECT_EQ(sub->AddIDValues(&set, shift), S_OK) << ToUtf8(clause);
    EXPECT_EQ(Members(set), ids) << ToUtf8(clause);
  }

  SqlQuery text(u"A IN ('x')");
  RecNumSet set(8);
  // Text cannot be an id, so the call fails and leaves the set empty.
  EXPECT_TRUE(FAILED(text.ExtractSubClause(u"A")->AddIDValues(&set, false)));
  EXPECT_TRUE(Members(set).empty());
  EXPECT_EQ(text.ExtractSubClause(u"A"), nullptr);  // already taken out
  SqlQuery like(u"A LIKE 'x'");
  EXPECT_EQ(like.ExtractSubClause(u"A")->AddIDValues(&set, false), E_FAIL);
  EXPECT_EQ(like.ExtractSubClause(u"B"), nullptr);
  SqlQuery plain(u"A = 1");
  EXPECT_EQ(plain.ExtractSubClause(u"A")->AddIDValues(nullptr, false), E_INVALIDARG);
}

TEST(SimpleSubClause, MatchesValuesAgainstItsPattern) {
  SqlQuery query(u"A LIKE 'ab%'");
  SqlSubClause* sub = query.ExtractSubClause(u"A");
  ASSERT_TRUE(sub);
  // The second argument says whether case counts: ABC fits ab% when it is false.
  EXPECT_TRUE(sub->IsLike(u"abc", true));
  EXPECT_FALSE(sub->IsLike(u"ABC", true));
  EXPECT_TRUE(sub->IsLike(u"ABC", false));
  Variant value;
  // The comparison value is the pattern as written, wildcard included.
  ASSERT_TRUE(sub->GetComparisonValue(value));
  EXPECT_EQ(value.AsString(), u"ab%");
}

}  // namespace
}  // namespace morvath
