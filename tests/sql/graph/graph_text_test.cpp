// Link-chart names, reserved words, literals and ids of graph queries.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "morvath/model/enums/catalog_types.h"  // with the names: one declaration of the kinds
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/time/ole_date.h"
#include "morvath/sql/graph/graph_query_text.h"
#include "morvath/sql/graph/link_chart_names.h"

namespace morvath {
namespace {

using namespace KGKivUtil;

// The escaping functions take a begin and an end pointer, so the text needs no terminating null.
String Cypher(TextView text) {
  return EscapeLiteralStringForCypher(text.data(), text.data() + text.size());
}
String GraphSql(TextView text) {
  return EscapeLiteralStringForKG_SQL(text.data(), text.data() + text.size());
}

// A table name is the word for the kind, a bar and 32 hexadecimal digits. These names identify
// stored tables, so a change to the hashing would make existing charts unreachable under their
// names.
TEST(LinkChartNames, HashTheChartNameUnderTheirKind) {
  // Expected digits: SHA-1 over the namespace and the UTF-16LE name, worked out separately.
  EXPECT_EQ(MakeLinkChartTableName(qeltLinkChartNodes, u"My Chart"),
            u"NODES_9df05161a3f0529e885d7bf0af4ed708");
  EXPECT_EQ(MakeLinkChartTableName(qeltLinkChartAggregatedNodes, u"\u03A9"),
            u"AGGRNODES_84ea26191c2159979a9ec4defbbf575a");
  // Longer than one block of the digest, and a character outside the basic plane (two units).
  EXPECT_EQ(
      MakeLinkChartTableName(qeltLinkChartLinks, u"Parcels and owners of the northern district"),
      u"LINKS_6c268f099ae657a380e4fdaaa1791277");
  EXPECT_EQ(MakeLinkChartTableName(qeltLinkChartAggregatedLinks, u"Map \U0001F5FA"),
            u"AGGRLINKS_e63d1d6fae465fed8949130897fc8083");
  // A number outside the enumeration, above or below, falls to the word for aggregated links and
  // raises no error. The empty chart name adds no digits after the bar.
  EXPECT_EQ(MakeLinkChartTableName(static_cast<qeltLinkChartTable>(9), u""), u"AGGRLINKS_");
  EXPECT_EQ(MakeLinkChartTableName(static_cast<qeltLinkChartTable>(-1), u""), u"AGGRLINKS_");

  BString name;
  // A null input gives E_INVALIDARG and a null output gives E_POINTER. The empty string above is a
  // different case from null and is accepted.
  EXPECT_EQ(MakeLinkChartTableName(qeltLinkChartLinks, nullptr, &name), E_INVALIDARG);
  EXPECT_EQ(MakeLinkChartTableName(qeltLinkChartLinks, u"x", nullptr), E_POINTER);
  EXPECT_EQ(MakeLinkChartViewName(qeltLinkChartLinks, nullptr, u"x", &name), E_INVALIDARG);
  // A view name is the prefix, a bar and the table name. The digits equal those of the NODES table
  // above, so the kind does not enter the hash.
  ASSERT_EQ(MakeLinkChartViewName(qeltLinkChartLinks, u"kg", u"My Chart", &name), S_OK);
  EXPECT_EQ(name.View(), u"kg_LINKS_9df05161a3f0529e885d7bf0af4ed708");
}

TEST(LinkChartNames, ParseGivesBackWhatWasMade) {
  for (const auto kind : {qeltLinkChartNodes, qeltLinkChartLinks, qeltLinkChartAggregatedNodes,
                          qeltLinkChartAggregatedLinks}) {
    BString view;
    // The prefix contains a bar itself, so the parser cannot split at the first one; everything
    // before the kind's word belongs to the prefix.
    ASSERT_EQ(MakeLinkChartViewName(kind, u"my_graph", u"Chart", &view), S_OK);
    BString prefix;
    qeltLinkChartTable parsed{};
    ASSERT_EQ(ParseLinkChartViewName(view.Get(), &prefix, &parsed), S_OK);
    EXPECT_EQ(prefix.View(), u"my_graph");
    EXPECT_EQ(parsed, kind);
  }

  // Each entry spoils one part of a well-formed view name, so together they pin down which parts
  // the parser insists on.
  const char16_t* refused[] = {
      u"kg_nodes_9df05161a3f0529e885d7bf0af4ed708",  // the word in lower case
      u"kg_EDGES_9df05161a3f0529e885d7bf0af4ed708",  // no kind
      u"_NODES_9df05161a3f0529e885d7bf0af4ed708",    // no prefix
      u"NODES_9df05161a3f0529e885d7bf0af4ed708",     // no bar before the word
      u"kg__9df05161a3f0529e885d7bf0af4ed708",       // no word
      u"kg_NODES_9df05161a3f0529e885d7bf0af4ed70g",  // not hex
      u"kg_NODES-9df05161a3f0529e885d7bf0af4ed708",  // no bar before the digits
      u"9df05161a3f0529e885d7bf0af4ed708",           // too short
  };
  for (const char16_t* view : refused) {
    BString prefix;
    qeltLinkChartTable kind{};
    EXPECT_EQ(ParseLinkChartViewName(view, &prefix, &kind), E_INVALIDARG) << ToUtf8(view);
    // A refused name leaves no partial prefix behind, so the caller has nothing to free.
    EXPECT_EQ(prefix.Get(), nullptr);
  }
  char16_t stale[] = u"stale";
  // A plain BSTR is used because it points into a local array. A BString would free it on
  // destruction, and the parser must overwrite it without freeing it either.
  BSTR prefix = stale;  // a caller's uncleared out, which nothing frees
  auto kind = qeltLinkChartLinks;
  EXPECT_EQ(ParseLinkChartViewName(nullptr, &prefix, &kind), E_INVALIDARG);
  // Both outputs are reset although the call fails: the prefix to null and the kind from links to
  // nodes.
  EXPECT_EQ(prefix, nullptr);
  EXPECT_EQ(kind, qeltLinkChartNodes);
  // Order of the checks: a null view is reported ahead of a null prefix. The next call shows that
  // the null prefix in turn is reported ahead of a malformed view.
  EXPECT_EQ(ParseLinkChartViewName(nullptr, nullptr, &kind), E_INVALIDARG);
  EXPECT_EQ(ParseLinkChartViewName(u"a", nullptr, &kind), E_POINTER);
}

TEST(GraphKeywords, AreTheSortedUnionOfTheThreeLanguages) {
  EXPECT_EQ(GetKeywords(nullptr), E_POINTER);
  IEnumBSTRPtr keywords;
  ASSERT_EQ(GetKeywords(&keywords), S_OK);
  std::vector<String> words;
  BString word;
  while (keywords->Next(&word) == S_OK) words.emplace_back(word.View());
  // Going on past the end keeps answering S_FALSE and clears the output, so the last keyword does
  // not linger in it.
  EXPECT_EQ(keywords->Next(&word), S_FALSE);
  EXPECT_EQ(word.Get(), nullptr);

  ASSERT_EQ(words.size(), 95u);
  EXPECT_EQ(words.front(), u"ADD");
  // The order is by character code: '_' is 0x5F and 'E' is 0x45, so this word follows KEY. A sort
  // that follows a language's rules could place it elsewhere.
  EXPECT_EQ(words[48], u"K_SHORTEST_PATHS");  // '_' sorts after the letters of KEY
  EXPECT_EQ(words.back(), u"YIELD");
  EXPECT_TRUE(std::is_sorted(words.begin(), words.end()));
  // is_sorted accepts equal neighbours, so it would not notice duplicates. Counting these words
  // shows that the union keeps one copy of each.
  for (TextView shared : {u"AND", u"FOR", u"IN", u"INSERT", u"INTO", u"LIKE", u"NOT", u"NULL",
                          u"OR", u"UPDATE", u"EXISTS", u"REMOVE", u"RETURN"})
    EXPECT_EQ(std::count(words.begin(), words.end(), shared), 1) << ToUtf8(shared);

  ASSERT_EQ(keywords->Reset(), S_OK);
  ASSERT_EQ(keywords->Next(&word), S_OK);
  EXPECT_EQ(word.View(), u"ADD");
}

// Cypher puts a backslash before quotes of both kinds and before backslashes. The SQL form doubles
// single quotes and leaves the rest alone, so it's escapes to it\'s in one and it''s in the other.
TEST(GraphLiterals, EscapeForEachLanguage) {
  const struct {
    TextView text, cypher, sql;
  } cases[] = {
      {u"Begin", u"Begin", u"Begin"},
      {u"Single'Quotes''", u"Single\\'Quotes\\'\\'", u"Single''Quotes''''"},
      {u"Back\\Slash\\\\", u"Back\\\\Slash\\\\\\\\", u"Back\\Slash\\\\"},
      {u"say \"hi\"", u"say \\\"hi\\\"", u"say \"hi\""},
  };
  for (const auto& [text, cypher, sql] : cases) {
    EXPECT_EQ(Cypher(text), cypher) << ToUtf8(text);
    EXPECT_EQ(GraphSql(text), sql) << ToUtf8(text);
  }
  const char16_t* text = u"abc";
  // Null pointers and an end that lies before the begin count as empty text, so the length is not
  // computed from a reversed range.
  EXPECT_EQ(EscapeLiteralStringForCypher(nullptr, nullptr), u"");
  EXPECT_EQ(EscapeLiteralStringForCypher(text, nullptr), u"");
  EXPECT_EQ(EscapeLiteralStringForKG_SQL(text + 2, text), u"");
}

// Sets the fields by hand without a range check, so the tests can pass dates outside the calendar
// and even NaN.
Variant Date(double value) {
  Variant date;
  date.vt = VT_DATE;
  date.date = value;
  return date;
}

TEST(GraphIds, DatesBecomeTextInTheChosenForm) {
  SYSTEMTIME fields;
  fields.wYear = 2020, fields.wMonth = 11, fields.wDay = 13;
  fields.wHour = 12, fields.wMinute = 34, fields.wSecond = 56, fields.wMilliseconds = 789;
  DATE moment = 0;
  ASSERT_TRUE(JoinDate(fields, &moment));

  // OLE dates run from -657434 to just below 2958466, so the two "<?>" rows lie one day outside at
  // either end. For negative dates the fraction counts forward from midnight: -1.25 is day -1,
  // 1899-12-29, at 06:00, and -109205.5 is noon of 1601-01-01.
  const struct {
    double date;
    VariantChangeTypeFormat format;
    TextView text;
  } cases[] = {
      {moment, VariantChangeTypeFormat::kSql, u"2020-11-13 12:34:56.789"},
      {moment, VariantChangeTypeFormat::kIso, u"2020-11-13T12:34:56.789Z"},
      {2958466.0, VariantChangeTypeFormat::kSql, u"<?>"},
      {-657435.0, VariantChangeTypeFormat::kIso, u"<?>"},
      // The first day of the calendar fields, and before it the invariant locale's own text.
      {-109205.0, VariantChangeTypeFormat::kIso, u"1601-01-01T00:00:00.000Z"},
      {-109205.5, VariantChangeTypeFormat::kSql, u"01/01/1601 12:00:00"},
      {-1.25, VariantChangeTypeFormat::kSql, u"1899-12-29 06:00:00.000"},
  };
  for (const auto& [date, format, text] : cases) {
    const Variant source = Date(date);
    Variant out;
    // A date out of range still converts with S_OK and yields the placeholder text, so the result
    // code does not reveal it. NaN below is the value that fails.
    ASSERT_EQ(VariantChangeTypeWithFormat(&out, &source, 0, VT_BSTR, format), S_OK);
    ASSERT_EQ(out.vt, VT_BSTR);
    EXPECT_EQ(BstrView(out.bstrVal), text);
  }
  Variant out;
  const Variant notANumber = Date(std::nan(""));
  EXPECT_EQ(VariantChangeTypeWithFormat(&out, &notANumber, 0, VT_BSTR, {}), E_FAIL);
  EXPECT_EQ(VariantChangeTypeWithFormat(nullptr, &out, 0, VT_BSTR, {}), E_INVALIDARG);
  EXPECT_EQ(VariantChangeTypeWithFormat(&out, nullptr, 0, VT_BSTR, {}), E_INVALIDARG);
}

TEST(GraphIds, BecomeTextAndSqlExpressions) {
  String text = u"old";
  ASSERT_EQ(id_to_string(Variant(int32_t{42}), text), S_OK);
  EXPECT_EQ(text, u"42");

  // A string id is quoted and appended to the text already there, while the number after it
  // replaces the whole text. Callers that build an expression in pieces depend on this difference.
  text = u"id = ";
  ASSERT_EQ(id_to_sql_expression(Variant(u"O'Neil"), text), S_OK);
  EXPECT_EQ(text, u"id = 'O''Neil'");
  ASSERT_EQ(id_to_sql_expression(Variant(int64_t{7}), text), S_OK);
  EXPECT_EQ(text, u"7");

  Variant unconvertible;
  unconvertible.vt = VT_NULL;
  text = u"kept";
  // A failing HRESULT is negative. The output must be left as it was, unlike the date literals,
  // which are cleared on failure.
  EXPECT_LT(id_to_string(unconvertible, text), 0);
  EXPECT_EQ(text, u"kept");
}

}  // namespace
}  // namespace morvath
