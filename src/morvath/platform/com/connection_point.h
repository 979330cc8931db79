#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "morvath/platform/com/connections.h"
#include "morvath/platform/com/implements.h"

namespace morvath {

/// The sinks of one event interface. A sink may be unadvised while the sinks are being walked: it
/// is then only marked, and goes when the last walk ends.
class ConnectionPoint final : public Implements<IConnectionPoint> {
 public:
  ConnectionPoint(IConnectionPointContainer& container, const GUID& iid);

  HRESULT GetConnectionInterface(GUID* iid) override;
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
  HRESULT Advise(IUnknown* sink, uint32_t* cookie) override;
  HRESULT Unadvise(uint32_t cookie) override;
  HRESULT EnumConnections(IEnumConnections** connections) override;
  const char16_t* GetClassNameW() const override;

  bool HasSinks() const { return !sinks_.empty(); }

  /// Calls `notify(Events&)` for each sink, in the order of advising. When `notify` returns an
  /// HRESULT, its first failure ends the walk and is returned.
  template <class Events, class Notify>
  HRESULT ForEachSink(Notify&& notify) {
    if (sinks_.empty()) return S_OK;
    const Walk walk(*this);
    for (size_t i = 0; i < sinks_.size(); ++i) {
      if (sinks_[i].removed) continue;
      Events& sink = *static_cast<Events*>(sinks_[i].sink.Get());
      if constexpr (std::is_void_v<decltype(notify(sink))>) {
        notify(sink);
      } else {
        RETURN_IF_FAILED(notify(sink));
      }
    }
    return S_OK;
  }

 private:
  friend class ConnectionPointContainer;
  class CEnumConnections_;

  struct SinkEntry {
    IUnknownPtr sink;
    uint32_t cookie;
    bool removed;
  };

  /// Keeps the point alive and every entry in its place.
  class Walk {
   public:
    explicit Walk(ConnectionPoint& point);
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;
    ~Walk();

    ConnectionPoint& Point() const { return *point_; }

   private:
    ComPtr<ConnectionPoint> point_;
  };

  void DropRemovedSinks();

  IConnectionPointContainer* container_;  // the owner, not counted; null once it is gone
  const GUID iid_;
  uint32_t nextCookie_ = 100;
  std::vector<SinkEntry> sinks_;
  int32_t openWalks_ = 0;
};

/// The base of a class that raises events. Its constructor adds a point per event interface.
class ConnectionPointContainer : public Implements<IConnectionPointContainer> {
 public:
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
  HRESULT FindConnectionPoint(const GUID& iid, IConnectionPoint** point) override;
  const char16_t* GetClassNameW() const override;

  /// The point lives as long as the container.
  ConnectionPoint& AddConnectionPoint(const GUID& iid);

  /// Null when no point was added for `iid`.
  ConnectionPoint* ConnectionPointFor(const GUID& iid) const;

  /// See `ConnectionPoint::ForEachSink`.
  template <class Events, class Notify>
  HRESULT ForEachSink(Notify&& notify) {
    ConnectionPoint* point = ConnectionPointFor(Events::kId);
    return point ? point->ForEachSink<Events>(notify) : S_OK;
  }

 protected:
  ~ConnectionPointContainer() override;

 private:
  std::vector<ComPtr<ConnectionPoint>> points_;
};

}  // namespace morvath
