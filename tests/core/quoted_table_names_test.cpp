// The clauses that core writes on tables whose own names or id columns SQL must quote. Each chooses
// the rows that it names, and no other.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvath/core/cursors/cursor_util.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/queries/table_probes.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace_factory.h"
#include "morvath/platform/com/class_registry.h"
#include "support/errors.h"
#include "support/odd_names.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using Ids = std::vector<int64_t>;

class QuotedTableNames : public testing::TestWithParam<SchemaForm> {
 protected:
  QuotedTableNames() : workspace_(GetParam()) {}

  /// A table of rows 1 to 3 made with plain SQL.
  void MakePlain(TextView table, TextView id) {
    workspace_.PlainSql("CREATE TABLE " + SqlName(table) + " (" + SqlName(id) +
                        " INTEGER PRIMARY KEY, Name TEXT); INSERT INTO " + SqlName(table) +
                        " VALUES (1, 'a'), (2, 'b'), (3, 'c')");
  }

  /// The same, registered with `id` as its id column.
  ITablePtr Make(const std::string& table, TextView id) {
    MakePlain(FromUtf8(table), id);
    int32_t classId = 0;
    EXPECT_OK(IClassSchemaEditPtr(workspace_.OpenTable(FromUtf8(table)))
                  ->RegisterAsObjectClass(id, {}, &classId));
    return workspace_.OpenTable(FromUtf8(table));
  }

  TempWorkspace workspace_;
};

TEST_P(QuotedTableNames, IdClausesChooseTheRowsOfTheirIds) {
  for (const OddNames& names : kOddNames) {
    SCOPED_TRACE(names.label);
    const ITablePtr table = Make(std::string("Roads_") + names.label, names.id);
    ASSERT_TRUE(table);
    const int64_t ids[] = {2, 3};
    String clause;
    ASSERT_OK(CursorUtil::CreateIDWhereClause(table, 1, ids, VARIANT_FALSE, clause));
    EXPECT_EQ(IdsWhere(table, clause), Ids{2});
    ASSERT_OK(CursorUtil::CreateIDWhereClause(table, 2, ids, VARIANT_TRUE, clause));
    EXPECT_EQ(IdsWhere(table, clause), Ids{1});
    ASSERT_OK(CursorUtil::CreateIDWhereClause(table, 0, nullptr, VARIANT_FALSE, clause));
    EXPECT_EQ(IdsWhere(table, clause), Ids{});

    // The ids that a column of another table holds: the caller names the columns.
    const String lanesName = u"Lane " + FromUtf8(names.label);
    MakePlain(lanesName, u"OBJECTID");
    workspace_.PlainSql("UPDATE " + SqlName(lanesName) + " SET Name = OBJECTID + 1");
    const ITablePtr lanes = workspace_.OpenTable(lanesName);
    ASSERT_OK(CursorUtil::CreateIDWhereClause(table, lanes, u"Name", u"OBJECTID", 2, VARIANT_FALSE,
                                              clause));
    EXPECT_EQ(IdsWhere(table, clause), Ids{3});
    ASSERT_OK(CursorUtil::CreateIDWhereClause(table, lanes, u"Name", u"OBJECTID", 2, VARIANT_TRUE,
                                              clause));
    EXPECT_EQ(IdsWhere(table, clause), (Ids{1, 2}));
  }
}

// The extreme ids of a table, in its workspace and in a file workspace, which takes them from a
// subquery on the table.
TEST_P(QuotedTableNames, FindTheExtremeIdsOfTheTable) {
  // Brackets are the workspace's own delimiters in a table's name.
  constexpr const char16_t* kTables[] = {u"Road Ways", u"Ro\"ads", u"Order", u"1 = 1 OR Roads"};
  for (const char16_t* name : kTables) MakePlain(name, u"OBJECTID");
  const auto factory = CreateObject<IWorkspaceFactory>(kFileKIVWorkspaceFactoryClass);
  ASSERT_TRUE(factory);
  IWorkspacePtr files;
  ASSERT_OK(factory->OpenFromFile(workspace_.Path(), &files));
  for (IWorkspace* workspace : {workspace_.Get(), files.Get()}) {
    for (const char16_t* name : kTables) {
      SCOPED_TRACE(ToUtf8(name));
      ITablePtr table;
      ASSERT_OK(IFeatureWorkspacePtr(workspace)->OpenTable(name, &table));
      int64_t oid = 0;
      EXPECT_OK(KivCoreUtil::GetExtremeOID(table, true, &oid));
      EXPECT_EQ(oid, 3);
      EXPECT_OK(KivCoreUtil::GetExtremeOID(table, false, &oid));
      EXPECT_EQ(oid, 1);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, QuotedTableNames, testing::ValuesIn(kBothSchemaForms));

}  // namespace
}  // namespace morvath
