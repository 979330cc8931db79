// Selection sets of a table: rows known by their ids, searched, combined and refreshed.

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/platform/com/guid_text.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

class Selections : public testing::Test {
 protected:
  void SetUp() override {
    table_ = workspace_.CreateTable(
        u"Parcels", {MakeOIDField(u"OBJECTID"), MakeField(u"Area", qeltFieldTypeDouble)});
    for (const double area : {1.5, 2.5, 3.5, 4.5}) InsertRow(table_, {{u"Area", Variant(area)}});
  }

  ISelectionSetPtr Select(TextView whereClause,
                          qeltSelectionOption option = qeltSelectionOptionNormal) const {
    ISelectionSetPtr selection;
    EXPECT_OK(table_->Select(MakeQueryFilter(whereClause), qeltSelectionTypeIDSet, option, nullptr,
                             &selection));
    return selection;
  }

  static std::vector<int64_t> IdsOf(ISelectionSet* selection, IQueryFilter* filter = nullptr) {
    std::vector<int64_t> ids;
    ICursorPtr cursor;
    EXPECT_OK(selection->Search(filter, VARIANT_TRUE, &cursor));
    EXPECT_OK(ForEachRow(cursor, [&](IRow* row) { ids.push_back(ValueOf(row, &IRow::get_OID)); }));
    return ids;
  }

  TempWorkspace workspace_;
  ITablePtr table_;
};

TEST_F(Selections, FindTheRowsTheyHoldAndNoOthers) {
  const ISelectionSetPtr large = Select(u"Area > 2");
  EXPECT_EQ(ValueOf(large, &ISelectionSet::get_Count), 3);
  EXPECT_EQ(IdsOf(large), (std::vector<int64_t>{2, 3, 4}));
  EXPECT_EQ(IdsOf(large, MakeQueryFilter(u"Area < 4")), (std::vector<int64_t>{2, 3}));
  EXPECT_EQ(ValueOf(Select(u"Area > 2", qeltSelectionOptionOnlyOne), &ISelectionSet::get_Count), 1);
  EXPECT_EQ(ValueOf(Select(u"Area > 2", qeltSelectionOptionEmpty), &ISelectionSet::get_Count), 0);

  ISelectionSetPtr narrower;
  ASSERT_OK(large->Select(MakeQueryFilter(u"Area > 3"), qeltSelectionTypeIDSet,
                          qeltSelectionOptionNormal, nullptr, &narrower));
  EXPECT_EQ(IdsOf(narrower), (std::vector<int64_t>{3, 4}));
}

TEST_F(Selections, CombineAndForgetRowsThatAreGone) {
  const ISelectionSetPtr large = Select(u"Area > 3");
  const ISelectionSetPtr small = Select(u"Area < 3");
  const struct {
    qeltSetOperation operation;
    std::vector<int64_t> ids;
  } cases[] = {
      {qeltSetUnion, {1, 2, 3, 4}},
      {qeltSetIntersection, {}},
      {qeltSetDifference, {3, 4}},
      {qeltSetSymDifference, {1, 2, 3, 4}},
  };
  for (const auto& [operation, ids] : cases) {
    ISelectionSetPtr combined;
    ASSERT_OK(large->Combine(small, operation, &combined));
    EXPECT_EQ(IdsOf(combined), ids) << operation;
  }

  const int64_t extra[] = {2, 99};
  ASSERT_OK(large->AddList(2, extra));
  EXPECT_EQ(large->AddList(-1, extra), E_INVALIDARG);
  EXPECT_EQ(large->RemoveList(1, nullptr), E_POINTER);
  const int64_t gone[] = {99};
  ASSERT_OK(large->RemoveList(1, gone));
  EXPECT_EQ(IdsOf(large), (std::vector<int64_t>{2, 3, 4}));
  workspace_.PlainSql("DELETE FROM Parcels WHERE OBJECTID = 4");
  ASSERT_OK(large->Refresh());
  EXPECT_EQ(ValueOf(large, &ISelectionSet::get_Count), 2);
  EXPECT_EQ(IdsOf(large), (std::vector<int64_t>{2, 3}));
}

TEST_F(Selections, TakeRowsByTheirGlobalIdsBeyondOneQuery) {
  const ITablePtr keyed = workspace_.CreateTable(
      u"Poles", {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID)});
  for (int i = 0; i < 2100; ++i) InsertRow(keyed, {});
  std::vector<std::pair<GUID, int64_t>> stored;
  ICursorPtr rows;
  ASSERT_OK(keyed->Search(nullptr, VARIANT_TRUE, &rows));
  int32_t globalId = -1;
  ASSERT_OK(keyed->FindField(u"GlobalID", &globalId));
  ASSERT_OK(ForEachRow(rows, [&](IRow* row) {
    Variant value;
    RETURN_IF_FAILED(row->get_Value(globalId, &value));
    stored.emplace_back(ParseGuid(value.AsString()).value_or(GUID{}), ValueOf(row, &IRow::get_OID));
    return S_OK;
  }));
  ASSERT_EQ(stored.size(), 2100u);

  // Two rows of every three, some named twice over, and an id that no row carries.
  std::vector<GUID> named;
  std::vector<int64_t> expected;
  int i = 0;
  for (const auto& [id, oid] : stored) {
    if (i++ % 3 == 0) continue;
    named.push_back(id);
    expected.push_back(oid);
  }
  named.insert(named.end(), named.begin(), named.begin() + 5);
  named.push_back("{0000FFFF-0000-0000-0000-000000000000}"_guid);
  std::ranges::sort(expected);

  ISelectionSetPtr selection;
  ASSERT_OK(keyed->Select(nullptr, qeltSelectionTypeGlobalID, qeltSelectionOptionEmpty, nullptr,
                          &selection));
  const ISelectionSetGlobalIDsPtr byGlobalId(selection);
  ASSERT_TRUE(byGlobalId);
  ASSERT_OK(byGlobalId->AddGlobalIDs(named));
  EXPECT_EQ(ValueOf(selection, &ISelectionSet::get_Count), std::ssize(expected));
  EXPECT_EQ(IdsOf(selection), expected);

  // A table without global ids can't be named by them.
  EXPECT_EQ(ISelectionSetGlobalIDsPtr(Select(u"Area > 2"))->AddGlobalIDs(named), E_UNEXPECTED);
  EXPECT_OK(ISelectionSetGlobalIDsPtr(Select(u"Area > 2"))->AddGlobalIDs({}));
}

}  // namespace
}  // namespace morvath
