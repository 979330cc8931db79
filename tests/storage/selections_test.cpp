// Selection sets of a table: rows known by their ids, searched, combined and refreshed.

#include <gtest/gtest.h>

#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/rows/selection_set.h"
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

}  // namespace
}  // namespace morvath
