/*
 * Tests smaller services of a workspace: making and checking GUID texts, shortening identifiers,
 * asking for the format of an SQL function, and describing the workspace as a data element. The
 * larger part turns catalog items into name objects. Those items are built in memory by a helper,
 * and the names are then read through the interfaces that suit their kind. Only the table item has
 * a real table behind it, because only its name is opened.
 */
#include <gtest/gtest.h>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/naming/class_names.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/workspace/fdb_workspace.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

class WorkspaceServices : public testing::Test {
 protected:
  // Declared before the reference that is bound to its workspace, as members are initialized in
  // this order.
  const TempWorkspace temp_;
  FdbWorkspace& workspace_ = static_cast<FdbWorkspace&>(*temp_.Get());
};

TEST_F(WorkspaceServices, MakeNewGuidsAndCheckTheirForm) {
  BString first, second;
  ASSERT_OK(workspace_.CreateGUID(&first));
  ASSERT_OK(workspace_.CreateGUID(&second));
  EXPECT_NE(String(first), String(second));
  // New GUIDs come in upper case, although the check below accepts lower case as well.
  EXPECT_EQ(String(first), ToUpper(first));
  EXPECT_EQ(workspace_.CreateGUID(nullptr), E_POINTER);

  // The form is exact apart from case: the braces are required, and one digit too few, one too
  // many or a character after the closing brace makes the text invalid.
  const struct {
    const char16_t* text;
    bool valid;
  } cases[] = {
      {u"{7a566981-C114-11d2-8A28-006097AFF44E}", true},
      {u"7A566981-C114-11D2-8A28-006097AFF44E", false},
      {u"{7A566981-C114-11D2-8A28-006097AFF44}", false},
      {u"{7A566981-C114-11D2-8A28-006097AFF44E0}", false},
      {u"{7A566981-C114-11D2-8A28-006097AFF44E}x", false},
  };
  for (const auto& [text, valid] : cases) {
    VARIANT_BOOL answer = VARIANT_FALSE;
    ASSERT_OK(workspace_.ValidateGUID(text, &answer));
    EXPECT_EQ(answer != VARIANT_FALSE, valid) << ToUtf8(text);
  }
  VARIANT_BOOL answer = VARIANT_FALSE;
  // An empty text is a wrong argument and not just an invalid GUID, so the call fails instead of
  // answering false.
  EXPECT_EQ(workspace_.ValidateGUID(TextView(), &answer), E_INVALIDARG);
}

TEST_F(WorkspaceServices, AnswerTheCommonPartOfTheDialect) {
  // At 300 characters the name is longer than a field name may be, so an applied limit must show.
  const String longName(300, u'n');
  BString truncated;
  // For identifier type 1 the text comes back whole, whereas the same text is shortened as a field
  // name.
  ASSERT_OK(workspace_.TruncateToLimit(static_cast<qeltIdentifierType>(1), longName, &truncated));
  EXPECT_EQ(String(truncated), longName);
  ASSERT_OK(workspace_.TruncateToLimit(qeltIdentifierField, longName, &truncated));
  EXPECT_LT(String(truncated).size(), longName.size());
  // Here a missing text gives E_POINTER, unlike ValidateGUID, which answers E_INVALIDARG.
  EXPECT_EQ(workspace_.TruncateToLimit(qeltIdentifierField, TextView(), &truncated), E_POINTER);

  BString format;
  // S_FALSE with an empty format says that there is none for this function; it is not a failure.
  EXPECT_EQ(workspace_.GetFunctionFormat(static_cast<qeltSQLFunctionName>(1),
                                         static_cast<qeltGeometryStorage>(0), 1, &format),
            S_FALSE);
  EXPECT_TRUE(String(format).empty());
}

TEST_F(WorkspaceServices, DescribeTheWorkspaceThroughTheMapper) {
  IDataElementPtr element;
  // The first argument may be null, and an element is still returned.
  ASSERT_OK(workspace_.GetWorkspaceDataElement(nullptr, &element));
  ASSERT_TRUE(element);
}

// Builds an item without storing it in the catalog. The path is written by hand, with a backslash
// before each part, and -1 stands for no dataset id.
ICatalogItemPtr MakeItem(const GUID& type, TextView name, TextView path, int32_t datasetId = -1) {
  const auto item = CreateObject<ICatalogItem>(kCatalogItemClass);
  item->put_Type(type);
  item->put_Name(name);
  item->put_Path(path);
  ICatalogItemEditPtr(item)->put_DatasetID(datasetId);
  return item;
}

TEST_F(WorkspaceServices, NameWhatACatalogItemDescribes) {
  temp_.CreateTable(u"Owners", {MakeOIDField(u"OBJECTID")});
  INamePtr name;
  ASSERT_OK(workspace_.GetNameObjectEx(MakeItem(kTableItemType, u"Owners", u"\\Owners"), &name));
  EXPECT_EQ(ValueOf(IDatasetNamePtr(name), &IDatasetName::get_Type), qeltDTTable);
  // The item knows nothing of its workspace, so the name must have been given it by the workspace
  // that made it.
  EXPECT_TRUE(ObjectOf(IDatasetNamePtr(name), &IDatasetName::get_WorkspaceName));
  IUnknownPtr opened;
  ASSERT_OK(name->Open(&opened));
  EXPECT_EQ(NameOf(IDatasetPtr(opened)), u"Owners");

  // No class Rivers exists; everything read below comes from this item. The id 9 becomes the
  // object class id, the second subtype the shape type, and the first info text the name of the
  // shape field.
  const ICatalogItemPtr rivers = MakeItem(kFeatureClassItemType, u"Rivers", u"\\Hydro\\Rivers", 9);
  rivers->put_DatasetSubtype1(qeltFTSimple);
  rivers->put_DatasetSubtype2(qeltGeometryPolyline);
  rivers->put_DatasetInfo1(u"Shape");
  ASSERT_OK(workspace_.GetNameObjectEx(rivers, &name));
  const IFeatureClassNamePtr features(name);
  ASSERT_TRUE(features);
  EXPECT_EQ(NameOf(IDatasetNamePtr(name)), u"Rivers");
  EXPECT_EQ(ValueOf(IObjectClassNamePtr(name), &IObjectClassName::get_ObjectClassID), 9);
  EXPECT_EQ(ValueOf(features, &IFeatureClassName::get_ShapeType), qeltGeometryPolyline);
  EXPECT_EQ(TextOf(features, &IFeatureClassName::get_ShapeFieldName), u"Shape");
  // Hydro is mentioned only in the path "\Hydro\Rivers", so the parent's name must have been taken
  // from there.
  const IDatasetNamePtr parent = ObjectOf(IFeatureDatasetMemberNamePtr(name),
                                          &IFeatureDatasetMemberName::get_FeatureDatasetName);
  EXPECT_EQ(NameOf(parent), u"Hydro");
  EXPECT_EQ(ValueOf(parent, &IDatasetName::get_Type), qeltDTFeatureDataset);

  // The workspace's own item names the workspace; an item that is no dataset names nothing.
  ASSERT_OK(workspace_.GetNameObjectEx(MakeItem(kWorkspaceItemType, {}, u"\\"), &name));
  EXPECT_TRUE(IWorkspaceNamePtr(name));
  // `name` still holds the workspace's name from the call before, and it must be null after this
  // failure.
  EXPECT_TRUE(FAILED(
      workspace_.GetNameObjectEx(MakeItem(kRangeDomainItemType, u"Depths", u"\\Depths"), &name)));
  EXPECT_FALSE(name);
  EXPECT_EQ(workspace_.GetNameObjectEx(nullptr, &name), E_POINTER);
}

}  // namespace
}  // namespace morvath
