#pragma once

// How a listener (a sink) is attached to an object that raises events.

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IConnectionPointContainer;

struct CONNECTDATA {
  IUnknown* pUnk;  ///< the sink's event interface, counted
  uint32_t dwCookie;
};

struct IEnumConnections : IUnknown {
  static constexpr GUID kId = "{B196B287-BAB4-101A-B69C-00AA00341D07}"_guid;

  /// S_FALSE when fewer than `count` were left. `fetched` may be null when `count` is 1.
  virtual HRESULT Next(uint32_t count, CONNECTDATA* connections, uint32_t* fetched) = 0;
  virtual HRESULT Skip(uint32_t count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumConnections** copy) = 0;
};
using IEnumConnectionsPtr = ComPtr<IEnumConnections>;

/// The sinks of one event interface.
struct IConnectionPoint : IUnknown {
  static constexpr GUID kId = "{B196B286-BAB4-101A-B69C-00AA00341D07}"_guid;

  virtual HRESULT GetConnectionInterface(GUID* iid) = 0;
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
  /// Holds `sink` until `Unadvise` is called with the cookie, which it may do from an event.
  virtual HRESULT Advise(IUnknown* sink, uint32_t* cookie) = 0;
  virtual HRESULT Unadvise(uint32_t cookie) = 0;
  /// OLE_E_NOCONNECTION when there is no sink.
  virtual HRESULT EnumConnections(IEnumConnections** connections) = 0;
};
using IConnectionPointPtr = ComPtr<IConnectionPoint>;

struct IEnumConnectionPoints : IUnknown {
  static constexpr GUID kId = "{B196B285-BAB4-101A-B69C-00AA00341D07}"_guid;

  /// S_FALSE only when none was left.
  virtual HRESULT Next(uint32_t count, IConnectionPoint** points, uint32_t* fetched) = 0;
  virtual HRESULT Skip(uint32_t count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumConnectionPoints** copy) = 0;
};
using IEnumConnectionPointsPtr = ComPtr<IEnumConnectionPoints>;

struct IConnectionPointContainer : IUnknown {
  static constexpr GUID kId = "{B196B284-BAB4-101A-B69C-00AA00341D07}"_guid;

  virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) = 0;
  /// E_NOINTERFACE when the object raises no events of `iid`.
  virtual HRESULT FindConnectionPoint(const GUID& iid, IConnectionPoint** point) = 0;
};
using IConnectionPointContainerPtr = ComPtr<IConnectionPointContainer>;

}  // namespace morvath
