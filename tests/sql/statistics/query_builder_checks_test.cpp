/*
 * Parses query clauses into an array of records and checks what the validation calls answer for
 * clauses and their columns. Records flattens the array into one string per record so that a whole
 * clause can be compared at once, while ParseResult looks at the result code and at the output
 * pointer. The codes are kept apart on purpose: S_FALSE turns a clause down, and failure codes
 * report text that does not parse or arguments that cannot be used. Because S_FALSE is itself a
 * success code, the tests compare exact values instead of asking for success.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvath/core/fields/field_makers.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/values/collections.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/sql/statistics/query_builder_checks.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

/// Each record as "kind connector column bit value escape", with "~" for a null escape.
std::vector<std::string> Records(TextView clause, const QueryNameMap& names = {}) {
  SAFEARRAY* array = nullptr;
  EXPECT_EQ(ParseQuery(clause, names, &array), S_OK) << ToUtf8(clause);
  std::vector<std::string> records;
  if (!array) return records;
  // Bound 0 is the number of records, and the values of one column lie together. With 5 records,
  // column 2 of row 1 is element 1 + 2 * 5 = 11.
  const uint32_t count = array->rgsabound[0].cElements;
  const auto* elements = static_cast<const VARIANT*>(array->pvData);
  for (uint32_t row = 0; row < count; ++row) {
    std::string record;
    for (uint32_t column = 0; column < 6; ++column) {
      const VARIANT& value = elements[row + column * count];
      if (column > 0) record += ' ';
      if (value.vt == VT_I4) {
        record += std::to_string(value.lVal);
      } else if (value.vt == VT_BSTR && value.bstrVal) {
        // An empty string adds nothing after its blank, unlike a null one. So "-1 0 A 1 1 " ends
        // in a blank for an empty escape, and "1 15  0  ~" has double blanks for an empty column
        // and value.
        record += ToUtf8(ToText(value).value_or(u""));
      } else {
        record += '~';
      }
    }
    records.push_back(record);
  }
  SafeArrayDestroy(array);
  return records;
}

HRESULT ParseResult(TextView clause) {
  SafeArrayPtr array;
  SAFEARRAY* raw = nullptr;
  const HRESULT result = ParseQuery(clause, {}, &raw);
  array = SafeArrayPtr(raw);
  // A refusal with S_FALSE must leave the output null too, which a plain test for failure would
  // miss.
  if (result != S_OK) {
    EXPECT_EQ(raw, nullptr);
  }
  return result;
}

// Parentheses that only repeat the surrounding AND add no records, whereas an OR inside an AND
// gets its own opening and closing pair. With the literal on the left, as in 5 < A, the record
// still has A as its column and 5 as its value.
TEST(ParseQuery, GivesARecordForEachComparisonAndGroup) {
  const struct {
    const char16_t* clause;
    std::vector<std::string> records;
  } cases[] = {
      {u"A = 1", {"-1 0 A 1 1 "}},
      {u"A = 1 AND B = 2", {"1 15  0  ~", "-1 15 A 1 1 ", "-1 15 B 1 2 ", "0 15  0  ~"}},
      {u"(A = 1 AND B = 2) AND C = 3",
       {"1 15  0  ~", "-1 15 A 1 1 ", "-1 15 B 1 2 ", "-1 15 C 1 3 ", "0 15  0  ~"}},
      {u"A = 1 AND (B = 2 AND C = 3)",
       {"1 15  0  ~", "-1 15 A 1 1 ", "-1 15 B 1 2 ", "-1 15 C 1 3 ", "0 15  0  ~"}},
      {u"(A = 1 OR B = 2) AND C = 3",
       {"1 15  0  ~", "1 16  0  ~", "-1 15 A 1 1 ", "-1 16 B 1 2 ", "0 16  0  ~", "-1 15 C 1 3 ",
        "0 15  0  ~"}},
      {u"5 < A", {"-1 0 A 8 5 "}},
      {u"5 <= A", {"-1 0 A 32 5 "}},
      {u"A IN (1, 2)", {"-1 0 A 256 1, 2 "}},
      {u"A IS NULL", {"-1 0 A 4096 NULL "}},
      {u"A = B", {"-1 0 A 1 B "}},
      {u"T.A = 1", {"-1 0 T.A 1 1 "}},
      {u"A LIKE 'x!%' ESCAPE '!'", {"-1 0 A 1024 'x!%' !"}},
      {u"A IN (SELECT TOP 10 B FROM T)", {"-1 0 A 256 SELECT TOP 10 B FROM T "}},
  };
  for (const auto& [clause, records] : cases) EXPECT_EQ(Records(clause), records) << ToUtf8(clause);
}

TEST(ParseQuery, RefusesShapesThatTheRecordsCannotHold) {
  // The subqueries differ from the accepted SELECT TOP 10 B FROM T in one point each: another
  // count, no TOP, or a WHERE.
  for (const char16_t* clause :
       {u"A BETWEEN 1 AND 2", u"NOT A = 1", u"UPPER(A) = 'X'", u"A = UPPER('x')",
        u"A IN (SELECT TOP 5 B FROM T)", u"A IN (SELECT B FROM T)",
        u"A IN (SELECT TOP 10 B FROM T WHERE B > 1)",
        u"'abc' LIKE A"}) {  // a pattern on the left is no condition on A's values
    EXPECT_EQ(ParseResult(clause), S_FALSE) << ToUtf8(clause);
  }
  EXPECT_EQ(ParseResult(u""), S_OK);
  EXPECT_EQ(ParseResult(u"A = "), AsResult(0x80040207));
  EXPECT_EQ(ParseQuery(u"A = 1", {}, nullptr), E_POINTER);
}

// The key is the column as the clause spells it, qualifier included. An empty name in the map
// leaves that spelling in place.
TEST(ParseQuery, ShowsColumnsUnderTheNamesOfTheMap) {
  EXPECT_EQ(Records(u"T.A = 1", {{u"T.A", u"Owner"}}), std::vector<std::string>{"-1 0 Owner 1 1 "});
  EXPECT_EQ(Records(u"T.A = 1", {{u"T.A", u""}}), std::vector<std::string>{"-1 0 T.A 1 1 "});
}

TEST(ValidateQuery, TellsWhetherAClauseParses) {
  EXPECT_EQ(ValidateQuery(u"A = 1"), S_OK);
  EXPECT_EQ(ValidateQuery(u"A = "), S_FALSE);
  EXPECT_EQ(ValidateQuery(u""), E_INVALIDARG);
}

TEST(ValidateColumns, FindsEachColumnInTheTableOrThroughTheMap) {
  TempWorkspace workspace;
  const ITablePtr table = workspace.CreateTable(
      u"T", {MakeOIDField(u"OBJECTID"), MakeField(u"X", qeltFieldTypeInteger)});
  EXPECT_EQ(ValidateColumns(table, u"X = 1 AND OBJECTID > 2", {}), S_OK);
  EXPECT_EQ(ValidateColumns(table, u"Shown = 1", {}), S_FALSE);
  EXPECT_EQ(ValidateColumns(table, u"Shown = 1", {{u"Shown", u"X"}}), S_OK);
  // A clause that does not parse gives the same S_FALSE as an unknown column, so the result alone
  // does not tell them apart.
  EXPECT_EQ(ValidateColumns(table, u"X = ", {}), S_FALSE);
  EXPECT_EQ(ValidateColumns(nullptr, u"X = 1", {}), E_INVALIDARG);

  const ITablePtr other = workspace.CreateTable(
      u"U", {MakeOIDField(u"OBJECTID"), MakeField(u"Y", qeltFieldTypeInteger)});
  const IArrayPtr tables = CreateObject<IArray>(kArrayClass);
  ASSERT_TRUE(tables);
  tables->Add(table);
  tables->Add(other);
  // X is only in T and Y only in U, so this holds only if the search covers both tables.
  EXPECT_EQ(ValidateColumnsForAggregate(tables, u"X = 1 AND Y = 2"), S_OK);
  EXPECT_EQ(ValidateColumnsForAggregate(tables, u"U.Y = 2"), S_OK);
  // Y exists in U, but the qualifier V matches neither table, and that is enough to refuse it.
  EXPECT_EQ(ValidateColumnsForAggregate(tables, u"V.Y = 2"), S_FALSE);
  EXPECT_EQ(ValidateColumnsForAggregate(tables, u"Z = 2"), S_FALSE);
  EXPECT_EQ(ValidateColumnsForAggregate(CreateObject<IArray>(kArrayClass), u"X = 1"), E_INVALIDARG);
}

}  // namespace
}  // namespace morvath
