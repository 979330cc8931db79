/*
 * Creates every table of c_kivSystemTableDefs in a workspace made with SchemaForm::kNone, then
 * asks SQLite's own schema and column information what a workspace of the kPerKind form contains.
 */
#include "morvath/catalog/definitions/system_table_defs.h"

#include <gtest/gtest.h>

#include "morvath/catalog/definitions/define_table.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

TEST(SystemTableDefs, EachCanBeCreatedWithItsIndexes) {
  const TempWorkspace workspace(SchemaForm::kNone);
  int number = 0;
  for (const TableDefEx& entry : c_kivSystemTableDefs) {
    // Numbered names keep the tables apart whatever the definitions are called; the failure
    // message gives the definition's own name.
    const String name = FromUtf8("KIV_" + std::to_string(++number));
    EXPECT_OK(KivCoreUtil::DefineTable(workspace, *entry.table, name)) << ToUtf8(entry.table->name);
  }
}

TEST(SystemTableDefs, AReleaseHasTheFormsOfItsTime) {
  const TempWorkspace workspace(SchemaForm::kPerKind);
  // An empty table gives 0, but a missing DisplayName column would make the statement fail, so
  // this shows that the column exists.
  EXPECT_EQ(workspace.PlainSql("SELECT count(DisplayName) FROM KIV_Toolboxes"), "0");
  EXPECT_EQ(workspace.PlainSql("SELECT name FROM sqlite_schema WHERE name IN ('KIV_Items', "
                               "'KIV_NetDatasets', 'KIV_ExtensionDatasets', 'KIV_ReplicaLog') "
                               "ORDER BY name"),
            "KIV_ExtensionDatasets\nKIV_ReplicaLog");
}

TEST(SystemTableDefs, KeysAndOwnersMayBeAbsent) {
  const TempWorkspace workspace(SchemaForm::kPerKind);
  EXPECT_EQ(workspace.PlainSql("SELECT count(*), sum(\"notnull\") FROM "
                               "pragma_table_info('KIV_RelClasses') WHERE name LIKE '%Key'"),
            "4|0");
  // The sum over no rows would be null, so 0 also shows that at least one of these columns is
  // there.
  EXPECT_EQ(workspace.PlainSql("SELECT sum(\"notnull\") FROM pragma_table_info('KIV_Networks') "
                               "WHERE name IN ('Owner', 'DatabaseName')"),
            "0");
}

}  // namespace
}  // namespace morvath
