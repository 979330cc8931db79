/*
 * Checks that items added through one ServiceItems object are in the KIV_ServiceItems table once
 * that object has been destroyed, and that a second object on the same workspace finds them.
 */
#include "morvath/catalog/services/service_items.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

TEST(ServiceItems, CreatesItsTableAndWritesItsRowsWhenItEnds) {
  TempWorkspace workspace(SchemaForm::kNone);
  {
    ServiceItems writer;
    EXPECT_EQ(writer.AddItem(1, u"early", 6, {}, {}), E_FAIL);
    ASSERT_OK(writer.Init(workspace));
    ASSERT_OK(writer.AddItem(1, u"roads", 7, u"Roads", {}));
    ASSERT_OK(writer.AddItem(2, u"rivers", 8, {}, u"blue"));
  }

  ServiceItems reader;
  ASSERT_OK(reader.Init(workspace));
  BString info;
  ASSERT_OK(reader.GetItem(8, info));
  // Id 6 was refused before Init, so no row has it. The miss must leave info alone: the next check
  // still expects the name found for id 8.
  EXPECT_EQ(reader.GetItem(6, info), S_FALSE);
  EXPECT_EQ(info, u"rivers");
  EXPECT_EQ(
      ReadRows(workspace.OpenTable(u"KIV_ServiceItems"), u"ItemType,DatasetName", u"ItemId = 7"),
      (ValueRows{{1, u"Roads"}}));
}

}  // namespace
}  // namespace morvath
