#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

/// Answered by a table that knows, without counting, whether it has rows.
struct ITableEmptyInfo : IUnknown {
  static constexpr GUID kId = "{4FFAD6F8-DE9D-438A-8CA4-CD68A1B16A22}"_guid;

  virtual HRESULT get_HasNoRows(VARIANT_BOOL* value) = 0;
};
using ITableEmptyInfoPtr = ComPtr<ITableEmptyInfo>;

}  // namespace morvath
