/*
 * Asks a table whether it has rows and for its highest and lowest object ID, and a geometry
 * definition whether its grid sizes make a simple index. The table is probed before and after rows
 * are inserted by SQL.
 */
#include <gtest/gtest.h>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/queries/table_probes.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/platform/com/class_registry.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath::KivCoreUtil {
namespace {

TEST(TableProbes, SeeTheRowsOfATable) {
  const TempWorkspace workspace(SchemaForm::kNone);
  const ITablePtr table = workspace.CreateTable(
      u"Roads", {MakeOIDField(u"ID"), MakeField(u"Lanes", qeltFieldTypeInteger)});
  // Starts at 9 so that the 0 shows the probe writes its output even when there is no row.
  int64_t oid = 9;
  EXPECT_EQ(IsEmptyTable(table), S_OK);
  EXPECT_EQ(GetExtremeOID(table, true, &oid), S_OK);
  EXPECT_EQ(oid, 0);

  workspace.PlainSql("INSERT INTO Roads (ID) VALUES (7), (3), (40)");
  VARIANT_BOOL isEmpty = VARIANT_TRUE;
  // The return code carries the answer too: S_FALSE means there are rows, and it is not an error.
  // The output argument can be left out.
  EXPECT_EQ(IsEmptyTable(table, &isEmpty), S_FALSE);
  EXPECT_FALSE(isEmpty);
  EXPECT_OK(GetExtremeOID(table, true, &oid));
  EXPECT_EQ(oid, 40);
  EXPECT_OK(GetExtremeOID(table, false, &oid));
  EXPECT_EQ(oid, 3);
}

TEST(TableProbes, OneNegativeGridSizeIsNotSimple) {
  const auto definition = CreateObject<IGeometryDefEdit>(kGeometryDefClass);
  definition->put_GridCount(3);
  definition->put_GridSize(0, 1000);
  // Index 2 is the last of the three grids. A size of 0 there is still simple, while -1 is not.
  for (const double last : {0.0, -1.0}) {
    ASSERT_OK(definition->put_GridSize(2, last));
    VARIANT_BOOL isSimple = 1;
    EXPECT_OK(IsSimpleGridIndex(IGeometryDefPtr(definition), &isSimple));
    EXPECT_EQ(isSimple, last < 0 ? VARIANT_FALSE : VARIANT_TRUE);
  }
}

}  // namespace
}  // namespace morvath::KivCoreUtil
