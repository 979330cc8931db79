/*
 * Looks up a single catalogued table by name, id and model name through FdaCoreUtil, expecting the
 * answers to match the stored item and a miss to give S_FALSE.
 */
#include "catalog/items/contents_fixture.h"
#include "morvath/core/workspaces/object_class_lookups.h"

namespace morvath {
namespace {

using ObjectClassLookups = CatalogContentsTest;

TEST_F(ObjectClassLookups, AskTheCatalogWhereThereIsOne) {
  const auto roads = NewElement<IDEKivTable>(kDETableClass, u"Roads");
  roads->put_ModelName(u"Streets");
  const int32_t roadsId = ValueOf(Item(Add(roads)), &ICatalogItem::get_DatasetID);
  ASSERT_GT(roadsId, 0);

  int32_t id = -1;
  BString text;
  // The lower-case name must still find Roads.
  ASSERT_OK(FdaCoreUtil::GetObjectClassID(workspace_, u"roads", &id));
  EXPECT_EQ(id, roadsId);
  EXPECT_EQ(FdaCoreUtil::GetObjectClassID(workspace_, u"Rivers", &id), S_FALSE);
  ASSERT_OK(FdaCoreUtil::GetObjectClassName(workspace_, roadsId, &text));
  EXPECT_EQ(text, u"Roads");
  ASSERT_OK(FdaCoreUtil::GetObjectClassModelName(workspace_, u"Roads", &text));
  EXPECT_EQ(text, u"Streets");

  // At this point text still holds Streets from the lookup above, so the null check shows that a
  // miss clears the output.
  EXPECT_EQ(FdaCoreUtil::GetObjectClassName(workspace_, roadsId + 100, &text), S_FALSE);
  EXPECT_TRUE(text.IsNull());
  EXPECT_EQ(FdaCoreUtil::GetObjectClassModelName(workspace_, u"Rivers", &text), S_FALSE);
  EXPECT_TRUE(text.IsNull());
}

}  // namespace
}  // namespace morvath
