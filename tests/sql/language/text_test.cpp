// Tokens, names, date literals, patterns and result codes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "morvath/core/values/timestamps.h"
#include "morvath/model/errors/sql.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/sql/error_manager.h"
#include "morvath/sql/parser/sql_parse.h"
#include "morvath/sql/text/lexer.h"

namespace morvath {
namespace {

/// "kind:text" for each token; "!" where the lexer gives up.
String Tokens(TextView text) {
  // GetToken has to cut each token off the front of `text`, as nothing else here moves forward.
  // The kinds print as bare numbers, so the expected strings below follow the numbering of
  // SqlTokenKind.
  std::vector<String> tokens;
  for (SqlToken token;;) {
    // Failure is tested before the end of the text, and the tokens read so far are kept: `a != b`
    // gives `5:a!`, while text that fails at once gives `!` alone.
    if (!SqlLex::GetToken(text, token)) return Join(tokens, u" ") + u"!";
    if (token.kind == SqlTokenKind::kEnd) return Join(tokens, u" ");
    tokens.push_back(Format(u"%d:%s", token.kind, token.Text()));
  }
}

// The numbers in the expected strings are 1 for a symbol, 2 a number, 3 a string, 4 a string after
// N, 5 a plain name, 6 a double-quoted name, 7 a back-quoted name and 8 a reserved word.
TEST(SqlLex, CutsTextIntoTokens) {
  // A semicolon ends the reading, so the unclosed quote after `x = 1;` does no harm. An exponent
  // without digits is not part of the number: `12e` is cut into 12 and the name e. Names and
  // strings may hold 32767 characters, counted after doubled quotes are folded: 32766 letters and
  // one doubled quote just fit, and one letter more fails.
  const struct {
    String text;
    String tokens;
  } cases[] = {
      {u" \t select Selected a#b Name", u"8:select 5:Selected 5:a#b 5:Name"},
      {u"N'a' n'' 'It''s' ''''''", u"4:a 4: 3:It's 3:''"},
      {u"\"My Col\".`b c`", u"6:My Col 1:. 7:b c"},
      {u"<><=>=||<?", u"1:<> 1:<= 1:>= 1:|| 1:< 1:?"},
      {u".5 5. 1E+10 2d-3 12e 12abc", u"2:.5 2:5. 2:1E+10 2:2d-3 2:12 5:e 2:12 5:abc"},
      {u"x = 1; DROP 'TABLE", u"5:x 1:= 2:1"},
      {u"a != b", u"5:a!"},
      {u"'abc", u"!"},
      {u"\"\"", u"!"},
      // A doubled double quote stands for one; a back quote is never doubled.
      {u"\"a\"\"b\"\"\" \"\"\"\" `c``d`", u"6:a\"b\" 6:\" 7:c 7:d"},
      {u"\"a\"\"", u"!"},
      {u'"' + String(32766, u'a') + u"\"\"\"", u"6:" + String(32766, u'a') + u'"'},
      {u'"' + String(32767, u'a') + u"\"\"\"", u"!"},
      {u"|", u"!"},
      {u"1.2.3", u"!"},
      {String(u"'a\0'", 4), u"!"},
      {String(32767, u'a'), u"5:" + String(32767, u'a')},
      {String(32768, u'a'), u"!"},
      {u'\'' + String(32767, u'a') + u'\'', u"3:" + String(32767, u'a')},
      {u'\'' + String(32768, u'a') + u'\'', u"!"},
  };
  for (const auto& [text, tokens] : cases) EXPECT_EQ(Tokens(text), tokens) << text.Left(40);
}

// The calls follow the order of the items in `text`, since each reader that succeeds takes its
// item off the front. A reader that refuses an item leaves it there, so `join` and `(` are each
// tried twice: first in a call that must fail, then in one that must take them.
TEST(SqlLex, ReadsTypedItems) {
  TextView text = u"- 2147483647 -2d-3 timestamp '2020-11-13 12:00:00' `a` N'b' join ( from";
  int32_t integer = 0;
  double number = 0;
  ParsedDate date;
  qeltSQLDatetimeType type{};
  String token;
  bool quoted = false, backTick = false, national = false;
  EXPECT_EQ(SqlLex::GetInteger(text, integer), eSuccess);
  EXPECT_EQ(SqlLex::GetNumber(text, number), eSuccess);
  EXPECT_EQ(SqlLex::GetDatetime(text, date, type), eSuccess);
  EXPECT_EQ(SqlLex::GetIdentifierBackTick(text, token, quoted, backTick), eSuccess);
  EXPECT_EQ(SqlLex::GetString(text, token, national), eSuccess);
  EXPECT_EQ(SqlLex::GetKeyword(text, token), eSemanticError);
  EXPECT_EQ(SqlLex::GetKeyword(text, token, u"JOIN"), eSuccess);
  EXPECT_EQ(SqlLex::GetSymbol(text, token, u")"), eSemanticError);
  EXPECT_EQ(SqlLex::GetSymbol(text, token), eSuccess);
  // `from` is a reserved word and cannot be read as a name without quotes.
  EXPECT_EQ(SqlLex::GetIdentifier(text, token, quoted), eSyntaxError);
  EXPECT_EQ(integer, -2147483647);
  EXPECT_EQ(number, -0.002);
  // Dates count days, with the time as a fraction: 44148 is 13 November 2020 and .5 is noon.
  EXPECT_EQ(date.date, 44148.5);
  EXPECT_EQ(type, qeltSQLDatetimeTimestamp);
  EXPECT_TRUE(quoted && backTick && national);

  // The range is the same on both sides of zero, so -2147483648 is refused although an int32_t
  // could hold it. A point or an exponent rules a number out even if its value is whole.
  for (TextView bad : {u"2147483648", u"-2147483648", u"5.0", u"1e3", u"*5"}) {
    EXPECT_EQ(SqlLex::GetInteger(bad, integer), eSyntaxError) << ToUtf8(bad);
  }
  // The form is right but the value is beyond a double, which has to be an error and not infinity.
  text = u"1e999";
  EXPECT_EQ(SqlLex::GetNumber(text, number), eSyntaxError);
}

// Parts are filled from the right, so a short name leaves the leading ones empty. Both parsers
// keep the quotes, but the column parser turns back quotes into double quotes. Only a column may
// be `*` or have four parts.
TEST(SqlVocabulary, SplitsNames) {
  const struct {
    TextView name;
    String asTable;
    String asColumn;
  } cases[] = {
      {u"One.Two.Three", u"One|Two|Three", u"|One|Two|Three"},
      {u"a.b.c.d", u"!||", u"a|b|c|d"},
      {u"`a b`.\"c\"", u"|`a b`|\"c\"", u"||\"a b\"|\"c\""},
      {u"t.*", u"!||", u"||t|*"},
      {u"a.", u"||a", u"|||a"},
      {u"a.b+1", u"!||", u"!|||"},
      {u"SELECT", u"!||", u"!|||"},
      {u"", u"!||", u"!|||"},
  };
  for (const auto& [name, asTable, asColumn] : cases) {
    // `a` starts with a value so that the failing cases show the outputs being emptied.
    String a = u"old", b, c, d;
    const bool isTable = SqlParse::ParseTableName(name, a, b, c);
    EXPECT_EQ(Format(u"%s%s|%s|%s", isTable ? u"" : u"!", a, b, c), asTable);
    const bool isColumn = SqlParse::ParseColumnName(name, a, b, c, d);
    EXPECT_EQ(Format(u"%s%s|%s|%s|%s", isColumn ? u"" : u"!", a, b, c, d), asColumn);
  }
  String text;
  // The empty middle part must not leave a second dot behind.
  SqlParse::QualifyTableName(u"db", u"", u"t", text);
  EXPECT_EQ(text, u"db.t");
  SqlParse::GetInvalidCharacters(text);
  EXPECT_EQ(text.size(), 33);
  SqlParse::GetInvalidStartingCharacters(text);
  EXPECT_EQ(text.size(), 43);
}

// Types 1, 2 and 3 give DATE, TIME and TIMESTAMP, and 4 is refused, as is a plain number that is
// not a date variant. `allow` lets milliseconds be written if there are some, and `force` writes
// them even when zero, but only together with `allow`. A DATE never shows them.
TEST(SqlVocabulary, FormatsDates) {
  const Variant noon = Variant::Date(44148.5);
  const Variant later = Variant::Date(44148.5 + 0.005 / 86400);
  // The offset is in minutes: -330 is printed as -05:30, and the clock time stays at 12:00:00.
  const Variant west = MakeTimestampOffset(44148.5, -330);
  const struct {
    Variant value;
    int32_t type;
    bool allow, force;
    String literal;
  } cases[] = {
      {later, 1, true, true, u"DATE '2020-11-13'"},
      {later, 2, true, false, u"TIME '12:00:00.005'"},
      {later, 3, false, true, u"TIMESTAMP '2020-11-13 12:00:00'"},
      {noon, 3, true, true, u"TIMESTAMP '2020-11-13 12:00:00.000'"},
      {west, 3, true, false, u"TIMESTAMP '2020-11-13 12:00:00 -05:30'"},
      {west, 1, true, false, u""},
      {noon, 4, true, false, u""},
      {44148.5, 3, true, false, u""},
  };
  for (const auto& [value, type, allow, force, literal] : cases) {
    // A refused value must empty the text as well as return false.
    String text = u"old";
    EXPECT_EQ(SqlParse::FormatDatetime(value, qeltSQLDatetimeType{type}, text, allow, force),
              !literal.empty());
    EXPECT_EQ(text, literal);
  }
}

bool LikeByDefinition(TextView text, TextView pattern) {
  if (pattern.empty()) return text.empty();
  if (pattern[0] == u'%') {
    // The percent sign either stands for nothing and is dropped, or takes one character and stays
    // for the next.
    return LikeByDefinition(text, pattern.substr(1)) ||
           (!text.empty() && LikeByDefinition(text.substr(1), pattern));
  }
  // `$` makes the character after it literal, so the two are used up together. A `$` at the very
  // end fails the size test and matches nothing.
  const size_t taken = pattern[0] == u'$' ? 2 : 1;
  return !text.empty() && pattern.size() >= taken &&
         (pattern[0] == u'_' || pattern[taken - 1] == text[0]) &&
         LikeByDefinition(text.substr(1), pattern.substr(taken));
}

TEST(SqlPatterns, LikeAgreesWithItsDefinition) {
  std::mt19937 random(1);
  const auto draw = [&](TextView letters, size_t length) {
    String text;
    while (text.size() < length) text += letters[random() % letters.size()];
    return text;
  };
  for (int i = 0; i < 20000; ++i) {
    // Wildcards and `$` occur in the text too, so that escaped ones in the pattern have something
    // to match.
    const String text = draw(u"aaab%_$", 1 + random() % 6);
    const String pattern = draw(u"aab%%_$", random() % 7);
    ASSERT_EQ(SqlParse::PatternMatch(text, pattern, true, u'$'), LikeByDefinition(text, pattern))
        << text << " LIKE " << pattern;
  }
  EXPECT_TRUE(SqlParse::PatternMatch(u"", u"%", true, 0));
  // Ignoring case reaches beyond ASCII.
  EXPECT_TRUE(SqlParse::PatternMatch(u"ÄBC", u"ä%c", false, 0));
  EXPECT_FALSE(SqlParse::PatternMatch(u"ABC", u"a%c", true, 0));
}

TEST(SqlPatterns, SimilarToMatchesTheWholeText) {
  EXPECT_TRUE(SqlParse::RegexMatch(u"ab\nc", u"(a|x)_%"));
  // `b%` fits from the second character on, which is not enough.
  EXPECT_FALSE(SqlParse::RegexMatch(u"abc", u"b%"));
  EXPECT_FALSE(SqlParse::RegexMatch(u"a[", u"a["));
  // A bracket left open after a range: the pattern is invalid, and nothing past it is read.
  EXPECT_FALSE(SqlParse::RegexMatch(u"a", u"[a-b"));
  EXPECT_FALSE(SqlParse::RegexMatch(u"+", u"(a[b-+"));
  // Characters beyond the basic plane are single characters.
  EXPECT_TRUE(SqlParse::RegexMatch(u"x\U0001F600y", u"x_y"));
  EXPECT_TRUE(SqlParse::RegexMatch(u"\U0001F600", u"[\U0001F600-\U0001F64F]"));
  EXPECT_FALSE(SqlParse::RegexMatch(nullptr, u"%"));
  // A matcher that tries every way to split the letters between the two stars would need
  // exponential time here.
  EXPECT_FALSE(SqlParse::RegexMatch(String(60, u'a'), u"(a*)*b"));
  EXPECT_FALSE(SqlParse::RegexMatch(u"a", String(30000, u'(')));
}

TEST(SqlPatterns, ComparisonIgnoresTrailingBlanks) {
  EXPECT_EQ(SqlParse::lstrcmp_pad(u"abc", u"abc   "), 0);
  // The shorter text counts as filled up with blanks, and a blank sorts before x.
  EXPECT_EQ(SqlParse::lstrcmp_pad(u"abc ", u"abc x"), -1);
  EXPECT_EQ(SqlParse::lstrcmp_pad(u"b", u"a"), 1);
  // Null sorts before the empty text, and two nulls are equal.
  EXPECT_EQ(SqlParse::lstrcmp_pad(nullptr, u""), -1);
  EXPECT_EQ(SqlParse::lstrcmp_pad(nullptr, nullptr), 0);
  // The first four characters are equal once padded; the fifth sets a blank against x.
  EXPECT_EQ(SqlParse::lstrncmp_pad(u"ab", u"ab  x", 4), 0);
  EXPECT_EQ(SqlParse::lstrncmp_pad(u"ab", u"ab  x", 5), -1);
}

TEST(SqlErrorManager, MapsCodesBothWays) {
  EXPECT_EQ(SqlErrorManager::GetFdoErrorFromSqlParseReturnCode(eSyntaxError), kErrorSqlSyntax);
  EXPECT_EQ(SqlErrorManager::GetFdoErrorFromSqlParseReturnCode(eNoMatch), E_UNEXPECTED);
  EXPECT_EQ(SqlErrorManager::GetFdoErrorFromSqlParseReturnCode(eUnknownDataType), E_INVALIDARG);

  const SqlErrorManager errors;
  int32_t code = 0;
  BString description;
  // A code from outside the SQL errors has no entry, and the call says so by returning false.
  EXPECT_FALSE(errors.GetValidateErrorCodeAndErrorDesc(E_FAIL, code, &description));
  EXPECT_TRUE(errors.GetValidateErrorCodeAndErrorDesc(kErrorSqlInvalidColumn, code, &description));
  EXPECT_EQ(code, 3008);
  EXPECT_TRUE(Contains(description, u"column"));
}

}  // namespace

}  // namespace morvath
