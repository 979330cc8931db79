// The simple where-clause engine: what it reads, how it checks, and how it evaluates a row.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "morvath/platform/framework/time/datetime_helper.h"
#include "morvath/sql/simple/sql_query.h"

namespace morvath {
namespace {

using Types = std::vector<qeltFieldType>;
using Row = std::vector<Variant>;

String Repeat(TextView piece, int count) {
  String text;
  for (int i = 0; i < count; ++i) text.append(piece);
  return text;
}

// The constructor does all the reading, so the result is there before any column has a type. A
// comparison of a column with a value passes untyped, while arithmetic on a column stays at
// eUnknownDataType.
TEST(SimpleQuery, ReadsItsGrammarAndNothingElse) {
  // Text outside the grammar is a syntax error; text that reads well but mixes types or nests too
  // deep is a semantic one. The depth limit is only bracketed: 1500 sums in a chain pass and 2100
  // do not, 601 terms joined by OR pass and 2101 do not. A list of 5001 values is fine, as a list
  // does not nest. Reading stops at a semicolon, so what follows it is not checked.
  const struct {
    String clause;
    SqlQuery::ReturnCode result;
  } cases[] = {
      {u"", SqlQuery::eSyntaxError},
      {u"ORDER BY A", SqlQuery::eSyntaxError},
      {u"A = 1; DROP TABLE T", SqlQuery::eSuccess},
      {u"A = 1 B", SqlQuery::eSyntaxError},
      {u"A\u3000IS\u2003NULL", SqlQuery::eSuccess},  // white space beyond ASCII, in any locale
      {u"A IS NULL", SqlQuery::eSuccess},
      {u"A IS NOT NULL AND B = 'x'", SqlQuery::eSuccess},
      {u"A + 1 IS NULL", SqlQuery::eSyntaxError},
      {u"A BETWEEN 1 AND 2", SqlQuery::eSyntaxError},
      {u"A = 1.2.3", SqlQuery::eSyntaxError},
      {u"A = 1e5", SqlQuery::eSuccess},
      {u"A = 1e", SqlQuery::eSyntaxError},
      {u"UPPER(A) = 'X'", SqlQuery::eSuccess},
      {u"CURRENT_DATE > A", SqlQuery::eSuccess},
      {u"CURRENT_DATE() > A", SqlQuery::eSuccess},
      {u"ABS = 1", SqlQuery::eSyntaxError},
      {u"TRIM(A) = 'x'", SqlQuery::eSyntaxError},
      {u"TRIM(BOTH ' ' FROM A) = 'x'", SqlQuery::eSuccess},
      {u"SUBSTRING(A FROM 1 FOR 3) = 'x'", SqlQuery::eSuccess},
      {u"EXTRACT(YEAR FROM A) = 2020", SqlQuery::eSuccess},
      {u"CAST(A AS CHARACTER) = '1'", SqlQuery::eSuccess},
      {u"CAST(A AS BLOB) = '1'", SqlQuery::eSyntaxError},
      {u"A LIKE 'x%' ESCAPE '!'", SqlQuery::eSuccess},
      {u"A LIKE 'x%' ESCAPE '!!'", SqlQuery::eSyntaxError},
      {u"NOT NOT A = 1", SqlQuery::eSyntaxError},
      {u"NOT (A = 1)", SqlQuery::eSuccess},
      {u"(A + 1) * 2 = 4", SqlQuery::eUnknownDataType},  // until A has a type
      {u"A IN (1, NULL, 3)", SqlQuery::eSuccess},
      {u"A IN (1, 'x')", SqlQuery::eSemanticError},
      {u"A = 'open", SqlQuery::eSyntaxError},
      {u"\"\" = 1", SqlQuery::eSyntaxError},
      {u"A = @x", SqlQuery::eSyntaxError},
      {u"A = DATE '2020-01-02'", SqlQuery::eSuccess},
      {u"A = DATE 'never'", SqlQuery::eSyntaxError},
      {u"A = 'x' + 1", SqlQuery::eSemanticError},
      {u"A LIKE 3", SqlQuery::eSemanticError},
      {u"A = B", SqlQuery::eSuccess},
      {u"A = " + Repeat(u"x", 256), SqlQuery::eSyntaxError},
      {Repeat(u"(", 10) + u"A = 1" + Repeat(u")", 10), SqlQuery::eSuccess},
      {Repeat(u"(", 700) + u"A = 1" + Repeat(u")", 700), SqlQuery::eSemanticError},
      {Repeat(u"A = 1 OR ", 600) + u"A = 1", SqlQuery::eSuccess},
      {Repeat(u"A = 1 OR ", 2100) + u"A = 1", SqlQuery::eSemanticError},
      // Chains of sums and products nest the tree as deep as they are long.
      {u"A" + Repeat(u" + 1", 1500) + u" = 1", SqlQuery::eUnknownDataType},
      {u"A" + Repeat(u" + 1", 2100) + u" = 1", SqlQuery::eSemanticError},
      {u"A" + Repeat(u" * 1", 2100) + u" = 1", SqlQuery::eSemanticError},
      {u"A IN (" + Repeat(u"1, ", 5000) + u"2)", SqlQuery::eSuccess},
  };
  for (const auto& [clause, result] : cases) {
    // The longest clauses run to many thousands of characters, so the message shows only the first
    // 80.
    EXPECT_EQ(SqlQuery(clause).GetReturnCode(), result) << ToUtf8(clause.substr(0, 80));
  }
}

TEST(SimpleQuery, NamesItsColumnsInTheOrderMet) {
  SqlQuery query(u"T.COL = 1 AND \"Q\".\"NAME\" = 2 AND T.COL > 0 ORDER BY B DESC");
  ASSERT_TRUE(query.IsValid());
  StringArray columns, qualifiers;
  query.QueryExpressionColumns(columns);
  query.QueryExpressionColumnQualifiers(qualifiers);
  // A column named twice is listed twice, which is why types and values are later given for each
  // reference. `T.COL` without quotes stays one name with an empty qualifier, while the quoted
  // form is split. The column after ORDER BY is not among them.
  EXPECT_EQ(columns, (StringArray{u"T.COL", u"NAME", u"T.COL"}));
  EXPECT_EQ(qualifiers, (StringArray{u"", u"Q", u""}));
  String column;
  bool descending = false;
  ASSERT_TRUE(query.IsOrdered(column, descending));
  EXPECT_EQ(column, u"B");
  EXPECT_TRUE(descending);
  EXPECT_FALSE(SqlQuery(u"A = 1").IsOrdered(column, descending));

  EXPECT_TRUE(query.ColumnHasNullTest(u"X") == false);
  // The name is found regardless of case.
  EXPECT_TRUE(SqlQuery(u"B = 1 AND a IS NOT NULL").ColumnHasNullTest(u"A"));

  BaseArray<SqlQuery::DataType> types;
  // No types were set here: each column takes the type of the literal it is compared with.
  ASSERT_TRUE(SqlQuery(u"A = 'x' AND B = 5").QueryColumnTypes(types));
  EXPECT_EQ(types, (BaseArray<SqlQuery::DataType>{SqlQuery::eDataString, SqlQuery::eDataNumeric}));
}

TEST(SimpleQuery, ChecksValuesAgainstTheirTypes) {
  SqlQuery parcel(u"PARCEL_TYPE ='0'");
  // The return value says only that the number of types fits. That a text is compared with a
  // number shows in the return code.
  EXPECT_TRUE(parcel.SetColumnTypes(Types{qeltFieldTypeDouble}));
  EXPECT_EQ(parcel.GetReturnCode(), SqlQuery::eSemanticError);
  Row row = {14.7};
  EXPECT_FALSE(parcel.EvaluateExpression(row));

  SqlQuery text(u"STRING_FIELD = ''");
  // One column reference and two types: the call is refused, and the query can still be typed
  // properly afterwards.
  EXPECT_FALSE(text.SetColumnTypes(Types{qeltFieldTypeString, qeltFieldTypeString}));
  EXPECT_TRUE(text.SetColumnTypes(Types{qeltFieldTypeString}));
  EXPECT_TRUE(text.IsValid());
  // The clause itself is valid; the error arises from the row, which holds a number where the
  // column is a text. After a false result, the return code is what tells an error from a row that
  // was not selected.
  EXPECT_FALSE(text.EvaluateExpression(row));
  EXPECT_EQ(text.GetReturnCode(), SqlQuery::eSemanticError);

  SqlQuery two(u"A = 1 AND B = 2");
  ASSERT_TRUE(two.SetColumnTypes(Types{qeltFieldTypeInteger, qeltFieldTypeInteger}));
  Row one = {1};
  // Two references need two values, and a short row is an error of its own kind.
  EXPECT_FALSE(two.EvaluateExpression(one));
  EXPECT_EQ(two.GetReturnCode(), SqlQuery::eMissingValues);

  SqlQuery geometry(u"A = 1");
  geometry.SetColumnTypes(Types{qeltFieldTypeGeometry});
  // A geometry cannot be compared, so the column counts as having no type.
  EXPECT_EQ(geometry.GetReturnCode(), SqlQuery::eNoColumnType);

  SqlQuery failed(u"A =");
  // A clause that was never read selects nothing, whatever the row.
  EXPECT_FALSE(failed.EvaluateExpression(row));
}

/// Evaluates a clause over the columns A (number), B (number), S (text) and D (date), in any
/// order of appearance.
std::optional<bool> Evaluate(TextView clause, const std::map<String, Variant>& values) {
  // The braces are needed: with round brackets this line would declare a function that takes a
  // String named `clause`.
  SqlQuery query{String(clause)};
  StringArray columns;
  query.QueryExpressionColumns(columns);
  Types types;
  Row row;
  for (const String& column : columns) {
    const std::map<char16_t, qeltFieldType> byInitial = {{u'A', qeltFieldTypeDouble},
                                                         {u'B', qeltFieldTypeInteger},
                                                         {u'S', qeltFieldTypeString},
                                                         {u'D', qeltFieldTypeDate}};
    // `at` throws on any other initial, so clauses in the tables below must keep to columns
    // beginning with A, B, S or D.
    types.push_back(byInitial.at(column[0]));
    const auto found = values.find(column);
    // A column left out of `values` is a null, which is how the cases with empty braces test
    // nulls.
    row.push_back(found == values.end() ? Variant() : found->second);
  }
  query.SetColumnTypes(types);
  // No value means that the clause could not be used. It equals neither true nor false, so a
  // broken clause cannot pass for one that selects nothing.
  if (!query.IsValid()) return std::nullopt;
  return query.EvaluateExpression(row);
}

TEST(SimpleQuery, EvaluatesWithItsOwnRules) {
  const double day = 1.0 / 86400000;  // one millisecond
  // Dates are equal when they agree to the nearest millisecond: 43831 is 1 January 2020, and 0.4
  // of a millisecond past it still equals that date while 0.6 does not. A literal with an offset
  // is moved to UTC first: midnight at +01:00 is 23:00 the day before, about 43830.958, so
  // 43830.96 is later. ROUND takes halves away from zero, and a division by zero gives infinity,
  // which is more than 1000.
  const struct {
    const char16_t* clause;
    std::map<String, Variant> values;
    bool selected;
  } cases[] = {
      {u"S = 'A'", {{u"S", u"A  "}}, true},  // blank padding
      {u"S = 'A'", {{u"S", u"a"}}, false},
      {u"S < 'AB'", {{u"S", u"A "}}, true},
      {u"S > 'A'", {{u"S", u"A!"}}, true},
      {u"A = 1 OR B = 2", {{u"B", 2}}, true},
      {u"A = 1 AND B = 2", {{u"B", 2}}, false},
      {u"NOT (A = 1)", {}, false},
      {u"A IN (1, NULL)", {}, true},  // a null is in a list that holds one
      {u"A IN (1, 2)", {}, false},
      {u"A NOT IN (1, 2)", {}, true},
      {u"A NOT IN (1, NULL)", {{u"A", 2}}, true},
      {u"A IS NULL", {}, true},
      {u"A IS NOT NULL", {{u"A", 0}}, true},
      {u"D = DATE '2020-01-01'", {{u"D", Variant::Date(43831 + 0.4 * day)}}, true},
      {u"D = DATE '2020-01-01'", {{u"D", Variant::Date(43831 + 0.6 * day)}}, false},
      {u"D > DATE '2020-01-01'", {{u"D", Variant::Date(43831 + 0.4 * day)}}, false},
      {u"D >= DATE '2020-01-01 00:00:00+01:00'", {{u"D", Variant::Date(43830.96)}}, true},
      {u"S LIKE '%'", {{u"S", u""}}, true},
      {u"S LIKE 'a!' ESCAPE '!'", {{u"S", u"a"}}, false},
      {u"S LIKE 'a!%' ESCAPE '!'", {{u"S", u"a%"}}, true},
      {u"S LIKE 'A%'", {{u"S", u"abc"}}, false},  // LIKE regards case
      {u"S LIKE '_b%'", {{u"S", u"abc"}}, true},
      {u"ROUND(2.5, 0) = 3 AND ROUND(-2.5, 0) = -3", {}, true},
      {u"ROUND(1234.5, -2) = 1200", {}, true},
      {u"TRUNCATE(-2.7, 0) = -2", {}, true},
      {u"MOD(-7, 3) = -1", {}, true},
      {u"POSITION('' IN 'abc') = 1 AND POSITION('c' IN 'abc') = 3", {}, true},
      {u"SUBSTRING('ABCDE' FROM 1 FOR 3) = 'ABC'", {}, true},
      {u"TRIM(LEADING 'x' FROM 'xxaxx') = 'axx'", {}, true},
      {u"CHAR_LENGTH(UPPER(S)) = 3", {{u"S", u"abc"}}, true},
      {u"CONCAT(S, 'd') = 'abcd'", {{u"S", u"abc"}}, true},
      {u"UPPER(S) = 'ABC'", {{u"S", u"abc"}}, true},
      {u"A / 0 > 1000", {{u"A", 1}}, true},  // division is real
      {u"-A = -2 AND A * 2 = 4 AND A - 1 = 1", {{u"A", 2}}, true},
      // Each "(" is read as a condition first and then again as an operand.
      {u"((-(5) + 1)) * 2 = -8 AND (((-(2)) * (-(3)))) = 6", {}, true},
      {u"((((A + 1) + 1) + -(1))) = 3", {{u"A", 2}}, true},
      {u"EXTRACT(MONTH FROM D) = 2", {{u"D", Variant::Date(43831 + 31)}}, true},
      {u"D - 1 < DATE '2020-01-01'", {{u"D", Variant::Date(43831.5)}}, true},
      {u"CAST(A AS CHARACTER) = '2'", {{u"A", 2}}, true},
      {u"CAST(S AS NUMERIC) = 2.5", {{u"S", u"2.5"}}, true},
  };
  for (const auto& [clause, values, selected] : cases) {
    EXPECT_EQ(Evaluate(clause, values), selected) << ToUtf8(clause);
  }
}

// A number column against a number as written, with the value in each kind that rows hold it in,
// alone and under NOT, where the unknown of a null shows.
TEST(SimpleQuery, ComparesANumberColumnWithANumberOfEachKind) {
  // Nulls and NaN differ: a null makes the comparison unknown, so neither the clause nor its NOT
  // selects the row. NaN is a known value that is merely unequal to every number, so one of the
  // two always does.
  const Variant values[] = {Variant(int16_t{2}), Variant(int32_t{2}), Variant(2.0f),
                            Variant(2.5),        Variant(-1.0),       Variant(std::nan("")),
                            Variant::Null()};
  // C++'s own operators on doubles give the expected answers.
  const struct {
    const char16_t* op;
    std::function<bool(double, double)> holds;
  } operators[] = {
      {u"=", std::equal_to<double>()}, {u"<>", std::not_equal_to<double>()},
      {u"<", std::less<double>()},     {u"<=", std::less_equal<double>()},
      {u">", std::greater<double>()},  {u">=", std::greater_equal<double>()},
  };
  for (const Variant& value : values) {
    for (const auto& [op, holds] : operators) {
      for (const double literal : {2.0, 2.5, -1.0}) {
        // `to_string` writes six decimals, which is exact for these three numbers.
        const String clause = u"A " + String(op) + u" " + FromUtf8(std::to_string(literal));
        const bool known = !value.IsNullOrEmpty();
        const bool expected = known && holds(value.AsDouble(), literal);
        EXPECT_EQ(Evaluate(clause, {{u"A", value}}), expected) << ToUtf8(clause) << " " << value;
        // Had the unknown been turned into false before NOT was applied, the null would be
        // selected here.
        EXPECT_EQ(Evaluate(u"NOT (" + clause + u")", {{u"A", value}}), known && !expected)
            << ToUtf8(clause) << " " << value;
      }
    }
  }
}

// One query, many rows: a list of literals is read on the first row and searched on the others.
TEST(SimpleQuery, ListsAnswerAlikeOnEveryRow) {
  const double millisecond = 1.0 / 86400000;
  // The lists are given out of order on purpose, as in `3, 1, -2`, so a search that counts on
  // sorted values has to sort them first. NaN must not be found in any list. In `S IN (S, 'x')`
  // the list depends on the row and cannot be kept from one row to the next. Dates match to the
  // nearest millisecond from either side, so 0.4 of one before 43833, which is 3 January, is still
  // in the list.
  const struct {
    const char16_t* clause;
    qeltFieldType type;
    std::vector<std::pair<Variant, bool>> rows;
  } cases[] = {
      {u"S IN ('a', 'b ', NULL)",
       qeltFieldTypeString,
       {{u"a", true},
        {u"b", true},
        {u"b  ", true},
        {u"c", false},
        {Variant(), true},
        {u"", false}}},
      {u"S NOT IN ('a', 'b')",
       qeltFieldTypeString,
       {{u"a", false}, {u"c", true}, {Variant(), true}}},
      {u"S IN (S, 'x')", qeltFieldTypeString, {{u"q", true}, {Variant(), true}}},
      {u"D IN (DATE '2020-01-03', DATE '2020-01-01')",
       qeltFieldTypeDate,
       {{Variant::Date(43831 + 0.4 * millisecond), true},
        {Variant::Date(43832), false},
        {Variant::Date(43833 - 0.4 * millisecond), true},
        {Variant::Date(43833 + 0.6 * millisecond), false}}},
      {u"A IN (3, 1, -2)",
       qeltFieldTypeDouble,
       {{1.0, true}, {-2.0, true}, {2.5, false}, {std::nan(""), false}, {Variant(), false}}},
      {u"A NOT IN (1, NULL)", qeltFieldTypeDouble, {{2.0, true}, {1.0, false}, {Variant(), false}}},
  };
  for (const auto& [clause, type, rows] : cases) {
    SqlQuery query{String(clause)};
    StringArray columns;
    query.QueryExpressionColumns(columns);
    ASSERT_TRUE(query.SetColumnTypes(Types(columns.size(), type)));
    ASSERT_TRUE(query.IsValid()) << ToUtf8(clause);
    // In the second round even the first row meets a list that has already been read, and the
    // answers must not change.
    for (int round = 0; round < 2; ++round) {
      for (const auto& [value, selected] : rows) {
        // Each reference gets the value, as `S IN (S, 'x')` names its column twice.
        Row row(columns.size(), value);
        EXPECT_EQ(query.EvaluateExpression(row), selected) << ToUtf8(clause) << " " << round;
      }
    }
  }
}

TEST(SimpleQuery, ComparesTimestampsWithOffsetAsInstants) {
  SqlQuery query(u"D = TIMESTAMP '2020-01-01 12:00:00+02:00'");
  ASSERT_TRUE(query.SetColumnTypes(Types{qeltFieldTypeTimestampOffset}));
  // Noon at +02:00 is 10:00 UTC, two hours of 24 before 43831.5. The value in the row is taken as
  // UTC, so the plain noon below is another instant.
  Row utc = {Variant::Date(43831.5 - 2.0 / 24)};
  EXPECT_TRUE(query.EvaluateExpression(utc));
  Row local = {Variant::Date(43831.5)};
  EXPECT_FALSE(query.EvaluateExpression(local));
}

/// The meaning of LIKE as its definition says it, by brute force.
bool ReferenceMatch(TextView text, TextView pattern, bool caseSensitive, char16_t escape) {
  // An empty pattern matches only when the text is used up too, which makes this a match of the
  // whole text.
  if (pattern.empty()) return text.empty();
  // The escape is looked at before the wildcards, so `!%` is a real percent sign. The character
  // after it must be equal exactly, even when case is ignored. An escape at the end of the pattern
  // matches nothing. An `escape` of zero means that there is none.
  if (escape && pattern[0] == escape) {
    return pattern.size() > 1 && !text.empty() && text[0] == pattern[1] &&
           ReferenceMatch(text.substr(1), pattern.substr(2), caseSensitive, escape);
  }
  if (pattern[0] == u'%') {
    // The sign is dropped, or it takes one character and stays.
    return ReferenceMatch(text, pattern.substr(1), caseSensitive, escape) ||
           (!text.empty() && ReferenceMatch(text.substr(1), pattern, caseSensitive, escape));
  }
  // This must come after the percent sign, which can still match when no text is left.
  if (text.empty()) return false;
  // Folding a to z is enough, as the test draws no letters but a, A and b.
  const auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
  const bool same = pattern[0] == u'_' || text[0] == pattern[0] ||
                    (!caseSensitive && upper(text[0]) == upper(pattern[0]));
  return same && ReferenceMatch(text.substr(1), pattern.substr(1), caseSensitive, escape);
}

TEST(SimpleQuery, PatternsMatchAsTheirDefinitionSays) {
  std::mt19937 random(11);
  const TextView textUnits = u"aAb%_!";
  // The wildcards are listed twice to make them more frequent.
  const TextView patternUnits = u"aAb%%__!";
  const auto draw = [&](TextView units, size_t most) {
    String text;
    // Lengths run from zero up to `most`, so empty texts and empty patterns occur as well.
    for (size_t n = random() % (most + 1); n > 0; --n)
      text.push_back(units[random() % units.size()]);
    return text;
  };
  for (int i = 0; i < 20000; ++i) {
    const String text = draw(textUnits, 7);
    const String pattern = draw(patternUnits, 6);
    const bool caseSensitive = random() % 2 == 0;
    // In about half of the rounds there is no escape, and `!` is then an ordinary character.
    const char16_t escape = random() % 2 ? u'!' : u'\0';
    EXPECT_EQ(SqlQuery::PatternMatch(text.c_str(), text.GetLength(), pattern.c_str(),
                                     pattern.GetLength(), caseSensitive, escape),
              ReferenceMatch(text, pattern, caseSensitive, escape))
        << ToUtf8(text) << " LIKE " << ToUtf8(pattern);
  }
  // A length of -3 goes with text that ends at its null character. A null text with -1 is matched
  // by `%`, while another negative length, -2, matches nothing even then.
  EXPECT_TRUE(SqlQuery::PatternMatch(u"abc", -3, u"a%", -3, true, 0));
  EXPECT_TRUE(SqlQuery::PatternMatch(nullptr, -1, u"%", -3, true, 0));
  EXPECT_FALSE(SqlQuery::PatternMatch(u"abc", -2, u"%", -3, true, 0));
}

TEST(SimpleQuery, LongTextsAndManyPercentSignsCostNoStack) {
  // A matcher that recursed for each character would need a million frames.
  const String text(1000000, u'a');
  // The text has no b, so the match must fail, and it has to do so without trying every way to
  // spread forty signs over a million letters. Going back only to the latest percent sign keeps
  // the work within the text's length times the pattern's.
  const String pattern = Repeat(u"%a", 40) + u"%b";
  EXPECT_FALSE(SqlQuery::PatternMatch(text.c_str(), text.GetLength(), pattern.c_str(),
                                      pattern.GetLength(), true, 0));
  EXPECT_TRUE(SqlQuery::PatternMatch(text.c_str(), text.GetLength(), u"%a", -3, true, 0));
}

TEST(SimpleQuery, TellsItsVocabulary) {
  StringArray keywords;
  SqlQuery::GetKeywords(keywords);
  // A bare count: it changes with each keyword added or removed.
  EXPECT_EQ(keywords.size(), 14u);
  String name;
  EXPECT_TRUE(SqlQuery::GetFunctionName(qeltSQL_CHAR_LENGTH, &name));
  EXPECT_EQ(name, u"CHAR_LENGTH");
  // COUNT is not among this engine's functions, and the name left by the call before has to be
  // emptied.
  EXPECT_FALSE(SqlQuery::GetFunctionName(qeltSQL_COUNT, &name));
  EXPECT_EQ(name, u"");
  char character = 0;
  EXPECT_TRUE(SqlQuery::GetSpecialCharacter(qeltSQLSpecialCharacters(1), &character));
  EXPECT_EQ(character, '%');
  // A number outside the set is refused.
  EXPECT_FALSE(SqlQuery::GetSpecialCharacter(qeltSQLSpecialCharacters(9), &character));
  EXPECT_EQ(SqlQuery::GetSupportedPredicates(), 0x3F3Fu);
}

// A number column compared with a number as written gives what the same comparison gives
// written the other way round or over an expression, for values and literals at the edges.
TEST(SimpleQuery, ComparesANumberColumnAsTheMirroredComparisonDoes) {
  // 9007199254740993 is one more than 2 to the 53rd and has no exact double. 0.1f is not equal to
  // 0.1 once widened, 3e-320 is below the normal range of a double, and u"0012" is a number held
  // as text.
  const Variant values[] = {Variant(int16_t{-32768}),
                            Variant(int32_t{INT32_MAX}),
                            Variant(-0.0),
                            Variant(1e308),
                            Variant(std::nan("")),
                            Variant::Null(),
                            Variant(),
                            Variant(int64_t{9007199254740993}),
                            Variant(u"0012"),
                            Variant(0.1f),
                            Variant(3e-320),
                            Variant(HUGE_VAL)};
  // `1e400` is too large for a double and `-1e-400` too small, and leading zeros or a missing
  // digit before the point must not matter.
  const char16_t* literals[] = {u"0",     u"-0",      u"1e308", u"1E3",        u"0012",
                                u"00.5",  u".1",      u"0.1",   u"2147483647", u"9007199254740993",
                                u"1e400", u"-1e-400", u"12"};
  // Swapping the sides turns `<` into `>` and leaves `=` and `<>` alone: `A < 12` is `12 > A`.
  const char16_t* operators[][2] = {{u"=", u"="},   {u"<>", u"<>"}, {u"<", u">"},
                                    {u"<=", u">="}, {u">", u"<"},   {u">=", u"<="}};
  // A is typed as a double and B as an integer, and each gets every value whether it suits the
  // type or not.
  for (const char16_t* column : {u"A", u"B"}) {
    for (const Variant& value : values) {
      for (const char16_t* literal : literals) {
        for (const auto& [op, mirrored] : operators) {
          const String clause = String(column) + u" " + op + u" " + literal;
          const auto selected = Evaluate(clause, {{column, value}});
          // No expected value is written down; the forms only have to agree. That includes
          // agreeing that a clause cannot be used, where both sides are without a value.
          EXPECT_EQ(selected,
                    Evaluate(String(literal) + u" " + mirrored + u" " + column, {{column, value}}))
              << ToUtf8(clause) << " " << value;
          // Multiplying by one turns the left side into an expression without changing the value,
          // so a separate treatment of a bare column would show here if it differed.
          EXPECT_EQ(selected,
                    Evaluate(String(column) + u" * 1 " + op + u" " + literal, {{column, value}}))
              << ToUtf8(clause) << " " << value;
        }
      }
    }
  }
}

/// The numbers that `EvaluateNumbers` takes for a row of plain numbers and nulls.
std::vector<std::optional<double>> NumbersOf(const Row& row) {
  std::vector<std::optional<double>> numbers;
  for (const Variant& value : row) {
    // A null keeps its place in the list, since values are matched to column references by
    // position.
    numbers.push_back(value.IsNullOrEmpty() ? std::nullopt : std::optional(value.AsDouble()));
  }
  return numbers;
}

/// Typed by initial, as `Evaluate` types its columns; C is a 16-bit integer.
void TypeByInitial(SqlQuery& query) {
  StringArray columns;
  query.QueryExpressionColumns(columns);
  Types types;
  for (const String& column : columns) {
    // Any initial other than A, B, C and S makes a date, so D needs no branch of its own.
    types.push_back(column[0] == u'A'   ? qeltFieldTypeDouble
                    : column[0] == u'B' ? qeltFieldTypeInteger
                    : column[0] == u'C' ? qeltFieldTypeSmallInteger
                    : column[0] == u'S' ? qeltFieldTypeString
                                        : qeltFieldTypeDate);
  }
  query.SetColumnTypes(types);
}

/// Clauses of number comparisons, IS NULL tests, AND, OR and NOT, over A, B and C.
String NumberClause(std::mt19937& random, int depth) {
  const auto pick = [&](std::initializer_list<const char16_t*> choices) {
    return String(choices.begin()[random() % choices.size()]);
  };
  if (depth == 0) {
    const String column = pick({u"A", u"B", u"C"});
    const String op = pick({u"=", u"<>", u"<", u"<=", u">", u">="});
    const String number = pick({u"0", u"-0", u"1", u"2.5", u"-1", u"1e308", u"-32768"});
    switch (random() % 4) {
      case 0:
        return column + u" " + op + u" " + number;
      case 1:
        return number + u" " + op + u" " + column;
      case 2:
        // Both sides may be the same column, and `A = A` does not hold for NaN.
        return column + u" " + op + u" " + pick({u"A", u"B", u"C"});
      default:
        return column + pick({u" IS NULL", u" IS NOT NULL"});
    }
  }
  const String a = NumberClause(random, depth - 1);
  // `depth` is at least 1 here, so the remainder is defined, and it is smaller than `depth`, so
  // the recursion ends.
  const String b = NumberClause(random, static_cast<int>(random() % depth));
  switch (random() % 5) {
    case 0:
      return a + u" AND " + b;
    case 1:
      return a + u" OR " + b;
    case 2:
      return u"NOT (" + a + u")";
    case 3:
      return u"(" + a + u") AND NOT (" + b + u")";
    default:
      return u"NOT (" + a + u" OR " + b + u") OR " + b;
  }
}

// The numbers alone give what the general way gives, on rows of each kind of number, nulls and
// the values where comparisons are odd: NaN, the infinities, -0 and the ends of each range.
TEST(SimpleQuery, EvaluatesNumbersAsTheGeneralWay) {
  // Any of these may land in any column, so the 16-bit column C can hold an infinity: the kind of
  // the value and the type of the column are tested apart.
  const Variant values[] = {Variant(),           Variant::Null(),       Variant(int16_t{-32768}),
                            Variant(int16_t{2}), Variant(int32_t{-1}),  Variant(int32_t{INT32_MAX}),
                            Variant(2.5f),       Variant(std::nan("")), Variant(-0.0),
                            Variant(HUGE_VAL),   Variant(-HUGE_VAL),    Variant(1.0)};
  std::mt19937 random(11);
  std::vector<Row> rows;
  for (int i = 0; i < 60; ++i) {
    // The three places stand for A, B and C.
    rows.push_back({values[random() % std::size(values)], values[random() % std::size(values)],
                    values[random() % std::size(values)]});
  }
  for (int i = 0; i < 400; ++i) {
    const String clause = NumberClause(random, i % 4);
    SqlQuery query(clause);
    TypeByInitial(query);
    ASSERT_TRUE(query.IsValid()) << ToUtf8(clause);
    // The generator writes only forms that have the number test, so its absence is an error and
    // not a reason to skip the clause.
    ASSERT_TRUE(query.HasNumberTest()) << ToUtf8(clause);
    StringArray columns;
    query.QueryExpressionColumns(columns);
    for (const Row& drawn : rows) {
      Row row;
      // The initial gives the place, 0 for A to 2 for C. A column named three times puts its value
      // in three times, as evaluation expects.
      for (const String& column : columns) row.push_back(drawn[column[0] - u'A']);
      const bool general = query.EvaluateExpression(row);
      EXPECT_EQ(query.EvaluateNumbers(NumbersOf(row)), general)
          << ToUtf8(clause) << " " << drawn[0] << " " << drawn[1] << " " << drawn[2];
    }
  }
}

// Only clauses of that form have the test; one that a sub-clause was pulled out of has it for
// what is left, and for the whole again once it is put back.
TEST(SimpleQuery, HasANumberTestOnlyForComparisonsOfNumbers) {
  // One part of another kind is enough to rule out the whole clause: a text, a date, a list, a
  // function or arithmetic. `1 < 2` is ruled out too, as it compares no column.
  for (const char16_t* clause :
       {u"S = 'a'", u"A IN (1, 2)", u"A + 1 > 2", u"1 < 2", u"A = 1 AND S = 'a'", u"D IS NULL",
        u"ABS(A) = 1", u"A = B * 2", u"NOT (A IS NULL OR S LIKE 'a%')"}) {
    SqlQuery query{String(clause)};
    TypeByInitial(query);
    EXPECT_FALSE(query.HasNumberTest()) << ToUtf8(clause);
    // Without the test the call returns false whatever the numbers, so a caller has to ask
    // `HasNumberTest` first to tell this from a row that is not selected.
    EXPECT_FALSE(query.EvaluateNumbers(NumbersOf({Variant(1), Variant(1)}))) << ToUtf8(clause);
  }
  SqlQuery query(u"B > 2 AND S = 'x'");
  TypeByInitial(query);
  EXPECT_FALSE(query.HasNumberTest());
  SqlSubClause* text = query.ExtractSubClause(u"S");
  ASSERT_TRUE(text);
  // With the condition on S gone, what is left is `B > 2`, a comparison of numbers.
  ASSERT_TRUE(query.HasNumberTest());
  for (const int32_t b : {1, 2, 3}) {
    // The row still has a value for S: extraction does not change how many values are due or in
    // what order.
    Row row = {Variant(b), Variant(u"x")};
    // The text has no number, so its place is given as a null, which must not affect the result.
    // Of the three rows only the one with 3 passes `B > 2`.
    EXPECT_EQ(query.EvaluateNumbers(NumbersOf({Variant(b), Variant()})),
              query.EvaluateExpression(row))
        << b;
  }
  query.ReleaseSubClause(text);
  // The condition on the text is back, and with it the number test is lost.
  EXPECT_FALSE(query.HasNumberTest());

  SqlQuery numbers(u"B > 2 AND A < 1");
  TypeByInitial(numbers);
  ASSERT_TRUE(numbers.HasNumberTest());
  SqlSubClause* b = numbers.ExtractSubClause(u"B");
  ASSERT_TRUE(b);
  ASSERT_TRUE(numbers.HasNumberTest());
  // What is left names A alone, yet every column reference is given.
  EXPECT_TRUE(numbers.EvaluateNumbers(NumbersOf({Variant(0), Variant(0.5)})));
  // 9 would pass `B > 2`, but only `A < 1` is being tested, and 1.5 fails it.
  EXPECT_FALSE(numbers.EvaluateNumbers(NumbersOf({Variant(9), Variant(1.5)})));
  numbers.ReleaseSubClause(b);
  // The same numbers were accepted while the condition on B was out; now 0 fails `B > 2` again.
  EXPECT_FALSE(numbers.EvaluateNumbers(NumbersOf({Variant(0), Variant(0.5)})));
  EXPECT_TRUE(numbers.EvaluateNumbers(NumbersOf({Variant(3), Variant(0.5)})));
  EXPECT_FALSE(numbers.EvaluateNumbers(NumbersOf({Variant(3)})));  // a value short
}

}  // namespace
}  // namespace morvath
