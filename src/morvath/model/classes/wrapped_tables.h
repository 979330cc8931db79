#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct ITable;

/// Answered by a table that presents the rows of another table.
struct ITableWrapper : IUnknown {
  static constexpr GUID kId = "{681441E2-EAEA-11D3-9F8A-00C04F6BDF06}"_guid;

  /// The table that holds the rows.
  virtual HRESULT get_WrappedTable(ITable** table) = 0;
};
using ITableWrapperPtr = ComPtr<ITableWrapper>;

/// The other way in which a table presents the rows of another table.
struct ITableWrapper2 : IUnknown {
  static constexpr GUID kId = "{03FEFAEE-B008-4433-A98F-85D1CB0853B8}"_guid;

  /// The table that holds the rows.
  virtual HRESULT get_WrappedTable(ITable** table) = 0;
};
using ITableWrapper2Ptr = ComPtr<ITableWrapper2>;

}  // namespace morvath
