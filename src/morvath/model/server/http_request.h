#pragma once

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IPropertySet;

enum class HttpMethod : int32_t {
  kGet = 0,
  kPost = 1,
};

/// Supplied by a host as kHttpRequestClass.
struct IHttpRequest : IUnknown {
  static constexpr GUID kId = "{6B1D0F3E-52C7-4A89-9E14-7D30A8C5B2F6}"_guid;

  /// In whose name requests are sent: "externalToken" and "externalReferer".
  virtual HRESULT putref_Properties(IPropertySet* properties) = 0;
  virtual HRESULT put_Timeout(int32_t milliseconds) = 0;
  /// Succeeds whenever a response came, whatever its status.
  virtual HRESULT Send(TextView url, HttpMethod method, IPropertySet* parameters, int32_t* status,
                       BSTR* body) = 0;
};
using IHttpRequestPtr = ComPtr<IHttpRequest>;

}  // namespace morvath
