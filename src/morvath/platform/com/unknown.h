#pragma once

#include <cstdint>

#include "morvath/platform/com/guid.h"
#include "morvath/platform/com/hresult.h"

namespace morvath {

/// The root of every interface: reference counting and the way to an object's other interfaces.
struct IUnknown {
  static constexpr GUID kId = "{00000000-0000-0000-C000-000000000046}"_guid;

  /// Hands out the interface `iid`, counted, or null with E_NOINTERFACE.
  virtual HRESULT QueryInterface(const GUID& iid, void** object) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

/// How one interface derives from another: `struct IFeature : Extends<IObject>`. An object that
/// implements the derived interface then answers both ids.
template <class Interface>
struct Extends : Interface {
  using BaseInterface = Interface;
};

}  // namespace morvath
