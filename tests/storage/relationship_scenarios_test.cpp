// Relationship classes made through the workspace, of every cardinality and kind, over keys of
// several types, in both forms of the system tables: what they relate is checked against plain SQL
// on the file, with few origins (IN lists) and many (the keyset join), and after reopening.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/relationships/related_queries.h"
#include "morvath/model/relationships/relationship.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/values/collections.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/number_text.h"
#include "support/errors.h"
#include "support/fake_server.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// Relationship classes between 120 owners and 300 parcels are made and queried here, and their
// answers are held against the same question put to the file as plain SQL. SetUp fills both tables
// with keys of the tested kind, Create makes the class, Related asks it for the parcels of the
// first owners and SqlIds reads the expected ids. Both lists are sorted, so order plays no part.
// Owners are fetched by object ids that count from 1 in the order of insertion, which the bounds
// in the SQL rely on too.
enum class KeyKind { kInteger, kText, kGuid };

// GoogleTest prints a test's parameters through this operator. The names are indexed by the
// enumerator's value, so a new KeyKind needs its name at the same place in the array.
std::ostream& operator<<(std::ostream& stream, KeyKind kind) {
  const char* names[] = {"Integer", "Text", "Guid"};
  return stream << names[static_cast<int>(kind)];
}

qeltFieldType FieldTypeOf(KeyKind kind) {
  switch (kind) {
    case KeyKind::kInteger:
      return qeltFieldTypeInteger;
    case KeyKind::kText:
      return qeltFieldTypeString;
    case KeyKind::kGuid:
      return qeltFieldTypeGUID;
  }
  return qeltFieldTypeUnknown;
}

/// The key of owner `i`: distinct for every owner, and for text keys holding a quote.
Variant KeyOf(KeyKind kind, int i) {
  switch (kind) {
    case KeyKind::kInteger:
      return Variant(int32_t{1000 + i});
    case KeyKind::kText:
      return Variant(u"O'Neil #" + NumberToText(i));
    case KeyKind::kGuid:
      // The first group alone tells the owners apart, as the last digit repeats every ten: owner
      // 12 gets {0000A00C-0000-4000-8000-000000000002}. One decimal digit at the end keeps the
      // last group at twelve places for every i.
      return Variant(Format(u"{%08X-0000-4000-8000-00000000000%d}", 0xA000 + i, i % 10));
  }
  return {};
}

constexpr int kOwners = 120;  // more than the 100 from which the keyset join is tried
constexpr int kParcels = 300;

class RelationshipScenarios : public testing::TestWithParam<std::tuple<SchemaForm, KeyKind>> {
 protected:
  void SetUp() override {
    // Both sides of the relationship get the same field type, so that a foreign key can equal the
    // key it refers to.
    const qeltFieldType keyType = FieldTypeOf(Kind());
    owners_ = workspace_.CreateTable(
        u"Owners", {MakeOIDField(u"OBJECTID"), MakeField(u"OKEY", keyType, {.length = 64})},
        kObjectClass);
    parcels_ = workspace_.CreateTable(
        u"Parcels",
        {MakeOIDField(u"OBJECTID"), MakeField(u"OWNER_KEY", keyType, {.length = 64}),
         MakeField(u"PKEY", keyType, {.length = 64})},
        kObjectClass);
    for (int i = 0; i < kOwners; ++i) InsertRow(owners_, {{u"OKEY", KeyOf(Kind(), i)}});
    // Some parcels have no owner, and owners past the sixtieth have none.
    for (int i = 0; i < kParcels; ++i) {
      // The offset of 5000 keeps the parcels' own keys apart from the owners': integer keys run
      // from 6000 to 6299 here and from 1000 to 1119 there.
      std::vector<NamedValue> values = {{u"PKEY", KeyOf(Kind(), 5000 + i)}};
      // For i = 62 the remainder by 7 is 6, so the parcel gets key 2 and belongs to the owner with
      // id 3; for i = 182 it is 0 and OWNER_KEY is left out.
      if (i % 7 != 0) values.push_back({u"OWNER_KEY", KeyOf(Kind(), i % 60)});
      InsertRow(parcels_, values);
    }
  }

  KeyKind Kind() const { return std::get<1>(GetParam()); }

  IRelationshipClassPtr Create(TextView name, qeltRelCardinality cardinality, bool attributed,
                               TextView originForeignKey, TextView destinationForeignKey) {
    IRelationshipClassPtr created;
    // A destination key is named only where a table stands between the classes; otherwise the
    // parcels hold the owner's key themselves. EXPECT_OK lets the function go on to return its
    // pointer, so callers check it for null.
    EXPECT_OK(workspace_.Features()->CreateRelationshipClass(
        name, IObjectClassPtr(owners_), IObjectClassPtr(parcels_), u"owns", u"owned by",
        cardinality, qeltRelNotificationNone, VARIANT_FALSE, ToVariantBool(attributed), nullptr,
        u"OKEY", attributed || cardinality == qeltRelCardinalityManyToMany ? u"PKEY" : u"",
        originForeignKey, destinationForeignKey, &created));
    return created;
  }

  ISetPtr Owners(int count) {
    auto set = CreateObject<ISet>(kSetClass);
    for (int i = 1; i <= count; ++i) {
      IRowPtr row;
      EXPECT_OK(owners_->GetRow(i, &row));
      set->Add(row);
    }
    return set;
  }

  std::vector<int64_t> SqlIds(const std::string& sql) {
    std::vector<int64_t> ids;
    const std::string lines = workspace_.PlainSql(sql);
    size_t start = 0;
    while (start < lines.size()) {
      size_t end = lines.find('\n', start);
      if (end == std::string::npos) end = lines.size();
      if (end > start) ids.push_back(std::stoll(lines.substr(start, end - start)));
      start = end + 1;
    }
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  int64_t KeysetRows() {
    ITablePtr keysets;
    EXPECT_OK(workspace_.As<IKeysetProvider>()->get_KeysetTable(&keysets));
    int64_t count = 0;
    EXPECT_OK(keysets->RowCount(nullptr, &count));
    return count;
  }

  /// The parcels related to the first `count` owners, found by the class, with whether the keyset
  /// join found them: the keys went to the keyset table, and the server's log has no warning that
  /// the join failed and the IN lists took over.
  std::vector<int64_t> Related(IRelationshipClass* relationships, int count, bool& joined) {
    const ISetPtr origins = Owners(count);
    const int64_t before = KeysetRows();
    ISetPtr related;
    FakeServer server;
    EXPECT_OK(relationships->GetObjectsRelatedToObjectSet(origins, &related));
    const bool joinFailed =
        std::any_of(server.log.begin(), server.log.end(),
                    [](const FakeServer::LogEntry& entry) { return entry.code == 102001; });
    // Growth of the table shows only that keys were written, and a join may still fail after that,
    // so both conditions are needed.
    joined = KeysetRows() > before && !joinFailed;
    return related ? SortedIds(related) : std::vector<int64_t>{};
  }

  // Members are destroyed in reverse order, so the tables declared below are let go of before
  // their workspace.
  TempWorkspace workspace_{std::get<0>(GetParam())};
  ITablePtr owners_, parcels_;
};

TEST_P(RelationshipScenarios, OneToManyFindsWhatPlainSqlFindsInBothForms) {
  IRelationshipClassPtr relationships =
      Create(u"OwnsParcels", qeltRelCardinalityOneToMany, false, u"OWNER_KEY", {});
  ASSERT_TRUE(relationships);
  const auto expected = [&](int count) {
    return SqlIds(
        "SELECT p.OBJECTID FROM Parcels p JOIN Owners o ON p.OWNER_KEY = o.OKEY WHERE "
        "o.OBJECTID <= " +
        std::to_string(count));
  };

  // Round 0 asks the class as created, round 1 the one read back from the file. Each round goes
  // below and above the number of owners from which the join is tried.
  for (int round = 0; round < 2; ++round) {
    bool joined = false;
    EXPECT_EQ(Related(relationships, 20, joined), expected(20)) << "round " << round;
    EXPECT_FALSE(joined) << "20 owners go in IN lists";
    EXPECT_EQ(Related(relationships, kOwners, joined), expected(kOwners)) << "round " << round;
    EXPECT_TRUE(joined) << kOwners << " owners join with the keyset table";

    // The class and what it relates outlive the connection.
    relationships = nullptr;
    workspace_.Reopen();
    owners_ = workspace_.OpenTable(u"Owners");
    parcels_ = workspace_.OpenTable(u"Parcels");
    ASSERT_OK(workspace_.Features()->OpenRelationshipClass(u"OwnsParcels", &relationships));
    EXPECT_EQ(TextOf(relationships, &IRelationshipClass::get_OriginForeignKey), u"OWNER_KEY");
    EXPECT_EQ(ValueOf(relationships, &IRelationshipClass::get_Cardinality),
              qeltRelCardinalityOneToMany);
  }
}

TEST_P(RelationshipScenarios, ManyToManyRelatesThroughItsTableInBothForms) {
  IRelationshipClassPtr relationships =
      Create(u"Tenancies", qeltRelCardinalityManyToMany, false, u"OWNER_REF", u"PARCEL_REF");
  ASSERT_TRUE(relationships);
  // Owner i rents parcels i and i + 1, so that most parcels have two owners.
  for (int i = 1; i <= kOwners; ++i) {
    // Owner 1 gets parcels 1 and 2, owner 120 gets 120 and 121: 240 relationships over 121
    // different parcels.
    for (int parcel : {i, i + 1}) {
      IRowPtr owner, rented;
      ASSERT_OK(owners_->GetRow(i, &owner));
      ASSERT_OK(parcels_->GetRow(parcel, &rented));
      IRelationshipPtr created;
      ASSERT_OK(relationships->CreateRelationship(IObjectPtr(owner), IObjectPtr(rented), &created));
    }
  }
  const auto expected = [&](int count) {
    // DISTINCT is needed because parcel 2 is reached from owners 1 and 2, while the related set
    // holds it once.
    return SqlIds(
        "SELECT DISTINCT p.OBJECTID FROM Tenancies t JOIN Owners o ON t.OWNER_REF = o.OKEY "
        "JOIN Parcels p ON t.PARCEL_REF = p.PKEY WHERE o.OBJECTID <= " +
        std::to_string(count));
  };
  ASSERT_EQ(expected(kOwners).size(), static_cast<size_t>(kOwners + 1));

  for (int round = 0; round < 2; ++round) {
    bool joined = false;
    EXPECT_EQ(Related(relationships, 30, joined), expected(30)) << "round " << round;
    EXPECT_FALSE(joined);
    EXPECT_EQ(Related(relationships, kOwners, joined), expected(kOwners)) << "round " << round;
    EXPECT_TRUE(joined);

    relationships = nullptr;
    workspace_.Reopen();
    owners_ = workspace_.OpenTable(u"Owners");
    parcels_ = workspace_.OpenTable(u"Parcels");
    ASSERT_OK(workspace_.Features()->OpenRelationshipClass(u"Tenancies", &relationships));
    EXPECT_EQ(ValueOf(relationships, &IRelationshipClass::get_Cardinality),
              qeltRelCardinalityManyToMany);
  }
}

TEST_P(RelationshipScenarios, OneToOneRelatesOneObjectToOne) {
  IRelationshipClassPtr relationships =
      Create(u"Deeds", qeltRelCardinalityOneToOne, false, u"OWNER_KEY", {});
  ASSERT_TRUE(relationships);
  IRowPtr owner;
  ASSERT_OK(owners_->GetRow(3, &owner));
  ISetPtr related;
  // SetUp gave owner 3 the parcels 3, 63, 123 and 243. The class matches by key and returns all
  // that the SQL join returns; its cardinality doesn't shorten the answer.
  ASSERT_OK(relationships->GetObjectsRelatedToObject(IObjectPtr(owner), &related));
  EXPECT_EQ(SortedIds(related),
            SqlIds("SELECT p.OBJECTID FROM Parcels p JOIN Owners o ON p.OWNER_KEY = o.OKEY "
                   "WHERE o.OBJECTID = 3"));
  // The parcels of the relationship lead back to their owner.
  ASSERT_OK(ForEachMember<IObject>(related, [&](IObject* parcel) {
    ISetPtr back;
    RETURN_IF_FAILED(relationships->GetObjectsRelatedToObject(parcel, &back));
    EXPECT_EQ(SortedIds(back), (std::vector<int64_t>{3}));
    return S_OK;
  }));
}

// Each test runs once for every pair of schema form and key kind.
INSTANTIATE_TEST_SUITE_P(, RelationshipScenarios,
                         testing::Combine(testing::ValuesIn(kBothSchemaForms),
                                          testing::Values(KeyKind::kInteger, KeyKind::kText,
                                                          KeyKind::kGuid)));

}  // namespace
}  // namespace morvath
