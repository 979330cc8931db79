// Names quoted for SQL, clauses combined, and key values made into conditions.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/names/ownership.h"
#include "morvath/core/queries/query_names.h"
#include "morvath/core/queries/where_clauses.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/sql/workspace/key_values.h"
#include "support/failing_set.h"
#include "support/mock_workspace.h"
#include "support/stub_class.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using testing::_;
using testing::NiceMock;
using testing::Return;

// Both functions rewrite the string they are given in place. The loop compares the text they
// produce, and the rows inserted afterwards show what such a name does inside a real condition.
TEST(QueryNames, DelimitedNamesCanNotCloseTheirQuotes) {
  TempWorkspace workspace;
  const ISQLSyntaxPtr syntax(workspace.Get());
  // The same names as the database stores them, whose quotes are their own, and which are
  // delimited only where SQL would misread them.
  const struct {
    const char16_t* name;
    // Expected from AddDelimitersToIdentifier. A name that already is one well-formed delimited
    // identifier is kept; anything else is wrapped, with each inner quote doubled. So a"b becomes
    // "a""b", while "a" OR 1=1 OR "b" begins and ends with quotes but has single ones inside, and
    // is therefore wrapped as a whole.
    const char16_t* delimited;
    // Expected from CheckStoredFieldName, which takes quotes as characters of the name. "kept"
    // thus gains doubled quotes and an outer pair, where the other function leaves it alone, and
    // plain stays bare.
    const char16_t* stored;
  } cases[] = {
      {u"plain", u"\"plain\"", u"plain"},
      {u"select", u"\"select\"", u"\"select\""},
      {u"a\fb", u"\"a\fb\"", u"\"a\fb\""},
      {u"a\"b", u"\"a\"\"b\"", u"\"a\"\"b\""},
      {u"\"kept\"", u"\"kept\"", u"\"\"\"kept\"\"\""},
      {u"\"a\"\"b\"", u"\"a\"\"b\"", u"\"\"\"a\"\"\"\"b\"\"\""},
      {u"\"a\" OR 1=1 OR \"b\"", u"\"\"\"a\"\" OR 1=1 OR \"\"b\"\"\"",
       u"\"\"\"a\"\" OR 1=1 OR \"\"b\"\"\""},
      {u"x\"; DROP TABLE t; --", u"\"x\"\"; DROP TABLE t; --\"", u"\"x\"\"; DROP TABLE t; --\""},
      {u"\"", u"\"\"\"\"", u"\"\"\"\""},
  };
  for (const auto& [name, delimited, stored] : cases) {
    String text = name;
    ASSERT_EQ(FdaCoreUtil::AddDelimitersToIdentifier(syntax, text), S_OK);
    EXPECT_EQ(ToUtf8(text), ToUtf8(delimited));
    // The first call has overwritten text, so it must start again from the raw name. Otherwise the
    // second function would be given the delimiters just added.
    text = name;
    ASSERT_EQ(FdaCoreUtil::CheckStoredFieldName(syntax, text), S_OK);
    EXPECT_EQ(ToUtf8(text), ToUtf8(stored));
  }

  // Left bare, this name would widen the condition to every row; quoted, it names no column.
  const ITablePtr table = workspace.CreateTable(
      u"Odd", {MakeOIDField(u"OBJECTID"), MakeField(u"Code", qeltFieldTypeInteger)});
  // Two rows with different codes are needed to tell a condition that finds one row from a
  // condition that finds both.
  InsertRow(table, {{u"Code", 4}});
  InsertRow(table, {{u"Code", 5}});
  // The outer quotes are missing on purpose. Wrapped without doubling, the text reads "Code" = 4
  // OR "Code" = 5, which holds for both rows, hence the count of 2 below.
  const String attack = u"Code\" = 4 OR \"Code";
  EXPECT_EQ(CountRows(table, u"\"" + attack + u"\" = 5"), 2);
  String name = attack;
  ASSERT_EQ(FdaCoreUtil::AddDelimitersToIdentifier(syntax, name), S_OK);
  EXPECT_ANY_THROW(CountRows(table, name + u" = 5"));
  name = u"Code";
  FdaCoreUtil::AddDelimitersToIdentifier(syntax, name);
  // An ordinary name delimited by the same call still reads its column, so the throw above comes
  // from the name and not from the quoting.
  EXPECT_EQ(CountRows(table, name + u" = 5"), 1);
}

TEST(QueryNames, OnlyNamesTheDatabaseWouldMisreadAreDelimited) {
  TempWorkspace workspace;
  const ISQLSyntaxPtr syntax(workspace.Get());
  const struct {
    const char16_t* name;
    // Governs reserved words only: select is quoted with the flag set and Select stays bare
    // without it, while a b is quoted although the flag is off, because of its space.
    bool reservedWords;
    // An empty name stays empty, a name that is already delimited gains no second pair of quotes,
    // and a letter outside ASCII is no reason to quote.
    const char16_t* checked;
  } cases[] = {
      {u"", true, u""},
      {u"plain", true, u"plain"},
      {u"select", true, u"\"select\""},
      {u"Select", false, u"Select"},
      {u"a b", false, u"\"a b\""},
      {u"\"a b\"", true, u"\"a b\""},
      // Control characters, whether or not the dialect lists them.
      {u"a\fOR\fb", false, u"\"a\fOR\fb\""},
      {u"a\vb", false, u"\"a\vb\""},
      {u"a\x01", false, u"\"a\x01\""},
      {u"a\x7F", false, u"\"a\x7F\""},
      {u"caf\u00E9", false, u"caf\u00E9"},
  };
  for (const auto& [name, reservedWords, checked] : cases) {
    String text = name;
    ASSERT_EQ(FdaCoreUtil::CheckQueryFieldName(syntax, text, reservedWords), S_OK);
    EXPECT_EQ(ToUtf8(text), ToUtf8(checked));
  }

  BString query;
  ASSERT_EQ(FdaCoreUtil::GetQueryTableName(workspace, u"%temp", &query), S_OK);
  EXPECT_EQ(query.View(), u"%temp");
  // The query still holds %temp from the call before, so finding it empty afterwards shows that
  // the failing call clears its output.
  EXPECT_EQ(FdaCoreUtil::GetQueryTableName(nullptr, u"t", &query), E_UNEXPECTED);
  EXPECT_TRUE(query.empty());
}

// The lookup of a field name needs parsing, then qualification of the table and of the column. An
// error from the workspace must come back unchanged, with no half-built name.
TEST(QueryNames, AFailingSyntaxGivesItsCodeAndNoName) {
  auto workspace = MakeObject<NiceMock<MockWorkspace>>();
  ON_CALL(*workspace, ParseColumnName(_, _, _, _, _)).WillByDefault(Return(E_ACCESSDENIED));
  BString name;
  EXPECT_EQ(FdaCoreUtil::GetQueryFieldName(workspace.Get(), u"a.b", &name), E_ACCESSDENIED);
  EXPECT_TRUE(name.empty());

  // In gMock the latest matching ON_CALL wins, so these replace the failing parse. The first two
  // steps now succeed and only the column step fails, with a code different from the earlier one,
  // so the two failures cannot be confused.
  ON_CALL(*workspace, ParseColumnName(_, _, _, _, _)).WillByDefault(Return(S_OK));
  ON_CALL(*workspace, QualifyTableName(_, _, _, _)).WillByDefault(Return(S_OK));
  ON_CALL(*workspace, QualifyColumnName(_, _, _)).WillByDefault(Return(E_OUTOFMEMORY));
  EXPECT_EQ(FdaCoreUtil::GetQueryFieldName(workspace.Get(), u"a.b", &name), E_OUTOFMEMORY);
  EXPECT_TRUE(name.empty());
}

TEST(QueryNames, TheConnectedUserOwnsWhatItsNameQualifies) {
  const struct {
    const char16_t* owner;  ///< as the table's name gives it
    // No value means that the connection has no USER property at all, which differs from an empty
    // USER: for a table without an owner the first gives S_OK and the second S_FALSE.
    std::optional<String> user;
    // S_FALSE is a success code, so callers have to compare with S_OK rather than use SUCCEEDED.
    // ANN and ann count as the same user.
    HRESULT owns;
  } cases[] = {
      {u"", std::nullopt, S_OK},       {u"", u"ann", S_FALSE},    {u"", u"", S_FALSE},
      {u"ANN", u"ann", S_OK},          {u"ann", u"bob", S_FALSE}, {u"ann", u"", S_FALSE},
      {u"ann", std::nullopt, S_FALSE},
  };
  for (const auto& [owner, user, owns] : cases) {
    auto workspace = MakeObject<NiceMock<MockWorkspace>>();
    ON_CALL(*workspace, ParseTableName(_, _, _, _))
        .WillByDefault([owner](TextView, BSTR*, BSTR* parsedOwner, BSTR* table) {
          Answer(parsedOwner, owner);
          return Answer(table, u"t");
        });
    const IPropertySetPtr connection =
        user ? MakePropertySet({{u"USER", *user}}) : MakePropertySet();
    ON_CALL(*workspace, get_ConnectionProperties(_))
        .WillByDefault([connection](IPropertySet** set) { return Answer(set, connection); });
    EXPECT_EQ(FdaCoreUtil::UserIsOwner(workspace.Get(), u"t"), owns)
        << ToUtf8(owner) << " / " << (user ? ToUtf8(*user) : "no user");
  }
  // A missing workspace is an error, not the answer that the user is no owner. The cast gives the
  // null pointer its interface type.
  EXPECT_EQ(FdaCoreUtil::UserIsOwner(static_cast<IWorkspace*>(nullptr), u"t"), E_POINTER);
}

// Two clauses count as repeats when they differ only in the case of unquoted text. Inside single
// or double quotes case matters, so 'a' and 'A' are both kept.
TEST(WhereClauses, APairDropsOnlyWhatRepeatsTheFirst) {
  const struct {
    const char16_t* first;
    const char16_t* second;
    const char16_t* both;
    // An empty clause sets no limit, so OR with one gives an empty result, whereas AND simply
    // keeps the other clause.
    const char16_t* either;
  } cases[] = {
      {u"NAME = 'a'", u"NAME = 'A'", u"(NAME = 'a') AND (NAME = 'A')",
       u"(NAME = 'a') OR (NAME = 'A')"},
      {u"name = 'a'", u"NAME = 'a'", u"name = 'a'", u"name = 'a'"},
      {u"\"Name\" = 1", u"\"NAME\" = 1", u"(\"Name\" = 1) AND (\"NAME\" = 1)",
       u"(\"Name\" = 1) OR (\"NAME\" = 1)"},
      {u"", u"B = 1", u"B = 1", u""},
      {u"A = 1", u"", u"A = 1", u""},
  };
  for (const auto& [first, second, both, either] : cases) {
    BString combined;
    ASSERT_EQ(KivCoreUtil::CombineWhereClausesByANDCondition(first, second, &combined), S_OK);
    EXPECT_EQ(ToUtf8(combined), ToUtf8(both));
    ASSERT_EQ(KivCoreUtil::CombineWhereClausesByORCondition(first, second, &combined), S_OK);
    EXPECT_EQ(ToUtf8(combined), ToUtf8(either));
  }
  BString combined;
  EXPECT_EQ(KivCoreUtil::CombineWhereClausesByANDCondition({u"A = 1", u"", u"B = 2"}, &combined),
            S_OK);
  // Both orders are accepted, so callers of the list form should not rely on the order of the
  // parts. The empty entry adds no pair of parentheses.
  EXPECT_TRUE(combined.View() == u"(A = 1) AND (B = 2)" ||
              combined.View() == u"(B = 2) AND (A = 1)");
  EXPECT_EQ(KivCoreUtil::CombineWhereClausesByORCondition({u"A = 1", u""}, &combined), S_OK);
  EXPECT_EQ(combined.View(), u"");
}

TEST(WhereClauses, ListsOfIdsAndTextsHaveOneFormForAnyLength) {
  GUID guid = {};
  guid.Data1 = 0xA;
  BString clause;
  ASSERT_EQ(KivCoreUtil::GetInClauseWithGlobalIDs(u"GID", std::vector<GUID>{guid}, &clause), S_OK);
  EXPECT_EQ(clause.View(), u"GID = '{0000000A-0000-0000-0000-000000000000}'");
  // The repeated a1 shows that duplicates stay in the list, and it's that a quote within a value
  // is doubled.
  const std::vector<String> texts = {u"a1", u"it's", u"a1"};
  ASSERT_EQ(KivCoreUtil::GetInClauseWithGlobalIDs(u"GID", texts, &clause), S_OK);
  EXPECT_EQ(clause.View(), u"GID IN ( 'a1', 'it''s', 'a1' ) ");
  ASSERT_EQ(KivCoreUtil::GetInClauseWithStrings(u"NAME", texts, u"N", &clause), S_OK);
  EXPECT_EQ(clause.View(), u"NAME IN ( N'a1', N'it''s', N'a1' ) ");
  const std::vector<int64_t> ids = {5, 9};
  ASSERT_EQ(KivCoreUtil::GetInClauseWithObjectIDs(u"OID", ids, &clause), S_OK);
  EXPECT_EQ(clause.View(), u"OID IN ( 5, 9 ) ");

  // An empty list is answered with S_FALSE before the null output matters; with values to write,
  // the same null gives E_POINTER.
  EXPECT_EQ(KivCoreUtil::GetInClauseWithGlobalIDs(u"GID", std::vector<GUID>{}, nullptr), S_FALSE);
  EXPECT_EQ(KivCoreUtil::GetInClauseWithStrings(u"NAME", {}, u"", nullptr), S_FALSE);
  EXPECT_EQ(KivCoreUtil::GetInClauseWithObjectIDs(u"OID", ids, nullptr), E_POINTER);
  EXPECT_EQ(KivCoreUtil::GetInClauseWithStrings(u"NAME", texts, u"", nullptr), E_POINTER);
}

// Holds a table whose three keys are a, null and it's, together with the rows read back from it,
// for the tests that turn rows into a key list.
class KeyLists : public testing::Test {
 protected:
  void SetUp() override {
    table_ = workspace_.CreateTable(
        u"Keys", {MakeOIDField(u"OBJECTID"), MakeField(u"Code", qeltFieldTypeString)});
    for (const Variant& code : {Variant(u"a"), Variant(), Variant(u"it's")}) {
      rows_.push_back(RowOf(InsertRow(table_, {{u"Code", code}})));
    }
  }

  IRowPtr RowOf(int64_t oid) const {
    IRowPtr row;
    // A fatal ASSERT needs a function that returns void, so a failed read is only recorded here
    // and the row may come back null.
    EXPECT_EQ(table_->GetRow(oid, &row), S_OK);
    return row;
  }

  // Declared first and so destroyed last: the rows and the table are released before their
  // workspace goes.
  TempWorkspace workspace_;
  ITablePtr table_;
  std::vector<IRowPtr> rows_;
};

TEST_F(KeyLists, LeaveOutNullKeysAndMembersThatAreNoRows) {
  std::vector<IUnknownPtr> members(rows_.begin(), rows_.end());
  members.push_back(MakeStringArray());
  String list;
  // Field index 1 is Code, as OBJECTID has index 0. The null key and the string array must both
  // drop out without failing the call.
  EXPECT_EQ(KivCoreUtil::ExtractKeyQuery(MakeObject<FailingSet>(members, S_FALSE).Get(), 1, list),
            S_OK);
  EXPECT_EQ(list, u"IN ( 'a', 'it''s' )");
  EXPECT_EQ(KivCoreUtil::ExtractKeyQuery(MakeObject<ListCursor>(rows_, S_FALSE).Get(), 1, list),
            S_OK);
  EXPECT_EQ(list, u"IN ( 'a', 'it''s' )");
}

TEST_F(KeyLists, AFailingReadIsNoEndOfTheKeys) {
  // Starts with old text, so that the empty result below proves that a failed read clears the list
  // instead of leaving earlier keys in it.
  String list = u"old";
  EXPECT_EQ(
      KivCoreUtil::ExtractKeyQuery(MakeObject<ListCursor>(rows_, E_ACCESSDENIED).Get(), 1, list),
      E_ACCESSDENIED);
  EXPECT_EQ(list, u"");
  std::vector<IUnknownPtr> members(rows_.begin(), rows_.end());
  EXPECT_EQ(
      KivCoreUtil::ExtractKeyQuery(MakeObject<FailingSet>(members, E_ACCESSDENIED).Get(), 1, list),
      E_ACCESSDENIED);
  EXPECT_EQ(list, u"");
  // The cursor ends normally here, but the table has no field 99, so the failure comes from
  // reading the value. Only failure as such is required, not a certain code.
  EXPECT_TRUE(
      FAILED(KivCoreUtil::ExtractKeyQuery(MakeObject<ListCursor>(rows_, S_FALSE).Get(), 99, list)));
  EXPECT_EQ(list, u"");
}

}  // namespace
}  // namespace morvath
