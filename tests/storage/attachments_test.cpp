// A class's attachments: a table of files and the composite relationship class that ties them to
// the class's rows, made, found, upgraded and deleted through the class, and checked against what
// plain SQL finds in the file.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/persistence/blobs.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/attachments.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/names/dataset_columns.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "support/child_process.h"
#include "support/errors.h"
#include "support/filling_disk.h"
#include "support/geometries.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// Checks each result from two sides: through the objects that the class hands out, and through
// Contents() and PlainSql, which read the stored tables and catalog. In the fixture, CreateParcels
// makes the class, AttachmentTable and AttachmentRelationship fetch the two parts through the
// attachment manager, Attach stores a row and AttachedTo follows the relationship back to file
// names. AddAttachments has to succeed before those parts can be fetched. Tests of failure,
// rollback and sudden death compare Contents() from before and after. The two tests at the end
// make workspaces of their own.
constexpr uint8_t kPhoto[] = {0xFF, 0xD8, 0x00, 0x01};

// Every test gets a new fixture and so an empty workspace. Some tests rely on this by writing
// object ids as literals: the first parcel inserted is 1, the next 2.
class Attachments : public testing::Test {
 protected:
  // The kObjectClass argument matters: a table made without it refuses AddAttachments, as the last
  // test shows. The flag decides the key of the relationship class, GlobalID when that field
  // exists and OBJECTID otherwise.
  ITablePtr CreateParcels(bool withGlobalIds = false) {
    std::vector<IFieldPtr> fields = {MakeOIDField(u"OBJECTID"),
                                     MakeField(u"Name", qeltFieldTypeString)};
    if (withGlobalIds) fields.push_back(MakeField(u"GlobalID", qeltFieldTypeGlobalID));
    return workspace_.CreateTable(u"Parcels", fields, kObjectClass);
  }

  static bool HasAttachments(IUnknown* table) {
    // Starts as true so that a call which succeeds without writing its answer fails the
    // EXPECT_FALSE checks.
    VARIANT_BOOL has = VARIANT_TRUE;
    EXPECT_OK(ITableAttachmentsPtr(table)->get_HasAttachments(&has));
    // VARIANT_TRUE is -1, not 1, so the test is against VARIANT_FALSE and takes any other value as
    // yes.
    return has != VARIANT_FALSE;
  }

  // Gives null, with a test failure recorded, when the class has no attachments, because
  // get_AttachmentManager then returns an error. Tests that go on to use the table check it with
  // ASSERT_TRUE or pass it straight to a helper.
  static ITablePtr AttachmentTable(IUnknown* table) {
    IAttachmentManagerPtr manager;
    EXPECT_OK(ITableAttachmentsPtr(table)->get_AttachmentManager(&manager));
    ITablePtr attachments;
    // EXPECT_OK lets the function run on after a failure, so the manager may still be null here.
    if (manager) {
      EXPECT_OK(manager->get_AttachmentTable(&attachments));
    }
    return attachments;
  }

  // Asks for the manager anew on each call, so after a reopen, a failed deletion or a rollback it
  // shows what the class knows now, not what a test held from before.
  static IRelationshipClassPtr AttachmentRelationship(IUnknown* table) {
    IAttachmentManagerPtr manager;
    EXPECT_OK(ITableAttachmentsPtr(table)->get_AttachmentManager(&manager));
    IRelationshipClassPtr relationship;
    if (manager) {
      EXPECT_OK(manager->get_AttachmentRelationshipClass(&relationship));
    }
    return relationship;
  }

  // The key has to be the parcel's value in the relationship's origin primary key, and keyField
  // the matching foreign key: an object id for the parent object id field, a GUID for the parent
  // global id field. A mismatched pair would store a row that AttachedTo can't find.
  static int64_t Attach(ITable* attachments, TextView keyField, const Variant& key,
                        TextView fileName) {
    // The size is written by hand beside the data. The elements are single bytes, so std::size
    // gives the byte count, 4, and as a constant it may be narrowed to int32_t inside braces.
    return InsertRow(attachments, {{keyField, key},
                                   {c_fnAttachmentTableContentType, u"image/jpeg"},
                                   {c_fnAttachmentTableName, fileName},
                                   {c_fnAttachmentTableSize, int32_t{std::size(kPhoto)}},
                                   {c_fnAttachmentTableData, NewBlob(kPhoto)}});
  }

  /// The file names of the attachments that the relationship class relates to the parcel.
  static std::vector<String> AttachedTo(IRelationshipClass* relationship, ITable* parcels,
                                        int64_t parcel) {
    IRowPtr row;
    EXPECT_OK(parcels->GetRow(parcel, &row));
    ISetPtr related;
    EXPECT_OK(relationship->GetObjectsRelatedToObject(IObjectPtr(row), &related));
    std::vector<String> names;
    // A null set counts as no attachments; the failed call, if there was one, has been recorded
    // above.
    if (!related) return names;
    related->Reset();
    IUnknownPtr next;
    // The loop compares with S_OK because S_FALSE, the usual end of an enumeration, is a success
    // code too and would pass a SUCCEEDED test.
    while (related->Next(&next) == S_OK && next) {
      names.push_back(ValueNamed(IRowBufferPtr(next), c_fnAttachmentTableName).AsString());
    }
    // Sorting frees the tests from the order of the set, so expected lists must be in sorted
    // order: barn.jpg before gate.jpg, though gate.jpg is attached first.
    std::ranges::sort(names);
    return names;
  }

  /// The tables, other than the system tables, and the catalog's items, as "tables / items".
  std::string Contents() const {
    // group_concat gives NULL over no rows, hence the ifnull: an emptied workspace reads " / ".
    // The ordered subqueries fix the order of the names. GLOB takes the underscore literally,
    // where LIKE would match any character there, and sqlite_sequence is SQLite's own table for
    // AUTOINCREMENT.
    return workspace_.PlainSql(
               "SELECT ifnull(group_concat(name), '') FROM (SELECT name FROM sqlite_schema WHERE "
               "type = "
               "'table' AND name NOT GLOB 'KIV_*' AND name <> 'sqlite_sequence' ORDER BY name)") +
           " / " +
           workspace_.PlainSql(
               "SELECT ifnull(group_concat(Name), '') FROM (SELECT Name FROM KIV_Items WHERE "
               "Name IS NOT NULL AND Name <> 'Workspace' ORDER BY Name)");
  }

  TempWorkspace workspace_{SchemaForm::kCatalog};
};

TEST_F(Attachments, AreATableAndACompositeRelationshipClassKeyedOnTheObjectId) {
  const ITablePtr parcels = CreateParcels();
  const int64_t north = InsertRow(parcels, {{u"Name", u"North"}});
  const int64_t south = InsertRow(parcels, {{u"Name", u"South"}});
  ASSERT_OK(ITableAttachmentsPtr(parcels)->AddAttachments());
  EXPECT_TRUE(HasAttachments(parcels));
  // Two tables but three items: the relationship class has an item in the catalog and no table of
  // its own, since each link is just the parent's key stored in the attachment row.
  EXPECT_EQ(Contents(),
            "Parcels,Parcels_Attachments / Parcels,Parcels_Attachments,"
            "Parcels_HasAttachments");

  const IRelationshipClassPtr relationship = AttachmentRelationship(parcels);
  ASSERT_TRUE(relationship);
  EXPECT_EQ(NameOf(IDatasetPtr(relationship)), u"Parcels_HasAttachments");
  EXPECT_TRUE(FlagOf(relationship, &IRelationshipClass::get_IsComposite));
  EXPECT_TRUE(FlagOf(IRelationshipClass3Ptr(relationship),
                     &IRelationshipClass3::get_IsAttachmentRelationship));
  EXPECT_EQ(ValueOf(relationship, &IRelationshipClass::get_Cardinality),
            qeltRelCardinalityOneToMany);
  EXPECT_EQ(TextOf(relationship, &IRelationshipClass::get_OriginPrimaryKey), u"OBJECTID");
  EXPECT_EQ(TextOf(relationship, &IRelationshipClass::get_OriginForeignKey),
            c_fnAttachmentTableParentObjectId);

  const ITablePtr attachments = AttachmentTable(parcels);
  ASSERT_TRUE(attachments);
  EXPECT_EQ(NameOf(IDatasetPtr(attachments)), u"Parcels_Attachments");
  // Compares object identity, not names: the manager and the relationship class must lead to one
  // and the same open table.
  EXPECT_TRUE(
      IsSameObject(attachments, ObjectOf(relationship, &IRelationshipClass::get_DestinationClass)));
  Attach(attachments, c_fnAttachmentTableParentObjectId, north, u"gate.jpg");
  Attach(attachments, c_fnAttachmentTableParentObjectId, north, u"barn.jpg");
  Attach(attachments, c_fnAttachmentTableParentObjectId, south, u"well.jpg");
  EXPECT_EQ(AttachedTo(relationship, parcels, north),
            (std::vector<String>{u"barn.jpg", u"gate.jpg"}));
  // Reads name, size and bytes of the one attachment of the south parcel. The third byte is zero,
  // so data handled as terminated text would come back shorter than FFD80001.
  EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(ATT_NAME || ':' || DATA_SIZE || ':' || "
                                "hex(DATA)) FROM Parcels_Attachments WHERE REL_OBJECTID = " +
                                std::to_string(south)),
            "well.jpg:4:FFD80001");

  // The attachment table has none of its own, and can't be given any.
  EXPECT_FALSE(HasAttachments(attachments));
  // Both calls are refused with the same error, even the deletion, which on an ordinary class
  // without attachments succeeds and does nothing.
  EXPECT_EQ(ITableAttachmentsPtr(attachments)->AddAttachments(), kErrorIsAttachmentTable);
  EXPECT_EQ(ITableAttachmentsPtr(attachments)->DeleteAttachments(), kErrorIsAttachmentTable);

  // Adding them again changes nothing and keeps the manager.
  IAttachmentManagerPtr manager, again;
  ASSERT_OK(ITableAttachmentsPtr(parcels)->get_AttachmentManager(&manager));
  ASSERT_OK(ITableAttachmentsPtr(parcels)->AddAttachments());
  ASSERT_OK(ITableAttachmentsPtr(parcels)->get_AttachmentManager(&again));
  // A manager that a caller took earlier has to stay the current one, so a second AddAttachments
  // may not replace it.
  EXPECT_EQ(manager, again);
  // The three rows attached above are still there, so the table was not made anew.
  EXPECT_EQ(CountRows(attachments), 3);
}

TEST_F(Attachments, AreKeyedOnTheGlobalIdOfAClassThatHasOne) {
  const ITablePtr parcels = CreateParcels(/*withGlobalIds=*/true);
  const int64_t north = InsertRow(parcels, {{u"Name", u"North"}});
  ASSERT_OK(ITableAttachmentsPtr(parcels)->AddAttachments());
  const IRelationshipClassPtr relationship = AttachmentRelationship(parcels);
  ASSERT_TRUE(relationship);
  EXPECT_EQ(TextOf(relationship, &IRelationshipClass::get_OriginPrimaryKey), u"GlobalID");
  EXPECT_EQ(TextOf(relationship, &IRelationshipClass::get_OriginForeignKey),
            c_fnAttachmentTableParentGlobalId);

  const ITablePtr attachments = AttachmentTable(parcels);
  ASSERT_TRUE(attachments);
  const IFieldsPtr fields = ObjectOf(attachments, &ITable::get_Fields);
  // The parent's key is a plain GUID field because its values are copied from parcels and may
  // repeat, one for each attachment of the same parcel. The attachment's own id is a GlobalID
  // field.
  EXPECT_EQ(ValueOf(FieldNamed(fields, c_fnAttachmentTableParentGlobalId), &IField::get_Type),
            qeltFieldTypeGUID);
  EXPECT_EQ(ValueOf(FieldNamed(fields, c_fnAttachmentTableGlobalId), &IField::get_Type),
            qeltFieldTypeGlobalID);
  IRowPtr row;
  ASSERT_OK(parcels->GetRow(north, &row));
  // InsertRow set only the name, so the GlobalID was filled in on storing and has to be read back
  // from the row before it can serve as key.
  Attach(attachments, c_fnAttachmentTableParentGlobalId, ValueNamed(row, u"GlobalID"), u"gate.jpg");
  EXPECT_EQ(AttachedTo(relationship, parcels, north), (std::vector<String>{u"gate.jpg"}));
}

// The relationship class is composite: a row's attachments go with it, also once reopened.
TEST_F(Attachments, GoWithTheRowThatTheyBelongTo) {
  {
    const ITablePtr parcels = CreateParcels();
    for (const auto name : {u"North", u"South", u"East"}) InsertRow(parcels, {{u"Name", name}});
    ASSERT_OK(ITableAttachmentsPtr(parcels)->AddAttachments());
    const ITablePtr attachments = AttachmentTable(parcels);
    // Parcel 1 gets two photos, parcels 2 and 3 one each, so the first deletion below has more
    // than one attachment to take along.
    for (const int64_t parcel : {1, 1, 2, 3}) {
      Attach(attachments, c_fnAttachmentTableParentObjectId, parcel, u"photo.jpg");
    }
  }
  // The first pass deletes parcel 1 in the session that made the attachments. The second reopens
  // the workspace and deletes parcel 2, so the cascade must then work from what the catalog
  // stored.
  for (const bool reopened : {false, true}) {
    if (reopened) workspace_.Reopen();
    const ITablePtr parcels = workspace_.OpenTable(u"Parcels");
    const IWorkspaceEditPtr edit(workspace_.Get());
    ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
    IRowPtr row;
    ASSERT_OK(parcels->GetRow(reopened ? 2 : 1, &row));
    ASSERT_OK(row->Delete());
    ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
  }
  // The keys stored were 1, 1, 2, 3. The first pass removes both 1s, the second the 2, which
  // leaves the 3 of the untouched parcel.
  EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(REL_OBJECTID) FROM Parcels_Attachments"), "3");
}

// A feature class takes them as a table does; its 64-bit ids need keys of 64 bits.
TEST_F(Attachments, OfAFeatureClassWith64BitIdsAreKeyedOn64Bits) {
  IFeatureClassPtr wells;
  // The second argument of MakeOIDField asks for object ids 8 bytes wide, which is what the key
  // field of the attachments must follow.
  ASSERT_OK(workspace_.Features()->CreateFeatureClass(
      u"Wells",
      MakeFields({MakeOIDField(u"OBJECTID", 8),
                  MakeGeometryField(u"Shape", qeltGeometryPoint, MakeSpatialReference(4326))}),
      nullptr, nullptr, qeltFTSimple, u"Shape", {}, &wells));
  const ITablePtr table(wells);
  const int64_t well = InsertRow(table, {{u"Shape", Variant(MakePoint(1, 2))}});
  ASSERT_OK(ITableAttachmentsPtr(wells)->AddAttachments());
  const ITablePtr attachments = AttachmentTable(wells);
  ASSERT_TRUE(attachments);
  // A 32-bit key field would end at 2,147,483,647 and could not hold each id that the class can
  // give.
  EXPECT_EQ(ValueOf(FieldNamed(ObjectOf(attachments, &ITable::get_Fields),
                               c_fnAttachmentTableParentObjectId),
                    &IField::get_Type),
            qeltFieldTypeBigInteger);
  Attach(attachments, c_fnAttachmentTableParentObjectId, well, u"pump.jpg");
  EXPECT_EQ(AttachedTo(AttachmentRelationship(wells), table, well),
            (std::vector<String>{u"pump.jpg"}));
}

// The Show step of the catalog form: the attachments come along through a rename and into another
// process, and go with the class.
TEST_F(Attachments, StayWithTheClassThroughARenameAndInAnotherProcessAndGoWithIt) {
  {
    // The inner block lets go of the table before the workspace is closed.
    const ITablePtr parcels = CreateParcels();
    const int64_t north = InsertRow(parcels, {{u"Name", u"North"}});
    ASSERT_OK(ITableAttachmentsPtr(parcels)->AddAttachments());
    Attach(AttachmentTable(parcels), c_fnAttachmentTableParentObjectId, north, u"gate.jpg");
    ASSERT_OK(IDatasetPtr(parcels)->Rename(u"Lots"));
    EXPECT_TRUE(HasAttachments(parcels));
  }
  // Closed before the child starts, so that the child opens the file by itself. An SQLite
  // connection must not be carried over into a forked process.
  workspace_.Close();
  EXPECT_TRUE(RunInChildProcess([&] {
    workspace_.Reopen();
    const ITablePtr lots = workspace_.OpenTable(u"Lots");
    EXPECT_TRUE(HasAttachments(lots));
    const IRelationshipClassPtr relationship = AttachmentRelationship(lots);
    ASSERT_TRUE(relationship);
    // The relationship class has to find its origin under the new name, and as the very object
    // that is already open.
    EXPECT_TRUE(IsSameObject(lots, ObjectOf(relationship, &IRelationshipClass::get_OriginClass)));
    // The only parcel has object id 1. Its id is written out because the variable that held it
    // ended with the block above.
    EXPECT_EQ(AttachedTo(relationship, lots, 1), (std::vector<String>{u"gate.jpg"}));
  }));

  workspace_.Reopen();
  ASSERT_OK(IDatasetPtr(workspace_.OpenTable(u"Lots"))->Delete());
  // Deleting the class takes the attachment table, the relationship class and all their items,
  // though only the class was named.
  EXPECT_EQ(Contents(), " / ");
  // The links between catalog items must go as well; one left over would point at an item that no
  // longer exists.
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM KIV_ItemRelationships"), "0");
}

TEST_F(Attachments, AreDeletedWholeAndCanBeAddedAgain) {
  const ITablePtr parcels = CreateParcels();
  const int64_t north = InsertRow(parcels, {{u"Name", u"North"}});
  ASSERT_OK(ITableAttachmentsPtr(parcels)->AddAttachments());
  Attach(AttachmentTable(parcels), c_fnAttachmentTableParentObjectId, north, u"gate.jpg");
  // Counted while the attachments exist, to be compared after they are deleted and added again.
  // Links that the deletion left behind, or that the second adding doubled, would change the
  // number.
  const std::string relationships =
      workspace_.PlainSql("SELECT count(*) FROM KIV_ItemRelationships");

  ASSERT_OK(ITableAttachmentsPtr(parcels)->DeleteAttachments());
  EXPECT_FALSE(HasAttachments(parcels));
  EXPECT_EQ(Contents(), "Parcels / Parcels");
  EXPECT_EQ(ReadRows(parcels, u"Name"), (ValueRows{{u"North"}}));
  IAttachmentManagerPtr manager;
  // Asking for the manager of a class without attachments is an error, while deleting attachments
  // that aren't there is not.
  EXPECT_EQ(ITableAttachmentsPtr(parcels)->get_AttachmentManager(&manager),
            kErrorTableHasNoAttachments);
  EXPECT_OK(ITableAttachmentsPtr(parcels)->DeleteAttachments()) << "there are none to delete";

  ASSERT_OK(ITableAttachmentsPtr(parcels)->AddAttachments());
  // The new table starts empty: the old gate.jpg must not come back with it.
  EXPECT_EQ(CountRows(AttachmentTable(parcels)), 0);
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM KIV_ItemRelationships"), relationships);
}

TEST_F(Attachments, ThatADeathInterruptsAreLeftWholeOrNotAtAll) {
  CreateParcels();
  // Every run starts from this copy, so each death happens on the same file with the same sequence
  // of writes.
  workspace_.KeepCopy();
  const std::string before = Contents();
  std::vector<std::string> states;
  // The first function is the work to be cut short, the second runs after each attempt: it notes
  // what the file then holds and puts the copy back for the next one.
  DieAtEachWrite(
      [&] {
        workspace_.Reopen();
        ASSERT_OK(ITableAttachmentsPtr(workspace_.OpenTable(u"Parcels"))->AddAttachments());
      },
      [&](int) {
        states.push_back(Contents());
        workspace_.PutBackCopy();
      });
  // Guards against a test that proves nothing: with too few states, hardly any write would have
  // been interrupted.
  ASSERT_GT(states.size(), 4u);
  // The last state comes from the run that got to its end, so it shows the finished result.
  const std::string after = states.back();
  EXPECT_NE(after, before);
  // State nth - 1 belongs to the death at write nth. With six states the loop checks indexes 0 to
  // 4; index 5 is `after` itself.
  for (size_t nth = 1; nth < states.size(); ++nth) {
    EXPECT_THAT(states[nth - 1], testing::AnyOf(before, after)) << "died at write " << nth;
  }
}

// Deleting the attachments can fail after the relationship class has gone: then both stay.
TEST_F(Attachments, ThatCanNotBeDeletedWholeStayWhole) {
  const ITablePtr parcels = CreateParcels();
  const int64_t north = InsertRow(parcels, {{u"Name", u"North"}});
  ASSERT_OK(ITableAttachmentsPtr(parcels)->AddAttachments());
  Attach(AttachmentTable(parcels), c_fnAttachmentTableParentObjectId, north, u"gate.jpg");
  const std::string before = Contents();
  // The trigger refuses just the attachment table's item, so the item of the relationship class
  // can be deleted first. RAISE(ABORT) undoes only the statement that failed and leaves the
  // transaction open, so the earlier steps come back only if DeleteAttachments rolls them back
  // itself.
  workspace_.PlainSql(
      "CREATE TRIGGER refuse BEFORE DELETE ON KIV_Items WHEN OLD.Name = 'Parcels_Attachments' "
      "BEGIN SELECT RAISE(ABORT, 'no'); END");

  EXPECT_TRUE(FAILED(ITableAttachmentsPtr(parcels)->DeleteAttachments()));
  EXPECT_TRUE(HasAttachments(parcels));
  EXPECT_EQ(Contents(), before);
  const IRelationshipClassPtr relationship = AttachmentRelationship(parcels);
  ASSERT_TRUE(relationship);
  EXPECT_EQ(AttachedTo(relationship, parcels, north), (std::vector<String>{u"gate.jpg"}));
  // So too inside a caller's transaction, which goes on, and commits nothing of the deletion.
  const auto transactions = workspace_.As<ITransactions>();
  ASSERT_OK(transactions->StartTransaction());
  // Here DeleteAttachments can't roll back the whole transaction, which belongs to the caller. It
  // has to undo its own steps alone, or the commit that follows would store half a deletion.
  EXPECT_TRUE(FAILED(ITableAttachmentsPtr(parcels)->DeleteAttachments()));
  ASSERT_OK(transactions->CommitTransaction());
  EXPECT_EQ(Contents(), before);

  workspace_.PlainSql("DROP TRIGGER refuse");
  // With the trigger gone the same call succeeds, so the two failures left nothing behind that
  // blocks a later deletion.
  ASSERT_OK(ITableAttachmentsPtr(parcels)->DeleteAttachments());
  EXPECT_EQ(Contents(), "Parcels / Parcels");
}

// Inside the caller's transaction, what the class knows of its attachments goes back with a
// rollback.
TEST_F(Attachments, AddedOrDeletedInATransactionThatIsRolledBackAreAsBefore) {
  const ITablePtr parcels = CreateParcels();
  const ITransactionsPtr transactions(workspace_.Get());
  ASSERT_OK(transactions->StartTransaction());
  ASSERT_OK(ITableAttachmentsPtr(parcels)->AddAttachments());
  ASSERT_OK(transactions->AbortTransaction());
  // Asks the same object that added the attachments, so it must have dropped what it remembered
  // when the transaction was aborted; Contents() then checks the file.
  EXPECT_FALSE(HasAttachments(parcels));
  EXPECT_EQ(Contents(), "Parcels / Parcels");
  // Starts at -1 so that a count which is never written can't pass for zero.
  int32_t relationshipClasses = -1;
  EXPECT_OK(IObjectClassImplPtr(parcels)->get_RelationshipClassCount(qeltRelRoleAny,
                                                                     &relationshipClasses));
  EXPECT_EQ(relationshipClasses, 0);
  // Without a composite relationship class, rows are stored outside an edit session again.
  const int64_t north = InsertRow(parcels, {{u"Name", u"North"}});

  ASSERT_OK(ITableAttachmentsPtr(parcels)->AddAttachments());
  Attach(AttachmentTable(parcels), c_fnAttachmentTableParentObjectId, north, u"gate.jpg");
  const std::string added = Contents();
  ASSERT_OK(transactions->StartTransaction());
  ASSERT_OK(ITableAttachmentsPtr(parcels)->DeleteAttachments());
  ASSERT_OK(transactions->AbortTransaction());
  EXPECT_TRUE(HasAttachments(parcels));
  // Now the other way round: the deletion is undone, and the object must know its attachments
  // again without being reopened.
  EXPECT_EQ(Contents(), added);
  EXPECT_EQ(AttachedTo(AttachmentRelationship(parcels), parcels, north),
            (std::vector<String>{u"gate.jpg"}));
}

// Deleting the attachment table deletes its relationship class. A file in which only the table
// went, as another program may leave it, must still let the class be deleted.
TEST_F(Attachments, WhoseTableIsGoneLetTheClassBeDeleted) {
  ASSERT_OK(ITableAttachmentsPtr(CreateParcels())->AddAttachments());
  workspace_.Reopen();
  // Deleting the table through its dataset also removes the relationship class, so only the
  // parcels are left.
  ASSERT_OK(IDatasetPtr(workspace_.OpenTable(u"Parcels_Attachments"))->Delete());
  EXPECT_EQ(Contents(), "Parcels / Parcels");

  ASSERT_OK(ITableAttachmentsPtr(workspace_.OpenTable(u"Parcels"))->AddAttachments());
  workspace_.Close();
  // Plain SQL drops the table and its item but leaves the relationship class's item, whose
  // destination is then missing. The workspace is closed meanwhile, so the next opening reads the
  // catalog in this state.
  workspace_.PlainSql(
      "DROP TABLE Parcels_Attachments; DELETE FROM KIV_Items WHERE Name = "
      "'Parcels_Attachments'");
  workspace_.Reopen();
  ASSERT_OK(IDatasetPtr(workspace_.OpenTable(u"Parcels"))->Delete());
  EXPECT_EQ(Contents(), " / ");
}

TEST_F(Attachments, AreUpgradedWithKeywordsAndImageDataAndDowngradedAgain) {
  const ITablePtr parcels = CreateParcels();
  const int64_t north = InsertRow(parcels, {{u"Name", u"North"}});
  ASSERT_OK(ITableAttachmentsPtr(parcels)->AddAttachments());
  Attach(AttachmentTable(parcels), c_fnAttachmentTableParentObjectId, north, u"gate.jpg");
  // Joins two independent sources, the fields of the open table and the flag in the definition
  // stored in the catalog. An upgrade that changed just one of them would give a mixed text such
  // as "keywords image data plain".
  const auto described = [&] {
    const ITablePtr attachments = AttachmentTable(parcels);
    const IFieldsPtr fields = ObjectOf(attachments, &ITable::get_Fields);
    IDEAttachmentTablePtr definition;
    EXPECT_OK(KivCatalogUtil::ReadDefinition(workspace_, kTableItemType, u"Parcels_Attachments",
                                             &definition));
    return std::string(FieldNamed(fields, c_fnAttachmentTableKeywords) ? "keywords " : "") +
           (FieldNamed(fields, c_fnAttachmentTableExifInfo) ? "image data " : "") +
           (FlagOf(definition, &IDEAttachmentTable::get_HasAttachmentDetails) ? "details"
                                                                              : "plain");
  };
  EXPECT_EQ(described(), "plain");

  ASSERT_OK(ITableAttachmentsImplPtr(parcels)->UpgradeAttachments());
  EXPECT_EQ(described(), "keywords image data details");
  // The row attached before the upgrade survives it with a null keyword. The ifnull is needed
  // because || with NULL makes the whole text NULL.
  EXPECT_EQ(workspace_.PlainSql("SELECT ATT_NAME || ':' || ifnull(KEYWORDS, 'none') FROM "
                                "Parcels_Attachments"),
            "gate.jpg:none");
  ASSERT_OK(ITableAttachmentCppPtr(parcels)->DowngradeAttachments());
  EXPECT_EQ(described(), "plain");
  EXPECT_EQ(CountRows(AttachmentTable(parcels)), 1);

  // Only the attachment table's definition takes the flag, and only a class with attachments is
  // upgraded.
  EXPECT_EQ(IAttachmentsTableImplPtr(parcels)->UpgradeAttachmentsTableDefinition(), E_FAIL);
  const ITablePtr roads =
      workspace_.CreateTable(u"Roads", {MakeOIDField(u"OBJECTID")}, kObjectClass);
  EXPECT_EQ(ITableAttachmentsImplPtr(roads)->UpgradeAttachments(), E_FAIL);
  EXPECT_EQ(ITableAttachmentCppPtr(roads)->DowngradeAttachments(), E_FAIL);
}

/// The text in UTF-16, as the hexadecimal digits that SQLite writes for a blob.
std::string Utf16Hex(std::string_view text) {
  // Upper case, as SQLite's hex() writes it, since the result is searched for as text in such
  // output.
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (const unsigned char letter : text) {
    // Low byte first, then a zero byte, which holds for ASCII letters only: 'M', 0x4D, becomes
    // 4D00.
    hex += {kDigits[letter >> 4], kDigits[letter & 15], '0', '0'};
  }
  return hex;
}

// Attachments need release 2.4 with bugfix -3 or later. Pre-releases count -1, -2, -3 onwards, so
// -4 is later and -2 earlier. The workspace's release is rewritten in its catalog item.
TEST(AttachmentsOfEarlierReleases, AreRefused) {
  TempWorkspace workspace(SchemaForm::kCatalog);
  ASSERT_OK(ITableAttachmentsPtr(
                workspace.CreateTable(u"Parcels", {MakeOIDField(u"OBJECTID")}, kObjectClass))
                ->AddAttachments());
  // Holds the fragment that the stored definition contains at the moment, which setRelease looks
  // for and replaces.
  std::string release = Utf16Hex(
      "<MajorVersion>3</MajorVersion><MinorVersion>0</MinorVersion><BugfixVersion>0</"
      "BugfixVersion>");
  // Rewrites the release in the file while the workspace is closed, then reopens it so that the
  // new value is read.
  const auto setRelease = [&](int bugfix) {
    workspace.Close();
    std::string definition =
        workspace.PlainSql("SELECT hex(Definition) FROM KIV_Items WHERE Name = 'Workspace'");
    const std::string earlier =
        Utf16Hex("<MajorVersion>2</MajorVersion><MinorVersion>4</MinorVersion><BugfixVersion>" +
                 std::to_string(bugfix) + "</BugfixVersion>");
    // The fragment has to be present: otherwise find gives npos and replace throws.
    definition.replace(definition.find(release), release.size(), earlier);
    // Remembered for the next call, which must find what this one wrote: 3.0.0 becomes 2.4.-3,
    // then 2.4.-4, then 2.4.-2.
    release = earlier;
    workspace.PlainSql("UPDATE KIV_Items SET Definition = X'" + definition +
                       "' WHERE Name = 'Workspace'");
    workspace.Reopen();
  };
  for (const int bugfix : {-3, -4, -2}) {
    setRelease(bugfix);
    SCOPED_TRACE(bugfix);
    const ITableAttachmentsPtr parcels(workspace.OpenTable(u"Parcels"));
    VARIANT_BOOL has = VARIANT_FALSE;
    // The question itself succeeds in every release; for one that is too early the answer is no,
    // and only the other calls return an error.
    EXPECT_OK(parcels->get_HasAttachments(&has));
    IAttachmentManagerPtr manager;
    if (bugfix != -2) {
      EXPECT_TRUE(has);
      EXPECT_OK(parcels->get_AttachmentManager(&manager));
      continue;
    }
    EXPECT_FALSE(has) << "the attachments are there, but not for this release";
    EXPECT_EQ(parcels->get_AttachmentManager(&manager), kErrorAttachmentsNotSupported);
    EXPECT_EQ(parcels->AddAttachments(), kErrorAttachmentsNotSupported);
    EXPECT_EQ(parcels->DeleteAttachments(), kErrorAttachmentsNotSupported);
  }
  // The attachment table and the relationship class still have their items after the refused
  // DeleteAttachments. The pattern needs the underscore, so Parcels itself isn't counted.
  EXPECT_EQ(workspace.PlainSql("SELECT count(*) FROM KIV_Items WHERE Name GLOB 'Parcels_*'"), "2");
}

TEST(AttachmentsOfUnregisteredTables, AreRefused) {
  TempWorkspace workspace(SchemaForm::kCatalog);
  // No kObjectClass here, so the table is not registered as an object class.
  const ITablePtr plain = workspace.CreateTable(u"Plain", {MakeOIDField(u"OBJECTID")});
  VARIANT_BOOL has = VARIANT_TRUE;
  EXPECT_OK(ITableAttachmentsPtr(plain)->get_HasAttachments(&has));
  EXPECT_FALSE(has);
  EXPECT_EQ(ITableAttachmentsPtr(plain)->AddAttachments(), kErrorNotSupported);
}

}  // namespace
}  // namespace morvath
