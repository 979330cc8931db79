// What a class does with the relationship classes that the catalog lists it in: whether it has
// attachments, and renaming. The relationship classes are put into the catalog by hand, as storage
// that has them would.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "morvath/catalog/elements/element_builders.h"
#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_paths.h"
#include "morvath/catalog/items/item_placement.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/attachments.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/relationship_class_element.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/platform/com/class_registry.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// Checks how a class in the catalog form reads and updates the relationship classes it belongs to,
// for attachments and for renaming. Tables are made through the workspace, but Relate writes a
// relationship class as a catalog item with links to its members, so both tables must exist before
// it runs. Tests then act on the opened tables and compare error codes, the stored definition that
// Ends reads back, and plain SQL counts. The closing test stands outside the fixture, because it
// needs a workspace of the older form.
class RelationshipItems : public testing::Test {
 protected:
  // Every table gets both OBJECTID and REL_OBJECTID, the two keys Relate names, so each can be
  // origin, destination or both at once.
  void Create(TextView name) const {
    ITablePtr table;
    ASSERT_OK(workspace_.Features()->CreateTable(
        name,
        MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString),
                    MakeField(u"REL_OBJECTID", qeltFieldTypeInteger)}),
        MakeUID(kObjectClass), nullptr, {}, &table));
  }

  /// Relates `origin` to `destination` in the catalog, as storage does for a relationship class
  /// of that name.
  void Relate(TextView name, TextView origin, TextView destination, bool isAttachment) const {
    BString root;
    ASSERT_OK(KivCatalogUtil::GetRootFolderPath(workspace_, &root));
    IDERelationshipClassEx2Ptr element;
    KivCoreUtil::DERelationshipClassFromArgumentList(
        root, name, origin, destination, u"forward", u"backward", qeltRelCardinalityOneToMany,
        qeltRelNotificationNone, VARIANT_TRUE, VARIANT_FALSE, ToVariantBool(isAttachment), nullptr,
        u"OBJECTID", {}, u"REL_OBJECTID", {}, &element);
    // The builder's result is taken only through `element`, so a null pointer is the sign that it
    // failed.
    ASSERT_TRUE(element);
    ICatalogItemPtr item;
    ASSERT_OK(KivCatalogUtil::AddDataElementToCatalog(workspace_, IDataElementPtr(element), name,
                                                      VARIANT_TRUE, {}, &item));
    const std::vector<TextView> members = {origin, destination};
    // The set drops a repeated name: Parcels related to itself gets one link, while Roads and
    // Parcels get two.
    for (const TextView member : std::set<TextView>(members.begin(), members.end())) {
      const auto link = CreateObject<ICatalogItemRelationship>(kCatalogItemRelationshipClass);
      link->put_Type(kDatasetsRelatedThroughRelationship);
      // The link runs from the table's item to the relationship class's item, for the destination
      // table as well as for the origin.
      link->put_OriginID(
          ValueOf(IDatasetImplPtr(workspace_.OpenTable(member)), &IDatasetImpl::get_CatalogID));
      link->put_DestinationID(ValueOf(item, &ICatalogItem::get_UUID));
      ICatalogEditPtr catalog;
      ASSERT_OK(KivCatalogUtil::GetCatalog(workspace_, &catalog));
      ICatalogItemRelationshipPtr stored;
      ASSERT_OK(catalog->AddRelationship(link, &stored));
    }
  }

  ITableAttachmentsPtr Open(TextView name) const {
    return ITableAttachmentsPtr(workspace_.OpenTable(name));
  }

  static bool HasAttachments(ITableAttachments* table) {
    // Starts as true, so a call that succeeds without setting it fails the tests that expect
    // false.
    VARIANT_BOOL has = VARIANT_TRUE;
    EXPECT_OK(table->get_HasAttachments(&has));
    return has != VARIANT_FALSE;
  }

  /// The origin and destination class names of the relationship class, as "origins > destinations".
  std::string Ends(TextView name) const {
    // Reads the definition stored in the catalog rather than asking an open object, so a rename
    // shows here only once it has been written to the item.
    ICatalogSearchPtr catalog;
    EXPECT_OK(KivCatalogUtil::GetCatalog(workspace_, &catalog));
    ICatalogItemPtr item;
    EXPECT_OK(catalog->GetItemByName(kRelationshipClassItemType, name, &item));
    IUnknownPtr definition;
    EXPECT_OK(KivCatalogUtil::ReadDefinition(item, &definition));
    const IDERelationshipClassPtr ends(definition);
    const auto names = [](IStringArray* list) {
      std::vector<String> read;
      EXPECT_OK(ReadAll(list, read));
      return ToUtf8(Join(read, u","));
    };
    return names(ObjectOf(ends, &IDERelationshipClass::get_OriginClassNames)) + " > " +
           names(ObjectOf(ends, &IDERelationshipClass::get_DestinationClassNames));
  }

  TempWorkspace workspace_{SchemaForm::kCatalog};
};

TEST_F(RelationshipItems, AClassKnowsWhetherItHasAttachmentsOrIsTheirTable) {
  Create(u"Parcels");
  Create(u"Parcels__ATTACH");
  Create(u"Roads");
  Relate(u"Parcels__ATTACHREL", u"Parcels", u"Parcels__ATTACH", true);
  // The links were written by hand, past any table object; after reopening, the tables are opened
  // with them already in place.
  workspace_.Reopen();

  const ITableAttachmentsPtr parcels = Open(u"Parcels");
  EXPECT_TRUE(HasAttachments(parcels));
  // Adding attachments to a class that has them succeeds and changes nothing the test can see.
  EXPECT_OK(parcels->AddAttachments());
  IAttachmentManagerPtr manager, again;
  ASSERT_OK(parcels->get_AttachmentManager(&manager));
  ASSERT_OK(parcels->get_AttachmentManager(&again));
  // Asking twice must give the same manager object, not an equal second one.
  EXPECT_TRUE(manager && manager == again);

  const ITableAttachmentsPtr table = Open(u"Parcels__ATTACH");
  EXPECT_FALSE(HasAttachments(table));
  EXPECT_EQ(table->AddAttachments(), kErrorIsAttachmentTable);
  EXPECT_EQ(table->DeleteAttachments(), kErrorIsAttachmentTable);
  EXPECT_EQ(table->get_AttachmentManager(&manager), kErrorIsAttachmentTable);
  // The variable came in holding the manager of Parcels, so this also shows that a refused call
  // leaves no old pointer behind.
  EXPECT_FALSE(manager);

  const ITableAttachmentsPtr roads = Open(u"Roads");
  EXPECT_FALSE(HasAttachments(roads));
  EXPECT_EQ(roads->get_AttachmentManager(&manager), kErrorTableHasNoAttachments);
  // Deleting attachments that aren't there counts as success, whereas asking for their manager or
  // upgrading them is an error.
  EXPECT_OK(roads->DeleteAttachments());
  EXPECT_EQ(ITableAttachmentsImplPtr(roads)->UpgradeAttachments(), E_FAIL);
}

// Adding them makes a table and a relationship class; without the second, the first must go. A
// relationship class of the name that the attachments' would take makes the second fail.
TEST_F(RelationshipItems, AttachmentsThatCanNotBeAddedWholeLeaveNothingBehind) {
  Create(u"Roads");
  Create(u"Parcels");
  // Not marked as an attachment relationship, so it occupies the name while Roads still counts as
  // having no attachments.
  Relate(u"Roads_HasAttachments", u"Roads", u"Parcels", false);
  const ITableAttachmentsPtr roads = Open(u"Roads");
  EXPECT_TRUE(FAILED(roads->AddAttachments()));
  EXPECT_FALSE(HasAttachments(roads));
  // GLOB is case-sensitive in SQLite, so the pattern finds "Attach" but not "ATTACH". The
  // relationship class made by hand is only a catalog item with no table, which is why this count
  // is 0 and the next one is 1.
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM sqlite_schema WHERE name GLOB '*Attach*'"),
            "0");
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM KIV_Items WHERE Name GLOB '*Attach*'"), "1")
      << "only the relationship class that was there before";
}

TEST_F(RelationshipItems, ARenameReachesBothEndsOfARelationshipToItself) {
  Create(u"Parcels");
  Create(u"Roads");
  Relate(u"Subdivided", u"Parcels", u"Parcels", false);
  Relate(u"Fronts", u"Roads", u"Parcels", false);
  // Parcels is both ends of Subdivided but only the destination of Fronts, so the rename must
  // change two names in the first definition and one in the second.
  ASSERT_OK(IDatasetPtr(workspace_.OpenTable(u"Parcels"))->Rename(u"Lots"));
  EXPECT_EQ(Ends(u"Subdivided"), "Lots > Lots");
  EXPECT_EQ(Ends(u"Fronts"), "Roads > Lots");
}

// Inside a caller's transaction too: what the caller commits then holds no half of the rename.
TEST_F(RelationshipItems, ARenameThatCanNotReachARelationshipLeavesEverythingAsItWas) {
  Create(u"Parcels");
  Relate(u"Subdivided", u"Parcels", u"Parcels", false);
  // The trigger refuses updates to this one item only, so other steps of the rename can succeed
  // before it fails. In SQLite, ABORT undoes the failing statement but keeps earlier changes and
  // the transaction, so the rename has to take back its own steps.
  workspace_.PlainSql(
      "CREATE TRIGGER refuse BEFORE UPDATE ON KIV_Items WHEN OLD.Name = 'Subdivided' "
      "BEGIN SELECT RAISE(ABORT, 'no'); END");
  const ITablePtr table = workspace_.OpenTable(u"Parcels");
  EXPECT_TRUE(FAILED(IDatasetPtr(table)->Rename(u"Lots")));
  const ITransactionsPtr transactions = workspace_.As<ITransactions>();
  ASSERT_OK(transactions->StartTransaction());
  EXPECT_TRUE(FAILED(IDatasetPtr(table)->Rename(u"Lots")));
  // The failed rename must undo its work without ending the transaction it was called in, or the
  // commit below would have nothing to commit.
  EXPECT_TRUE(FlagOf(transactions, &ITransactions::get_InTransaction));
  ASSERT_OK(transactions->CommitTransaction());

  // Asks the table object that went through both failed renames, so its name in memory must be
  // unchanged as well as the stored one.
  EXPECT_EQ(NameOf(IDatasetPtr(table)), u"Parcels");
  EXPECT_EQ(Ends(u"Subdivided"), "Parcels > Parcels");
  // Had both tables existed, group_concat would list both names, so this one comparison shows that
  // the old table is there and the new one is not.
  EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(name) FROM sqlite_schema WHERE type = 'table' "
                                "AND name IN ('Parcels', 'Lots')"),
            "Parcels");
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM KIV_Items WHERE Name = 'Lots'"), "0");
}

// Asking whether there are attachments succeeds and answers no, so callers can ask in either
// schema form; adding them or getting their manager returns the error.
TEST(AttachmentsInOlderTables, AreNotSupported) {
  TempWorkspace workspace(SchemaForm::kPerKind);
  ITablePtr created;
  ASSERT_OK(workspace.Features()->CreateTable(u"Roads", MakeFields({MakeOIDField(u"OBJECTID")}),
                                              MakeUID(kObjectClass), nullptr, {}, &created));
  const ITableAttachmentsPtr roads(created);
  VARIANT_BOOL has = VARIANT_TRUE;
  EXPECT_OK(roads->get_HasAttachments(&has));
  EXPECT_FALSE(has);
  EXPECT_EQ(roads->AddAttachments(), kErrorAttachmentsNotSupported);
  IAttachmentManagerPtr manager;
  EXPECT_EQ(roads->get_AttachmentManager(&manager), kErrorAttachmentsNotSupported);
}

}  // namespace
}  // namespace morvath
