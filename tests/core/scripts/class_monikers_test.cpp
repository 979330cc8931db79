/*
 * Converts the class names inside script calls to item ids, back to names, or to names that suit
 * another workspace. The fixture stores items in the catalog of a temporary workspace and returns
 * their ids as text, from which the tests build the scripts they expect. The kind of call decides
 * which kind of item is looked up, and text that can't be converted stays as it was.
 */
#include "morvath/core/scripts/class_monikers.h"

#include <gtest/gtest.h>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/names/item_types.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath::TamzoKivUtils {
namespace {

class ClassMonikers : public testing::Test {
 protected:
  // The id is read from the stored item that the catalog gives back, since that is the one a
  // conversion writes into a script.
  String AddItem(const GUID& type, TextView name) {
    ICatalogEditPtr catalog;
    EXPECT_OK(KivCatalogUtil::GetCatalog(workspace_, &catalog));
    const auto item = CreateObject<ICatalogItem>(kCatalogItemClass);
    item->put_Name(name);
    item->put_Type(type);
    ICatalogItemPtr stored;
    EXPECT_OK(catalog->AddItem(item, kPathlessContainerId, &stored));
    return GuidToText(ValueOf(stored, &ICatalogItem::get_UUID));
  }

  // The catalog form is needed because AddItem asks this workspace for its catalog.
  TempWorkspace workspace_{SchemaForm::kCatalog};
};

TEST_F(ClassMonikers, LookUpEachCallsKindOfItemAndConvertBack) {
  const String parcels = AddItem(kTableItemType, u"Parcels");
  const String owns = AddItem(kRelationshipClassItemType, u"Owns");
  // One call uses single quotes and the other double ones, with a line break between them. All of
  // this must survive both directions, as only the text inside the quotes is replaced.
  const String script =
      u"var p = FeatureSetByName($datastore, 'Parcels');\n"
      u"return FeatureSetByRelationshipClass($feature, \"Owns\")";
  const String monikers = u"var p = FeatureSetByName($datastore, '" + parcels +
                          u"');\nreturn FeatureSetByRelationshipClass($feature, \"" + owns + u"\")";
  EXPECT_EQ(ConvertFeatureSetNamesToMonikers(script.c_str(), workspace_), monikers);
  EXPECT_EQ(ConvertMonikersToFeatureSetNames(monikers.c_str(), workspace_), script);

  // A relationship class is no table, nor the other way round: the scan stops and keeps its text.
  const String crossed =
      u"FeatureSetByName($datastore, 'Owns'); FeatureSetByRelationshipClass($feature, 'Parcels')";
  EXPECT_EQ(ConvertFeatureSetNamesToMonikers(crossed.c_str(), workspace_), crossed);
  // Stopping at the unknown name X doesn't undo earlier work: Parcels keeps the id it was given.
  const String half =
      u"FeatureSetByName($datastore, 'Parcels'); FeatureSetByRelationshipClass($f, 'X')";
  EXPECT_EQ(
      ConvertFeatureSetNamesToMonikers(half.c_str(), workspace_),
      u"FeatureSetByName($datastore, '" + parcels + u"'); FeatureSetByRelationshipClass($f, 'X')");
}

TEST_F(ClassMonikers, LeaveScriptsAloneWithoutCallsOrWorkspace) {
  AddItem(kTableItemType, u"Parcels");
  // The cast gives the null the same type as the other entries, which a braced list in a range
  // loop requires.
  for (const char16_t* script : {u"return 1", u"", static_cast<const char16_t*>(nullptr)}) {
    EXPECT_EQ(ConvertFeatureSetNamesToMonikers(script, workspace_), String(script));
  }
  const char16_t* call = u"FeatureSetByName($datastore, 'Parcels')";
  // The three conversions share one signature, so a single loop can check that a null workspace
  // returns the script unchanged.
  for (const auto convert : {ConvertFeatureSetNamesToMonikers, ConvertMonikersToFeatureSetNames,
                             ConvertFeatureSetNamesToTargetWorkspace}) {
    EXPECT_EQ(convert(call, nullptr), String(call));
  }
  // Quoted text that is not an id is kept, and the call around it too.
  EXPECT_EQ(
      ConvertMonikersToFeatureSetNames(u"FeatureSetByName($datastore, 'no guid')", workspace_),
      u"FeatureSetByName($datastore, 'no guid')");
}

TEST_F(ClassMonikers, RequalifyOnlyQualifiedNames) {
  // No items are added first, so the result doesn't depend on finding the classes in the catalog.
  // db.owner.Owns loses its qualifiers here, while Parcels has none and stays.
  EXPECT_EQ(ConvertFeatureSetNamesToTargetWorkspace(
                u"FeatureSetByName($datastore, 'Parcels') + "
                u"FeatureSetByRelationshipClass($feature, 'db.owner.Owns')",
                workspace_),
            u"FeatureSetByName($datastore, 'Parcels') + "
            u"FeatureSetByRelationshipClass($feature, 'Owns')");
}

}  // namespace
}  // namespace morvath::TamzoKivUtils
