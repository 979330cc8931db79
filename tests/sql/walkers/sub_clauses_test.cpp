// The comparisons of a where clause that storage may answer itself, and the walks over a tree.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "morvath/sql/parser/sql_parse.h"
#include "morvath/sql/statements/select.h"
#include "morvath/sql/tree/conditions.h"
#include "morvath/sql/walkers/sub_clauses.h"
#include "morvath/sql/walkers/subquery_enumerator.h"
#include "support/sql_trees.h"

namespace morvath {
namespace {

std::vector<SqlSubClause2*> SubClausesOf(SqlNodeWhere& where) {
  SqlSubClauseEnumerator* enumerator = nullptr;
  EXPECT_TRUE(where.GetSubClauses(&enumerator));
  std::vector<SqlSubClause2*> found;
  SqlSubClause2* next = nullptr;
  while (enumerator->Next(&next) == S_OK) found.push_back(next);
  return found;
}

TEST(SubClauses, ListEveryComparisonWithAColumn) {
  auto where = CheckedWhere(u"(i = 1 AND j = 2) OR x = 3");
  ASSERT_TRUE(where);
  const auto all = SubClausesOf(*where);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0]->GetFieldName(), u"i");
  EXPECT_EQ(all[2]->GetFieldName(), u"x");
  for (SqlSubClause2* sub : all) EXPECT_FALSE(sub->CanExtract());

  where = CheckedWhere(u"NOT (i = 1)");
  const auto negated = SubClausesOf(*where);
  ASSERT_EQ(negated.size(), 1u);
  EXPECT_TRUE(negated[0]->CanExtract());
  EXPECT_TRUE(negated[0]->IsNegated());
  EXPECT_EQ(negated[0]->GetClauseType(), 0x2u);

  SqlSubClauseEnumerator* enumerator = nullptr;
  where->GetSubClauses(&enumerator);
  EXPECT_EQ(enumerator->Next(nullptr), E_POINTER);
}

TEST(SubClauses, TellTheirPredicateAsTheColumnSeesIt) {
  const struct {
    const char16_t* clause;
    uint32_t type;
    VARTYPE variantType;
    bool extractable;
  } cases[] = {
      {u"i < 3", 0x4, VT_R8, true},
      {u"3 < i", 0x8, VT_R8, true},
      {u"NOT i <= 3", 0x8, VT_R8, true},
      {u"i IN (1, 2)", 0x100, VT_R8, true},
      {u"i NOT BETWEEN 1 AND 2", 0x80, VT_R8, true},
      {u"s LIKE 'a%'", 0x400, VT_BSTR, true},
      {u"s LIKE 'a!%' ESCAPE '!'", 0x400, VT_BSTR, false},
      {u"'abc' LIKE s", 0x400, VT_BSTR, false},  // the column holds the pattern
      {u"s IS NULL", 0x1000, VT_NULL, true},
      {u"d = TIMESTAMP '2020-01-01 00:00:00'", 0x1, VT_DATE, true},
      {u"z = TIMESTAMP '2020-01-01 00:00:00+02:00'", 0x1, VT_UNKNOWN, true},
      {u"UPPER(s) = 'A'", 0x1, VT_BSTR, true},
      {u"i = j", 0x1, VT_R8, false},
      {u"NOT (NOT i = 1)", 0x1, VT_R8, false},
      {u"NOT (x > 1 AND i = 1)", 0x2, VT_R8, false},
  };
  for (const auto& [clause, type, variantType, extractable] : cases) {
    auto where = CheckedWhere(clause);
    ASSERT_TRUE(where) << ToUtf8(clause);
    const auto all = SubClausesOf(*where);
    ASSERT_FALSE(all.empty()) << ToUtf8(clause);
    SqlSubClause2* sub = all.back();
    EXPECT_EQ(sub->GetClauseType(), type) << ToUtf8(clause);
    EXPECT_EQ(sub->GetVariantType(), variantType) << ToUtf8(clause);
    EXPECT_EQ(sub->CanExtract(), extractable) << ToUtf8(clause);
    EXPECT_EQ(sub->Extract(), extractable ? S_OK : E_FAIL) << ToUtf8(clause);
  }
}

TEST(SubClauses, AnExtractedComparisonLeavesTheRestToDecide) {
  const struct {
    const char16_t* clause;
    NamedValues row;
    bool before;
    bool after;
  } cases[] = {
      {u"i = 1 AND j = 2", {{u"i", 5}, {u"j", 2}}, false, true},
      {u"NOT (i = 1) AND j = 2", {{u"i", 1}, {u"j", 2}}, false, true},
      // Under two NOTs nothing is extracted, so the clause answers as before.
      {u"NOT (NOT i = 1)", {{u"i", 1}}, true, true},
      {u"NOT (NOT i = 1)", {{u"i", 2}}, false, false},
  };
  for (const auto& [clause, row, before, after] : cases) {
    auto where = CheckedWhere(clause);
    ASSERT_TRUE(where);
    EXPECT_EQ(where->Evaluate(RowFor(*where->symbolTable, row)), before) << ToUtf8(clause);
    for (SqlSubClause2* sub : SubClausesOf(*where)) {
      if (sub->GetFieldName() == u"i") sub->Extract();
    }
    EXPECT_EQ(where->Evaluate(RowFor(*where->symbolTable, row)), after) << ToUtf8(clause);
  }
}

TEST(SubClauses, HandOutTheirValues) {
  auto where = CheckedWhere(u"s IN ('a', 'b') AND i = 3");
  ASSERT_TRUE(where);
  const auto all = SubClausesOf(*where);
  ASSERT_EQ(all.size(), 2u);
  std::vector<Variant> values;
  all[0]->GetValues(values);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[1].AsString(), u"b");
  all[1]->Reset();
  Variant value;
  ASSERT_TRUE(all[1]->Next(value));
  EXPECT_EQ(value.AsInt32(), 3);
  EXPECT_FALSE(all[1]->Next(value));
  EXPECT_TRUE(all[0]->IsLike(u"a", true) == false);
}

TEST(WhereClauseWalker, ListsEachNodeWithItsParent) {
  auto where = CheckedWhere(u"i = 1 AND NOT (j = 2 OR x = 3)");
  ASSERT_TRUE(where);
  WhereClauseWalker walker(where.get());
  std::vector<WhereClauseWalker::Node> nodes;
  WhereClauseWalker::Node node;
  while (walker.Next(node) == S_OK) nodes.push_back(node);
  // The clause, AND, i = 1, NOT, OR, j = 2, x = 3.
  ASSERT_EQ(nodes.size(), 7u);
  EXPECT_EQ(nodes[0].node, where.get());
  EXPECT_EQ(nodes[0].parent, nullptr);
  EXPECT_EQ(nodes[2].parent, nodes[1].node);
  EXPECT_EQ(nodes[3].parent, nodes[1].node);
  EXPECT_EQ(nodes[4].parent, nodes[3].node);
  EXPECT_EQ(nodes[6].node->nodeType, eNodeComparison);
}

TEST(SqlSubQueryEnumerator, FindsTheSubqueriesInTheirOrder) {
  std::unique_ptr<SqlStatement> statement;
  ASSERT_EQ(
      SqlParse().ParseSqlStatement(
          u"SELECT a FROM t WHERE EXISTS (SELECT * FROM u) AND b IN (SELECT c FROM v)", statement),
      eSuccess);
  SqlSubQueryEnumerator enumerator(statement.get());
  const SqlNode* node = nullptr;
  ASSERT_EQ(enumerator.Next(&node), S_OK);
  EXPECT_EQ(node->nodeType, eNodeExists);
  ASSERT_EQ(enumerator.Next(&node), S_OK);
  EXPECT_EQ(node->nodeType, eNodeValues);
  EXPECT_EQ(enumerator.Next(&node), S_FALSE);
  EXPECT_EQ(node, nullptr);
  EXPECT_EQ(enumerator.Reset(), S_OK);
  EXPECT_EQ(enumerator.Next(&node), S_OK);
  EXPECT_EQ(enumerator.Next(nullptr), E_POINTER);

  std::unique_ptr<SqlStatement> update;
  ASSERT_EQ(SqlParse().ParseSqlStatement(u"UPDATE t SET a = (SELECT MAX(b) FROM u)", update),
            eSuccess);
  EXPECT_FALSE(SqlSubQueryEnumerator(update.get()).Empty());
  EXPECT_TRUE(SqlSubQueryEnumerator(static_cast<const SqlStatement*>(nullptr)).Empty());
}

}  // namespace
}  // namespace morvath
