#pragma once

#include "morvath/platform/com/interface.h"
#include "morvath/platform/com/stream.h"

namespace morvath {

/// A persistent object that can also be put into its initial state instead of being loaded.
struct IPersistStreamInit : Extends<IPersistStream> {
  static constexpr GUID kId = "{7FD52380-4E07-101B-AE2D-08002B2EC713}"_guid;

  virtual HRESULT InitNew() = 0;
};
using IPersistStreamInitPtr = ComPtr<IPersistStreamInit>;

}  // namespace morvath
