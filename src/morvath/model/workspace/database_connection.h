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

}  // namespace morvath
