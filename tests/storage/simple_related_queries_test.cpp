// The related rows of a simple relationship class by IN lists and by keyset joins, for keys of
// each kind, against what plain SQL finds by joining the two tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/datasets/relationships/simple/fdb_simple_relationship_class.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/relationships/related_queries.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/format.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using Ids = std::vector<int64_t>;

int32_t ClassId(ITable* table) {
  return ValueOf(IObjectClassPtr(table), &IObjectClass::get_ObjectClassID);
}

/// A simple class from `origins` to `destinations`, made through the workspace.
IRelationshipClassPtr OpenSimpleClass(const TempWorkspace& workspace, ITable* origins,
                                      ITable* destinations, TextView originKey, TextView foreignKey,
                                      TextView name = u"Links") {
  IRelationshipClassPtr created;
  EXPECT_OK(workspace.Features()->CreateRelationshipClass(
      name, IObjectClassPtr(origins), IObjectClassPtr(destinations), u"to", u"from",
      qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE, nullptr,
      originKey, u"", foreignKey, u"", &created));
  return created;
}

int32_t NewKeyset(IWorkspace* workspace) {
  int32_t id = -1;
  EXPECT_OK(IKeysetProviderPtr(workspace)->NewKeysetID(&id));
  return id;
}

ITablePtr KeysetTable(IWorkspace* workspace) {
  ITablePtr table;
  EXPECT_OK(IKeysetProviderPtr(workspace)->get_KeysetTable(&table));
  return table;
}

enum class KeyKind { kInteger, kGuid, kText };

std::ostream& operator<<(std::ostream& stream, KeyKind kind) {
  constexpr const char* kNames[] = {"integer", "GUID", "text"};
  return stream << kNames[static_cast<int>(kind)];
}

constexpr int32_t kOrigins = 150;  // more than one batch of an IN list
constexpr int32_t kDestinations = 320;

/// Origins keyed by a field of one kind, not their object id, and destinations that hold the keys
/// of some of them, of none, or of no origin at all.
class SimpleRelatedQueries : public testing::TestWithParam<std::tuple<KeyKind, SchemaForm>> {
 protected:
  void SetUp() override {
    const qeltFieldType type = Kind() == KeyKind::kInteger ? qeltFieldTypeInteger
                               : Kind() == KeyKind::kGuid  ? qeltFieldTypeGUID
                                                           : qeltFieldTypeString;
    origins_ = workspace_.CreateTable(
        u"Origins", {MakeOIDField(u"OBJECTID"), MakeField(u"KEY", type)}, kObjectClass);
    destinations_ = workspace_.CreateTable(
        u"Destinations", {MakeOIDField(u"OBJECTID"), MakeField(u"FK", type)}, kObjectClass);
    for (int32_t i = 0; i < kOrigins; ++i) InsertRow(origins_, {{u"KEY", KeyOf(i)}});
    for (int32_t i = 0; i < kDestinations; ++i) {
      const bool unrelated = i % 7 == 0, homeless = i % 11 == 0;
      InsertRow(destinations_, {{u"FK", homeless    ? Variant::Null()
                                        : unrelated ? KeyOf(kOrigins + i)
                                                    : KeyOf(i % kOrigins)}});
    }

    class_ = OpenSimpleClass(workspace_, origins_, destinations_, u"KEY", u"FK");
    ASSERT_TRUE(class_);
    simple_ = ImplementationOf<FdbSimpleRelationshipClass>(class_.Get());
    const IKeysetProviderPtr provider(workspace_.Get());
    ASSERT_TRUE(provider);
    ASSERT_OK(provider->get_KeysetTable(&keysetTable_));
  }

  Variant KeyOf(int32_t i) const {
    switch (Kind()) {
      case KeyKind::kInteger:
        return Variant(1000 + i);
      case KeyKind::kGuid:
        return Variant(Format(u"{%08d-0000-4000-8000-000000000000}", i));
      case KeyKind::kText:
        return Variant(Format(u"it's %d", i));
    }
    return {};
  }

  int32_t NewKeyset() { return morvath::NewKeyset(workspace_.Get()); }

  /// The ids that plain SQL finds on the other side of the given ones.
  Ids Expected(const Ids& ids, bool fromOrigins) {
    std::ostringstream list;
    for (size_t i = 0; i < ids.size(); ++i) list << (i ? "," : "") << ids[i];
    const std::string sql =
        fromOrigins ? "SELECT DISTINCT d.OBJECTID FROM Destinations d JOIN Origins o ON d.FK = "
                      "o.KEY WHERE o.OBJECTID IN (" +
                          list.str() + ") ORDER BY 1"
                    : "SELECT DISTINCT o.OBJECTID FROM Origins o JOIN Destinations d ON d.FK = "
                      "o.KEY WHERE d.OBJECTID IN (" +
                          list.str() + ") ORDER BY 1";
    Ids found;
    std::istringstream lines(workspace_.PlainSql(sql));
    for (std::string line; std::getline(lines, line);) found.push_back(std::stoll(line));
    return found;
  }

  ISetPtr RowsOf(ITable* table, const Ids& ids) {
    const auto rows = MakeSet();
    for (const int64_t id : ids) {
      IRowPtr row;
      EXPECT_OK(table->GetRow(id, &row));
      rows->Add(row);
    }
    return rows;
  }

  static Ids Sorted(Ids ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  /// Every third origin, and every second destination.
  static Ids SomeOrigins() {
    Ids ids;
    for (int64_t id = 1; id <= kOrigins; id += 3) ids.push_back(id);
    return ids;
  }
  static Ids SomeDestinations() {
    Ids ids;
    for (int64_t id = 1; id <= kDestinations; id += 2) ids.push_back(id);
    return ids;
  }

  KeyKind Kind() const { return std::get<0>(GetParam()); }

  TempWorkspace workspace_{std::get<1>(GetParam())};
  ITablePtr origins_, destinations_, keysetTable_;
  IRelationshipClassPtr class_;
  FdbSimpleRelationshipClass* simple_ = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Keys, SimpleRelatedQueries,
                         testing::Combine(testing::Values(KeyKind::kInteger, KeyKind::kGuid,
                                                          KeyKind::kText),
                                          testing::ValuesIn(kBothSchemaForms)));

TEST_P(SimpleRelatedQueries, ObjectSetsGiveWhatTheTablesJoinTo) {
  const Ids origins = SomeOrigins(), destinations = SomeDestinations();
  ASSERT_FALSE(Expected(origins, true).empty());
  for (const bool fromOrigins : {true, false}) {
    const Ids& ids = fromOrigins ? origins : destinations;
    const auto rows = RowsOf(fromOrigins ? origins_ : destinations_, ids);
    ISetPtr byIn, byJoin, chosen;
    ASSERT_OK(simple_->GetObjectsRelatedToObjectSetUsingIn(rows, &byIn));
    ASSERT_OK(
        simple_->GetObjectsRelatedToObjectSetUsingJoin(keysetTable_, NewKeyset(), rows, &byJoin));
    ASSERT_OK(class_->GetObjectsRelatedToObjectSet(rows, &chosen));
    const Ids expected = Expected(ids, fromOrigins);
    EXPECT_EQ(SortedIds(byIn), expected) << fromOrigins;
    EXPECT_EQ(SortedIds(chosen), expected) << fromOrigins;
    // The join adds each row that its cursor gives; each row joins once with distinct keys.
    Ids joined = SortedIds(byJoin);
    joined.erase(std::unique(joined.begin(), joined.end()), joined.end());
    EXPECT_EQ(joined, expected) << fromOrigins;
  }
}

TEST_P(SimpleRelatedQueries, ObjectIdsGiveWhatTheTablesJoinTo) {
  const Ids origins = SomeOrigins(), destinations = SomeDestinations();
  for (const bool fromOrigins : {true, false}) {
    const Ids& ids = fromOrigins ? origins : destinations;
    const auto idSet = MakeFIDSet(ids);
    const qeltRelRole role = fromOrigins ? qeltRelRoleOrigin : qeltRelRoleDestination;
    ICursorPtr byIn, byJoin, chosen;
    ASSERT_OK(simple_->GetObjectsRelatedToObjectIdsUsingIn(idSet, role, u"", VARIANT_FALSE, &byIn));
    ASSERT_OK(simple_->GetObjectsRelatedToObjectIdsUsingJoin(keysetTable_, NewKeyset(), idSet, role,
                                                             u"", VARIANT_FALSE, &byJoin));
    ASSERT_OK(IRelationshipClassImpl2Ptr(class_)->GetObjectsRelatedToObjectIds(
        idSet, role, VARIANT_FALSE, &chosen));
    const Ids expected = Expected(ids, fromOrigins);
    EXPECT_EQ(SortedIds(byIn), expected) << fromOrigins;
    EXPECT_EQ(SortedIds(byJoin), expected) << fromOrigins;
    EXPECT_EQ(SortedIds(chosen), expected) << fromOrigins;

    std::vector<int64_t> related;
    ASSERT_OK(simple_->GetRelatedObjectIDsUsingJoin(keysetTable_, NewKeyset(),
                                                    ClassId(fromOrigins ? origins_ : destinations_),
                                                    ids, related, VARIANT_FALSE));
    EXPECT_EQ(Sorted(related), expected) << fromOrigins;
    related.clear();
    ASSERT_OK(simple_->GetRelatedObjectIDsBasic(ClassId(fromOrigins ? origins_ : destinations_),
                                                ids, related, VARIANT_FALSE));
    EXPECT_EQ(Sorted(related), expected) << fromOrigins;
  }

  // No ids: an empty cursor, without a query.
  ICursorPtr none;
  ASSERT_OK(simple_->GetObjectsRelatedToObjectIdsUsingIn(MakeFIDSet(), qeltRelRoleOrigin, u"",
                                                         VARIANT_FALSE, &none));
  EXPECT_EQ(SortedIds(none), Ids{});
  std::vector<int64_t> related;
  EXPECT_EQ(simple_->GetRelatedObjectIDsUsingJoin(keysetTable_, NewKeyset(), ClassId(origins_), {},
                                                  related, VARIANT_FALSE),
            E_FAIL);
}

TEST_P(SimpleRelatedQueries, AnswerTheSameWhenOpenedFromTheFile) {
  simple_ = nullptr;
  class_ = nullptr;
  origins_ = destinations_ = keysetTable_ = nullptr;
  workspace_.Reopen();
  origins_ = workspace_.OpenTable(u"Origins");
  destinations_ = workspace_.OpenTable(u"Destinations");
  keysetTable_ = KeysetTable(workspace_.Get());
  ASSERT_OK(workspace_.Features()->OpenRelationshipClass(u"Links", &class_));
  simple_ = ImplementationOf<FdbSimpleRelationshipClass>(class_.Get());
  ASSERT_TRUE(simple_);

  const Ids origins = SomeOrigins(), destinations = SomeDestinations();
  for (const bool fromOrigins : {true, false}) {
    const Ids& ids = fromOrigins ? origins : destinations;
    const Ids expected = Expected(ids, fromOrigins);
    const auto rows = RowsOf(fromOrigins ? origins_ : destinations_, ids);
    ISetPtr byIn, byJoin;
    ASSERT_OK(simple_->GetObjectsRelatedToObjectSetUsingIn(rows, &byIn));
    ASSERT_OK(
        simple_->GetObjectsRelatedToObjectSetUsingJoin(keysetTable_, NewKeyset(), rows, &byJoin));
    EXPECT_EQ(SortedIds(byIn), expected) << fromOrigins;
    Ids joined = SortedIds(byJoin);
    joined.erase(std::unique(joined.begin(), joined.end()), joined.end());
    EXPECT_EQ(joined, expected) << fromOrigins;

    const auto idSet = MakeFIDSet(ids);
    const qeltRelRole role = fromOrigins ? qeltRelRoleOrigin : qeltRelRoleDestination;
    ICursorPtr idsByIn, idsByJoin;
    ASSERT_OK(
        simple_->GetObjectsRelatedToObjectIdsUsingIn(idSet, role, u"", VARIANT_FALSE, &idsByIn));
    ASSERT_OK(simple_->GetObjectsRelatedToObjectIdsUsingJoin(keysetTable_, NewKeyset(), idSet, role,
                                                             u"", VARIANT_FALSE, &idsByJoin));
    EXPECT_EQ(SortedIds(idsByIn), expected) << fromOrigins;
    EXPECT_EQ(SortedIds(idsByJoin), expected) << fromOrigins;
  }
}

TEST_P(SimpleRelatedQueries, TheRelationshipsAreTheDestinationRows) {
  const Ids origins = SomeOrigins(), destinations = SomeDestinations();
  const Ids fromOrigins = Expected(origins, true);
  // Destinations stand for their own relationships, related or not.
  for (const auto& [role, ids, expected] :
       {std::tuple{qeltRelRoleOrigin, origins, fromOrigins},
        std::tuple{qeltRelRoleDestination, destinations, destinations}}) {
    const auto idSet = MakeFIDSet(ids);
    ICursorPtr byIn, byJoin;
    ASSERT_OK(simple_->GetRelationshipsForObjectIdsUsingIn(idSet, role, VARIANT_FALSE, &byIn));
    ASSERT_OK(simple_->GetRelationshipsForObjectIdsUsingJoin(keysetTable_, NewKeyset(), idSet, role,
                                                             VARIANT_FALSE, &byJoin));
    EXPECT_EQ(SortedIds(byIn), expected) << role;
    EXPECT_EQ(SortedIds(byJoin), expected) << role;
  }

  const auto originRows = RowsOf(origins_, origins);
  ICursorPtr byIn, byJoin;
  ASSERT_OK(simple_->GetRelationshipsForObjectSetUsingIn(originRows, &byIn));
  ASSERT_OK(simple_->GetRelationshipsForObjectSetUsingJoin(keysetTable_, NewKeyset(), originRows,
                                                           &byJoin));
  EXPECT_EQ(SortedIds(byIn), fromOrigins);
  EXPECT_EQ(SortedIds(byJoin), fromOrigins);

  // Destinations are their own relationships, whether they are related or not.
  const auto destinationRows = RowsOf(destinations_, destinations);
  ASSERT_OK(simple_->GetRelationshipsForObjectSetUsingIn(destinationRows, &byIn));
  ASSERT_OK(simple_->GetRelationshipsForObjectSetUsingJoin(keysetTable_, NewKeyset(),
                                                           destinationRows, &byJoin));
  EXPECT_EQ(SortedIds(byIn), destinations);
  EXPECT_EQ(SortedIds(byJoin), destinations);
}

TEST_P(SimpleRelatedQueries, KeyValuesGiveTheirRelatedRows) {
  const auto keys = MakeVariantArray(std::vector<Variant>{KeyOf(3), KeyOf(4), KeyOf(kOrigins + 7)});
  // A key needs no origin: destination 8 holds the third one.
  Ids expected = Expected({4, 5}, true);
  expected.push_back(8);
  expected = Sorted(expected);
  ICursorPtr byIn, byJoin;
  ASSERT_OK(simple_->GetObjectsRelatedToKeysUsingIn(keys, qeltRelRoleOrigin, MakeQueryFilter(),
                                                    VARIANT_FALSE, &byIn));
  ASSERT_OK(simple_->GetObjectsRelatedToKeysUsingJoin(keysetTable_, NewKeyset(), keys,
                                                      qeltRelRoleOrigin, MakeQueryFilter(),
                                                      VARIANT_FALSE, &byJoin));
  EXPECT_EQ(SortedIds(byIn), expected);
  EXPECT_EQ(SortedIds(byJoin), expected);
}

TEST(SimpleRelatedKeys, ATextThatIsNoNumberIsRefusedForANumericKey) {
  TempWorkspace workspace(SchemaForm::kPerKind);
  const auto origins = workspace.CreateTable(
      u"Origins", {MakeOIDField(u"OBJECTID"), MakeField(u"KEY", qeltFieldTypeInteger)},
      kObjectClass);
  const auto destinations = workspace.CreateTable(
      u"Destinations", {MakeOIDField(u"OBJECTID"), MakeField(u"FK", qeltFieldTypeInteger)},
      kObjectClass);
  InsertRow(origins, {{u"KEY", Variant(5)}});
  const int64_t related = InsertRow(destinations, {{u"FK", Variant(5)}});
  InsertRow(destinations, {{u"FK", Variant(6)}});
  const auto links = OpenSimpleClass(workspace, origins, destinations, u"KEY", u"FK");
  ASSERT_TRUE(links);
  auto* simple = ImplementationOf<FdbSimpleRelationshipClass>(links.Get());

  const auto relatedTo = [&](std::vector<Variant> values, ICursor** rows) {
    return simple->GetObjectsRelatedToKeysUsingIn(MakeVariantArray(values), qeltRelRoleOrigin,
                                                  MakeQueryFilter(), VARIANT_FALSE, rows);
  };
  ICursorPtr rows;
  // A number given as text is a number; a piece of SQL is refused before any query.
  ASSERT_OK(relatedTo({Variant(u"5")}, &rows));
  EXPECT_EQ(ValueOf(ObjectOf(rows, &ICursor::NextRow), &IRow::get_OID), related);
  EXPECT_EQ(relatedTo({Variant(u"5"), Variant(u"0 OR 1 = 1")}, &rows), E_INVALIDARG);
  EXPECT_FALSE(rows);
}

TEST(SimpleRelatedGlobalIds, FindTheRowsRelatedToTheOriginsOfThoseIds) {
  TempWorkspace workspace(SchemaForm::kPerKind);
  const auto origins = workspace.CreateTable(
      u"Origins",
      {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
       MakeField(u"CODE", qeltFieldTypeString)},
      kObjectClass);
  const auto destinations =
      workspace.CreateTable(u"Destinations",
                            {MakeOIDField(u"OBJECTID"), MakeField(u"PARENT", qeltFieldTypeGUID),
                             MakeField(u"PARENT_CODE", qeltFieldTypeString)},
                            kObjectClass);
  // Storage gives each origin its global id.
  const auto globalIdOf = [&](const char16_t* code) {
    InsertRow(origins, {{u"CODE", code}});
    const ValueRows rows = ReadRows(origins, u"GlobalID", u"CODE = '" + String(code) + u"'");
    return String(TextOf(rows.at(0).at(0)));
  };
  const String g1 = globalIdOf(u"a");
  const String g2 = globalIdOf(u"b");
  const String g3 = globalIdOf(u"c");
  const int64_t first = InsertRow(destinations, {{u"PARENT", Variant(g1)}, {u"PARENT_CODE", u"a"}});
  const int64_t second =
      InsertRow(destinations, {{u"PARENT", Variant(g1)}, {u"PARENT_CODE", u"a"}});
  InsertRow(destinations, {{u"PARENT", Variant(g2)}, {u"PARENT_CODE", u"b"}});
  InsertRow(destinations, {});

  const auto globalIds = MakeStringArray(std::vector<TextView>{g1, g3});
  const auto byGlobalId = OpenSimpleClass(workspace, origins, destinations, u"GlobalID", u"PARENT");
  ASSERT_TRUE(byGlobalId);
  auto* simple = ImplementationOf<FdbSimpleRelationshipClass>(byGlobalId.Get());
  ICursorPtr byIn, byJoin, chosen;
  ASSERT_OK(simple->GetObjectsRelatedToGlobalIdsUsingIn(globalIds, qeltRelRoleOrigin, VARIANT_FALSE,
                                                        &byIn));
  ASSERT_OK(simple->GetObjectsRelatedToGlobalIdsUsingJoin(
      KeysetTable(workspace), NewKeyset(workspace), globalIds, qeltRelRoleOrigin, VARIANT_FALSE,
      &byJoin));
  ASSERT_OK(
      IRelationshipClassImpl2Ptr(byGlobalId)
          ->GetObjectsRelatedToGlobalIds(globalIds, qeltRelRoleOrigin, VARIANT_FALSE, &chosen));
  EXPECT_EQ(SortedIds(byIn), (Ids{first, second}));
  EXPECT_EQ(SortedIds(byJoin), (Ids{first, second}));
  EXPECT_EQ(SortedIds(chosen), (Ids{first, second}));

  // Global ids are no keys of a class keyed on another field: they find nothing.
  const auto byCode =
      OpenSimpleClass(workspace, origins, destinations, u"CODE", u"PARENT_CODE", u"ByCode");
  ASSERT_TRUE(byCode);
  simple = ImplementationOf<FdbSimpleRelationshipClass>(byCode.Get());
  ASSERT_OK(simple->GetObjectsRelatedToGlobalIdsUsingIn(globalIds, qeltRelRoleOrigin, VARIANT_FALSE,
                                                        &byIn));
  ASSERT_OK(simple->GetObjectsRelatedToGlobalIdsUsingJoin(
      KeysetTable(workspace), NewKeyset(workspace), globalIds, qeltRelRoleOrigin, VARIANT_FALSE,
      &byJoin));
  EXPECT_EQ(SortedIds(byIn), Ids{});
  EXPECT_EQ(SortedIds(byJoin), Ids{});
}

}  // namespace
}  // namespace morvath
