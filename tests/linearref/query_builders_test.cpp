/*
 * Checks the functions that compose SQL text in two ways. Plain tests compare the exact string,
 * which pins blanks, column order and the closing semicolon. StagedPair tests run the generated
 * text on small tables and compare its rows with those of a hand-written query, which shows that
 * the statement runs and treats nulls as intended. The helpers kJoin and kTwoKeys describe the
 * staged tables P and S, so texts passed along with them must use the aliases a and b.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "morvath/linearref/queries/join_queries.h"
#include "morvath/linearref/queries/join_table_queries.h"
#include "morvath/linearref/queries/query_qualification.h"
#include "morvath/linearref/queries/select_queries.h"
#include "support/temp_workspace.h"

namespace morvath::VettorLocationReferencing::QueryUtils {
namespace {

/// Two small tables with matches, rows without a match on either side, and nulls in the keys.
class StagedPair : public testing::Test {
 protected:
  // On k = m the rows 1, 2 and 5 find a partner. On both keys, k = m and n = q, plain equality
  // leaves only (1, 'a'); if null also matches null, (NULL, 'd') and (5, NULL) join it. T holds
  // the key 2 twice, so a join with it can multiply rows. Changing a row here shifts what several
  // tests prove.
  StagedPair() {
    workspace_.PlainSql(
        "CREATE TABLE P (k INTEGER, n TEXT, x TEXT, ROUTEID INTEGER, ID INTEGER);"
        "INSERT INTO P VALUES (1, 'a', 'p1', 1, 7), (2, 'b', 'p2', 2, 1), (3, 'c', 'p3', 1, 1),"
        " (NULL, 'd', 'p4', 5, 1), (5, NULL, 'it''s', 1, 10);"
        "CREATE TABLE S (m INTEGER, q TEXT, z TEXT);"
        "INSERT INTO S VALUES (1, 'a', 's1'), (2, 'x', 's2'), (4, 'd', 's4'), (NULL, 'd', 's5'),"
        " (5, NULL, 's6');"
        "CREATE TABLE T (m INTEGER, w TEXT);"
        "INSERT INTO T VALUES (1, 't1'), (2, 't2'), (2, 't2b');");
  }

  /// The rows of the query, one line each, sorted.
  std::vector<std::string> Rows(TextView query) const {
    // The output is split at line breaks, so a staged value that contained one would count as two
    // rows.
    std::istringstream lines(workspace_.PlainSql(ToUtf8(query)));
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    // Without ORDER BY a query promises no order, so both sides are sorted before they are
    // compared. Duplicates stay in, and a row that comes back twice therefore fails the test.
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  TempWorkspace workspace_;
};

const VettorAttributeComparisonHelper kJoin(u"P", u"a", u"S", u"b", {{u"k", u"m"}});
// The pairs are combined with AND, here a.k = b.m AND a.n = b.q.
const VettorAttributeComparisonHelper kTwoKeys(u"P", u"a", u"S", u"b",
                                               {{u"k", u"m"}, {u"n", u"q"}});

TEST(QueryQualification, QualifiesComparisonsInTheirFixedSpelling) {
  // Replacing text blindly would not do: ID = 1 is also the tail of ROUTEID = 1 and the start of
  // ID = 10, which would become ROUTER.ID = 1 and R.R.ID = 10.
  const struct {
    const char16_t* clause;
    const char16_t* qualified;
  } cases[] = {
      {u"ROUTEID = 'A1'", u"R.ROUTEID = 'A1'"},
      {u"ROUTEID='A1'", u"ROUTEID='A1'"},  // another spelling stays
      {u"A = 1 AND B = 2", u"R.A = 1 AND R.B = 2"},
      {u"routeid = 'A1'", u"R.routeid = 'A1'"},
      {u"", u""},
      {u"A", u"A"},
      // A name that only ends in the column, a repeated comparison and a literal that holds the
      // comparison's text are each left alone or qualified once.
      {u"ROUTEID = 1 AND ID = 1", u"R.ROUTEID = 1 AND R.ID = 1"},
      {u"ID = 1 OR ID = 1", u"R.ID = 1 OR R.ID = 1"},
      {u"ID = 10 OR ID = 1", u"R.ID = 10 OR R.ID = 1"},
      {u"NAME = 'ID = 1' OR ID = 1", u"R.NAME = 'ID = 1' OR R.ID = 1"},
      {u"NAME = 'Abc' OR NAME = 'ABC'", u"R.NAME = 'Abc' OR R.NAME = 'ABC'"},
      {u"\"My Name\" = 'x''s ID = 1'", u"R.\"My Name\" = 'x''s ID = 1'"},
  };
  for (const auto& [clause, qualified] : cases) {
    String text = clause;
    // S_OK does not mean that anything was qualified: an empty clause, a lone name and a
    // comparison without blanks return it too, with the text unchanged.
    EXPECT_EQ(QualifyQuery(u"R", text), S_OK) << ToUtf8(clause);
    EXPECT_EQ(text, qualified) << ToUtf8(clause);
  }
  // The clause is edited in place, so a failure must leave the caller's text as it was and not
  // half qualified.
  String broken = u"A = = 1";
  EXPECT_EQ(QualifyQuery(u"R", broken), E_FAIL);
  EXPECT_EQ(broken, u"A = = 1");
}

TEST(QueryQualification, QualifiesTheOtherSideOnlyWhenItIsAColumn) {
  // A bare word on the right is taken for a column of the second table. Numbers, quoted literals
  // and NULL are values and stay as they are.
  const struct {
    const char16_t* clause;
    const char16_t* qualified;
  } cases[] = {
      {u"A = B", u"P.A = S.B"},     {u"A = 5", u"P.A = 5"},
      {u"A = 'B'", u"P.A = 'B'"},   {u"A = B AND C > D", u"P.A = S.B AND P.C > S.D"},
      {u"A = NULL", u"P.A = NULL"},
  };
  for (const auto& [clause, qualified] : cases) {
    String text = clause;
    EXPECT_EQ(QualifyAttributeComparisonQuery(u"P", u"S", text), S_OK) << ToUtf8(clause);
    EXPECT_EQ(text, qualified) << ToUtf8(clause);
  }
}

TEST_F(StagedPair, QualifiedClausesSelectWhatTheirTablesHold) {
  String clause = u"ROUTEID = 1 AND ID = 1";
  // Only p3 has both ROUTEID 1 and ID 1. The other rows miss on one of the two, such as (1, 7),
  // (1, 10) and (2, 1), so a clause qualified wrongly would change the result.
  ASSERT_EQ(QualifyQuery(u"P", clause), S_OK);
  // S is listed without a join condition; S.m = 1 picks a single row of it, so the rows of P are
  // not multiplied.
  EXPECT_EQ(Rows(u"SELECT P.x FROM P, S WHERE " + clause + u" AND S.m = 1"),
            Rows(u"SELECT x FROM P WHERE ROUTEID = 1 AND ID = 1"));

  String join = u"k = m";
  ASSERT_EQ(QualifyAttributeComparisonQuery(u"P", u"S", join), S_OK);
  EXPECT_EQ(join, u"P.k = S.m");
  EXPECT_EQ(Rows(u"SELECT P.x, S.z FROM P, S WHERE " + join),
            Rows(u"SELECT x, z FROM P JOIN S ON k = m"));
}

TEST(JoinTableQueries, BuildAChainOfInnerJoins) {
  ConditionJoinMap conditions = {{u"P", {u"S", u"A = B"}}};
  EXPECT_EQ(CreateJoinTableQueryFromDefQuery(u"P", {{u"P", u"A"}, {u"S", u"B"}}, conditions,
                                             u"P.C > 0", kJoinTableQueryKind),
            u"SELECT P.A, S.B FROM P INNER JOIN S ON P.A = S.B WHERE P.C > 0;");
  // The map is input and output at once: the call writes the qualified condition back into it.
  EXPECT_EQ(conditions[u"P"].second, u"P.A = S.B");

  ConditionJoinMap untouched = {{u"P", {u"S", u"A = B"}}};
  // Kind 14 gives an empty string, and the condition stays unqualified, so nothing is written to
  // the map in that case.
  EXPECT_EQ(CreateJoinTableQueryFromDefQuery(u"P", {}, untouched, u"", 14), u"");
  EXPECT_EQ(untouched[u"P"].second, u"A = B");

  // The chain is followed by looking up each table just joined: P leads to S, S leads to T, and T
  // has no entry, which ends it.
  const AttributeJoinMap chain = {{u"P", {u"S", {{u"A", u"B"}, {u"C", u"D"}}}},
                                  {u"S", {u"T", {{u"E", u"F"}}}}};
  // Each pair is written with the joined table first, S.B = P.A, the reverse of its order in the
  // map. An empty field list leaves two blanks after SELECT.
  EXPECT_EQ(CreateJoinTableQueryFromAttribute(u"P", {}, chain, u"", kJoinTableQueryKind),
            u"SELECT  FROM P INNER JOIN S ON S.B = P.A AND S.D = P.C INNER JOIN T ON T.F = S.E;");
  // The lookup of the first table respects letter case: p finds no entry, so the statement has no
  // join.
  EXPECT_EQ(CreateJoinTableQueryFromAttribute(u"p", {}, chain, u"", kJoinTableQueryKind),
            u"SELECT  FROM p;");
  const AttributeJoinMap noPairs = {{u"P", {u"S", {}}}};
  EXPECT_EQ(CreateJoinTableQueryFromAttribute(u"P", {}, noPairs, u"", kJoinTableQueryKind),
            u"SELECT  FROM P INNER JOIN S ON ;");
  // A chain that leads back to a table it joined ends before joining it again.
  const AttributeJoinMap loop = {{u"P", {u"S", {{u"A", u"B"}}}}, {u"S", {u"P", {{u"B", u"A"}}}}};
  EXPECT_EQ(CreateJoinTableQueryFromAttribute(u"P", {}, loop, u"", kJoinTableQueryKind),
            u"SELECT  FROM P INNER JOIN S ON S.B = P.A;");
}

TEST_F(StagedPair, JoinTableQueriesRunAsWritten) {
  // Both sides of the second condition are called m, so it works only once qualified, as S.m =
  // T.m.
  ConditionJoinMap conditions = {{u"P", {u"S", u"k = m"}}, {u"S", {u"T", u"m = m"}}};
  const String query = CreateJoinTableQueryFromDefQuery(
      u"P", {{u"P", u"x"}, {u"T", u"w"}}, conditions, u"P.k > 0", kJoinTableQueryKind);
  // Three rows are expected: p1 with t1, and p2 with both t2 and t2b. The row with k = 5 has a
  // partner in S but none in T, so the inner join drops it.
  EXPECT_EQ(Rows(query), Rows(u"SELECT P.x, T.w FROM P JOIN S ON P.k = S.m JOIN T ON S.m = T.m "
                              u"WHERE P.k > 0"));
  // A map that leads back to the primary table still gives a statement that runs.
  ConditionJoinMap loop = {{u"P", {u"S", u"k = m"}}, {u"S", {u"P", u"m = k"}}};
  // These joins use no aliases, so naming P a second time would leave P.x ambiguous.
  EXPECT_EQ(Rows(CreateJoinTableQueryFromDefQuery(u"P", {{u"P", u"x"}, {u"S", u"z"}}, loop, u"",
                                                  kJoinTableQueryKind)),
            Rows(u"SELECT x, z FROM P JOIN S ON k = m"));
}

TEST(JoinQueries, WriteTheirTextAsDescribed) {
  const VettorAttributeComparisonHelper example(u"T1", u"a", u"T2", u"b", {{u"k", u"m"}});
  // The where text is copied as given: w gets no alias, so a caller has to qualify it where both
  // tables have such a column.
  EXPECT_EQ(GenerateInnerJoinQuery({u"x", u"y"}, {u"z"}, example, true, u"w = 1"),
            u"SELECT COUNT(*) as count, a.x, a.y, b.z FROM T1 a INNER JOIN T2 b ON a.k = b.m "
            u"WHERE w = 1");
  // A right join is written as a left join with the tables swapped, which also puts the columns of
  // the second table first.
  EXPECT_EQ(GenerateRightJoinQuery({u"x", u"y"}, {u"z"}, example, u"w = 1"),
            u"SELECT b.z, a.x, a.y FROM T2 b LEFT JOIN T1 a ON b.m = a.k WHERE w = 1");
  // An empty column name is left out together with its comma.
  EXPECT_EQ(GenerateLeftJoinQuery({u"", u"x"}, {}, example, u""),
            u"SELECT a.x FROM T1 a LEFT JOIN T2 b ON a.k = b.m");
  EXPECT_EQ(GenerateInnerJoinQuery({}, {}, example, true, u""),
            u"SELECT COUNT(*) as count,  FROM T1 a INNER JOIN T2 b ON a.k = b.m");
  EXPECT_EQ(GenerateInnerJoinQuery({}, {u"z"}, example, false, u""),
            u"SELECT b.z FROM T1 a INNER JOIN T2 b ON a.k = b.m");
  const VettorAttributeComparisonHelper bare(u"T1", u"T2", {{u"k", u"m"}});
  EXPECT_EQ(GenerateInnerJoinQuery({u"x"}, {}, bare, false, u""),
            u"SELECT .x FROM T1  INNER JOIN T2  ON .k = .m");
  const VettorAttributeComparisonHelper twoPairs(u"T1", u"a", u"T2", u"b",
                                                 {{u"k", u"m"}, {u"n", u"p"}});
  EXPECT_EQ(GenerateRightJoinQuery({u"x"}, {}, twoPairs, u""),
            u"SELECT a.x FROM T2 b LEFT JOIN T1 a ON b.m = a.k AND b.p = a.n");

  // Without filters, exactly the two parts; a where text keeps a ";" inside a literal.
  EXPECT_EQ(GenerateFullOuterJoinQuery({u"x"}, {}, example, {u"x"}, {}, example, u"a.x = ';';", u"",
                                       false, false),
            u"SELECT a.x FROM T1 a LEFT JOIN T2 b ON a.k = b.m WHERE a.x = ';' UNION ALL "
            u"SELECT a.x FROM T2 b LEFT JOIN T1 a ON b.m = a.k");
  // The right SELECT has one WHERE, whatever it joins.
  EXPECT_EQ(GenerateFullOuterJoinQuery({u"x"}, {}, example, {u"x"}, {}, example, u"", u"b.z > 1",
                                       true, true),
            u"SELECT a.x FROM T1 a LEFT JOIN T2 b ON a.k = b.m UNION ALL "
            u"SELECT a.x FROM T2 b LEFT JOIN T1 a ON b.m = a.k WHERE (b.z > 1) AND "
            u"(a.k IS NULL) AND (a.k IS NULL OR a.k IS NULL)");
}

TEST_F(StagedPair, JoinQueriesGiveTheRowsOfTheirJoins) {
  EXPECT_EQ(Rows(GenerateInnerJoinQuery({u"x"}, {u"z"}, kTwoKeys, false, u"a.k > 0")),
            Rows(u"SELECT x, z FROM P JOIN S ON k = m AND n = q WHERE k > 0"));
  // A count next to a plain column needs a grouping, which the caller appends. That is possible
  // because the generated text does not end in a semicolon.
  EXPECT_EQ(Rows(GenerateInnerJoinQuery({u"n"}, {}, kJoin, true, u"") + u" GROUP BY a.n"),
            Rows(u"SELECT COUNT(*), n FROM P JOIN S ON k = m GROUP BY n"));
  EXPECT_EQ(Rows(GenerateLeftJoinQuery({u"x"}, {u"z"}, kJoin, u"")),
            Rows(u"SELECT x, z FROM P LEFT JOIN S ON k = m"));
  EXPECT_EQ(Rows(GenerateRightJoinQuery({u"x"}, {u"z"}, kJoin, u"")),
            Rows(u"SELECT z, x FROM S LEFT JOIN P ON k = m"));

  // With the right-side filter the union is the full outer join, each row once. The right join
  // puts the secondary columns first, so both parts select columns of P alone.
  const String full = GenerateFullOuterJoinQuery({u"x", u"n"}, {}, kJoin, {u"x", u"n"}, {}, kJoin,
                                                 u"", u"", true, false);
  // The left part gives the five rows of P, matched or not. The filter limits the right part to
  // the rows of S without a partner, those with m = 4 and m = NULL, which makes seven. Without it
  // UNION ALL would list the matched pairs twice.
  EXPECT_EQ(Rows(full), Rows(u"SELECT x, n FROM P FULL OUTER JOIN S ON k = m"));
  // Each where text acts on its own part only. The left one removes p1 and leaves four rows; the
  // right one removes s4 and leaves s5. A single a.x <> 'p1' over the whole union would also drop
  // s5, whose x is null.
  const String filtered = GenerateFullOuterJoinQuery({u"x"}, {}, kJoin, {u"x"}, {}, kJoin,
                                                     u"a.x <> 'p1'", u"b.z <> 's4'", true, false);
  // A where text that ends in ";" and a blank loses both before the union, and the query runs.
  EXPECT_EQ(Rows(GenerateFullOuterJoinQuery({u"x"}, {}, kJoin, {u"x"}, {}, kJoin, u"a.x <> 'p1'; ",
                                            u"b.z <> 's4';\n", true, false)),
            Rows(filtered));
  EXPECT_EQ(Rows(filtered),
            Rows(u"SELECT x FROM P FULL OUTER JOIN S ON k = m WHERE (x <> 'p1' AND z IS NOT NULL "
                 u"AND m IS NOT NULL AND k IS NOT NULL) OR (x <> 'p1' AND m IS NULL) OR "
                 u"(k IS NULL AND z <> 's4')"));
}

TEST(SelectQueries, ListEachTableOnce) {
  const VettorAttributeComparisonHelper example(u"T1", u"a", u"T2", u"b",
                                                {{u"k", u"m"}, {u"n", u"p"}});
  // Conditions use the table names and ignore the helper's aliases a and b, because FROM lists the
  // tables without any.
  EXPECT_EQ(
      CreateQueryForMultipleTables({{u"T1", u"x"}, {u"T1", u"y"}, {u"T2", u"z"}}, {example}, false),
      u"SELECT T1.x, T1.y, T2.z FROM T1, T2 WHERE T1.k = T2.m AND T1.n = T2.p;");
  // An empty column name still puts its table into FROM but adds nothing to the SELECT list. The
  // last argument lets two nulls count as equal, since plain = never holds for them.
  EXPECT_EQ(CreateQueryForMultipleTables({{u"T1", u"x"}, {u"T3", u""}}, {example}, true),
            u"SELECT T1.x FROM T1, T3 WHERE (T1.k = T2.m OR (T1.k IS NULL AND T2.m IS NULL)) AND "
            u"(T1.n = T2.p OR (T1.n IS NULL AND T2.p IS NULL));");
  EXPECT_EQ(CreateQueryForMultipleTables({}, {}, false), u"SELECT  FROM  WHERE ;");

  const VettorAttributeComparisonHelper aliased(u"T1", u"a", u"T2", u"b", {{u"k", u"m"}});
  // Each entry is column, alias and table. T2 is listed twice because its aliases b and c differ,
  // while the repeated T1 a appears once. The null-matching condition is used here without being
  // asked for.
  EXPECT_EQ(CreateSelectQuery(
                {{u"x", u"a", u"T1"}, {u"y", u"b", u"T2"}, {u"", u"c", u"T2"}, {u"w", u"a", u"T1"}},
                {aliased}),
            u"SELECT a.x, b.y, a.w FROM T1 a, T2 b, T2 c WHERE (a.k = b.m OR (a.k IS NULL AND "
            u"b.m IS NULL));");

  EXPECT_EQ(MakeIsNullClause(u"ROUTEID"), u"ROUTEID IS NULL");
  EXPECT_EQ(MakeIsNullClause(u""), u" IS NULL");
  for (const auto& [text, escaped] : {std::pair<String, String>{u"it's", u"it''s"},
                                      {u"'", u"''"},
                                      {u"''", u"''''"},
                                      {u"", u""},
                                      {u"plain", u"plain"}}) {
    String changed = text;
    // Each quote is doubled, including those already doubled, so '' becomes ''''. The function
    // must therefore run only once on a text.
    EscapeSingleQuotes(changed);
    EXPECT_EQ(changed, escaped) << ToUtf8(text);
  }
}

TEST_F(StagedPair, SelectQueriesMatchNullsWhenAsked) {
  const VettorAttributeComparisonHelper keys(u"P", u"S", {{u"k", u"m"}, {u"n", u"q"}});
  EXPECT_EQ(Rows(CreateQueryForMultipleTables({{u"P", u"x"}, {u"S", u"z"}}, {keys}, false)),
            Rows(u"SELECT x, z FROM P JOIN S ON k = m AND n = q"));
  // SQLite's IS treats two nulls as equal, so three rows come back instead of the one above: p1
  // with s1, p4 with s5 and it's with s6.
  EXPECT_EQ(Rows(CreateQueryForMultipleTables({{u"P", u"x"}, {u"S", u"z"}}, {keys}, true)),
            Rows(u"SELECT x, z FROM P JOIN S ON k IS m AND n IS q"));
  // The aliases in the column list have to be those of the helper, a and b, because the conditions
  // refer to the tables through them.
  EXPECT_EQ(Rows(CreateSelectQuery({{u"x", u"a", u"P"}, {u"z", u"b", u"S"}}, {kTwoKeys})),
            Rows(u"SELECT x, z FROM P JOIN S ON k IS m AND n IS q"));
}

}  // namespace
}  // namespace morvath::VettorLocationReferencing::QueryUtils
