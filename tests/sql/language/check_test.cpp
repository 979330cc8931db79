// Symbol tables and semantic checks.

#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <vector>

#include "morvath/core/values/timestamps.h"
#include "morvath/sql/functions/function.h"
#include "morvath/sql/parser/sql_parse.h"
#include "morvath/sql/statements/row_statements.h"
#include "morvath/sql/tree/variant_values.h"
#include "support/sql_trees.h"

namespace morvath {
namespace {

using Names = std::vector<String>;

TEST(SqlSymbolTable, ListsDistinctColumns) {
  const auto where = CheckedWhere(u"i = 1 AND t.i = I AND T.j = o.t.x AND t.I = 0");
  SqlSymbolTable& table = *where->symbolTable;
  // Building the table again must not add the columns a second time, which the list of names below
  // would show.
  EXPECT_EQ(where->BuildSymbolTable(), eSuccess);
  Names names;
  table.GetQualifiedColumnNames(names);
  // Columns stay in order of first appearance and keep the spelling used there.
  EXPECT_EQ(names, (Names{u"i", u"t.i", u"T.j", u"o.t.x"}));
  table.GetQualifiers(names);
  // Qualifiers, in contrast, are listed as spelled, so T and t both appear. The lookup by
  // qualification ignores case again and finds i under t and j under T.
  EXPECT_EQ(names, (Names{u"T", u"o.t", u"t"}));
  table.GetColumnNamesByQualification(u"t", names);
  EXPECT_EQ(names, (Names{u"i", u"j"}));
  // The column j occurs with a qualifier alone, so asking for it without one finds nothing.
  EXPECT_EQ(table.LookupColumn(u"j", u""), nullptr);
  // Valid positions are 0 to 3 for the four columns, so -1 and 4 lie just outside. Setting all
  // values at once likewise needs exactly four, and three are refused.
  EXPECT_FALSE(table.SetColumnType(-1, qeltFieldTypeDouble, 8) ||
               table.SetColumnValue(4, Variant()));
  EXPECT_FALSE(table.SetColumnValues(std::vector<Variant>(3)));

  table.Empty();
  // The check depends on the symbol table, so after emptying it the clause counts as invalid until
  // it is checked successfully again.
  EXPECT_EQ(where->SemanticCheck(), eSymbolTableError);
  EXPECT_FALSE(where->IsValid());
}

TEST(SqlSymbolTable, KeepsParameters) {
  const auto where = CheckedWhere(u"? < i AND s LIKE ? AND z = ?");
  const Variant noon = MakeTimestampOffset(44148.5, 60);
  const auto row = RowFor(*where->symbolTable, {{u"i", 2}, {u"s", u"abc"}, {u"z", noon}});
  ASSERT_EQ(where->GetParameterCount(), 3);
  // With its parameters still unset the clause selects nothing, though the row would match once
  // they are given.
  EXPECT_FALSE(where->Evaluate(row));
  // Parameters are numbered from 1, so with three of them both 0 and 4 are refused.
  EXPECT_FALSE(where->SetParameterValue(0, Variant(1)) || where->SetParameterValue(4, Variant(1)));
  // The first parameter is compared with the integer column i, and text does not fit there.
  EXPECT_FALSE(where->SetParameterValue(1, Variant(u"text")));

  EXPECT_TRUE(where->SetParameterValue(1, Variant(1)));
  EXPECT_TRUE(where->SetParameterValue(2, Variant(u"a%")));
  EXPECT_TRUE(where->SetParameterValue(3, noon));
  // All three parts hold now: 1 < 2, 'abc' matches 'a%', and z equals the same moment.
  EXPECT_TRUE(where->Evaluate(row));
  // A new value takes effect without parsing or checking again, so one clause can be evaluated
  // with a series of values.
  EXPECT_TRUE(where->SetParameterValue(2, Variant(u"b%")));
  EXPECT_FALSE(where->Evaluate(row));
  Variant value;
  EXPECT_TRUE(where->GetParameterValue(2, value));
  EXPECT_EQ(value, Variant(u"b%"));
}

TEST(SqlValues, MustFitTheirNode) {
  const Variant noon = MakeTimestampOffset(44148.5, 60);
  const Variant null = Variant::Null();
  // Numbers are cut toward zero for the integer types, -2.7 giving -2. An object id is read back
  // as 32 bits when it fits, like 7, and as 64 bits when it does not, like 5000000000.
  const struct {
    qeltFieldType type;
    Variant in;
    bool stored;
    Variant out;
  } cases[] = {
      {qeltFieldTypeSmallInteger, -2.7, true, int16_t{-2}},
      {qeltFieldTypeOID, int64_t{7}, true, 7},
      {qeltFieldTypeOID, 5e9, true, int64_t{5'000'000'000}},
      {qeltFieldTypeDouble, false, true, 0.0},
      {qeltFieldTypeDouble, uint8_t{1}, true, null},
      {qeltFieldTypeDouble, Variant::Date(1), false, null},
      {qeltFieldTypeString, 1, false, null},
      {qeltFieldTypeString, true, false, null},
      {qeltFieldTypeString, noon, false, null},
      {qeltFieldTypeRaster, u"path", true, u"path"},
      {qeltFieldTypeTimestampOffset, true, false, null},
      {qeltFieldTypeTimestampOffset, noon, true, noon},
  };
  for (const auto& [type, in, stored, out] : cases) {
    // A new column for each case starts without a value, so after a refusal null is what must be
    // read back.
    SqlNodeColumn column;
    column.SetColumnType(type, 0);
    EXPECT_EQ(SqlUtil::SetValue(&column, in, false), stored) << type << " " << in;
    Variant value;
    EXPECT_TRUE(SqlUtil::GetValue(&column, value));
    EXPECT_EQ(value, out) << type << " " << in;
  }
}

TEST(SqlCheck, RefusesOperandsThatDoNotFit) {
  // Dates may be subtracted or shifted by a number, but not added to each other, negated or
  // multiplied. A subquery's own columns are not resolved here, so unknown passes inside one and
  // fails outside. The DATE and TIME list is refused by itself, yet accepted once a TIMESTAMP
  // joins it.
  const std::pair<SqlReturnCode, std::vector<TextView>> cases[] = {
      {eSuccess,
       {u"i = NULL", u"g IS NULL", u"s SIMILAR TO 'a%'", u"d - e > x", u"1 + e = d", u"e - e = 1",
        u"d IN (DATE '2020-01-01', TIME '10:00:00', TIMESTAMP '2020-01-01 10:00:00')",
        u"s IN (NULL)", u"i IN (SELECT unknown FROM t WHERE unknown = 1)", u"NULL + 1 = i"}},
      {eSemanticError,
       {u"i LIKE 5",
        u"i = 'x'",
        u"s SIMILAR TO '('",
        u"s SIMILAR TO '[a-b'",
        u"s SIMILAR TO '[b-+'",
        u"d + d = d",
        u"1 - d = d",
        u"-d = d",
        u"d * 2 = d",
        u"1 + s = 1",
        u"i || s = s",
        u"e - h = 1",
        u"g + 1 = 1",
        u"i IN (1, 'a')",
        u"d IN (DATE '2020-01-01', TIME '10:00:00')",
        u"g IN (g)",
        u"ABS(s) = 1",
        u"CASE WHEN i = 1 THEN 1 ELSE 'x' END = 1",
        u"CASE i WHEN 'x' THEN 1 END = 1",
        u"CAST(e AS TIME) = h",
        u"s = (SELECT COUNT(*) FROM t)",
        u"EXISTS (SELECT a, COUNT(*) FROM t)"}},
      {eSyntaxError, {u"t.* = 1", u"SUM(x) > 1", u"i IN (SELECT * FROM t)"}},
      {eUnknownDataType, {u"unknown = 1", u"i + ? = 1", u"NULL = NULL", u"UPPER(NULL) = s"}},
  };
  for (const auto& [expected, clauses] : cases) {
    for (const TextView clause : clauses) {
      // The starting value is a code that no case expects, so a result that was not filled in
      // cannot pass by chance.
      SqlReturnCode result = eReserved2;
      CheckedWhere(clause, &result);
      EXPECT_EQ(result, expected) << ToUtf8(clause);
    }
  }
}

TEST(SqlCheck, DerivesResultTypes) {
  // Concatenation adds the lengths: 'x' has 1 and s has 10, so the result is 11, and two columns
  // of 10 give 20. Subtracting a date from a timestamp gives a plain number, while adding 1 keeps
  // the timestamp type.
  const struct {
    TextView text;
    qeltFieldType type;
    int32_t length;
  } cases[] = {{u"i * b", qeltFieldTypeBigInteger, 8},
               {u"b + f", qeltFieldTypeSingle, 4},
               {u"o + o", qeltFieldTypeDouble, 8},
               {u"z + 1", qeltFieldTypeTimestampOffset, 0},
               {u"z - d", qeltFieldTypeDouble, 8},
               {u"'x' || s", qeltFieldTypeString, 11},
               {u"CONCAT(s, t)", qeltFieldTypeString, 20},
               {u"COALESCE(i, b)", qeltFieldTypeBigInteger, 10},
               {u"CAST(i AS CHAR(3))", qeltFieldTypeString, 3}};
  for (const auto& [text, type, length] : cases) {
    const auto expression = CheckedExpression(text);
    EXPECT_EQ(std::pair(expression->fieldType, expression->length), std::pair(type, length))
        << ToUtf8(text);
  }
}

SqlReturnCode CheckStatement(TextView text) {
  std::unique_ptr<SqlStatement> statement;
  // A statement that does not parse returns a code that no case expects, which keeps it apart from
  // a semantic error.
  if (SqlParse().ParseSqlStatement(text, statement) != eSuccess) return eReserved2;
  // Clauses are optional and null when left out, so those are skipped. Each clause has a symbol
  // table of its own and needs its types set separately.
  const auto setTypes = [](const auto& clause) {
    if (clause) SetTypesByInitial(clause->symbolTable.get());
  };
  if (const auto* select = dynamic_cast<SqlSelectStatement*>(statement.get())) {
    setTypes(select->selectList);
    setTypes(select->where);
    setTypes(select->having);
    setTypes(select->orderBy);
  } else if (const auto* searched = dynamic_cast<SqlSearchedStatement*>(statement.get())) {
    setTypes(searched->where);
  }
  // The types must be in place by now, because the check compares the types of the operands.
  return statement->SemanticCheck();
}

TEST(SqlCheck, Statements) {
  // The accepted statements show where checking stops: a GROUP BY expression, the values of an
  // INSERT, and HAVING without GROUP BY may hold 1 + 'x' or a mismatch. With GROUP BY, the same
  // HAVING i = 'x' is refused. PERCENTILE_CONT needs a fraction from 0 to 1, so 1.5 fails.
  const std::pair<SqlReturnCode, std::vector<TextView>> cases[] = {
      {eSuccess,
       {u"SELECT a, COUNT(*) FROM t GROUP BY a, 1 + 'x' HAVING SUM(x) > 1 ORDER BY unknown",
        u"SELECT a FROM t HAVING i = 'x' ORDER BY 1 + 'x', i", u"DELETE FROM t",
        u"CREATE TABLE t (a INT DEFAULT 0)", u"INSERT INTO t VALUES (1, 'x')", u"DROP TABLE t",
        u"CREATE INDEX i ON t (a)", u"DROP INDEX t.i", u"CREATE VIEW v AS SELECT a FROM t",
        u"DROP VIEW v", u"ALTER TABLE t DROP a"}},
      {eSemanticError,
       {u"SELECT a, COUNT(*) FROM t", u"SELECT a FROM t GROUP BY a HAVING i = 'x'",
        u"SELECT a FROM (SELECT 1 + 'x' FROM t)", u"SELECT a FROM t ORDER BY i + s",
        u"SELECT PERCENTILE_CONT(1.5) WITHIN GROUP (ORDER BY x) FROM t",
        u"UPDATE t SET a = 1 WHERE i = 'x'", u"DELETE FROM t WHERE s > 1",
        u"CREATE TABLE t (a INT DEFAULT NULL)", u"ALTER TABLE t ADD a DATE DEFAULT 1"}},
  };
  for (const auto& [expected, statements] : cases) {
    for (const TextView text : statements)
      EXPECT_EQ(CheckStatement(text), expected) << ToUtf8(text);
  }
}

}  // namespace

}  // namespace morvath
