// Keys of every kind through an attributed one-to-one class, in both forms: dates with a time of
// day, fractions, GUIDs and integers past 32 bits must find exactly their own rows.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/settings/user_settings.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/relationships/relationship.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/relationships/relationship_class_impl.h"
#include "morvath/platform/os/settings_key.h"
#include "support/attributed_relationships.h"
#include "support/errors.h"
#include "support/temp_folder.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// Relates two small tables through a third that holds pairs of keys, and repeats this for each key
// type, with the keyset join or IN lists, in each schema form. FormSettings writes the choice of
// search before the workspace is made. The first fixture gives both tables the same keys and links
// them crosswise, so a search that mixes up the ends or blurs a key reaches a wrong row. The
// second uses object ids as keys, stored by plain SQL so that they can lie past 32 bits.
struct KeyKind {
  const char* name;
  qeltFieldType type;
  /// Three keys: the first two are related, the third is not.
  Variant keys[3];
};

// The unrelated third key is often a near miss of the first. The dates 45000.75 and 45000.5 are
// 18:00 and 12:00 of one day, so a key cut to its day would match both; the big integers differ by
// one. The double 0.1 has no exact binary form, so it is found only if its value survives being
// written into a query.
const KeyKind kKinds[] = {
    {"Date",
     qeltFieldTypeDate,
     {Variant::Date(45000.75), Variant::Date(45001.0), Variant::Date(45000.5)}},
    {"Double", qeltFieldTypeDouble, {Variant(1.5), Variant(0.1), Variant(1.25)}},
    {"Guid",
     qeltFieldTypeGUID,
     {Variant(u"{11111111-2222-3333-4444-555555555555}"),
      Variant(u"{AAAAAAAA-2222-3333-4444-555555555555}"),
      Variant(u"{BBBBBBBB-2222-3333-4444-555555555555}")}},
    {"BigInteger",
     qeltFieldTypeBigInteger,
     {Variant(int64_t{5'000'000'000}), Variant(int64_t{-5'000'000'000}),
      Variant(int64_t{5'000'000'001})}},
};

using Param = std::tuple<bool, size_t, SchemaForm>;  // keyset join, kind, schema form

// GoogleTest wants these names unique and made of letters and digits: join with kind 0 gives
// KeysetJoinDate, followed by the schema form.
std::string NameOf(const testing::TestParamInfo<Param>& info) {
  std::ostringstream name;
  name << (std::get<0>(info.param) ? "KeysetJoin" : "InLists")
       << kKinds[std::get<1>(info.param)].name << std::get<2>(info.param);
  return name.str();
}

// A batch size of 1 has the keyset join tried from a single key on; otherwise keyset selection is
// turned off, which leaves the IN lists.
struct FormSettings {
  explicit FormSettings(bool join) {
    CRegKey key;
    EXPECT_TRUE(key.Create(KivCoreUtil::kVornastSettingsKey) &&
                (join ? key.SetDWORDValue(u"InQueryBatchSize", 1)
                      : key.SetDWORDValue(u"KeysetTableBasedSelection", 0)));
  }
  // As a member it is constructed before the constructor's body runs, so it is in place when the
  // value is written.
  FreshSettings fresh;
};

class AttributedKeyTypes : public testing::TestWithParam<Param> {
 protected:
  AttributedKeyTypes()
      : settings_(std::get<0>(GetParam())), kind_(kKinds[std::get<1>(GetParam())]) {
    // Both tables get the same three keys in the same order, so rows 1, 2 and 3 of one match rows
    // 1, 2 and 3 of the other by value.
    for (const char16_t* name : {u"Meters", u"Readings"}) {
      const ITablePtr table = workspace_.CreateTable(
          name, {MakeOIDField(u"OBJECTID"), MakeField(u"K", kind_.type)}, kObjectClass);
      for (const Variant& key : kind_.keys) InsertRow(table, {{u"K", key}});
    }
    meters_ = workspace_.OpenTable(u"Meters");
    readings_ = workspace_.OpenTable(u"Readings");
    class_ = MakeAttributedClass(workspace_, u"MeterReadings", u"Meters", u"Readings",
                                 qeltRelCardinalityOneToOne, {u"K", u"K", u"MeterK", u"ReadingK"});
    // Meter 1 goes with reading 2 and meter 2 with reading 1; meter 3 with nothing.
    InsertRow(ITablePtr(class_), {{u"MeterK", kind_.keys[0]}, {u"ReadingK", kind_.keys[1]}});
    InsertRow(ITablePtr(class_), {{u"MeterK", kind_.keys[1]}, {u"ReadingK", kind_.keys[0]}});
  }

  // Collects into a set, so the order in which the objects come doesn't matter.
  static std::set<int64_t> IdsOf(ISet* objects) {
    std::set<int64_t> ids;
    EXPECT_OK(
        ForEachMember<IRow>(objects, [&](IRow* row) { ids.insert(ValueOf(row, &IRow::get_OID)); }));
    return ids;
  }

  // Declared before workspace_, and so constructed before it: the workspace is made with the
  // settings already written.
  FormSettings settings_;
  const KeyKind& kind_;
  TempWorkspace workspace_{std::get<2>(GetParam())};
  ITablePtr meters_;
  ITablePtr readings_;
  IRelationshipClassPtr class_;
};

TEST_P(AttributedKeyTypes, FindExactlyTheirOwnRows) {
  ISetPtr related;
  // Asks for all three meters at once. Reading 3 has the same key as meter 3 but no relationship
  // row, so it must stay out.
  ASSERT_OK(class_->GetObjectsRelatedToObjectSet(RowsAsSet(meters_), &related));
  EXPECT_EQ(IdsOf(related), (std::set<int64_t>{1, 2}));

  ICursorPtr rows;
  ASSERT_OK(
      IRelationshipClassImplPtr(class_)->GetRelationshipsForObjectSet(RowsAsSet(readings_), &rows));
  EXPECT_EQ(ReadRows(rows).size(), 2u);

  // One object at a time: its relationship, and the object at the row's other end.
  IRowPtr meter;
  ASSERT_OK(meters_->GetRow(1, &meter));
  IRowPtr reading;
  ASSERT_OK(readings_->GetRow(2, &reading));
  IRelationshipPtr relationship;
  // The reading, at the destination end, is passed first and the meter second, and their
  // relationship must still be found.
  ASSERT_OK(class_->GetRelationship(IObjectPtr(reading), IObjectPtr(meter), &relationship));
  ASSERT_TRUE(relationship);
  IObjectPtr destination;
  ASSERT_OK(relationship->get_DestinationObject(&destination));
  // Meter 1 is linked to reading 2. An answer of 1 would mean that the meter's own key had been
  // used to find the reading.
  EXPECT_EQ(ValueOf(destination, &IRow::get_OID), 2);

  IRowPtr lonely;
  ASSERT_OK(meters_->GetRow(3, &lonely));
  // No row holds the key of meter 3, so the call succeeds with an empty cursor.
  ASSERT_OK(
      IRelationshipClassImplPtr(class_)->GetRelationshipsForObject(IObjectPtr(lonely), &rows));
  EXPECT_TRUE(ReadRows(rows).empty());
}

// Range leaves out its end, so the indexes run from 0 to 3, and a kind added to kKinds is tested
// without a change here.
INSTANTIATE_TEST_SUITE_P(BothForms, AttributedKeyTypes,
                         testing::Combine(testing::Bool(),
                                          testing::Range<size_t>(0, std::size(kKinds)),
                                          testing::ValuesIn(kBothSchemaForms)),
                         NameOf);

/// Object ids past 32 bits, as the keys of both ends.
class AttributedBigIds : public testing::TestWithParam<std::tuple<bool, SchemaForm>> {
 protected:
  AttributedBigIds() : settings_(std::get<0>(GetParam())) {
    for (const char16_t* name : {u"Inspectors", u"Sites"}) {
      workspace_.CreateTable(name, {MakeOIDField(u"OBJECTID", 8)}, kObjectClass);
    }
    class_ = MakeAttributedClass(workspace_, u"Inspections", u"Inspectors", u"Sites",
                                 qeltRelCardinalityManyToMany,
                                 {u"OBJECTID", u"OBJECTID", u"InspectorID", u"SiteID"});
    // Plain SQL can choose the object ids. Cut to 32 signed bits, 3,000,000,000 would become
    // -1,294,967,296 and find nothing; the small ids 7 and 8 check that both sizes work side by
    // side.
    workspace_.PlainSql(
        "INSERT INTO Inspectors (OBJECTID) VALUES (3000000000), (7);"
        "INSERT INTO Sites (OBJECTID) VALUES (4000000000), (4000000001), (8);"
        "INSERT INTO Inspections (InspectorID, SiteID) VALUES (3000000000, 4000000001),"
        " (3000000000, 8), (7, 4000000000);");
  }

  FormSettings settings_;
  TempWorkspace workspace_{std::get<1>(GetParam())};
  IRelationshipClassPtr class_;
};

TEST_P(AttributedBigIds, RelateObjectsByTheirWholeIds) {
  const IRelationshipClassImpl2Ptr byIds(class_);
  ICursorPtr sites;
  // Inspector 3,000,000,000 has sites 4,000,000,001 and 8. Site 4,000,000,000 belongs to inspector
  // 7 and must not appear.
  ASSERT_OK(byIds->GetObjectsRelatedToObjectIds(MakeFIDSet({3'000'000'000}), qeltRelRoleOrigin,
                                                VARIANT_FALSE, &sites));
  std::set<int64_t> found;
  IRowPtr row;
  while (sites->NextRow(&row) == S_OK) found.insert(ValueOf(row, &IRow::get_OID));
  EXPECT_EQ(found, (std::set<int64_t>{4'000'000'001, 8}));

  ICursorPtr rows;
  // With the destination role the id is a site's. Just one row holds 4,000,000,000; its neighbour
  // 4,000,000,001 is in another row, which a rounded key might bring in.
  ASSERT_OK(byIds->GetRelationshipsForObjectIds(MakeFIDSet({4'000'000'000}), qeltRelRoleDestination,
                                                VARIANT_FALSE, &rows));
  const ValueRows relationships = ReadRows(rows);
  ASSERT_EQ(relationships.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(BothForms, AttributedBigIds,
                         testing::Combine(testing::Bool(), testing::ValuesIn(kBothSchemaForms)));

}  // namespace
}  // namespace morvath
