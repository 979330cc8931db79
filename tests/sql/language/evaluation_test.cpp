// The values of conditions, expressions and functions.

#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "morvath/core/values/timestamps.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/platform/os/process.h"
#include "morvath/sql/dialect/format_helper.h"
#include "morvath/sql/functions/function.h"
#include "morvath/sql/parser/sql_parse.h"
#include "morvath/sql/statements/select.h"
#include "morvath/sql/tree/conditions.h"
#include "morvath/sql/tree/subqueries.h"
#include "morvath/sql/tree/value_list.h"
#include "morvath/sql/tree/variant_values.h"
#include "support/sql_trees.h"

namespace morvath {
namespace {

// Evaluates SQL conditions and select items against rows made in memory and compares the answers
// with fixed tables. CheckedWhere and CheckedItem turn text into a checked tree, RowFor makes a
// row for the tree's symbol table, and the result is read from the tree after evaluation.
// SampleRow feeds both large tables, so changing one of its columns changes what their cases mean.
// Some tests evaluate one tree for several rows: conditions must then start afresh, while
// aggregate functions go on accumulating.
constexpr double kDay = 44148;  // 13 November 2020
constexpr double kMillisecond = 1.0 / 86'400'000;

// Several values sit just beside a boundary. x is 0.30000000000000004 and not quite 0.3, d2 lies
// 0.4 ms after d, and z is noon at 90 minutes behind UTC, which is 13:30 UTC. h is 23:30 on day 0.
NamedValues SampleRow() {
  return {{u"i", 3},
          {u"x", 0.1 + 0.2},
          {u"f", 0.1f},
          {u"s", u"abc"},
          {u"d", Variant::Date(kDay + 0.5)},
          {u"d2", Variant::Date(kDay + 0.5 + 0.4 * kMillisecond)},
          {u"e", Variant::Date(kDay)},
          {u"h", Variant::Date(23.5 / 24)},
          {u"z", MakeTimestampOffset(kDay + 0.5, -90)}};
}

/// 'T', 'F' or 'U'. The columns j, y and t are null.
char Truth(SqlNodeWhere& where, const NamedValues& values = SampleRow()) {
  // Evaluate returns false for a false and for an unknown clause alike, so the null flag on the
  // clause's value tells F from U.
  if (where.Evaluate(RowFor(*where.symbolTable, values))) return 'T';
  return where.value.isNull ? 'U' : 'F';
}

TEST(SqlEvaluation, Conditions) {
  // Equality is loose: x matches 0.3, trailing blanks do not count, and d equals d2, so d < d2 is
  // false. Values with an offset compare in UTC: 14:30 +01:00 is 13:30, the same as z. In a list
  // null matches null, so j IN (1, NULL) is true and j NOT IN (1, NULL) false, neither unknown.
  // Times wrap within the day: 23:30 plus 0.25 is 29:30, hence 05:30. Integers divide as integers,
  // 7 / 2 being 3, and i / 0 = 1 is false, not unknown.
  const std::pair<char, std::vector<TextView>> cases[] = {
      {'T',
       {u"x = 0.3",
        u"x <= 0.3",
        u"x BETWEEN 0 AND 0.3",
        u"x IN (5, 0.3, 0.1)",
        u"f = 0.1",
        u"7 / 2 = 3",
        u"1 / -0 > 0",
        u"i IN (j, i)",
        u"j IN (1, NULL)",
        u"j NOT IN (1, 2)",
        u"i NOT IN (1, NULL)",
        u"s = 'abc  '",
        u"s IN ('b', 'abc ')",
        u"'abc ' IN (t, s)",
        u"s BETWEEN 'ab' AND 'b'",
        u"s || '_' LIKE 'a%$_' ESCAPE '$'",
        u"s NOT SIMILAR TO 'b%'",
        u"j = 1 OR i = 3",
        u"d = d2",
        u"d2 IN (TIMESTAMP '2020-11-13 12:00:00')",
        u"d BETWEEN e AND e + 1",
        u"z = TIMESTAMP '2020-11-13 14:30:00 +01:00'",
        u"z > d",
        u"e + 1.7 = DATE '2020-11-14'",
        u"h + 0.25 = TIME '05:30:00'",
        u"h - 1.5 = TIME '11:30:00'",
        u"d - INTERVAL '1 8:30' DAY TO MINUTE = TIMESTAMP '2020-11-12 03:30:00'",
        u"z + 1 - z = 1",
        u"d - e = 0.5"}},
      {'F',
       {u"x < 0.3", u"x > 0.3", u"x <> 0.3", u"i = 3.5", u"i IN (1, 3.5)", u"i BETWEEN 1 AND 2.9",
        u"3 BETWEEN 4 - 1 AND 2.5", u"j IN (1, 2)", u"j NOT IN (1, NULL)", u"i / 0 = 1",
        u"x / 0 = 1", u"ACOS(2) >= 0", u"s = 'ABC'", u"s LIKE 'A%'", u"j = 1 AND i = 4",
        u"d < d2"}},
      {'U',
       {u"i = NULL", u"NOT j = 1", u"j = 1 AND i = 3", u"i = 4 OR j + 1 = 1", u"t LIKE '%'",
        u"i BETWEEN j AND 5"}},
  };
  for (const auto& [expected, clauses] : cases) {
    for (const TextView clause : clauses) {
      const auto where = CheckedWhere(clause);
      ASSERT_TRUE(where) << ToUtf8(clause);
      EXPECT_EQ(Truth(*where), expected) << ToUtf8(clause);
    }
  }
}

TEST(SqlEvaluation, CarriesNothingFromRowToRow) {
  const auto where = CheckedWhere(u"CASE i WHEN j THEN 'a' WHEN 0 THEN NULL ELSE 'b' END LIKE s");
  EXPECT_EQ(Truth(*where, {{u"i", 1}, {u"j", 1}, {u"s", u"a"}}), 'T');
  EXPECT_EQ(Truth(*where, {{u"i", 0}, {u"s", u"a"}}), 'U');
  // i is null here. Had it kept the 0 of the previous row, it would match j, give 'a' and make the
  // clause true; instead ELSE gives 'b'.
  EXPECT_EQ(Truth(*where, {{u"j", 0}, {u"s", u"a"}}), 'F');
  EXPECT_EQ(Truth(*where, {{u"s", u"b"}}), 'T');
}

// The tree does not run its subqueries: their results are put into the nodes by hand before each
// evaluation.
TEST(SqlEvaluation, TakesSubqueryResultsFromTheCaller) {
  const auto in = CheckedWhere(u"i IN (SELECT COUNT(*) FROM t)");
  auto& list = dynamic_cast<SqlNodeValues&>(*dynamic_cast<SqlNodeComparison&>(*in->root).right);
  EXPECT_TRUE(list.InsertValue(Variant(3.5)));
  EXPECT_FALSE(list.InsertValue(Variant(true)));
  EXPECT_EQ(Truth(*in), 'F');
  EXPECT_TRUE(list.InsertValue(Variant(3)));
  EXPECT_EQ(Truth(*in), 'T');

  const auto both = CheckedWhere(u"EXISTS (SELECT a FROM t) AND z <= (SELECT a FROM t)");
  const auto& conjunction = dynamic_cast<SqlNodeBoolean&>(*both->root);
  auto& scalar = dynamic_cast<SqlNodeScalarSubquery&>(
      *dynamic_cast<SqlNodeComparison&>(*conjunction.right).right);
  dynamic_cast<SqlNodeExists&>(*conjunction.left).SetValue(Variant(true));
  // A scalar subquery without a value cannot be evaluated. That differs from holding null, which
  // is a valid result and makes the comparison unknown.
  EXPECT_FALSE(scalar.Evaluate(*both->symbolTable));
  EXPECT_TRUE(scalar.SetValue(Variant::Null()));
  EXPECT_EQ(Truth(*both), 'U');
  EXPECT_TRUE(scalar.SetValue(Variant(MakeTimestampOffset(kDay + 1, 0))));
  EXPECT_EQ(Truth(*both), 'T');
  both->Extract();
  EXPECT_FALSE(both->IsExtracted());
}

TEST(SqlEvaluation, ExtractedComparisonsAreTrue) {
  // i is 3, so both conjuncts are false by themselves. The T after Extract can only come from
  // extracted comparisons counting as true, and the F after UnExtract shows the tree restored.
  const auto where = CheckedWhere(u"i = 1 AND NOT i = 3");
  where->Extract();
  EXPECT_TRUE(where->IsExtracted());
  EXPECT_EQ(Truth(*where), 'T');
  where->UnExtract();
  EXPECT_FALSE(where->IsExtracted());
  EXPECT_EQ(Truth(*where), 'F');

  // A NOT turns an extracted comparison TRUE only right above it. Under any other NOT the
  // comparison stays to be evaluated, and the clause keeps its answer (i is 3).
  const struct {
    TextView clause;
    char truth;
  } negated[] = {
      {u"NOT (NOT i = 3)", 'T'},
      {u"NOT (NOT (NOT i = 3))", 'F'},
      {u"NOT (i = 1 OR i = 2)", 'T'},
      {u"NOT (i = 1 AND NOT i = 1)", 'T'},
  };
  // With i at 3, NOT (i = 1 OR i = 2) is true. If Extract made both comparisons TRUE under that
  // NOT, the clause would turn false.
  for (const auto& [clause, truth] : negated) {
    const auto tree = CheckedWhere(clause);
    tree->Extract();
    EXPECT_FALSE(tree->IsExtracted()) << ToUtf8(clause);
    EXPECT_EQ(Truth(*tree), truth) << ToUtf8(clause);
  }
}

class SpatialDialect : public SqlFormatHelper {
  // Answers with the function's own name as the pattern, such as ST_AREA({geom}), so that spatial
  // functions, which cannot be written without a helper, can be written and parsed again.
  bool GetFunctionFormat(qeltSQLFunctionName function, int32_t, String& pattern) override {
    pattern = FindSqlFunction(function)->name + u"({geom})";
    return true;
  }
};

std::unique_ptr<SqlNodeSelectList> CheckedItem(TextView text) {
  std::unique_ptr<SqlNodeSelectList> list;
  if (SqlParse().ParseSelectList(text, list) != eSuccess) return nullptr;
  SetTypesByInitial(list->symbolTable.get());
  return list->SemanticCheck() == eSuccess ? std::move(list) : nullptr;
}

/// VT_EMPTY when the evaluation fails.
Variant Evaluated(SqlNodeSelectList& list, const NamedValues& values) {
  const std::vector<Variant> row = RowFor(*list.symbolTable, values);
  list.symbolTable->SetColumnValues(row);
  Variant value;
  // Only the first item is read. A failed evaluation leaves value as the default VT_EMPTY, which
  // keeps a failure apart from a null result.
  if (list.Evaluate(*list.symbolTable)) SqlUtil::GetValue(list.items[0].get(), value);
  return value;
}

TEST(SqlFunctions, AreAllParsedCheckedWrittenAndEvaluated) {
  const Variant fails, null = Variant::Null();
  // MOD drops the fractions first: -7.9 and 2.5 become -7 and 2, giving -1, while 0.4 becomes 0
  // and gives null. ROUND takes halves away from zero, and negative places round before the point,
  // 1254.5 to 1300. A cast to CHAR(9) does not cut the text to nine characters. A cast to DATE
  // goes through UTC, where 01:00 +02:00 is 23:00 of the day before. Cases marked fails must still
  // parse, check and write.
  const std::pair<TextView, Variant> cases[] = {
      {u"ABS(-i)", 3.0},
      {u"ABS(j)", null},
      {u"ACOS(0.5)", M_PI / 3},
      {u"ASIN(0.5)", M_PI / 6},
      {u"ATAN(1)", M_PI / 4},
      {u"CEILING(-1.5)", -1.0},
      {u"FLOOR(-1.5)", -2.0},
      {u"COS(1)", std::cos(1)},
      {u"COSH(1)", std::cosh(1)},
      {u"SIN(1)", std::sin(1)},
      {u"SINH(1)", std::sinh(1)},
      {u"TAN(1)", std::tan(1)},
      {u"TANH(1)", std::tanh(1)},
      {u"LOG(2)", M_LN2},
      {u"LOG10(1000)", 3.0},
      {u"POWER(2, i)", 8.0},
      {u"SIGN(-x)", -1.0},
      {u"MOD(-7.9, 2.5)", -1.0},
      {u"MOD(5, 0.4)", null},
      {u"MOD(2147483648, 2)", null},
      {u"MOD(-2147483648, -1)", 0.0},
      {u"ROUND(-2.5, 0)", -3.0},
      {u"ROUND(1254.5, -2)", 1300.0},
      {u"TRUNCATE(-1.99, 1)", -1.9},
      {u"ROUND(-x, 400)", -(0.1 + 0.2)},
      {u"ROUND(1e300, -400)", 0.0},
      {u"TRUNCATE(x, 320)", 0.1 + 0.2},

      {u"CHAR_LENGTH(s)", 3},
      {u"CONCAT(s, 'd')", u"abcd"},
      {u"CURRENT_USER", GetUserNameW()},
      {u"LOWER('ÄB')", u"äb"},
      {u"UPPER('ß')", u"SS"},
      {u"POSITION('c' IN s)", 3},
      {u"POSITION('B' IN s)", 0},
      {u"POSITION('' IN s)", 1},
      {u"SUBSTRING('abcdef' FROM 2 FOR 3)", u"bcd"},
      {u"SUBSTRING(s FROM 2)", u"bc"},
      {u"SUBSTRING(s FROM 1e99)", u""},
      {u"TRIM(BOTH 'xy' FROM 'xxayx')", u"ay"},
      {u"TRIM(LEADING FROM ' a ')", u"a "},
      {u"TRIM(TRAILING FROM ' a ')", u" a"},

      {u"EXTRACT(YEAR FROM d)", 2020.0},
      {u"EXTRACT(MONTH FROM d)", 11.0},
      {u"EXTRACT(DAY FROM e)", 13.0},
      {u"EXTRACT(HOUR FROM z)", 12.0},
      {u"EXTRACT(MINUTE FROM h)", 30.0},
      {u"EXTRACT(SECOND FROM TIME '12:00:05.250')", 5.25},
      {u"EXTRACT(TIMEZONE_HOUR FROM z)", -1.0},
      {u"EXTRACT(TIMEZONE_MINUTE FROM z + 1)", -30.0},
      {u"EXTRACT(TIMEZONE_HOUR FROM d)", fails},

      {u"CAST(x AS VARCHAR(9))", u"0.3"},
      {u"CAST(d AS CHAR(9))", u"2020-11-13 12:00:00"},
      {u"CAST(e AS CHAR(9))", u"2020-11-13"},
      {u"CAST(h AS CHAR(9))", u"23:30:00"},
      {u"CAST(CAST('2020-11-13 12:00 -01:30' AS TIMESTAMP WITH TIME ZONE) AS CHAR(9))",
       u"2020-11-13 12:00:00-01:30"},
      {u"CAST('2020-11-13 01:00 +02:00' AS DATE)", Variant::Date(kDay - 1)},
      {u"CAST(d AS TIME)", Variant::Date(0.5)},
      {u"CAST(1.5 AS TIMESTAMP)", Variant::Date(1.5)},
      {u"CAST(' 12.7' AS INTEGER)", 12},
      {u"CAST(d AS DOUBLE)", kDay + 0.5},
      {u"CAST(s AS REAL)", fails},
      {u"CAST(s AS DATE)", fails},

      {u"NULLIF(s, 'abc')", null},
      {u"NULLIF(0, j)", 0},
      {u"NULLIF(j, 1)", null},
      {u"COALESCE(NULL, j, 2.5)", 2.5},
      {u"COALESCE(t, NULL)", null},
      {u"CASE WHEN i = 1 THEN 1 ELSE 2.5 END", 2.5},
      {u"EXTRACT(HOUR FROM COALESCE(z2, d))", 12.0},

      {u"COUNT(*)", 1},
      {u"SUM(i)", 3.0},
      {u"AVG(i) OVER ()", 3.0},
      {u"MIN(s)", u"abc"},
      {u"MAX(i)", 3},
      {u"STDDEV(x)", fails},
      {u"STDDEV_SAMP(x)", fails},
      {u"STDDEV_POP(x)", fails},
      {u"VAR(x)", fails},
      {u"VAR_SAMP(x)", fails},
      {u"VAR_POP(x)", fails},
      {u"PERCENTILE_CONT(0) WITHIN GROUP (ORDER BY x)", fails},
      {u"PERCENTILE_DISC(1) WITHIN GROUP (ORDER BY x) OVER ()", fails},
      {u"REGR_SLOPE(x, i)", fails},
      {u"REGR_INTERCEPT(x, i)", fails},
      {u"REGR_R2(x, i)", fails},
      {u"CUME_DIST() OVER ()", fails},
      {u"FIRST_VALUE(s) OVER ()", fails},
      {u"LAST_VALUE(s) OVER ()", fails},
      {u"LEAD(s, 2) OVER ()", fails},
      {u"LAG(s) OVER ()", fails},
      {u"PERCENT_RANK() OVER ()", fails},
      {u"RANK() OVER ()", fails},
      {u"ROW_NUMBER() OVER ()", fails},
      {u"NTILE(4) OVER ()", fails},
      {u"DENSE_RANK() OVER ()", fails},
      {u"ST_NumPoints(g)", null},
      {u"ST_LENGTH(g)", null},
      {u"ST_AREA(g)", null},
  };

  SpatialDialect dialect;
  std::set<qeltSQLFunctionName> seen = {qeltSQL_CURRENT_DATE, qeltSQL_CURRENT_TIME,
                                        qeltSQL_CURRENT_TIMESTAMP};  // in ReadTheClock
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(ToUtf8(text));
    const auto original = CheckedItem(text);
    ASSERT_TRUE(original);
    // The value is taken from the text written by the first tree and parsed again, so a form that
    // the writer garbles fails here.
    const auto list = CheckedItem(Written(*original, &dialect).value());
    ASSERT_TRUE(list);
    const Variant value = Evaluated(*list, SampleRow());
    if (expected.vt == VT_R8 && value.vt == VT_R8) {
      EXPECT_DOUBLE_EQ(value.dblVal, expected.dblVal);
    } else {
      EXPECT_EQ(value, expected);
    }
    // Only the outermost function of an item counts: EXTRACT(HOUR FROM COALESCE(z2, d)) covers
    // EXTRACT, and COALESCE needs a case of its own.
    if (const auto* call = dynamic_cast<SqlNodeFunction*>(list->items[0]->item.get())) {
      seen.insert(call->FunctionName());
    }
  }
  // A function added to SqlFunctions without a case above makes the counts differ.
  EXPECT_EQ(seen.size(), SqlFunctions().size());
}

TEST(SqlFunctions, ReadTheClock) {
  const DATE before = LocalNow();
  const DATE now = Evaluated(*CheckedItem(u"CURRENT_TIMESTAMP"), {}).AsDate();
  const DATE today = Evaluated(*CheckedItem(u"CURRENT_DATE"), {}).AsDate();
  const DATE time = Evaluated(*CheckedItem(u"CURRENT_TIME"), {}).AsDate(-1);
  EXPECT_NEAR(now, before, 0.1);
  // Midnight may pass between the clock readings, so the day before the calls and the day after
  // them are both accepted.
  EXPECT_TRUE(today == std::floor(before) || today == std::floor(LocalNow()));
  EXPECT_TRUE(time >= 0 && time < 1);
  // remainder takes away the nearest whole number of days, so times compare correctly across
  // midnight: 0.001 against 44148.999 leaves 0.002. The margin of 0.1 is 2.4 hours.
  EXPECT_NEAR(std::remainder(time - before, 1), 0, 0.1);
}

// One list is evaluated for four rows, with i as 3, 2, null and 4, and the last result is
// compared. COUNT(*) counts the null row, COUNT(i) does not. The final 'b ' equals 'b' when
// trailing blanks are ignored, so MAX(s) stays the 'b' seen first.
TEST(SqlFunctions, KeepRunningValues) {
  const std::pair<TextView, Variant> cases[] = {
      {u"COUNT(*)", 4}, {u"COUNT(i)", 3}, {u"SUM(i)", 9.0},  {u"AVG(i)", 9.0},
      {u"MIN(i)", 2},   {u"MAX(-i)", -2}, {u"MIN(s)", u"a"}, {u"MAX(s)", u"b"}};
  for (const auto& [text, expected] : cases) {
    const auto list = CheckedItem(text);
    Evaluated(*list, {{u"i", 3}, {u"s", u"b"}});
    Evaluated(*list, {{u"i", 2}, {u"s", u"a"}});
    Evaluated(*list, {});
    EXPECT_EQ(Evaluated(*list, {{u"i", 4}, {u"s", u"b "}}), expected) << ToUtf8(text);
  }
}

}  // namespace

}  // namespace morvath
