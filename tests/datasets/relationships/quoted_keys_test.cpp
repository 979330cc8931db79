// Relationship classes whose keys are named so that SQL must quote them. Each operation touches the
// rows that the keys relate, and no other.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/relationships/relationship.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/relationships/relationship_class_impl.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "support/attributed_relationships.h"
#include "support/errors.h"
#include "support/odd_names.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// Each test runs once per schema form and, inside that, loops over kOddNames. Make builds a fresh
// pair of tables for each name and points owners_ and parcels_ at them, so Owner and the tests see
// the current pair. The label is part of the table names, which lets the pairs of all names share
// one workspace.
class QuotedRelationshipKeys : public testing::TestWithParam<SchemaForm> {
 protected:
  QuotedRelationshipKeys() : workspace_(GetParam()) {}

  /// Owners 1 to 3 keyed 'a', 'b', 'c'; parcels 1 to 4 keyed 'a', 'a', 'b', 'x'.
  void Make(const OddNames& key) {
    // SQL written here takes the column through SqlName, while the calls under test are given the
    // bare key.column and must do their own quoting.
    const std::string columns = " (OBJECTID INTEGER PRIMARY KEY, " + SqlName(key.column) + " TEXT)";
    const std::string owners = std::string("Owners_") + key.label;
    const std::string parcels = std::string("Parcels_") + key.label;
    workspace_.PlainSql("CREATE TABLE " + owners + columns + "; CREATE TABLE " + parcels + columns);
    workspace_.PlainSql("INSERT INTO " + owners + " VALUES (1, 'a'), (2, 'b'), (3, 'c')");
    workspace_.PlainSql("INSERT INTO " + parcels +
                        " VALUES (1, 'a'), (2, 'a'), (3, 'b'), (4, 'x')");
    for (const std::string& name : {owners, parcels}) {
      int32_t id = 0;
      ASSERT_OK(IClassSchemaEditPtr(workspace_.OpenTable(FromUtf8(name)))
                    ->RegisterAsObjectClass(u"OBJECTID", {}, &id));
    }
    // The members are set only after both tables are registered, since the tests use them as
    // object classes.
    owners_ = workspace_.OpenTable(FromUtf8(owners));
    parcels_ = workspace_.OpenTable(FromUtf8(parcels));
    ASSERT_TRUE(owners_ && parcels_);
  }

  // The parcels as "id:key" in order of id, which is "1:a,2:a,3:b,4:x" right after Make. The alias
  // k spares the outer query the odd name, and ifnull keeps a row with a null key in the text,
  // because group_concat skips nulls.
  std::string Parcels(const OddNames& key) const {
    return workspace_.PlainSql(
        "SELECT group_concat(OBJECTID || ':' || ifnull(k, '-')) FROM "
        "(SELECT OBJECTID, " +
        SqlName(key.column) + " AS k FROM Parcels_" + key.label + " ORDER BY 1)");
  }

  IObjectPtr Owner(int64_t id) const {
    IRowPtr row;
    EXPECT_OK(owners_->GetRow(id, &row));
    return IObjectPtr(row);
  }

  // Answers -1 for a null set, so that a missing answer can't pass for an empty one.
  static int32_t CountOf(ISet* set) {
    int32_t count = -1;
    if (set) set->get_Count(&count);
    return count;
  }

  TempWorkspace workspace_;
  ITablePtr owners_, parcels_;
};

TEST_P(QuotedRelationshipKeys, FindAndDeleteTheRelatedObjectsOfAComposite) {
  for (const OddNames& key : kOddNames) {
    SCOPED_TRACE(key.label);
    Make(key);
    IRelationshipClassPtr holdings;
    // Both sides use the same odd column name. In this one-to-many class a parcel holds its
    // owner's key in its own column, so no table stands between the two.
    ASSERT_OK(workspace_.Features()->CreateRelationshipClass(
        u"Holdings_" + FromUtf8(key.label), IObjectClassPtr(owners_), IObjectClassPtr(parcels_),
        u"owns", u"owned by", qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_TRUE,
        VARIANT_FALSE, nullptr, key.column, {}, key.column, {}, &holdings));
    ISetPtr related;
    EXPECT_OK(holdings->GetObjectsRelatedToObject(Owner(1), &related));
    // Owner 1 is keyed 'a', as are parcels 1 and 2.
    EXPECT_EQ(CountOf(related), 2);
    const ISetPtr owners = MakeSet();
    owners->Add(Owner(2));
    owners->Add(Owner(3));
    EXPECT_OK(holdings->GetObjectsRelatedToObjectSet(owners, &related));
    // Of the keys 'b' and 'c' only 'b' occurs among the parcels, at parcel 3; owner 3 adds
    // nothing.
    EXPECT_EQ(CountOf(related), 1);
    IRelClassEnumRowPairsPtr pairs;
    ASSERT_OK(holdings->GetObjectsMatchingObjectSet(owners, &pairs));
    std::vector<std::string> matched;
    IRowPtr source, target;
    // A null row on either side ends the walk too, so an enumerator that answers S_OK past its end
    // can't keep it going.
    while (pairs->Next(&source, &target) == S_OK && source && target) {
      matched.push_back(std::to_string(ValueOf(source, &IRow::get_OID, -1)) + ":" +
                        std::to_string(ValueOf(target, &IRow::get_OID, -1)));
    }
    EXPECT_EQ(matched, std::vector<std::string>{"2:3"});

    // The selections of the objects related to a selection, either way.
    const IRelationshipClassImpl2Ptr selecting(holdings);
    // Fills an initially empty selection with the ids and counts the selection related to it, or
    // answers -1 if none came back. The table that the selection belongs to decides the direction.
    const auto select = [&](ITable* table, std::initializer_list<int64_t> ids) -> int64_t {
      ISelectionSetPtr selection, related;
      EXPECT_OK(table->Select(nullptr, qeltSelectionTypeIDSet, qeltSelectionOptionEmpty, nullptr,
                              &selection));
      for (const int64_t id : ids) selection->Add(id);
      EXPECT_OK(selecting->SelectObjectsRelatedToSelection(selection, &related));
      int64_t count = -1;
      if (related) related->get_Count(&count);
      return count;
    };
    // Keys 'a' and 'c' reach parcels 1 and 2.
    EXPECT_EQ(select(owners_, {1, 3}), 2);
    // Keys 'b' and 'x' reach owner 2 alone, since no owner is keyed 'x'.
    EXPECT_EQ(select(parcels_, {3, 4}), 1);

    // The relationships of owner 1 end: only its parcels lose their key.
    const ISetPtr first = MakeSet();
    first->Add(Owner(1));
    EXPECT_OK(holdings->DeleteRelationshipsForObjectSet(first));
    // Parcels 1 and 2 stay as rows with a null key. Parcel 4 has no owner at all and must keep its
    // 'x'.
    EXPECT_EQ(Parcels(key), "1:-,2:-,3:b,4:x");

    // Owner 2 takes its part with it.
    const IWorkspaceEditPtr edit = workspace_.As<IWorkspaceEdit>();
    // The delete runs in an edit session whose changes are saved on stopping, before the plain SQL
    // reads the table.
    ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
    EXPECT_OK(IRowPtr(Owner(2))->Delete());
    ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
    // Parcel 3 is deleted along with its owner. Parcels 1 and 2 survive because their
    // relationships have already ended.
    EXPECT_EQ(Parcels(key), "1:-,2:-,4:x");
  }
}

// An attributed class relates the keys through its own table, whose foreign keys are its own
// plain names.
TEST_P(QuotedRelationshipKeys, RelateThroughTheTableOfAnAttributedClass) {
  for (const OddNames& key : kOddNames) {
    SCOPED_TRACE(key.label);
    Make(key);
    const String name = u"Shares_" + FromUtf8(key.label);
    // The first two names are the key columns of owners and parcels; the last two are the columns
    // of the class's own table that hold copies of those keys.
    const IRelationshipClassPtr shares = MakeAttributedClass(
        workspace_, name, NameOf(IDatasetPtr(owners_)), NameOf(IDatasetPtr(parcels_)),
        qeltRelCardinalityManyToMany, {key.column, key.column, u"OwnerKey", u"ParcelKey"});
    ASSERT_TRUE(shares);
    const auto parcel = [&](int64_t id) {
      IRowPtr row;
      EXPECT_OK(parcels_->GetRow(id, &row));
      return IObjectPtr(row);
    };
    IRelationshipPtr made;
    // Owner 1 is keyed 'a' and parcel 3 'b', so the link is stored as "ab". The parcel's own key
    // stays out of it, and parcel 3 can have two owners.
    ASSERT_OK(shares->CreateRelationship(Owner(1), parcel(3), &made));
    ASSERT_OK(shares->CreateRelationship(Owner(2), parcel(3), &made));
    ASSERT_OK(shares->CreateRelationship(Owner(2), parcel(4), &made));
    const std::string table = "Shares_" + std::string(key.label);
    // Each link as the owner's key followed by the parcel's, sorted so that the order of insertion
    // doesn't matter.
    const auto links = [&] {
      return workspace_.PlainSql(
          "SELECT group_concat(OwnerKey || ParcelKey) FROM (SELECT "
          "OwnerKey, ParcelKey FROM " +
          table + " ORDER BY 1, 2)");
    };
    EXPECT_EQ(links(), "ab,bb,bx");
    IObjectPtr origin, destination;
    // The variable still holds the last relationship created, that of owner 2 and parcel 4.
    ASSERT_OK(made->get_OriginObject(&origin));
    ASSERT_OK(made->get_DestinationObject(&destination));
    EXPECT_EQ(ValueOf(IRowPtr(origin), &IRow::get_OID, -1), 2);
    EXPECT_EQ(ValueOf(IRowPtr(destination), &IRow::get_OID, -1), 4);

    ISetPtr related;
    EXPECT_OK(shares->GetObjectsRelatedToObject(Owner(2), &related));
    EXPECT_EQ(CountOf(related), 2);
    const ISetPtr owners = MakeSet();
    owners->Add(Owner(1));
    owners->Add(Owner(3));
    EXPECT_OK(shares->GetObjectsRelatedToObjectSet(owners, &related));
    // Owner 3 has no link, and owner 1 leads to parcel 3 only.
    EXPECT_EQ(CountOf(related), 1);
    IRelationshipPtr found;
    EXPECT_OK(shares->GetRelationship(Owner(1), parcel(3), &found));
    EXPECT_TRUE(found);

    // Takes away "bx" alone, though owner 2 and the key 'b' occur in another link.
    EXPECT_OK(shares->DeleteRelationship(Owner(2), parcel(4)));
    EXPECT_EQ(links(), "ab,bb");
    // The set still holds owners 1 and 3, so "ab" goes and the link of owner 2 to the same parcel
    // stays.
    EXPECT_OK(shares->DeleteRelationshipsForObjectSet(owners));
    EXPECT_EQ(links(), "bb");
  }
}

INSTANTIATE_TEST_SUITE_P(, QuotedRelationshipKeys, testing::ValuesIn(kBothSchemaForms));

}  // namespace
}  // namespace morvath
