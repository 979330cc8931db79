// How a class pools its rows, and counts and finds them through the cursors that its storage gives.

#include <gtest/gtest.h>

#include <cfenv>
#include <stdexcept>
#include <vector>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/editing/class_events.h"
#include "morvath/model/editing/notifications.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/objectclass/editing/cursor_registry.h"
#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/editing/object_pool.h"
#include "morvath/objectclass/opening/capabilities.h"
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

/// A workspace that tracks the deltas of its edits while `tracks` says so.
class TrackingWorkspace final : public Implements<StubWorkspace, IEditDeltaTracking> {
 public:
  HRESULT StartEditDeltaTracking() override { return S_OK; }
  HRESULT FinishEditDeltaTracking() override { return S_OK; }
  HRESULT get_IsTracking(VARIANT_BOOL* tracking) override { return Answer(tracking, tracks); }

  bool tracks = true;
};

/// Storage that tells whether each update cursor it made recycles its row.
class RecyclingWatcher final : public StubClass {
 public:
  RecyclingWatcher() : StubClass(MakeFields({MakeOIDField(u"ID")})) {}

  HRESULT UpdateBasic(IQueryFilter*, VARIANT_BOOL recycling, ICursor** cursor) override {
    recycled.push_back(recycling != VARIANT_FALSE);
    return Answer(cursor, MakeObject<ListCursor>(std::vector<IRowPtr>{}));
  }

  std::vector<bool> recycled;
};

TEST(UpdateCursors, RecycleNoRowWhileTheWorkspaceTracksEditDeltas) {
  const auto table = MakeObject<RecyclingWatcher>();
  const auto workspace = MakeObject<TrackingWorkspace>();
  table->workspace = workspace;
  table->Capabilities().storeMethodRequired = true;  // storage's own cursor, not a generic one
  ICursorPtr cursor;
  ASSERT_OK(table->Update(nullptr, VARIANT_TRUE, &cursor));
  workspace->tracks = false;
  ASSERT_OK(table->Update(nullptr, VARIANT_TRUE, &cursor));
  ASSERT_OK(table->Update(nullptr, VARIANT_FALSE, &cursor));
  EXPECT_EQ(table->recycled, (std::vector<bool>{false, true, false}));
}

/// A listener of cursor events that answers as it is told, or throws.
class CursorEventSink final : public Implements<IInternalCursorEvents> {
 public:
  explicit CursorEventSink(HRESULT answer, bool throws = false)
      : answer_(answer), throws_(throws) {}

  HRESULT OnCursorStart() override {
    ++calls;
    if (throws_) {
      std::fesetround(FE_UPWARD);
      throw std::runtime_error("listener failed");
    }
    return answer_;
  }
  HRESULT OnCursorEnd() override { return S_OK; }
  HRESULT OnCursorFlush() override { return S_OK; }
  HRESULT OnCursorInsert(IRowBuffer*, ITable*, int64_t) override { return S_OK; }
  HRESULT OnCursorDelete(IEnvelope*, ITable*, int64_t) override { return S_OK; }
  HRESULT OnCursorUpdate(IRowBuffer*, ITable*, int64_t) override { return S_OK; }

  int calls = 0;

 private:
  HRESULT answer_;
  bool throws_;
};

TEST(CursorEvents, EndWithTheLastListenersAnswerAndPassOverOneThatThrows) {
  struct Listener {
    HRESULT answer;
    bool throws;
  };
  const struct {
    std::vector<Listener> listeners;
    HRESULT result;
    std::vector<int> calls;
  } cases[] = {
      {{}, S_OK, {}},
      {{{S_OK, false}, {S_FALSE, false}}, S_FALSE, {1, 1}},
      {{{E_FAIL, false}, {S_OK, false}}, E_FAIL, {1, 0}},
      {{{S_FALSE, false}, {S_OK, true}}, S_FALSE, {1, 1}},
      {{{S_OK, true}, {E_ABORT, false}}, E_ABORT, {1, 1}},
  };
  for (const auto& [listeners, result, calls] : cases) {
    const auto table = MakeObject<FailingStorage>();
    IConnectionPointPtr point;
    ASSERT_OK(IConnectionPointContainerPtr(table.Get())
                  ->FindConnectionPoint(IInternalCursorEvents::kId, &point));
    std::vector<ComPtr<CursorEventSink>> sinks;
    for (const Listener& listener : listeners) {
      sinks.push_back(MakeObject<CursorEventSink>(listener.answer, listener.throws));
      uint32_t cookie = 0;
      ASSERT_OK(point->Advise(sinks.back().Get(), &cookie));
    }
    EXPECT_EQ(IInternalCursorEventsManagerPtr(table.Get())->FireOnCursorStart(), result);
    // A listener that throws leaves the floating-point state as it was at the start.
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    std::fesetround(FE_TONEAREST);
    std::vector<int> called;
    for (const auto& sink : sinks) called.push_back(sink->calls);
    EXPECT_EQ(called, calls) << listeners.size() << " listeners";
  }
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
