// The checks of SQL from callers, in and out of a server, and the rewriting of the session user.

#include <gtest/gtest.h>

#include <vector>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/errors/sql.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/queries/sql_check.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/sql/workspace/validation.h"
#include "support/fake_server.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using namespace KivCoreUtil;

// Creates the check through the class registry, as a caller of the interface would. The result can
// be null, so the tests assert it before use.
ISQLCheckPtr NewCheck() { return CreateObject<ISQLCheck>(kSQLCheckClass); }

// Three people of the same age, so a condition on AGE holds for every row or for none, while one
// on NAME can pick a single row. The name o'neil is there to test quoting against real data.
class Validation : public testing::Test {
 protected:
  void SetUp() override {
    people_ = workspace_.CreateTable(
        u"People", {MakeOIDField(u"OBJECTID"), MakeField(u"NAME", qeltFieldTypeString),
                    MakeField(u"AGE", qeltFieldTypeInteger)});
    for (const char16_t* name : {u"ann", u"bob", u"o'neil"}) {
      InsertRow(people_, {{u"NAME", name}, {u"AGE", 30}});
    }
  }

  TempWorkspace workspace_;
  ITablePtr people_;
};

TEST_F(Validation, TheCheckAcceptsOneClauseOfItsKind) {
  const ISQLCheckPtr check = NewCheck();
  ASSERT_TRUE(check);
  // Semicolons and comment marks are harmless inside a literal, one closing semicolon is allowed,
  // and trailing clauses may stand without a condition. In AGE - -1 the space keeps the two minus
  // signs from starting a comment.
  const char16_t* accepted[] = {
      u"",
      u"NAME = 'a;b -- c /* d'",
      u"AGE > 3;",
      u"AGE > 3 ORDER BY NAME DESC",
      u"GROUP BY NAME HAVING COUNT(*) > 1",
      u"AGE > 3 GROUP BY NAME, AGE HAVING AGE > 1 ORDER BY NAME DESC",
      u"ORDER BY NAME",
      u"AGE IN (1, 2) AND (NAME = 'x' OR NAME = \"NAME\")",
      u"AGE - -1 > 0",
  };
  for (const char16_t* clause : accepted) {
    EXPECT_EQ(check->CheckWhereClause(clause), S_OK) << ToUtf8(clause);
  }
  EXPECT_EQ(check->CheckSubFields(u"NAME, AGE * 2"), S_OK);
  EXPECT_EQ(check->CheckSubFields(u"*"), S_OK);
}

TEST_F(Validation, InjectionsAreQuotedOrRefused) {
  const ISQLCheckPtr check = NewCheck();
  // Views rather than plain pointers, because one entry has a NUL inside it. With an explicit
  // length the view reaches past the NUL, where a pointer would stop and leave only an acceptable
  // condition.
  const TextView refused[] = {
      u"AGE > 3; DROP TABLE People",
      u"AGE > 3 -- and the rest",
      u"AGE > 3 /* hidden */",
      u"NAME = 'open",
      u"NAME = \"open",
      TextView(u"AGE > 3\0; DROP TABLE People", 26),
      u"AGE > 3) OR (1 = 1",
      u"AGE > 3 UNION SELECT NAME FROM People",
      u"1 = 1 ORDER BY NAME; DELETE FROM People",
      // Each trailing clause once, and in the order a statement reads them.
      u"AGE > 3 ORDER BY NAME ORDER BY AGE",
      u"ORDER BY NAME GROUP BY NAME",
      u"AGE > 3 HAVING COUNT(*) > 1 GROUP BY NAME",
      u" ; ",
  };
  for (TextView clause : refused) {
    EXPECT_EQ(check->CheckWhereClause(clause), kErrorInvalidSql) << ToUtf8(clause);
  }
  EXPECT_EQ(check->CheckSubFields(u"NAME FROM People; DROP TABLE People"), kErrorInvalidSql);

  // A value that closes its quote stays inside the literal.
  String rewritten;
  // The quotes in the user name are doubled, so the whole value becomes one literal that matches
  // nobody, hence the count of 0 below.
  ASSERT_EQ(TranslateWhereClauseContainingCurrentUser(false, true, u"NAME = CURRENT_USER",
                                                      u"x' OR '1'='1", rewritten),
            S_OK);
  EXPECT_EQ(CountRows(people_, rewritten), 0);
  // The string is emptied within the argument itself, so the comparison below sees the output of
  // this call alone.
  ASSERT_EQ(TranslateWhereClauseContainingCurrentUser(false, true, u"NAME = CURRENT_USER",
                                                      u"o'neil", rewritten = {}),
            S_OK);
  EXPECT_EQ(rewritten, u"NAME='o''neil'");
  EXPECT_EQ(CountRows(people_, rewritten), 1);
  // Every row is still there after the queries above, so none of them changed the table.
  EXPECT_EQ(CountRows(people_), 3);
}

TEST_F(Validation, TheClauseCheckRewritesForTheWorkspace) {
  // The same object also offers the clause check, which is reached here by converting the pointer.
  const ISQLClauseCheckPtr check(NewCheck());
  ASSERT_TRUE(check);
  IStringArrayPtr columns;
  BString text;
  // The ORDER BY part is translated with the condition, so its column is listed as well. The text
  // is compared in pieces, which leaves the spacing inside it open.
  ASSERT_EQ(check->CheckClause(workspace_, people_, u"AGE > 3 ORDER BY NAME", SqlClauseKind::kWhere,
                               &columns, &text),
            S_OK);
  std::vector<String> names;
  ASSERT_EQ(ReadAll(columns, names), S_OK);
  EXPECT_EQ(names, (std::vector<String>{u"AGE", u"NAME"}));
  EXPECT_TRUE(text.View().starts_with(u"AGE")) << ToUtf8(text);
  EXPECT_NE(text.View().find(u" ORDER BY NAME"), TextView::npos) << ToUtf8(text);

  // This check does not replace the session user by a name; it refuses the clause. Replacing is
  // the work of TranslateWhereClauseContainingCurrentUser.
  EXPECT_EQ(check->CheckClause(workspace_, people_, u"NAME = CURRENT_USER", SqlClauseKind::kWhere,
                               nullptr, &text),
            kErrorInvalidSql);
  // With neither workspace nor table the check still accepts a plain select list and returns the
  // same text.
  EXPECT_EQ(
      check->CheckClause(nullptr, nullptr, u"NAME, AGE", SqlClauseKind::kSelect, nullptr, &text),
      S_OK);
  EXPECT_EQ(text.View(), u"NAME, AGE");
}

TEST_F(Validation, OutsideAServerTheCheckDecides) {
  // Starts as true, so the false below must come from the call. There is no FakeServer in this
  // test, which is what makes validation lenient.
  bool strict = true;
  ASSERT_EQ(EnforceSQL92Validation(&strict), S_OK);
  EXPECT_FALSE(strict);

  String validated = u"untouched";
  // An empty clause succeeds before the workspace is needed and leaves the output untouched, so a
  // caller must not take the old content for a validated clause.
  EXPECT_EQ(ValidateWhereClause(nullptr, u"", validated), S_OK);
  EXPECT_EQ(validated, u"untouched");
  // The clause comes back character for character, whereas the same clause inside a server loses
  // the spaces around its equals sign.
  EXPECT_EQ(ValidateWhereClause(workspace_, u"NAME = 'a'", validated), S_OK);
  EXPECT_EQ(validated, u"NAME = 'a'");
  EXPECT_EQ(ValidateWhereClause(workspace_, u"NAME = 'a'; DROP TABLE People", validated),
            kErrorInvalidSql);
}

TEST_F(Validation, InsideAServerTranslationDecidesUnlessTurnedOff) {
  FakeServer server;
  const struct {
    // Null means that the property has not been set. That case has to come first, because all the
    // cases share one server and a property set earlier would still be there. Of these values only
    // FALSE turns strict validation off; no does not.
    const char16_t* setting;
    bool strict;
  } cases[] = {{nullptr, true}, {u"FALSE", false}, {u"true", true}, {u"no", true}};
  for (const auto& [setting, expected] : cases) {
    if (setting) server.properties->SetProperty(u"standardizedQueries", Variant(setting));
    // Set to the opposite of what is expected, so a call that succeeds without writing its answer
    // fails the test.
    bool strict = !expected;
    ASSERT_EQ(EnforceSQL92Validation(&strict), S_OK);
    EXPECT_EQ(strict, expected) << (setting ? ToUtf8(setting) : "none");
  }

  server.properties->SetProperty(u"standardizedQueries", Variant(u"true"));
  String validated;
  // The refusal of the subquery comes from translation, which the setting has just turned on
  // explicitly, whatever value the loop left behind.
  EXPECT_EQ(ValidateWhereClause(workspace_, u"NAME IN (SELECT NAME FROM People)", validated),
            kErrorInvalidSql);
  EXPECT_EQ(ValidateWhereClause(workspace_, u"NAME = 'a'", validated), S_OK);
  EXPECT_EQ(validated, u"NAME='a'");

  const IQueryFilterPtr filter = CreateObject<IQueryFilter>(kQueryFilterClass);
  ASSERT_TRUE(filter);
  filter->put_WhereClause(u"name   =  'ann'");
  // The filter is changed in place: its clause is replaced by the translated text, with spaces
  // removed and the case of the column name kept.
  EXPECT_EQ(ValidateQueryFilter(workspace_, filter), S_OK);
  BString where;
  filter->get_WhereClause(&where);
  EXPECT_EQ(where.View(), u"name='ann'");
  EXPECT_EQ(ValidateQueryFilter(nullptr, filter), E_POINTER);
  // No filter means nothing to check, which is success, but a filter without a workspace is an
  // error.
  EXPECT_EQ(ValidateQueryFilter(workspace_, nullptr), S_OK);
}

TEST_F(Validation, TheStrictFormOfTheCheckTranslatesAgainstTheTable) {
  // The first argument chooses strictness directly, so no server is needed. Old text in the output
  // shows that a refused clause leaves it empty, while the lenient form returns the clause with
  // its spacing unchanged.
  String validated = u"old";
  EXPECT_EQ(ValidateWhereClauseEx(true, nullptr, people_, u"AGE  >  3", validated), S_OK);
  EXPECT_EQ(validated, u"AGE> 3");
  EXPECT_EQ(ValidateWhereClauseEx(true, nullptr, people_, u"AGE > 'x' + 1", validated),
            kErrorInvalidSql);
  EXPECT_EQ(validated, u"");
  EXPECT_EQ(ValidateWhereClauseEx(false, nullptr, people_, u"AGE  >  3", validated), S_OK);
  EXPECT_EQ(validated, u"AGE  >  3");
}

TEST_F(Validation, SessionUsersAreRewrittenWhereverTheyStand) {
  const struct {
    const char16_t* clause;
    // The exact text expected, spacing included. Every clause holds for bob alone, so running the
    // result finds one row if the name was put in correctly.
    const char16_t* rewritten;
  } cases[] = {
      {u"NAME = CURRENT_USER", u"NAME='bob'"},
      {u"UPPER(CURRENT_USER) = UPPER(NAME)", u"UPPER('bob')=UPPER(NAME)"},
      {u"NAME || CURRENT_USER = 'bobbob'", u"NAME ||'bob'='bobbob'"},
      {u"CASE WHEN NAME = CURRENT_USER THEN 1 ELSE 0 END = 1",
       u"CASE WHEN NAME='bob' THEN  1 ELSE  0 END= 1"},
      {u"NAME  =  'bob'", u"NAME  =  'bob'"},  // nothing to rewrite: given back as it is
  };
  for (const auto& [clause, rewritten] : cases) {
    String result;
    ASSERT_EQ(TranslateWhereClauseContainingCurrentUser(false, true, clause, u"bob", result), S_OK);
    EXPECT_EQ(ToUtf8(result), ToUtf8(rewritten));
    EXPECT_EQ(CountRows(people_, result), 1) << ToUtf8(result);
  }

  String result;
  // SQLite allows no window function in a WHERE clause, so this result cannot be run like the
  // others and only its text is searched.
  ASSERT_EQ(TranslateWhereClauseContainingCurrentUser(
                false, true, u"ROW_NUMBER() OVER (ORDER BY CURRENT_USER) = 1", u"bob", result),
            S_OK);
  EXPECT_EQ(result.find(u"CURRENT_USER"), String::npos) << ToUtf8(result);
  EXPECT_NE(result.find(u"'bob'"), String::npos) << ToUtf8(result);
  result.clear();
  EXPECT_EQ(TranslateWhereClauseContainingCurrentUser(false, true, u"NAME = (", u"bob", result),
            kErrorInvalidSql);
  // With the first flag set, even a clause that cannot be parsed is given back as it is and counts
  // as success; without it the same clause is refused.
  EXPECT_EQ(TranslateWhereClauseContainingCurrentUser(true, true, u"NAME = (", u"bob", result),
            S_OK);
  EXPECT_EQ(result, u"NAME = (");
  // With the second flag off, the session user stays in the text, so a caller that needs it
  // replaced must set the flag.
  EXPECT_EQ(TranslateWhereClauseContainingCurrentUser(false, false, u"NAME = CURRENT_USER", u"bob",
                                                      result),
            S_OK);
  EXPECT_EQ(result, u"NAME = CURRENT_USER");
}

TEST_F(Validation, InputIsCheckedAgainstTheFields) {
  IFieldsPtr fields;
  ASSERT_EQ(people_->get_Fields(&fields), S_OK);
  const struct {
    const char16_t* text;
    // Decides how far the fields are consulted. The syntax-only type accepts an unknown column.
    // For these statements the columns of a SELECT list are checked, but NOPE in the WHERE part of
    // a SELECT or DELETE passes.
    SqlInputTypeEnum type;
    HRESULT result;
    // The first unknown column when the result is kErrorSqlInvalidColumn. It stays empty on
    // success and also on a syntax error, so the code has to be read before the name.
    const char16_t* column;
  } cases[] = {
      {u"NOPE + 1", eSqlInputExpressionSyntax, S_OK, u""},
      {u"AGE + NOPE", eSqlInputExpression, kErrorSqlInvalidColumn, u"NOPE"},
      {u"AGE > 1 AND OTHER = 2", eSqlInputWhereClause, kErrorSqlInvalidColumn, u"OTHER"},
      {u"DELETE FROM People WHERE NOPE = 1", eSqlInputStatement, S_OK, u""},
      {u"SELECT NOPE FROM People WHERE AGE = 1", eSqlInputStatement, kErrorSqlInvalidColumn,
       u"NOPE"},
      {u"SELECT AGE FROM People WHERE NOPE = 1", eSqlInputStatement, S_OK, u""},
      {u"AGE >", eSqlInputWhereClause, kErrorSqlSyntax, u""},
  };
  for (const auto& [text, type, result, column] : cases) {
    String found;
    EXPECT_EQ(ParseSqlInput(text, type, fields, found), result) << ToUtf8(text);
    EXPECT_EQ(found, column) << ToUtf8(text);
  }
  String found;
  // Without fields there is nothing to compare AGE with, and the call fails instead of accepting
  // the name.
  EXPECT_EQ(ParseSqlInput(u"AGE", eSqlInputExpression, nullptr, found), E_INVALIDARG);
}

}  // namespace
}  // namespace morvath
