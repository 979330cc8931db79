// What a relationship class does to the rows it relates when an origin goes, and the schema of the
// class itself: its rules, labels, name and existence, kept in either form of the system tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/queries/sql_literals.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/datasets/relationships/simple/fdb_simple_relationship_class.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/errors/relationships.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/geometry/segment.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/naming/class_names.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/relationships/relationship_class_impl.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/metadata.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/com/class_registry.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/owners_and_parcels.h"
#include "support/sqlite_connections.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// Relationship classes are made, altered, renamed, moved, rolled back and deleted here, mostly one
// named Holdings between Owners and Parcels. Each test starts from SetUp's three owners and seven
// parcels. The tests act through the workspace and compare the live objects with what the file
// holds, read by plain SQL or after a reopening. The parameter picks the form of the system
// tables: kCatalog keeps a class as one item, kPerKind spreads it over KIV_RelClasses,
// KIV_RelRules and KIV_ValidRules. Many tests let go of their pointers before they reopen, so that
// the answers come from storage and not from memory.
class RelationshipSchema : public OwnersAndParcels {
 protected:
  void SetUp() override {
    CreateClasses();
    // Every key holds an apostrophe, which a where clause must double: the first is written
    // 'a''1'. SQL built from a key as it stands would fail on it. The owners get the ids 1 to 3 in
    // this order.
    for (const char16_t* key : {u"a'1", u"b'2", u"c'3"}) {
      InsertRow(owners_, {{u"OKEY", Variant(TextView(key))}, {u"KIND", Variant(1)}});
    }
    // Two parcels for each owner, and one of nobody's.
    for (const char16_t* key : {u"a'1", u"a'1", u"b'2", u"b'2", u"c'3", u"c'3"}) {
      // Ids 1 and 2 go to owner a'1, 3 and 4 to b'2, 5 and 6 to c'3. The tests below name rows and
      // expect counts by this layout.
      InsertRow(parcels_, {{u"OWNER_KEY", Variant(TextView(key))}});
    }
    // Parcel 7 has no foreign key. It brings the parcels to seven, and no deletion of an owner may
    // take it along.
    InsertRow(parcels_, {});
  }

  // A class that can't be opened fails the test here and comes back as null. Tests that expect a
  // name to open nothing therefore call OpenRelationshipClass themselves.
  IRelationshipClassPtr Open(TextView name) {
    IRelationshipClassPtr opened;
    EXPECT_OK(workspace_.Features()->OpenRelationshipClass(name, &opened));
    return opened;
  }

  // Deletes through the row itself, so that the relationship class can act on the other end. A
  // failed ASSERT leaves only this helper, and the calling test goes on.
  void DeleteOwner(int64_t id) {
    IRowPtr owner;
    ASSERT_OK(owners_->GetRow(id, &owner));
    ASSERT_OK(owner->Delete());
  }

  // Runs one searched delete as one edit operation, without undo, and saves it. It gives the tests
  // a place to repeat a delete that the class refused outside an edit session.
  void DeleteOwnersInASession(IQueryFilter* filter) {
    const IWorkspaceEditPtr edit(workspace_.Get());
    ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
    ASSERT_OK(edit->StartEditOperation());
    ASSERT_OK(owners_->DeleteSearchedRows(filter));
    ASSERT_OK(edit->StopEditOperation());
    ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
  }

  /// Relates a new origin row, keyed `key` in `keyField`, to a new row of `destinations`, and
  /// checks that the origin finds that row and only it.
  static void Relate(IRelationshipClass* relationshipClass, ITable* origins, TextView keyField,
                     ITable* destinations, TextView key) {
    IRowPtr origin, destination;
    // InsertRow gives back the id of the new row, by which it is fetched again as an object. The
    // destination starts with no fields set, so the foreign key it ends up with comes from
    // CreateRelationship.
    ASSERT_OK(origins->GetRow(InsertRow(origins, {{keyField, Variant(key)}}), &origin));
    ASSERT_OK(destinations->GetRow(InsertRow(destinations, {}), &destination));
    IRelationshipPtr relationship;
    ASSERT_OK(relationshipClass->CreateRelationship(IObjectPtr(origin), IObjectPtr(destination),
                                                    &relationship));
    // The way back goes through the origin's primary key and the destination's foreign key. A
    // count of one shows that neither was taken from a wrong field, where a null or another row's
    // value would stand; the id then shows that it is the right row.
    ISetPtr related;
    ASSERT_OK(relationshipClass->GetObjectsRelatedToObject(IObjectPtr(origin), &related));
    ASSERT_EQ(ValueOf(related, &ISet::get_Count), 1) << ToUtf8(key);
    IUnknownPtr found;
    ASSERT_OK(related->Next(&found));
    EXPECT_EQ(ValueOf(IRowPtr(found), &IRow::get_OID), ValueOf(destination, &IRow::get_OID));
  }

  static void DeleteField(ITable* table, TextView name) {
    ASSERT_OK(
        IClassPtr(table)->DeleteField(FieldNamed(ObjectOf(table, &ITable::get_Fields), name)));
  }

  // StringLiteral takes care of the quotes, those inside the key included, so callers pass the key
  // as it is stored.
  int64_t ParcelsOf(TextView key) {
    return CountRows(parcels_, u"OWNER_KEY = " + StringLiteral(key));
  }
};

// A field taken out of either class moves the keys that follow it: the relationship class, which
// knows where its keys stand, writes and reads the keys where they are now.
TEST_P(RelationshipSchema, FindsItsKeysAgainOnceAFieldBeforeThemIsDeleted) {
  const ITablePtr holders = workspace_.CreateTable(
      u"Holders",
      {MakeOIDField(u"OBJECTID"), MakeField(u"NOTE", qeltFieldTypeString, {.length = 8}),
       MakeField(u"HKEY", qeltFieldTypeString, {.length = 8})},
      kObjectClass);
  // HOLDER stands at index 3, with two fields before it to delete one after the other and TAIL, of
  // the same type, behind it. TAIL would accept a key written one place too far, so the test
  // selects that field too.
  const ITablePtr lots =
      workspace_.CreateTable(u"Lots",
                             {MakeOIDField(u"OBJECTID"), MakeField(u"EXTRA", qeltFieldTypeInteger),
                              MakeField(u"SPARE", qeltFieldTypeString, {.length = 8}),
                              MakeField(u"HOLDER", qeltFieldTypeString, {.length = 8}),
                              MakeField(u"TAIL", qeltFieldTypeString, {.length = 8})},
                             kObjectClass);
  IRelationshipClassPtr holding;
  ASSERT_OK(workspace_.Features()->CreateRelationshipClass(
      u"Holding", IObjectClassPtr(holders), IObjectClassPtr(lots), u"holds", u"held by",
      qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE, nullptr,
      u"HKEY", {}, u"HOLDER", {}, &holding));
  const auto relate = [&](TextView key) { Relate(holding, holders, u"HKEY", lots, key); };
  relate(u"k1");
  DeleteField(lots, u"EXTRA");  // the foreign key's place now holds TAIL
  // With EXTRA gone HOLDER is at 2 and TAIL at 3. An index kept from before would give row 2 as
  // 2:-:k2 instead of 2:k2:-.
  relate(u"k2");
  DeleteField(holders, u"NOTE");
  // NOTE stood before HKEY, so now the origin's primary key has moved, from 2 to 1.
  relate(u"k3");
  // The inner ORDER BY gives the rows their order, and coalesce is needed because a single null
  // would turn the whole concatenated row into null.
  EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(OBJECTID || ':' || coalesce(HOLDER, '-') || "
                                "':' || coalesce(TAIL, '-')) FROM (SELECT * FROM Lots ORDER BY 1)"),
            "1:k1:-,2:k2:-,3:k3:-");

  // A deletion rolled back puts the field back before the foreign key.
  const ITransactionsPtr transactions(workspace_.Get());
  ASSERT_OK(transactions->StartTransaction());
  // SPARE is the last field before HOLDER, which moves from 2 to 1 for as long as the transaction
  // lasts.
  DeleteField(lots, u"SPARE");
  relate(u"k4");
  ASSERT_OK(transactions->AbortTransaction());
  // With SPARE back, HOLDER is at 2 again; an index of 1 would put k5 into SPARE. Row 4 went with
  // the rollback, yet the new row gets id 5, as the expected text shows.
  relate(u"k5");
  EXPECT_EQ(
      workspace_.PlainSql("SELECT group_concat(OBJECTID || ':' || coalesce(SPARE, '-') || "
                          "':' || coalesce(HOLDER, '-')) FROM (SELECT * FROM Lots ORDER BY 1)"),
      "1:-:k1,2:-:k2,3:-:k3,5:-:k5");
}

// A class related to itself holds both keys, and once reopened the catalog lists it as the
// origin only: a field deleted before them moves the foreign key as well as the primary key, and
// a rollback that puts the field back moves both again.
TEST_P(RelationshipSchema,
       AClassRelatedToItselfFindsBothItsKeysAgainOnceAFieldBeforeThemIsDeleted) {
  // PKEY is at 3 and PARENT at 4 in the same table, so one deleted field moves both. TAIL again
  // catches a foreign key written too far.
  ITablePtr parts =
      workspace_.CreateTable(u"Parts",
                             {MakeOIDField(u"OBJECTID"), MakeField(u"EXTRA", qeltFieldTypeInteger),
                              MakeField(u"SPARE", qeltFieldTypeInteger),
                              MakeField(u"PKEY", qeltFieldTypeString, {.length = 8}),
                              MakeField(u"PARENT", qeltFieldTypeString, {.length = 8}),
                              MakeField(u"TAIL", qeltFieldTypeString, {.length = 8})},
                             kObjectClass);
  IRelationshipClassPtr partOf;
  ASSERT_OK(workspace_.Features()->CreateRelationshipClass(
      u"PartOf", IObjectClassPtr(parts), IObjectClassPtr(parts), u"has", u"of",
      qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE, nullptr,
      u"PKEY", {}, u"PARENT", {}, &partOf));
  // Letting go and reopening makes the table learn of its relationship class from storage and not
  // from the creation just made.
  partOf = nullptr;
  parts = nullptr;
  Reopen();
  parts = workspace_.OpenTable(u"Parts");
  partOf = Open(u"PartOf");
  ASSERT_TRUE(parts && partOf);

  const auto relate = [&](TextView key) { Relate(partOf, parts, u"PKEY", parts, key); };
  const std::string parents =
      "SELECT group_concat(OBJECTID || ':' || coalesce(PARENT, '-') || ':' || coalesce(TAIL, "
      "'-')) FROM (SELECT * FROM Parts ORDER BY 1)";
  // Each call inserts two rows, the origin and then the destination, so only even ids get a
  // parent: a fills rows 1 and 2, c rows 3 and 4.
  relate(u"a");
  DeleteField(parts, u"EXTRA");
  // PKEY is now at 2 and PARENT at 3. Were only the primary key moved, c would go to index 4,
  // which is TAIL, and row 4 would read 4:-:c.
  relate(u"c");
  EXPECT_EQ(workspace_.PlainSql(parents), "1:-:-,2:a:-,3:-:-,4:c:-");

  const ITransactionsPtr transactions(workspace_.Get());
  ASSERT_OK(transactions->StartTransaction());
  DeleteField(parts, u"SPARE");
  relate(u"e");
  ASSERT_OK(transactions->AbortTransaction());
  relate(u"g");
  // Rows 5 and 6 belonged to e and went with the rollback; g takes 7 and 8.
  EXPECT_EQ(workspace_.PlainSql(parents), "1:-:-,2:a:-,3:-:-,4:c:-,7:-:-,8:g:-");
}

// A table made without a class id has no id or item by which a relationship class could name it:
// it is refused in either role, with the reason, and nothing is stored.
TEST_P(RelationshipSchema, RelatesNoTableThatIsNotAnObjectClass) {
  // Notes has both key fields, so it could serve as origin or as destination, and a refusal can't
  // come from a field that isn't found.
  const ITablePtr notes = workspace_.CreateTable(
      u"Notes", {MakeOIDField(u"OBJECTID"), MakeField(u"OKEY", qeltFieldTypeString, {.length = 32}),
                 MakeField(u"OWNER_KEY", qeltFieldTypeString, {.length = 32})});
  // The number of tables, indexes and other objects in the file. The same number after the
  // attempts shows that none was made.
  const std::string before = workspace_.PlainSql("SELECT count(*) FROM sqlite_master");
  for (const bool notesFirst : {true, false}) {
    SCOPED_TRACE(notesFirst ? "origin" : "destination");
    // Empties what earlier calls left, so that the comparison below sees the descriptions of one
    // refusal.
    TakeErrorDescriptions();
    IRelationshipClassPtr created;
    EXPECT_EQ(workspace_.Features()->CreateRelationshipClass(
                  u"NoteOwners", IObjectClassPtr(notesFirst ? notes : owners_),
                  IObjectClassPtr(notesFirst ? parcels_ : notes), u"owns", u"owned by",
                  qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE,
                  VARIANT_FALSE, nullptr, u"OKEY", {}, u"OWNER_KEY", {}, &created),
              E_INVALIDARG);
    EXPECT_FALSE(created);
    EXPECT_EQ(TakeErrorDescriptions(),
              std::vector<std::string>{
                  "Notes is not registered as an object class, and only object classes can be "
                  "related."});
  }
  IRelationshipClassPtr none;
  EXPECT_FALSE(Succeeded(workspace_.Features()->OpenRelationshipClass(u"NoteOwners", &none)));
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM sqlite_master"), before);
  EXPECT_TRUE(Create(u"NoteOwners", false)) << "the name is free";
}

TEST_P(RelationshipSchema, DeletingACompositeOriginDeletesItsPartsAndUndoBringsThemBack) {
  ASSERT_TRUE(Create(u"Holdings", true));
  // The first pass deletes owner 1 with the class as made, the second owner 2 after a reopening.
  // The state carries over: the parcels go from 7 to 5 and then to 3.
  for (const bool reopened : {false, true}) {
    // Reopened, the classes learn of the relationship class when they open.
    if (reopened) Reopen();
    const int64_t owner = reopened ? 2 : 1;
    const TextView key = reopened ? u"b'2" : u"a'1";
    const IWorkspaceEditPtr edit(workspace_.Get());
    // VARIANT_TRUE asks for undo and redo, which the steps below need.
    ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
    ASSERT_OK(edit->StartEditOperation());
    DeleteOwner(owner);
    ASSERT_OK(edit->StopEditOperation());
    // Counted inside the edit session, once the operation is closed. The parts went in the same
    // operation as their owner, so one undo brings back both.
    EXPECT_EQ(ParcelsOf(key), 0);
    EXPECT_EQ(CountRows(parcels_), reopened ? 3 : 5);

    ASSERT_OK(edit->UndoEditOperation());
    EXPECT_EQ(ParcelsOf(key), 2);
    EXPECT_EQ(CountRows(owners_), reopened ? 2 : 3);
    ASSERT_OK(edit->RedoEditOperation());
    ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
    EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Parcels WHERE OWNER_KEY = " +
                                  ToUtf8(StringLiteral(key))),
              "0");
  }
}

// A composite class deleted in the caller's transaction that is then rolled back is there again for
// the classes it relates: deleting an origin still takes its parts.
TEST_P(RelationshipSchema, ACompositeClassWhoseDeletionIsRolledBackStillTakesTheParts) {
  const IRelationshipClassPtr holdings = Create(u"Holdings", true);
  const ITransactionsPtr transactions(workspace_.Get());
  ASSERT_OK(transactions->StartTransaction());
  // The object that is deleted stays held. The rollback must clear its deleted mark and register
  // it again under its name, so that Open gives this object and not a second one.
  ASSERT_OK(IDatasetPtr(holdings)->Delete());
  ASSERT_OK(transactions->AbortTransaction());
  EXPECT_FALSE(FlagOf(IDatasetImplPtr(holdings), &IDatasetImpl::get_IsDeleted));
  EXPECT_TRUE(IsSameObject(Open(u"Holdings"), holdings));

  // A composite origin can be written in an edit session only, so the deletion that proves the
  // class active is wrapped in one. The parcels go from 7 to 5.
  const IWorkspaceEditPtr edit(workspace_.Get());
  ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
  ASSERT_OK(edit->StartEditOperation());
  DeleteOwner(1);
  ASSERT_OK(edit->StopEditOperation());
  ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(ParcelsOf(u"a'1"), 0);
  EXPECT_EQ(CountRows(parcels_), 5);
}

// The origin of a composite class is written through its rows, and in an edit session only,
// however it was opened; so a searched delete takes its parts with it.
TEST_P(RelationshipSchema, ACompositeOriginNeedsItsRowsAndASessionAlsoOnceReopened) {
  ASSERT_TRUE(Create(u"Holdings", true));
  for (const bool reopened : {false, true}) {
    SCOPED_TRACE(reopened ? "reopened" : "as made");
    if (reopened) Reopen();
    // Both flags must be false: the first would let rows be written without their own methods, the
    // second outside an edit session.
    const IObjectClassInfo2Ptr info(owners_);
    EXPECT_FALSE(FlagOf(info, &IObjectClassInfo::CanBypassStoreMethod));
    EXPECT_FALSE(FlagOf(info, &IObjectClassInfo2::CanBypassEditSession));
  }
  const IQueryFilterPtr filter = CreateObject<IQueryFilter>(kQueryFilterClass);
  ASSERT_OK(filter->put_WhereClause(u"OKEY = 'a''1'"));
  // Refused as a whole: all three owners are still there, so no row went before the check.
  EXPECT_EQ(owners_->DeleteSearchedRows(filter), kErrorClassRequiresEditSession);
  EXPECT_EQ(CountRows(owners_), 3);

  // The same filter inside a session removes the owner and the two parcels keyed a'1, and leaves
  // five.
  DeleteOwnersInASession(filter);
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Parcels WHERE OWNER_KEY = 'a''1'"), "0");
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Parcels"), "5");
}

// A class whose objects send messages along a relationship class is written through its rows, in

// The origin of a class made composite, or no longer composite, while it is open is written as the
// origin of one made so from the start: a searched delete never leaves its parts behind.
TEST_P(RelationshipSchema, AnOpenOriginFollowsItsRelationshipClassInAndOutOfComposite) {
  const IRelationshipClassPtr relationships = Create(u"Holdings", false);
  // Taken before the change and used for every check after it, so the flags show that the open
  // object itself follows, without being opened again.
  const IObjectClassInfo2Ptr info(owners_);
  ASSERT_TRUE(FlagOf(info, &IObjectClassInfo::CanBypassStoreMethod));
  const IRelClassSchemaEditPtr schemaEdit(relationships);
  ASSERT_OK(schemaEdit->AlterIsComposite(VARIANT_TRUE));
  EXPECT_FALSE(FlagOf(info, &IObjectClassInfo::CanBypassStoreMethod));
  EXPECT_FALSE(FlagOf(info, &IObjectClassInfo2::CanBypassEditSession));

  const IQueryFilterPtr filter = CreateObject<IQueryFilter>(kQueryFilterClass);
  ASSERT_OK(filter->put_WhereClause(u"OKEY = 'a''1'"));
  // The composite flag has reached the class that does the writing: a delete that a simple
  // relationship lets through outside a session, as at the end of this test, is refused.
  EXPECT_EQ(owners_->DeleteSearchedRows(filter), kErrorClassRequiresEditSession);
  DeleteOwnersInASession(filter);
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Parcels WHERE OWNER_KEY = 'a''1'"), "0");
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Parcels"), "5");

  // Back to a plain relationship, the class needs neither, as once reopened.
  ASSERT_OK(schemaEdit->AlterIsComposite(VARIANT_FALSE));
  EXPECT_TRUE(FlagOf(info, &IObjectClassInfo::CanBypassStoreMethod));
  EXPECT_TRUE(FlagOf(info, &IObjectClassInfo2::CanBypassEditSession));
  ASSERT_OK(filter->put_WhereClause(u"OKEY = 'b''2'"));
  ASSERT_OK(owners_->DeleteSearchedRows(filter));
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Parcels"), "5") << "no part goes along";
  // The two parcels of b'2 are among the five that stay, but they have lost their key, which is
  // what a simple relationship does when its origin goes.
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Parcels WHERE OWNER_KEY = 'b''2'"), "0");
}
// an edit session: the origin when they go forward, the destination when they go back.
TEST_P(RelationshipSchema, TheEndsThatSendMessagesNeedTheirRowsOnceReopened) {
  // Each direction stands with the ends that must then be written through their rows: the end that
  // sends, not the one that only receives.
  const struct {
    qeltRelNotification direction;
    bool ownersNeed, parcelsNeed;
  } cases[] = {
      {qeltRelNotificationNone, false, false},
      {qeltRelNotificationForward, true, false},
      {qeltRelNotificationBackward, false, true},
      {qeltRelNotificationBoth, true, true},
  };
  // True when a class demands both its rows' own store and an edit session.
  const auto needs = [](ITable* table) {
    const IObjectClassInfo2Ptr info(table);
    return !FlagOf(info, &IObjectClassInfo::CanBypassStoreMethod) &&
           !FlagOf(info, &IObjectClassInfo2::CanBypassEditSession);
  };
  for (const auto& [direction, ownersNeed, parcelsNeed] : cases) {
    SCOPED_TRACE(direction);
    IRelationshipClassPtr created;
    ASSERT_OK(workspace_.Features()->CreateRelationshipClass(
        u"Holdings", IObjectClassPtr(owners_), IObjectClassPtr(parcels_), u"owns", u"owned by",
        qeltRelCardinalityOneToMany, direction, VARIANT_FALSE, VARIANT_FALSE, nullptr, u"OKEY", {},
        u"OWNER_KEY", {}, &created));
    created = nullptr;
    // The demands checked next are those that the classes take from storage when they open, not
    // those that creation gave to the open objects.
    Reopen();
    EXPECT_EQ(needs(owners_), ownersNeed);
    EXPECT_EQ(needs(parcels_), parcelsNeed);
    ASSERT_OK(IDatasetPtr(Open(u"Holdings"))->Delete());
    // Opens both ends without the deleted class, so that the next direction, which uses the same
    // name, starts from classes that demand nothing.
    Reopen();
  }
}

// The open ends of a relationship class that is deleted, by itself, by its name or through a name
// object (which opens it through another object of the workspace), are written as they would be
// once reopened: without their rows' own store and outside an edit session, and an origin's rows go
// without their parts. A deletion that a transaction of the caller's takes back gives them back its
// demands.
TEST_P(RelationshipSchema, TheOpenEndsOfADeletedClassNeedNoLongerWhatItDemanded) {
  // The composite flag and a notification each bring a demand, so each is tried without the other.
  // In no case do both ends have one, so the checks also show that a demand doesn't reach the
  // wrong end.
  const struct {
    bool composite;
    qeltRelNotification direction;
    bool ownersNeed, parcelsNeed;
  } cases[] = {
      {true, qeltRelNotificationNone, true, false},
      {false, qeltRelNotificationForward, true, false},
      {false, qeltRelNotificationBackward, false, true},
  };
  const auto needs = [](ITable* table) {
    const IObjectClassInfo2Ptr info(table);
    return !FlagOf(info, &IObjectClassInfo::CanBypassStoreMethod) &&
           !FlagOf(info, &IObjectClassInfo2::CanBypassEditSession);
  };
  // Four ways to the same deletion. kRolledBack deletes as kItself does, but inside a transaction
  // that is aborted afterwards.
  enum class Way { kItself, kByName, kByNameObject, kRolledBack };
  for (const auto& [composite, direction, ownersNeed, parcelsNeed] : cases) {
    for (const Way way : {Way::kItself, Way::kByName, Way::kByNameObject, Way::kRolledBack}) {
      SCOPED_TRACE(testing::Message() << direction << (composite ? " composite" : "") << " way "
                                      << static_cast<int>(way));
      IRelationshipClassPtr created;
      ASSERT_OK(workspace_.Features()->CreateRelationshipClass(
          u"Holdings", IObjectClassPtr(owners_), IObjectClassPtr(parcels_), u"owns", u"owned by",
          qeltRelCardinalityOneToMany, direction, ToVariantBool(composite), VARIANT_FALSE, nullptr,
          u"OKEY", {}, u"OWNER_KEY", {}, &created));
      // The demands hold as soon as the class is created, with no reopening between.
      ASSERT_EQ(needs(owners_), ownersNeed);
      ASSERT_EQ(needs(parcels_), parcelsNeed);
      const ITransactionsPtr transactions(workspace_.Get());
      if (way == Way::kRolledBack) {
        ASSERT_OK(transactions->StartTransaction());
      }
      if (way == Way::kByName) {
        ASSERT_OK(workspace_.As<IFeatureWorkspaceManageImpl>()->DeleteByName(
            u"Holdings", qeltDTRelationshipClass));
      } else if (way == Way::kByNameObject) {
        INamePtr name;
        // The name object leads to the class by a way of its own, while created keeps the object
        // open here. The open ends must hear of the deletion all the same.
        ASSERT_OK(IDatasetPtr(created)->get_FullName(&name));
        ASSERT_OK(workspace_.As<IFeatureWorkspaceManage>()->DeleteByName(IDatasetNamePtr(name)));
      } else {
        ASSERT_OK(IDatasetPtr(created)->Delete());
      }
      // In the rolled-back case this is checked while the caller's transaction is still open: the
      // demands end with the deletion and don't wait for the commit.
      EXPECT_FALSE(needs(owners_));
      EXPECT_FALSE(needs(parcels_));
      if (way != Way::kRolledBack) {
        const std::string parcels = workspace_.PlainSql("SELECT count(*) FROM Parcels");
        // No filter means all rows. The delete runs without an edit session, which a demand still
        // in force would refuse, and the number of parcels counted just before shows that no part
        // went along.
        ASSERT_OK(owners_->DeleteSearchedRows(nullptr));
        EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Parcels"), parcels);
        ASSERT_OK(parcels_->DeleteSearchedRows(nullptr));
        EXPECT_EQ(workspace_.PlainSql("SELECT (SELECT count(*) FROM Owners) + (SELECT count(*) "
                                      "FROM Parcels)"),
                  "0");
        // The deletes above emptied both tables, so the pass leaves one owner and one parcel of
        // the same key for the next one.
        InsertRow(owners_, {{u"OKEY", Variant(u"a")}});
        InsertRow(parcels_, {{u"OWNER_KEY", Variant(u"a")}});
        continue;
      }
      ASSERT_OK(transactions->AbortTransaction());
      EXPECT_EQ(needs(owners_), ownersNeed);
      EXPECT_EQ(needs(parcels_), parcelsNeed);
      // Deletes for good this time, which frees the name for the next pass.
      ASSERT_OK(IDatasetPtr(created)->Delete());
    }
  }
}

// A class that is deleted takes its relationship classes with it: the class left at their other
// end is written as it would be once reopened, without its rows' own store and outside an edit
// session, simple or attributed, and a deletion that a transaction of the caller's takes back
// gives it back their demands.
TEST_P(RelationshipSchema, TheClassLeftByADeletedEndNeedsNoLongerWhatItsRelationshipDemanded) {
  // ownersStay says which end is left over, and it is the end that the relationship puts its
  // demand on: the owners for composite and forward, the parcels for backward. The last two cases
  // keep the relationship in a table of its own.
  const struct {
    bool composite, attributed;
    qeltRelNotification direction;
    bool ownersStay;
  } cases[] = {
      {true, false, qeltRelNotificationNone, true},
      {false, false, qeltRelNotificationForward, true},
      {false, false, qeltRelNotificationBackward, false},
      {true, true, qeltRelNotificationNone, true},
      {false, true, qeltRelNotificationBackward, false},
  };
  const auto needs = [](ITable* table) {
    const IObjectClassInfo2Ptr info(table);
    return !FlagOf(info, &IObjectClassInfo::CanBypassStoreMethod) &&
           !FlagOf(info, &IObjectClassInfo2::CanBypassEditSession);
  };
  for (const auto& [composite, attributed, direction, ownersStay] : cases) {
    SCOPED_TRACE(testing::Message() << direction << (composite ? " composite" : "")
                                    << (attributed ? " attributed" : ""));
    IRelationshipClassPtr created;
    // An attributed class relates through its own table: HOLDER refers to the owner's OKEY and
    // PARCEL to the parcel's OBJECTID. A simple one passes no fields and has OWNER_KEY in the
    // parcels as its foreign key.
    ASSERT_OK(workspace_.Features()->CreateRelationshipClass(
        u"Holdings", IObjectClassPtr(owners_), IObjectClassPtr(parcels_), u"owns", u"owned by",
        qeltRelCardinalityOneToMany, direction, ToVariantBool(composite), ToVariantBool(attributed),
        attributed ? MakeFields({MakeField(u"HOLDER", qeltFieldTypeString, {.length = 32}),
                                 MakeField(u"PARCEL", qeltFieldTypeInteger)})
                   : nullptr,
        u"OKEY", attributed ? u"OBJECTID" : TextView(), attributed ? u"HOLDER" : u"OWNER_KEY",
        attributed ? u"PARCEL" : TextView(), &created));
    const ITablePtr staying = ownersStay ? owners_ : parcels_;
    const ITablePtr going = ownersStay ? parcels_ : owners_;
    // Makes sure that there is a demand to lose; without one the checks below would pass for
    // nothing.
    ASSERT_TRUE(needs(staying));

    // First a deletion that is taken back, then the same one for good. In both the relationship
    // class goes because one of its ends goes, without a call to its own Delete.
    const ITransactionsPtr transactions(workspace_.Get());
    ASSERT_OK(transactions->StartTransaction());
    ASSERT_OK(IDatasetPtr(going)->Delete());
    EXPECT_FALSE(needs(staying));
    ASSERT_OK(transactions->AbortTransaction());
    EXPECT_TRUE(needs(staying));

    ASSERT_OK(IDatasetPtr(going)->Delete());
    EXPECT_FALSE(needs(staying));
    const std::string table = ownersStay ? "Owners" : "Parcels";
    // Rows must be left in the table, or the count of 0 after the delete would prove nothing.
    ASSERT_NE(workspace_.PlainSql("SELECT count(*) FROM " + table), "0");
    EXPECT_OK(staying->DeleteSearchedRows(nullptr));
    EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM " + table), "0");

    // Both classes are made again for the next pass, with one row each, so that the table that
    // stays isn't empty there either.
    ASSERT_OK(IDatasetPtr(staying)->Delete());
    CreateClasses();
    InsertRow(owners_, {{u"OKEY", Variant(u"a")}});
    InsertRow(parcels_, {{u"OWNER_KEY", Variant(u"a")}});
  }
}

// A name opens its class through a connection of its own, which must not keep the class's table
// in the file when the workspace that holds the class open deletes it by that name.
TEST_P(RelationshipSchema, AClassHeldOpenAndDeletedByItsNameLeavesNoTable) {
  ASSERT_TRUE(Create(u"Holdings", false));
  // Lots takes part in no relationship and Parcels is the destination of one, so the deletion is
  // tried both with and without a relationship class.
  ITablePtr lots = workspace_.CreateTable(u"Lots", {MakeOIDField(u"OBJECTID")}, kObjectClass);
  for (const ITablePtr& table : {parcels_, lots}) {
    INamePtr name;
    ASSERT_OK(IDatasetPtr(table)->get_FullName(&name));
    ASSERT_OK(workspace_.As<IFeatureWorkspaceManage>()->DeleteByName(IDatasetNamePtr(name)));
  }
  // The references and then the workspace itself are let go of before the file is read, so the
  // tables listed are those that remain.
  owners_ = parcels_ = lots = nullptr;
  workspace_.Close();
  EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(name) FROM sqlite_master WHERE type = 'table' "
                                "AND name IN ('Owners', 'Parcels', 'Lots')"),
            "Owners");
}

TEST_P(RelationshipSchema, DeletingASimpleOriginClearsTheForeignKeysOfItsDestinations) {
  ASSERT_TRUE(Create(u"Holdings", false));
  const IWorkspaceEditPtr edit(workspace_.Get());
  ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
  DeleteOwner(3);
  ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
  // Three nulls are expected: parcels 5 and 6, which held c'3, and parcel 7, which never had a
  // key. All seven rows stay.
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Parcels WHERE OWNER_KEY IS NULL"), "3");
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Parcels"), "7");
}

// Outside an edit session as well, origins deleted by a where clause clear the keys that their
// destinations hold, as each deleted by itself does; destinations deleted so take nothing along.
TEST_P(RelationshipSchema, OriginsDeletedByAWhereClauseClearTheKeysOfTheirDestinations) {
  ASSERT_TRUE(Create(u"Holdings", false));
  ASSERT_OK(owners_->DeleteSearchedRows(MakeQueryFilter(u"OKEY = 'c''3'")));
  // Parcels 1 and 2 go, and their owner a'1 stays. Together with the delete before it, which
  // cleared 5 and 6, that leaves 3 and 4 with b'2 and three parcels without a key.
  ASSERT_OK(parcels_->DeleteSearchedRows(MakeQueryFilter(u"OWNER_KEY = 'a''1'")));
  EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(coalesce(OWNER_KEY, '-')) FROM "
                                "(SELECT OWNER_KEY FROM Parcels ORDER BY OBJECTID)"),
            "b'2,b'2,-,-,-");
  EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(OKEY) FROM Owners"), "a'1,b'2");
}

// Sites and the wells that belong to them, as point features: moving a site moves its wells, which
// hear of it as the class sends its messages forward.
TEST_P(RelationshipSchema, MovingACompositeOriginMovesItsPartsAndUndoPutsThemBack) {
  const ISpatialReferencePtr reference = MakeSpatialReference(4326);
  const auto create = [&](TextView name, TextView keyField) {
    return workspace_.CreatePointClass(
        name, {MakeOIDField(u"OBJECTID"), MakeField(keyField, qeltFieldTypeInteger)}, reference);
  };
  const IFeatureClassPtr sites = create(u"Sites", u"SITE_NO");
  const IFeatureClassPtr wells = create(u"Wells", u"SITE_NO");
  ASSERT_TRUE(sites && wells);
  // Gives back the object id, by which the feature is fetched again later. The site number and the
  // shape are both set before Store, so the feature is written once and complete.
  const auto insert = [&](IFeatureClass* features, int32_t site, double x, double y) {
    IFeaturePtr feature;
    EXPECT_OK(features->CreateFeature(&feature));
    EXPECT_OK(PutValueNamed(feature, u"SITE_NO", Variant(site)));
    EXPECT_OK(feature->putref_Shape(MakePoint(x, y, reference)));
    EXPECT_OK(feature->Store());
    return ValueOf(IRowPtr(feature), &IRow::get_OID);
  };
  const int64_t site = insert(sites, 1, 0, 0);
  insert(sites, 2, 50, 50);
  const int64_t first = insert(wells, 1, 1, 1);
  const int64_t second = insert(wells, 1, 2, 3);
  const int64_t other = insert(wells, 2, 51, 51);
  IRelationshipClassPtr relationships;
  // Composite makes the wells parts of their site, and the forward direction sends the site's
  // messages to them. Both keys are called SITE_NO, one in each class.
  ASSERT_OK(workspace_.Features()->CreateRelationshipClass(
      u"SiteWells", IObjectClassPtr(sites), IObjectClassPtr(wells), u"has", u"belongs to",
      qeltRelCardinalityOneToMany, qeltRelNotificationForward, VARIANT_TRUE, VARIANT_FALSE, nullptr,
      u"SITE_NO", {}, u"SITE_NO", {}, &relationships));

  // Fetches the feature on each call, so that it reads the shape as it stands after the move or
  // after the undo.
  const auto where = [&](int64_t well) {
    IFeaturePtr feature;
    EXPECT_OK(wells->GetFeature(well, &feature));
    IGeometryPtr shape;
    EXPECT_OK(feature->get_Shape(&shape));
    double x = 0, y = 0;
    EXPECT_OK(IPointPtr(shape)->QueryCoords(&x, &y));
    return std::pair{x, y};
  };
  const IWorkspaceEditPtr edit(workspace_.Get());
  ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
  ASSERT_OK(edit->StartEditOperation());
  IFeaturePtr moved;
  ASSERT_OK(sites->GetFeature(site, &moved));
  const auto set = CreateObject<ISet>(kSetClass);
  // The set holds the site alone; the wells can be reached only through the relationship.
  set->Add(moved);
  // A line from (0, 0) to (10, 5) moves by 10 and 5: the well at (1, 1) comes to (11, 6) and the
  // one at (2, 3) to (12, 8). Small whole numbers like these are exact in doubles, so the results
  // can be compared as equal.
  const auto vector = CreateObject<ILine>(kLineClass);
  ASSERT_OK(vector->PutCoords(MakePoint(0, 0), MakePoint(10, 5)));
  ASSERT_OK(IFeatureSetEditPtr(moved)->MoveSet(set, vector));
  ASSERT_OK(edit->StopEditOperation());
  EXPECT_EQ(where(first), std::pair(11.0, 6.0));
  EXPECT_EQ(where(second), std::pair(12.0, 8.0));
  EXPECT_EQ(where(other), std::pair(51.0, 51.0)) << "a well of another site stays";

  // One undo puts both wells back, since they moved in the same edit operation as their site.
  ASSERT_OK(edit->UndoEditOperation());
  EXPECT_EQ(where(first), std::pair(1.0, 1.0));
  EXPECT_EQ(where(second), std::pair(2.0, 3.0));
  ASSERT_OK(edit->StopEditing(VARIANT_FALSE));
}

// Reads the id and the origin's maximum cardinality of each rule, in the order of the enumerator,
// so that two states of a class can be compared as plain values. Next is compared with S_OK
// because S_FALSE, the end of a COM enumeration, counts as success too. Without an enumerator the
// list is empty.
std::vector<std::pair<int32_t, int32_t>> RulesOf(IRelationshipClass* relationships) {
  IEnumRulePtr rules;
  EXPECT_OK(relationships->get_RelationshipRules(&rules));
  std::vector<std::pair<int32_t, int32_t>> read;
  IRulePtr rule;
  while (rules && rules->Next(&rule) == S_OK) {
    read.emplace_back(
        ValueOf(rule, &IRule::get_ID),
        ValueOf(IRelationshipRulePtr(rule), &IRelationshipRule::get_OriginMaximumCardinality));
  }
  return read;
}

TEST_P(RelationshipSchema, KeepsItsRulesAndChecksThemAgainstItsClasses) {
  // A rule names a subtype of the origin by its code, which the owners keep in KIND. Subtype 1
  // must therefore exist before a rule can name it.
  const ISubtypesPtr kinds(owners_);
  ASSERT_OK(kinds->put_SubtypeFieldName(u"KIND"));
  ASSERT_OK(kinds->AddSubtype(1, u"Private"));
  IRelationshipClassPtr relationships = Create(u"Holdings", false);
  ASSERT_TRUE(relationships);

  EXPECT_TRUE(FAILED(relationships->AddRelationshipRule(MakeHoldingRule(7, 3))))
      << "the owners have no subtype 7";
  const IRelationshipRulePtr first = MakeHoldingRule(1, 3);
  ASSERT_OK(relationships->AddRelationshipRule(first));
  ASSERT_OK(relationships->AddRelationshipRule(MakeHoldingRule(1, 5)));
  const auto stored = RulesOf(relationships);
  // Two and not three: the refused rule left nothing behind.
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].second, 3);
  EXPECT_LT(stored[0].first, stored[1].first);
  // The catalog numbers the rules of a class from 1. The older tables give each rule a row in
  // KIV_ValidRules and one in KIV_RelRules, joined by the same id, and there only the rising order
  // of the ids is expected.
  if (GetParam() == SchemaForm::kCatalog) {
    EXPECT_EQ(stored[0].first, 1) << "the first rule of a class is rule 1";
  } else {
    EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM KIV_RelRules r JOIN KIV_ValidRules v "
                                  "ON r.RuleID = v.ID WHERE v.RuleType = 5"),
              "2");
  }

  // An enumerator made earlier keeps the rules it hands out alive.
  IEnumRulePtr earlier;
  ASSERT_OK(relationships->get_RelationshipRules(&earlier));
  ASSERT_OK(relationships->DeleteRelationshipRule(first));
  IRulePtr kept;
  ASSERT_OK(earlier->Next(&kept));
  EXPECT_EQ(ValueOf(IRelationshipRulePtr(kept), &IRelationshipRule::get_OriginMaximumCardinality),
            3);
  // The first deletion took the rule from the class, so a second one with the same object has
  // nothing to find and says so.
  EXPECT_EQ(relationships->DeleteRelationshipRule(first), kErrorRuleNotFound);

  relationships = nullptr;
  Reopen();
  relationships = Open(u"Holdings");
  ASSERT_TRUE(relationships);
  // The rule that is left keeps its id; it isn't numbered anew once the first is gone.
  EXPECT_EQ(RulesOf(relationships), (std::vector<std::pair<int32_t, int32_t>>{{stored[1]}}));
  if (GetParam() == SchemaForm::kPerKind) {
    EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM KIV_ValidRules WHERE RuleType = 5"), "1");
    EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM KIV_RelRules"), "1");
  }
}

// Another connection holds the file's write lock, so that every store fails at once. What was not
// stored must not look stored: a second try, once the lock is gone, writes it.
TEST_P(RelationshipSchema, ARolledBackTransactionOfTheCallersTakesItsEditsBackWithStorage) {
  const ISubtypesPtr kinds(owners_);
  ASSERT_OK(kinds->put_SubtypeFieldName(u"KIND"));
  ASSERT_OK(kinds->AddSubtype(1, u"Private"));
  IRelationshipClassPtr relationships = Create(u"Holdings", false);
  ASSERT_OK(relationships->AddRelationshipRule(MakeHoldingRule(1, 3)));
  const auto stored = RulesOf(relationships);
  const IRelClassSchemaEditPtr edit(relationships);
  const ITransactionsPtr transactions(workspace_.Get());
  // A rule, a label, the composite flag and the name: four edits that change the object in memory
  // as well as the stored class. The abort takes back what is stored, and the object has to
  // follow.
  ASSERT_OK(transactions->StartTransaction());
  ASSERT_OK(relationships->AddRelationshipRule(MakeHoldingRule(1, 5)));
  ASSERT_OK(edit->AlterForwardPathLabel(u"Owns"));
  ASSERT_OK(edit->AlterIsComposite(VARIANT_TRUE));
  const IObjectClassInfoPtr ownersInfo(owners_);
  // The composite flag already binds the origin inside the transaction, so the check after the
  // abort sees a real change back.
  EXPECT_FALSE(FlagOf(ownersInfo, &IObjectClassInfo::CanBypassStoreMethod));
  ASSERT_OK(IDatasetPtr(relationships)->Rename(u"Parcellings"));
  ASSERT_OK(transactions->AbortTransaction());
  EXPECT_TRUE(FlagOf(ownersInfo, &IObjectClassInfo::CanBypassStoreMethod))
      << "the origin of a relationship that is not composite again";

  // Used on the same object after the abort and, at the end, on the one opened from the file.
  const auto expectAsStored = [&](IRelationshipClass* found, TextView forward) {
    EXPECT_EQ(RulesOf(found), stored);
    EXPECT_EQ(TextOf(found, &IRelationshipClass::get_ForwardPathLabel), forward);
    EXPECT_FALSE(FlagOf(found, &IRelationshipClass::get_IsComposite));
    EXPECT_EQ(TextOf(IDatasetPtr(found), &IDataset::get_Name), u"Holdings");
  };
  expectAsStored(relationships, u"owns");
  // The old name leads to the same object again, and the name that was given up opens nothing.
  EXPECT_TRUE(IsSameObject(Open(u"Holdings"), relationships));
  IRelationshipClassPtr renamed;
  EXPECT_TRUE(FAILED(workspace_.Features()->OpenRelationshipClass(u"Parcellings", &renamed)));

  // An edit stored afterwards takes nothing of the rolled-back ones along.
  ASSERT_OK(edit->AlterBackwardPathLabel(u"held by"));
  relationships = nullptr;
  Reopen();
  relationships = Open(u"Holdings");
  ASSERT_TRUE(relationships);
  // A label or rule left over in memory could have reached the file with the edit stored after the
  // abort; read back, the class shows neither.
  expectAsStored(relationships, u"owns");
  EXPECT_EQ(TextOf(relationships, &IRelationshipClass::get_BackwardPathLabel), u"held by");
}

// Each edit except the renaming and the deletion is tried twice through a second connection: first
// while the workspace holds the file's write lock, then once it is released. A refused edit must
// leave the object as it was, because a label that already has the wanted value isn't stored
// again, and the second try would then do nothing.
TEST_P(RelationshipSchema, AnEditThatCanNotBeStoredLeavesTheClassAsItWas) {
  ASSERT_TRUE(Create(u"Holdings", false));
  const IWorkspacePtr other = workspace_.OpenAnother(0);
  IRelationshipClassPtr relationships;
  ASSERT_OK(IFeatureWorkspacePtr(other)->OpenRelationshipClass(u"Holdings", &relationships));
  ASSERT_TRUE(relationships);
  const IRelClassSchemaEditPtr edit(relationships);
  const IRelationshipRulePtr rule = MakeHoldingRule(0, 4);

  const ITransactionsPtr holder(workspace_.Get());
  ASSERT_OK(holder->StartTransaction());
  // SQLite takes the write lock at the latest with the first write of a transaction, so the update
  // makes sure that the workspace holds it. Which value it writes plays no part here.
  ASSERT_OK(workspace_->ExecuteSQL(u"UPDATE Owners SET KIND = 2 WHERE OBJECTID = 1"));
  EXPECT_TRUE(FAILED(edit->AlterForwardPathLabel(u"holds")));
  EXPECT_EQ(TextOf(relationships, &IRelationshipClass::get_ForwardPathLabel), u"owns");
  EXPECT_TRUE(FAILED(edit->AlterIsComposite(VARIANT_TRUE)));
  EXPECT_FALSE(FlagOf(relationships, &IRelationshipClass::get_IsComposite));
  EXPECT_TRUE(FAILED(relationships->AddRelationshipRule(rule)));
  EXPECT_TRUE(RulesOf(relationships).empty());
  EXPECT_EQ(ValueOf(IRulePtr(rule), &IRule::get_ID), -1) << "the rule keeps the id it had";
  const IDatasetPtr dataset(relationships);
  EXPECT_TRUE(FAILED(dataset->Rename(u"Estates")));
  EXPECT_EQ(NameOf(dataset), u"Holdings");
  IRelationshipClassPtr registered;
  ASSERT_OK(IFeatureWorkspacePtr(other)->OpenRelationshipClass(u"Holdings", &registered));
  EXPECT_TRUE(IsSameObject(registered, relationships)) << "still registered under its name";
  EXPECT_TRUE(FAILED(dataset->Delete()));
  EXPECT_FALSE(FlagOf(IDatasetImplPtr(dataset), &IDatasetImpl::get_IsDeleted));
  // Releases the lock. The edits below repeat refused ones, with the same label and the same rule
  // object.
  ASSERT_OK(holder->CommitTransaction());

  ASSERT_OK(edit->AlterForwardPathLabel(u"holds"));
  ASSERT_OK(edit->AlterIsComposite(VARIANT_TRUE));
  ASSERT_OK(relationships->AddRelationshipRule(rule));
  relationships = nullptr;
  Reopen();
  relationships = Open(u"Holdings");
  // Had the refused label stayed in memory, the second call would have found nothing to store, and
  // the file would still say owns.
  EXPECT_EQ(TextOf(relationships, &IRelationshipClass::get_ForwardPathLabel), u"holds");
  EXPECT_TRUE(FlagOf(relationships, &IRelationshipClass::get_IsComposite));
  EXPECT_EQ(RulesOf(relationships).size(), 1u);
}

// A rule whose deletion could not be stored stays, in the list and in the definition that the next
// edit stores.
TEST_P(RelationshipSchema, ARuleThatCanNotBeDeletedStays) {
  // The rule is added through the workspace and deleted through the second connection, whose class
  // reads it from the file.
  const IRelationshipRulePtr rule = MakeHoldingRule(0, 4);
  ASSERT_OK(Create(u"Holdings", false)->AddRelationshipRule(rule));
  const IWorkspacePtr other = workspace_.OpenAnother(0);
  IRelationshipClassPtr relationships;
  ASSERT_OK(IFeatureWorkspacePtr(other)->OpenRelationshipClass(u"Holdings", &relationships));
  ASSERT_TRUE(relationships);
  const ITransactionsPtr holder(workspace_.Get());
  ASSERT_OK(holder->StartTransaction());
  ASSERT_OK(workspace_->ExecuteSQL(u"UPDATE Owners SET KIND = 2 WHERE OBJECTID = 1"));
  EXPECT_TRUE(FAILED(relationships->DeleteRelationshipRule(rule)));
  EXPECT_EQ(RulesOf(relationships).size(), 1u);
  ASSERT_OK(holder->AbortTransaction());

  // Another edit stores the class again. A rule dropped from memory by the failed deletion could
  // be lost from the file here, which the reopening would show.
  ASSERT_OK(IRelClassSchemaEditPtr(relationships)->AlterForwardPathLabel(u"holds"));
  relationships = nullptr;
  Reopen();
  relationships = Open(u"Holdings");
  EXPECT_EQ(TextOf(relationships, &IRelationshipClass::get_ForwardPathLabel), u"holds");
  EXPECT_EQ(RulesOf(relationships).size(), 1u);
}

// Its own item is rewritten before those of the classes it relates; a failure among those takes
// it back too, and the caller's transaction goes on.
TEST_P(RelationshipSchema, ARenameThatFailsInATransactionOfTheCallersLeavesNothingForItToCommit) {
  if (GetParam() != SchemaForm::kCatalog) GTEST_SKIP() << "only the catalog lists it elsewhere";
  const IDatasetPtr holdings(Create(u"Holdings", false));
  // RAISE(ABORT) undoes the statement that fired the trigger and leaves the transaction open, so
  // what was written before the refusal stays unless the rename takes it back.
  workspace_.PlainSql(
      "CREATE TRIGGER refuse BEFORE UPDATE ON KIV_Items WHEN OLD.Name = 'Parcels' "
      "BEGIN SELECT RAISE(ABORT, 'no'); END");
  const ITransactionsPtr transactions(workspace_.Get());
  ASSERT_OK(transactions->StartTransaction());
  EXPECT_TRUE(FAILED(holdings->Rename(u"Estates")));
  EXPECT_TRUE(FlagOf(transactions, &ITransactions::get_InTransaction));
  // A commit and not an abort, so that a half-done rename would now reach the file.
  ASSERT_OK(transactions->CommitTransaction());

  EXPECT_EQ(NameOf(holdings), u"Holdings");
  // Estates would be listed here if the item of the class had kept its new name.
  EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(Name) FROM KIV_Items WHERE Name IN "
                                "('Holdings', 'Estates')"),
            "Holdings");
}

// Its record goes before its rules; inside a caller's transaction too, a rule that can't go brings
// the record back, and the transaction goes on.
TEST_P(RelationshipSchema, ADeletionThatFailsInATransactionOfTheCallersLeavesNothingForItToCommit) {
  if (GetParam() != SchemaForm::kPerKind) GTEST_SKIP() << "the catalog deletes one item";
  const IRelationshipClassPtr holdings = Create(u"Holdings", false);
  ASSERT_OK(holdings->AddRelationshipRule(MakeHoldingRule(0, 4)));
  // The trigger lets the class record go and refuses only the row of the rule, so the failure
  // comes halfway through the deletion.
  workspace_.PlainSql(
      "CREATE TRIGGER refuse BEFORE DELETE ON KIV_RelRules BEGIN SELECT RAISE(ABORT, 'no'); END");
  const ITransactionsPtr transactions(workspace_.Get());
  ASSERT_OK(transactions->StartTransaction());
  EXPECT_TRUE(FAILED(IDatasetPtr(holdings)->Delete()));
  EXPECT_TRUE(FlagOf(transactions, &ITransactions::get_InTransaction));
  ASSERT_OK(transactions->CommitTransaction());

  // The record is back and the rule is still known: the deletion was undone to its own beginning,
  // and the commit had nothing of it to store.
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM KIV_RelClasses WHERE Name = 'Holdings'"),
            "1");
  EXPECT_EQ(RulesOf(holdings).size(), 1u);
}

// In the older tables a rule has two rows, written and deleted one after the other; inside a
// caller's transaction too, the second that can't follow takes the first back.
TEST_P(RelationshipSchema, ARuleRefusedInsideACallersTransactionLeavesItNothingToCommit) {
  if (GetParam() != SchemaForm::kPerKind) GTEST_SKIP() << "the catalog keeps rules in the item";
  const IRelationshipClassPtr holdings = Create(u"Holdings", false);
  const IRelationshipRulePtr rule = MakeHoldingRule(0, 4);
  const auto rows = [&] {
    return workspace_.PlainSql(
        "SELECT (SELECT count(*) FROM KIV_ValidRules) || ' ' || "
        "(SELECT count(*) FROM KIV_RelRules)");
  };
  const ITransactionsPtr transactions(workspace_.Get());
  // Installs the trigger, runs the edit in a transaction and commits although the edit failed. A
  // row written to or deleted from KIV_ValidRules alone would then show as a change of the counts.
  // The trigger is dropped at the end, so that the next call can create one under the same name.
  const auto refused = [&](const std::string& refusal, const std::function<HRESULT()>& edit) {
    SCOPED_TRACE(refusal);
    workspace_.PlainSql("CREATE TRIGGER refuse BEFORE " + refusal +
                        " BEGIN SELECT RAISE(ABORT, 'no'); END");
    const std::string before = rows();
    ASSERT_OK(transactions->StartTransaction());
    EXPECT_TRUE(FAILED(edit()));
    ASSERT_OK(transactions->CommitTransaction());
    EXPECT_EQ(rows(), before);
    workspace_.PlainSql("DROP TRIGGER refuse");
  };
  refused("INSERT ON KIV_RelRules", [&] { return holdings->AddRelationshipRule(rule); });
  // Stores the rule, as its deletion can be refused only once it is there.
  ASSERT_OK(holdings->AddRelationshipRule(rule));
  refused("DELETE ON KIV_RelRules", [&] { return holdings->DeleteRelationshipRule(rule); });
}

TEST_P(RelationshipSchema, StoresItsLabelsAndCompositeFlag) {
  IRelationshipClassPtr relationships = Create(u"Holdings", false);
  const IRelClassSchemaEditPtr edit(relationships);
  ASSERT_TRUE(edit);
  EXPECT_OK(edit->AlterForwardPathLabel(u"owns"));  // the same: nothing to store
  // Differs from the stored label in one capital letter and is stored all the same, so labels are
  // compared by case, unlike the names of classes.
  ASSERT_OK(edit->AlterForwardPathLabel(u"Owns"));
  ASSERT_OK(edit->AlterBackwardPathLabel(u"belongs to"));
  ASSERT_OK(edit->AlterIsComposite(VARIANT_TRUE));
  relationships = nullptr;
  Reopen();
  relationships = Open(u"Holdings");
  EXPECT_EQ(TextOf(relationships, &IRelationshipClass::get_ForwardPathLabel), u"Owns");
  EXPECT_EQ(TextOf(relationships, &IRelationshipClass::get_BackwardPathLabel), u"belongs to");
  EXPECT_TRUE(FlagOf(relationships, &IRelationshipClass::get_IsComposite));
}

TEST_P(RelationshipSchema, SaysItsMetadataIsEditableButNoWorkspaceInterfaceKeepsIt) {
  const IMetadataEditPtr edit(Create(u"Holdings", false));
  ASSERT_TRUE(edit);
  VARIANT_BOOL can = VARIANT_FALSE;
  // The answer is written and a failure returned along with it. The variable started as false, so
  // the true checked next must come from this call, and a caller that stops at the result code
  // never sees it.
  EXPECT_EQ(edit->get_CanEditMetadata(&can), E_NOINTERFACE);
  EXPECT_EQ(can, VARIANT_TRUE);
  EXPECT_EQ(edit->get_CanEditMetadata(nullptr), E_POINTER);
  // The classes it relates answer S_OK in the same workspace.
  can = VARIANT_FALSE;
  EXPECT_OK(IMetadataEditPtr(owners_)->get_CanEditMetadata(&can));
  EXPECT_EQ(can, VARIANT_TRUE);
}

TEST_P(RelationshipSchema, RenamesItselfWhereverItIsKnown) {
  ASSERT_TRUE(Create(u"Holdings", false));
  ASSERT_TRUE(Create(u"Leases", false));
  IDatasetPtr holdings(Open(u"Holdings"));
  // Another case is the same name: nothing changes, and it is not taken either.
  EXPECT_EQ(holdings->Rename(u"HOLDINGS"), S_OK);
  EXPECT_EQ(NameOf(holdings), u"Holdings");
  EXPECT_EQ(holdings->Rename(u"Leases"), kErrorRelationshipClassAlreadyExists);
  ASSERT_OK(holdings->Rename(u"Estates"));
  EXPECT_EQ(NameOf(holdings), u"Estates");
  // The registration moved with the name: the new one leads to the object that was renamed.
  EXPECT_TRUE(IsSameObject(Open(u"Estates"), holdings));

  holdings = nullptr;
  Reopen();
  IRelationshipClassPtr missing;
  EXPECT_TRUE(FAILED(workspace_.Features()->OpenRelationshipClass(u"Holdings", &missing)));
  const IRelationshipClassPtr estates = Open(u"Estates");
  ASSERT_TRUE(estates);
  EXPECT_EQ(TextOf(estates, &IRelationshipClass::get_OriginForeignKey), u"OWNER_KEY");
}

// A class opened under a name that a rollback takes back, as a rename of it by an object let go of
// since, or its creation, goes with the rollback: the name opens what storage has under it, or
// nothing, and a class made again under it opens anew.
TEST_P(RelationshipSchema, AClassOpenedUnderANameThatARollbackTakesBackIsRetired) {
  // The attributed form relates many to many through its own table, in which OwnerKey refers to
  // OKEY and ParcelID to the parcel's OBJECTID.
  const auto create = [&](TextView name, bool attributed) {
    if (!attributed) return Create(name, false);
    IRelationshipClassPtr created;
    EXPECT_OK(workspace_.Features()->CreateRelationshipClass(
        name, IObjectClassPtr(owners_), IObjectClassPtr(parcels_), u"owns", u"owned by",
        qeltRelCardinalityManyToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_TRUE, nullptr,
        u"OKEY", u"OBJECTID", u"OwnerKey", u"ParcelID", &created));
    return created;
  };
  for (const bool attributed : {false, true}) {
    for (const bool renamed : {true, false}) {
      SCOPED_TRACE(std::string(attributed ? "attributed" : "simple") +
                   (renamed ? ", renamed" : ", made"));
      // Gives the four passes names of their own, such as SimpleHoldings and AttributedLeases, so
      // that the class left by one pass isn't in the way of the next. The rename adds a 2 at the
      // end.
      const String name =
          String(attributed ? u"Attributed" : u"Simple") + (renamed ? u"Holdings" : u"Leases");
      const String taken = renamed ? String(name + u"2") : name;
      if (renamed) {
        ASSERT_TRUE(create(name, attributed));
      }
      const ITransactionsPtr transactions(workspace_.Get());
      ASSERT_OK(transactions->StartTransaction());
      if (renamed) {
        ASSERT_OK(IDatasetPtr(Open(name))->Rename(taken));
      } else {
        ASSERT_TRUE(create(name, attributed));
      }
      // The classes that it relates hold it, until they are let go of too.
      owners_ = nullptr;
      parcels_ = nullptr;
      // With the class let go of everywhere, Open has to build a new object, under a name that
      // exists only inside the transaction.
      const IRelationshipClassPtr reopened = Open(taken);
      ASSERT_TRUE(reopened);
      ASSERT_OK(transactions->AbortTransaction());
      owners_ = workspace_.OpenTable(u"Owners");
      parcels_ = workspace_.OpenTable(u"Parcels");

      // The object took no part in the rename or the creation, yet the name it was opened under is
      // gone with the rollback, so it must be marked as deleted.
      EXPECT_TRUE(FlagOf(IDatasetImplPtr(reopened), &IDatasetImpl::get_IsDeleted));
      IRelationshipClassPtr found;
      EXPECT_FALSE(Succeeded(workspace_.Features()->OpenRelationshipClass(taken, &found)));
      // After a rename taken back, the old name opens the stored class. After a creation taken
      // back nothing is stored, and the class is made again.
      found = renamed ? Open(name) : create(name, attributed);
      ASSERT_TRUE(found);
      EXPECT_FALSE(IsSameObject(found, reopened));
      // Shows that the new object can be used. The name of the pass serves as the key, so the
      // origin finds its own row and none from another pass.
      Relate(found, owners_, u"OKEY", parcels_, name);
    }
  }
}

// The table of an attributed class is registered under the class's name, and follows its rename:
// once let go of, no object is left under either name, inside a transaction or not.
TEST_P(RelationshipSchema, AnAttributedClassRenamedAndLetGoOfLeavesNoTableUnderItsOldName) {
  for (const bool inTransaction : {false, true}) {
    SCOPED_TRACE(inTransaction ? "in a transaction" : "alone");
    const String name = inTransaction ? u"Holdings" : u"Leases";
    const String renamed = name + u"2";
    IRelationshipClassPtr created;
    ASSERT_OK(workspace_.Features()->CreateRelationshipClass(
        name, IObjectClassPtr(owners_), IObjectClassPtr(parcels_), u"owns", u"owned by",
        qeltRelCardinalityManyToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_TRUE, nullptr,
        u"OKEY", u"OBJECTID", u"OwnerKey", u"ParcelID", &created));
    created = nullptr;
    // The classes that it relates hold it, until they are let go of too.
    owners_ = nullptr;
    parcels_ = nullptr;
    const ITransactionsPtr transactions(workspace_.Get());
    if (inTransaction) {
      ASSERT_OK(transactions->StartTransaction());
    }
    // The class is opened for this statement only, so nothing here holds it any more when its
    // table is asked for.
    ASSERT_OK(IDatasetPtr(Open(name))->Rename(renamed));
    ITablePtr table;
    // An object left registered under the old name would be found here, although the file has no
    // such table any longer.
    EXPECT_FALSE(Succeeded(workspace_.Features()->OpenTable(name, &table)));
    ASSERT_OK(workspace_.Features()->OpenTable(renamed, &table));
    table = nullptr;
    if (inTransaction) {
      ASSERT_OK(transactions->CommitTransaction());
    }
    Reopen();
    // An answer of 0 takes a table with the new name in the file; it is empty because no rows were
    // related.
    EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM " + ToUtf8(renamed)), "0");
  }
}

// A class related to itself is one item of the catalog, which the rename finds once.
TEST_P(RelationshipSchema, RenamesAClassThatRelatesATableToItself) {
  IRelationshipClassPtr lineage;
  ASSERT_OK(workspace_.Features()->CreateRelationshipClass(
      u"Parents", IObjectClassPtr(parcels_), IObjectClassPtr(parcels_), u"parent of", u"child of",
      qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE, nullptr,
      u"OBJECTID", {}, u"OWNER_KEY", {}, &lineage));
  ASSERT_OK(IDatasetPtr(lineage)->Rename(u"Lineage"));
  EXPECT_EQ(NameOf(IDatasetPtr(lineage)), u"Lineage");

  lineage = nullptr;
  Reopen();
  IRelationshipClassPtr missing;
  EXPECT_TRUE(FAILED(workspace_.Features()->OpenRelationshipClass(u"Parents", &missing)));
  lineage = Open(u"Lineage");
  ASSERT_TRUE(lineage);
  IObjectClassPtr origin, destination;
  ASSERT_OK(lineage->get_OriginClass(&origin));
  ASSERT_OK(lineage->get_DestinationClass(&destination));
  EXPECT_TRUE(IsSameObject(origin, parcels_));
  EXPECT_TRUE(IsSameObject(destination, parcels_));
}

// The older tables list a class related to itself in both roles, the catalog as the origin only;
// in either form the class takes part in it once.
TEST_P(RelationshipSchema, ListsAClassRelatedToItselfOnceAmongAllItsRelationshipClasses) {
  ASSERT_TRUE(Create(u"Holdings", false));
  IRelationshipClassPtr lineage;
  ASSERT_OK(workspace_.Features()->CreateRelationshipClass(
      u"Lineage", IObjectClassPtr(parcels_), IObjectClassPtr(parcels_), u"parent of", u"child of",
      qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE, nullptr,
      u"OBJECTID", {}, u"OWNER_KEY", {}, &lineage));
  lineage = nullptr;
  // The names are sorted, since only who is listed matters and not in which order. A class listed
  // twice would show up as a double entry.
  const auto namesInRole = [&](qeltRelRole role) {
    IEnumRelationshipClassPtr classes;
    EXPECT_OK(IObjectClassPtr(parcels_)->get_RelationshipClasses(role, &classes));
    std::vector<String> names;
    EXPECT_OK(ForEach(
        classes, [&](IRelationshipClass* each) { names.push_back(NameOf(IDatasetPtr(each))); }));
    std::ranges::sort(names);
    return names;
  };
  const bool olderTables = GetParam() == SchemaForm::kPerKind;
  for (const bool reopened : {false, true}) {
    SCOPED_TRACE(reopened ? "reopened" : "as created");
    if (reopened) Reopen();
    EXPECT_EQ(namesInRole(qeltRelRoleAny), (std::vector<String>{u"Holdings", u"Lineage"}));
    EXPECT_EQ(namesInRole(qeltRelRoleOrigin), std::vector<String>{u"Lineage"});
    if (!reopened) continue;
    EXPECT_EQ(namesInRole(qeltRelRoleDestination),
              olderTables ? (std::vector<String>{u"Holdings", u"Lineage"})
                          : std::vector<String>{u"Holdings"});
    // The count adds up the entries of both roles. The older tables list Lineage in both and
    // Holdings in one, which makes 3, although the list for any role names each class once; the
    // catalog has one entry for each class and gives 2.
    int32_t count = -1;
    ASSERT_OK(IObjectClassImplPtr(parcels_)->get_RelationshipClassCount(qeltRelRoleAny, &count));
    EXPECT_EQ(count, olderTables ? 3 : 2);
  }
}

TEST_P(RelationshipSchema, DeletedItIsGoneFromTheWorkspaceAndRefusesASecondDelete) {
  ASSERT_TRUE(Create(u"Holdings", false));
  const IDatasetPtr holdings(Open(u"Holdings"));
  ASSERT_OK(holdings->Delete());
  EXPECT_TRUE(FlagOf(IDatasetImplPtr(holdings), &IDatasetImpl::get_IsDeleted));
  // A second deletion is an error, while deleting the metadata of a deleted class is merely
  // nothing to do and answers S_FALSE.
  EXPECT_EQ(holdings->Delete(), kErrorObjectIsDeleted);
  EXPECT_EQ(IDatasetImplPtr(holdings)->DeleteMetadata(), S_FALSE);
  IRelationshipClassPtr missing;
  EXPECT_TRUE(FAILED(workspace_.Features()->OpenRelationshipClass(u"Holdings", &missing)));
  Reopen();
  EXPECT_TRUE(FAILED(workspace_.Features()->OpenRelationshipClass(u"Holdings", &missing)));
  if (GetParam() == SchemaForm::kPerKind) {
    EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM KIV_RelClasses"), "0");
  }
}

// Its records are gone, so an edit has nothing to write to: it must neither write rules that no
// class owns nor register the deleted object under a new name.
TEST_P(RelationshipSchema, DeletedItRefusesEditsOfItsSchemaAndStoresNone) {
  const ISubtypesPtr kinds(owners_);
  ASSERT_OK(kinds->put_SubtypeFieldName(u"KIND"));
  ASSERT_OK(kinds->AddSubtype(1, u"Private"));
  const IRelationshipClassPtr holdings = Create(u"Holdings", false);
  // Estates stays untouched and shows at the end that only the records of the deleted class are
  // gone.
  ASSERT_TRUE(Create(u"Estates", false));
  ASSERT_OK(IDatasetPtr(holdings)->Delete());
  const IRelClassSchemaEditPtr edit(holdings);
  EXPECT_EQ(edit->AlterForwardPathLabel(u"holds"), kErrorObjectIsDeleted);
  EXPECT_EQ(edit->AlterIsComposite(VARIANT_TRUE), kErrorObjectIsDeleted);
  EXPECT_EQ(holdings->AddRelationshipRule(MakeHoldingRule(1, 3)), kErrorObjectIsDeleted);
  EXPECT_EQ(IDatasetPtr(holdings)->Rename(u"Tenures"), kErrorObjectIsDeleted);
  // The deleted object still answers from memory with the label it had; the refused one didn't
  // reach it.
  EXPECT_EQ(TextOf(holdings, &IRelationshipClass::get_ForwardPathLabel), u"owns");
  EXPECT_TRUE(RulesOf(holdings).empty());
  IRelationshipClassPtr renamed;
  EXPECT_TRUE(FAILED(workspace_.Features()->OpenRelationshipClass(u"Tenures", &renamed)));

  // Nor does it relate rows any longer: their keys stay as they are.
  IRowPtr owner, held, free;
  ASSERT_OK(owners_->GetRow(1, &owner));
  ASSERT_OK(parcels_->GetRow(1, &held));
  // Parcel 1 holds the key of owner 1 and parcel 7 holds none, so the one would show a key taken
  // away and the other a key written.
  ASSERT_OK(parcels_->GetRow(7, &free));
  IRelationshipPtr relationship;
  EXPECT_EQ(holdings->CreateRelationship(IObjectPtr(owner), IObjectPtr(free), &relationship),
            kErrorObjectIsDeleted);
  EXPECT_FALSE(relationship);
  EXPECT_EQ(holdings->DeleteRelationship(IObjectPtr(owner), IObjectPtr(held)),
            kErrorObjectIsDeleted);
  // Deleting the class left the keys in the parcels, and the two refused calls changed neither of
  // them.
  EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(k) FROM (SELECT coalesce(OWNER_KEY, '-') k "
                                "FROM Parcels WHERE OBJECTID IN (1, 7) ORDER BY OBJECTID)"),
            "a'1,-");
  // Nor by taking away all relationships of an object, a set or a list of ids.
  const ISetPtr owning = MakeSet();
  ASSERT_OK(owning->Add(owner));
  EXPECT_EQ(holdings->DeleteRelationshipsForObject(IObjectPtr(owner)), kErrorObjectIsDeleted);
  EXPECT_EQ(holdings->DeleteRelationshipsForObjectSet(owning), kErrorObjectIsDeleted);
  EXPECT_EQ(IRelationshipClassImpl2Ptr(holdings)->DeleteRelationshipsForObjectIds(
                MakeFIDSet({1}), qeltRelRoleOrigin),
            kErrorObjectIsDeleted);
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Parcels WHERE OWNER_KEY = 'a''1'"), "2");
  if (GetParam() == SchemaForm::kPerKind) {
    // No rule row is left in either table, and among the class records only that of Estates.
    EXPECT_EQ(workspace_.PlainSql("SELECT (SELECT count(*) FROM KIV_ValidRules) || ' ' || "
                                  "(SELECT count(*) FROM KIV_RelRules) || ' ' || "
                                  "(SELECT group_concat(Name) FROM KIV_RelClasses)"),
              "0 0 Estates");
  }
}

// A deletion takes the rules from the class with their records, and a rollback brings both back:
// a rule that the class forgot would stay stored after its deletion, and past the class's own.
TEST_P(RelationshipSchema, ADeletionTakenBackKeepsItsRulesToDeleteLater) {
  const ISubtypesPtr kinds(owners_);
  ASSERT_OK(kinds->put_SubtypeFieldName(u"KIND"));
  ASSERT_OK(kinds->AddSubtype(1, u"Private"));
  const IRelationshipClassPtr holdings = Create(u"Holdings", false);
  const IRelationshipRulePtr rule = MakeHoldingRule(1, 3);
  ASSERT_OK(holdings->AddRelationshipRule(rule));
  // Ids and cardinalities together, so that a rule which came back under another id would be
  // noticed.
  const auto stored = RulesOf(holdings);
  const IWorkspaceEditPtr edit(workspace_.Get());
  const ITransactionsPtr transactions(workspace_.Get());
  // Two ways to take back a deletion, each as a pair of steps. Both run on the same object, one
  // after the other, so the first has to restore it fully before the second can delete it again.
  const struct {
    const char* how;
    std::function<void()> start, takeBack;
  } ways[] = {
      {"a transaction of the caller's", [&] { ASSERT_OK(transactions->StartTransaction()); },
       [&] { ASSERT_OK(transactions->AbortTransaction()); }},
      {"an edit operation",
       [&] {
         ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
         ASSERT_OK(edit->StartEditOperation());
       },
       [&] {
         ASSERT_OK(edit->AbortEditOperation());
         ASSERT_OK(edit->StopEditing(VARIANT_FALSE));
       }},
  };
  for (const auto& [how, start, takeBack] : ways) {
    SCOPED_TRACE(how);
    start();
    ASSERT_OK(IDatasetPtr(holdings)->Delete());
    // While the deletion stands, the class shows no rules, even before anything is committed.
    EXPECT_TRUE(RulesOf(holdings).empty());
    takeBack();
    EXPECT_EQ(RulesOf(holdings), stored);
  }
  // The last deletion is kept. A class that had lost its rules in the passes above would leave
  // their rows behind, and the counts would not be 0 0.
  ASSERT_OK(IDatasetPtr(holdings)->Delete());
  if (GetParam() == SchemaForm::kPerKind) {
    EXPECT_EQ(workspace_.PlainSql("SELECT (SELECT count(*) FROM KIV_ValidRules) || ' ' || "
                                  "(SELECT count(*) FROM KIV_RelRules)"),
              "0 0");
  }
}

// The subtype that the rules of a deleted relationship class named can go: that class has no
// rules left to take it out of.
TEST_P(RelationshipSchema, ASubtypeThatADeletedClassesRuleNamedCanBeDeleted) {
  const ISubtypesPtr kinds(owners_);
  ASSERT_OK(kinds->put_SubtypeFieldName(u"KIND"));
  ASSERT_OK(kinds->AddSubtype(1, u"Private"));
  ASSERT_OK(kinds->AddSubtype(2, u"Public"));
  const IRelationshipClassPtr holdings = Create(u"Holdings", false);
  ASSERT_OK(holdings->AddRelationshipRule(MakeHoldingRule(1, 3)));
  ASSERT_OK(IDatasetPtr(holdings)->Delete());
  EXPECT_TRUE(RulesOf(holdings).empty());
  ASSERT_OK(kinds->DeleteSubtype(1));
  Reopen();
  // After the reopening the enumerator gives subtype 2 and then ends, so the deletion of subtype 1
  // was stored.
  const IEnumSubtypePtr left = ObjectOf(ISubtypesPtr(owners_), &ISubtypes::get_Subtypes);
  int32_t code = 0;
  BString name;
  ASSERT_EQ(left->Next(&code, &name), S_OK);
  EXPECT_EQ(code, 2);
  EXPECT_NE(left->Next(&code, &name), S_OK);
}

/// A relationship class whose next commit fails, as a commit may when the disk is full.
class FailingCommit final : public FdbSimpleRelationshipClass {
 public:
  using FdbSimpleRelationshipClass::FdbSimpleRelationshipClass;

  bool failNextCommit = false;

  // Only a commit with started set uses the flag up, and exchange clears it in the same step, so
  // the commit after that goes to the base class. The failure returns before the base class has
  // committed anything, so Delete is left with an open transaction to take back.
  HRESULT CommitTransaction(bool started) override {
    if (started && std::exchange(failNextCommit, false)) return E_FAIL;
    return FdbSimpleRelationshipClass::CommitTransaction(started);
  }
};

// The rules are stored until the deletion is committed, so a deletion rolled back keeps them, and
// the next one removes them with the class.
TEST_P(RelationshipSchema, ADeletionRolledBackKeepsTheRulesForTheNextOne) {
  IRelationshipClassPtr created = Create(u"Holdings", false);
  ASSERT_OK(created->AddRelationshipRule(MakeHoldingRule(0, 4)));
  created = nullptr;
  // Built directly over the class that is already stored, in place of the object that the
  // workspace would open. Its initialization reads the stored class, rules included, as the count
  // below shows.
  const auto holdings = MakeObject<FailingCommit>(workspace_.Get(), u"Holdings", u"");
  ASSERT_OK(holdings->SecondStageInit(nullptr));
  ASSERT_EQ(RulesOf(holdings).size(), 1u);

  holdings->failNextCommit = true;
  // The deletion has done its work when the commit fails. The rule list and the deleted mark must
  // then both say that the class is still there.
  EXPECT_TRUE(FAILED(holdings->Delete()));
  EXPECT_EQ(RulesOf(holdings).size(), 1u) << "the rule is still stored";
  EXPECT_FALSE(FlagOf(IDatasetImplPtr(holdings), &IDatasetImpl::get_IsDeleted));

  // The flag is used up, so the same object now deletes itself. Rules forgotten at the first try
  // would stay in the tables.
  ASSERT_OK(holdings->Delete());
  if (GetParam() == SchemaForm::kPerKind) {
    EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM KIV_RelRules"), "0");
    EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM KIV_ValidRules WHERE RuleType = 5"), "0");
  }
}

TEST_P(RelationshipSchema, NamesItselfAndTheWayBackToItself) {
  const IRelationshipClassPtr relationships = Create(u"Holdings", false);
  const IDatasetPtr dataset(relationships);
  ASSERT_TRUE(dataset);
  EXPECT_EQ(ValueOf(dataset, &IDataset::get_Type), qeltDTRelationshipClass);
  EXPECT_EQ(TextOf(dataset, &IDataset::get_BrowseName), u"Holdings");
  EXPECT_FALSE(FlagOf(dataset, &IDataset::CanCopy));
  EXPECT_TRUE(FlagOf(dataset, &IDataset::CanRename));
  EXPECT_TRUE(FlagOf(dataset, &IDataset::CanDelete));

  INamePtr name;
  ASSERT_OK(dataset->get_FullName(&name));
  const IDatasetNamePtr datasetName(name);
  ASSERT_TRUE(datasetName);
  EXPECT_EQ(TextOf(datasetName, &IDatasetName::get_Name), u"Holdings");
  EXPECT_EQ(ValueOf(IRelationshipClassNamePtr(name), &IRelationshipClassName::get_Cardinality),
            qeltRelCardinalityOneToMany);
  IUnknownPtr opened;
  ASSERT_OK(name->Open(&opened));
  EXPECT_EQ(NameOf(IDatasetPtr(opened)), u"Holdings");
  EXPECT_TRUE(IRelationshipClassPtr(opened));

  // The key fields are looked up when the classes are first opened.
  int32_t keys[4] = {-2, -2, -2, -2};
  // The array starts at -2, so the -1 expected next was written by the call and means that no
  // field has been looked up yet.
  ASSERT_OK(IRelationshipClassKeyImplPtr(relationships)
                ->GetKeyFieldIndexes(&keys[0], &keys[1], &keys[2], &keys[3]));
  EXPECT_EQ(keys[0], -1);
  IObjectClassPtr end;
  // Asking for the classes opens them, and with that the key fields are looked up.
  ASSERT_OK(relationships->get_OriginClass(&end));
  ASSERT_OK(relationships->get_DestinationClass(&end));
  ASSERT_OK(IRelationshipClassKeyImplPtr(relationships)
                ->GetKeyFieldIndexes(&keys[0], &keys[1], &keys[2], &keys[3]));
  // The indexes come as origin primary, destination primary, origin foreign and destination
  // foreign key, so place 2 is the field in Parcels that refers to the owner.
  EXPECT_EQ(keys[0], 1) << "OKEY in Owners";
  EXPECT_EQ(keys[2], 1) << "OWNER_KEY in Parcels";
}

TEST_P(RelationshipSchema, FollowsItsOriginClassThroughARename) {
  IRelationshipClassPtr relationships = Create(u"Holdings", false);
  ASSERT_OK(IDatasetPtr(owners_)->Rename(u"Holders"));
  EXPECT_EQ(TextOf(IRelationshipClassImpl2Ptr(relationships),
                   &IRelationshipClassImpl2::get_OriginClassName),
            u"Holders");
  IObjectClassPtr origin;
  ASSERT_OK(relationships->get_OriginClass(&origin));
  EXPECT_TRUE(IsSameObject(origin, owners_));

  // All three pointers are let go of, so that the origin's new name is read from storage below.
  relationships = nullptr;
  owners_ = nullptr;
  parcels_ = nullptr;
  workspace_.Reopen();
  relationships = Open(u"Holdings");
  ASSERT_TRUE(relationships);
  ASSERT_OK(relationships->get_OriginClass(&origin));
  EXPECT_EQ(NameOf(IDatasetPtr(origin)), u"Holders");
}

TEST_P(RelationshipSchema, MovesIntoAFeatureDatasetAndBack) {
  const IRelationshipClassPtr relationships = Create(u"Holdings", false);
  IFeatureDatasetPtr dataset;
  ASSERT_OK(workspace_.Features()->CreateFeatureDataset(u"Cadastre", MakeSpatialReference(4326),
                                                        &dataset));
  const IRelationshipClassImplPtr move(relationships);
  // The dataset is given by its name and id; an empty name with -1, as at the end of the test,
  // takes the class out again.
  ASSERT_OK(move->put_FeatureDataset(u"Cadastre",
                                     ValueOf(IDatasetImplPtr(dataset), &IDatasetImpl::get_ID)));
  IFeatureDatasetPtr holder;
  ASSERT_OK(relationships->get_FeatureDataset(&holder));
  EXPECT_EQ(NameOf(IDatasetPtr(holder)), u"Cadastre");
  EXPECT_EQ(move->put_FeatureDataset(u"CADASTRE", -1), S_OK) << "the same, in other letters";

  ASSERT_OK(move->put_FeatureDataset({}, -1));
  ASSERT_OK(relationships->get_FeatureDataset(&holder));
  EXPECT_FALSE(holder);
}

// The class's definition, written back by every later edit, keeps the path of where it was moved
// to; and a move taken back with the caller's transaction leaves the class where it is stored.
TEST_P(RelationshipSchema, KeepsItsPlaceThroughAMoveAndTheEditsAfterIt) {
  const IRelationshipClassPtr relationships = Create(u"Holdings", false);
  IFeatureDatasetPtr dataset;
  ASSERT_OK(workspace_.Features()->CreateFeatureDataset(u"Cadastre", MakeSpatialReference(4326),
                                                        &dataset));
  const int32_t datasetId = ValueOf(IDatasetImplPtr(dataset), &IDatasetImpl::get_ID);
  const IRelationshipClassImplPtr move(relationships);
  // The name of the dataset as the open class answers it, empty for a class that stands alone.
  const auto holder = [&] {
    IFeatureDatasetPtr found;
    EXPECT_OK(relationships->get_FeatureDataset(&found));
    return found ? NameOf(IDatasetPtr(found)) : String();
  };
  // Reads the stored definition past the open class, so it shows what an edit really wrote. A
  // definition that can't be read gives an empty path.
  const auto storedPath = [&] {
    IDataElementPtr definition;
    EXPECT_OK(KivCatalogUtil::ReadDefinition(workspace_.Get(), kRelationshipClassItemType,
                                             u"Holdings", &definition));
    return definition ? ToUtf8(TextOf(definition, &IDataElement::get_CatalogPath)) : "";
  };

  const ITransactionsPtr transactions(workspace_.Get());
  ASSERT_OK(transactions->StartTransaction());
  ASSERT_OK(move->put_FeatureDataset(u"Cadastre", datasetId));
  EXPECT_EQ(holder(), u"Cadastre");
  ASSERT_OK(transactions->AbortTransaction());
  EXPECT_EQ(holder(), u"") << "the move was taken back";

  // The move that was taken back is made again. A class that still believed itself in Cadastre
  // would see no move to make, and the stored path would show it.
  ASSERT_OK(move->put_FeatureDataset(u"Cadastre", datasetId));
  // Changing a label writes the whole definition back, with the path as the class has it in
  // memory. An old path would therefore undo the move in storage.
  ASSERT_OK(IRelClassSchemaEditPtr(relationships)->AlterForwardPathLabel(u"holds"));
  if (GetParam() == SchemaForm::kCatalog) {
    EXPECT_EQ(storedPath(), "\\Cadastre\\Holdings");
  }
  ASSERT_OK(move->put_FeatureDataset({}, -1));
  ASSERT_OK(IRelClassSchemaEditPtr(relationships)->AlterBackwardPathLabel(u"held"));
  if (GetParam() == SchemaForm::kCatalog) {
    EXPECT_EQ(storedPath(), "\\Holdings");
  }

  Reopen();
  const IRelationshipClassPtr reopened = Open(u"Holdings");
  ASSERT_TRUE(reopened);
  IFeatureDatasetPtr found;
  ASSERT_OK(reopened->get_FeatureDataset(&found));
  EXPECT_FALSE(found);
  EXPECT_EQ(TextOf(reopened, &IRelationshipClass::get_ForwardPathLabel), u"holds");
}

TEST_P(RelationshipSchema, ChangesKeysAndSplitPolicyOnlyWhereTheCatalogHoldsThem) {
  const IRelationshipClassPtr relationships = Create(u"Holdings", false);
  const IRelationshipClassImpl2Ptr keys(relationships);
  const IRelationshipClass4Ptr policy(relationships);
  EXPECT_EQ(policy->put_SplitPolicy(qeltRSPUseDefault), S_FALSE) << "the policy it has";
  if (GetParam() == SchemaForm::kPerKind) {
    // The older tables refuse the call even when it names no key to change.
    EXPECT_EQ(keys->AlterKeys({}, {}, {}, {}), kErrorRequiresCatalogSchema);
    // Clears the text that AlterKeys left, so that the one read below belongs to the split policy.
    TakeErrorText();
    EXPECT_EQ(policy->put_SplitPolicy(qeltRSPDefaultSimple), kErrorNotSupported);
    EXPECT_EQ(TakeErrorText(), "Relationship split policy requires 10.x Vornast.\n");
    EXPECT_EQ(ValueOf(policy, &IRelationshipClass4::get_SplitPolicy), qeltRSPUseDefault);
    return;
  }
  // An empty argument leaves its key alone. With four of them there is nothing to change, and the
  // answer is S_FALSE.
  EXPECT_EQ(keys->AlterKeys({}, {}, {}, {}), S_FALSE);
  EXPECT_EQ(keys->AlterKeys({}, u"Missing", {}, {}), kErrorFieldNotFound);
  EXPECT_EQ(keys->AlterKeys({}, {}, u"OKEY", {}), E_INVALIDARG)
      << "a simple class keeps its destination keys";
  // Neither class is a line or polygon feature class, so none of them splits.
  EXPECT_EQ(policy->put_SplitPolicy(qeltRSPDefaultSimple), kErrorNoSplittableClass);
  EXPECT_EQ(ValueOf(policy, &IRelationshipClass4::get_SplitPolicy), qeltRSPUseDefault);
}

// New keys are looked up in the classes and the intermediate table, stored in the definition and
// read back with it.
TEST_P(RelationshipSchema, ChangesItsKeysInTheCatalog) {
  if (GetParam() != SchemaForm::kCatalog) GTEST_SKIP() << "keys change only in the catalog";
  ASSERT_OK(owners_->AddField(MakeField(u"OKEY2", qeltFieldTypeString, {.length = 32})));
  ASSERT_OK(parcels_->AddField(MakeField(u"OWNER_KEY2", qeltFieldTypeString, {.length = 32})));
  ASSERT_OK(parcels_->AddField(MakeField(u"PNO", qeltFieldTypeInteger)));
  IRelationshipClassPtr simple = Create(u"Holdings", false);
  IRelationshipClassPtr attributed;
  ASSERT_OK(workspace_.Features()->CreateRelationshipClass(
      u"Leases", IObjectClassPtr(owners_), IObjectClassPtr(parcels_), u"leases", u"leased by",
      qeltRelCardinalityManyToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_TRUE,
      MakeFields({MakeField(u"HOLDER2", qeltFieldTypeString, {.length = 32}),
                  MakeField(u"PARCEL2", qeltFieldTypeInteger)}),
      u"OKEY", u"OBJECTID", u"HOLDER", u"PARCEL", &attributed));
  // The arguments are origin primary, origin foreign, destination primary and destination foreign
  // key. An empty one keeps its key: the attributed class still uses OKEY afterwards.
  ASSERT_OK(IRelationshipClassImpl2Ptr(simple)->AlterKeys(u"OKEY2", u"OWNER_KEY2", {}, {}));
  ASSERT_OK(IRelationshipClassImpl2Ptr(attributed)->AlterKeys({}, u"HOLDER2", u"PNO", u"PARCEL2"));

  const auto indexOf = [](ITable* table, TextView field) {
    int32_t index = -1;
    EXPECT_OK(table->FindField(field, &index));
    return index;
  };
  const auto keysOf = [](IRelationshipClass* relationships) {
    std::vector<String> keys;
    for (const auto get :
         {&IRelationshipClass::get_OriginPrimaryKey, &IRelationshipClass::get_OriginForeignKey,
          &IRelationshipClass::get_DestinationPrimaryKey,
          &IRelationshipClass::get_DestinationForeignKey}) {
      keys.push_back(TextOf(relationships, get));
    }
    return keys;
  };
  int32_t indexes[4] = {};
  // GetKeyFieldIndexes gives both primary keys first, unlike AlterKeys, so the origin's foreign
  // key is at place 2 and not at 1.
  ASSERT_OK(IRelationshipClassKeyImplPtr(simple)->GetKeyFieldIndexes(&indexes[0], &indexes[1],
                                                                     &indexes[2], &indexes[3]));
  EXPECT_EQ(indexes[0], indexOf(owners_, u"OKEY2"));
  EXPECT_EQ(indexes[2], indexOf(parcels_, u"OWNER_KEY2"));
  ASSERT_OK(IRelationshipClassKeyImplPtr(attributed)
                ->GetKeyFieldIndexes(&indexes[0], &indexes[1], &indexes[2], &indexes[3]));
  EXPECT_EQ(indexes[1], indexOf(parcels_, u"PNO"));
  // The foreign keys of an attributed class are fields of its own table, so that is where their
  // expected places are looked up.
  EXPECT_EQ(indexes[2], indexOf(ITablePtr(attributed), u"HOLDER2"));
  EXPECT_EQ(indexes[3], indexOf(ITablePtr(attributed), u"PARCEL2"));

  simple = attributed = nullptr;
  Reopen();
  // Only two keys of the simple class were changed. Its destination keys are expected as OBJECTID
  // and a text of two blanks, not an empty one.
  EXPECT_EQ(keysOf(Open(u"Holdings")),
            (std::vector<String>{u"OKEY2", u"OWNER_KEY2", u"OBJECTID", u"  "}));
  EXPECT_EQ(keysOf(Open(u"Leases")),
            (std::vector<String>{u"OKEY", u"HOLDER2", u"PNO", u"PARCEL2"}));
}

// Keys changed in the caller's transaction that is then rolled back are the old ones again, in
// memory and in the definition that the next edit writes back.
TEST_P(RelationshipSchema, KeysChangedInARolledBackTransactionAreTheOldOnesAgain) {
  if (GetParam() != SchemaForm::kCatalog) GTEST_SKIP() << "keys change only in the catalog";
  ASSERT_OK(owners_->AddField(MakeField(u"OKEY2", qeltFieldTypeString, {.length = 32})));
  ASSERT_OK(parcels_->AddField(MakeField(u"OWNER_KEY2", qeltFieldTypeString, {.length = 32})));
  IRelationshipClassPtr holdings = Create(u"Holdings", false);
  const auto keys = [](IRelationshipClass* relationships) {
    return TextOf(relationships, &IRelationshipClass::get_OriginPrimaryKey) + u" " +
           TextOf(relationships, &IRelationshipClass::get_OriginForeignKey);
  };
  const ITransactionsPtr transactions(workspace_.Get());
  ASSERT_OK(transactions->StartTransaction());
  ASSERT_OK(IRelationshipClassImpl2Ptr(holdings)->AlterKeys(u"OKEY2", u"OWNER_KEY2", {}, {}));
  ASSERT_OK(transactions->AbortTransaction());
  EXPECT_EQ(keys(holdings), u"OKEY OWNER_KEY");
  // The field indexes must go back as well as the names, since the rows are read and written by
  // them. Null is passed for the two that aren't asked for.
  int32_t originKey = -1, foreignKey = -1, expected = -1;
  ASSERT_OK(IRelationshipClassKeyImplPtr(holdings)->GetKeyFieldIndexes(&originKey, nullptr,
                                                                       &foreignKey, nullptr));
  ASSERT_OK(owners_->FindField(u"OKEY", &expected));
  EXPECT_EQ(originKey, expected);
  ASSERT_OK(parcels_->FindField(u"OWNER_KEY", &expected));
  EXPECT_EQ(foreignKey, expected);

  // Stores the class again, and with it the keys as they are in memory; new keys left there would
  // come back after the reopening.
  ASSERT_OK(IRelClassSchemaEditPtr(holdings)->AlterForwardPathLabel(u"holds"));
  holdings = nullptr;
  Reopen();
  EXPECT_EQ(keys(Open(u"Holdings")), u"OKEY OWNER_KEY");
}

// Which split policy a class may have depends on which of its classes split, on its composite
// flag and, for the duplicating policy, on a global-id key and a destination without shapes.
TEST_P(RelationshipSchema, TakesTheSplitPoliciesThatItsClassesAllow) {
  if (GetParam() != SchemaForm::kCatalog) GTEST_SKIP() << "split policies need the catalog";
  // A polygon class, so one that can split. GlobalID and CODE offer a key that the duplicating
  // policy takes and one that it refuses.
  IFeatureClassPtr lands;
  ASSERT_OK(workspace_.Features()->CreateFeatureClass(
      u"Lands",
      MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
                  MakeField(u"CODE", qeltFieldTypeString, {.length = 38}),
                  MakeGeometryField(u"Shape", qeltGeometryPolygon, MakeSpatialReference(3857),
                                    false, false)}),
      nullptr, nullptr, qeltFTSimple, u"Shape", {}, &lands));
  // Points, so a destination that has shapes; Parcels serves as the one without.
  IFeatureClassPtr wells;
  ASSERT_OK(workspace_.Features()->CreateFeatureClass(
      u"Wells",
      MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"LAND", qeltFieldTypeGUID),
                  MakeGeometryField(u"Shape", qeltGeometryPoint, MakeSpatialReference(3857), false,
                                    false)}),
      nullptr, nullptr, qeltFTSimple, u"Shape", {}, &wells));
  ASSERT_OK(parcels_->AddField(MakeField(u"LAND", qeltFieldTypeGUID)));
  // Lands is the origin of all four classes, which differ in destination, key and composite flag.
  const auto relate = [&](TextView name, IObjectClass* destination, TextView key,
                          TextView foreignKey, bool composite) {
    IRelationshipClassPtr created;
    EXPECT_OK(workspace_.Features()->CreateRelationshipClass(
        name, IObjectClassPtr(lands), destination, u"a", u"b", qeltRelCardinalityOneToMany,
        qeltRelNotificationNone, ToVariantBool(composite), VARIANT_FALSE, nullptr, key, {},
        foreignKey, {}, &created));
    return IRelationshipClass4Ptr(created);
  };
  const IObjectClassPtr table(parcels_);
  const IRelationshipClass4Ptr simple = relate(u"ByCode", table, u"CODE", u"OWNER_KEY", false);
  const IRelationshipClass4Ptr composite = relate(u"Parts", table, u"CODE", u"OWNER_KEY", true);
  const IRelationshipClass4Ptr byGlobalId = relate(u"ById", table, u"GlobalID", u"LAND", false);
  const IRelationshipClass4Ptr toWells =
      relate(u"ToWells", IObjectClassPtr(wells), u"GlobalID", u"LAND", false);
  // The cases run in order on the same four classes. simple keeps its first policy through the two
  // refusals that follow, and byGlobalId goes to the duplicating policy and back to the default.
  // toWells has the right kind of key, so its refusal is about the destination alone.
  const struct {
    IRelationshipClass4* relationships;
    qeltRelationshipSplitPolicy policy;
    HRESULT answer;
  } cases[] = {
      {simple, qeltRSPDefaultSimple, S_OK},
      {simple, qeltRSPDefaultComposite, kErrorNotSupported},
      {composite, qeltRSPDefaultSimple, kErrorNotSupported},
      {composite, qeltRSPDefaultComposite, S_OK},
      {simple, qeltRSPDuplicateRelatedObjects, kErrorOriginKeyNotGlobalId},
      {toWells, qeltRSPDuplicateRelatedObjects, kErrorDestinationIsFeatureClass},
      {byGlobalId, qeltRSPDuplicateRelatedObjects, S_OK},
      {byGlobalId, static_cast<qeltRelationshipSplitPolicy>(3), kErrorNotSupported},
      {byGlobalId, qeltRSPUseDefault, S_OK},
  };
  for (const auto& [relationships, policy, answer] : cases) {
    const qeltRelationshipSplitPolicy before =
        ValueOf(relationships, &IRelationshipClass4::get_SplitPolicy);
    EXPECT_EQ(relationships->put_SplitPolicy(policy), answer) << policy;
    EXPECT_EQ(ValueOf(relationships, &IRelationshipClass4::get_SplitPolicy),
              answer == S_OK ? policy : before);
  }
  Reopen();
  const IRelationshipClass4Ptr reopened(Open(u"Parts"));
  EXPECT_EQ(ValueOf(reopened, &IRelationshipClass4::get_SplitPolicy), qeltRSPDefaultComposite);
}

TEST_P(RelationshipSchema, RefusesANameWithASpaceAndKeysOfNoClass) {
  IRelationshipClassPtr created;
  for (const char16_t* name : {u" Holdings", u"Hold ings", u"Holdings "}) {
    EXPECT_EQ(workspace_.Features()->CreateRelationshipClass(
                  name, IObjectClassPtr(owners_), IObjectClassPtr(parcels_), {}, {},
                  qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE,
                  VARIANT_FALSE, nullptr, u"OKEY", {}, u"OWNER_KEY", {}, &created),
              kErrorInvalidName);
  }
  EXPECT_EQ(workspace_.Features()->CreateRelationshipClass(
                u"Holdings", nullptr, IObjectClassPtr(parcels_), {}, {},
                qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE,
                nullptr, u"OKEY", {}, u"OWNER_KEY", {}, &created),
            E_INVALIDARG);
  EXPECT_TRUE(FAILED(workspace_.Features()->CreateRelationshipClass(
      u"Holdings", IObjectClassPtr(owners_), IObjectClassPtr(parcels_), {}, {},
      qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE, nullptr,
      u"OKEY", {}, u"NO_SUCH_FIELD", {}, &created)));
  IRelationshipClassPtr missing;
  // None of the refused calls may have left a class under the name.
  EXPECT_TRUE(FAILED(workspace_.Features()->OpenRelationshipClass(u"Holdings", &missing)));

  // Without a primary key the object id is the key.
  ASSERT_OK(workspace_.Features()->CreateRelationshipClass(
      u"ById", IObjectClassPtr(owners_), IObjectClassPtr(parcels_), {}, {},
      qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE, nullptr,
      {}, {}, u"OWNER_KEY", {}, &created));
  // Both ends fall back to the object id, the destination too, although no key was named for it
  // either.
  EXPECT_EQ(TextOf(created, &IRelationshipClass::get_OriginPrimaryKey), u"OBJECTID");
  EXPECT_EQ(TextOf(created, &IRelationshipClass::get_DestinationPrimaryKey), u"OBJECTID");
}

TEST_P(RelationshipSchema, ACreationRolledBackLeavesTheNameFreeForANewClass) {
  const ITransactionsPtr transactions(workspace_.Get());
  ASSERT_OK(transactions->StartTransaction());
  // Held through the abort, so that the new class is compared with an object that still exists.
  IRelationshipClassPtr first = Create(u"Holdings", false);
  ASSERT_TRUE(first);
  ASSERT_OK(transactions->AbortTransaction());

  // Made composite, unlike the first, so that the flag checked below can't come from what the
  // rollback took back.
  const IRelationshipClassPtr second = Create(u"Holdings", true);
  ASSERT_TRUE(second);
  EXPECT_FALSE(IsSameObject(first, second));
  EXPECT_TRUE(IsSameObject(Open(u"Holdings"), second));
  EXPECT_TRUE(FlagOf(second, &IRelationshipClass::get_IsComposite));
  IRowPtr owner;
  ASSERT_OK(owners_->GetRow(1, &owner));
  ISetPtr related;
  ASSERT_OK(second->GetObjectsRelatedToObject(IObjectPtr(owner), &related));
  // The parcels have had their keys since SetUp, and a simple class needs no more than those to
  // relate them, so the new class finds both parcels of owner 1 at once.
  EXPECT_EQ(ValueOf(related, &ISet::get_Count), 2);
}

/// A connection that writes relationship classes and then can't open them.
class UnopenedRelationshipClasses : public sqlite::SqliteWorkspace {
 public:
  // Clears the out pointer and reports a failure. CreateRelationshipClass meets it when it opens
  // what it has just written, as the E_OUTOFMEMORY expected from it below shows.
  HRESULT OpenRelationshipClass(TextView, IRelationshipClass** relationshipClass) override {
    RETURN_IF_FAILED(ClearOut(relationshipClass));
    return E_OUTOFMEMORY;
  }
};

// The caller is told that the class failed, so none of it may stay: not its records, nor its
// table, nor its name.
TEST_P(RelationshipSchema, AClassThatCanNotBeOpenedOnceWrittenLeavesNothingStored) {
  const auto failing = ConnectWith<UnopenedRelationshipClasses>(workspace_);
  const IFeatureWorkspacePtr features(static_cast<IWorkspace*>(failing.Get()));
  ITablePtr owners, parcels;
  // Both tables are opened on the failing connection, so that it relates classes of its own.
  ASSERT_OK(features->OpenTable(u"Owners", &owners));
  ASSERT_OK(features->OpenTable(u"Parcels", &parcels));
  // An attributed class brings a table of its own, so one left behind would raise this count.
  const std::string before = workspace_.PlainSql("SELECT count(*) FROM sqlite_master");
  for (const bool attributed : {false, true}) {
    SCOPED_TRACE(attributed ? "attributed" : "simple");
    IRelationshipClassPtr created;
    EXPECT_EQ(features->CreateRelationshipClass(
                  u"Holdings", IObjectClassPtr(owners), IObjectClassPtr(parcels), u"owns",
                  u"owned by", qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE,
                  ToVariantBool(attributed), nullptr, u"OKEY", attributed ? u"OBJECTID" : u"",
                  u"OWNER_KEY", attributed ? u"PARCEL_ID" : u"", &created),
              E_OUTOFMEMORY);
    EXPECT_FALSE(created);
    EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM sqlite_master"), before);
    IRelationshipClassPtr stored;
    // Asked of the ordinary workspace, which can open relationship classes and would find one that
    // was stored.
    EXPECT_FALSE(Succeeded(workspace_.Features()->OpenRelationshipClass(u"Holdings", &stored)));
  }
  EXPECT_TRUE(Create(u"Holdings", false)) << "the name is free";
}

// Every test is run for both forms; those that concern one form skip the other or branch on
// GetParam.
INSTANTIATE_TEST_SUITE_P(, RelationshipSchema, testing::ValuesIn(kBothSchemaForms));

}  // namespace
}  // namespace morvath
