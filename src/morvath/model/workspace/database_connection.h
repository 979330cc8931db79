#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

/// Answered only by a workspace that is a direct connection to a database server.
struct IDatabaseConnectionView : IUnknown {
  static constexpr GUID kId = "{BB7BD22E-A5CB-44D8-9130-7C729D6E6FD1}"_guid;

  virtual HRESULT get_ConnectionDatabase(BSTR* database) = 0;
  virtual HRESULT get_ConnectionUser(BSTR* user) = 0;
  /// The code of the database product.
  virtual HRESULT get_DatabaseKind(int32_t* kind) = 0;
};
using IDatabaseConnectionViewPtr = ComPtr<IDatabaseConnectionView>;

/// The database and the user that a workspace is connected as.
struct IConnectedUserInfo : IUnknown {
  static constexpr GUID kId = "{2808CAD6-E0FA-4478-BE5B-0E645A2BC7ED}"_guid;

  /// Empty for a database that has no name of its own.
  virtual HRESULT get_ConnectedDatabase(BSTR* database) = 0;
  virtual HRESULT get_ConnectedUser(BSTR* user) = 0;
};
using IConnectedUserInfoPtr = ComPtr<IConnectedUserInfo>;

/// What a database server says about the connected user and the time.
struct IDatabaseSessionInfo : IUnknown {
  static constexpr GUID kId = "{AF86D521-8BFF-43E4-855A-9215A0D86C63}"_guid;

  virtual HRESULT get_UserRealm(BSTR* realm) = 0;
  /// The server's clock, as a VT_DATE.
  virtual HRESULT get_CurrentUtcTime(VARIANT* time) = 0;
  virtual HRESULT get_CurrentLocalTime(VARIANT* time) = 0;
};
using IDatabaseSessionInfoPtr = ComPtr<IDatabaseSessionInfo>;

/// A table that is made of others, and so has no connection of its own.
struct ICompositeTable : IUnknown {
  static constexpr GUID kId = "{A2948AA2-5B2E-4674-8799-1C27AD55212F}"_guid;

  /// The dataset of that name, or the one from which the field of that name comes.
  virtual HRESULT GetSourceDataset(TextView name, IUnknown** dataset) = 0;
};
using ICompositeTablePtr = ComPtr<ICompositeTable>;

}  // namespace morvath
