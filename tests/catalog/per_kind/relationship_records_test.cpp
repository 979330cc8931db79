/*
 * Checks the rows that describe relationship classes and their rules, along with the helpers that
 * name and recognise indexes. The record tests add object classes, relate them by id and then
 * read, alter, rename, list or delete the relationship, looking into the tables with plain SQL
 * where the functions do not tell enough. They run with the schema caches off and on, and both
 * runs must give the same answers. The remaining tests need no such records: they cover a failing
 * query, counting suffixes and the index over two ids.
 */
#include "morvath/catalog/per_kind/relationships/relationship_records.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "morvath/catalog/per_kind/relationships/relationship_indexes.h"
#include "morvath/catalog/per_kind/relationships/relationship_listings.h"
#include "morvath/catalog/per_kind/relationships/relationship_rules.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/names/system_columns.h"

#include "catalog/per_kind/per_kind_fixture.h"

namespace morvath::KivCoreUtil {
namespace {

class RelationshipRecords : public PerKindTest {
 protected:
  // Composite and forward notification are fixed, and both destination keys are left out. A failed
  // write is reported without stopping the test, and the id is then normally still -1.
  int32_t Relate(TextView name, int32_t origin, int32_t destination,
                 qeltRelCardinality cardinality = qeltRelCardinalityOneToMany,
                 bool attributed = false, int32_t datasetId = -1) {
    int32_t id = -1;
    EXPECT_OK(WriteRelationshipClassesRecord(
        workspace_, name, origin, destination, u"owns", {}, cardinality, qeltRelNotificationForward,
        VARIANT_TRUE, ToVariantBool(attributed), u"OBJECTID", {}, u"OWNER_ID", {}, datasetId, &id));
    return id;
  }
};
// Each TEST_P of this suite runs twice, first without and then with active schema caches.
INSTANTIATE_TEST_SUITE_P(Caches, RelationshipRecords, kCacheStates);

TEST_P(RelationshipRecords, AClassWithRulesIsRecordedRenamedAndDeleted) {
  const int32_t owners = AddClass(u"Owners");
  const int32_t plots = AddClass(u"Plots");
  // The apostrophe would end a quoted SQL string early, so writing and finding this name shows
  // that it is passed on correctly.
  const int32_t id = Relate(u"Owner's", owners, plots, qeltRelCardinalityOneToMany, true);
  // The keys that were not given are left null.
  EXPECT_EQ(Sql("SELECT OriginPrimaryKey, DestPrimaryKey IS NULL, OriginForeignKey, "
                "DestForeignKey IS NULL FROM KIV_RelClasses"),
            "OBJECTID|1|OWNER_ID|1");
  // The second rule is an attribute rule of the object class that has the same id.
  Seed(
      "INSERT INTO KIV_ValidRules (RuleType, ClassID, RuleCategory, HelpString) "
      "VALUES (5, 1, 9, 'Help'), (1, 1, -1, NULL)");
  // RuleID 1 ties these subtypes and cardinalities to the rule of type 5 inserted above. Seed
  // reopens the workspace each time, so active caches are filled again with the new rows.
  Seed(
      "INSERT INTO KIV_RelRules (RuleID, OriginSubtype, OriginMinCard, OriginMaxCard, DestSubtype, "
      "DestMinCard, DestMaxCard) VALUES (1, 10, 11, 12, 20, 21, 22)");

  ASSERT_OK(AlterRelationshipClassesRecord(workspace_, id, c_fnRelationshipClassesBackwardLabel,
                                           Variant(u"is owned by")));
  // A column that the table does not have is refused as a bad argument.
  EXPECT_EQ(AlterRelationshipClassesRecord(workspace_, id, u"Colour", Variant(1)), E_INVALIDARG);
  int32_t foundId = 0, origin = 0, destination = 0, datasetId = 0;
  BString forward, backward, originKey, destinationKey, foreignKey;
  qeltRelNotification notification{};
  VARIANT_BOOL composite = VARIANT_FALSE;
  // The name is given in capitals and still finds the row. Results the caller does not want are
  // passed as null pointers.
  ASSERT_OK(ReadRelationshipClassesRecord(workspace_, u"OWNER'S", &foundId, &origin, &destination,
                                          &forward, &backward, nullptr, &notification, &composite,
                                          nullptr, &originKey, &destinationKey, &foreignKey,
                                          nullptr, &datasetId));
  EXPECT_EQ(std::tuple(foundId, origin, destination, datasetId, notification, composite),
            std::tuple(id, owners, plots, -1, qeltRelNotificationForward, VARIANT_TRUE));
  // The destination key is null in the table and reads as empty text, hence the two bars in a row.
  EXPECT_EQ(Join(std::vector{forward, backward, originKey, destinationKey, foreignKey}, u"|"),
            u"owns|is owned by|OBJECTID||OWNER_ID");

  RelationshipRules rules;
  ASSERT_OK(ReadRelationshipRules(workspace_, id, rules));
  // Both seeded rules carry ClassID 1, but the attribute rule must not be taken for a relationship
  // rule.
  ASSERT_EQ(rules.size(), 1u);
  using R = IRelationshipRule;
  std::vector<int32_t> numbers;
  for (const auto getter :
       {&R::get_OriginClassID, &R::get_OriginSubtypeCode, &R::get_OriginMinimumCardinality,
        &R::get_OriginMaximumCardinality, &R::get_DestinationClassID,
        &R::get_DestinationSubtypeCode, &R::get_DestinationMinimumCardinality,
        &R::get_DestinationMaximumCardinality}) {
    numbers.push_back(ValueOf(rules[0], getter));
  }
  // The row in KIV_RelRules has no class ids. The first and fifth numbers come from the two ends
  // of the relationship class, the others from the seeded row.
  EXPECT_EQ(numbers, (std::vector{owners, 10, 11, 12, plots, 20, 21, 22}));
  EXPECT_EQ(ValueOf(rules[0], &IRule::get_Category), 9);
  EXPECT_EQ(TextOf(rules[0], &IRule::get_Helpstring), u"Help");

  // The new name is given with its qualifiers, and the lookup below finds the class by the last
  // part alone, in lower case.
  ASSERT_OK(RenameRelationshipClassesRecord(workspace_, u"db.ann.Deeds", id));
  ASSERT_OK(AlterRelationshipClassesRecord_DatasetID(workspace_, id, 7));
  // A name that is not there answers S_FALSE, which is not a failure, so callers must tell it
  // apart from S_OK.
  EXPECT_EQ(GetRelationshipClassID(workspace_, u"Owner's", &foundId), S_FALSE);
  EXPECT_EQ(GetRelationshipClassID(workspace_, u"deeds", &foundId, &datasetId), S_OK);
  EXPECT_EQ(datasetId, 7);

  bool wasAttributed = false;
  ASSERT_OK(DeleteRelationshipClassMetadata(workspace_, u"Deeds", wasAttributed));
  EXPECT_TRUE(wasAttributed);
  // The first call removed the record, so deleting it again fails instead of passing quietly.
  EXPECT_EQ(DeleteRelationshipClassMetadata(workspace_, u"Deeds", wasAttributed), E_FAIL);
  EXPECT_EQ(Sql("SELECT ID FROM KIV_RelClasses UNION ALL SELECT RuleID FROM KIV_RelRules"), "");
  // The rule of type 1 belongs to the object class with the same id. Deleting by ClassID alone
  // would have taken it along.
  EXPECT_EQ(Sql("SELECT RuleType FROM KIV_ValidRules"), "1");
}

TEST_P(RelationshipRecords, ListsByClassAndByFeatureDataset) {
  const int32_t a = AddClass(u"A");
  const int32_t b = AddClass(u"B");
  // The three differ in direction, cardinality and attributes, so each filter below picks a
  // different set. Self has A at both ends and lies outside dataset 7.
  Relate(u"Simple", a, b, qeltRelCardinalityOneToMany, false, 7);
  Relate(u"Many", b, a, qeltRelCardinalityManyToMany, false, 7);
  Relate(u"Self", a, a, qeltRelCardinalityOneToOne, true);

  const auto ofClass = [&](bool originOnly, bool inTableOnly) {
    StringArray names;
    EXPECT_OK(GetRelationshipClassNames(workspace_, a, originOnly, inTableOnly, names));
    // The names are sorted because the order in which they are listed is not part of what is
    // checked.
    std::ranges::sort(names);
    return Join(names, u",");
  };
  // Self is listed once, although A is both its origin and its destination.
  EXPECT_EQ(ofClass(false, false), u"Many,Self,Simple");
  EXPECT_EQ(ofClass(true, false), u"Self,Simple");
  // Many stays because it is many-to-many and Self because it is attributed. Simple is neither and
  // drops out.
  EXPECT_EQ(ofClass(false, true), u"Many,Self");

  StringArray names;
  ASSERT_OK(GetRelationshipClassNames_DatasetID(workspace_, 7, &names, nullptr, true));
  EXPECT_EQ(names, (StringArray{u"Many"}));
  names.clear();
  BaseArray<RelaInfo> infos;
  // The two arrays run in parallel, and the index of a name in one picks its entry in the other.
  // The name left from the previous call is therefore cleared first.
  ASSERT_OK(GetRelationshipClasses(workspace_, b, names, infos));
  ASSERT_EQ(infos.size(), 2u);
  EXPECT_EQ(infos.GetAt(IndexOfNoCase(names, u"Many")).originClassID, b);

  for (const auto& [name, ends] : {std::pair(u"Simple", u"A>B"), std::pair(u"Self", u"A>A")}) {
    String destination, origin;
    // The destination comes before the origin among the results, the reverse of how the ends are
    // compared below.
    ASSERT_OK(GetOrigAndDestClassNames(workspace_, name, destination, origin));
    EXPECT_EQ(origin + u'>' + destination, ends);
  }
}

TEST(RelationshipRules, AFailingQueryIsNotAClassWithoutRules) {
  TempWorkspace workspace(SchemaForm::kNone);
  BaseArray<IRelationshipRule*> rules;
  // This workspace has no system tables, so the query cannot run. An empty list with a success
  // code would look like a class that has no rules.
  EXPECT_TRUE(FAILED(InstantiateRelationshipRules(workspace, 1, rules)));
  TakeErrorText();
}

TEST(RelationshipIndexes, CountsASeriesOfNames) {
  // A positive number after the last underscore is raised by one, otherwise "_1" is added. So
  // Plots_0 becomes Plots_0_1, Plots_007 loses its zeros and becomes Plots_8, and the last case
  // counts beyond the 32-bit range.
  const std::pair<TextView, TextView> cases[] = {
      {u"Plots", u"Plots_1"},     {u"Plots_9", u"Plots_10"}, {u"Plots_0", u"Plots_0_1"},
      {u"Plots_007", u"Plots_8"}, {u"A_B", u"A_B_1"},        {u"A_2147483647", u"A_2147483648"}};
  String next;
  for (const auto& [text, expected] : cases) {
    ASSERT_OK(IncrementSuffixedCounter(text, next));
    EXPECT_EQ(next, String(expected));
  }
  EXPECT_EQ(IncrementSuffixedCounter(u"", next), E_UNEXPECTED);
}

TEST(RelationshipIndexes, RecognisesTheIndexOverBothIds) {
  const IFieldPtr oid = MakeOIDField(u"OBJECTID");
  const IFieldPtr globalId = MakeField(u"GlobalID", qeltFieldTypeGlobalID);
  VARIANT_BOOL is = VARIANT_FALSE;
  // The name and the pair of fields must both fit. The next two calls break one condition each:
  // first another name, then the right name over one field.
  EXPECT_EQ(IsCompositeGlobalIDOIDIndex(MakeIndex(u"uuid_oid_1", {globalId, oid}), &is), S_OK);
  EXPECT_TRUE(is);
  EXPECT_EQ(IsCompositeGlobalIDOIDIndex(MakeIndex(u"other", {globalId, oid}), &is), S_FALSE);
  EXPECT_EQ(IsCompositeGlobalIDOIDIndex(MakeIndex(u"uuid_oid_1", {oid}), &is), S_FALSE);
  // The flag was true after the first call, so a mismatch has to write false and not merely return
  // S_FALSE.
  EXPECT_FALSE(is);
}

}  // namespace
}  // namespace morvath::KivCoreUtil
