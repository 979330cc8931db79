#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

/// The name that a class or field has in the data model it was designed in.
struct IModelInfo : IUnknown {
  static constexpr GUID kId = "{2D660904-1DBD-11D3-9F87-00C04F6BDD84}"_guid;

  virtual HRESULT get_ModelName(BSTR* name) = 0;
  virtual HRESULT put_ModelName(TextView name) = 0;
};
using IModelInfoPtr = ComPtr<IModelInfo>;

}  // namespace morvath
