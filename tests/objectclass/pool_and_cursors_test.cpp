// How a class pools its rows, and counts and finds them through the cursors that its storage gives.

#include <gtest/gtest.h>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/errors/general.h"
#include "morvath/objectclass/editing/cursor_registry.h"
#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/editing/object_pool.h"
#include "morvath/platform/com/class_registry.h"
#include "support/errors.h"
#include "support/stub_class.h"

namespace morvath {
namespace {

/// Storage whose search gives two rows and then fails.
class FailingStorage final : public StubClass {
 public:
  FailingStorage() : StubClass(MakeFields({MakeOIDField(u"ID")})) {}

  HRESULT SearchBasic(IQueryFilter*, VARIANT_BOOL, ICursor** cursor) override {
    return Answer(cursor, MakeObject<ListCursor>(std::vector{Fetch(1), Fetch(2)}, end));
  }
  HRESULT RowCountBasic(IQueryFilter*, int64_t* count) override { return Answer(count, 7); }

  HRESULT end = kErrorDatabaseError;
};

TEST(RowCount, CountsWhatItCanSearchDuringAnEditSession) {
  const auto table = MakeObject<FailingStorage>();
  int64_t count = -1;
  EXPECT_OK(table->RowCount(nullptr, &count));
  EXPECT_EQ(count, 7);  // storage counts outside a session

  table->EditState().beingEdited = true;
  EXPECT_EQ(table->RowCount(MakeQueryFilter(u"ID > 0"), &count), kErrorDatabaseError);
  table->end = S_FALSE;
  EXPECT_OK(table->RowCount(nullptr, &count));
  EXPECT_EQ(count, 2);
  table->EditState().beingEdited = false;
}

/// Tells each invalidation of it.
class WatchedCursor final : public Implements<ListCursor, ICursorImpl> {
 public:
  WatchedCursor() : Implements(std::vector<IRowPtr>{}) {}
  HRESULT InsertRowWithOID(IRowBuffer*) override { return E_NOTIMPL; }
  HRESULT Prepare() override { return S_OK; }
  HRESULT put_ValidationState(qeltCursorValidationState state) override {
    states.push_back(state);
    return S_OK;
  }
  std::vector<qeltCursorValidationState> states;
};

TEST(CursorRegistry, InvalidatesEachRegisteredCursorOnce) {
  const auto table = MakeObject<FailingStorage>();
  const auto first = MakeObject<WatchedCursor>();
  const auto second = MakeObject<WatchedCursor>();
  const auto third = MakeObject<WatchedCursor>();
  for (WatchedCursor* cursor : {first.Get(), second.Get(), first.Get(), third.Get()}) {
    EXPECT_OK(table->AddCursor(cursor));
  }
  EXPECT_OK(table->RemoveCursor(second));
  EXPECT_OK(table->RemoveCursor(second));
  EXPECT_OK(table->InvalidateCursors(qeltCursorInvalidatedByEditOperation));
  EXPECT_EQ(first->states.size(), 1u);
  EXPECT_TRUE(second->states.empty());
  EXPECT_EQ(third->states.size(), 1u);
  table->RemoveCursor(first);
  table->RemoveCursor(third);
}

TEST(ObjectPool, MergesTheObjectSetsOfCursorsIntoTheClassesOwn) {
  const auto table = MakeObject<FailingStorage>();
  IObjectCachePtr set;
  EXPECT_OK(table->CreateObjectSetInObjectPool(&set));
  EXPECT_FALSE(set);  // nothing is pooled outside editing and updating

  ASSERT_OK(table->StartUpdating());
  ASSERT_OK(table->CreateObjectSetInObjectPool(&set));
  ASSERT_TRUE(set);
  const IRowPtr row = table->Fetch(5);
  ASSERT_OK(set->CacheRow(row));
  IRowPtr found;
  EXPECT_EQ(table->FindInObjectPoolIgnoringObjectSet(set, 5, &found), S_FALSE);
  EXPECT_EQ(table->FindInObjectPool(5, &found), S_OK);
  EXPECT_TRUE(IsSameObject(found, row));

  const auto stranger = CreateObject<IObjectCache>(kObjectCacheClass);
  EXPECT_EQ(table->MergeObjectSetIntoObjectPool(stranger), E_FAIL);
  EXPECT_EQ(table->MergeObjectSetIntoObjectPool(nullptr), S_OK);
  EXPECT_EQ(table->MergeObjectSetIntoObjectPool(set), S_OK);
  EXPECT_EQ(table->FindInObjectPoolIgnoringObjectSet(set, 5, &found), S_OK);
  EXPECT_OK(table->Pool().GarbageCollectObjectPool());
  EXPECT_EQ(table->MergeObjectSetIntoObjectPool(set), E_FAIL);  // gone with the garbage

  EXPECT_EQ(table->RemoveFromObjectPool(row), S_OK);
  EXPECT_EQ(table->RemoveFromObjectPool(row), S_FALSE);
  ASSERT_OK(table->StopUpdating());
}

}  // namespace
}  // namespace morvath
