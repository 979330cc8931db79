// The clauses that core writes on tables whose own names SQL must quote: with a space, a quote, a
// reserved word, or SQL of their own.

#include <gtest/gtest.h>

#include <string>

#include "morvath/core/queries/table_probes.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace_factory.h"
#include "morvath/platform/com/class_registry.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

std::string SqlName(TextView name) {
  String quoted(name);
  quoted.Replace(u"\"", u"\"\"");
  return '"' + ToUtf8(quoted) + '"';
}

class QuotedTableNames : public testing::TestWithParam<SchemaForm> {
 protected:
  QuotedTableNames() : workspace_(GetParam()) {}

  /// A table of rows 1 to 3 made with plain SQL.
  void MakePlain(TextView table, TextView id) {
    workspace_.PlainSql("CREATE TABLE " + SqlName(table) + " (" + SqlName(id) +
                        " INTEGER PRIMARY KEY, Name TEXT); INSERT INTO " + SqlName(table) +
                        " VALUES (1, 'a'), (2, 'b'), (3, 'c')");
  }

  TempWorkspace workspace_;
};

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
