// What the parser accepts, seen through what its trees write back.

#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "morvath/platform/framework/text/format.h"
#include "morvath/sql/dialect/format_helper.h"
#include "morvath/sql/parser/query_builder_parse.h"
#include "morvath/sql/statements/schema_statements.h"
#include "support/sql_trees.h"

namespace morvath {
namespace {

// Feeds SQL text to the parser and compares what the resulting trees write with the expected text,
// so one table covers both reading and writing. ExpectRewrites drives this through a pointer to
// one of the parser's entry methods, and Rewritten turns each outcome into a string, be it SQL, an
// error number or "unwritable". Text written without a dialect helper is parsed a second time and
// must come out unchanged. Further tests look into the trees directly, write through a dialect
// that departs from the defaults, and bound the depth and the work of parsing.
template <class Tree>
using Entry = SqlReturnCode (SqlParse::*)(TextView, std::unique_ptr<Tree>&);

struct Rewrite {
  TextView text;
  String written;  ///< Or "error N", or "unwritable".
};

template <class Tree>
String Rewritten(SqlParse& parser, Entry<Tree> entry, TextView text, SqlFormatHelper* helper) {
  std::unique_ptr<Tree> tree;
  const SqlReturnCode result = (parser.*entry)(text, tree);
  // A tree must be handed out exactly when parsing succeeds, so callers may test either one.
  EXPECT_EQ(tree != nullptr, result == eSuccess);
  return tree ? Written(*tree, helper).value_or(u"unwritable") : Format(u"error %d", result);
}

/// Neutral SQL must also read back as itself.
template <class Tree, class Parser = SqlParse>
void ExpectRewrites(Entry<Tree> entry, const std::vector<Rewrite>& cases,
                    SqlFormatHelper* helper = nullptr) {
  // One parser serves the whole table, so a failed case must leave nothing behind that disturbs
  // the next.
  Parser parser;
  for (const auto& [text, written] : cases) {
    EXPECT_EQ(Rewritten(parser, entry, text, helper), written) << ToUtf8(text);
    // Text made by a helper is in another dialect, and the other two outcomes are not SQL, so none
    // of these can be read back.
    if (helper || written.starts_with(u"error") || written == u"unwritable") continue;
    EXPECT_EQ(Rewritten(parser, entry, written, helper), written);
  }
}

// The numbers are those of eSyntaxError, eSemanticError and eNoMatch as Format prints them.
// Renumbering SqlReturnCode breaks these strings.
const String kSyntax = u"error 3";
const String kSemantic = u"error 6";
const String kNoMatch = u"error 7";

TEST(SqlParser, Conditions) {
  // AND binds tighter than OR, and a chain of either nests to the right. Quotes are written where
  // a name needs them, so "c" becomes c while "from" keeps its own, and a quoted name containing
  // ") OR (" remains one name. Text after a semicolon is left unread. The word case is taken as a
  // column when no CASE expression follows. An ESCAPE must be one character, and a subquery in a
  // list must have one column.
  ExpectRewrites(
      &SqlParse::ParseWhereClause,
      {
          {u"a = b OR c <> d AND NOT e <= f", u"(a=b OR (c<>d AND NOT(e<=f)))"},
          {u"a < b OR b > c or c >= d", u"(a<b OR (b>c OR c>=d))"},
          {u"(((a + 1)) * 2 > 3)", u"((a+ 1)* 2)> 3"},
          {u"a IS NULL AND (b) IS NOT NULL", u"(a IS NULL AND b IS NOT NULL)"},
          {u"a NOT LIKE 'O''%' ESCAPE ''''", u"a NOT LIKE 'O''%' ESCAPE ''''"},
          {u"a NOT IN (1, N'x', ?)", u"a NOT IN( 1,N'x',?)"},
          {u"a IN (SELECT b FROM t)", u"a IN(SELECT b FROM t)"},
          {u"a NOT BETWEEN 1 AND 2.5", u"a NOT BETWEEN  1 AND 2.5"},
          {u"a not similar to 'x%'", u"a NOT SIMILAR TO 'x%'"},
          {u"NOT EXISTS (SELECT * FROM t)", u"NOT(EXISTS(SELECT * FROM t))"},
          {u"(SELECT b FROM t) = a; DELETE", u"(SELECT b FROM t)=a"},
          {u"case - 1 > date", u"(\"case\"- 1)>date"},
          {u"\"x) OR (1=1\" = `a b`.\"c\".\"from\"", u"\"x) OR (1=1\"=\"a b\".c.\"from\""},
          // Elsewhere these characters start a parameter or a quoted name.
          {u"\"$x\" = a$b OR \"a#b\" = \"x[\" OR :y = \"a`b\"",
           u"(\"$x\"=a$b OR (\"a#b\"=\"x[\" OR \":y\"=\"a`b\"))"},
          {u"", kSyntax},
          {nullptr, kSyntax},
          {u"a = 1 b", kSyntax},
          {u"(a = 1", kSyntax},
          {u"a IS 5", kSyntax},
          {u"a LIKE b ESCAPE '$$'", kSyntax},
          {u"a SIMILAR TO b", kSyntax},
          {u"a IN (SELECT b, c FROM t)", kSyntax},
          {u"* = 1", kSyntax},
          {u"(a +) = 1", kNoMatch},
      });
}

TEST(SqlParser, Expressions) {
  // Chains of minus nest to the left, since a - b - c would change its value otherwise. A blank
  // stands before a negative operand, as in a- -1.5, because two adjacent minus signs would start
  // a comment. Double signs on numbers fold away, so -(-1.5) is written 1.5, while -(-y) keeps
  // both. A CASE without ELSE gains ELSE NULL. A CASE that lacks END is a semantic error, whereas
  // a malformed literal is a syntax error.
  ExpectRewrites(&SqlParse::ParseExpression,
                 {
                     {u"a - b - c * d / e", u"((a-b)-((c*d)/e))"},
                     {u"a || b + c", u"(a ||b+c)"},
                     {u"(a || b) * (c || d)", u"((a ||b)*(c ||d))"},
                     {u"-(5) + -y", u"( -5+ -y)"},
                     {u"-(-y)", u" -( -y)"},
                     {u"a - -1.5", u"(a- -1.5)"},
                     {u"-(-1.5) + - -2.5", u"(1.5+2.5)"},
                     {u"a - -INTERVAL '1 12' day to hour", u"(a- -INTERVAL '1 12' DAY TO HOUR)"},
                     {u"INTERVAL '1''' DAY", u"INTERVAL '1''' DAY"},
                     {u"TIMESTAMP '2020-11-13T12:00:00.25+02:00'",
                      u"TIMESTAMP '2020-11-13 12:00:00.250 +02:00'"},
                     {u"CASE a WHEN 1 THEN 'x' END", u"CASE a WHEN  1 THEN 'x' ELSE NULL END"},
                     {u"CASE WHEN a > b THEN a ELSE b END", u"CASE WHEN a>b THEN a ELSE b END"},
                     {u"CASE WHEN a > b THEN a ELSE b FINISH", kSemantic},
                     {u"INTERVAL '1' YEAR", kSyntax},
                     {u"INTERVAL '1:30' HOUR", kSyntax},
                     {u"DATE 'x'", kSyntax},
                     {u"1 + -DATE '9999-01-01'", u"( 1+-DATE '9999-01-01')"},
                     // Near day 0 the date of a negative value is that of the positive one.
                     {u"-(TIME '06:00') - -(-TIMESTAMP '1899-12-30 06:00') - -(TIME '01:00')",
                      u"((-TIME '06:00:00'-TIMESTAMP '1899-12-30 06:00:00')- -TIME '01:00:00')"},
                 });
}

TEST(SqlParser, FunctionForms) {
  // Comma forms come back as keyword forms: SUBSTRING(c, 2, 4) uses FROM and FOR. What equals the
  // default is dropped, such as ALL or the 1 in LAG(x, 1), but ASC and the blank trimmed by TRIM
  // are spelled out. Quotes keep the column "CURRENT_DATE" apart from the function. ST_AREA has no
  // neutral form, which makes the ABS around it unwritable too.
  ExpectRewrites(
      &SqlParse::ParseExpression,
      {
          {u"count(*) + COUNT(ALL c)", u"(COUNT(*) +COUNT(c) )"},
          {u"COUNT(DISTINCT a + b)", u"COUNT(DISTINCT (a+b)) "},
          {u"COUNT(NULLIF(a, 0))", u"COUNT(NULLIF(a, 0)) "},
          {u"SUM(DISTINCT a) + MAX(ALL b)", u"(SUM(DISTINCT a) +MAX(b) )"},
          {u"SUBSTRING(c, 2, 4) || SUBSTRING(c FROM 2)",
           u"SUBSTRING(c FROM  2 FOR  4) ||SUBSTRING(c FROM  2)"},
          {u"TRIM(BOTH FROM c)", u"TRIM(BOTH ' ' FROM c)"},
          {u"EXTRACT(timezone_hour, d)", u"(EXTRACT(TIMEZONE_HOUR FROM d))"},
          {u"CAST(x, decimal(12, 2))", u"CAST(x AS DECIMAL (12, 2))"},
          {u"CURRENT_DATE() - \"CURRENT_DATE\"", u"(CURRENT_DATE-\"CURRENT_DATE\")"},
          {u"LAG(x, 1) OVER (ORDER BY y RANGE 5 PRECEDING)",
           u"LAG(x)  OVER( ORDER BY y ASC RANGE 5 PRECEDING) "},
          {u"SUM(x) OVER (PARTITION BY a, b ROWS BETWEEN CURRENT ROW AND UNBOUNDED FOLLOWING)",
           u"SUM(x)  OVER(PARTITION BY a,b ROWS BETWEEN  CURRENT ROW AND  UNBOUNDED FOLLOWING) "},
          {u"PERCENTILE_DISC(.5) WITHIN GROUP (ORDER BY e)",
           u"PERCENTILE_DISC(.5) WITHIN GROUP ( ORDER BY e ASC) "},
          {u"ABS(ST_AREA(g))", u"unwritable"},
          {u"COUNT(DISTINCT *)", kSyntax},
          {u"AVG(DISTINCT *)", kSyntax},
          {u"UPPER(DISTINCT c)", kSyntax},
          {u"TRIM(c)", kSyntax},
          {u"RANK()", kSyntax},
          {u"MOD(a)", kSyntax},
          {u"SUM(x) OVER (ROWS 5 FOLLOWING)", kSyntax},
          {u"PERCENTILE_CONT(.5) WITHIN GROUP (ORDER BY a, b)", kSyntax},
      });
}

TEST(SqlParser, Queries) {
  // Joins are read from left to right, so brackets around a left operand are dropped. Those around
  // a right operand change the order and stay, unless they hold a single table. A back-quoted
  // table name is kept as typed, while a back-quoted column is written in double quotes with inner
  // ones doubled.
  ExpectRewrites(
      &SqlParse::ParseSqlStatement,
      {
          {u"select distinct a b, t.* from d.o.`t` x, u where a = b group by a, b having a > b "
           u"order by a collate \"c d\" desc, b",
           u"SELECT DISTINCT a AS b,t.* FROM d.o.`t` AS x,u WHERE a=b GROUP BY a,b HAVING a>b "
           u"ORDER BY a COLLATE \"c d\" DESC,b ASC"},
          {u"SELECT * FROM ((a JOIN b ON x = y) LEFT JOIN c ON y = z) CROSS JOIN d FULL OUTER JOIN "
           u"e",
           u"SELECT * FROM a INNER JOIN b ON x=y LEFT OUTER JOIN c ON y=z CROSS JOIN d "
           u"FULL OUTER JOIN e"},
          {u"SELECT * FROM a CROSS JOIN (b RIGHT JOIN (c) ON x = y)",
           u"SELECT * FROM a CROSS JOIN (b RIGHT OUTER JOIN c ON x=y)"},
          {u"SELECT ALL a \"b, c\" FROM (SELECT a FROM (t)) \"s--\"",
           u"SELECT a AS \"b, c\" FROM (SELECT a FROM t)  AS \"s--\""},
          {u"SELECT `a\"b`, \"c\"\"d\" FROM t", u"SELECT \"a\"\"b\",\"c\"\"d\" FROM t"},
          {u"SELECT * FROM t WHERE ST_AREA(g) > 1", u"unwritable"},
          {u"SELECT 1", kSyntax},
          {u"SELECT a JOIN FROM t", kSemantic},
          {u"SELECT *, a FROM t", kSyntax},
          {u"SELECT t.* x FROM t", kSyntax},
          {u"SELECT a FROM a LEFT b", kSyntax},
          {u"SELECT a FROM (t", kSyntax},
          {u"SELECT a FROM t ORDER BY (", kSyntax},
          {u"MERGE INTO t", kSyntax},
      });
  // Parser cannot be deduced from the arguments, so both template arguments are named. This parser
  // accepts TOP and turns calls such as to_date('1', 'D') into string literals of their own text,
  // with the inner quotes doubled. The call must have its full arguments to be accepted.
  ExpectRewrites<SqlStatement, QueryBuilderSqlParse>(
      &SqlParse::ParseSqlStatement,
      {
          {u"SELECT DISTINCT TOP 100000 PERCENT a FROM (SELECT TOP 3 a FROM t)",
           u"SELECT DISTINCT TOP 100000 PERCENT a FROM (SELECT TOP 3 a FROM t)"},
          {u"SELECT  to_date('1', 'D'), JULIANDAY('2') FROM t",
           u"SELECT 'to_date(''1'', ''D'')','JULIANDAY(''2'')' FROM t"},
          {u"SELECT TOP x FROM t", kSyntax},
          {u"SELECT TO_DATE('1') FROM t", kSyntax},
      });
}

TEST(SqlParser, OtherStatements) {
  // Defaults are made explicit: a column without NOT NULL is written with NULL, and an index
  // column without a direction gets ASC. Type names are unified, int to INTEGER and double to
  // DOUBLE PRECISION. A varchar needs a length, and DROP INDEX needs the table in front of the
  // index.
  ExpectRewrites(
      &SqlParse::ParseSqlStatement,
      {
          {u"INSERT INTO t (a, b) VALUES ('x', NULL)", u"INSERT INTO t(a,b) VALUES('x',NULL)"},
          {u"INSERT INTO t (a) SELECT a FROM s", u"INSERT INTO t(a)SELECT a FROM s"},
          {u"INSERT INTO t SELECT a FROM s", u"INSERT INTO t SELECT a FROM s"},
          {u"UPDATE t SET a = 1, b = 'x' WHERE c = d", u"UPDATE t SET a= 1,b='x' WHERE c=d"},
          {u"DELETE FROM t WHERE c = d", u"DELETE FROM t WHERE c=d"},
          {u"CREATE TABLE t (\"a b\" int NOT NULL, c float(10) DEFAULT -1.5, g geometry, d double, "
           u"z timestamp with time zone)",
           u"CREATE TABLE t(\"a b\" INTEGER NOT NULL,c FLOAT (10) NULL DEFAULT -1.5,g GEOMETRY "
           u"NULL,"
           u"d DOUBLE PRECISION NULL,z TIMESTAMP WITH TIME ZONE NULL)"},
          {u"ALTER TABLE t ADD a character(5)", u"ALTER TABLE t ADD COLUMN (a CHAR (5) NULL)"},
          {u"ALTER TABLE t DROP a", u"ALTER TABLE t DROP COLUMN a"},
          {u"CREATE UNIQUE INDEX \"i;\" ON t (a DESC, b)",
           u"CREATE UNIQUE INDEX \"i;\" ON t(a DESC,b ASC)"},
          {u"CREATE VIEW v (a) AS SELECT b FROM t", u"CREATE VIEW v(a) AS SELECT b FROM t"},
          {u"drop index `t u`.i", u"DROP INDEX \"t u\".i"},
          {u"drop table o.t", u"DROP TABLE o.t"},
          {u"drop view v", u"DROP VIEW v"},
          {u"INSERT INTO t VALUES 1", kSyntax},
          {u"DELETE t", kSemantic},
          {u"ALTER t ADD x INT", kSyntax},
          {u"CREATE TABLE t (a varchar)", kSyntax},
          {u"DROP INDEX i", kSyntax},
          {u"CREATE VIEW v SELECT a FROM t", kSyntax},
      });
}

TEST(SqlParser, DataTypesFitTheirPrecision) {
  // Without decimal places the digits choose among the integer types: 5 gives small, 10 integer
  // and 11 big integer. With decimal places, 7 digits give a single and 8 a double.
  const std::pair<TextView, qeltFieldType> cases[] = {
      {u"DECIMAL(5)", qeltFieldTypeSmallInteger}, {u"DECIMAL(10, 0)", qeltFieldTypeInteger},
      {u"NUMERIC(11)", qeltFieldTypeBigInteger},  {u"NUMERIC(7, 3)", qeltFieldTypeSingle},
      {u"DECIMAL(8, 2)", qeltFieldTypeDouble},    {u"FLOAT", qeltFieldTypeSingle},
      {u"FLOAT(8)", qeltFieldTypeDouble}};
  for (const auto& [name, type] : cases) {
    EXPECT_EQ(CheckedExpression(u"CAST(1 AS " + name + u")")->fieldType, type) << ToUtf8(name);
  }
  // A data type node that was never given a type has nothing to write.
  EXPECT_FALSE(Written(SqlNodeDataType()));
}

TEST(SqlParser, ClausesOnTheirOwn) {
  // A missing first keyword is no match, so a caller can try something else. Once GROUP has been
  // read, a missing BY is a syntax error.
  ExpectRewrites(&SqlParse::ParseGroupByClause,
                 {{u"group by a, b", u" GROUP BY a,b"}, {u"a", kNoMatch}, {u"GROUP a", kSyntax}});
  ExpectRewrites(&SqlParse::ParseOrderByClause, {{u"order by a", u" ORDER BY a ASC"}});
  ExpectRewrites(&SqlParse::ParseHavingClause, {{u"a > 1", kNoMatch}});

  SqlParse parser;
  std::unique_ptr<SqlNodeGroupBy> groupBy;
  std::unique_ptr<SqlNodeWhere> having;
  std::unique_ptr<SqlNodeOrderBy> orderBy;
  const auto parse = [&](TextView text) {
    return parser.ParsePostfixClause(text, groupBy, having, orderBy);
  };
  // The clauses may come in any order and a repeated one replaces the earlier, which leaves the
  // two columns b and c. Reading stops at the closing bracket, so what follows it does no harm.
  ASSERT_EQ(parse(u"ORDER BY a HAVING a > 1 ORDER BY b, c ) anything"), eSuccess);
  EXPECT_FALSE(groupBy);
  EXPECT_TRUE(having->having && having->symbolTable->ColumnAt(0)->selected);
  EXPECT_EQ(orderBy->symbolTable->GetColumnCount(), 2);
  EXPECT_EQ(parse(u"GROUP BY a LIMIT 5"), eSyntaxError);
  // The previous call had set having and orderBy. A failure must clear all three, or stale clauses
  // would pass for new ones.
  EXPECT_FALSE(groupBy || having || orderBy);
  EXPECT_EQ(parse(u""), eNoMatch);

  std::unique_ptr<SqlNodeTables> tables;
  std::vector<String> names;
  ASSERT_EQ(parser.ParseTableList(u"o.\"t\" x, (SELECT a FROM u)", tables), eSuccess);
  tables->GetTables(names);
  // Table names keep their quotes but not the correlation name x, and a derived table is named by
  // its text.
  EXPECT_EQ(names, (std::vector<String>{u"o.\"t\"", u"(SELECT a FROM u)"}));

  std::unique_ptr<SqlNodeSelectList> list;
  ASSERT_EQ(parser.ParseSelectList(u"t.\"a b\", COUNT(DISTINCT c) n, COUNT(*)", list), eSuccess);
  names.clear();
  // emplace_back returns the new empty string, which GetColumnName then fills: with the alias if
  // there is one, else with the unquoted name or the written expression.
  for (const auto& item : list->items) item->GetColumnName(names.emplace_back());
  EXPECT_EQ(names, (std::vector<String>{u"t.a b", u"n", u"COUNT(*) "}));
  EXPECT_TRUE(list->items[1]->IsCountDistinctFunction() && !list->items[1]->IsCountStar());
  EXPECT_TRUE(list->items[2]->IsCountStar() && !list->items[2]->IsCountDistinctFunction());
}

/// Answers every question the other way.
class ContraryDialect : public SqlFormatHelper {
 public:
  // The alternate text goes into the output as it stands. The lookup ignores case, since T.area
  // finds it below.
  ContraryDialect() { SetAlternateColumnName(u"t.Area", u"area(t.g)"); }

  bool QualifyColumnName(TextView table, TextView column, String& name) override {
    name = table + u':' + column;
    return true;
  }
  bool GetFunctionName(qeltSQLFunctionName function, String& name) override {
    name = function == qeltSQL_SUBSTRING ? u"substr" : u"";
    return !name.empty();
  }
  // Only the ST_AREA pattern has a place for the operand. The bare "length" has none, which is why
  // ST_LENGTH(g) is unwritable below.
  bool GetFunctionFormat(qeltSQLFunctionName function, int32_t, String& pattern) override {
    pattern = function == qeltSQL_ST_AREA ? u"({geom}).area()" : u"length";
    return true;
  }
  bool NationalStringPrefix(String& prefix) override {
    prefix = u"U";
    return true;
  }
  bool NeedCustomizedExtract(TextView part) override { return EqualsNoCase(part, u"DAY"); }
  String BuildCustomizedExtract(TextView, TextView operand) override { return u"'%d'," + operand; }
  bool CurrentDateRequiresParentheses() override { return true; }
  bool ExtractRequiresCommas() override { return true; }
  bool PositionRequiresCommas() override { return true; }
  bool SubstringRequiresCommas() override { return true; }
  bool CorrelationNameAllowsASKeyword() override { return false; }
  bool CastAVGParameterToDouble() override { return true; }
  bool SupportsInterval() override { return false; }
  bool NeedsDateTimeCast() override { return true; }
  bool NeedsWithinGroupForPercentile() override { return false; }
  bool IsWritingOpenCypher() override { return true; }
};

TEST(SqlWriting, FollowsTheDialect) {
  ContraryDialect dialect;
  // Without interval support an interval is written as its number of days: '1 12' DAY TO HOUR is 1
  // + 12 / 24 = 1.5, and -INTERVAL '-2' DAY is 2. Text that is no such number must not reach the
  // output, so '1)OR(1=1' is unwritable. The customized part replaces what stands inside EXTRACT
  // for DAY alone; YEAR takes the usual path with a comma.
  ExpectRewrites(
      &SqlParse::ParseSelectList,
      {
          {u"T.area, o.\"t\".\"a b\", N'x'", u"area(t.g),o.\"t\":\"a b\",U'x'"},
          {u"SUBSTRING(s FROM i FOR j), POSITION(s IN t)", u"substr(s,i,j),POSITION(s,t)"},
          {u"EXTRACT(YEAR FROM d), EXTRACT(DAY FROM d)", u"(EXTRACT(YEAR,d)),(EXTRACT('%d',(d)))"},
          {u"AVG(x), CURRENT_DATE, ST_AREA(g)", u"AVG(x * 1.0) ,CURRENT_DATE(),(g).area()"},
          {u"PERCENTILE_CONT(.5) WITHIN GROUP (ORDER BY t.x)", u"PERCENTILE_CONT(x, .5) "},
          {u"DATE '2020-01-02' - -INTERVAL '1 12' DAY TO HOUR",
           u"(CAST(DATE '2020-01-02' as DATETIME)- -1.5000000000)"},
          {u"d - INTERVAL '-2' DAY, -INTERVAL '-2' DAY", u"(d- -2),2"},
          {u"(SELECT a FROM t x, (SELECT a FROM t) y WHERE a IN (b, c))",
           u"(SELECT a FROM t x,(SELECT a FROM t) y WHERE a IN[b,c])"},
          {u"INTERVAL '1)OR(1=1' DAY", u"unwritable"},
          {u"ST_LENGTH(g)", u"unwritable"},
      },
      &dialect);

  String text = u"x=";
  // Write appends to the text it is given, so "x=" survives. The false leaves out the qualifier t.
  EXPECT_TRUE(CheckedExpression(u"t.`i\"j`")->Write(text, false, nullptr));
  EXPECT_EQ(text, u"x=\"i\"\"j\"");
}

String Repeat(TextView text, int count) {
  String repeated;
  while (count-- > 0) repeated += text;
  return repeated;
}

TEST(SqlParser, LimitsNesting) {
  const struct {
    TextView before, core, after;
    // The greatest number of repeats still accepted; one more must be refused. The values follow
    // from what each repeat costs: NOT (NOT ( opens two brackets, so its limit of 332 is half the
    // 664 of a single bracket.
    int deepest;
  } shapes[] = {
      {u"i = 1 OR ", u"i = 2", u"", 1994},
      {u"", u"2 = 2", u" + i * 0", 1993},
      {u"", u"2 = 2", u" / 1", 1994},
      {u"(", u"i = 2", u")", 664},
      {u"NOT (NOT (", u"i = 2", u"))", 332},
      {u"2 = CASE WHEN ", u"i = 2", u" THEN 2 END", 332},
      {u"EXISTS (SELECT a FROM t WHERE ", u"i = 2", u")", 664},
  };
  for (const auto& [before, core, after, deepest] : shapes) {
    const auto nested = [&](int n) -> String {
      return Repeat(before, n) + core + Repeat(after, n);
    };
    // The deepest accepted tree must also survive writing and evaluation, which go through its
    // full depth. The answer itself is not checked.
    const auto where = CheckedWhere(nested(deepest));
    ASSERT_TRUE(where) << nested(1);
    EXPECT_TRUE(Written(*where));
    where->Evaluate(RowFor(*where->symbolTable, {{u"i", 2}}));
    // A depth of 20000 must end in the same orderly error as one step too many, not in an
    // exhausted stack.
    for (const int depth : {deepest + 1, 20000}) {
      SqlReturnCode result = eSuccess;
      CheckedWhere(nested(depth), &result);
      EXPECT_EQ(result, eSemanticError) << nested(1);
    }
  }

  // Each of these chains is short enough, but they stand on one another.
  SqlReturnCode result = eSuccess;
  // Twenty brackets with 500 additions each make a tree some 10000 levels deep, far past the limit
  // of a single chain.
  CheckedExpression(Repeat(u"(", 20) + u"1" + Repeat(Repeat(u"+1", 500) + u")", 20), &result);
  EXPECT_EQ(result, eSemanticError);

  // Nests n queries, with a bracketed table name in the innermost. The parser itself refuses one
  // too many, before any SemanticCheck.
  const auto derived = [](int n) { return Repeat(u"SELECT * FROM (", n) + u"t" + Repeat(u")", n); };
  std::unique_ptr<SqlStatement> statement;
  ASSERT_EQ(SqlParse().ParseSqlStatement(derived(2001), statement), eSuccess);
  EXPECT_EQ(statement->SemanticCheck(), eSuccess);
  EXPECT_TRUE(Written(*statement));
  EXPECT_EQ(SqlParse().ParseSqlStatement(derived(2002), statement), eSemanticError);
}

class CountingParse : public SqlParse {
 public:
  int operands = 0;

 protected:
  ReturnCode ParseLiteral(SqlCursor& in, SqlNodePtr& node) override {
    // Counted before the attempt, so operands read again after a failed try count each time.
    ++operands;
    return SqlParse::ParseLiteral(in, node);
  }
};

TEST(SqlParser, ReadsNoOperandMoreThanAFewTimes) {
  constexpr int kDepth = 100;
  // In these shapes the start does not tell what follows: a bracket may hold a condition or an
  // expression, and CASE may be a column name. Trying both readings afresh at each level would
  // double the work every time, about 2 to the power of 100 reads at this depth. The limit of 600
  // allows six per level. Some shapes are malformed on purpose, since failing is what makes a
  // parser go back, so the result is not checked.
  const struct {
    TextView before, core, after;
  } shapes[] = {
      {u"(1 + ", u"a", u")"},
      {u"(CASE WHEN (", u"a", u") = 1 THEN 1 END)"},
      {u"(CASE WHEN (", u"a +", u") = 1 THEN 1 END)"},
      {u"(ABS(CASE WHEN (", u"a b", u") = 1 THEN 1 END))"},
      {u"CASE - ", u"a", u""},
  };
  for (const auto& [before, core, after] : shapes) {
    CountingParse parser;
    std::unique_ptr<SqlNodeWhere> where;
    parser.ParseWhereClause(Repeat(before, kDepth) + core + Repeat(after, kDepth) + u" = 1", where);
    EXPECT_LT(parser.operands, 6 * kDepth) << ToUtf8(before);
  }
}

}  // namespace

}  // namespace morvath
