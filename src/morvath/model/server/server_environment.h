#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IPropertySet;
struct IServerUserInfo;
struct IUID;

/// What a hosting server knows of the current request.
struct IServerEnvironment : IUnknown {
  static constexpr GUID kId = "{32D4C328-E473-4615-922C-63C108F55E60}"_guid;

  /// Usually an ILog.
  virtual HRESULT get_Log(IUnknown** log) = 0;
  /// Named as in names/properties.h.
  virtual HRESULT get_Properties(IPropertySet** properties) = 0;
  /// Null when nobody is signed in.
  virtual HRESULT get_UserInfo(IServerUserInfo** info) = 0;
};
using IServerEnvironmentPtr = ComPtr<IServerEnvironment>;

/// Answered by an environment that hands out a copy of its properties and must be given it back.
struct IServerEnvironmentEdit : IUnknown {
  static constexpr GUID kId = "{36195786-3444-4782-8242-8E240837ACF7}"_guid;

  virtual HRESULT putref_Properties(IPropertySet* properties) = 0;
};
using IServerEnvironmentEditPtr = ComPtr<IServerEnvironmentEdit>;

struct IServerUserInfo : IUnknown {
  static constexpr GUID kId = "{62A2BEA6-C23C-5084-BE31-53C347FF4D6A}"_guid;

  virtual HRESULT get_Name(BSTR* name) = 0;
};
using IServerUserInfoPtr = ComPtr<IServerUserInfo>;

/// Supplied by a hosting server as kEnvironmentManagerClass.
struct IEnvironmentManager : IUnknown {
  static constexpr GUID kId = "{3551EB0B-AE83-40A3-A048-02AB9FFBEE0D}"_guid;

  /// The server's environment is kept under the id of IServerEnvironment.
  virtual HRESULT GetEnvironment(IUID* id, IUnknown** environment) = 0;
};
using IEnvironmentManagerPtr = ComPtr<IEnvironmentManager>;

/// Supplied by a host as kPortalServiceClass.
struct IPortalService : IUnknown {
  static constexpr GUID kId = "{DC60D832-F73E-405A-BED0-FDDE5341A87E}"_guid;

  /// 0 and an empty URL ask for the active portal.
  virtual HRESULT GetSignedInUser(int32_t portal, TextView url, BSTR* userName, BSTR* fullName) = 0;
};
using IPortalServicePtr = ComPtr<IPortalService>;

/// A host may register this as the service of this id.
struct IProductInfo : IUnknown {
  static constexpr GUID kId = "{F95F9945-6D3E-4F73-A0B3-F6678F04D806}"_guid;

  virtual HRESULT GetProductDisplayVersion(BSTR* version) = 0;
};
using IProductInfoPtr = ComPtr<IProductInfo>;

}  // namespace morvath
