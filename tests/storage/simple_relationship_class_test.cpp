// A simple relationship class over real tables: relationships are the foreign keys of the
// destination rows, checked against what plain SQL finds in the file.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "morvath/catalog/per_kind/relationships/relationship_records.h"
#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/datasets/relationships/simple/fdb_simple_relationship_class.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/editing/dataset_edit.h"
#include "morvath/model/errors/relationships.h"
#include "morvath/model/relationships/relationship.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/relationships/relationship_class_impl.h"
#include "morvath/model/workspace/schema_lock.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/storage/sqlite/relationships/simple_relationship_class.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"
#include "support/calculation_rules.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

/// Parcels, identified by a text key that may hold quotes, and the owners that name them.
class SimpleRelationships : public testing::Test {
 protected:
  // Owners is the destination of the class under test and Parcels its origin. Streets has a PIN
  // field of its own but is an end of no class, so a street can be refused for its class alone,
  // not for want of a matching key.
  void SetUp() override {
    parcels_ = workspace_.CreateTable(
        u"Parcels",
        {MakeOIDField(u"OBJECTID", 8), MakeField(u"PIN", qeltFieldTypeString),
         MakeField(u"Surveyed", qeltFieldTypeDate)},
        kObjectClass);
    owners_ = workspace_.CreateTable(
        u"Owners",
        {MakeOIDField(u"OBJECTID"), MakeField(u"PARCEL_PIN", qeltFieldTypeString),
         MakeField(u"SURVEY", qeltFieldTypeDate), MakeField(u"Name", qeltFieldTypeString)},
        kObjectClass);
    streets_ = workspace_.CreateTable(
        u"Streets", {MakeOIDField(u"OBJECTID"), MakeField(u"PIN", qeltFieldTypeString)},
        kObjectClass);
    relationships_ = Open(u"ParcelOwners", u"PIN", u"PARCEL_PIN");
    // A fatal failure here makes gtest skip the test's body, so no test runs on a class that did
    // not open.
    ASSERT_OK(last_);
  }

  // Writes the record of a relationship class straight into the system tables, then makes the
  // class from that record by name. The record must be written even where a test expects the class
  // to be refused, so that write is checked here, while the result of making the class goes to
  // `last_` for the caller to judge. With no `destination` the class ends at Owners. The
  // destination's own key is OBJECTID in every record, so a destination is looked up by its row
  // id.
  IRelationshipClassPtr Open(TextView name, TextView originKey, TextView foreignKey,
                             qeltRelCardinality cardinality = qeltRelCardinalityOneToMany,
                             bool composite = false, ITable* destination = nullptr,
                             int32_t datasetId = -1) {
    int32_t id = -1;
    EXPECT_OK(KivCoreUtil::WriteRelationshipClassesRecord(
        workspace_, name, ClassId(parcels_), ClassId(destination ? destination : owners_.Get()),
        u"owned by", u"owns", cardinality, qeltRelNotificationNone, ToVariantBool(composite),
        VARIANT_FALSE, originKey, u"OBJECTID", foreignKey, {}, datasetId, &id));
    IRelationshipClassPtr opened;
    last_ = sqlite::MakeSimpleRelationshipClass(
        *ImplementationOf<sqlite::SqliteWorkspace>(workspace_.Get()), name, nullptr, &opened);
    return opened;
  }

  // The record names its ends by object class id, which is read through the table's IObjectClass
  // interface.
  static int32_t ClassId(ITable* table) {
    return ValueOf(IObjectClassPtr(table), &IObjectClass::get_ObjectClassID);
  }

  // Asks the table for the row at each call, so a check made after a write goes through the table
  // and not through the object that was handed to the class.
  IObjectPtr Row(ITable* table, int64_t id) {
    IRowPtr row;
    EXPECT_OK(table->GetRow(id, &row));
    return IObjectPtr(row);
  }

  // Plain SQL reads the file without going through the relationship class, so the two can be held
  // against each other. Columns come back joined by a bar, as in "2501|1".
  std::string Sql(const std::string& sql) { return workspace_.PlainSql(sql); }

  // Declared first and so destroyed last: the tables and the relationship class are released while
  // their workspace still exists.
  TempWorkspace workspace_{SchemaForm::kPerKind};
  ITablePtr parcels_, owners_, streets_;
  IRelationshipClassPtr relationships_;
  // Result of the latest `Open`; a test that expects a refusal reads its code here.
  HRESULT last_ = S_OK;
};

TEST_F(SimpleRelationships, CreatingWritesTheOriginKeyAndDeletingClearsIt) {
  // The quote in the key would end an SQL literal early if it were not doubled, and the second
  // parcel's key differs from this one in case alone.
  const int64_t parcel = InsertRow(parcels_, {{u"PIN", u"O'Brien 7"}});
  const int64_t other = InsertRow(parcels_, {{u"PIN", u"o'brien 7"}});
  // The only owner of this test, made without a key, so each plain SELECT on Owners below answers
  // with a single value.
  const int64_t owner = InsertRow(owners_, {{u"Name", u"Ann"}});
  ASSERT_TRUE(relationships_);

  // Either order: the classes decide which object is the origin.
  IRelationshipPtr created;
  ASSERT_OK(
      relationships_->CreateRelationship(Row(owners_, owner), Row(parcels_, parcel), &created));
  EXPECT_EQ(Sql("SELECT PARCEL_PIN FROM Owners"), "O'Brien 7");
  EXPECT_EQ(NameOf(IDatasetPtr(ObjectOf(created, &IRelationship::get_RelationshipClass))),
            u"ParcelOwners");
  EXPECT_EQ(ValueOf(ObjectOf(created, &IRelationship::get_OriginObject), &IRow::get_OID), parcel);
  // The end objects of keys, as SQL literals.
  IObjectPtr end;
  const IRelationshipClassImplPtr impl(relationships_);
  // The doubled quote is SQL's way to write one quote inside a literal, so this text stands for
  // the key O'Brien 7.
  ASSERT_OK(impl->get_OriginObject(created, u"'O''Brien 7'", &end));
  EXPECT_EQ(ValueOf(end, &IRow::get_OID), parcel);
  // The destination's key is its OBJECTID, a number, and so goes into the literal without quotes.
  ASSERT_OK(impl->get_DestinationObject(created, Format(u"%lld", owner), &end));
  EXPECT_EQ(ValueOf(end, &IRow::get_OID), owner);
  // Cleared first, since it still holds the owner from the call above. A key that no row has is a
  // success with no object, not a failure.
  end = nullptr;
  ASSERT_OK(impl->get_OriginObject(created, u"'nobody'", &end));
  EXPECT_FALSE(end);
  // The destination's key is looked up again after its class forgot it.
  ASSERT_OK(IRelationshipClassImplPtr(relationships_)->UnregisterDestinationClass());
  EXPECT_EQ(ValueOf(ObjectOf(created, &IRelationship::get_OriginObject), &IRow::get_OID), parcel);

  IRelationshipPtr found;
  // S_FALSE is a success code too, so found and not found are told apart by comparing with the
  // exact code.
  EXPECT_EQ(relationships_->GetRelationship(Row(parcels_, parcel), Row(owners_, owner), &found),
            S_OK);
  EXPECT_TRUE(found);
  // Keys are compared exactly, so a key that differs in case is another parcel.
  EXPECT_EQ(relationships_->GetRelationship(Row(parcels_, other), Row(owners_, owner), &found),
            S_FALSE);
  // `found` held a relationship from the call before, so this also shows that a search without a
  // result clears it.
  EXPECT_FALSE(found);
  // The owner names the other parcel, so there is no such relationship to delete: the answer is
  // S_FALSE and the stored key stays.
  EXPECT_EQ(relationships_->DeleteRelationship(Row(parcels_, other), Row(owners_, owner)), S_FALSE);
  EXPECT_EQ(Sql("SELECT PARCEL_PIN FROM Owners"), "O'Brien 7");

  // A destination related to another origin is pointed at the new one.
  ASSERT_OK(
      relationships_->CreateRelationship(Row(parcels_, other), Row(owners_, owner), &created));
  EXPECT_EQ(Sql("SELECT PARCEL_PIN FROM Owners"), "o'brien 7");
  ASSERT_EQ(relationships_->DeleteRelationship(Row(owners_, owner), Row(parcels_, other)), S_OK);
  // A deleted relationship leaves NULL in the foreign key, not an empty text, and the owner's row
  // itself stays.
  EXPECT_EQ(Sql("SELECT PARCEL_PIN IS NULL FROM Owners"), "1");
  // The same call a second time finds the key already cleared and answers S_FALSE rather than
  // failing.
  EXPECT_EQ(relationships_->DeleteRelationship(Row(owners_, owner), Row(parcels_, other)), S_FALSE);
}

TEST_F(SimpleRelationships, RefusesAPairThatIsNotAnOriginAndADestination) {
  const int64_t parcel = InsertRow(parcels_, {{u"PIN", u"P1"}});
  // The street has the same key as the parcel, so a class that compared keys without looking at
  // the objects' classes would take the two for a match.
  const int64_t street = InsertRow(streets_, {{u"PIN", u"P1"}});
  // The old key makes an unwanted write visible: a refused call that had cleared or replaced it
  // would show in the file.
  const int64_t owner = InsertRow(owners_, {{u"PARCEL_PIN", u"OLD"}});
  const int64_t nullKey = InsertRow(parcels_, {});
  ASSERT_TRUE(relationships_);

  IRelationshipPtr relationship;
  // The second object belongs to neither class: nothing is read from it or written to it.
  EXPECT_EQ(relationships_->CreateRelationship(Row(parcels_, parcel), Row(streets_, street),
                                               &relationship),
            kErrorNotInRelationshipClass);
  EXPECT_EQ(
      relationships_->GetRelationship(Row(parcels_, parcel), Row(streets_, street), &relationship),
      kErrorNotInRelationshipClass);
  EXPECT_EQ(relationships_->DeleteRelationship(Row(parcels_, parcel), Row(streets_, street)),
            kErrorNotInRelationshipClass);
  // Two origins are no pair either: both parcels belong to the class, but neither can take the
  // part of the destination.
  EXPECT_EQ(relationships_->CreateRelationship(Row(parcels_, parcel), Row(parcels_, nullKey),
                                               &relationship),
            kErrorNotInRelationshipClass);
  EXPECT_EQ(Sql("SELECT PIN FROM Streets"), "P1");

  // An origin without a key can't be related to anything.
  EXPECT_EQ(relationships_->CreateRelationship(Row(parcels_, nullKey), Row(owners_, owner),
                                               &relationship),
            kErrorOriginPrimaryKeyUnreadable);
  // The origin's key is judged before anything is written, so the owner keeps OLD instead of being
  // given a null key.
  EXPECT_EQ(Sql("SELECT PARCEL_PIN FROM Owners"), "OLD");

  // A missing object is a bad argument, while a missing place for the result is a bad pointer; the
  // two have codes of their own.
  EXPECT_EQ(relationships_->CreateRelationship(nullptr, Row(owners_, owner), &relationship),
            E_INVALIDARG);
  EXPECT_EQ(relationships_->CreateRelationship(Row(parcels_, parcel), Row(owners_, owner), nullptr),
            E_POINTER);
}

TEST_F(SimpleRelationships, ADateKeyIsWrittenAsTheDateItself) {
  // A second class over the same two tables, joined by their date fields instead of the PIN.
  const auto dated = Open(u"Surveys", u"Surveyed", u"SURVEY");
  ASSERT_TRUE(dated);
  // The half in the number is noon in an OLE date, so a key cut down to its day, 45000, would fail
  // the comparison below.
  const int64_t parcel =
      InsertRow(parcels_, {{u"PIN", u"D"}, {u"Surveyed", Variant::Date(45000.5)}});
  const int64_t owner = InsertRow(owners_, {{u"Name", u"Bo"}});
  IRelationshipPtr created;
  ASSERT_OK(dated->CreateRelationship(Row(parcels_, parcel), Row(owners_, owner), &created));
  EXPECT_EQ(ValueNamed(Row(owners_, owner), u"SURVEY"), Variant::Date(45000.5));
  // Finding the relationship again needs the stored date to equal the origin's when the two keys
  // are compared, not just to look right when read.
  EXPECT_EQ(dated->GetRelationship(Row(owners_, owner), Row(parcels_, parcel), &created), S_OK);
}

// Stands outside the fixture because it needs the catalog form of the system tables: the older
// form, which the fixture uses, holds no attribute rules.
TEST(SimpleRelationshipRules, TheDestinationsRulesRunAgainOnTheNewKey) {
  const TempWorkspace workspace(SchemaForm::kCatalog);
  const auto parcels = workspace.CreateTable(
      u"Parcels", {MakeOIDField(u"OBJECTID"), MakeField(u"PIN", qeltFieldTypeString)},
      kObjectClass);
  const auto owners = workspace.CreateTable(
      u"Owners",
      {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
       MakeField(u"PARCEL_PIN", qeltFieldTypeString), MakeField(u"Label", qeltFieldTypeString)},
      kObjectClass);
  // The rule runs on updates and not on inserts, so inserting the owner leaves Label alone. A
  // label in the file can then only come from the update that stores the key.
  AddCalculationRule(owners, u"Label", u"return 'of ' + $feature.PARCEL_PIN", {qeltARTEUpdate});

  IRelationshipClassPtr relationships;
  ASSERT_OK(workspace.Features()->CreateRelationshipClass(
      u"ParcelOwners", IObjectClassPtr(parcels), IObjectClassPtr(owners), u"owned by", u"owns",
      qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE, nullptr,
      u"PIN", u"", u"PARCEL_PIN", u"", &relationships));
  const int64_t parcel = InsertRow(parcels, {{u"PIN", u"P7"}});
  const int64_t owner = InsertRow(owners, {});
  IRowPtr origin, destination;
  ASSERT_OK(parcels->GetRow(parcel, &origin));
  ASSERT_OK(owners->GetRow(owner, &destination));
  IRelationshipPtr created;
  ASSERT_OK(
      relationships->CreateRelationship(IObjectPtr(origin), IObjectPtr(destination), &created));
  // The label is made from the new key, P7, which shows that the rule saw the row with the key
  // already in it.
  EXPECT_EQ(workspace.PlainSql("SELECT PARCEL_PIN, Label FROM Owners"), "P7|of P7");
}

TEST_F(SimpleRelationships, FindsTheRelatedObjectsOfEitherEnd) {
  // The quote must survive being put into a query, and the owner with the key "its" further down
  // must not be found for "it's".
  const int64_t parcel = InsertRow(parcels_, {{u"PIN", u"it's"}});
  const int64_t bare = InsertRow(parcels_, {});
  const int64_t first = InsertRow(owners_, {{u"PARCEL_PIN", u"it's"}});
  const int64_t second = InsertRow(owners_, {{u"PARCEL_PIN", u"it's"}});
  InsertRow(owners_, {{u"PARCEL_PIN", u"its"}});
  // This owner has no key, as the bare parcel has none. Two nulls are not equal, so the two must
  // not be paired.
  const int64_t homeless = InsertRow(owners_, {});
  ASSERT_TRUE(relationships_);

  ISetPtr related;
  ASSERT_OK(relationships_->GetObjectsRelatedToObject(Row(parcels_, parcel), &related));
  EXPECT_EQ(SortedIds(related), (std::vector{first, second}));
  // From the destination's side the search runs the other way: the owner's key is looked up among
  // the parcels and leads to the single origin.
  ASSERT_OK(relationships_->GetObjectsRelatedToObject(Row(owners_, second), &related));
  EXPECT_EQ(SortedIds(related), (std::vector{parcel}));
  // A null key relates to nothing.
  ASSERT_OK(relationships_->GetObjectsRelatedToObject(Row(parcels_, bare), &related));
  EXPECT_EQ(SortedIds(related), std::vector<int64_t>{});
  ASSERT_OK(relationships_->GetObjectsRelatedToObject(Row(owners_, homeless), &related));
  EXPECT_EQ(SortedIds(related), std::vector<int64_t>{});

  // The relationships of an origin are its destination rows, and each finds the origin again.
  IEnumRelationshipPtr relationships;
  ASSERT_OK(relationships_->GetRelationshipsForObject(Row(parcels_, parcel), &relationships));
  // The ids are collected and sorted before they are compared, so the test does not depend on the
  // order in which the relationships arrive.
  std::vector<int64_t> destinations;
  ASSERT_OK(ForEach(relationships, [&](IRelationship* relationship) {
    destinations.push_back(
        ValueOf(ObjectOf(relationship, &IRelationship::get_DestinationObject), &IRow::get_OID));
    EXPECT_EQ(ValueOf(ObjectOf(relationship, &IRelationship::get_OriginObject), &IRow::get_OID),
              parcel);
  }));
  std::sort(destinations.begin(), destinations.end());
  EXPECT_EQ(destinations, (std::vector{first, second}));
  // A null object is answered with E_FAIL here, where CreateRelationship answers E_INVALIDARG.
  EXPECT_EQ(relationships_->GetRelationshipsForObject(nullptr, &relationships), E_FAIL);
  EXPECT_EQ(
      relationships_->GetObjectsRelatedToObject(Row(streets_, InsertRow(streets_, {})), &related),
      kErrorNotInRelationshipClass);
}

TEST_F(SimpleRelationships, TheInFormOfASetGivesEachRelatedRowOnceOverItsBatches) {
  ASSERT_TRUE(relationships_);
  const auto parcels = MakeSet();
  // The 250 parcels share the 120 keys P0 to P119, and each key has one owner, made the first time
  // the key comes up. Taken in this order and by the hundred, the second batch would hold i = 100
  // to 199, whose keys from i = 120 on are P0 to P79 again. Their owners would then be found
  // twice, and must still be given once.
  for (int i = 0; i < 250; ++i) {
    const String pin = Format(u"P%d", i % 120);  // 130 of them repeat a key of an earlier batch
    parcels->Add(Row(parcels_, InsertRow(parcels_, {{u"PIN", pin}})));
    if (i < 120) InsertRow(owners_, {{u"PARCEL_PIN", pin}});
  }
  InsertRow(owners_, {{u"PARCEL_PIN", u"elsewhere"}});

  // The method is called on the implementing class and not through an interface. The pointer is a
  // plain one, good for as long as `relationships_` holds the object.
  auto* simple = ImplementationOf<FdbSimpleRelationshipClass>(relationships_.Get());
  ISetPtr related;
  ASSERT_OK(simple->GetObjectsRelatedToObjectSetUsingIn(parcels, &related));
  EXPECT_EQ(CountOf(related), 120);
  // DISTINCT is needed because the join gives a row for each parcel, 250 in all, while the set
  // holds each of the 120 owners once.
  const auto expected =
      Sql("SELECT COUNT(DISTINCT o.OBJECTID) FROM Owners o JOIN Parcels p ON o.PARCEL_PIN = p.PIN");
  EXPECT_EQ(std::to_string(CountOf(related)), expected);

  // An empty set is no error: the result is a set with nothing in it, which replaces the one from
  // the call before.
  ASSERT_OK(simple->GetObjectsRelatedToObjectSetUsingIn(MakeSet(), &related));
  EXPECT_EQ(CountOf(related), 0);
}

TEST_F(SimpleRelationships, DeletingTheRelationshipsOfAnOriginClearsTheirKeysOnly) {
  ASSERT_TRUE(relationships_);
  const int64_t parcel = InsertRow(parcels_, {{u"PIN", u"K"}});
  // Enough rows that the keys are cleared in more than one batch; the single owner with the key L
  // must come through untouched.
  for (int i = 0; i < 2500; ++i) InsertRow(owners_, {{u"PARCEL_PIN", u"K"}});
  InsertRow(owners_, {{u"PARCEL_PIN", u"L"}});

  ASSERT_OK(relationships_->DeleteRelationshipsForObject(Row(parcels_, parcel)));
  // COUNT(*) counts rows and COUNT(PARCEL_PIN) only those whose key is not null: all 2501 owners
  // are still there, and L is the one key left.
  EXPECT_EQ(Sql("SELECT COUNT(*), COUNT(PARCEL_PIN) FROM Owners"), "2501|1");

  // The search may run on an index of the very key that the batches clear while it reads.
  const IFieldsPtr fields = ObjectOf(owners_, &ITable::get_Fields);
  // Setting a key to null moves the row's entry within this index. A search that walks the index
  // while its entries move could lose its place and pass over rows, which would leave keys behind.
  ASSERT_OK(owners_->AddIndex(MakeIndex(u"ByParcel", {FieldNamed(fields, u"PARCEL_PIN")})));
  // Gives the 2500 cleared owners their key back. L was not cleared, so the second deletion starts
  // from the same state as the first.
  Sql("UPDATE Owners SET PARCEL_PIN = 'K' WHERE PARCEL_PIN IS NULL");
  ASSERT_OK(relationships_->DeleteRelationshipsForObject(Row(parcels_, parcel)));
  EXPECT_EQ(Sql("SELECT COUNT(*), COUNT(PARCEL_PIN) FROM Owners"), "2501|1");
}

TEST_F(SimpleRelationships, DeletingForIdsOrSetsClearsKeysUnlessTheClassIsComposite) {
  // This class and `relationships_` lie over the same tables and the same keys, so any difference
  // in what a deletion does comes from the composite flag alone.
  const auto composite =
      Open(u"Parts", u"PIN", u"PARCEL_PIN", qeltRelCardinalityOneToMany, /*composite=*/true);
  ASSERT_TRUE(composite);
  const int64_t a = InsertRow(parcels_, {{u"PIN", u"A"}});
  const int64_t b = InsertRow(parcels_, {{u"PIN", u"B"}});
  // Two owners for A, two for B, and one for C, a key that no parcel has.
  for (const char16_t* pin : {u"A", u"A", u"B", u"B", u"C"}) {
    InsertRow(owners_, {{u"PARCEL_PIN", pin}, {u"Name", u"n"}});
  }
  // One character for each owner, with a dash for a null key: clearing A's two owners turns AABBC
  // into --BBC.
  const auto keys = [&] {
    return Sql("SELECT group_concat(IFNULL(PARCEL_PIN, '-'), '') FROM Owners");
  };

  // The parts of a composite class are only told: they go with their origin.
  ASSERT_OK(IRelationshipClassImpl2Ptr(composite)->DeleteRelationshipsForObjectIds(
      MakeFIDSet(std::vector<int64_t>{a}), qeltRelRoleOrigin));
  EXPECT_EQ(keys(), "AABBC");
  ASSERT_OK(IRelationshipClassImpl2Ptr(relationships_)
                ->DeleteRelationshipsForObjectIds(MakeFIDSet(std::vector<int64_t>{a}),
                                                  qeltRelRoleOrigin));
  EXPECT_EQ(keys(), "--BBC");

  // The relationships of a set come whole, each with its origin.
  IEnumRelationshipPtr relationships;
  const auto set = MakeSet(std::vector<IUnknown*>{Row(parcels_, b)});
  ASSERT_OK(relationships_->GetRelationshipsForObjectSet(set, &relationships));
  int found = 0;
  ASSERT_OK(ForEach(relationships, [&](IRelationship* relationship) {
    ++found;
    // The name is no key field, so reading it shows that the destination comes as a full row and
    // not just with the keys that the search needs.
    EXPECT_EQ(ValueNamed(ObjectOf(relationship, &IRelationship::get_DestinationObject), u"Name"),
              Variant(u"n"));
    EXPECT_EQ(ValueOf(ObjectOf(relationship, &IRelationship::get_OriginObject), &IRow::get_OID), b);
  }));
  EXPECT_EQ(found, 2);

  ASSERT_OK(relationships_->DeleteRelationshipsForObjectSet(set));
  // B's two owners are cleared as well, while C, which belongs to no parcel in the set, keeps its
  // key.
  EXPECT_EQ(keys(), "----C");
}

/// Counts the relationships that a deletion meets, and refuses one when told to.
class HookedOwnership final : public FdbSimpleRelationshipClass {
 public:
  using FdbSimpleRelationshipClass::FdbSimpleRelationshipClass;

  // Calls of the hook so far; the test sets it back to zero between deletions.
  int told = 0;
  // Number of the call to refuse, counted from one. The count is raised before it is compared, so
  // -1 matches no call.
  int refuseAt = -1;

  // The destination must still be reachable when the hook runs, since an override may need to read
  // the row whose relationship is about to go.
  HRESULT OnDelete(IRelationship* relationship) override {
    EXPECT_TRUE(ObjectOf(relationship, &IRelationship::get_DestinationObject));
    return ++told == refuseAt ? E_ACCESSDENIED : S_OK;
  }
};

TEST_F(SimpleRelationships, EveryRelationshipMetIsToldFirstAndARefusalStopsTheDeletion) {
  // Only the record matters here, and the class returned is dropped. The hooked class is made from
  // the same record by its name.
  Open(u"Hooked", u"PIN", u"PARCEL_PIN", qeltRelCardinalityOneToMany, /*composite=*/true);
  const int64_t parcel = InsertRow(parcels_, {{u"PIN", u"A"}});
  for (int i = 0; i < 3; ++i) InsertRow(owners_, {{u"PARCEL_PIN", u"A"}});
  const auto hooked = MakeObject<HookedOwnership>(workspace_.Get(), u"Hooked", u"test");
  // The class is made in two stages, and the second must succeed before the object is used.
  ASSERT_OK(hooked->SecondStageInit(nullptr));

  // A composite class only tells.
  ASSERT_OK(hooked->DeleteRelationshipsForObjectIds(MakeFIDSet(std::vector<int64_t>{parcel}),
                                                    qeltRelRoleOrigin));
  EXPECT_EQ(hooked->told, 3);
  EXPECT_EQ(Sql("SELECT COUNT(PARCEL_PIN) FROM Owners"), "3");

  // Refused at the second: nothing is written.
  hooked->told = 0;
  hooked->refuseAt = 2;
  // The hook's E_ACCESSDENIED is not passed on: the caller gets E_FAIL.
  EXPECT_EQ(hooked->DeleteRelationshipsForObject(Row(parcels_, parcel)), E_FAIL);
  // The deletion ended at the refusal, so the third relationship was not told.
  EXPECT_EQ(hooked->told, 2);
  EXPECT_EQ(Sql("SELECT COUNT(PARCEL_PIN) FROM Owners"), "3");
}

TEST_F(SimpleRelationships, PairsObjectsWithTheirRelatedObjects) {
  ASSERT_TRUE(relationships_);
  const int64_t a = InsertRow(parcels_, {{u"PIN", u"A"}});
  const int64_t b = InsertRow(parcels_, {{u"PIN", u"B"}});
  const int64_t a1 = InsertRow(owners_, {{u"PARCEL_PIN", u"A"}, {u"Name", u"x"}});
  const int64_t a2 = InsertRow(owners_, {{u"PARCEL_PIN", u"A"}, {u"Name", u"y"}});

  // The objects come as a set or as an array; both give the same pairs.
  const auto pairsOf = [&](IQueryFilter* filter, VARIANT_BOOL unmatched, bool asArray = false) {
    // Kept in pointers of their own, because `objects` below holds plain pointers that do not keep
    // the rows alive.
    const IRowPtr rowA = Row(parcels_, a), rowB = Row(parcels_, b);
    const std::vector<IUnknown*> objects{rowA.Get(), rowB.Get()};
    const IRelationshipClass2Ptr matching(relationships_);
    IRelClassEnumRowPairsPtr pairs;
    EXPECT_OK(
        asArray
            ? matching->GetObjectsMatchingObjectArray(MakeArray(objects), filter, unmatched, &pairs)
            : matching->GetObjectsMatchingObjectSetEx(MakeSet(objects), filter, unmatched, &pairs));
    std::vector<std::pair<int64_t, int64_t>> found;
    IRowPtr source, target;
    // A call that gave no enumerator counts as no pairs, and any answer but S_OK ends the reading.
    while (pairs && pairs->Next(&source, &target) == S_OK) {
      found.emplace_back(ValueOf(source, &IRow::get_OID),
                         target ? ValueOf(target, &IRow::get_OID) : -1);
    }
    std::sort(found.begin(), found.end());
    return found;
  };
  using Pairs = std::vector<std::pair<int64_t, int64_t>>;
  // Parcel b has no owner. It appears, without a target, because unmatched objects are asked for,
  // and is left out on the next line, where they are not.
  EXPECT_EQ(pairsOf(nullptr, VARIANT_TRUE), (Pairs{{a, a1}, {a, a2}, {b, -1}}));
  EXPECT_EQ(pairsOf(nullptr, VARIANT_FALSE), (Pairs{{a, a1}, {a, a2}}));
  // The filter applies to the related objects, not to the parcels: of a's two owners only the one
  // named y is left.
  EXPECT_EQ(pairsOf(MakeQueryFilter(u"Name = 'y'", u"Name"), VARIANT_FALSE), (Pairs{{a, a2}}));
  EXPECT_EQ(pairsOf(nullptr, VARIANT_TRUE, true), (Pairs{{a, a1}, {a, a2}, {b, -1}}));
  EXPECT_EQ(pairsOf(MakeQueryFilter(u"Name = 'y'", u"Name"), VARIANT_FALSE, true),
            (Pairs{{a, a2}}));

  IRelClassEnumRowPairsPtr none;
  EXPECT_EQ(IRelationshipClass2Ptr(relationships_)
                ->GetObjectsMatchingObjectArray(nullptr, nullptr, VARIANT_TRUE, &none),
            E_INVALIDARG);
}

TEST_F(SimpleRelationships, RelatedIdsOfIdsWhenTheKeyIsTheObjectId) {
  const auto holders = workspace_.CreateTable(
      u"Holders", {MakeOIDField(u"OBJECTID"), MakeField(u"PARCEL", qeltFieldTypeBigInteger)},
      kObjectClass);
  // The origin's key is its object id here, so ids can be turned into related ids by way of the
  // holders' PARCEL field.
  const auto byId =
      Open(u"ById", u"OBJECTID", u"PARCEL", qeltRelCardinalityOneToMany, false, holders.Get());
  ASSERT_TRUE(byId);
  const int64_t p1 = InsertRow(parcels_, {});
  const int64_t p2 = InsertRow(parcels_, {});
  const int64_t h1 = InsertRow(holders, {{u"PARCEL", Variant(int32_t(p1))}});
  const int64_t h2 = InsertRow(holders, {{u"PARCEL", Variant(int32_t(p2))}});
  const int64_t h3 = InsertRow(holders, {{u"PARCEL", Variant(int32_t(p1))}});
  // A holder without a parcel, to show that a null foreign key adds no id to the result.
  const int64_t h4 = InsertRow(holders, {});
  // Ids past 32 bits are carried whole.
  const int64_t big = 3'000'000'000;
  // As a signed 32-bit number 3,000,000,000 would wrap to -1,294,967,296 and match nothing. The
  // row goes in by plain SQL so that its id can be chosen.
  Sql("INSERT INTO Parcels (OBJECTID) VALUES (3000000000)");
  Sql("INSERT INTO Holders (PARCEL) VALUES (3000000000)");
  // The other holders name the table's first two parcels or none, so this condition picks out the
  // one with the large key.
  const int64_t bigHolder = std::stoll(Sql("SELECT OBJECTID FROM Holders WHERE PARCEL > 5"));

  auto* simple = ImplementationOf<FdbSimpleRelationshipClass>(byId.Get());
  const int32_t parcelClass = ClassId(parcels_), holderClass = ClassId(holders);
  const struct {
    int32_t classId;
    std::vector<int64_t> ids, related;
  } cases[] = {
      {parcelClass, {p1}, {h1, h3}},
      {parcelClass, {p2, p1}, {h1, h2, h3}},
      {parcelClass, {}, {}},  // no id relates to nothing, rather than writing "IN (  )"
      {parcelClass, {big, p2}, {h2, bigHolder}},
      // The foreign keys are the origins' ids, in the rows' order, which is the ids'; a null names
      // none.
      {holderClass, {h1, h3, h4, h2, bigHolder}, {p1, p2, p1, big}},
  };
  for (const auto& [classId, ids, expected] : cases) {
    std::vector<int64_t> related;
    ASSERT_OK(simple->GetRelatedObjectIDsBasic(classId, ids, related, VARIANT_FALSE));
    // Holders found for parcels are sorted first, as their order is not what is tested. For
    // holders the order is: the ids go in as h1, h3, h4, h2, bigHolder and the parcels come out in
    // row order as p1, p2, p1, big, with p1 given twice since two holders name it.
    if (classId == parcelClass) std::sort(related.begin(), related.end());
    EXPECT_EQ(related, expected) << ids.size();
  }
  std::vector<int64_t> related;
  EXPECT_EQ(simple->GetRelatedObjectIDsBasic(ClassId(streets_), {p1}, related, VARIANT_FALSE),
            kErrorNotInRelationshipClass);
}

/// Ids that can be counted but not read past the first.
class UnreadableIds final : public Implements<IFIDSet> {
 public:
  // An uncommon code, so that a caller which put a general failure in its place would be noticed.
  static constexpr HRESULT kFailure = E_UNEXPECTED;

  // The methods that answer E_NOTIMPL mark what a reader of the ids must do without: Next, Reset
  // and Count have to be enough.
  HRESULT Add(int64_t) override { return E_NOTIMPL; }
  HRESULT AddSafeArray(const VARIANT&) override { return E_NOTIMPL; }
  HRESULT Delete(int64_t) override { return E_NOTIMPL; }
  HRESULT Find(int64_t, VARIANT_BOOL*) override { return E_NOTIMPL; }
  // The first call gives the id 1, and each one after it fails until Reset, so the failure comes
  // when part of the list has already been read.
  HRESULT Next(int64_t* id) override {
    *id = 1;
    return read_++ == 0 ? S_OK : kFailure;
  }
  HRESULT Reset() override {
    read_ = 0;
    return S_OK;
  }
  // Claims three ids, so a reader has reason to go on past the first and to meet the failure.
  HRESULT Count(int64_t* count) override { return Answer(count, int64_t{3}); }
  HRESULT SetEmpty() override { return E_NOTIMPL; }
  HRESULT get_IDs(IEnumIDs**) override { return E_NOTIMPL; }

 private:
  int read_ = 0;
};

TEST_F(SimpleRelationships, AnIdThatCantBeReadEndsTheQueryWithItsFailure) {
  const auto byId = Open(u"ById", u"OBJECTID", u"SURVEY");
  ASSERT_TRUE(byId);
  auto* simple = ImplementationOf<FdbSimpleRelationshipClass>(byId.Get());
  const auto ids = MakeObject<UnreadableIds>();
  ICursorPtr rows;
  // The failure must end the call with its own code. Treating it as the end of the list would give
  // a query for id 1 alone, which would look like a good answer.
  EXPECT_EQ(simple->GetObjectsRelatedToObjectIdsUsingIn(ids.Get(), qeltRelRoleOrigin, u"",
                                                        VARIANT_FALSE, &rows),
            UnreadableIds::kFailure);
  EXPECT_EQ(simple->GetRelationshipsForObjectIdsUsingIn(ids.Get(), qeltRelRoleDestination,
                                                        VARIANT_FALSE, &rows),
            UnreadableIds::kFailure);
  // Neither failed call may leave a cursor behind.
  EXPECT_FALSE(rows);
}

// A date that can't be read makes the first row of an end's query fail, which is no end of its
// rows.
TEST_F(SimpleRelationships, AnEndObjectThatCantBeReadIsAFailureNotANoObject) {
  const int64_t parcel = InsertRow(parcels_, {{u"PIN", u"P1"}});
  const int64_t owner = InsertRow(owners_, {{u"Name", u"Ann"}, {u"PARCEL_PIN", u"P1"}});
  IRelationshipPtr created;
  // Made while both rows can still be read, so that the failures below come from looking up the
  // ends and not from creating the relationship.
  ASSERT_OK(
      relationships_->CreateRelationship(Row(owners_, owner), Row(parcels_, parcel), &created));
  // SQLite lets a date column hold a blob, so plain SQL can store a value there that the class
  // cannot read as a date.
  Sql("UPDATE Parcels SET Surveyed = x'00ff'; UPDATE Owners SET SURVEY = x'00ff'");
  const IRelationshipClassImplPtr impl(relationships_);
  IObjectPtr end;
  // A key that no row has gives S_OK and no object. Here the row exists but can't be read, and the
  // caller must be able to tell the two apart.
  EXPECT_TRUE(FAILED(impl->get_OriginObject(created, u"'P1'", &end)));
  EXPECT_TRUE(FAILED(impl->get_DestinationObject(created, Format(u"%lld", owner), &end)));
  EXPECT_FALSE(end);
}

TEST_F(SimpleRelationships, AnswersForItsOwnIdentity) {
  ASSERT_TRUE(relationships_);
  const IDatasetPtr dataset(relationships_);
  EXPECT_EQ(NameOf(dataset), u"ParcelOwners");
  EXPECT_EQ(TextOf(dataset, &IDataset::get_Category), u"SQLite Relationship Class");
  EXPECT_EQ(ObjectOf(dataset, &IDataset::get_Workspace).Get(), workspace_.Get());
  // The origin's ids are 64 bits wide.
  EXPECT_TRUE(FlagOf(IDatasetImplPtr(relationships_), &IDatasetImpl::get_HasOID64));
  EXPECT_EQ(ValueOf(relationships_, &IRelationshipClass::get_Cardinality),
            qeltRelCardinalityOneToMany);
}

TEST_F(SimpleRelationships, AClassIsNotMadeWhileAnotherConnectionLocksAnEnd) {
  owners_ = nullptr;
  relationships_ = nullptr;
  const auto other = workspace_.OpenAnother();
  ASSERT_OK(
      IWorkspaceSchemaLockImplPtr(other)->AcquireSchemaLock(u"Owners", qeltExclusiveSchemaLock));
  EXPECT_FALSE(Open(u"Locked", u"PIN", u"PARCEL_PIN"));
  EXPECT_TRUE(FAILED(last_));
}

TEST_F(SimpleRelationships, AClassThatFailsToOpenFreesNoLockItDidNotTake) {
  // The definition is read, and the ends named, before the rules fail to read: the class takes no
  // lock, and must not free those of the open classes of this connection.
  relationships_ = nullptr;
  // The tables were opened and the earlier class made before this table went, so the loss is met
  // only by the class opened next.
  Sql("DROP TABLE KIV_RelRules");
  EXPECT_FALSE(Open(u"Unreadable", u"PIN", u"PARCEL_PIN"));
  ASSERT_TRUE(FAILED(last_));
  const auto other = IWorkspaceSchemaLockImplPtr(workspace_.OpenAnother());
  // `parcels_` and `owners_` are still open, and their locks must go on refusing the other
  // connection. Had the failed class freed locks while it was cleaned up, one of these exclusive
  // locks would be granted.
  for (const char16_t* table : {u"Parcels", u"Owners"}) {
    EXPECT_TRUE(FAILED(other->AcquireSchemaLock(table, qeltExclusiveSchemaLock))) << ToUtf8(table);
  }
}

TEST_F(SimpleRelationships, AManyToManyRecordIsNoSimpleClass) {
  EXPECT_FALSE(Open(u"Shares", u"PIN", u"PARCEL_PIN", qeltRelCardinalityManyToMany));
  EXPECT_EQ(last_, E_FAIL);

  // The record's feature dataset is read before its cardinality is judged, so a dataset that
  // can't be read fails with its own code.
  Sql("DROP TABLE KIV_FeatureDataset");
  // The same kind of record, now with the feature dataset id 7, which has to be looked up in the
  // table just dropped.
  EXPECT_FALSE(
      Open(u"Pooled", u"PIN", u"PARCEL_PIN", qeltRelCardinalityManyToMany, false, nullptr, 7));
  EXPECT_TRUE(FAILED(last_));
  // E_FAIL is the answer for the wrong cardinality, so any other failure shows that the dataset
  // was read first.
  EXPECT_NE(last_, E_FAIL);
}

TEST_F(SimpleRelationships, KeepsAnEditFlagAndSharedLocksOnBothClasses) {
  ASSERT_TRUE(relationships_);
  IDatasetEditImplPtr edit(relationships_);
  VARIANT_BOOL flag = VARIANT_TRUE;
  // Outside an edit session, stopping and starting an operation change nothing and answer S_FALSE,
  // which is not a failure.
  EXPECT_EQ(edit->StopEditing(VARIANT_TRUE), S_FALSE);
  EXPECT_EQ(edit->StartEditOperation(), S_FALSE);
  ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
  // Started twice and stopped once below, after which the class is no longer being edited: the
  // state is a flag, not a count.
  ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
  EXPECT_EQ(edit->StartEditOperation(), S_OK);
  ASSERT_OK(edit->HasUndos(&flag));
  EXPECT_EQ(flag, VARIANT_TRUE);
  EXPECT_EQ(edit->StopEditing(VARIANT_TRUE), S_OK);
  ASSERT_OK(edit->IsBeingEdited(&flag));
  EXPECT_EQ(flag, VARIANT_FALSE);

  // Made exclusive, the class keeps other connections from even sharing its classes.
  const auto reader = IWorkspaceSchemaLockImplPtr(workspace_.OpenAnother());
  ASSERT_OK(ISchemaLockPtr(relationships_)->ChangeSchemaLock(qeltExclusiveSchemaLock));
  EXPECT_TRUE(FAILED(reader->AcquireSchemaLock(u"Owners", qeltSharedSchemaLock)));
  // Going back to shared must let the other connection share again. It frees its lock at once, so
  // that lock plays no part in what follows.
  ASSERT_OK(ISchemaLockPtr(relationships_)->ChangeSchemaLock(qeltSharedSchemaLock));
  ASSERT_OK(reader->AcquireSchemaLock(u"Owners", qeltSharedSchemaLock));
  ASSERT_OK(reader->FreeSchemaLock(u"Owners"));

  IEnumSchemaLockInfoPtr own;
  // The class holds its own locks at this point, yet it answers S_FALSE and gives no list.
  EXPECT_EQ(ISchemaLockPtr(relationships_)->GetCurrentSchemaLocks(&own), S_FALSE);
  EXPECT_FALSE(own);
  // Held by the class: no other connection may take the tables exclusively while it lives.
  edit = nullptr;
  // Open tables hold locks of their own. With these released, a refusal below can come only from
  // the locks of the relationship class.
  parcels_ = owners_ = streets_ = nullptr;
  const auto other = workspace_.OpenAnother();
  const auto locks = IWorkspaceSchemaLockImplPtr(other);
  for (const char16_t* table : {u"Parcels", u"Owners"}) {
    EXPECT_TRUE(FAILED(locks->AcquireSchemaLock(table, qeltExclusiveSchemaLock))) << ToUtf8(table);
  }
  // The last reference goes, and the locks on both tables go with it, so the other connection can
  // now take each one exclusively.
  relationships_ = nullptr;
  for (const char16_t* table : {u"Parcels", u"Owners"}) {
    EXPECT_OK(locks->AcquireSchemaLock(table, qeltExclusiveSchemaLock));
    EXPECT_OK(locks->FreeSchemaLock(table));
  }
}

}  // namespace
}  // namespace morvath
