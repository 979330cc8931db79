/*
 * Checks the layer that turns names, conditions and values into queries on one system table, and
 * the function that swaps a table in a query's list. Each test works on a temporary database,
 * either with the catalog's tables or with a small table of its own. Much of it concerns telling
 * outcomes apart: no match, a query that is refused, a failure halfway through the rows and a
 * value that cannot be stored.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/queries/table_substitution.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/workspace/query_def.h"
#include "support/errors.h"
#include "support/stub_class.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

TEST(SystemTable, MatchesThePartsThatANameHas) {
  TempWorkspace workspace(SchemaForm::kPerKind);
  SystemTable datasets(workspace, c_tnFeatureDatasets);
  // The rows are inserted in this order and so get the ids 1 to 4 that the cases expect.
  for (const TextView name : {u"Straße", u"ann.Straße", u"db.bob.Straße", u"O'Hara"}) {
    ASSERT_OK(datasets.Insert(datasets.NameValues(name, {{c_fnFeatureDatasetsSRID, 1}})));
  }

  // A part missing from the name matches whatever the row has, so the plain name finds three rows,
  // while a wrong database finds none. The last name would match each row if it were pasted into
  // the SQL unquoted.
  const struct {
    TextView name;
    NameMatch match;
    std::vector<int32_t> ids;
  } cases[] = {
      {u"straße", NameMatch::kFolded, {1, 2, 3}},    {u"straße", NameMatch::kExact, {}},
      {u"ANN.straße", NameMatch::kFolded, {2}},      {u"db.bob.Straße", NameMatch::kExact, {3}},
      {u"other.bob.Straße", NameMatch::kFolded, {}}, {u"o'hara", NameMatch::kFolded, {4}},
      {u"x' OR 'a'='a", NameMatch::kExact, {}},
  };
  for (const auto& [name, match, expected] : cases) {
    std::vector<String> names;
    std::vector<int32_t> ids;
    ASSERT_OK(datasets.ListNames(datasets.IsNamed(name, match), names, &ids));
    std::ranges::sort(ids);
    EXPECT_EQ(ids, expected) << ToUtf8(name);
  }
}

TEST(SystemTable, AFailureAmongTheRowsIsNotTheirEnd) {
  TempWorkspace workspace(SchemaForm::kNone);
  workspace.PlainSql("CREATE TABLE Numbers (n INTEGER)");
  workspace.PlainSql("INSERT INTO Numbers VALUES (1), (2), (-9223372036854775808)");
  int32_t rows = 0;
  // The third row overflows in abs after two rows were delivered. ifRefused covers a query that
  // cannot start, so it must not turn this later failure into S_FALSE.
  const HRESULT result =
      SystemTable(workspace, u"Numbers")
          .Select({.columns = {u"n"}, .where = u"abs(n) > 0", .ifRefused = S_FALSE},
                  [&](const SystemRow&) { ++rows; });
  EXPECT_TRUE(FAILED(result));
  EXPECT_EQ(rows, 2);
  TakeErrorText();
}

TEST(SystemTable, AValueThatTheRowRefusesWritesNoRow) {
  TempWorkspace workspace(SchemaForm::kNone);
  workspace.PlainSql(
      "CREATE TABLE Kinds (ID INTEGER PRIMARY KEY AUTOINCREMENT, n INT32, t TEXT(8))");
  SystemTable kinds(workspace, u"Kinds");
  const HRESULT refused = kinds.Insert({{u"n", Variant(u"many")}, {u"t", Variant(u"x")}});
  EXPECT_TRUE(FAILED(refused));
  // The acceptable value comes first this time, and still no row is written. The third member of
  // the entry is the result to report when its value is refused.
  EXPECT_EQ(kinds.Insert({{u"t", Variant(u"x")}, {u"n", Variant(u"many"), E_FAIL}}), E_FAIL);
  TakeErrorText();
  EXPECT_EQ(workspace.PlainSql("SELECT count(*) FROM Kinds"), "0");
}

TEST(SystemTable, TellsWhatIsMissing) {
  TempWorkspace workspace(SchemaForm::kPerKind);
  EXPECT_EQ(SystemTable(workspace, c_tnExtensions).Insert({{u"Colour", 1}}), kErrorFieldNotFound);
  // A missing table makes the query refused, so the caller's S_FALSE is returned and no error text
  // stays behind.
  EXPECT_EQ(
      SystemTable(workspace, u"KIV_Absent").HasRow({.columns = {u"ID"}, .ifRefused = S_FALSE}),
      S_FALSE);
  EXPECT_EQ(TakeErrorText(), "");
  EXPECT_EQ(SystemTable(MakeObject<StubWorkspace>(), c_tnExtensions).DeleteByID(u"ID", 1),
            E_NOINTERFACE);
}

TEST(SubstituteTable, ReplacesOneTableOfTheList) {
  TempWorkspace workspace(SchemaForm::kNone);
  IQueryDefPtr query;
  ASSERT_OK(workspace.Features()->CreateQueryDef(&query));
  query->put_Tables(u"A,B, BB");
  // An empty replacement is refused and leaves the list alone, since B is still there for the next
  // call.
  EXPECT_EQ(KivCoreUtil::SubstituteTable(query, u"b", u""), kErrorTableInvalidName);
  ASSERT_OK(KivCoreUtil::SubstituteTable(query, u"b", u"X"));
  BString tables;
  query->get_Tables(&tables);
  // The entry is compared as a whole and without regard to case, so b replaces B but not BB. The
  // list is written anew, which changes the spacing.
  EXPECT_EQ(tables, u"A ,X ,BB");
}

}  // namespace
}  // namespace morvath
