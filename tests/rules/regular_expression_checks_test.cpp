/*
 * Fixes which regular expressions are accepted, how they match, and how the search goal inside a
 * parameter text is escaped. IsRegexValid answers for a pattern alone, while GenerateRegex returns
 * an expression together with an error message that is empty on success, and MatchesRegex applies
 * that expression to a text. The larger tests are tables with one pattern or parameter text per
 * row.
 */
#include "morvath/rules/quality/regular_expression_checks.h"

#include <gtest/gtest.h>

#include "morvath/core/scripts/regular_expressions.h"

namespace morvath::AttributeRuleUtil {
namespace {

TEST(RegularExpressionChecks, TellValidPatterns) {
  EXPECT_FALSE(IsRegexValid(nullptr));
  EXPECT_FALSE(IsRegexValid(u"(ab"));
  EXPECT_TRUE(IsRegexValid(u"^[A-Z]{3}$"));

  using namespace VettorLocationReferencing::StringUtils;
  // A refused pattern still gives an expression that can be passed on; it matches nothing, not
  // even the empty text.
  const auto [bad, message] = GenerateRegex(u"(ab");
  EXPECT_FALSE(message.empty());
  EXPECT_FALSE(MatchesRegex(bad, u"(ab"));
  EXPECT_FALSE(MatchesRegex(bad, u""));
  const auto [digit, none] = GenerateRegex(u"\\d");
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(MatchesRegex(digit, u"7"));
  // The whole text has to match: one digit is found in "12", but the second is left over.
  EXPECT_FALSE(MatchesRegex(digit, u"12"));
  // The emoji takes two UTF-16 units, so this holds only if the point consumes the surrogate pair
  // as one character.
  EXPECT_TRUE(MatchesRegex(GenerateRegex(u"ä.").first, u"ä😀"));
}

// Lookbehind, named and atomic groups, inline flags and possessive quantifiers are refused
// although other regex dialects know them. The row with "(?<" inside brackets and again in escaped
// form is valid, so searching the raw pattern for that sequence would refuse too much.
TEST(RegularExpressionChecks, TakeTheEcmaScriptGrammarAndNoMore) {
  const struct {
    const char16_t* pattern;
    bool valid;
  } cases[] = {
      {u"(?:ab)+c", true},  {u"a(?=b)", true},        {u"a(?!b)", true},
      {u"a+?b*?c??", true}, {u"[(?<]+\\(\\?<", true}, {u"\\bA\\x41\\u0041\\cJ\\t", true},
      {u"(?<=a)b", false},  {u"(?<!a)b", false},      {u"(?<name>a)", false},
      {u"(?>a+)b", false},  {u"(?i)abc", false},      {u"a*+", false},
      {u"a{2}+", false},    {u"\\Aabc\\z", false},    {u"\\p{L}", false},
  };
  for (const auto& [pattern, valid] : cases) {
    EXPECT_EQ(IsRegexValid(pattern), valid) << String(pattern);
  }
}

TEST(RegularExpressionChecks, MatchAsTheEcmaScriptGrammarDoes) {
  using namespace VettorLocationReferencing::StringUtils;
  // Some rows guard against careless rewriting of a pattern: a leading "]" inside brackets is a
  // literal, "[\b]" is a backspace instead of a word boundary, and an escaped backslash followed
  // by "d" means those two characters and no digit.
  const struct {
    const char16_t* pattern;
    const char16_t* text;
    bool matches;
  } cases[] = {
      // "." takes no line terminator, but any other character; "^" and "$" stand only at the
      // ends of the text.
      {u"A.C", u"A\nC", false},
      {u"A.C", u"A\rC", false},
      {u"A.C", u"A\u2028C", false},
      {u"A.C", u"A\fC", true},
      {u"A.C", u"A\u0085C", true},
      {u"A.C", u"A.C", true},
      {u"A\\.C", u"AxC", false},
      {u"A[.]C", u"A.C", true},
      {u"A[.]C", u"AxC", false},
      {u"A[^.]C", u"A\nC", true},
      {u"(.|\n)+", u"a\nb", true},
      {u"a\n^b", u"a\nb", false},
      {u"a$\nb", u"a\nb", false},
      {u"^a\nb$", u"a\nb", true},
      {u"[]a]+.", u"]a]x", true},
      {u"[[:digit:].]+", u"1.2", true},
      {u"[[:digit:].]+", u"1x2", false},
      // Digits, word characters and word boundaries are those of ASCII.
      {u"\\d+", u"123", true},
      {u"\\d+", u"\u0661\u0662", false},
      {u"\\D", u"\u0661", true},
      {u"[\\d]+", u"12", true},
      {u"[\\d]+", u"\u0661", false},
      {u"[a\\dz]+", u"a1z", true},
      {u"\\w+", u"a_Z9", true},
      {u"\\w+", u"\u00e9", false},
      {u"\\W", u"\u00e9", true},
      {u"[\\w.]+", u"a.b", true},
      {u"a\\b.*", u"a b", true},
      {u"\u00e9\\b", u"\u00e9", false},
      {u"a\\B.", u"ab", true},
      {u"a\\B.", u"a-", false},
      {u"\\s", u"\u00a0", true},
      {u"\\s", u"\ufeff", true},
      {u"\\s", u"\u0085", false},
      {u"\\S", u"\u0085", true},
      {u"[\\S]+", u"a\u0085\U0001F600", true},
      {u"[\\S]", u" ", false},
      {u"[\\s]", u"\u3000", true},
      {u"[\\D]+", u"a\u0661", true},
      {u"[\\D]", u"5", false},
      {u"[\\W]+", u"\u00e9-", true},
      {u"[\\W]", u"_", false},
      {u"[^\\W]+", u"a_1", true},
      {u"\\\\d", u"\\d", true},
      {u"[\\b]", u"\b", true},
  };
  for (const auto& [pattern, text, matches] : cases) {
    const auto [expression, error] = GenerateRegex(pattern);
    // A refused pattern matches nothing, so without this stop the rows that expect no match would
    // pass for the wrong reason.
    ASSERT_TRUE(error.empty()) << String(pattern);
    EXPECT_EQ(MatchesRegex(expression, text), matches) << String(pattern);
  }
}

TEST(RegularExpressionChecks, RefuseWhatWouldExhaustTheStack) {
  using namespace VettorLocationReferencing::StringUtils;
  // Patterns and texts come from users; neither may end the process.
  const String nested = String(20000, u'(') + String(20000, u')');
  // The parentheses are balanced, so it is the nesting depth that gets the pattern refused, not a
  // syntax error.
  EXPECT_FALSE(IsRegexValid(nested.c_str()));
  EXPECT_FALSE(GenerateRegex(nested).second.empty());

  const auto [alternatives, none] = GenerateRegex(u"(a|b)*");
  ASSERT_TRUE(none.empty());
  // The short text proves that the pattern itself works before the long one is tried.
  EXPECT_TRUE(MatchesRegex(alternatives, u"abba"));
  // The final "c" fits neither alternative, so false is also the true answer, reached after 200000
  // repetitions of the group.
  EXPECT_FALSE(MatchesRegex(alternatives, String(200000, u'a') + u"c"));
}

// Backslashes in the search goal are doubled, so \d+ becomes \\d+, and the result tells whether
// the text changed. The second row has the same goal as its last entry, with nothing after it, and
// stays as it is; so do goals that are empty or have no backslash.
TEST(RegularExpressionChecks, EscapeTheSearchGoalInPlace) {
  const struct {
    const char16_t* parameters;
    const char16_t* escaped;  ///< null when left as it is
  } cases[] = {
      {u"[\"VettorRuleType\",\"9\",\"searchgoal\",\"\\d+\",\"field\",\"Name\"]",
       u"[\"VettorRuleType\",\"9\",\"searchgoal\",\"\\\\d+\",\"field\",\"Name\"]"},
      {u"[\"VettorRuleType\",\"9\",\"searchgoal\",\"\\d+\"]", nullptr},
      {u"[\"searchgoal\",\"abc\",\"field\",\"Name\"]", nullptr},
      {u"[\"searchgoal\",\"\",\"field\",\"Name\"]", nullptr},
      {u"[\"VettorRuleType\",\"9\"]", nullptr},
      {u"\"searchgoal\",", nullptr},
  };
  for (const auto& [parameters, escaped] : cases) {
    String text = parameters;
    EXPECT_EQ(EscapeRegularExpressionSearchGoal(text), escaped != nullptr) << String(parameters);
    EXPECT_EQ(text, escaped ? String(escaped) : String(parameters));
  }
}

}  // namespace
}  // namespace morvath::AttributeRuleUtil
