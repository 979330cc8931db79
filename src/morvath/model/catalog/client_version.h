#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

/// The version of this library, as datasets demand it.
struct IClientVersion : IUnknown {
  static constexpr GUID kId = "{BD65B611-AA51-462F-A11A-B0BA223D9E9E}"_guid;

  /// S_FALSE when `required`, a text such as "10.5", is newer; E_INVALIDARG when it is no version.
  virtual HRESULT IsAtLeast(TextView required) = 0;
};
using IClientVersionPtr = ComPtr<IClientVersion>;

}  // namespace morvath
