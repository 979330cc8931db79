// The key work of attributed relationship classes, on real tables: keys as SQL literals, the walk
// through the intermediate table in lists of 100, and keys back to objects.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "morvath/core/values/for_each.h"
#include "morvath/core/values/lists.h"
#include "morvath/datasets/relationships/attributed/key_lists.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/platform/framework/text/format.h"
#include "support/attributed_relationships.h"
#include "support/errors.h"
#include "support/failing_row.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

/// Owners with text keys, parcels with integer keys, and a table of links between them.
class AttributedKeys : public testing::Test {
 protected:
  AttributedKeys() {
    std::tie(owners_, parcels_) = CreateOwnersAndParcels(workspace_);
    links_ = workspace_.CreateTable(
        u"Links", {MakeOIDField(u"RID"), MakeField(u"OwnerKey", qeltFieldTypeString),
                   MakeField(u"ParcelNo", qeltFieldTypeInteger)});
  }

  void Link(TextView owner, int32_t parcel) {
    InsertRow(links_, {{u"OwnerKey", Variant(owner)}, {u"ParcelNo", Variant(parcel)}});
  }

  TempWorkspace workspace_;
  ITablePtr owners_;
  ITablePtr parcels_;
  ITablePtr links_;
};

TEST_F(AttributedKeys, WritesEachObjectsKeyAsALiteralAndSkipsNullKeys) {
  InsertRow(owners_, {{u"OwnerKey", Variant(u"O'Brien")}});
  InsertRow(owners_, {{u"OwnerKey", Variant::Null()}});
  InsertRow(owners_, {{u"OwnerKey", Variant(u"Ames")}});
  KeyTexts keys;
  KeyObjectMap byKey;
  ASSERT_OK(GetObjectsKeys(RowsAsSet(owners_), u"OwnerKey", keys, &byKey));
  EXPECT_EQ(keys, (KeyTexts{String(u"'O''Brien'"), String(u"'Ames'")}));
  EXPECT_EQ(byKey.GetCount(), 2);
  EXPECT_TRUE(byKey.Find(u"'O''Brien'"));

  KeyTexts none;
  EXPECT_EQ(
      GetObjectsKeys(MakeSet(std::vector<IUnknown*>{MakeSet().Get()}), u"OwnerKey", none, nullptr),
      E_INVALIDARG);
}

// A key is read once: a read that fails is the answer, and a value with no text is no key.
TEST_F(AttributedKeys, ReadsEachKeyOnceAndReturnsAReadThatFails) {
  constexpr HRESULT kLost = AsResult(0x80040E4D);
  const auto once = [&](Variant value, int32_t goodReads) {
    return IObjectPtr(MakeObject<FailingRow>(std::vector{Variant(), value}, goodReads, kLost));
  };
  String key;
  EXPECT_EQ(KeyTextAt(once(Variant(7), 1), 1, key), S_OK);
  EXPECT_EQ(key, u"7");
  EXPECT_EQ(KeyTextAt(once(Variant(7), 0), 1, key), kLost);
  EXPECT_EQ(KeyTextAt(once(Variant(IUnknownPtr(MakeSet())), 1), 1, key), S_FALSE);
  EXPECT_TRUE(key.empty());

  InsertRow(owners_, {{u"OwnerKey", Variant(u"Ames")}});
  const ISetPtr objects = RowsAsSet(owners_);
  ASSERT_OK(objects->Add(once(Variant(IUnknownPtr(MakeSet())), 1)));  // skipped
  KeyTexts keys;
  ASSERT_OK(GetObjectsKeys(objects, u"OwnerKey", keys, nullptr));
  EXPECT_EQ(keys, (KeyTexts{String(u"'Ames'")}));
  ASSERT_OK(objects->Add(once(Variant(u"Bea"), 0)));
  EXPECT_EQ(GetObjectsKeys(objects, u"OwnerKey", keys, nullptr), kLost);
}

TEST_F(AttributedKeys, FindsEachRelatedKeyOnceAcrossTheLists) {
  // 250 owners in three lists, all linked to parcel 7, and each also to a parcel of its own.
  KeyTexts owners;
  for (int32_t i = 0; i < 250; ++i) {
    const String owner = Format(u"o'%d", i);
    Link(owner, 7);
    Link(owner, 1000 + i);
    owners.push_back(Format(u"'o''%d'", i));
  }
  KeyTexts parcels;
  KeyPairs pairs;
  ASSERT_OK(GetRelatedKeys(links_, u"OwnerKey", u"ParcelNo", owners, parcels, &pairs));

  const std::set<String> distinct(parcels.begin(), parcels.end());
  EXPECT_EQ(parcels.size(), 251u);
  EXPECT_EQ(distinct.size(), 251u);
  EXPECT_EQ(distinct.count(u"7"), 1u);
  EXPECT_EQ(pairs.sources.size(), 500u);  // a pair for every row
  EXPECT_EQ(pairs.targets.size(), 500u);

  KeyTexts nothing;
  ASSERT_OK(GetRelatedKeys(links_, u"OwnerKey", u"ParcelNo", {}, nothing, nullptr));
  EXPECT_TRUE(nothing.empty());
}

TEST_F(AttributedKeys, TurnsKeysBackIntoObjectsInListsOf100) {
  KeyTexts keys;
  for (int32_t i = 0; i < 250; ++i) {
    InsertRow(parcels_, {{u"ParcelNo", Variant(i)}});
    if (i % 2 == 0) keys.push_back(Format(u"%d", i));
  }
  keys.push_back(u"9999");  // no such parcel
  ISetPtr found;
  KeyObjectMap byKey;
  ASSERT_OK(PrimaryKeysToObjectSet(IObjectClassPtr(parcels_), u"ParcelNo", keys, &found, &byKey));
  EXPECT_EQ(CountOf(found), 125);
  EXPECT_EQ(byKey.GetCount(), 125);
  EXPECT_TRUE(byKey.Find(u"248"));
  EXPECT_FALSE(byKey.Find(u"9999"));

  ISetPtr empty;
  ASSERT_OK(PrimaryKeysToObjectSet(IObjectClassPtr(parcels_), u"ParcelNo", {}, &empty, nullptr));
  EXPECT_EQ(CountOf(empty), 0);
}

TEST(KeyListClause, UsesEqualsForOneKeyAndAnInListForMore) {
  const String keys[] = {u"1", u"'a'"};
  EXPECT_EQ(KeyListClause(u"K", keys, 1), u"K = 1");
  EXPECT_EQ(KeyListClause(u"K", keys, 2), u"K in (1,'a')");
}

}  // namespace
}  // namespace morvath
