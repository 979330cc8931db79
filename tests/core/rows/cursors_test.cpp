/*
 * Runs the batch cursor base, the row walk and the id-clause helpers over small in-memory lists.
 * Read passes a cursor to ForEachRow and leaves the ids it met in ids_, so a check of ids_ speaks
 * of the latest Read only. Batches hands prepared cursors to its base class one by one, and a
 * chosen HRESULT at the end of a list or of the batches tells a normal end from a failure.
 */
#include <gtest/gtest.h>

#include "morvath/core/cursors/batch_cursor_base.h"
#include "morvath/core/cursors/cursor_util.h"
#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/rows/cursor_internals.h"
#include "morvath/platform/com/class_registry.h"
#include "support/errors.h"
#include "support/read_only_filter.h"
#include "support/stub_class.h"

namespace morvath {
namespace {

class Batches final : public BatchCursorBase {
 public:
  /// After the last batch, the next-batch operation answers `end`.
  explicit Batches(std::vector<ICursorPtr> batches, HRESULT end = S_FALSE)
      : batches_(std::move(batches)), end_(end) {}

 private:
  // An empty batch is handed over like any other, so passing over it is left to the base class.
  HRESULT NextBatch() override {
    if (next_ == batches_.size()) return end_;
    batch_ = batches_[next_++];
    return S_OK;
  }

  const std::vector<ICursorPtr> batches_;
  const HRESULT end_;
  size_t next_ = 0;
};

class Cursors : public testing::Test {
 protected:
  ICursorPtr Over(const std::vector<int64_t>& ids, HRESULT end = S_FALSE) {
    std::vector<IRowPtr> rows;
    for (const int64_t id : ids) rows.push_back(table_->Fetch(id));
    return MakeObject<ListCursor>(rows, end);
  }

  // Clearing first drops the ids of an earlier cursor. Rows met before a failure stay, which shows
  // how far the walk came.
  HRESULT Read(ICursor* cursor) {
    ids_.clear();
    return ForEachRow(cursor, [&](IRow* row) { ids_.push_back(ValueOf(row, &IRow::get_OID)); });
  }

  const ComPtr<StubClass> table_ = MakeObject<StubClass>(MakeFields({MakeOIDField(u"OBJECTID")}));
  std::vector<int64_t> ids_;
};

TEST_F(Cursors, BatchesGoOnPastEmptyOnesAndStopAtAFailure) {
  ASSERT_OK(Read(
      MakeObject<Batches>(std::vector{Over({}), Over({1, 2}), Over({}), Over({}), Over({3})})));
  EXPECT_EQ(ids_, (std::vector<int64_t>{1, 2, 3}));
  // The first batch fails after row 1, so row 2 is never reached.
  EXPECT_EQ(Read(MakeObject<Batches>(std::vector{Over({1}, E_ABORT), Over({2})})), E_ABORT);
  EXPECT_EQ(ids_, std::vector<int64_t>{1});
  // Both lists end normally here; the failure comes from NextBatch once the empty batch is used
  // up.
  EXPECT_EQ(Read(MakeObject<Batches>(std::vector{Over({1}), Over({})}, E_ABORT)), E_ABORT);
  EXPECT_EQ(ids_, std::vector<int64_t>{1});
}

TEST_F(Cursors, TheEmptyOneKnowsItsFields) {
  const auto empty = CreateObject<IEmptyCursorInit>(kEmptyCursorClass);
  ASSERT_OK(empty->Init(table_, u"*"));
  const ICursorPtr cursor(empty);
  int32_t index = -1;
  ASSERT_OK(cursor->FindField(u"objectid", &index));
  EXPECT_EQ(index, 0);
  ASSERT_OK(Read(cursor));
  EXPECT_TRUE(ids_.empty());
}

TEST_F(Cursors, IdClausesAreWrittenAndJoined) {
  // The last id is 1099511627776, too large for 32 bits, so it shows that ids are written at full
  // width.
  const int64_t ids[] = {1, 2, int64_t{1} << 40};
  String clause;
  ASSERT_OK(CursorUtil::CreateIDWhereClause(table_, 3, ids, VARIANT_FALSE, clause));
  EXPECT_EQ(clause, u"OBJECTID IN (  1, 2, 1099511627776 ) ");
  ASSERT_OK(CursorUtil::CreateIDWhereClause(table_, table_, u"C", u"K", 4, VARIANT_TRUE, clause));
  EXPECT_EQ(clause, u"OBJECTID NOT  IN ( SELECT C FROM Things WHERE K = 4 ) ");
  // No ids gives IN ( NULL ), which is true for no row, so an empty id list selects nothing
  // instead of everything.
  ASSERT_OK(CursorUtil::CreateIDWhereClause(table_, 0, nullptr, VARIANT_FALSE, clause));

  const IQueryFilterPtr filter = MakeQueryFilter(u"a OR b");
  ASSERT_OK(CursorUtil::AddIDWhereClause(filter, clause));
  // AND binds tighter than OR, so without parentheses around the old clause each row that meets a
  // would pass whatever its id.
  EXPECT_EQ(TextOf(filter, &IQueryFilter::get_WhereClause),
            u" ( a OR b ) AND ( OBJECTID IN (  NULL  )  )");
}

TEST(CursorUtil, ClonesAFilterOrMakesAnEmptyOne) {
  IQueryFilterPtr clone;
  ASSERT_OK(CursorUtil::CloneFilter(nullptr, &clone));
  EXPECT_EQ(TextOf(clone, &IQueryFilter::get_SubFields), u"*");
  EXPECT_EQ(TextOf(clone, &IQueryFilter::get_WhereClause), u"");

  const IQueryFilterPtr filter = MakeQueryFilter(u"a = 1", u"a");
  ASSERT_OK(CursorUtil::CloneFilter(filter, &clone));
  ASSERT_OK(clone->put_WhereClause(u"a = 2"));
  EXPECT_EQ(TextOf(filter, &IQueryFilter::get_WhereClause), u"a = 1");
  EXPECT_EQ(TextOf(clone, &IQueryFilter::get_SubFields), u"a");
  EXPECT_EQ(CursorUtil::CloneFilter(filter, nullptr), E_POINTER);
}

TEST_F(Cursors, AnIdClauseThatCannotBeStoredIsAFailure) {
  const auto filter = MakeObject<ReadOnlyFilter>(u"a = 1");
  // The filter's own refusal must come back to the caller. An empty clause adds nothing, so it
  // succeeds even on this filter.
  EXPECT_EQ(CursorUtil::AddIDWhereClause(filter, u"OBJECTID IN (  1 ) "), E_ACCESSDENIED);
  EXPECT_OK(CursorUtil::AddIDWhereClause(filter, u""));
}

}  // namespace
}  // namespace morvath
