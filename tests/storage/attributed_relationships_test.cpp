// An attributed relationship class of the SQLite module: owners and the parcels they own, related
// through the rows of a table of their own that also carries each owner's share.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/editing/dataset_edit.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/errors/editing.h"
#include "morvath/model/errors/relationships.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/relationships/relationship.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/relationships/relationship_class_impl.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/schema_lock.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/com/class_registry.h"
#include "support/attributed_relationships.h"
#include "support/errors.h"
#include "support/filling_disk.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// Each test runs once for every schema form, on a workspace of its own. The constructor makes the
// tables Owners, Parcels and Roads and relates the first two through Ownership, whose rows hold an
// owner's key and a parcel's number rather than object ids. Tests make objects with Owner and
// Parcel, relate or delete them through the class's interfaces, and then read the result back
// through Rows and CountRows, or through PlainSql, which asks the database in SQL without the
// class in between.
class AttributedRelationships : public testing::TestWithParam<SchemaForm> {
 protected:
  AttributedRelationships() {
    std::tie(owners_, parcels_) = CreateOwnersAndParcels(workspace_);
    // Roads is an object class of the same workspace that Ownership doesn't relate, so its rows
    // are real objects that belong to neither end.
    roads_ = workspace_.CreateTable(u"Roads", {MakeOIDField(u"OBJECTID")}, kObjectClass);
    // The four names are the origin's and the destination's primary key, then the two foreign keys
    // in the relationship table. Here each foreign key has the name of the key it copies, so owner
    // "Ames" with parcel 1 becomes a row with OwnerKey 'Ames' and ParcelNo 1.
    class_ = MakeAttributedClass(workspace_, u"Ownership", u"Owners", u"Parcels",
                                 qeltRelCardinalityManyToMany,
                                 {u"OwnerKey", u"ParcelNo", u"OwnerKey", u"ParcelNo"});
  }

  // Stores a new owner at each call, also for a key already in use. Since relationships go by key,
  // a second owner with the same key finds the relationships of the first.
  IObjectPtr Owner(TextView key) { return Add(owners_, {{u"OwnerKey", Variant(key)}}); }
  IObjectPtr Parcel(int32_t number) { return Add(parcels_, {{u"ParcelNo", Variant(number)}}); }

  // Inserts the row and reads it back from the table, so that the object returned is a stored one
  // with its id. Gtest's fatal assertions need a function returning void, so a failure here is
  // only recorded and the test goes on with what it got.
  IObjectPtr Add(ITable* table, const std::vector<NamedValue>& values) {
    IRowPtr row;
    EXPECT_OK(table->GetRow(InsertRow(table, values), &row));
    return IObjectPtr(row);
  }

  /// Owner key and parcel number of every relationship row.
  std::set<std::pair<std::string, int32_t>> Rows() {
    // A set drops duplicates: two rows for the same pair show as one here. A test to which the
    // number of rows matters has to ask CountRows as well.
    std::set<std::pair<std::string, int32_t>> rows;
    // The order of the names in the field list is the order of the values, so OwnerKey is row[0]
    // and ParcelNo is row[1].
    for (const auto& row : ReadRows(ITablePtr(class_), u"OwnerKey,ParcelNo")) {
      rows.emplace(ToUtf8(TextOf(row[0])), row[1].AsInt32());
    }
    return rows;
  }

  // Declared before the interface pointers and so destroyed after them: tables and class are let
  // go while their workspace still exists.
  TempWorkspace workspace_{GetParam()};
  ITablePtr owners_;
  ITablePtr parcels_;
  ITablePtr roads_;
  IRelationshipClassPtr class_;
};

// One object answers for the relationship class, the dataset and the table. Each Ptr built from
// class_ asks it for another interface and would be null if it had none, which is what the last
// check rests on.
TEST_P(AttributedRelationships, IsARelationshipClassAndItsTable) {
  ASSERT_TRUE(class_);
  EXPECT_TRUE(FlagOf(class_, &IRelationshipClass::get_IsAttributed));
  EXPECT_EQ(ValueOf(class_, &IRelationshipClass::get_Cardinality), qeltRelCardinalityManyToMany);
  EXPECT_EQ(ValueOf(IDatasetPtr(class_), &IDataset::get_Type), qeltDTRelationshipClass);
  EXPECT_EQ(TextOf(IDatasetPtr(class_), &IDataset::get_Name), u"Ownership");
  // The relationship table has an id column of its own, RID, unlike the OBJECTID of the classes it
  // relates.
  EXPECT_EQ(TextOf(ITablePtr(class_), &IClass::get_OIDFieldName), u"RID");
  EXPECT_TRUE(IDatasetImplPtr(class_));
}

TEST_P(AttributedRelationships, CreatesTheSameRowWhicheverObjectComesFirst) {
  // The apostrophe makes the key a test of quoting as well: a where clause that took it over as it
  // stands would end its string after the O.
  const IObjectPtr owner = Owner(u"O'Brien"), parcel = Parcel(12);
  IRelationshipPtr first, second;
  ASSERT_OK(class_->CreateRelationship(owner, parcel, &first));
  ASSERT_OK(class_->CreateRelationship(parcel, owner, &second));
  EXPECT_EQ(Rows(), (std::set<std::pair<std::string, int32_t>>{{"O'Brien", 12}}));
  // Rows gives a single pair, yet there are two rows: relating the same two objects again adds a
  // row and doesn't return the earlier one.
  EXPECT_EQ(CountRows(ITablePtr(class_)), 2);

  // A row is the relationship, and finds its two objects by their keys.
  IObjectPtr origin, destination;
  // The second relationship was made with the parcel as first argument. Its origin must still be
  // the owner, because the roles follow the class of each object and not the order of the
  // arguments.
  ASSERT_OK(second->get_OriginObject(&origin));
  ASSERT_OK(second->get_DestinationObject(&destination));
  EXPECT_EQ(ValueOf(origin, &IRow::get_OID), ValueOf(owner, &IRow::get_OID));
  EXPECT_EQ(ValueOf(destination, &IRow::get_OID), ValueOf(parcel, &IRow::get_OID));
  EXPECT_EQ(ObjectOf(second, &IRelationship::get_RelationshipClass), class_);
}

TEST_P(AttributedRelationships, RefusesObjectsOfNoEndBeforeWritingAnything) {
  const IObjectPtr owner = Owner(u"Ames"), road = Add(roads_, {});
  IRelationshipPtr relationship;
  EXPECT_EQ(class_->CreateRelationship(owner, road, &relationship), kErrorNotInRelationshipClass);
  EXPECT_EQ(class_->CreateRelationship(road, owner, &relationship), kErrorNotInRelationshipClass);
  // Two owners each belong to the class, but no destination is among them, so it isn't enough that
  // every object is of one of the two ends.
  EXPECT_EQ(class_->CreateRelationship(owner, owner, &relationship), kErrorNotInRelationshipClass);
  EXPECT_EQ(class_->GetRelationship(owner, road, &relationship), kErrorNotInRelationshipClass);
  // Counted after all the refusals, so a row that was inserted first and only then found to be
  // wrong would show here.
  EXPECT_EQ(CountRows(ITablePtr(class_)), 0);

  // A null object gives different codes by method: E_FAIL from creating, E_INVALIDARG from finding
  // and deleting. Callers may tell them apart, so the codes are checked exactly and not just as
  // failures.
  EXPECT_EQ(class_->CreateRelationship(owner, nullptr, &relationship), E_FAIL);
  EXPECT_EQ(class_->GetRelationship(owner, nullptr, &relationship), E_INVALIDARG);
  EXPECT_EQ(class_->DeleteRelationship(nullptr, owner), E_INVALIDARG);
}

TEST_P(AttributedRelationships, LeavesNoRowBehindWhenARelationshipCantBeStored) {
  // The foreign keys are passed as fields of their own here, declared not nullable, so that
  // storage itself refuses a row without a key.
  const IRelationshipClassPtr strict = MakeAttributedClass(
      workspace_, u"StrictOwnership", u"Owners", u"Parcels", qeltRelCardinalityManyToMany,
      {u"OwnerKey", u"ParcelNo", u"OwnerKey", u"ParcelNo"},
      {MakeField(u"OwnerKey", qeltFieldTypeString, {.nullable = false}),
       MakeField(u"ParcelNo", qeltFieldTypeInteger, {.nullable = false})});
  // This owner is a proper object of the origin class, so the check of the ends lets it through.
  // Only its null key, copied into the strict OwnerKey, makes the row impossible to store.
  const IObjectPtr keyless = Add(owners_, {{u"OwnerKey", Variant::Null()}});
  IRelationshipPtr relationship;
  EXPECT_TRUE(FAILED(strict->CreateRelationship(keyless, Parcel(1), &relationship)));
  // A failed call hands out no relationship, so a caller can't go on with a row that was never
  // stored.
  EXPECT_FALSE(relationship);
  EXPECT_EQ(CountRows(ITablePtr(strict)), 0);

  // The same class still stores a good pair after the failure, and the count of 1 shows that
  // nothing of the failed row turned up late.
  ASSERT_OK(strict->CreateRelationship(Owner(u"Ames"), Parcel(2), &relationship));
  EXPECT_EQ(CountRows(ITablePtr(strict)), 1);
}

TEST_P(AttributedRelationships, FindsAndDeletesTheRelationshipOfTwoObjects) {
  const IObjectPtr owner = Owner(u"it's"), parcel = Parcel(3), other = Parcel(4);
  IRelationshipPtr made, found;
  ASSERT_OK(class_->CreateRelationship(owner, parcel, &made));
  // The search is given the objects in the opposite order to the creation and must find the same
  // row, which the comparison of ids below confirms.
  ASSERT_OK(class_->GetRelationship(parcel, owner, &found));
  ASSERT_TRUE(found);
  EXPECT_EQ(ValueOf(IRowPtr(found), &IRow::get_OID), ValueOf(IRowPtr(made), &IRow::get_OID));

  // Two objects that aren't related are no error: the call succeeds with a null result. As found
  // held a row until now, this also shows that the earlier answer doesn't survive.
  ASSERT_OK(class_->GetRelationship(owner, other, &found));
  EXPECT_FALSE(found);
  EXPECT_OK(class_->DeleteRelationship(owner, other));  // not related: nothing to delete
  EXPECT_EQ(CountRows(ITablePtr(class_)), 1);
  ASSERT_OK(class_->DeleteRelationship(owner, parcel));
  EXPECT_EQ(CountRows(ITablePtr(class_)), 0);
}

TEST_P(AttributedRelationships, GivesTheRowsOfOneObject) {
  const IObjectPtr owner = Owner(u"Ames"), nobody = Owner(u"Nobody");
  const IObjectPtr keyless = Add(owners_, {{u"OwnerKey", Variant::Null()}});
  IRelationshipPtr relationship;
  for (int32_t number : {1, 2, 3}) {
    ASSERT_OK(class_->CreateRelationship(owner, Parcel(number), &relationship));
  }
  const IRelationshipClassImplPtr rows(class_);
  // Counts the rows that the cursor form of the call returns. Without a cursor it gives 99, a
  // number no check expects, so a missing cursor can't pass for an empty one.
  const auto count = [&](IObject* object) {
    ICursorPtr cursor;
    EXPECT_OK(rows->GetRelationshipsForObject(object, &cursor));
    return cursor ? ReadRows(cursor).size() : size_t{99};
  };
  EXPECT_EQ(count(owner), 3u);
  EXPECT_EQ(count(nobody), 0u);
  EXPECT_EQ(count(keyless), 0u);  // a null key relates nothing, and is no error

  IEnumRelationshipPtr relationships;
  ASSERT_OK(class_->GetRelationshipsForObject(owner, &relationships));
  // Counts the same relationships through the enumerator form, which has to agree with the
  // cursor's three.
  int found = 0;
  while (relationships->Next(&relationship) == S_OK) ++found;
  EXPECT_EQ(found, 3);
  EXPECT_EQ(class_->GetRelationshipsForObject(nullptr, &relationships), E_FAIL);

  // Only the relationship rows go; the owner and its three parcels aren't deleted by this call.
  ASSERT_OK(class_->DeleteRelationshipsForObject(owner));
  EXPECT_EQ(CountRows(ITablePtr(class_)), 0);
}

// Three rows are made: Ames-1, Ames-2 and Bell-2. Deleting parcel 1 takes the first and leaves
// two; deleting Ames takes the second and leaves Bell-2. So both ends are tried, and the row of
// parcel 2 that belongs to another owner must stay.
TEST_P(AttributedRelationships, DeletingAnObjectDeletesItsRelationships) {
  const IObjectPtr owner = Owner(u"Ames"), parcel = Parcel(1), other = Parcel(2);
  IRelationshipPtr relationship;
  ASSERT_OK(class_->CreateRelationship(owner, parcel, &relationship));
  ASSERT_OK(class_->CreateRelationship(owner, other, &relationship));
  ASSERT_OK(class_->CreateRelationship(Owner(u"Bell"), other, &relationship));
  ISetPtr related;
  ASSERT_OK(class_->GetObjectsRelatedToObject(owner, &related));
  EXPECT_EQ(CountOf(related), 2);

  ASSERT_OK(parcel->Delete());
  EXPECT_EQ(CountRows(ITablePtr(class_)), 2);
  ASSERT_OK(owner->Delete());
  EXPECT_EQ(Rows(), (std::set<std::pair<std::string, int32_t>>{{"Bell", 2}}));
  EXPECT_EQ(CountRows(parcels_), 1);  // the class is not composite: the other parcel stays
}

// Deleted by a where clause outside an edit session, the rows take their relationships along as
// when each is deleted by itself: no relationship row is left of either end.
TEST_P(AttributedRelationships, RowsDeletedByAWhereClauseTakeTheirRelationshipsAlong) {
  IRelationshipPtr relationship;
  ASSERT_OK(class_->CreateRelationship(Owner(u"Ames"), Parcel(1), &relationship));
  ASSERT_OK(class_->CreateRelationship(Owner(u"Bell"), Parcel(2), &relationship));
  ASSERT_OK(class_->CreateRelationship(Owner(u"Cole"), Parcel(3), &relationship));
  // One deletion goes by the origin and the next by the destination: the first takes Ames-1, the
  // second Cole-3, and Bell-2, which neither clause touches, is left.
  ASSERT_OK(owners_->DeleteSearchedRows(MakeQueryFilter(u"OwnerKey = 'Ames'")));
  ASSERT_OK(parcels_->DeleteSearchedRows(MakeQueryFilter(u"ParcelNo = 3")));
  EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(OwnerKey || ParcelNo) FROM Ownership"),
            "Bell2");
}

TEST_P(AttributedRelationships, DeletingACompositeOriginDeletesItsPartsAndUndoBringsThemBack) {
  IRelationshipClassPtr holdings;
  // The two true flags make the class composite and attributed. Its foreign keys, HolderKey and
  // ParcelKey, are named unlike the primary keys they copy, and Since is its one attribute.
  ASSERT_OK(workspace_.Features()->CreateRelationshipClass(
      u"Holdings", IObjectClassPtr(owners_), IObjectClassPtr(parcels_), u"holds", u"held by",
      qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_TRUE, VARIANT_TRUE,
      MakeFields({MakeField(u"Since", qeltFieldTypeInteger)}), u"OwnerKey", u"ParcelNo",
      u"HolderKey", u"ParcelKey", &holdings));
  // A composite class's objects change only in an edit session.
  const IWorkspaceEditPtr edit(workspace_.Get());
  ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
  ASSERT_OK(edit->StartEditOperation());
  // O'Hara gets parcels 1 and 2 and Bell gets parcel 3, all in this first operation. The deletion
  // below is an operation of its own, so that one undo takes back the deletion and not the
  // objects.
  const IObjectPtr owner = Owner(u"O'Hara"), other = Owner(u"Bell");
  IRelationshipPtr relationship;
  for (int32_t number : {1, 2}) {
    ASSERT_OK(holdings->CreateRelationship(owner, Parcel(number), &relationship));
  }
  ASSERT_OK(holdings->CreateRelationship(other, Parcel(3), &relationship));
  ASSERT_OK(edit->StopEditOperation());

  ASSERT_OK(edit->StartEditOperation());
  ASSERT_OK(owner->Delete());
  ASSERT_OK(edit->StopEditOperation());
  // Deleting the origin takes its two parcels and their two rows: of three parcels and three
  // relationships, those of Bell are left.
  EXPECT_EQ(CountRows(parcels_), 1);
  EXPECT_EQ(CountRows(ITablePtr(holdings)), 1);

  ASSERT_OK(edit->UndoEditOperation());
  // The undo has to bring back all that went with the owner, both the parts and the rows that
  // relate them, and not the owner alone.
  EXPECT_EQ(CountRows(parcels_), 3);
  EXPECT_EQ(CountRows(ITablePtr(holdings), u"HolderKey = 'O''Hara'"), 2);
  // Redone and then saved, so the SQL counts below show that the parts deleted along with the
  // owner are gone from the file too.
  ASSERT_OK(edit->RedoEditOperation());
  ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Parcels"), "1");
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Holdings"), "1");
}

// Its relationships are the rows of its table, which an edit session edits as it edits every
// table: as a table being edited, it is neither deleted nor renamed within a session, whose undo
// and redo would then find the table gone. Outside one it is.
TEST_P(AttributedRelationships, IsNeitherDeletedNorRenamedWhileAnEditSessionEditsItsTable) {
  // The session first makes one relationship and then tries to delete and rename the class in a
  // second operation. The refused calls must leave both the class and the session's undo and redo
  // working.
  const IWorkspaceEditPtr edit(workspace_.Get());
  ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
  ASSERT_OK(edit->StartEditOperation());
  IRelationshipPtr relationship;
  ASSERT_OK(class_->CreateRelationship(Owner(u"Ames"), Parcel(1), &relationship));
  relationship = nullptr;
  ASSERT_OK(edit->StopEditOperation());

  const IDatasetPtr dataset(class_);
  // CanDelete and CanRename have to agree with what Delete and Rename do, so a caller who asks
  // first gets the same answer as one who just tries.
  EXPECT_EQ(ValueOf(dataset, &IDataset::CanDelete), VARIANT_FALSE);
  EXPECT_EQ(ValueOf(dataset, &IDataset::CanRename), VARIANT_FALSE);
  ASSERT_OK(edit->StartEditOperation());
  EXPECT_EQ(dataset->Delete(), kErrorNotAllowedWhileEditing);
  EXPECT_EQ(dataset->Rename(u"Deeds"), kErrorDatasetRenameWhileEditing);
  // Deleting by name goes through the workspace and not through the dataset, so the refusal has to
  // hold on that path too.
  INamePtr name;
  ASSERT_OK(dataset->get_FullName(&name));
  EXPECT_TRUE(
      FAILED(workspace_.As<IFeatureWorkspaceManage>()->DeleteByName(IDatasetNamePtr(name))));
  ASSERT_OK(edit->StopEditOperation());
  EXPECT_FALSE(FlagOf(IDatasetImplPtr(class_), &IDatasetImpl::get_IsDeleted));
  EXPECT_EQ(TextOf(dataset, &IDataset::get_Name), u"Ownership");
  // The first undo takes back the operation in which everything was refused, the second the one
  // that made the row. The single redo then restores that row, and saving leaves Ames1 in the
  // table.
  ASSERT_OK(edit->UndoEditOperation());
  ASSERT_OK(edit->UndoEditOperation());
  ASSERT_OK(edit->RedoEditOperation());
  ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(workspace_.PlainSql("SELECT OwnerKey || ParcelNo FROM Ownership"), "Ames1");

  // With the session over, the same dataset object may be renamed and then deleted. It keeps
  // working across the rename, so the deletion drops the table under its new name, Deeds.
  EXPECT_EQ(ValueOf(dataset, &IDataset::CanRename), VARIANT_TRUE);
  ASSERT_OK(dataset->Rename(u"Deeds"));
  EXPECT_EQ(workspace_.PlainSql("SELECT OwnerKey || ParcelNo FROM Deeds"), "Ames1");
  EXPECT_EQ(ValueOf(dataset, &IDataset::CanDelete), VARIANT_TRUE);
  ASSERT_OK(dataset->Delete());
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM sqlite_master WHERE name = 'Deeds'"), "0");
}

// The relationships of a set of objects go in batches, which storage may refuse partway: outside an
// edit session the call then leaves every relationship of the set, as does that of one object whose
// rows storage refuses to delete.
TEST_P(AttributedRelationships, ADeletionOfRelationshipsThatStorageRefusesPartwayLeavesThemAll) {
  const IObjectPtr owner = Owner(u"Ames");
  IRelationshipPtr relationship;
  // Parcel 150 is the last one related, and its row is the only one the trigger below refuses, so
  // a deletion going through the rows in order has removed many before it meets the refusal.
  for (int32_t number = 1; number <= 150; ++number) {
    ASSERT_OK(class_->CreateRelationship(owner, Parcel(number), &relationship));
  }
  relationship = nullptr;
  // RAISE(ABORT) in SQLite undoes only the statement that ran into it. Rows removed by earlier
  // statements come back only if the deletion as a whole is rolled back, which is what the count
  // of 150 checks.
  workspace_.PlainSql(
      "CREATE TRIGGER KeepTheLast BEFORE DELETE ON Ownership WHEN old.ParcelNo = 150 BEGIN "
      "SELECT RAISE(ABORT, 'kept'); END");
  EXPECT_TRUE(FAILED(class_->DeleteRelationshipsForObjectSet(RowsAsSet(parcels_))));
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Ownership"), "150");
  // The same refusal met through a single owner, whose 150 rows include the one that is kept: here
  // too none may go.
  EXPECT_TRUE(FAILED(class_->DeleteRelationshipsForObject(owner)));
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Ownership"), "150");
}

// A class that an edit session can't edit is still related through a table that the session edits:
// deleting the class, by itself or by name, would drop that table with its relationship classes
// from under the session's undo and redo, and is refused as the table's own deletion is. Once the
// session is over it goes, and takes the table with it.
TEST_P(AttributedRelationships, AClassIsNotDeletedWhileAnEditSessionEditsTheTableThatRelatesIt) {
  // With this index on ParcelNo the session doesn't edit Parcels, which the assertion on
  // IsBeingEdited below makes sure of. Without it the refusals could come from Parcels being
  // edited itself, and the test would show nothing about Ownership.
  ASSERT_OK(parcels_->AddIndex(MakeIndex(
      u"ByNumber", {FieldNamed(ObjectOf(parcels_, &ITable::get_Fields), u"ParcelNo")}, true)));
  // Made before the session starts, since Parcels isn't among the tables it edits. The owner and
  // the relationship are made within it.
  const IObjectPtr parcel = Parcel(1);
  const IWorkspaceEditPtr edit(workspace_.Get());
  ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
  ASSERT_FALSE(FlagOf(IDatasetEditPtr(parcels_), &IDatasetEdit::IsBeingEdited));
  ASSERT_OK(edit->StartEditOperation());
  IRelationshipPtr relationship;
  ASSERT_OK(class_->CreateRelationship(Owner(u"Ames"), parcel, &relationship));
  relationship = nullptr;
  ASSERT_OK(edit->StopEditOperation());

  const IDatasetPtr dataset(parcels_);
  INamePtr name;
  ASSERT_OK(dataset->get_FullName(&name));
  // The class is deleted in three ways: by itself, by its name object, and by its plain name and
  // type. Each has to look at the tables that relate the class and not only at the class.
  EXPECT_EQ(dataset->Delete(), kErrorNotAllowedWhileEditing);
  EXPECT_TRUE(
      FAILED(workspace_.As<IFeatureWorkspaceManage>()->DeleteByName(IDatasetNamePtr(name))));
  EXPECT_TRUE(
      FAILED(workspace_.As<IFeatureWorkspaceManageImpl>()->DeleteByName(u"Parcels", qeltDTTable)));
  EXPECT_FALSE(FlagOf(IDatasetImplPtr(class_), &IDatasetImpl::get_IsDeleted));
  // Undo and redo both have to find the Ownership table still in place; the saved row shows that
  // they did.
  ASSERT_OK(edit->UndoEditOperation());
  ASSERT_OK(edit->RedoEditOperation());
  ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(workspace_.PlainSql("SELECT OwnerKey || ParcelNo FROM Ownership"), "Ames1");

  ASSERT_OK(dataset->Delete());
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM sqlite_master WHERE name IN ('Parcels', "
                                "'Ownership')"),
            "0");
}

// A parcel deleted from a class related to itself takes every row that names it, as the origin and
// as the destination, whether the class was made in this session or read from the file.
TEST_P(AttributedRelationships, AnObjectOfAClassRelatedToItselfTakesTheRowsOfBothItsRoles) {
  // Parcels is origin and destination at once, and both primary keys are ParcelNo, so only the
  // foreign keys FromNo and ToNo tell the two roles apart.
  const auto neighbours = MakeAttributedClass(workspace_, u"Neighbours", u"Parcels", u"Parcels",
                                              qeltRelCardinalityManyToMany,
                                              {u"ParcelNo", u"ParcelNo", u"FromNo", u"ToNo"});
  // Lists the pairs in a fixed order, as in "1>2 2>3 3>1". Over no rows group_concat gives NULL,
  // which coalesce turns into the empty string that the last check expects.
  const auto rows = [&] {
    return workspace_.PlainSql(
        "SELECT coalesce(group_concat(FromNo || '>' || ToNo, ' '), '') FROM (SELECT * FROM "
        "Neighbours ORDER BY FromNo, ToNo)");
  };
  IRelationshipPtr relationship;
  const IObjectPtr parcels[] = {Parcel(1), Parcel(2), Parcel(3)};
  // The pairs are positions in the array, one less than the parcel numbers: {0, 1} relates parcel
  // 1 to parcel 2 and gives "1>2".
  for (const auto& [from, to] : {std::pair{0, 1}, {1, 2}, {2, 0}}) {
    ASSERT_OK(neighbours->CreateRelationship(parcels[from], parcels[to], &relationship));
  }
  relationship = nullptr;
  ASSERT_EQ(rows(), "1>2 2>3 3>1");
  // The element at position 1 is parcel 2. It is the destination of 1>2 and the origin of 2>3, so
  // both rows go and only 3>1 is left.
  ASSERT_OK(parcels[1]->Delete());
  EXPECT_EQ(rows(), "3>1");

  class_ = nullptr;
  owners_ = parcels_ = roads_ = nullptr;
  workspace_.Reopen();
  parcels_ = workspace_.OpenTable(u"Parcels");
  // Together with the 3>1 left from before, parcel 3 is now an origin, a destination, and in 3>3
  // both at once. Deleting it in an edit session must therefore empty the table, with the doubly
  // named row causing no trouble.
  workspace_.PlainSql("INSERT INTO Neighbours (FromNo, ToNo) VALUES (1, 3), (3, 3)");
  const IWorkspaceEditPtr edit(workspace_.Get());
  ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
  ASSERT_OK(edit->StartEditOperation());
  ASSERT_OK(parcels_->DeleteSearchedRows(MakeQueryFilter(u"ParcelNo = 3")));
  ASSERT_OK(edit->StopEditOperation());
  ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(rows(), "");
}

TEST_P(AttributedRelationships, KeepsItsRulesWhenReopened) {
  const auto rule = CreateObject<IRelationshipRule>(kRelationshipRuleClass);
  ASSERT_OK(
      rule->put_OriginClassID(ValueOf(IObjectClassPtr(owners_), &IObjectClass::get_ObjectClassID)));
  ASSERT_OK(rule->put_DestinationClassID(
      ValueOf(IObjectClassPtr(parcels_), &IObjectClass::get_ObjectClassID)));
  // A value set on purpose, so that the rule read back after reopening can be recognised by it.
  ASSERT_OK(rule->put_OriginMaximumCardinality(3));
  ASSERT_OK(class_->AddRelationshipRule(IRulePtr(rule)));

  // Class and tables are let go before the workspace is reopened, so the rule read below comes
  // from the file and not from an object still in memory.
  class_ = nullptr;
  owners_ = parcels_ = roads_ = nullptr;
  workspace_.Reopen();
  class_ = OpenAttributedClass(workspace_, u"Ownership");
  IEnumRulePtr rules;
  ASSERT_OK(class_->get_RelationshipRules(&rules));
  IRulePtr read;
  ASSERT_EQ(rules->Next(&read), S_OK);
  EXPECT_EQ(ValueOf(IRelationshipRulePtr(read), &IRelationshipRule::get_OriginMaximumCardinality),
            3);
  // The enumerator ends after one rule: it was neither lost nor stored twice.
  EXPECT_EQ(rules->Next(&read), S_FALSE);
}

TEST_P(AttributedRelationships, DeletesItsTableWithIt) {
  IRelationshipPtr relationship;
  ASSERT_OK(class_->CreateRelationship(Owner(u"Ames"), Parcel(1), &relationship));
  relationship = nullptr;
  ASSERT_OK(IDatasetPtr(class_)->Delete());
  // The object still held must know that its dataset is gone, though it was the one asked to
  // delete it.
  EXPECT_TRUE(FlagOf(IDatasetImplPtr(class_), &IDatasetImpl::get_IsDeleted));
  class_ = nullptr;
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM sqlite_master WHERE name = 'Ownership'"),
            "0");
  IRelationshipClassPtr gone;
  EXPECT_TRUE(FAILED(workspace_.Features()->OpenRelationshipClass(u"Ownership", &gone)));
  // Only the relationship table goes; the owner that was related stays in its own table.
  EXPECT_EQ(CountRows(owners_), 1);
}

/// What each death left in the file while `change` ran on the class Ownership, dying at its first
/// write, then at its second, and so on, as `stored` tells it: the last entry is what the whole
/// change left.
std::vector<std::string> StatesAfterDeaths(TempWorkspace& workspace,
                                           const std::function<HRESULT(IDataset*)>& change,
                                           const std::function<std::string()>& stored) {
  // The copy is the starting point of every round. Each death is thus tried on the same file, and
  // no state carries over what an earlier round left.
  workspace.KeepCopy();
  std::vector<std::string> states;
  DieAtEachWrite(
      [&] {
        // Reopened inside the part that dies, so each round opens the file as the last one put it
        // back and runs the change on a freshly opened class.
        workspace.Reopen();
        const IDatasetPtr opened(OpenAttributedClass(workspace, u"Ownership"));
        ASSERT_TRUE(opened);
        ASSERT_OK(change(opened));
      },
      [&](int) {
        // The state has to be read before the copy is put back, or every entry would describe the
        // untouched file.
        states.push_back(stored());
        workspace.PutBackCopy();
      });
  return states;
}

// Starts from the tables and the class that the base fixture made, but lets go of them at once:
// the tests here copy the file and reopen it many times, and open the class anew in each round.
class AttributedRelationshipDeaths : public AttributedRelationships {
 protected:
  AttributedRelationshipDeaths() {
    class_ = nullptr;
    owners_ = parcels_ = roads_ = nullptr;
  }

  /// The records and tables of the class under the name.
  std::string Stored(const std::string& name) const {
    const std::string quoted = "'" + name + "'";
    // The schema form decides where a class is recorded: in KIV_Items by its PhysicalName, or in
    // KIV_RelClasses by its Name. A whole class reads "1 records, 1 tables", and an unequal pair
    // of numbers means that half of it is missing.
    return workspace_.PlainSql(GetParam() == SchemaForm::kCatalog
                                   ? "SELECT count(*) FROM KIV_Items WHERE PhysicalName = " + quoted
                                   : "SELECT count(*) FROM KIV_RelClasses WHERE Name = " + quoted) +
           " records, " +
           workspace_.PlainSql("SELECT count(*) FROM sqlite_master WHERE name = " + quoted) +
           " tables";
  }
};

TEST_P(AttributedRelationshipDeaths, WhileItIsDeletedLeaveAllOfItOrNone) {
  std::vector<std::string> states = StatesAfterDeaths(
      workspace_, [](IDataset* dataset) { return dataset->Delete(); },
      [&] { return Stored("Ownership"); });
  // At least five entries are asked for, so that the change was really cut short at several
  // writes. With one entry the loop below would check nothing and still pass.
  ASSERT_GT(states.size(), 4u);
  EXPECT_EQ(states.back(), "0 records, 0 tables");
  // nth counts writes from 1 and the entries start at 0, so the death at write 1 is states[0]. The
  // loop stops before the last entry, which is the finished change and is checked above.
  for (size_t nth = 1; nth < states.size(); ++nth) {
    EXPECT_THAT(states[nth - 1], testing::AnyOf("1 records, 1 tables", "0 records, 0 tables"))
        << "killed at write " << nth;
  }
}

TEST_P(AttributedRelationshipDeaths, WhileItIsRenamedLeaveItUnderOneNameWhole) {
  // Looks at both names at once, since a rename cut short could leave the record under one name
  // and the table under the other. Neither of the two strings allowed below matches such a
  // mixture.
  const auto bothNames = [&] { return Stored("Ownership") + " / " + Stored("Holdings"); };
  const std::string before = bothNames();
  ASSERT_EQ(before, "1 records, 1 tables / 0 records, 0 tables");
  std::vector<std::string> states = StatesAfterDeaths(
      workspace_, [](IDataset* dataset) { return dataset->Rename(u"Holdings"); }, bothNames);
  ASSERT_GT(states.size(), 4u);
  const std::string after = "0 records, 0 tables / 1 records, 1 tables";
  EXPECT_EQ(states.back(), after);
  for (size_t nth = 1; nth < states.size(); ++nth) {
    EXPECT_THAT(states[nth - 1], testing::AnyOf(before, after)) << "killed at write " << nth;
  }
}

// Tests belong to the fixture they name, so this runs only the two death tests; those of the base
// fixture aren't repeated here.
INSTANTIATE_TEST_SUITE_P(BothSchemaForms, AttributedRelationshipDeaths,
                         testing::ValuesIn(kBothSchemaForms));

TEST_P(AttributedRelationships, IsDeletedWithEitherOfItsClasses) {
  for (const char16_t* dropped : {u"Owners", u"Parcels"}) {
    SCOPED_TRACE(ToUtf8(dropped));
    // Each round drops one of the two classes and needs both to begin with, so it makes a
    // workspace of its own and leaves the fixture's alone.
    TempWorkspace workspace(GetParam());
    for (const char16_t* name : {u"Owners", u"Parcels"}) {
      workspace.CreateTable(
          name, {MakeOIDField(u"OBJECTID"), MakeField(u"K", qeltFieldTypeInteger)}, kObjectClass);
    }
    const IRelationshipClassPtr ownership =
        MakeAttributedClass(workspace, u"Ownership", u"Owners", u"Parcels",
                            qeltRelCardinalityManyToMany, {u"K", u"K", u"OWNER_K", u"PARCEL_K"});
    ASSERT_OK(IDatasetPtr(workspace.OpenTable(dropped))->Delete());
    // The relationship class was not asked to delete itself, yet the object held here must learn
    // that it went with its origin or destination.
    EXPECT_TRUE(FlagOf(IDatasetImplPtr(ownership), &IDatasetImpl::get_IsDeleted));
    EXPECT_EQ(workspace.PlainSql("SELECT count(*) FROM sqlite_master WHERE name = 'Ownership'"),
              "0");
    // This table of records is looked at only in the per-kind form, where the relationship class
    // has its own row in it.
    if (GetParam() == SchemaForm::kPerKind) {
      EXPECT_EQ(workspace.PlainSql("SELECT count(*) FROM KIV_RelClasses"), "0");
    }
    IRelationshipClassPtr gone;
    EXPECT_TRUE(FAILED(workspace.Features()->OpenRelationshipClass(u"Ownership", &gone)));
  }
}

TEST_P(AttributedRelationships, RenamesItsTableWithIt) {
  IRelationshipPtr relationship;
  ASSERT_OK(class_->CreateRelationship(Owner(u"Ames"), Parcel(5), &relationship));
  // The row was made for parcel 5 and is changed to 1 before the rename, which gives the "Ames:1"
  // of the last check and shows that a write made under the old name is kept.
  ASSERT_OK(PutValueNamed(IRowPtr(relationship), u"ParcelNo", Variant(1)));
  ASSERT_OK(IRowPtr(relationship)->Store());
  relationship = nullptr;
  EXPECT_TRUE(IRelationshipClassPtr(workspace_.OpenTable(u"Ownership")));
  ASSERT_OK(IDatasetPtr(class_)->Rename(u"Holdings"));
  EXPECT_EQ(TextOf(IDatasetPtr(class_), &IDataset::get_Name), u"Holdings");
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Holdings"), "1");
  // The table opened by its new name is the class's own.
  EXPECT_TRUE(IRelationshipClassPtr(workspace_.OpenTable(u"Holdings")));
  IRelationshipClassPtr renamed;
  ASSERT_OK(workspace_.Features()->OpenRelationshipClass(u"Holdings", &renamed));
  // Opening by the new name gives the very object that was renamed and not a second one for the
  // same table.
  EXPECT_TRUE(IsSameObject(renamed, class_));
  EXPECT_EQ(CountRows(ITablePtr(renamed)), 1);

  // Rows written after the rename, as before it, go to the table by its new name.
  ASSERT_OK(class_->CreateRelationship(Owner(u"Bates"), Parcel(2), &relationship));
  const IRowPtr row(relationship);
  // After the rename an insert, an update and a deletion are each tried: Bates goes in with 2 and
  // is changed to 3, Cole goes in with 4 and is deleted. With the earlier row that leaves
  // "Ames:1,Bates:3".
  ASSERT_OK(PutValueNamed(row, u"ParcelNo", Variant(3)));
  ASSERT_OK(row->Store());
  ASSERT_OK(class_->CreateRelationship(Owner(u"Cole"), Parcel(4), &relationship));
  ASSERT_OK(IRowPtr(relationship)->Delete());
  EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(OwnerKey || ':' || ParcelNo) FROM "
                                "(SELECT * FROM Holdings ORDER BY RID)"),
            "Ames:1,Bates:3");
}

TEST_P(AttributedRelationships, RowsOfTheTableKnowTheirClass) {
  IRelationshipPtr relationship;
  ASSERT_OK(class_->CreateRelationship(Owner(u"Ames"), Parcel(1), &relationship));
  // Reached from a row, the table still answers as the relationship class, so code that holds
  // nothing but a relationship row can get at its keys.
  const ITablePtr table = ObjectOf(IRowPtr(relationship), &IRow::get_Table);
  const IRelationshipClassPtr ofTable(table);
  ASSERT_TRUE(ofTable);
  EXPECT_EQ(TextOf(ofTable, &IRelationshipClass::get_DestinationForeignKey), u"ParcelNo");
}

// A searched update of the table writes the fields it names into the rows it selects, and leaves
// their ids and keys as they are.
TEST_P(AttributedRelationships, UpdatesTheRowsThatASearchSelectsAndKeepsTheirKeys) {
  const IObjectPtr owner = Owner(u"Ames");
  IRelationshipPtr relationship;
  for (int32_t number : {1, 2}) {
    ASSERT_OK(class_->CreateRelationship(owner, Parcel(number), &relationship));
  }
  const ITablePtr table(class_);
  IRowBufferPtr buffer;
  ASSERT_OK(table->CreateRowBuffer(&buffer));
  ASSERT_OK(PutValueNamed(buffer, u"Share", Variant(0.5)));
  // The buffer carries the id 7, which no row has. Were it written along with the fields, the
  // second row would no longer have RID 2.
  ASSERT_OK(IRowBufferImplPtr(buffer)->put_InternalObjectID(7));
  // The second list also names the id field, and in lower case: the names match whatever their
  // case, and naming the id still doesn't change it. Row 1 isn't selected, so its Share stays
  // NULL.
  for (const char16_t* subFields : {u"Share", u"share, rid"}) {
    ASSERT_OK(table->UpdateSearchedRows(MakeQueryFilter(u"ParcelNo = 2", subFields), buffer));
  }
  EXPECT_EQ(
      workspace_.PlainSql("SELECT RID, OwnerKey, ParcelNo, Share FROM Ownership ORDER BY RID"),
      "1|Ames|1|NULL\n2|Ames|2|0.5");
}

// The foreign keys follow the attributes in the table: deleting an attribute moves them up, and a
// rollback that puts it back moves them back, whether the class or its table is asked.
TEST_P(AttributedRelationships, FindsItsForeignKeysAgainOnceAnAttributeBeforeThemIsDeleted) {
  const IRelationshipClassPtr shares =
      MakeAttributedClass(workspace_, u"Shares", u"Owners", u"Parcels", qeltRelCardinalityOneToMany,
                          {u"OwnerKey", u"ParcelNo", u"OwnerKey", u"ParcelNo"},
                          {MakeField(u"Share", qeltFieldTypeDouble),
                           MakeField(u"Note", qeltFieldTypeString, {.length = 8})});
  ASSERT_TRUE(shares);
  // Tail comes after the foreign keys and so gives away a stale position. Once Share is deleted
  // the keys move up by one, and a parcel number written to its old place would land in Tail.
  ASSERT_OK(IClassPtr(shares)->AddField(MakeField(u"Tail", qeltFieldTypeString, {.length = 8})));
  // Makes a pair, relates it and looks for the related objects at once, so both writing the
  // foreign keys and searching by them are tried after each change of the fields.
  const auto relate = [&](TextView owner, int32_t parcel) {
    const IObjectPtr origin = Owner(owner);
    IRelationshipPtr relationship;
    ASSERT_OK(shares->CreateRelationship(origin, Parcel(parcel), &relationship));
    ISetPtr related;
    ASSERT_OK(shares->GetObjectsRelatedToObject(origin, &related));
    EXPECT_EQ(ValueOf(related, &ISet::get_Count), 1) << ToUtf8(owner);
  };
  const auto deleteField = [](IClass* table, TextView name) {
    ASSERT_OK(table->DeleteField(FieldNamed(ObjectOf(table, &IClass::get_Fields), name)));
  };
  // Joining a NULL to a string gives NULL in SQLite, and group_concat would leave that row out, so
  // an empty Tail is shown as "-".
  const std::string stored =
      "SELECT group_concat(OwnerKey || ':' || ParcelNo || ':' || coalesce(Tail, '-')) FROM "
      "(SELECT * FROM Shares ORDER BY 1)";
  deleteField(IClassPtr(shares), u"Share");
  relate(u"o1", 1);
  EXPECT_EQ(workspace_.PlainSql(stored), "o1:1:-");

  const ITransactionsPtr transactions(workspace_.Get());
  ASSERT_OK(transactions->StartTransaction());
  IRelationshipPtr first;
  // The owner and the parcel are new rows with keys already in use, and the relationship made
  // before is found by those keys.
  ASSERT_OK(shares->GetRelationship(Owner(u"o1"), Parcel(1), &first));
  ASSERT_TRUE(first);
  // This field is deleted through the table that the row gives and not through the class, which
  // must notice the moved keys all the same.
  deleteField(IClassPtr(ObjectOf(IRowPtr(first), &IRow::get_Table)), u"Note");
  relate(u"o2", 2);
  // The abort puts Note back and with it the keys' earlier places, and takes away o2 with its
  // relationship. The pair o3 is then related by the restored places, so the end shows o1 and o3
  // only.
  ASSERT_OK(transactions->AbortTransaction());
  relate(u"o3", 3);
  EXPECT_EQ(workspace_.PlainSql(stored), "o1:1:-,o3:3:-");
}

TEST_P(AttributedRelationships, LocksBothClassesSharedWhateverIsAsked) {
  const ISchemaLockPtr locks(class_);
  // An exclusive lock is asked for on the relationship class alone. Each related class must still
  // report a shared one, so that the request doesn't shut others out of Owners and Parcels.
  ASSERT_OK(locks->ChangeSchemaLock(qeltExclusiveSchemaLock));
  for (ITable* table : {owners_.Get(), parcels_.Get()}) {
    IEnumSchemaLockInfoPtr current;
    ASSERT_OK(ISchemaLockPtr(table)->GetCurrentSchemaLocks(&current));
    ISchemaLockInfoPtr lock;
    ASSERT_EQ(current->Next(&lock), S_OK);
    EXPECT_EQ(ValueOf(lock, &ISchemaLockInfo::get_SchemaLockType), qeltSharedSchemaLock);
  }
}

TEST_P(AttributedRelationships, OpensAfreshOnceLetGo) {
  // The related classes hold the relationship class while they are open.
  class_ = nullptr;
  owners_ = parcels_ = nullptr;
  // The class is opened before either table is, so it has to open its two ends by itself. The
  // tables opened afterwards must then work with it, as the relationship made below shows.
  class_ = OpenAttributedClass(workspace_, u"Ownership");
  ASSERT_TRUE(class_);
  owners_ = workspace_.OpenTable(u"Owners");
  parcels_ = workspace_.OpenTable(u"Parcels");
  IRelationshipPtr relationship;
  ASSERT_OK(class_->CreateRelationship(Owner(u"Ames"), Parcel(1), &relationship));
  EXPECT_EQ(Rows(), (std::set<std::pair<std::string, int32_t>>{{"Ames", 1}}));
}

TEST_P(AttributedRelationships, AClassThatCantLockItsDestinationHoldsNoLockOnItsOrigin) {
  class_ = nullptr;
  owners_ = parcels_ = nullptr;
  const auto other = IWorkspaceSchemaLockImplPtr(workspace_.OpenAnother());
  // A second workspace on the same data holds Parcels exclusively, so the class can't get its lock
  // on the destination and fails to open.
  ASSERT_OK(other->AcquireSchemaLock(u"Parcels", qeltExclusiveSchemaLock));
  IRelationshipClassPtr opened;
  EXPECT_TRUE(FAILED(workspace_.Features()->OpenRelationshipClass(u"Ownership", &opened)));
  EXPECT_FALSE(opened);
  ASSERT_OK(other->FreeSchemaLock(u"Parcels"));
  // An exclusive lock on Owners can be had only if nobody else holds one there. It would be
  // refused here if the failed opening had kept the lock on its origin.
  EXPECT_OK(other->AcquireSchemaLock(u"Owners", qeltExclusiveSchemaLock));
}

TEST_P(AttributedRelationships, OffersNoRowPairsAndNoLookupsByKeyOrGlobalId) {
  // The caller's variables still hold an earlier answer; nothing reads through them.
  ICursorPtr earlier;
  ASSERT_OK(owners_->Search(nullptr, VARIANT_FALSE, &earlier));
  // The cast only gives the variable a stale value that isn't null; the pointer is never used as
  // the type it claims. The call must set it to null even though it answers E_NOTIMPL.
  auto* pairs = reinterpret_cast<IRelClassEnumRowPairs*>(earlier.Get());
  EXPECT_EQ(IRelationshipClass2Ptr(class_)->GetObjectsMatchingObjectArray(nullptr, nullptr,
                                                                          VARIANT_FALSE, &pairs),
            E_NOTIMPL);
  EXPECT_EQ(pairs, nullptr);

  const IRelationshipClassImpl2Ptr lookups(class_);
  // A plain pointer that owns nothing: the cursor stays with earlier, so overwriting this one
  // releases and leaks nothing.
  ICursor* related = earlier.Get();
  EXPECT_EQ(
      lookups->GetObjectsRelatedToGlobalIds(nullptr, qeltRelRoleOrigin, VARIANT_FALSE, &related),
      E_NOTIMPL);
  EXPECT_EQ(related, nullptr);
  // Set again because the call before has cleared it; otherwise the next check would pass without
  // the second method doing anything.
  related = earlier.Get();
  EXPECT_EQ(lookups->GetObjectsRelatedToKeys(nullptr, qeltRelRoleOrigin, nullptr, VARIANT_FALSE,
                                             &related),
            E_NOTIMPL);
  EXPECT_EQ(related, nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothSchemaForms, AttributedRelationships,
                         testing::ValuesIn(kBothSchemaForms));

}  // namespace
}  // namespace morvath
