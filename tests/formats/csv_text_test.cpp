/*
 * Checks that CSV text is parsed into records of cells, that bad quoting is refused, and that
 * written records parse back unchanged. Parse takes a whole text and fills a vector of records,
 * while AppendRecord adds one record to the end of a text, so a file is built by repeated calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvath/formats/csv/csv_text.h"

namespace morvath {
namespace {

using Csv::Cell;
using Csv::Record;

TEST(CsvText, ReadsFieldsAsTheStandardQuotesThem) {
  const struct {
    std::string text;
    std::vector<Record> records;
  } cases[] = {
      {"a,b\r\nc,d\r\n", {{u"a", u"b"}, {u"c", u"d"}}},
      {"a,b\nc,d", {{u"a", u"b"}, {u"c", u"d"}}},  // plain line feeds, no final line break
      {"\"x,y\",\"say \"\"hi\"\"\"\r\n", {{u"x,y", u"say \"hi\""}}},
      {"\"two\r\nlines\",z\r\n", {{u"two\r\nlines", u"z"}}},
      {"a,,\"\"\r\n", {{u"a", Cell(), Cell()}}},  // empty, quoted or not, is null
      {"a,\r\n", {{u"a", Cell()}}},
      {"\xEF\xBB\xBFname\r\n\xC3\xA9t\xC3\xA9\r\n", {{u"name"}, {u"\u00e9t\u00e9"}}},
      {"", {}},
  };
  // An empty text succeeds with no records, not with one record holding a null cell.
  for (const auto& [text, expected] : cases) {
    std::vector<Record> records;
    EXPECT_TRUE(Csv::Parse(text, records)) << text;
    EXPECT_EQ(records, expected) << text;
  }
}

TEST(CsvText, RefusesAQuoteThatIsNotClosedOrIsFollowedByMore) {
  // The first text ends inside its quotes; the second has an x between the closing quote and the
  // comma.
  for (const std::string text : {"a,\"open\r\n", "\"closed\"x,y\r\n"}) {
    std::vector<Record> records;
    EXPECT_FALSE(Csv::Parse(text, records)) << text;
  }
}

TEST(CsvText, WritesWhatItReadsBack) {
  {
    // A mark that belongs to the first cell is not the file's.
    std::string text;
    Csv::AppendRecord({u"\uFEFFa", u"b"}, text);
    std::vector<Record> again;
    ASSERT_TRUE(Csv::Parse(text, again));
    EXPECT_EQ(again, (std::vector<Record>{{u"\uFEFFa", u"b"}}));
  }

  const std::vector<Record> records = {
      {u"NAME", u"FIELD1", u"FIELD2"},
      {u"plain", Cell(), u"a,b"},
      {u"say \"hi\"", u"line\nbreak", u"\u00e9"},
  };
  std::string text;
  for (const Record& record : records) Csv::AppendRecord(record, text);
  // Quotes appear just where a cell holds a comma, a quote or a line break. The bare line feed
  // inside a cell stays as it is, though records end in a carriage return and line feed.
  EXPECT_EQ(
      text,
      "NAME,FIELD1,FIELD2\r\nplain,,\"a,b\"\r\n\"say \"\"hi\"\"\",\"line\nbreak\",\xC3\xA9\r\n");
  std::vector<Record> again;
  ASSERT_TRUE(Csv::Parse(text, again));
  EXPECT_EQ(again, records);
}

}  // namespace
}  // namespace morvath
