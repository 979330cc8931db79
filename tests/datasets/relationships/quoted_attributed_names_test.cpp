// An attributed relationship class between tables whose object ids and keys are named so that SQL
// must quote them. The class's own table is made by the library, which takes no space, quote or
// bracket in the names of its fields, so its foreign keys and row id are reserved words. Each road
// touches the rows that the keys relate, and no other.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/datasets/relationships/attributed/fdb_attributed_relationship_class.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/relationships/related_queries.h"
#include "morvath/model/relationships/relationship.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/relationships/relationship_class_impl.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/platform/com/implements.h"
#include "support/attributed_relationships.h"
#include "support/errors.h"
#include "support/odd_names.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using Ids = std::set<int64_t>;

/// The fields of the class's own table.
constexpr const char16_t* kOriginForeignKey = u"Select";
constexpr const char16_t* kDestinationForeignKey = u"Where";
constexpr const char16_t* kRowId = u"Index";

// Each test calls Make once for each entry of kOddNames, all in one workspace. The label in the
// table names keeps one round's tables apart from the next, and the members are overwritten, so
// every helper speaks of the latest Make.
class QuotedAttributedNames : public testing::TestWithParam<SchemaForm> {
 protected:
  QuotedAttributedNames() : workspace_(GetParam()) {}

  /// Owners 1 to 4 keyed 'a', 'b', 'c' and none; parcels 1 to 4 keyed 'a', 'a', 'b', 'x'; owner 1
  /// shares parcel 3, owner 2 parcels 3 and 4.
  void Make(const OddNames& names) {
    // Both tables get the same column text, so the key column has one name on both sides, and SQL
    // that joins them must also say which table it means.
    const std::string columns =
        " (" + SqlName(names.id) + " INTEGER PRIMARY KEY, " + SqlName(names.column) + " TEXT)";
    const std::string owners = std::string("Owners_") + names.label;
    const std::string parcels = std::string("Parcels_") + names.label;
    workspace_.PlainSql("CREATE TABLE " + owners + columns + "; CREATE TABLE " + parcels + columns);
    // Owner 1 and parcels 1 and 2 all have the key 'a' but are never linked. A search that
    // compared the two keys directly, without the class's own table, would give parcels 1 and 2
    // for owner 1 instead of parcel 3.
    workspace_.PlainSql("INSERT INTO " + owners +
                        " VALUES (1, 'a'), (2, 'b'), (3, 'c'), (4, NULL)");
    workspace_.PlainSql("INSERT INTO " + parcels +
                        " VALUES (1, 'a'), (2, 'a'), (3, 'b'), (4, 'x')");
    for (const std::string& name : {owners, parcels}) {
      int32_t id = 0;
      ASSERT_OK(IClassSchemaEditPtr(workspace_.OpenTable(FromUtf8(name)))
                    ->RegisterAsObjectClass(names.id, {}, &id));
    }
    // Opened anew after the registration, since the tests ask these tables for their object class
    // and its id.
    owners_ = workspace_.OpenTable(FromUtf8(owners));
    parcels_ = workspace_.OpenTable(FromUtf8(parcels));
    ASSERT_TRUE(owners_ && parcels_);
    table_ = std::string("Shares_") + names.label;
    // The four names are the origin's key, the destination's key, and then the two fields of the
    // class's own table that hold copies of them. The first two are equal because both tables name
    // their key column alike.
    shares_ =
        MakeAttributedClass(workspace_, FromUtf8(table_), FromUtf8(owners), FromUtf8(parcels),
                            qeltRelCardinalityManyToMany,
                            {names.column, names.column, kOriginForeignKey, kDestinationForeignKey},
                            {MakeOIDField(kRowId), MakeField(u"Share", qeltFieldTypeDouble)});
    ASSERT_TRUE(shares_);
    IRelationshipPtr made;
    // The order matters: the tests expect row id 1 for owner 1 with parcel 3, 2 for owner 2 with
    // parcel 3, and 3 for owner 2 with parcel 4.
    for (const auto& [owner, parcel] : {std::pair{1, 3}, {2, 3}, {2, 4}}) {
      ASSERT_OK(shares_->CreateRelationship(Owner(owner), Parcel(parcel), &made));
    }
    // Each pair is the owner's key and then the parcel's: owner 1 'a' with parcel 3 'b' gives
    // "ab".
    ASSERT_EQ(Links(), "ab,bb,bx");
  }

  /// The links of the class's own table, by SQLite alone.
  std::string Links() const {
    // The inner query sorts by both keys, so the text doesn't depend on the order in which the
    // rows are stored.
    return workspace_.PlainSql(
        "SELECT group_concat(o || d) FROM (SELECT " + SqlName(kOriginForeignKey) + " AS o, " +
        SqlName(kDestinationForeignKey) + " AS d FROM " + table_ + " ORDER BY 1, 2)");
  }

  IObjectPtr Owner(int64_t id) const { return ObjectOf(owners_, id); }
  IObjectPtr Parcel(int64_t id) const { return ObjectOf(parcels_, id); }

  static IObjectPtr ObjectOf(ITable* table, int64_t id) {
    IRowPtr row;
    EXPECT_OK(table->GetRow(id, &row));
    return IObjectPtr(row);
  }

  // Reads the cursor to its end, so a cursor serves one call. The set makes the order of the rows
  // irrelevant, and a null cursor gives an empty set.
  static Ids IdsOf(ICursor* rows) {
    Ids ids;
    IRowPtr row;
    while (rows && rows->NextRow(&row) == S_OK) ids.insert(ValueOf(row, &IRow::get_OID));
    return ids;
  }

  /// The workspace's keyset table, and a new keyset in it, for the join forms.
  ITablePtr KeysetTable() const {
    ITablePtr table;
    EXPECT_OK(workspace_.As<IKeysetProvider>()->get_KeysetTable(&table));
    return table;
  }
  // Every join search below takes a new id while sharing one keyset table, which keeps its keys
  // distinct from those of the searches before it.
  int32_t NewKeysetId() const {
    int32_t id = -1;
    EXPECT_OK(workspace_.As<IKeysetProvider>()->NewKeysetID(&id));
    return id;
  }

  // A null set gives -1, which can't be mistaken for the 0 of an empty one.
  static int32_t CountOf(ISet* set) {
    int32_t count = -1;
    if (set) set->get_Count(&count);
    return count;
  }

  static int32_t ClassIdOf(ITable* table) {
    return ValueOf(IObjectClassPtr(table), &IObjectClass::get_ObjectClassID);
  }

  // Gives access to the separate IN and join forms, so that a test picks the form itself. The
  // reference relies on shares_ to keep the object alive and must not be held across a call of
  // Make.
  FdbAttributedRelationshipClass& Shares() const {
    return *ImplementationOf<FdbAttributedRelationshipClass>(shares_);
  }

  // Declared before the tables and the class, so it is destroyed after they have been released.
  TempWorkspace workspace_;
  ITablePtr owners_, parcels_;
  std::string table_;
  IRelationshipClassPtr shares_;
};

TEST_P(QuotedAttributedNames, FindTheRelationshipOfTwoObjects) {
  for (const OddNames& names : kOddNames) {
    SCOPED_TRACE(names.label);
    Make(names);
    IRelationshipPtr found;
    EXPECT_OK(shares_->GetRelationship(Owner(2), Parcel(4), &found));
    ASSERT_TRUE(found);
    EXPECT_EQ(ValueOf(IRowPtr(found), &IRow::get_OID, -1), 3);
    // No link joins these two. The call still succeeds, and it must clear the pointer left from
    // the search above.
    EXPECT_OK(shares_->GetRelationship(Owner(1), Parcel(4), &found));
    EXPECT_FALSE(found);
    // Both keys have to match: "ab" has the same parcel key and "bx" the same owner key as the
    // deleted "bb", and both stay.
    EXPECT_OK(shares_->DeleteRelationship(Owner(2), Parcel(3)));
    EXPECT_EQ(Links(), "ab,bx");
  }
}

TEST_P(QuotedAttributedNames, FindTheObjectsThatTheKeysRelate) {
  for (const OddNames& names : kOddNames) {
    SCOPED_TRACE(names.label);
    Make(names);
    const ITablePtr keysetTable = KeysetTable();
    const ISetPtr ownersOneAndTwo = MakeSet();
    ownersOneAndTwo->Add(Owner(1));
    ownersOneAndTwo->Add(Owner(2));

    ICursorPtr related;
    EXPECT_OK(Shares().GetObjectsRelatedToObjectSet(ownersOneAndTwo, &related));
    EXPECT_EQ(IdsOf(related), (Ids{3, 4}));
    ISetPtr relatedSet;
    EXPECT_OK(Shares().GetObjectsRelatedToObjectSetUsingJoin(keysetTable, NewKeysetId(),
                                                             ownersOneAndTwo, &relatedSet));
    // Parcel 3 is reached from both owners but counts once, so three links give two objects.
    EXPECT_EQ(CountOf(relatedSet), 2);

    const IFIDSetPtr parcelThree = MakeFIDSet(std::vector<int64_t>{3});
    // The role tells which side the given ids belong to, so destination ids bring back owners.
    EXPECT_OK(Shares().GetObjectsRelatedToObjectIdsUsingIn(parcelThree, qeltRelRoleDestination,
                                                           u"*", VARIANT_FALSE, &related));
    EXPECT_EQ(IdsOf(related), (Ids{1, 2}));
    EXPECT_OK(Shares().GetObjectsRelatedToObjectIdsUsingJoin(keysetTable, NewKeysetId(),
                                                             parcelThree, qeltRelRoleDestination,
                                                             u"*", VARIANT_FALSE, &related));
    EXPECT_EQ(IdsOf(related), (Ids{1, 2}));
  }
}

TEST_P(QuotedAttributedNames, FindTheRowsThatRelateTheObjects) {
  for (const OddNames& names : kOddNames) {
    SCOPED_TRACE(names.label);
    Make(names);
    const ITablePtr keysetTable = KeysetTable();
    ICursorPtr rows;
    EXPECT_OK(IRelationshipClassImplPtr(shares_)->GetRelationshipsForObject(Owner(2), &rows));
    EXPECT_EQ(IdsOf(rows), (Ids{2, 3}));
    // Owner 4 has a null key, which matches no link: the search succeeds with no rows.
    EXPECT_OK(IRelationshipClassImplPtr(shares_)->GetRelationshipsForObject(Owner(4), &rows));
    EXPECT_EQ(IdsOf(rows), Ids{});
    const ISetPtr parcelThree = MakeSet();
    parcelThree->Add(Parcel(3));
    EXPECT_OK(Shares().GetRelationshipsForObjectSetUsingIn(parcelThree, &rows));
    EXPECT_EQ(IdsOf(rows), (Ids{1, 2}));
    EXPECT_OK(Shares().GetRelationshipsForObjectSetUsingJoin(keysetTable, NewKeysetId(),
                                                             parcelThree, &rows));
    EXPECT_EQ(IdsOf(rows), (Ids{1, 2}));
    const IFIDSetPtr ownerTwo = MakeFIDSet(std::vector<int64_t>{2});
    // Id 2 exists in both tables, and the origin role makes it the owner, whose links are rows 2
    // and 3.
    EXPECT_OK(Shares().GetRelationshipsForObjectIdsUsingIn(ownerTwo, qeltRelRoleOrigin,
                                                           VARIANT_FALSE, &rows));
    EXPECT_EQ(IdsOf(rows), (Ids{2, 3}));
    EXPECT_OK(Shares().GetRelationshipsForObjectIdsUsingJoin(
        keysetTable, NewKeysetId(), ownerTwo, qeltRelRoleOrigin, VARIANT_FALSE, &rows));
    EXPECT_EQ(IdsOf(rows), (Ids{2, 3}));

    // Removes only "ab"; parcel 3 keeps its link to owner 2.
    EXPECT_OK(shares_->DeleteRelationshipsForObject(Owner(1)));
    EXPECT_EQ(Links(), "bb,bx");
  }
}

TEST_P(QuotedAttributedNames, FindTheIdsThatTheKeysRelate) {
  for (const OddNames& names : kOddNames) {
    SCOPED_TRACE(names.label);
    Make(names);
    const ITablePtr keysetTable = KeysetTable();
    // Here the class id of the source table, not a role, gives the direction. Parcel 3 leads to
    // owners 1 and 2 and parcel 4 to owner 2 again, so the ids are compared as sets.
    for (const auto& [source, ids, expected] :
         {std::tuple{owners_, std::vector<int64_t>{2}, Ids{3, 4}},
          std::tuple{parcels_, std::vector<int64_t>{3, 4}, Ids{1, 2}}}) {
      std::vector<int64_t> byIn, byJoin;
      EXPECT_OK(Shares().GetRelatedObjectIDsBasic(ClassIdOf(source), ids, byIn, VARIANT_FALSE));
      EXPECT_EQ(Ids(byIn.begin(), byIn.end()), expected);
      EXPECT_OK(Shares().GetRelatedObjectIDsUsingJoin(keysetTable, NewKeysetId(), ClassIdOf(source),
                                                      ids, byJoin, VARIANT_FALSE));
      EXPECT_EQ(Ids(byJoin.begin(), byJoin.end()), expected);
    }
  }
}

// Runs every test once for each schema form, which the fixture hands to its workspace.
INSTANTIATE_TEST_SUITE_P(, QuotedAttributedNames, testing::ValuesIn(kBothSchemaForms));

}  // namespace
}  // namespace morvath
