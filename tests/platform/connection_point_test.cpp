/*
 * Checks how event sinks connect to a container, are enumerated, and are called. The fixture looks
 * up the IBell point of a new Tower before each test; sinks are advised on that point and known by
 * cookies, while events go out through the container's ForEachSink. Cookies start at 100 for a new
 * point, and some tests rely on that by writing the numbers out.
 */
#include "morvath/platform/com/connection_point.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace morvath {
namespace {

using testing::ElementsAre;

struct IBell : IUnknown {
  static constexpr GUID kId = "{52000000-0000-4000-8000-000000000001}"_guid;
  virtual HRESULT Ring() = 0;
};

class Bell final : public Implements<IBell> {
 public:
  explicit Bell(std::function<HRESULT()> onRing = nullptr) : onRing_(std::move(onRing)) {}
  // Calling an empty std::function throws, so only a Bell built with a callback may be rung.
  HRESULT Ring() override { return onRing_(); }
  using Implements::ReferenceCount;

 private:
  std::function<HRESULT()> onRing_;
};

class Tower final : public ConnectionPointContainer {
 public:
  Tower() {
    // Registered first, so enumeration lists this point before the IBell one; the listing test
    // skips it by position.
    AddConnectionPoint(IClassID::kId);
    AddConnectionPoint(IBell::kId);
  }
};

class ConnectionPoints : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(tower_->FindConnectionPoint(IBell::kId, &point_), S_OK); }

  uint32_t Advise(IUnknown* sink) {
    uint32_t cookie = 0;
    EXPECT_EQ(point_->Advise(sink, &cookie), S_OK);
    return cookie;
  }

  ComPtr<Tower> tower_ = MakeObject<Tower>();
  IConnectionPointPtr point_;
};

TEST_F(ConnectionPoints, CookiesAreNeverReusedAndMistakesAreRefused) {
  IEnumConnectionsPtr connections;
  // With no sink connected the call fails instead of giving an empty enumerator.
  EXPECT_EQ(point_->EnumConnections(&connections), OLE_E_NOCONNECTION);

  const auto bell = MakeObject<Bell>();
  EXPECT_EQ(Advise(bell), 100u);
  EXPECT_EQ(point_->Unadvise(100), S_OK);
  // The cookie 100 is free again but is not handed out, so a caller still holding it cannot
  // disconnect someone else's sink.
  EXPECT_EQ(Advise(bell), 101u);
  ASSERT_EQ(point_->EnumConnections(&connections), S_OK);
  CONNECTDATA none{};
  uint32_t fetched = 7;
  // Asking for zero items succeeds, sets the count to 0 and leaves the array alone.
  EXPECT_EQ(connections->Next(0, &none, &fetched), S_OK);
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(none.pUnk, nullptr);
  connections.Reset();

  uint32_t cookie = 7;
  // A Tower is no IBell, so it is refused, and the cookie is cleared from 7 to 0, a value Unadvise
  // rejects as an invalid argument.
  EXPECT_EQ(point_->Advise(tower_, &cookie), CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(cookie, 0u);
  EXPECT_EQ(point_->Unadvise(0), E_INVALIDARG);
  EXPECT_EQ(point_->Unadvise(100), CONNECT_E_NOCONNECTION);
}

TEST_F(ConnectionPoints, AnUnadvisedSinkIsHeldUntilTheLastEnumeratorGoes) {
  const auto leaving = MakeObject<Bell>();
  const uint32_t cookie = Advise(leaving);
  const uint32_t staying = Advise(MakeObject<Bell>());
  IEnumConnectionsPtr first;
  IEnumConnectionsPtr second;
  ASSERT_EQ(point_->EnumConnections(&first), S_OK);
  ASSERT_EQ(first->Clone(&second), S_OK);
  ASSERT_EQ(point_->Unadvise(cookie), S_OK);

  CONNECTDATA found[2];
  uint32_t fetched = 0;
  // Without a count the caller could not tell how many of the two slots were filled. The refusal
  // does not move the position, as the next call still finds the remaining sink.
  EXPECT_EQ(first->Next(2, found, nullptr), E_POINTER);
  EXPECT_EQ(first->Next(2, found, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 1u);
  EXPECT_EQ(found[0].dwCookie, staying);
  // Next hands out a counted reference in a plain struct, which nothing releases by itself.
  found[0].pUnk->Release();
  EXPECT_EQ(second->Skip(1), S_FALSE);

  first.Reset();
  // One reference is the local pointer's; the other is still held on behalf of the second
  // enumerator.
  EXPECT_EQ(leaving->ReferenceCount(), 2u);
  second.Reset();
  EXPECT_EQ(leaving->ReferenceCount(), 1u);
}

TEST_F(ConnectionPoints, SinksMayLeaveDuringAnEventAndARefusalEndsIt) {
  std::vector<int> heard;
  const auto sink = [&](int number, std::function<HRESULT()> then) {
    // number and then are captured by value because they end with this call, while the Bell lives
    // on in the connection point, its only owner.
    return Advise(MakeObject<Bell>([&heard, number, then] {
      heard.push_back(number);
      return then();
    }));
  };
  // Sink 1 removes itself and sink 2 while being called. S_OK is 0, so the bitwise or is S_OK only
  // if both removals succeed.
  sink(1, [&] { return point_->Unadvise(100) | point_->Unadvise(101); });
  sink(2, [] { return S_OK; });
  sink(3, [] { return E_ABORT; });
  sink(4, [] { return S_OK; });

  // The first round rings 1, passes over the removed 2 and stops at 3, whose failure becomes the
  // result. In the second the callback returns nothing, so the refusal of 3 is ignored and 4 is
  // reached: 1, 3, 3, 4 in all.
  EXPECT_EQ(tower_->ForEachSink<IBell>([](IBell& bell) { return bell.Ring(); }), E_ABORT);
  EXPECT_EQ(tower_->ForEachSink<IBell>([](IBell& bell) { bell.Ring(); }), S_OK);
  EXPECT_THAT(heard, ElementsAre(1, 3, 3, 4));
}

TEST_F(ConnectionPoints, AreListedInOrderAndMayOutliveTheirContainer) {
  IEnumConnectionPointsPtr points;
  ASSERT_EQ(tower_->EnumConnectionPoints(&points), S_OK);
  EXPECT_EQ(points->Skip(1), S_OK);
  IConnectionPoint* found[10];
  uint32_t fetched = 0;
  // One delivered point is enough for S_OK here, though ten were asked for; S_FALSE comes when
  // none is left.
  EXPECT_EQ(points->Next(10, found, &fetched), S_OK);
  ASSERT_EQ(fetched, 1u);
  // Adopt takes over the reference that Next returned, so the temporary releases it.
  EXPECT_EQ(IConnectionPointPtr::Adopt(found[0]).Get(), point_.Get());
  // Stale pointers, to show that Next clears the slots it cannot fill.
  found[0] = found[1] = point_;
  EXPECT_EQ(points->Next(2, found, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(found[0], nullptr);
  EXPECT_EQ(found[1], nullptr);

  IConnectionPointPtr unserved;
  EXPECT_EQ(tower_->FindConnectionPoint(ISupportErrorInfo::kId, &unserved), E_NOINTERFACE);
  EXPECT_FALSE(unserved);

  points.Reset();
  // point_ keeps the point alive but not its container, so the way back now fails.
  tower_.Reset();
  IConnectionPointContainerPtr container;
  EXPECT_EQ(point_->GetConnectionPointContainer(&container), E_UNEXPECTED);
}

}  // namespace
}  // namespace morvath
