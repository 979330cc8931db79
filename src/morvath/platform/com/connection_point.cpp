/*
 * Keeps the listeners of an object's events and lets clients attach, detach and list them. A
 * container counts its points, and each point counts its sinks; a point refers back to its
 * container without counting it, which avoids a cycle. Event delivery and the sink enumerators go
 * through the same list by index, under an open `Walk`. While a walk is open, detaching only marks
 * an entry. Closing the last walk erases the marked ones, so indexes stay right in between.
 */
#include "morvath/platform/com/connection_point.h"

#include <algorithm>
#include <utility>

namespace morvath {
namespace {

/// Enumerates the points that a container had when the enumerator was made.
class Enumerator final : public Implements<IEnumConnectionPoints> {
 public:
  // Holding `owner` keeps the container alive during the listing, which the points alone would not
  // do.
  Enumerator(IUnknownPtr owner, std::vector<ComPtr<ConnectionPoint>> points, size_t position)
      : owner_(std::move(owner)), points_(std::move(points)), position_(position) {}

  HRESULT Next(uint32_t count, IConnectionPoint** points, uint32_t* fetched) override {
    if (!points || !fetched) return E_POINTER;
    *fetched = 0;
    // Slots beyond those fetched stay null. With three points and a `count` of 5, `*fetched` ends
    // at 3, the last two slots are null and the answer is S_OK; the next call gives S_FALSE.
    std::fill_n(points, count, nullptr);
    if (AtEnd()) return S_FALSE;

    while (*fetched < count && !AtEnd()) Answer(&points[(*fetched)++], points_[position_++]);
    return S_OK;
  }

  HRESULT Skip(uint32_t count) override {
    position_ += count;
    return AtEnd() ? S_FALSE : S_OK;
  }

  HRESULT Reset() override {
    position_ = 0;
    return S_OK;
  }

  HRESULT Clone(IEnumConnectionPoints** copy) override {
    return Answer(copy, MakeObject<Enumerator>(owner_, points_, position_));
  }

  const char16_t* GetClassNameW() const override { return u"ENUM_TYPE"; }

 private:
  bool AtEnd() const { return position_ >= points_.size(); }

  const IUnknownPtr owner_;
  const std::vector<ComPtr<ConnectionPoint>> points_;
  size_t position_;
};

}  // namespace

/// Enumerates the live list of sinks, not a copy.
class ConnectionPoint::CEnumConnections_ final : public Implements<IEnumConnections> {
 public:
  // The walk stays open as long as the enumerator lives, so a sink that is unadvised meanwhile is
  // not released until this and any other walk has ended.
  CEnumConnections_(ConnectionPoint& point, size_t position) : walk_(point), position_(position) {}

  HRESULT Next(uint32_t count, CONNECTDATA* connections, uint32_t* fetched) override {
    if (!connections || (!fetched && count > 1)) return E_POINTER;
    if (fetched) *fetched = 0;
    if (AtEnd()) return S_FALSE;

    // Running out part-way gives S_FALSE, yet the slots already filled count: with three sinks,
    // the second marked as removed, a `count` of 3 fills two slots and sets `*fetched` to 2.
    for (uint32_t i = 0; i < count; ++i) {
      const SinkEntry* entry = NextLiveEntry();
      if (!entry) return S_FALSE;
      // The temporary adds a reference and `Detach` hands it over, so the caller must release
      // `pUnk`.
      connections[i] = {IUnknownPtr(entry->sink).Detach(), entry->cookie};
      if (fetched) ++*fetched;
    }
    return S_OK;
  }

  HRESULT Skip(uint32_t count) override {
    while (count > 0 && NextLiveEntry()) --count;
    return AtEnd() ? S_FALSE : S_OK;
  }

  HRESULT Reset() override {
    position_ = 0;
    return S_OK;
  }

  HRESULT Clone(IEnumConnections** copy) override {
    return Answer(copy, MakeObject<CEnumConnections_>(walk_.Point(), position_));
  }

  const char16_t* GetClassNameW() const override { return u"EnumConnections"; }

 private:
  bool AtEnd() const { return position_ >= walk_.Point().sinks_.size(); }

  // Passes over marked entries and leaves `position_` just after the one returned. The result
  // points into the vector, so an `Advise` that makes the list grow can invalidate it.
  const SinkEntry* NextLiveEntry() {
    while (!AtEnd()) {
      const SinkEntry& entry = walk_.Point().sinks_[position_++];
      if (!entry.removed) return &entry;
    }
    return nullptr;
  }

  const Walk walk_;
  size_t position_;
};

ConnectionPoint::Walk::Walk(ConnectionPoint& point) : point_(&point) { ++point.openWalks_; }

ConnectionPoint::Walk::~Walk() {
  // This runs before `point_` gives up its reference, so the point is still alive while its sinks
  // are dropped. With two walks open, ending one takes the count from 2 to 1 and erases nothing.
  if (--point_->openWalks_ == 0) point_->DropRemovedSinks();
}

ConnectionPoint::ConnectionPoint(IConnectionPointContainer& container, const GUID& iid)
    : container_(&container), iid_(iid) {}

HRESULT ConnectionPoint::GetConnectionInterface(GUID* iid) { return Answer(iid, iid_); }

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  RETURN_IF_FAILED(Answer(container, container_));
  return container_ ? S_OK : E_UNEXPECTED;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, uint32_t* cookie) {
  RETURN_IF_FAILED(ClearOut(cookie));
  if (!sink) return E_POINTER;

  // The pointer kept is the one the sink answers for `iid_`, not `sink` itself, because
  // `ForEachSink` casts it straight to the event interface.
  IUnknownPtr events;
  if (FAILED(sink->QueryInterface(iid_, events.PutVoid()))) return CONNECT_E_CANNOTCONNECT;
  *cookie = nextCookie_++;
  sinks_.push_back({std::move(events), *cookie, false});
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(uint32_t cookie) {
  if (cookie == 0) return E_INVALIDARG;
  const auto entry = std::ranges::find(sinks_, cookie, &SinkEntry::cookie);
  if (entry == sinks_.end()) return CONNECT_E_NOCONNECTION;

  entry->removed = true;
  // A sink may detach itself from inside an event: the delivery holds a walk open, so the entry
  // stays in place and the loop's index still fits.
  if (openWalks_ == 0) DropRemovedSinks();
  return S_OK;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** connections) {
  RETURN_IF_FAILED(ClearOut(connections));
  if (sinks_.empty()) return OLE_E_NOCONNECTION;
  return Answer(connections, MakeObject<CEnumConnections_>(*this, 0));
}

const char16_t* ConnectionPoint::GetClassNameW() const { return u"ConnectionPoint"; }

void ConnectionPoint::DropRemovedSinks() {
  // A dying sink may call back, or release the container, so the list is settled before any dies.
  std::vector<IUnknownPtr> dropped;
  for (SinkEntry& entry : sinks_) {
    if (entry.removed) dropped.push_back(std::move(entry.sink));
  }
  std::erase_if(sinks_, [](const SinkEntry& entry) { return entry.removed; });
}

ConnectionPointContainer::~ConnectionPointContainer() {
  // A client may still hold a point, so its uncounted back pointer must not outlast the container.
  for (const auto& point : points_) point->container_ = nullptr;
}

HRESULT ConnectionPointContainer::EnumConnectionPoints(IEnumConnectionPoints** points) {
  RETURN_IF_FAILED(ClearOut(points));
  if (points_.empty()) return OLE_E_NOCONNECTION;
  return Answer(points, MakeObject<Enumerator>(this, points_, 0));
}

HRESULT ConnectionPointContainer::FindConnectionPoint(const GUID& iid, IConnectionPoint** point) {
  RETURN_IF_FAILED(Answer(point, ConnectionPointFor(iid)));
  return *point ? S_OK : E_NOINTERFACE;
}

const char16_t* ConnectionPointContainer::GetClassNameW() const {
  return u"ConnectionPointContainer";
}

ConnectionPoint& ConnectionPointContainer::AddConnectionPoint(const GUID& iid) {
  // The reference stays good when `points_` grows, since only the smart pointers move, not the
  // points.
  return *points_.emplace_back(MakeObject<ConnectionPoint>(*this, iid));
}

ConnectionPoint* ConnectionPointContainer::ConnectionPointFor(const GUID& iid) const {
  for (const auto& point : points_) {
    // If an id was added twice, the point added first is found.
    if (point->iid_ == iid) return point;
  }
  return nullptr;
}

}  // namespace morvath
